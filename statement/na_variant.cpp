/*
 * Gives one runtime value its accessors, typed setters, comparisons and emptiness tests, mostly as
 * short steps over m_clValue. The setters for plain C++ types meet in _bSetTyped, which fixes the
 * host type before the bytes go in. The text and zero tests, the checksum and GetString fetch
 * their data through the virtual slots, so an override changes their answers, whereas equality and
 * order read m_clValue directly. The setters answer 1 and leave the error argument unused.
 */
#include "statement/na_variant.h"

#include <cmath>
#include <cstring>

#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/variant_connection.h"
#include "toolkit/tstring.h"
#include "values/value_operators.h"

CNAVariant::~CNAVariant() = default;

// --- Virtual slots -----------------------------------------------------------------------------------

int CNAVariant::vbChangeVGType(unsigned short wType, int, CNAError*) {
    // The cast works on the held value itself, so its former type is gone afterwards; the error
    // argument is not filled on failure.
    return VG_bSucces(m_clValue.__nCastTo(wType, nullptr, 1)) ? 1 : 0;
}

int CNAVariant::vbGetValue(CAny* pclTarget) const {
    return bGetValue(pclTarget);
}

// Only the missing type counts: a NULL that still carries a type is not empty here.
int CNAVariant::vbIsEmpty() const {
    return m_clValue.nGetType() == VG_VIDE ? 1 : 0;
}

const void* CNAVariant::vpGetData() const {
    return pGetData();
}

uint64_t CNAVariant::vnGetSize() const {
    return nGetSize();
}

// A plain variant belongs to no connection, so a caller must accept null as an answer.
CNAConnectionDescription* CNAVariant::pclGetCnx() {
    return nullptr;
}

// --- Value access ------------------------------------------------------------------------------------

int CNAVariant::bGetValue(CAny* pclTarget) const {
    // pclGetValue hands out the address of m_clValue, so a caller may pass that same object back;
    // the assignment to itself is then skipped.
    if (pclTarget != &m_clValue) *pclTarget = m_clValue;
    return 1;
}

const void* CNAVariant::pGetData() const {
    return any_data::pGetData(m_clValue);
}

uint64_t CNAVariant::nGetSize() const {
    return any_data::nGetDataSize(m_clValue);
}

uint64_t CNAVariant::nGetUtilDataSize() const {
    return any_data::nGetUtilDataSize(m_clValue);
}

eNA_ITEMTYPE CNAVariant::eNAGetItemTypeValue() const {
    return ConvertVGTypeToeItem(m_clValue.nGetType());
}

// --- Setting -----------------------------------------------------------------------------------------

int CNAVariant::bSetValue(const CAny* pclSource, CNAError*) {
    if (pclSource != &m_clValue) m_clValue = *pclSource;
    return 1;
}

// The type is left as it stands, so it must already be the one these bytes belong to; _bSetTyped
// is the way to change both.
int CNAVariant::bSetValue(const unsigned char* pbyData, uint64_t nLength, CNAError*) {
    any_data::SetBytes(&m_clValue, pbyData, nLength);
    m_clValue.EffaceFlags();
    return 1;
}

int CNAVariant::_bSetTyped(uint16_t wType, const void* pData, size_t nSize) {
    // The type is set before the bytes so that SetBytes fills a value of the new type, not of the
    // former one. nSize must be the width that type expects.
    m_clValue.SetType(wType, 0);
    any_data::SetBytes(&m_clValue, pData, nSize);
    m_clValue.EffaceFlags();
    return 1;
}

int CNAVariant::bSetValue(bool b, CNAError*) {
    // A VG_BOOL is given four bytes, not the single byte of a C++ bool: true goes in as the 32-bit
    // integer 1.
    const int32_t n = b ? 1 : 0;
    return _bSetTyped(VG_BOOL, &n, sizeof n);
}
int CNAVariant::bSetValue(unsigned char n, CNAError*) {
    return _bSetTyped(VG_UI1, &n, sizeof n);
}
// Whether plain char is signed depends on the platform; only its byte is copied, and VG_I1 makes
// it signed, so 0xFF stands for -1.
int CNAVariant::bSetValue(char n, CNAError*) {
    return _bSetTyped(VG_I1, &n, sizeof n);
}
int CNAVariant::bSetValue(unsigned short n, CNAError*) {
    return _bSetTyped(VG_UI2, &n, sizeof n);
}
int CNAVariant::bSetValue(short n, CNAError*) {
    return _bSetTyped(VG_I2, &n, sizeof n);
}
int CNAVariant::bSetValue(unsigned int n, CNAError*) {
    return _bSetTyped(VG_UI4, &n, sizeof n);
}
int CNAVariant::bSetValue(int n, CNAError*) {
    return _bSetTyped(VG_I4, &n, sizeof n);
}
int CNAVariant::bSetValue(uint64_t n, CNAError*) {
    return _bSetTyped(VG_UI8, &n, sizeof n);
}
int CNAVariant::bSetValue(int64_t n, CNAError*) {
    return _bSetTyped(VG_I8, &n, sizeof n);
}
int CNAVariant::bSetValue(float f, CNAError*) {
    return _bSetTyped(VG_R4, &f, sizeof f);
}
int CNAVariant::bSetValue(double d, CNAError*) {
    return _bSetTyped(VG_R8, &d, sizeof d);
}
int CNAVariant::bSetValue(const CMoney& m, CNAError*) {
    return _bSetTyped(VG_CY, m.abyValeur, sizeof m.abyValeur);
}

