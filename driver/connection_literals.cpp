// Values written into SQL text as literals of the connection's dialect.
#include "driver/connection_description.h"
#include "driver/na_error.h"

int CNAConnectionDescription::bConvertValueToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                                    const CAny* /*pclValue*/, eNA_ITEMTYPE /*eItemType*/,
                                                    eNA_ITEMTYPE /*eItemType2*/, int /*bEscapeDates*/,
                                                    int /*bPlainReal*/) {
    return 0;
}

int CNAConnectionDescription::bCastCAnyIntoDBType(CNAError* /*pclError*/, CAny* /*pclValue*/,
                                                  eNA_ITEMTYPE /*eItemType*/, eNA_ITEMTYPE /*eItemType2*/,
                                                  int /*bStrict*/) {
    return 0;
}

int CNAConnectionDescription::_bEscapeString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                             unsigned short /*nType*/, unsigned char* /*pbyData*/,
                                             unsigned long /*nSize*/) {
    return 0;
}

int CNAConnectionDescription::_bBoolToString(CNAError* /*pclError*/, CTStringConcatAW* pclOut, int bValue) {
    pclOut->Vide();
    return pclOut->Add(bValue ? L"1" : L"0", 1) ? 1 : 0;
}

int CNAConnectionDescription::_bDateToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                             const CAny* /*pclValue*/, eNA_ITEMTYPE /*eItemType*/,
                                             int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::__bDateToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                              const CAny* /*pclValue*/, eNA_ITEMTYPE /*eItemType*/,
                                              int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::bCopyString(CNAError* /*pclError*/, CXYString<wchar_t>* /*pclText*/,
                                          const CAny* /*pclValue*/) {
    return 0;
}

void CNAConnectionDescription::s_BinaryToStringHexa(const unsigned char* /*pbyData*/, unsigned long /*nSize*/,
                                                    char* pszOut) {
    if (pszOut) pszOut[0] = 0;
}

void CNAConnectionDescription::s_BinaryToStringHexa(const unsigned char* /*pbyData*/, unsigned long /*nSize*/,
                                                    wchar_t* pszOut) {
    if (pszOut) pszOut[0] = 0;
}

int CNAConnectionDescription::s_bBinaryToStringHexa(CNAError* /*pclError*/, const unsigned char* /*pbyData*/,
                                                    unsigned long /*nSize*/, CTStringConcatAW* /*pclOut*/) {
    return 0;
}

void CNAConnectionDescription::s_StringHexaToBinary(const char* /*pszText*/, unsigned char* /*pbyOut*/,
                                                    unsigned long /*nSize*/) {}

void CNAConnectionDescription::s_StringHexaToBinary(const wchar_t* /*pszText*/, unsigned char* /*pbyOut*/,
                                                    unsigned long /*nSize*/) {}

int CNAConnectionDescription::s_bTimeToStringIncomplete(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                                        const wchar_t* /*pszDigits*/,
                                                        wchar_t /*cSeparator*/) {
    return 0;
}

int CNAConnectionDescription::_bDateToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                             CXTime& /*clTime*/, int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::_bTimeToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                             CXTime& /*clTime*/, int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                                 CXTime& /*clTime*/, int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::_bDateToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                             const wchar_t* /*pszLiteral*/, int /*bEscapeDates*/) {
    return 0;
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* /*pclError*/, CTStringConcatAW* /*pclOut*/,
                                                 const wchar_t* /*pszLiteral*/, int /*bEscapeDates*/) {
    return 0;
}
