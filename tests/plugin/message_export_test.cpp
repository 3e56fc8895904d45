// The built plug-in's message exports, reached only through dlopen as the runtime reaches them.
#include <gtest/gtest.h>

#include <string>

#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"

namespace {

using PFN_LoadResourceModule = void* (*)(const void*, unsigned, const wchar_t*, unsigned*);

// Follows one message service through its whole life: resource lookup before the start, texts with
// the runtime's loader installed, then the module's own texts after the stop.
TEST(PluginMessages, CommandeComposanteAnswersThroughTheBuiltModule) {
    tavrin::CPluginModule clPlugin;
    ASSERT_TRUE(clPlugin.bLoad(PGN_PLUGIN_PATH)) << clPlugin.sGetError();
    ASSERT_NE(clPlugin.pfCommandeComposante, nullptr);
    auto pfnLoadResourceModule =
        reinterpret_cast<PFN_LoadResourceModule>(clPlugin.pGetSymbol("DLLRES_pLoadResourceModule"));
    ASSERT_NE(pfnLoadResourceModule, nullptr);
    unsigned nSize = 7;
    EXPECT_EQ(pfnLoadResourceModule(nullptr, 28437, L"TEXT", &nSize), nullptr);

    ASSERT_EQ(clPlugin.pfbExternalInitLibrary(clPlugin.hGetModule()), 1);
    STExecutionStartBlock stStart = tavrin::stMakeStartBlock();
    ASSERT_EQ(clPlugin.pfExecution(EXECUTION_START, &stStart), 1);
    // Clears the recorded requests so that the count checked further down covers this test alone.
    tavrin::ResetMessages();
    EXPECT_EQ(clPlugin.pfCommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER,
                                            reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM)),
              1);

    wchar_t aszBuffer[128];
    STComposanteLoadString stBlock{};
    // The capacity counts characters, not bytes, and matches the 128 elements of aszBuffer.
    stBlock.pszBuffer = aszBuffer;
    stBlock.nCapacity = 128;
    struct SCase {
        unsigned nId;
        const wchar_t* pszText;
    };
    // From the module's own table, then a text the runtime words itself.
    for (const SCase& stCase :
         {SCase{28437, L"Opération non supportée."}, SCase{28113, L"Le délai d'attente est dépassé."}}) {
        stBlock.nId = stCase.nId;
        const int64_t nAnswer = clPlugin.pfCommandeComposante(COMMANDE_COMPOSANTE_LOAD_STRING,
                                                              reinterpret_cast<intptr_t>(&stBlock));
        // The length comes back twice, as the answer and in nResult, without the terminator.
        EXPECT_EQ(nAnswer, static_cast<int64_t>(std::wstring(stCase.pszText).size()));
        EXPECT_EQ(stBlock.nResult, nAnswer);
        EXPECT_EQ(std::wstring(aszBuffer), stCase.pszText);
    }
    // The runtime's loader was asked once for 28437 although the text came from the module's own
    // table, so the table serves when the loader has no text.
    EXPECT_EQ(tavrin::nGetMessageRequests(28437), 1);
    // The usage command answers 0 for the id just served and -1 for id 1, while an unknown command
    // such as 7 answers 0.
    EXPECT_EQ(clPlugin.pfCommandeComposante(COMMANDE_COMPOSANTE_UTILISATION, 28437), 0);
    EXPECT_EQ(clPlugin.pfCommandeComposante(COMMANDE_COMPOSANTE_UTILISATION, 1), -1);
    EXPECT_EQ(clPlugin.pfCommandeComposante(7, 28437), 0);

    EXPECT_EQ(clPlugin.pfExecution(EXECUTION_STOP, nullptr), 1);
    clPlugin.pfExternalTermLibrary();
    // Once stopped, the module no longer calls the runtime's loader.
    stBlock.nId = 28113;
    // The same id gave the runtime's longer wording before the stop. The 24 characters are those
    // of the module's own text, which shows that the installed loader is no longer used. The
    // export can still be called because the plug-in stays mapped.
    EXPECT_EQ(
        clPlugin.pfCommandeComposante(COMMANDE_COMPOSANTE_LOAD_STRING, reinterpret_cast<intptr_t>(&stBlock)),
        24);
    EXPECT_EQ(std::wstring(aszBuffer), L"Délai d'attente dépassé.");
    tavrin::ResetMessages();
}

}  // namespace
