/*
 * Holds file and item descriptions built in code and answers the driver's questions about them. A
 * file keeps its items in the order they were added, with a second list for the keys, and lookups
 * by name, position or role search those lists. Lifetime rests on reference counts: containers
 * hold references on what they contain, getters that return an item add one for the caller, and an
 * object deletes itself when its last reference is given back.
 */
#include "host/runtime/runtime_description.h"

#include "host/runtime/locale_service.h"

namespace tavrin {

namespace {

// The runtime's item type codes it classifies (the same numbering as the driver's).
enum : int {
    TEXTE = 2,
    MEMOTEXTE = 15,
    MEMOBINAIRE = 18,
    BINAIRE = 23,
    UNICODE_ = 29,
    MEMOUNICODE = 30,
};

bool __bParmi(int n, std::initializer_list<int> lst) {
    for (const int m : lst)
        if (m == n) return true;
    return false;
}

// The item getters return through here, so the caller owes one nExternalRelease for each non-null
// answer.
INAItemDescription* __piWithRef(CRuntimeItemDescription* pcl) {
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

}  // namespace

// --- Items ----------------------------------------------------------------------------------------------

CRuntimeItemDescription::CRuntimeItemDescription(const wchar_t* pszName, eNA_ITEMTYPE eType, int nSize)
    : m_sName(pszName != nullptr ? pszName : L""), m_eType(eType), m_nSize(nSize) {}

// Private, and reached only from nExternalRelease, so an item cannot live on the stack or be
// deleted directly.
CRuntimeItemDescription::~CRuntimeItemDescription() {
    for (CRuntimeItemDescription* pcl : m_vComponents) pcl->nExternalRelease();
    if (m_piEnumeration != nullptr) m_piEnumeration->Release();
    if (m_piCombination != nullptr) m_piCombination->Release();
}

void CRuntimeItemDescription::SetEnumeration(IEnumerationVM* pi) {
    // Taking the new reference before giving back the old one matters when both are the same
    // object: released first, it could be destroyed while still needed. Null simply clears the
    // field.
    if (pi != nullptr) pi->AddRef();
    if (m_piEnumeration != nullptr) m_piEnumeration->Release();
    m_piEnumeration = pi;
}

void CRuntimeItemDescription::SetCombination(ICombinaisonVM* pi) {
    if (pi != nullptr) pi->AddRef();
    if (m_piCombination != nullptr) m_piCombination->Release();
    m_piCombination = pi;
}

int CRuntimeItemDescription::nExternalRelease() {
    // fetch_sub returns the count before the subtraction, so only the thread that brings it to 0
    // deletes. The result is kept in a local because the object may be gone by the return.
    const int n = m_nRefs.fetch_sub(1) - 1;
    if (n == 0) delete this;
    return n;
}

// Call this before adding the item to a file: AddItem reads the key flag once, and a later change
// does not move the item into or out of the key list.
void CRuntimeItemDescription::SetKey(const STKey& stKey, int nKeyIndex) {
    m_stKey = stKey;
    m_nKeyIndex = nKeyIndex;
}

void CRuntimeItemDescription::SetSource(const wchar_t* pszSourceName, const wchar_t* pszNameInSource) {
    m_sSourceName = pszSourceName != nullptr ? pszSourceName : L"";
    m_sNameInSource = pszNameInSource != nullptr ? pszNameInSource : L"";
}

void CRuntimeItemDescription::SetParts(int nIntegerPart, int nDecimalPart) {
    m_nIntegerPart = nIntegerPart;
    m_nDecimalPart = nDecimalPart;
}

// The component must not be null. The maker keeps its own reference and still has to release it.
void CRuntimeItemDescription::AddComponent(CRuntimeItemDescription* pclComponent) {
    pclComponent->ExternalAddRef();
    m_vComponents.push_back(pclComponent);
}

// Takes the storage overhead off the item size: a TEXTE of 21 bytes gives 20, a UNICODE_ of 42
// gives (42 - 2) / 2 = 20 and a BINAIRE of 12 gives 10, while a composed key keeps its full size.
// Element -1 asks for the whole array, so 20 with dimension 3 gives 60.
int CRuntimeItemDescription::nGetLogicalSize(int nElement) const {
    const int nType = static_cast<int>(m_eType);
    int n = m_nSize;
    if (nType == TEXTE)
        n = m_nSize - 1;
    else if (nType == UNICODE_)
        n = (m_nSize - 2) / 2;
    else if (nType == BINAIRE && !bIsComposedKey())
        n = m_nSize - 2;
    // An item declared with size 0 would otherwise give a negative length.
    if (n < 0) n = 0;
    return nElement == -1 ? n * m_nDimension : n;
}

int CRuntimeItemDescription::bMemo() const {
    return __bParmi(static_cast<int>(m_eType), {MEMOTEXTE, MEMOBINAIRE, MEMOUNICODE});
}

int CRuntimeItemDescription::bMemoText() const {
    return __bParmi(static_cast<int>(m_eType), {MEMOTEXTE, MEMOUNICODE});
}

int CRuntimeItemDescription::bMemoBinary() const {
    return static_cast<int>(m_eType) == MEMOBINAIRE;
}

int CRuntimeItemDescription::bNumerical() const {
    return __bParmi(static_cast<int>(m_eType), {1, 3, 4, 5, 6, 7, 9, 12, 13, 17, 19, 20, 22, 25, 27, 28, 31});
}

int CRuntimeItemDescription::bLiteral() const {
    return static_cast<int>(m_eType) == TEXTE;
}

INAItemDescription* CRuntimeItemDescription::piGetItemComponent(int n) const {
    // Components are numbered from 1, unlike the items, keys and memos of a file, which start at
    // 0.
    if (n < 1 || n > static_cast<int>(m_vComponents.size())) return nullptr;
    return __piWithRef(m_vComponents[static_cast<size_t>(n - 1)]);
}

// --- Files ----------------------------------------------------------------------------------------------

CRuntimeDataSourceDescription::CRuntimeDataSourceDescription(const wchar_t* pszLogicalName,
                                                             const wchar_t* pszDBTableName)
    : m_sLogicalName(pszLogicalName != nullptr ? pszLogicalName : L""),
      m_sDBTableName(pszDBTableName != nullptr ? pszDBTableName : L"") {}

// A key sits in both lists with a reference for each, so it is released twice here.
CRuntimeDataSourceDescription::~CRuntimeDataSourceDescription() {
    for (CRuntimeItemDescription* pcl : m_vKeys) pcl->nExternalRelease();
    for (CRuntimeItemDescription* pcl : m_vItems) pcl->nExternalRelease();
}

int CRuntimeDataSourceDescription::nExternalRelease() {
    const int n = m_nRefs.fetch_sub(1) - 1;
    if (n == 0) delete this;
    return n;
}

// A new key item goes from one reference to three; once the maker releases its own, the file's two
// keep it alive.
void CRuntimeDataSourceDescription::AddItem(CRuntimeItemDescription* pclItem) {
    pclItem->ExternalAddRef();
    m_vItems.push_back(pclItem);
    if (pclItem->bIsKey()) {
        pclItem->ExternalAddRef();
        m_vKeys.push_back(pclItem);
    }
}

int CRuntimeDataSourceDescription::nGetDiskRecordSize() const {
    int n = 0;
    // Composed keys are left out of the sum: items of 4 and 10 bytes with a composed key over them
    // give 14. Arrays count with all their elements.
    for (const CRuntimeItemDescription* pcl : m_vItems)
        if (!pcl->bIsComposedKey()) n += pcl->nGetTotalSize();
    return n;
}

int CRuntimeDataSourceDescription::nGetNumMemos() const {
    int n = 0;
    for (const CRuntimeItemDescription* pcl : m_vItems) n += pcl->bMemo() ? 1 : 0;
    return n;
}

// When several names differ only by case or accents, the item added first is found.
INAItemDescription* CRuntimeDataSourceDescription::piNAGetItem(const wchar_t* pszName) const {
    for (CRuntimeItemDescription* pcl : m_vItems) {
        if (pclGetInfoLocale()->nCompareServiceW(LOCALE_COMPARE_IGNORE_CASE | LOCALE_COMPARE_IGNORE_ACCENT,
                                                 pcl->pszGetName(), -1, pszName, -1) == 0)
            return __piWithRef(pcl);
    }
    return nullptr;
}

INAItemDescription* CRuntimeDataSourceDescription::piNAGetItem(unsigned n) const {
    return n < m_vItems.size() ? __piWithRef(m_vItems[n]) : nullptr;
}

INAItemDescription* CRuntimeDataSourceDescription::piNAGetKey(unsigned n) const {
    return n < m_vKeys.size() ? __piWithRef(m_vKeys[n]) : nullptr;
}

// The number counts memo items only: in a file of a text and two memos, 1 gives the third item.
INAItemDescription* CRuntimeDataSourceDescription::piNAGetMemo(unsigned n) const {
    unsigned nMemo = 0;
    for (CRuntimeItemDescription* pcl : m_vItems) {
        if (!pcl->bMemo()) continue;
        if (nMemo++ == n) return __piWithRef(pcl);
    }
    return nullptr;
}

// The runtime browses by its first unique key, else its first key, else its first item.
INAItemDescription* CRuntimeDataSourceDescription::piGetBestParseItemDesc() {
    // bUnique is also true for a primary key, so whichever of the two kinds was added first is
    // taken. A file without items gives null.
    for (CRuntimeItemDescription* pcl : m_vKeys)
        if (pcl->bUnique()) return __piWithRef(pcl);
    if (!m_vKeys.empty()) return __piWithRef(m_vKeys.front());
    return m_vItems.empty() ? nullptr : __piWithRef(m_vItems.front());
}

}  // namespace tavrin
