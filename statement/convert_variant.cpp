/*
 * Holds one item's value on its way between program and database, either as a runtime value in
 * m_clValue or as bytes at m_pbyData; m_eVarType says which. Even for bytes, m_clValue keeps the
 * type and the NULL mark. Typed setters pass through bSetValue(const CAny*), which converts to the
 * held type before storing, and bGetValue rebuilds a runtime value from either storage. The
 * database side needs bInitBufferDB first; its accessors call it while m_nDBFormState is
 * DBFORM_NONE. The host and database items, held by reference, supply sizes, precision and text
 * forms.
 */
#include "statement/convert_variant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/any_data.h"
#include "statement/kq_record.h"
#include "statement/variant_connection.h"
#include "toolkit/unicode.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "values/any_classes.h"
#include "values/date_time.h"
#include "values/value_operators.h"

namespace {

// Raise sites of this source file.
constexpr int FILE_CONVERT_VARIANT = 12;
constexpr int SITE_CONVERSION = 3;
// Raised by _RaiseConversionError with three arguments in this order: source type, item type, text
// of the value.
constexpr unsigned ERROR_CONVERSION = 53;

void SetNoMemory(CNAError* pclError, CNAConnectionDescription* pclConnection) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    clRecord.SetErrorNoMemory();
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, pclConnection);
}

// Reads the length that precedes the bytes of a binary string item, low byte first: bytes 44 and 1
// give 44 + 256 = 300. Reading byte by byte also works at an unaligned address.
uint16_t wReadLength16(const unsigned char* pby) {
    return static_cast<uint16_t>(pby[0] | pby[1] << 8);
}

// Only the low 16 bits are kept, so the caller limits the length to 65535 first, as
// bSetValueBinaryString does.
void WriteLength16(unsigned char* pby, uint64_t n) {
    pby[0] = static_cast<unsigned char>(n & 0xFF);
    pby[1] = static_cast<unsigned char>((n >> 8) & 0xFF);
}

// The type a value of the given type is held as. An enumeration item's slot is its member's 4-byte
// number and a combination item's slot its bytes: the variant holds them as an integer and as
// bytes, never as the runtime objects whose type numbers they carry (a slot's bytes taken for an
// object's address crashed the first read).
uint16_t wTypeTenu(uint16_t wType) {
    if (wType == VG_OBJET_135) return VG_I4;
    if (wType == VG_OBJET_136) return VG_BIN;
    return wType;
}

// Units before the first zero unit within nUnits (the buffer may be unaligned).
size_t nUnitsBeforeZero(const unsigned char* pby, size_t nUnits) {
    // Both bytes of a unit must be zero: a plain Latin letter has one zero byte and would end the
    // text otherwise. With no zero unit the full count is the answer, so a text that fills its
    // buffer is read without a terminator. A count of 0 never touches the pointer.
    for (size_t i = 0; i < nUnits; ++i)
        if (pby[2 * i] == 0 && pby[2 * i + 1] == 0) return i;
    return nUnits;
}

}  // namespace

// --- Construction and set-up -------------------------------------------------------------------------

CNAConvertVariant::CNAConvertVariant(CNAConnectionDescription* pclConnection)
    : m_pclConnection(pclConnection) {
    // The variant keeps its own reference on the connection; the destructor gives it back, and
    // bCopyVariant moves it when the source belongs to another connection.
    variant_connection::AddRef(m_pclConnection);
}

CNAConvertVariant::~CNAConvertVariant() {
    _SetVarType(NA_VARTYPE_NONE);
    variant_connection::Release(m_pclConnection);
    m_pclConnection = nullptr;
}

// Every set-up starts here. The old kind must still be in m_eVarType at the first test, because
// only an owned buffer is freed: for the other kinds m_pbyData belongs to the caller or points
// into m_clValue's own area. Both items are released as well, so a caller that still needs them
// must read them first or set them again with SetItemDesc.
void CNAConvertVariant::_SetVarType(eNAVARTYPE eKind) {
    if (m_eVarType == NA_VARTYPE_OWNED) free(m_pbyData);
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBLength = 0;
    m_pbyData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    if (m_piHostItem != nullptr) m_piHostItem->nExternalRelease();
    if (m_piDatabaseItem != nullptr) m_piDatabaseItem->nExternalRelease();
    m_piHostItem = nullptr;
    m_piDatabaseItem = nullptr;
    m_clValue = CAny();
    m_eVarType = eKind;
    // Borrowed and owned bytes are ready for the database as they lie. Marking them in place makes
    // bInitBufferDB return at once, where its switch would otherwise answer 0 for these two kinds.
    m_nDBFormState =
        eKind == NA_VARTYPE_BORROWED || eKind == NA_VARTYPE_OWNED ? DBFORM_IN_PLACE : DBFORM_NONE;
}

// Goes further than _SetVarType, which leaves the change marker, length indicator, bind type and
// date format alone. The connection stays.
void CNAConvertVariant::ResetAsNew() {
    _SetVarType(NA_VARTYPE_NONE);
    m_nChanged = 0;
    m_nDBLengthIndicator = 0;
    m_nBindType = 0;
    m_pszDateFormat = nullptr;
}

// The size is only recorded; no memory is taken, as the runtime value manages its own data. Any
// item set before is released by _SetVarType.
void CNAConvertVariant::InitTypeVariantAny(unsigned short wType, uint64_t nSize) {
    _SetVarType(NA_VARTYPE_VALUE);
    m_nCapacity = nSize;
    m_nLength = nSize;
    m_clValue.SetType(wTypeTenu(wType), 0);
    m_nBindType = 0;
    m_nDBFormState = DBFORM_NONE;
}

// For a bound or borrowed kind the caller's bytes are used in place and must outlive the variant's
// use of them; m_clValue then carries only the type and the NULL mark. The kind is set before the
// buffer, since _SetVarType clears m_pbyData and _bInitBufferKQ chooses by kind.
int CNAConvertVariant::bInitTypeVariant(eNAVARTYPE eKind, unsigned char* pbyData, uint64_t nSize,
                                        unsigned short wType, CNAError* pclError) {
    _SetVarType(eKind);
    m_clValue.SetType(wTypeTenu(wType), 0);
    return _bInitBufferKQ(pbyData, nSize, pclError);
}

int CNAConvertVariant::_bInitBufferKQ(unsigned char* pbyData, uint64_t nSize, CNAError* pclError) {
    switch (m_eVarType) {
        case NA_VARTYPE_BOUND:
        case NA_VARTYPE_BORROWED:
            m_pbyData = pbyData;
            m_nCapacity = nSize;
            m_nLength = nSize;
            return 1;
        case NA_VARTYPE_OWNED: {
            // The size is 64-bit, so on a 32-bit build it may exceed what can be allocated;
            // without this test the cast below would cut it to a smaller buffer.
            if (nSize > SIZE_MAX) {
                SetNoMemory(pclError, m_pclConnection);
                return 0;
            }
            // At least one byte is asked for, because calloc of zero bytes may answer null and
            // would be mistaken for lack of memory. The zeroed bytes also make a text buffer start
            // as an empty text.
            auto* pby = static_cast<unsigned char*>(calloc(nSize > 0 ? static_cast<size_t>(nSize) : 1, 1));
            if (pby == nullptr) {
                SetNoMemory(pclError, m_pclConnection);
                return 0;
            }
            m_pbyData = pby;
            m_nCapacity = nSize;
            m_nLength = nSize;
            return 1;
        }
        default:
            return 1;
    }
}

int CNAConvertVariant::bInitTypeVariantBuffer(unsigned short wType, uint64_t nSize, CNAError* pclError) {
    _SetVarType(NA_VARTYPE_OWNED);
    m_clValue.SetType(wTypeTenu(wType), 0);
    if (!_bInitBufferKQ(nullptr, nSize, pclError)) return 0;
    _bInitTypeBind(pclError);
    return 1;
}

