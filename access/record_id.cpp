#include "access/record_id.h"

#include <cstring>
#include <new>

#include "access/record.h"
#include "statement/convert_variant.h"
#include "statement/na_variant.h"
#include "toolkit/hash_table.h"

namespace {
// Reads a little-endian unsigned word of the width of T (the build is little-endian).
template <class T>
T tRead(const unsigned char* pby) {
    T t{};
    memcpy(&t, pby, sizeof(T));
    return t;
}
template <class T>
void Write(unsigned char* pby, T t) {
    memcpy(pby, &t, sizeof(T));
}
}  // namespace

uint32_t CNARecordId::g_dwPtrHashVal(const void* pSerialized) {
    return tRead<uint32_t>(static_cast<const unsigned char*>(pSerialized));
}

// ---- Type 1: the bytes of the record ---------------------------------------------------------------

CNARecordId_RecordValues::CNARecordId_RecordValues(const CNARecordValue* pclValue)
    : CNARecordId(NA_RECORDID_RECORDVALUES) {
    _Bind(pclValue);
}

CNARecordId_RecordValues::CNARecordId_RecordValues(const unsigned char* pbyBlock, size_t nLength,
                                                   CNARecordMemo* pclMemo)
    : CNARecordId(NA_RECORDID_RECORDVALUES), m_pbyBlock(pbyBlock), m_nLength(nLength), m_pclMemo(pclMemo) {}

void CNARecordId_RecordValues::_Bind(const CNARecordValue* pclValue) {
    m_pbyBlock = pclValue != nullptr ? pclValue->pbyGetBlock() : nullptr;
    m_nLength = pclValue != nullptr ? pclValue->nGetBlockLength() : 0;
    m_pclMemo = pclValue != nullptr ? pclValue->pclGetTabMemoNoRef() : nullptr;
}

CNARecordId* CNARecordId_RecordValues::pclGetClone(const CNARecordValue* pclValue, CNAError*) const {
    return new (std::nothrow) CNARecordId_RecordValues(pclValue);
}

int CNARecordId_RecordValues::bEqualRecordId(CNARecordId* pclOther) {
    if (pclOther == nullptr || pclOther->eGetRecordIdType() != NA_RECORDID_RECORDVALUES) return 0;
    const auto* pcl = static_cast<const CNARecordId_RecordValues*>(pclOther);
    if (pcl->m_nLength != m_nLength) return 0;
    if (m_nLength == 0) return 1;
    if (m_pbyBlock == nullptr || pcl->m_pbyBlock == nullptr) return m_pbyBlock == pcl->m_pbyBlock;
    return memcmp(m_pbyBlock, pcl->m_pbyBlock, m_nLength) == 0 ? 1 : 0;
}

int CNARecordId_RecordValues::bCopy(const CNARecordValue* pclValue, CNARecordId*, CNAError*) {
    _Bind(pclValue);
    return 1;
}

void CNARecordId_RecordValues::Serialize(unsigned char* pby, size_t nSize) const {
    if (pby == nullptr || nSize < SERIALIZED_SIZE) return;
    Write<uint32_t>(pby, dwGetHashVal());
    Write<uintptr_t>(pby + 4, static_cast<uintptr_t>(m_nLength));
    Write<uintptr_t>(pby + 4 + sizeof(void*), reinterpret_cast<uintptr_t>(m_pbyBlock));
    Write<uintptr_t>(pby + 4 + 2 * sizeof(void*), reinterpret_cast<uintptr_t>(m_pclMemo));
}

void CNARecordId_RecordValues::DeSerialize(const unsigned char* pby, size_t nSize) {
    if (pby == nullptr || nSize < SERIALIZED_SIZE) return;
    m_nLength = static_cast<size_t>(tRead<uintptr_t>(pby + 4));
    m_pbyBlock = reinterpret_cast<const unsigned char*>(tRead<uintptr_t>(pby + 4 + sizeof(void*)));
    m_pclMemo = reinterpret_cast<CNARecordMemo*>(tRead<uintptr_t>(pby + 4 + 2 * sizeof(void*)));
}

uint32_t CNARecordId_RecordValues::g_dwHashBlock(const unsigned char* pbyBlock, size_t nLength) {
    if (pbyBlock == nullptr) return 0;
    // Every add and every row kept hashes its whole block: two words are read at once, their halves
    // summed apart (the low half cannot carry into the high one), which leaves the same low 32 bits.
    uint64_t qwBas = 0;
    uint64_t qwHaut = 0;
    size_t i = 0;
    for (; i + 8 <= nLength; i += 8) {
        const auto qw = tRead<uint64_t>(pbyBlock + i);
        qwBas += qw & 0xFFFFFFFFu;
        qwHaut += qw >> 32;
    }
    uint64_t qwSum = qwBas + qwHaut;
    if (i + 4 <= nLength) {
        qwSum += tRead<uint32_t>(pbyBlock + i);
        i += 4;
    }
    for (; i < nLength; ++i) qwSum += pbyBlock[i];
    return static_cast<uint32_t>(qwSum);
}

