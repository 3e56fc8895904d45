// The module's error table applied to error records, the raise site's debug line, the
// out-of-memory error, and errors worded by the runtime through its global factory.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <cerrno>
#include <string>

#include "host/runtime/global_factory.h"
#include "host/runtime/message_loader.h"
#include "toolkit/execution_frame.h"
#include "toolkit/xerror.h"

namespace {

const _stMyModuleInfo* const gpstInfo = &gstMyModuleInfo39;

// Building a std::wstring from a null pointer is undefined, so null is turned into a visible text
// that makes the comparison fail and shows up in its report.
std::wstring sOf(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

// The message texts and request counts belong to the runtime, not to a record. Resetting them on
// both sides keeps a text replaced by one test out of the others, and lets the test that expects
// exactly 2 requests start from zero.
class ErrorTableApply : public ::testing::Test {
protected:
    void SetUp() override { tavrin::ResetMessages(); }
    void TearDown() override { tavrin::ResetMessages(); }
};

TEST_F(ErrorTableApply, CodesGiveTheirMessageDetailAndLevel) {
    // The detail is usually the code itself, but code 19 gives its message number 28417 instead. A
    // null pszTexte means that the wording is not compared; the message must still not be empty.
    struct {
        unsigned nCode;
        unsigned nMessage;
        unsigned nDetail;
        CXError::eERRORLEVEL eLevel;
        const wchar_t* pszTexte;
    } astCas[] = {
        // The first of the two equal entries of 29.
        {29, 28624, 29, CXError::EL_FATAL,
         L"Tentative de blocage alors qu'il n'y a pas de transaction en cours. \nIl faut appeler "
         L"SQLTransaction avant "
         L"SQLBloque."},
        {21, 28576, 21, CXError::EL_NONFATAL, nullptr},
        {73, 25860, 73, CXError::EL_NONFATAL, L"Une partie des informations n'a pas pu être récupérée."},
        {19, 28417, 28417, CXError::EL_FATAL, L"La table <T> n'est pas ouverte."},
        {8, 28437, 8, CXError::EL_FATAL, L"Opération non supportée."},
        {1000, 8050, 1000, CXError::EL_FATAL, nullptr},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.nCode);
        // A new record for each row keeps the count of message numbers at 1.
        CXError cl(gpstInfo);
        cl.SetUserError(gpstInfo, st.nCode, L"T", L"I");
        EXPECT_EQ(cl.nGetUserErrorCode(), st.nCode);
        EXPECT_EQ(cl.nGetDetailId(), st.nDetail);
        EXPECT_EQ(cl.eGetErrorLevel(), st.eLevel);
        ASSERT_EQ(cl.nNumErrorId(), 1);
        EXPECT_EQ(cl.nGetErrorId(0), st.nMessage);
        if (st.pszTexte) {
            EXPECT_EQ(sOf(cl.pszGetUserMessage()), pgntest::sFormatted(st.pszTexte));
        }
        EXPECT_STRNE(cl.pszGetUserMessage(), L"");
        EXPECT_STREQ(cl.pszGetDebugMessage(), L"");
    }
    EXPECT_EQ(CXError::nGetRessourceIdFromUserErrorCode(gpstInfo, 14), 28542u);
    // 0 stands for a code without an entry in the table.
    EXPECT_EQ(CXError::nGetRessourceIdFromUserErrorCode(gpstInfo, 999), 0u);
}

TEST_F(ErrorTableApply, AnUnknownCodeIsAFailureWithTheMissingDefinitionLine) {
    CXError cl(gpstInfo);
    cl.SetUserError(gpstInfo, 999);
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_FATAL);
    // The refused code is not stored: 999 appears only in the debug line, and a caller that tests
    // the code alone would see 0. The level is what marks the failure.
    EXPECT_EQ(cl.nGetUserErrorCode(), 0u);
    EXPECT_STREQ(cl.pszGetUserMessage(), L"");
    EXPECT_EQ(cl.nNumErrorId(), 0);
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()),
              L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <999>##");

    // The same without a description at all.
    CXError clSans(gpstInfo);
    // Code 14 exists in the module's table, but without a description there is no table to look it
    // up in.
    clSans.SetUserError(nullptr, 14, L"c");
    EXPECT_EQ(clSans.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_EQ(clSans.nGetUserErrorCode(), 0u);
}

