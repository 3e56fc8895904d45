/*
 * Describes the columns of a table or of a statement result. Items live in one array, and the key
 * and memo arrays hold further references to the same items, so adding or removing must keep the
 * arrays in step. The content comes from the server through _bReadItems and _bImportIndex, from
 * the columns of a statement, or from another description by cloning. UpdateRecordSize has to run
 * after items are added for offsets and record sizes to be right. Objects carry two counts, an
 * internal one and an external one for the runtime.
 */
#include "driver/data_source_description.h"

#include <climits>
#include <cwchar>
#include <utility>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "statement/statement_sql.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/string_concat.h"

namespace {

// Source-file number of the raise sites of this class.
constexpr int knFichier = 8;

constexpr unsigned knErrNotCompatible = 20;
constexpr unsigned knErrNoSuchColumn = 26;
constexpr unsigned knErrNoSuchFile = 30;

// The runtime engine's item type codes, by code.
constexpr unsigned char kabyKQToNA[48] = {
    NA_IT_EMPTY,       NA_IT_MEMOTEXTE,    NA_IT_TEXTE,        NA_IT_I2,          NA_IT_I1,
    NA_IT_I4,          NA_IT_R4,           NA_IT_R8,           NA_IT_I2,          NA_IT_UI2,
    NA_IT_DATE6,       NA_IT_HEURE,        NA_IT_CHAR,         NA_IT_REELTURBO,   NA_IT_DATE8,
    NA_IT_MEMOTEXTE,   NA_IT_MEMOTEXTE,    NA_IT_MONETAIRE,    NA_IT_MEMOBINAIRE, NA_IT_MEMOTEXTE,
    NA_IT_MEMOTEXTE,   NA_IT_MEMOTEXTE,    NA_IT_MEMOTEXTE,    NA_IT_IMAGE,       NA_IT_IDAUTO,
    NA_IT_I8,          NA_IT_UI4,          NA_IT_UI8,          NA_IT_BINAIRE,     NA_IT_MEMOTEXTE,
    NA_IT_MEMOBINAIRE, NA_IT_MEMOTEXTE,    NA_IT_MEMOTEXTE,    NA_IT_I4,          NA_IT_DATETIME,
    NA_IT_TIMELENGHT,  NA_IT_UI1,          NA_IT_BOOLEEN,      NA_IT_IDAUTO4,     NA_IT_UNICODE,
    NA_IT_MEMOUNICODE, NA_IT_DECIMAL,      NA_IT_I4,           NA_IT_BINAIRE,     NA_IT_UUID128,
    NA_IT_UUID256,     NA_IT_UUID128_AUTO, NA_IT_UUID256_AUTO,
};

// A key is firm when it can never be NULL: the runtime says so from version 9 of its item
// descriptions; older descriptions only know that automatic identifiers are never NULL.
bool __bFirmKey(INAItemDescription* pi) {
    if (pi->nGetVersion() > 8) return pi->vbConstraintNullAllowed() == 0;
    const eNA_ITEMTYPE eType = pi->eNAGetItemType();
    return eType == NA_IT_IDAUTO || eType == NA_IT_IDAUTO4;
}

}  // namespace

CNADataSourceDescription::CNADataSourceDescription(CNAConnectionDescription* pclConnection)
    : m_pclConnection(pclConnection) {
    // The description holds its own reference on the connection until the destructor gives it
    // back; a null connection is accepted.
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
}

CNADataSourceDescription::~CNADataSourceDescription() {
    if (m_pclConnection != nullptr) {
        // The connection goes back through the driver as long as there is one; without it, the
        // reference is released directly.
        if (CNADriver::s_pclDriver != nullptr)
            CNADriver::s_pclDriver->nReleaseConnection(m_pclConnection);
        else
            m_pclConnection->nRelease();
        m_pclConnection = nullptr;
    }
    if (m_piBestParseItem != nullptr) {
        // The cached best parse item is held by an external reference, unlike the entries of the
        // arrays, and must be given back with the matching call.
        m_piBestParseItem->nExternalRelease();
        m_piBestParseItem = nullptr;
    }
    // The arrays release their items from last to first; memos, keys, then items.
    while (m_tabMemos.nGetNbElement() > 0) _RemoveAt(m_tabMemos, m_tabMemos.nGetNbElement() - 1);
    while (m_tabKeys.nGetNbElement() > 0) _RemoveAt(m_tabKeys, m_tabKeys.nGetNbElement() - 1);
    while (m_tabItems.nGetNbElement() > 0) _RemoveAt(m_tabItems, m_tabItems.nGetNbElement() - 1);
}

// The pointer is saved before the slot disappears, and the array's reference is released last, so
// the array never holds an item that may already be gone.
void CNADataSourceDescription::_RemoveAt(CNARefArray<CNAItemDescription>& tab, int n) {
    CNAItemDescription* pcl = tab[n];
    tab.Supprime(n, 1);
    tab._Release(pcl);
}

