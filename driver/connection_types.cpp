// SQL column types of items, type names read back from the server, and default-value texts.
#include "driver/connection_description.h"
#include "driver/map_convert_type.h"
#include "driver/na_error.h"

int CNAConnectionDescription::bGetMatchingSQLType(CNAError* /*pclError*/, INAItemDescription* /*piItem*/,
                                                  CXYString<wchar_t>* /*pclOut*/) {
    return 0;
}

int CNAConnectionDescription::bConvertExpressionToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut,
                                                         const wchar_t* pszExpression,
                                                         INAItemDescription* /*piItem*/,
                                                         INAItemDescription* /*piOther*/) {
    pclOut->Vide();
    pclOut->Add(pszExpression, -1);
    return 0;
}

int CNAConnectionDescription::bSQLTypeNameToNAType(CNAError* /*pclError*/, eNA_ITEMTYPE* /*peType*/,
                                                   unsigned int* /*pnSize*/, unsigned int* /*pnPrecision*/,
                                                   unsigned int* /*pnScale*/, const wchar_t* /*pszTypeName*/,
                                                   const wchar_t* /*pszCharset*/) {
    return 0;
}

int CNAConnectionDescription::_nGetSizeInTypeDecl(const wchar_t* /*pszTypeName*/,
                                                  const wchar_t* /*pszKeyword*/) {
    return 1;
}

int CNAConnectionDescription::bConvertStringToDefaultValue(CAny* /*pclValue*/, const wchar_t* /*pszText*/,
                                                           CNAItemDescription* /*pclItem*/,
                                                           CNAError* /*pclError*/) {
    return 0;
}
