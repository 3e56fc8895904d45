// The plug-in's exported entry points, for code and tests that call them directly.
#pragma once

#include <cstdint>

#include "interfaces/INADriver.h"

struct _stMyModuleInfo;

extern "C" {
int CheckVersion();
int bExternalInitLibrary(void* hModule);
void ExternalTermLibrary();
int bDLLCompatible(int nModuleType, unsigned nModuleId, int* pnRequiredId);
INADriver* piQueryInterface();
intptr_t Execution(unsigned nCommande, void* pArgument, ...);
int64_t CommandeComposante(int nCommande, intptr_t nArgument);
void* DLLRES_pLoadResourceModule(const _stMyModuleInfo* pstInfo, unsigned nId, const wchar_t* pszType,
                                 unsigned* pnSize);
}