uint32_t CNARecordId_RecordValues::dwGetHashVal() const {
    return g_dwHashBlock(m_pbyBlock, m_nLength);
}

void CNARecordId_RecordValues::RecordIdToString(CXYString<wchar_t>* pclText, const wchar_t* pszPrefix,
                                                int) const {
    if (pclText == nullptr) return;
    CXYString<wchar_t> clTail;
    clTail.printf(L"record values (%d bytes)", static_cast<int>(m_nLength));
    if (pszPrefix != nullptr && pszPrefix[0] != 0)
        pclText->__nAffecteMultiple(2, pszPrefix, clTail.pszGet());
    else
        pclText->__nAffecteMultiple(1, clTail.pszGet());
}

void CNARecordId_RecordValues::SetHashTableFct_SerializedObject(CHashTableBounce* pclTable) const {
    if (pclTable == nullptr) return;
    pclTable->SetCmp(g_nCompare_CNARecordId_RecordValues);
    pclTable->SetHashVal(g_dwPtrHashVal);
}

int CNARecordId_RecordValues::g_nCompare_CNARecordId_RecordValues(const void* pSearched,
                                                                  const void* pStored) {
    const auto* pbyA = static_cast<const unsigned char*>(pSearched);
    const auto* pbyB = static_cast<const unsigned char*>(pStored);
    const auto nLengthA = static_cast<size_t>(tRead<uintptr_t>(pbyA + 4));
    const auto nLengthB = static_cast<size_t>(tRead<uintptr_t>(pbyB + 4));
    // Blocks of one cache share their length; a differing length never compares equal.
    if (nLengthA != nLengthB) return nLengthA < nLengthB ? -1 : 1;
    const auto* pbyBlockA =
        reinterpret_cast<const unsigned char*>(tRead<uintptr_t>(pbyA + 4 + sizeof(void*)));
    const auto* pbyBlockB =
        reinterpret_cast<const unsigned char*>(tRead<uintptr_t>(pbyB + 4 + sizeof(void*)));
    if (nLengthA == 0 || pbyBlockA == pbyBlockB) return 0;
    if (pbyBlockA == nullptr || pbyBlockB == nullptr) return pbyBlockA == nullptr ? -1 : 1;
    return memcmp(pbyBlockA, pbyBlockB, nLengthA);
}

// ---- Type 3: the server's row identifier -----------------------------------------------------------

CNARecordId_RowId::CNARecordId_RowId(CNAConvertVariant* pclRowId)
    : CNARecordId(NA_RECORDID_ROWID), m_pclRowId(pclRowId) {
    if (m_pclRowId != nullptr) m_pclRowId->AddRef();
}

CNARecordId_RowId::~CNARecordId_RowId() {
    if (m_pclRowId != nullptr) m_pclRowId->nRelease();
}

CNARecordId* CNARecordId_RowId::pclGetClone(const CNARecordValue*, CNAError* pclError) const {
    if (m_pclRowId == nullptr) return nullptr;
    CNAConvertVariant* pclClone = m_pclRowId->pclGetCloneVariant(pclError);
    if (pclClone == nullptr) return nullptr;
    auto* pclId = new (std::nothrow) CNARecordId_RowId(pclClone);
    if (pclId == nullptr) CInterf::g_Drop(pclClone);
    return pclId;
}

namespace {

// A row id names its row by its bytes up to the first NUL: what the back end keeps after it, of how the
// row stood when it was read, travels with the id but is no part of the row's name.
size_t __nNameLength(const unsigned char* pby, size_t n) {
    if (pby == nullptr) return 0;
    const void* pEnd = memchr(pby, 0, n);
    return pEnd != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(pEnd) - pby) : n;
}

// The name of a row id's value; false for a value without bytes (none, NULL).
bool __bName(const CNAConvertVariant* pcl, const unsigned char** ppby, size_t* pn) {
    *ppby = nullptr;
    *pn = 0;
    if (pcl == nullptr || pcl->bIsNull()) return false;
    const auto* pby = static_cast<const unsigned char*>(pcl->pGetData());
    const auto n = static_cast<size_t>(pcl->nGetUtilDataSize());
    *ppby = pby;
    *pn = __nNameLength(pby, n);
    return true;
}

}  // namespace