// --- Counts ----------------------------------------------------------------------------------------------

int CNADataSourceDescription::nExternalRelease() {
    // A release at zero changes nothing and returns 0, which keeps the count from wrapping. The
    // object goes when both counts are zero: with one internal and one external reference, this
    // returns 0 but the object lives on until nRelease.
    if (m_nExternalRef == 0) return 0;
    const int nCount = static_cast<int>(--m_nExternalRef);
    if (nCount == 0 && m_nInternalRef == 0) delete this;
    return nCount;
}

int CNADataSourceDescription::nRelease() {
    if (m_nInternalRef == 0) return 0;
    const int nCount = static_cast<int>(--m_nInternalRef);
    // The mirror of the external release: whichever count reaches zero last deletes the object.
    // Nothing may touch a member after this line, which is why the count was copied to a local.
    if (nCount == 0 && m_nExternalRef == 0) delete this;
    return nCount;
}

// --- Runtime interface ------------------------------------------------------------------------------------

INAItemDescription* CNADataSourceDescription::piNAGetItem(const wchar_t* pszName) const {
    // Option 2 leaves the low bit clear, so spaces count in the comparison. The answer carries an
    // external reference.
    return pclNAGetItem(pszName, 2);
}

namespace {

// Adds the external reference the runtime will release; null passes through, so an out-of-range
// position simply gives null.
INAItemDescription* __piAtWithRef(CNAItemDescription* pcl) {
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

}  // namespace

INAItemDescription* CNADataSourceDescription::piNAGetItem(unsigned n) const {
    // A position above the int range turns negative in the cast and is then refused by __pclAt.
    return __piAtWithRef(pclGetItemNoRef(static_cast<int>(n)));
}

INAItemDescription* CNADataSourceDescription::piNAGetKey(unsigned n) const {
    return __piAtWithRef(pclGetKeyNoRef(static_cast<int>(n)));
}

INAItemDescription* CNADataSourceDescription::piNAGetMemo(unsigned n) const {
    return __piAtWithRef(pclGetMemoNoRef(static_cast<int>(n)));
}

const wchar_t* CNADataSourceDescription::pszGetDefaultDatabase() const {
    return m_pclConnection != nullptr ? m_pclConnection->pszGetDefaultDataBase() : nullptr;
}

// --- Positions ------------------------------------------------------------------------------------------

namespace {

CNAItemDescription* __pclAt(const CNARefArray<CNAItemDescription>& tab, int n) {
    // Both ends are checked here, so the position getters may be called with any number.
    if (n < 0 || n >= tab.nGetNbElement()) return nullptr;
    return tab[n];
}

}  // namespace

CNAItemDescription* CNADataSourceDescription::pclGetItemNoRef(int n) const {
    return __pclAt(m_tabItems, n);
}

CNAItemDescription* CNADataSourceDescription::pclGetKeyNoRef(int n) const {
    return __pclAt(m_tabKeys, n);
}

CNAItemDescription* CNADataSourceDescription::pclGetMemoNoRef(int n) const {
    return __pclAt(m_tabMemos, n);
}

// --- Lookups -----------------------------------------------------------------------------------------------

bool CNADataSourceDescription::g_bSameName(const wchar_t* pszA, const wchar_t* pszB, int nOptions) {
    if (pszA == nullptr) pszA = L"";
    if (pszB == nullptr) pszB = L"";
    // Only the low bit of the options is read here. With 0 or 2 the names are compared as they
    // are; with 1 or 3 SansEspace is first applied to copies of both. Option 3 of STR_nCompareW
    // ignores case and accents.
    if ((nOptions & 1) == 0) return STR_nCompareW(pszA, pszB, 3) == 0;
    CTString clA(pszA);
    CTString clB(pszB);
    clA.SansEspace();
    clB.SansEspace();
    return STR_nCompareW(clA.pszGet(), clB.pszGet(), 3) == 0;
}

// A walk in item order that returns the first match without a reference; the pointer is good only
// as long as the description keeps the item.
CNAItemDescription* CNADataSourceDescription::pclNAGetItemNoRef(const wchar_t* pszName, int nOptions) const {
    for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
        CNAItemDescription* pcl = m_tabItems[i];
        if (pcl != nullptr && g_bSameName(pcl->pszGetName(), pszName, nOptions)) return pcl;
    }
    return nullptr;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetItem(const wchar_t* pszName, int nOptions) const {
    CNAItemDescription* pcl = pclNAGetItemNoRef(pszName, nOptions);
    // The caller owns this external reference and must give it back with nExternalRelease, as
    // _bSetKeyType and _bAddItemComponent do.
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetItemByPhysicalIndiceDB(unsigned n) const {
    for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
        CNAItemDescription* pcl = m_tabItems[i];
        // This compares the physical index of the database, which need not be the item's position
        // in the array; hence the search.
        if (pcl != nullptr && pcl->nGetPhysicalIndiceDB() == static_cast<int>(n)) {
            pcl->ExternalAddRef();
            return pcl;
        }
    }
    return nullptr;
}

INAItemDescription* CNADataSourceDescription::piNAGetKey(const wchar_t* pszName) const {
    for (int i = 0; i < m_tabKeys.nGetNbElement(); ++i) {
        CNAItemDescription* pcl = m_tabKeys[i];
        // Keys are looked up with option 1, so SansEspace is applied to the names, while
        // piNAGetItem by name uses option 2 and compares them unchanged.
        if (pcl != nullptr && g_bSameName(pcl->pszGetName(), pszName, 1)) {
            pcl->ExternalAddRef();
            return pcl;
        }
    }
    return nullptr;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetCorrespondingItem(const wchar_t* pszName,
                                                                        CNAError* pclError) {
    CNAItemDescription* pcl = pclNAGetItem(pszName, 2);
    if (pcl == nullptr) {
        // A failed lookup raises an error with the table and column names, unlike pclNAGetItem,
        // which just returns null. Use this one where a missing column is a fault.
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 2, m_pclConnection,
                               m_clDBTableName.pszGet(), pszName, knErrNoSuchColumn, m_clDBTableName.pszGet(),
                               pszName != nullptr ? pszName : L"");
    }
    return pcl;
}

// --- Items and keys -----------------------------------------------------------------------------------

void CNADataSourceDescription::MakeNewName(CTString* pclOut, const wchar_t* pszName, int n) {
    // Appends the number directly: "NAME" and 2 give "NAME2".
    pclOut->Set(pszName);
    pclOut->AddI4(n);
}

// Gives the item a unique name, places it in the item array, then lists it among the keys and
// memos if it belongs there. Each array takes its own reference, so the caller keeps and releases
// its own.
void CNADataSourceDescription::_AddItem(CNAItemDescription* pclItem) {
    if (pclItem == nullptr) return;
    // A nameless item gets a name generated from the sub-item count, which UpdateRecordSize
    // recomputes. The result still goes through the duplicate test below.
    if (pclItem->pszGetName()[0] == 0) {
        CTString clName;
        CNADriver::g_GenerateItemName(&clName, m_nSubItemCount);
        pclItem->bSetName(clName.pszGet());
    }
    if (pclNAGetItemNoRef(pclItem->pszGetName(), 2) != nullptr) {
        // Candidates are made from the item's own name: the first one that no item bears is taken.
        const CTString clBase(pclItem->pszGetName());
        CTString clCandidate;
        // Numbering starts at 2, so repeated columns called NAME become NAME, NAME2, NAME3. The
        // bound stops the loop before ++n could overflow.
        for (int n = 2;; ++n) {
            MakeNewName(&clCandidate, clBase.pszGet(), n);
            if (pclNAGetItemNoRef(clCandidate.pszGet(), 2) == nullptr || n == INT_MAX - 1) break;
        }
        pclItem->bSetName(clCandidate.pszGet());
    }

    const int nPhysical = pclItem->nGetPhysicalIndice();
    // Physical index 0 in a non-empty list means insertion at the front; other indices mean
    // appending, whatever their value.
    if (nPhysical == 0 && m_tabItems.nGetNbElement() > 0) {
        m_tabItems._AddRef(pclItem);
        // The reference is taken before the insertion and given back if the array refuses. The
        // return then skips the key and memo lists, so they do not gain an item the main array
        // lacks.
        if (!m_tabItems.Insere(&pclItem, 0)) {
            m_tabItems._Release(pclItem);
            return;
        }
        // The front insertion moved the others by one, so they are renumbered from 1; the new item
        // already has 0.
        for (int i = 1; i < m_tabItems.nGetNbElement(); ++i) m_tabItems[i]->SetPhysicalIndice(i);
    } else {
        // -1 asks for the next free place. It is read before the item is appended, so the count
        // equals its future position: with three items it gets 3.
        if (nPhysical == -1) pclItem->SetPhysicalIndice(m_tabItems.nGetNbElement());
        m_tabItems._AddRef(pclItem);
        if (!m_tabItems.Ajoute(&pclItem)) {
            m_tabItems._Release(pclItem);
            return;
        }
    }
    if (pclItem->bIsKey()) _AddKey(pclItem);
    if (pclItem->bMemo()) {
        m_tabMemos._AddRef(pclItem);
        if (!m_tabMemos.Ajoute(&pclItem)) m_tabMemos._Release(pclItem);
    }
}

// Places keys by the same rule as items: rank 0 goes in front of existing keys, -1 takes the next
// rank, and other ranks are kept while the key is appended.
void CNADataSourceDescription::_AddKey(CNAItemDescription* pclItem) {
    const int nKey = pclItem->nGetKeyIndice();
    if (nKey == 0 && m_tabKeys.nGetNbElement() > 0) {
        m_tabKeys._AddRef(pclItem);
        if (!m_tabKeys.Insere(&pclItem, 0)) {
            m_tabKeys._Release(pclItem);
            return;
        }
        // After a front insertion the old keys move up one rank, so ranks 0 and 1 become 1 and 2.
        for (int i = 1; i < m_tabKeys.nGetNbElement(); ++i) m_tabKeys[i]->bSetKeyIndice(i);
        return;
    }
    if (nKey == -1) pclItem->bSetKeyIndice(m_tabKeys.nGetNbElement());
    m_tabKeys._AddRef(pclItem);
    if (!m_tabKeys.Ajoute(&pclItem)) m_tabKeys._Release(pclItem);
}

void CNADataSourceDescription::_RemoveKey(CNAItemDescription* pclItem) {
    // Walking from the end means a removal shifts only slots that have already been visited.
    for (int i = m_tabKeys.nGetNbElement() - 1; i >= 0; --i) {
        if (m_tabKeys[i] == pclItem) _RemoveAt(m_tabKeys, i);
    }
    // The ranks are rebuilt from 0 to close the gap: after key 1 of 0, 1, 2 leaves, the old key 2
    // becomes 1.
    for (int i = 0; i < m_tabKeys.nGetNbElement(); ++i) m_tabKeys[i]->bSetKeyIndice(i);
}

void CNADataSourceDescription::_RemoveMemo(CNAItemDescription* pclItem) {
    // Backwards for the same reason as in _RemoveKey. Memos have no rank, so nothing is
    // renumbered.
    for (int i = m_tabMemos.nGetNbElement() - 1; i >= 0; --i) {
        if (m_tabMemos[i] == pclItem) _RemoveAt(m_tabMemos, i);
    }
}

int CNADataSourceDescription::bAddItem(const wchar_t* pszName, const wchar_t* pszSourceName,
                                       const wchar_t* pszNameInSource, unsigned nDimension, unsigned nSize,
                                       eNA_ITEMTYPE eType, int nIndex, int nKeyIndex,
                                       unsigned short wKeyFlags, int nIntegerPart, int nDecimalPart,
                                       CNAError* pclError) {
    CNAItemDescription* pclItem = _pclAllocItem(pclError);
    if (pclItem == nullptr) return 0;
    // This temporary reference carries the item through bInit and _AddItem. Once it is released,
    // the item lives by the references of the arrays, or ends if they refused it.
    pclItem->AddRef();
    // -1 is turned into the current count before bInit, so the item starts with the position it
    // will have when appended.
    if (nIndex == -1) nIndex = nGetNumItems();
    const int bResult = pclItem->bInit(pszName, pszSourceName, pszNameInSource, nDimension, nSize, eType,
                                       static_cast<unsigned>(nIndex), nKeyIndex, wKeyFlags, nIntegerPart,
                                       nDecimalPart, nullptr, nullptr);
    _AddItem(pclItem);
    pclItem->nRelease();
    return bResult;
}

CNAItemDescription* CNADataSourceDescription::_pclAllocItem(CNAError* pclError) {
    CNAItemDescription* pclItem =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
    // A missing driver and a failed allocation are reported alike, as lack of memory.
    if (pclItem == nullptr && pclError != nullptr) pclError->_pclGetLastXError()->SetErrorNoMemory();
    return pclItem;
}

int CNADataSourceDescription::_bSetKeyType(CNAItemDescription* pclItem, unsigned short wKind) {
    // A primary key keeps its kind: a later unique or plain index on the same column must not
    // replace it. Null also counts as nothing to do and answers 1.
    if (pclItem == nullptr || pclItem->bPrimary()) return 1;
    // An item that already has a rank is already a key, so only its kind changes; adding it again
    // would list it twice.
    if (pclItem->nGetKeyIndice() >= 0) {
        pclItem->bSetKey(pclItem->nGetKeyIndice(), wKind);
        return 1;
    }
    // The rank is the count before the item is appended, which is the slot it then takes.
    pclItem->bSetKey(m_tabKeys.nGetNbElement(), wKind);
    m_tabKeys._AddRef(pclItem);
    if (!m_tabKeys.Ajoute(&pclItem)) m_tabKeys._Release(pclItem);
    return 1;
}

int CNADataSourceDescription::_bSetKeyType(int nIndex, unsigned short wKind) {
    CNAItemDescription* pclItem = pclGetItemNoRef(nIndex);
    // Tested here because the overload taking a pointer answers 1 for null, which would hide a bad
    // position.
    if (pclItem == nullptr) return 0;
    return _bSetKeyType(pclItem, wKind);
}

int CNADataSourceDescription::_bSetKeyType(const wchar_t* pszName, unsigned short wKind, CNAError* pclError) {
    CNAItemDescription* pclItem = pclNAGetCorrespondingItem(pszName, pclError);
    if (pclItem == nullptr) return 0;
    const int bResult = _bSetKeyType(pclItem, wKind);
    // The lookup gave an external reference; the key array has taken its own, so this one can go.
    pclItem->nExternalRelease();
    return bResult;
}

int CNADataSourceDescription::_bAddItemComponent(CNAItemDescription* pclComposite, int nIndex) {
    CNAItemDescription* pclItem = pclGetItemNoRef(nIndex);
    // Both the composite and the component must exist; a position outside the item list gives null
    // and so 0.
    if (pclComposite == nullptr || pclItem == nullptr) return 0;
    return pclComposite->bAddComponent(pclItem);
}

int CNADataSourceDescription::_bAddItemComponent(CNAItemDescription* pclComposite, const wchar_t* pszName,
                                                 CNAError* pclError) {
    // The name is looked up before the composite is checked, so an unknown name raises its error
    // even when the composite is null.
    CNAItemDescription* pclItem = pclNAGetCorrespondingItem(pszName, pclError);
    if (pclItem == nullptr) return 0;
    const int bResult = pclComposite != nullptr ? pclComposite->bAddComponent(pclItem) : 0;
    pclItem->nExternalRelease();
    return bResult;
}

// Recomputes the layout from scratch by laying the items end to end in array order, so it can be
// called again after any change.
void CNADataSourceDescription::UpdateRecordSize() {
    m_nDiskRecordSize = 0;
    m_nMemoryRecordSize = 0;
    m_nSubItemCount = 0;
    int nOffset = 0;
    for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
        CNAItemDescription* pcl = m_tabItems[i];
        if (pcl == nullptr) continue;
        const int nTotal = pcl->nGetTotalSize();
        pcl->SetOffset(nOffset);
        nOffset += nTotal;
        // The base is the number of sub-items before this item: dimensions 1, 3, 1 give bases 0,
        // 1, 4 and a total of 5.
        pcl->SetSubItemBase(m_nSubItemCount);
        m_nSubItemCount += pcl->nGetDimension();
        m_nMemoryRecordSize += nTotal;
        // A composed key takes room in memory but not on disk. Items of 4 and 10 bytes followed by
        // a composed key of 14 get offsets 0, 4 and 14, a memory size of 28 and a disk size of 14.
        if (!pcl->bIsComposedKey()) m_nDiskRecordSize += nTotal;
    }
}