// Takes the variant's own references, so the caller keeps and releases its own. A different host
// item empties the value and gives it that item's type; the same host item leaves the value
// untouched, and so does any change of database item. Values are therefore set after the items.
void CNAConvertVariant::SetItemDesc(INAItemDescription* piHost, INAItemDescription* piDatabase) {
    if (piHost != m_piHostItem) {
        if (m_piHostItem != nullptr) m_piHostItem->nExternalRelease();
        m_piHostItem = piHost;
        if (m_piHostItem != nullptr) m_piHostItem->ExternalAddRef();
        m_clValue = CAny();
        m_clValue.SetType(wTypeTenu(ConverteItemToVGType(piHost)), 0);
    }
    if (piDatabase != m_piDatabaseItem) {
        if (m_piDatabaseItem != nullptr) m_piDatabaseItem->nExternalRelease();
        m_piDatabaseItem = piDatabase;
        if (m_piDatabaseItem != nullptr) m_piDatabaseItem->ExternalAddRef();
    }
}

// Lets a caller write a new value straight into this variant without a new set-up. The address
// answered belongs to the variant; null means that nothing was changed and the ordinary set-up is
// needed. Types that wTypeTenu replaces are refused, as the caller would fill the value under
// another type than the one held.
CAny* CNAConvertVariant::pclValueToRefill(INAItemDescription* piHost, INAItemDescription* piDatabase,
                                          unsigned short wType, uint64_t nSize) {
    // The caller's value is of wType with no mark: its whole word must be the type held.
    const uint16_t wTenu = wTypeTenu(wType);
    if (wTenu != wType || m_clValue.wGetType() != wTenu) return nullptr;
    if (!_bRefillable(piHost, piDatabase, wTenu)) return nullptr;
    _ResetForRefill(nSize);
    return &m_clValue;
}

// True only when a new set-up would end in the same state: a value variant, the same two items and
// the same type. An untyped variant is refused.
bool CNAConvertVariant::_bRefillable(INAItemDescription* piHost, INAItemDescription* piDatabase,
                                     uint16_t wTenu) const {
    // The items are held by the variant: equal pointers are the same live items.
    return m_eVarType == NA_VARTYPE_VALUE && piHost == m_piHostItem && piDatabase == m_piDatabaseItem &&
           wTenu != VG_VIDE && m_clValue.nGetType() == wTenu;
}

// Answers 1 when the value was taken and -1 when the variant does not qualify, in which case
// nothing was changed. A NULL source is left to the ordinary path. When pclGivenUp is the source
// itself, the caller gives its value up for a move.
int CNAConvertVariant::nRefillValue(INAItemDescription* piHost, INAItemDescription* piDatabase,
                                    unsigned short wType, uint64_t nSize, const CAny* pclSource, CNAError*,
                                    CAny* pclGivenUp) {
    const uint16_t wTenu = wTypeTenu(wType);
    if (!_bRefillable(piHost, piDatabase, wTenu) || pclSource == nullptr || pclSource->bEstNull() ||
        pclSource->nGetType() != wTenu)
        return -1;
    _ResetForRefill(nSize);
    if (pclGivenUp == pclSource) {
        // What bSetValue does for a value of the type held, the value moved instead of copied (a
        // value's state is its type word and value area: swapping them moves it whole).
        m_clValue.swap(*pclGivenUp);
        // After the swap the caller's variable holds the variant's previous value, so it must not
        // be read as the source any more.
        return 1;
    }
    // What bSetValue comes down to here: a value variant of the type held, its change marker
    // cleared above, given a value of that type that is not NULL.
    if (pclSource != &m_clValue) m_clValue = *pclSource;
    return 1;
}

// Clears what a new set-up would clear except the items, the kind and the value itself: the two
// callers reuse exactly those. m_pbyData must go, since _bInitBufferDB_Any may have pointed it
// into the value area, and DBFORM_NONE makes the next database access prepare the value again.
void CNAConvertVariant::_ResetForRefill(uint64_t nSize) {
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBLength = 0;
    m_pbyData = nullptr;
    m_nCapacity = nSize;
    m_nLength = nSize;
    m_nChanged = 0;
    m_nDBLengthIndicator = 0;
    m_nBindType = 0;
    m_nDBFormState = DBFORM_NONE;
    m_pszDateFormat = nullptr;
}

// A short form of bCopyVariant for two value variants that already share connection, items and
// type, as when the same column is copied row after row. False means that nothing was touched and
// the full copy is needed. A host item is required.
bool CNAConvertVariant::bRetakeCopy(const CNAConvertVariant* pclSource) {
    // The items are held by both variants: equal pointers are the same live items.
    if (pclSource == nullptr || pclSource == this || pclSource->m_eVarType != NA_VARTYPE_VALUE ||
        m_eVarType != NA_VARTYPE_VALUE || pclSource->m_pclConnection != m_pclConnection ||
        pclSource->m_piHostItem == nullptr || pclSource->m_piHostItem != m_piHostItem ||
        pclSource->m_piDatabaseItem != m_piDatabaseItem ||
        pclSource->m_clValue.nGetType() != m_clValue.nGetType())
        return false;
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBLength = 0;
    m_pbyData = nullptr;
    m_nCapacity = pclSource->m_nCapacity;
    // The length takes the source's capacity, as InitTypeVariantAny would set it in the full copy,
    // not the source's m_nLength.
    m_nLength = pclSource->m_nCapacity;
    m_nChanged = 0;
    m_nBindType = 0;
    m_nDBFormState = DBFORM_NONE;
    m_pszDateFormat = nullptr;
    m_clValue = pclSource->m_clValue;
    m_nDBLengthIndicator = pclSource->m_nDBLengthIndicator;
    return true;
}

// --- Item information --------------------------------------------------------------------------------

eNA_ITEMTYPE CNAConvertVariant::eNAGetItemType() const {
    // The host item wins; the database item counts only when there is no host item or its type is
    // NA_IT_EMPTY.
    const eNA_ITEMTYPE eHost = eNAGetItemTypeAnalyse();
    return eHost != NA_IT_EMPTY ? eHost : eNAGetItemTypeDatabase();
}

eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeAnalyse() const {
    return m_piHostItem != nullptr ? m_piHostItem->eNAGetItemType() : NA_IT_EMPTY;
}

eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeDatabase() const {
    return m_piDatabaseItem != nullptr ? m_piDatabaseItem->eNAGetItemType() : NA_IT_EMPTY;
}

// The order is the reverse of eNAGetItemType: the database item comes first, then the host item,
// and without any item the type follows from the value held.
eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeDatabaseEx() const {
    if (m_piDatabaseItem != nullptr) return m_piDatabaseItem->eNAGetItemType();
    if (m_piHostItem != nullptr) return m_piHostItem->eNAGetItemType();
    return ConvertVGTypeToeItem(m_clValue.nGetType());
}

// Tells when a signed 4-byte value must be read as unsigned. A server value of 4294967295 has the
// same four bytes as -1, so a reader that ignores this answer gets a negative number.
bool CNAConvertVariant::_bUnsigned4InSigned() const {
    if (m_clValue.nGetType() != VG_I4) return false;
    // A translated query's item has no database item beside it: it is the driver's own, completed
    // from the catalogue (a table's runtime item says nothing of the database).
    const eNA_SERVERVALUE e =
        variant_connection::eGetServerValue(m_piDatabaseItem != nullptr ? m_piDatabaseItem : m_piHostItem);
    return e == NA_SV_UNSIGNED4 || e == NA_SV_OBJECT_NUMBER;
}

eNA_ITEMTYPE CNAConvertVariant::eNAGetDBType() const {
    return variant_connection::eGetDBType(m_piDatabaseItem, m_pclConnection);
}

unsigned short CNAConvertVariant::eGetVGTypeDB() const {
    return m_piDatabaseItem != nullptr ? ConverteItemToVGType(m_piDatabaseItem) : 0;
}

int CNAConvertVariant::bIsMemo() const {
    const eNA_ITEMTYPE e = eNAGetItemType();
    return e == NA_IT_MEMOTEXTE || e == NA_IT_MEMOBINAIRE4 || e == NA_IT_MEMOBINAIRE ||
           e == NA_IT_MEMOUNICODE;
}

int CNAConvertVariant::bIsMemoBinaire() const {
    const eNA_ITEMTYPE e = eNAGetItemType();
    return e == NA_IT_MEMOBINAIRE4 || e == NA_IT_MEMOBINAIRE;
}

