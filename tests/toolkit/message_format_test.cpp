// Messages loaded into strings of any length and formatted with their inserts, through the runtime's
// loader or the module's own table, and the singular and plural forms of a message.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "host/runtime/message_loader.h"
#include "toolkit/messages.h"
#include "toolkit/tstring.h"

namespace {

// A number the module's table does not have: the tests give it a text through the runtime.
constexpr unsigned knRuntimeOnly = 99001;

class MessageFormat : public ::testing::Test {
protected:
    void SetUp() override { tavrin::ResetMessages(); }
    void TearDown() override {
        tavrin::ResetMessages();
        // The installed loader is shared by the whole program, and one test here sets it to null.
        // Without this line the tests that run afterwards would get their texts from the table
        // alone.
        DLLRES_SetLoadStringZTM(&tavrin::nLoadStringZTM);
    }
};

// DLLRES_dwFormatMessage takes a va_list, so this variadic wrapper builds one from the inserts
// given after ppszOut. The compiler does not check those inserts against the text: their types and
// order must match its numbered markers.
DWORD dwFormatReady(const wchar_t* pszTexte, wchar_t** ppszOut, ...) {
    va_list args;
    va_start(args, ppszOut);
    const DWORD n = DLLRES_dwFormatMessage(pszTexte, ppszOut, args);
    va_end(args);
    return n;
}

// Same bridge for the overload that writes into a CTString. It returns the function's own count,
// so a test can check the length and the string separately.
DWORD dwFormatReadyInto(const wchar_t* pszTexte, CTString* pcl, ...) {
    va_list args;
    va_start(args, pcl);
    const DWORD n = DLLRES_dwFormatMessage(pszTexte, pcl, args);
    va_end(args);
    return n;
}

// The two sources word 28113 differently, so the text that arrives tells which one answered.
TEST_F(MessageFormat, LoadsIntoAStringFromTheRuntimeThenTheTable) {
    CTString cl(L"avant");
    // The runtime words 28113 itself; 28437 comes from the module's table.
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28113, &cl), 1);
    EXPECT_STREQ(cl.pszGet(), L"Le délai d'attente est dépassé.");
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28437, &cl), 1);
    EXPECT_STREQ(cl.pszGet(), L"Opération non supportée.");
    EXPECT_EQ(tavrin::nGetMessageRequests(28437), 1) << "the runtime is asked first";

    // Found nowhere: the string is left alone.
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28102, &cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"Opération non supportée.");
    // A null destination gives 0, even for a number that has a text.
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28437, nullptr), 0);

    // Without the runtime's loader only the table answers.
    DLLRES_SetLoadStringZTM(nullptr);
    // ZTM_bLoadString stops at the runtime, so with no loader it fails. DLLRES_bLoadString goes on
    // to the table and replaces the string with the table's wording.
    EXPECT_EQ(ZTM_bLoadString(28113, &cl), 0);
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28113, &cl), 1);
    EXPECT_STREQ(cl.pszGet(), L"Délai d'attente dépassé.");
}

TEST_F(MessageFormat, RuntimeTextLongerThanTheFirstBufferTakesASecondCallOfItsLength) {
    // The text has 299 + 1 = 300 characters, and its last one differs from the rest, so a text cut
    // short or shifted by one cannot pass the comparison.
    const std::wstring sLong = std::wstring(299, L'x') + L"y";
    tavrin::SetMessageText(28437, sLong);
    CTString cl;
    EXPECT_EQ(ZTM_bLoadString(28437, &cl), 1);
    EXPECT_EQ(std::wstring(cl.pszGet()), sLong);
    // The first call offers 256 characters, which is too few for 300. The second is made with
    // exactly 300, the length of the text without a terminator.
    EXPECT_EQ(tavrin::nGetMessageRequests(28437), 2);
    EXPECT_EQ(tavrin::nGetLastMessageCapacity(28437), 300);

    // A text that fills the first buffer exactly needs one call.
    tavrin::ResetMessages();
    tavrin::SetMessageText(28437, std::wstring(256, L'z'));
    EXPECT_EQ(DLLRES_bLoadString(&gstMyModuleInfo39, 28437, &cl), 1);
    EXPECT_EQ(std::wstring(cl.pszGet()), std::wstring(256, L'z'));
    // A result equal to the capacity is not taken as a cut text: 256 characters in 256 places need
    // no second call.
    EXPECT_EQ(tavrin::nGetMessageRequests(28437), 1);
    EXPECT_EQ(tavrin::nGetLastMessageCapacity(28437), 256);

    // The runtime only: a message of the table alone is not found this way.
    EXPECT_EQ(ZTM_bLoadString(28536, &cl), 0);
}

