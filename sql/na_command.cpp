#include "sql/na_command.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "driver/driver.h"
#include "driver/na_error.h"
#include "sql/na_command_services.h"
#include "statement/convert_variant.h"
#include "sql/sql_parser_info.h"
#include "toolkit/cstring.h"

namespace {

// Source-file number of the command in raise sites.
constexpr int kFichierCommande = 10;

size_t __nLongueur(const wchar_t* psz, int64_t n) {
    if (psz == nullptr) return 0;
    return n < 0 ? wcslen(psz) : static_cast<size_t>(n);
}

bool __bLettreAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool __bMotA(const wchar_t* psz, const wchar_t* pszMot) {
    for (; *pszMot; ++psz, ++pszMot) {
        // The same character needs no case folding: the words sought are mostly written as they
        // stand, and the fold of each character costs a call into the C library.
        if (*psz == *pszMot) continue;
        if (*psz == 0) return false;
        // Two different ASCII characters that are not the same letter in two cases never fold to
        // one character, whatever the locale: no call needed to tell them apart. Letters that are
        // (i and I, for one) still go through the locale's fold.
        const auto a = static_cast<uint32_t>(*psz);
        const auto b = static_cast<uint32_t>(*pszMot);
        if (a < 0x80 && b < 0x80 &&
            !(__bLettreAscii(*psz) && __bLettreAscii(*pszMot) && (a | 0x20) == (b | 0x20)))
            return false;
        if (towupper(*psz) != towupper(*pszMot)) return false;
    }
    return true;
}

}  // namespace

// The formatted text of a command cut where its parameters' literals stand: the host text it was
// written from, the text before the first literal (the host text up to the first parameter) and,
// after each literal, the text up to the next one or to the end (the window included after the
// last). The 8-bit form is kept before the first literal and after the last: the literals and the
// short texts between them are converted in one go. Made by a build, and only when nothing in the
// text but the literals depends on the values (see _KeepPlaceValeur).
struct CNACommand::STPlaceValeur {
    struct STValeur {
        uint64_t nDebut = 0;  // the parameter's position in the host text
        uint64_t nFin = 0;    // where the host text goes on after the value
        // A space, then what follows the literal and the space a build may put after it: the
        // space is written from here when the literal asks for it, in one go with the rest.
        std::wstring sApresW;
    };
    std::wstring sHote;
    std::vector<STValeur> tabValeurs;
    int64_t llLimit = -1;
    int64_t llOffset = -1;
    int32_t nCodePage = 0;
    std::string sAvantA;  // the 8-bit form of the text before the first literal
    std::string sApresA;  // and of the text after the last one
};

// Where a build wrote one parameter: its place in the host text and, in the formatted text, where
// its literal starts and where the host text after it starts (past the space between them).
struct CNACommand::STBorneValeur {
    uint64_t nDebut = 0;
    uint64_t nFin = 0;
    long nLitteral = 0;
    long nApres = 0;
};

// --- Construction ---------------------------------------------------------------------------------

CNACommand::CNACommand(CNAConnectionDescription* pclConnexion) : m_pclConnexion(pclConnexion) {
    sqlcnx::AddRef(m_pclConnexion);
    // The host text and the dump stay wide: parameter positions are wide-character indexes. The
    // formatted text is read in the connection's code page on the way out.
    const int nSortie = _nGetCodePageSortie();
    for (CTStringConcatAW* pcl : {&m_clHote, &m_clSelectAdditionnel, &m_clFormate, &m_clDump}) {
        pcl->m_nCodePageTexte = CTStringConcatAW::CODEPAGE_UNICODE;
        pcl->m_nCodePageSortie = nSortie;
        pcl->m_clA.m_nPas = pcl->m_clW.m_nPas = knPasTexte;
    }
}

CNACommand::~CNACommand() {
    SetSpareParameters(nullptr);
    ResetCommand(0);
    sqlcnx::DeleteNullValues(m_pclNullValues);
    m_pclNullValues = nullptr;
    if (m_pclParserInfo) m_pclParserInfo->nRelease();
    m_pclParserInfo = nullptr;
    sqlcnx::Release(m_pclConnexion);
}

void CNACommand::ResetCommand(int bGardeParametres) {
    for (int i = m_tabDefines.nGetNbElement() - 1; i >= 0; --i) {
        m_tabDefines._Release(m_tabDefines[i]);
        m_tabDefines.Supprime(i, 1);
    }
    ResetFormatedSQLAndBinds();
    m_nReserve = 0;
    m_clHote.Vide();
    if (!bGardeParametres) {
        for (int i = m_tabParametres.nGetNbElement() - 1; i >= 0; --i) {
            m_tabParametres._Release(m_tabParametres[i]);
            m_tabParametres.Supprime(i, 1);
        }
    }
    m_llLimit = -1;
    m_llOffset = -1;
    m_nRowPlaceColumn = -1;
    m_bTellsRefusal = false;
    m_bRowNamedAtItemPrecision = false;
    m_bRefusesTwins = false;
    m_nServerValuesColumn = -1;
    m_vServerValues.clear();
}

eNAQUERYTYPE CNACommand::eConvertTypeQuery(eTYPEREQUETE eType) {
    switch (eType) {
        case TYPEREQUETE_SELECT:
        case TYPEREQUETE_SELECT_2:
            return NAQUERYTYPE_SELECT;
        case TYPEREQUETE_UPDATE:
            return NAQUERYTYPE_UPDATE;
        case TYPEREQUETE_INSERT:
            return NAQUERYTYPE_INSERT;
        case TYPEREQUETE_DELETE:
            return NAQUERYTYPE_DELETE;
        default:
            return NAQUERYTYPE_OTHER;
    }
}

