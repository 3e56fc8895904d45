#include "sql/na_recherche.h"

#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_expression.h"
#include "sql/na_parameter.h"

// --- Construction -----------------------------------------------------------------------------------

CNARecherche::CNARecherche(CNAConnectionDescription* pclConnexion)
    : m_eDirection(static_cast<eNA_PARSEDIRECTION>(4)), m_pclConnexion(pclConnexion) {
    sqlcnx::AddRef(m_pclConnexion);
}

CNARecherche::~CNARecherche() {
    _ReleaseConditions();
    _ResetParameter();
    sqlval::ExternalRelease(m_piItem);
    m_piItem = nullptr;
    sqlcnx::Release(m_pclConnexion);
}

void CNARecherche::_ReleaseConditions() {
    for (CNAExpression** ppcl : {&m_pclBase, &m_pclApres, &m_pclAvant, &m_pclActive}) {
        if (*ppcl) (*ppcl)->nRelease();
        *ppcl = nullptr;
    }
}

void CNARecherche::_SetActive(CNAExpression* pclExpression) {
    if (pclExpression) pclExpression->AddRef();
    if (m_pclActive) m_pclActive->nRelease();
    m_pclActive = pclExpression;
}

CNAExpression* CNARecherche::pclAllocExpression() {
    return new CNAExpression();
}

CNARecherche* CNARecherche::_pclAllocRecherche() {
    return new CNARecherche(m_pclConnexion);
}

CNARecherche* CNARecherche::pclClone() {
    CNARecherche* pcl = _pclAllocRecherche();
    if (pcl) _CopyTo(pcl);
    return pcl;
}

void CNARecherche::_CopyTo(CNARecherche* pclCopie) const {
    pclCopie->m_nEtat = m_nEtat;
    pclCopie->m_eDirection = m_eDirection;
    pclCopie->m_bTrouve = m_bTrouve;
    pclCopie->m_dwFlags = m_dwFlags;
    auto Prend = [](CNAExpression* pcl) {
        if (pcl) pcl->AddRef();
        return pcl;
    };
    pclCopie->m_pclBase = Prend(m_pclBase);
    pclCopie->m_pclApres = Prend(m_pclApres);
    pclCopie->m_pclAvant = Prend(m_pclAvant);
    pclCopie->m_pclActive = Prend(m_pclActive);
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i) pclCopie->_AddParameter(m_tabParametres[i]);
    pclCopie->m_clValeur = m_clValeur;
    sqlval::ExternalAddRef(m_piItem);
    pclCopie->m_piItem = m_piItem;
}

// --- Browse state -----------------------------------------------------------------------------------

void CNARecherche::Desactivate() {
    m_nEtat = 0;
    _SetActive(nullptr);
}

int CNARecherche::bPeutContinuerParcours(eNA_PARSEDIRECTION eDirection) const {
    return m_nEtat == 1 || (m_nEtat == 2 && eDirection != m_eDirection) ? 1 : 0;
}

void CNARecherche::_SetContinueParcours(eNA_PARSEDIRECTION eDirection) {
    if (m_nEtat == 1) {
        m_nEtat = 2;
        _SetActive(static_cast<int>(eDirection) == 0 ? m_pclApres : m_pclAvant);
    } else {
        m_nEtat = 1;
        _SetActive(m_pclBase);
    }
    m_eDirection = eDirection;
}

int CNARecherche::bSetContinueParcours(eNA_PARSEDIRECTION eDirection) {
    _SetContinueParcours(eDirection);
    return 1;
}

int CNARecherche::bReviensParcoursPrecedent(eNA_PARSEDIRECTION eDirection) {
    _SetContinueParcours(eDirection);
    return 1;
}

// --- Parameters -------------------------------------------------------------------------------------

void CNARecherche::_AddParameter(CNAParameter* pclParametre) {
    if (pclParametre == nullptr) return;
    m_tabParametres._AddRef(pclParametre);
    m_tabParametres.Ajoute(&pclParametre);
}

CNAParameter* CNARecherche::_pclAddParameter(CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                             uint64_t nPosition, unsigned dwMarque) {
    auto* pcl = new CNAParameter(pclValeur, nPosition, dwMarque, nullptr);
    if (pclColonne) pcl->SetColum(pclColonne);
    _AddParameter(pcl);
    return pcl;
}

