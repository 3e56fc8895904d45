// The toolkit error record: texts, message numbers, information items, copies and moves,
// sub-errors, the system error and the dump.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/watched_object.h"
#include "host/runtime/message_loader.h"
#include "toolkit/messages.h"
#include "toolkit/xerror.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Fills error records and reads them back, through their getters and through StringDump, whose
// text also serves to compare two whole records. A record gathers user, debug and system texts,
// message numbers, typed information items and sub-errors, which are records themselves. Message
// texts come from the module described here unless the runtime supplies its own. Watched objects
// count the references that records hold, which shows when copies, moves and destruction take or
// release them. Setting the lowest level, copying and moving all act on the whole record, so those
// tests fill many parts first.
const _stMyModuleInfo* const gpstInfo = &gstMyModuleInfo39;

// Turns a null into visible text, since building a wstring from a null pointer is undefined; a
// getter that returned null then fails its comparison instead.
std::wstring sOf(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

// Expected dumps read the module name from the same structure the records are given, so they hold
// whatever that name is.
std::wstring sModule() {
    return gstMyModuleInfo39.pszModuleName;
}

// A counted object whose life the tests can watch.
using CWatched = pgntest::CObjetSurveille<CZTUnknown>;

// Runtime texts set by SetMessageText are shared by all tests in the process. They are reset
// before each test and again after it, so an override such as the one for 28437 cannot change what
// another test reads.
class XError : public ::testing::Test {
protected:
    void SetUp() override { tavrin::ResetMessages(); }
    void TearDown() override { tavrin::ResetMessages(); }
};

// --- Texts and message numbers -------------------------------------------------------------------

TEST_F(XError, NewRecordIsEmptyAtLevelOne) {
    CXError cl(gpstInfo);
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_NOERROR);
    EXPECT_EQ(cl.nGetModuleNumber(), 39u);
    EXPECT_EQ(cl.nGetRefCount(), 0);
    // Text getters answer an empty string, not null, when nothing was stored, so callers can use
    // the result directly.
    for (const wchar_t* psz : {cl.pszGetUserMessage(), cl.pszGetDebugMessage(), cl.pszGetSystemErrorMessage(),
                               cl.pszGetFunctionName(), cl.pszGetModName(), cl.pszGetModVersion(),
                               cl.pszGetTraitmentCaption(), cl.pszGetObjectName()})
        EXPECT_STREQ(psz, L"");
    EXPECT_EQ(cl.nNumErrorId(), 0);
    EXPECT_EQ(cl.nNumInfo(), 0);
    EXPECT_EQ(cl.nGetNbSubError(), 0);
    // The two absent values differ: a missing id code reads as all ones, a missing file type as 0.
    // bHasInfo tells a missing item from a stored one.
    EXPECT_EQ(cl.dwGetIdCode(), 0xFFFFFFFFu);
    EXPECT_EQ(cl.dwGetTypeZTFile(), 0u);
}

TEST_F(XError, UserAndDebugLinesJoinWithCarriageReturnLineFeed) {
    CXError cl(gpstInfo);
    cl.AddUserMessage(L"A");
    cl.AddUserMessage(L"B");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"A\r\nB");
    // The new line goes in front with its separator after it; on an emptied message, as further
    // down, no separator is left hanging.
    cl.AddUserMessageFirst(L"Z");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Z\r\nA\r\nB");
    // Empty and null lines add no separator either, so the text stays exactly as it was.
    cl.AddUserMessageNoFormat(L"");
    cl.AddUserMessageNoFormat(nullptr);
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"Z\r\nA\r\nB");
    cl.RAZUserMessage();
    EXPECT_STREQ(cl.pszGetUserMessage(), L"");
    cl.AddUserMessageFirst(L"seul");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"seul");

    cl.AddDebugMessageFirst(L"");
    EXPECT_STREQ(cl.pszGetDebugMessage(), L"");
    cl.AddDebugMessageNoFormat(L"d1");
    cl.AddDebugMessageFirst(L"d0");
    cl.AddDebugMessagePrintf(L"d%d <%s>", 2, L"x");
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()), L"d0\r\nd1\r\nd2 <x>");
}