// --- Best parse item -----------------------------------------------------------------------------------

void CNADataSourceDescription::_SetBestParseItem(INAItemDescription* piItem) {
    // Without this test, setting the same item again would release it before taking the new
    // reference, and that release could be the last.
    if (piItem == m_piBestParseItem) return;
    if (m_piBestParseItem != nullptr) m_piBestParseItem->nExternalRelease();
    m_piBestParseItem = piItem;
    if (m_piBestParseItem != nullptr) m_piBestParseItem->ExternalAddRef();
}

void CNADataSourceDescription::_SetBestParseItem(const wchar_t* pszName) {
    // A name that matches nothing passes null and so empties the cache; the next
    // piGetBestParseItemDesc then computes a choice again.
    _SetBestParseItem(pclNAGetItemNoRef(pszName, 2));
}

INAItemDescription* CNADataSourceDescription::piGetBestParseItemDesc() {
    // Computed on first use and kept. The reference that comes with the computed item stays with
    // the cache, so a second one is added below for the caller.
    if (m_piBestParseItem == nullptr) m_piBestParseItem = _piComputeBestParseItem();
    if (m_piBestParseItem == nullptr) return nullptr;
    m_piBestParseItem->ExternalAddRef();
    return m_piBestParseItem;
}

// The answer carries one runtime reference (the cache's).
INAItemDescription* CNADataSourceDescription::_piComputeBestParseItem() const {
    // Picks the item best suited to walk the rows: the primary key, else a unique key, preferably
    // one that cannot be NULL, else the first key. Without keys it is the first item that is not a
    // memo.
    const int nItems = nGetNumItems();
    if (nItems == 0) return nullptr;
    const int nKeys = nGetNumKeys();
    if (nKeys == 0) {
        for (int i = 0; i < nItems; ++i) {
            CNAItemDescription* pcl = m_tabItems[i];
            if (pcl != nullptr && !pcl->bMemo()) return __piAtWithRef(pcl);
        }
        // All the items are memos, so the first one has to do.
        return __piAtWithRef(m_tabItems[0]);
    }
    INAItemDescription* piCandidate = nullptr;
    for (int i = 0; i < nKeys; ++i) {
        // Each key arrives with an external reference, so a key that is not chosen must be
        // released on its way out of the loop.
        INAItemDescription* piKey = piNAGetKey(static_cast<unsigned>(i));
        if (piKey == nullptr) continue;
        // A primary key ends the search at once; a candidate held until then is released first.
        if (piKey->bPrimary()) {
            if (piCandidate != nullptr) piCandidate->nExternalRelease();
            return piKey;
        }
        // The first unique key becomes the candidate, and only a firm one may replace a candidate
        // that is not firm. With nullable A, then firm B, then firm C, the answer is B.
        if (piKey->bUnique() && (piCandidate == nullptr || (__bFirmKey(piKey) && !__bFirmKey(piCandidate)))) {
            if (piCandidate != nullptr) piCandidate->nExternalRelease();
            piCandidate = piKey;
        } else {
            piKey->nExternalRelease();
        }
    }
    if (piCandidate != nullptr) return piCandidate;
    // The u suffix matters: a plain 0 converts equally well to a name pointer and to unsigned, so
    // the call would be ambiguous.
    return piNAGetKey(0u);
}

