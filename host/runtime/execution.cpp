// The runtime's Execution entry: global services by number, thread notifications and the C stack
// information that components report.
#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <dlfcn.h>
#endif

#include "host/runtime/vm_module.h"
#include <pthread.h>

#include <array>
#include <mutex>

#include "host/runtime/global_factory.h"
#include "host/runtime/locale_service.h"
#include "host/runtime/runtime.h"
#include "host/runtime/string_allocator.h"

namespace tavrin {
namespace {

// Sizes both the value and the request tables and bounds __bValidService, so a service number runs
// from 0 to 17.
constexpr intptr_t kServiceCount = 18;

// An ILibShop and a topology collector are objects the plug-in only stores; any distinct address
// the runtime owns will do.
struct STOpaque {
    int nTag;
};
STOpaque gstLibShop{7};
STOpaque gstCollecteurTopo{10};
STOpaque gstInformationComposante{15};
// Its address is handed out as a service, so it must live as long as the components that may hold
// that pointer.
int gnMultithread = 0;

// Guards the tables, counters and C stack block below. It is not recursive: the helpers that start
// with two underscores expect it held and must not lock it again.
std::mutex gMutex;
std::array<intptr_t, kServiceCount> gServices{};
std::array<int, kServiceCount> gRequests{};
int gnThreadStarts = 0;
int gnThreadEnds = 0;
STRemplitPileC gstLastCStack{};
bool gbServicesSet = false;

void __SetDefaults() {
    // Services not assigned below answer 0, the same answer as an invalid number.
    gServices.fill(0);
    gServices[SERVICE_PRODUCT_CODE] = 1;
    gServices[SERVICE_INTERNAL_LANGUAGE] = 12;
    gServices[SERVICE_PRODUCT_NAME] = reinterpret_cast<intptr_t>(L"TAVRIN");
    gServices[SERVICE_OPTIONS] = 0;
    gServices[SERVICE_REAL_PRODUCT_CODE] = 1;
    gServices[SERVICE_USES_NET] = 0;
    gServices[SERVICE_LIBSHOP] = reinterpret_cast<intptr_t>(&gstLibShop);
    gServices[SERVICE_ACTIVE_VERSION] = 24;
    gServices[SERVICE_GLOBAL_FACTORY] = reinterpret_cast<intptr_t>(pclGetGlobalFactory());
    gServices[SERVICE_TOPOLOGY_COLLECTOR] = reinterpret_cast<intptr_t>(&gstCollecteurTopo);
    gServices[SERVICE_SMARTPHONE_MODE] = 0;
    CInfoLocale* pclInfoLocale = pclGetInfoLocale();
    // The locale object is shared, so a reset of the services also undoes any later SetCurrent on
    // it.
    pclInfoLocale->SetCurrent(0, 1252, 1036);
    // Converting to the interface first stores the address of the interface part, which is what a
    // component casts the number back to.
    gServices[SERVICE_LOCALE] = reinterpret_cast<intptr_t>(static_cast<IInfoLocale*>(pclInfoLocale));
    gServices[SERVICE_STRING_ALLOCATOR] =
        reinterpret_cast<intptr_t>(static_cast<IStrMemAlloc*>(pclGetStrMemAlloc()));
    gServices[SERVICE_MULTITHREAD_FLAG] = reinterpret_cast<intptr_t>(&gnMultithread);
    gServices[SERVICE_COMPONENT_INFORMATION] = reinterpret_cast<intptr_t>(&gstInformationComposante);
    // The thread that runs this is recorded as the main one: the first to reach the services, or
    // later the one that calls ResetServices.
    gServices[SERVICE_MAIN_THREAD_ID] = static_cast<intptr_t>(pthread_self());
    gbServicesSet = true;
}

// Filled on first use rather than at static initialisation, so the getters called by __SetDefaults
// run only when a service is needed.
void __EnsureDefaults() {
    if (!gbServicesSet) __SetDefaults();
}

bool __bValidService(intptr_t nService) {
    return nService >= 0 && nService < kServiceCount;
}

}  // namespace

#ifdef _WIN32
void* hGetModuleHandle() {
    HMODULE hModule = nullptr;
    // The address of this very function finds the module that contains it, and the unchanged
    // reference count means there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&hGetModuleHandle), &hModule))
        return nullptr;
    return hModule;
}
#else
void* hGetModuleHandle() {
    Dl_info stInfo{};
    if (dladdr(reinterpret_cast<void*>(&hGetModuleHandle), &stInfo) == 0 || stInfo.dli_fname == nullptr)
        return nullptr;
    // Already loaded: this only hands back the loader's handle (and takes a reference we drop).
    void* hModule = dlopen(stInfo.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (hModule) dlclose(hModule);
    return hModule;
}
#endif

// Reads a value without counting it; only requests through Execution raise gRequests.
intptr_t nGetService(intptr_t nService) {
    std::lock_guard lock(gMutex);
    __EnsureDefaults();
    return __bValidService(nService) ? gServices[nService] : 0;
}

void SetService(intptr_t nService, intptr_t nValue) {
    std::lock_guard lock(gMutex);
    __EnsureDefaults();
    // An invalid number is ignored silently.
    if (__bValidService(nService)) gServices[nService] = nValue;
}

// Restores the values only; the request and thread counters stay until ResetCounters.
void ResetServices() {
    std::lock_guard lock(gMutex);
    __SetDefaults();
}

int nGetServiceRequests(intptr_t nService) {
    std::lock_guard lock(gMutex);
    return __bValidService(nService) ? gRequests[nService] : 0;
}

int nGetThreadNotifications(unsigned nCommande) {
    std::lock_guard lock(gMutex);
    if (nCommande == EXECUTION_THREAD_START) return gnThreadStarts;
    if (nCommande == EXECUTION_THREAD_END) return gnThreadEnds;
    return 0;
}

void ResetCounters() {
    std::lock_guard lock(gMutex);
    gRequests.fill(0);
    gnThreadStarts = 0;
    gnThreadEnds = 0;
    gstLastCStack = {};
}

STRemplitPileC stGetLastCStackBlock() {
    std::lock_guard lock(gMutex);
    return gstLastCStack;
}

}  // namespace tavrin

TAVRIN_EXPORT intptr_t Execution(unsigned nCommande, void* pArgument,
                                                                     ...) {
    using namespace tavrin;
    std::lock_guard lock(gMutex);
    __EnsureDefaults();
    switch (nCommande) {
        case EXECUTION_GET_SERVICE: {
            // The pointer argument carries the service number itself, not the address of one.
            const auto nService = reinterpret_cast<intptr_t>(pArgument);
            if (!__bValidService(nService)) return 0;
            // Counted even when the service's value is 0; an invalid number has already returned
            // and leaves no trace.
            ++gRequests[nService];
            return gServices[nService];
        }
        case EXECUTION_THREAD_START:
            ++gnThreadStarts;
            return 1;
        case EXECUTION_THREAD_END:
            ++gnThreadEnds;
            return 1;
        case EXECUTION_FILL_C_STACK:
            if (pArgument == nullptr) return 0;
            // The block is copied, so the caller's memory need not outlive the call.
            gstLastCStack = *static_cast<const STRemplitPileC*>(pArgument);
            return 1;
        default:
            return 0;
    }
}
