#include "sql/na_recherche.h"

#include "access/record.h"
#include "statement/na_column.h"

#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_expression.h"
#include "sql/na_parameter.h"

#include <cfloat>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "values/value_operators.h"

namespace {

// Equality through the runtime's comparison; a NULL or a failed comparison is not equal.
bool __bEgales(const CAny& a, const CAny& b) {
    if (a.bEstNull() || b.bEstNull()) return false;
    int n = 0;
    return VG_bSucces(nEgalite(a, b, &n, 0)) && n != 0;
}

}  // namespace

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
    CNAParameter* pcl = sqlval::pclAllocParameter(pclColonne, pclValeur, nPosition, dwMarque, nullptr);
    if (pcl == nullptr) return nullptr;
    pcl->SetOperator(OPEXP_AUCUN);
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

int CNARecherche::bGetSQL(CNACommand* pclCommande, CNAFilter* pclFiltre, CNARecord* pclRecord, CNAError* pclErreur) {
    if (pclCommande == nullptr) return 0;
    pclCommande->ResetCommand(0);
    _ResetParameter();
    CNAExpression* pclFiltreCondition =
        pclFiltre && pclFiltre->bIsFilterActive() ? pclFiltre->pclGetExpression() : nullptr;
    CNAExpression* pclCondition = nullptr;
    bool bNouveau = false;
    if (pclFiltreCondition && m_pclActive) {
        const unsigned dwFlags =
            !(m_dwFlags & FLAG_ENREG) && bIsComposedKeySearch() ? CNAExpression::FLAG_COMPOSANTE : 0;
        pclCondition = pclFiltreCondition->pclAllocExpression(NAOP_AND, pclFiltreCondition, m_pclActive, dwFlags);
        bNouveau = true;
    } else if (pclFiltreCondition) {
        pclCondition = pclFiltreCondition;
    } else {
        pclCondition = m_pclActive;
    }
    if (pclCondition == nullptr) return 1;
    pclCondition->AddRef();
    int bPlie = 0;
    int b = pclCondition->bGetSQL(pclCommande, NAOP_VIDE, this, &bPlie, pclRecord, pclErreur);
    if (bPlie) {
        // A condition that folded to false still has to select nothing.
        if (pclCondition->eGetOperator() == NAOP_FAUX) pclCommande->bComplete(L"0=1");
    } else {
        b = pclCommande->bCopyColumnValuesNullSelected(pclCondition->pclGetNullValuesNoRef(), pclErreur) && b;
    }
    pclCondition->nRelease();
    (void)bNouveau;
    return b;
}

// --- Setting up a seek --------------------------------------------------------------------------------

int CNARecherche::bIsComposedKeySearch() const {
    return m_piItem && m_piItem->bIsComposedKey() ? 1 : 0;
}

namespace {

bool __bUniqueNonNull(INAItemDescription* pi) {
    if (pi == nullptr) return false;
    if (pi->bPrimary()) return true;
    if (!pi->bUnique()) return false;
    if (pi->nGetVersion() > 8) return !pi->vbConstraintNullAllowed();
    const eNA_ITEMTYPE e = pi->eNAGetItemType();
    return e == NA_IT_IDAUTO || e == NA_IT_IDAUTO4;
}

// The value's data ends with a zero character: the search is exact.
bool __bTermineParCaract0(const CAny& cl) {
    const uint16_t n = cl.nGetType();
    if (n == 16 || n == 20 || n == 81 || n == 110) {
        CXYString<wchar_t> clTexte;
        if (!VG_bSucces(cl.__nFillString(clTexte, nullptr)) || clTexte.nGetLongueur() == 0) return false;
        return clTexte.pszGet()[clTexte.nGetLongueur() - 1] == 0;
    }
    return false;
}

}  // namespace

