// Completing a query's description from the runtime's parse of the query: the output items give
// the items that the statement did not describe, and the runtime's own item descriptions complete
// the types, keys and captions.
#include "driver/data_source_description.h"

#include <cwchar>
#include <vector>

#include "driver/driver.h"
#include "interfaces/sql_parser.h"
#include "sql/sql_parser_info.h"
#include "statement/item_type.h"

namespace {

// Key flags of an item made from the runtime's description: a query over several tables cannot
// promise that a key of one of them stays unique in the result.
unsigned short __wKeyFlagsFrom(INAItemDescription* piDesc, int bOneTable) {
    unsigned short wFlags = 0;
    const bool bPrimary = piDesc->bPrimary() != 0;
    const bool bUnique = piDesc->bUnique() != 0;
    // A key that is both primary and unique gets 0xC000 from one table, which joins the 0x8000 of
    // a primary key and the 0x4000 of a unique one. Over several tables the two unique cases fall
    // to 0x2000, and a key that is primary alone gives 0.
    if (bPrimary && bUnique)
        wFlags = bOneTable ? 0xC000 : 0x2000;
    else if (bPrimary)
        wFlags = bOneTable ? 0x8000 : 0;
    else if (bUnique)
        wFlags = bOneTable ? 0x4000 : 0x2000;
    // From here on bOneTable no longer counts: duplicates, composition, direction and the
    // comparison options are added in the same way for one table or several.
    if (piDesc->bDuplicates()) wFlags |= CNAItemDescription::KEY_DUPLICATES;
    if (piDesc->bIsComposedKey()) wFlags |= CNAItemDescription::KEY_COMPOSED;
    if (piDesc->bGetAscendant(-1)) wFlags |= CNAItemDescription::KEY_ASCENDING;
    if (piDesc->bGetDescendant(-1)) wFlags |= CNAItemDescription::KEY_DESCENDING;
    if (piDesc->bGetIgnoreCase(-1)) wFlags |= CNAItemDescription::KEY_IGNORECASE;
    if (piDesc->bGetIgnorePunctuation(-1)) wFlags |= CNAItemDescription::KEY_IGNOREPUNCTUATION;
    if (piDesc->bGetIgnoreAccent(-1)) wFlags |= CNAItemDescription::KEY_IGNOREACCENT;
    return wFlags;
}

// An item the query computes has no column of a table behind it: no write can give it a value.
void __SetExpression(CNAItemDescription* pclItem, int nExpression) {
    // The flag is written even when it is 0, so an earlier value does not survive. The right to
    // update is taken away here but not given back when the flag returns to 0.
    pclItem->SetExpressionFlag(nExpression);
    if (nExpression != 0) pclItem->SetUpdatable(0);
}

}  // namespace

// Works in two passes over the parse: the output items complete or add the description's items,
// then the ORDER BY items give the sort directions. A missing parse, or one without a SELECT,
// counts as success and leaves the description as it is.
int CNADataSourceDescription::bCompleteDescription(CSQLParserInfo* pclParser, CNAError* pclError) {
    if (pclParser == nullptr || pclParser->piGetInfoNoRef() == nullptr ||
        pclParser->piGetInfoNoRef()->piGetSelect() == nullptr)
        return 1;
    // A count of 0 is taken as one table too, so keys lose their full flags from the second table
    // on.
    const int bOneTable = pclParser->nGetFichierFromNbr() < 2 ? 1 : 0;

    int bResult = 1;
    int i = 0;
    // The counter i moves with the output items. With two described items and four output items, i
    // = 0 and 1 complete what exists, and i = 2 and 3 add items. A composed key that is skipped
    // leaves the item count behind i, so the items after it still count as new.
    for (IInfoRubrique* piInfo = pclParser->piEnumRubriqueOUT(1); piInfo != nullptr;
         piInfo = pclParser->piEnumRubriqueOUT(0), ++i) {
        bResult = _bCompleteItemDescription(piInfo, bOneTable, pclParser, i, pclError);
        if (!bResult) break;
    }

    // The best parse item is the first ORDER BY entry that leads to an item of the description. If
    // the first entry has none, bFirst stays true and the next entry takes its place.
    bool bFirst = true;
    for (IInfoOrderBy* piOrder = pclParser->piEnumRubriqueClauseOrder(1); piOrder != nullptr;
         piOrder = pclParser->piEnumRubriqueClauseOrder(0)) {
        CNAItemDescription* pclItem = pclGetItemNoRef(piOrder->nGetIndiceRubrique());
        if (pclItem == nullptr) continue;
        if (bFirst) _SetBestParseItem(pclItem);
        bFirst = false;
        pclItem->SetSensTri(piOrder->eGetSensTri());
    }
    // Comes after the last item is completed or added. It also runs after a failure, because the
    // first loop breaks out instead of returning.
    UpdateRecordSize();
    return bResult;
}

