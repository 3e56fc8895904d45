#include "statement/any_data.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring_locale.h"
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

int nDecimalToSlot(const IVMDecimal* piDecimal, int nPrecision, int nScale, unsigned char* pbySlot,
                   size_t nSlot) {
    const auto nForm = static_cast<size_t>(VM_nDecimalTailleOctets(nPrecision));
    if (piDecimal == nullptr || pbySlot == nullptr || nForm == 0) return VM_ERR_ARGUMENT;
    unsigned char aby[VM_DECIMAL_TAILLE_OCTETS_MAX];
    const int nStatus = piDecimal->nVersOctets(aby, nPrecision, nScale);
    if (!VG_bSucces(nStatus)) return nStatus;
    const unsigned char bySign = (aby[nForm - 1] & 0x80) != 0 ? 0xFF : 0x00;
    if (nSlot >= nForm) {
        memcpy(pbySlot, aby, nForm);
        memset(pbySlot + nForm, bySign, nSlot - nForm);
        return nStatus;
    }
    // Narrower than the form: the bytes left out must be the sign's alone, and the slot's last byte
    // must carry that sign.
    if (nSlot == 0 || ((aby[nSlot - 1] ^ bySign) & 0x80) != 0) return VM_ERR_DEPASSEMENT;
    for (size_t i = nSlot; i < nForm; ++i)
        if (aby[i] != bySign) return VM_ERR_DEPASSEMENT;
    memcpy(pbySlot, aby, nSlot);
    return nStatus;
}

int nDecimalFromSlot(IVMDecimal* piDecimal, int nPrecision, int nScale, const unsigned char* pbySlot,
                     size_t nSlot) {
    if (piDecimal == nullptr) return VM_ERR_ARGUMENT;
    if (pbySlot == nullptr || nSlot == 0) return VM_ERR_FORMAT;
    const int nForm = VM_nDecimalTailleOctets(nPrecision);
    if (nForm == 0) return VM_ERR_ARGUMENT;
    // A slot narrower than the form holds its value in its own width: widened with its sign.
    unsigned char aby[VM_DECIMAL_TAILLE_OCTETS_MAX];
    const size_t nCopy = std::min(nSlot, static_cast<size_t>(nForm));
    memcpy(aby, pbySlot, nCopy);
    memset(aby + nCopy, (pbySlot[nCopy - 1] & 0x80) != 0 ? 0xFF : 0x00, sizeof aby - nCopy);
    return piDecimal->nDepuisOctets(aby, nPrecision, nScale);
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

bool bAnsiHoldsWide(const CAny& clAnsi, const CAny& clWide, size_t nKept) {
    // Every text the program gives an 8-bit item comes here: the texts are read where they are, and
    // copied only for a value that does not give its text so (a single character).
    CAny clOctets;
    CAny clGiven;
    const char* pszOctets = nullptr;
    const wchar_t* pszGiven = nullptr;
    if (clAnsi->nGetPCASTR(&pszOctets) != VG_OK) {
        clOctets = clAnsi;
        if (!VG_bSucces(clOctets.__nCastToString(&pszOctets, nullptr))) return false;
    }
    if (clWide->nGetPCWSTR(&pszGiven) != VG_OK) {
        clGiven = clWide;
        if (!VG_bSucces(clGiven.__nCastToString(&pszGiven, nullptr))) return false;
    }
    // A text held through a pointer is empty without one.
    if (pszOctets == nullptr) pszOctets = "";
    if (pszGiven == nullptr) pszGiven = L"";
    // The characters that lie in the bytes kept: all of them, or as many as the bytes kept read back.
    size_t nChars = nCharactersBeforeMark(pszGiven, wcslen(pszGiven));
    if (strlen(pszOctets) > nKept) {
        CAny clBack;
        clBack.SetType(VG_DSTRW, 0);
        clBack->SetValueFromANSI(pszOctets, static_cast<unsigned long>(nKept));
        const wchar_t* pszBack = nullptr;
        nChars = VG_bSucces(clBack->nGetPCWSTR(&pszBack)) && pszBack != nullptr
                     ? std::min(nChars, wcslen(pszBack))
                     : 0;
    }
    return bCodePageHoldsText(static_cast<UINT>(STR_nGetCurrentCodePage()), pszGiven, nChars);
}

}  // namespace any_data
