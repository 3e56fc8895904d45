// The driver's error object: its runtime interface, the first error and the ones that follow it,
// raises in front, the runtime's own errors, the operations on the last error, and what a
// connection adds.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/na_error.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Raises errors on CNAError objects and checks the tree of CXError records that results: the first
// record carries the type, the code and the names, and later ones hang below it as sub-errors. The
// fixture installs two hooks before each test and removes them afterwards; one logs in a shared
// vector each record it is asked to complete, which shows when the connection was consulted. Most
// expected texts are compared whole, so message order and line breaks are part of what is checked.
// The connection is a made-up address that the hooks only compare or ignore.
std::wstring sOf(const wchar_t* psz) {
    // A std::wstring cannot be built from a null pointer, so null becomes a visible text and a
    // failed comparison stays readable.
    return psz ? psz : L"(null)";
}

// Builds the block a raise leaves in the debug message. sDebugLine(5, 6) starts with
// "IEZTPSQL=5.6" and ends without a line break, so a test that expects more text after it adds its
// own "\r\n".
std::wstring sDebugLine(int nFichier, int nSite) {
    return L"IEZTPSQL=" + std::to_wstring(nFichier) + L"." + std::to_wstring(nSite) +
           L"\r\nModule=<ZTPSQL>\r\nVersion=<24.0.15.0>";
}

// A connection stands in as an opaque address; the hooks record what the error object asks of it.
CNAConnectionDescription* const gpclConnexion = reinterpret_cast<CNAConnectionDescription*>(0x1000);
// The records belong to the error objects and may be gone once a test ends, so the pointers are
// only counted or compared, and SetUp empties the vector.
std::vector<CXError*> gvecInfoNative;

void AddInfoNative(CNAConnectionDescription* pclConnexion, CXError* pclRecord) {
    EXPECT_EQ(pclConnexion, gpclConnexion);
    gvecInfoNative.push_back(pclRecord);
    // Marks the record itself, so a test can tell with bHasInfo which record of the tree went
    // through the hook.
    pclRecord->AddInfo(CXError::EIT_INFOSERVEUR, L"serveur 15.4");
}

// This fixed name turns up as the insert of the message in the DataBaseErrors test, where the call
// passes no insert of its own.
const wchar_t* pszDataBase(CNAConnectionDescription*) {
    return L"comptes";
}

class NAError : public ::testing::Test {
protected:
    void SetUp() override {
        gvecInfoNative.clear();
        CNAError::SetConnectionHooks({AddInfoNative, pszDataBase});
    }
    // The hooks are set through a static call and are not tied to one error object, so they are
    // removed here to keep them from outliving the test.
    void TearDown() override { CNAError::SetConnectionHooks({nullptr, nullptr}); }
};