void CNACommand::SetQueryType(eTYPEREQUETE eType) {
    switch (eType) {
        case TYPEREQUETE_CREATE_TABLE:
            m_eQueryType = NAQUERYTYPE_CREATETABLE;
            break;
        case TYPEREQUETE_DROP_TABLE:
            m_eQueryType = NAQUERYTYPE_DROPTABLE;
            break;
        default:
            m_eQueryType = eConvertTypeQuery(eType);
            break;
    }
}

void CNACommand::_SetSQLParserInfo(CSQLParserInfo* pclInfo) {
    // The new one first: it may be the one held.
    if (pclInfo) pclInfo->AddRef();
    if (m_pclParserInfo) m_pclParserInfo->nRelease();
    m_pclParserInfo = pclInfo;
    if (pclInfo == nullptr) return;
    if (!m_bModeCondition) {
        if (m_eQueryType == NAQUERYTYPE_NONE)
            m_eQueryType = eConvertTypeQuery(static_cast<eTYPEREQUETE>(pclInfo->nGetQueryType()));
    } else if (s_bIsQuerySet(pclInfo->pszGetRequete())) {
        m_eQueryType = NAQUERYTYPE_SET;
    }
}

int CNACommand::bIsEmpty() {
    return m_clHote.nGetLongueur() == 0 ? 1 : 0;
}

CNAParameter* CNACommand::pclGetParameterNoRef(int n) const {
    return n >= 0 && n < m_tabParametres.nGetNbElement() ? m_tabParametres[n] : nullptr;
}

CNADefine* CNACommand::pclGetDefineNoRef(int n) const {
    return n >= 0 && n < m_tabDefines.nGetNbElement() ? m_tabDefines[n] : nullptr;
}

CNABind* CNACommand::pclGetBindNoRef(int n) const {
    return n >= 0 && n < m_tabBinds.nGetNbElement() ? m_tabBinds[n] : nullptr;
}

const wchar_t* CNACommand::pszGetOriginalSQL() {
    return m_clHote.pszGetW();
}

const char* CNACommand::pszGetOriginalSQLA() {
    return m_clHote.pszGetA();
}

uint64_t CNACommand::nGetOriginalSQLLength() {
    return static_cast<uint64_t>(m_clHote.nGetLongueur());
}

// --- Appending text ---------------------------------------------------------------------------------

int CNACommand::_bAjouteTexte(const wchar_t* pszTexte, int64_t nLongueur) {
    const size_t n = __nLongueur(pszTexte, nLongueur);
    if (n == 0) return 1;
    m_clHote.Add(pszTexte, static_cast<long>(n));
    if (m_bModeCondition && m_clFormate.nGetLongueur() != 0) m_clFormate.Add(pszTexte, static_cast<long>(n));
    return 1;
}

int CNACommand::bComplete(const wchar_t* pszTexte, int64_t nLongueur) {
    return _bAjouteTexte(pszTexte, nLongueur);
}

int CNACommand::bSetInternalQuery(const wchar_t* pszTexte, int64_t nLongueur) {
    const int b = bComplete(pszTexte, nLongueur);
    m_nModeBindDefine = 3;
    return b;
}

int CNACommand::bCompleteWithNumber(int n) {
    m_clHote.AddNumber(n, 0);
    return 1;
}

int CNACommand::bAddReturning(const wchar_t* pszColonnes) {
    if (!bComplete(L" RETURNING ")) return 0;
    return bComplete(pszColonnes);
}

int CNACommand::bAddRecordLock() {
    const wchar_t* pszVerrou = sqlcnx::pszGetNoLockHint(m_pclConnexion);
    if (pszVerrou != nullptr && *pszVerrou != 0) {
        bComplete(L" ");
        bComplete(pszVerrou);
    }
    return 1;
}

int64_t CNACommand::Insert(uint64_t nPosition, const wchar_t* pszTexte) {
    const size_t n = __nLongueur(pszTexte, -1);
    if (n == 0) return 0;
    m_clHote.Insert(pszTexte, static_cast<long>(n), static_cast<long>(nPosition));
    if (m_bModeCondition && m_clFormate.nGetLongueur() != 0)
        m_clFormate.Insert(pszTexte, static_cast<long>(n), static_cast<long>(nPosition));
    _OffsetParameter(nPosition, static_cast<int64_t>(n));
    return static_cast<int64_t>(n);
}

void CNACommand::Replace(uint64_t nPosition, uint64_t nLongueur, const wchar_t* pszTexte) {
    const size_t n = __nLongueur(pszTexte, -1);
    m_clHote.Remplace(static_cast<long>(nPosition), static_cast<long>(nLongueur), pszTexte,
                      static_cast<long>(n));
}

void CNACommand::_OffsetParameter(uint64_t nPosition, int64_t nDelta) {
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i) {
        CNAParameter* pcl = m_tabParametres[i];
        if (pcl->nGetPosition() >= nPosition)
            pcl->SetPosition(static_cast<uint64_t>(static_cast<int64_t>(pcl->nGetPosition()) + nDelta));
    }
}

void CNACommand::Tronque(uint64_t nPosition, int nNbParametres) {
    if (nPosition < static_cast<uint64_t>(m_clHote.nGetLongueur()))
        m_clHote.Tronque(static_cast<long>(nPosition));
    if (nNbParametres < 0) {
        for (int i = m_tabParametres.nGetNbElement() - 1; i >= 0; --i) {
            if (m_tabParametres[i]->nGetPosition() < nPosition) break;
            m_tabParametres._Release(m_tabParametres[i]);
            m_tabParametres.Supprime(i, 1);
        }
    } else {
        for (int i = m_tabParametres.nGetNbElement() - 1; i >= nNbParametres; --i) {
            m_tabParametres._Release(m_tabParametres[i]);
            m_tabParametres.Supprime(i, 1);
        }
    }
}

