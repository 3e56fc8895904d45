// The record buffer in the runtime's record-engine layout: a flag field (one "defined" bit per
// physical item, most significant bit first) followed by the item values. The runtime receives and
// hands back these objects, so the field order and the virtual slot order are part of the interface
// with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/msvc_layout.h"
#include "statement/item_type.h"

class CAny;
class INAItemDescription;
class INADataSourceDescription;
struct STKQRefusedValue;

class CNAKQRecord {
public:
    // 1: the items' default values are written too; anything else leaves the block all zero.
    enum eINITTYPE : int32_t { INIT_ZERO = 0, INIT_DEFAULT_VALUES = 1 };

    // Size of the serialised header: block length, physical item count, flag-field size.
    static constexpr size_t SERIALIZE_HEADER_SIZE = 12;

    CNAKQRecord() = default;
    CNAKQRecord(const CNAKQRecord&) = delete;
    CNAKQRecord& operator=(const CNAKQRecord&) = delete;

    // --- Virtual slots, in the runtime's order ----------------------------------------------------
    // In Microsoft's layout (interfaces/msvc_layout.h) the destructor is one slot and GCC places it
    // after the others, and each pair of overloads is in the reverse order. Lengths are the runtime's
    // unsigned long, 32 bits on Windows whatever size_t is.
#if PGN_MSVC_LAYOUT
    PGN_DELETING_DESTRUCTOR;
#else
    virtual ~CNAKQRecord();
#endif
    virtual CNAKQRecord* vpclGetClone() const;
    virtual void vSetValues(const unsigned char* pbyValues, unsigned long nSize);
#if !PGN_MSVC_LAYOUT
    virtual unsigned char* vpbyGetItemValue(const INAItemDescription* piItem, int nElement);
    virtual const unsigned char* vpbyGetItemValue(const INAItemDescription* piItem, int nElement) const;
    virtual void vSetItemValue(const INAItemDescription* piItem, const void* pData, unsigned long nLength,
                               unsigned int nElement);
    virtual void vSetItemValue(const INAItemDescription* piItem, const CAny* pclValue, unsigned int nElement);
    virtual void vGetItemValue(CAny* pclValue, const INAItemDescription* piItem, int nElement) const;
    virtual void vGetItemValue(void* pDestination, const INAItemDescription* piItem, int nElement) const;
#else
    virtual const unsigned char* vpbyGetItemValue(const INAItemDescription* piItem, int nElement) const;
    virtual unsigned char* vpbyGetItemValue(const INAItemDescription* piItem, int nElement);
    virtual void vSetItemValue(const INAItemDescription* piItem, const CAny* pclValue, unsigned int nElement);
    virtual void vSetItemValue(const INAItemDescription* piItem, const void* pData, unsigned long nLength,
                               unsigned int nElement);
    virtual void vGetItemValue(void* pDestination, const INAItemDescription* piItem, int nElement) const;
    virtual void vGetItemValue(CAny* pclValue, const INAItemDescription* piItem, int nElement) const;
#endif
    virtual void vSetItemValueDefined(const INAItemDescription* piItem, int bDefined, unsigned int nElement);
    virtual int vbItemValueDefined(const INAItemDescription* piItem, unsigned int nElement) const;
#if PGN_MSVC_LAYOUT
    virtual ~CNAKQRecord();
#endif

    // --- Block ------------------------------------------------------------------------------------

