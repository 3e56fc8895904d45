// Messages by number. A message is asked first from the loader the runtime installed (which may
// supply its own, possibly translated, texts), then looked up in the module's own packed table.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "interfaces/component_command.h"
#include "platform/win32_types.h"
#include "toolkit/error_table.h"
#include "toolkit/export.h"

class CTString;

// The runtime's loader; null until the runtime installs it.
extern PFN_LoadStringZTM gpfnLoadStringZTM;

void DLLRES_SetLoadStringZTM(PFN_LoadStringZTM pfnLoader);

// Through the runtime's loader only: the characters written into the buffer (at most nCapacity - 1,
// terminated), 0 without a loader or when it has no such message.
int ZTM_nLoadString(unsigned nId, wchar_t* pszBuffer, int nCapacity);

// The runtime's loader first, then the description's own table: the characters written (at most
// nCapacity - 1, the buffer terminated), 0 when the message is found nowhere or cannot be unpacked.
int DLLRES_nLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t* pszBuffer, int nCapacity);

// Through the runtime's loader only, into a string of any length: 1 when the runtime has the
// message (the string replaced), else 0 (the string unchanged).
int ZTM_bLoadString(unsigned nId, CTString* pclTexte);

// The runtime's loader first, then the description's own table: 1 when the message exists (the
// string replaced; empty when the table's text cannot be unpacked), else 0 (the string unchanged).
int DLLRES_bLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte);

// Loads message nId and formats it with the inserts (positional printf conversions). *ppszOut
// receives a text from the C allocator that the caller frees with free; the answer is its length.
// 0 with *ppszOut null when the message is not found or formatting produces no text.
int DLLRES_nFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t** ppszOut, ...);
int DLLRES_nFormatMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t** ppszOut, va_list args);

// The same into a string: 1 when the message was found and formatting produced text (the string
// replaced), else 0 (the string unchanged).
int DLLRES_bFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte, ...);
int DLLRES_bFormatMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte, va_list args);

// Formats a ready message text with the same formatter and the same ownership as above; the
// characters formatted, 0 when there are none (*ppszOut null, or the string unchanged).
DWORD DLLRES_dwFormatMessage(const wchar_t* pszTexte, wchar_t** ppszOut, va_list args);
DWORD DLLRES_dwFormatMessage(const wchar_t* pszTexte, CTString* pclTexte, va_list args);

// A message that has a singular and a plural form holds them one after the other, separated by
// this text.
inline constexpr wchar_t DLLRES_SEPARATEUR_SINGULIER_PLURIEL[] = L"\n\u00A7\n";
enum : int { DLLRES_SINGULIER = 0, DLLRES_PLURIEL = 1 };

// Loads message nId, keeps its singular (DLLRES_SINGULIER: the text before the separator, or the
// whole text without one) or plural form (DLLRES_PLURIEL: the text after the separator) and formats
// it. 1 when that form exists and formatting produced text (the string replaced), else 0.
int DLLRES_bFormatMessageSingulierPluriel(const _stMyModuleInfo* pstInfo, int nForme, unsigned nId,
                                          CTString* pclTexte, ...);
int DLLRES_bFormatMessageSingulierPlurielList(const _stMyModuleInfo* pstInfo, int nForme, unsigned nId,
                                              CTString* pclTexte, va_list args);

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
