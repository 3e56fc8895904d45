// The parsed-query answers that need the descriptions of items and tables, the columns and the
// record: kept apart from the collection of the parse so that the collection reads only the
// runtime's parse interfaces.
#pragma once

#include "interfaces/sql_parser.h"
#include "toolkit/tableau.h"

class CInfoGroupe;
class CNAColumn;
class CNARecord;
class CSQLParserInfo;
class CTString;

namespace sqlitem {
// Classifies a plain output item by its key: answers whether it was the first unique not-null one.
bool bClasseCle(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique, IInfoRubrique** ppiUniqueNonNull,
                IInfoRubrique** ppiUnique, IInfoRubrique** ppiDoublons);
int bUniqueNonNull(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique);
int bUnique(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique);
IInfoGroupe* piGroupeDeColonne(const CRefArray<CInfoGroupe>& tabGroupes, const CNAColumn* pclColonne);
IInfoOrderBy* piOrdreDeColonne(CSQLParserInfo* pclInfo, const CRefArray<IInfoOrderBy>& tabOrdre,
                               const CNAColumn* pclColonne);
int bSourceMemo(CSQLParserInfo* pclInfo, const CNAColumn* pclColonne);
void RemplaceRecord(CNARecord** ppclRecord, CNARecord* pclRecord);
CSQLParserInfo* pclSourceQueryDeRecord(CNARecord* pclRecord);
void NomBaseDeFrom(ISQLParserInformation* piInfo, IInfoFrom* piFrom, CTString* pclOut);
}  // namespace sqlitem