int CNAConvertVariant::bUnicodeDB() const {
    const INAItemDescription* piItem = m_piDatabaseItem != nullptr ? m_piDatabaseItem : m_piHostItem;
    if (piItem != nullptr) return bIsTextUnicode(piItem->eNAGetItemType());
    return any_data::bIsWideText(m_clValue.nGetType(), true) ? 1 : 0;
}

const wchar_t* CNAConvertVariant::pszGetTableName() const {
    if (m_piHostItem != nullptr) return m_piHostItem->pszGetSourceName();
    if (m_piDatabaseItem != nullptr) return m_piDatabaseItem->pszGetSourceName();
    return nullptr;
}

const wchar_t* CNAConvertVariant::pszGetItemName() const {
    if (m_piHostItem != nullptr) return m_piHostItem->pszGetName();
    if (m_piDatabaseItem != nullptr) return m_piDatabaseItem->pszGetName();
    return nullptr;
}

int CNAConvertVariant::bGetDecimalInfo(int* pnPrecision, int* pnScale) const {
    // The item describes digits before and after the point, while a decimal needs the total: 8
    // integer digits and 2 decimals give precision 10 and scale 2. Without a decimal host item the
    // base class answers.
    if (m_piHostItem != nullptr && m_piHostItem->eNAGetItemType() == NA_IT_DECIMAL) {
        *pnPrecision = m_piHostItem->nGetIntegerPart() + m_piHostItem->nGetDecimalPart();
        *pnScale = m_piHostItem->nGetDecimalPart();
        return 1;
    }
    return CNAVariant::bGetDecimalInfo(pnPrecision, pnScale);
}

// --- Access ------------------------------------------------------------------------------------------

const void* CNAConvertVariant::pGetData() const {
    // The address is only good until the next write or set-up: for a value it comes from the
    // runtime value itself, for the buffer kinds it is the caller's or the variant's own memory.
    switch (m_eVarType) {
        case NA_VARTYPE_VALUE:
        case NA_VARTYPE_UNREAD:
            return any_data::pGetData(m_clValue);
        case NA_VARTYPE_NONE:
            return nullptr;
        default:
            return m_pbyData;
    }
}

uint64_t CNAConvertVariant::nGetSize() const {
    if (m_eVarType == NA_VARTYPE_VALUE) return any_data::nGetDataSize(m_clValue);
    return m_nLength;
}

// For text in a buffer this counts up to the terminator, in bytes for 8-bit text but in 2-byte
// units for wide text: a 10-byte wide buffer holding "abc" answers 3. The count stops at the
// capacity when there is no terminator. Other types answer the stored length.
uint64_t CNAConvertVariant::nGetUtilDataSize() const {
    if (m_eVarType == NA_VARTYPE_VALUE) return any_data::nGetUtilDataSize(m_clValue);
    const unsigned nType = m_clValue.nGetType();
    if (m_pbyData != nullptr && any_data::bIsAnsiText(nType, true))
        return strnlen(reinterpret_cast<const char*>(m_pbyData), static_cast<size_t>(m_nCapacity));
    if (m_pbyData != nullptr && any_data::bIsWideText(nType, true))
        return nUnitsBeforeZero(m_pbyData, static_cast<size_t>(m_nCapacity / 2));
    return m_nLength;
}

const void* CNAConvertVariant::vpGetData() const {
    return pGetData();
}

uint64_t CNAConvertVariant::vnGetSize() const {
    return nGetSize();
}

int CNAConvertVariant::vbIsEmpty() const {
    return m_eVarType == NA_VARTYPE_NONE ? 1 : 0;
}

CNAConnectionDescription* CNAConvertVariant::pclGetCnx() {
    return m_pclConnection;
}

// Covers exactly the types of any_data::bIsAnsiText and any_data::bIsWideText together, date and
// time texts included, so bSetValue can test the target here and then choose the width by the
// source.
bool CNAConvertVariant::s_bIsTextType(unsigned n) {
    return (n >= 16 && n <= 25) || n == 81 || n == 110 || n == 128 || n == 129 || n == 134;
}

// The kind changes only after a successful load, so a value that failed to load still counts as
// unread.
int CNAConvertVariant::bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    if (!CNAVariant::bLoadFile(pszPath, pclError, bBinary)) return 0;
    _UnreadToValue();
    return 1;
}

// Marks a value whose content is to be fetched later: it is emptied and NULL but keeps its type.
// The buffer kinds are left as they are, since their content lies in m_pbyData and not in the
// value.
void CNAConvertVariant::SetUnreadYet() {
    if (m_eVarType != NA_VARTYPE_VALUE && m_eVarType != NA_VARTYPE_UNREAD) return;
    any_data::ResetEmpty(&m_clValue, m_clValue.nGetType(), true);
    m_eVarType = NA_VARTYPE_UNREAD;
}

// Called at the start of the writes, so that a value given to an unread variant makes it an
// ordinary one; other kinds are not affected.
void CNAConvertVariant::_UnreadToValue() {
    if (m_eVarType == NA_VARTYPE_UNREAD) m_eVarType = NA_VARTYPE_VALUE;
}

// --- Reading -----------------------------------------------------------------------------------------

int CNAConvertVariant::vbGetValue(CAny* pclTarget) const {
    return bGetValue(pclTarget);
}

// Rebuilds a runtime value of the held type from a bound or owned buffer; borrowed bytes and an
// empty variant answer 0. The buffer path does not pass on the variant's NULL mark: bCopyVariant,
// which needs it, reads it from m_clValue and sets it again.
int CNAConvertVariant::bGetValue(CAny* pclOut) const {
    switch (m_eVarType) {
        case NA_VARTYPE_VALUE:
        case NA_VARTYPE_UNREAD:
            return CNAVariant::bGetValue(pclOut);
        case NA_VARTYPE_BOUND:
        case NA_VARTYPE_OWNED:
            break;
        default:
            return 0;
    }
    const uint16_t wType = m_clValue.nGetType();
    *pclOut = CAny();
    pclOut->SetType(wType, 0);
    // Without a buffer the capacity counts as 0, and the cases below then read nothing and leave
    // the fresh value as it is.
    const size_t nCapacity = m_pbyData != nullptr ? static_cast<size_t>(m_nCapacity) : 0;
    const eNA_ITEMTYPE eHost = eNAGetItemTypeAnalyse();
    switch (wType) {
        case VG_DECIMAL: {
            IVMDecimal* piDecimal = any_data::piGetDecimal(*pclOut);
            int nPrecision = 0, nScale = 0;
            // The slot holds only the scaled integer, so precision and scale must come from the
            // item; without them the bytes cannot be read as a decimal.
            if (piDecimal != nullptr && nCapacity > 0 && bGetDecimalInfo(&nPrecision, &nScale))
                any_data::nDecimalFromSlot(piDecimal, nPrecision, nScale, m_pbyData, nCapacity);
            break;
        }
        case VG_DSTRW:
        case VG_PSTRW: {
            // The buffer holds 2-byte units at an address that may be unaligned, so they are
            // copied into an aligned array before the runtime reads them as UTF-16.
            const size_t nUnits = nUnitsBeforeZero(m_pbyData, nCapacity / 2);
            std::vector<uint16_t> aUnits(nUnits);
            if (nUnits > 0) memcpy(aUnits.data(), m_pbyData, nUnits * 2);
            if (wType == VG_DSTRW)
                CAny_VGDSTRW::s_SetFromUTF16(pclOut, aUnits.data(), static_cast<int>(nUnits));
            else
                CAny_VGPSTRW::s_SetFromUTF16(pclOut, aUnits.data(), static_cast<int>(nUnits));
            break;
        }
        case VG_PSTRA:
        case VG_DSTRA: {
            // The search for the terminator is limited to the capacity, because a text may fill
            // its buffer without one.
            const size_t n = nCapacity > 0 ? strnlen(reinterpret_cast<const char*>(m_pbyData), nCapacity) : 0;
            if (n > 0) (*pclOut)->SetValue(m_pbyData, n);
            break;
        }
        case VG_DATETIME: {
            // The value type alone does not say how the buffer is written: a date or time item
            // holds digits as text, a date-time item the binary structure. Copying one byte less
            // than szText holds keeps the text terminated whatever the buffer contains.
            CDateTimeBase clDate{};
            char szText[32] = {};
            if (nCapacity > 0) memcpy(szText, m_pbyData, std::min(nCapacity, sizeof szText - 1));
            if (eHost == NA_IT_DATE8) {
                clDate.__SetPartieDate<char>(szText);
            } else if (eHost == NA_IT_HEURE) {
                clDate.__SetPartieHeure<char>(szText);
            } else if (eHost == NA_IT_DATETIME) {
                any_data::SetBytes(pclOut, m_pbyData, std::min<size_t>(nCapacity, sizeof clDate));
                break;
            } else {
                break;
            }
            (*pclOut)->SetValue(&clDate);
            break;
        }
        case VG_BIN:
            if (eHost == NA_IT_BINAIRE) {
                if (nCapacity >= 2) {
                    // The stored length is limited to what the buffer can hold behind its two
                    // length bytes. In a 12-byte buffer a length of 4 gives 4 bytes and a length
                    // of 50 gives 10, so the read stays inside the buffer.
                    const size_t n = std::min<size_t>(wReadLength16(m_pbyData), nCapacity - 2);
                    (*pclOut)->SetValue(m_pbyData + 2, n);
                }
                break;
            }
            any_data::SetBytes(pclOut, m_pbyData, nCapacity);
            break;
        default:
            any_data::SetBytes(pclOut, m_pbyData, nCapacity);
            break;
    }
    pclOut->EffaceFlags();
    return 1;
}