int CNACommand::bAddParameter(CNAParameter* pclParametre) {
    if (pclParametre == nullptr) return 0;
    m_tabParametres._AddRef(pclParametre);
    m_tabParametres.Ajoute(&pclParametre);
    return 1;
}

int CNACommand::bAdd(CNACommand* pclAutre, eADDMMODE eMode) {
    if (pclAutre == nullptr || pclAutre == this) return 0;
    if (pclAutre->m_bRowNamedAtItemPrecision) m_bRowNamedAtItemPrecision = true;
    const uint64_t nDecalage = nGetOriginalSQLLength();
    bComplete(pclAutre->pszGetOriginalSQL());
    int bOk = 1;
    for (int i = 0; i < pclAutre->m_tabParametres.nGetNbElement(); ++i) {
        CNAParameter* pclParametre = pclAutre->m_tabParametres[i];
        if (eMode == ADDMODE_CLONE) {
            CNAParameter* pclCopie = pclParametre->pclGetClone();
            if (pclCopie == nullptr) {
                bOk = 0;
                break;
            }
            pclCopie->SetPosition(pclCopie->nGetPosition() + nDecalage);
            bAddParameter(pclCopie);
        } else {
            // The same object now belongs to this command's text.
            pclParametre->SetPosition(pclParametre->nGetPosition() + nDecalage);
            bAddParameter(pclParametre);
        }
    }
    for (int i = 0; i < pclAutre->m_tabDefines.nGetNbElement(); ++i) {
        CNADefine* pcl = pclAutre->m_tabDefines[i];
        m_tabDefines._AddRef(pcl);
        m_tabDefines.Ajoute(&pcl);
    }
    for (int i = 0; i < pclAutre->m_tabBinds.nGetNbElement(); ++i) {
        CNABind* pcl = pclAutre->m_tabBinds[i];
        m_tabBinds._AddRef(pcl);
        m_tabBinds.Ajoute(&pcl);
    }
    return bOk;
}

// --- Output columns -------------------------------------------------------------------------------

int CNACommand::_bAddColumnInSelect(const wchar_t* pszTexte) {
    if (m_tabDefines.nGetNbElement() > 0) bComplete(L",");
    return bComplete(pszTexte);
}

void CNACommand::AddDefine(CNAColumn* pclColonne) {
    CNADefine* pcl = new CNADefine(pclColonne);
    m_tabDefines._AddRef(pcl);
    m_tabDefines.Ajoute(&pcl);
}

void CNACommand::AddDefine(CNADefine* pclDefine) {
    m_tabDefines._AddRef(pclDefine);
    m_tabDefines.Ajoute(&pclDefine);
}

void CNACommand::AddDefine(const wchar_t* pszNom, CNAConvertVariant* pclValeur) {
    CNADefine* pcl = new CNADefine(pszNom, pclValeur);
    m_tabDefines._AddRef(pcl);
    m_tabDefines.Ajoute(&pcl);
}

int CNACommand::bAddSelectAdditionnalColumn(const wchar_t* pszTexte, CNAConvertVariant* pclValeur) {
    if (!_bAddColumnInSelect(pszTexte)) return 0;
    AddDefine(pszTexte, pclValeur);
    return 1;
}

int CNACommand::bAddSelectAdditionnalColumn(const wchar_t* pszTexte, uint16_t wTypeHote,
                                            CNAError* pclErreur) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    CNAConvertVariant* pclValeur =
        pclDriver ? pclDriver->pclGetNewVariant_NV_Any(pclErreur, m_pclConnexion, nullptr, wTypeHote)
                  : nullptr;
    if (pclValeur == nullptr) return 0;
    // The define takes its own reference: the variant goes when adding fails.
    pclValeur->AddRef();
    const int bOk = bAddSelectAdditionnalColumn(pszTexte, pclValeur);
    pclValeur->nRelease();
    return bOk;
}

int CNACommand::bAddSelectAdditionalColumnInQueryFormat(const wchar_t* pszTexte,
                                                        CNAConvertVariant* pclValeur) {
    if (m_clSelectAdditionnel.nGetLongueur() != 0) m_clSelectAdditionnel.Add(L",", 1);
    m_clSelectAdditionnel.Add(pszTexte, static_cast<long>(__nLongueur(pszTexte, -1)));
    AddDefine(pszTexte, pclValeur);
    return 1;
}

unsigned CNACommand::_nAddBind(CNAParameter* pclParametre) {
    const auto nNumero = static_cast<unsigned>(m_tabBinds.nGetNbElement() + 1);
    CNABind* pcl = new CNABind(nNumero, pclParametre);
    m_tabBinds._AddRef(pcl);
    m_tabBinds.Ajoute(&pcl);
    return nNumero;
}

// --- Formatted text ---------------------------------------------------------------------------------

void CNACommand::_CompleteFormatedSQL(const wchar_t* pszTexte, int64_t nLongueur) {
    const size_t n = __nLongueur(pszTexte, nLongueur);
    if (n) m_clFormate.Add(pszTexte, static_cast<long>(n));
}

void CNACommand::ResetFormatedSQLAndBinds() {
    m_clFormate.Vide();
    m_bValeurSeule = false;
    for (int i = m_tabBinds.nGetNbElement() - 1; i >= 0; --i) {
        m_tabBinds._Release(m_tabBinds[i]);
        m_tabBinds.Supprime(i, 1);
    }
}

bool CNACommand::_bSpaceBetween(const wchar_t* pszHote, uint64_t k) {
    const long n = m_clFormate.nGetLongueur();
    if (n == 0) return false;
    // Asked after each value of every text written: a wide text is read where it stands.
    const wchar_t cDernier =
        m_clFormate.bModeUnicode() ? m_clFormate.m_clW.m_pData[n - 1] : m_clFormate.cGetCharW(n - 1);
    return !s_bEspace(cDernier) && pszHote[k] != L' ';
}

