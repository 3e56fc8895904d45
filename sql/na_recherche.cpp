#include "sql/na_recherche.h"

#include "sql/column_null_value_excluded.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_expression.h"
#include "sql/na_parameter.h"

#include <cfloat>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <utility>

#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "values/value_operators.h"
#include "access/record.h"
#include "driver/driver.h"
#include "driver/value_range.h"
#include "statement/any_data.h"
#include "statement/na_column.h"
#include "toolkit/xy_string.h"
#include "values/any_classes.h"
#include "values/money.h"
#include "values/uuid.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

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
    LetGoHeldSeek();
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
    LetGoHeldSeek();
}

// --- A seek held for the windows of its browse ------------------------------------------------------

namespace {

// A beginning sought in the text of values their type orders otherwise: the records it finds are
// scattered in the key's order.
bool __bDebutEparpille(const CNAExpression* pcl) {
    if (pcl == nullptr) return false;
    if (pcl->pclGetLeftNoRef() != nullptr || pcl->pclGetRightNoRef() != nullptr)
        return __bDebutEparpille(pcl->pclGetLeftNoRef()) || __bDebutEparpille(pcl->pclGetRightNoRef());
    return (pcl->dwGetFlags() & CNARecherche::FLAG_GENERIQUE) &&
           sqlval::bColumnBeginningsScattered(pcl->pclGetColumnNoRef());
}

}  // namespace

bool CNARecherche::_bSeekOf(INAItemDescription* piItem, const CAny* pclValeur) const {
    constexpr uint32_t kdwSurEnregistrement = FLAG_ENREG | FLAG_VALEUR_ENREG | FLAG_SANS_SUITE;
    return m_nEtat != 0 && (m_dwFlags & FLAG_GENERIQUE) && !(m_dwFlags & kdwSurEnregistrement) &&
           m_piItem != nullptr && piItem != nullptr && pclValeur != nullptr &&
           (m_piItem == piItem || wcscmp(m_piItem->pszGetName(), piItem->pszGetName()) == 0) &&
           m_clValeur.nGetType() == pclValeur->nGetType() && __bEgales(m_clValeur, *pclValeur);
}

void CNARecherche::HoldScatteredSeek(INAItemDescription* piItem, const CAny* pclValeur, int bGenerique,
                                     int bSurSesEnregistrements) {
    CNARecherche* pclTenue = nullptr;
    if (bGenerique) {
        if (_bSeekOf(piItem, pclValeur) && __bDebutEparpille(m_pclBase)) {
            pclTenue = pclClone();
        } else if (m_pclTenue != nullptr && m_pclTenue->_bSeekOf(piItem, pclValeur)) {
            pclTenue = m_pclTenue;
        }
        // The window keeps within the seek's records from one of them, past them from another.
        if (pclTenue != nullptr && (pclTenue->m_nEtat == 1) != (bSurSesEnregistrements != 0)) {
            if (pclTenue != m_pclTenue) CInterf::g_Drop(pclTenue);
            pclTenue = nullptr;
        }
    }
    if (pclTenue == m_pclTenue) return;
    if (pclTenue != nullptr) pclTenue->AddRef();
    LetGoHeldSeek();
    m_pclTenue = pclTenue;
}

