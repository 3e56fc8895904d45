// How the runtime loads a native-access plug-in and drives its start-up and tear-down. Shared by the
// host program and the plug-in tests, so both exercise the order the runtime really uses.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/INADriver.h"
#include "interfaces/component_command.h"
#include "interfaces/execution.h"

namespace tavrin {

class CPluginModule {
public:
    using PFN_CheckVersion = int (*)();
    using PFN_bExternalInitLibrary = int (*)(void*);
    using PFN_ExternalTermLibrary = void (*)();
    using PFN_bDLLCompatible = int (*)(int, unsigned, int*);
    using PFN_piQueryInterface = INADriver* (*)();
    using PFN_bInitVG = int (*)(void* hModule, int nVersion, int nVersionCompat);

    CPluginModule() = default;
    ~CPluginModule();
    CPluginModule(const CPluginModule&) = delete;
    CPluginModule& operator=(const CPluginModule&) = delete;

    // Opens the shared object and resolves its entry points; false with sGetError() on failure.
    bool bLoad(const std::string& sPath);
    void Unload();

    bool bIsLoaded() const { return m_hModule != nullptr; }
    void* hGetModule() const { return m_hModule; }
    const std::string& sGetError() const { return m_sError; }

    // Any other export, looked up by name (null when absent).
    void* pGetSymbol(const char* pszName) const;

    PFN_CheckVersion pfCheckVersion = nullptr;
    PFN_bExternalInitLibrary pfbExternalInitLibrary = nullptr;
    PFN_ExternalTermLibrary pfExternalTermLibrary = nullptr;
    PFN_bDLLCompatible pfbDLLCompatible = nullptr;
    PFN_piQueryInterface pfpiQueryInterface = nullptr;
    PFN_Execution pfExecution = nullptr;
    // Present in the components that keep messages; the runtime installs its loader through it.
    PFN_CommandeComposante pfCommandeComposante = nullptr;
    // Present in the components that use the runtime's values: the runtime hands them its virtual
    // machine through these, after bDLLCompatible and before piQueryInterface.
    PFN_bInitVG pfbInitVGCalcFromVM = nullptr;
    PFN_bInitVG pfbInitVGConvFromVM = nullptr;

private:
    void* m_hModule = nullptr;
    std::string m_sError;
};

// Hands the runtime's virtual machine (this module) to a component: its operators, then its
// conversions. True when the component bound both (a component without the exports needs neither).
bool bInitVGFromVM(const CPluginModule& clModule);

// The block the runtime sends with the start notification, pointing at this runtime module.
STExecutionStartBlock stMakeStartBlock(intptr_t nVersion = EXECUTION_START_VERSION_WITH_LIBSHOP);

}  // namespace tavrin