TEST_F(ErrorTableApply, ChangeKeepsTheRecordAndSetStartsAfresh) {
    CXError cl(gpstInfo);
    cl.AddUserMessage(L"avant");
    cl.InitModName(L"autre.so");
    // The new message goes in front of the existing one, separated by a line break.
    cl.ChangeUserError(gpstInfo, 14, L"c1");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"La connexion <c1> n'est pas une connexion valide.\r\navant");
    EXPECT_EQ(sOf(cl.pszGetModName()), gstMyModuleInfo39.pszModuleName)
        << "the description's module replaces it";
    cl.ChangeUserError(gpstInfo, 9, L"T");
    EXPECT_EQ(cl.nGetUserErrorCode(), 9u);
    // Message numbers are kept newest first: index 0 is that of code 9, index 1 that of the
    // earlier code 14.
    EXPECT_EQ(cl.nGetErrorId(0), 28536u);
    EXPECT_EQ(cl.nGetErrorId(1), 28542u);

    // Setting drops the accumulated messages and numbers, so only those of code 8 remain.
    cl.SetUserError(gpstInfo, 8);
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Opération non supportée.");
    EXPECT_EQ(cl.nNumErrorId(), 1);

    // A ready text in place of the table's message, no number recorded.
    cl.ChangeUserErrorMessage(gpstInfo, 21, L"Texte prêt");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Texte prêt\r\nOpération non supportée.");
    // Level and code still come from the entry of 21; only the wording is replaced. The single
    // message number left is the one recorded for code 8.
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_NONFATAL);
    EXPECT_EQ(cl.nGetUserErrorCode(), 21u);
    EXPECT_EQ(cl.nNumErrorId(), 1);
    cl.SetUserErrorMessage(gpstInfo, 14, L"Seul");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Seul");
    // The set form also clears the old number, and since a ready text records none, the count
    // falls to 0.
    EXPECT_EQ(cl.nNumErrorId(), 0);
    EXPECT_EQ(cl.nGetDetailId(), 14u);

    CXError clConstruit(gpstInfo, 14u, L"c2");
    EXPECT_EQ(sOf(clConstruit.pszGetUserMessage()), L"La connexion <c2> n'est pas une connexion valide.");
    // In this constructor the debug text comes before the code and is stored beside the user
    // message.
    CXError clAvecDebug(gpstInfo, L"debug", 8u);
    EXPECT_EQ(clAvecDebug.nGetUserErrorCode(), 8u);
    EXPECT_EQ(sOf(clAvecDebug.pszGetDebugMessage()), L"debug");
}

TEST_F(ErrorTableApply, MessageFromTheRuntimeLoaderOrFromTheModuleTable) {
    // No runtime text has been set for 28542 yet, so the wording comes from the module's own
    // table.
    CXError clTable(gpstInfo);
    clTable.SetUserError(gpstInfo, 14, L"c");
    EXPECT_EQ(sOf(clTable.pszGetUserMessage()), L"La connexion <c> n'est pas une connexion valide.");

    tavrin::SetMessageText(28542, pgntest::sMessage(L"Connexion <%1$s> refusée par le runtime."));
    CXError clRuntime(gpstInfo);
    clRuntime.SetUserError(gpstInfo, 14, L"c");
    EXPECT_EQ(sOf(clRuntime.pszGetUserMessage()), L"Connexion <c> refusée par le runtime.");
    // One request per record: the first was also addressed to the runtime before falling back to
    // the table.
    EXPECT_EQ(tavrin::nGetMessageRequests(28542), 2);
}

TEST_F(ErrorTableApply, DebugLineOfARaiseSite) {
    CXError cl(gpstInfo);
    cl.AddDebugMessageNoFormat(L"précédent");
    // The first two numbers are joined as "5.6" in the debug line. The call starts the record
    // afresh, so the earlier debug text is gone.
    cl.SetUserErrorIE(5, 6, gpstInfo, 8);
    EXPECT_EQ(cl.nGetUserErrorCode(), 8u);
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()), L"IEZTPSQL=5.6\r\nModule=<ZTPSQL>\r\nVersion=<24.0.15.0>");
    // Adding keeps the first block and appends a complete second one with its own module and
    // version lines.
    cl.AddDebugInfoIE(101, 12);
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()),
              L"IEZTPSQL=5.6\r\nModule=<ZTPSQL>\r\nVersion=<24.0.15.0>\r\n"
              L"IEZTPSQL=101.12\r\nModule=<ZTPSQL>\r\nVersion=<24.0.15.0>");
}

TEST_F(ErrorTableApply, ModuleNameAndVersion) {
    CXError cl(gpstInfo);
    cl.InitModName(L"a.so");
    // With 0 a module name already present is kept; with 1, further down, name and version are
    // both overwritten.
    cl.InitModInfo(gpstInfo, 0);
    EXPECT_EQ(sOf(cl.pszGetModName()), L"a.so");
    EXPECT_EQ(sOf(cl.pszGetModVersion()), L"24.0.15.0");
    cl.InitModVersion(L"1.0");
    cl.InitModInfo(gpstInfo, 1);
    EXPECT_EQ(sOf(cl.pszGetModName()), gstMyModuleInfo39.pszModuleName);
    EXPECT_EQ(sOf(cl.pszGetModVersion()), L"24.0.15.0");
    // A null description changes nothing, even when asked to overwrite.
    cl.InitModInfo(nullptr, 1);
    EXPECT_EQ(sOf(cl.pszGetModVersion()), L"24.0.15.0");
}