TEST_F(XError, MessagesByNumberRecordTheirNumbersAndTheModule) {
    CXError cl(gpstInfo);
    // Adding a message by its number also records the name and version of the module it came from,
    // which the two checks below read.
    cl.AddUserMessage(gpstInfo, 28542, L"c1");
    EXPECT_EQ(sOf(cl.pszGetModName()), sModule());
    EXPECT_EQ(sOf(cl.pszGetModVersion()), L"24.0.15.0");
    cl.AddUserMessage(gpstInfo, 28437);
    // The list of numbers follows the order of the lines, not of the calls: added last but in
    // front, 28536 takes index 0 and pushes 28542 to 1 and 28437 to 2.
    cl.AddUserMessageFirst(gpstInfo, 28536, L"T");
    EXPECT_EQ(sOf(cl.pszGetUserMessage()),
              L"La transaction <T> n'est pas une transaction valide.\r\n"
              L"La connexion <c1> n'est pas une connexion valide.\r\nOpération non supportée.");
    ASSERT_EQ(cl.nNumErrorId(), 3);
    EXPECT_EQ(cl.nGetErrorId(0), 28536u);
    EXPECT_EQ(cl.nGetErrorId(1), 28542u);
    EXPECT_EQ(cl.nGetErrorId(2), 28437u);
    // Index 3 is one past the end and -1 lies before the start; both read as number 0.
    EXPECT_EQ(cl.nGetErrorId(3), 0u);
    EXPECT_EQ(cl.nGetErrorId(-1), 0u);

    // A debug message is not recorded; 0xFFFFFFFF adds nothing at all.
    cl.AddDebugMessage(gpstInfo, 28437);
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()), L"Opération non supportée.");
    cl.AddDebugMessage(gpstInfo, 0xFFFFFFFFu);
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()), L"Opération non supportée.");
    EXPECT_EQ(cl.nNumErrorId(), 3);

    // The runtime's text wins over the module's.
    tavrin::SetMessageText(28437, L"Pas supporté (runtime).");
    // The line is appended after the three existing ones, so only the end of the dump is compared.
    cl.AddUserMessage(gpstInfo, 28437);
    EXPECT_TRUE(
        cl.StringDump(CXError::XEI_MESSAGEUTILISATEUR).bTerminePar(L"\r\nPas supporté (runtime).\r\n"));
}

TEST_F(XError, AMessageThatCannotBeLoadedOrIsEmptyBecomesADebugLine) {
    CXError cl(gpstInfo);
    // No text can be found for this number. The user text stays empty, the debug text names the
    // number, and the number is recorded all the same.
    cl.AddUserMessage(gpstInfo, 28102);
    EXPECT_STREQ(cl.pszGetUserMessage(), L"");
    EXPECT_EQ(sOf(cl.pszGetDebugMessage()), L"##(CXError)-Ressource <28102> non chargée##");
    EXPECT_EQ(cl.nGetErrorId(0), 28102u);

    // The text is nothing but its insert, so an empty insert yields an empty message. That is
    // reported as empty, not as missing, which is a different debug line.
    tavrin::SetMessageText(99001, pgntest::sMessage(L"%1$s"));
    cl.AddUserMessage(gpstInfo, 99001, L"");
    // Beginning the expected ending with the previous line's closing marks and a line break shows
    // that the earlier debug line is still there.
    EXPECT_TRUE(CTString(cl.pszGetDebugMessage())
                    .bTerminePar(L"##\r\n##(CXError)-Ressource <99001> vide. LastError = <0>##"))
        << sOf(cl.pszGetDebugMessage());
    EXPECT_STREQ(cl.pszGetUserMessage(), L"");

    // As system text, the same lines.
    cl.SetSystemErrorMessage(gpstInfo, 28102);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"##(CXError)-Ressource <28102> non chargée##");
    cl.SetSystemErrorMessage(gpstInfo, 28542, L"c");
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"La connexion <c> n'est pas une connexion valide.");
}

// Puts something into most parts of a record so that clearing, copying and moving have something
// to lose. The local sub-error may go at the end because AddSubError stores a copy of it.
void Fill(CXError& cl) {
    cl.SetUserError(gpstInfo, 14, L"c");
    cl.AddDebugMessageNoFormat(L"d");
    cl.SetSystemError(2, L"s");
    cl.SetFunctionName(L"f", 3);
    cl.SetVMContext(L"t", L"o", 1, 2, 3, 4);
    cl.SetUserErrorCode55(55);
    cl.AddInfo(CXError::EIT_SRCFILE, L"x");
    CXError clSous(gpstInfo);
    clSous.SetUserError(gpstInfo, 9, L"T");
    cl.AddSubError(&clSous);
}

TEST_F(XError, LevelOneEmptiesTheWholeRecord) {
    CXError cl(gpstInfo);
    Fill(cl);

    // SetUserError in Fill has already put the record at this level, so the call is a repeat and
    // must not disturb the content.
    cl.SetErrorLevel(CXError::EL_FATAL);
    EXPECT_EQ(cl.nGetUserErrorCode(), 14u) << "the same level changes nothing";
    cl.SetErrorLevel(CXError::EL_NONFATAL);
    EXPECT_EQ(cl.eGetErrorLevel(), CXError::EL_NONFATAL);
    EXPECT_EQ(cl.nGetUserErrorCode(), 14u);

    // Returning to EL_NOERROR is more than a change of level: it clears texts, numbers, items and
    // sub-errors. The dump is compared with that of a new record, and the getters below cover
    // values that a dump of an empty record does not show.
    cl.SetErrorLevel(CXError::EL_NOERROR);
    EXPECT_EQ(cl.StringDump(CXError::XEI_TOUT), CXError(gpstInfo).StringDump(CXError::XEI_TOUT));
    EXPECT_EQ(cl.nNumErrorId(), 0);
    EXPECT_EQ(cl.nNumInfo(), 0);
    EXPECT_EQ(cl.nGetNbSubError(), 0);
    EXPECT_EQ(cl.nGetFunctionSyntax(), 0);
    EXPECT_EQ(cl.wGetTraitmentLine(), 0);
    EXPECT_EQ(cl.nGetModuleNumber(), 39u) << "the module stays";
    // Unlike the return to level one, this also clears the module number.
    cl.__RAZALL();
    EXPECT_EQ(cl.nGetModuleNumber(), 0u);
}

