// File-system operations by name that both systems' layers build alike, on the services each
// layer gives (platform/posix/file_system.cpp, platform/windows/file_system.cpp): tree walks,
// saving a buffer, text loading whatever its encoding, MS-DOS times and the thin forms of the others.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/code_page_conversion.h"
#include "toolkit/error_table.h"
#include "toolkit/unicode.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/disk_file_stream_common.h"
#include "utilities/file_system_common.h"

// --- Errors -------------------------------------------------------------------------------------

void CDiskFile::_OnMemoryError(CXError* pclError) {
    // A null object means the caller wants no report. Only a debug text is recorded, with no user
    // message.
    if (pclError == nullptr) return;
    pclError->RAZ();
    pclError->SetErrorLevel(CXError::EL_FATAL);
    pclError->InitModInfo(&gstMyModuleInfo39, 0);
    pclError->AddDebugMessagePrintf(L"##MemoryException##");
}

// --- Deleting, saving ---------------------------------------------------------------------------

int CDiskFile::__bForceDeleteOnTree(const wchar_t* pszName, intptr_t) {
    // Adapts bForceDelete to the callback form of the walks, where 0 stops the walk: the first
    // file that cannot be deleted ends it.
    return bForceDelete(pszName, nullptr) ? 1 : 0;
}

bool CDiskFile::bSauveFichier(const unsigned char* pbyData, int n, const wchar_t* pszName,
                              CXError* pclError) {
    CDiskFile cl;
    // A null buffer is accepted with n 0, which saves an empty file. A negative n is refused here,
    // before the cast to unsigned could turn it into a huge length.
    bool bOk = n >= 0 && (pbyData != nullptr || n == 0);
    if (!bOk) {
        file_system::PoseParametreInvalide();
        if (_bOnError(0, pclError))
            pclError->AddUserMessage(&gstMyModuleInfo39, 28008, pszName ? pszName : L"");
        return false;
    }
    bOk = cl.bOpen(pszName, ACCESS_ECRITURE, SHARE_EXCLUSIF, CREATE_ECRASE, FLAG_AUCUN, nullptr) &&
          cl.bWrite(pbyData, static_cast<unsigned>(n), nullptr);
    // The error belongs to the local stream, so it is copied out before that stream is destroyed
    // on return.
    if (!bOk && pclError) pclError->LightCopy(cl.pclGetXError());
    return bOk;
}

bool CDiskFile::bSauveFichier(const CVGBIN& clData, const wchar_t* pszName, CXError* pclError) {
    return bSauveFichier(clData.pbyGet(), clData.nGetTaille(), pszName, pclError);
}

// --- Copying, moving -----------------------------------------------------------------------------

bool file_system::bFinDeplacement(const wchar_t* pszNewName, const wchar_t* pszOldName) {
    // After an ordinary move the old name no longer exists, the comparison is false and there is
    // nothing to finish.
    if (!bMemeFichier(pszOldName, pszNewName)) return true;
    const std::wstring sAncien(pszOldName);
    std::wstring sEchange;
    for (int i = 0;; ++i) {
        // The spare names run from ".~0" to ".~99" after the old name; if all hundred are taken,
        // the move is reported as failed.
        if (i == 100) {
            PoseParametreInvalide();
            return false;
        }
        sEchange = sAncien + L".~" + std::to_wstring(i);
        if (!CDiskFile::bExist(sEchange.c_str(), nullptr)) break;
    }
    // bRename takes the new name first. From here on the old name is gone, so every later failure
    // has to deal with the spare one.
    if (!CDiskFile::bRename(sEchange.c_str(), pszOldName, nullptr)) return false;
    // Two entries: the new name is still there and the spare one goes. One entry: it left with the
    // old name and comes back under the new one.
    if (!bMemeFichier(sEchange.c_str(), pszNewName))
        return CDiskFile::bRename(pszNewName, sEchange.c_str(), nullptr);
    if (CDiskFile::bDelete(sEchange.c_str(), nullptr)) return true;
    // Saved before the old name is put back, since that rename may change the system error and the
    // caller should see why the deletion failed.
    const unsigned nSysteme = disk_file_stream::nErreurSysteme();
    CDiskFile::bRename(pszOldName, sEchange.c_str(), nullptr);
    disk_file_stream::PoseErreurSysteme(nSysteme);
    return false;
}