int CNAVariant::bChangeItemType(eNA_ITEMTYPE eType, int n, CNAError* pclError) {
    // Goes through the virtual slot, so a derived class that overrides the conversion also governs
    // this call.
    return vbChangeVGType(ConverteItemToVGType(eType, 0), n, pclError);
}

int CNAVariant::bCopyVariant(const CNAVariant* pclSource, CNAError* pclError) {
    if (pclSource == nullptr) {
        any_data::ResetEmpty(&m_clValue, m_clValue.nGetType(), true);
        return 1;
    }
    if (pclSource == this) return 1;
    // Takes the source's held value directly, without asking its vbGetValue, so an override there
    // has no say in the copy.
    return CNAVariant::bSetValue(&pclSource->m_clValue, pclError);
}

// --- Comparison --------------------------------------------------------------------------------------

namespace {

// Two states count as absent: NULL, whatever its type, and a value of no type at all.
bool bNullOrNone(const CAny& cl) {
    return cl.bEstNull() || cl.nGetType() == VG_VIDE;
}

}  // namespace

int CNAVariant::bEqualsNAVariant(const CAny* pclOther) const {
    // Two absent values are equal even when their types differ, such as a NULL integer and an
    // empty value. With just one absent, the runtime's equality decides.
    if (bNullOrNone(m_clValue) && bNullOrNone(*pclOther)) return 1;
    int nResult = 0;
    // Values the runtime cannot compare are reported as different, not as an error.
    if (!VG_bSucces(nEgalite(m_clValue, *pclOther, &nResult, 0))) return 0;
    return nResult != 0 ? 1 : 0;
}

int CNAVariant::bEqualsNAVariant(const CNAVariant* pclOther) const {
    if (pclOther == this) return 1;
    return bEqualsNAVariant(&pclOther->m_clValue);
}

// Accepts null pointers, and treats a null pointer like a variant holding NULL. An empty value
// that is not NULL counts as present here, unlike in bNullOrNone, and goes on to the member
// comparison.
int CNAVariant::g_bEqualsNAVariant(const CNAConvertVariant* pclA, const CNAConvertVariant* pclB) {
    const bool bAbsentA = pclA == nullptr || pclA->pclGetValue()->bEstNull();
    const bool bAbsentB = pclB == nullptr || pclB->pclGetValue()->bEstNull();
    if (bAbsentA && bAbsentB) return 1;
    if (bAbsentA || bAbsentB) return 0;
    return pclA->bEqualsNAVariant(pclB);
}

int CNAVariant::nCmp(const CAny* pclOther) const {
    if (m_clValue.nGetType() == pclOther->nGetType()) {
        const uint64_t nSize = any_data::nGetDataSize(m_clValue);
        // Bytes are compared only when type and size both agree, which keeps memcmp inside both
        // buffers. Two values of size zero are equal before their pointers are looked at.
        if (nSize == any_data::nGetDataSize(*pclOther)) {
            const void* pA = any_data::pGetData(m_clValue);
            const void* pB = any_data::pGetData(*pclOther);
            if (nSize == 0) return 0;
            if (pA != nullptr && pB != nullptr) return memcmp(pA, pB, static_cast<size_t>(nSize));
        }
    }
    int nResult = 0;
    nCompare(m_clValue, *pclOther, &nResult, 0);
    return nResult;
}

int CNAVariant::nCmp(const CNAVariant* pclOther) const {
    if (pclOther == this) return 0;
    return nCmp(&pclOther->m_clValue);
}

// --- Emptiness tests ---------------------------------------------------------------------------------