TEST_F(XError, FunctionNameAndRuntimeContext) {
    CXError cl(gpstInfo);
    cl.SetFunctionName(nullptr, 5);
    EXPECT_EQ(cl.nGetFunctionSyntax(), 0) << "no name, no syntax";
    cl.SetFunctionName(L"HLitPremier", 5);
    EXPECT_EQ(sOf(cl.pszGetFunctionName()), L"HLitPremier");
    EXPECT_EQ(cl.nGetFunctionSyntax(), 5);

    // The numbers are, in order, file type, id code, line and thread. Line and thread are kept
    // even without an object name, while the first two become items only when both names are
    // given.
    cl.SetVMContext(L"Clic", nullptr, 7, 3, 12, 1);
    EXPECT_EQ(sOf(cl.pszGetTraitmentCaption()), L"Clic");
    EXPECT_EQ(cl.wGetTraitmentLine(), 12);
    EXPECT_EQ(cl.wGetTraitmentThread(), 1);
    EXPECT_FALSE(cl.bHasInfo(CXError::EIT_TYPE_ZTFILE)) << "both names are needed for the items";
    cl.SetVMContext(L"Clic", L"FEN", 7, 3, 12, 1);
    EXPECT_EQ(cl.dwGetTypeZTFile(), 7u);
    EXPECT_EQ(cl.dwGetIdCode(), 3u);
}

// --- Information items ---------------------------------------------------------------------------

