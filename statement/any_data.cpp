#include "statement/any_data.h"

#include <cstring>

#include "values/any_classes.h"

namespace any_data {

void SetBytes(CAny* pcl, const void* pData, uint64_t nLength) {
    const unsigned nType = pcl->nGetType();
    if (bIsFixedSize(nType)) {
        unsigned long nSize = 0;
        (*pcl)->nGetSize(&nSize);
        if (pData == nullptr || nLength < nSize) {
            unsigned char aby[VG_TAILLE_ZONE] = {};
            if (pData != nullptr && nLength > 0) memcpy(aby, pData, static_cast<size_t>(nLength));
            (*pcl)->SetValue(aby, nSize);
            return;
        }
    }
    (*pcl)->SetValue(pData, nLength);
}

IVMDecimal* piGetDecimal(const CAny& cl) {
    if (cl.nGetType() != VG_DECIMAL) return nullptr;
    return static_cast<const CAny_VGDECIMAL&>(cl.clGetIntern()).piGetDecimal();
}

}  // namespace any_data

#include <string>

namespace any_data {

void SetAnsiText(CAny* pcl, const char* psz, size_t n) {
    const unsigned nType = pcl->nGetType();
    if (bIsFixedSize(nType)) {
        const std::string s(psz != nullptr ? psz : "", psz != nullptr ? n : 0);
        (*pcl)->SetValueFromANSI(s.c_str());
        return;
    }
    (*pcl)->SetValueFromANSI(psz, n);
}

void SetWideText(CAny* pcl, const wchar_t* psz, size_t n) {
    const unsigned nType = pcl->nGetType();
    if (bIsFixedSize(nType)) {
        const std::wstring s(psz != nullptr ? psz : L"", psz != nullptr ? n : 0);
        (*pcl)->SetValue(s.c_str());
        return;
    }
    (*pcl)->SetValue(psz, n * sizeof(wchar_t));
}

}  // namespace any_data