void CNACommand::_AddSpaceBetween(const wchar_t* pszHote, uint64_t k) {
    if (_bSpaceBetween(pszHote, k)) m_clFormate.Add(L" ", 1);
}

int CNACommand::_bBuildFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    // The host text as it stands: parameter writers only read it and add to the formatted text,
    // which is another buffer.
    const wchar_t* pszT = m_clHote.pszGetW();
    const uint64_t N = wcslen(pszT);
    uint64_t k = 0;
    int bOk = 1;
    m_pstPlace.reset();
    const int64_t llLimit = m_llLimit;
    const int64_t llOffset = m_llOffset;
    // The places are noted only for a command that keeps them.
    std::vector<STBorneValeur> tabBornes;
    if (m_bGardePlaceValeur) tabBornes.reserve(static_cast<size_t>(m_tabParametres.nGetNbElement()));
    // A failed build must leave nothing behind: a later request would otherwise hand out the
    // partial text (a WHERE cut after its operator) as if it had been built.
    const int nBindsAvant = m_tabBinds.nGetNbElement();
    auto Abandonne = [&] {
        m_clFormate.Vide();
        for (int i = m_tabBinds.nGetNbElement() - 1; i >= nBindsAvant; --i) {
            m_tabBinds._Release(m_tabBinds[i]);
            m_tabBinds.Supprime(i, 1);
        }
        return 0;
    };
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i) {
        CNAParameter* pclParametre = m_tabParametres[i];
        uint64_t p = pclParametre->nGetPosition();
        if (p > N) p = N;
        if (p < k) p = k;
        if (k < N) _AddSpaceBetween(pszT, k);
        if (!tabBornes.empty()) tabBornes.back().nApres = m_clFormate.nGetLongueur();
        _CompleteFormatedSQL(pszT + k, static_cast<int64_t>(p - k));
        STBorneValeur stBorne;
        stBorne.nDebut = p;
        stBorne.nLitteral = m_clFormate.nGetLongueur();
        bOk = _bAddParameterFormated(pclParametre, eConv, &p, pclErreur);
        if (p > N) p = N;
        k = p < k ? k : p;
        if (!bOk) return Abandonne();
        stBorne.nFin = k;
        if (m_bGardePlaceValeur) tabBornes.push_back(stBorne);
    }
    if (k < N) _AddSpaceBetween(pszT, k);
    if (!tabBornes.empty()) tabBornes.back().nApres = m_clFormate.nGetLongueur();
    if (k < N) _CompleteFormatedSQL(pszT + k, static_cast<int64_t>(N - k));
    _RemplaceTopParLimit();
    if (!tabBornes.empty() && tabBornes.size() == static_cast<size_t>(m_tabParametres.nGetNbElement()))
        _KeepPlaceValeur(eConv, tabBornes, llLimit, llOffset);
    return bOk;
}

void CNACommand::_KeepPlaceValeur(ePARAMTYPECONV eConv, const std::vector<STBorneValeur>& tabBornes,
                                  int64_t llLimit, int64_t llOffset) {
    // The text the execution asks for, all in literals, from a wide host text whose length is the
    // builder's own (no terminator within it), in a code page fixed for the command.
    const auto N = static_cast<uint64_t>(m_clHote.nGetLongueur());
    const wchar_t* pszT = m_clHote.pszGetW();
    if (eConv != PARAMTYPECONV_EXECUTION || m_bModeCondition || m_tabBinds.nGetNbElement() != 0 ||
        !m_clHote.bModeUnicode() || !m_clFormate.bModeUnicode() || m_clFormate.m_nCodePageSortie == -1 ||
        wcslen(pszT) != N || m_llLimit != llLimit || m_llOffset != llOffset || tabBornes.empty() ||
        tabBornes.front().nDebut < 6 ||
        tabBornes.front().nLitteral != static_cast<long>(tabBornes.front().nDebut))
        return;
    // Each value where its parameter stands (none pushed on by the one before), its literal written
    // there and nothing else.
    const long nTotal = m_clFormate.nGetLongueur();
    for (size_t i = 0; i < tabBornes.size(); ++i) {
        const STBorneValeur& st = tabBornes[i];
        const CNAParameter* pclParametre = m_tabParametres[static_cast<int>(i)];
        if ((pclParametre->dwGetFlags() & (CNAParameter::FLAG_FICHIER | CNAParameter::FLAG_LIKE)) != 0 ||
            pclParametre->nGetPosition() != st.nDebut || st.nFin < st.nDebut || st.nFin > N ||
            st.nApres < st.nLitteral || st.nApres > nTotal ||
            (i > 0 && (st.nDebut < tabBornes[i - 1].nFin || st.nLitteral < tabBornes[i - 1].nApres)))
            return;
    }
    const uint64_t nDebut = tabBornes.front().nDebut;
    const uint64_t nFin = tabBornes.back().nFin;
    // Whether it reads SELECT and whether a TOP follows are decided before the first value; whether
    // it already ends in LIMIT 0, after the last: at least nine characters after it, separators at
    // the end left out (see s_bRequeteTerminePar). Any other text takes no window.
    // The text before the value is the host text's own (read there: a TOP the build cut is gone
    // from the formatted text).
    if (__bMotA(pszT, L"SELECT")) {
        uint64_t i = 6;
        while (i < nDebut && s_bEspace(pszT[i])) ++i;
        if (i + 3 > nDebut || __bMotA(pszT + i, L"TOP")) return;
        uint64_t nFinTexte = N;
        while (nFinTexte > nFin && s_bSeparateur(pszT[nFinTexte - 1])) --nFinTexte;
        if (nFinTexte - nFin < 9) return;
    }
    const wchar_t* pszF = m_clFormate.pszGetW();
    auto pst = std::make_unique<STPlaceValeur>();
    pst->tabValeurs.resize(tabBornes.size());
    for (size_t i = 0; i < tabBornes.size(); ++i) {
        const STBorneValeur& st = tabBornes[i];
        const long nSuivant = i + 1 < tabBornes.size() ? tabBornes[i + 1].nLitteral : nTotal;
        STPlaceValeur::STValeur& stValeur = pst->tabValeurs[i];
        stValeur.sApresW.assign(1, L' ');
        stValeur.sApresW.append(pszF + st.nApres, static_cast<size_t>(nSuivant - st.nApres));
        stValeur.nDebut = st.nDebut;
        stValeur.nFin = st.nFin;
    }
    const long nApres = tabBornes.back().nApres;
    const auto nCodePage = static_cast<unsigned>(m_clFormate.m_nCodePageSortie);
    CXYStringConcat<char> clA(knPasTexte);
    if (!clA.AddWide(pszF, static_cast<intptr_t>(nDebut), nCodePage)) return;
    pst->sAvantA.assign(clA.m_pData, static_cast<size_t>(clA.m_nLongueur));
    clA.Vide();
    if (!clA.AddWide(pszF + nApres, nTotal - nApres, nCodePage)) return;
    pst->sApresA.assign(clA.m_pData, static_cast<size_t>(clA.m_nLongueur));
    clA.Vide();
    if (!clA.AddWide(pszF + nDebut, nApres - static_cast<long>(nDebut), nCodePage)) return;
    // The pieces converted one by one give the whole text's conversion, byte for byte.
    const char* pszA = m_clFormate.pszGetA();
    const auto nA = static_cast<size_t>(m_clFormate.m_clA.m_nLongueur);
    const auto nLitterauxA = static_cast<size_t>(clA.m_nLongueur);
    if (nA != pst->sAvantA.size() + nLitterauxA + pst->sApresA.size() ||
        pst->sAvantA.compare(0, std::string::npos, pszA, pst->sAvantA.size()) != 0 ||
        (nLitterauxA != 0 && std::memcmp(pszA + pst->sAvantA.size(), clA.m_pData, nLitterauxA) != 0) ||
        pst->sApresA.compare(0, std::string::npos, pszA + pst->sAvantA.size() + nLitterauxA,
                             pst->sApresA.size()) != 0)
        return;
    pst->sHote.assign(pszT, static_cast<size_t>(N));
    pst->llLimit = llLimit;
    pst->llOffset = llOffset;
    pst->nCodePage = m_clFormate.m_nCodePageSortie;
    m_pstPlace = std::move(pst);
}