TEST_F(XError, InformationItemsAreReplacedByTypeAndReadBackByKind) {
    CXError cl(gpstInfo);
    // A type holds one item at most: adding it again replaces the value, so the count stays at 1
    // through all three calls.
    cl.AddInfo(CXError::EIT_LOGICALTABLENAME, L"T");
    cl.AddInfo(CXError::EIT_LOGICALTABLENAME, L"T");
    EXPECT_EQ(cl.nNumInfo(), 1);
    cl.AddInfo(CXError::EIT_LOGICALTABLENAME, L"CLIENT");
    const void* p = nullptr;
    ASSERT_EQ(cl.bGetInfo(CXError::EIT_LOGICALTABLENAME, &p), 1);
    EXPECT_STREQ(static_cast<const wchar_t*>(p), L"CLIENT");

    // Ignored: types out of range or never stored, and null values.
    const int32_t n = -5;
    for (int nType : {45, 0, 34, 35, -1}) cl.AddInfo(static_cast<CXError::eERRORINFOTYPE>(nType), &n);
    cl.AddInfo(CXError::EIT_ITEMNAME, nullptr);
    EXPECT_EQ(cl.nNumInfo(), 1);

    const int64_t ll = 1234567890123;
    // The type decides how the pointer is read: a 32-bit integer for EIT_BASECODE, a 64-bit one
    // for EIT_RECNUM. The caller must pass the address of a variable of that width.
    cl.AddInfo(CXError::EIT_BASECODE, &n);
    cl.AddInfo(CXError::EIT_RECNUM, &ll);
    // EIT_POINTEUR stores the address itself, not what it points to, so reading it back gives
    // &nMarker directly instead of a pointer to a stored value.
    int nMarker = 0;
    cl.AddInfo(CXError::EIT_POINTEUR, &nMarker);
    EXPECT_EQ(cl.nNumInfo(), 4);
    ASSERT_EQ(cl.bGetInfo(CXError::EIT_BASECODE, &p), 1);
    EXPECT_EQ(*static_cast<const int32_t*>(p), -5);
    ASSERT_EQ(cl.bGetInfo(CXError::EIT_RECNUM, &p), 1);
    EXPECT_EQ(*static_cast<const int64_t*>(p), ll);
    ASSERT_EQ(cl.bGetInfo(CXError::EIT_POINTEUR, &p), 1);
    EXPECT_EQ(p, &nMarker);

    CXError::eERRORINFOTYPE eType = CXError::EIT_NONE;
    // Items keep the order in which their types were first added: the replaced table name stays at
    // 0, so EIT_BASECODE is at 1. With four items, index 4 is past the end and gives EIT_NONE and
    // a null pointer.
    cl.GetInfo(1, &eType, &p);
    EXPECT_EQ(eType, CXError::EIT_BASECODE);
    cl.GetInfo(4, &eType, &p);
    EXPECT_EQ(eType, CXError::EIT_NONE);
    EXPECT_EQ(p, nullptr);

    cl.DeleteInfo(CXError::EIT_BASECODE);
    EXPECT_EQ(cl.bHasInfo(CXError::EIT_BASECODE), 0);
    // A failed lookup also sets the caller's pointer to null, so the address left by the earlier
    // successful read does not linger.
    EXPECT_EQ(cl.bGetInfo(CXError::EIT_BASECODE, &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cl.nNumInfo(), 3);

    // The second argument sets or clears the given bits and leaves the others alone: 0x5, then 0x8
    // added makes 0xD, and clearing 0x1 leaves 0xC.
    cl.__SetXInfo(0x5, 1);
    cl.__SetXInfo(0x8, 1);
    cl.__SetXInfo(0x1, 0);
    EXPECT_EQ(cl.__bGetXInfo(0x4), 1);
    EXPECT_EQ(cl.__bGetXInfo(0x8), 1);
    EXPECT_EQ(cl.__bGetXInfo(0x1), 0);
}

TEST_F(XError, ObjectItemsHoldAReferenceAndStayInTheirModule) {
    int nDeaths = 0;
    auto* pclA = new CWatched(&nDeaths);
    auto* pclB = new CWatched(&nDeaths);
    // The test holds one reference to each object, so every count below is one more than the
    // number of records holding it.
    pclA->dwAddRef();
    pclB->dwAddRef();
    {
        CXError cl(gpstInfo);
        // The value travels as an untyped pointer, so it is converted to the base class first; the
        // record can then read it as a CZTUnknown whatever the layout of the derived class.
        cl.AddInfo(CXError::EIT_DATAACCESS, static_cast<CZTUnknown*>(pclA));
        EXPECT_EQ(pclA->nGetRefCount(), 2);
        cl.AddInfo(CXError::EIT_DATAACCESS, static_cast<CZTUnknown*>(pclA));
        EXPECT_EQ(pclA->nGetRefCount(), 2) << "the same object again";
        // Replacing the item releases the old object and takes a reference to the new one: A falls
        // from 2 to 1, B rises from 1 to 2.
        cl.AddInfo(CXError::EIT_DATAACCESS, static_cast<CZTUnknown*>(pclB));
        EXPECT_EQ(pclA->nGetRefCount(), 1);
        EXPECT_EQ(pclB->nGetRefCount(), 2);

        // A copy within the same module keeps the object and adds a reference, bringing B to 3.
        // The copy made for module 7 leaves the object out and so adds none.
        CXError clMemeModule(gpstInfo, cl);
        CXError clAutreModule(7u, &cl, 0);
        EXPECT_EQ(pclB->nGetRefCount(), 3);
        EXPECT_EQ(clAutreModule.bHasInfo(CXError::EIT_DATAACCESS), 0);
        // The last argument 1 asks for a move. The source gives up its reference and the target in
        // module 7 may not keep it, so B goes from 3 to 2: the test and cl.
        CXError clDeplace(7u, &clMemeModule, 1);
        EXPECT_EQ(clDeplace.bHasInfo(CXError::EIT_DATAACCESS), 0);
        EXPECT_EQ(pclB->nGetRefCount(), 2) << "a move out of its module releases it";
    }
    // With the records gone only the test's own reference is left, and neither object has been
    // destroyed yet.
    EXPECT_EQ(pclB->nGetRefCount(), 1);
    EXPECT_EQ(nDeaths, 0);
    pclA->dwRelease();
    pclB->dwRelease();
    EXPECT_EQ(nDeaths, 2);
}

// A record that goes gives back whatever it owns, even when that one thing is all it holds: each
// case leaves exactly one owned text, item or sub-error (the sanitized build reports a text left
// behind; the items and sub-errors hold a watched object).
TEST_F(XError, ARecordOwningASingleThingGivesItBackWhenItGoes) {
    int nDeaths = 0;
    auto* pclObjet = new CWatched(&nDeaths);
    // The same object serves every case, so this one reference is the count each case must return
    // to.
    pclObjet->dwAddRef();
    CZTUnknown* pclHeld = pclObjet;
    const struct {
        const char* pszCase;
        // The lambdas capture nothing, which is what lets them convert to this plain function
        // pointer; the object they may need comes in as the second parameter.
        void (*pfnFill)(CXError&, CZTUnknown*);
    } atabCases[] = {
        {"user message", [](CXError& cl, CZTUnknown*) { cl.AddUserMessage(L"u"); }},
        {"debug message", [](CXError& cl, CZTUnknown*) { cl.AddDebugMessageNoFormat(L"d"); }},
        {"function name", [](CXError& cl, CZTUnknown*) { cl.SetFunctionName(L"f", 2); }},
        {"module name", [](CXError& cl, CZTUnknown*) { cl.InitModName(L"m"); }},
        {"module version", [](CXError& cl, CZTUnknown*) { cl.InitModVersion(L"v"); }},
        {"system message", [](CXError& cl, CZTUnknown*) { cl.SetSystemErrorMessage(L"s"); }},
        {"processing", [](CXError& cl, CZTUnknown*) { cl.SetVMContext(L"t", nullptr, 1, 2, 3, 4); }},
        {"object name", [](CXError& cl, CZTUnknown*) { cl.SetVMContext(nullptr, L"o", 1, 2, 3, 4); }},
        {"object item",
         [](CXError& cl, CZTUnknown* pcl) {
             cl.AddInfo(CXError::EIT_DATAACCESS, static_cast<const void*>(pcl));
         }},
        {"sub-error",
         [](CXError& cl, CZTUnknown* pcl) {
             // This local record goes when the lambda returns, so the object is then held only
             // through the copy stored in cl.
             CXError clSous(gpstInfo);
             clSous.AddInfo(CXError::EIT_DATAACCESS, static_cast<const void*>(pcl));
             cl.AddSubErrorNoUserMessage(&clSous);
         }},
    };
    for (const auto& stCase : atabCases) {
        {
            CXError cl(gpstInfo);
            stCase.pfnFill(cl, pclHeld);
            // Each text put in is one character long, so the joined length counts the texts held.
            // Added to the items and sub-errors it must be exactly 1.
            std::wstring sHeld;
            for (const wchar_t* psz :
                 {cl.pszGetUserMessage(), cl.pszGetDebugMessage(), cl.pszGetFunctionName(),
                  cl.pszGetModName(), cl.pszGetModVersion(), cl.pszGetSystemErrorMessage(),
                  cl.pszGetTraitmentCaption(), cl.pszGetObjectName()})
                sHeld += psz;
            EXPECT_EQ(sHeld.size() + static_cast<size_t>(cl.nNumInfo() + cl.nGetNbSubError()), 1u)
                << stCase.pszCase << ": one thing held";
        }
        // Read after the inner scope has closed, when the record's destructor must have released
        // anything it held.
        EXPECT_EQ(pclObjet->nGetRefCount(), 1) << stCase.pszCase;
    }
    EXPECT_EQ(nDeaths, 0);
    pclObjet->dwRelease();
    EXPECT_EQ(nDeaths, 1);
}

// --- Copies, moves and sub-errors ----------------------------------------------------------------

TEST_F(XError, CopyLeavesTheSourceAndLightCopyEmptiesIt) {
    CXError clSource(gpstInfo);
    Fill(clSource);
    // Taken before any copy, as the reference both for what the targets must receive and for a
    // source that must not change.
    const CTString clAvant = clSource.StringDump(CXError::XEI_TOUT);

    CXError clCopie(gpstInfo);
    // Gives the target a text and, below, a sub-error of its own; both must be gone after the
    // copy, not mixed with the source's.
    clCopie.AddUserMessage(L"ancien");
    CXError clAncienneSous(gpstInfo);
    clAncienneSous.AddUserMessage(L"ancienne sous-erreur");
    clCopie.AddSubError(&clAncienneSous);
    clCopie.Copy(&clSource);
    EXPECT_EQ(clSource.StringDump(CXError::XEI_TOUT), clAvant);
    EXPECT_EQ(clCopie.StringDump(CXError::XEI_TOUT), clAvant)
        << "a copy is the other record, nothing of its own";
    EXPECT_EQ(clCopie.nNumErrorId(), clSource.nNumErrorId());
    // Clearing the target before reading the source would wipe the record when both are the same
    // one.
    clCopie.Copy(&clCopie);
    EXPECT_EQ(clCopie.StringDump(CXError::XEI_TOUT), clAvant);

    CXError clDeplace(gpstInfo);
    clDeplace.AddUserMessage(L"ancien");
    // Takes the content over instead of duplicating it. The source ends up like a new record at
    // EL_NOERROR but keeps its module number 39.
    clDeplace.LightCopy(&clSource);
    EXPECT_EQ(clDeplace.StringDump(CXError::XEI_TOUT), clAvant);
    EXPECT_EQ(clSource.StringDump(CXError::XEI_TOUT), CXError(gpstInfo).StringDump(CXError::XEI_TOUT));
    EXPECT_EQ(clSource.eGetErrorLevel(), CXError::EL_NOERROR);
    EXPECT_EQ(clSource.nNumErrorId(), 0);
    EXPECT_EQ(clSource.nNumInfo(), 0);
    EXPECT_EQ(clSource.nGetNbSubError(), 0);
    EXPECT_EQ(clSource.nGetModuleNumber(), 39u);
}

TEST_F(XError, OnlyTheFirstSubErrorAddsItsUserMessage) {
    CXError cl(gpstInfo);
    cl.AddUserMessage(L"premier");
    CXError clA(gpstInfo), clB(gpstInfo);
    clA.AddUserMessage(L"A");
    clB.AddUserMessage(L"B");
    cl.AddSubError(&clA);
    // Being the second sub-error, B is stored without adding to the parent's text; its message can
    // still be read from the sub-error itself.
    cl.AddSubError(&clB);
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"premier\r\nA");
    ASSERT_EQ(cl.nGetNbSubError(), 2);
    EXPECT_EQ(sOf(cl.pclGetSubError(1)->pszGetUserMessage()), L"B");
    // Two sub-errors occupy indexes 0 and 1, so 2 and -1 are out of range and give null.
    EXPECT_EQ(cl.pclGetSubError(2), nullptr);
    EXPECT_EQ(cl.pclGetSubError(-1), nullptr);
    EXPECT_EQ(sOf(clA.pszGetUserMessage()), L"A") << "copied, not moved";

    CXError clSans(gpstInfo);
    clSans.AddSubErrorNoUserMessage(&clA);
    EXPECT_STREQ(clSans.pszGetUserMessage(), L"");
    // Stored at index 1, with its text moved out of clA. This has to come after the other uses of
    // clA, which is empty from here on.
    clSans.AddSubErrorLight(&clA);
    EXPECT_STREQ(clA.pszGetUserMessage(), L"") << "moved";
    EXPECT_EQ(sOf(clSans.pclGetSubError(1)->pszGetUserMessage()), L"A");
    EXPECT_EQ(clSans.pclGetSubError(0)->nGetModuleNumber(), 39u);
    clSans.DeleteAllSubError();
    EXPECT_EQ(clSans.nGetNbSubError(), 0);
}