// --- Attributes, temporary names, space ---------------------------------------------------------

bool CDiskFile::bGetFileAttributes(const wchar_t* pszName, int& nAttributes, unsigned& nError,
                                   CXError* pclError) {
    return __bGetFileAttributesAndSize(nAttributes, nullptr, nullptr, pszName, nError, pclError);
}

bool CDiskFile::bGetFileAttributes(int* pnAttributes, const wchar_t* pszName, CXError* pclError) {
    int n = 0;
    unsigned nError = 0;
    const bool b = __bGetFileAttributesAndSize(n, nullptr, nullptr, pszName, nError, pclError);
    // Written on failure too; the value is then 0 unless the query had already set it.
    if (pnAttributes) *pnAttributes = n;
    return b;
}

bool CDiskFile::bGetTempName(wchar_t* pszOut, const wchar_t* pszPrefix, CXError* pclError) {
    wchar_t szRep[261];
    if (!bGetTempDirectory(szRep, pclError)) return false;
    // The temporary directory is created when it is missing. The test passes no error object, so
    // its failure is not reported; only the creation's is.
    if (!bIsADirectory(szRep, nullptr) && !bCreateDirectory(szRep, pclError)) return false;
    return bGetTempName(pszOut, szRep, pszPrefix, pclError);
}

bool CDiskFile::bGetDiskFreeSpace(const wchar_t* pszName, uint64_t* pnFree, CXError* pclError) {
    return bGetDiskSpace(pszName, nullptr, pnFree, pclError);
}

// --- Enumeration and tree walks -----------------------------------------------------------------

void file_system::DebuteParcours(CDiskFile::_stXFINDDATA* pstData, int nRequired, int nExcluded,
                                 CXError* pclError) {
    if (pclError) pclError->SetErrorLevel(CXError::EL_NOERROR);
    // Lets one structure serve several enumerations in turn. pDir must be null or belong to an
    // open enumeration on entry, so a new structure has to be zeroed before its first use.
    if (pstData->pDir != nullptr) CDiskFile::bFindClose(pstData, nullptr);
    pstData->nRequired = static_cast<uint32_t>(nRequired);
    pstData->nExcluded = static_cast<uint32_t>(nExcluded);
}

