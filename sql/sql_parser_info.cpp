/*
 * Holds one parse result of a query and answers questions on it: tables, output columns, grouping,
 * ordering, key columns, aliases and physical names. Set does the loading: it empties what was
 * held, walks the select's lists into arrays, notes aggregates and columns without a source, and
 * picks the column that best orders or identifies the rows. Later calls read those arrays, so they
 * depend on the last Set. The enumerations keep their cursors in the object, one per list, hence
 * two walks of the same list disturb each other. Calls that may fail inside the runtime go through
 * bAppelRuntime and then answer null.
 */
#include "sql/sql_parser_info.h"

#include <atomic>
#include <cwchar>

#include "sql/na_command.h"
#include "sql/sql_parser_items.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/runtime_call.h"

// --- Counting the runtime's objects -----------------------------------------------------------------

void CRefCountTraits<IInfoRubrique>::AddRef(IInfoRubrique* pi) {
    // The counter is raised in place on the runtime's object, atomically; Release below gives the
    // reference back through the object's own method.
    if (pi) std::atomic_ref<int32_t>(pi->m_nNbReferences).fetch_add(1);
}

void CRefCountTraits<IInfoRubrique>::Release(IInfoRubrique* pi) {
    if (pi) pi->Release();
}

void CRefCountTraits<IInfoOrderBy>::AddRef(IInfoOrderBy* pi) {
    if (pi) std::atomic_ref<int32_t>(pi->m_nNbReferences).fetch_add(1);
}

void CRefCountTraits<IInfoOrderBy>::Release(IInfoOrderBy* pi) {
    if (pi) pi->Release();
}

// --- CInfoGroupe ------------------------------------------------------------------------------------

CInfoGroupe::CInfoGroupe(IInfoGroupe* piSource) {
    // A null source leaves the members as they were initialised.
    if (piSource == nullptr) return;
    m_clAlias.Set(piSource->vpszGetAlias());
    m_bAvecTable = piSource->bIsAvecTable();
    m_clNomTable.Set(piSource->pszGetNomTable());
    m_clNomRubrique.Set(piSource->pszGetNomRubrique());
    m_stPosition = piSource->stGetPosition();
    m_clNomFichier.Set(piSource->pszGetNomFichier());
    m_clNomRubriqueAlias.Set(piSource->pszGetNomRubriqueAlias());
}

// The count is kept in a local because the member no longer exists once the object has deleted
// itself; 0 tells the caller that the pointer is dead.
int CInfoGroupe::nRelease() {
    const int n = --m_nRefCount;
    if (n == 0) delete this;
    return n;
}

// --- CSQLParserInfo ---------------------------------------------------------------------------------

CSQLParserInfo::CSQLParserInfo(ISQLParserInformation* piInfo, INAQueryParametersValue* piValeurs,
                               int bSansGroupeOrdre) {
    Set(piInfo, piValeurs, bSansGroupeOrdre);
}

CSQLParserInfo::~CSQLParserInfo() {
    // Loading nothing is how everything is let go: the lists, the parse result, both conditions
    // and the parameter values. The record is held apart from them and needs its own call.
    Set(nullptr, nullptr, 0);
    SetRecord(nullptr);
}

namespace {

// Empties a list whose elements are counted, giving each reference back before its slot goes.
// Walking from the end keeps the indexes still to visit unchanged by the removals.
template <class T>
void __Vide(CRefArray<T>& tab) {
    for (int i = tab.nGetNbElement() - 1; i >= 0; --i) {
        tab._Release(tab[i]);
        tab.Supprime(i, 1);
    }
}

// For lists that hold plain pointers: nothing is released, as Set took no reference when filling
// them.
template <class T>
void __VideSimple(CTTableauPtr<T>& tab) {
    while (tab.nGetNbElement() > 0) tab.Supprime(tab.nGetNbElement() - 1, 1);
}

}  // namespace