TEST_F(XError, RecordsThatHoldEachOtherAreCopiedNotMovedIntoThemselves) {
    CXError cl(gpstInfo);
    cl.AddUserMessage(L"racine");
    CXError clSous(gpstInfo);
    clSous.AddUserMessage(L"sous");
    cl.AddSubError(&clSous);

    // Adding a record to itself, moving it in, and taking in its own sub-error.
    cl.AddSubErrorLight(&cl);
    // A real move would have emptied the record while it was being stored in itself. The count
    // rises to 2 and the text is unchanged, since this is not the first sub-error.
    EXPECT_EQ(cl.nGetNbSubError(), 2);
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"racine\r\nsous");
    // The source belongs to the target's own list, so dropping that list first would destroy it
    // before it was read. The result is the former child: its text "sous" and no sub-errors.
    cl.LightCopy(cl.pclGetSubError(0));
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"sous");
    EXPECT_EQ(cl.nGetNbSubError(), 0);

    cl.AddSubError(&clSous);
    // Points into cl's own list, so it is good only until cl is cleared or copied over. It is not
    // used again after the line below.
    CXError* pclEnfant = cl.pclGetSubError(0);
    pclEnfant->LightCopy(&cl);  // a record cannot take in the record that holds it: copied
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"sous\r\nsous");
    // The child took the parent's text just before, so taking the child back in leaves the same
    // two lines.
    cl.Copy(cl.pclGetSubError(0));
    EXPECT_EQ(sOf(cl.pszGetUserMessage()), L"sous\r\nsous");
}