void CNARecherche::LetGoHeldSeek() {
    if (m_pclTenue != nullptr) m_pclTenue->nRelease();
    m_pclTenue = nullptr;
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

int CNARecherche::bGetSQL(CNACommand* pclCommande, CNAFilter* pclFiltre, CNARecord* pclRecord,
                          CNAError* pclErreur) {
    if (pclCommande == nullptr) return 0;
    pclCommande->ResetCommand(0);
    _ResetParameter();
    CNAExpression* pclFiltreCondition =
        pclFiltre && pclFiltre->bIsFilterActive() ? pclFiltre->pclGetExpression() : nullptr;
    // Within the seek held, the window from the record is read among its records alone.
    CNAExpression* pclTenue = m_pclTenue != nullptr ? m_pclTenue->m_pclActive : nullptr;
    CNAExpression* pclActive = pclTenue != nullptr && m_pclActive != nullptr
                                   ? m_pclActive->pclAllocExpression(NAOP_AND, pclTenue, m_pclActive, 0)
                                   : m_pclActive;
    // A node made here lives as long as the condition written from it.
    if (pclActive != m_pclActive) pclActive->AddRef();
    CNAExpression* pclCondition = nullptr;
    if (pclFiltreCondition && pclActive) {
        const unsigned dwFlags =
            !(m_dwFlags & FLAG_ENREG) && bIsComposedKeySearch() ? CNAExpression::FLAG_COMPOSANTE : 0;
        pclCondition =
            pclFiltreCondition->pclAllocExpression(NAOP_AND, pclFiltreCondition, pclActive, dwFlags);
    } else if (pclFiltreCondition) {
        pclCondition = pclFiltreCondition;
    } else {
        pclCondition = pclActive;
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
    if (pclActive != m_pclActive) pclActive->nRelease();
    return b;
}

int CNARecherche::bAddExpression(CNAExpression* pclExpression, eNAOperator eJointure) {
    if (pclExpression == nullptr || (eJointure != NAOP_AND && eJointure != NAOP_OR)) return 0;
    CNAExpression** const appcl[] = {&m_pclBase, &m_pclApres, &m_pclAvant};
    CNAExpression* apclNeuf[3] = {};
    // Every join made before any condition changes: one that cannot be made leaves the search as
    // it was.
    for (size_t i = 0; i < 3; ++i) {
        CNAExpression* pclAncien = *appcl[i];
        if (pclAncien == nullptr) {
            apclNeuf[i] = i == 0 ? pclExpression : nullptr;
        } else {
            apclNeuf[i] = pclAncien->pclAddOperation(eJointure, pclExpression);
            if (apclNeuf[i] == nullptr) {
                for (size_t j = 0; j < i; ++j)
                    if (apclNeuf[j] != nullptr && apclNeuf[j] != pclExpression) CInterf::g_Drop(apclNeuf[j]);
                return 0;
            }
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        if (apclNeuf[i] != nullptr) apclNeuf[i]->AddRef();
        if (*appcl[i] != nullptr) (*appcl[i])->nRelease();
        *appcl[i] = apclNeuf[i];
    }
    m_nEtat = 1;
    _SetActive(m_pclBase);
    return 1;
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
    if (cl.bEstNull() || n == VG_VIDE) return false;
    const auto* pby = static_cast<const unsigned char*>(any_data::pGetData(cl));
    const uint64_t nTaille = any_data::nGetUtilDataSize(cl);
    if (pby == nullptr || nTaille == 0) return false;
    if (n == 16 || n == 20 || n == 81 || n == 110) {
        if (nTaille < sizeof(wchar_t)) return false;
        wchar_t c;
        memcpy(&c, pby + (nTaille / sizeof(wchar_t) - 1) * sizeof(wchar_t), sizeof c);
        return c == 0;
    }
    if ((n >= 17 && n <= 23) || n == 134 || n == 128 || n == 129 || n == VG_BIN) return pby[nTaille - 1] == 0;
    return false;
}

}  // namespace

namespace {

bool __bHoteTexte(uint16_t n) {
    return n == 81 || n == 110 || n == 134 || (n >= 16 && n <= 25) || n == 128 || n == 129;
}

bool __bHoteTexteLarge(uint16_t n) {
    return n == 16 || n == 20 || n == 81 || n == 110;
}

// The value's wide text; false when it has none.
bool __bTexteDe(const CAny& cl, std::wstring* ps) {
    ps->clear();
    if (cl.bEstNull() || cl.nGetType() == VG_VIDE) return false;
    CXYString<wchar_t> clTexte;
    if (!VG_bSucces(cl.__nFillString(clTexte, nullptr))) return false;
    ps->assign(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
    return true;
}

// A text given as the beginning of a value of another type that is matched against its values' text
// (a uuid): a text that is a whole uuid is that uuid, sought as such, in any of its forms.
bool __bDebutAutreType(const CNAColumn* pclColonne, const CAny& clValeur) {
    if (!__bHoteTexte(clValeur.nGetType()) || __bHoteTexte(pclColonne->eGetVGType()) ||
        !sqlval::bColumnBeginningInText(pclColonne))
        return false;
    std::wstring s;
    CUUID128 clUuid;
    return __bTexteDe(clValeur, &s) && clUuid.nFromString(s.c_str()) != 0;
}

// A dynamic text of the value's width (wide or 8-bit) holding the text.
CAny __clTexte(const std::wstring& s, bool bLarge) {
    CAny cl;
    cl.SetType(VG_DSTRW);
    cl->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
    if (!bLarge) cl.__nCastTo(VG_DSTRA, nullptr, 0);
    return cl;
}

// The largest value of a text ends with the engine's maximum character: it is dropped, and the
// value becomes the beginning of every text above it (a text that carries the maximum mark without
// that character, when bMarque is set, only loses the mark). False for any other value.
bool __bRetireCaractereMax(CAny* pclValeur, bool bMarque) {
    const uint16_t n = pclValeur->nGetType();
    if (!__bHoteTexte(n)) return false;
    std::wstring s;
    if (!__bTexteDe(*pclValeur, &s)) return false;
    const wchar_t c = s.empty() ? 0 : s.back();
    const bool bLarge = __bHoteTexteLarge(n);
    // An 8-bit text read as wide text shows its marker byte as U+00FF, or as the wide marker when
    // the conversion carried the marker over.
    const bool bMax = c == XYSTR_MARQUEUR_W || (!bLarge && c == 0xFF);
    if (!bMax && !bMarque) return false;
    if (bMax) s.pop_back();
    *pclValeur = __clTexte(s, bLarge);
    return true;
}

}  // namespace

CNAExpression* CNARecherche::_pclAddKeyExpression(CNARecord* pclRecord,
                                                  const std::vector<CNAColumn*>& tabColonnes,
                                                  const std::vector<CAny>& tabValeurs, CNAColumn* pclCle,
                                                  size_t i, size_t j, eNAOperator eOp, unsigned dwFlags,
                                                  eNAOperator eJointure, CNAError* pclErreur) {
    CNAExpression* pclResultat = nullptr;
    for (size_t k = i; k <= j && k < tabColonnes.size(); ++k) {
        CNAColumn* pclColonne = tabColonnes[k];
        eNAOperator e = eOp;
        const bool bDescendant = pclCle ? pclCle->bGetDescendantComponent(static_cast<unsigned>(k + 1)) != 0
                                        : CNAExpression::s_eGetSensTriColonne(pclRecord, pclColonne) == 1;
        if (bDescendant) e = CNAExpression::s_eInvertOperator(e);
        const uint16_t wColonne = pclColonne->eGetVGType();
        CAny clValeur;
        // Built from a record read, the leaf names the row's own value where the record keeps the
        // server's text of it: the item may read other rows' values alike.
        std::wstring sServeur;
        const CNARecord::eSERVERVALUE eServeur = (dwFlags & FLAG_ENREG) && !(dwFlags & FLAG_GENERIQUE) &&
                                                         pclRecord != nullptr && k < tabValeurs.size() &&
                                                         !tabValeurs[k].bEstNull()
                                                     ? pclRecord->eGetServerValue(pclColonne, &sServeur)
                                                     : CNARecord::SV_NONE;
        const bool bServeur = eServeur == CNARecord::SV_TEXT;
        if (bServeur) {
            clValeur.SetType(VG_DSTRW);
            clValeur->SetValue(sServeur.c_str(), sServeur.size() * sizeof(wchar_t));
        } else if (k < tabValeurs.size()) {
            clValeur = tabValeurs[k];
        } else if (wColonne == VG_DATETIME || wColonne == VG_DATEA) {
            // A missing date-time has no empty form: the rows without one are its place.
            e = NAOP_ISNULL;
        } else {
            clValeur.SetType(wColonne);
        }
        // A beginning of a date stays a text: the date writer turns it into its range. So does a
        // beginning of a uuid's text, which is matched against that text.
        const bool bSansColonne =
            (dwFlags & FLAG_GENERIQUE) &&
            (((wColonne == VG_DATETIME || wColonne == VG_DATEA || wColonne == VG_TIMEA) &&
              __bHoteTexte(clValeur.nGetType()) && clValeur.nGetType() != VG_DATEW &&
              clValeur.nGetType() != VG_TIMEW) ||
             __bDebutAutreType(pclColonne, clValeur));
        CNAConvertVariant* pclVariant =
            e == NAOP_ISNULL
                ? sqlval::pclNewValue(m_pclConnexion, pclColonne, nullptr, pclErreur)
                : sqlval::pclNewValue(m_pclConnexion, bSansColonne || bServeur ? nullptr : pclColonne,
                                      &clValeur, pclErreur);
        if (pclVariant == nullptr) {
            m_bValeurRefusee = true;
            if (pclResultat) CInterf::g_Drop(pclResultat);
            return nullptr;
        }
        if (e == NAOP_ISNULL) pclVariant->SetNull();
        unsigned dwFeuille = dwFlags;
        if (!(m_dwFlags & FLAG_ENREG) && bIsComposedKeySearch()) dwFeuille |= CNAExpression::FLAG_COMPOSANTE;
        if (bServeur) dwFeuille |= CNAExpression::FLAG_VALEUR_SERVEUR;
        if (eServeur == CNARecord::SV_ITEM) dwFeuille |= CNAExpression::FLAG_VALEUR_EXACTE;
        CNAExpression* pclFeuille = pclAllocExpression();
        pclFeuille->InitExpression(e, pclColonne, pclVariant, dwFeuille);
        pclResultat = pclResultat
                          ? pclResultat->pclAllocExpression(eJointure, pclResultat, pclFeuille, dwFlags)
                          : pclFeuille;
    }
    return pclResultat;
}

CNAExpression* CNARecherche::_pclAddKeyExpressionEq(CNARecord* pclRecord,
                                                    const std::vector<CNAColumn*>& tabColonnes,
                                                    const std::vector<CAny>& tabValeurs, unsigned dwFlags,
                                                    CNAError* pclErreur) {
    const bool bGenerique = (dwFlags & FLAG_GENERIQUE) != 0;
    size_t n = (dwFlags & FLAG_PARTIEL) || bGenerique ? tabValeurs.size() : tabColonnes.size();
    if (n > tabColonnes.size()) n = tabColonnes.size();
    if (n == 0) return nullptr;
    if (!(dwFlags & FLAG_ENREG)) {
        for (size_t i = 0; i < n; ++i) {
            CNAColumn* pcl = tabColonnes[i];
            const bool bValeur = i < tabValeurs.size() && !tabValeurs[i].bEstNull();
            if (!(pcl->bUniqueNotNull() || (pcl->bUnique() && bValeur))) continue;
            // A unique column decides alone, unless it is the beginning the search ends on.
            if (i == n - 1 && bGenerique) break;
            return _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, nullptr, i, i, NAOP_EGAL,
                                        dwFlags & ~FLAG_GENERIQUE, NAOP_AND, pclErreur);
        }
    }
    CNAExpression* pclResultat = nullptr;
    for (size_t k = 0; k < n; ++k) {
        CNAExpression* pcl =
            _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, nullptr, k, k, NAOP_EGAL,
                                 k == n - 1 ? dwFlags : dwFlags & ~FLAG_GENERIQUE, NAOP_AND, pclErreur);
        if (pcl == nullptr) continue;
        pclResultat =
            pclResultat ? pclResultat->pclAllocExpression(NAOP_AND, pclResultat, pcl, dwFlags) : pcl;
    }
    return pclResultat;
}

CNAExpression* CNARecherche::_pclAddBorne(CNARecord* pclRecord, const std::vector<CNAColumn*>& tabColonnes,
                                          const std::vector<CAny>& tabValeurs, CNAColumn* pclCle, size_t i,
                                          eNAOperator eOp, unsigned dwFlags, CNAError* pclErreur) {
    const uint16_t w = i < tabColonnes.size() ? tabColonnes[i]->eGetVGType() : 0;
    const bool bTexte = __bHoteTexte(w) || w == VG_DATETIME ||
                        (i < tabColonnes.size() && i < tabValeurs.size() &&
                         __bDebutAutreType(tabColonnes[i], tabValeurs[i]));
    if ((dwFlags & FLAG_GENERIQUE) && bTexte && (eOp == NAOP_SUP || eOp == NAOP_INFEGAL)) {
        // After a beginning: above it and not starting with it; up to a beginning: below it or
        // starting with it.
        const bool bApres = eOp == NAOP_SUP;
        // Where the pattern is matched against the values' text, the values are compared with the
        // beginning as texts too.
        const unsigned dwStrict =
            sqlval::bColumnLikeByText(tabColonnes[i]) ? dwFlags : dwFlags & ~FLAG_GENERIQUE;
        CNAExpression* pclA =
            _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, pclCle, i, i,
                                 bApres ? NAOP_SUP : NAOP_INF, dwStrict, NAOP_AND, pclErreur);
        CNAExpression* pclB =
            _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, pclCle, i, i,
                                 bApres ? NAOP_DIFFERENT : NAOP_EGAL, dwFlags, NAOP_AND, pclErreur);
        if (pclA == nullptr || pclB == nullptr) return pclA ? pclA : pclB;
        return pclA->pclAllocExpression(bApres ? NAOP_AND : NAOP_OR, pclA, pclB, dwFlags);
    }
    return _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, pclCle, i, i, eOp, dwFlags, NAOP_AND,
                                pclErreur);
}

