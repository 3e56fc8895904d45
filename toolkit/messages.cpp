/*
 * Finds the text of a numbered message and fills in its arguments. A text comes first from the
 * loader that the runtime installs through CommandeComposante, and otherwise from the packed table
 * reached through the module description; the ZTM_ functions ask the loader alone. The formatting
 * functions load the pattern into a temporary string, cut it at the singular/plural separator
 * where asked, and pass it to the system's message formatter. The loader pointer is the one state
 * shared here: it is null until installed and null again after DLLRES_Term.
 */
#include "toolkit/messages.h"

#ifdef _WIN32
#include "platform/win32_types.h"
#else
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <cwchar>
#include <new>

#include "platform/win32_text.h"
#include "toolkit/data_compressor.h"
#include "toolkit/message_table.h"
#include "toolkit/tstring.h"

// While this is null, DLLRES_nLoadString and DLLRES_bLoadString go straight to the table and the
// ZTM_ functions answer 0.
PFN_LoadStringZTM gpfnLoadStringZTM = nullptr;

namespace {

using PFN_LoadResourceModule = void* (*)(const _stMyModuleInfo*, unsigned, const wchar_t*, unsigned*);

// A loader answers the full length of its text even when only part of it fit: the caller is told
// only what the buffer really holds, and the buffer is always terminated.
int nCallLoader(unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    // The pointer is called unchecked: callers test gpfnLoadStringZTM, the buffer and a capacity
    // above 0 beforehand.
    const int nAnswer = gpfnLoadStringZTM(nId, pszBuffer, nCapacity);
    if (nAnswer <= 0) return 0;
    // With a capacity of 10, an answer of 9 is kept whole, while 10 or 25 becomes 9, so the
    // terminator lands at index 9 at most.
    const int nKept = nAnswer < nCapacity ? nAnswer : nCapacity - 1;
    pszBuffer[nKept] = 0;
    return nKept;
}

// A module without a description or a lookup function is treated like one whose table lacks the
// message. On false the fields of stRessource must not be relied on.
bool bFindInTable(const _stMyModuleInfo* pstInfo, unsigned nId, STRessourceModule& stRessource) {
    if (pstInfo == nullptr || pstInfo->pfbGetRessource == nullptr) return false;
    stRessource = STRessourceModule{nId, 0, nullptr, 0, 0, -1};
    return pstInfo->pfbGetRessource(stRessource) != 0;
}

// Room asked of the runtime's loader on a first try; longer texts take a second call sized to them.
constexpr int knPremierEssai = 256;

}  // namespace

void DLLRES_SetLoadStringZTM(PFN_LoadStringZTM pfnLoader) {
    gpfnLoadStringZTM = pfnLoader;
}

int ZTM_nLoadString(unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    if (gpfnLoadStringZTM == nullptr || pszBuffer == nullptr || nCapacity <= 0) return 0;
    return nCallLoader(nId, pszBuffer, nCapacity);
}

// Answers the number of characters put in the buffer, terminator not counted. A loader answer of 0
// is no failure yet: the table is tried next.
int DLLRES_nLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    if (pszBuffer == nullptr || nCapacity <= 0) return 0;
    if (gpfnLoadStringZTM != nullptr) {
        if (const int nLoaded = nCallLoader(nId, pszBuffer, nCapacity); nLoaded > 0) return nLoaded;
    }
    // Emptied before the lookup, so that a message found nowhere leaves an empty string and not
    // what a loader may have written.
    pszBuffer[0] = 0;
    STRessourceModule stRessource;
    if (!bFindInTable(pstInfo, nId, stRessource)) return 0;
    // Goes in as the room in the buffer and is read back as the length when unpacking succeeds.
    int nWritten = nCapacity;
    switch (CDataCompressor::s_nDeCompress(pszBuffer, &nWritten, stRessource)) {
        case CDataCompressor::DECOMPRESS_OK:
            return nWritten;
        case CDataCompressor::DECOMPRESS_TRUNCATED:
            // A cut text still counts as loaded: it fills the buffer up to the terminator.
            return nCapacity - 1;
        default:
            // A failed unpacking may have left part of a text behind.
            pszBuffer[0] = 0;
            return 0;
    }
}

// On failure the caller's string is left as it was, since Set is reached only with a positive
// answer.
int ZTM_bLoadString(unsigned nId, CTString* pclTexte) {
    if (gpfnLoadStringZTM == nullptr || pclTexte == nullptr) return 0;
    // The loader is called directly: its answer is the full length even when the text did not fit,
    // and that length sizes the second call.
    wchar_t szBuffer[knPremierEssai + 1];
    const int nLongueur = gpfnLoadStringZTM(nId, szBuffer, knPremierEssai);
    if (nLongueur <= 0) return 0;
    if (nLongueur <= knPremierEssai) {
        pclTexte->Set(szBuffer, static_cast<unsigned long>(nLongueur));
        return 1;
    }
    // An answer of 300 is above 256, for example, so 301 characters are allocated and the loader
    // is asked again.
    auto* pszBuffer = static_cast<wchar_t*>(malloc((static_cast<size_t>(nLongueur) + 1) * sizeof(wchar_t)));
    if (pszBuffer == nullptr) return 0;
    // The text may have changed between the two calls: never read past what this buffer holds.
    const int nSecond = gpfnLoadStringZTM(nId, pszBuffer, nLongueur);
    if (nSecond > 0)
        pclTexte->Set(pszBuffer, static_cast<unsigned long>(nSecond < nLongueur ? nSecond : nLongueur));
    free(pszBuffer);
    return nSecond > 0 ? 1 : 0;
}