// --- Compatibility, naming and clone ---------------------------------------------------------------------

int CNADataSourceDescription::bAreDescriptionCompatible(INADataSourceDescription* piHost,
                                                        CNAError* pclError) {
    // Nothing to compare with counts as compatible.
    if (piHost == nullptr) return 1;
    const int nItems = piHost->nGetNumItems();
    for (int i = 0; i < nItems; ++i) {
        INAItemDescription* piItem = piHost->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        // The test runs one way: each host item must exist here, with names compared through
        // option 3, while extra items here are accepted. Composed keys need no counterpart.
        const bool bFound = pclNAGetItemNoRef(piItem->pszGetName(), 3) != nullptr || piItem->bIsComposedKey();
        if (!bFound) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 1, m_pclConnection,
                                   m_clLogicalName.pszGet(), nullptr, knErrNotCompatible,
                                   m_clLogicalName.pszGet(), piItem->pszGetName());
            // Released only after the error is raised, as the message uses the item's name.
            piItem->nExternalRelease();
            return 0;
        }
        piItem->nExternalRelease();
    }
    return 1;
}

// Copies the names, items, unique indexes and flags into a new description made by the driver. No
// reference is taken on the result here; null means there is no driver or the allocation failed.
CNADataSourceDescription* CNADataSourceDescription::pclGetCloneDataSourceDescription(
    CNAItemDescription::eCLONEDESC eMode, CNAError* pclError) {
    if (CNADriver::s_pclDriver == nullptr) return nullptr;
    CNADataSourceDescription* pclClone =
        CNADriver::s_pclDriver->pclAllocDataSourceDescription(m_pclConnection);
    if (pclClone == nullptr) return nullptr;
    pclClone->m_clLogicalName = m_clLogicalName;
    pclClone->m_clDBTableName = m_clDBTableName;
    pclClone->m_clExtendedInfo = m_clExtendedInfo;
    pclClone->m_clType = m_clType;
    pclClone->m_clOwner = m_clOwner;
    pclClone->m_nDiskRecordSize = m_nDiskRecordSize;
    pclClone->m_nMemoryRecordSize = m_nMemoryRecordSize;
    pclClone->m_nSubItemCount = m_nSubItemCount;
    for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
        CNAItemDescription* pclItem = m_tabItems[i];
        if (pclItem == nullptr) continue;
        // An item whose copy cannot be made is left out; the rest of the copy goes on.
        CNAItemDescription* pclCopy = pclItem->pclGetCloneItemDescription(pclClone, eMode, pclError);
        if (pclCopy == nullptr) continue;
        pclCopy->AddRef();
        pclClone->_AddItem(pclCopy);
        // The clone's arrays hold the copy from now on; this gives back only the local reference.
        pclCopy->nRelease();
    }
    if (nGetNumItems() > 0) {
        INAItemDescription* piBest = piGetBestParseItemDesc();
        if (piBest != nullptr) {
            // The lookup returns an external reference that the clone's cache takes over as it is;
            // _SetBestParseItem would add a second one that nobody releases. If that item's copy
            // was left out, the lookup raises its error and the cache stays empty.
            pclClone->_SetBestParseItemRef(
                pclClone->pclNAGetCorrespondingItem(piBest->pszGetName(), pclError));
            piBest->nExternalRelease();
        }
    }
    pclClone->m_tabUniqueIndexes = m_tabUniqueIndexes;
    pclClone->m_bRowsHaveServerPlace = m_bRowsHaveServerPlace;
    pclClone->m_bKeysCoverEveryRow = m_bKeysCoverEveryRow;
    pclClone->m_bPartitioned = m_bPartitioned;
    pclClone->m_bRowsFromSeveralTables = m_bRowsFromSeveralTables;
    pclClone->m_byWritesTakenByRules = m_byWritesTakenByRules;
    pclClone->m_bDeletesMeetRules = m_bDeletesMeetRules;
    pclClone->m_bUpdatesMeetRules = m_bUpdatesMeetRules;
    pclClone->m_bOwnRowsCheckable = m_bOwnRowsCheckable;
    pclClone->m_byRowsChangedOnWrite = m_byRowsChangedOnWrite;
    // Runs after the items are in place, replacing the sizes and the sub-item count copied above
    // with those of the items really present, and setting the offsets.
    pclClone->UpdateRecordSize();
    return pclClone;
}

