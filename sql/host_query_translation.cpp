// A runtime query turned into server SQL: the host text Q is copied in order, and at each place the
// parse result points to (select list, FROM tables, JOIN conditions, WHERE, GROUP BY, HAVING,
// ORDER BY, INSERT/UPDATE lists, value table) its rewrite is written instead.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "access/record.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/na_expression.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/runtime_call.h"
#include "values/any.h"

namespace {

// A place of interest of the walk (the element objects themselves are not shared).
struct STElement {
    // Chooses the formatter that bFormatConditionReq calls for this place.
    CNASqlElt::eSQLELT eType;
    // First character of the place in the host text. The walk sorts on it, because a formatter
    // copies the text up to its own place and the copy cannot go back.
    int64_t nDebut;
    // Last character of the place, included in it. A WHERE that has to be inserted is an empty
    // range, with nFin one less than nDebut.
    int64_t nFin;
};

// A null text and an empty text count the same, so callers can test names, aliases and table names
// without a separate null check.
bool __bVide(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// The column of the query's record whose conversion a plain output item in the query's select list
// takes (an object's number rather than its name, the time of an instant in the session's zone), as
// a table's browse selects that column. None for a query without record (a sub-query), nor for a
// column of another name.
CNAColumn* __pclColonneConvertie(CSQLParserInfo* pclInfo, int nIndice, IInfoRubrique* pi) {
    // The record is borrowed and not released here. Its column is looked up by the item's index in
    // the select list, then confirmed by name.
    CNARecord* pclRecord = pclInfo->pclGetRecordNoRef();
    CNAColumn* pclColonne = pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(nIndice) : nullptr;
    // The name test matters because the record's columns and the select list may not run in step.
    // On a mismatch the item is written without conversion rather than with another column's. A
    // computed item (non-zero expression code) is refused as well.
    if (pclColonne == nullptr || pi == nullptr || pi->nGetExpression() != 0 ||
        STR_nCompareW(pclColonne->pszGetName(), pi->pszGetNom(), 3) != 0)
        return nullptr;
    return pclColonne;
}

// The item's text within its column's conversion, appended.
void __CompleteConverti(CNACommand* pclCommande, CSQLParserInfo* pclInfo, int nIndice, IInfoRubrique* pi,
                        const wchar_t* pszTexte) {
    const CNAColumn* pclColonne = __pclColonneConvertie(pclInfo, nIndice, pi);
    // Without a matching column the text goes out as it came, so callers can send every item
    // through here, whether it converts or not.
    if (pclColonne == nullptr) {
        pclCommande->bComplete(pszTexte);
        return;
    }
    CTString clConverti;
    pclColonne->ConvertedName(pszTexte, &clConverti);
    pclCommande->bComplete(clConverti.pszGet());
}

}  // namespace

// --- Copying the host text ----------------------------------------------------------------------------

namespace {

// Copies Q from the copy position up to (not including) nJusque and moves the position there.
void __Copie(CNACommand* pcl, const wchar_t* pszQ, uint64_t* pnPosition, int64_t nJusque) {
    // A negative target means the place has no position. It has to be refused before the cast
    // below, which would turn -1 into a huge unsigned value and copy far past the text.
    if (nJusque < 0) return;
    const auto n = static_cast<uint64_t>(nJusque);
    // With the position at 7 and nJusque at 12, characters 7 to 11 are appended and the position
    // becomes 12. A target at or before the position writes nothing and leaves it alone, so text
    // already passed is not written twice.
    if (n > *pnPosition) pcl->bComplete(pszQ + *pnPosition, static_cast<int64_t>(n - *pnPosition));
    if (n > *pnPosition) *pnPosition = n;
}

}  // namespace

// --- Output columns of a record -------------------------------------------------------------------------

int CNACommand::bAddSelectColumns(CNARecord* pclRecord, int nFlags, CNAError* pclErreur) {
    // A null record is a failure here, while a null column inside a record is merely skipped.
    if (pclRecord == nullptr) return 0;
    const int n = pclRecord->nGetNbColumn();
    for (int i = 0; i < n; ++i) {
        CNAColumn* pclColonne = pclRecord->pclGetColumnNoRef(i);
        if (pclColonne == nullptr) continue;
        // The bind/define mode decides which columns are selected. Condition mode sets it to 3 in
        // bFormatCondition, so this mode has to be settled before the columns are added.
        if (!pclColonne->bMustDefine(static_cast<unsigned>(m_nModeBindDefine))) continue;
        // The first column that fails stops the loop. The columns added before it stay in the
        // command.
        if (!bAddSelectColumn(pclColonne, nFlags, pclErreur)) return 0;
    }
    return 1;
}

int CNACommand::bAddSelectColumn(CNAColumn* pclColonne, int nFlags, CNAError* pclErreur) {
    if (pclColonne == nullptr) return 0;
    const wchar_t* pszNom = pclColonne->pszGetFormatedSelectName(nFlags, pclErreur);
    // A column without a formatted name, or one the select list refuses, fails before the define
    // is added. Defines therefore follow the same order as the columns selected here, which is
    // what lets them be matched by place.
    if (pszNom == nullptr || !_bAddColumnInSelect(pszNom)) return 0;
    AddDefine(pclColonne);
    return 1;
}

// --- Names ----------------------------------------------------------------------------------------------

IInfoRubrique* CNACommand::_piGetInfoRubriqueFromAlias(ISQLParserInformation* piInfo, const wchar_t* pszTable,
                                                       const wchar_t* pszNom) {
    // Finds the select list item a name refers to; the first match wins. With a table, a plain
    // item must match on both table alias and name. Without one, the name alone decides and
    // computed items are found too. The pointer is borrowed: callers do not release it.
    if (piInfo == nullptr || pszNom == nullptr) return nullptr;
    IInfoRubrique* piTrouve = nullptr;
    // The enumeration runs inside bAppelRuntime. If that reports a failed call, the result is null
    // even when an item had already been found.
    const bool bAppele = bAppelRuntime([&] {
        IInfoSelect* piSelect = piInfo->piGetSelect();
        if (piSelect == nullptr) return;
        intptr_t nCurseur = 0;
        while (IInfoRubrique* pi = piSelect->piGetRubriqueSuivante(&nCurseur)) {
            if (!__bVide(pszTable)) {
                // Computed items are left out when a table is given, since an expression is not
                // the column of one table.
                if (pi->nGetExpression() == 0 && STR_nCompareW(pi->pszGetAliasTable(), pszTable, 3) == 0 &&
                    STR_nCompareW(pi->pszGetNom(), pszNom, 3) == 0)
                    piTrouve = pi;
            } else if (STR_nCompareW(pi->pszGetNom(), pszNom, 3) == 0) {
                piTrouve = pi;
            }
            if (piTrouve != nullptr) return;
        }
    });
    return bAppele ? piTrouve : nullptr;
}

// Both strings are read and then overwritten with the server's names. A table or item that cannot
// be resolved keeps the name it came with.
void CNACommand::_GetOriginalTableNameAndItemName(CSQLParserInfo* pclInfo, CTString* pclTable,
                                                  CTString* pclRubrique) {
    if (pclInfo == nullptr) return;
    INADataSourceDescription* piDescription = nullptr;
    // The call also fills piDescription, which is used further down whatever the answer, to
    // resolve the item. An alias is kept as it is; otherwise the name used in the query comes
    // first, then the description's table name.
    if (!pclInfo->bIsTableAlias(pclTable->pszGet(), &piDescription)) {
        // A table the FROM clause renames is known to the server by its alias alone.
        if (const wchar_t* pszNom = pclInfo->pszGetNameInQuery(pclTable->pszGet()))
            pclTable->Set(pszNom);
        else if (piDescription && !__bVide(piDescription->pszGetDBTableName()))
            pclTable->Set(piDescription->pszGetDBTableName());
    }
    if (piDescription) {
        if (!__bVide(pclRubrique->pszGet())) {
            // An item the description does not know keeps its given name. Both the item and the
            // description are references taken here and released here.
            if (INAItemDescription* piItem = piDescription->piNAGetItem(pclRubrique->pszGet())) {
                pclRubrique->Set(piItem->pszGetName());
                piItem->nExternalRelease();
            }
        }
        piDescription->nExternalRelease();
    }
}

// Resolves the names, then formats them for the server. Formatting goes into temporaries and is
// handed over once both have succeeded, so a caller never gets one formatted name beside an
// unformatted one.
int CNACommand::_GetFormatedOriginalTableNameAndItemName(CSQLParserInfo* pclInfo, CTString* pclTable,
                                                         CTString* pclRubrique, CNAError* pclErreur) {
    _GetOriginalTableNameAndItemName(pclInfo, pclTable, pclRubrique);
    CTString clTable;
    CTString clRubrique;
    if (!_bFormatTableName(pclTable->pszGet(), &clTable, pclErreur)) return 0;
    if (!_bFormatItemName(pclRubrique->pszGet(), &clRubrique, pclErreur)) return 0;
    pclTable->Transfert(clTable);
    pclRubrique->Transfert(clRubrique);
    return 1;
}

// Formats names as given, without looking up aliases or descriptions. An empty table yields the
// item alone, otherwise the result is table, dot, item. pclOut is left alone on failure.
int CNACommand::_FormatTableAndItemName(CTString* pclOut, const wchar_t* pszTable, const wchar_t* pszRubrique,
                                        CNAError* pclErreur) {
    CTString clRubrique;
    if (!_bFormatItemName(pszRubrique, &clRubrique, pclErreur)) return 0;
    if (__bVide(pszTable)) {
        pclOut->Transfert(clRubrique);
        return 1;
    }
    CTString clTable;
    if (!_bFormatTableName(pszTable, &clTable, pclErreur)) return 0;
    pclOut->Set(clTable.pszGet(), L".", clRubrique.pszGet(), nullptr);
    return 1;
}

void CNACommand::_FormatRubriqueAlias(uint64_t*, const wchar_t*, CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique,
                                      CTString* pclOut, int bAvecTable, CNASqlElt::eSQLELT, CNAError* pclErreur) {
    // Emptied first, so a null item or a failed formatting of the qualified name leaves an empty
    // text and not the caller's previous one.
    pclOut->Vide();
    if (piRubrique == nullptr) return;
    const bool bCalculee = piRubrique->nGetExpression() != 0;
    // A computed item has just the name the query gives it. A plain one starts from its original
    // name, because the server knows the column and not the query's renaming.
    CTString clNom(bCalculee ? piRubrique->pszGetNom() : piRubrique->pszGetNomOrigine());
    if (bAvecTable && !bCalculee) {
        // The alias comes before the table name: once FROM renames a table, the columns have to be
        // qualified by the alias.
        CTString clTable(__bVide(piRubrique->pszGetAliasTable()) ? piRubrique->pszGetNomTable()
                                                                 : piRubrique->pszGetAliasTable());
        if (!__bVide(clTable.pszGet())) {
            if (_GetFormatedOriginalTableNameAndItemName(pclInfo, &clTable, &clNom, pclErreur))
                pclOut->Set(clTable.pszGet(), L".", clNom.pszGet(), nullptr);
            // The return also covers a failed formatting, so an unqualified name is not written in
            // place of the qualified one that was asked for.
            return;
        }
    }
    _bFormatItemName(clNom.pszGet(), pclOut, pclErreur);
}

// Rewrites the name after an AS that stands at the copy position. Without an alias there, it
// returns 1 and moves nothing, so the caller's next copy carries the text over unchanged.
int CNACommand::_bFormatAlias(uint64_t* pnPosition, const wchar_t* pszQ, CNAError* pclErreur) {
    const int64_t nAs = s_nGetPosSuiteRequete(pszQ + *pnPosition, L"AS");
    if (nAs < 0) return 1;
    const wchar_t cApres = pszQ[*pnPosition + static_cast<uint64_t>(nAs) + 2];
    // AS must be a whole word. In "ASSET" the character two places after the start is "S", neither
    // a separator nor an opening quote, so the text is taken as a name and left alone.
    if (cApres != 0 && !s_bSeparateur(cApres) && cApres != L'[' && cApres != L'"') return 1;
    CTString clNom;
    int64_t nDebut = -1;
    int64_t nFin = -1;
    // The search starts two characters after the start of AS, which is just past the keyword.
    if (!s_bGetItemNameAndPos(&clNom, &nDebut, &nFin, pszQ, static_cast<int64_t>(*pnPosition) + nAs + 2)) return 1;
    // Square brackets and double quotes around the name go with it.
    int64_t nDebutTexte = nDebut;
    int64_t nFinTexte = nFin;
    // For "a AS [xy]" with the copy position at 1, the name runs from 6 to 7. The brackets widen
    // the replaced text to 5 to 8, " AS " is copied, the formatted name is written and the
    // position becomes 9. Leaving the brackets in would put the host's quoting around the
    // server's.
    if (nDebut > 0 && (pszQ[nDebut - 1] == L'[' || pszQ[nDebut - 1] == L'"')) {
        --nDebutTexte;
        // The closing character is taken in if the text goes on after the name, so the position
        // cannot step over the terminator.
        if (pszQ[nFin + 1] != 0) ++nFinTexte;
    }
    __Copie(this, pszQ, pnPosition, nDebutTexte);
    CTString clFormate;
    if (!_bFormatItemName(clNom.pszGet(), &clFormate, pclErreur)) return 0;
    bComplete(clFormate.pszGet());
    *pnPosition = static_cast<uint64_t>(nFinTexte + 1);
    return 1;
}

void CNACommand::_FormatItemNameInWHEREClause(ISQLParserInformation* piInfo, const wchar_t* pszTable,
                                              CTString* pclNom, CNAParameter* pclParametre, CNAError* pclErreur) {
    CTString clTable(pszTable);
    CTString clRubrique(pclNom->pszGet());
    // A name that the select list declares is traced back to its table and original item, because
    // a WHERE clause cannot refer to a select alias. Otherwise the names are tried as given.
    if (IInfoRubrique* pi = _piGetInfoRubriqueFromAlias(piInfo, pszTable, pclNom->pszGet())) {
        clTable.Set(pi->pszGetNomTable());
        clRubrique.Set(pi->pszGetNomOrigine());
    }
    INAItemDescription* piItem =
        piInfo ? piInfo->piGetItemDescriptionTable(clTable.pszGet(), clRubrique.pszGet()) : nullptr;
    // An unknown item leaves pclNom exactly as the host wrote it. A null piInfo ends here too,
    // since it gives a null item, which is why piInfo is used below without a test.
    if (piItem == nullptr) return;
    if (INADataSourceDescription* pi = piInfo->piGetDataSourceDescription(clTable.pszGet())) {
        if (!__bVide(pi->pszGetDBTableName())) clTable.Set(pi->pszGetDBTableName());
        pi->nExternalRelease();
    }
    pclNom->Set(piItem->pszGetName());
    // The other overload finishes the work, with the item in hand and the parameter compared to
    // it, which may be null when the item has no value.
    _FormatItemNameInWHEREClause(piInfo, piItem, clTable.pszGet(), pclNom, pclParametre, pclErreur);
    piItem->nExternalRelease();
}

// --- Clause positions -------------------------------------------------------------------------------------

int CNACommand::_bGetClausePos(int64_t* pnDebut, int64_t* pnFin, CSQLParserInfo* pclInfo,
                               CNASqlElt::eSQLELT eElement) {
    // Finds the bounds of a clause, or the point where it would have to be inserted. A present
    // clause gives its start and end. An absent one gives the same position twice: just before the
    // next clause present, or the end of the text when none follows. Zero is returned when there
    // is no text, with both positions at -1.
    const wchar_t* pszQ = pclInfo ? pclInfo->pszGetRequete() : nullptr;
    const int64_t L = pszQ ? static_cast<int64_t>(wcslen(pszQ)) : -1;
    *pnDebut = L;
    *pnFin = L;
    if (pszQ == nullptr) return 0;
    ISQLParserInformation* piInfo = pclInfo->piGetInfoNoRef();
    // FROM: from the keyword before the first table to the end of the last.
    int64_t a = -1;
    int64_t z = -1;
    for (IInfoFrom* pi = pclInfo->piEnumFichierFrom(1); pi; pi = pclInfo->piEnumFichierFrom(0)) {
        const STPositionSQL st = pi->stGetPosition();
        // The start is taken from the first table and the end from the last, whatever the number
        // of tables.
        if (a < 0) a = st.nDebut;
        z = st.nFin;
    }
    int64_t F = a;
    // If the FROM keyword is not found, F stays on the first table.
    if (z >= 1) {
        const int64_t n = s_nGetClauseStart(m_pclConnexion, pszQ, L"FROM", a - 1);
        if (n >= 0) F = n;
    }
    const int64_t W1 = piInfo->nGetDebutWhere();
    const int64_t W2 = piInfo->nGetFinWhere();
    // Zero and not a real position: a start below 1 counts as absent in the table below, since a
    // query cannot begin with its GROUP BY.
    int64_t G1 = 0;
    int64_t G2 = -1;
    IInfoGroupe* piPremier = pclInfo->piEnumRubriqueClauseGroupe(1);
    if (piPremier) {
        // This is the GROUP keyword itself, found by searching from before the first item.
        // bFormatConditionReq works with the first item's position instead, because there the
        // keywords are copied as text.
        G1 = s_nGetClauseStart(m_pclConnexion, pszQ, L"GROUP", piPremier->stGetPosition().nDebut - 1);
        for (IInfoGroupe* pi = piPremier; pi; pi = pclInfo->piEnumRubriqueClauseGroupe(0))
            G2 = pi->stGetPosition().nFin;
    }
    const int64_t H1 = piInfo->nGetDebutHaving();
    const int64_t H2 = piInfo->nGetFinHaving();
    const int64_t O = piInfo->nGetDebutOrderBy();

    // The clauses in text order: their start, and whether they are present.
    struct STClause {
        int64_t nDebut;
        int64_t nFin;
        bool bPresente;
    };
    // The order of the entries matters twice: the element's number selects the entry, and the
    // search for an insertion point runs towards the later ones. The select list is represented by
    // the single position before FROM: in "SELECT a FROM t", FROM is at 9 and the entry is 8.
    const STClause ast[] = {
        {F > 0 ? F - 1 : -1, F > 0 ? F - 1 : -1, F > 0},  // select list
        {F, z, F >= 0 && z >= 0},
        {W1, W2, W1 >= 1},
        {G1, G2, G1 >= 1},
        {H1, H2, H1 >= 1},
        {O, L, O >= 1},
    };
    // The element values are expected to follow the order of the table, starting at 1.
    // SQLELT_SELECT_0 is mapped by hand to the select list. A change in the enumeration has to be
    // carried over here.
    int nIndice = eElement == CNASqlElt::SQLELT_SELECT_0 ? 0 : static_cast<int>(eElement) - 1;
    // An element outside the six clauses keeps the default, which is the end of the text.
    if (nIndice < 0 || nIndice > 5) return 1;
    if (ast[nIndice].bPresente) {
        *pnDebut = ast[nIndice].nDebut;
        *pnFin = ast[nIndice].nFin;
        return 1;
    }
    // Example: in "SELECT a FROM t ORDER BY a", a WHERE is absent and so are GROUP BY and HAVING.
    // ORDER BY starts at 16, so both positions become 15, the space after the table.
    for (int i = nIndice + 1; i <= 5; ++i) {
        if (!ast[i].bPresente) continue;
        *pnFin = ast[i].nDebut - 1;
        *pnDebut = *pnFin;
        return 1;
    }
    return 1;
}

// For an absent clause this is its insertion point, not -1. bFormatConditionReq relies on that to
// place a WHERE the query does not have. -1 means there is no text.
int64_t CNACommand::_nGetClauseStart(CSQLParserInfo* pclInfo, CNASqlElt::eSQLELT eElement) {
    int64_t nDebut = -1;
    int64_t nFin = -1;
    _bGetClausePos(&nDebut, &nFin, pclInfo, eElement);
    return nDebut;
}

// Same rule as for the start: an absent clause gives its insertion point.
int64_t CNACommand::_nGetClauseStop(CSQLParserInfo* pclInfo, CNASqlElt::eSQLELT eElement) {
    int64_t nDebut = -1;
    int64_t nFin = -1;
    _bGetClausePos(&nDebut, &nFin, pclInfo, eElement);
    return nFin;
}

// Appends what follows the last clause of the host text. It reads the parser result and the mode
// that bFormatCondition stored, so that call has to come first. In condition mode it adds nothing.
int CNACommand::bFormatEndOfQuery() {
    if (m_pclParserInfo == nullptr || m_bModeCondition) return 1;
    ISQLParserInformation* piInfo = m_pclParserInfo->piGetInfoNoRef();
    const wchar_t* pszQ = m_pclParserInfo->pszGetRequete();
    if (piInfo == nullptr || pszQ == nullptr) return 1;
    const auto L = static_cast<int64_t>(wcslen(pszQ));
    int64_t n = -1;
    // Tried from the last clause of a query back to the first. The first end that is known is
    // therefore the furthest one, and -1 marks a clause that is absent.
    for (int64_t nFin : {piInfo->nGetFinOrderBy(), piInfo->nGetFinHaving(), piInfo->nGetFinGroupBy(),
                         piInfo->nGetFinWhere()}) {
        if (nFin != -1) {
            n = nFin;
            break;
        }
    }
    // The end is inclusive, so the remainder starts at n + 1. With a length of 40 and an end of
    // 30, characters 31 to 39 are copied. An end of 39 leaves nothing to add.
    if (n > 0 && n < L - 1) bComplete(pszQ + n + 1);
    return 1;
}

// Writes the ORDER BY clause by itself, without the query before it: the copy position starts on
// the clause, so nothing earlier is copied. A query without one succeeds and writes nothing.
// bGardeSens at 0 reverses the directions.
int CNACommand::bFormatORDERBY(int bTexteRubrique, int bGardeSens, CNAError* pclErreur) {
    if (m_pclParserInfo == nullptr) return 1;
    const wchar_t* pszQ = m_pclParserInfo->pszGetRequete();
    const int64_t O = m_pclParserInfo->piGetInfoNoRef()->nGetDebutOrderBy();
    if (pszQ == nullptr || O <= 0) return 1;
    auto nPosition = static_cast<uint64_t>(O);
    int bUnique = 0;
    const int b = _bFormatORDERBY(m_pclParserInfo, &nPosition, pszQ, 1, bGardeSens, bTexteRubrique, &bUnique,
                                  pclErreur);
    return b;
}

// --- The walk ----------------------------------------------------------------------------------------------

int CNACommand::bFormatCondition(CSQLParserInfo* pclInfo, CNACommand* pclCondition, int bGardeOrderBy, int nMode,
                                 CNAError* pclErreur) {
    // Mode 1 is handled as mode 4. Either one selects condition mode, in which the walk leaves the
    // select list, tables and conditions alone and treats just the ORDER BY and the value table.
    if (nMode == 1 || (nMode & 4)) {
        if (nMode == 1) nMode = 4;
        m_bModeCondition = 1;
        m_nModeBindDefine = 3;
    } else {
        m_bModeCondition = 0;
    }
    // Stored before the null test, so the later calls that read m_pclParserInfo see this query, or
    // none, and not the previous one.
    _SetSQLParserInfo(pclInfo);
    if (pclInfo == nullptr) return 0;
    const wchar_t* pszQ = pclInfo->pszGetRequete();
    if (pszQ == nullptr) return 0;
    // A copy: the parse result owns the text.
    CTString clQ(pszQ);
    pszQ = clQ.pszGet();
    const uint64_t L = wcslen(pszQ);
    uint64_t nPosition = 0;
    if (!bFormatConditionReq(pclInfo, pclCondition, nMode, pszQ, L, m_bModeCondition, bGardeOrderBy, &nPosition,
                             pclErreur))
        return 0;
    // The walk stops after the last place it rewrote, so the rest of the text is copied here. When
    // the walk has handled an ORDER BY to be dropped or a value table, the position is already at
    // the end and nothing is left.
    if (nPosition < L) {
        uint64_t nFin = L;
        if (!bGardeOrderBy && m_bModeCondition) {
            // Looks for the clause in the text itself, for a condition whose ORDER BY the walk did
            // not reach.
            const wchar_t* p = wcsstr(pszQ, L"ORDER BY");
            if (p == nullptr) p = wcsstr(pszQ, L"order by");
            if (p) nFin = static_cast<uint64_t>(p - pszQ);
        }
        // The cut can lie before the copy position, in which case nothing is added. Without this
        // test the difference would wrap round to a huge length.
        if (nPosition < nFin) bComplete(pszQ + nPosition, static_cast<int64_t>(nFin - nPosition));
    }
    return 1;
}

// Lists the places to rewrite, sorts them by position and calls one formatter for each. All the
// formatters share pnPosition: each copies the host text up to its place, writes its own version
// and moves past the original. The first failure ends the walk. Text after the last place is left
// to the caller.
int CNACommand::bFormatConditionReq(CSQLParserInfo* pclInfo, CNACommand* pclCondition, int, const wchar_t* pszQ,
                                    uint64_t nLongueur, int bModeCondition, int bGardeOrderBy, uint64_t* pnPosition,
                                    CNAError* pclErreur) {
    ISQLParserInformation* piInfo = pclInfo ? pclInfo->piGetInfoNoRef() : nullptr;
    if (piInfo == nullptr) return 0;
    // For a sub-query this is the end of the sub-query inside the host text, not the length of the
    // whole text, so places beyond it are refused.
    const auto L = static_cast<int64_t>(nLongueur);
    const int64_t W1 = piInfo->nGetDebutWhere();
    const int64_t W2 = piInfo->nGetFinWhere();
    int64_t G1 = -1;
    int64_t G2 = -1;
    for (IInfoGroupe* pi = pclInfo->piEnumRubriqueClauseGroupe(1); pi; pi = pclInfo->piEnumRubriqueClauseGroupe(0)) {
        // The first item and not the GROUP keyword, so the keywords are copied as ordinary text by
        // the first __Copie of _bFormatGROUPBY.
        if (G1 < 0) G1 = pi->stGetPosition().nDebut;
        G2 = pi->stGetPosition().nFin;
    }
    const int64_t H1 = piInfo->nGetDebutHaving();
    const int64_t H2 = piInfo->nGetFinHaving();
    const int64_t O = piInfo->nGetDebutOrderBy();

    std::vector<STElement> tabElements;
    auto Ajoute = [&](CNASqlElt::eSQLELT e, int64_t nDebut, int64_t nFin) {
        // A negative start means the parser gave no position. A start equal to L is accepted
        // because a WHERE may have to be inserted at the very end of the text.
        if (nDebut >= 0 && nDebut <= L) tabElements.push_back({e, nDebut, nFin});
    };
    if (!bModeCondition) {
        const eTYPEREQUETE eType = piInfo->eGetTypeRequete();
        if (eType == TYPEREQUETE_INSERT) {
            // One entry is enough, although there may be many columns: the formatter runs through
            // the whole list itself.
            if (IInfoInsert* pi = pclInfo->piEnumRubriqueInsert(1)) {
                IExpOpExpression* piColonne = pi->piGetColonne();
                IExpOpExpression* piValeur = pi->piGetValeur();
                const STPositionSQL stColonne = piColonne ? piColonne->stGetPosition() : STPositionSQL{-1, -1};
                // The column names of an INSERT are written by the select list formatter, and the
                // values by the INSERT/UPDATE one. That is why this query type adds two places.
                Ajoute(CNASqlElt::SQLELT_SELECT, stColonne.nDebut, stColonne.nFin);
                if (piValeur) {
                    const STPositionSQL st = piValeur->stGetPosition();
                    Ajoute(CNASqlElt::SQLELT_INSERTUPDATE, st.nDebut, st.nFin);
                } else {
                    // Without a value, the place is put one character after the first column so
                    // that it sorts after the column names.
                    Ajoute(CNASqlElt::SQLELT_INSERTUPDATE, stColonne.nDebut + 1, stColonne.nFin);
                }
                if (piColonne) piColonne->Release();
                if (piValeur) piValeur->Release();
            }
        } else if (eType == TYPEREQUETE_UPDATE) {
            if (IInfoUpdate* pi = pclInfo->piEnumRubriqueUpdate(1)) {
                if (IExpOpExpression* piColonne = pi->piGetColonne()) {
                    const STPositionSQL st = piColonne->stGetPosition();
                    Ajoute(CNASqlElt::SQLELT_INSERTUPDATE, st.nDebut, st.nFin);
                    piColonne->Release();
                }
            }
        } else if (IInfoRubrique* pi = pclInfo->piGetRubriqueOUT(0)) {
            const STPositionSQL st = pi->stGetPosition();
            // An item without a position, as when the query has a star, puts the place at 0. The
            // formatter then sees an untouched position and can replace the star.
            Ajoute(CNASqlElt::SQLELT_SELECT, st.nDebut < 0 ? 0 : st.nDebut, st.nFin);
        }
        for (IInfoFrom* pi = pclInfo->piEnumFichierFrom(1); pi; pi = pclInfo->piEnumFichierFrom(0)) {
            const STPositionSQL st = pi->stGetPosition();
            // Each table gets its own place, since joins can stand between two tables and the copy
            // has to meet them in text order. The formatter finds its table again by these two
            // positions.
            Ajoute(CNASqlElt::SQLELT_FROM, st.nDebut, st.nFin);
        }
        if (IInfoSelect* piSelect = piInfo->piGetSelect()) {
            if (IInfoJointures* piJointures = piSelect->piGetJointures()) {
                for (int32_t i = 0; i < piJointures->nGetNbJointure(); ++i) {
                    if (IExpOpExpression* pi = piJointures->piGetJointure(i)) {
                        const STPositionSQL st = pi->stGetPosition();
                        Ajoute(CNASqlElt::SQLELT_JOIN, st.nDebut, st.nFin);
                        // piGetJointure hands out a reference, so it is released once its position
                        // has been read. _bAddJoinClause asks for the expression again.
                        pi->Release();
                    }
                }
                piJointures->Release();
            }
        }
        if (W1 >= 1) {
            Ajoute(CNASqlElt::SQLELT_WHERE, W1, W2);
        } else if (pclCondition && !pclCondition->bIsEmpty()) {
            // The query has no WHERE but a condition is to be added, so an empty place is put
            // where the clause would stand. bAddTreeExpression writes the keyword itself.
            const int64_t n = _nGetClauseStart(pclInfo, CNASqlElt::SQLELT_WHERE);
            Ajoute(CNASqlElt::SQLELT_WHERE, n, n - 1);
        }
        if (G1 >= 1) Ajoute(CNASqlElt::SQLELT_GROUPBY, G1, G2);
        if (H1 >= 1) Ajoute(CNASqlElt::SQLELT_HAVING, H1, H2);
    }
    // Outside the test on the mode, because condition mode also needs this place in order to drop
    // the clause.
    if (O >= 1) Ajoute(CNASqlElt::SQLELT_ORDERBY, O, L - 1);
    CTabValParser* pclTable = piInfo->pclGetTabValParser();
    if (pclTable && pclTable->nGetNbValeur() > 0) {
        const int64_t n = pclTable->nGetPositionValeur(0);
        Ajoute(CNASqlElt::SQLELT_TABVAL, n, n + pclTable->nGetLongueurValeur(0) - 1);
    }
    // Text order is required because __Copie cannot go back: a place visited late would be written
    // after text that follows it. The sort is stable, so places with the same start keep the order
    // in which they were added.
    std::stable_sort(tabElements.begin(), tabElements.end(),
                     [](const STElement& a, const STElement& b) { return a.nDebut < b.nDebut; });

    for (const STElement& st : tabElements) {
        int b = 1;
        switch (st.eType) {
            case CNASqlElt::SQLELT_SELECT:
                b = _bFormatSELECTList(pclInfo, pnPosition, pszQ, pclErreur);
                break;
            case CNASqlElt::SQLELT_FROM: {
                CNASqlElt clElement(st.eType, static_cast<uint64_t>(st.nDebut), static_cast<uint64_t>(st.nFin));
                b = _bAddFromClause(&clElement, pnPosition, pszQ, pclInfo, pclErreur);
                break;
            }
            case CNASqlElt::SQLELT_WHERE:
                b = bAddTreeExpression(pclInfo, nullptr, pszQ, nullptr, pclInfo->piGetConditionNoRef(), st.eType,
                                       pnPosition, pclCondition, pclErreur);
                break;
            case CNASqlElt::SQLELT_GROUPBY:
                b = _bFormatGROUPBY(pclInfo, pnPosition, pszQ, pclErreur);
                break;
            case CNASqlElt::SQLELT_HAVING:
                b = bAddTreeExpression(pclInfo, nullptr, pszQ, nullptr, pclInfo->piGetHavingNoRef(), st.eType,
                                       pnPosition, nullptr, pclErreur);
                break;
            case CNASqlElt::SQLELT_ORDERBY: {
                int bUnique = 0;
                // bGardeOrderBy tells whether the clause is formatted or dropped. The directions
                // are kept as written.
                b = _bFormatORDERBY(pclInfo, pnPosition, pszQ, bGardeOrderBy, 1, 0, &bUnique, pclErreur);
                break;
            }
            case CNASqlElt::SQLELT_TABVAL:
                // This formatter starts again at the beginning of the text and writes it through
                // to the end, ignoring the shared position. The position is then set to the end so
                // that the caller does not copy the text a second time.
                b = _bAddClause(pclTable, pszQ, piInfo, bModeCondition, pclErreur);
                *pnPosition = nLongueur;
                break;
            case CNASqlElt::SQLELT_JOIN: {
                CNASqlElt clElement(st.eType, static_cast<uint64_t>(st.nDebut), static_cast<uint64_t>(st.nFin));
                b = _bAddJoinClause(&clElement, pnPosition, pszQ, pclInfo, pclErreur);
                break;
            }
            case CNASqlElt::SQLELT_INSERTUPDATE:
                b = _bFormatINSERTUPDATEList(pclInfo, pnPosition, pszQ, pclErreur);
                break;
            default:
                break;
        }
        if (!b) return 0;
    }
    return 1;
}

// --- Select list ---------------------------------------------------------------------------------------

int CNACommand::_bFormatSELECTList(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                                   CNAError* pclErreur) {
    const int32_t nType = pclInfo->nGetQueryType();
    // Tells whether plain items are written with their table. Computed items are written without
    // one in either case.
    const int bAvecTable = nType == 1 || nType == 2 ? 1 : 0;
    for (int i = 0; i < pclInfo->nGetRubriqueOUTNbr(); ++i) {
        IInfoRubrique* pi = pclInfo->piGetRubriqueOUT(i);
        if (pi->nGetExpression() != 0) {
            IExpOpExpression* piExpression = pi->piGetExpression();
            if (piExpression == nullptr) continue;
            INAItemDescription* piItem = nullptr;
            // The item being translated is stored for the time of the call and then put back,
            // since translating an expression can lead to another item's expression.
            IInfoRubrique* piAvant = m_piRubriqueCourante;
            m_piRubriqueCourante = pi;
            const int b = _vbExpressionToSQL(pclInfo, nullptr, pszQ, nullptr, piExpression, CNASqlElt::SQLELT_SELECT,
                                             pnPosition, &m_clHote, &piItem, static_cast<eNA_ITEMTYPE>(0), 0,
                                             pclErreur);
            m_piRubriqueCourante = piAvant;
            if (piItem) piItem->nExternalRelease();
            // The expression's own closing text goes with it, so that an alias after it is seen.
            if (b) __Copie(this, pszQ, pnPosition, piExpression->stGetPosition().nFin + 1);
            piExpression->Release();
            if (!b) return 0;
            continue;
        }
        const STPositionSQL st = pi->stGetPosition();
        // Items that come from a star have no place in the text. They are skipped here and written
        // out below if the star has to be replaced.
        if (st.nDebut < 0) continue;
        if (*pnPosition < static_cast<uint64_t>(st.nDebut)) {
            // The text between two items can hold the alias of the previous one, so that alias is
            // rewritten before the remainder, comma included, is copied.
            if (!_bFormatAlias(pnPosition, pszQ, pclErreur)) return 0;
            __Copie(this, pszQ, pnPosition, st.nDebut);
        }
        *pnPosition = static_cast<uint64_t>(st.nFin + 1);
        CTString clTexte;
        _FormatRubriqueAlias(pnPosition, pszQ, pclInfo, pi, &clTexte, bAvecTable, CNASqlElt::SQLELT_SELECT,
                             pclErreur);
        __CompleteConverti(this, pclInfo, i, pi, clTexte.pszGet());
    }
    // The last item has no following item to trigger this, so its alias is treated here.
    if (!_bFormatAlias(pnPosition, pszQ, pclErreur)) return 0;
    const bool bAdditionnel = m_clSelectAdditionnel.nGetLongueur() != 0;
    // A position still at 0 shows that no item was written. If the text is SELECT followed by a
    // star, and the command needs it, the star is replaced: "SELECT * FROM t" with items a and b
    // gives "SELECT a,b", and the rest is copied later from position 8.
    if (*pnPosition == 0 && s_bSuiteRequeteCommencePar(pszQ, L"SELECT") &&
        s_bSuiteRequeteCommenceParMot(pszQ + s_nGetPosSuiteRequete(pszQ, L"SELECT") + 6, L"*") &&
        bNeedToReplaceStar()) {
        const wchar_t* pEtoile = wcschr(pszQ, L'*');
        __Copie(this, pszQ, pnPosition, pEtoile - pszQ);
        *pnPosition += 1;
        for (int i = 0; i < pclInfo->nGetRubriqueOUTNbr(); ++i) {
            CTString clTexte;
            IInfoRubrique* pi = pclInfo->piGetRubriqueOUT(i);
            _FormatRubriqueAlias(pnPosition, pszQ, pclInfo, pi, &clTexte, bAvecTable, CNASqlElt::SQLELT_SELECT,
                                 pclErreur);
            if (i > 0) bComplete(L",");
            __CompleteConverti(this, pclInfo, i, pi, clTexte.pszGet());
        }
        if (bAdditionnel) {
            bComplete(L",");
            bComplete(m_clSelectAdditionnel.pszGetW());
        }
    } else if (bAdditionnel) {
        int64_t nFin = pclInfo->piGetInfoNoRef()->nGetFinListeSelect();
        // When the list end is given as 1, the star's own position serves instead. In "SELECT *
        // FROM t" the star is at 7, so the text is copied up to 8 and the additional columns
        // follow it.
        if (nFin == 1) {
            const wchar_t* pEtoile = wcschr(pszQ, L'*');
            nFin = pEtoile ? pEtoile - pszQ : 0;
        }
        __Copie(this, pszQ, pnPosition, nFin + 1);
        bComplete(L",");
        bComplete(m_clSelectAdditionnel.pszGetW());
    }
    return 1;
}

// --- FROM and JOIN ---------------------------------------------------------------------------------------

int CNACommand::_bAddFromClause(CNASqlElt* pclElement, uint64_t* pnPosition, const wchar_t* pszQ,
                                CSQLParserInfo* pclInfo, CNAError* pclErreur) {
    ISQLParserInformation* piInfo = pclInfo->piGetInfoNoRef();
    for (IInfoFrom* pi = pclInfo->piEnumFichierFrom(1); pi; pi = pclInfo->piEnumFichierFrom(0)) {
        const STPositionSQL st = pi->stGetPosition();
        // The place carries nothing but positions, so the table is found again by comparing both
        // bounds.
        if (static_cast<uint64_t>(st.nDebut) != pclElement->m_nDebut ||
            static_cast<uint64_t>(st.nFin) != pclElement->m_nFin)
            continue;
        INADataSourceDescription* piDescription = nullptr;
        // If the call fails or the table has no description, nothing is written and the position
        // does not move. The host's own table name then goes out with the next copy.
        if (!bAppelRuntime([&] { piDescription = piInfo->piGetDataSourceDescriptionFrom(pi); })) return 1;
        if (piDescription == nullptr) return 1;
        __Copie(this, pszQ, pnPosition, st.nDebut);
        *pnPosition = static_cast<uint64_t>(st.nFin + 1);
        // A physical name known for the table takes precedence over the one in its description.
        const wchar_t* pszPhysique = pclInfo->pszGetPhysicalName(pi->pszGetNomTable());
        CTString clTable(pszPhysique ? pszPhysique : piDescription->pszGetDBTableName());
        // Released after clTable has been built, because the table name may have been read from
        // the description.
        piDescription->nExternalRelease();
        CTString clFormate;
        if (!_bFormatTableName(clTable.pszGet(), &clFormate, pclErreur)) return 0;
        bComplete(clFormate.pszGet());
        if (!__bVide(pi->pszGetAlias())) {
            const STPositionSQL stAlias = pi->stGetPositionAlias();
            // Copies what stands between table and alias, such as AS and the spaces, then replaces
            // the alias by its formatted form. Columns qualified by the alias are formatted by the
            // same function, so the two agree.
            __Copie(this, pszQ, pnPosition, stAlias.nDebut);
            *pnPosition = static_cast<uint64_t>(stAlias.nFin + 1);
            if (!_bFormatTableName(pi->pszGetAlias(), &clFormate, pclErreur)) return 0;
            bComplete(clFormate.pszGet());
        }
        // Written straight after the table and its alias, and so once per table.
        if (pclInfo->nGetQueryType() == 1) bAddRecordLock();
        return 1;
    }
    return 1;
}

int CNACommand::_bAddJoinClause(CNASqlElt* pclElement, uint64_t* pnPosition, const wchar_t* pszQ,
                                CSQLParserInfo* pclInfo, CNAError* pclErreur) {
    IInfoSelect* piSelect = pclInfo->piGetInfoNoRef()->piGetSelect();
    IInfoJointures* piJointures = piSelect ? piSelect->piGetJointures() : nullptr;
    if (piJointures == nullptr) return 1;
    int b = 1;
    for (int32_t i = 0; i < piJointures->nGetNbJointure(); ++i) {
        IExpOpExpression* pi = piJointures->piGetJointure(i);
        if (pi == nullptr) continue;
        const STPositionSQL st = pi->stGetPosition();
        // The join is identified by its bounds, as the tables are. The reference is released on
        // both paths, matched or not.
        if (static_cast<uint64_t>(st.nDebut) == pclElement->m_nDebut &&
            static_cast<uint64_t>(st.nFin) == pclElement->m_nFin) {
            b = bAddTreeExpression(pclInfo, nullptr, pszQ, nullptr, pi, CNASqlElt::SQLELT_JOIN, pnPosition, nullptr,
                                   pclErreur);
            pi->Release();
            break;
        }
        pi->Release();
    }
    piJointures->Release();
    return b;
}

// --- WHERE and HAVING --------------------------------------------------------------------------------------

int CNACommand::bAddTreeExpression(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                                   IExpOpExpression* piParent, IExpOpExpression* piExpression,
                                   CNASqlElt::eSQLELT eElement, uint64_t* pnPosition, CNACommand* pclCondition,
                                   CNAError* pclErreur) {
    // Writes a condition tree and, for a WHERE, joins the caller's own condition to it. The merge
    // applies when there is such a condition and it is not empty; otherwise the expression is
    // simply translated at the copy position.
    const bool bFusion = eElement == CNASqlElt::SQLELT_WHERE && pclCondition && !pclCondition->bIsEmpty();
    ISQLParserInformation* piInfo = pclInfo ? pclInfo->piGetInfoNoRef() : nullptr;
    const int64_t W1 = piInfo ? piInfo->nGetDebutWhere() : 0;
    const bool bWhere = W1 >= 1;
    if (bFusion) {
        if (bWhere) {
            // Copies through the keyword: W1 is the start of WHERE and 5 its length. The existing
            // condition is put in brackets because AND binds tighter than OR: "a=1 OR b=2" joined
            // to "c=3" has to become "(a=1 OR b=2) AND (c=3)".
            __Copie(this, pszQ, pnPosition, W1 + 5);
            bComplete(L" (");
        } else {
            // No clause to extend: the text is copied up to the insertion point and the keyword is
            // written with spaces on both sides, so it cannot stick to its neighbours.
            __Copie(this, pszQ, pnPosition, _nGetClauseStart(pclInfo, CNASqlElt::SQLELT_WHERE));
            bComplete(L" WHERE ");
        }
    }
    INAItemDescription* piItem = nullptr;
    int b = 1;
    // A null expression is accepted. This is the normal case when the query has no WHERE and the
    // condition alone is to be written.
    if (piExpression)
        b = _vbExpressionToSQL(pclInfo, pclInfoInterne, pszQ, piParent, piExpression, eElement, pnPosition, &m_clHote,
                               &piItem, static_cast<eNA_ITEMTYPE>(0), 0, pclErreur);
    if (piItem) piItem->nExternalRelease();
    if (!bFusion) return b;
    const auto L = static_cast<int64_t>(wcslen(pszQ));
    if (bWhere) {
        const int64_t W2 = piInfo->nGetFinWhere();
        // Copies the end of the host's condition, such as a closing bracket, before the added one
        // is closed. The bound keeps a clause that ends the text from reading past it.
        __Copie(this, pszQ, pnPosition, W2 + 1 < L ? W2 + 1 : L);
        bComplete(L") AND (");
        // The call stands before "&& b" so that the condition is added and the brackets are closed
        // even after a failure, which is still returned.
        b = bAdd(pclCondition, ADDMODE_PARTAGE) && b;
        bComplete(L")");
    } else {
        b = bAdd(pclCondition, ADDMODE_PARTAGE) && b;
        bComplete(L" ");
    }
    // The two conditions are joined by AND, so what they tell about selected nulls is combined in
    // the same way. _bAddItemInORDERBY uses that to decide whether a unique column gives a total
    // order.
    b = bCombineColumnValuesNullSelected(NAOP_AND, pclCondition->m_pclNullValues, pclErreur) && b;
    return b;
}

int CNACommand::bAddFilterExpression(CSQLParserInfo* pclInfo, CNAError* pclErreur) {
    if (pclInfo == nullptr || pclInfo->piGetInfoNoRef() == nullptr) return 0;
    const wchar_t* pszTexte = pclInfo->piGetInfoNoRef()->pszGetTexteFiltre();
    // A query without filter text is a success with nothing added.
    if (pszTexte == nullptr) return 1;
    CTString clQ(pszTexte);
    // If this query belongs to another, the other one is passed as the outer query and this one as
    // the inner. Otherwise it is passed alone, as the outer.
    CSQLParserInfo* pclExterne = pclInfo->pclGetQueryParserInfoNoRef();
    CSQLParserInfo* pclInterne = nullptr;
    if (pclExterne) {
        pclInterne = pclInfo;
    } else {
        pclExterne = pclInfo;
    }
    // The positions of this tree refer to the filter text, so the walk uses that text and starts
    // at 0.
    uint64_t nPosition = 0;
    const int b = bAddTreeExpression(pclExterne, pclInterne, clQ.pszGet(), nullptr, pclInfo->piGetConditionNoRef(),
                                     CNASqlElt::SQLELT_WHERE, &nPosition, nullptr, pclErreur);
    if (b && nPosition < wcslen(clQ.pszGet())) bComplete(clQ.pszGet() + nPosition);
    return b;
}

// --- GROUP BY and ORDER BY -----------------------------------------------------------------------------------

int CNACommand::_bFormatGROUPBY(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                                CNAError* pclErreur) {
    ISQLParserInformation* piInfo = pclInfo->piGetInfoNoRef();
    for (IInfoGroupe* pi = pclInfo->piEnumRubriqueClauseGroupe(1); pi; pi = pclInfo->piEnumRubriqueClauseGroupe(0)) {
        const STPositionSQL st = pi->stGetPosition();
        // Copies the keywords before the first item and the commas between items. It has to come
        // before the parameter offset is read below.
        __Copie(this, pszQ, pnPosition, st.nDebut);
        const wchar_t* pszNom = __bVide(pi->pszGetNomRubrique()) ? pi->pszGetNomRubriqueAlias() : pi->pszGetNomRubrique();
        IInfoRubrique* piRubrique = _piGetInfoRubriqueFromAlias(piInfo, pi->vpszGetAlias(), pszNom);
        CTString clTexte;
        // A computed column is written out as its full expression. The current length is passed as
        // the offset, because the text is appended right there and its parameters must count from
        // the start of the whole command.
        if (piRubrique && piRubrique->nGetExpression() == 1) {
            bFormatExpressionColonneCalculee(pclInfo, piRubrique->pszGetNom(), CNASqlElt::SQLELT_GROUPBY, &clTexte,
                                             nGetOriginalSQLLength(), pclErreur);
        } else if (piRubrique) {
            _FormatRubriqueAlias(pnPosition, pszQ, pclInfo, piRubrique, &clTexte, 1, CNASqlElt::SQLELT_GROUPBY,
                                 pclErreur);
        } else {
            // An item absent from the select list is formatted from the table and name in the
            // clause, using the table's name in the query when it has one.
            const wchar_t* pszTable = pclInfo->pszGetNameInQuery(pi->vpszGetAlias());
            _FormatTableAndItemName(&clTexte, pszTable ? pszTable : pi->vpszGetAlias(), pszNom, pclErreur);
        }
        bComplete(clTexte.pszGet());
        *pnPosition = static_cast<uint64_t>(st.nFin + 1);
    }
    return 1;
}

// Writes one entry and says through pbUnique whether it makes the order total. A plain item is
// named, and a computed one is written as its place counted from 1, so index 2 becomes 3. An entry
// copied as text or written by number leaves pbUnique unchanged.
int CNACommand::_bAddItemInORDERBY(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique, int nIndice,
                                   const wchar_t* pszQ, int64_t nDebut, int64_t nFin, int bTexteRubrique,
                                   int* pbUnique, CNAError* pclErreur) {
    // The host's own text is kept for an unknown item or an expression code above 2. Both bounds
    // are included, hence the + 1 in the length.
    if (piRubrique == nullptr || piRubrique->nGetExpression() > 2) {
        bComplete(pszQ + nDebut, nFin - nDebut + 1);
        return 1;
    }
    if (piRubrique->nGetExpression() == 0) {
        // A unique column that cannot be null, or a unique one for which the conditions select no
        // null, leaves no ties. Nulls matter because several rows can hold one in a unique column.
        CTString clTexte;
        if (bTexteRubrique) {
            clTexte.Set(piRubrique->pszGetTexte());
        } else {
            uint64_t nPosition = static_cast<uint64_t>(nDebut);
            _FormatRubriqueAlias(&nPosition, pszQ, pclInfo, piRubrique, &clTexte, 1,
                                 CNASqlElt::SQLELT_ORDERBY, pclErreur);
        }
        // The order names what the select list reads: a DISTINCT query can be ordered by nothing
        // else (42P10), an object's number orders as its column does, a time with its zone as the time
        // read.
        __CompleteConverti(this, pclInfo, nIndice, piRubrique, clTexte.pszGet());
        *pbUnique = pclInfo->bRubriqueUniqueNotNull(piRubrique) ||
                            (pclInfo->bRubriqueUnique(piRubrique) &&
                             !sqlcnx::bNullSelectedByName(m_pclNullValues, piRubrique->pszGetNomOrigine()))
                        ? 1
                        : 0;
        return 1;
    }
    // A computed column: by its place in the select list.
    bCompleteWithNumber(nIndice + 1);
    return 1;
}

// Rewrites the clause entry by entry, keeping or reversing the directions, and stops early once
// the order is total or the connection's limit is reached. Reversed, "ORDER BY a DESC, b" becomes
// "ORDER BY a ASC, b DESC", provided a is not unique and the limit is at least 2.
int CNACommand::_bFormatORDERBY(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                                int bFormatRubriques, int bGardeSens, int bTexteRubrique, int* pbUnique,
                                CNAError* pclErreur) {
    *pbUnique = 0;
    const uint64_t L = wcslen(pszQ);
    if (pclInfo == nullptr) {
        // Without a parse result the entries cannot be told apart, so the remaining text goes out
        // unchanged.
        if (*pnPosition < L) bComplete(pszQ + *pnPosition);
        *pnPosition = L;
        return 1;
    }
    const int64_t O = pclInfo->piGetInfoNoRef()->nGetDebutOrderBy();
    // The clause is dropped: the text before it is copied and the position jumps to the end, so no
    // later copy brings it back.
    if (!bFormatRubriques) {
        __Copie(this, pszQ, pnPosition, O);
        *pnPosition = L;
        return 1;
    }
    const int nMax = sqlcnx::nGetOrderByMaxExpressionNbr(m_pclConnexion);
    // The entries are gathered first because the last one is needed to find where the dropped
    // entries end.
    std::vector<IInfoOrderBy*> tabEntrees;
    for (IInfoOrderBy* pi = pclInfo->piEnumRubriqueClauseOrder(1); pi; pi = pclInfo->piEnumRubriqueClauseOrder(0))
        tabEntrees.push_back(pi);
    const auto nNb = static_cast<int>(tabEntrees.size());
    // The end of an entry with the direction word that follows it.
    auto nFinAvecSens = [&](int i) {
        uint64_t n = static_cast<uint64_t>(tabEntrees[static_cast<size_t>(i)]->stGetPosition().nFin + 1);
        uint64_t k = n;
        while (k < L && s_bEspace(pszQ[k])) ++k;
        if (s_bSuiteRequeteCommenceParMot(pszQ + k, L"DESC")) return k + 4;
        if (s_bSuiteRequeteCommenceParMot(pszQ + k, L"ASC")) return k + 3;
        return n;
    };
    int nEcrits = 0;
    for (int i = 0; i < nNb && nEcrits < nMax; ++i) {
        IInfoOrderBy* pi = tabEntrees[static_cast<size_t>(i)];
        const STPositionSQL st = pi->stGetPosition();
        // Brings over the keywords before the first entry and the comma before the next ones.
        __Copie(this, pszQ, pnPosition, st.nDebut);
        const int32_t nIndice = pi->nGetIndiceRubrique();
        if (!_bAddItemInORDERBY(pclInfo, pclInfo->piGetRubriqueOUT(nIndice), nIndice, pszQ, st.nDebut, st.nFin,
                                bTexteRubrique, pbUnique, pclErreur))
            return 0;
        *pnPosition = static_cast<uint64_t>(st.nFin + 1);
        ++nEcrits;
        uint64_t k = *pnPosition;
        while (k < L && s_bEspace(pszQ[k])) ++k;
        // Whether another entry will be written. It is computed after the item, since pbUnique has
        // just been set by it.
        const bool bEncore = i + 1 < nNb && nEcrits < nMax && !*pbUnique;
        // When the direction is kept, the copy includes the spaces and the word. When it is
        // reversed, the opposite word is written and the position skips the original.
        if (s_bSuiteRequeteCommenceParMot(pszQ + k, L"DESC")) {
            if (bGardeSens)
                __Copie(this, pszQ, pnPosition, static_cast<int64_t>(k + 4));
            else
                bComplete(L" ASC");
            *pnPosition = k + 4;
        } else if (s_bSuiteRequeteCommenceParMot(pszQ + k, L"ASC")) {
            // An explicit ASC becomes DESC when reversed. The position moves past its three
            // letters in both cases.
            if (bGardeSens)
                __Copie(this, pszQ, pnPosition, static_cast<int64_t>(k + 3));
            else
                bComplete(L" DESC");
            *pnPosition = k + 3;
        } else if (k < L && pszQ[k] != L',' && bEncore) {
            // Something else follows: left to the copy.
        } else {
            // No direction is written, which means ascending in SQL. Reversing therefore has to
            // add DESC, while keeping the direction just copies the spaces.
            if (bGardeSens)
                __Copie(this, pszQ, pnPosition, static_cast<int64_t>(k));
            else
                bComplete(L" DESC");
        }
        if (!bEncore) {
            // The order is total, or the count is reached: the entries left are dropped.
            if (nNb > i + 1) {
                // Moves past the last entry and its direction word, so the dropped entries are not
                // copied later. With a unique id, "id DESC, name ASC" is written as "id DESC" and
                // the position ends up after ASC.
                const uint64_t nFin = nFinAvecSens(nNb - 1);
                if (nFin > *pnPosition) *pnPosition = nFin;
            }
            break;
        }
    }
    return 1;
}

// --- INSERT and UPDATE lists -----------------------------------------------------------------------------------

int CNACommand::_bFormatINSERTUPDATEList(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                                         CNAError* pclErreur) {
    // A failure is remembered and returned at the end, but the loops go on, so the references
    // taken for the remaining entries are still released.
    int b = 1;
    const bool bInsert = pclInfo->nGetQueryType() == TYPEREQUETE_INSERT;
    // Handles one column and its value. An UPDATE writes the column here; an INSERT does not,
    // because its names were already written by the select list formatter.
    auto Traduit = [&](IExpOpExpression* piColonne, IExpOpExpression* piValeur, bool bEcritColonne) {
        INAItemDescription* piItem = nullptr;
        if (bEcritColonne && !_bDoExpressionColonne(pclInfo, pszQ, piColonne, pnPosition, &m_clHote, pclErreur)) {
            b = 0;
            return;
        }
        CTString clNom;
        // Called for piItem, the description of the target column, which is then given to the
        // translation of the value. The name itself is not written.
        _bFormatExpressionItemName(pclInfo, nullptr, nullptr, piColonne, CNASqlElt::SQLELT_INSERTUPDATE, &clNom,
                                   &piItem, 0, pclErreur);
        // A column can come without a value, and then nothing is translated for it. The value is
        // translated even if an earlier one failed, since the previous result is tested last.
        if (piValeur)
            b = _vbExpressionToSQL(pclInfo, nullptr, pszQ, piColonne, piValeur, CNASqlElt::SQLELT_INSERTUPDATE,
                                   pnPosition, &m_clHote, &piItem, static_cast<eNA_ITEMTYPE>(0), 1, pclErreur) &&
                b;
        if (piItem) piItem->nExternalRelease();
    };
    if (bInsert) {
        for (IInfoInsert* pi = pclInfo->piEnumRubriqueInsert(1); pi; pi = pclInfo->piEnumRubriqueInsert(0)) {
            IExpOpExpression* piColonne = pi->piGetColonne();
            IExpOpExpression* piValeur = pi->piGetValeur();
            if (piColonne) Traduit(piColonne, piValeur, false);
            if (piColonne) piColonne->Release();
            if (piValeur) piValeur->Release();
        }
    } else {
        for (IInfoUpdate* pi = pclInfo->piEnumRubriqueUpdate(1); pi; pi = pclInfo->piEnumRubriqueUpdate(0)) {
            IExpOpExpression* piColonne = pi->piGetColonne();
            IExpOpExpression* piValeur = pi->piGetValeur();
            if (piColonne) Traduit(piColonne, piValeur, true);
            if (piColonne) piColonne->Release();
            if (piValeur) piValeur->Release();
        }
    }
    return b;
}

// --- The host's value table -------------------------------------------------------------------------------------

namespace {

// Reads one value of the table. A value that cannot be read, or whose masked type is zero, gives a
// CAny left as constructed. The type is set before the content is loaded from the zone.
CAny __clValeur(CTabValParser* pclTable, int32_t i) {
    CAny cl;
    uint16_t wType = 0;
    unsigned char abyZone[VG_TAILLE_ZONE] = {};
    if (pclTable->bGetValeur(i, &wType, abyZone) && (wType & VG_MASQUE_TYPE) != 0) {
        cl.SetType(wType & VG_MASQUE_TYPE);
        cl.SetDepuisZoneVM(wType & VG_MASQUE_TYPE, abyZone);
    }
    return cl;
}

}  // namespace

// Writes the whole text from its beginning, with item names formatted and each value's text taken
// out and turned into a parameter. Names and values advance together in text order. Without a
// table both counts are zero and the text is copied as it is.
int CNACommand::_bAddClause(CTabValParser* pclTable, const wchar_t* pszQ, ISQLParserInformation* piInfo,
                            int bModeWhere, CNAError* pclErreur) {
    if (pszQ == nullptr) return 0;
    const auto L = static_cast<int64_t>(wcslen(pszQ));
    uint64_t nPosition = 0;
    const int32_t nValeurs = pclTable ? pclTable->nGetNbValeur() : 0;
    const int32_t nRubriques = pclTable ? pclTable->nGetNbRubrique() : 0;
    // Index of the next value to place. It is shared by the two lambdas and advanced by
    // PlaceValeur, so a value has to be added before it is placed.
    int32_t v = 0;
    auto AjouteValeur = [&](CNAParameter** ppclParametre) -> int {
        const CAny cl = __clValeur(pclTable, v);
        const uint32_t dwOptions = pclTable->dwGetOptionsValeur(v);
        // The parameter is added before its position is known. It is then fetched as the last one
        // of the command, which holds as long as nothing else is added in between.
        if (!bAddParameter(&cl, OPEXP_AUCUN, dwOptions, nullptr, 0, CNAParameter::NAPARAM_IN, pclErreur)) return 0;
        *ppclParametre = pclGetParameterNoRef(nGetParameterNbr() - 1);
        return 1;
    };
    auto PlaceValeur = [&](CNAParameter* pclParametre) {
        const int64_t nDebut = pclTable->nGetPositionValeur(v);
        // Copies the text up to the value, so that the length written so far is the parameter's
        // position. The literal is then skipped without being written.
        __Copie(this, pszQ, &nPosition, nDebut);
        pclParametre->SetPosition(nGetOriginalSQLLength());
        nPosition = static_cast<uint64_t>(nDebut + pclTable->nGetLongueurValeur(v));
        ++v;
    };
    for (int32_t r = 0; r < nRubriques; ++r) {
        const int64_t nDebutRubrique = pclTable->nGetPositionRubrique(r);
        // The last item has no successor, so a bound just past the text lets it claim a value
        // anywhere after it.
        const int64_t nRubriqueSuivante = r + 1 < nRubriques ? pclTable->nGetPositionRubrique(r + 1) : L + 1;
        CNAParameter* pclParametre = nullptr;
        // A value belongs to the item it follows. In "a = 5 AND b = 7" the items are at 0 and 10
        // and the values at 4 and 14: 4 lies between 0 and 10, 14 between 10 and 16. With the
        // names unchanged, the parameters are placed at 4 and 13, the first literal being gone.
        const bool bAvecValeur = v < nValeurs && pclTable->nGetPositionValeur(v) > nDebutRubrique &&
                                 pclTable->nGetPositionValeur(v) < nRubriqueSuivante;
        // Done before the name is formatted, because in a WHERE the formatting also receives the
        // parameter.
        if (bAvecValeur && !AjouteValeur(&pclParametre)) return 0;
        __Copie(this, pszQ, &nPosition, nDebutRubrique);
        CTString clNom(pclTable->pszGetNomRubrique(r));
        const wchar_t* pszTable = pclTable->pszGetNomTable(r);
        if (bModeWhere) {
            _FormatItemNameInWHEREClause(piInfo, pszTable, &clNom, pclParametre, pclErreur);
        } else {
            CTString clFormate;
            if (!_FormatTableAndItemName(&clFormate, pszTable, clNom.pszGet(), pclErreur)) return 0;
            clNom.Transfert(clFormate);
        }
        bComplete(clNom.pszGet());
        nPosition = static_cast<uint64_t>(nDebutRubrique + pclTable->nGetLongueurRubrique(r));
        if (bAvecValeur) PlaceValeur(pclParametre);
    }
    // Takes the values that no item claimed, for instance when the text holds values but no items.
    while (v < nValeurs) {
        CNAParameter* pclParametre = nullptr;
        if (!AjouteValeur(&pclParametre)) return 0;
        PlaceValeur(pclParametre);
    }
    if (nPosition < static_cast<uint64_t>(L)) bComplete(pszQ + nPosition);
    return 1;
}

// Appends a condition's whole text, with its names resolved as in a WHERE clause.
int CNACommand::bComplete(ISQLParserInformation* piInfo, CNAError* pclErreur) {
    if (piInfo == nullptr) return 0;
    return _bAddClause(piInfo->pclGetTabValParser(), piInfo->pszGetRequete(), piInfo, 1, pclErreur);
}

// --- Sub-queries and computed columns ---------------------------------------------------------------------------

int CNACommand::_bDoExpressionSousRequete(CSQLParserInfo*, const wchar_t* pszQ, IExpOpExpression* piNoeud,
                                          uint64_t* pnPosition, CNAError* pclErreur) {
    ISQLParserInformation* piSous = piNoeud ? piNoeud->piGetSousRequete() : nullptr;
    // A node without a sub-query is not an error: nothing is written and the position stays put.
    if (piSous == nullptr) return 1;
    auto* pclSous = new CSQLParserInfo(piSous, nullptr, 0);
    pclSous->AddRef();
    piSous->Release();
    // _bFormatSELECTList adds this text to any select list it writes, so left in place it would
    // give the sub-query extra columns.
    m_clSelectAdditionnel.Vide();
    const STPositionSQL st = piNoeud->stGetPosition();
    // The sub-query's positions refer to the same host text, so the text and the copy position are
    // shared with the outer walk. The length passed is the end of the node, which keeps the inner
    // walk within it.
    const int b = bFormatConditionReq(pclSous, nullptr, 32, pszQ, static_cast<uint64_t>(st.nFin + 1), 0, 0,
                                      pnPosition, pclErreur);
    pclSous->nRelease();
    return b;
}

int CNACommand::bFormatSubExpression(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                                     IExpOpExpression* piExpression, CNASqlElt::eSQLELT eElement,
                                     CNAError* pclErreur) {
    if (piExpression == nullptr || pszQ == nullptr) return 0;
    const STPositionSQL st = piExpression->stGetPosition();
    // A position of its own, starting on the expression: the expression is written alone, without
    // the text before it, and the caller's walk is not disturbed. A missing start counts as 0.
    uint64_t nPosition = st.nDebut < 0 ? 0 : static_cast<uint64_t>(st.nDebut);
    const int b =
        bAddTreeExpression(pclInfo, nullptr, pszQ, piParent, piExpression, eElement, &nPosition, nullptr, pclErreur);
    // Adds the closing text of the expression, such as a final bracket, that the translation did
    // not reach.
    if (b) __Copie(this, pszQ, &nPosition, st.nFin + 1);
    return b;
}

int CNACommand::bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique,
                                                 CNASqlElt::eSQLELT eElement, CNAError* pclErreur) {
    IExpOpExpression* piExpression = piRubrique ? piRubrique->piGetExpression() : nullptr;
    if (piExpression == nullptr) return 0;
    IInfoRubrique* piAvant = m_piRubriqueCourante;
    // Stored during the translation and restored on success and failure alike, so that a nested
    // computed column does not leave its own item behind.
    m_piRubriqueCourante = piRubrique;
    const int b = bFormatSubExpression(pclInfo, pclInfo->pszGetRequete(), nullptr, piExpression, eElement, pclErreur);
    m_piRubriqueCourante = piAvant;
    piExpression->Release();
    return b;
}

