// The name-level file services that have Windows bodies: the current directory and the reading of
// a whole file.
#include <cwchar>
#include <utility>

#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"

bool CDiskFile::bGetCurrentDirectory(wchar_t* pszOut, CXError* pclError) {
    constexpr DWORD knRoom = 261;
    DWORD n;
    {
        const UINT nAvant = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        n = GetCurrentDirectoryW(knRoom, pszOut);
        const DWORD nErreur = GetLastError();
        SetErrorMode(nAvant);
        SetLastError(nErreur);
    }
    const bool bOk = n != 0 && n < knRoom;
    if (!bOk && pclError != nullptr) {
        pclError->RAZ();
        pclError->SetErrorLevel(CXError::EL_FATAL);
        pclError->SetSystemErrorParam(GetLastError());
        pclError->InitModInfo(&gstMyModuleInfo39, 0);
        pclError->AddUserMessage(&gstMyModuleInfo39, 28307);
    }
    return bOk;
}

bool CDiskFile::bChargeFichier(CVGBIN& clOut, const wchar_t* pszName, CXError* pclError) {
    // The stream reports its failures the way this reader must (28139 unopened, 28003 unread).
    CDiskFile clFichier;
    const auto Rapporte = [&]() {
        if (pclError != nullptr) pclError->Copy(clFichier.pclGetXError());
    };
    if (!clFichier.bOpen(pszName ? pszName : L"", ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN,
                         nullptr)) {
        Rapporte();
        return false;
    }
    const int64_t nTaille = clFichier.oGetSize();
    if (nTaille < 0) {
        Rapporte();
        return false;
    }
    if (nTaille > static_cast<int64_t>(XYSTR_LONGUEUR_MAX)) {
        // Larger than a binary value can hold: reported as a read that cannot be done whole.
        if (pclError != nullptr) {
            pclError->RAZ();
            pclError->SetErrorLevel(CXError::EL_FATAL);
            pclError->SetSystemErrorParam(ERROR_FILE_TOO_LARGE);
            pclError->InitModInfo(&gstMyModuleInfo39, 0);
            pclError->AddUserMessage(&gstMyModuleInfo39, 28003, pszName);
            pclError->AddInfo(CXError::EIT_SRCFILE, pszName);
        }
        return false;
    }
    CVGBIN clContenu;
    if (nTaille > 0 && (clContenu.nSetSize(static_cast<int>(nTaille)) != XYSTR_OK ||
                        !clFichier.bRead(clContenu.pbyGetBuffer(), static_cast<unsigned>(nTaille), nullptr))) {
        Rapporte();
        return false;
    }
    clOut = std::move(clContenu);
    return true;
}

bool CDiskFile::bExist(const wchar_t* pszName, unsigned& nError, CXError*) {
    nError = 0;
    if (pszName == nullptr) {
        nError = ERROR_INVALID_PARAMETER;
        return false;
    }
    const UINT nAvant = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD nAttributs = GetFileAttributesW(pszName);
    if (nAttributs == INVALID_FILE_ATTRIBUTES) nError = GetLastError();
    SetErrorMode(nAvant);
    return nAttributs != INVALID_FILE_ATTRIBUTES;
}

bool CDiskFile::bExist(const wchar_t* pszName, CXError* pclError) {
    unsigned nError = 0;
    return bExist(pszName, nError, pclError);
}