int DLLRES_bLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte) {
    if (pclTexte == nullptr) return 0;
    // Any failure of the loader, even a failed allocation for a long text, falls through to the
    // table.
    if (gpfnLoadStringZTM != nullptr && ZTM_bLoadString(nId, pclTexte)) return 1;
    STRessourceModule stRessource;
    if (!bFindInTable(pstInfo, nId, stRessource)) return 0;
    // The unpacked text is allocated for this call and freed below, so pclTexte cannot keep the
    // pointer itself.
    wchar_t* pszTexte = CDataCompressor::s_pszDeCompress(stRessource);
    pclTexte->Set(pszTexte);
    free(pszTexte);
    return 1;
}

// On a result above 0 the caller owns *ppszOut and releases it with free; otherwise *ppszOut is
// null.
DWORD DLLRES_dwFormatMessage(const wchar_t* pszTexte, wchar_t** ppszOut, va_list args) {
    if (ppszOut == nullptr) return 0;
    *ppszOut = nullptr;
    if (pszTexte == nullptr) return 0;
    va_list argsCopie;
    // Formatting consumes the copy, so the caller's own list stays where it was and can be used
    // again.
    va_copy(argsCopie, args);
#ifdef _WIN32
    const DWORD n = FormatMessageMalloc(FORMAT_MESSAGE_FROM_STRING, pszTexte, 0, ppszOut, &argsCopie);
#else
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function expects the address of a pointer where its
    // signature asks for a buffer, hence the cast.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING, pszTexte, 0,
                                     0, reinterpret_cast<wchar_t*>(ppszOut), 0, &argsCopie);
#endif
    va_end(argsCopie);
    // An empty result still comes in a buffer; a caller told "nothing" must not have to free it.
    if (n == 0) {
        free(*ppszOut);
        *ppszOut = nullptr;
    }
    return n;
}

DWORD DLLRES_dwFormatMessage(const wchar_t* pszTexte, CTString* pclTexte, va_list args) {
    if (pclTexte == nullptr) return 0;
    wchar_t* pszResultat = nullptr;
    const DWORD n = DLLRES_dwFormatMessage(pszTexte, &pszResultat, args);
    // The buffer is handed over to the string, not copied and freed here. When n is 0 there is no
    // buffer and pclTexte keeps its old text.
    if (n != 0) pclTexte->SetBuffer(pszResultat);
    return n;
}

int DLLRES_nFormatMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t** ppszOut, va_list args) {
    if (ppszOut == nullptr) return 0;
    *ppszOut = nullptr;
    // Holds only the pattern; the formatted result has its own buffer and outlives it.
    CTString clMessage;
    if (!DLLRES_bLoadString(pstInfo, nId, &clMessage)) return 0;
    return static_cast<int>(DLLRES_dwFormatMessage(clMessage.pszGet(), ppszOut, args));
}

int DLLRES_nFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t** ppszOut, ...) {
    va_list args;
    va_start(args, ppszOut);
    const int n = DLLRES_nFormatMessageList(pstInfo, nId, ppszOut, args);
    va_end(args);
    return n;
}

int DLLRES_bFormatMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte,
                              va_list args) {
    if (pclTexte == nullptr) return 0;
    CTString clMessage;
    if (!DLLRES_bLoadString(pstInfo, nId, &clMessage)) return 0;
    // A message that is found but formats to an empty text also answers 0.
    return DLLRES_dwFormatMessage(clMessage.pszGet(), pclTexte, args) != 0 ? 1 : 0;
}

int DLLRES_bFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, CTString* pclTexte, ...) {
    va_list args;
    va_start(args, pclTexte);
    const int b = DLLRES_bFormatMessageList(pstInfo, nId, pclTexte, args);
    va_end(args);
    return b;
}

