/*
 * Keeps one record in a single block: a field of bits, one for each physical item and set when the
 * item is defined, then the values area, where each item has a slot at its own offset. Storing a
 * CAny converts it to the item's host type and writes the slot; reading does the reverse. The
 * v-prefixed methods wrap the plain ones and also maintain a list, shared by the records and
 * guarded by a mutex, of values that would not convert, so a later successful write through them
 * ends a slot's refusal. Cloning and serialising copy the block whole and recompute the pointers
 * into it.
 */
#include "statement/kq_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/vm_enumeration.h"
#include "statement/any_data.h"
#include "statement/kq_record_refusals.h"
#include "toolkit/cstring.h"
#include "toolkit/unicode.h"
#include "toolkit/xerror.h"
#include "values/any.h"
#include "values/any_classes.h"
#include "values/date_time.h"

namespace {

// The 8-byte marker a memo slot holds: all bits set for NULL, zero when defined.
constexpr size_t MEMO_MARKER_SIZE = 8;

// Items whose slot holds 8-bit text with a terminator, dates and times among them. NA_IT_MEMOTEXTE
// is not one: its bytes are copied raw.
bool bIsTextSlot(eNA_ITEMTYPE e) {
    return e == NA_IT_TEXTE || e == NA_IT_DATE6 || e == NA_IT_HEURE || e == NA_IT_DATE8;
}

// Of the codes the item types map to, 17, 19, 128 and 129 pass, so characters, 8-bit texts, dates
// and times are read up to their first zero byte.
bool bIsAnsiTextHostType(unsigned n) {
    return n == 17 || n == 18 || n == 19 || n == 21 || n == 22 || n == 23 || n == 128 || n == 129 || n == 134;
}

// The refusals of every record, by record and slot. The runtime sets values from whichever thread
// runs the program, outside the driver's lock. Never destroyed: a record may end after the module's
// statics did.
struct STRefusedSlot {
    // Only compared, never followed. As it is a bare address, a record must drop its entries
    // before it ends.
    const CNAKQRecord* pclRecord;
    // Offset and size are those of the slot in the values area, so that a write to an item can be
    // matched with the refusals it covers.
    size_t nOffset;
    size_t nSize;
    STKQRefusedValue st;
};
std::mutex& rRefusedMutex() {
    static auto* s_pm = new std::mutex;
    return *s_pm;
}
// Read and changed only under rRefusedMutex. Whoever changes its size stores the new size in
// g_nKQRefusedValues, still under the lock.
std::vector<STRefusedSlot>& vRefused() {
    static auto* s_pv = new std::vector<STRefusedSlot>;
    return *s_pv;
}

}  // namespace

CNAKQRecord::~CNAKQRecord() {
    // A later record could be allocated at this same address and would otherwise inherit the
    // refusals.
    ForgetRefusedValues();
    _FreeBlock();
}

void CNAKQRecord::_FreeBlock() {
    // m_nFlagFieldSize keeps its value, so a length less the flag size would wrap around once the
    // block is gone. That is why the accessors test the pointers before they compute any room.
    free(m_pbyBlock);
    m_pbyBlock = nullptr;
    m_pbyValues = nullptr;
    m_pbyFlags = nullptr;
    m_nBlockLength = 0;
}

// --- Virtual slots -----------------------------------------------------------------------------------

CNAKQRecord* CNAKQRecord::vpclGetClone() const {
    // The runtime's copy holds what the program gave, refusals included.
    CNAKQRecord* pclClone = pclGetClone();
    if (pclClone != nullptr && g_bKQRefusedValuesHeld()) pclClone->TakeRefusedValues(this);
    return pclClone;
}
void CNAKQRecord::vSetValues(const unsigned char* pbyValues, unsigned long nSize) {
    // The whole values area is given anew, so no earlier refusal of this record still applies.
    SetValues(pbyValues, nSize);
    ForgetRefusedValues();
}
unsigned char* CNAKQRecord::vpbyGetItemValue(const INAItemDescription* piItem, int nElement) {
    return pbyGetItemValue(piItem, nElement);
}
const unsigned char* CNAKQRecord::vpbyGetItemValue(const INAItemDescription* piItem, int nElement) const {
    return pbyGetItemValue(piItem, nElement);
}
void CNAKQRecord::vSetItemValue(const INAItemDescription* piItem, const void* pData, unsigned long nLength,
                                unsigned int nElement) {
    SetItemValue(piItem, pData, nLength, nElement);
    // The slot now holds a value that was accepted, which ends its refusal. The first test spares
    // the lock when no record has any.
    if (g_bKQRefusedValuesHeld() && piItem != nullptr)
        _ForgetRefusedValue(piItem, static_cast<int>(nElement));
}
void CNAKQRecord::vSetItemValue(const INAItemDescription* piItem, const CAny* pclValue,
                                unsigned int nElement) {
    // Three outcomes: stored, and an older refusal of the slot is dropped; refused, and the status
    // is kept with the value while the slot stays as it was; no item, and nothing happens.
    int nStatus = VG_OK;
    if (SetItemValueChecked(piItem, pclValue, nElement, &nStatus) || piItem == nullptr) {
        if (g_bKQRefusedValuesHeld() && piItem != nullptr)
            _ForgetRefusedValue(piItem, static_cast<int>(nElement));
        return;
    }
    if (!VG_bSucces(nStatus)) _KeepRefusedValue(piItem, nElement, nStatus, pclValue);
}
void CNAKQRecord::vGetItemValue(CAny* pclValue, const INAItemDescription* piItem, int nElement) const {
    GetItemValue(pclValue, piItem, nElement);
}
void CNAKQRecord::vGetItemValue(void* pDestination, const INAItemDescription* piItem, int nElement) const {
    GetItemValue(pDestination, piItem, nElement);
}
void CNAKQRecord::vSetItemValueDefined(const INAItemDescription* piItem, int bDefined,
                                       unsigned int nElement) {
    // Giving a NULL, or marking the item defined, settles the slot just as a value does.
    SetItemValueDefined(piItem, bDefined, nElement);
    if (g_bKQRefusedValuesHeld() && piItem != nullptr)
        _ForgetRefusedValue(piItem, static_cast<int>(nElement));
}
int CNAKQRecord::vbItemValueDefined(const INAItemDescription* piItem, unsigned int nElement) const {
    return bItemValueDefined(piItem, nElement);
}

