// The name-level file services that have Windows bodies: the current directory, the reading of a
// whole file and its replacement.
#include <cwchar>
#include <string>
#include <utility>

#include "platform/windows/error_mode.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/system_random.h"

// Fails when the directory does not fit the caller's buffer, which must hold 261 characters,
// terminator included.
bool CDiskFile::bGetCurrentDirectory(wchar_t* pszOut, CXError* pclError) {
    constexpr DWORD knRoom = 261;
    DWORD n;
    {
        // The inner block ends this object's life before the result is examined; its destructor
        // keeps the last-error value that the report reads.
        CModeErreurSansDialogue clMode;
        n = GetCurrentDirectoryW(knRoom, pszOut);
    }
    // On success the call returns the length without the terminator, otherwise the room needed
    // with it: a path of 260 characters gives 260 and passes, one of 261 gives 262 and fails.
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
    // Tested before the size is narrowed to int for the buffer and to unsigned for the read.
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
    // The content is built in a local value and moved out at the end, so a failed read leaves
    // clOut untouched. An empty file skips both sizing and reading, and succeeds.
    CVGBIN clContenu;
    if (nTaille > 0 && (clContenu.nSetSize(static_cast<int>(nTaille)) != XYSTR_OK ||
                        !clFichier.bRead(clContenu.pbyGetBuffer(), static_cast<unsigned>(nTaille), nullptr))) {
        Rapporte();
        return false;
    }
    clOut = std::move(clContenu);
    return true;
}

// A folder counts as existing too. On false, nError tells a missing name from one that could not
// be examined; on true it is 0.
bool CDiskFile::bExist(const wchar_t* pszName, unsigned& nError, CXError*) {
    nError = 0;
    if (pszName == nullptr) {
        nError = ERROR_INVALID_PARAMETER;
        return false;
    }
    CModeErreurSansDialogue clMode;
    const DWORD nAttributs = GetFileAttributesW(pszName);
    if (nAttributs == INVALID_FILE_ATTRIBUTES) nError = GetLastError();
    return nAttributs != INVALID_FILE_ATTRIBUTES;
}

bool CDiskFile::bExist(const wchar_t* pszName, CXError* pclError) {
    unsigned nError = 0;
    return bExist(pszName, nError, pclError);
}

// nReason carries the outcome: once it is nonzero the remaining steps are skipped, and the first
// failure is the one reported. A null pData is accepted when nSize is 0, which leaves an empty
// file.
bool CDiskFile::bReplaceFile(const wchar_t* pszName, const void* pData, uint64_t nSize, CXError* pclError) {
    DWORD nReason = 0;
    if (pszName == nullptr || *pszName == L'\0' || (nSize > 0 && pData == nullptr)) nReason = ERROR_INVALID_PARAMETER;
    const UINT nAvant = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The new content goes to a file beside the target, under a name nobody can guess, and replaces
    // the target only once it is written whole: a failed write leaves the old file as it was.
    std::wstring sTemp;
    HANDLE hFile = INVALID_HANDLE_VALUE;
    // Only a name collision leads to another try; any other failure sets nReason and ends the
    // loop.
    for (int nTry = 0; nReason == 0 && nTry < 16 && hFile == INVALID_HANDLE_VALUE; ++nTry) {
        unsigned char tabRandom[6] = {};
        CZTSystemRandom::GenerateBuffer(tabRandom, sizeof tabRandom);
        wchar_t szSuffix[32];
        // Six bytes give twelve hex digits, so 0a ff 00 12 34 56 becomes ".0aff00123456~", 14
        // characters.
        swprintf(szSuffix, 32, L".%02x%02x%02x%02x%02x%02x~", tabRandom[0], tabRandom[1], tabRandom[2],
                 tabRandom[3], tabRandom[4], tabRandom[5]);
        sTemp = std::wstring(pszName) + szSuffix;
        // CREATE_NEW refuses an existing file, so a collision can't overwrite someone else's data.
        hFile = CreateFileW(sTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) nReason = GetLastError();
    }
    if (nReason == 0 && hFile == INVALID_HANDLE_VALUE) nReason = ERROR_FILE_EXISTS;
    if (hFile != INVALID_HANDLE_VALUE) {
        const auto* p = static_cast<const unsigned char*>(pData);
        for (uint64_t nLeft = nSize; nReason == 0 && nLeft > 0;) {
            // WriteFile counts in a DWORD, so larger content goes in pieces of at most 1 GiB: 2.5
            // GiB takes pieces of 1, 1 and 0.5 if each is written whole.
            const DWORD nChunk = static_cast<DWORD>(nLeft < (1u << 30) ? nLeft : (1u << 30));
            DWORD nWritten = 0;
            if (!WriteFile(hFile, p, nChunk, &nWritten, nullptr) || nWritten == 0) {
                nReason = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
                break;
            }
            // Advances by what was really written, so a short write resumes where it stopped.
            p += nWritten;
            nLeft -= nWritten;
        }
        if (nReason == 0 && !FlushFileBuffers(hFile)) nReason = GetLastError();
        // The handle shares nothing, so it must be closed before the file can be renamed or
        // deleted.
        if (!CloseHandle(hFile) && nReason == 0) nReason = GetLastError();
        if (nReason == 0 &&
            !MoveFileExW(sTemp.c_str(), pszName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            nReason = GetLastError();
        if (nReason != 0) DeleteFileW(sTemp.c_str());
    }
    SetErrorMode(nAvant);
    if (nReason != 0 && pclError != nullptr) {
        pclError->RAZ();
        pclError->SetErrorLevel(CXError::EL_FATAL);
        pclError->SetSystemErrorParam(nReason);
        pclError->InitModInfo(&gstMyModuleInfo39, 0);
        pclError->AddUserMessage(&gstMyModuleInfo39, 28008, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    // Set last, because the cleanup and reporting calls above may have changed the thread's
    // last-error value.
    if (nReason != 0) SetLastError(nReason);
    return nReason == 0;
}