// Brings the lists, their cursors and the chosen columns back to the empty state. The chosen
// columns point to elements of m_tabRubriques without a reference of their own, so they must be
// cleared along with it.
void CSQLParserInfo::_Vide() {
    __Vide(m_tabFrom);
    __Vide(m_tabRubriques);
    __Vide(m_tabGroupes);
    __Vide(m_tabOrderBy);
    __VideSimple(m_tabUpdate);
    __VideSimple(m_tabInsert);
    m_nCurseurFrom = m_nCurseurRubrique = m_nCurseurGroupe = m_nCurseurOrderBy = -1;
    m_nCurseurUpdate = m_nCurseurInsert = -1;
    m_piMeilleureRubrique = m_piUniqueNonNull = m_piUnique = m_piDoublons = m_piOrderBy = nullptr;
}

// Offers the column to the three key slots (unique without null, unique, with duplicates), which
// sqlitem fills according to the column's key.
bool CSQLParserInfo::_bClasseCle(IInfoRubrique* piRubrique) {
    return sqlitem::bClasseCle(this, piRubrique, &m_piUniqueNonNull, &m_piUnique, &m_piDoublons);
}

// Replaces the whole content. A null piInfo leaves the object empty; bSansGroupeOrdre equal to 1
// leaves out GROUP BY, ORDER BY and the HAVING condition.
void CSQLParserInfo::Set(ISQLParserInformation* piInfo, INAQueryParametersValue* piValeurs,
                         int bSansGroupeOrdre) {
    // The new parse result first: it may be the one held.
    if (piInfo) std::atomic_ref<int32_t>(piInfo->m_nNbReferences).fetch_add(1);
    // Must come before the old parse result is released: the update and insert lists point to its
    // elements without counting them.
    _Vide();
    if (m_piInfo) {
        m_piInfo->Release();
        m_piInfo = nullptr;
        // Resetting here is enough: Set raises these fields only for a non-null parse result,
        // which is then the one held at the next call.
        m_nTypeRequete = 0;
        m_bAgregat = 0;
        m_bSansSource = 0;
    }
    if (m_piCondition) m_piCondition->Release();
    if (m_piAnnexe) m_piAnnexe->Release();
    m_piCondition = nullptr;
    m_piAnnexe = nullptr;
    // Takes over the reference counted at the top, so no further count is needed.
    m_piInfo = piInfo;

    IInfoSelect* piSelect = piInfo ? piInfo->piGetSelect() : nullptr;
    if (piSelect) {
        intptr_t nCurseur = 0;
        while (IInfoFrom* piFrom = piSelect->piGetFromSuivant(&nCurseur)) {
            m_tabFrom._AddRef(piFrom);
            m_tabFrom.Ajoute(&piFrom);
        }
        nCurseur = 0;
        while (IInfoRubrique* piRubrique = piSelect->piGetRubriqueSuivante(&nCurseur)) {
            m_tabRubriques._AddRef(piRubrique);
            m_tabRubriques.Ajoute(&piRubrique);
            // Once one aggregate is found the other expressions are not fetched. The expression
            // obtained comes with a reference, given back right after its operator is read.
            if (!m_bAgregat && piRubrique->nGetExpression() != 0) {
                if (IExpOpExpression* piExp = piRubrique->piGetExpression()) {
                    if (s_bIsGroupmentColumn(piExp->eGetOperateur())) m_bAgregat = 1;
                    piExp->Release();
                }
            }
            // A single output column without a source marks the whole query, which then makes
            // bQOperationAllowed answer 0.
            if (!piRubrique->bASource()) m_bSansSource = 1;
        }
        // Key items are only meaningful for a query on one table.
        if (m_tabFrom.nGetNbElement() == 1) {
            // Stops at the first unique column without null, since no later column could be a
            // better choice.
            for (int i = 0; i < m_tabRubriques.nGetNbElement() && m_piUniqueNonNull == nullptr; ++i)
                _bClasseCle(m_tabRubriques[i]);
        }
        if (bSansGroupeOrdre != 1) {
            if (piSelect->nGetNbGroupe() > 0) {
                nCurseur = 0;
                while (IInfoGroupe* piGroupe = piSelect->piGetGroupeSuivant(&nCurseur)) {
                    // The list keeps its own copy of the group, not the runtime's object. It is
                    // added without _AddRef, unlike the other counted lists, because the copy is
                    // new and _Vide gives up its reference.
                    auto* pcl = new CInfoGroupe(piGroupe);
                    m_tabGroupes.Ajoute(&pcl);
                }
            }
            nCurseur = 0;
            while (IInfoOrderBy* piOrdre = piSelect->piGetOrderBySuivant(&nCurseur)) {
                m_tabOrderBy._AddRef(piOrdre);
                m_tabOrderBy.Ajoute(&piOrdre);
            }
            if (m_tabOrderBy.nGetNbElement() > 0) {
                // The ORDER BY entry names its column by index in the output list, which is why
                // that list is filled first. An index out of range gives null, and the choice
                // below then applies.
                IInfoRubrique* pi = piGetRubriqueOUT(m_tabOrderBy[0]->nGetIndiceRubrique());
                m_piOrderBy = pi;
                m_piMeilleureRubrique = pi;
            }
        }
        // Without a usable ORDER BY column, the strongest key wins, then the first column. With
        // NAME on a key with duplicates and ID on a unique key without null, ID is taken even if
        // NAME comes first.
        if (m_piMeilleureRubrique == nullptr && m_tabRubriques.nGetNbElement() > 0) {
            m_piMeilleureRubrique = m_piUniqueNonNull ? m_piUniqueNonNull
                                    : m_piUnique      ? m_piUnique
                                    : m_piDoublons    ? m_piDoublons
                                                      : m_tabRubriques[0];
        }
        const eTYPEREQUETE eType = piInfo->eGetTypeRequete();
        if (eType == TYPEREQUETE_UPDATE) {
            nCurseur = 0;
            while (IInfoUpdate* pi = piSelect->piGetUpdateSuivant(&nCurseur)) m_tabUpdate.Ajoute(&pi);
        } else if (eType == TYPEREQUETE_INSERT) {
            nCurseur = 0;
            while (IInfoInsert* pi = piSelect->piGetInsertSuivant(&nCurseur)) m_tabInsert.Ajoute(&pi);
        }
    }
    if (piInfo) {
        m_nTypeRequete = piInfo->eGetTypeRequete();
        // Both conditions are kept with the reference their getter gives, released at the next
        // Set.
        m_piCondition = piInfo->piGetExpressionWhere();
        if (bSansGroupeOrdre != 1) m_piAnnexe = piInfo->piGetExpressionHaving();
    }
    // Counted before the old values are released, since both may be the same object.
    if (piValeurs) piValeurs->AddRef();
    if (m_piValeurs) m_piValeurs->Release();
    m_piValeurs = piValeurs;
}

