#include "toolkit/messages.h"

#include <dlfcn.h>

#include "toolkit/data_compressor.h"
#include "toolkit/message_table.h"

PFN_LoadStringZTM gpfnLoadStringZTM = nullptr;

namespace {

using PFN_LoadResourceModule = void* (*)(const _stMyModuleInfo*, unsigned, const wchar_t*, unsigned*);

// A loader answers the full length of its text even when only part of it fit: the caller is told
// only what the buffer really holds, and the buffer is always terminated.
int nCallLoader(unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    const int nAnswer = gpfnLoadStringZTM(nId, pszBuffer, nCapacity);
    if (nAnswer <= 0) return 0;
    const int nKept = nAnswer < nCapacity ? nAnswer : nCapacity - 1;
    pszBuffer[nKept] = 0;
    return nKept;
}

bool bFindInTable(const _stMyModuleInfo* pstInfo, unsigned nId, STRessourceModule& stRessource) {
    if (pstInfo == nullptr || pstInfo->pfbGetRessource == nullptr) return false;
    stRessource = STRessourceModule{nId, 0, nullptr, 0, 0, -1};
    return pstInfo->pfbGetRessource(stRessource) != 0;
}

}  // namespace

void DLLRES_SetLoadStringZTM(PFN_LoadStringZTM pfnLoader) {
    gpfnLoadStringZTM = pfnLoader;
}

int ZTM_nLoadString(unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    if (gpfnLoadStringZTM == nullptr || pszBuffer == nullptr || nCapacity <= 0) return 0;
    return nCallLoader(nId, pszBuffer, nCapacity);
}

int DLLRES_nLoadString(const _stMyModuleInfo* pstInfo, unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    if (pszBuffer == nullptr || nCapacity <= 0) return 0;
    if (gpfnLoadStringZTM != nullptr) {
        if (const int nLoaded = nCallLoader(nId, pszBuffer, nCapacity); nLoaded > 0) return nLoaded;
    }
    pszBuffer[0] = 0;
    STRessourceModule stRessource;
    if (!bFindInTable(pstInfo, nId, stRessource)) return 0;
    int nWritten = nCapacity;
    switch (CDataCompressor::s_nDeCompress(pszBuffer, &nWritten, stRessource)) {
        case CDataCompressor::DECOMPRESS_OK:
            return nWritten;
        case CDataCompressor::DECOMPRESS_TRUNCATED:
            return nCapacity - 1;
        default:
            pszBuffer[0] = 0;
            return 0;
    }
}

int DLLRES_nGetUtilisation(const _stMyModuleInfo* pstInfo, unsigned nId) {
    STRessourceModule stRessource;
    return bFindInTable(pstInfo, nId, stRessource) ? stRessource.nUtilisation : -1;
}

void* DLLRES_pLoadResource(const _stMyModuleInfo* pstInfo, void* hModule, unsigned nId,
                           const wchar_t* pszType, unsigned* pnSize) {
    if (hModule == nullptr) return nullptr;
    auto pfnLoad = reinterpret_cast<PFN_LoadResourceModule>(dlsym(hModule, "DLLRES_pLoadResourceModule"));
    return pfnLoad ? pfnLoad(pstInfo, nId, pszType, pnSize) : nullptr;
}

int DLLRES_bForceInitRessource(PFN_CommandeComposante pfnCommande) {
    if (pfnCommande == nullptr) return 0;
    STComposanteLoadString stBlock{};
    stBlock.nTaille = sizeof(STComposanteLoadString);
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

PGN_EXPORT int64_t CommandeComposante(int nCommande, intptr_t nArgument) {
    switch (nCommande) {
        case COMMANDE_COMPOSANTE_SET_LOADER:
            DLLRES_SetLoadStringZTM(reinterpret_cast<PFN_LoadStringZTM>(nArgument));
            return 1;
        case COMMANDE_COMPOSANTE_LOAD_STRING: {
            auto* pstBlock = reinterpret_cast<STComposanteLoadString*>(nArgument);
            if (pstBlock == nullptr) return 0;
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

PGN_EXPORT void* DLLRES_pLoadResourceModule(const _stMyModuleInfo*, unsigned, const wchar_t*, unsigned*) {
    return nullptr;
}
