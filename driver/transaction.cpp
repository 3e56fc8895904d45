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
// "Impossible de valider la transaction."
constexpr unsigned knErreurValidation = 61;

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
    if (m_pclConnexion == nullptr) return 0;
    const int b = m_nLevel > 1 ? m_pclConnexion->bTransactionSavepointDirect(pclError, m_nLevel)
                               : m_pclConnexion->bTransactionBeginDirect(pclError);
    return b ? 1 : 0;
}

int CNATransaction::_bNACommit(CNAError* pclError) {
    if (m_pclConnexion == nullptr) return 0;
    const int b = m_nLevel > 1 ? m_pclConnexion->bTransactionReleaseDirect(pclError, m_nLevel)
                               : m_pclConnexion->bTransactionCommitDirect(pclError);
    _LevelEnded(b != 0, true);
    return b ? 1 : 0;
}

int CNATransaction::_bNARollBack(CNAError* pclError) {
    if (m_pclConnexion == nullptr) return 0;
    const int b = m_nLevel > 1 ? m_pclConnexion->bTransactionRollBackToDirect(pclError, m_nLevel)
                               : m_pclConnexion->bTransactionRollBackDirect(pclError);
    _LevelEnded(b != 0, false);
    return b ? 1 : 0;
}

void CNATransaction::_LevelEnded(bool bDone, bool bCommit) {
    if (bDone) {
        m_pclConnexion->_LevelEnded(m_nLevel, bCommit);
        return;
    }
    // A server transaction the server ended all the same has rolled back: a failed COMMIT is one.
    // Whatever else failed leaves the level's outcome to a later end.
    if (m_nLevel == 1 && m_pclConnexion->eGetServerTransaction() == NA_SERVERTRANSACTION_NONE)
        m_pclConnexion->_LevelEnded(1, false);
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
    const int bEtaitActive = m_bActive;
    m_bActive = 0;
    if (bEtaitActive && _bRolledBackInsteadOfCommit(pclError)) return 0;
    return _bNACommit(pclError);
}

int CNATransaction::_bRolledBackInsteadOfCommit(CNAError* pclError) {
    if (m_pclConnexion == nullptr || m_pclConnexion->eGetServerTransaction() != NA_SERVERTRANSACTION_FAILED)
        return 0;
    // The server would answer the commit of a failed transaction by rolling it back and calling that
    // a success; the program must learn that its work is gone.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTransaction, 3, m_pclConnexion, nullptr,
                           nullptr, knErreurValidation);
    if (pclError != nullptr)
        pclError->AddUserMessageNoFormat(
            L"Une instruction a échoué pendant la transaction : la transaction a été annulée.");
    _bNARollBack(pclError);
    return 1;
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
        if (pclInterne != nullptr) return pclInterne->bCommit(pclError, pszNom);
        // No level of the chain bears the name: the program is told so, as a rollback tells it.
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichierTransaction, 4, m_pclConnexion,
                               nullptr, nullptr, knErreurTransactionInvalide, pszNom);
        return 0;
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
        // Rolling back by this name ends this level and every level inside it.
        return bRollBackAll(pclError);
    }
    if (pclInterne != nullptr) return pclInterne->bRollBack(pclError, nullptr);
    return _bRollBack(pclError);
}

int CNATransaction::bRollBackAll(CNAError* pclError) {
    // The rollback of this level takes every inner level with it on the server.
    if (m_pclInterne != nullptr) m_pclInterne->Forget();
    return _bRollBack(pclError);
}

void CNATransaction::Forget() {
    for (CNATransaction* pcl = this; pcl != nullptr; pcl = pcl->m_pclInterne) pcl->m_bActive = 0;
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
        pclNouvelle->m_nLevel = m_nLevel + 1;
        m_pclInterne = pclNouvelle;
    }
    return m_pclInterne->bBegin(pclError, pszNom, 1);
}

int CNATransaction::bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszNom) {
    CNATransaction* pclCible = this;
    while (CNATransaction* pclInterne = pclCible->_pclActiveInternal()) pclCible = pclInterne;
    return pclCible->_bInternalTransactionBegin(pclError, pszNom);
}
