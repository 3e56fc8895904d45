// The loader chain: the runtime's loader first, the module's table when the runtime has no text,
// and the component commands through which the runtime and other components reach the messages.
#include <gtest/gtest.h>

#include "common/message_inserts.h"

#include <string>

#include "driver/exports.h"
#include "host/runtime/message_loader.h"
#include "toolkit/error_table.h"
#include "toolkit/message_table.h"
#include "toolkit/messages.h"

namespace {

// The test program starts the module the way the runtime does, so the runtime's loader is installed.
class LoaderChain : public ::testing::Test {
protected:
    void SetUp() override {
        tavrin::ResetMessages();
        // This checks the loader without installing it. If another one is in place the test body
        // does not run, since its results would say nothing about the chain.
        ASSERT_EQ(gpfnLoadStringZTM, &tavrin::nLoadStringZTM);
    }
    void TearDown() override {
        tavrin::ResetMessages();
        // Some tests set the loader to null, and the check in SetUp would then stop the next test.
        DLLRES_SetLoadStringZTM(&tavrin::nLoadStringZTM);
    }

    // Loads a message and returns the text up to its first terminator, after checking that the
    // returned length agrees with it. nCapacity counts the terminator, so a text of 300 characters
    // needs 301.
    static std::wstring sLoad(unsigned nId, int nCapacity = 512) {
        // The filler makes an untouched buffer visible. An empty result for a number found nowhere
        // means that a terminator was written, not that nothing happened.
        std::wstring s(static_cast<size_t>(nCapacity), L'#');
        const int nLength = DLLRES_nLoadString(&gstMyModuleInfo39, nId, s.data(), nCapacity);
        EXPECT_EQ(static_cast<size_t>(nLength), std::wstring(s.c_str()).size());
        return s.c_str();
    }
};

TEST_F(LoaderChain, RuntimeTextFirstModuleTableWhenTheRuntimeHasNone) {
    // The runtime words 28113 itself; it has no text for 28437, whose text comes from the table.
    EXPECT_EQ(sLoad(28113), L"Le délai d'attente est dépassé.");
    EXPECT_EQ(sLoad(28437), L"Opération non supportée.");
    // The request is counted although the runtime had no text, which shows that it was asked
    // before the table.
    EXPECT_EQ(tavrin::nGetMessageRequests(28437), 1);

    // Taking the runtime's text away brings the module's own back.
    tavrin::RemoveMessageText(28113);
    EXPECT_EQ(sLoad(28113), L"Délai d'attente dépassé.");
    // Neither has it.
    EXPECT_EQ(sLoad(28102), L"");
    EXPECT_EQ(tavrin::nGetMessageRequests(28102), 1);
}

TEST_F(LoaderChain, RuntimeTextLongerThanTheBufferIsCutAndTerminated) {
    tavrin::SetMessageText(28437, std::wstring(300, L'x'));
    // The buffer has 12 places but the call is told 10. The last two must keep their filler, which
    // proves that nothing is written past the stated capacity.
    std::wstring s(12, L'#');
    EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo39, 28437, s.data(), 10), 9);
    // 9 characters, the terminator and 2 fillers make the 12 places. The terminator is added as a
    // single character because a literal would end at it, and comparing std::wstring objects looks
    // beyond it.
    EXPECT_EQ(s, std::wstring(9, L'x') + L'\0' + L"##");
    EXPECT_EQ(tavrin::nGetLastMessageCapacity(28437), 10);
    EXPECT_EQ(sLoad(28437, 301), std::wstring(300, L'x'));

    EXPECT_EQ(ZTM_nLoadString(28437, s.data(), 10), 9);
    EXPECT_EQ(ZTM_nLoadString(28536, s.data(), 10), 0) << "the runtime only, never the table";
    DLLRES_SetLoadStringZTM(nullptr);
    EXPECT_EQ(ZTM_nLoadString(28437, s.data(), 10), 0);
    // The runtime still holds its long text for this number, but with no loader installed it is
    // not reached and the table answers.
    EXPECT_EQ(sLoad(28437), L"Opération non supportée.");
}

TEST_F(LoaderChain, CommandeComposanteInstallsTheLoaderAndLoadsThroughABlock) {
    // A zero argument removes the loader and still returns 1, so the result does not tell whether
    // one is now installed.
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER, 0), 1);
    EXPECT_EQ(gpfnLoadStringZTM, nullptr);
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER,
                                 reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM)),
              1);
    EXPECT_EQ(gpfnLoadStringZTM, &tavrin::nLoadStringZTM);

    wchar_t aszBuffer[64];
    STComposanteLoadString stBlock{};
    stBlock.nId = 28542;
    stBlock.pszBuffer = aszBuffer;
    stBlock.nCapacity = 64;
    // A value that no load gives, so the check below proves that the command filled in nResult.
    // nTaille stays 0 in this block, and the load is still expected to work.
    stBlock.nResult = -7;
    // The marker is still in the expected text: this command loads a message without formatting
    // it, and putting in the inserts is left to the caller.
    const std::wstring sAttendu = pgntest::sMessage(L"La connexion <%1$s> n'est pas une connexion valide.");
    const auto nAttendu = static_cast<intptr_t>(sAttendu.size());
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_LOAD_STRING, reinterpret_cast<intptr_t>(&stBlock)), nAttendu);
    EXPECT_EQ(stBlock.nResult, nAttendu);
    EXPECT_EQ(std::wstring(aszBuffer), sAttendu);
    // The block is used again with the earlier length still in nResult, so reading 0 afterwards
    // shows that a failed load overwrites it.
    stBlock.nId = 1;
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_LOAD_STRING, reinterpret_cast<intptr_t>(&stBlock)), 0);
    EXPECT_EQ(stBlock.nResult, 0);
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_LOAD_STRING, 0), 0);

    // Usage class of a message of the table; -1 for a number it lacks, whatever the high bits say.
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_UTILISATION, 28437), 0);
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_UTILISATION, 1), -1);
    // 28437 + 65536 = 93973 has the same low 16 bits as 28437. A lookup that narrowed the number
    // to 16 bits would find the message and return 0, which is a valid class, instead of -1.
    EXPECT_EQ(CommandeComposante(COMMANDE_COMPOSANTE_UTILISATION, 28437 + 65536), -1);
    EXPECT_EQ(CommandeComposante(7, 28437), 0);
    EXPECT_EQ(CommandeComposante(0, 0), 0);
}

