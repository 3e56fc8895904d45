#include "driver/na_error.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/sql_parser_info.h"

int CNACommand::bAddSelectColumns(CNARecord*, int, CNAError*) {
    return 0;
}

int CNACommand::bAddSelectColumn(CNAColumn*, int, CNAError*) {
    return 0;
}

void CNACommand::_FormatRubriqueAlias(uint64_t*, const wchar_t*, CSQLParserInfo*, IInfoRubrique*,
                                      CTString* pclOut, int, CNASqlElt::eSQLELT, CNAError*) {
    pclOut->Vide();
}
