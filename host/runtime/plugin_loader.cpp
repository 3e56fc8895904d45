/*
 * Opens a plug-in's shared library, resolves its entry points into function pointers and closes it
 * again. It also prepares what the plug-in needs at start-up: the binding to the virtual machine
 * and the start block, both built around this runtime module's handle. The pointers are valid only
 * while the library is open, so loading and unloading change them together with the handle.
 */
#include "host/runtime/plugin_loader.h"

#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <dlfcn.h>
#endif

#include "host/runtime/runtime.h"
#include "interfaces/vm_values.h"

namespace tavrin {

CPluginModule::~CPluginModule() {
    Unload();
}

bool CPluginModule::bLoad(const std::string& sPath) {
    // An instance holds one library at a time; without this, a second load would lose the first
    // handle and leave that library open.
    Unload();
#ifdef _WIN32
    m_hModule = LoadLibraryA(sPath.c_str());
    if (m_hModule == nullptr) {
        m_sError = "LoadLibrary failed with system error " + std::to_string(GetLastError());
        return false;
    }
#else
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the plug-in's exports from serving libraries loaded afterwards.
    m_hModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_hModule == nullptr) {
        // Reading dlerror also clears it, so its answer is kept and tested instead of asking
        // twice.
        const char* pszError = dlerror();
        m_sError = pszError ? pszError : "dlopen failed";
        return false;
    }
#endif
    pfCheckVersion = reinterpret_cast<PFN_CheckVersion>(pGetSymbol("CheckVersion"));
    pfbExternalInitLibrary = reinterpret_cast<PFN_bExternalInitLibrary>(pGetSymbol("bExternalInitLibrary"));
    pfExternalTermLibrary = reinterpret_cast<PFN_ExternalTermLibrary>(pGetSymbol("ExternalTermLibrary"));
    pfbDLLCompatible = reinterpret_cast<PFN_bDLLCompatible>(pGetSymbol("bDLLCompatible"));
    pfpiQueryInterface = reinterpret_cast<PFN_piQueryInterface>(pGetSymbol("piQueryInterface"));
    pfExecution = reinterpret_cast<PFN_Execution>(pGetSymbol("Execution"));
    pfCommandeComposante = reinterpret_cast<PFN_CommandeComposante>(pGetSymbol("CommandeComposante"));
    pfbInitVGCalcFromVM = reinterpret_cast<PFN_bInitVG>(pGetSymbol("bInitVGCalcFromVM"));
    pfbInitVGConvFromVM = reinterpret_cast<PFN_bInitVG>(pGetSymbol("bInitVGConvFromVM"));
    // The last three pointers are optional and may stay null, so callers test them before use.
    if (!pfCheckVersion || !pfbExternalInitLibrary || !pfExternalTermLibrary || !pfbDLLCompatible ||
        !pfpiQueryInterface || !pfExecution) {
        m_sError = "the module lacks an entry point of a native-access plug-in";
        Unload();
        return false;
    }
    return true;
}

// Does not call ExternalTermLibrary: a started plug-in has to be ended by the caller first.
// Clearing the handle makes a repeated call harmless, as when the destructor follows an explicit
// unload.
void CPluginModule::Unload() {
#ifdef _WIN32
    if (m_hModule) FreeLibrary(static_cast<HMODULE>(m_hModule));
#else
    if (m_hModule) dlclose(m_hModule);
#endif
    m_hModule = nullptr;
    pfCheckVersion = nullptr;
    pfbExternalInitLibrary = nullptr;
    pfExternalTermLibrary = nullptr;
    pfbDLLCompatible = nullptr;
    pfpiQueryInterface = nullptr;
    pfExecution = nullptr;
    pfCommandeComposante = nullptr;
    pfbInitVGCalcFromVM = nullptr;
    pfbInitVGConvFromVM = nullptr;
}

void* CPluginModule::pGetSymbol(const char* pszName) const {
#ifdef _WIN32
    return m_hModule ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_hModule), pszName)) : nullptr;
#else
    return m_hModule ? dlsym(m_hModule, pszName) : nullptr;
#endif
}

bool bInitVGFromVM(const CPluginModule& clModule) {
    void* hVM = hGetModuleHandle();
    const bool bCalc = clModule.pfbInitVGCalcFromVM == nullptr ||
                       clModule.pfbInitVGCalcFromVM(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1;
    // Runs even when the operators were refused, because both results are computed before they are
    // combined. An absent export counts as success, and a present one must answer exactly 1.
    const bool bConv = clModule.pfbInitVGConvFromVM == nullptr ||
                       clModule.pfbInitVGConvFromVM(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1;
    return bCalc && bConv;
}

STExecutionStartBlock stMakeStartBlock(intptr_t nVersion) {
    STExecutionStartBlock stBlock{};
    stBlock.nVersion = nVersion;
    stBlock.hModuleVM = hGetModuleHandle();
    stBlock.nUtilisation1 = 0;
    stBlock.nUtilisation2 = 0;
    // Start blocks of an earlier version carry a null pointer here instead of the service.
    stBlock.piLibShop = nVersion >= EXECUTION_START_VERSION_WITH_LIBSHOP
                            ? reinterpret_cast<ILibShop*>(nGetService(SERVICE_LIBSHOP))
                            : nullptr;
    return stBlock;
}

}  // namespace tavrin