struct CNARecherche::STUniquePrefix {
    CNARefArray<CNAColumn> tabColonnes;
    CColumnNullValueExcluded clNulls;
};

CNAExpression* CNARecherche::_pclAddKeyExpressionInfSupIndice(size_t i, CNARecord* pclRecord,
                                                              const std::vector<CNAColumn*>& tabColonnes,
                                                              std::vector<CAny>& tabValeurs,
                                                              CNAColumn* pclCle, size_t n, eNAOperator eOp,
                                                              unsigned dwFlags, CNAError* pclErreur,
                                                              STUniquePrefix* pstPrefixe) {
    if (i + 1 >= n) {
        if (!(dwFlags & FLAG_GENERIQUE) && eOp == NAOP_INFEGAL && i < tabValeurs.size() &&
            __bRetireCaractereMax(&tabValeurs[i], false))
            dwFlags |= FLAG_GENERIQUE;
        return _pclAddBorne(pclRecord, tabColonnes, tabValeurs, pclCle, i, eOp, dwFlags, pclErreur);
    }
    const eNAOperator eStrict = eOp == NAOP_SUPEGAL ? NAOP_SUP : eOp == NAOP_INFEGAL ? NAOP_INF : eOp;
    const unsigned dwExact = dwFlags & ~FLAG_GENERIQUE;
    CNAExpression* pclStrict = _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, pclCle, i, i, eStrict,
                                                    dwExact, NAOP_AND, pclErreur);
    if (pstPrefixe) {
        // The rows equal to the record on the components so far: NULL rows of this one remain only
        // when the record holds NULL there, and then no unique key can single the record out.
        CNAColumn* pclColonne = tabColonnes[i];
        const bool bNull = i >= tabValeurs.size() || pclColonne->bNullOrEquivalent(&tabValeurs[i]);
        pstPrefixe->clNulls.bCombineColumnValuesNullSelected(NAOP_AND, pclColonne, bNull ? 1 : 0);
        if (pstPrefixe->tabColonnes.Ajoute(&pclColonne)) pclColonne->AddRef();
        if (bNull) {
            pstPrefixe = nullptr;
        } else if (pclStrict &&
                   pclRecord->bComposedKeyUniqueNotNullAdded(
                       &pstPrefixe->tabColonnes, static_cast<int>(i + 1), &pstPrefixe->clNulls, pclErreur)) {
            // Those components hold a unique key: the only row equal to the record on them is the
            // record itself, which a strict range leaves out.
            return pclStrict;
        }
    }
    CNAExpression* pclEgal = _pclAddKeyExpression(pclRecord, tabColonnes, tabValeurs, pclCle, i, i, NAOP_EGAL,
                                                  dwExact, NAOP_AND, pclErreur);
    CNAExpression* pclSuite = _pclAddKeyExpressionInfSupIndice(
        i + 1, pclRecord, tabColonnes, tabValeurs, pclCle, n, eOp, dwFlags, pclErreur, pstPrefixe);
    if (pclStrict == nullptr || pclEgal == nullptr) {
        for (CNAExpression* pcl : {pclStrict, pclEgal, pclSuite})
            if (pcl) CInterf::g_Drop(pcl);
        return nullptr;
    }
    CNAExpression* pclEt =
        pclSuite ? pclEgal->pclAllocExpression(NAOP_AND, pclEgal, pclSuite, dwExact) : pclEgal;
    return pclStrict->pclAllocExpression(NAOP_OR, pclStrict, pclEt, dwExact);
}

CNAExpression* CNARecherche::_pclAddKeyExpressionInfSup(CNARecord* pclRecord,
                                                        const std::vector<CNAColumn*>& tabColonnes,
                                                        std::vector<CAny>& tabValeurs, CNAColumn* pclCle,
                                                        size_t n, eNAOperator eOp, unsigned dwFlags,
                                                        CNAError* pclErreur) {
    if (n > tabColonnes.size()) n = tabColonnes.size();
    if (n == 0) return nullptr;
    // A strict range after or before the record's own values can stop at the first components that
    // hold a unique not-null key of the record. Values given to a seek are not a row's: another row
    // may share such a prefix and still lie within the range.
    STUniquePrefix stPrefixe;
    const bool bPrefixe = (eOp == NAOP_SUP || eOp == NAOP_INF) &&
                          (dwFlags & (FLAG_ENREG | FLAG_VALEUR_ENREG)) && pclRecord != nullptr &&
                          pclRecord->pclGetTabUniqueComposedKeys()->nGetNbElement() > 0;
    return _pclAddKeyExpressionInfSupIndice(0, pclRecord, tabColonnes, tabValeurs, pclCle, n, eOp, dwFlags,
                                            pclErreur, bPrefixe ? &stPrefixe : nullptr);
}

