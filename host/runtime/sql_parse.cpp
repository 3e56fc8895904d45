/*
 * Holds a SQL query as a tree of counted objects and answers a driver's questions about it. Code
 * that builds the tree calls CRequeteSQL's builders, which search the query text for each piece
 * they are given and store its offsets; the driver then walks the result through cursors and
 * getters. Expressions are handed out with an extra reference that the receiver must release,
 * while list entries such as tables and output items are lent and live as long as the query. Build
 * in text order where a search start depends on an earlier piece, and finish building before
 * handing the query over.
 */
#include "host/runtime/sql_parse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/vm_values.h"

namespace tavrin {

// --- Values -----------------------------------------------------------------------------------------

bool STValeurSQL::bEcrit(uint16_t* pwType, unsigned char* pbyZone) const {
    // Type 0 means no value: the outputs stay untouched and the answer is false, so a caller that
    // must report a known but empty value has to handle that case itself, as
    // CValeursParametresSQL::bGetValeur does.
    if (wType == 0 || pwType == nullptr || pbyZone == nullptr) return false;
    // Clears the whole area first, so the bytes beyond a 4- or 8-byte value are zero. The receiver
    // must provide at least VG_TAILLE_ZONE bytes.
    memset(pbyZone, 0, VG_TAILLE_ZONE);
    *pwType = wType;
    switch (wType) {
        case VG_I4: {
            // Keeps the low 32 bits of n: a stored 4294967297 (2^32 + 1) would be written as 1.
            const auto n32 = static_cast<int32_t>(n);
            memcpy(pbyZone, &n32, sizeof n32);
            return true;
        }
        case VG_I8:
            memcpy(pbyZone, &n, sizeof n);
            return true;
        case VG_R8:
            memcpy(pbyZone, &d, sizeof d);
            return true;
        case VG_PSTRW: {
            // A C-allocated copy that the receiver hands back through FinConversion.
            wchar_t* psz = nullptr;
            // An empty text is written as a null pointer and still counts as a success, so the
            // receiver has nothing to free in that case.
            if (!s.empty()) {
                psz = static_cast<wchar_t*>(malloc((s.size() + 1) * sizeof(wchar_t)));
                // When memory runs out the type is already set to text, but the area still holds a
                // null pointer; the receiver has to go by the false result.
                if (psz == nullptr) return false;
                wmemcpy(psz, s.c_str(), s.size() + 1);
            }
            // Copies the pointer itself into the area, not the characters; ownership of the block
            // passes to the receiver with it.
            memcpy(pbyZone, &psz, sizeof psz);
            return true;
        }
        default:
            return false;
    }
}

// --- Expressions ------------------------------------------------------------------------------------

CExpressionSQL::CExpressionSQL(int32_t nOperateur, STPositionSQL stPosition)
    : m_nOperateur(nOperateur), m_stPosition(stPosition) {}

// Drops the one reference held on each operand, which takes the whole subtree down unless someone
// else still holds a node.
CExpressionSQL::~CExpressionSQL() {
    for (CExpressionSQL* pcl : m_tabOperandes) pcl->Release();
    if (m_pclSousRequete) m_pclSousRequete->Release();
}

CExpressionSQL* CExpressionSQL::Operande(CExpressionSQL* pcl) {
    // A null operand is skipped rather than stored, so later operands move up: after
    // Operande(null) and Operande(b), b is operand 1. The list therefore holds no null, which the
    // destructor and the getters rely on.
    if (pcl) m_tabOperandes.push_back(pcl);
    return this;
}

CExpressionSQL* CExpressionSQL::Colonne(const std::wstring& sTable, const std::wstring& sNom) {
    m_sTable = sTable;
    m_sNom = sNom;
    return this;
}

CExpressionSQL* CExpressionSQL::Valeur(const STValeurSQL& st) {
    m_stValeur = st;
    return this;
}

CExpressionSQL* CExpressionSQL::PositionTexte(STPositionSQL st) {
    m_stPositionTexte = st;
    return this;
}

CExpressionSQL* CExpressionSQL::TypeValeur(int32_t n) {
    m_nTypeValeur = n;
    return this;
}

CExpressionSQL* CExpressionSQL::Escape(wchar_t c) {
    m_cEscape = c;
    return this;
}

CExpressionSQL* CExpressionSQL::JointureExterne() {
    m_bJointureExterne = 1;
    return this;
}

CExpressionSQL* CExpressionSQL::NbParDefaut(int32_t n) {
    m_nNbParDefaut = n;
    return this;
}

CExpressionSQL* CExpressionSQL::SousRequete(CRequeteSQL* pcl) {
    // The node holds one sub-query at a time, so the former one is released before the new one's
    // reference is taken over without counting it up.
    if (m_pclSousRequete) m_pclSousRequete->Release();
    m_pclSousRequete = pcl;
    return this;
}

void CExpressionSQL::AddRef() {
    ++m_nReferences;
}

void CExpressionSQL::Release() {
    // The decrement is atomic and its result is tested directly, so just one of several concurrent
    // releases sees zero and deletes the node.
    if (--m_nReferences == 0) delete this;
}

IExpOpExpression* CExpressionSQL::piGetOperande1() {
    if (m_tabOperandes.empty()) return nullptr;
    // The caller gets its own reference and must release it, even though the node keeps the
    // operand alive too.
    m_tabOperandes[0]->AddRef();
    return m_tabOperandes[0];
}

IExpOpExpression* CExpressionSQL::piGetOperande2() {
    // Needs two stored operands; a unary node answers null here.
    if (m_tabOperandes.size() < 2) return nullptr;
    m_tabOperandes[1]->AddRef();
    return m_tabOperandes[1];
}

IExpOpExpression* CExpressionSQL::piGetOperandeSuivant(intptr_t* pnCurseur) {
    // The cursor is the index of the next operand and starts at 0. At the end it is left as it is,
    // so further calls keep answering null.
    if (pnCurseur == nullptr || *pnCurseur < 0 || static_cast<size_t>(*pnCurseur) >= m_tabOperandes.size())
        return nullptr;
    CExpressionSQL* pcl = m_tabOperandes[static_cast<size_t>((*pnCurseur)++)];
    pcl->AddRef();
    return pcl;
}

ISQLParserInformation* CExpressionSQL::piGetSousRequete() {
    if (m_pclSousRequete == nullptr) return nullptr;
    // Counts up the query's inherited counter directly; the caller gives this reference back
    // through CRequeteSQL::Release.
    ++m_pclSousRequete->m_nNbReferences;
    return m_pclSousRequete;
}

// --- Items, tables, entries -------------------------------------------------------------------------

CRubriqueSQL::~CRubriqueSQL() {
    // The item took over the expression's reference in RubriqueCalculee; plain columns have none.
    if (m_pclExpression) m_pclExpression->Release();
}

void CRubriqueSQL::Release() {
    if (--m_nNbReferences == 0) delete this;
}

IExpOpExpression* CRubriqueSQL::piGetExpression() {
    if (m_pclExpression == nullptr) return nullptr;
    // Adds a reference for the caller, so the expression may outlive the item.
    m_pclExpression->AddRef();
    return m_pclExpression;
}

void CFromSQL::Release() {
    if (--m_nReferences == 0) delete this;
}

void COrderBySQL::Release() {
    if (--m_nNbReferences == 0) delete this;
}

CAffectationSQL::~CAffectationSQL() {
    // Assignments have no count of their own: the query deletes them directly, and this drops the
    // references taken over in CRequeteSQL::Insert.
    if (m_pclColonne) m_pclColonne->Release();
    if (m_pclValeur) m_pclValeur->Release();
}

IExpOpExpression* CAffectationSQL::piGetValeur() {
    // An assignment without a value answers null, and nothing is counted.
    if (m_pclValeur) m_pclValeur->AddRef();
    return m_pclValeur;
}

IExpOpExpression* CAffectationSQL::piGetColonne() {
    if (m_pclColonne) m_pclColonne->AddRef();
    return m_pclColonne;
}

CJointuresSQL::CJointuresSQL(CRequeteSQL* pclRequete) : m_pclRequete(pclRequete) {
    // The view reads the join list from the query, so it keeps the query alive until its own
    // Release.
    ++m_pclRequete->m_nNbReferences;
}

void CJointuresSQL::Release() {
    // The view is not counted: a single Release ends it. Dropping the query's reference may delete
    // the query, which is why nothing reads it afterwards.
    m_pclRequete->Release();
    delete this;
}

int32_t CJointuresSQL::nGetNbJointure() {
    return static_cast<int32_t>(m_pclRequete->tabJointures().size());
}

IExpOpExpression* CJointuresSQL::piGetJointure(int32_t nIndice) {
    // The index counts from 0; a negative index or one past the last join gives null.
    if (nIndice < 0 || static_cast<size_t>(nIndice) >= m_pclRequete->tabJointures().size()) return nullptr;
    CExpressionSQL* pcl = m_pclRequete->tabJointures()[static_cast<size_t>(nIndice)];
    pcl->AddRef();
    return pcl;
}

// --- Bind variables ---------------------------------------------------------------------------------

void CValeursParametresSQL::Valeur(const std::wstring& sNom, const STValeurSQL& st, int32_t nDirection) {
    // Setting the same name again replaces both its value and its direction.
    m_mapValeurs[sNom] = {st, nDirection};
}

int CValeursParametresSQL::bGetValeur(const wchar_t* pszNom, uint16_t* pwType, unsigned char* pbyZone) {
    if (pszNom == nullptr) return 0;
    // Names are compared exactly, case included.
    auto it = m_mapValeurs.find(pszNom);
    if (it == m_mapValeurs.end()) return 0;
    // Without this branch a known parameter without a value would look like an unknown one,
    // because bEcrit answers false for type 0. Here it gives 1 with type 0, while an unknown name
    // gives 0.
    if (it->second.first.wType == 0) {
        // Known, but empty.
        *pwType = 0;
        memset(pbyZone, 0, VG_TAILLE_ZONE);
        return 1;
    }
    return it->second.first.bEcrit(pwType, pbyZone) ? 1 : 0;
}

int32_t CValeursParametresSQL::nGetDirection(const wchar_t* pszNom) {
    if (pszNom == nullptr) return 0;
    auto it = m_mapValeurs.find(pszNom);
    // 0 stands for an unknown name; a registered one gives the direction passed to Valeur.
    return it == m_mapValeurs.end() ? 0 : it->second.second;
}

void CValeursParametresSQL::Release() {
    if (--m_nReferences == 0) delete this;
}

int CTabValSQL::bGetValeur(int32_t i, uint16_t* pwType, unsigned char* pbyZone) {
    // A bad index answers 0 here, whereas the position, length and option getters of this class
    // throw on one.
    if (i < 0 || static_cast<size_t>(i) >= m_tabValeurs.size()) return 0;
    return m_tabValeurs[static_cast<size_t>(i)].stValeur.bEcrit(pwType, pbyZone) ? 1 : 0;
}

// --- The parse result -------------------------------------------------------------------------------

CRequeteSQL::CRequeteSQL(const std::wstring& sRequete, eTYPEREQUETE eType) : m_sRequete(sRequete), m_eType(eType) {
    // Set in the body because the counter is inherited and cannot appear in this constructor's
    // initializer list.
    m_nNbReferences = 1;
}

CRequeteSQL::~CRequeteSQL() {
    // Tables, output items, sort entries and expressions are counted and may survive if someone
    // else holds them; groups and assignments are not counted and end here. The description maps
    // are left alone, as the query took no reference on what they point to.
    for (CFromSQL* pcl : m_tabFrom) pcl->Release();
    for (CRubriqueSQL* pcl : m_tabRubriques) pcl->Release();
    for (COrderBySQL* pcl : m_tabOrderBy) pcl->Release();
    for (CGroupeSQL* pcl : m_tabGroupes) delete pcl;
    for (CExpressionSQL* pcl : m_tabJointures) pcl->Release();
    for (CAffectationSQL* pcl : m_tabAffectations) delete pcl;
    if (m_pclWhere) m_pclWhere->Release();
    if (m_pclHaving) m_pclHaving->Release();
}

namespace {
STModuleSQL g_stModuleSQL;
}  // namespace

STModuleSQL stGetModuleSQL() {
    // Answers a copy, so a caller can keep it and hand it to SetModuleSQL later to restore the
    // present state.
    return g_stModuleSQL;
}

void SetModuleSQL(const STModuleSQL& st) {
    g_stModuleSQL = st;
}

void ResetModuleSQL() {
    // A fresh STModuleSQL brings back the member defaults, module id 37 and minimum version 30.
    g_stModuleSQL = STModuleSQL();
}

int CRequeteSQL::bDLLCompatible(int32_t nVersion, int32_t /*nIdMinimum*/, uint32_t* pnIdModule) {
    // The caller judges the id itself; the engine only refuses a plug-in it no longer speaks with.
    if (pnIdModule == nullptr || nVersion < g_stModuleSQL.nVersionMinimum) return 0;
    *pnIdModule = g_stModuleSQL.nIdModule;
    return 1;
}

void CRequeteSQL::Release() {
    if (--m_nNbReferences == 0) delete this;
}

STPositionSQL CRequeteSQL::stPosition(const std::wstring& sMorceau, int64_t nDepuis) const {
    // A negative start means an earlier search failed, so the failure carries through chained
    // searches instead of restarting at the beginning of the text.
    if (sMorceau.empty() || nDepuis < 0) return {-1, -1};
    // This is a plain, case-sensitive substring search with no notion of words. In "SELECT A FROM
    // T", looking for "T" from 0 finds {5, 5}, the last letter of SELECT; from 9 it finds the
    // table at {14, 14}.
    const size_t n = m_sRequete.find(sMorceau, static_cast<size_t>(nDepuis));
    if (n == std::wstring::npos) return {-1, -1};
    // The end is the last character's index: "FROM" in "SELECT A FROM T" gives {9, 12}.
    return {static_cast<int64_t>(n), static_cast<int64_t>(n + sMorceau.size() - 1)};
}

CFromSQL* CRequeteSQL::From(const std::wstring& sTable, const std::wstring& sAlias, int64_t nDepuis) {
    auto* pcl = new CFromSQL;
    pcl->m_sTable = sTable;
    pcl->m_sAlias = sAlias;
    pcl->m_stPosition = stPosition(sTable, nDepuis);
    if (!sAlias.empty()) {
        // Starts right after the table name so that the alias is not found inside it. In "FROM
        // CLIENT C" the table is {5, 10} and the search from 11 finds the alias at {12, 12};
        // starting at 5 would hit the C of CLIENT.
        pcl->m_stPositionAlias = stPosition(sAlias, pcl->m_stPosition.nFin + 1);
    }
    // The new entry's initial reference becomes the query's. The returned pointer is lent for
    // further setup and must not be released.
    m_tabFrom.push_back(pcl);
    return pcl;
}

CRubriqueSQL* CRequeteSQL::Rubrique(const std::wstring& sAliasTable, const std::wstring& sNom,
                                    const std::wstring& sTable, const std::wstring& sTexte, int64_t nDepuis) {
    auto* pcl = new CRubriqueSQL;
    pcl->m_sAliasTable = sAliasTable;
    pcl->m_sNom = sNom;
    // Both names start equal. The origin name is the one used to look up the item's description,
    // so a caller may change m_sNom on the returned item without losing that link.
    pcl->m_sNomOrigine = sNom;
    pcl->m_sTable = sTable;
    pcl->m_sTexte = sTexte;
    if (!sTexte.empty()) pcl->m_stPosition = stPosition(sTexte, nDepuis);
    m_tabRubriques.push_back(pcl);
    return pcl;
}

CRubriqueSQL* CRequeteSQL::RubriqueCalculee(const std::wstring& sNom, CExpressionSQL* pclExpression,
                                            int32_t nExpression, const std::wstring& sTexte, int64_t nDepuis) {
    auto* pcl = new CRubriqueSQL;
    pcl->m_sNom = sNom;
    // A value other than 0 marks the item as computed, which makes piGetItemDescription answer
    // null for it.
    pcl->m_nExpression = nExpression;
    // Takes over the caller's reference; the item's destructor releases it.
    pcl->m_pclExpression = pclExpression;
    pcl->m_sTexte = sTexte;
    pcl->m_bASource = 0;
    if (!sTexte.empty()) pcl->m_stPosition = stPosition(sTexte, nDepuis);
    m_tabRubriques.push_back(pcl);
    return pcl;
}

COrderBySQL* CRequeteSQL::OrderBy(int32_t nIndice, eSENSTRI eSens, const std::wstring& sTexte, int64_t nDepuis) {
    auto* pcl = new COrderBySQL;
    pcl->m_nIndice = nIndice;
    pcl->m_eSens = eSens;
    pcl->m_stPosition = stPosition(sTexte, nDepuis);
    // 0 means not located yet, so the search runs until one succeeds, and an offset given earlier
    // through SetDebutOrderBy is kept.
    if (m_nDebutOrderBy == 0) {
        // Looks from the start of the text for this exact upper-case spelling with one space. When
        // the first match is not the wanted clause, SetDebutOrderBy sets the offset.
        const int64_t n = nPosition(L"ORDER BY");
        if (n > 0) m_nDebutOrderBy = n;
    }
    m_tabOrderBy.push_back(pcl);
    return pcl;
}

CGroupeSQL* CRequeteSQL::GroupBy(const std::wstring& sAlias, const std::wstring& sNom, const std::wstring& sTexte,
                                 int64_t nDepuis) {
    // The table name is not among the arguments and stays empty unless the caller fills m_sTable
    // on the returned entry.
    auto* pcl = new CGroupeSQL;
    pcl->m_sAlias = sAlias;
    pcl->m_sNom = sNom;
    pcl->m_sTexte = sTexte;
    pcl->m_stPosition = stPosition(sTexte, nDepuis);
    m_tabGroupes.push_back(pcl);
    return pcl;
}

void CRequeteSQL::Where(CExpressionSQL* pcl, const std::wstring& sMot, const std::wstring& sFin, int64_t nDepuis) {
    if (m_pclWhere) m_pclWhere->Release();
    m_pclWhere = pcl;
    m_stWhere.nDebut = nPosition(sMot, nDepuis);
    // The end is searched from the keyword on. For "SELECT A FROM T WHERE A = 5" with "WHERE" and
    // "A = 5", the clause runs from 16 to 26. If the keyword is absent, the start of -1 makes this
    // search fail too.
    const STPositionSQL st = stPosition(sFin, m_stWhere.nDebut);
    m_stWhere.nFin = st.nFin;
}

void CRequeteSQL::Having(CExpressionSQL* pcl, const std::wstring& sMot, const std::wstring& sFin, int64_t nDepuis) {
    if (m_pclHaving) m_pclHaving->Release();
    m_pclHaving = pcl;
    m_stHaving.nDebut = nPosition(sMot, nDepuis);
    // Works like Where: an absent keyword leaves both ends at -1.
    m_stHaving.nFin = stPosition(sFin, m_stHaving.nDebut).nFin;
}

void CRequeteSQL::Insert(CExpressionSQL* pclColonne, CExpressionSQL* pclValeur) {
    auto* pcl = new CAffectationSQL;
    // Both references pass to the assignment. The value may be null, but the pair is still listed.
    pcl->m_pclColonne = pclColonne;
    pcl->m_pclValeur = pclValeur;
    m_tabAffectations.push_back(pcl);
}

void CRequeteSQL::Update(CExpressionSQL* pclColonne, CExpressionSQL* pclValeur) {
    // Both kinds share one list; the query's type decides whether piGetInsertSuivant or
    // piGetUpdateSuivant serves it.
    Insert(pclColonne, pclValeur);
}

IExpOpExpression* CRequeteSQL::piGetExpressionWhere() {
    if (m_pclWhere) m_pclWhere->AddRef();
    return m_pclWhere;
}

namespace {

// The column nodes under a node, depth first, left to right; a sub-query's own columns stay its own.
void __RubriquesDe(IExpOpExpression* pi, std::vector<std::wstring>* pvecNoms) {
    const wchar_t* pszNom = pi->pszGetNomRubrique();
    // Nodes that are not columns answer an empty name rather than null, hence the test on the
    // first character.
    if (pszNom != nullptr && *pszNom != 0) {
        const wchar_t* pszTable = pi->pszGetNomTable();
        const std::wstring s =
            pszTable != nullptr && *pszTable != 0 ? std::wstring(pszTable) + L"." + pszNom : pszNom;
        // A linear search keeps the order of first appearance, which a sorted set would lose.
        // Names are compared as written, so "T.A" and "A" count as two items.
        if (std::find(pvecNoms->begin(), pvecNoms->end(), s) == pvecNoms->end()) pvecNoms->push_back(s);
    }
    intptr_t nCurseur = 0;
    while (IExpOpExpression* piOperande = pi->piGetOperandeSuivant(&nCurseur)) {
        __RubriquesDe(piOperande, pvecNoms);
        // The cursor handed the operand out with an added reference; without this release the
        // subtree would never be freed.
        piOperande->Release();
    }
}

}  // namespace

CTabValParser* CRequeteSQL::pclGetTabRubriquesFiltre() {
    std::vector<std::wstring> vecNoms;
    if (m_pclWhere != nullptr) __RubriquesDe(m_pclWhere, &vecNoms);
    // The list is rebuilt at each call in the same member, so a result obtained earlier changes
    // with it. Clearing first keeps names from piling up.
    m_clRubriquesFiltre.m_tabValeurs.clear();
    for (const std::wstring& s : vecNoms)
        m_clRubriquesFiltre.m_tabValeurs.push_back({STValeurSQL::Texte(s), -1, -1, 0});
    // Lent to the caller and valid while the query lives. The names are found among the values, as
    // texts with no position, not among the table's items.
    return &m_clRubriquesFiltre;
}

IExpOpExpression* CRequeteSQL::piGetExpressionHaving() {
    if (m_pclHaving) m_pclHaving->AddRef();
    return m_pclHaving;
}

INAItemDescription* CRequeteSQL::piGetItemDescription(IInfoRubrique* piRubrique, int) {
    // A computed item has no column behind it, so there is nothing to describe.
    if (piRubrique == nullptr || piRubrique->nGetExpression() != 0) return nullptr;
    return piGetItemDescriptionTable(piRubrique->pszGetNomTable(), piRubrique->pszGetNomOrigine());
}

INAItemDescription* CRequeteSQL::piGetItemDescriptionTable(const wchar_t* pszTable, const wchar_t* pszRubrique) {
    if (pszRubrique == nullptr) return nullptr;
    if (pszTable == nullptr || *pszTable == 0) {
        // An unqualified item belongs to the first table of the FROM clause that has it.
        for (CFromSQL* pcl : m_tabFrom) {
            auto it = m_mapRubriques.find({pcl->m_sTable, pszRubrique});
            // A table without a usable entry is passed over, so the search goes on to the next one
            // in FROM order.
            if (it != m_mapRubriques.end() && it->second) {
                // The description is returned with a reference for the caller, in the qualified
                // case below as well.
                it->second->ExternalAddRef();
                return it->second;
            }
        }
        return nullptr;
    }
    // The key is the table's name as registered through DescriptionRubrique; an alias is not
    // translated.
    auto it = m_mapRubriques.find({pszTable, pszRubrique});
    if (it == m_mapRubriques.end() || it->second == nullptr) return nullptr;
    it->second->ExternalAddRef();
    return it->second;
}

INADataSourceDescription* CRequeteSQL::piGetDataSourceDescriptionFrom(IInfoFrom* piFrom) {
    return piFrom ? piGetDataSourceDescription(piFrom->pszGetNomTable()) : nullptr;
}

INADataSourceDescription* CRequeteSQL::piGetDataSourceDescription(const wchar_t* pszTable) {
    if (pszTable == nullptr) return nullptr;
    auto it = m_mapDescriptions.find(pszTable);
    if (it == m_mapDescriptions.end() || it->second == nullptr) return nullptr;
    // The map holds a plain pointer, so the caller's reference is added here.
    it->second->ExternalAddRef();
    return it->second;
}

int CRequeteSQL::bGetNomPhysique(const wchar_t* pszNomLogique, wchar_t* pszBuffer, int32_t nTaille) {
    if (pszNomLogique == nullptr || pszBuffer == nullptr || nTaille <= 0) return 0;
    auto it = m_mapPhysique.find(pszNomLogique);
    if (it == m_mapPhysique.end()) return 0;
    // The size counts characters including the terminator. With 4, "CLIENT" is cut to "CLI" plus
    // the zero, and the answer is still 1; a text of 3 characters fits whole.
    const size_t n = it->second.size() < static_cast<size_t>(nTaille) ? it->second.size()
                                                                        : static_cast<size_t>(nTaille) - 1;
    wmemcpy(pszBuffer, it->second.c_str(), n);
    pszBuffer[n] = 0;
    return 1;
}

namespace {

// Shared cursor step over the query's lists. Unlike the expression cursor it adds no reference:
// the entry is lent and the query keeps ownership.
template <class T>
T* __pSuivant(const std::vector<T*>& tab, intptr_t* pnCurseur) {
    if (pnCurseur == nullptr || *pnCurseur < 0 || static_cast<size_t>(*pnCurseur) >= tab.size()) return nullptr;
    return tab[static_cast<size_t>((*pnCurseur)++)];
}

}  // namespace

IInfoRubrique* CRequeteSQL::piGetRubriqueSuivante(intptr_t* pnCurseur) {
    return __pSuivant(m_tabRubriques, pnCurseur);
}

IInfoFrom* CRequeteSQL::piGetFromSuivant(intptr_t* pnCurseur) {
    return __pSuivant(m_tabFrom, pnCurseur);
}

IInfoOrderBy* CRequeteSQL::piGetOrderBySuivant(intptr_t* pnCurseur) {
    return __pSuivant(m_tabOrderBy, pnCurseur);
}

IInfoGroupe* CRequeteSQL::piGetGroupeSuivant(intptr_t* pnCurseur) {
    return __pSuivant(m_tabGroupes, pnCurseur);
}

IInfoJointures* CRequeteSQL::piGetJointures() {
    // No joins means null rather than an empty view, so the driver need not ask for the count
    // first.
    if (m_tabJointures.empty()) return nullptr;
    // A new view for each call; the caller ends it with Release, which also frees the reference it
    // holds on the query.
    return new CJointuresSQL(this);
}

IInfoUpdate* CRequeteSQL::piGetUpdateSuivant(intptr_t* pnCurseur) {
    // The shared list may hold an INSERT's assignments, so the type is checked before it is
    // offered as updates.
    if (m_eType != TYPEREQUETE_UPDATE) return nullptr;
    return __pSuivant(m_tabAffectations, pnCurseur);
}

IInfoInsert* CRequeteSQL::piGetInsertSuivant(intptr_t* pnCurseur) {
    if (m_eType != TYPEREQUETE_INSERT) return nullptr;
    return __pSuivant(m_tabAffectations, pnCurseur);
}

}  // namespace tavrin