namespace {

// The cursor stands on the element last returned. With 2 elements it goes from -1 to 0, then 1,
// then 2 with null; it stays at 2, so further calls answer null until bDebut starts again. The
// pointer returned carries no reference for the caller.
template <class T>
T* __pEnum(CRefArray<T>& tab, int& nCurseur, int bDebut) {
    if (bDebut) nCurseur = -1;
    if (nCurseur + 1 >= tab.nGetNbElement()) {
        nCurseur = tab.nGetNbElement();
        return nullptr;
    }
    return tab[++nCurseur];
}

// Same cursor rules as __pEnum, over the lists of plain pointers.
template <class T>
T* __pEnumSimple(CTTableauPtr<T>& tab, int& nCurseur, int bDebut) {
    if (bDebut) nCurseur = -1;
    if (nCurseur + 1 >= tab.nGetNbElement()) {
        nCurseur = tab.nGetNbElement();
        return nullptr;
    }
    return tab[++nCurseur];
}

}  // namespace

IInfoFrom* CSQLParserInfo::piEnumFichierFrom(int bDebut) {
    return __pEnum(m_tabFrom, m_nCurseurFrom, bDebut);
}

IInfoRubrique* CSQLParserInfo::piEnumRubriqueOUT(int bDebut) {
    return __pEnum(m_tabRubriques, m_nCurseurRubrique, bDebut);
}

IInfoGroupe* CSQLParserInfo::piEnumRubriqueClauseGroupe(int bDebut) {
    return __pEnum(m_tabGroupes, m_nCurseurGroupe, bDebut);
}

IInfoOrderBy* CSQLParserInfo::piEnumRubriqueClauseOrder(int bDebut) {
    return __pEnum(m_tabOrderBy, m_nCurseurOrderBy, bDebut);
}

