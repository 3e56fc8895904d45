/*
 * Fills eight static caption strings from the module's messages and releases them again. One table
 * ties each static to its message number and its built-in text, so loading and freeing walk the
 * same rows. Loading gathers the eight texts first, then swaps them into the statics as heap
 * copies. Freeing sets the statics back to null, which leaves them ready for another load.
 */
#include "values/query_dump_captions.h"

#include <cstdlib>

#include "toolkit/cstring.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "toolkit/tstring.h"

// The null start matters: the first load passes these pointers to free, which accepts null.
wchar_t* CZTVariant::s_pszDumpVGType = nullptr;
wchar_t* CZTVariant::s_pszDumpADOType = nullptr;
wchar_t* CZTVariant::s_pszDumpValue = nullptr;
wchar_t* CZTVariant::s_pszDumpTime = nullptr;
wchar_t* CZTVariant::s_pszDumpDate = nullptr;
wchar_t* CZTVariant::s_pszDumpConvFailed_Text = nullptr;
wchar_t* CZTVariant::s_pszDumpConvFailed_Date = nullptr;
wchar_t* CZTVariant::s_pszDumpConvFailed_Time = nullptr;

namespace {

struct STCaption {
    // Address of the static itself, so that the loops can replace the pointer.
    wchar_t** ppszStatic;
    unsigned nMessage;
    const wchar_t* pszBuiltIn;  // when the message is missing
};

const STCaption kastCaptions[] = {
    {&CZTVariant::s_pszDumpVGType, 25675, L"Type Vogalis"},
    {&CZTVariant::s_pszDumpADOType, 25680, L"Type ADO"},
    {&CZTVariant::s_pszDumpValue, 25670, L"Valeur"},
    {&CZTVariant::s_pszDumpTime, 25669, L"Heure"},
    {&CZTVariant::s_pszDumpDate, 25671, L"Date"},
    {&CZTVariant::s_pszDumpConvFailed_Text, 25674, L"Echec de la conversion de la valeur en texte."},
    {&CZTVariant::s_pszDumpConvFailed_Date, 25672, L"Echec de la conversion de la valeur en date"},
    {&CZTVariant::s_pszDumpConvFailed_Time, 25673, L"Echec de la conversion de la valeur en heure"},
};

constexpr size_t knCaptions = sizeof kastCaptions / sizeof kastCaptions[0];

}  // namespace

void CZTVariant::InitQueryDumpRessources() {
    _InitQueryDumpRessources(&gstMyModuleInfo39);
}

void CZTVariant::_InitQueryDumpRessources(const _stMyModuleInfo* pstInfo) {
    // Texts are held here until each row has one, from the message or the table; the statics
    // change only afterwards.
    CTString aclTextes[knCaptions];
    for (size_t i = 0; i < knCaptions; ++i)
        if (!DLLRES_bLoadString(pstInfo, kastCaptions[i].nMessage, &aclTextes[i]))
            aclTextes[i] = kastCaptions[i].pszBuiltIn;
    for (size_t i = 0; i < knCaptions; ++i) {
        // A second load replaces the captions instead of losing the first ones.
        free(*kastCaptions[i].ppszStatic);
        *kastCaptions[i].ppszStatic = STR_pszCreateW(aclTextes[i].pszGet());
    }
}

void CZTVariant::FreeQueryDumpRessources() {
    for (const STCaption& st : kastCaptions) {
        free(*st.ppszStatic);
        *st.ppszStatic = nullptr;
    }
}