int CNARecherche::_GetComponentValue(const CAny& clValeur, const std::vector<CNAColumn*>& tabComposants,
                                     int bPartiel, std::vector<CAny>* ptabValeurs) {
    ptabValeurs->clear();
    int nMarque = 0;
    const auto* pby = static_cast<const unsigned char*>(any_data::pGetData(clValeur));
    const size_t nTotal = pby ? static_cast<size_t>(any_data::nGetUtilDataSize(clValeur)) : 0;
    size_t nPos = 0;
    for (CNAColumn* pclColonne : tabComposants) {
        if (nPos >= nTotal || nMarque != 0) break;
        INAItemDescription* piItem = pclColonne->piGetItemDesc();
        if (piItem == nullptr) break;
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        const uint16_t wType = pclColonne->eGetVGType();
        int nLargeur = piItem->nGetTotalSize();
        if (eType == NA_IT_TEXTE) nLargeur -= 1;
        if (eType == NA_IT_UNICODE) nLargeur -= 2;
        if (nLargeur <= 0) break;
        const unsigned char* p = pby + nPos;
        const size_t nReste = nTotal - nPos;
        const bool bCoupe = nReste <= static_cast<size_t>(nLargeur);
        const size_t n = bCoupe ? nReste : static_cast<size_t>(nLargeur);
        const bool bLarge = eType == NA_IT_UNICODE || __bHoteTexteLarge(wType);
        const bool bTexte = __bHoteTexte(wType) || eType == NA_IT_UNICODE || eType == NA_IT_TEXTE;
        nPos += n;
        if (bCoupe && bPartiel && wType != VG_UI1 && wType != VG_I1) {
            if (bLarge && n >= 2) {
                const unsigned nUnite = static_cast<unsigned>(p[0] | p[1] << 8);
                if (n == 2 && nUnite == 0) nMarque = 1;
                if (nUnite == 0xFFFF) nMarque = 2;
            } else if (!bLarge) {
                if (n == 1 && p[0] == 0) nMarque = 1;
                if (p[0] == 0xFF) nMarque = 2;
            }
            if (nMarque != 0 && !bTexte) {
                CAny cl;
                cl.SetType(wType);
                if (eType == NA_IT_DECIMAL) {
                    IVMDecimal* pi = any_data::piGetDecimal(cl);
                    if (pi)
                        pi->nSetPrecisionEchelle(piItem->nGetIntegerPart() + piItem->nGetDecimalPart(),
                                                 piItem->nGetDecimalPart());
                }
                if (nMarque == 1)
                    s_SetAnyToMin(&cl);
                else
                    s_SetAnyToMax(&cl);
                ptabValeurs->push_back(cl);
                break;
            }
        }
        CAny cl;
        if (bLarge) {
            std::vector<uint16_t> aUnites(n / 2 + 1, 0);
            memcpy(aUnites.data(), p, n / 2 * 2);
            size_t nUnites = 0;
            while (nUnites < n / 2 && aUnites[nUnites] != 0) ++nUnites;
            cl.SetType(VG_DSTRW, 0);
            CAny_VGDSTRW::s_SetFromUTF16(&cl, aUnites.data(), static_cast<int>(nUnites));
        } else if (bTexte) {
            size_t nOctets = strnlen(reinterpret_cast<const char*>(p), n);
            if (wType == VG_DATEA || wType == VG_TIMEA) nOctets = std::min<size_t>(nOctets, 10);
            cl.SetType(wType, 0);
            any_data::SetAnsiText(&cl, reinterpret_cast<const char*>(p), nOctets);
        } else if (eType == NA_IT_BINAIRE) {
            cl.SetType(VG_BIN, 0);
            if (n >= 2) {
                const size_t nOctets = std::min<size_t>(static_cast<size_t>(p[0] | p[1] << 8), n - 2);
                cl->SetValue(p + 2, nOctets);
            }
        } else if (eType == NA_IT_DECIMAL) {
            // Packed as its slot: a decimal cut short has no value, as any number.
            if (n < static_cast<size_t>(nLargeur)) break;
            cl.SetType(VG_DECIMAL, 0);
            if (IVMDecimal* pi = any_data::piGetDecimal(cl))
                any_data::nDecimalFromSlot(pi, piItem->nGetIntegerPart() + piItem->nGetDecimalPart(),
                                           piItem->nGetDecimalPart(), p, n);
        } else {
            // A number cut short has no value: it and what follows are not part of the search.
            if (n < static_cast<size_t>(nLargeur) && eType != NA_IT_BOOLEEN) break;
            cl.SetType(wType, 0);
            any_data::SetBytes(&cl, p, n);
        }
        ptabValeurs->push_back(cl);
    }
    return nMarque;
}

std::vector<CNAColumn*> CNARecherche::_AddAllItem(CNARecord* pclRecord, CNAColumn* pclColonne,
                                                  CNAError* pclErreur) {
    std::vector<CNAColumn*> tab;
    CNAColumn* pclUnique = pclRecord->pclGetUniqueKeyNotNullNoRef(pclErreur);
    bool bUniqueVu = false;
    for (int i = 0; i < pclRecord->nGetNbColumnOrder() && !bUniqueVu; ++i) {
        CNAColumn* pcl = pclRecord->pclGetColumnOrderNoRef(i);
        if (pcl == nullptr) continue;
        tab.push_back(pcl);
        bUniqueVu = pcl == pclUnique || pcl->bUniqueNotNull();
    }
    if (!bUniqueVu && pclUnique && !pclUnique->bIsComposedKey()) tab.push_back(pclUnique);
    std::vector<CNAColumn*> tabDebut;
    if (pclColonne->bIsComposedKey()) {
        const CNARefArray<CNAColumn>* ptab = pclColonne->pclGetTabComponent();
        for (int i = 0; ptab && i < ptab->nGetNbElement(); ++i) tabDebut.push_back((*ptab)[i]);
    } else {
        tabDebut.push_back(pclColonne);
    }
    for (CNAColumn* pcl : tabDebut) std::erase(tab, pcl);
    tab.insert(tab.begin(), tabDebut.begin(), tabDebut.end());
    return tab;
}

namespace {

// The record's current values of the columns.
std::vector<CAny> __tabValeursCourantes(const std::vector<CNAColumn*>& tab, CNAError* pclErreur) {
    std::vector<CAny> tabValeurs;
    for (CNAColumn* pcl : tab) {
        CAny cl;
        if (!pcl->bGetCurrentValue(&cl, 0, pclErreur)) break;
        tabValeurs.push_back(cl);
    }
    return tabValeurs;
}

std::vector<CNAColumn*> __tabComposants(CNAColumn* pclCle) {
    std::vector<CNAColumn*> tab;
    if (!pclCle->bIsComposedKey()) {
        tab.push_back(pclCle);
        return tab;
    }
    const CNARefArray<CNAColumn>* ptab = pclCle->pclGetTabComponent();
    for (int i = 0; ptab && i < ptab->nGetNbElement(); ++i) tab.push_back((*ptab)[i]);
    return tab;
}

}  // namespace