// --- Writing -----------------------------------------------------------------------------------------

void CNAConvertVariant::SetNull() {
    any_data::ResetEmpty(&m_clValue, m_clValue.nGetType(), true);
    if (m_eVarType == NA_VARTYPE_BOUND && m_pbyData != nullptr)
        memset(m_pbyData, 0, static_cast<size_t>(m_nCapacity));
}

// Copies bytes into the buffer and zeroes the rest, so no part of a longer previous value remains.
// Data that is too long is cut without an error.
int CNAConvertVariant::_bSetRawIntoBuffer(const void* pData, uint64_t nLength) {
    m_clValue.SetNull(false);
    const unsigned nType = m_clValue.nGetType();
    // Room for the terminator is set aside by text width. In a 10-byte buffer 12 bytes of 8-bit
    // text keep 9 and a zero byte, wide text keeps 8 bytes and a zero unit, and a binary type may
    // use all 10.
    const uint64_t nReserve = any_data::bIsAnsiText(nType, true)   ? 1
                              : any_data::bIsWideText(nType, true) ? 2
                                                                   : 0;
    const uint64_t nRoom = m_nCapacity > nReserve ? m_nCapacity - nReserve : 0;
    const uint64_t n = pData != nullptr ? std::min(nLength, nRoom) : 0;
    if (m_pbyData == nullptr) return 1;
    // The source may lie in this same buffer, so the copy must allow overlap; the zero fill comes
    // after it for the same reason.
    if (n > 0) memmove(m_pbyData, pData, static_cast<size_t>(n));
    memset(m_pbyData + n, 0, static_cast<size_t>(m_nCapacity - n));
    m_nLength = n;
    return 1;
}

int CNAConvertVariant::bSetValue(const unsigned char* pbyData, uint64_t nLength, CNAError*) {
    _UnreadToValue();
    m_nChanged = 0;
    switch (m_eVarType) {
        case NA_VARTYPE_VALUE:
            any_data::SetBytes(&m_clValue, pbyData, nLength);
            m_clValue.EffaceFlags();
            return 1;
        // Only the address is kept: the caller's bytes must stay in place as long as the variant
        // is read, and the next call replaces the address without copying.
        case NA_VARTYPE_BORROWED:
            m_pbyData = const_cast<unsigned char*>(pbyData);
            m_nCapacity = nLength;
            m_nLength = nLength;
            return 1;
        case NA_VARTYPE_BOUND:
        case NA_VARTYPE_OWNED:
            return _bSetRawIntoBuffer(pbyData, nLength);
        default:
            return 1;
    }
}

// Writes a 2-byte length, then the bytes, then zeros to the end. In a 12-byte buffer 4 bytes are
// stored as length 4, the 4 bytes and 6 zeros. Longer data is cut to the room, at most 65535
// bytes; a caller that must not lose bytes asks bBinaryStringFits first.
int CNAConvertVariant::bSetValueBinaryString(const unsigned char* pbyData, uint64_t nLength) {
    m_clValue.SetNull(false);
    if (m_pbyData == nullptr || m_nCapacity < 2) return 1;
    const uint64_t n =
        pbyData != nullptr ? std::min(nLength, std::min<uint64_t>(m_nCapacity - 2, 0xFFFF)) : 0;
    WriteLength16(m_pbyData, n);
    if (n > 0) memmove(m_pbyData + 2, pbyData, static_cast<size_t>(n));
    memset(m_pbyData + 2 + n, 0, static_cast<size_t>(m_nCapacity - 2 - n));
    m_nLength = n;
    return 1;
}

// Uses the same limit as bSetValueBinaryString, so a yes means that nothing will be cut. Without a
// buffer nothing would be written, and empty data needs no room: both count as fitting.
bool CNAConvertVariant::bBinaryStringFits(uint64_t nLength) const {
    if (m_pbyData == nullptr) return true;
    return nLength == 0 || (m_nCapacity >= 2 && nLength <= std::min<uint64_t>(m_nCapacity - 2, 0xFFFF));
}

int CNAConvertVariant::bSetServerBinaryString(const unsigned char* pbyData, uint64_t nLength,
                                              const char* pszText, uint64_t nTextLength,
                                              unsigned int nCodePage, CNAError* pclError) {
    // The test comes before the write, so a value that is too long leaves the previous content in
    // place and raises an error that carries the server's text.
    if (!bBinaryStringFits(nLength)) {
        RaiseServerTextError(pszText, nTextLength, nCodePage, pclError);
        return 0;
    }
    return bSetValueBinaryString(pbyData, nLength);
}

// A value variant of binary type takes the object through the runtime. Any other goes on as plain
// bytes to the byte setter, which also clears the change marker. The object must not be null.
int CNAConvertVariant::bSetValue(CVGBIN* pclBinary, CNAError* pclError) {
    m_clValue.SetNull(false);
    if (m_eVarType == NA_VARTYPE_VALUE && m_clValue.nGetType() == VG_BIN) {
        _UnreadToValue();
        m_nChanged = 0;
        m_clValue->SetValue(pclBinary);
        m_clValue.EffaceFlags();
        return 1;
    }
    return bSetValue(pclBinary->pbyGet(), static_cast<uint64_t>(pclBinary->nGetTaille()), pclError);
}

// Reports the source type, the item type and the value's text, with table and item names where an
// item is set. It does not change the variant; the callers answer 0 after it.
void CNAConvertVariant::_RaiseConversionError(const CAny* pclSource, CNAError* pclError) {
    CTString clText;
    CAny::nGetString(&clText, pclSource, L"", 0);
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, FILE_CONVERT_VARIANT, SITE_CONVERSION,
                           m_pclConnection, pszGetTableName(), pszGetItemName(), ERROR_CONVERSION,
                           static_cast<int>(pclSource->nGetType()), static_cast<int>(eNAGetItemType()),
                           clText.pszGet());
}