int CNACommand::bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, const wchar_t* pszNom,
                                                 CNASqlElt::eSQLELT eElement, CNAError* pclErreur) {
    IInfoRubrique* pi = pclInfo ? pclInfo->piEnumRubriqueOUT(pszNom) : nullptr;
    // An unknown name or a plain item gives 0, since there is no expression to write.
    if (pi == nullptr || pi->nGetExpression() == 0) return 0;
    return bFormatExpressionColonneCalculee(pclInfo, pi, eElement, pclErreur);
}

int CNACommand::bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, const wchar_t* pszNom,
                                                 CNASqlElt::eSQLELT eElement, CTString* pclOut, uint64_t nDecalage,
                                                 CNAError* pclErreur) {
    IInfoRubrique* pi = pclInfo ? pclInfo->piEnumRubriqueOUT(pszNom) : nullptr;
    if (pi == nullptr || pi->nGetExpression() == 0) return 0;
    // The expression is built in a command of its own, because the caller wants the text in pclOut
    // and not appended here. The reference taken on it is released before returning.
    auto* pclTemp = sqlcmd::pclAllocCommand(m_pclConnexion);
    if (pclTemp == nullptr) return 0;
    pclTemp->AddRef();
    // Parameters are carried over just when an offset is given. With an offset of 0 the literals
    // stay in the text, so that pclOut is complete by itself.
    pclTemp->m_bLitterauxEnParametres = nDecalage != 0 ? 1 : 0;
    // The item being formatted here stays the one a self-reference is checked against.
    pclTemp->m_piRubriqueCourante = m_piRubriqueCourante;
    const int b = pclTemp->bFormatExpressionColonneCalculee(pclInfo, pi, eElement, pclErreur);
    if (b) {
        pclOut->Set(pclTemp->pszGetOriginalSQL());
        if (nDecalage != 0) {
            for (int i = 0; i < pclTemp->nGetParameterNbr(); ++i) {
                CNAParameter* pcl = pclTemp->pclGetParameterNoRef(i);
                // Positions count from the start of the temporary text and are moved to where it
                // will stand in this command. With an offset of 40, a parameter at 12 goes to 52.
                // The caller must append pclOut at exactly that offset.
                pcl->SetPosition(pcl->nGetPosition() + nDecalage);
                bAddParameter(pcl);
            }
        }
    }
    pclTemp->nRelease();
    return b;
}

// Gives the expression as plain text, for callers without a command. It returns 1 in every case:
// pclOut is changed when the name is a computed column that could be formatted, and otherwise
// keeps what the caller put in it.
int CNACommand::s_bFormatExpressionColonneCalculee(CTString* pclOut, CSQLParserInfo* pclInfo, const wchar_t* pszNom,
                                                   CNASqlElt::eSQLELT eElement, CNAError* pclErreur,
                                                   CNAConnectionDescription* pclConnexion) {
    IInfoRubrique* pi = pclInfo ? pclInfo->piEnumRubriqueOUT(pszNom) : nullptr;
    if (pi == nullptr || pi->nGetExpression() == 0) return 1;
    auto* pclTemp = sqlcmd::pclAllocCommand(pclConnexion);
    if (pclTemp == nullptr) return 1;
    pclTemp->AddRef();
    // Literals stay in the text, because parameters would be lost with the temporary command.
    pclTemp->m_bLitterauxEnParametres = 0;
    if (pclTemp->bFormatExpressionColonneCalculee(pclInfo, pi, eElement, pclErreur))
        pclOut->Set(pclTemp->pszGetOriginalSQL());
    pclTemp->nRelease();
    return 1;
}