CNAExpression* CNARecherche::_pclAddExpression_MultipleItems(CNARecord* pclRecord, INAItemDescription* piItem,
                                                             CNAColumn* pclColonne, eNAOperator eOp,
                                                             const CAny* pclValeur, unsigned dwFlags,
                                                             const CNARefArray<CNAColumn>* ptabColonnes,
                                                             CNAError* pclErreur) {
    const bool bGenerique = (dwFlags & FLAG_GENERIQUE) != 0;
    const bool bCompositeUnique =
        pclColonne->bIsComposedKey() && piItem->bUnique() && pclColonne->bValueDefined(pclErreur);
    if ((dwFlags & FLAG_ENREG) && !bCompositeUnique) {
        if (eOp == NAOP_EGAL) {
            CNAColumn* pclUnique = pclRecord->pclGetUniqueKeyNotNullNoRef(pclErreur);
            if (pclUnique) {
                const std::vector<CNAColumn*> tab = __tabComposants(pclUnique);
                return _pclAddKeyExpressionEq(pclRecord, tab, __tabValeursCourantes(tab, pclErreur), dwFlags,
                                              pclErreur);
            }
        }
        // No unique key holding values: the record is named by all its values, each as it is.
        dwFlags &= ~FLAG_PRECISION_RUBRIQUE;
        std::vector<CNAColumn*> tab;
        if (ptabColonnes) {
            for (int i = 0; i < ptabColonnes->nGetNbElement(); ++i) tab.push_back((*ptabColonnes)[i]);
        } else {
            tab = _AddAllItem(pclRecord, pclColonne, pclErreur);
        }
        std::vector<CAny> tabValeurs = __tabValeursCourantes(tab, pclErreur);
        // Past a unique column holding a value, the order is already total.
        for (size_t i = 0; i < tabValeurs.size(); ++i) {
            if (tab[i]->bUnique() && !tab[i]->bNullOrEquivalent(&tabValeurs[i])) {
                tab.resize(i + 1);
                tabValeurs.resize(i + 1);
                break;
            }
        }
        if (eOp == NAOP_EGAL) return _pclAddKeyExpressionEq(pclRecord, tab, tabValeurs, dwFlags, pclErreur);
        return _pclAddKeyExpressionInfSup(pclRecord, tab, tabValeurs, nullptr,
                                          bGenerique ? tabValeurs.size() : tab.size(), eOp, dwFlags,
                                          pclErreur);
    }
    const std::vector<CNAColumn*> tab = __tabComposants(pclColonne);
    std::vector<CAny> tabValeurs;
    int nMarque = 0;
    if (dwFlags & (FLAG_VALEUR_ENREG | FLAG_ENREG))
        tabValeurs = __tabValeursCourantes(tab, pclErreur);
    else if (pclValeur)
        nMarque = _GetComponentValue(*pclValeur, tab, (dwFlags & FLAG_PARTIEL) || bGenerique, &tabValeurs);
    if (eOp == NAOP_EGAL) return _pclAddKeyExpressionEq(pclRecord, tab, tabValeurs, dwFlags, pclErreur);
    if (dwFlags & FLAG_ENREG)
        return _pclAddKeyExpressionInfSup(pclRecord, tab, tabValeurs, nullptr,
                                          bGenerique ? tabValeurs.size() : tab.size(), eOp, dwFlags,
                                          pclErreur);
    size_t n = tabValeurs.size();
    // A bound that ends on the largest (for an upper bound) or smallest (for a lower bound) marker
    // covers every value of that component: the range stops before it.
    if ((dwFlags & FLAG_PARTIEL) && n > 0 &&
        ((nMarque == 2 && eOp == NAOP_INFEGAL) || (nMarque == 1 && eOp == NAOP_SUPEGAL)))
        --n;
    return _pclAddKeyExpressionInfSup(pclRecord, tab, tabValeurs, pclColonne, n, eOp, dwFlags, pclErreur);
}

CNAExpression* CNARecherche::_pclAddExpression_OneItem(CNARecord* pclRecord, CNAColumn* pclColonne,
                                                       eNAOperator eOp, const CAny* pclValeur,
                                                       unsigned dwFlags, CNAError* pclErreur) {
    std::vector<CAny> tabValeurs(1);
    CAny& clValeur = tabValeurs[0];
    if (dwFlags & (FLAG_ENREG | FLAG_VALEUR_ENREG)) {
        if (!pclColonne->bGetCurrentValue(&clValeur, 0, pclErreur)) return nullptr;
    } else if (pclValeur) {
        clValeur = *pclValeur;
    } else {
        clValeur.SetNull(true);
    }
    const std::vector<CNAColumn*> tab{pclColonne};
    if (dwFlags & FLAG_PARTIEL) {
        const int eMarque = eCheckValue(&clValeur);
        const uint16_t w = clValeur.nGetType();
        bool bUtilisable = eMarque == 0;
        const bool bTexteMax = eMarque == 2 && __bHoteTexte(w);
        if (bTexteMax) {
            std::wstring s;
            bUtilisable = __bRetireCaractereMax(&clValeur, true) && __bTexteDe(clValeur, &s) && !s.empty();
        }
        // A filter's bound at the far end of its own side (the lowest value below, the highest
        // above) bounds nothing. At the other end it is a value like any other, and the largest
        // text alone lies above every text: nothing is at or past it.
        const bool bBorneFiltre = (dwFlags & (FLAG_BORNE_INF | FLAG_BORNE_SUP)) != 0;
        const bool bBorneBasse = eOp == NAOP_SUPEGAL || eOp == NAOP_SUP;
        if (!bUtilisable && bBorneFiltre && eOp != NAOP_EGAL && eMarque != (bBorneBasse ? 1 : 2)) {
            if (!bTexteMax) {
                bUtilisable = true;
            } else if (bBorneBasse) {
                CNAExpression* pclRien = pclAllocExpression();
                if (pclRien)
                    pclRien->InitExpression(NAOP_FAUX, static_cast<CNAExpression*>(nullptr), nullptr,
                                            dwFlags);
                return pclRien;
            }
        }
        if (!bUtilisable && eOp != NAOP_EGAL) return nullptr;
        if (bUtilisable && bTexteMax && eOp != NAOP_EGAL) {
            if (eOp == NAOP_INFEGAL && (w == VG_DATETIME || w == VG_DATEA || w == VG_TIMEA)) {
                CAny clMax;
                if (CNAExpression::s_bGetBorneRechercheDateMax(pclColonne->eNAGetItemType(), &clValeur,
                                                               &clMax))
                    clValeur = clMax;
                eOp = NAOP_INF;
            } else if (eOp == NAOP_INFEGAL) {
                dwFlags |= FLAG_GENERIQUE;
            } else {
                dwFlags |= FLAG_GENERIQUE;
                if (eOp == NAOP_INF && ((w >= 16 && w <= 23) || w == 81 || w == 110 || w == 134))
                    eOp = NAOP_INFEGAL;
            }
        }
        return _pclAddBorne(pclRecord, tab, tabValeurs, nullptr, 0, eOp, dwFlags, pclErreur);
    }
    if (__bTermineParCaract0(clValeur)) dwFlags &= ~FLAG_GENERIQUE;
    return _pclAddKeyExpression(pclRecord, tab, tabValeurs, nullptr, 0, 0, eOp, dwFlags, NAOP_AND, pclErreur);
}

CNAExpression* CNARecherche::_pclAddExpression(CNARecord* pclRecord, INAItemDescription* piItem,
                                               eNAOperator eOp, const CAny* pclValeur, unsigned dwFlags,
                                               const CNARefArray<CNAColumn>* ptabColonnes,
                                               CNAError* pclErreur) {
    CNAColumn* pclColonne = sqlval::pclRecordColumn(pclRecord, piItem);
    if (pclColonne == nullptr) return nullptr;
    if (!(dwFlags & (FLAG_ENREG | FLAG_VALEUR_ENREG)) &&
        CNAExpression::s_bExpressionTrue(eOp, m_pclConnexion, pclValeur))
        return nullptr;
    if (dwFlags & FLAG_ENREG) {
        if (piItem->bUnique() && !pclColonne->bIsComposedKey() && pclColonne->bValueDefined(pclErreur))
            return _pclAddExpression_OneItem(pclRecord, pclColonne, eOp, nullptr, dwFlags, pclErreur);
        if (eOp == NAOP_EGAL) {
            CNAColumn* pclUnique = pclRecord->pclGetUniqueKeyNotNullNoRef(pclErreur);
            if (pclUnique && !pclUnique->bIsComposedKey())
                return _pclAddExpression_OneItem(pclRecord, pclUnique, eOp, nullptr, dwFlags, pclErreur);
        }
        return _pclAddExpression_MultipleItems(pclRecord, piItem, pclColonne, eOp, pclValeur, dwFlags,
                                               ptabColonnes, pclErreur);
    }
    if (!pclColonne->bIsComposedKey())
        return _pclAddExpression_OneItem(pclRecord, pclColonne, eOp, pclValeur, dwFlags, pclErreur);
    return _pclAddExpression_MultipleItems(pclRecord, piItem, pclColonne, eOp, pclValeur, dwFlags,
                                           ptabColonnes, pclErreur);
}