// All typed setters end here. A source of the held type is stored directly; texts and times have
// their own paths; anything else is cast to the held type and sent through once more, the second
// pass finding equal types.
int CNAConvertVariant::bSetValue(const CAny* pclSource, CNAError* pclError) {
    _UnreadToValue();
    m_nChanged = 0;
    // NULL is stored before any type is compared, so it needs no conversion and cannot fail.
    if (pclSource->bEstNull() || pclSource->nGetType() == VG_VIDE) {
        SetNull();
        return 1;
    }
    const uint16_t wSource = pclSource->nGetType();
    // A value variant without a type takes the source's. This passes through _SetVarType, so
    // wTarget must be read after it and not before.
    if (m_clValue.nGetType() == VG_VIDE && m_eVarType == NA_VARTYPE_VALUE) InitTypeVariantAny(wSource, 0);
    const uint16_t wTarget = m_clValue.nGetType();

    if (wSource == wTarget) {
        switch (m_eVarType) {
            case NA_VARTYPE_VALUE:
            case NA_VARTYPE_UNREAD:
                return CNAVariant::bSetValue(pclSource, pclError);
            case NA_VARTYPE_BOUND:
            case NA_VARTYPE_OWNED:
                break;
            default:
                return 1;
        }
        // For the buffer kinds the content goes to m_pbyData and m_clValue itself receives
        // nothing, so a NULL mark left from an earlier value has to be cleared here.
        m_clValue.SetNull(false);
        switch (wTarget) {
            case VG_DECIMAL: {
                IVMDecimal* piDecimal = any_data::piGetDecimal(*pclSource);
                int nPrecision = 0, nScale = 0;
                // The item's precision and scale decide the slot's form. When no item gives them,
                // the decimal's own are used.
                if (!bGetDecimalInfo(&nPrecision, &nScale) && piDecimal != nullptr) {
                    nPrecision = piDecimal->nGetPrecision();
                    nScale = piDecimal->nGetEchelle();
                }
                // A value beyond the item's precision, or wider than the slot, would leave the slot
                // holding the previous value: it is a conversion error, as for the other types.
                if (piDecimal != nullptr && m_pbyData != nullptr && m_nCapacity > 0 &&
                    !VG_bSucces(any_data::nDecimalToSlot(piDecimal, nPrecision, nScale, m_pbyData,
                                                         static_cast<size_t>(m_nCapacity)))) {
                    _RaiseConversionError(pclSource, pclError);
                    return 0;
                }
                return 1;
            }
            case VG_DATETIME: {
                CDateTimeBase clDate{};
                memcpy(&clDate, pclSource->pbyGetZone(), sizeof clDate);
                const eNA_ITEMTYPE eHost = eNAGetItemTypeAnalyse();
                if (m_pbyData == nullptr || m_nCapacity == 0) return 1;
                // Date and time items hold digits as text: a date's 8 digits need a 9-byte buffer,
                // as one byte stays for the terminator. Zeroing first both ends the text and
                // removes the previous one.
                if (eHost == NA_IT_DATE8 || eHost == NA_IT_HEURE) {
                    memset(m_pbyData, 0, static_cast<size_t>(m_nCapacity));
                    char szText[16] = {};
                    if (eHost == NA_IT_DATE8)
                        clDate.nVersDate(szText, 8);
                    else
                        clDate.nVersHeure(szText, 9);
                    const size_t n = std::min(strlen(szText), static_cast<size_t>(m_nCapacity - 1));
                    memcpy(m_pbyData, szText, n);
                    m_nLength = n;
                } else if (eHost == NA_IT_DATETIME) {
                    return _bSetRawIntoBuffer(&clDate, sizeof clDate);
                }
                return 1;
            }
            case VG_BOOL: {
                int32_t n = 0;
                memcpy(&n, pclSource->pbyGetZone(), sizeof n);
                // The runtime value keeps a boolean in four bytes, while the buffer setter writes
                // a single byte of 0 or 1. The bool overload handles a buffer of this type
                // directly, so the two functions do not call each other endlessly. Only the number
                // 1 counts as true.
                return bSetValue(n == 1, pclError);
            }
            default:
                return _bSetRawIntoBuffer(any_data::pGetData(*pclSource),
                                          any_data::nGetUtilDataSize(*pclSource));
        }
    }

    const bool bTargetText = s_bIsTextType(wTarget);
    // Texts go to the text setters with an explicit length instead of the general cast. A text
    // without a data address is passed on as an empty text, not as NULL.
    if (bTargetText && any_data::bIsAnsiText(wSource, true)) {
        const auto* psz = static_cast<const char*>(any_data::pGetData(*pclSource));
        const uint64_t n = psz != nullptr ? any_data::nGetUtilDataSize(*pclSource) : 0;
        return bSetValue(psz != nullptr ? psz : "", n, pclError);
    }
    if (bTargetText && any_data::bIsWideText(wSource, true)) {
        const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(*pclSource));
        const uint64_t n = psz != nullptr ? wcslen(psz) : 0;
        return bSetValue(psz != nullptr ? psz : L"", n, pclError);
    }
    // A date-time becomes text in the set format only when there is one; otherwise the general
    // cast below produces the text.
    if (bTargetText && wSource == VG_DATETIME && m_pszDateFormat != nullptr)
        return _bSetValueDateToString(pclSource, pclError);
    if ((wTarget == VG_OBJET_135 && wSource == VG_I4) || (wTarget == VG_OBJET_136 && wSource == VG_BIN))
        return bSetValue(static_cast<const unsigned char*>(any_data::pGetData(*pclSource)),
                         any_data::nGetUtilDataSize(*pclSource), pclError);
    // A time text fills only the time part of a zeroed date-time. The result then has the target's
    // type, so the nested call stores it directly.
    if (wTarget == VG_DATETIME && (wSource == VG_TIMEA || wSource == VG_TIMEW)) {
        CDateTimeBase clDate{};
        if (wSource == VG_TIMEA) {
            const auto* psz = static_cast<const char*>(any_data::pGetData(*pclSource));
            clDate.__SetPartieHeure<char>(psz != nullptr ? psz : "");
        } else {
            const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(*pclSource));
            clDate.__SetPartieHeure<wchar_t>(psz != nullptr ? psz : L"");
        }
        CAny clDateTime;
        clDateTime.SetType(VG_DATETIME, 0);
        clDateTime->SetValue(&clDate);
        return bSetValue(&clDateTime, pclError);
    }

    // Texts, currency amounts and decimals reach VG_DUREE in two steps: they are cast to VG_I8
    // here, and the nested bSetValue casts that integer to VG_DUREE.
    uint16_t wCast = wTarget;
    if (wTarget == VG_DUREE &&
        ((wSource >= 16 && wSource <= 23) || wSource == VG_CARW || wSource == VG_PSTRW ||
         wSource == VG_TEXTEA_134 || wSource == VG_CY || wSource == VG_DECIMAL))
        wCast = VG_I8;
    // The cast works on a copy because the source belongs to the caller. Both the status and the
    // resulting type are checked: a value left in another type would start the same conversion
    // again in the nested call.
    CAny clTemp(*pclSource);
    const int nStatus = clTemp.__nCastTo(wCast, nullptr, 1);
    if (!VG_bSucces(nStatus) || clTemp.nGetType() != wCast) {
        _RaiseConversionError(pclSource, pclError);
        return 0;
    }
    return bSetValue(&clTemp, pclError);
}

namespace {

// Stores a typed value: its own type in place, else through the runtime value conversion.
template <class T>
int nSetTyped(CNAConvertVariant* pcl, uint16_t wType, const T& t, CNAError* pclError) {
    // SetBytes fills the fixed-size value from exactly the bytes of t, completing with zeros where
    // the value is larger. The value then goes through bSetValue(const CAny*), which handles kind,
    // conversion and errors for all number types.
    CAny clTemp;
    clTemp.SetType(wType, 0);
    any_data::SetBytes(&clTemp, &t, sizeof t);
    return pcl->bSetValue(&clTemp, pclError);
}

}  // namespace