IInfoUpdate* CSQLParserInfo::piEnumRubriqueUpdate(int bDebut) {
    return __pEnumSimple(m_tabUpdate, m_nCurseurUpdate, bDebut);
}

IInfoInsert* CSQLParserInfo::piEnumRubriqueInsert(int bDebut) {
    return __pEnumSimple(m_tabInsert, m_nCurseurInsert, bDebut);
}

// Any index may be passed: one outside the list answers null.
IInfoRubrique* CSQLParserInfo::piGetRubriqueOUT(int n) const {
    return n >= 0 && n < m_tabRubriques.nGetNbElement() ? m_tabRubriques[n] : nullptr;
}

// Finds a column by name without touching the cursor of the enumeration of the same name; the
// first match wins.
IInfoRubrique* CSQLParserInfo::piEnumRubriqueOUT(const wchar_t* pszNom) const {
    if (pszNom == nullptr) return nullptr;
    for (int i = 0; i < m_tabRubriques.nGetNbElement(); ++i) {
        IInfoRubrique* pi = m_tabRubriques[i];
        if (STR_nCompareW(pi->pszGetNom(), pszNom, 3) == 0) return pi;
    }
    return nullptr;
}

INADataSourceDescription* CSQLParserInfo::piGetNADataSourceDescription(const wchar_t* pszTable) {
    return m_piInfo ? m_piInfo->piGetDataSourceDescription(pszTable) : nullptr;
}

// Answers 1 when the name is an alias that differs from its table's name, with a null description.
// For FROM CLIENT C, "C" gives 1; "CLIENT" matches no entry, as an entry with an alias is compared
// by the alias alone, and gives 0 with the description looked up by name.
int CSQLParserInfo::bIsTableAlias(const wchar_t* pszNom, INADataSourceDescription** ppiDescription) {
    if (ppiDescription) *ppiDescription = nullptr;
    for (int i = 0; i < m_tabFrom.nGetNbElement(); ++i) {
        IInfoFrom* pi = m_tabFrom[i];
        const wchar_t* pszAlias = pi->pszGetAlias();
        const bool bAvecAlias = pszAlias != nullptr && *pszAlias != 0;
        const wchar_t* pszCompare = bAvecAlias ? pszAlias : pi->pszGetNomTable();
        if (STR_nCompareW(pszCompare, pszNom, 3) != 0) continue;
        // An alias equal to the table's own name hides nothing, so the entry is treated as the
        // table itself.
        if (bAvecAlias && STR_nCompareW(pszAlias, pi->pszGetNomTable(), 3) != 0) return 1;
        if (ppiDescription && m_piInfo) *ppiDescription = m_piInfo->piGetDataSourceDescriptionFrom(pi);
        return 0;
    }
    if (ppiDescription) *ppiDescription = piGetNADataSourceDescription(pszNom);
    return 0;
}

// The alias to put before the table's columns, or null when there is none to use: table absent, no
// alias, or an alias equal to the name. The loop goes on after a match because a second entry for
// the table, as in FROM CLIENT A, CLIENT B, cancels the answer.
const wchar_t* CSQLParserInfo::pszGetFromAlias(const wchar_t* pszTable) const {
    if (pszTable == nullptr || *pszTable == 0) return nullptr;
    const wchar_t* pszTrouve = nullptr;
    int nEntrees = 0;
    for (int i = 0; i < m_tabFrom.nGetNbElement(); ++i) {
        IInfoFrom* pi = m_tabFrom[i];
        if (STR_nCompareW(pi->pszGetNomTable(), pszTable, 3) != 0) continue;
        // Twice in the FROM clause, the table's columns need the query's own qualifier.
        if (++nEntrees > 1) return nullptr;
        const wchar_t* pszAlias = pi->pszGetAlias();
        if (pszAlias != nullptr && *pszAlias != 0 && STR_nCompareW(pszAlias, pszTable, 3) != 0)
            pszTrouve = pszAlias;
    }
    return pszTrouve;
}

IInfoGroupe* CSQLParserInfo::piGetRubriqueClauseGroupe(const CNAColumn* pclColonne) {
    return sqlitem::piGroupeDeColonne(m_tabGroupes, pclColonne);
}

