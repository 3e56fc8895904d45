// The execution-frame protocol between the runtime and its component modules: both sides export a
// function named "Execution" that takes a command number. Answers are pointer-sized because some
// services hand out interface pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/runtime_classes.h"

using PFN_Execution = intptr_t (*)(unsigned nCommande, void* pArgument, ...);

// Commands the runtime sends to a component (the plug-in's Execution).
enum : unsigned {
    EXECUTION_START = 3985,
    EXECUTION_STOP = 4875,
    EXECUTION_NEW_LOCALE = 4878,
    EXECUTION_CHANGE_LANGUAGE = 4879,
    EXECUTION_INIT_TYPE_DINO = 4963,
    EXECUTION_DUMP_MEMORY = 5238,
    EXECUTION_DEACTIVATE = 5684,
    EXECUTION_REACTIVATE = 5864,
};

// Commands a component sends to the runtime's own Execution.
enum : unsigned {
    EXECUTION_GET_SERVICE = 3053,
    EXECUTION_THREAD_START = 3645,
    EXECUTION_THREAD_END = 3795,
    EXECUTION_FILL_C_STACK = 3184,
};

// Service numbers of EXECUTION_GET_SERVICE.
enum : intptr_t {
    SERVICE_PRODUCT_CODE = 1,
    SERVICE_INTERNAL_LANGUAGE = 2,
    SERVICE_PRODUCT_NAME = 3,
    SERVICE_OPTIONS = 4,
    SERVICE_REAL_PRODUCT_CODE = 5,
    SERVICE_USES_NET = 6,
    SERVICE_LIBSHOP = 7,
    SERVICE_ACTIVE_VERSION = 8,
    SERVICE_GLOBAL_FACTORY = 9,
    SERVICE_TOPOLOGY_COLLECTOR = 10,
    SERVICE_SMARTPHONE_MODE = 11,
    SERVICE_LOCALE = 12,
    SERVICE_STRING_ALLOCATOR = 13,
    SERVICE_MULTITHREAD_FLAG = 14,
    SERVICE_COMPONENT_INFORMATION = 15,
    SERVICE_MAIN_THREAD_ID = 17,
};

// The block the runtime passes with EXECUTION_START. Its fields are pointer-sized where the runtime
// stores pointers, so the 64-bit layout is the one the runtime documents and the 32-bit layout
// follows the same order with 4-byte pointers.
struct STExecutionStartBlock {
    intptr_t nVersion;  // 16 or more: piLibShop is present
    void* hModuleVM;    // the runtime's virtual-machine module
    uint32_t nUtilisation1;
    uint32_t nUtilisation2;
    ILibShop* piLibShop;
};
#if INTPTR_MAX == INT64_MAX
static_assert(offsetof(STExecutionStartBlock, hModuleVM) == 8);
static_assert(offsetof(STExecutionStartBlock, nUtilisation1) == 16);
static_assert(offsetof(STExecutionStartBlock, nUtilisation2) == 20);
static_assert(offsetof(STExecutionStartBlock, piLibShop) == 24);
#endif
inline constexpr intptr_t EXECUTION_START_VERSION_WITH_LIBSHOP = 16;

// The block passed with EXECUTION_FILL_C_STACK.
struct STRemplitPileC {
    int n1;
    wchar_t* psz;
    int n2;
    int n3;
};
