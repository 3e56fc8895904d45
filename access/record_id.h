// Identities of records inside a record cache: by the bytes of the record (type 1) or by the
// server's row identifier (type 3), with their hash and their serialised form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/xy_string.h"

class CNARecordValue;
class CNARecordMemo;
class CNAConvertVariant;
class CNAError;
class CHashTableBounce;

enum eNA_RECORDIDTYPE : int32_t {
    NA_RECORDID_NONE = 0,
    NA_RECORDID_RECORDVALUES = 1,
    NA_RECORDID_ROWID = 3,
};

class CNARecordId : public CZTUnknown {
public:
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CNARecordId() = default;

    uint32_t dwRelease() override { return CZTUnknown::dwRelease(); }
    // Kept in the object rather than asked of it: every row read checks the types of two ids.
    eNA_RECORDIDTYPE eGetRecordIdType() const { return m_eType; }
    // A new id of the same type for the given value (no reference taken), or null.
    virtual CNARecordId* pclGetClone(const CNARecordValue* pclValue, CNAError* pclError) const = 0;
    virtual int bEqualRecordId(CNARecordId* pclOther) = 0;
    virtual int bCopy(const CNARecordValue* pclValue, CNARecordId* pclOther, CNAError* pclError) = 0;
    virtual size_t nGetSerializedSize() const = 0;
    virtual void Serialize(unsigned char* pbyDestination, size_t nSize) const = 0;
    virtual void DeSerialize(const unsigned char* pbySource, size_t nSize) = 0;
    virtual uint32_t dwGetHashVal() const = 0;
    virtual void RecordIdToString(CXYString<wchar_t>* pclText, const wchar_t* pszPrefix,
                                  int nOption) const = 0;
    virtual void SetHashTableFct_SerializedObject(CHashTableBounce* pclTable) const = 0;

    // The hash of a serialised id: its first 32-bit word.
    static uint32_t g_dwPtrHashVal(const void* pSerialized);

protected:
    explicit CNARecordId(eNA_RECORDIDTYPE eType) : m_eType(eType) {}

private:
    const eNA_RECORDIDTYPE m_eType;
};

// The identity is the bytes of the record's block; the id never owns the block.
class CNARecordId_RecordValues : public CNARecordId {
public:
    explicit CNARecordId_RecordValues(const CNARecordValue* pclValue);
    CNARecordId_RecordValues(const unsigned char* pbyBlock, size_t nLength, CNARecordMemo* pclMemo);
    ~CNARecordId_RecordValues() override = default;

    CNARecordId* pclGetClone(const CNARecordValue* pclValue, CNAError* pclError) const override;
    int bEqualRecordId(CNARecordId* pclOther) override;
    int bCopy(const CNARecordValue* pclValue, CNARecordId* pclOther, CNAError* pclError) override;
    size_t nGetSerializedSize() const override { return SERIALIZED_SIZE; }
    void Serialize(unsigned char* pbyDestination, size_t nSize) const override;
    void DeSerialize(const unsigned char* pbySource, size_t nSize) override;
    uint32_t dwGetHashVal() const override;
    void RecordIdToString(CXYString<wchar_t>* pclText, const wchar_t* pszPrefix, int nOption) const override;
    void SetHashTableFct_SerializedObject(CHashTableBounce* pclTable) const override;

    const unsigned char* pbyGetBlock() const { return m_pbyBlock; }
    size_t nGetBlockLength() const { return m_nLength; }
    CNARecordMemo* pclGetMemoNoRef() const { return m_pclMemo; }

    // Hash of a block: the 32-bit little-endian words summed in 64 bits, then the remaining bytes.
    static uint32_t g_dwHashBlock(const unsigned char* pbyBlock, size_t nLength);
    // Compare function of a cache's id hash: the two referenced blocks over the first one's length.
    static int g_nCompare_CNARecordId_RecordValues(const void* pSearched, const void* pStored);

    static constexpr size_t SERIALIZED_SIZE = 4 + 3 * sizeof(void*);

private:
    void _Bind(const CNARecordValue* pclValue);

    const unsigned char* m_pbyBlock = nullptr;
    size_t m_nLength = 0;
    CNARecordMemo* m_pclMemo = nullptr;
};

// The identity is a driver value holding the server's row identifier.
class CNARecordId_RowId : public CNARecordId {
public:
    explicit CNARecordId_RowId(CNAConvertVariant* pclRowId);
    ~CNARecordId_RowId() override;

    CNARecordId* pclGetClone(const CNARecordValue* pclValue, CNAError* pclError) const override;
    int bEqualRecordId(CNARecordId* pclOther) override;
    int bCopy(const CNARecordValue* pclValue, CNARecordId* pclOther, CNAError* pclError) override;
    size_t nGetSerializedSize() const override;
    void Serialize(unsigned char* pbyDestination, size_t nSize) const override;
    void DeSerialize(const unsigned char* pbySource, size_t nSize) override;
    uint32_t dwGetHashVal() const override;
    void RecordIdToString(CXYString<wchar_t>* pclText, const wchar_t* pszPrefix, int nOption) const override;
    void SetHashTableFct_SerializedObject(CHashTableBounce* pclTable) const override;

    CNAConvertVariant* pclGetRowIdNoRef() const { return m_pclRowId; }

    // Compare function of a cache's id hash: bytes over the shorter size, then the shorter first.
    static int g_nCompare_CNARecordId_RowId(const void* pSearched, const void* pStored);

private:
    CNAConvertVariant* m_pclRowId = nullptr;
};