int CNARecordId_RowId::bEqualRecordId(CNARecordId* pclOther) {
    if (pclOther == nullptr || pclOther->eGetRecordIdType() != NA_RECORDID_ROWID) return 0;
    const CNAConvertVariant* pclOtherId = static_cast<CNARecordId_RowId*>(pclOther)->m_pclRowId;
    const unsigned char* pbyA = nullptr;
    const unsigned char* pbyB = nullptr;
    size_t nA = 0;
    size_t nB = 0;
    const bool bA = __bName(m_pclRowId, &pbyA, &nA);
    const bool bB = __bName(pclOtherId, &pbyB, &nB);
    // A value of another kind than bytes is compared as its variant compares it.
    if (bA && bB && (pbyA == nullptr || pbyB == nullptr))
        return CNAVariant::g_bEqualsNAVariant(m_pclRowId, pclOtherId);
    if (!bA || !bB) return bA == bB ? 1 : 0;
    return nA == nB && (nA == 0 || memcmp(pbyA, pbyB, nA) == 0) ? 1 : 0;
}

int CNARecordId_RowId::bCopy(const CNARecordValue*, CNARecordId* pclOther, CNAError* pclError) {
    if (pclOther == nullptr || pclOther->eGetRecordIdType() != NA_RECORDID_ROWID || m_pclRowId == nullptr)
        return 0;
    const CNAConvertVariant* pclSource = static_cast<CNARecordId_RowId*>(pclOther)->m_pclRowId;
    if (pclSource == nullptr) return 0;
    return m_pclRowId->bCopyVariant(pclSource, pclError);
}

// The value's own bytes, without the end mark of a text: they are set back as the value when a saved
// record is restored, and the mark would then be one more byte of the text, another id.
size_t CNARecordId_RowId::nGetSerializedSize() const {
    return 8 + (m_pclRowId != nullptr ? static_cast<size_t>(m_pclRowId->nGetUtilDataSize()) : 0);
}

void CNARecordId_RowId::Serialize(unsigned char* pby, size_t nSize) const {
    const size_t nData = nGetSerializedSize() - 8;
    if (pby == nullptr || nSize < nData + 8) return;
    Write<uint32_t>(pby, dwGetHashVal());
    Write<uint32_t>(pby + 4, static_cast<uint32_t>(nData));
    if (nData != 0) memcpy(pby + 8, m_pclRowId->pGetData(), nData);
}

void CNARecordId_RowId::DeSerialize(const unsigned char* pby, size_t nSize) {
    if (pby == nullptr || nSize < 8 || m_pclRowId == nullptr) return;
    size_t nData = tRead<uint32_t>(pby + 4);
    if (nData > nSize - 8) nData = nSize - 8;
    m_pclRowId->bSetValue(pby + 8, static_cast<uint64_t>(nData), nullptr);
}

uint32_t CNARecordId_RowId::dwGetHashVal() const {
    const unsigned char* pby = nullptr;
    size_t n = 0;
    if (!__bName(m_pclRowId, &pby, &n)) return 0;
    if (pby == nullptr) return m_pclRowId->nChecksum32();
    // The sum of the name's little-endian words, then of its last bytes, as a variant sums its bytes.
    uint32_t nSum = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        nSum += static_cast<uint32_t>(pby[i]) | static_cast<uint32_t>(pby[i + 1]) << 8 |
                static_cast<uint32_t>(pby[i + 2]) << 16 | static_cast<uint32_t>(pby[i + 3]) << 24;
    for (; i < n; ++i) nSum += pby[i];
    return nSum;
}

void CNARecordId_RowId::RecordIdToString(CXYString<wchar_t>* pclText, const wchar_t* pszPrefix,
                                         int nOption) const {
    if (pclText == nullptr || m_pclRowId == nullptr) return;
    m_pclRowId->GetString(pclText, pszPrefix, nOption);
}

void CNARecordId_RowId::SetHashTableFct_SerializedObject(CHashTableBounce* pclTable) const {
    if (pclTable == nullptr) return;
    pclTable->SetCmp(g_nCompare_CNARecordId_RowId);
    pclTable->SetHashVal(g_dwPtrHashVal);
}

int CNARecordId_RowId::g_nCompare_CNARecordId_RowId(const void* pSearched, const void* pStored) {
    const auto* pbyA = static_cast<const unsigned char*>(pSearched);
    const auto* pbyB = static_cast<const unsigned char*>(pStored);
    const size_t nA = __nNameLength(pbyA + 8, tRead<uint32_t>(pbyA + 4));
    const size_t nB = __nNameLength(pbyB + 8, tRead<uint32_t>(pbyB + 4));
    const int n = memcmp(pbyA + 8, pbyB + 8, nA < nB ? nA : nB);
    if (n != 0) return n < 0 ? -1 : 1;
    if (nA == nB) return 0;
    return nA < nB ? -1 : 1;
}