CNAExpression* CNARecherche::_pclAddExpression(CNARecord* pclRecord, INAItemDescription* piItem, eNAOperator eOp,
                                               const CAny* pclValeur, unsigned dwFlags,
                                               const CNARefArray<CNAColumn>*, CNAError* pclErreur) {
    CNAColumn* pclColonne = sqlval::pclRecordColumn(pclRecord, piItem);
    if (pclColonne == nullptr) return nullptr;
    if (!(dwFlags & (FLAG_ENREG | FLAG_VALEUR_ENREG)) && CNAExpression::s_bExpressionTrue(eOp, m_pclConnexion, pclValeur))
        return nullptr;
    // Composite keys are split into their components by the record, which knows their columns.
    if (piItem && piItem->bIsComposedKey()) return nullptr;
    // A search positioned on the record compares with what the record holds now.
    CAny clCourante;
    if (pclValeur == nullptr && (dwFlags & (FLAG_ENREG | FLAG_VALEUR_ENREG))) {
        if (!pclColonne->bGetCurrentValue(&clCourante, 0, pclErreur)) return nullptr;
        pclValeur = &clCourante;
    }
    if (pclValeur && __bTermineParCaract0(*pclValeur)) dwFlags &= ~FLAG_GENERIQUE;
    CNAConvertVariant* pclVariant = sqlval::pclNewValue(m_pclConnexion, pclColonne, pclValeur, pclErreur);
    if (pclVariant == nullptr) return nullptr;
    CNAExpression* pclExpression = pclAllocExpression();
    pclExpression->InitExpression(eOp, pclColonne, pclVariant, dwFlags);
    return pclExpression;
}

