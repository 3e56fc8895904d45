#include "sql/na_command_services.h"

#include "driver/connection_description.h"
#include "interfaces/INAItemDescription.h"
#include "sql/column_null_value_excluded.h"
#include "statement/convert_variant.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/tstring.h"
#include "values/any.h"

namespace sqlcnx {

void AddRef(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion) pclConnexion->AddRef();
}

void Release(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion) pclConnexion->nRelease();
}

int nGetCodePageConnexion(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion == nullptr) return CNAConnectionDescription::CODEPAGE_UTF8;
    return pclConnexion->nGetConnectionCodePage();
}

int nGetCodePageSortie(CNAConnectionDescription* pclConnexion) {
    // The 8-bit form of a command's text is what the server receives; a wide-only connection
    // reads it in the application's code page.
    const int n = nGetCodePageConnexion(pclConnexion);
    if (n == CNAConnectionDescription::CODEPAGE_UNICODE || n == CNAConnectionDescription::CODEPAGE_NONE)
        return pclConnexion ? pclConnexion->nGetAnsiCodePage() : CNAConnectionDescription::CODEPAGE_NONE;
    return n;
}

const wchar_t* pszGetNoLockHint(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->pszGetNoLockHint() : nullptr;
}

void GetIdentifierQuotes(CNAConnectionDescription* pclConnexion, CTString* pclOuvrant, CTString* pclFermant) {
    if (pclConnexion == nullptr) {
        // PostgreSQL's identifier quotes: the only dialect built.
        pclOuvrant->Set(L"\"");
        pclFermant->Set(L"\"");
        return;
    }
    pclOuvrant->Set(pclConnexion->m_clOpenQuote.pszGet());
    pclFermant->Set(pclConnexion->m_clCloseQuote.pszGet());
}

int nGetServerMajorVersion(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->nGetServerMajor() : 0;
}

int bFormatItemName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                    CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatItemName(pclConnexion, pclErreur, pszNom, pclOut);
}

int bFormatTableName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                     CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatTableName(pclConnexion, pclErreur, pszNom, pclOut);
}

int bConvertValueToString(CNAConnectionDescription* pclConnexion, CNAError* pclErreur,
                          CTStringConcatAW* pclOut, const CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                          eNA_ITEMTYPE eTypeHote) {
    if (pclConnexion == nullptr) return 0;
    return pclConnexion->bConvertValueToString(pclErreur, pclOut, pclValeur, eTypeBase, eTypeHote, 0, 0);
}

void DeleteNullValues(CColumnNullValueExcluded* pclNull) {
    delete pclNull;
}

}  // namespace sqlcnx

namespace sqlval {

void AddRef(CNAConvertVariant* pclValeur) {
    if (pclValeur) pclValeur->AddRef();
}

void Release(CNAConvertVariant* pclValeur) {
    if (pclValeur) pclValeur->nRelease();
}

void AddRef(CNAColumn*) {}

void Release(CNAColumn*) {}

void ExternalAddRef(INAItemDescription* piItem) {
    if (piItem) piItem->ExternalAddRef();
}

void ExternalRelease(INAItemDescription* piItem) {
    if (piItem) piItem->nExternalRelease();
}

INAItemDescription* piGetItemNoRef(CNAColumn*) {
    return nullptr;
}

int bGetValue(CNAConvertVariant* pclValeur, CAny* pclOut, CNAError*) {
    if (pclValeur == nullptr || pclOut == nullptr) return 0;
    return pclValeur->bGetValue(pclOut);
}

}  // namespace sqlval