TEST_F(NAError, NewObjectHoldsNoError) {
    CNAError cl;
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_EQ(cl.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
    EXPECT_EQ(cl.dwGetErrorId(), 0u);
    EXPECT_EQ(cl.pszGetLogicalTableName(), nullptr);
    EXPECT_EQ(cl.pszGetItemName(), nullptr);
    // An object without an error still gives a text, not null or an empty string.
    EXPECT_EQ(sOf(cl.pszGetError()), L"Code erreur : 0\r\nNiveau : pas d'erreur\r\n");
    // The count starts at 0, not 1: the creator holds no counted reference.
    EXPECT_EQ(cl.nGetRefCount(), 0);
    EXPECT_FALSE(cl.bGetNoDebug());
    EXPECT_EQ(cl.pclGetXError()->nGetModuleNumber(), 39u);

    INAError& i = cl;
    EXPECT_EQ(i.nGetVersion(), 1);
    EXPECT_EQ(i.nGetCompatSince(), 1);
    EXPECT_EQ(i.nGetNAVersion(), -1);
    EXPECT_EQ(i.nGetNACompatSince(), -1);
    i.NAVersion_EmptySlot_3();
    i.EmptySlot54();
    i.EmptySlot58();
    i.Release();  // nobody counts a stack object: nothing happens
    EXPECT_EQ(cl.nGetRefCount(), 0);
}

TEST_F(NAError, LaterErrorsBecomeSubErrorsOfTheFirst) {
    CNAError cl;
    // After the type come the two numbers echoed in the debug line (5 and 6 give "5.6"), then the
    // connection, the error code and the insert for its message.
    cl.AddError(NA_ERRORTYPE_GENERIC, 5, 6, gpclConnexion, 14, L"c1");
    cl.AddError(NA_ERRORTYPE_DUPLICATE, 5, 7, gpclConnexion, 9, L"T");
    // The type, like the code, stays that of the first raise; NA_ERRORTYPE_DUPLICATE from the
    // second does not replace it.
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    EXPECT_EQ(cl.dwGetErrorId(), 14u);
    EXPECT_EQ(cl.eGetErrorLevel(), NA_ERRORLEVEL_FATAL);
    const CXError* pclFirst = cl.pclGetXError();
    ASSERT_EQ(pclFirst->nGetNbSubError(), 1);
    const CXError* pclSub = pclFirst->pclGetSubError(0);
    EXPECT_EQ(pclSub->nGetUserErrorCode(), 9u);
    // The first record's user message includes the sub-error's text on a line of its own, while
    // the debug messages below stay separate for each record.
    EXPECT_EQ(sOf(pclFirst->pszGetUserMessage()),
              L"La connexion <c1> n'est pas une connexion valide.\r\n"
              L"La transaction <T> n'est pas une transaction valide.");
    EXPECT_EQ(sOf(pclFirst->pszGetDebugMessage()), sDebugLine(5, 6));
    EXPECT_EQ(sOf(pclSub->pszGetDebugMessage()), sDebugLine(5, 7));
    // Only the first error takes the connection's information.
    ASSERT_EQ(gvecInfoNative.size(), 1u);
    EXPECT_EQ(gvecInfoNative[0], pclFirst);
    EXPECT_EQ(pclSub->bHasInfo(CXError::EIT_INFOSERVEUR), 0);

    // The text handed to the runtime is the compact dump.
    EXPECT_EQ(sOf(cl.pszGetError()), std::wstring(cl.StringDump().pszGet()));
    EXPECT_TRUE(CTString(cl.pszGetError()).bCommencePar(L"Que s'est-il passé ?\r\nLa connexion <c1>"));
}

TEST_F(NAError, AnUnknownDriverCodeIsAFailureWithTheMissingDefinitionLine) {
    CNAError cl;
    // In this form the driver code comes right after the type, ahead of the two debug numbers: 999
    // is looked up, and 3 and 4 give "3.4".
    cl.AddError(NA_ERRORTYPE_GENERIC, 999u, 3, 4, nullptr);
    EXPECT_EQ(cl.eGetErrorLevel(), NA_ERRORLEVEL_FATAL);
    // The code stays 0 although the level is fatal, so an error of this kind shows in the level
    // and not in the code.
    EXPECT_EQ(cl.dwGetErrorId(), 0u);
    EXPECT_EQ(sOf(cl.pclGetXError()->pszGetDebugMessage()),
              L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <999>##\r\n" +
                  sDebugLine(3, 4));

    // Known code without inserts.
    CNAError clSans;
    clSans.AddError(NA_ERRORTYPE_UNSUPPORTED, 8u, 6, 7, nullptr);
    EXPECT_EQ(clSans.eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
    EXPECT_EQ(sOf(clSans.pclGetXError()->pszGetUserMessage()), L"Opération non supportée.");
}

TEST_F(NAError, ARaiseInFrontMakesTheHeldErrorItsFirstSubError) {
    CNAError cl;
    // With no error held yet there is nothing to push down, and the result is a plain first error.
    cl.AddErrorFirst(NA_ERRORTYPE_GENERIC, 5, 1, nullptr, 14, L"c1");
    EXPECT_EQ(cl.dwGetErrorId(), 14u);
    EXPECT_EQ(cl.pclGetXError()->nGetNbSubError(), 0);

    // The new raise takes over type and code, and the record with code 14 moves down to sub-error
    // 0. The user message follows the same order, new text first.
    cl.AddErrorFirst(NA_ERRORTYPE_UNSUPPORTED, 5, 2, gpclConnexion, 9, L"T");
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
    EXPECT_EQ(cl.dwGetErrorId(), 9u);
    const CXError* pclFirst = cl.pclGetXError();
    ASSERT_EQ(pclFirst->nGetNbSubError(), 1);
    EXPECT_EQ(pclFirst->pclGetSubError(0)->nGetUserErrorCode(), 14u);
    EXPECT_EQ(sOf(pclFirst->pszGetUserMessage()),
              L"La transaction <T> n'est pas une transaction valide.\r\n"
              L"La connexion <c1> n'est pas une connexion valide.");
    EXPECT_EQ(sOf(pclFirst->pszGetDebugMessage()), sDebugLine(5, 2));
    // The debug block moves with its record: "5.1" is still attached to code 14 after the move.
    EXPECT_EQ(sOf(pclFirst->pclGetSubError(0)->pszGetDebugMessage()), sDebugLine(5, 1));
}

TEST_F(NAError, LevelsResetAndNames) {
    CNAError cl;
    cl.AddError(NA_ERRORTYPE_DUPLICATE, 5, 6, nullptr, 14, L"c1");
    cl.SetErrorLevel(static_cast<eNAERRORLEVEL>(4));
    EXPECT_EQ(cl.eGetErrorLevel(), NA_ERRORLEVEL_FATAL);
    // Going from fatal to non-fatal keeps the record and its code; setting NA_ERRORLEVEL_NONE
    // further down clears them.
    cl.SetErrorLevel(NA_ERRORLEVEL_NONFATAL);
    EXPECT_EQ(cl.eGetErrorLevel(), NA_ERRORLEVEL_NONFATAL);
    EXPECT_EQ(cl.dwGetErrorId(), 14u);

    // An empty name reads back as null, not as an empty string. The item name is checked the same
    // way after the next call, where RUB from this one must no longer show.
    cl.SetInfoNames(L"", L"RUB");
    EXPECT_EQ(cl.pszGetLogicalTableName(), nullptr);
    cl.SetInfoNames(L"CLIENT", L"");
    EXPECT_EQ(sOf(cl.pszGetLogicalTableName()), L"CLIENT");
    EXPECT_EQ(cl.pszGetItemName(), nullptr);
    cl.SetInfoNames(L"CLIENT", L"NOM");
    EXPECT_EQ(sOf(cl.pszGetItemName()), L"NOM");

    cl.SetErrorLevel(NA_ERRORLEVEL_NONE);
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << "the type stays";
    EXPECT_EQ(cl.dwGetErrorId(), 0u);
    EXPECT_EQ(cl.pszGetLogicalTableName(), nullptr);

    // The text is requested once before Reset so that anything retained from that call would show
    // up as a difference in the comparison below.
    cl.pszGetError();
    cl.Reset();
    CNAError clNew;
    // Unlike setting the level to none, Reset also clears the type.
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_EQ(sOf(cl.pszGetError()), sOf(clNew.pszGetError()));
    EXPECT_EQ(cl.pclGetXError()->StringDump(CXError::XEI_TOUT),
              clNew.pclGetXError()->StringDump(CXError::XEI_TOUT));
}

TEST_F(NAError, WithoutDebugInformationRaisesAddNeitherTheLineNorTheConnection) {
    CNAError cl;
    // Set before the first raise, since the raises below are what it has to affect.
    cl.SetNoDebug(true);
    cl.AddError(NA_ERRORTYPE_GENERIC, 5, 6, gpclConnexion, 14, L"c1");
    cl.AddError(NA_ERRORTYPE_GENERIC, 5, 7, gpclConnexion, 9, L"T");
    cl.SetAnyError(1, 2, 3, 5, 8, gpclConnexion, L"T", L"I");
    // The message is an empty string and not null, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(cl.pclGetXError()->pszGetDebugMessage(), L"");
    EXPECT_STREQ(cl.pclGetXError()->pclGetSubError(0)->pszGetDebugMessage(), L"");
    // Sub-error 1 is the SetAnyError record, whose table name T was left out as well.
    EXPECT_EQ(cl.pclGetXError()->pclGetSubError(1)->bHasInfo(CXError::EIT_LOGICALTABLENAME), 0);
    EXPECT_TRUE(gvecInfoNative.empty());
}

TEST_F(NAError, RuntimeErrorsFirstAndFollowing) {
    CNAError cl;
    // The code comes first, then two numbers for its message, then the debug pair: code 2 puts 10
    // and 4 in the text, and 6 and 3 give "6.3".
    cl.SetAnyError(2, 10, 4, 6, 3, gpclConnexion, L"CLIENT", L"NOM");
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    EXPECT_EQ(cl.dwGetErrorId(), 2u);
    EXPECT_EQ(sOf(cl.pclGetXError()->pszGetUserMessage()),
              L"L'indice 10 est en dehors des bornes du tableau (4 éléments).");
    EXPECT_EQ(sOf(cl.pszGetLogicalTableName()), L"CLIENT");
    EXPECT_EQ(sOf(cl.pszGetItemName()), L"NOM");
    EXPECT_EQ(sOf(cl.pclGetXError()->pszGetDebugMessage()), sDebugLine(6, 3));
    EXPECT_EQ(gvecInfoNative.size(), 1u);

    cl.SetAnyError(77, 0, 0, 6, 4, gpclConnexion, L"", L"NOM");
    ASSERT_EQ(cl.pclGetXError()->nGetNbSubError(), 1);
    const CXError* pclSub = cl.pclGetXError()->pclGetSubError(0);
    EXPECT_EQ(pclSub->nGetUserErrorCode(), 77u);
    // The empty table name is not stored at all, so the record has no such entry.
    EXPECT_EQ(pclSub->bHasInfo(CXError::EIT_LOGICALTABLENAME), 0);
    EXPECT_EQ(sOf(pclSub->pszGetDebugMessage()), sDebugLine(6, 4));
    EXPECT_EQ(gvecInfoNative.size(), 1u) << "a following error takes no connection information";
}

TEST_F(NAError, CopiesMovesAndSubErrors) {
    CNAError clSource;
    clSource.AddError(NA_ERRORTYPE_RECORDCHANGED, 5, 6, nullptr, 14, L"c1");
    clSource.SetInfoNames(L"T", L"I");

    CNAError clCopie;
    // The target holds an error of its own beforehand, to show that Copy replaces it and does not
    // add to it.
    clCopie.AddError(NA_ERRORTYPE_GENERIC, 5, 6, nullptr, 8);
    clCopie.Copy(&clSource);
    // Copying an object onto itself must leave its content intact; the checks below run after both
    // calls.
    clCopie.Copy(&clCopie);
    EXPECT_EQ(clCopie.eGetErrorType(), NA_ERRORTYPE_RECORDCHANGED);
    EXPECT_EQ(sOf(clCopie.pszGetError()), sOf(clSource.pszGetError()));
    EXPECT_EQ(clSource.dwGetErrorId(), 14u);

    CNAError clDeplace;
    // LightCopy moves: the target gets the type and the text, and the source is left as if no
    // error had been raised. Copy above left its source with code 14.
    clDeplace.LightCopy(&clSource);
    EXPECT_EQ(clDeplace.eGetErrorType(), NA_ERRORTYPE_RECORDCHANGED);
    EXPECT_EQ(sOf(clDeplace.pszGetError()), sOf(clCopie.pszGetError()));
    EXPECT_EQ(clSource.eGetErrorType(), NA_ERRORTYPE_NONE);
    EXPECT_EQ(clSource.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
    EXPECT_EQ(clSource.pszGetLogicalTableName(), nullptr);

    // A record without an error is not added; a record is added as a copy.
    CXError clVide(&gstMyModuleInfo39);
    clDeplace.AddSubError(&clVide);
    EXPECT_EQ(clDeplace.pclGetXError()->nGetNbSubError(), 0);
    CXError clRecord(&gstMyModuleInfo39);
    clRecord.SetUserError(&gstMyModuleInfo39, 9, L"T2");
    clDeplace.AddSubError(&clRecord);
    EXPECT_EQ(clDeplace.pclGetXError()->nGetNbSubError(), 1);
    // The caller's record keeps its code after being added, so it remains usable and remains the
    // caller's to destroy.
    EXPECT_EQ(clRecord.nGetUserErrorCode(), 9u);
    // A null record adds nothing, and the count stays at 1.
    clDeplace.AddError(NA_ERRORTYPE_GENERIC, nullptr, gpclConnexion);
    EXPECT_EQ(clDeplace.pclGetXError()->nGetNbSubError(), 1);
}

TEST_F(NAError, OperationsOnTheLastError) {
    CNAError cl;
    cl.AddError(NA_ERRORTYPE_GENERIC, 5, 6, nullptr, 14, L"c1");
    cl.SetDataBaseErrorCode(-7);
    // The code is set signed and read unsigned, so -7 comes back as 4294967289.
    EXPECT_EQ(cl.dwGetDataBaseErrorCode(), static_cast<uint32_t>(-7));
    cl.AddError(NA_ERRORTYPE_GENERIC, 5, 7, nullptr, 9, L"T");
    // After the second raise the last error is the sub-error, and the setters and getters below
    // act on it. That is why the database code reads 0 next although the first record holds -7.
    CXError* pclLast = cl._pclGetLastXError();
    ASSERT_EQ(pclLast, cl.pclGetXError()->pclGetSubError(0));

    EXPECT_EQ(cl.dwGetDataBaseErrorCode(), 0u) << "the last error has none";
    EXPECT_EQ(cl.dwGetADOErrorCode(), 0u);
    cl.SetDataBaseErrorCode(42);
    EXPECT_EQ(cl.dwGetDataBaseErrorCode(), 42u);
    cl.SetDataBaseErrorMessage(L"duplicate key");
    const void* p = nullptr;
    // bGetInfo hands back an untyped pointer to the value, and the caller has to cast it according
    // to the entry asked for: text here, a 32-bit integer for EIT_NATIVECODE.
    ASSERT_EQ(pclLast->bGetInfo(CXError::EIT_BASEMESSAGE, &p), 1);
    EXPECT_STREQ(static_cast<const wchar_t*>(p), L"duplicate key");

    // Plain adds go to the end and the "First" forms to the front. Starting from the T line, the
    // three calls give c2, T, the unsupported operation line, then "fin".
    cl.AddUserMessage(28437);
    cl.AddUserMessageFirst(28542, L"c2");
    cl.AddUserMessageNoFormat(L"fin");
    EXPECT_EQ(sOf(pclLast->pszGetUserMessage()),
              L"La connexion <c2> n'est pas une connexion valide.\r\n"
              L"La transaction <T> n'est pas une transaction valide.\r\nOpération non supportée.\r\nfin");
    cl.AddDebugMessageNoFormat(L"d");
    cl.AddDebugMessageNoFormatFirst(L"d0");
    cl.AddDebugMessage(28437);
    // Appends a complete debug block with its own pair of numbers, so "5.7" from the raise and
    // "5.9" from here both remain.
    cl.AddDebugInfo(5, 9);
    EXPECT_EQ(sOf(pclLast->pszGetDebugMessage()),
              L"d0\r\n" + sDebugLine(5, 7) + L"\r\nd\r\nOpération non supportée.\r\n" + sDebugLine(5, 9));
    EXPECT_EQ(cl.nGetUserErrorCode(), 9u);

    // On Linux EACCES is 13, so errno and the code passed next agree and the text is the one
    // checked in the non-Windows branch.
    errno = EACCES;
    cl.SetSystemErrorCode(13);
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 13u);
#ifdef _WIN32
    // The code is the system's own there (13: invalid data), and so is its text.
    wchar_t* pszSysteme = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text and writes its address
    // through the cast pointer, hence the LocalFree below. The text depends on the system
    // language, so it is fetched and not written out here.
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, 13, 0, reinterpret_cast<wchar_t*>(&pszSysteme), 0, nullptr),
              0u);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), pszSysteme);
    LocalFree(pszSysteme);
