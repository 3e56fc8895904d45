#include "sql/sql_parser_items.h"

#include "sql/sql_parser_info.h"

namespace sqlitem {

bool bClasseCle(CSQLParserInfo*, IInfoRubrique*, IInfoRubrique**, IInfoRubrique**, IInfoRubrique**) {
    return false;
}

int bUniqueNonNull(CSQLParserInfo*, IInfoRubrique*) {
    return 0;
}

int bUnique(CSQLParserInfo*, IInfoRubrique*) {
    return 0;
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

void NomBaseDeFrom(ISQLParserInformation*, IInfoFrom*, CTString*) {}

}  // namespace sqlitem