// A boolean buffer is written here directly, as one byte followed by zeros. Every other case goes
// on as a 4-byte integer, the size the runtime's boolean value is read with.
int CNAConvertVariant::bSetValue(bool b, CNAError* pclError) {
    if (m_clValue.nGetType() == VG_BOOL &&
        (m_eVarType == NA_VARTYPE_BOUND || m_eVarType == NA_VARTYPE_OWNED)) {
        _UnreadToValue();
        m_nChanged = 0;
        const unsigned char by = b ? 1 : 0;
        return _bSetRawIntoBuffer(&by, 1);
    }
    const int32_t n = b ? 1 : 0;
    return nSetTyped(this, VG_BOOL, n, pclError);
}
int CNAConvertVariant::bSetValue(unsigned char n, CNAError* pclError) {
    return nSetTyped(this, VG_UI1, n, pclError);
}
int CNAConvertVariant::bSetValue(char n, CNAError* pclError) {
    return nSetTyped(this, VG_I1, n, pclError);
}
int CNAConvertVariant::bSetValue(unsigned short n, CNAError* pclError) {
    return nSetTyped(this, VG_UI2, n, pclError);
}
int CNAConvertVariant::bSetValue(short n, CNAError* pclError) {
    return nSetTyped(this, VG_I2, n, pclError);
}
int CNAConvertVariant::bSetValue(unsigned int n, CNAError* pclError) {
    return nSetTyped(this, VG_UI4, n, pclError);
}
int CNAConvertVariant::bSetValue(int n, CNAError* pclError) {
    return nSetTyped(this, VG_I4, n, pclError);
}
int CNAConvertVariant::bSetValue(uint64_t n, CNAError* pclError) {
    return nSetTyped(this, VG_UI8, n, pclError);
}
int CNAConvertVariant::bSetValue(int64_t n, CNAError* pclError) {
    return nSetTyped(this, VG_I8, n, pclError);
}
int CNAConvertVariant::bSetValue(float f, CNAError* pclError) {
    return nSetTyped(this, VG_R4, f, pclError);
}
int CNAConvertVariant::bSetValue(double d, CNAError* pclError) {
    return nSetTyped(this, VG_R8, d, pclError);
}
int CNAConvertVariant::bSetValue(const CMoney& m, CNAError* pclError) {
    return nSetTyped(this, VG_CY, m, pclError);
}
int CNAConvertVariant::bSetValue(const CDateTime* pclDateTime, CNAError* pclError) {
    // The copy to the base type keeps just the date-time bytes that a VG_DATETIME value holds, so
    // sizeof in nSetTyped measures those and nothing a derived class might add.
    const CDateTimeBase clDate = *pclDateTime;
    return nSetTyped(this, VG_DATETIME, clDate, pclError);
}

// A text item gets the time as digits, in a form chosen by its size; any other item gets a
// date-time value that bSetValue converts as needed.
int CNAConvertVariant::bSetValue(const SYSTEMTIME* pstTime, CNAError* pclError) {
    if (eNAGetItemType() == NA_IT_TEXTE) {
        wchar_t szText[32] = {};
        const unsigned nCentiemes = pstTime->wMilliseconds / 10u;
        // The text item's size decides the form (a terminator included).
        const uint64_t nSize =
            m_piHostItem != nullptr ? static_cast<uint64_t>(m_piHostItem->nGetItemSize()) : m_nCapacity;
        // At 14:05:09.347 size 5 gives "1405", size 7 "140509", size 9 "14050934" with hundredths
        // and size 10 "140509347" with the last millisecond digit. Any other size gets year to
        // second in 14 digits.
        switch (nSize) {
            case 5:
                swprintf(szText, 32, L"%02u%02u", pstTime->wHour, pstTime->wMinute);
                break;
            case 7:
                swprintf(szText, 32, L"%02u%02u%02u", pstTime->wHour, pstTime->wMinute, pstTime->wSecond);
                break;
            case 9:
                swprintf(szText, 32, L"%02u%02u%02u%02u", pstTime->wHour, pstTime->wMinute, pstTime->wSecond,
                         nCentiemes);
                break;
            case 10:
                swprintf(szText, 32, L"%02u%02u%02u%02u%01u", pstTime->wHour, pstTime->wMinute,
                         pstTime->wSecond, nCentiemes, pstTime->wMilliseconds % 10u);
                break;
            default:
                swprintf(szText, 32, L"%04u%02u%02u%02u%02u%02u", pstTime->wYear, pstTime->wMonth,
                         pstTime->wDay, pstTime->wHour, pstTime->wMinute, pstTime->wSecond);
                break;
        }
        return bSetValue(szText, static_cast<uint64_t>(-1), pclError);
    }
    CDateTime clDate;
    clDate.InitDate(pstTime);
    return bSetValue(&clDate, pclError);
}

// Changes the held type and keeps the value. The value and the host item are read first, because
// InitTypeVariantAny drops the storage and releases both items. When the value cannot be read, the
// variant stays as it was.
int CNAConvertVariant::vbChangeVGType(unsigned short wType, int bKeepLength, CNAError* pclError) {
    CAny clTemp;
    if (!bGetValue(&clTemp)) return 0;
    const bool bText =
        wType == VG_PSTRW || wType == VG_CARW || wType == VG_TEXTEA_134 || (wType >= 16 && wType <= 23);
    if (bText && !clTemp.bEstNull() && m_piHostItem != nullptr &&
        m_piHostItem->eNAGetItemType() == NA_IT_HEURE) {
        // The item size includes the terminator, so a time item of size 7 shows 6 digits:
        // "14050934" is cut to "140509", and "1405" becomes "140500" unless bKeepLength asks for
        // the short text as it is.
        const int nSize = m_piHostItem->nGetItemSize() - 1;
        if (VG_bSucces(clTemp.__nCastTo(VG_PSTRW, nullptr, 1)) && nSize >= 0) {
            const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(clTemp));
            std::wstring s = psz != nullptr ? psz : L"";
            if (s.size() > static_cast<size_t>(nSize))
                s.resize(static_cast<size_t>(nSize));
            else if (!bKeepLength)
                s.append(static_cast<size_t>(nSize) - s.size(), L'0');
            clTemp = CAny();
            clTemp.SetType(VG_PSTRW, 0);
            clTemp->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
        }
    }
    InitTypeVariantAny(wType, 0);
    return bSetValue(&clTemp, pclError);
}

// --- Database form -----------------------------------------------------------------------------------

int CNAConvertVariant::_bConvertDataToKQ(CNAError*) {
    return 1;
}

int CNAConvertVariant::_bConvertDataToDB(CNAError*) {
    return 1;
}

// A bound buffer is already where the database side needs it, so only the state changes.
int CNAConvertVariant::_bInitBufferDB_Ptr(CNAError*) {
    m_nDBFormState = DBFORM_IN_PLACE;
    return 1;
}

int CNAConvertVariant::_bInitTypeBind(CNAError*) {
    return 1;
}

int CNAConvertVariant::_bInitBufferDB_Any(CNAError*) {
    const unsigned n = m_clValue.nGetType();
    // A value that was never given a type has nothing to send, so it is marked NULL.
    if (n == VG_VIDE) {
        m_clValue.SetNull(true);
    } else if ((n >= 1 && n <= 14) || n == 17 || (n >= 24 && n <= 27) || n == 81 || n == 128 || n == 129) {
        unsigned long nSize = 0;
        m_clValue->nGetSize(&nSize);
        // A fixed-size value lies inside m_clValue, so the database side can use that area
        // directly. The address is not owned: _SetVarType frees nothing for a value variant. A
        // decimal gets no address, since its data is a separate object and not the bytes of the
        // area.
        m_pbyData = m_clValue.pbyGetZone();
        m_nCapacity = n == VG_DECIMAL ? 0 : nSize;
        if (n == VG_DECIMAL) m_pbyData = nullptr;
    }
    m_nDBFormState = DBFORM_IN_PLACE;
    return 1;
}

// Prepares the database side once; later calls return at the first test until a reset puts the
// state back to DBFORM_NONE. The unread mark is lifted before the switch, which would otherwise
// refuse that kind.
int CNAConvertVariant::bInitBufferDB(CNAError* pclError) {
    if (m_nDBFormState != DBFORM_NONE) return 1;
    if (!_bInitTypeBind(pclError)) return 0;
    _UnreadToValue();
    switch (m_eVarType) {
        case NA_VARTYPE_VALUE:
            return _bInitBufferDB_Any(pclError);
        case NA_VARTYPE_BOUND:
            return _bInitBufferDB_Ptr(pclError);
        default:
            return 0;
    }
}

// A failed preparation answers 0, which is also the bind type of a freshly set-up variant; the
// error object tells the two apart.
int CNAConvertVariant::nGetTypeBind(CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    return m_nBindType;
}

