// The driver object the runtime obtains from piQueryInterface, and the module-wide statics of the
// plug-in's life cycle.
#pragma once

#include <cstdint>

#include "interfaces/INADriver.h"
#include "interfaces/runtime_classes.h"
#include "toolkit/recursive_mutex.h"

class CNAConnectionDescription;
class CNAError;

class CNADriver : public INADriver {
public:
    CNADriver();
    CNADriver(const CNADriver&) = delete;
    CNADriver& operator=(const CNADriver&) = delete;
    virtual ~CNADriver();

    // INAVersion
    int nGetVersion() override { return 18; }
    int nGetCompatSince() override { return 17; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // INADriver: the runtime's count is the driver's only count; its last release destroys it.
    void ExternalAddRef() override;
    int nExternalRelease() override;

    int bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData);
    int bSetKQ(IKQForNA* piKQ);

    virtual int bInitDriver() { return 1; }

    // Called after an unexpected exception inside a client-library call, once error 23 is on the
    // error object (which may be null); a back end may add what it knows of the failure.
    virtual void OnFatalErrorAddDebugMessage(CNAError* /*pclError*/,
                                             CNAConnectionDescription* /*pclConnexion*/) {}

    int nGetExternalRefCount() const { return m_nExternalRefCount; }
    int64_t llGetRowLimit() const { return m_llRowLimit; }
    ILibShop* piGetLibShop() const { return m_piLibShop; }
    IVMData* piGetVMData() const { return m_piVMData; }
    IKQForNA* piGetKQ() const { return m_piKQ; }

    // Module life cycle (run by the counted start and stop exports).
    static void g_NAInitModule(void* hModule);
    static int g_NATermModule();

    static void* s_hDllHandle;
    static uint32_t s_nID_ZTKQ;
    static uint32_t s_nID_ZTSQL;
    static CNADriver* s_pclDriver;
    static CRecursiveMutex m_gstDriverCriticalSection;

protected:
    void _Term();
    virtual void _BeforeDeath() {}

    // Rows per SELECT window for a data access; the back end sets its own.
    int64_t m_llRowLimit = -1;

private:
    int m_nExternalRefCount = 0;
    ILibShop* m_piLibShop = nullptr;
    IVMData* m_piVMData = nullptr;
    IKQForNA* m_piKQ = nullptr;
};

// Number of module start-ups in force (0 or 1).
extern int gnNbInitialisation;