#else
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"Permission denied");
#endif
    EXPECT_EQ(cl.pclGetXError()->dwGetSystemErrorCode(), 0u) << "the first error is left alone";
}

TEST_F(NAError, RaiseSiteConventionInOneCall) {
    CNAError cl;
    // One call raises code 19 with its insert and also stores the names and the native code. The
    // empty item name is again left out.
    CNAError::g_AddErrorIE(&cl, NA_ERRORTYPE_GENERIC, 6, 7, gpclConnexion, L"CLIENT", L"", 19, L"CLIENT");
    EXPECT_EQ(cl.dwGetErrorId(), 19u);
    const CXError* pcl = cl.pclGetXError();
    EXPECT_EQ(sOf(pcl->pszGetUserMessage()), L"La table <CLIENT> n'est pas ouverte.");
    EXPECT_EQ(sOf(cl.pszGetLogicalTableName()), L"CLIENT");
    EXPECT_EQ(cl.pszGetItemName(), nullptr);
    const void* p = nullptr;
    ASSERT_EQ(pcl->bGetInfo(CXError::EIT_NATIVECODE, &p), 1);
    EXPECT_EQ(*static_cast<const int32_t*>(p), 19);
    EXPECT_EQ(sOf(pcl->pszGetDebugMessage()), sDebugLine(6, 7));
    EXPECT_EQ(gvecInfoNative.size(), 1u);
    // The dump ends with the additional entries: the table name, then the native code, then what
    // the hook added.
    EXPECT_TRUE(CTString(cl.pszGetError())
                    .bTerminePar(L"Informations supplémentaires :\r\nEIT_LOGICALTABLENAME : <CLIENT>\r\n"
                                 L"EIT_NATIVECODE : <19>\r\nEIT_INFOSERVEUR : <serveur 15.4>\r\n"));

    // Without an error object the record is built and dropped.
    CNAError::g_AddErrorIE(nullptr, NA_ERRORTYPE_GENERIC, 6, 8, gpclConnexion, L"CLIENT", L"", 19, L"CLIENT");
    // Still 1 from the first call: without an error object the connection hook is not called.
    EXPECT_EQ(gvecInfoNative.size(), 1u);
}