namespace {

// bSansLiens: subdirectories reached through a symbolic link are not walked (the deleting walks:
// what a link points to is not part of the tree).
bool __bParcours(const wchar_t* pszDirectory, const wchar_t* pszPattern, CDiskFile::PFNTREE pfn,
                 intptr_t nContext, int bWithDirectories, int bRecurse, bool bRepertoires, bool bSansLiens) {
    // Names are appended directly to the directory, so pszDirectory must end with a separator
    // unless it is empty.
    const std::wstring sRep(pszDirectory ? pszDirectory : L"");
    CDiskFile::_stXFINDDATA st = {};
    // For a file walk nothing is required: with bWithDirectories 0 directories are excluded,
    // otherwise files and directories both reach the callback. A directory walk requires the
    // directory attribute.
    const int nRequis = bRepertoires ? static_cast<int>(CDiskFile::ATTR_DIRECTORY) : 0;
    const int nExclus = (bRepertoires || !bWithDirectories) ? static_cast<int>(CDiskFile::ATTR_DIRECTORY) : 0;
    // Directories with bWithDirectories 0: required and excluded are the same, nothing matches.
    const int nExclusFinal = bRepertoires ? (bWithDirectories ? 0 : nExclus) : nExclus;
    for (bool b = CDiskFile::bFindFirst((sRep + (pszPattern ? pszPattern : L"*")).c_str(), &st, nRequis,
                                        nExclusFinal, nullptr);
         b; b = CDiskFile::bFindNext(&st, nullptr)) {
        // A 0 from the callback stops the whole walk. The enumeration is closed here because the
        // loop is left before it has run out.
        if (!pfn((sRep + st.szName).c_str(), nContext)) {
            CDiskFile::bFindClose(&st, nullptr);
            return false;
        }
    }
    if (!bRecurse) return true;
    // Subdirectories are gathered first and walked afterwards, so this level's enumeration has run
    // to its end before callbacks deeper in the tree change anything.
    std::vector<std::wstring> vSous;
    // Uses "*" and not pszPattern: with a pattern such as "*.txt", subdirectories whose names do
    // not match must still be entered.
    for (bool b = CDiskFile::bFindFirst((sRep + L"*").c_str(), &st,
                                        static_cast<int>(CDiskFile::ATTR_DIRECTORY), 0, nullptr);
         b; b = CDiskFile::bFindNext(&st, nullptr)) {
        const std::wstring sSous = sRep + st.szName;
        if (bSansLiens && file_system::bLienOuInconnu(sSous.c_str())) continue;
        // The separator is added here because the next level appends names directly to what it is
        // given.
        vSous.push_back(sSous + L"/");
    }
    // A false from any depth is passed straight up, so the remaining subdirectories are not
    // visited.
    for (const auto& s : vSous)
        if (!__bParcours(s.c_str(), pszPattern, pfn, nContext, bWithDirectories, bRecurse, bRepertoires,
                         bSansLiens))
            return false;
    return true;
}

bool __bParcoursFichiers(const wchar_t* pszDirectory, const wchar_t* pszPattern, CDiskFile::PFNTREE pfn,
                         intptr_t nContext, int bWithDirectories, int bRecurse, bool bSansLiens) {
    // Checked once here, since the walk calls the callback without testing it.
    if (pfn == nullptr) return false;
    return __bParcours(pszDirectory, pszPattern, pfn, nContext, bWithDirectories, bRecurse, false,
                       bSansLiens);
}

}  // namespace

// Subdirectories reached through a symbolic link are walked here, unlike in the deleting walks.
bool CDiskFile::bDoOnFileTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, PFNTREE pfn,
                              intptr_t nContext, int bWithDirectories, int bRecurse) {
    return __bParcoursFichiers(pszDirectory, pszPattern, pfn, nContext, bWithDirectories, bRecurse, false);
}

// A directory is reported before those inside it. bWithDirectories must not be 0, or nothing is
// reported at all.
bool CDiskFile::bDoOnDirectoryTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, PFNTREE pfn,
                                   intptr_t nContext, int bWithDirectories, int bRecurse) {
    if (pfn == nullptr) return false;
    return __bParcours(pszDirectory, pszPattern, pfn, nContext, bWithDirectories, bRecurse, true, false);
}

// Deletes files only and leaves the directories standing. It stops at the first file that cannot
// be deleted, and the error object is not filled in.
bool CDiskFile::bForceDeleteOnFileTree(const wchar_t* pszDirectory, const wchar_t* pszPattern, int bRecurse,
                                       CXError*) {
    return __bParcoursFichiers(pszDirectory, pszPattern, __bForceDeleteOnTree, 0, 0, bRecurse, true);
}

bool CDiskFile::bDeleteTreeEvenReadOnly(const wchar_t* pszDirectory, CXError* pclError) {
    // Trailing separators are removed so that the link test looks at the name itself; with one at
    // the end, a link would be resolved to what it leads to. A path that is only "/" keeps it.
    std::wstring sRep(pszDirectory ? pszDirectory : L"");
    while (sRep.size() > 1 && (sRep.back() == L'/' || sRep.back() == L'\\')) sRep.pop_back();
    // A tree given by a link (or one that cannot be looked at) is not walked: the walk would delete
    // the files of what the link leads to; the deletion removes the link itself.
    if (sRep.empty() || file_system::bLienOuInconnu(sRep.c_str())) return bDeleteTree(pszDirectory, pclError);
    // The walk needs the separator back, as it appends names directly.
    sRep.push_back(L'/');
    // The result is ignored: if a file resisted, the walk stopped there and bDeleteTree decides
    // the outcome and reports the error.
    __bParcoursFichiers(sRep.c_str(), L"*", __bForceDeleteOnTree, 0, 0, 1, true);
    return bDeleteTree(pszDirectory, pclError);
}