void CNADataSourceDescription::_AddUniqueIndex(const wchar_t* pszName, std::vector<CTString> tabItems,
                                               bool bWhole) {
    // An index without a name or without columns is ignored, since it could never be found or used
    // by ptabGetUniqueIndexItems.
    if (pszName == nullptr || *pszName == 0 || tabItems.empty()) return;
    m_tabUniqueIndexes.push_back({CTString(pszName), std::move(tabItems), bWhole});
}

const std::vector<CTString>* CNADataSourceDescription::ptabGetUniqueIndexItems(const wchar_t* pszName) const {
    if (pszName == nullptr || *pszName == 0) return nullptr;
    // Index names are compared exactly, including case, unlike item names. The returned pointer
    // leads into m_tabUniqueIndexes, so adding another index may invalidate it.
    for (const STUniqueIndex& st : m_tabUniqueIndexes)
        if (wcscmp(st.clName.pszGet(), pszName) == 0) return &st.tabItems;
    return nullptr;
}

// The cache takes the reference the caller hands over.
void CNADataSourceDescription::_SetBestParseItemRef(INAItemDescription* piItem) {
    // Takes no reference of its own, so the caller must not release the item afterwards. Null
    // empties the cache.
    if (m_piBestParseItem != nullptr) m_piBestParseItem->nExternalRelease();
    m_piBestParseItem = piItem;
}