    // Lays out and zeroes a block for the description; 0 (and no block) when it cannot be allocated.
    int bInit(INADataSourceDescription* piDesc, eINITTYPE eInit);
    // Block-length bytes of another record of the same layout over this one. Inline: each row read
    // is kept twice this way.
    void Copy(const CNAKQRecord* pclOther) {
        if (pclOther == nullptr || pclOther == this || m_pbyBlock == nullptr ||
            pclOther->m_pbyBlock == nullptr)
            return;
        std::memcpy(m_pbyBlock, pclOther->m_pbyBlock,
                    m_nBlockLength < pclOther->m_nBlockLength ? m_nBlockLength : pclOther->m_nBlockLength);
    }
    // Whether another record holds the same bytes. Inline: each row read is compared with the one
    // read before it.
    int bEquals(const CNAKQRecord* pclOther) const {
        if (pclOther == nullptr) return 0;
        if (pclOther->m_nBlockLength != m_nBlockLength || pclOther->m_nFlagFieldSize != m_nFlagFieldSize)
            return 0;
        if (m_nBlockLength == 0) return 1;
        if (m_pbyBlock == nullptr || pclOther->m_pbyBlock == nullptr) return m_pbyBlock == pclOther->m_pbyBlock;
        return std::memcmp(m_pbyBlock, pclOther->m_pbyBlock, m_nBlockLength) == 0 ? 1 : 0;
    }
    // A new record (both counts 0) with its own copy of the block; null when allocation fails.
    CNAKQRecord* pclGetClone() const;
    // Ends a record nobody holds any more, whichever module made it: the runtime hands records back,
    // and one of its own goes through the destructor slot its compiler gave it.
    static void s_Supprime(CNAKQRecord* pcl);

    unsigned char* pbyGetValues() { return m_pbyValues; }
    const unsigned char* pbyGetValues() const { return m_pbyValues; }
    unsigned char* pbyGetNullValuesFlags() { return m_pbyFlags; }
    const unsigned char* pbyGetNullValuesFlags() const { return m_pbyFlags; }
    uint32_t nGetFlagFieldSize() const { return m_nFlagFieldSize; }
    uint32_t nGetBlockLength() const { return m_nBlockLength; }
    uint32_t nGetPhysicalItemCount() const { return m_nPhysicalItems; }
    const unsigned char* pbyGetBlock() const { return m_pbyBlock; }

    // n bytes into the values area, then every item marked defined.
    void SetValues(const unsigned char* pbyValues, size_t nSize);

    // --- Items --------------------------------------------------------------------------------------

    // The element index does not matter: the defined bit belongs to the item.
    int bItemValueDefined(const INAItemDescription* piItem, unsigned int nElement) const;
    void SetItemValueDefined(const INAItemDescription* piItem, int bDefined, unsigned int nElement);
    // The defined flag alone, for an item known not to be a memo: what SetItemValueDefined does to it
    // when bDefined is 1.
    void SetPlainItemDefined(const INAItemDescription* piItem);
    // The same for the item of defined bit n (its physical index).
    void SetFlagDefined(unsigned n) {
        if (m_pbyBlock != nullptr && n / 8 < m_nFlagFieldSize)
            m_pbyFlags[n / 8] = static_cast<unsigned char>(m_pbyFlags[n / 8] | (0x80u >> (n % 8)));
    }
    void SetTabItemValueDefined(const INAItemDescription* const* ppiItems, unsigned int nCount,
                                const unsigned int* pnPhysicalIndexes, const int* pbDefined);

    // A negative element designates the whole item.
    void GetItemValue(void* pDestination, const INAItemDescription* piItem, int nElement) const;
    unsigned char* pbyGetItemValue(const INAItemDescription* piItem, int nElement);
    const unsigned char* pbyGetItemValue(const INAItemDescription* piItem, int nElement) const;
    // Raw data by the slot encoding of the item type; marks the item defined.
    void SetItemValue(const INAItemDescription* piItem, const void* pData, size_t nLength,
                      unsigned int nElement);
    // A runtime value converted to the item's host type; a NULL value makes the element NULL. 0 when
    // the value cannot be converted: the slot and its defined bit are then left as they were.
    int SetItemValue(const INAItemDescription* piItem, const CAny* pclValue, unsigned int nElement);
    // The same, with the runtime's conversion status of a refused value in pnStatus.
    int SetItemValueChecked(const INAItemDescription* piItem, const CAny* pclValue, unsigned int nElement,
                            int* pnStatus);
    // The slot as a runtime value (the defined bit is not consulted). Throws the toolkit error of an
    // enumeration or combination item whose bytes cannot be converted.
    void GetItemValue(CAny* pclValue, const INAItemDescription* piItem, int nElement) const;
    // The slot (element 0) read again into a value that already holds a reading of the item: what
    // GetItemValue leaves, without making the value afresh (a text keeps a buffer no one shares).
    // Only for whole numbers, 8-bit texts that are not empty, 8-bit dates and decimals, whose writing
    // covers all a reading leaves in the value. False when the value holds another type or marks, or
    // the item is of another kind: the value is then to be read afresh.
    bool bGetItemValueAgain(CAny* pclValue, const INAItemDescription* piItem) const;