// --- Texts --------------------------------------------------------------------------------------

bool CDiskFile::s_bCheckBOM(const unsigned char* pby, unsigned n, int& nBomLength, etxType& eType) {
    // Both results are set before any return, so callers may use them without looking at the
    // return value.
    nBomLength = 0;
    eType = TX_NONE;
    if (pby == nullptr || n < 2) return false;
    if (pby[0] == 0xFE && pby[1] == 0xFF) {
        eType = TX_UTF16BE;
        nBomLength = 2;
    } else if (pby[0] == 0xFF && pby[1] == 0xFE) {
        eType = TX_UTF16LE;
        nBomLength = 2;
    } else if (n >= 3 && pby[0] == 0xEF && pby[1] == 0xBB && pby[2] == 0xBF) {
        eType = TX_UTF8;
        nBomLength = 3;
    }
    return eType != TX_NONE;
}

// The encoding is decided in order: a byte order mark, then bytes that are valid UTF-8 without
// one, and only then nCodePage. The buffer must be writable, since big-endian text is swapped in
// place.
bool CDiskFile::bChargeTexteBOMFromBuffer(CXYString<wchar_t>& clOut, unsigned char* pby, unsigned n,
                                          unsigned nCodePage, etxType* peType) {
    int nMarque = 0;
    etxType eType = TX_NONE;
    s_bCheckBOM(pby, n, nMarque, eType);
    // Plain ASCII is valid UTF-8 as well, so it is reported as TX_UTF8 and nCodePage plays no
    // part.
    if (eType == TX_NONE && pby != nullptr && n > 0 && UTF8Valide(reinterpret_cast<const char*>(pby), n))
        eType = TX_UTF8;
    if (eType == TX_UTF16BE) {
        // The mark is swapped with the text: FE FF 00 41 becomes FF FE 41 00. An odd last byte has
        // no partner and stays as it is.
        for (unsigned i = 0; i + 1 < n; i += 2) std::swap(pby[i], pby[i + 1]);
    }
    const unsigned char* pDebut = pby ? pby + nMarque : nullptr;
    const unsigned nReste = n - static_cast<unsigned>(nMarque);
    if (eType == TX_UTF16BE || eType == TX_UTF16LE) {
        if (nReste < 4) {
            clOut.Vide();
        } else {
            // An odd trailing byte is dropped by the division. The bytes are copied into 16-bit
            // units because the buffer carries no guarantee of alignment.
            std::vector<uint16_t> vUnites(nReste / 2);
            memcpy(vUnites.data(), pDebut, vUnites.size() * 2);
            std::vector<wchar_t> v(vUnites.size() + 1);
            const int nCar = UTF16ToWideChar(vUnites.data(), static_cast<int>(vUnites.size()), v.data(),
                                             static_cast<int>(v.size()));
            clOut.nAffecteConversion(v.data(), nCar > 0 ? nCar : 0);
            if (nCar <= 0) clOut.Vide();
        }
        // Both byte orders are reported as little-endian, since big-endian text was swapped above.
        if (peType) *peType = TX_UTF16LE;
        return true;
    }
    const unsigned nPage = eType == TX_UTF8 ? CP_UTF8 : nCodePage;
    if (nReste == 0) {
        clOut.Vide();
    } else {
        // The first call only measures the text; the second fills a buffer of that size. If either
        // converts nothing, the text is empty and the function still returns true.
        const int nCar = MultiByteToWideChar(nPage, 0, reinterpret_cast<const char*>(pDebut),
                                             static_cast<int>(nReste), nullptr, 0);
        if (nCar <= 0) {
            clOut.Vide();
        } else {
            std::vector<wchar_t> v(static_cast<size_t>(nCar) + 1);
            const int nEcrits = MultiByteToWideChar(nPage, 0, reinterpret_cast<const char*>(pDebut),
                                                    static_cast<int>(nReste), v.data(), nCar);
            clOut.nAffecteConversion(v.data(), nEcrits > 0 ? nEcrits : 0);
            if (nEcrits <= 0) clOut.Vide();
        }
    }
    // TX_NONE here means that neither a mark nor valid UTF-8 was found and nCodePage was used.
    if (peType) *peType = eType;
    return true;
}

