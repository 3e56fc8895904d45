// Driver values loaded from and stored into files (the memo verbs' attach and extract).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/na_error.h"
#include "statement/any_data.h"
#include "statement/na_variant.h"
#include "toolkit/vgbin.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "utilities/xfile.h"

namespace {

constexpr unsigned ERROR_FILE = 15;
constexpr unsigned ERROR_MEMORY = 12;
constexpr int FILE_DRIVER_VALUES = 7;
constexpr unsigned READ_BLOCK = 0x4000;

void AddFileError(CNAError* pclError, unsigned nCode, const wchar_t* pszPath, const CXError* pclFileError) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    if (nCode == ERROR_FILE) {
        const wchar_t* pszSystem = pclFileError != nullptr ? pclFileError->pszGetSystemErrorMessage() : L"";
        clRecord.SetUserError(&gstMyModuleInfo39, nCode, pszPath != nullptr ? pszPath : L"",
                              pszSystem != nullptr ? pszSystem : L"");
    } else {
        clRecord.SetUserError(&gstMyModuleInfo39, nCode);
    }
    CNAError::g_SetInfoNames(&clRecord, L"", L"");
    const int32_t nNative = static_cast<int32_t>(nCode);
    clRecord.AddInfo(CXError::EIT_NATIVECODE, &nNative);
    if (nCode == ERROR_MEMORY) CNAError::g_AddDebugInfo(&clRecord, FILE_DRIVER_VALUES, 0);
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
}

void AddFileError(CNAError* pclError, unsigned nCode, const wchar_t* pszPath, const CXFile* pclFile) {
    AddFileError(pclError, nCode, pszPath, pclFile != nullptr ? pclFile->pclGetXError() : nullptr);
}

void SetNoMemory(CNAError* pclError) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    clRecord.SetErrorNoMemory();
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
}

}  // namespace

int CNAVariant::gbLoadFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    CXFile clFile;
    if (!clFile.bOpen(pszPath, IXStream::ACCESS_LECTURE, IXStream::SHARE_LECTURE, IXStream::CREATE_EXISTANT,
                      IXStream::FLAG_AUCUN, nullptr)) {
        AddFileError(pclError, ERROR_FILE, pszPath, &clFile);
        return 0;
    }
    const int64_t nSize = clFile.oGetSize();
    // A size that cannot be read is a failed read of the file, not a lack of memory.
    if (nSize < 0) {
        AddFileError(pclError, ERROR_FILE, pszPath, &clFile);
        return 0;
    }
    if (nSize > 0x7FFFFFFF) {
        SetNoMemory(pclError);
        return 0;
    }
    std::unique_ptr<unsigned char, decltype(&free)> pbyBlock(static_cast<unsigned char*>(malloc(READ_BLOCK)),
                                                             &free);
    if (!pbyBlock) {
        AddFileError(pclError, ERROR_MEMORY, pszPath, static_cast<const CXError*>(nullptr));
        return 0;
    }
    // An empty file is an empty value, not a failure.
    std::string sData;
    sData.reserve(static_cast<size_t>(nSize));
    for (;;) {
        unsigned nRead = 0;
        // A read that fails part way must not pass for the whole file.
        if (!clFile.bRead(pbyBlock.get(), READ_BLOCK, &nRead)) {
            AddFileError(pclError, ERROR_FILE, pszPath, &clFile);
            return 0;
        }
        if (nRead == 0) break;
        const size_t nRoom = static_cast<size_t>(nSize) - sData.size();
        sData.append(reinterpret_cast<const char*>(pbyBlock.get()), std::min<size_t>(nRead, nRoom));
    }
    CAny clValue;
    clValue.SetType(bBinary ? VG_BIN : VG_DSTRA, 0);
    if (!sData.empty()) clValue->SetValue(sData.data(), sData.size());
    *pclValue = clValue;
    pclValue->EffaceFlags();
    return 1;
}

int CNAVariant::gbStoreFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError) {
    void* pData = nullptr;
    unsigned long nSize = 0;
    if (!VG_bSucces((*pclValue)->nGetDataAdr(&pData)) || !VG_bSucces((*pclValue)->nGetDataSize(&nSize)))
        return 0;
    if (nSize > 0 && pData == nullptr) return 0;
    // The content goes to a new file that replaces the old one only once it is whole: a write that
    // fails (a full disk, a lost volume) leaves the file the program had.
    _CXErrorModule39 clFileError;
    if (!CDiskFile::bReplaceFile(pszPath, pData, nSize, &clFileError)) {
        AddFileError(pclError, ERROR_FILE, pszPath, &clFileError);
        return 0;
    }
    return 1;
}

int CNAVariant::bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    return gbLoadFile(&m_clValue, pszPath, pclError, bBinary);
}

int CNAVariant::bStoreFile(const wchar_t* pszPath, CNAError* pclError) {
    return gbStoreFile(&m_clValue, pszPath, pclError);
}