    // --- Values the runtime gave that their items cannot hold --------------------------------------
    // The runtime's value setter answers nothing: a value it refuses leaves the slot with what it held
    // before, and the verb that writes the record next would take that for the program's value. The
    // refusal is kept beside the record (statement/kq_record_refusals.h; never in it: the runtime may
    // hand over records of its own making, of exactly the fields below) until the item is given
    // another value or the record is filled again, and the write refuses the record meanwhile.

    // The refusal held for an element of the item (any of them); false when none.
    bool bGetRefusedValue(const INAItemDescription* piItem, STKQRefusedValue* pst) const;
    // Every refusal of this record forgotten: the block now holds a record read or restored.
    void ForgetRefusedValues();
    // The refusals of another record, whose values this one took whole, replace this record's.
    void TakeRefusedValues(const CNAKQRecord* pclOther);

    // --- Serialised form: block length, physical item count, flag-field size, then the block ----------
    uint32_t nGetSerializeSize() const {
        return m_nBlockLength + static_cast<uint32_t>(SERIALIZE_HEADER_SIZE);
    }
    uint32_t nGetSerializeValuesOffset() const {
        return m_nFlagFieldSize + static_cast<uint32_t>(SERIALIZE_HEADER_SIZE);
    }
    void Serialize(unsigned char* pbyOut, size_t nSize) const;
    // Leaves the record unchanged when no block can be obtained; 1 when deserialised.
    int Deserialize(const unsigned char* pbyIn, size_t nSize);

    // Reference counts, kept by the owners in the manner of CInterf.
    uint32_t m_nInternalRefCount = 0;
    uint32_t m_nExternalRefCount = 0;

private:
    int _bCopyWithInit(const CNAKQRecord* pclOther);
    int _nGetFlagIndex(const INAItemDescription* piItem) const;
    size_t _nGetSlotOffset(const INAItemDescription* piItem, int nElement) const;
    // bGetItemValueAgain for a decimal item.
    bool _bGetDecimalAgain(CAny* pclValue, const INAItemDescription* piItem) const;
    size_t _nGetSlotSize(const INAItemDescription* piItem, int nElement) const;
    // pbyGetItemValue of an element other than 0 (or of the whole item); out of line so that
    // element 0 keeps few registers.
    [[gnu::noinline]] const unsigned char* _pbyGetElementSlot(const INAItemDescription* piItem,
                                                              int nElement) const;
    void _FreeBlock();
    // The refusals of this record whose slots meet the nSize bytes at nOffset of the values (all of
    // them for 0 and SIZE_MAX).
    void _ForgetRefusedValues(size_t nOffset, size_t nSize);
    void _ForgetRefusedValue(const INAItemDescription* piItem, int nElement);
    void _KeepRefusedValue(const INAItemDescription* piItem, unsigned int nElement, int nStatus,
                           const CAny* pclValue);

    uint32_t m_nBlockLength = 0;
    unsigned char* m_pbyBlock = nullptr;
    uint32_t m_nPhysicalItems = 0;
    unsigned char* m_pbyValues = nullptr;
    uint32_t m_nFlagFieldSize = 0;
    unsigned char* m_pbyFlags = nullptr;
};
