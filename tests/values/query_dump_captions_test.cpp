// The captions of value dumps: loaded from the module's messages or built in, freed any number of
// times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime/message_loader.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "values/query_dump_captions.h"

namespace {

// Checks the eight caption pointers that CZTVariant holds as static members, through loading,
// reloading, freeing and falling back to built-in texts. The pointers, the message texts and the
// installed string loader outlive a test, so the fixture resets the messages before and after each
// one and also frees the captions and reinstalls the loader afterwards. The tests compare copies
// of the captions, in which a null pointer reads as "(null)".
std::wstring sOf(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

class QueryDumpCaptions : public ::testing::Test {
protected:
    void SetUp() override { tavrin::ResetMessages(); }
    void TearDown() override {
        CZTVariant::FreeQueryDumpRessources();
        tavrin::ResetMessages();
        // BuiltInTextsWithoutTheMessages sets the loader to null; without this line a later test
        // that loads captions would run without it.
        DLLRES_SetLoadStringZTM(&tavrin::nLoadStringZTM);
    }

    // The order here is the order of the expected lists, so a caption added or moved must change
    // in both.
    static std::vector<std::wstring> vecCaptions() {
        return {sOf(CZTVariant::s_pszDumpVGType),
                sOf(CZTVariant::s_pszDumpADOType),
                sOf(CZTVariant::s_pszDumpValue),
                sOf(CZTVariant::s_pszDumpTime),
                sOf(CZTVariant::s_pszDumpDate),
                sOf(CZTVariant::s_pszDumpConvFailed_Text),
                sOf(CZTVariant::s_pszDumpConvFailed_Date),
                sOf(CZTVariant::s_pszDumpConvFailed_Time)};
    }
};

TEST_F(QueryDumpCaptions, FreeingWithNothingLoadedDoesNothing) {
    CZTVariant::FreeQueryDumpRessources();
    CZTVariant::FreeQueryDumpRessources();
    EXPECT_EQ(vecCaptions(), std::vector<std::wstring>(8, L"(null)"));
}

TEST_F(QueryDumpCaptions, FromTheModuleMessages) {
    // The module's messages are written for the system's own message formatting.
#ifdef _WIN32
    const wchar_t* const kInsert = L"%1!s!";
#else
    const wchar_t* const kInsert = L"%1$s";
#endif
    // This first load leaves all eight captions set, so the second call has to deal with pointers
    // already in use.
    CZTVariant::InitQueryDumpRessources();
    // Loaded again: the first captions are replaced, not lost.
    tavrin::SetMessageText(25670, L"Valeur (runtime) :");
    CZTVariant::InitQueryDumpRessources();
    // Only message 25670 was overridden, so the third caption alone differs from the module's own
    // text. The last caption keeps its insert mark unexpanded, since loading does not format it.
    EXPECT_EQ(vecCaptions(), (std::vector<std::wstring>{
                                 L"Type Vogalis :",
                                 L"Type ADO :",
                                 L"Valeur (runtime) :",
                                 L"Heure",
                                 L"Date",
                                 L"Echec de la conversion de la valeur en texte.",
                                 L"Echec de la conversion de la date du variant en date système.",
                                 std::wstring(L"Echec de la conversion de l'heure <") + kInsert +
                                     L"> en type date/heure pour OLE DB.",
                             }));
    CZTVariant::FreeQueryDumpRessources();
    EXPECT_EQ(CZTVariant::s_pszDumpVGType, nullptr);
}

TEST_F(QueryDumpCaptions, BuiltInTextsWithoutTheMessages) {
    // With no loader installed and a module info whose first member is null, the built-in texts
    // are what remains. They differ from the messages: "Valeur" here has no colon, for example.
    DLLRES_SetLoadStringZTM(nullptr);
    const _stMyModuleInfo stSansTable = {nullptr, 0, 39, L"x.so", L"1", nullptr};
    CZTVariant::_InitQueryDumpRessources(&stSansTable);
    EXPECT_EQ(vecCaptions(), (std::vector<std::wstring>{
                                 L"Type Vogalis",
                                 L"Type ADO",
                                 L"Valeur",
                                 L"Heure",
                                 L"Date",
                                 L"Echec de la conversion de la valeur en texte.",
                                 L"Echec de la conversion de la valeur en date",
                                 L"Echec de la conversion de la valeur en heure",
                             }));
}

}  // namespace
