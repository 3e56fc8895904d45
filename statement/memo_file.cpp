// Driver values loaded from and stored into files (the memo verbs' attach and extract).
#include <algorithm>
#include <cerrno>
#include <cstdio>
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

namespace {

constexpr unsigned ERROR_FILE = 15;
constexpr unsigned ERROR_MEMORY = 12;
constexpr int FILE_DRIVER_VALUES = 7;
constexpr size_t READ_BLOCK = 0x4000;

struct CFileCloser {
    void operator()(FILE* p) const {
        if (p != nullptr) fclose(p);
    }
};
using CFile = std::unique_ptr<FILE, CFileCloser>;

void AddFileError(CNAError* pclError, unsigned nCode, const wchar_t* pszPath, int nErrno) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clRecord;
    CTString clSystem;
    if (nErrno != 0) clSystem.SetANSIEx(strerror(nErrno), -1, 65001);
    if (nCode == ERROR_FILE)
        clRecord.SetUserError(&gstMyModuleInfo39, nCode, pszPath != nullptr ? pszPath : L"",
                              clSystem.pszGet());
    else
        clRecord.SetUserError(&gstMyModuleInfo39, nCode);
    CNAError::g_SetInfoNames(&clRecord, L"", L"");
    const int32_t nNative = static_cast<int32_t>(nCode);
    clRecord.AddInfo(CXError::EIT_NATIVECODE, &nNative);
    if (nCode == ERROR_MEMORY) CNAError::g_AddDebugInfo(&clRecord, FILE_DRIVER_VALUES, 0);
    pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
}

}  // namespace

int CNAVariant::gbLoadFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    errno = 0;
    CFile pFile(CDiskFile::Unix_fopen(pszPath, "rb"));
    if (!pFile) {
        AddFileError(pclError, ERROR_FILE, pszPath, errno);
        return 0;
    }
    if (fseeko(pFile.get(), 0, SEEK_END) != 0) {
        AddFileError(pclError, ERROR_FILE, pszPath, errno);
        return 0;
    }
    const off_t nSize = ftello(pFile.get());
    if (nSize < 0 || fseeko(pFile.get(), 0, SEEK_SET) != 0) {
        AddFileError(pclError, ERROR_FILE, pszPath, errno);
        return 0;
    }
    if (static_cast<uint64_t>(nSize) > 0x7FFFFFFF) {
        if (pclError != nullptr) {
            _CXErrorModule39 clRecord;
            clRecord.SetErrorNoMemory();
            pclError->AddError(NA_ERRORTYPE_GENERIC, &clRecord, nullptr);
        }
        return 0;
    }
    std::unique_ptr<unsigned char, decltype(&free)> pbyBlock(static_cast<unsigned char*>(malloc(READ_BLOCK)),
                                                             &free);
    if (!pbyBlock) {
        AddFileError(pclError, ERROR_MEMORY, pszPath, 0);
        return 0;
    }
    std::string sData;
    sData.reserve(static_cast<size_t>(nSize));
    for (;;) {
        const size_t nRead = fread(pbyBlock.get(), 1, READ_BLOCK, pFile.get());
        if (nRead == 0) {
            if (ferror(pFile.get())) return 0;
            break;
        }
        const size_t nRoom = static_cast<size_t>(nSize) - sData.size();
        sData.append(reinterpret_cast<const char*>(pbyBlock.get()), std::min(nRead, nRoom));
    }
    CAny clValue;
    clValue.SetType(bBinary ? VG_BIN : VG_DSTRA, 0);
    if (!sData.empty()) clValue->SetValue(sData.data(), sData.size());
    *pclValue = clValue;
    pclValue->EffaceFlags();
    return 1;
}

int CNAVariant::gbStoreFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError) {
    errno = 0;
    CFile pFile(CDiskFile::Unix_fopen(pszPath, "w+b"));
    if (!pFile) {
        AddFileError(pclError, ERROR_FILE, pszPath, errno);
        return 0;
    }
    void* pData = nullptr;
    uint64_t nSize = 0;
    if (!VG_bSucces((*pclValue)->nGetDataAdr(&pData)) || !VG_bSucces((*pclValue)->nGetDataSize(&nSize)))
        return 0;
    if (nSize == 0) return 1;
    if (pData == nullptr) return 0;
    if (fwrite(pData, 1, static_cast<size_t>(nSize), pFile.get()) != nSize) return 0;
    return fflush(pFile.get()) == 0 ? 1 : 0;
}

int CNAVariant::bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    return gbLoadFile(&m_clValue, pszPath, pclError, bBinary);
}

int CNAVariant::bStoreFile(const wchar_t* pszPath, CNAError* pclError) {
    return gbStoreFile(&m_clValue, pszPath, pclError);
}