// One message can hold both forms, singular before the separator and plural after it. With a
// two-character separator at position 12, the singular is the first 12 characters and the plural
// starts at 14.
int DLLRES_bFormatMessageSingulierPlurielList(const _stMyModuleInfo* pstInfo, int nForme, unsigned nId,
                                              CTString* pclTexte, va_list args) {
    if (pclTexte == nullptr || (nForme != DLLRES_SINGULIER && nForme != DLLRES_PLURIEL)) return 0;
    CTString clMessage;
    if (!DLLRES_bLoadString(pstInfo, nId, &clMessage)) return 0;
    const int nSeparateur = clMessage.nPos(DLLRES_SEPARATEUR_SINGULIER_PLURIEL);
    CTString clForme;
    if (nForme == DLLRES_SINGULIER) {
        // Without a separator the whole message serves as the singular, but a plural request
        // answers 0.
        clForme = nSeparateur < 0 ? clMessage : clMessage.clGauche(nSeparateur);
    } else {
        if (nSeparateur < 0) return 0;
        clForme =
            clMessage.clMilieu(nSeparateur + static_cast<long>(wcslen(DLLRES_SEPARATEUR_SINGULIER_PLURIEL)));
    }
    return DLLRES_dwFormatMessage(clForme.pszGet(), pclTexte, args) != 0 ? 1 : 0;
}

int DLLRES_bFormatMessageSingulierPluriel(const _stMyModuleInfo* pstInfo, int nForme, unsigned nId,
                                          CTString* pclTexte, ...) {
    va_list args;
    va_start(args, pclTexte);
    const int b = DLLRES_bFormatMessageSingulierPlurielList(pstInfo, nForme, nId, pclTexte, args);
    va_end(args);
    return b;
}

// Only the table knows the usage class, so the loader is not asked. -1 means not found, which
// differs from class 0.
int DLLRES_nGetUtilisation(const _stMyModuleInfo* pstInfo, unsigned nId) {
    STRessourceModule stRessource;
    return bFindInTable(pstInfo, nId, stRessource) ? stRessource.nUtilisation : -1;
}

void* DLLRES_pLoadResource(const _stMyModuleInfo* pstInfo, void* hModule, unsigned nId,
                           const wchar_t* pszType, unsigned* pnSize) {
    if (hModule == nullptr) return nullptr;
#ifdef _WIN32
    // The cast through void* keeps compilers from warning about unrelated function pointer types.
    auto pfnLoad = reinterpret_cast<PFN_LoadResourceModule>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hModule), "DLLRES_pLoadResourceModule")));
#else
    auto pfnLoad = reinterpret_cast<PFN_LoadResourceModule>(dlsym(hModule, "DLLRES_pLoadResourceModule"));
#endif
    // A module without that export answers null, and *pnSize is then not written.
    return pfnLoad ? pfnLoad(pstInfo, nId, pszType, pnSize) : nullptr;
}

int DLLRES_bForceInitRessource(PFN_CommandeComposante pfnCommande) {
    if (pfnCommande == nullptr) return 0;
    STComposanteLoadString stBlock{};
    stBlock.nTaille = sizeof(STComposanteLoadString);
    // The block lives on this stack frame, so the receiver must be done with it when it returns.
    // Its answer is ignored: the 1 below only says that the command was sent.
    pfnCommande(COMMANDE_COMPOSANTE_LOAD_STRING, reinterpret_cast<intptr_t>(&stBlock));
    return 1;
}

int DLLRES_bInit() {
    // The record index is built here, while the module starts on one thread, rather than by
    // whichever lookup comes first.
    clGetMessageTableIndex39();
    return 1;
}

void DLLRES_Term() {
    // The loader belongs to the runtime that installed it; once the module stops, the runtime may
    // be gone, and a new start installs it again.
    gpfnLoadStringZTM = nullptr;
}

int DLLRES_bUtiliseDLLRes() {
    return 0;
}

void* ghGetRessourceHandle() {
    return nullptr;
}

// The meaning of nArgument depends on the command: a loader function, the address of a block, or a
// message number.
PGN_EXPORT int64_t CommandeComposante(int nCommande, intptr_t nArgument) {
    switch (nCommande) {
        case COMMANDE_COMPOSANTE_SET_LOADER:
            // A null argument removes the loader, and texts come from the table again.
            DLLRES_SetLoadStringZTM(reinterpret_cast<PFN_LoadStringZTM>(nArgument));
            return 1;
        case COMMANDE_COMPOSANTE_LOAD_STRING: {
            auto* pstBlock = reinterpret_cast<STComposanteLoadString*>(nArgument);
            if (pstBlock == nullptr) return 0;
            // The length goes both into the block and into the return value.
            pstBlock->nResult = DLLRES_nLoadString(&gstMyModuleInfo39, pstBlock->nId, pstBlock->pszBuffer,
                                                   pstBlock->nCapacity);
            return pstBlock->nResult;
        }
        case COMMANDE_COMPOSANTE_UTILISATION:
            return DLLRES_nGetUtilisation(&gstMyModuleInfo39, static_cast<uint32_t>(nArgument));
        default:
            return 0;
    }
}

// The name must stay equal to the string that DLLRES_pLoadResource looks up. This module answers
// null for every resource and leaves the size untouched.
PGN_EXPORT void* DLLRES_pLoadResourceModule(const _stMyModuleInfo*, unsigned, const wchar_t*, unsigned*) {
    return nullptr;
}
