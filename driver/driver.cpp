#include "driver/driver.h"

#include "postgresql/function_loader.h"
#include "toolkit/main_commun.h"

void* CNADriver::s_hDllHandle = nullptr;
uint32_t CNADriver::s_nID_ZTKQ = 0;
uint32_t CNADriver::s_nID_ZTSQL = 0;
CNADriver* CNADriver::s_pclDriver = nullptr;
CRecursiveMutex CNADriver::m_gstDriverCriticalSection;

int gnNbInitialisation = 0;

CNADriver::CNADriver() = default;

CNADriver::~CNADriver() {
    _Term();
    if (s_pclDriver == this) s_pclDriver = nullptr;
}

void CNADriver::_Term() {
    _BeforeDeath();
}

void CNADriver::ExternalAddRef() {
    ++m_nExternalRefCount;
}

int CNADriver::nExternalRelease() {
    const int nCount = --m_nExternalRefCount;
    if (nCount == 0) delete this;
    return nCount;
}

int CNADriver::bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) {
    m_piLibShop = piLibShop;
    m_piVMData = piVMData;
    return 1;
}

int CNADriver::bSetKQ(IKQForNA* piKQ) {
    m_piKQ = piKQ;
    return 1;
}

void CNADriver::g_NAInitModule(void* hModule) {
    s_hDllHandle = hModule;
    CMainCommun39::bInitLibraryCommon(hModule);
    s_nID_ZTKQ = 0;
    s_nID_ZTSQL = 0;
    m_gstDriverCriticalSection.Init();
}

int CNADriver::g_NATermModule() {
    m_gstDriverCriticalSection.Destroy();
    CNAFunctionLoader::g_Term();
    --gnNbInitialisation;
    return CMainCommun39::bTermLibraryCommon();
}