eNA_ITEMTYPE CNADataSourceDescription::g_eGetNAItemType(eKQTYPES eType) {
    const auto n = static_cast<unsigned>(eType);
    // The cast to unsigned makes a negative code large, so this one test covers both ends of the
    // table. Codes from 48 up are treated as memo text.
    if (n >= sizeof kabyKQToNA) return NA_IT_MEMOTEXTE;
    return static_cast<eNA_ITEMTYPE>(kabyKQToNA[n]);
}

// --- From the database and from statements ----------------------------------------------------------------

int CNADataSourceDescription::bInitDataSourceDescriptionFromDB(const wchar_t* pszName, int nOptions,
                                                               CNAError* pclError) {
    m_clLogicalName = pszName;
    m_clDBTableName = pszName;
    return _bGetDataSourceInfo(nOptions, pclError);
}

int CNADataSourceDescription::_bGetDataSourceInfo(int nOptions, CNAError* pclError) {
    // Items come first because keys are items of the list; if they cannot be read, the indexes are
    // not asked for.
    if (!_bImportItems(nOptions, pclError)) return 0;
    return _bImportIndex(pclError);
}

int CNADataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>*, CNAError*) {
    // With this answer _bReadItems stops before any query is executed, so reading from a server
    // needs an override that builds the query and returns non-zero.
    return 0;
}