void CNARecherche::_RemoveParameterByPos(uint64_t nPosition) {
    for (int i = m_tabParametres.nGetNbElement() - 1; i >= 0; --i) {
        if (m_tabParametres[i]->nGetPosition() < nPosition) break;
        m_tabParametres._Release(m_tabParametres[i]);
        m_tabParametres.Supprime(i, 1);
    }
}

void CNARecherche::GetParameterFromQuery(CNACommand* pclCommande, unsigned nPremier) {
    if (pclCommande == nullptr) return;
    for (int i = static_cast<int>(nPremier); i < pclCommande->nGetParameterNbr(); ++i)
        _AddParameter(pclCommande->pclGetParameterNoRef(i));
}

CNAParameter* CNARecherche::pclGetParameter(int n) const {
    return n >= 0 && n < m_tabParametres.nGetNbElement() ? m_tabParametres[n] : nullptr;
}

void CNARecherche::_ResetParameter() {
    _RemoveParameterByPos(0);
}

// --- Conditions -------------------------------------------------------------------------------------

int CNARecherche::bGetSQL(CNACommand*, CNAFilter*, CNARecord*, CNAError*) {
    return 0;
}

// --- Filters ----------------------------------------------------------------------------------------

CNAFilter::CNAFilter(CNAConnectionDescription* pclConnexion) : CNARecherche(pclConnexion) {}

CNAFilter::~CNAFilter() = default;

CNARecherche* CNAFilter::_pclAllocRecherche() {
    return new CNAFilter(m_pclConnexion);
}

CNAFilter* CNAFilter::pclCloneFilter() {
    auto* pcl = new CNAFilter(m_pclConnexion);
    _CopyTo(pcl);
    return pcl;
}

CNARecherche* CNAFilter::pclClone() {
    return pclCloneFilter();
}

void CNAFilter::ActivateFilter(int bActif) {
    if (bActif)
        Activate();
    else
        Desactivate();
}

int CNAFilter::g_bEqualsFilter(const CNAFilter* pclA, const CNAFilter* pclB) {
    return g_bEqualsSearch(pclA, pclB);
}

// --- Kept filters -----------------------------------------------------------------------------------

CNAFilterSave::CNAFilterSave(CNAFilter* pclFiltre) {
    if (pclFiltre) SetFilter(pclFiltre);
}

CNAFilterSave::~CNAFilterSave() {
    if (m_pclFiltre) m_pclFiltre->nRelease();
}

void CNAFilterSave::SetFilter(CNAFilter* pclFiltre) {
    if (pclFiltre != m_pclFiltre) {
        if (pclFiltre) pclFiltre->AddRef();
        if (m_pclFiltre) m_pclFiltre->nRelease();
        m_pclFiltre = pclFiltre;
        m_bActif = 0;
    }
    m_bActif = m_pclFiltre && m_pclFiltre->bIsFilterActive() ? 1 : 0;
}

void CNAFilterSave::Copy(CNAFilterSave& clAutre) {
    if (clAutre.m_pclFiltre) clAutre.m_pclFiltre->AddRef();
    if (m_pclFiltre) m_pclFiltre->nRelease();
    m_pclFiltre = clAutre.m_pclFiltre;
    m_bActif = clAutre.m_bActif;
}

int CNAFilterSave::bFilterEquals(CNAFilter* pclFiltre) const {
    const int bActifDonne = pclFiltre && pclFiltre->bIsFilterActive() ? 1 : 0;
    if (m_bActif != bActifDonne) return 0;
    if (!m_bActif) return 1;
    return CNAFilter::g_bEqualsFilter(m_pclFiltre, pclFiltre);
}

int CNARecherche::bEqualsSearch(const CNARecherche* pclAutre) const {
    if (pclAutre == this) return 1;
    if (pclAutre == nullptr) return 0;
    return 0;
}

int CNARecherche::g_bEqualsSearch(const CNARecherche* pclA, const CNARecherche* pclB) {
    if (pclA && pclB) return pclA->bEqualsSearch(pclB);
    if (pclA) return pclA->nGetState() == 0 ? 1 : 0;
    if (pclB) return pclB->nGetState() == 0 ? 1 : 0;
    return 1;
}
