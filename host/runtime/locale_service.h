// The runtime's locale service (Execution service 12): its current charset, code page and locale,
// and the comparison and mapping of 8-bit and wide text by its language rules. The rules are the
// same for every locale: case (Latin, Greek, Cyrillic), accents of the Latin letters (combining
// marks included), blanks and punctuation.
#pragma once

#include <atomic>

#include "interfaces/runtime_services.h"

namespace tavrin {

class CInfoLocale final : public IInfoLocale {
public:
    void Reserved1() override {}
    void Reserved2() override {}
    int nGetCurrentCharset() override { return m_nCharset.load(); }
    int nGetCurrentCodePage() override { return m_nCodePage.load(); }
    int nGetCurrentLCID() override { return m_nLCID.load(); }
    int nCompareA(int nLCID, unsigned nOptions, const char* pszA, int nLenA, const char* pszB,
                  int nLenB) override;
    int nCompareW(int nLCID, unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                  int nLenB) override;
    int nCompareServiceA(unsigned nOptions, const char* pszA, int nLenA, const char* pszB,
                         int nLenB) override;
    int nCompareServiceW(unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                         int nLenB) override;
    // Sort key: bytes whose byte order is the lexical order of the texts.
    int nSortFormA(int nLCID, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) override;
    void Reserved11() override {}
    int nMapA(int nLCID, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
              int nSrcLen) override;
    int nMapW(int nLCID, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
              int nSrcLen) override;
    int nMapServiceA(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) override;
    int nMapServiceW(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                     int nSrcLen) override;
    int nGetSafeCurrentLCID() override { return m_nLCID.load(); }

    // The runtime's current language settings (at start: charset 0, code page 1252, French 1036).
    void SetCurrent(int nCharset, int nCodePage, int nLCID);

private:
    std::atomic<int> m_nCharset{0};
    std::atomic<int> m_nCodePage{1252};
    std::atomic<int> m_nLCID{1036};
};

CInfoLocale* pclGetInfoLocale();

}  // namespace tavrin