int CNADataSourceDescription::_bCompleteItemDescription(IInfoRubrique* piInfo, int bOneTable,
                                                        CSQLParserInfo* pclParser, int i,
                                                        CNAError* pclError) {
    // Chooses between completing item i and adding a new one. An item computed by the query skips
    // the lookup of a runtime description, since no table column stands behind it.
    const bool bKnown = i < nGetNumItems();
    if (piInfo->nGetExpression() != 0) {
        // The cast is needed: two overloads with five parameters differ in the last pointer alone,
        // and a bare nullptr would be ambiguous between them.
        if (bKnown)
            return _bCompleteItemDescription(piInfo, bOneTable, pclParser, i,
                                             static_cast<INAItemDescription*>(nullptr));
        return _bAjouteItemDescription(piInfo, pclError);
    }
    INAItemDescription* piDesc = pclParser->piGetItemDescription(piInfo);
    int bResult;
    // The order of the tests matters. A known item is completed even without a runtime
    // description, null is sorted out before bIsComposedKey is called on it, and a composed key
    // that was not described adds no item but still counts as success.
    if (bKnown)
        bResult = _bCompleteItemDescription(piInfo, bOneTable, pclParser, i, piDesc);
    else if (piDesc == nullptr)
        bResult = _bAjouteItemDescription(piInfo, pclError);
    else if (piDesc->bIsComposedKey())
        bResult = 1;
    else
        bResult = _bAjouteItemDescription(piDesc, piInfo, pclParser, bOneTable, pclError);
    // Gives back the reference from piGetItemDescription, once the completed or added item has
    // taken what it needs from the description.
    if (piDesc != nullptr) piDesc->nExternalRelease();
    return bResult;
}

int CNADataSourceDescription::_bCompleteItemDescription(IInfoRubrique* piInfo, int bOneTable,
                                                        CSQLParserInfo* pclParser, int i,
                                                        INAItemDescription* piDesc) {
    CNAItemDescription* pclItem = pclGetItemNoRef(i);
    if (pclItem == nullptr) return 0;
    // Key and memo states are noted before the completion, which may change both. The comparison
    // afterwards tells whether the item has to enter or leave m_tabKeys and m_tabMemos.
    const bool bWasKey = pclItem->bIsKey() != 0;
    const bool bWasMemo = pclItem->bMemo() != 0;
    const int nExpression = piInfo->nGetExpression();
    __SetExpression(pclItem, nExpression);

    int bResult = 1;
    // A runtime description comes first; without one, expression flag 1 is completed from the
    // output item. In the remaining cases nothing is filled in and the result stays 1. The key
    // count passed along is the position a new key would take, for instance 2 when there are two
    // keys.
    if (piDesc != nullptr)
        bResult = pclItem->bCompleteDescription(piDesc, bOneTable, static_cast<unsigned>(nGetNumKeys()));
    else if (nExpression == 1)
        bResult = pclItem->bCompleteDescriptionCalcul(piInfo);

    const bool bIsKey = pclItem->bIsKey() != 0;
    // The list holds its own reference on the item. It is taken before the insertion and given
    // back if the insertion fails, so the count stays right either way. This runs even when the
    // completion failed, which keeps the list in step with the item's state.
    if (bIsKey && !bWasKey) {
        m_tabKeys._AddRef(pclItem);
        if (!m_tabKeys.Ajoute(&pclItem)) m_tabKeys._Release(pclItem);
    } else if (!bIsKey && bWasKey) {
        _RemoveKey(pclItem);
    }
    const bool bIsMemo = pclItem->bMemo() != 0;
    if (bIsMemo && !bWasMemo) {
        m_tabMemos._AddRef(pclItem);
        if (!m_tabMemos.Ajoute(&pclItem)) m_tabMemos._Release(pclItem);
    } else if (!bIsMemo && bWasMemo) {
        _RemoveMemo(pclItem);
    }
    // Calls the overload with three parameters, which settles the names of the source column and
    // table.
    if (bResult) _bCompleteItemDescription(pclItem, piInfo, pclParser);
    return bResult;
}

