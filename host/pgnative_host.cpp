// pgnative-host: plays the TAVRIN runtime's part. It loads a native-access plug-in by path, drives
// the runtime's start-up order, obtains the driver, and tears everything down, printing each step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/runtime/connection_description.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "interfaces/INADriver.h"
#include "interfaces/INAError.h"
#include "interfaces/vm_values.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: pgnative-host [--plugin PATH] [--server HOST] [--port N] [--database NAME] [--user NAME]\n"
        "                     [--password TEXT]\n"
        "With a server, the driver opens a connection to it and closes it again.\n");
    return 2;
}

std::wstring sWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// What the runtime shows of an error it received.
void PrintError(const char* pszStep, INAError* piError) {
    if (piError == nullptr) {
        std::printf("%s: no error object\n", pszStep);
        return;
    }
    std::printf("%s: error %u, level %d\n%ls\n", pszStep, piError->dwGetErrorId(),
                static_cast<int>(piError->eGetErrorLevel()), piError->pszGetError());
}

struct STConnexion {
    std::string sServer, sDatabase, sUser, sPassword;
    int nPort = 0;
};

// Opens a connection on the server and closes it, as a program's first and last connection verbs.
int nRunConnection(INADriver* piDriver, const STConnexion& st) {
    auto* piHote = new tavrin::CConnectionDescription;
    piHote->Name(L"pgnative-host").Server(sWide(st.sServer).c_str());
    if (!st.sDatabase.empty()) piHote->DataBase(sWide(st.sDatabase).c_str());
    if (!st.sUser.empty()) piHote->User(sWide(st.sUser).c_str());
    if (!st.sPassword.empty()) piHote->Password(sWide(st.sPassword).c_str());
    if (st.nPort != 0) piHote->Port(st.nPort);
    INAError* piError = nullptr;
    int nResult = 0;
    const int bOuverte = piDriver->bOpenConnection(piHote, piError);
    std::printf("bOpenConnection(%s) -> %d\n", st.sServer.c_str(), bOuverte);
    if (!bOuverte) {
        PrintError("bOpenConnection", piError);
        nResult = 1;
    } else {
        std::printf("bCloseConnection -> %d\n", piDriver->bCloseConnection(piHote, piError));
    }
    if (piError != nullptr) piError->Release();
    piHote->nExternalRelease();
    return nResult;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sPlugin = PGN_DEFAULT_PLUGIN;
    STConnexion stConnexion;
    for (int i = 1; i < argc; ++i) {
        const bool bValeur = i + 1 < argc;
        if (std::strcmp(argv[i], "--plugin") == 0 && bValeur) {
            sPlugin = argv[++i];
        } else if (std::strcmp(argv[i], "--server") == 0 && bValeur) {
            stConnexion.sServer = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && bValeur) {
            stConnexion.nPort = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--database") == 0 && bValeur) {
            stConnexion.sDatabase = argv[++i];
        } else if (std::strcmp(argv[i], "--user") == 0 && bValeur) {
            stConnexion.sUser = argv[++i];
        } else if (std::strcmp(argv[i], "--password") == 0 && bValeur) {
            stConnexion.sPassword = argv[++i];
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
        if (!stConnexion.sServer.empty()) nResult = nRunConnection(piDriver, stConnexion);
        std::printf("driver released -> %d\n", piDriver->nExternalRelease());
    }

    std::printf("Execution(stop) -> %ld\n", static_cast<long>(clPlugin.pfExecution(EXECUTION_STOP, nullptr)));
    clPlugin.pfExternalTermLibrary();
    std::printf("ExternalTermLibrary done\n");
    clPlugin.Unload();
    std::printf("unloaded\n");
    return nResult;
}