namespace {

// The type comes from the held value but the bytes from the virtual slots. A type that is not text
// answers 0, so a numeric zero is not an empty text; a text whose first character is the
// terminator is empty whatever its size.
int bEmptyText(const CNAVariant& cl, const CAny& clValue, bool bWithDateTime) {
    if (bNullOrNone(clValue)) return 1;
    const unsigned nType = clValue.nGetType();
    if (any_data::bIsAnsiText(nType, bWithDateTime)) {
        const auto* p = static_cast<const char*>(cl.vpGetData());
        return p == nullptr || cl.vnGetSize() == 0 || p[0] == 0 ? 1 : 0;
    }
    if (any_data::bIsWideText(nType, bWithDateTime)) {
        const auto* p = static_cast<const wchar_t*>(cl.vpGetData());
        // Fewer bytes than one wchar_t count as empty, which keeps p[0] from being read past the
        // data.
        return p == nullptr || cl.vnGetSize() < sizeof(wchar_t) || p[0] == 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace

int CNAVariant::bIsEmptyString() const {
    return bEmptyText(*this, m_clValue, false);
}

int CNAVariant::bIsEmptyStringEx() const {
    return bEmptyText(*this, m_clValue, true);
}

int CNAVariant::bIsNumeric0() const {
    if (bNullOrNone(m_clValue)) return 1;
    const unsigned nType = m_clValue.nGetType();
    if (nType < 1 || nType > 14) return 0;
    // The cast is done on a copy, so testing a value never changes its type.
    CAny clTemp;
    // A value that cannot be fetched counts as zero, while one that cannot be cast does not.
    if (!vbGetValue(&clTemp)) return 1;
    if (!VG_bSucces(clTemp.__nCastTo(VG_R8, nullptr, 1))) return 0;
    if (clTemp.bEstNull() || clTemp.nGetType() != VG_R8) return 0;
    double d = 0;
    memcpy(&d, clTemp.pbyGetZone(), sizeof d);
    return d == 0.0 ? 1 : 0;
}

int CNAVariant::bCouldBeNullOnKQ() const {
    return bIsEmptyStringEx() || bIsNumeric0() ? 1 : 0;
}

// --- Other services ----------------------------------------------------------------------------------

uint32_t CNAVariant::nChecksum32() const {
    const auto* pby = static_cast<const unsigned char*>(vpGetData());
    const uint64_t nSize = vnGetSize();
    if (pby == nullptr || nSize == 0) return 0;
    uint32_t nSum = 0;
    const uint64_t nWords = nSize / 4;
    for (uint64_t i = 0; i < nWords; ++i) {
        // The word is put together byte by byte, so the sum is the same on hosts of either byte
        // order and the data needs no alignment.
        const unsigned char* p = pby + i * 4;
        nSum += static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    // Each leftover byte is added with its plain value: the bytes 01 00 00 00 02 give one word of
    // 1, then 2, so 3.
    for (uint64_t i = nWords * 4; i < nSize; ++i) nSum += pby[i];
    return nSum;
}

// Both results are zeroed first, so a failed call leaves 0 and 0. A decimal is read where it is
// held; any other type is cast on a copy, which leaves the held value as it was.
int CNAVariant::bGetDecimalInfo(int* pnPrecision, int* pnScale) const {
    *pnPrecision = 0;
    *pnScale = 0;
    if (m_clValue.nGetType() == VG_DECIMAL) {
        if (m_clValue.bEstNull()) return 0;
        IVMDecimal* piDecimal = any_data::piGetDecimal(m_clValue);
        if (piDecimal == nullptr) return 0;
        *pnPrecision = piDecimal->nGetPrecision();
        *pnScale = piDecimal->nGetEchelle();
        return 1;
    }
    CAny clTemp(m_clValue);
    if (!VG_bSucces(clTemp.__nCastTo(VG_DECIMAL, nullptr, 1))) return 0;
    IVMDecimal* piDecimal = any_data::piGetDecimal(clTemp);
    if (piDecimal == nullptr) return 0;
    *pnPrecision = piDecimal->nGetPrecision();
    *pnScale = piDecimal->nGetEchelle();
    return 1;
}

void CNAVariant::GetString(CXYString<wchar_t>* pclOut, const wchar_t* pszFormat, int nOption) const {
    CAny clTemp;
    // The text is made from what the virtual slot answers, so an override of vbGetValue decides
    // what gets formatted.
    vbGetValue(&clTemp);
    CAny::nGetString(pclOut, clTemp, pszFormat, nOption);
}

void CNAVariant::GetString(CTString* pclOut, const wchar_t* pszFormat, int nOption) const {
    CAny clTemp;
    vbGetValue(&clTemp);
    CAny::nGetString(pclOut, &clTemp, pszFormat, nOption);
}

bool CNAVariant::s_bIsAnsiTextType(unsigned nType) {
    return any_data::bIsAnsiText(nType);
}

bool CNAVariant::s_bIsWideTextType(unsigned nType) {
    return any_data::bIsWideText(nType);
}

CNAVariant* CNAVariant::pclGetCloneVariant(CNAError* pclError) const {
    CNAConvertVariant* pclClone = variant_connection::pclAllocVariant(pclError, nullptr);
    if (pclClone == nullptr) return nullptr;
    // The factory's variant holds its value itself from now on.
    pclClone->InitTypeVariantAny(m_clValue.nGetType(), 0);
    // The result needs no test, since this class's bCopyVariant answers 1 on each of its paths.
    pclClone->CNAVariant::bCopyVariant(this, pclError);
    return pclClone;
}