void CNACommand::ResetFormatedValue() {
    // The text is written again on the next request, once the window is set.
    if (m_pstPlace != nullptr &&
        m_clFormate.nGetLongueur() > static_cast<long>(m_pstPlace->tabValeurs.front().nDebut)) {
        m_bValeurSeule = true;
        return;
    }
    m_clFormate.Vide();
}

void CNACommand::ForgetValuePlace() {
    // A text waiting for its values is built anew at the next request, the place being gone.
    m_bGardePlaceValeur = false;
    m_pstPlace.reset();
}

int CNACommand::_nRewriteValue(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    // Nothing the text was written from changed but the parameters' values: the same host text,
    // the parameters at the same places, no bind, the same window and code page.
    const STPlaceValeur* pst = m_pstPlace.get();
    if (pst == nullptr || eConv != PARAMTYPECONV_EXECUTION || m_bModeCondition ||
        static_cast<size_t>(m_tabParametres.nGetNbElement()) != pst->tabValeurs.size() ||
        m_tabBinds.nGetNbElement() != 0 || m_llLimit != pst->llLimit || m_llOffset != pst->llOffset ||
        m_clFormate.m_nCodePageSortie != pst->nCodePage || !m_clFormate.bModeUnicode() ||
        !m_clHote.bModeUnicode() || static_cast<size_t>(m_clHote.nGetLongueur()) != pst->sHote.size() ||
        m_clFormate.nGetLongueur() <= static_cast<long>(pst->tabValeurs.front().nDebut))
        return -1;
    for (size_t i = 0; i < pst->tabValeurs.size(); ++i) {
        const CNAParameter* pclParametre = m_tabParametres[static_cast<int>(i)];
        if (pclParametre->nGetPosition() != pst->tabValeurs[i].nDebut ||
            (pclParametre->dwGetFlags() & (CNAParameter::FLAG_FICHIER | CNAParameter::FLAG_LIKE)) != 0)
            return -1;
    }
    const wchar_t* pszT = m_clHote.pszGetW();
    if (std::wmemcmp(pszT, pst->sHote.data(), pst->sHote.size()) != 0) return -1;
    const auto N = static_cast<uint64_t>(pst->sHote.size());
    // The text up to the first value stays; each literal, the space after it and the host text up
    // to the next follow.
    const auto nDebut = static_cast<long>(pst->tabValeurs.front().nDebut);
    m_clFormate.Tronque(nDebut);
    long nApres = nDebut;
    for (size_t i = 0; i < pst->tabValeurs.size(); ++i) {
        const STPlaceValeur::STValeur& st = pst->tabValeurs[i];
        uint64_t p = st.nDebut;
        if (!_bAddParameterFormated(m_tabParametres[static_cast<int>(i)], eConv, &p, pclErreur)) {
            ResetFormatedSQLAndBinds();
            return 0;
        }
        if (p > N) p = N;
        if (p < st.nDebut) p = st.nDebut;
        if (p != st.nFin || m_tabBinds.nGetNbElement() != 0) {
            ResetFormatedSQLAndBinds();
            return -1;
        }
        // The space a build puts between the literal and the host text, written with the rest.
        nApres = m_clFormate.nGetLongueur();
        const bool bEspace = st.nFin < N && _bSpaceBetween(pszT, st.nFin);
        const size_t nSaute = bEspace ? 0 : 1;
        nApres += bEspace ? 1 : 0;
        if (!m_clFormate.Add(st.sApresW.data() + nSaute, static_cast<long>(st.sApresW.size() - nSaute))) {
            ResetFormatedSQLAndBinds();
            return -1;
        }
    }
    // The 8-bit form last: each wide addition empties it. Between the kept ends, the literals and
    // the texts between them, up to the space after the last one.
    CXYStringConcat<char>& clA = m_clFormate.m_clA;
    clA.Vide();
    if (!clA.AddAnsi(pst->sAvantA.data(), static_cast<intptr_t>(pst->sAvantA.size()), 0) ||
        !clA.AddWide(m_clFormate.m_clW.m_pData + nDebut, nApres - nDebut,
                     static_cast<unsigned>(pst->nCodePage)) ||
        !clA.AddAnsi(pst->sApresA.data(), static_cast<intptr_t>(pst->sApresA.size()), 0)) {
        ResetFormatedSQLAndBinds();
        return -1;
    }
    return 1;
}

