// The stand-in TAVRIN runtime module: what the plug-in binds its services from. Programs and tests
// that play the runtime's part use this header to reach the module's own controls.
#pragma once

#include <cstdint>

#include "interfaces/execution.h"

namespace tavrin {

// The handle of the runtime module, as the runtime puts it in the start block.
void* hGetModuleHandle();

// Value answered by Execution(3053, nService); every service has a defined answer.
intptr_t nGetService(intptr_t nService);
void SetService(intptr_t nService, intptr_t nValue);
// Puts back the answers the runtime starts with.
void ResetServices();

// How many times the plug-in asked for a service, and notified thread starts and ends.
int nGetServiceRequests(intptr_t nService);
int nGetThreadNotifications(unsigned nCommande);
void ResetCounters();

// The last block received with Execution(3184).
STRemplitPileC stGetLastCStackBlock();

}  // namespace tavrin

extern "C" intptr_t Execution(unsigned nCommande, void* pArgument, ...);