// --- System error ----------------------------------------------------------------------------------

// The text of a system code: on Windows the code is the system's own and so is its text; on Linux
// errno's text.
std::wstring sSysteme(unsigned nCode, const wchar_t* pszLinux) {
#ifdef _WIN32
    wchar_t* psz = nullptr;
    // With the allocate flag the function writes the address of its own buffer through this
    // argument, hence the cast. The text is copied into a string before LocalFree gives that
    // buffer back.
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, nCode, 0, reinterpret_cast<wchar_t*>(&psz), 0, nullptr) == 0)
        return L"(no text)";
    const std::wstring s = psz;
    LocalFree(psz);
    return s;
#else
    (void)nCode;
    return pszLinux;
#endif
}

TEST_F(XError, SystemErrorFromErrnoOrFromTexts) {
    CXError cl(gpstInfo);
    // Linux takes the text from errno and Windows from the code passed in. ENOENT is 2, so both
    // lead to the same error here.
    errno = ENOENT;
    cl.SetSystemErrorParam(2);
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 2u);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), sSysteme(2, L"No such file or directory"));
    // Code 0 clears the text even though errno still holds ENOENT.
    cl.SetSystemErrorParam(0);
    EXPECT_STREQ(cl.pszGetSystemErrorMessage(), L"");
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 0u);
    // The toolkit's own codes, from 0x80000000 up (its no-memory code), have no text of the C library:
    // they read as a resource that is not available for now.
    for (const unsigned nCode : {0x80000000u, 0xC0000017u, 0xFFFFFFFFu}) {
        errno = static_cast<int>(nCode);
        // The 8 is what Windows looks its text up by; on Linux the expected text does not depend
        // on it.
        cl.SetSystemErrorParam(8);
        EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), sSysteme(8, L"Resource temporarily unavailable")) << nCode;
    }
    // Out of memory says so, whatever errno held, and leaves errno as it was.
    errno = 0;
    cl.SetErrorNoMemory();
#ifdef _WIN32
    const unsigned nCodeMemoire = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
    const unsigned nCodeMemoire = 12;  // ENOMEM
#endif
    EXPECT_EQ(cl.dwGetSystemErrorCode(), nCodeMemoire);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), sSysteme(nCodeMemoire, L"Cannot allocate memory"));
    EXPECT_EQ(errno, 0);

    // The narrow text is read as UTF-8: the pairs C3 A9 and C3 A0 each become one character, é and
    // à.
    cl.SetSystemErrorMessageA("d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"déjà");
    cl.SetSystemErrorMessagePrintf(7, L"%s %d", L"code", 7);
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 7u);
    EXPECT_EQ(sOf(cl.pszGetSystemErrorMessage()), L"code 7");
    // Giving a text alone resets the code, so the 7 from the call above does not stay attached to
    // an unrelated message.
    cl.SetSystemErrorMessage(L"texte");
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 0u);
    // The reverse case: the code is stored and a null text removes "texte" instead of leaving it
    // in place.
    cl.SetSystemErrorMessage(5, nullptr);
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 5u);
    EXPECT_STREQ(cl.pszGetSystemErrorMessage(), L"");
    // Only the presence of a text is checked, because its wording depends on the system.
    cl.SetSystemErrorForGetHostBy(11);
    EXPECT_EQ(cl.dwGetSystemErrorCode(), 11u);
    EXPECT_STRNE(cl.pszGetSystemErrorMessage(), L"");
}