int CNADataSourceDescription::_bInitItemFromQueryShowColumns(CNAStatementSQL*, int, CNAError*) {
    return 0;
}

int CNADataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>*, CNAError*) {
    // As for the columns: 0 makes _bImportIndex fail before a query is sent.
    return 0;
}

int CNADataSourceDescription::_bInitKeysFromQueryShowIndex(CNAStatementSQL*, CNAError*) {
    return 0;
}

int CNADataSourceDescription::_bReadItems(int nOptions, CNAError* pclError) {
    CNADriverSQL* pclDriverSQL =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclGetDriverSQL(pclError) : nullptr;
    if (pclDriverSQL == nullptr) return 0;
    CXYStringConcat<wchar_t> clQuery(1024);
    // Reset before each read, so that _bImportItems does not judge an empty list by the result of
    // an earlier read.
    m_bFoundWithoutColumns = false;
    if (!_bGetQueryShowColumns(&clQuery, pclError)) return 0;
    CNAStatementSQL* pclStatement = nullptr;
    if (!pclDriverSQL->bExecute(pclError, &pclStatement, m_pclConnection, clQuery.pszGet(), nullptr, 0))
        return 0;
    // A successful execution without a statement leaves nothing to read and counts as success with
    // no items; _bImportItems then decides whether that is an error.
    if (pclStatement == nullptr) return 1;
    const int bRead = _bInitItemFromQueryShowColumns(pclStatement, nOptions, pclError);
    // Released whether or not the rows could be read, as the result was saved first.
    pclStatement->nRelease();
    return bRead;
}

