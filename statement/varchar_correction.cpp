// The correction the data access applies to a CREATE TABLE the server refused for too long a
// character type: every "<type>(n)" whose n is above the limit is replaced.
#include <cstdint>
#include <cwchar>

#include "statement/statement.h"
#include "toolkit/string_concat.h"

int CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszText,
                                                     const wchar_t* pszType, int nMax,
                                                     const wchar_t* pszReplacement) {
    pclOut->Vide();
    if (pszText == nullptr || pszType == nullptr || *pszType == L'\0') return 0;
    const size_t nTypeLength = std::wcslen(pszType);
    const wchar_t* pszCopied = pszText;
    bool bReplaced = false;
    for (const wchar_t* psz = pszText; (psz = std::wcsstr(psz, pszType)) != nullptr;) {
        const wchar_t* pszAfter = psz + nTypeLength;
        if (*pszAfter != L'(') {
            psz = pszAfter;
            continue;
        }
        const wchar_t* pszDigits = pszAfter + 1;
        const wchar_t* pszEnd = pszDigits;
        int64_t nValue = 0;
        while (*pszEnd >= L'0' && *pszEnd <= L'9') {
            if (nValue <= 0x7FFFFFFF) nValue = nValue * 10 + (*pszEnd - L'0');
            ++pszEnd;
        }
        if (pszEnd == pszDigits || nValue <= nMax) {
            psz = pszEnd;
            continue;
        }
        pclOut->Add(pszCopied, static_cast<intptr_t>(psz - pszCopied));
        pclOut->Add(pszReplacement != nullptr ? pszReplacement : L"");
        // The character that ends the digits (the closing parenthesis) goes with them.
        pszCopied = *pszEnd != L'\0' ? pszEnd + 1 : pszEnd;
        psz = pszCopied;
        bReplaced = true;
    }
    if (!bReplaced) return 0;
    pclOut->Add(pszCopied);
    return 1;
}