TEST_F(MessageFormat, FormatsWithInsertsOfEachType) {
    wchar_t* psz = nullptr;
    const int n = DLLRES_nFormatMessage(&gstMyModuleInfo39, 28542, &psz, L"base@serveur");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"La connexion <base@serveur> n'est pas une connexion valide.");
    EXPECT_EQ(static_cast<size_t>(n), wcslen(psz));
    // The formatted buffer belongs to the caller, who releases it with free. The returned length
    // leaves out the terminator, as the comparison with wcslen shows.
    free(psz);

    // The inserts differ in number and type from case to case, so they cannot be stored as plain
    // data. Each case holds a lambda without captures, which converts to the function pointer and
    // makes its own variadic call.
    struct {
        unsigned nId;
        std::wstring sAttendu;
        CTString (*pfnFormat)(unsigned);
    } astCas[] = {
        {28589, L"La colonne <C> n'existe pas dans la table <T>.",
         [](unsigned nId) {
             CTString cl;
             // T is passed first but appears last in the result: the number in a marker picks the
             // insert, not its place in the text.
             EXPECT_EQ(DLLRES_bFormatMessage(&gstMyModuleInfo39, nId, &cl, L"T", L"C"), 1);
             return cl;
         }},
        {28851, L"Code erreur : -42",
         [](unsigned nId) {
             CTString cl;
             EXPECT_EQ(DLLRES_bFormatMessage(&gstMyModuleInfo39, nId, &cl, -42), 1);
             return cl;
         }},
        {28845, L"Traitement de 'Clic'  (FEN), ligne 12, thread 3",
         [](unsigned nId) {
             CTString cl;
             // The two spaces before (FEN) come from the insert itself, so an empty insert there
             // would leave no gap in the message.
             EXPECT_EQ(DLLRES_bFormatMessage(&gstMyModuleInfo39, nId, &cl, L"Clic", L"  (FEN)", 12, 3), 1);
             return cl;
         }},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.nId);
        // The CTString returned by the lambda lives until the end of this statement, so its
        // characters are copied into a std::wstring before it goes.
        EXPECT_EQ(std::wstring(st.pfnFormat(st.nId).pszGet()), st.sAttendu);
    }
}

TEST_F(MessageFormat, NothingFormattedGivesNoTextToFree) {
    // The pointer starts with its own address, a value that is not null, so finding null
    // afterwards proves that the call wrote it.
    wchar_t* psz = reinterpret_cast<wchar_t*>(&psz);
    EXPECT_EQ(DLLRES_nFormatMessage(&gstMyModuleInfo39, 28102, &psz), 0);
    EXPECT_EQ(psz, nullptr);

    // A message whose formatted text is empty: no buffer is handed out, the string stays.
    tavrin::SetMessageText(knRuntimeOnly, pgntest::sMessage(L"%1$s"));
    psz = reinterpret_cast<wchar_t*>(&psz);
    // The result is 0 here as for the unknown number above, so a caller cannot tell an empty text
    // from a missing message by the return value.
    EXPECT_EQ(DLLRES_nFormatMessage(&gstMyModuleInfo39, knRuntimeOnly, &psz, L""), 0);
    EXPECT_EQ(psz, nullptr);
    CTString cl(L"inchangé");
    EXPECT_EQ(DLLRES_bFormatMessage(&gstMyModuleInfo39, knRuntimeOnly, &cl, L""), 0);
    EXPECT_STREQ(cl.pszGet(), L"inchangé");
    EXPECT_EQ(DLLRES_bFormatMessage(&gstMyModuleInfo39, 28102, &cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"inchangé");
}

TEST_F(MessageFormat, FormatsAReadyTextIntoABufferOrAString) {
    wchar_t* psz = nullptr;
    // The inserts are a and 7, and the text uses the second one first: "7 × <a>" has 7 characters,
    // which is the count returned. The temporary string behind c_str() lasts until the call is
    // over.
    EXPECT_EQ(dwFormatReady(pgntest::sMessage(L"%2$d × <%1$s>").c_str(), &psz, L"a", 7), 7u);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"7 × <a>");
    free(psz);
    // psz still holds the address just freed. A null text must overwrite it with null, or a caller
    // could free it twice.
    EXPECT_EQ(dwFormatReady(nullptr, &psz), 0u);
    EXPECT_EQ(psz, nullptr);

    CTString cl(L"avant");
    // The doubled percent sign gives a single one, so 50 becomes "50%", 3 characters.
    EXPECT_EQ(dwFormatReadyInto(pgntest::sMessage(L"%1$u%%").c_str(), &cl, 50u), 3u);
    EXPECT_STREQ(cl.pszGet(), L"50%");
    // An empty text counts as nothing formatted: the result is 0 and the string keeps its earlier
    // "50%".
    EXPECT_EQ(dwFormatReadyInto(L"", &cl), 0u);
    EXPECT_STREQ(cl.pszGet(), L"50%");
}

TEST_F(MessageFormat, SingularAndPluralForms) {
    // The singular stands before the line holding §, the plural after it, and the line breaks
    // around § appear in neither result. Both forms number their inserts alike, so a caller passes
    // the same list for either: the singular simply leaves the count, insert 2, unused.
    tavrin::SetMessageText(knRuntimeOnly,
                           pgntest::sMessage(L"Un fichier <%1$s> a été copié.\n§\n%2$d fichiers <%1$s> ont été copiés."));
    CTString cl;
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, DLLRES_SINGULIER, knRuntimeOnly, &cl,
                                                    L"a.txt", 1),
              1);
    EXPECT_STREQ(cl.pszGet(), L"Un fichier <a.txt> a été copié.");
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, DLLRES_PLURIEL, knRuntimeOnly, &cl,
                                                    L"*.txt", 3),
              1);
    EXPECT_STREQ(cl.pszGet(), L"3 fichiers <*.txt> ont été copiés.");

    // Without the separator the whole text is the singular and there is no plural.
    cl = L"avant";
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, DLLRES_SINGULIER, 28542, &cl, L"x"),
              1);
    EXPECT_STREQ(cl.pszGet(), L"La connexion <x> n'est pas une connexion valide.");
    // The string is set back so that the check at the end covers the three failing calls together:
    // no plural in the message, a form number that is neither singular nor plural, and an unknown
    // message.
    cl = L"avant";
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, DLLRES_PLURIEL, 28542, &cl, L"x"), 0);
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, 2, knRuntimeOnly, &cl, L"x", 2), 0);
    EXPECT_EQ(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo39, DLLRES_SINGULIER, 28102, &cl), 0);
    EXPECT_STREQ(cl.pszGet(), L"avant");
}

}  // namespace