int CNARecherche::_bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                                 eNA_PARSEDIRECTION eDirection, int dwFlags, const CNARefArray<CNAColumn>* ptabColonnes,
                                 CNAError* pclErreur) {
    _ReleaseConditions();
    if (pclValeur && pclValeur != &m_clValeur) m_clValeur = *pclValeur;
    m_nEtat = 1;
    m_eDirection = eDirection;
    m_bTrouve = 0;
    m_dwFlags = static_cast<uint32_t>(dwFlags);
    sqlval::ExternalAddRef(piItem);
    sqlval::ExternalRelease(m_piItem);
    m_piItem = piItem;
    // Positioned on the record by an item that may repeat: the record's unique key designates the row.
    INAItemDescription* piBase = piItem;
    if ((m_dwFlags & FLAG_ENREG) && pclRecord != nullptr && (piItem == nullptr || !piItem->bUnique())) {
        CNAColumn* pclCle = pclRecord->pclGetUniqueKeyNotNullNoRef(pclErreur);
        if (pclCle != nullptr && !pclCle->bIsComposedKey()) piBase = pclCle->piGetItemDesc();
    }
    m_pclBase = _pclAddExpression(pclRecord, piBase, NAOP_EGAL, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
    if (m_pclBase == nullptr) {
        m_nEtat = 0;
        return 1;
    }
    m_pclBase->AddRef();
    if (!(m_dwFlags & FLAG_SANS_SUITE)) {
        const bool bUnique = __bUniqueNonNull(piItem);
        if (piItem == nullptr || piItem->bIsComposedKey() || ((m_dwFlags & FLAG_ENREG) && !bUnique)) {
            m_pclApres = _pclAddExpression(pclRecord, piItem, NAOP_SUP, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
            m_pclAvant = _pclAddExpression(pclRecord, piItem, NAOP_INF, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
        } else {
            CNAExpression* pclCopie = m_pclBase->pclClone();
            m_pclApres = pclCopie ? pclCopie->pclTransformEqualTo(pclRecord, nullptr, NAOP_SUP) : nullptr;
            pclCopie = m_pclBase->pclClone();
            m_pclAvant = pclCopie ? pclCopie->pclTransformEqualTo(pclRecord, nullptr, NAOP_INF) : nullptr;
        }
        if (m_pclApres) m_pclApres->AddRef();
        if (m_pclAvant) m_pclAvant->AddRef();
    }
    _SetActive(m_pclBase);
    return 1;
}

int CNARecherche::bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                                eNA_PARSEDIRECTION eDirection, int bExacte, int, CNAError* pclErreur) {
    return _bSetRecherche(pclRecord, piItem, pclValeur, eDirection, bExacte ? 0 : FLAG_GENERIQUE, nullptr, pclErreur);
}

int CNARecherche::bRechercheEnreg(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection,
                                  int bSansSuite, const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur) {
    return _bSetRecherche(pclRecord, piItem, nullptr, eDirection, bSansSuite ? 0x1A : 0xA, ptabColonnes, pclErreur);
}

void CNARecherche::s_SetAnyToMin(CAny* pclValeur) {
    if (pclValeur == nullptr) return;
    const uint16_t n = pclValeur->nGetType();
    auto Texte = [&](const wchar_t* psz, uint16_t nType) {
        pclValeur->SetType(VG_DSTRW);
        (*pclValeur)->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
        if (nType != VG_DSTRW) pclValeur->__nCastTo(nType, nullptr, 0);
    };
    switch (n) {
        case VG_BOOL: case VG_UI1: case VG_UI2: case VG_UI4: case VG_UI8: case VG_UIX: {
            const uint64_t v = 0;
            pclValeur->SetType(n);
            (*pclValeur)->SetValue(&v);
            break;
        }
        case VG_I1: { const int8_t v = INT8_MIN; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_I2: { const int16_t v = INT16_MIN; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_I4: { const int32_t v = INT32_MIN; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_I8: case VG_DUREE: { const int64_t v = INT64_MIN; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_R4: { const float v = -FLT_MAX; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_R8: { const double v = -DBL_MAX; pclValeur->SetType(n); (*pclValeur)->SetValue(&v); break; }
        case VG_CY: Texte(L"0", VG_CY); break;
        case VG_DATEW: Texte(L"", VG_DATEW); break;
        case VG_DATEA: Texte(L"", VG_DATEA); break;
        case VG_TIMEW: Texte(L"0000", VG_TIMEW); break;
        case VG_TIMEA: Texte(L"0000", VG_TIMEA); break;
        case VG_DATETIME: pclValeur->SetType(VG_DATETIME); break;
        default: break;
    }
}

void CNARecherche::s_SetAnyToMax(CAny* pclValeur) {
    if (pclValeur == nullptr) return;
    const uint16_t n = pclValeur->nGetType();
    auto Texte = [&](const wchar_t* psz, uint16_t nType) {
        pclValeur->SetType(VG_DSTRW);
        (*pclValeur)->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
        if (nType != VG_DSTRW) pclValeur->__nCastTo(nType, nullptr, 0);
    };
    auto Brut = [&](const auto& v) {
        pclValeur->SetType(n);
        (*pclValeur)->SetValue(&v);
    };
    switch (n) {
        case VG_BOOL: Brut(int32_t{1}); break;
        case VG_UI1: Brut(uint8_t{255}); break;
        case VG_UI2: Brut(uint16_t{65535}); break;
        case VG_UI4: case VG_UIX: Brut(uint32_t{0xFFFFFFFFu}); break;
        case VG_UI8: Brut(UINT64_MAX); break;
        case VG_I1: Brut(int8_t{127}); break;
        case VG_I2: Brut(int16_t{32767}); break;
        case VG_I4: Brut(int32_t{INT32_MAX}); break;
        case VG_I8: case VG_DUREE: Brut(int64_t{INT64_MAX}); break;
        case VG_R4: Brut(FLT_MAX); break;
        case VG_R8: Brut(DBL_MAX); break;
        case VG_CY: Texte(L"604462909807314587.353087", VG_CY); break;
        case VG_DATEW: Texte(L"30001231", VG_DATEW); break;
        case VG_DATEA: Texte(L"30001231", VG_DATEA); break;
        case VG_TIMEW: Texte(L"235959999", VG_TIMEW); break;
        case VG_TIMEA: Texte(L"235959999", VG_TIMEA); break;
        case VG_DATETIME: Texte(L"30001231000000000", VG_DATETIME); break;
        default: break;
    }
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
    if (m_nEtat != pclAutre->m_nEtat || m_eDirection != pclAutre->m_eDirection || m_dwFlags != pclAutre->m_dwFlags)
        return 0;
    if ((m_piItem == nullptr) != (pclAutre->m_piItem == nullptr)) return 0;
    if (m_piItem && wcscmp(m_piItem->pszGetName(), pclAutre->m_piItem->pszGetName()) != 0) return 0;
    // A NULL sought value never compares equal.
    if (m_clValeur.bEstNull() || pclAutre->m_clValeur.bEstNull()) return 0;
    if (m_clValeur.nGetType() != pclAutre->m_clValeur.nGetType()) return 0;
    if (m_clValeur.nGetType() != VG_VIDE && !__bEgales(m_clValeur, pclAutre->m_clValeur)) return 0;
    if (m_tabParametres.nGetNbElement() != pclAutre->m_tabParametres.nGetNbElement()) return 0;
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i)
        if (!m_tabParametres[i]->bEqualsParameter(pclAutre->m_tabParametres[i])) return 0;
    return 1;
}

// --- Filter conditions ----------------------------------------------------------------------------------

int CNAFilter::bSetFilter(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclInf, int bInfInclus,
                          const CAny* pclSup, int bSupInclus, ISQLParserInformation* piCondition, int dwFlags,
                          CNAError* pclErreur) {
    _ReleaseConditions();
    sqlval::ExternalAddRef(piItem);
    sqlval::ExternalRelease(m_piItem);
    m_piItem = piItem;
    m_dwFlags = static_cast<uint32_t>(dwFlags);
    if (pclInf && pclSup && piItem && piItem->bGetDescendant(-1)) std::swap(pclInf, pclSup);
    const unsigned dwInf = static_cast<unsigned>(dwFlags) | 0x44;
    const unsigned dwSup = static_cast<unsigned>(dwFlags) | 0x84;
    CNAExpression* pclBornes = nullptr;
    auto Et = [&](CNAExpression* pclA, CNAExpression* pclB) -> CNAExpression* {
        if (pclA == nullptr) return pclB;
        if (pclB == nullptr) return pclA;
        return pclA->pclAllocExpression(NAOP_AND, pclA, pclB, pclA->dwGetFlags());
    };
    if (dwFlags & FLAG_VALEUR_ENREG) {
        if (pclSup == nullptr) {
            pclBornes = _pclAddExpression(pclRecord, piItem, NAOP_EGAL, nullptr, dwInf, nullptr, pclErreur);
        } else {
            pclBornes = Et(_pclAddExpression(pclRecord, piItem, bInfInclus ? NAOP_SUPEGAL : NAOP_SUP, nullptr, dwInf,
                                             nullptr, pclErreur),
                           _pclAddExpression(pclRecord, piItem, bSupInclus ? NAOP_INFEGAL : NAOP_INF, pclSup, dwSup,
                                             nullptr, pclErreur));
        }
    } else if (pclInf && pclSup && __bEgales(*pclInf, *pclSup)) {
        pclBornes = _pclAddExpression(pclRecord, piItem, NAOP_EGAL, pclInf, dwInf, nullptr, pclErreur);
    } else {
        CNAExpression* pclA = pclInf ? _pclAddExpression(pclRecord, piItem, bInfInclus ? NAOP_SUPEGAL : NAOP_SUP, pclInf,
                                                         dwInf, nullptr, pclErreur)
                                     : nullptr;
        CNAExpression* pclB = pclSup ? _pclAddExpression(pclRecord, piItem, bSupInclus ? NAOP_INFEGAL : NAOP_INF, pclSup,
                                                         dwSup, nullptr, pclErreur)
                                     : nullptr;
        pclBornes = Et(pclA, pclB);
    }
    if (piCondition) {
        CNAExpression* pclBrut = pclAllocExpression();
        pclBrut->InitExpression(piCondition, 0);
        pclBornes = Et(pclBornes, pclBrut);
    }
    if (pclBornes == nullptr) return (pclInf || pclSup || piCondition) ? 0 : 1;
    pclBornes->AddRef();
    m_pclBase = pclBornes;
    _SetActive(m_pclBase);
    return 1;
}

int CNARecherche::g_bEqualsSearch(const CNARecherche* pclA, const CNARecherche* pclB) {
    if (pclA && pclB) return pclA->bEqualsSearch(pclB);
    if (pclA) return pclA->nGetState() == 0 ? 1 : 0;
    if (pclB) return pclB->nGetState() == 0 ? 1 : 0;
    return 1;
}