// --- Block -------------------------------------------------------------------------------------------

int CNAKQRecord::bInit(INADataSourceDescription* piDesc, eINITTYPE eInit) {
    // The refusals go with the old block, so they are gone even if the new allocation fails.
    ForgetRefusedValues();
    _FreeBlock();
    const int nPhysical = piDesc->nGetNumItemPhysicallyInFic();
    const int nDisk = piDesc->nGetDiskRecordSize();
    m_nPhysicalItems = nPhysical > 0 ? static_cast<uint32_t>(nPhysical) : 0;
    // One bit for each item, rounded up to whole bytes: 10 items take (10 + 7) / 8 = 2 bytes.
    m_nFlagFieldSize = (m_nPhysicalItems + 7) / 8;
    const uint32_t nValues = nDisk > 0 ? static_cast<uint32_t>(nDisk) : 0;
    const uint32_t nLength = nValues + m_nFlagFieldSize;
    // The zeros leave every flag clear, so a record starts with all its items undefined. At least
    // one byte is asked for, because a request for none may return null and look like a failure.
    auto* pby = static_cast<unsigned char*>(calloc(nLength > 0 ? nLength : 1, 1));
    if (pby == nullptr) return 0;
    m_pbyBlock = pby;
    m_nBlockLength = nLength;
    m_pbyFlags = m_pbyBlock;
    m_pbyValues = m_pbyBlock + m_nFlagFieldSize;
    // Any other mode stops at the zeroed block.
    if (eInit != INIT_DEFAULT_VALUES) return 1;

    const int nItems = piDesc->nGetNumItems();
    for (int i = 0; i < nItems; ++i) {
        INAItemDescription* piItem = piDesc->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        if (!piItem->bIsComposedKey()) {
            const int nDimension = piItem->nGetDimension();
            for (int e = 0; e < nDimension; ++e) {
                // Default values count their elements from 1, slots from 0.
                const CAny* pclDefault = piItem->pclGetDefaultValue(e + 1);
                const bool bNull = pclDefault == nullptr || piItem->bMemo() || pclDefault->bEstNull() ||
                                   pclDefault->nGetType() == VG_VIDE;
                // A memo starts as NULL whatever its default, which also writes its marker. A
                // default that does not convert is not reported: its slot keeps the zeros.
                if (bNull)
                    SetItemValueDefined(piItem, 0, static_cast<unsigned>(e));
                else
                    SetItemValue(piItem, pclDefault, static_cast<unsigned>(e));
            }
        }
        // Reached for composed keys too, so each item obtained from the description is given back.
        piItem->nExternalRelease();
    }
    return 1;
}

int CNAKQRecord::_bCopyWithInit(const CNAKQRecord* pclOther) {
    // The old block goes first, so a failed allocation leaves this record without one. pclOther
    // must be another record: its block would be freed before it is read.
    _FreeBlock();
    auto* pby =
        static_cast<unsigned char*>(malloc(pclOther->m_nBlockLength > 0 ? pclOther->m_nBlockLength : 1));
    if (pby == nullptr) return 0;
    if (pclOther->m_nBlockLength > 0 && pclOther->m_pbyBlock != nullptr)
        memcpy(pby, pclOther->m_pbyBlock, pclOther->m_nBlockLength);
    m_pbyBlock = pby;
    m_nBlockLength = pclOther->m_nBlockLength;
    m_nPhysicalItems = pclOther->m_nPhysicalItems;
    m_nFlagFieldSize = pclOther->m_nFlagFieldSize;
    // Computed from the new block; the other record's pointers lead into its own memory.
    m_pbyFlags = m_pbyBlock;
    m_pbyValues = m_pbyBlock + m_nFlagFieldSize;
    return 1;
}

// Accepts null in both builds: the first tests for it, and delete does nothing on a null pointer.
void CNAKQRecord::s_Supprime(CNAKQRecord* pcl) {
#if PGN_MSVC_LAYOUT
    if (pcl != nullptr) pcl->__DeletingDestructor(1);
#else
    delete pcl;
#endif
}

// Copies the block only. Refusals live outside it, and vpclGetClone adds them.
CNAKQRecord* CNAKQRecord::pclGetClone() const {
    auto* pclClone = new (std::nothrow) CNAKQRecord;
    if (pclClone == nullptr) return nullptr;
    if (!pclClone->_bCopyWithInit(this)) {
        delete pclClone;
        return nullptr;
    }
    return pclClone;
}

void CNAKQRecord::SetValues(const unsigned char* pbyValues, size_t nSize) {
    if (m_pbyBlock == nullptr) return;
    // Room of the values area alone. Longer input is cut to it, and shorter input leaves the bytes
    // after it as they were.
    const size_t nRoom = m_nBlockLength - m_nFlagFieldSize;
    if (pbyValues != nullptr) memcpy(m_pbyValues, pbyValues, std::min(nSize, nRoom));
    // Every item becomes defined, even when pbyValues is null and no byte was copied.
    memset(m_pbyFlags, 0xFF, m_nFlagFieldSize);
}

// --- Slots and flags ---------------------------------------------------------------------------------

int CNAKQRecord::_nGetFlagIndex(const INAItemDescription* piItem) const {
    // The element plays no part: the elements of an array item share one bit, and the last one
    // written decides it.
    const int n = piItem->nGetPhysicalIndice();
    return n < 0 ? 0 : n;
}