void CNACommand::_RemplaceTopParLimit() {
    if (m_bModeCondition) return;
    const wchar_t* psz = m_clFormate.pszGetW();
    if (!__bMotA(psz, L"SELECT")) return;
    int64_t nCompte = m_llLimit;
    // The scan for a TOP stops at the first character that is neither a space nor a digit, a
    // terminator within the text included: the builder's own length bounds it as well.
    const auto nLongueur = static_cast<size_t>(m_clFormate.nGetLongueur());
    bool bTop = false;
    if (nLongueur > 11) {
        size_t i = 6;
        while (i < nLongueur && s_bEspace(psz[i])) ++i;
        if (__bMotA(psz + i, L"TOP")) {
            const size_t nDebutTop = i;
            i += 3;
            while (i < nLongueur && s_bEspace(psz[i])) ++i;
            if (i < nLongueur && psz[i] >= L'0' && psz[i] <= L'9') {
                int64_t n = 0;
                while (i < nLongueur && psz[i] >= L'0' && psz[i] <= L'9') {
                    const int nChiffre = psz[i] - L'0';
                    // A count beyond 64 bits asks for every row: it stays at the largest count.
                    n = n > (INT64_MAX - nChiffre) / 10 ? INT64_MAX : n * 10 + nChiffre;
                    ++i;
                }
                m_clFormate.Coupe(static_cast<long>(nDebutTop), static_cast<long>(i - nDebutTop));
                m_llLimit = -1;
                nCompte = n;
                bTop = true;
            }
        }
    }
    if (!bTop && nCompte < 0) return;
    if (nCompte <= 0) return;
    if (s_bRequeteTerminePar(m_clFormate.pszGetW(), L"LIMIT 0")) return;
    m_clFormate.Add(L" LIMIT ", 7);
    m_clFormate.AddNumber(nCompte, 0);
    if (m_llOffset > 0) {
        m_clFormate.Add(L" OFFSET ", 8);
        m_clFormate.AddNumber(m_llOffset, 0);
    }
}

CTStringConcatAW* CNACommand::pclGetFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    if (m_bValeurSeule) {
        m_bValeurSeule = false;
        const int n = _nRewriteValue(eConv, pclErreur);
        if (n == 0) return nullptr;
        if (n < 0) m_clFormate.Vide();
    }
    if (m_clFormate.nGetLongueur() == 0 && !_bBuildFormatedSQL(eConv, pclErreur)) return nullptr;
    return &m_clFormate;
}

const wchar_t* CNACommand::pszGetFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    CTStringConcatAW* pcl = pclGetFormatedSQL(eConv, pclErreur);
    return pcl ? pcl->pszGetW() : nullptr;
}

const wchar_t* CNACommand::pszGetFormatedSQLW(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    return pszGetFormatedSQL(eConv, pclErreur);
}

const char* CNACommand::pszGetFormatedSQLA(ePARAMTYPECONV eConv, CNAError* pclErreur) {
    CTStringConcatAW* pcl = pclGetFormatedSQL(eConv, pclErreur);
    return pcl ? pcl->pszGetA() : nullptr;
}

// --- Marks of host variables ------------------------------------------------------------------------

void CNACommand::_GetMotifVariableDebut(wchar_t* pszMotif, size_t nTaille) {
    STR_nCopy(pszMotif, nTaille, L"{", -1);
}

void CNACommand::_GetMotifVariableFin(wchar_t* pszMotif, size_t nTaille) {
    STR_nCopy(pszMotif, nTaille, L"}", -1);
}

// --- Static text scanners ---------------------------------------------------------------------------

bool CNACommand::s_bEspace(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}

bool CNACommand::s_bSeparateur(wchar_t c) {
    if (s_bEspace(c)) return true;
    switch (c) {
        case L'!':
        case L'%':
        case L'(':
        case L')':
        case L'*':
        case L'+':
        case L',':
        case L'-':
        case L'/':
        case L'=':
            return true;
        default:
            return false;
    }
}

int64_t CNACommand::s_nGetPosSuiteRequete(const wchar_t* pszTexte, const wchar_t* pszMot) {
    if (pszTexte == nullptr || pszMot == nullptr) return -1;
    int64_t i = 0;
    while (s_bEspace(pszTexte[i])) ++i;
    return __bMotA(pszTexte + i, pszMot) ? i : -1;
}

bool CNACommand::s_bSuiteRequeteCommencePar(const wchar_t* pszTexte, const wchar_t* pszMot) {
    return s_nGetPosSuiteRequete(pszTexte, pszMot) != -1;
}

bool CNACommand::s_bSuiteRequeteCommenceParMot(const wchar_t* pszTexte, const wchar_t* pszMot) {
    const int64_t i = s_nGetPosSuiteRequete(pszTexte, pszMot);
    if (i < 0) return false;
    const wchar_t c = pszTexte[static_cast<size_t>(i) + wcslen(pszMot)];
    return c == 0 || s_bSeparateur(c);
}