STComposanteLoadString gstSeen{};
int gnCalls = 0;
// Takes the place of a component's command function. A plain function can capture nothing, so it
// records into the globals above. The block is copied because it may not outlive the call, and the
// argument must point to one.
int64_t nRecordCommand(int nCommande, intptr_t nArgument) {
    ++gnCalls;
    EXPECT_EQ(nCommande, COMMANDE_COMPOSANTE_LOAD_STRING);
    gstSeen = *reinterpret_cast<STComposanteLoadString*>(nArgument);
    return 0;
}

TEST_F(LoaderChain, ForcedInitialisationSendsAnEmptyLoadBlock) {
    // Each field starts with a value other than the one expected, so the zeros and the size
    // checked below must come from the block that was sent.
    gstSeen = STComposanteLoadString{1, 2, reinterpret_cast<wchar_t*>(&gnCalls), 3, 4};
    gnCalls = 0;
    // The recorder returns 0 and the result is still 1: it says that the command was sent, not how
    // it ended. With no function to call it is 0.
    EXPECT_EQ(DLLRES_bForceInitRessource(nRecordCommand), 1);
    EXPECT_EQ(gnCalls, 1);
    EXPECT_EQ(gstSeen.nTaille, sizeof(STComposanteLoadString));
    EXPECT_EQ(gstSeen.nId, 0u);
    EXPECT_EQ(gstSeen.pszBuffer, nullptr);
    EXPECT_EQ(gstSeen.nCapacity, 0);
    EXPECT_EQ(DLLRES_bForceInitRessource(nullptr), 0);
    // The module's own command function takes such a block without harm.
    EXPECT_EQ(DLLRES_bForceInitRessource(CommandeComposante), 1);
}

// Maps a user error code to the number of its message. 0 stands for no message, and is given for a
// code the table lacks as well as for a null module.
TEST(ErrorTable, CodesToMessages) {
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo39, 14), 28542u);
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo39, 1000), 8050u);
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo39, 999), 0u);
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo39, 0), 0u);
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(nullptr, 14), 0u);
    EXPECT_EQ(nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo39, 29), 28624u);

    // Code 29 has two equal entries; the search stops at the first.
    int nFirst29 = -1;
    int nEntries29 = 0;
    for (int64_t i = 0; i < gstMyModuleInfo39.nNbErrorDef; ++i) {
        if (gstErrorDef39[i].nUserErrorCode != 29) continue;
        if (nFirst29 < 0) nFirst29 = static_cast<int>(i);
        ++nEntries29;
    }
    EXPECT_EQ(nEntries29, 2);
    // The entry after the first 29 is 30, so the second 29 lies further on and the codes are not
    // in ascending order. A binary search over this table could miss entries.
    EXPECT_EQ(gstErrorDef39[nFirst29 + 1].nUserErrorCode, 30u);
}

// Walks the whole table, so an entry added later must follow the same rules or be named among the
// exceptions here.
TEST(ErrorTable, EveryEntryHasItsLevelDetailAndATextInTheModule) {
    for (int64_t i = 0; i < gstMyModuleInfo39.nNbErrorDef; ++i) {
        const STErrorDef& st = gstErrorDef39[i];
        SCOPED_TRACE(st.nUserErrorCode);
        const bool bNonFatal = st.nUserErrorCode == 21 || st.nUserErrorCode == 73;
        EXPECT_EQ(st.nLevel, bNonFatal ? 2 : 3);
        const bool bDetailIsMessage = st.nUserErrorCode >= 17 && st.nUserErrorCode <= 20;
        // The detail number normally repeats the error code, so code 14 has detail 14. For codes
        // 17 to 20 it is the number of the message instead.
        EXPECT_EQ(st.nDetailId, bDetailIsMessage ? st.nRessourceId : st.nUserErrorCode);
        // The request carries a message number but no buffer. The answer 1 is enough to show that
        // the module has the text, so no error code leads to a missing message.
        STRessourceModule stRessource{st.nRessourceId, 0, nullptr, 0, 0, -1};
        EXPECT_EQ(gstMyModuleInfo39.pfbGetRessource(stRessource), 1);
    }
    EXPECT_EQ(gstMyModuleInfo39.nModuleNumber, 39);
    EXPECT_EQ(std::wstring(gstMyModuleInfo39.pszVersion), L"24.0.15.0");
    // The pointer size tells a 64-bit build from a 32-bit one, and the module's name differs
    // between them.
    EXPECT_EQ(std::wstring(gstMyModuleInfo39.pszModuleName),
              sizeof(void*) == 8 ? L"pgnative64.so" : L"pgnative.so");
}

}  // namespace
