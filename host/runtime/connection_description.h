// The runtime's description of a database connection, as the application fills it (the connection
// variable of a program): server, port, database, user, password, provider, timeouts, cursor
// options, cache size and the extended-information text, with the connection's names. The runtime
// keeps the port in the extended information ("Server Port"), where the driver reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/INAConnectionDescription.h"

namespace tavrin {

class CConnectionDescription final : public INAConnectionDescription, private INAConnection {
public:
    // Count 1 (the creator's); Release-style destruction through nExternalRelease.
    CConnectionDescription() = default;
    CConnectionDescription(const CConnectionDescription&) = delete;
    CConnectionDescription& operator=(const CConnectionDescription&) = delete;

    // --- Filling (before the description is handed to the driver) ---------------------------------
    CConnectionDescription& Server(const wchar_t* psz) { return _Set(m_oServeur, psz); }
    CConnectionDescription& Port(int nPort) {
        m_nPort = nPort;
        _ComposeEtendu();
        return *this;
    }
    CConnectionDescription& DataBase(const wchar_t* psz) { return _Set(m_oBase, psz); }
    CConnectionDescription& User(const wchar_t* psz) { return _Set(m_oUtilisateur, psz); }
    CConnectionDescription& Password(const wchar_t* psz) { return _Set(m_oMotDePasse, psz); }
    CConnectionDescription& Provider(const wchar_t* psz) { return _Set(m_oProvider, psz); }
    CConnectionDescription& Description(const wchar_t* psz) { return _Set(m_oDescription, psz); }
    CConnectionDescription& ExtendedInfo(const wchar_t* psz) {
        _Set(m_oEtenduApplication, psz);
        _ComposeEtendu();
        return *this;
    }
    CConnectionDescription& Name(const wchar_t* psz) { return _Set(m_oNom, psz); }
    CConnectionDescription& LogicalName(const wchar_t* psz) { return _Set(m_oNomLogique, psz); }
    CConnectionDescription& Access(eNA_ACCESS e) {
        m_eAcces = e;
        return *this;
    }
    CConnectionDescription& Timeouts(int nConnexion, int nCommande) {
        m_nTimeoutConnexion = nConnexion;
        m_nTimeoutCommande = nCommande;
        return *this;
    }
    CConnectionDescription& CursorOptions(uint32_t dw) {
        m_dwCurseur = dw;
        return *this;
    }
    // The cache size the application set. By default it sets none (-2), and the driver sizes its
    // windows by its own rule, as for a program that leaves the option alone.
    CConnectionDescription& CacheSize(int64_t ll) {
        m_llCache = ll;
        return *this;
    }
    // Versions before 4 have no cache-size slot: the driver must not ask it.
    CConnectionDescription& Version(int n) {
        m_nVersion = n;
        return *this;
    }
    CConnectionDescription& Param(const wchar_t* pszNom, const wchar_t* pszValeur);

    int nGetRefCount() const { return m_nRef.load(); }
    // How many times the cache-size slot was asked.
    int nGetCacheSizeRequests() const { return m_nDemandesCache; }

    // --- INAVersion ---------------------------------------------------------------------------------
    int nGetVersion() override { return m_nVersion; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INAConnectionDescription -------------------------------------------------------------------
    void ExternalAddRef() override { m_nRef.fetch_add(1); }
    int nExternalRelease() override;
    const wchar_t* pszGetUserName() override { return _psz(m_oUtilisateur); }
    const wchar_t* pszGetPassword() override { return _psz(m_oMotDePasse); }
    const wchar_t* pszGetDataSource() override { return _psz(m_oServeur); }
    const wchar_t* pszGetDescription() override { return _psz(m_oDescription); }
    eNA_ACCESS eGetAccess() override { return m_eAcces; }
    int nGetNbParam() override { return static_cast<int>(m_tabParams.size()); }
    const STNAConnectionParam* pstGetParam(int nIndice) override;
    const wchar_t* pszGetProvider() override { return _psz(m_oProvider); }
    int nGetConnectionTimeout() override { return m_nTimeoutConnexion; }
    int nGetCommandTimeout() override { return m_nTimeoutCommande; }
    const wchar_t* pszGetExtendedInfo() override { return _psz(m_oEtendu); }
    INAConnection* piGetConnection() override {
        return m_oNom.first ? static_cast<INAConnection*>(this) : nullptr;
    }
    uint32_t dwGetCursorOptions() override { return m_dwCurseur; }
    void EmptySlot20() override {}
    const wchar_t* pszGetDefaultDataBase() override { return _psz(m_oBase); }
    int64_t llGetCacheSize() override;
    void EmptySlot23() override {}
    void EmptySlot24() override {}
    const wchar_t* pszGetLogicalConnectionName() override { return _psz(m_oNomLogique); }

private:
    ~CConnectionDescription() = default;

    // A text the application may have left unset (null for the driver).
    using Texte = std::pair<bool, std::wstring>;
    static const wchar_t* _psz(const Texte& o) { return o.first ? o.second.c_str() : nullptr; }
    CConnectionDescription& _Set(Texte& o, const wchar_t* psz) {
        o = psz ? Texte(true, psz) : Texte(false, std::wstring());
        return *this;
    }
    // The application's extended text, then the port entry.
    void _ComposeEtendu();

    // INAConnection: the connection variable's name.
    const wchar_t* pszGetName() override { return _psz(m_oNom); }

    std::atomic<int> m_nRef{1};
    int m_nVersion = 4;
    Texte m_oServeur, m_oBase, m_oUtilisateur, m_oMotDePasse, m_oProvider, m_oDescription;
    Texte m_oEtenduApplication, m_oEtendu, m_oNom, m_oNomLogique;
    int m_nPort = 0;
    eNA_ACCESS m_eAcces = static_cast<eNA_ACCESS>(NA_ACCESSMODE_READWRITE);
    int m_nTimeoutConnexion = -1;
    int m_nTimeoutCommande = -1;
    uint32_t m_dwCurseur = 0;
    int64_t m_llCache = -2;
    std::atomic<int> m_nDemandesCache{0};
    std::vector<std::pair<std::wstring, std::wstring>> m_tabTextesParams;
    std::vector<STNAConnectionParam> m_tabParams;
};

}  // namespace tavrin