int CNARecherche::_bSetValueOnly(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                                 eNA_PARSEDIRECTION eDirection, int dwFlags,
                                 const CNARefArray<CNAColumn>* ptabColonnes) {
    // Exact, on one column that is not a composite key: the set-up below builds the value's leaf
    // (the column equal to the value) and clones it into the leaves after and before it, whatever
    // the value. Only a search that holds such leaves of its own, nothing else counting on them,
    // has them changed in place. The same holds for the search on the record's own value that
    // finds the record again at a window's edge, by an item that tells records apart: its value is
    // then the column's current one, and its leaves carry the search's flags.
    constexpr int kdwRecordValue = FLAG_ENREG | FLAG_VALEUR_ENREG;
    const bool bRecordValue = dwFlags == kdwRecordValue && pclValeur == nullptr;
    if (!bRecordValue && (dwFlags != 0 || pclValeur == nullptr || pclValeur == &m_clValeur)) return 0;
    if (static_cast<int>(m_dwFlags) != dwFlags || ptabColonnes != nullptr || piItem == nullptr ||
        piItem != m_piItem || piItem->bIsComposedKey() ||
        (bRecordValue && (!piItem->bUnique() || !__bUniqueNonNull(piItem))))
        return 0;
    CNAColumn* pclColonne = sqlval::pclRecordColumn(pclRecord, piItem);
    if (pclColonne == nullptr || pclColonne->bIsComposedKey() || m_pclBase == nullptr) return 0;
    // Made only for the search on the record's own value.
    std::optional<CAny> oRecordValue;
    if (bRecordValue) {
        // A memo's value may have to be loaded, which can fail: that road stays the full one. A value
        // not defined has the record found by another key.
        if (pclColonne->bIsMemo() || !pclColonne->bValueDefined(nullptr) ||
            !pclColonne->bGetCurrentValue(&oRecordValue.emplace(), 0, nullptr))
            return 0;
        // A value the record keeps the server's text of is named by that text: the full set-up.
        std::wstring sServeur;
        if (pclRecord != nullptr && pclRecord->eGetServerValue(pclColonne, &sServeur) != CNARecord::SV_NONE)
            return 0;
        pclValeur = &*oRecordValue;
    }
    CNAConvertVariant* pclAncienne = m_pclBase->pclGetValueNoRef();
    for (CNAExpression* pcl : {m_pclBase, m_pclApres, m_pclAvant}) {
        if (pcl == nullptr ||
            (pcl->dwGetFlags() & (CNAExpression::FLAG_VALEUR_SERVEUR | CNAExpression::FLAG_VALEUR_EXACTE)) ||
            pcl->pclGetLeftNoRef() != nullptr || pcl->pclGetRightNoRef() != nullptr ||
            pcl->pclGetColumnNoRef() != pclColonne || pcl->pclGetValueNoRef() != pclAncienne ||
            pcl->nGetRefCount() != (pcl == m_pclActive ? 2 : 1))
            return 0;
    }
    CNAConvertVariant* pclValeurNeuve = nullptr;
    if (pclAncienne != nullptr && pclAncienne->nGetRefCount() == 3 && !pclAncienne->bIsStatic() &&
        pclAncienne->pclGetCnx() == m_pclConnexion && CNADriver::s_pclDriver != nullptr) {
        // The three leaves alone hold their value: it takes the new one where it is, as a new value
        // would. One it refuses goes with the leaves, which the full set-up makes again.
        if (!sqlval::bRemakeValue(pclColonne, pclAncienne, pclValeur, nullptr, nullptr)) return 0;
        pclValeurNeuve = pclAncienne;
    } else {
        pclValeurNeuve = sqlval::pclNewValue(m_pclConnexion, pclColonne, pclValeur, nullptr);
        if (pclValeurNeuve == nullptr) return 0;
    }
    pclValeurNeuve->AddRef();
    const bool bDescendant = CNAExpression::s_eGetSensTriColonne(pclRecord, pclColonne) == 1;
    const CSQLParserInfo* pclInfo = sqlval::pclColumnSourceQuery(pclColonne);
    m_pclBase->ResetAsLeaf(NAOP_EGAL, pclColonne, pclValeurNeuve, m_dwFlags, pclInfo);
    m_pclApres->ResetAsLeaf(bDescendant ? NAOP_INF : NAOP_SUP, pclColonne, pclValeurNeuve, m_dwFlags,
                            pclInfo);
    m_pclAvant->ResetAsLeaf(bDescendant ? NAOP_SUP : NAOP_INF, pclColonne, pclValeurNeuve, m_dwFlags,
                            pclInfo);
    pclValeurNeuve->nRelease();
    if (!bRecordValue) m_clValeur = *pclValeur;
    m_nEtat = 1;
    m_eDirection = eDirection;
    m_bTrouve = 0;
    _SetActive(m_pclBase);
    return 1;
}