// --- Dump ------------------------------------------------------------------------------------------

TEST_F(XError, DumpOfAnEmptyRecord) {
    CXError cl(gpstInfo);
    // This mask drops the sections and lines that have nothing to tell, but the error code and the
    // level are printed even for an empty record.
    EXPECT_EQ(std::wstring(cl.StringDump(0x80000FFFu).pszGet()),
              L"Code erreur : 0\r\nNiveau : pas d'erreur\r\n");
    // The full dump names each missing part instead. The module reads as unknown although its
    // number is 39, because its name is stored only once a message is added by number.
    EXPECT_EQ(std::wstring(cl.StringDump(CXError::XEI_TOUT).pszGet()),
              L"Pas de message d'erreur\r\n"
              L"\r\n"
              L"Code erreur : 0\r\n"
              L"Niveau : pas d'erreur\r\n"
              L"Code erreur ZT55 : 0\r\n"
              L"\r\n"
              L"Pas de code d'erreur système\r\n"
              L"Pas de message d'erreur système\r\n"
              L"\r\n"
              L"Dump de l'erreur de module inconnu.\r\n"
              L"Pas d'identifiant des informations détaillées (.err)\r\n"
              L"Pas d'information de débogage\r\n"
              L"Pas d'information supplémentaire\r\n");
    // No section selected gives an empty text, without even a line break.
    EXPECT_EQ(std::wstring(cl.StringDump(0).pszGet()), L"");
}

// A record with a runtime context, a system error, items of each kind and one sub-error.
void FillForDump(CXError& cl) {
    // The items are dumped in the order they are added, so moving an AddInfo call changes the text
    // expected from sHead. The file type and id code come last because SetVMContext adds them
    // after the others.
    cl.SetUserError(gpstInfo, 14, L"cnx1");
    cl.AddInfo(CXError::EIT_LOGICALTABLENAME, L"CLIENT");
    const int32_t nCode = 14;
    cl.AddInfo(CXError::EIT_NATIVECODE, &nCode);
    const int64_t llRecord = 1234567890123;
    cl.AddInfo(CXError::EIT_RECNUM, &llRecord);
    // The record keeps only this address and outlives the function, so the variable is static. The
    // item is there to show that the dump prints no line for it.
    static int s_nNotDumped = 0;
    cl.AddInfo(CXError::EIT_POINTEUR, &s_nNotDumped);
    // Gives the three debug lines of the dump: the pair as 5.6, then the module and its version.
    cl.AddDebugInfoIE(5, 6);
    cl.SetFunctionName(L"HLitPremier", 2);
    cl.SetVMContext(L"Clic sur BTN_OK", L"FEN_Principale", 7, 3, 12, 1);
    cl.SetUserErrorCode55(55);
    cl.SetSystemError(2, L"Fichier introuvable");
    CXError clSous(gpstInfo);
    clSous.SetUserError(gpstInfo, 9, L"T1");
    // As the first sub-error it also adds its message to the parent's user text, so the
    // transaction line appears twice in the dump.
    cl.AddSubError(&clSous);
}

// The parent's part of the dump, up to the heading of its sub-error. FillForDump leaves none of
// the parent's sections empty, so the full and the compact dump share this text and differ only in
// what follows.
std::wstring sHead() {
    return L"Appel VG :\r\n"
           L"Traitement de 'Clic sur BTN_OK' (FEN_Principale), ligne 12, thread 1\r\n"
           L"Fonction 'HLitPremier', syntaxe 2\r\n"
           L"\r\n"
           L"Que s'est-il passé ?\r\n"
           L"La connexion <cnx1> n'est pas une connexion valide.\r\n"
           L"La transaction <T1> n'est pas une transaction valide.\r\n"
           L"\r\n"
           L"Code erreur : 14\r\n"
           L"Niveau : erreur fatale\r\n"
           L"Code erreur ZT55 : 55\r\n"
           L"\r\n"
           L"Code d'erreur système : 2\r\n"
           L"Message d'erreur système :\r\n"
           L"Fichier introuvable\r\n"
           L"\r\n"
           L"Dump de l'erreur du module '" +
           sModule() +
           L"' (24.0.15.0).\r\n"
           L"Identifiant des informations détaillées (.err) : 14\r\n"
           L"Informations de débogage :\r\n"
           L"IEZTPSQL=5.6\r\n"
           L"Module=<ZTPSQL>\r\n"
           L"Version=<24.0.15.0>\r\n"
           L"Informations supplémentaires :\r\n"
           L"EIT_LOGICALTABLENAME : <CLIENT>\r\n"
           L"EIT_NATIVECODE : <14>\r\n"
           L"EIT_RECNUM : <1234567890123>\r\n"
           L"EIT_TYPE_ZTFILE : <7>\r\n"
           L"EIT_IDCODE : <3>\r\n"
           L"\r\n"
           L"----- Sous-erreur n°1 -----\r\n"
           L"\r\n";
}

