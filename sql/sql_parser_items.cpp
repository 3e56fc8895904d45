/*
 * Answers questions about a parsed query that need item and table descriptions, columns or
 * records: key strength, GROUP BY and ORDER BY matches, memo sources, table names. The functions
 * keep no state of their own and work on the CSQLParserInfo, runtime parse or arrays they are
 * given. A description fetched from the parse is released before the function returns, so its
 * names must be used or copied before that. The output, group and order entries answered are plain
 * pointers with no reference added, valid while their holder keeps them.
 */
#include "sql/sql_parser_items.h"

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "access/record.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/tstring.h"
#include "statement/item_type.h"

namespace sqlitem {

namespace {

// An item that holds one value per row and no NULL: a primary key, or a unique key that refuses
// NULL (descriptions above version 8), or an automatic identifier (older descriptions).
bool __bUniqueNonNull(INAItemDescription* pi) {
    if (pi->bPrimary()) return true;
    if (!pi->bUnique()) return false;
    if (pi->nGetVersion() > 8) return !pi->vbConstraintNullAllowed();
    const eNA_ITEMTYPE e = pi->eNAGetItemType();
    return e == NA_IT_IDAUTO || e == NA_IT_IDAUTO4;
}

// A missing name matches nothing, not even another missing name, so two entries without a name are
// never taken for the same item.
bool __bMemeNom(const wchar_t* pszA, const wchar_t* pszB) {
    return pszA && pszB && STR_nCompareW(pszA, pszB, 3) == 0;
}

}  // namespace

// The three results build up over successive calls, so the caller starts them at null. A unique
// not-null item overwrites all three, while a weaker key fills only its own slot and only when
// that is still null: the first unique or duplicate key met is kept. The pointers are stored
// without a reference.
bool bClasseCle(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique, IInfoRubrique** ppiUniqueNonNull,
                IInfoRubrique** ppiUnique, IInfoRubrique** ppiDoublons) {
    if (piRubrique->nGetExpression() != 0) return false;
    INAItemDescription* pi = pclInfo->piGetItemDescription(piRubrique);
    if (pi == nullptr) return false;
    bool bTrouve = false;
    // One part of a composed key does not identify a row by itself, so such an item leaves the
    // three results as they are.
    if (!pi->bIsComposedKey()) {
        if (__bUniqueNonNull(pi)) {
            *ppiUniqueNonNull = piRubrique;
            *ppiUnique = piRubrique;
            *ppiDoublons = piRubrique;
            bTrouve = true;
        } else if (pi->bUnique()) {
            if (*ppiUnique == nullptr) *ppiUnique = piRubrique;
        } else if (pi->bDuplicates()) {
            if (*ppiDoublons == nullptr) *ppiDoublons = piRubrique;
        }
    }
    pi->nExternalRelease();
    return bTrouve;
}

// Unlike bClasseCle, this does not ask whether the key is composed: it answers only what the
// description says of the item.
int bUniqueNonNull(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique) {
    if (piRubrique == nullptr || piRubrique->nGetExpression() != 0) return 0;
    INAItemDescription* pi = pclInfo->piGetItemDescription(piRubrique);
    if (pi == nullptr) return 0;
    const int b = __bUniqueNonNull(pi) ? 1 : 0;
    pi->nExternalRelease();
    return b;
}

int bUnique(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique) {
    if (piRubrique == nullptr || piRubrique->nGetExpression() != 0) return 0;
    INAItemDescription* pi = pclInfo->piGetItemDescription(piRubrique);
    if (pi == nullptr) return 0;
    const int b = pi->bUnique() ? 1 : 0;
    pi->nExternalRelease();
    return b;
}

// Only the alias of the grouped item is compared with the column's name; a group entry without an
// alias is passed over.
IInfoGroupe* piGroupeDeColonne(const CRefArray<CInfoGroupe>& tabGroupes, const CNAColumn* pclColonne) {
    if (pclColonne == nullptr) return nullptr;
    const wchar_t* pszNom = pclColonne->pszGetName();
    if (pszNom == nullptr) return nullptr;
    for (int i = 0; i < tabGroupes.nGetNbElement(); ++i) {
        CInfoGroupe* pcl = tabGroupes[i];
        const wchar_t* pszAlias = pcl ? pcl->pszGetNomRubriqueAlias() : nullptr;
        if (pszAlias && __bMemeNom(pszAlias, pszNom)) return pcl;
    }
    return nullptr;
}

IInfoOrderBy* piOrdreDeColonne(CSQLParserInfo* pclInfo, const CRefArray<IInfoOrderBy>& tabOrdre,
                               const CNAColumn* pclColonne) {
    if (pclColonne == nullptr) return nullptr;
    auto* pclCol = const_cast<CNAColumn*>(pclColonne);
    for (int i = 0; i < tabOrdre.nGetNbElement(); ++i) {
        IInfoOrderBy* piOrdre = tabOrdre[i];
        if (piOrdre == nullptr) continue;
        // An ORDER BY entry refers to its output item by index. An index that finds no output item
        // makes the entry be skipped, not the search end.
        IInfoRubrique* piRubrique = pclInfo->piGetRubriqueOUT(piOrdre->nGetIndiceRubrique());
        if (piRubrique == nullptr) continue;
        if (__bMemeNom(piRubrique->pszGetNom(), pclCol->pszGetName())) return piOrdre;
        // The column carries the table's name as the query's SQL writes it: its FROM alias when it
        // has one.
        const wchar_t* pszTable = pclInfo->pszGetNameInQuery(piRubrique->pszGetNomTable());
        // The original name alone is not enough, since two joined tables may each have a column of
        // that name: the table must match too. With neither alias nor physical name, the logical
        // table name is compared.
        if (__bMemeNom(piRubrique->pszGetNomOrigine(), pclCol->pszGetOriginalName()) &&
            __bMemeNom(pszTable != nullptr ? pszTable : piRubrique->pszGetNomTable(),
                       pclCol->pszGetAliasNomTable()))
            return piOrdre;
    }
    return nullptr;
}

namespace {

// Whether an expression of the query reads a memo item.
bool __bExpressionMemo(ISQLParserInformation* piInfo, IExpOpExpression* piExp, int nProfondeur) {
    // The depth limit ends the descent on a very deep tree: beyond 64 levels the branch counts as
    // having no memo.
    if (piExp == nullptr || nProfondeur > 64) return false;
    const int nCode = piExp->eGetOperateur();
    if (nCode == OPEXP_COLONNE) {
        const int nType = piExp->nGetTypeValeur();
        return nType == 15 || nType == 16 || nType == 29 || nType == 30 || nType == 40;
    }
    if (nCode == 48 || nCode == 49) return false;
    bool b = false;
    // Once a memo is found the second operand is no longer explored, but the loop still goes on,
    // because each operand fetched here must be released.
    for (IExpOpExpression* piOperande : {piExp->piGetOperande1(), piExp->piGetOperande2()}) {
        if (piOperande == nullptr) continue;
        b = b || __bExpressionMemo(piInfo, piOperande, nProfondeur + 1);
        piOperande->Release();
    }
    return b;
}

}  // namespace

// The first output item with the column's name decides. Without an expression the column's own
// memo flag is the answer; with one, the expression tree is searched.
int bSourceMemo(CSQLParserInfo* pclInfo, const CNAColumn* pclColonne) {
    if (pclColonne == nullptr) return 0;
    for (int i = 0; i < pclInfo->nGetRubriqueOUTNbr(); ++i) {
        IInfoRubrique* piRubrique = pclInfo->piGetRubriqueOUT(i);
        if (piRubrique == nullptr || !__bMemeNom(piRubrique->pszGetNom(), pclColonne->pszGetName())) continue;
        IExpOpExpression* piExp = piRubrique->piGetExpression();
        if (piExp == nullptr) return pclColonne->bIsMemo();
        const bool b = __bExpressionMemo(pclInfo->piGetInfoNoRef(), piExp, 0);
        piExp->Release();
        return b ? 1 : 0;
    }
    return 0;
}

// The new record gains its reference before the old one loses its own, so replacing a record by
// itself cannot destroy it in between. A null record just empties the slot.
void RemplaceRecord(CNARecord** ppclRecord, CNARecord* pclRecord) {
    if (pclRecord) pclRecord->AddRef();
    if (*ppclRecord) (*ppclRecord)->nRelease();
    *ppclRecord = pclRecord;
}

CSQLParserInfo* pclSourceQueryDeRecord(CNARecord* pclRecord) {
    return pclRecord ? pclRecord->pclGetSourceQueryNoRef() : nullptr;
}

// Without a description the output string is left as it was. The name is handed over before the
// release because it is read from the description.
void NomBaseDeFrom(ISQLParserInformation* piInfo, IInfoFrom* piFrom, CTString* pclOut) {
    INADataSourceDescription* pi = piInfo->piGetDataSourceDescriptionFrom(piFrom);
    if (pi == nullptr) return;
    pclOut->Set(pi->pszGetDBTableName());
    pi->nExternalRelease();
}

}  // namespace sqlitem