// Elements lie one after the other: offset 20 and item size 8 put element 2 at 20 + 2 * 8 = 36. A
// negative element, which stands for the whole item, starts where element 0 does.
size_t CNAKQRecord::_nGetSlotOffset(const INAItemDescription* piItem, int nElement) const {
    const int nOffset = piItem->nGetOffset(0);
    size_t n = nOffset > 0 ? static_cast<size_t>(nOffset) : 0;
    if (nElement > 0)
        n += static_cast<size_t>(nElement) * static_cast<size_t>(std::max(piItem->nGetItemSize(), 0));
    return n;
}

size_t CNAKQRecord::_nGetSlotSize(const INAItemDescription* piItem, int nElement) const {
    // A negative element asks for the whole item, all its elements together.
    const int n = nElement < 0 ? piItem->nGetTotalSize() : piItem->nGetItemSize();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

int CNAKQRecord::bItemValueDefined(const INAItemDescription* piItem, unsigned int) const {
    if (m_pbyFlags == nullptr || piItem == nullptr) return 0;
    const unsigned n = static_cast<unsigned>(_nGetFlagIndex(piItem));
    if (n / 8 >= m_nFlagFieldSize) return 0;
    // Bits run from the high end of each byte: item 10 is in byte 1 under 0x80 >> 2 = 0x20.
    return (m_pbyFlags[n / 8] & (0x80u >> (n % 8))) != 0 ? 1 : 0;
}

// Keeps the flag and the slot in step. An undefined item gets a zeroed slot, so no old value stays
// behind the NULL, and a memo gets its marker in both cases.
void CNAKQRecord::SetItemValueDefined(const INAItemDescription* piItem, int bDefined, unsigned int nElement) {
    if (m_pbyBlock == nullptr || piItem == nullptr) return;
    const unsigned n = static_cast<unsigned>(_nGetFlagIndex(piItem));
    if (n / 8 < m_nFlagFieldSize) {
        if (bDefined)
            m_pbyFlags[n / 8] = static_cast<unsigned char>(m_pbyFlags[n / 8] | (0x80u >> (n % 8)));
        else
            m_pbyFlags[n / 8] = static_cast<unsigned char>(m_pbyFlags[n / 8] & ~(0x80u >> (n % 8)));
    }
    if (piItem->bMemo()) {
        // A memo has one marker, in element 0, whatever element was asked for. The rest of its
        // slot is left alone.
        unsigned char* pby = pbyGetItemValue(piItem, 0);
        if (pby != nullptr && _nGetSlotSize(piItem, 0) >= MEMO_MARKER_SIZE)
            memset(pby, bDefined ? 0x00 : 0xFF, MEMO_MARKER_SIZE);
        return;
    }
    if (!bDefined) {
        // The cast turns the highest unsigned value back into -1, which clears the whole item
        // instead of one element.
        const int nSlotElement = static_cast<int>(nElement);
        unsigned char* pby = pbyGetItemValue(piItem, nSlotElement);
        if (pby != nullptr) memset(pby, 0, _nGetSlotSize(piItem, nSlotElement));
    }
}

// Sets the flag and nothing else. A memo's marker is not written, so this suits only items that
// have none and whose bytes are already in place.
void CNAKQRecord::SetPlainItemDefined(const INAItemDescription* piItem) {
    if (piItem != nullptr) SetFlagDefined(static_cast<unsigned>(_nGetFlagIndex(piItem)));
}

void CNAKQRecord::SetTabItemValueDefined(const INAItemDescription* const* ppiItems, unsigned int nCount,
                                         const unsigned int* pnPhysicalIndexes, const int* pbDefined) {
    // Does for a list of items what SetItemValueDefined does for element 0 of one, with flag
    // positions the caller has already worked out. The three arrays run in parallel and must hold
    // nCount entries each.
    if (m_pbyBlock == nullptr) return;
    for (unsigned i = 0; i < nCount; ++i) {
        const unsigned n = pnPhysicalIndexes[i];
        if (n / 8 < m_nFlagFieldSize) {
            if (pbDefined[i])
                m_pbyFlags[n / 8] = static_cast<unsigned char>(m_pbyFlags[n / 8] | (0x80u >> (n % 8)));
            else
                m_pbyFlags[n / 8] = static_cast<unsigned char>(m_pbyFlags[n / 8] & ~(0x80u >> (n % 8)));
        }
        const INAItemDescription* piItem = ppiItems[i];
        // An entry without an item still had its flag set above; it has no slot to bring in line.
        if (piItem == nullptr) continue;
        unsigned char* pby = pbyGetItemValue(piItem, 0);
        if (pby == nullptr) continue;
        if (piItem->bMemo()) {
            if (_nGetSlotSize(piItem, 0) >= MEMO_MARKER_SIZE)
                memset(pby, pbDefined[i] ? 0x00 : 0xFF, MEMO_MARKER_SIZE);
        } else if (!pbDefined[i]) {
            memset(pby, 0, _nGetSlotSize(piItem, 0));
        }
    }
}

unsigned char* CNAKQRecord::pbyGetItemValue(const INAItemDescription* piItem, int nElement) {
    return const_cast<unsigned char*>(
        static_cast<const CNAKQRecord*>(this)->pbyGetItemValue(piItem, nElement));
}

const unsigned char* CNAKQRecord::pbyGetItemValue(const INAItemDescription* piItem, int nElement) const {
    if (m_pbyValues == nullptr || piItem == nullptr) return nullptr;
    if (nElement != 0) return _pbyGetElementSlot(piItem, nElement);
    // Element 0 is what the runtime asks for each item it reads after every record read: two
    // questions to the item and the bounds test, nothing kept across them but the offset.
    const int nOffset = piItem->nGetOffset(0);
    // Joined by a bitwise or, two integers give a negative result as soon as one of them is
    // negative, so a single test covers both.
    const int nSize = piItem->nGetItemSize();
    // A slot that the values area cannot hold (a description that does not match the record) is
    // never read nor written.
    if ((nOffset | nSize) >= 0) {
        // Neither is negative, as with every item of a record's own file: nothing to bring to zero.
        if (static_cast<size_t>(nOffset) + static_cast<size_t>(nSize) > m_nBlockLength - m_nFlagFieldSize)
            return nullptr;
        return m_pbyValues + nOffset;
    }
    // A negative offset or size counts as 0, as in _nGetSlotOffset and _nGetSlotSize, so both
    // roads agree on the slot.
    const size_t nStart = nOffset > 0 ? static_cast<size_t>(nOffset) : 0;
    if (nStart + (nSize > 0 ? static_cast<size_t>(nSize) : 0) > m_nBlockLength - m_nFlagFieldSize)
        return nullptr;
    return m_pbyValues + nStart;
}

// The caller has already tested m_pbyValues and piItem. For a negative element the whole item must
// fit in the values area, not just its first element.
const unsigned char* CNAKQRecord::_pbyGetElementSlot(const INAItemDescription* piItem, int nElement) const {
    const size_t nOffset = _nGetSlotOffset(piItem, nElement);
    const size_t nValues = m_nBlockLength - m_nFlagFieldSize;
    if (nOffset + _nGetSlotSize(piItem, nElement) > nValues) return nullptr;
    return m_pbyValues + nOffset;
}

void CNAKQRecord::GetItemValue(void* pDestination, const INAItemDescription* piItem, int nElement) const {
    const unsigned char* pby = pbyGetItemValue(piItem, nElement);
    // Copies the full slot whatever the value's own length, so the destination must be that large.
    // Without a slot it is left untouched.
    if (pby != nullptr && pDestination != nullptr) memcpy(pDestination, pby, _nGetSlotSize(piItem, nElement));
}

// --- Storing values ----------------------------------------------------------------------------------

void CNAKQRecord::SetItemValue(const INAItemDescription* piItem, const void* pData, size_t nLength,
                               unsigned int nElement) {
    // Writes the bytes in the form the slot asks for: terminated 8-bit text, UTF-16 units, a
    // length followed by bytes, or the raw bytes. Whatever does not fit is cut.
    const int nSlotElement = static_cast<int>(nElement);
    unsigned char* pby = pbyGetItemValue(piItem, nSlotElement);
    if (pby == nullptr) return;
    const size_t nSlot = _nGetSlotSize(piItem, nSlotElement);
    const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    // The excluded types all store something other than the given bytes as they stand, be it a
    // terminator, converted units or a length.
    const bool bRaw =
        !bIsTextSlot(eType) && eType != NA_IT_UNICODE && eType != NA_IT_MEMOUNICODE && eType != NA_IT_BINAIRE;
    // Raw bytes that fill the whole slot from outside it are copied over it as they stand: the zeros
    // written first would all be overwritten (every add writes each of its numbers so). Bytes that
    // lie within the slot take the road below, which zeroes first, as they always did.
    if (bRaw && pData != nullptr && nLength >= nSlot && nSlot > 0) {
        // Compared as integers, since pointers into unrelated memory have no portable order. The
        // copy below requires that the two ranges do not overlap.
        const auto nData = reinterpret_cast<uintptr_t>(pData);
        const auto nSlotStart = reinterpret_cast<uintptr_t>(pby);
        if (nData + nSlot <= nSlotStart || nSlotStart + nSlot <= nData) {
            memcpy(pby, pData, nSlot);
            SetItemValueDefined(piItem, 1, nElement);
            return;
        }
    }
    // Clears what a longer value left before: "XY" written over "ABCDE" must not read back as
    // "XYCDE".
    memset(pby, 0, nSlot);
    if (bIsTextSlot(eType)) {
        if (pData != nullptr && nSlot > 0) {
            const size_t n = strnlen(static_cast<const char*>(pData), std::min(nLength, nSlot));
            memcpy(pby, pData, n);
            // The last byte always belongs to the terminator: a slot of 10 keeps at most 9
            // characters.
            pby[nSlot - 1] = 0;
        }
    } else if (eType == NA_IT_UNICODE || eType == NA_IT_MEMOUNICODE) {
        if (pData != nullptr && nLength >= sizeof(wchar_t)) {
            // One character more than the slot's units: where wide text is UTF-16, a pair cut at
            // the slot's end must reach the converter whole for it to drop the pair, not half.
            const size_t nChars = std::min(nLength / sizeof(wchar_t), nSlot / 2 + 1);
            std::vector<uint16_t> aUnits(nSlot / 2 + 1);
            // The characters may lie unaligned in the caller's data.
            std::wstring s(nChars, L'\0');
            memcpy(s.data(), pData, nChars * sizeof(wchar_t));
            const int nUnits = nSlot / 2 > 0 ? WideCharToUTF16(s.data(), static_cast<int>(nChars),
                                                               aUnits.data(), static_cast<int>(nSlot / 2))
                                             : 0;
            // A text that fills the slot has no terminator after it; a shorter one is ended by the
            // zeros written above.
            if (nUnits > 0) memcpy(pby, aUnits.data(), static_cast<size_t>(nUnits) * 2);
        }
    } else if (eType == NA_IT_BINAIRE) {
        if (pData != nullptr && nLength > 0 && nSlot >= 2) {
            // Two bytes of length, low byte first, come before the data. 300 bytes offered to a
            // slot of 12 are cut to 10 and stored behind 0A 00; in a slot of 400 they fit behind
            // 2C 01.
            const size_t n = std::min<size_t>(std::min(nLength, nSlot - 2), 0xFFFF);
            pby[0] = static_cast<unsigned char>(n & 0xFF);
            pby[1] = static_cast<unsigned char>(n >> 8);
            memcpy(pby + 2, pData, n);
        }
    } else if (pData != nullptr && nLength > 0) {
        memcpy(pby, pData, std::min(nLength, nSlot));
    }
    // Reached without data as well: a null pData stores an empty value that is defined, not a
    // NULL.
    SetItemValueDefined(piItem, 1, nElement);
}

int CNAKQRecord::SetItemValue(const INAItemDescription* piItem, const CAny* pclValue, unsigned int nElement) {
    return SetItemValueChecked(piItem, pclValue, nElement, nullptr);
}

int CNAKQRecord::SetItemValueChecked(const INAItemDescription* piItem, const CAny* pclValue,
                                     unsigned int nElement, int* pnStatus) {
    // Returns 1 when the value was stored or set to NULL, and 0 when it was refused, with the
    // reason in *pnStatus. A missing item also gives 0 but leaves VG_OK, which is how
    // vSetItemValue tells it from a refusal.
    if (pnStatus != nullptr) *pnStatus = VG_OK;
    if (piItem == nullptr) return 0;
    // Null and empty values make the item undefined, and that counts as a success.
    if (pclValue == nullptr || pclValue->bEstNull() || pclValue->nGetType() == VG_VIDE) {
        SetItemValueDefined(piItem, 0, nElement);
        return 1;
    }
    // A value that does not convert is refused as a whole: storing the unconverted bytes would put
    // a different value in the record ("abc" read back as a number) and mark it defined.
    auto Refuse = [pnStatus](int nStatus) {
        if (pnStatus != nullptr) *pnStatus = nStatus;
        return 0;
    };
    const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    const uint16_t wSource = pclValue->nGetType();
    // A date-time given to a time item does not go through the cast: its time part is written out
    // as text and stored as such.
    if (eType == NA_IT_HEURE && wSource == VG_DATETIME) {
        CDateTimeBase clDate{};
        memcpy(&clDate, pclValue->pbyGetZone(), sizeof clDate);
        char sz[16] = {};
        clDate.nVersHeure(sz, 9);
        SetItemValue(piItem, sz, strlen(sz), nElement);
        return 1;
    }
    const uint16_t wTarget = ConverteItemToVGType(eType, 0);
    // An item type without a host type leaves nothing to convert to.
    if (wTarget == VG_VIDE) return Refuse(VG_ERR_TYPE);
    // The casts change the value in place, so they work on a copy and the caller's value stays as
    // given.
    CAny clTemp(*pclValue);
    const bool bAsIs = wSource == wTarget ||
                       ((eType == NA_IT_DATE8 || eType == NA_IT_HEURE) && bIsAnsiTextHostType(wSource));
    // An enumeration or a combination is converted by the item's own service, which decides.
    const bool bService = eType == NA_IT_ENUMERATION || eType == NA_IT_COMBINAISON;
    if (!bAsIs) {
        // Wide text reaches a single character in two casts, through 8-bit text first.
        if (wTarget == VG_CARA && (wSource == VG_PSTRW || wSource == VG_DSTRW)) {
            const int nStatus = clTemp.__nCastTo(VG_PSTRA, nullptr, 1);
            if (!VG_bSucces(nStatus)) return Refuse(nStatus);
        }
        const int nStatus = clTemp.__nCastTo(wTarget, nullptr, 1);
        // For an enumeration or a combination the cast is only an attempt: its outcome is ignored,
        // and the service below accepts or refuses.
        if (!bService && !VG_bSucces(nStatus)) return Refuse(nStatus);
        // A cast may report success and still end on another type, whose bytes would not suit the
        // slot.
        if (!bService && clTemp.nGetType() != wTarget) return Refuse(VG_ERR_TYPE);
        if ((eType == NA_IT_TEXTE || eType == NA_IT_CHAR) && any_data::bIsWideText(wSource)) {
            // A text slot keeps its last byte for the terminator.
            const size_t nSlot = _nGetSlotSize(piItem, static_cast<int>(nElement));
            // Of a 10-byte slot, NA_IT_TEXTE keeps 9 bytes and NA_IT_CHAR all 10. This check
            // concerns wide sources only; 8-bit text that is too long is cut when it is stored.
            const size_t nKept = eType == NA_IT_TEXTE ? (nSlot > 0 ? nSlot - 1 : 0) : nSlot;
            if (!any_data::bAnsiHoldsWide(clTemp, *pclValue, nKept)) return Refuse(VM_ERR_DEPASSEMENT);
        }
    }
    switch (eType) {
        case NA_IT_DECIMAL: {
            IVMDecimal* piDecimal = any_data::piGetDecimal(clTemp);
            if (piDecimal == nullptr) return Refuse(VG_ERR_TYPE);
            const int nSlotElement = static_cast<int>(nElement);
            unsigned char* pby = pbyGetItemValue(piItem, nSlotElement);
            // An item without a usable slot is not a refusal: nothing is written and 1 is
            // returned, as on the common road at the end.
            if (pby == nullptr) return 1;
            // A value beyond the item's precision, or wider than its slot, is refused as any value
            // that does not convert: the slot keeps what it held.
            const int nStatus =
                any_data::nDecimalToSlot(piDecimal, piItem->nGetIntegerPart() + piItem->nGetDecimalPart(),
                                         piItem->nGetDecimalPart(), pby, _nGetSlotSize(piItem, nSlotElement));
            // The precision passed is the integer part plus the decimal part, so an item of 10 and
            // 2 digits gives 12 and 2. On success the bytes are already in the slot and only the
            // flag is left to set.
            if (!VG_bSucces(nStatus)) return Refuse(nStatus);
            SetItemValueDefined(piItem, 1, nElement);
            return 1;
        }
        case NA_IT_ENUMERATION: {
            IEnumerationVM* piEnum = piItem->vpiGetEnumerationVM();
            unsigned char aby[4] = {};
            _CXErrorModule39 clError;
            if (piEnum == nullptr || !piEnum->bValeurVersOctets(&clTemp, aby, &clError))
                return Refuse(VG_ERR_TYPE);
            // The service has turned the value into four bytes, which are stored as raw data.
            SetItemValue(piItem, aby, sizeof aby, nElement);
            return 1;
        }
        case NA_IT_COMBINAISON: {
            ICombinaisonVM* piComb = piItem->vpiGetCombinaisonVM();
            const size_t nSize = _nGetSlotSize(piItem, 0);
            // At least one byte, because the data pointer of an empty vector may be null.
            std::vector<unsigned char> aby(nSize > 0 ? nSize : 1, 0);
            _CXErrorModule39 clError;
            if (piComb == nullptr ||
                !piComb->bValeurVersOctets(&clTemp, aby.data(), static_cast<uint32_t>(nSize), &clError))
                return Refuse(VG_ERR_TYPE);
            SetItemValue(piItem, aby.data(), nSize, nElement);
            return 1;
        }
        default:
            break;
    }
    // For the remaining types the converted copy already holds the bytes of the slot's type, and
    // the raw form of SetItemValue fits them to it.
    SetItemValue(piItem, any_data::pGetData(clTemp), static_cast<size_t>(any_data::nGetUtilDataSize(clTemp)),
                 nElement);
    return 1;
}

// --- Reading values ----------------------------------------------------------------------------------

void CNAKQRecord::GetItemValue(CAny* pclValue, const INAItemDescription* piItem, int nElement) const {
    // pclValue and piItem must not be null. The defined flag is not consulted: a NULL item reads
    // as its zeroed slot, so a caller that cares asks bItemValueDefined.
    const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    const uint16_t wType = ConverteItemToVGType(eType, 0);
    const unsigned char* pby = pbyGetItemValue(piItem, nElement);
    // Without a slot the size is 0, so the branches that test nSlot never read through the null
    // pointer.
    const size_t nSlot = pby != nullptr ? _nGetSlotSize(piItem, nElement) : 0;
    // A value as it is made (empty, no flag, its area zero) is already what the reset leaves: the
    // refill of an added row reads each column into one.
    static const unsigned char s_abyZero[VG_TAILLE_ZONE] = {};
    if (pclValue->wGetType() != VG_VIDE || memcmp(pclValue->pbyGetZone(), s_abyZero, sizeof s_abyZero) != 0)
        *pclValue = CAny();
    switch (eType) {
        case NA_IT_BINAIRE: {
            pclValue->SetType(VG_BIN, 0);
            if (nSlot >= 2) {
                // The stored length is held to what the slot can contain: a length of 50 in a slot
                // of 12 gives 10 bytes.
                const size_t n = std::min<size_t>(static_cast<size_t>(pby[0] | pby[1] << 8), nSlot - 2);
                (*pclValue)->SetValue(pby + 2, n);
            }
            break;
        }
        case NA_IT_DECIMAL: {
            pclValue->SetType(VG_DECIMAL, 0);
            IVMDecimal* piDecimal = any_data::piGetDecimal(*pclValue);
            if (piDecimal != nullptr && pby != nullptr)
                any_data::nDecimalFromSlot(piDecimal, piItem->nGetIntegerPart() + piItem->nGetDecimalPart(),
                                           piItem->nGetDecimalPart(), pby, nSlot);
            break;
        }
        case NA_IT_ENUMERATION:
        case NA_IT_COMBINAISON: {
            _CXErrorModule39 clError;
            bool bOk = false;
            // Never shorter than the four bytes an enumeration is written with; whatever the slot
            // does not supply stays zero.
            std::vector<unsigned char> aby(std::max<size_t>(nSlot, 4), 0);
            if (pby != nullptr) memcpy(aby.data(), pby, nSlot);
            if (eType == NA_IT_ENUMERATION) {
                IEnumerationVM* piEnum = piItem->vpiGetEnumerationVM();
                bOk = piEnum != nullptr && piEnum->bOctetsVersValeur(aby.data(), pclValue, &clError);
            } else {
                ICombinaisonVM* piComb = piItem->vpiGetCombinaisonVM();
                bOk = piComb != nullptr &&
                      piComb->bOctetsVersValeur(aby.data(), static_cast<uint32_t>(nSlot), pclValue, &clError);
            }
            // The failure of a service is reported by an exception, and by then pclValue has lost
            // what it held before.
            if (!bOk) throw clError;
            break;
        }
        case NA_IT_UNICODE:
        case NA_IT_MEMOUNICODE: {
            pclValue->SetType(VG_DSTRW, 0);
            const size_t nUnits = nSlot / 2;
            // The extra unit stays zero and ends a text that fills its slot. Copying also removes
            // any doubt about the slot's alignment.
            std::vector<uint16_t> aUnits(nUnits + 1, 0);
            if (nUnits > 0) memcpy(aUnits.data(), pby, nUnits * 2);
            CAny_VGDSTRW::s_SetFromUTF16(pclValue, aUnits.data(), static_cast<int>(nUnits));
            break;
        }
        default:
            pclValue->SetType(wType, 0);
            if (bIsAnsiTextHostType(wType)) {
                // The text ends at its first zero byte or, failing one, at the end of the slot.
                const size_t n = nSlot > 0 ? strnlen(reinterpret_cast<const char*>(pby), nSlot) : 0;
                any_data::SetAnsiText(pclValue, reinterpret_cast<const char*>(pby), n);
            } else if (wType != VG_VIDE || pby != nullptr) {
                any_data::SetBytes(pclValue, pby, nSlot);
            }
            break;
    }
    // Leaves the type word with the bare type, which bGetItemValueAgain compares before it refills
    // a value.
    pclValue->EffaceFlags();
}

bool CNAKQRecord::bGetItemValueAgain(CAny* pclValue, const INAItemDescription* piItem) const {
    // Refills a value that GetItemValue gave earlier for the item, element 0, without resetting it
    // first. False sends the caller back to GetItemValue, and the value may already have changed
    // by then, so it must not be used as it is.
    const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    if (eType == NA_IT_DECIMAL) return _bGetDecimalAgain(pclValue, piItem);
    // The types taken are those whose refill can replace the old content completely; the others
    // are left to the full read.
    if (!bIsIntegerItemType(eType) && !bIsAutoIdType(eType) && eType != NA_IT_TEXTE && eType != NA_IT_DATE8)
        return false;
    // The whole word: the type GetItemValue gives, no mark set since.
    const uint16_t wType = ConverteItemToVGType(eType, 0);
    if (wType == VG_VIDE || pclValue->wGetType() != wType) return false;
    const unsigned char* pby = pbyGetItemValue(piItem, 0);
    if (pby == nullptr) return false;
    const size_t nSlot = _nGetSlotSize(piItem, 0);
    if (!bIsAnsiTextHostType(wType)) {
        // A whole number writes its whole width, as over the zeros of a new value.
        any_data::SetBytes(pclValue, pby, nSlot);
        pclValue->EffaceFlags();
        return true;
    }
    const size_t n = nSlot > 0 ? strnlen(reinterpret_cast<const char*>(pby), nSlot) : 0;
    if (wType == VG_DATEA) {
        // Its nine characters are written whole, the terminator and any short date's zeros included.
        any_data::SetAnsiText(pclValue, reinterpret_cast<const char*>(pby), n);
        pclValue->EffaceFlags();
        return true;
    }
    // A shared text: an empty one leaves no buffer, and a text whose copy came out short (no memory)
    // would keep the one before; both are read afresh instead.
    if (wType != VG_DSTRA || n == 0) return false;
    any_data::SetAnsiText(pclValue, reinterpret_cast<const char*>(pby), n);
    // The length is read back from the value itself, since setting the text reports nothing.
    unsigned long nLength = 0;
    (*pclValue)->nGetUtilDataSize(&nLength);
    pclValue->EffaceFlags();
    return nLength == n;
}

bool CNAKQRecord::_bGetDecimalAgain(CAny* pclValue, const INAItemDescription* piItem) const {
    // Any mark in the type word, or another type, means the value is not as GetItemValue left it.
    if (pclValue->wGetType() != VG_DECIMAL) return false;
    IVMDecimal* piDecimal = any_data::piGetDecimal(*pclValue);
    const unsigned char* pby = pbyGetItemValue(piItem, 0);
    if (piDecimal == nullptr || pby == nullptr) return false;
    // Taken, the value, its precision and its scale are the slot's, as in a new decimal; refused,
    // the decimal keeps the value before, where a new one would hold its zero: read afresh then.
    if (!VG_bSucces(any_data::nDecimalFromSlot(piDecimal,
                                               piItem->nGetIntegerPart() + piItem->nGetDecimalPart(),
                                               piItem->nGetDecimalPart(), pby, _nGetSlotSize(piItem, 0))))
        return false;
    pclValue->EffaceFlags();
    return true;
}

// --- Refused values ----------------------------------------------------------------------------------

void CNAKQRecord::_KeepRefusedValue(const INAItemDescription* piItem, unsigned int nElement, int nStatus,
                                    const CAny* pclValue) {
    const int nSlotElement = static_cast<int>(nElement);
    // An item whose slot does not lie in the record has nothing to refuse, so no entry is made.
    if (pbyGetItemValue(piItem, nSlotElement) == nullptr) return;
    // The runtime's call must not end in an exception: without memory the refusal goes unkept, as
    // every refusal went before.
    try {
        // The entry is completed before the lock is taken, so that turning the value into text
        // does not hold up other threads.
        STRefusedSlot stSlot{
            this, _nGetSlotOffset(piItem, nSlotElement), _nGetSlotSize(piItem, nSlotElement), {}};
        stSlot.st.nStatus = nStatus;
        stSlot.st.wSource = pclValue != nullptr ? pclValue->nGetType() : uint16_t{VG_VIDE};
        stSlot.st.wTarget = ConverteItemToVGType(piItem->eNAGetItemType(), 0);
        CTString clText;
        // The value is kept as text beside its source and target type codes, so the entry does not
        // depend on the caller's CAny afterwards.
        if (pclValue != nullptr) CAny::nGetString(&clText, pclValue, L"", 0);
        stSlot.st.sValue = clText.pszGet() != nullptr ? clText.pszGet() : L"";
        const std::lock_guard<std::mutex> clLock(rRefusedMutex());
        std::vector<STRefusedSlot>& v = vRefused();
        for (STRefusedSlot& st : v) {
            // One entry for each slot of a record: a newer refusal takes the place of the older
            // one, and the count does not change.
            if (st.pclRecord == this && st.nOffset == stSlot.nOffset) {
                st = std::move(stSlot);
                return;
            }
        }
        v.push_back(std::move(stSlot));
        // Relaxed order is enough for the count, because the entries themselves are read under the
        // mutex.
        g_nKQRefusedValues.store(static_cast<uint32_t>(v.size()), std::memory_order_relaxed);
    } catch (...) {
    }
}

void CNAKQRecord::ForgetRefusedValues() {
    // Offset 0 with size SIZE_MAX is the agreed mark for all the entries of this record.
    if (g_bKQRefusedValuesHeld()) _ForgetRefusedValues(0, SIZE_MAX);
}

void CNAKQRecord::_ForgetRefusedValue(const INAItemDescription* piItem, int nElement) {
    // A negative element covers the whole item: it starts at the first element and takes the total
    // size.
    _ForgetRefusedValues(_nGetSlotOffset(piItem, nElement < 0 ? 0 : nElement),
                         _nGetSlotSize(piItem, nElement));
}

void CNAKQRecord::_ForgetRefusedValues(size_t nOffset, size_t nSize) {
    const std::lock_guard<std::mutex> clLock(rRefusedMutex());
    std::vector<STRefusedSlot>& v = vRefused();
    // Told apart from a mere range because a slot of size 0 at offset 0 overlaps nothing and would
    // survive the test below.
    const bool bAll = nOffset == 0 && nSize == SIZE_MAX;
    // Held at SIZE_MAX when the sum would wrap around.
    const size_t nEnd = nSize > SIZE_MAX - nOffset ? SIZE_MAX : nOffset + nSize;
    std::erase_if(v, [&](const STRefusedSlot& st) {
        // Two ranges meet when each starts before the other ends: writing 20 to 28 drops a refusal
        // at 24 and keeps one that starts at 28.
        return st.pclRecord == this && (bAll || (st.nOffset < nEnd && nOffset < st.nOffset + st.nSize));
    });
    g_nKQRefusedValues.store(static_cast<uint32_t>(v.size()), std::memory_order_relaxed);
}

bool CNAKQRecord::bGetRefusedValue(const INAItemDescription* piItem, STKQRefusedValue* pst) const {
    if (!g_bKQRefusedValuesHeld() || piItem == nullptr) return false;
    const size_t nOffset = _nGetSlotOffset(piItem, 0);
    // Reaches to the end of the whole item, so the refusal of any of its elements is found. With
    // several, the first in the list is given, and a null pst merely asks whether there is one.
    const size_t nEnd = nOffset + _nGetSlotSize(piItem, -1);
    const std::lock_guard<std::mutex> clLock(rRefusedMutex());
    for (const STRefusedSlot& st : vRefused()) {
        if (st.pclRecord != this || st.nOffset < nOffset || st.nOffset >= nEnd) continue;
        if (pst != nullptr) *pst = st.st;
        return true;
    }
    return false;
}

void CNAKQRecord::TakeRefusedValues(const CNAKQRecord* pclOther) {
    // Taking from itself would first erase the record's own entries and then find nothing to copy.
    if (!g_bKQRefusedValuesHeld() || pclOther == this) return;
    const std::lock_guard<std::mutex> clLock(rRefusedMutex());
    std::vector<STRefusedSlot>& v = vRefused();
    std::erase_if(v, [&](const STRefusedSlot& st) { return st.pclRecord == this; });
    // Fixed before the loop, so the entries appended by it are not visited. It is also the length
    // to return to if memory runs out.
    const size_t n = v.size();
    try {
        for (size_t i = 0; i < n; ++i) {
            if (v[i].pclRecord != pclOther) continue;
            // A local copy, because push_back may move the list and leave a reference into it
            // dangling.
            STRefusedSlot st = v[i];
            st.pclRecord = this;
            v.push_back(std::move(st));
        }
    } catch (...) {
        // Without memory for them, the copy holds none of the refusals rather than some.
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
    }
    g_nKQRefusedValues.store(static_cast<uint32_t>(v.size()), std::memory_order_relaxed);
}

// --- Serialised form ---------------------------------------------------------------------------------

namespace {

// Low byte first on every machine: 300 is written as 2C 01 00 00.
void WriteWord(unsigned char* pby, uint32_t n) {
    for (int i = 0; i < 4; ++i) pby[i] = static_cast<unsigned char>(n >> (8 * i));
}

uint32_t nReadWord(const unsigned char* pby) {
    return static_cast<uint32_t>(pby[0]) | static_cast<uint32_t>(pby[1]) << 8 |
           static_cast<uint32_t>(pby[2]) << 16 | static_cast<uint32_t>(pby[3]) << 24;
}

}  // namespace

void CNAKQRecord::Serialize(unsigned char* pbyOut, size_t) const {
    // The header is three words: block length, number of physical items, size of the flags. The
    // block follows as it stands, so pbyOut needs room for SERIALIZE_HEADER_SIZE plus the block
    // length. Refusals are not part of the form.
    WriteWord(pbyOut, m_nBlockLength);
    WriteWord(pbyOut + 4, m_nPhysicalItems);
    WriteWord(pbyOut + 8, m_nFlagFieldSize);
    if (m_nBlockLength > 0 && m_pbyBlock != nullptr)
        memcpy(pbyOut + SERIALIZE_HEADER_SIZE, m_pbyBlock, m_nBlockLength);
}

int CNAKQRecord::Deserialize(const unsigned char* pbyIn, size_t nSize) {
    // The size is tested here first, so that the subtraction in the check below cannot wrap.
    if (pbyIn == nullptr || nSize < SERIALIZE_HEADER_SIZE) return 0;
    const uint32_t nLength = nReadWord(pbyIn);
    const uint32_t nPhysical = nReadWord(pbyIn + 4);
    const uint32_t nFlags = nReadWord(pbyIn + 8);
    // A form that does not hold what its header announces is refused rather than read past its end.
    if (nFlags > nLength || nSize - SERIALIZE_HEADER_SIZE < nLength) return 0;
    // If this fails, the old block is still valid and the record unchanged, which is why the
    // refusals are dropped only afterwards.
    auto* pby = static_cast<unsigned char*>(realloc(m_pbyBlock, nLength > 0 ? nLength : 1));
    if (pby == nullptr) return 0;
    ForgetRefusedValues();
    m_pbyBlock = pby;
    if (nLength > 0) memcpy(m_pbyBlock, pbyIn + SERIALIZE_HEADER_SIZE, nLength);
    m_nBlockLength = nLength;
    m_nPhysicalItems = nPhysical;
    m_nFlagFieldSize = nFlags;
    // The block may have moved and the flag field may have another size, so both pointers are
    // worked out again.
    m_pbyFlags = m_pbyBlock;
    m_pbyValues = m_pbyBlock + m_nFlagFieldSize;
    return 1;
}