TEST_F(XError, DumpWithSubErrorsAndInformationItems) {
    CXError cl(gpstInfo);
    FillForDump(cl);
    // The sub-error is dumped with the same mask as its parent: its missing system error, debug
    // text and items each get a line saying so, and one more blank line closes it.
    EXPECT_EQ(std::wstring(cl.StringDump(CXError::XEI_TOUT).pszGet()),
              sHead() +
                  L"Que s'est-il passé ?\r\n"
                  L"La transaction <T1> n'est pas une transaction valide.\r\n"
                  L"\r\n"
                  L"Code erreur : 9\r\n"
                  L"Niveau : erreur fatale\r\n"
                  L"Code erreur ZT55 : 0\r\n"
                  L"\r\n"
                  L"Pas de code d'erreur système\r\n"
                  L"Pas de message d'erreur système\r\n"
                  L"\r\n"
                  L"Dump de l'erreur du module '" +
                  sModule() +
                  L"' (24.0.15.0).\r\n"
                  L"Identifiant des informations détaillées (.err) : 9\r\n"
                  L"Pas d'information de débogage\r\n"
                  L"Pas d'information supplémentaire\r\n"
                  L"\r\n");
}

TEST_F(XError, CompactDumpLeavesOutWhatIsMissing) {
    CXError cl(gpstInfo);
    FillForDump(cl);
    // For the sub-error the zero ZT55 code, the system error, the debug text and the items vanish
    // without leaving blank lines of their own.
    EXPECT_EQ(std::wstring(cl.StringDump(0x80000FFFu).pszGet()),
              sHead() +
                  L"Que s'est-il passé ?\r\n"
                  L"La transaction <T1> n'est pas une transaction valide.\r\n"
                  L"\r\n"
                  L"Code erreur : 9\r\n"
                  L"Niveau : erreur fatale\r\n"
                  L"\r\n"
                  L"Dump de l'erreur du module '" +
                  sModule() +
                  L"' (24.0.15.0).\r\n"
                  L"Identifiant des informations détaillées (.err) : 9\r\n"
                  L"\r\n");

    // Chosen sections only, and the user message without its header.
    EXPECT_EQ(std::wstring(cl.StringDump(CXError::XEI_MESSAGEUTILISATEUR |
                                         CXError::XEI_SANSENTETEUTILISATEUR | CXError::XEI_CODE)
                               .pszGet()),
              L"La connexion <cnx1> n'est pas une connexion valide.\r\n"
              L"La transaction <T1> n'est pas une transaction valide.\r\n"
              L"\r\n"
              L"Code erreur : 14\r\n");
}

TEST_F(XError, DumpOfEachLevelAndOfAProcessingWithoutLine) {
    // The rows mark the edges between levels: 0x10006 still reads as a warning, while 0x10007
    // falls outside and is printed in decimal as 65543, just as a plain 7 is printed as 7.
    struct {
        int nLevel;
        const wchar_t* pszLigne;
    } astCas[] = {
        {1, L"Niveau : pas d'erreur"},
        {2, L"Niveau : erreur non fatale"},
        {3, L"Niveau : erreur fatale"},
        {0x40000004, L"Niveau : erreur fatale"},
        {0x40000008, L"Niveau : erreur fatale"},
        {0x10001, L"Niveau : warning"},
        {0x10006, L"Niveau : warning"},
        {0x20001, L"Niveau : warning"},
        {0x10007, L"Niveau : indéterminé (65543)"},
        {7, L"Niveau : indéterminé (7)"},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.nLevel);
        CXError cl(gpstInfo);
        cl.AddUserMessage(L"x");
        // Set after the message on purpose of order: level 1 empties the record, and its level
        // line must be printed all the same.
        cl.SetErrorLevel(st.nLevel);
        EXPECT_EQ(std::wstring(cl.StringDump(CXError::XEI_NIVEAU).pszGet()),
                  std::wstring(st.pszLigne) + L"\r\n");
    }

    CXError cl(gpstInfo);
    // A line number of 0xFFFF stands for no line, so the dump goes straight from the name to the
    // thread. Without an object name the parentheses are left out too.
    cl.SetVMContext(L"Init", nullptr, 0, 0, 0xFFFF, 2);
    EXPECT_EQ(std::wstring(cl.StringDump(CXError::XEI_APPELVG).pszGet()),
              L"Appel VG :\r\nTraitement de 'Init', thread 2\r\n");

    CTString clLigne;
    CXError::DumpInfo(CXError::EIT_SRCFILE, L"", &clLigne);
    EXPECT_STREQ(clLigne.pszGet(), L"EIT_SRCFILE : <>");
    // The address passed as the value is arbitrary, as this type is not printed. The output keeps
    // the line from the previous call, so a caller cannot take unchanged text for a new line.
    CXError::DumpInfo(CXError::EIT_POINTEUR, &clLigne, &clLigne);
    EXPECT_STREQ(clLigne.pszGet(), L"EIT_SRCFILE : <>") << "a plain pointer has no line";
}

}  // namespace