bool CNACommand::s_bRequeteTerminePar(const wchar_t* pszTexte, const wchar_t* pszMot) {
    if (pszTexte == nullptr || pszMot == nullptr) return false;
    size_t n = wcslen(pszTexte);
    const size_t nMot = wcslen(pszMot);
    while (n > 0 && s_bSeparateur(pszTexte[n - 1])) --n;
    if (nMot == 0 || n < nMot + 2) return false;
    const size_t nDebut = n - nMot;
    if (!__bMotA(pszTexte + nDebut, pszMot)) return false;
    return s_bSeparateur(pszTexte[nDebut - 1]);
}

bool CNACommand::s_bIsQuerySet(const wchar_t* pszTexte) {
    if (pszTexte == nullptr) return false;
    size_t i = 0;
    while (s_bEspace(pszTexte[i])) ++i;
    if (!__bMotA(pszTexte + i, L"SET")) return false;
    i += 3;
    while (s_bEspace(pszTexte[i])) ++i;
    // The name, ended by white space or "=".
    while (pszTexte[i] != 0 && !s_bEspace(pszTexte[i]) && pszTexte[i] != L'=') ++i;
    while (s_bEspace(pszTexte[i])) ++i;
    if (pszTexte[i] == L'=') ++i;
    while (s_bEspace(pszTexte[i])) ++i;
    // At most one further run without white space, reaching the end.
    while (pszTexte[i] != 0 && !s_bEspace(pszTexte[i])) ++i;
    return pszTexte[i] == 0;
}

bool CNACommand::s_bGetItemNameAndPos(CTString* pclNom, int64_t* pnDebut, int64_t* pnFin,
                                      const wchar_t* pszTexte, int64_t nDepuis) {
    *pnDebut = -1;
    *pnFin = -1;
    if (pclNom) pclNom->Vide();
    if (pszTexte == nullptr || nDepuis < 0) return false;
    const auto nLongueur = static_cast<int64_t>(wcslen(pszTexte));
    int64_t i = nDepuis;
    while (i < nLongueur && s_bSeparateur(pszTexte[i])) ++i;
    if (i >= nLongueur) return false;
    int64_t nDebut = i;
    int64_t nFin;
    if (pszTexte[i] == L'[' || pszTexte[i] == L'"') {
        const wchar_t cFin = pszTexte[i] == L'[' ? L']' : L'"';
        nDebut = ++i;
        while (i < nLongueur && pszTexte[i] != cFin) ++i;
        nFin = i - 1;
    } else {
        while (i < nLongueur && !s_bSeparateur(pszTexte[i])) ++i;
        nFin = i - 1;
    }
    if (nFin < nDebut) return false;
    *pnDebut = nDebut;
    *pnFin = nFin;
    if (pclNom) pclNom->Set(pszTexte + nDebut, static_cast<unsigned long>(nFin - nDebut + 1));
    return true;
}

int64_t CNACommand::s_nGetClauseStart(CNAConnectionDescription* pclConnexion, const wchar_t* pszTexte,
                                      const wchar_t* pszMot, int64_t nDepuis) {
    if (pszTexte == nullptr || *pszTexte == 0 || pszMot == nullptr || *pszMot == 0) return -1;
    CTString clTexte(pszTexte);
    clTexte.Majuscule();
    CTString clMot(pszMot);
    clMot.Majuscule();
    CTString clOuvrant;
    CTString clFermant;
    sqlcnx::GetIdentifierQuotes(pclConnexion, &clOuvrant, &clFermant);
    clOuvrant.Majuscule();
    clFermant.Majuscule();
    const wchar_t* psz = clTexte.pszGet();
    const auto nLongueur = static_cast<int64_t>(wcslen(psz));
    const wchar_t* pszM = clMot.pszGet();
    const auto nMot = static_cast<int64_t>(wcslen(pszM));
    const wchar_t* pszOuvrant = clOuvrant.pszGet();
    const auto nOuvrant = static_cast<int64_t>(wcslen(pszOuvrant));
    const wchar_t* pszFermant = clFermant.pszGet();
    const auto nFermant = static_cast<int64_t>(wcslen(pszFermant));
    if (nDepuis == -1) nDepuis = nLongueur - 1;
    if (nDepuis <= 0) return -1;
    if (nDepuis >= nLongueur) nDepuis = nLongueur - 1;
    auto bA = [&](int64_t i, const wchar_t* p, int64_t n) {
        return n > 0 && i + n <= nLongueur && wcsncmp(psz + i, p, static_cast<size_t>(n)) == 0;
    };
    auto bSepApres = [&](int64_t i) { return i >= nLongueur || s_bSeparateur(psz[i]); };
    bool bLitteral = false;
    bool bIdentifiant = false;
    for (int64_t i = nDepuis; i >= 1; --i) {
        if (bIdentifiant) {
            if (bA(i, pszOuvrant, nOuvrant) && s_bSeparateur(psz[i - 1])) bIdentifiant = false;
            continue;
        }
        if (bLitteral) {
            if (psz[i] == L'\'') {
                if (psz[i - 1] == L'\\' || psz[i - 1] == L'\'')
                    --i;
                else
                    bLitteral = false;
            }
            continue;
        }
        if (psz[i] == L'\'') {
            bLitteral = true;
        } else if (bA(i, pszFermant, nFermant) && bSepApres(i + nFermant)) {
            bIdentifiant = true;
        } else if (bA(i, pszM, nMot) && s_bSeparateur(psz[i - 1]) && i + nMot < nLongueur &&
                   s_bSeparateur(psz[i + nMot])) {
            return i;
        }
    }
    return -1;
}