// Reads the columns alone: no indexes, and no error when the list stays empty, which is the
// difference from bInitDataSourceDescriptionFromDB.
int CNADataSourceDescription::bReadItemsFromDB(const wchar_t* pszName, CNAError* pclError) {
    m_clLogicalName = pszName;
    m_clDBTableName = pszName;
    return _bReadItems(0, pclError);
}

int CNADataSourceDescription::_bImportItems(int nOptions, CNAError* pclError) {
    if (!_bReadItems(nOptions, pclError)) return 0;
    // An empty list is taken as an unknown table unless the read itself noted that the table
    // exists without columns.
    if (nGetNumItems() == 0 && !m_bFoundWithoutColumns) {
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 3, m_pclConnection,
                               m_clLogicalName.pszGet(), nullptr, knErrNoSuchFile, m_clLogicalName.pszGet());
        return 0;
    }
    return 1;
}

int CNADataSourceDescription::_bImportIndex(CNAError* pclError) {
    CNADriverSQL* pclDriverSQL =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclGetDriverSQL(pclError) : nullptr;
    if (pclDriverSQL == nullptr) return 0;
    CXYStringConcat<wchar_t> clQuery(1024);
    if (!_bGetQueryShowIndex(&clQuery, pclError)) return 0;
    CNAStatementSQL* pclStatement = nullptr;
    if (!pclDriverSQL->bExecute(pclError, &pclStatement, m_pclConnection, clQuery.pszGet(), nullptr, 0))
        return 0;
    // Success without a statement means no index rows, so the description simply has no keys from
    // here.
    if (pclStatement == nullptr) return 1;
    const int bResult = _bInitKeysFromQueryShowIndex(pclStatement, pclError);
    pclStatement->nRelease();
    return bResult;
}

// Builds one item per column of the statement. If a column fails, the loop stops with 0, but the
// items made so far stay and their layout is still computed.
int CNADataSourceDescription::bInitDataSourceDescriptionFromStatement(CNAStatementSQL* pclStatement,
                                                                      CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    // A name set beforehand is kept; only an unnamed description gets a generated one.
    if (m_clLogicalName.pszGet()[0] == 0) {
        // The statement's address names its result uniquely among the live statements.
        CTString clName;
        clName.AddI8(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pclStatement)));
        m_clLogicalName = clName;
        m_clDBTableName = clName;
    }
    int bResult = 1;
    int nKeys = 0;
    const int nColumns = pclStatement->nGetColumnNbr();
    for (int i = 0; i < nColumns; ++i) {
        CNAColumnSQL* pclColumn = pclStatement->pclGetNAColumnSQL(i, pclError);
        if (pclColumn == nullptr) {
            bResult = 0;
            break;
        }
        const wchar_t* pszSource = pclColumn->m_clTableName.pszGet();
        // A column without a table, such as a computed one, is attributed to this description's
        // own physical name.
        if (pszSource[0] == 0) pszSource = pszGetPhysicalName();
        const wchar_t* pszNameInSource = pclColumn->m_clText13.pszGet();
        if (pszNameInSource[0] == 0) pszNameInSource = pclColumn->m_clName.pszGet();
        const auto wKeyFlags = static_cast<unsigned short>(pclColumn->m_nValue11);
        // Key ranks count key columns only: flags that are non-zero, zero, non-zero give ranks 0,
        // -1 and 1.
        const int nKeyIndex = wKeyFlags != 0 ? nKeys++ : -1;

        auto* pclItem = new CNAItemDescription;
        pclItem->AddRef();
        if (!pclItem->bInit(pclColumn->m_clName.pszGet(), pszSource, pszNameInSource, 1, pclColumn->m_nSize,
                            pclColumn->m_eItemType, static_cast<unsigned>(i), nKeyIndex, wKeyFlags,
                            pclColumn->m_nIntegerDigits, pclColumn->m_nDecimalDigits, nullptr, nullptr)) {
            // This is the only reference at this point, so releasing it ends the item that could
            // not be set up.
            pclItem->nRelease();
            bResult = 0;
            break;
        }
        pclItem->SetDBType(pclColumn->m_clText2.pszGet());
        pclItem->SetDBTypeCode(pclColumn->m_nServerType);
        // Without a connection the flag is false, and the server value below keeps its initial
        // state.
        pclItem->SetServerTextAsBytes(
            m_pclConnection != nullptr &&
            m_pclConnection->bDBTypeServerTextAsBytes(static_cast<int>(pclColumn->m_nServerType)));
        if (m_pclConnection != nullptr)
            pclItem->SetServerValue(
                m_pclConnection->eDBTypeServerValue(static_cast<int>(pclColumn->m_nServerType)));
        _AddItem(pclItem);
        pclItem->nRelease();
    }
    UpdateRecordSize();
    return bResult;
}