// Gives the database side the address and the length of the storage. A bound, borrowed or owned
// buffer reports its whole capacity, not the length in use, so the receiver knows the room. The
// addresses point into the variant and end with its next set-up.
int CNAConvertVariant::bGetBufferDB(unsigned char** ppbyData, uint64_t* pnLength, uint64_t** ppnIndicator,
                                    CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    if (m_nDBFormState == DBFORM_CONVERTED) {
        *ppbyData = m_pbyBufferDB;
        *pnLength = m_nBufferDBLength;
    } else if (m_eVarType == NA_VARTYPE_VALUE) {
        *ppbyData = static_cast<unsigned char*>(const_cast<void*>(pGetData()));
        *pnLength = nGetSize();
    } else {
        *ppbyData = m_pbyData;
        *pnLength = m_nCapacity;
    }
    // The indicator is answered by address so that the length can be written there later; the
    // variant must stay in place as long as that address is in use.
    if (ppnIndicator != nullptr) *ppnIndicator = &m_nDBLengthIndicator;
    return 1;
}

int CNAConvertVariant::_bAllocBufferDB(uint64_t nSize, CNAError* pclError) {
    // A buffer that is long enough is used again and zeroed over its whole length, so nothing of
    // an earlier row shows behind a shorter value. A larger need replaces the buffer and loses its
    // content.
    if (m_pbyBufferDB != nullptr && m_nBufferDBLength >= nSize) {
        memset(m_pbyBufferDB, 0, static_cast<size_t>(m_nBufferDBLength));
        return 1;
    }
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBLength = 0;
    if (nSize == 0) return 1;
    auto* pby =
        nSize <= SIZE_MAX ? static_cast<unsigned char*>(calloc(static_cast<size_t>(nSize), 1)) : nullptr;
    if (pby == nullptr) {
        SetNoMemory(pclError, m_pclConnection);
        return 0;
    }
    m_pbyBufferDB = pby;
    m_nBufferDBLength = nSize;
    m_nDBLengthIndicator = 0;
    return 1;
}

// Takes a value coming from the database into whichever storage is in use. A converted form
// receives the raw bytes for a later conversion; the in-place forms go through the ordinary
// setters.
int CNAConvertVariant::bSetValueDB(const unsigned char* pbyData, uint64_t nLength, CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    if (m_nDBFormState == DBFORM_CONVERTED) {
        if (m_nBufferDBLength < nLength && !_bAllocBufferDB(nLength, pclError)) return 0;
        const uint64_t n = std::min(nLength, m_nBufferDBLength);
        if (n > 0 && pbyData != nullptr) memcpy(m_pbyBufferDB, pbyData, static_cast<size_t>(n));
        // Bytes beyond n are not cleared when the buffer was already long enough, so this length,
        // and not the buffer's size, says where the value ends.
        m_nDBLengthIndicator = n;
        return 1;
    }
    // A bound binary string item starts with its 2-byte length; the plain byte setter would put
    // the data where the length belongs.
    if (m_eVarType == NA_VARTYPE_BOUND && m_clValue.nGetType() == VG_BIN &&
        eNAGetItemTypeAnalyse() == NA_IT_BINAIRE)
        return bSetValueBinaryString(pbyData, nLength);
    return bSetValue(pbyData, nLength, pclError);
}

// Chooses the overload by the width of the text: 8-bit text is passed with the connection's code
// page, wide text without one, everything else as raw bytes.
int CNAConvertVariant::bSetValueDB(const CAny* pclValue, CNAError* pclError) {
    const unsigned nType = pclValue->nGetType();
    if (any_data::bIsAnsiText(nType, true)) {
        const auto* psz = static_cast<const char*>(any_data::pGetData(*pclValue));
        return bSetValueDB(psz != nullptr ? psz : "", any_data::nGetUtilDataSize(*pclValue),
                           static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection)),
                           pclError);
    }
    if (any_data::bIsWideText(nType, true)) {
        const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(*pclValue));
        return bSetValueDB(psz != nullptr ? psz : L"", psz != nullptr ? wcslen(psz) : 0, pclError);
    }
    return bSetValueDB(static_cast<const unsigned char*>(any_data::pGetData(*pclValue)),
                       any_data::nGetUtilDataSize(*pclValue), pclError);
}

int CNAConvertVariant::bConvertDataToDB(CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    // In-place bytes are already in the database's form, so only a converted form has work left.
    if (m_nDBFormState == DBFORM_IN_PLACE) return 1;
    return _bConvertDataToDB(pclError);
}

// --- Record transfer ---------------------------------------------------------------------------------

int CNAConvertVariant::bConvertDataToKQ(CNAKQRecord* pclRecord, CNAError* pclError) {
    int bAnswer = 1;
    if (m_nDBFormState == DBFORM_IN_PLACE && m_eVarType == NA_VARTYPE_BOUND) {
        if (eNAGetItemTypeAnalyse() == NA_IT_TEXTE && eNAGetItemTypeDatabase() == NA_IT_TEXTE &&
            m_pbyData != nullptr) {
            const size_t nCapacity = static_cast<size_t>(m_nCapacity);
            const size_t n = strnlen(reinterpret_cast<const char*>(m_pbyData), nCapacity);
            // Bytes behind the terminator may remain from a longer previous text. They are cleared
            // so that the item's bytes depend only on its text: "ab" written over "abcdef" ends as
            // "ab" and zeros.
            if (n < nCapacity) memset(m_pbyData + n, 0, nCapacity - n);
        }
    } else if (m_nDBFormState == DBFORM_CONVERTED) {
        bAnswer = _bConvertDataToKQ(pclError);
    }
    if (pclRecord != nullptr && m_piHostItem != nullptr)
        pclRecord->SetItemValueDefined(m_piHostItem, m_clValue.bEstNull() ? 0 : 1, 0);
    return bAnswer;
}

// --- Copy and comparison -----------------------------------------------------------------------------

int CNAConvertVariant::bCopyVariant(const CNAConvertVariant* pclSource, CNAError* pclError) {
    if (pclSource == nullptr) {
        SetNull();
        return 1;
    }
    if (pclSource == this) return 1;
    if (pclSource->m_pclConnection != m_pclConnection) {
        // The new connection gains its reference before the old one loses its own, and the pointer
        // changes last, so the variant never points to a connection it has no hold on.
        variant_connection::AddRef(pclSource->m_pclConnection);
        variant_connection::Release(m_pclConnection);
        m_pclConnection = pclSource->m_pclConnection;
    }
    const uint16_t wSource = pclSource->m_clValue.nGetType();
    const bool bSourceUnread = pclSource->m_eVarType == NA_VARTYPE_UNREAD;
    // The items come before the value: taking a different host item gives the value that item's
    // type, which would otherwise empty what was just copied.
    if (m_nDBFormState != DBFORM_NONE && wSource == m_clValue.nGetType()) {
        SetItemDesc(pclSource->m_piHostItem, pclSource->m_piDatabaseItem);
        // The host item may stand for another type than the source holds; the source's type is put
        // back so that the value copied next matches it.
        if (m_clValue.nGetType() != wSource) m_clValue.SetType(wSource, 0);
        m_nDBLengthIndicator = pclSource->m_nDBLengthIndicator;
        if (bSourceUnread) {
            m_eVarType = m_eVarType == NA_VARTYPE_VALUE ? NA_VARTYPE_UNREAD : m_eVarType;
            any_data::ResetEmpty(&m_clValue, wSource, true);
            return 1;
        }
        if (pclSource->m_eVarType == NA_VARTYPE_VALUE &&
            (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD)) {
            m_eVarType = NA_VARTYPE_VALUE;
            m_clValue = pclSource->m_clValue;
            return 1;
        }
        CAny clTemp;
        if (!pclSource->bGetValue(&clTemp)) {
            SetNull();
            return 1;
        }
        // bGetValue drops the NULL mark of a buffer; setting it again makes bSetValue store a NULL
        // instead of the buffer's old bytes.
        if (pclSource->m_clValue.bEstNull()) clTemp.SetNull(true);
        return bSetValue(&clTemp, pclError);
    }
    // An owned buffer is copied into a new buffer of the same capacity, so that each variant frees
    // its own. The items follow the set-up, which would release them.
    if (pclSource->m_eVarType == NA_VARTYPE_OWNED) {
        if (!bInitTypeVariantBuffer(wSource, pclSource->m_nCapacity, pclError)) return 0;
        SetItemDesc(pclSource->m_piHostItem, pclSource->m_piDatabaseItem);
        if (m_clValue.nGetType() != wSource) m_clValue.SetType(wSource, 0);
        const unsigned char* pbySource = pclSource->m_pbyData;
        if (pbySource != nullptr && m_pbyData != nullptr) {
            if (eNAGetItemTypeAnalyse() == NA_IT_BINAIRE && m_nCapacity >= 2)
                memcpy(m_pbyData + 2, pbySource + 2, static_cast<size_t>(m_nCapacity - 2));
            else
                memcpy(m_pbyData, pbySource, static_cast<size_t>(m_nCapacity));
        }
        m_nLength = pclSource->m_nLength;
        if (pclSource->m_clValue.bEstNull()) m_clValue.SetNull(true);
    } else {
        // Other sources, bound and borrowed ones included, become a runtime value here: the copy
        // does not depend on memory that belongs to someone else.
        InitTypeVariantAny(wSource, pclSource->m_nCapacity);
        SetItemDesc(pclSource->m_piHostItem, pclSource->m_piDatabaseItem);
        if (pclSource->m_eVarType == NA_VARTYPE_VALUE || bSourceUnread) {
            m_clValue = pclSource->m_clValue;
        } else {
            CAny clTemp;
            if (pclSource->bGetValue(&clTemp)) {
                if (pclSource->m_clValue.bEstNull()) clTemp.SetNull(true);
                m_clValue = clTemp;
            } else {
                any_data::ResetEmpty(&m_clValue, wSource, pclSource->m_clValue.bEstNull());
            }
        }
        if (m_clValue.nGetType() != wSource) m_clValue.SetType(wSource, 0);
    }
    // The set-up above made this an ordinary value, so the unread kind and its NULL mark are put
    // back last.
    if (bSourceUnread) {
        m_eVarType = NA_VARTYPE_UNREAD;
        m_clValue.SetNull(true);
    }
    m_nDBLengthIndicator = pclSource->m_nDBLengthIndicator;
    return 1;
}