IInfoOrderBy* CSQLParserInfo::piGetRubriqueClauseOrder(const CNAColumn* pclColonne) {
    return sqlitem::piOrdreDeColonne(this, m_tabOrderBy, pclColonne);
}

int CSQLParserInfo::bRubriqueSourceIsMemo(const CNAColumn* pclColonne) {
    return sqlitem::bSourceMemo(this, pclColonne);
}

// Without a column of this kind noted by Set, the answer is 0 at once. Otherwise another column
// than the noted one may still qualify, since Set stops at the first, so its key is examined.
int CSQLParserInfo::bRubriqueUniqueNotNull(const IInfoRubrique* piRubrique) {
    if (m_piUniqueNonNull == nullptr) return 0;
    if (piRubrique == m_piUniqueNonNull) return 1;
    return sqlitem::bUniqueNonNull(this, const_cast<IInfoRubrique*>(piRubrique));
}

int CSQLParserInfo::bRubriqueUnique(const IInfoRubrique* piRubrique) {
    if (m_piUnique == nullptr) return 0;
    if (piRubrique == m_piUnique) return 1;
    return sqlitem::bUnique(this, const_cast<IInfoRubrique*>(piRubrique));
}

// A computed column has no item behind it and answers null, as does a runtime call that fails.
INAItemDescription* CSQLParserInfo::piGetItemDescription(const IInfoRubrique* piRubrique) {
    if (m_piInfo == nullptr || piRubrique == nullptr) return nullptr;
    auto* pi = const_cast<IInfoRubrique*>(piRubrique);
    if (pi->nGetExpression() != 0) return nullptr;
    INAItemDescription* piItem = nullptr;
    ISQLParserInformation* piInfo = m_piInfo;
    if (!bAppelRuntime([&] { piItem = piInfo->piGetItemDescription(pi, 0); })) return nullptr;
    return piItem;
}

const wchar_t* CSQLParserInfo::pszGetPhysicalName(const wchar_t* pszNom, ISQLParserInformation* piInfo) {
    // One buffer for every caller: valid until the next call, calls being serialised by the driver.
    static wchar_t s_szNom[261];
    if (piInfo == nullptr || pszNom == nullptr || *pszNom == 0) return nullptr;
    s_szNom[0] = 0;
    int bTrouve = 0;
    if (!bAppelRuntime([&] { bTrouve = piInfo->bGetNomPhysique(pszNom, s_szNom, 261); }) || !bTrouve)
        return nullptr;
    // Ends the text at the buffer's last place, whatever the runtime wrote there.
    s_szNom[260] = 0;
    return s_szNom[0] ? s_szNom : nullptr;
}

const wchar_t* CSQLParserInfo::pszGetPhysicalName(const wchar_t* pszNom) {
    return pszGetPhysicalName(pszNom, m_piInfo);
}

// Falls back on the table name as the query has it when no physical name is found. The result may
// be the shared buffer, so copy it before asking for another name.
const wchar_t* CSQLParserInfo::pszGetPhysicalName(IInfoRubrique* piRubrique) {
    if (piRubrique == nullptr) return nullptr;
    const wchar_t* pszTable = piRubrique->pszGetNomTable();
    const wchar_t* psz = pszGetPhysicalName(pszTable);
    return psz ? psz : pszTable;
}

const wchar_t* CSQLParserInfo::pszGetOrderByItem() const {
    return m_piOrderBy ? m_piOrderBy->pszGetNom() : nullptr;
}

const wchar_t* CSQLParserInfo::pszGetBestParseItem() const {
    return m_piMeilleureRubrique ? m_piMeilleureRubrique->pszGetNom() : nullptr;
}

const wchar_t* CSQLParserInfo::pszGetRequete() const {
    return m_piInfo ? m_piInfo->pszGetRequete() : nullptr;
}

// The caller receives a reference of its own and must release it.
INAQueryParametersValue* CSQLParserInfo::piGetUserBindVariable() const {
    if (m_piValeurs) m_piValeurs->AddRef();
    return m_piValeurs;
}

