// Small helpers shared by the data access's sources (one file per concern of its verbs) and the
// raise-site source number they all report under.
#pragma once

#include <cstdint>
#include <cwchar>

#include "driver/driver.h"
#include "driver/na_error.h"
#include "interfaces/na_types.h"
#include "sql/na_command.h"
#include "statement/statement.h"
#include "toolkit/cstring_locale.h"

namespace da {

inline constexpr int kSource = 3;

inline bool bSameName(const wchar_t* pszA, const wchar_t* pszB) {
    pszA = pszA != nullptr ? pszA : L"";
    pszB = pszB != nullptr ? pszB : L"";
    // Every read names its item: the same text is the same logical name without the locale's rules.
    // The names are a few characters: compared here, in place of a call to the C library.
    for (const wchar_t *a = pszA, *b = pszB; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return STR_nCompareW(pszA, pszB, 3) == 0;
}
inline bool bEmpty(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

inline eNA_PARSEDIRECTION eDir(int32_t n) {
    return static_cast<eNA_PARSEDIRECTION>(n);
}
inline eNAQUERYTYPE eQT(int32_t n) {
    return static_cast<eNAQUERYTYPE>(n);
}
inline eNA_LOCKTYPE eLock(int32_t n) {
    return static_cast<eNA_LOCKTYPE>(n);
}
inline constexpr eNA_ERRORTYPE kTypeNone = static_cast<eNA_ERRORTYPE>(0);

// A statement reference held for the length of a block.
template <class T>
class CHeldRef {
public:
    explicit CHeldRef(T* pcl) : m_pcl(pcl) {}
    ~CHeldRef() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    CHeldRef(const CHeldRef&) = delete;
    CHeldRef& operator=(const CHeldRef&) = delete;
    T* operator->() const { return m_pcl; }
    T* p() const { return m_pcl; }
    explicit operator bool() const { return m_pcl != nullptr; }

private:
    T* m_pcl;
};
using CStatementRef = CHeldRef<CNAStatement>;

inline CNADriver* pclDriver() {
    return CNADriver::s_pclDriver;
}

}  // namespace da