int CNARecherche::_bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                                 eNA_PARSEDIRECTION eDirection, int dwFlags,
                                 const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur) {
    // Only the windows read from a record keep within a seek held.
    if (!(dwFlags & FLAG_ENREG) || (dwFlags & FLAG_SANS_SUITE)) LetGoHeldSeek();
    if (_bSetValueOnly(pclRecord, piItem, pclValeur, eDirection, dwFlags, ptabColonnes)) return 1;
    _ReleaseConditions();
    if (pclValeur && pclValeur != &m_clValeur) m_clValeur = *pclValeur;
    m_nEtat = 1;
    m_eDirection = eDirection;
    m_bTrouve = 0;
    m_dwFlags = static_cast<uint32_t>(dwFlags);
    sqlval::ExternalAddRef(piItem);
    sqlval::ExternalRelease(m_piItem);
    m_piItem = piItem;
    // Positioned on a record by an item that does not tell records apart: its unique key does.
    INAItemDescription* piBase = piItem;
    if ((m_dwFlags & FLAG_ENREG) && piItem && !piItem->bUnique() && pclRecord) {
        CNAColumn* pclCle = nullptr;
        if (ptabColonnes) {
            for (int i = 0; i < ptabColonnes->nGetNbElement() && pclCle == nullptr; ++i) {
                CNAColumn* pcl = (*ptabColonnes)[i];
                if (pcl && pcl->bUnique() && pcl->bValueDefined(pclErreur)) pclCle = pcl;
            }
        } else {
            pclCle = pclRecord->pclGetUniqueKeyNotNullNoRef(pclErreur);
        }
        if (pclCle && pclCle->piGetItemDesc()) piBase = pclCle->piGetItemDesc();
    }
    m_bValeurRefusee = false;
    m_pclBase =
        _pclAddExpression(pclRecord, piBase, NAOP_EGAL, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
    if (m_bValeurRefusee) {
        // A value the column cannot hold (5000000000 for a 32-bit key) is no condition that holds
        // for every row: the seek fails with the conversion's error and reads nothing.
        if (m_pclBase) CInterf::g_Drop(m_pclBase);
        m_pclBase = nullptr;
        m_nEtat = 0;
        return 0;
    }
    if (m_pclBase == nullptr) {
        m_nEtat = 0;
        return 1;
    }
    m_pclBase->AddRef();
    if (!(m_dwFlags & FLAG_SANS_SUITE)) {
        const bool bUnique = __bUniqueNonNull(piItem);
        if (piItem == nullptr || piItem->bIsComposedKey() || ((m_dwFlags & FLAG_ENREG) && !bUnique)) {
            m_pclApres =
                _pclAddExpression(pclRecord, piItem, NAOP_SUP, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
            m_pclAvant =
                _pclAddExpression(pclRecord, piItem, NAOP_INF, pclValeur, m_dwFlags, ptabColonnes, pclErreur);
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
    return _bSetRecherche(pclRecord, piItem, pclValeur, eDirection, bExacte ? 0 : FLAG_GENERIQUE, nullptr,
                          pclErreur);
}

int CNARecherche::bRechercheEnreg(CNARecord* pclRecord, INAItemDescription* piItem,
                                  eNA_PARSEDIRECTION eDirection, int bSansSuite,
                                  const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur) {
    return _bSetRecherche(pclRecord, piItem, nullptr, eDirection, bSansSuite ? 0x1A : 0xA, ptabColonnes,
                          pclErreur);
}

int CNARecherche::bRechercheLigneEnreg(CNARecord* pclRecord, INAItemDescription* piItem,
                                       const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur) {
    return _bSetRecherche(
        pclRecord, piItem, nullptr, static_cast<eNA_PARSEDIRECTION>(0),
        static_cast<int>(FLAG_ENREG | FLAG_VALEUR_ENREG | FLAG_SANS_SUITE | FLAG_PRECISION_RUBRIQUE),
        ptabColonnes, pclErreur);
}

namespace {

// The end values are set in the value's own type: numbers by their bytes, the other types through
// their text form cast to the type.
void __SetEndText(CAny* pclValeur, const wchar_t* psz, uint16_t nType) {
    pclValeur->SetType(VG_DSTRW);
    (*pclValeur)->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
    if (nType != VG_DSTRW) pclValeur->__nCastTo(nType, nullptr, 0);
}

template <class T>
void __SetEndValue(CAny* pclValeur, uint16_t nType, T v) {
    pclValeur->SetType(nType);
    (*pclValeur)->SetValue(&v);
}

}  // namespace

void CNARecherche::s_SetAnyToMin(CAny* pclValeur) {
    if (pclValeur == nullptr) return;
    const uint16_t n = pclValeur->nGetType();
    switch (n) {
        case VG_BOOL:
        case VG_UI1:
        case VG_UI2:
        case VG_UI4:
        case VG_UI8:
        case VG_UIX:
            __SetEndValue(pclValeur, n, uint64_t{0});
            break;
        case VG_I1:
            __SetEndValue(pclValeur, n, int8_t{INT8_MIN});
            break;
        case VG_I2:
            __SetEndValue(pclValeur, n, int16_t{INT16_MIN});
            break;
        case VG_I4:
            __SetEndValue(pclValeur, n, int32_t{INT32_MIN});
            break;
        case VG_I8:
        case VG_DUREE:
            __SetEndValue(pclValeur, n, int64_t{INT64_MIN});
            break;
        case VG_R4:
            __SetEndValue(pclValeur, n, -FLT_MAX);
            break;
        case VG_R8:
            __SetEndValue(pclValeur, n, -DBL_MAX);
            break;
        case VG_CY: {
            // The currency's own lowest value: a bound of 0 would leave every negative amount out.
            CMoney stMin;
            SetMonetaireToMin(&stMin);
            __SetEndValue(pclValeur, n, stMin);
            break;
        }
        case VG_DATEW:
        case VG_DATEA:
            __SetEndText(pclValeur, L"", n);
            break;
        case VG_TIMEW:
        case VG_TIMEA:
            __SetEndText(pclValeur, L"0000", n);
            break;
        case VG_DATETIME:
            pclValeur->SetType(VG_DATETIME);
            break;
        case VG_DECIMAL: {
            // The decimal's own precision and scale give its end values.
            IVMDecimal* pi = any_data::piGetDecimal(*pclValeur);
            if (pi) pi->SetMin();
            break;
        }
        default:
            break;
    }
}

void CNARecherche::s_SetAnyToMax(CAny* pclValeur) {
    if (pclValeur == nullptr) return;
    const uint16_t n = pclValeur->nGetType();
    switch (n) {
        case VG_BOOL:
            __SetEndValue(pclValeur, n, int32_t{1});
            break;
        case VG_UI1:
            __SetEndValue(pclValeur, n, uint8_t{255});
            break;
        case VG_UI2:
            __SetEndValue(pclValeur, n, uint16_t{65535});
            break;
        case VG_UI4:
        case VG_UIX:
            __SetEndValue(pclValeur, n, uint32_t{0xFFFFFFFFu});
            break;
        case VG_UI8:
            __SetEndValue(pclValeur, n, UINT64_MAX);
            break;
        case VG_I1:
            __SetEndValue(pclValeur, n, int8_t{127});
            break;
        case VG_I2:
            __SetEndValue(pclValeur, n, int16_t{32767});
            break;
        case VG_I4:
            __SetEndValue(pclValeur, n, int32_t{INT32_MAX});
            break;
        case VG_I8:
        case VG_DUREE:
            __SetEndValue(pclValeur, n, int64_t{INT64_MAX});
            break;
        case VG_R4:
            __SetEndValue(pclValeur, n, FLT_MAX);
            break;
        case VG_R8:
            __SetEndValue(pclValeur, n, DBL_MAX);
            break;
        case VG_CY: {
            CMoney stMax;
            SetMonetaireToMax(&stMax);
            __SetEndValue(pclValeur, n, stMax);
            break;
        }
        case VG_DATEW:
        case VG_DATEA:
            __SetEndText(pclValeur, L"30001231", n);
            break;
        case VG_TIMEW:
        case VG_TIMEA:
            __SetEndText(pclValeur, L"235959999", n);
            break;
        case VG_DATETIME:
            __SetEndText(pclValeur, L"30001231000000000", VG_DATETIME);
            break;
        case VG_DECIMAL: {
            IVMDecimal* pi = any_data::piGetDecimal(*pclValeur);
            if (pi) pi->SetMax();
            break;
        }
        default:
            break;
    }
}

// --- Filters ----------------------------------------------------------------------------------------

CNAFilter::CNAFilter(CNAConnectionDescription* pclConnexion) : CNARecherche(pclConnexion) {}

CNAFilter::~CNAFilter() {
    _SetCondition(nullptr);
}

void CNAFilter::_SetCondition(ISQLParserInformation* piCondition) {
    if (piCondition) std::atomic_ref<int32_t>(piCondition->m_nNbReferences).fetch_add(1);
    if (m_piCondition) m_piCondition->Release();
    m_piCondition = piCondition;
}

CNARecherche* CNAFilter::_pclAllocRecherche() {
    return new CNAFilter(m_pclConnexion);
}

CNAFilter* CNAFilter::pclCloneFilter() {
    auto* pcl = new CNAFilter(m_pclConnexion);
    _CopyTo(pcl);
    pcl->m_bAvecInf = m_bAvecInf;
    pcl->m_bAvecSup = m_bAvecSup;
    pcl->m_bInfInclus = m_bInfInclus;
    pcl->m_bSupInclus = m_bSupInclus;
    pcl->m_clInf = m_clInf;
    pcl->m_clSup = m_clSup;
    pcl->_SetCondition(m_piCondition);
    return pcl;
}

CNARecherche* CNAFilter::pclClone() {
    return pclCloneFilter();
}

void CNAFilter::ActivateFilter(int bActif) {
    if (bActif) {
        // Deactivating let go of the active condition; the filter's own condition is its base.
        Activate();
        _SetActive(m_pclBase);
    } else {
        Desactivate();
    }
}

namespace {

// Two bounds are the same bound: both absent, or both present, of one type and equal.
bool __bMemeBorne(int bAvecA, const CAny& clA, int bAvecB, const CAny& clB) {
    if (bAvecA != bAvecB) return false;
    if (!bAvecA) return true;
    return clA.nGetType() == clB.nGetType() && __bEgales(clA, clB);
}

// The same parsed condition: the same parse, or two parses of one text.
bool __bMemeCondition(ISQLParserInformation* piA, ISQLParserInformation* piB) {
    if (piA == piB) return true;
    if (piA == nullptr || piB == nullptr) return false;
    const wchar_t* pszA = piA->pszGetTexteFiltre();
    const wchar_t* pszB = piB->pszGetTexteFiltre();
    return pszA != nullptr && pszB != nullptr && *pszA != 0 && wcscmp(pszA, pszB) == 0;
}

}  // namespace

int CNAFilter::bEqualsFilter(const CNAFilter* pclAutre) const {
    if (pclAutre == this) return 1;
    if (!bEqualsSearch(pclAutre)) return 0;
    return m_bInfInclus == pclAutre->m_bInfInclus && m_bSupInclus == pclAutre->m_bSupInclus &&
                   __bMemeBorne(m_bAvecInf, m_clInf, pclAutre->m_bAvecInf, pclAutre->m_clInf) &&
                   __bMemeBorne(m_bAvecSup, m_clSup, pclAutre->m_bAvecSup, pclAutre->m_clSup) &&
                   __bMemeCondition(m_piCondition, pclAutre->m_piCondition)
               ? 1
               : 0;
}

int CNAFilter::g_bEqualsFilter(const CNAFilter* pclA, const CNAFilter* pclB) {
    if (pclA && pclB) return pclA->bEqualsFilter(pclB);
    return g_bEqualsSearch(pclA, pclB);
}

// --- Kept filters -----------------------------------------------------------------------------------

CNAFilterSave::CNAFilterSave(CNAFilter* pclFiltre) {
    if (pclFiltre) SetFilter(pclFiltre);
}

CNAFilterSave::~CNAFilterSave() {
    if (m_pclFiltre) m_pclFiltre->nRelease();
}

void CNAFilterSave::Copy(CNAFilterSave& clAutre) {
    if (clAutre.m_pclFiltre) clAutre.m_pclFiltre->AddRef();
    if (m_pclFiltre) m_pclFiltre->nRelease();
    m_pclFiltre = clAutre.m_pclFiltre;
    m_bActif = clAutre.m_bActif;
}

int CNARecherche::bEqualsSearch(const CNARecherche* pclAutre) const {
    if (pclAutre == this) return 1;
    if (pclAutre == nullptr) return 0;
    if (m_nEtat != pclAutre->m_nEtat || m_eDirection != pclAutre->m_eDirection ||
        m_dwFlags != pclAutre->m_dwFlags)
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

int CNAFilter::bSetFilter(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclInf,
                          int bInfInclus, const CAny* pclSup, int bSupInclus,
                          ISQLParserInformation* piCondition, int dwFlags, CNAError* pclErreur) {
    _ReleaseConditions();
    sqlval::ExternalAddRef(piItem);
    sqlval::ExternalRelease(m_piItem);
    m_piItem = piItem;
    m_dwFlags = static_cast<uint32_t>(dwFlags);
    // On a descending key the runtime gives its bounds in key order: the first is the larger
    // value. Each inclusion flag belongs to its value and goes along with it.
    if (pclInf && pclSup && piItem && piItem->bGetDescendant(-1)) {
        std::swap(pclInf, pclSup);
        std::swap(bInfInclus, bSupInclus);
    }
    m_bAvecInf = pclInf ? 1 : 0;
    m_bAvecSup = pclSup ? 1 : 0;
    m_bInfInclus = pclInf && bInfInclus ? 1 : 0;
    m_bSupInclus = pclSup && bSupInclus ? 1 : 0;
    m_clInf = pclInf ? *pclInf : CAny();
    m_clSup = pclSup ? *pclSup : CAny();
    _SetCondition(piCondition);
    const unsigned dwInf = static_cast<unsigned>(dwFlags) | 0x44;
    const unsigned dwSup = static_cast<unsigned>(dwFlags) | 0x84;
    CNAExpression* pclBornes = nullptr;
    m_bValeurRefusee = false;
    auto Et = [&](CNAExpression* pclA, CNAExpression* pclB) -> CNAExpression* {
        if (pclA == nullptr) return pclB;
        if (pclB == nullptr) return pclA;
        return pclA->pclAllocExpression(NAOP_AND, pclA, pclB, pclA->dwGetFlags());
    };
    if (dwFlags & FLAG_VALEUR_ENREG) {
        if (pclSup == nullptr) {
            pclBornes = _pclAddExpression(pclRecord, piItem, NAOP_EGAL, nullptr, dwInf, nullptr, pclErreur);
        } else {
            pclBornes = Et(_pclAddExpression(pclRecord, piItem, bInfInclus ? NAOP_SUPEGAL : NAOP_SUP, nullptr,
                                             dwInf, nullptr, pclErreur),
                           _pclAddExpression(pclRecord, piItem, bSupInclus ? NAOP_INFEGAL : NAOP_INF, pclSup,
                                             dwSup, nullptr, pclErreur));
        }
    } else if (pclInf && pclSup && __bEgales(*pclInf, *pclSup)) {
        if (bInfInclus && bSupInclus) {
            pclBornes = _pclAddExpression(pclRecord, piItem, NAOP_EGAL, pclInf, dwInf, nullptr, pclErreur);
        } else {
            // One value with either end left out: nothing lies between the bounds.
            pclBornes = pclAllocExpression();
            if (pclBornes)
                pclBornes->InitExpression(NAOP_FAUX, static_cast<CNAExpression*>(nullptr), nullptr, dwInf);
        }
    } else {
        CNAExpression* pclA = pclInf
                                  ? _pclAddExpression(pclRecord, piItem, bInfInclus ? NAOP_SUPEGAL : NAOP_SUP,
                                                      pclInf, dwInf, nullptr, pclErreur)
                                  : nullptr;
        CNAExpression* pclB = pclSup
                                  ? _pclAddExpression(pclRecord, piItem, bSupInclus ? NAOP_INFEGAL : NAOP_INF,
                                                      pclSup, dwSup, nullptr, pclErreur)
                                  : nullptr;
        pclBornes = Et(pclA, pclB);
    }
    if (m_bValeurRefusee) {
        // A bound its column cannot hold (5000000000 for a 32-bit key): the other bound alone would
        // select more than was asked. The filter fails with the conversion's error, as with one bound.
        if (pclBornes) CInterf::g_Drop(pclBornes);
        return 0;
    }
    if (piCondition) {
        CNAExpression* pclBrut = pclAllocExpression();
        pclBrut->InitExpression(piCondition, 0);
        pclBornes = Et(pclBornes, pclBrut);
    }
    if (pclBornes == nullptr) {
        if (!(pclInf || pclSup || piCondition)) return 1;
        // Bounds on the item's own column that every value lies within (an included lower bound ""
        // of a text, the smallest value of a number's type, the largest marker alone) fold to
        // true: the filter holds and selects every record, writing no condition. Read from the
        // current record, a missing condition is a value that could not be read.
        if (dwFlags & FLAG_VALEUR_ENREG) return 0;
        return sqlval::pclRecordColumn(pclRecord, piItem) != nullptr ? 1 : 0;
    }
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