bool CNACommand::s_bQueryResultsetLimited(CNAConnectionDescription* pclConnexion, const wchar_t* pszTexte) {
    if (pszTexte == nullptr || !__bMotA(pszTexte, L"SELECT")) return false;
    if (s_nGetClauseStart(pclConnexion, pszTexte, L"LIMIT", -1) != -1) return true;
    const size_t n = wcslen(pszTexte);
    if (n <= 11) return false;
    size_t i = 6;
    while (i < n && s_bEspace(pszTexte[i])) ++i;
    return __bMotA(pszTexte + i, L"TOP") && s_bEspace(pszTexte[i + 3]);
}

// --- Errors -----------------------------------------------------------------------------------------

namespace sqlcmd {
void RaiseError(CNAError* pclErreur, int nSite, CNAConnectionDescription* pclConnexion, unsigned nCode,
                const wchar_t* pszInsert) {
    if (pszInsert)
        CNAError::g_AddErrorIE(pclErreur, NA_ERRORTYPE_GENERIC, kFichierCommande, nSite, pclConnexion,
                               nullptr, nullptr, nCode, pszInsert);
    else
        CNAError::g_AddErrorIE(pclErreur, NA_ERRORTYPE_GENERIC, kFichierCommande, nSite, pclConnexion,
                               nullptr, nullptr, nCode);
}
}  // namespace sqlcmd

// --- Connection answers -----------------------------------------------------------------------------

int CNACommand::_nGetCodePageTexte() const {
    return CTStringConcatAW::CODEPAGE_UNICODE;
}

int CNACommand::_nGetCodePageSortie() const {
    return sqlcnx::nGetCodePageSortie(m_pclConnexion);
}

bool CNACommand::_bEscapeStringForm() const {
    return sqlcnx::bEscapeStringForm(m_pclConnexion);
}

void CNACommand::_GetIdentifierQuotes(CTString* pclOuvrant, CTString* pclFermant) {
    sqlcnx::GetIdentifierQuotes(m_pclConnexion, pclOuvrant, pclFermant);
}

int CNACommand::_bFormatItemName(const wchar_t* pszNom, CTString* pclOut, CNAError* pclErreur) {
    return sqlcnx::bFormatItemName(m_pclConnexion, pclErreur, pszNom, pclOut);
}

int CNACommand::_bFormatTableName(const wchar_t* pszNom, CTString* pclOut, CNAError* pclErreur) {
    return sqlcnx::bFormatTableName(m_pclConnexion, pclErreur, pszNom, pclOut);
}

int CNACommand::_bConvertValueToString(CTStringConcatAW* pclOut, const CAny* pclValeur,
                                       eNA_ITEMTYPE eTypeBase, eNA_ITEMTYPE eTypeHote, CNAError* pclErreur) {
    return sqlcnx::bConvertValueToString(m_pclConnexion, pclErreur, pclOut, pclValeur, eTypeBase, eTypeHote);
}

// --- Null-value record ------------------------------------------------------------------------------

int CNACommand::bColumnValuesNullSelected(CNAColumn* pclColonne) {
    return sqlcnx::bNullSelected(m_pclNullValues, pclColonne);
}

int CNACommand::bCopyColumnValuesNullSelected(CColumnNullValueExcluded* pclSource, CNAError*) {
    return sqlcnx::bCopyNullValues(&m_pclNullValues, pclSource);
}

int CNACommand::bCombineColumnValuesNullSelected(eNAOperator eOperateur, CColumnNullValueExcluded* pclSource,
                                                 CNAError*) {
    if (m_pclNullValues == nullptr && pclSource == nullptr) return 1;
    return sqlcnx::bCombineNullValues(&m_pclNullValues, eOperateur, pclSource);
}

// --- Dump ---------------------------------------------------------------------------------------------

const wchar_t* CNACommand::pszGetCommandDump() {
    if (m_clDump.pszGetW()[0] != 0) return m_clDump.pszGetW();
    // The captions are the driver's; a command used on its own writes its dump without them.
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    if (pclDriver) pclDriver->InitQueryDumpRessources();
    auto Libelle = [&](int n) { return pclDriver ? pclDriver->pszGetLabel(n) : L""; };
    CTString cl;
    cl.Set(Libelle(1));
    cl.Add(pszGetOriginalSQL());
    cl.Add(L"\r\n");
    cl.Add(Libelle(2));
    cl.Add(L"=");
    cl.AddI4(nGetParameterNbr());
    cl.Add(L"\r\n");
    for (int i = 0; i < nGetParameterNbr(); ++i) {
        CNAParameter* pclParametre = m_tabParametres[i];
        cl.Add(Libelle(3));
        cl.AddI4(i + 1);
        cl.Add(L" :\t");
        CNAConvertVariant* pclValeur = pclParametre->pclGetValueNoRef();
        if ((pclParametre->dwGetFlags() & CNAParameter::FLAG_CURSEUR) || pclValeur == nullptr) {
            cl.Add(L" = <cursor parameter>\r\n");
            continue;
        }
        CAny clValeur;
        const bool bValeur = pclValeur->bGetValue(&clValeur) != 0;
        const uint16_t wType = clValeur.nGetType();
        cl.AddI4(wType);
        cl.Add(L" = <");
        CXYString<wchar_t> clTexte;
        if (wType == VG_BUFFER) {
            cl.Add(L"Buffer, size = ");
            cl.AddI4(static_cast<int32_t>(pclValeur->nGetSize()));
        } else if (bValeur && clValeur.bEstNull()) {
            cl.Add(L"NULL");
        } else if (bValeur && VG_bSucces(clValeur.__nFillString(clTexte, nullptr))) {
            cl.Add(clTexte.pszGet());
        } else {
            cl.Add(Libelle(7));
        }
        cl.Add(L">\r\n");
    }
    m_clDump.Vide();
    m_clDump.Add(cl);
    return m_clDump.pszGetW();
}
