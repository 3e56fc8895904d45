#include "driver/transaction.h"

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/na_error.h"

namespace {
// Source-file number of the transaction's raise sites.
constexpr int knFichierTransaction = 2;
// "Impossible de valider la transaction <%1!s!> car sa transaction interne <%2!s!> n'est pas terminée."
constexpr unsigned knErreurTransactionInterne = 10;
// "La transaction <%1!s!> n'est pas une transaction valide."
constexpr unsigned knErreurTransactionInvalide = 9;

bool __bNomDonne(const wchar_t* pszNom) {
    return pszNom != nullptr && pszNom[0] != L'\0';
}
}  // namespace

CNATransaction::CNATransaction(CNAConnectionDescription* pclConnexion) : m_pclConnexion(pclConnexion) {}

CNATransaction::~CNATransaction() {
    CInterf::_Release(m_pclInterne);
    m_pclInterne = nullptr;
}

int CNATransaction::_bNABegin(CNAError* pclError) {
    return m_pclConnexion != nullptr && m_pclConnexion->bTransactionBeginDirect(pclError) ? 1 : 0;
}

int CNATransaction::_bNACommit(CNAError* pclError) {
    return m_pclConnexion != nullptr && m_pclConnexion->bTransactionCommitDirect(pclError) ? 1 : 0;
}

int CNATransaction::_bNARollBack(CNAError* pclError) {
    return m_pclConnexion != nullptr && m_pclConnexion->bTransactionRollBackDirect(pclError) ? 1 : 0;
}

int CNATransaction::bBegin(CNAError* pclError, const wchar_t* pszNom, int bInternal) {
    m_clNom = pszNom;
    m_bInternal = bInternal;
    m_bActive = _bNABegin(pclError);
    return m_bActive;
}

int CNATransaction::_bBegin(CNAError* pclError) {
    m_bActive = _bNABegin(pclError);
    return m_bActive;
}

int CNATransaction::_bCommit(CNAError* pclError) {
    m_bActive = 0;
    return _bNACommit(pclError);
}

int CNATransaction::_bRollBack(CNAError* pclError) {
    if (!m_bActive) return 1;
    m_bActive = 0;
    return _bNARollBack(pclError);
}

CNATransaction* CNATransaction::_pclActiveInternal() const {
    return m_pclInterne != nullptr && m_pclInterne->m_bActive ? m_pclInterne : nullptr;
}

int CNATransaction::bCommit(CNAError* pclError, const wchar_t* pszNom) {
    CNATransaction* pclInterne = _pclActiveInternal();
    if (__bNomDonne(pszNom)) {
        if (m_clNom.bEstEgalI(pszNom)) {
            // An outer transaction cannot end while its inner one is still running.
            if (pclInterne != nullptr) {
                CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTransaction, 1,
                                       m_pclConnexion, nullptr, nullptr, knErreurTransactionInterne, pszNom,
                                       pclInterne->pszGetName());
                return 0;
            }
            return _bCommit(pclError);
        }
        return pclInterne != nullptr ? pclInterne->bCommit(pclError, pszNom) : 0;
    }
    if (pclInterne != nullptr) return pclInterne->bCommit(pclError, nullptr);
    return _bCommit(pclError);
}

int CNATransaction::bRollBack(CNAError* pclError, const wchar_t* pszNom) {
    CNATransaction* pclInterne = _pclActiveInternal();
    if (__bNomDonne(pszNom)) {
        if (!m_clNom.bEstEgalI(pszNom)) {
            if (pclInterne != nullptr) return pclInterne->bRollBack(pclError, pszNom);
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTransaction, 2, m_pclConnexion,
                                   nullptr, nullptr, knErreurTransactionInvalide, pszNom);
            return 0;
        }
        // Rolling back by this name ends the inner chain; this transaction goes on.
        if (pclInterne != nullptr) return pclInterne->bRollBackAll(pclError);
        return _bRollBack(pclError);
    }
    if (pclInterne != nullptr) return pclInterne->bRollBack(pclError, nullptr);
    return _bRollBack(pclError);
}

int CNATransaction::bRollBackAll(CNAError* pclError) {
    int bResultat = 1;
    if (CNATransaction* pclInterne = _pclActiveInternal()) bResultat = pclInterne->bRollBackAll(pclError);
    if (m_bActive) {
        m_bActive = 0;
        bResultat = _bNARollBack(pclError) && bResultat ? 1 : 0;
    }
    return bResultat;
}

int CNATransaction::_bInternalTransactionOpened() const {
    return m_pclInterne != nullptr ? m_pclInterne->m_bActive : 0;
}

int CNATransaction::_bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszNom) {
    if (m_pclInterne == nullptr) {
        CNATransaction* pclNouvelle =
            m_pclConnexion != nullptr ? m_pclConnexion->pclAllocTransaction() : nullptr;
        if (pclNouvelle == nullptr) {
            CNADriver::g_SetNoMemoryError(pclError);
            return 0;
        }
        pclNouvelle->AddRef();
        m_pclInterne = pclNouvelle;
    }
    return m_pclInterne->bBegin(pclError, pszNom, 1);
}

int CNATransaction::bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszNom) {
    CNATransaction* pclCible = this;
    while (CNATransaction* pclInterne = pclCible->_pclActiveInternal()) pclCible = pclInterne;
    return pclCible->_bInternalTransactionBegin(pclError, pszNom);
}