TEST_F(NAError, DataBaseErrors) {
    CNAError cl;
    // Code 14 takes its insert from the database name hook, hence "comptes". The server's text
    // becomes the second line of the user message and also the system error message.
    cl._SetDataBaseError(NA_ERRORTYPE_DUPLICATE, gpclConnexion, 14, 23505, L"la clé existe déjà", L"CLIENT",
                         L"CODE");
    EXPECT_EQ(cl.eGetErrorType(), NA_ERRORTYPE_DUPLICATE);
    const CXError* pcl = cl.pclGetXError();
    EXPECT_EQ(sOf(pcl->pszGetUserMessage()),
              L"La connexion <comptes> n'est pas une connexion valide.\r\nla clé existe déjà");
    EXPECT_EQ(sOf(pcl->pszGetSystemErrorMessage()), L"la clé existe déjà");
    EXPECT_EQ(cl.dwGetDataBaseErrorCode(), 23505u);
    EXPECT_EQ(sOf(cl.pszGetItemName()), L"CODE");
    EXPECT_EQ(gvecInfoNative.size(), 1u);

    // The second error goes below the first, so pcl still points to the first record. A database
    // code of 0 is not stored as an entry.
    cl._SetDataBaseError(NA_ERRORTYPE_GENERIC, nullptr, 9, 0, L"", L"", L"");
    ASSERT_EQ(pcl->nGetNbSubError(), 1);
    EXPECT_EQ(pcl->pclGetSubError(0)->nGetUserErrorCode(), 9u);
    EXPECT_EQ(pcl->pclGetSubError(0)->bHasInfo(CXError::EIT_BASECODE), 0);
}

TEST_F(NAError, RuntimeCountDestroysTheObjectAtZero) {
    // Allocated on the heap because the last Release deletes the object. The count goes 0, 2, 1,
    // 0, and neither pointer may be used after that.
    auto* pcl = new CNAError;
    pcl->AddRef();
    pcl->AddRef();
    INAError* pi = pcl;
    pi->Release();
    EXPECT_EQ(pcl->nGetRefCount(), 1);
    pi->Release();  // destroyed: the sanitizer reports a leak otherwise
}

}  // namespace
