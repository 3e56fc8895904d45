#include "driver/na_error.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/sql_parser_info.h"

int CNACommand::_bFormatAndConvertItemInClause(CTString*, const wchar_t*, INAItemDescription*, CNAError*) {
    return 0;
}

eNA_ITEMTYPE CNACommand::eGetFormatExpressionColonne(CNASqlElt::eSQLELT, eNA_ITEMTYPE, eOPEXPRESSION,
                                                     IExpOpExpression*) {
    return static_cast<eNA_ITEMTYPE>(0);
}

void CNACommand::_FormatItemNameInWHEREClause(ISQLParserInformation*, INAItemDescription*, const wchar_t*,
                                              CTString*, CNAParameter*, CNAError*) {}

int CNACommand::_vbExpressionToSQL(CSQLParserInfo*, CSQLParserInfo*, const wchar_t*, IExpOpExpression*,
                                   IExpOpExpression*, CNASqlElt::eSQLELT, uint64_t*, CTStringConcatAW*,
                                   INAItemDescription**, eNA_ITEMTYPE, unsigned, CNAError*) {
    return 0;
}

int CNACommand::_FormatExpressionLiteral(CSQLParserInfo*, IExpOpExpression*, IExpOpExpression*,
                                         CNASqlElt::eSQLELT, INAItemDescription*, CNAParameter*, eNA_ITEMTYPE,
                                         CNAError*) {
    return 0;
}

void CNACommand::_FormatExpressionOperator(IExpOpExpression* piNoeud, CTString* pclNom) {
    pclNom->Vide();
    if (piNoeud == nullptr) return;
    switch (static_cast<int>(piNoeud->eGetOperateur())) {
        case 42:
        case 43:
        case 44:
        case 50:
            pclNom->Set(L"SUBSTRING");
            break;
        default:
            break;
    }
}

int CNACommand::_bShouldAddParameter(IExpOpExpression*) {
    return m_bLitterauxEnParametres;
}
