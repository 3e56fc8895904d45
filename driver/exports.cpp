// The C entry points through which the runtime starts, announces its modules to, and stops the
// plug-in, and obtains the driver.
#include "driver/exports.h"

#include "driver/driver.h"
#include "postgresql/psql_driver.h"
#include "toolkit/export.h"

namespace {
// Use count of start/stop pairs; the runtime calls these from one thread during load and unload.
int gnNbInit = 0;
}  // namespace

PGN_EXPORT int CheckVersion() {
    return 24;
}

PGN_EXPORT int bExternalInitLibrary(void* hModule) {
    if (gnNbInit++ > 0) return 1;
    if (++gnNbInitialisation == 1) CNADriver::g_NAInitModule(hModule);
    return 1;
}

PGN_EXPORT void ExternalTermLibrary() {
    // A stop without a matching start is ignored: counting below zero would make the next start
    // and stop pair miss the tear-down.
    if (gnNbInit <= 0) return;
    if (--gnNbInit == 0) CNADriver::g_NATermModule();
}

PGN_EXPORT int bDLLCompatible(int nModuleType, unsigned nModuleId, int* pnRequiredId) {
    constexpr unsigned nMinimumId = 37;
    switch (nModuleType) {
        case 7:
            CNADriver::s_nID_ZTKQ = nModuleId;
            break;
        case 28:
            CNADriver::s_nID_ZTSQL = nModuleId;
            break;
        default:
            return 0;
    }
    if (pnRequiredId) *pnRequiredId = static_cast<int>(nMinimumId);
    return nModuleId >= nMinimumId ? 1 : 0;
}

PGN_EXPORT INADriver* piQueryInterface() {
    auto* pclDriver = new CPSQLDriver;
    CNADriver::s_pclDriver = pclDriver;
    pclDriver->ExternalAddRef();
    if (pclDriver->bInitDriver() == 0) {
        pclDriver->nExternalRelease();
        CNADriver::s_pclDriver = nullptr;
        return nullptr;
    }
    return pclDriver;
}