TEST_F(ErrorTableApply, OutOfMemoryIsAFailure) {
    CXError cl(gpstInfo);
    cl.AddUserMessage(L"avant");
    // errno is set just before the call because the record takes its system error code from it
    // outside Windows, where ENOMEM is 12.
    errno = ENOMEM;
    cl.SetErrorNoMemory();
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_FATAL);
    // The earlier "avant" is gone: this error replaces the record's messages and does not join
    // them.
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Pas assez de mémoire pour effectuer l'opération");
    EXPECT_EQ(cl.nGetErrorId(0), 25193u);
#ifdef _WIN32
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 8u);  // ERROR_NOT_ENOUGH_MEMORY: Windows' own code
#else
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 12u);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"Cannot allocate memory");
#endif
    // This error does not go through the module's table, so it has a message number but no user
    // code.
    EXPECT_EQ(cl.nGetUserErrorCode(), 0u);
}

// --- Errors worded by the runtime ------------------------------------------------------------------

TEST_F(ErrorTableApply, RuntimeFactoryFillsTheRecordFromItsThreeNumbers) {
    tavrin::CGlobalFactory* pclFactory = tavrin::pclGetGlobalFactory();
    // The toolkit reaches the runtime through this static pointer. If it named another factory,
    // the call count below would prove nothing.
    ASSERT_EQ(CInformationDLL::ms_piGlobalFactory, static_cast<IGlobalFactory*>(pclFactory));
    // The factory outlives this test, so calls are measured as a difference and not as an absolute
    // number.
    const int nAppels = pclFactory->nGetSetAnyErrorCalls();
    const std::wstring sRuntime = sizeof(void*) == 8 ? L"tavrinvm64.so" : L"tavrinvm.so";

    CXError cl(gpstInfo);
    // The first number selects the runtime's error; 10 and 4 become the index and the array size
    // in its text.
    cl.SetAnyError(gpstInfo, 2, 10, 4);
    EXPECT_EQ(pclFactory->nGetSetAnyErrorCalls(), nAppels + 1);
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_EQ(cl.nGetUserErrorCode(), 2u);
    EXPECT_EQ(cl.nGetDetailId(), 2u);
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"L'indice 10 est en dehors des bornes du tableau (4 éléments).");
    // Name and version now describe the runtime that worded the error, while the module number
    // below still belongs to the raising module.
    EXPECT_EQ(sOf(cl.pszGetModName()), sRuntime);
    EXPECT_EQ(sOf(cl.pszGetModVersion()), L"24.0.0.0");
    EXPECT_EQ(cl.nGetModuleNumber(), 39u);

    // The runtime's text joins what the record already says; its own level comes with it.
    CXError clSuite(gpstInfo);
    clSuite.AddUserMessage(L"avant");
    clSuite.SetAnyError(gpstInfo, 4, 2, 5);
    EXPECT_EQ(clSuite.eGetErrorLevel(), CXError::EL_NONFATAL);
    // The runtime's text is placed after the existing one, whereas ChangeUserError puts its
    // message in front.
    EXPECT_EQ(sOf(clSuite.pszGetUserMessage()),
              L"avant\r\nL'opération a été interrompue par l'utilisateur (étape 2 sur 5).");

    CXError clInconnue(gpstInfo);
    // A number the runtime does not know still gives a fatal error, with a generic text that shows
    // both values and keeps the sign of -2.
    clInconnue.SetAnyError(gpstInfo, 77, 1, -2);
    EXPECT_EQ(clInconnue.eGetErrorLevel(), CXError::EL_FATAL);
    EXPECT_EQ(sOf(clInconnue.pszGetUserMessage()), L"Erreur 77 du runtime (1, -2).");
    EXPECT_EQ(std::wstring(clInconnue.StringDump(CXError::XEI_MODULE).pszGet()),
              L"Dump de l'erreur du module '" + sRuntime + L"' (24.0.0.0).\r\n");
}

TEST_F(ErrorTableApply, WithoutTheRuntimeFactoryTheErrorStillReadsAsAFailure) {
    // The pointer is shared by the whole process, so it is saved here and put back right after the
    // call, before the checks.
    IGlobalFactory* piFactory = CInformationDLL::ms_piGlobalFactory;
    CInformationDLL::ms_piGlobalFactory = nullptr;
    CXError cl(gpstInfo);
    cl.SetAnyError(gpstInfo, 1, 2, 3);
    CInformationDLL::ms_piGlobalFactory = piFactory;
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_FATAL);
    // With nobody to word the error, its three numbers survive only in the debug line.
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()),
              L"##(CXError)-Pas de fabrique globale du runtime pour l'erreur <1, 2, 3>##");
    EXPECT_EQ(sOf(cl.pszGetModName()), gstMyModuleInfo39.pszModuleName);
}

}  // namespace
