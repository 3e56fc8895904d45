#include "sql/sql_parser_items.h"

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/sql_parser_info.h"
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

}  // namespace

bool bClasseCle(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique, IInfoRubrique** ppiUniqueNonNull,
                IInfoRubrique** ppiUnique, IInfoRubrique** ppiDoublons) {
    if (piRubrique->nGetExpression() != 0) return false;
    INAItemDescription* pi = pclInfo->piGetItemDescription(piRubrique);
    if (pi == nullptr) return false;
    bool bTrouve = false;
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

IInfoGroupe* piGroupeDeColonne(const CRefArray<CInfoGroupe>&, const CNAColumn*) {
    return nullptr;
}

IInfoOrderBy* piOrdreDeColonne(CSQLParserInfo*, const CRefArray<IInfoOrderBy>&, const CNAColumn*) {
    return nullptr;
}

int bSourceMemo(CSQLParserInfo*, const CNAColumn*) {
    return 0;
}

void RemplaceRecord(CNARecord** ppclRecord, CNARecord* pclRecord) {
    *ppclRecord = pclRecord;
}

CSQLParserInfo* pclSourceQueryDeRecord(CNARecord*) {
    return nullptr;
}

void NomBaseDeFrom(ISQLParserInformation* piInfo, IInfoFrom* piFrom, CTString* pclOut) {
    INADataSourceDescription* pi = piInfo->piGetDataSourceDescriptionFrom(piFrom);
    if (pi == nullptr) return;
    pclOut->Set(pi->pszGetDBTableName());
    pi->nExternalRelease();
}

}  // namespace sqlitem
