#include "sql/na_command_services.h"

#include "toolkit/string_concat_aw.h"
#include "toolkit/tstring.h"
#include "values/any.h"

namespace sqlcnx {

void AddRef(CNAConnectionDescription*) {}
void Release(CNAConnectionDescription*) {}

int nGetCodePageSortie(CNAConnectionDescription*) {
    return 65001;
}

int nGetCodePageConnexion(CNAConnectionDescription*) {
    return 65001;
}

const wchar_t* pszGetNoLockHint(CNAConnectionDescription*) {
    return nullptr;
}

void GetIdentifierQuotes(CNAConnectionDescription*, CTString* pclOuvrant, CTString* pclFermant) {
    pclOuvrant->Set(L"\"");
    pclFermant->Set(L"\"");
}

int nGetServerMajorVersion(CNAConnectionDescription*) {
    return 0;
}

int bFormatItemName(CNAConnectionDescription*, CNAError*, const wchar_t*, CTString*) {
    return 0;
}

int bFormatTableName(CNAConnectionDescription*, CNAError*, const wchar_t*, CTString*) {
    return 0;
}

int bConvertValueToString(CNAConnectionDescription*, CNAError*, CTStringConcatAW*, const CAny*, eNA_ITEMTYPE,
                          eNA_ITEMTYPE) {
    return 0;
}

void DeleteNullValues(CColumnNullValueExcluded*) {}

}  // namespace sqlcnx

namespace sqlval {

void AddRef(CNAConvertVariant*) {}
void Release(CNAConvertVariant*) {}
void AddRef(CNAColumn*) {}
void Release(CNAColumn*) {}
void ExternalAddRef(INAItemDescription*) {}
void ExternalRelease(INAItemDescription*) {}

INAItemDescription* piGetItemNoRef(CNAColumn*) {
    return nullptr;
}

int bGetValue(CNAConvertVariant*, CAny*, CNAError*) {
    return 0;
}

}  // namespace sqlval
