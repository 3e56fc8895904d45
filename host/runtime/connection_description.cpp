/*
 * Ends the object when its count reaches zero, keeps the parameter records in step with their
 * texts, and merges the port into the extended text.
 */
#include "host/runtime/connection_description.h"

namespace tavrin {

int CConnectionDescription::nExternalRelease() {
    // fetch_sub gives the count before the call, so one caller alone sees 0 and deletes;
    // afterwards just the local n is read.
    const int n = m_nRef.fetch_sub(1) - 1;
    if (n == 0) delete this;
    return n < 0 ? 0 : n;
}

CConnectionDescription& CConnectionDescription::Param(const wchar_t* pszNom, const wchar_t* pszValeur) {
    m_tabTextesParams.emplace_back(pszNom ? pszNom : L"", pszValeur ? pszValeur : L"");
    // The records point into the texts: rebuilt whenever the texts may have moved.
    m_tabParams.clear();
    for (const auto& o : m_tabTextesParams) m_tabParams.push_back({o.first.c_str(), o.second.c_str()});
    return *this;
}

const STNAConnectionParam* CConnectionDescription::pstGetParam(int nIndice) {
    if (nIndice < 0 || static_cast<size_t>(nIndice) >= m_tabParams.size()) return nullptr;
    return &m_tabParams[static_cast<size_t>(nIndice)];
}

int64_t CConnectionDescription::llGetCacheSize() {
    ++m_nDemandesCache;
    return m_llCache;
}

void CConnectionDescription::_ComposeEtendu() {
    std::wstring s = m_oEtenduApplication.second;
    if (m_nPort != 0) {
        if (!s.empty() && s.back() != L';') s += L';';
        s += L"Server Port=" + std::to_wstring(m_nPort);
    }
    // With neither text nor port, the driver gets null rather than an empty text. "A=1" with port
    // 4900 gives "A=1;Server Port=4900".
    m_oEtendu = m_oEtenduApplication.first || m_nPort != 0 ? Texte(true, s) : Texte(false, std::wstring());
}

}  // namespace tavrin