bool CDiskFile::bChargeTexteBOMFromIXStream(CXYString<wchar_t>& clOut, IXStream* pclStream,
                                            unsigned nCodePage, etxType* peType) {
    if (pclStream == nullptr) return false;
    const int64_t nTaille = pclStream->oGetSize();
    if (nTaille < 0) return false;
    // An empty stream succeeds without touching clOut or *peType, so the caller has to set them
    // beforehand, as bChargeTexteBOM does.
    if (nTaille == 0) return true;
    // Lengths are passed on as int to the conversions, so anything above the largest 32-bit int is
    // refused.
    if (nTaille > 0x7FFFFFFF) return false;
    std::vector<unsigned char> v(static_cast<size_t>(nTaille));
    // The full size is read from the current position, so the stream must stand at its start, as
    // one just opened does.
    if (!pclStream->bRead(v.data(), static_cast<unsigned>(nTaille), nullptr)) return false;
    return bChargeTexteBOMFromBuffer(clOut, v.data(), static_cast<unsigned>(nTaille), nCodePage, peType);
}

bool CDiskFile::bChargeTexteBOM(CXYString<wchar_t>& clOut, const wchar_t* pszName, unsigned nCodePage,
                                etxType* peType) {
    // Cleared before the open, so a missing file and an empty one both leave an empty text and
    // TX_NONE.
    clOut.Vide();
    if (peType) *peType = TX_NONE;
    CDiskFile cl;
    if (!cl.bOpen(pszName, ACCESS_LECTURE, SHARE_AUCUN, CREATE_EXISTANT, FLAG_AUCUN, nullptr)) return false;
    return bChargeTexteBOMFromIXStream(clOut, &cl, nCodePage, peType);
}

bool CDiskFile::bSystemTimeToDosFileTime(const _stXFILETIME* pstTime, unsigned* pnDos) {
    // The year has 7 bits counted from 1980, so 2107 is the last that fits. The other fields are
    // only masked, not checked.
    if (pstTime == nullptr || pnDos == nullptr || pstTime->wYear < 1980 || pstTime->wYear > 2107)
        return false;
    // Year in the top 7 bits, then 4 for the month and 5 for the day: 15 March 2024 gives 44, 3
    // and 15, which pack to 0x586F.
    const unsigned nDate = static_cast<unsigned>((pstTime->wYear - 1980) << 9 | (pstTime->wMonth & 0xF) << 5 |
                                                 (pstTime->wDay & 0x1F));
    // Seconds are stored halved to fit 5 bits, and milliseconds are dropped: 13:45:31 packs to
    // 0x6DAF and comes back as 13:45:30.
    const unsigned nHeure = static_cast<unsigned>(
        (pstTime->wHour & 0x1F) << 11 | (pstTime->wMinute & 0x3F) << 5 | ((pstTime->wSecond / 2) & 0x1F));
    *pnDos = nDate << 16 | nHeure;
    return true;
}

bool CDiskFile::bDosFileTimeToSystemTime(unsigned nDos, _stXFILETIME* pstTime) {
    if (pstTime == nullptr) return false;
    // The date is the high half and the time the low half. The fields are unpacked without a
    // check, so 0 gives the year 1980 with month 0 and day 0.
    const unsigned nDate = nDos >> 16, nHeure = nDos & 0xFFFF;
    pstTime->wYear = static_cast<uint16_t>(1980 + (nDate >> 9));
    pstTime->wMonth = static_cast<uint16_t>((nDate >> 5) & 0xF);
    pstTime->wDay = static_cast<uint16_t>(nDate & 0x1F);
    pstTime->wHour = static_cast<uint16_t>(nHeure >> 11);
    pstTime->wMinute = static_cast<uint16_t>((nHeure >> 5) & 0x3F);
    pstTime->wSecond = static_cast<uint16_t>((nHeure & 0x1F) * 2);
    pstTime->wMilliseconds = 0;
    return true;
}