int CNADataSourceDescription::_bCompleteItemDescription(CNAItemDescription* pclItem, IInfoRubrique* piInfo,
                                                        CSQLParserInfo* pclParser) {
    const int nExpression = piInfo->nGetExpression();
    // Already done on the path that completes an item, but an item added from a runtime
    // description gets its expression flag here.
    __SetExpression(pclItem, nExpression);
    if (nExpression != 0) return 1;
    // An item the query renames (`id AS k`) stays its table's column to the server: the browse's
    // conditions and the writes name that column, never the query's name for it.
    const wchar_t* pszColumn = piInfo->pszGetNomOrigine();
    const wchar_t* pszInSource = pclItem->pszGetNameInSource();
    // A source name that is already set wins. Otherwise column id shown as k stores id, while
    // column id shown as id stores nothing, because both names agree.
    if ((pszInSource == nullptr || pszInSource[0] == 0) && pszColumn != nullptr && pszColumn[0] != 0 &&
        !g_bSameName(pszColumn, pclItem->pszGetName(), 0))
        pclItem->SetNameInSource(pszColumn);
    const wchar_t* pszSource = piInfo->pszGetNomTable();
    const wchar_t* pszLogical = piInfo->pszGetNomTableLogique();
    // When the parse gives two different names for the table, the first one is used at once as the
    // physical name. When they agree, the parser is asked for a physical name, and after that for
    // the table's description.
    if (!g_bSameName(pszSource, pszLogical, 0)) {
        pclItem->SetSourcePhysicalName(pszSource);
        return 1;
    }
    const wchar_t* pszPhysical = pclParser->pszGetPhysicalName(pszLogical);
    if (pszPhysical != nullptr) {
        pclItem->SetSourcePhysicalName(pszPhysical);
        return 1;
    }
    INADataSourceDescription* piSource = pclParser->piGetNADataSourceDescription(pszSource);
    if (piSource != nullptr) {
        pclItem->SetSourcePhysicalName(piSource->pszGetDBTableName());
        // The name belongs to piSource, so it is handed to the item before this reference goes. If
        // no step finds a name, the item keeps the one it had and the method still returns 1.
        piSource->nExternalRelease();
    }
    return 1;
}

int CNADataSourceDescription::_bAjouteItemDescription(IInfoRubrique* piInfo, CNAError* pclError) {
    CNAItemDescription* pclItem = _pclAllocItem(pclError);
    if (pclItem == nullptr) return 0;
    // This local reference keeps the new item alive through its setup. Releasing it at the end
    // leaves the item to the description if it was added, and lets it go if bInit failed.
    pclItem->AddRef();
    const int bResult =
        pclItem->bInit(piInfo->pszGetNom(), nullptr, nullptr, 1, static_cast<unsigned>(piInfo->nGetTaille()),
                       g_eGetNAItemType(piInfo->nGetTypeKQ()), static_cast<unsigned>(nGetNumItems()), -1, 0,
                       0, 0, nullptr, nullptr);
    if (bResult) _AddItem(pclItem);
    __SetExpression(pclItem, piInfo->nGetExpression());
    pclItem->nRelease();
    return bResult;
}

int CNADataSourceDescription::_bAjouteItemDescription(INAItemDescription* piDesc, IInfoRubrique* piInfo,
                                                      CSQLParserInfo* pclParser, int bOneTable,
                                                      CNAError* pclError) {
    CNAItemDescription* pclItem = _pclAllocItem(pclError);
    if (pclItem == nullptr) return 0;
    pclItem->AddRef();
    // An item that is no key keeps index -1 and no flags. A key takes the next free position, so
    // the first one gets 0 and the third one 2.
    unsigned short wFlags = 0;
    int nKeyIndex = -1;
    if (piDesc->bIsKey()) {
        wFlags = __wKeyFlagsFrom(piDesc, bOneTable);
        nKeyIndex = nGetNumKeys();
    }
    const wchar_t* pszName = piInfo->pszGetNom();
    // The query's own name for the item goes first; the column's name serves when the query gives
    // none.
    if (pszName == nullptr || pszName[0] == 0) pszName = piDesc->pszGetName();
    int bResult = pclItem->bInit(pszName, piDesc->pszGetSourceName(), piDesc->pszGetNameInSource(),
                                 static_cast<unsigned>(piDesc->nGetDimension()),
                                 static_cast<unsigned>(piDesc->nGetItemSize()), piDesc->eNAGetItemType(),
                                 static_cast<unsigned>(nGetNumItems()), nKeyIndex, wFlags,
                                 piDesc->nGetIntegerPart(), piDesc->nGetDecimalPart(),
                                 piDesc->vpiGetEnumerationVM(), piDesc->vpiGetCombinaisonVM());
    pclItem->SetCaption(piDesc->pszGetCaption());
    if (bResult) bResult = _bCompleteItemDescription(pclItem, piInfo, pclParser);
    // The item joins the description after both its setup and its names have succeeded, so a
    // failure leaves no half-filled item behind.
    if (bResult) _AddItem(pclItem);
    pclItem->nRelease();
    return bResult;
}

