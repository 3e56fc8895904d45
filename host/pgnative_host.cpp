// pgnative-host: plays the TAVRIN runtime's part. It loads a native-access plug-in by path, drives
// the runtime's start-up order, obtains the driver, and tears everything down, printing each step.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "interfaces/vm_values.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pgnative-host [--plugin PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sPlugin = PGN_DEFAULT_PLUGIN;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            sPlugin = argv[++i];
        } else {
            return Usage();
        }
    }

    tavrin::CPluginModule clPlugin;
    std::printf("load %s\n", sPlugin.c_str());
    if (!clPlugin.bLoad(sPlugin)) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", clPlugin.sGetError().c_str());
        return 1;
    }

    std::printf("CheckVersion -> %d\n", clPlugin.pfCheckVersion());
    std::printf("bExternalInitLibrary -> %d\n", clPlugin.pfbExternalInitLibrary(clPlugin.hGetModule()));

    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    const intptr_t nStarted = clPlugin.pfExecution(EXECUTION_START, &stBlock);
    std::printf("Execution(start) -> %ld\n", static_cast<long>(nStarted));
    if (clPlugin.pfCommandeComposante) {
        const int64_t nInstalled = clPlugin.pfCommandeComposante(
            COMMANDE_COMPOSANTE_SET_LOADER, reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM));
        std::printf("CommandeComposante(2, message loader) -> %lld\n", static_cast<long long>(nInstalled));
    }
    for (const auto& [nType, pszName] : {std::pair{7, "record engine"}, std::pair{28, "SQL engine"}}) {
        int nRequired = 0;
        const int nAccepted = clPlugin.pfbDLLCompatible(nType, 37, &nRequired);
        std::printf("bDLLCompatible(%s, 37) -> %d (requires %d)\n", pszName, nAccepted, nRequired);
    }
    // The runtime's virtual machine (this runtime module) goes to the plug-in before the driver.
    void* hVM = tavrin::hGetModuleHandle();
    for (const auto& [pfnInit, pszName] : {std::pair{clPlugin.pfbInitVGCalcFromVM, "bInitVGCalcFromVM"},
                                           std::pair{clPlugin.pfbInitVGConvFromVM, "bInitVGConvFromVM"}}) {
        if (pfnInit)
            std::printf("%s(VM, %d, %d) -> %d\n", pszName, VM_VERSION_VALEURS, VM_VERSION_VALEURS,
                        pfnInit(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS));
        else
            std::printf("%s: not exported\n", pszName);
    }

    int nResult = 0;
    INADriver* piDriver = nStarted ? clPlugin.pfpiQueryInterface() : nullptr;
    if (piDriver == nullptr) {
        std::fprintf(stderr, "the plug-in gave no driver\n");
        nResult = 1;
    } else {
        std::printf("piQueryInterface -> driver version %d (compatible since %d)\n", piDriver->nGetVersion(),
                    piDriver->nGetCompatSince());
        std::printf("driver released -> %d\n", piDriver->nExternalRelease());
    }

    std::printf("Execution(stop) -> %ld\n", static_cast<long>(clPlugin.pfExecution(EXECUTION_STOP, nullptr)));
    clPlugin.pfExternalTermLibrary();
    std::printf("ExternalTermLibrary done\n");
    clPlugin.Unload();
    std::printf("unloaded\n");
    return nResult;
}
