// Messages by number. A message is asked first from the loader the runtime installed (which may
// supply its own, possibly translated, texts), then looked up in the module's own packed table.
#pragma once

#include <cstdint>

#include "interfaces/component_command.h"
#include "toolkit/error_table.h"
#include "toolkit/export.h"

// The runtime's loader; null until the runtime installs it.
extern PFN_LoadStringZTM gpfnLoadStringZTM;

void DLLRES_SetLoadStringZTM(PFN_LoadStringZTM pfnLoader);

// Through the runtime's loader only: the characters written into the buffer (at most nCapacity - 1,
// terminated), 0 without a loader or when it has no such message.
int ZTM_nLoadString(unsigned nId, wchar_t* pszBuffer, int nCapacity);

// The runtime's loader first, then the description's own table: the characters written (at most
// nCapacity - 1, the buffer terminated), 0 when the message is found nowhere or cannot be unpacked.
int DLLRES_nLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t* pszBuffer, int nCapacity);

// The usage class of a message of the description's table, -1 when the table lacks it.
int DLLRES_nGetUtilisation(const _stMyModuleInfo* pstInfo, unsigned nId);

// Asks another module's "DLLRES_pLoadResourceModule" for a resource; null when it has none.
void* DLLRES_pLoadResource(const _stMyModuleInfo* pstInfo, void* hModule, unsigned nId,
                           const wchar_t* pszType, unsigned* pnSize);

// Has a component initialise its messages through its command function; 0 for a null function.
int DLLRES_bForceInitRessource(PFN_CommandeComposante pfnCommande);

// Start and stop of the message service, run by the common library's start and stop.
int DLLRES_bInit();
void DLLRES_Term();

// This module keeps its messages inside itself: no separate resource module.
int DLLRES_bUtiliseDLLRes();
void* ghGetRessourceHandle();

// Exported: the component commands (see interfaces/component_command.h).
PGN_EXPORT int64_t CommandeComposante(int nCommande, intptr_t nArgument);
// Exported: this module offers no resource module to others.
PGN_EXPORT void* DLLRES_pLoadResourceModule(const _stMyModuleInfo* pstInfo, unsigned nId,
                                            const wchar_t* pszType, unsigned* pnSize);