int CNADataSourceDescription::bCompleteFromCatalogue(CSQLParserInfo* pclParser, CNAError* pclError) {
    // Without a parse, a connection or a driver there is no catalogue to read, and the items stay
    // as they are with a result of 1.
    if (pclParser == nullptr || m_pclConnection == nullptr || CNADriver::s_pclDriver == nullptr) return 1;
    // The tables read so far, each read once however many items it gives the query (names as the
    // server takes them: two that differ in case alone are two tables).
    std::vector<CNADataSourceDescription*> tabTables;
    const auto bTable = [&](const wchar_t* pszName, CNADataSourceDescription** ppclOut) {
        *ppclOut = nullptr;
        for (CNADataSourceDescription* pcl : tabTables)
            if (wcscmp(pcl->pszGetDBTableName(), pszName) == 0) {
                *ppclOut = pcl;
                return 1;
            }
        CNADataSourceDescription* pcl =
            CNADriver::s_pclDriver->pclAllocDataSourceDescription(m_pclConnection);
        if (pcl == nullptr) {
            CNADriver::g_SetNoMemoryError(pclError);
            return 0;
        }
        pcl->AddRef();
        // Stored before it is read, so that the loop at the end of the method releases the
        // description even when reading it fails.
        tabTables.push_back(pcl);
        if (!pcl->bReadItemsFromDB(pszName, pclError)) return 0;
        *ppclOut = pcl;
        return 1;
    };
    int bResult = 1;
    int i = 0;
    for (IInfoRubrique* piInfo = pclParser->piEnumRubriqueOUT(1); piInfo != nullptr && bResult;
         piInfo = pclParser->piEnumRubriqueOUT(0), ++i) {
        CNAItemDescription* pclItem = pclGetItemNoRef(i);
        // Either source may mark the item as computed, and one of them is enough to skip it.
        if (pclItem == nullptr || piInfo->nGetExpression() != 0 || pclItem->nGetExpressionFlag() != 0)
            continue;
        const wchar_t* pszTable = pclItem->pszGetSourcePhysicalName();
        if (pszTable == nullptr || *pszTable == 0) continue;
        // The column as the query's text names it to the server: the runtime's item of that name in
        // its table's description.
        INAItemDescription* piDesc = pclParser->piGetItemDescription(piInfo);
        // The name is taken into clColumn before piDesc is released on the next line, because the
        // lookup further down still needs it.
        CTString clColumn(piDesc != nullptr ? piDesc->pszGetName() : piInfo->pszGetNomOrigine());
        if (piDesc != nullptr) piDesc->nExternalRelease();
        CNADataSourceDescription* pclFound = nullptr;
        bResult = bTable(pszTable, &pclFound);
        const CNAItemDescription* pclColumn =
            pclFound != nullptr ? pclFound->pclNAGetItemNoRef(clColumn.pszGet(), 0) : nullptr;
        // Covers both a table that could not be read and a column that is not in it. The first
        // ends the loop through bResult; the second leaves the item unchanged and is no error.
        if (pclColumn == nullptr) continue;
        pclItem->SetServerValue(pclColumn->eGetServerValue());
        pclItem->SetDBSortable(pclColumn->bDBSortable());
        // Seeks and filters on the item compare what the table's own verbs compare: money as money, a
        // time stamp finer than its item at the item's precision, a type without LIKE by its text.
        pclItem->SetServerTypeId(pclColumn->nGetServerTypeId());
        pclItem->SetServerTypeMod(pclColumn->nGetServerTypeMod());
        pclItem->SetServerLikeOnValues(pclColumn->bServerLikeOnValues());
    }
    // Released after the loop, since pclColumn points into these descriptions while the items take
    // their values.
    for (CNADataSourceDescription* pcl : tabTables) pcl->nRelease();
    return bResult;
}