CNAConvertVariant* CNAConvertVariant::pclGetCloneVariant(CNAError* pclError) const {
    CNAConvertVariant* pclClone = variant_connection::pclAllocVariant(pclError, m_pclConnection);
    if (pclClone == nullptr) return nullptr;
    pclClone->bCopyVariant(this, pclError);
    return pclClone;
}

int CNAConvertVariant::nCmp(const CNAConvertVariant* pclOther) const {
    if (pclOther == this) return 0;
    const unsigned nA = m_clValue.nGetType();
    const unsigned nB = pclOther->m_clValue.nGetType();
    const auto* pA = static_cast<const unsigned char*>(pGetData());
    const auto* pB = static_cast<const unsigned char*>(pclOther->pGetData());
    if (nA == nB && nGetSize() == pclOther->nGetSize()) {
        const uint64_t n = nGetSize();
        if (n == 0) return 0;
        if (pA != nullptr && pB != nullptr) return memcmp(pA, pB, static_cast<size_t>(n));
    }
    CAny clA, clB;
    // Text in a buffer may lack a terminator, and its wide units are 2 bytes at a possibly
    // unaligned address. strcmp and wcscmp are therefore kept for runtime values; buffers are
    // first turned into values by bGetValue.
    const bool bStorage = m_eVarType >= NA_VARTYPE_BOUND || pclOther->m_eVarType >= NA_VARTYPE_BOUND;
    if (!bStorage && any_data::bIsAnsiText(nA) && any_data::bIsAnsiText(nB) && pA != nullptr && pB != nullptr)
        return strcmp(reinterpret_cast<const char*>(pA), reinterpret_cast<const char*>(pB));
    if (!bStorage && any_data::bIsWideText(nA) && any_data::bIsWideText(nB) && pA != nullptr && pB != nullptr)
        return wcscmp(reinterpret_cast<const wchar_t*>(pA), reinterpret_cast<const wchar_t*>(pB));
    bGetValue(&clA);
    pclOther->bGetValue(&clB);
    int nResult = 0;
    nCompare(clA, clB, &nResult, 0);
    return nResult;
}

int CNAConvertVariant::bEqualsNAVariant(const CNAConvertVariant* pclOther) const {
    if (pclOther == this) return 1;
    if (m_eVarType == NA_VARTYPE_NONE && pclOther->m_eVarType == NA_VARTYPE_NONE) return 1;
    // Two NULL values are equal whatever their kinds or types. The test comes before the content
    // is compared, because a buffer may still hold bytes behind its NULL mark.
    if (m_clValue.bEstNull() && pclOther->m_clValue.bEstNull()) return 1;
    if (m_eVarType == pclOther->m_eVarType) {
        if (m_eVarType == NA_VARTYPE_NONE || m_eVarType == NA_VARTYPE_UNREAD) return 0;
        if (m_eVarType == NA_VARTYPE_VALUE) return CNAVariant::bEqualsNAVariant(&pclOther->m_clValue);
    }
    return nCmp(pclOther) == 0 ? 1 : 0;
}

// Pads a text with spaces up to nEnd characters; a negative nEnd means the whole room less one
// character for the terminator. NULL values and types other than the four listed are left alone.
void CNAConvertVariant::CompleteSpaces(int64_t nEnd) {
    const unsigned nType = m_clValue.nGetType();
    if (m_clValue.bEstNull()) return;
    if (nType != VG_DSTRW && nType != VG_PSTRW && nType != VG_PSTRA && nType != VG_DSTRA) return;
    const bool bWide = nType == VG_DSTRW || nType == VG_PSTRW;
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        if (nEnd < 0) nEnd = static_cast<int64_t>(nGetSize() / (bWide ? sizeof(wchar_t) : 1)) - 1;
        if (nEnd <= 0) return;
        if (bWide) {
            const auto* psz = static_cast<const wchar_t*>(pGetData());
            std::wstring s = psz != nullptr ? psz : L"";
            // A runtime value is only lengthened: a text already longer than nEnd is stored again
            // unchanged.
            if (s.size() < static_cast<size_t>(nEnd)) s.append(static_cast<size_t>(nEnd) - s.size(), L' ');
            m_clValue->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
        } else {
            const auto* psz = static_cast<const char*>(pGetData());
            std::string s = psz != nullptr ? psz : "";
            if (s.size() < static_cast<size_t>(nEnd)) s.append(static_cast<size_t>(nEnd) - s.size(), ' ');
            m_clValue->SetValue(s.c_str(), s.size());
        }
        return;
    }
    if (m_pbyData == nullptr || m_nCapacity == 0) return;
    if (bWide) {
        const int64_t nMax = static_cast<int64_t>(m_nCapacity / 4) - 1;
        if (nEnd < 0 || nEnd > nMax) nEnd = nMax;
        if (nEnd <= 0) return;
        const size_t nUnits = nUnitsBeforeZero(m_pbyData, static_cast<size_t>(m_nCapacity / 2));
        // Each space is written as two bytes, low byte first, because the buffer may not be
        // aligned for 2-byte writes.
        for (size_t i = nUnits; i < static_cast<size_t>(nEnd); ++i) {
            m_pbyData[2 * i] = ' ';
            m_pbyData[2 * i + 1] = 0;
        }
        m_pbyData[2 * nEnd] = 0;
        m_pbyData[2 * nEnd + 1] = 0;
    } else {
        const int64_t nMax = static_cast<int64_t>(m_nCapacity) - 1;
        if (nEnd < 0 || nEnd > nMax) nEnd = nMax;
        if (nEnd <= 0) return;
        // With a 6-byte buffer holding "ab" and a negative nEnd, the end becomes 5: three spaces
        // go to positions 2 to 4 and the zero to position 5. Unlike a runtime value, a longer text
        // is cut here: "abcde" with nEnd 3 ends as "abc".
        const size_t n = strnlen(reinterpret_cast<const char*>(m_pbyData), static_cast<size_t>(m_nCapacity));
        for (size_t i = n; i < static_cast<size_t>(nEnd); ++i) m_pbyData[i] = ' ';
        m_pbyData[nEnd] = 0;
    }
}
