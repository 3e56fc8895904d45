// The plug-in's exported entry points, for code and tests that call them directly.
#pragma once

#include <cstdint>

#include "interfaces/INADriver.h"

extern "C" {
int CheckVersion();
int bExternalInitLibrary(void* hModule);
void ExternalTermLibrary();
int bDLLCompatible(int nModuleType, unsigned nModuleId, int* pnRequiredId);
INADriver* piQueryInterface();
intptr_t Execution(unsigned nCommande, void* pArgument, ...);
}