int CSQLParserInfo::bQPrepareRequeteCalled() const {
    return m_piValeurs ? m_piValeurs->bQPrepareRequeteCalled() : 0;
}

int CSQLParserInfo::bQueryResultsetLimited(CNAConnectionDescription* pclConnexion) {
    // -1 means not yet worked out; the query text is examined once and the answer kept as 0 or 1.
    if (m_nResultatLimite == -1)
        m_nResultatLimite = CNACommand::s_bQueryResultsetLimited(pclConnexion, pszGetRequete()) ? 1 : 0;
    return m_nResultatLimite == 1 ? 1 : 0;
}

void CSQLParserInfo::SetRecord(CNARecord* pclRecord) {
    sqlitem::RemplaceRecord(&m_pclRecord, pclRecord);
}

CSQLParserInfo* CSQLParserInfo::pclGetQueryParserInfoNoRef() const {
    return sqlitem::pclSourceQueryDeRecord(m_pclRecord);
}

// Refuses queries whose result rows may not each stand for one source row: aggregates, groups,
// DISTINCT, or a column without a source.
int CSQLParserInfo::bQOperationAllowed() const {
    if (m_bAgregat || m_bSansSource || m_tabGroupes.nGetNbElement() > 0) return 0;
    const wchar_t* psz = pszGetRequete();
    if (psz && (wcsstr(psz, L" DISTINCT ") || wcsstr(psz, L" distinct "))) return 0;
    return 1;
}

// Looks at queries on one table; a join answers 0 whatever its columns.
int CSQLParserInfo::bQueryContainIdAuto() const {
    if (m_tabFrom.nGetNbElement() != 1) return 0;
    for (int i = 0; i < m_tabRubriques.nGetNbElement(); ++i) {
        const int32_t n = m_tabRubriques[i]->nGetTypeKQ();
        if (n == 24 || n == 38) return 1;
    }
    return 0;
}

IInfoRubrique* CSQLParserInfo::piGetInfoRubriqueFromAlias(const wchar_t* pszAliasTable,
                                                          const wchar_t* pszNom) {
    IInfoRubrique* piTrouve = nullptr;
    // The whole search is one guarded call, as every getter is the runtime's. The return inside
    // leaves the lambda alone, and a failure midway discards the result.
    const bool bAppele = bAppelRuntime([&] {
        for (int i = 0; i < m_tabRubriques.nGetNbElement(); ++i) {
            IInfoRubrique* pi = m_tabRubriques[i];
            if (pi->nGetExpression() != 0) continue;
            if (STR_nCompareW(pi->pszGetAliasTable(), pszAliasTable, 3) == 0 &&
                STR_nCompareW(pi->pszGetNom(), pszNom, 3) == 0) {
                piTrouve = pi;
                return;
            }
        }
    });
    return bAppele ? piTrouve : nullptr;
}

// An index out of range or no parse result gives an empty string.
CTString CSQLParserInfo::csGetFichierFrom_DBTableName(int nIndice) {
    CTString cl;
    if (nIndice < 0 || nIndice >= m_tabFrom.nGetNbElement() || m_piInfo == nullptr) return cl;
    sqlitem::NomBaseDeFrom(m_piInfo, m_tabFrom[nIndice], &cl);
    return cl;
}

// Tells function codes from the others by exclusion: codes 6 to 191 count as functions except the
// ranges and single values listed. So 108, between two excluded ranges, gives true, while 107, 109
// and 192 give false. A new code in that span is a function unless it is added here.
bool CSQLParserInfo::s_bIsFunction(int nCode) {
    if (nCode < 6 || nCode >= 192) return false;
    if (nCode >= 9 && nCode <= 26) return false;
    if (nCode >= 104 && nCode <= 107) return false;
    if (nCode >= 109 && nCode <= 135) return false;
    if (nCode >= 152 && nCode <= 154) return false;
    if (nCode >= 163 && nCode <= 169) return false;
    if (nCode >= 47 && nCode <= 49) return false;
    switch (nCode) {
        case 32:
        case 33:
        case 40:
        case 41:
        case 58:
        case 67:
        case 73:
        case 96:
        case 149:
        case 171:
        case 188:
            return false;
        default:
            return true;
    }
}
