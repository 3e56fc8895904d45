// One expression tree of a runtime query written as server SQL: Q is copied between the nodes, and
// columns (database names, quoted, converted for date comparisons), literals (moved out into typed
// parameters), function names and arguments and comparisons with the empty date are rewritten.
#include <cwchar>
#include <cwctype>
#include <string>

#include "driver/data_source_description.h"
#include "driver/na_error.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/sql_parser_info.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "toolkit/cstring_locale.h"
#include "values/any.h"

namespace {

bool __bVide(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// Copies Q from the cursor up to nJusque, not included, then moves the cursor there. A target at
// or behind the cursor writes nothing, so a step may ask for text already consumed without
// doubling it. From cursor 5, nJusque 9 copies characters 5 to 8 and leaves the cursor at 9.
void __Copie(CNACommand* pcl, const wchar_t* pszQ, uint64_t* pnPosition, int64_t nJusque) {
    if (nJusque < 0) return;
    const auto n = static_cast<uint64_t>(nJusque);
    if (n > *pnPosition) {
        pcl->bComplete(pszQ + *pnPosition, static_cast<int64_t>(n - *pnPosition));
        *pnPosition = n;
    }
}

int __nCode(IExpOpExpression* pi) {
    return pi ? static_cast<int>(pi->eGetOperateur()) : -1;
}

bool __bDans(int n, std::initializer_list<int> l) {
    for (int m : l)
        if (m == n) return true;
    return false;
}

bool __bDateOuHeure(eNA_ITEMTYPE e) {
    return e == NA_IT_HEURE || e == NA_IT_DATE8 || e == NA_IT_DATETIME;
}

void __Libere(INAItemDescription** ppi) {
    if (*ppi) (*ppi)->nExternalRelease();
    *ppi = nullptr;
}

bool __bTexteHote(uint16_t n) {
    return (n >= 16 && n <= 25) || n == 81 || n == 110 || n == 128 || n == 129 || n == 134;
}

// Source-file number of the command in raise sites.
constexpr int kFichierCommandeErreur = 10;
constexpr int kSiteAutoReference = 1;
constexpr int kSiteFonctionVG = 7;
constexpr int kSiteJointureExterne = 8;
// "La fonction n'est pas supportée par la base de données."
constexpr unsigned kErrFonctionNonSupportee = 42;

}  // namespace

// --- Which columns are converted ------------------------------------------------------------------------

eNA_ITEMTYPE CNACommand::eGetFormatExpressionColonne(CNASqlElt::eSQLELT eClause, eNA_ITEMTYPE eType,
                                                     eOPEXPRESSION eOperateur, IExpOpExpression*) {
    // Answers which type a date or time column must be turned into before it is used, NA_IT_EMPTY
    // meaning it stays as it is. Literals ask the same question with the same operator, so that
    // both sides of a comparison end up in the same form.
    const int op = static_cast<int>(eOperateur);
    if (op == 33 || !__bDateOuHeure(eType)) return NA_IT_EMPTY;
    if ((op >= 15 && op <= 21) || op == 32 || (op >= 42 && op <= 46) || (op >= 50 && op <= 57)) return NA_IT_TEXTE;
    if (eType == NA_IT_HEURE && !sqlcnx::bSupportItemTime(m_pclConnexion)) {
        if ((eClause >= 3 && eClause <= 6) || (op >= 9 && op <= 14) || op == 22 || op == 23) return NA_IT_TEXTE;
    }
    return NA_IT_EMPTY;
}

// Replaces the name by the connection's text conversion of it. On failure pclNom receives the
// plain name and the result is 0, which FormatExpressionItemName ignores: the query then goes on
// with the unconverted column.
int CNACommand::_bFormatAndConvertItemInClause(CTString* pclNom, const wchar_t* pszTableEtRubrique,
                                               INAItemDescription* piItem, CNAError* pclErreur) {
    CTStringConcatAW clTexte(CTStringConcatAW::CODEPAGE_UNICODE, _nGetCodePageSortie());
    if (sqlcnx::bConvertExpressionToString(m_pclConnexion, pclErreur, &clTexte, pszTableEtRubrique, piItem)) {
        pclNom->Set(clTexte.pszGetW());
        return 1;
    }
    pclNom->Set(pszTableEtRubrique);
    return 0;
}

// Builds the name in layers: the formatted table and column, then what ConvertedColumnName makes
// of it for pclColonne, then a text conversion when the clause and operator call for one. The
// order matters, as each layer works on the text left by the one before.
int CNACommand::FormatExpressionItemName(CTString* pclOut, CNASqlElt::eSQLELT eClause,
                                         eOPEXPRESSION eOperateur, IExpOpExpression* piNoeud,
                                         INAItemDescription* piItem, const wchar_t* pszTable,
                                         const wchar_t* pszRubrique, CNAError* pclErreur,
                                         const CNAColumn* pclColonne) {
    if (!_FormatTableAndItemName(pclOut, pszTable, pszRubrique, pclErreur)) return 0;
    sqlval::ConvertedColumnName(pclColonne, pclOut);
    if (piItem && eGetFormatExpressionColonne(eClause, piItem->eNAGetItemType(), eOperateur, piNoeud) != 0) {
        // The name is copied first because pclOut is both the source of the conversion and the
        // place its result is written.
        CTString clNom(pclOut->pszGet());
        _bFormatAndConvertItemInClause(pclOut, clNom.pszGet(), piItem, pclErreur);
    }
    return 1;
}

int CNACommand::_FormatExpressionItemName(CTString* pclOut, CNASqlElt::eSQLELT eClause, IExpOpExpression* piNoeud,
                                          INAItemDescription* piItem, const wchar_t* pszTable,
                                          const wchar_t* pszRubrique, CNAError* pclErreur) {
    // The node passed here is the parent of the column, since the conversion depends on the
    // operator applied to the column and not on the column node itself.
    const auto eOperateur = piNoeud ? piNoeud->eGetOperateur() : OPEXP_AUCUN;
    return FormatExpressionItemName(pclOut, eClause, eOperateur, piNoeud, piItem, pszTable, pszRubrique, pclErreur);
}

void CNACommand::_FormatItemNameInWHEREClause(ISQLParserInformation*, INAItemDescription* piItem,
                                              const wchar_t* pszTable, CTString* pclNom, CNAParameter* pclParametre,
                                              CNAError* pclErreur) {
    // pclNom brings the bare column name in and takes the formatted one out, hence the copy. The
    // operator comes from the parameter compared with the column, as there is no expression node
    // here.
    CTString clRubrique(pclNom->pszGet());
    const auto eOperateur = pclParametre ? pclParametre->eGetOperator() : OPEXP_AUCUN;
    FormatExpressionItemName(pclNom, CNASqlElt::SQLELT_WHERE, eOperateur, nullptr, piItem, pszTable,
                             clRubrique.pszGet(), pclErreur);
}

// --- Database name of a column node ------------------------------------------------------------------------

int CNACommand::_bFormatExpressionItemName(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne,
                                           IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                           CNASqlElt::eSQLELT eClause, CTString* pclOut, INAItemDescription** ppiItem,
                                           uint64_t nDecalage, CNAError* pclErreur) {
    ISQLParserInformation* piInfo = pclInfo ? pclInfo->piGetInfoNoRef() : nullptr;
    CTString clNom(piNoeud->pszGetNomRubrique());
    CTString clTable(pclInfoInterne ? nullptr : piNoeud->pszGetNomTable());
    pclOut->Set(clNom.pszGet());
    CTString T(clTable.pszGet());
    CTString I(clNom.pszGet());
    if (IInfoRubrique* pi = _piGetInfoRubriqueFromAlias(piInfo, clTable.pszGet(), clNom.pszGet())) {
        if (pi->nGetExpression() != 0) {
            // A computed column met inside its own expression would be expanded again within
            // itself, so it is refused with an error naming it.
            if (pi == m_piRubriqueCourante) {
                sqlcmd::RaiseError(pclErreur, kSiteAutoReference, m_pclConnexion, 32, pi->pszGetNom());
                return 0;
            }
            return bFormatExpressionColonneCalculee(pclInfo, pi->pszGetNom(), eClause, pclOut, nDecalage, pclErreur);
        }
        T.Set(pi->pszGetNomTable());
        I.Set(pi->pszGetNomOrigine());
    }
    // SELECT, WHERE and HAVING take the source column's name, since SQL does not let them refer to
    // an output alias. Other clauses keep the name as written, which ORDER BY, for one, accepts.
    const bool bNomSource = eClause == CNASqlElt::SQLELT_SELECT || eClause == CNASqlElt::SQLELT_WHERE ||
                            eClause == CNASqlElt::SQLELT_HAVING;
    // The description comes with a reference, which either goes to the caller through ppiItem or
    // is released at the end when the caller asked for none.
    INAItemDescription* piItem = piInfo ? piInfo->piGetItemDescriptionTable(T.pszGet(), I.pszGet()) : nullptr;
    if (piItem == nullptr) {
        // A table the FROM clause renames is known to the server by its alias alone.
        if (const wchar_t* pszAlias = pclInfo ? pclInfo->pszGetFromAlias(clTable.pszGet()) : nullptr)
            clTable.Set(pszAlias);
        return _FormatExpressionItemName(pclOut, eClause, piParent, ppiItem ? *ppiItem : nullptr, clTable.pszGet(),
                                         bNomSource ? I.pszGet() : clNom.pszGet(), pclErreur);
    }
    I.Set(piItem->pszGetName());
    // The query named the table itself, or none, so the table is written under its name in the
    // query, failing that under its database name, and failing that under T. A qualifier that
    // differs from T, such as an alias, is kept as written.
    if (__bVide(clTable.pszGet()) || STR_nCompareW(clTable.pszGet(), T.pszGet(), 3) == 0) {
        if (const wchar_t* pszNom = pclInfo->pszGetNameInQuery(T.pszGet())) {
            clTable.Set(pszNom);
        } else if (INADataSourceDescription* pi = piInfo->piGetDataSourceDescription(T.pszGet())) {
            clTable.Set(__bVide(pi->pszGetDBTableName()) ? T.pszGet() : pi->pszGetDBTableName());
            pi->nExternalRelease();
        } else {
            clTable.Set(T.pszGet());
        }
    }
    if (ppiItem) {
        __Libere(ppiItem);
        *ppiItem = piItem;
    }
    const int b = _FormatExpressionItemName(pclOut, eClause, piParent, piItem, clTable.pszGet(),
                                            bNomSource ? I.pszGet() : clNom.pszGet(), pclErreur);
    if (ppiItem == nullptr) piItem->nExternalRelease();
    return b;
}

// --- Steps of the translator ---------------------------------------------------------------------------------

int CNACommand::_bDoExpressionColonne(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piNoeud,
                                      uint64_t* pnPosition, CTStringConcatAW*, CNAError* pclErreur) {
    // Resolves the names through the parser info alone: no item is handed back and no date
    // conversion is applied. Positions in Q are inclusive at both ends, so a column at 7 to 10 has
    // its text replaced and the cursor goes to 11.
    const STPositionSQL st = piNoeud->stGetPosition();
    __Copie(this, pszQ, pnPosition, st.nDebut);
    CTString clTable(piNoeud->pszGetNomTable());
    CTString clRubrique(piNoeud->pszGetNomRubrique());
    CTString clTexte;
    if (!__bVide(clTable.pszGet())) {
        INADataSourceDescription* piDescription = nullptr;
        if (!pclInfo->bIsTableAlias(clTable.pszGet(), &piDescription)) {
            if (const wchar_t* psz = pclInfo->pszGetNameInQuery(clTable.pszGet())) clTable.Set(psz);
        } else if (INADataSourceDescription* pi =
                       pclInfo->piGetInfoNoRef()->piGetDataSourceDescription(clTable.pszGet())) {
            clTable.Set(pi->pszGetDBTableName());
            pi->nExternalRelease();
        }
        if (piDescription) {
            if (INAItemDescription* pi = piDescription->piNAGetItem(clRubrique.pszGet())) {
                clRubrique.Set(pi->pszGetName());
                pi->nExternalRelease();
            }
            piDescription->nExternalRelease();
        }
        CTString clTableQ;
        CTString clRubriqueQ;
        _bFormatTableName(clTable.pszGet(), &clTableQ, pclErreur);
        _bFormatItemName(clRubrique.pszGet(), &clRubriqueQ, pclErreur);
        // PostgreSQL refuses a table qualifier on the target of SET, so in an UPDATE the column
        // name goes out alone.
        if (m_eQueryType == NAQUERYTYPE_UPDATE)
            clTexte.Transfert(clRubriqueQ);
        else
            clTexte.Set(clTableQ.pszGet(), L".", clRubriqueQ.pszGet(), nullptr);
    } else {
        _bFormatItemName(clRubrique.pszGet(), &clTexte, pclErreur);
    }
    if (piNoeud->bJointureExterne()) return _bRefuseJointureExterne(piNoeud, pclErreur);
    bComplete(clTexte.pszGet());
    *pnPosition = static_cast<uint64_t>(st.nFin + 1);
    return 1;
}

int CNACommand::_bDoExpressionColonne(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                                      IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                      CNASqlElt::eSQLELT eClause, uint64_t* pnPosition, CTStringConcatAW*,
                                      INAItemDescription** ppiItem, CNAError* pclErreur) {
    // The item of an earlier column must not survive: if this one resolves to nothing, a following
    // literal would otherwise be typed by the wrong column.
    __Libere(ppiItem);
    if (piNoeud->bJointureExterne()) return _bRefuseJointureExterne(piNoeud, pclErreur);
    const STPositionSQL st = piNoeud->stGetPosition();
    __Copie(this, pszQ, pnPosition, st.nDebut);
    CTString clNom;
    if (!_bFormatExpressionItemName(pclInfo, pclInfoInterne, piParent, piNoeud, eClause, &clNom, ppiItem,
                                    nGetOriginalSQLLength(), pclErreur))
        return 0;
    bComplete(clNom.pszGet());
    *pnPosition = static_cast<uint64_t>(st.nFin + 1);
    return 1;
}

int CNACommand::_bExpressionColonneToSQL(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne,
                                         const wchar_t* pszQ, IExpOpExpression* piParent,
                                         IExpOpExpression* piNoeud, CNASqlElt::eSQLELT eClause,
                                         uint64_t* pnPosition, CTStringConcatAW* pclTexte,
                                         CNAError* pclErreur) {
    // Light walk that rewrites column nodes and nothing else: operators, literals and function
    // names stay in Q and are written by the copy that precedes the next column. Text after the
    // last column is left for the caller, who resumes at *pnPosition.
    if (piNoeud == nullptr) return 1;
    if (__nCode(piNoeud) == OPEXP_COLONNE) {
        INAItemDescription* piItem = nullptr;
        const int b = _bDoExpressionColonne(pclInfo, pclInfoInterne, pszQ, piParent, piNoeud, eClause,
                                            pnPosition, pclTexte, &piItem, pclErreur);
        __Libere(&piItem);
        return b;
    }
    intptr_t nCurseur = 0;
    while (IExpOpExpression* pi = piNoeud->piGetOperandeSuivant(&nCurseur)) {
        const int b = _bExpressionColonneToSQL(pclInfo, pclInfoInterne, pszQ, piNoeud, pi, eClause,
                                               pnPosition, pclTexte, pclErreur);
        pi->Release();
        if (!b) return 0;
    }
    return 1;
}

namespace {

// The first column node at or under a node, depth first (referenced); null when there is none.
IExpOpExpression* __piPremiereColonne(IExpOpExpression* piNoeud) {
    // piNoeud must not be null. The reference added here belongs to the caller, which lets the
    // loop below release each operand before returning the column found under it.
    if (__nCode(piNoeud) == OPEXP_COLONNE) {
        piNoeud->AddRef();
        return piNoeud;
    }
    intptr_t nCurseur = 0;
    while (IExpOpExpression* pi = piNoeud->piGetOperandeSuivant(&nCurseur)) {
        IExpOpExpression* piColonne = __piPremiereColonne(pi);
        pi->Release();
        if (piColonne) return piColonne;
    }
    return nullptr;
}

}  // namespace

int CNACommand::_bCaseInsensitive(CSQLParserInfo* pclInfo, IExpOpExpression* piNoeud) {
    ISQLParserInformation* piInfo = pclInfo ? pclInfo->piGetInfoNoRef() : nullptr;
    if (piInfo == nullptr || piNoeud == nullptr) return 0;
    // The first column found decides for the whole expression: in a comparison of two columns the
    // second is not consulted.
    IExpOpExpression* piColonne = __piPremiereColonne(piNoeud);
    if (piColonne == nullptr) return 0;
    // The item as the column step finds it: an output item named so stands for its source item.
    CTString T(piColonne->pszGetNomTable());
    CTString I(piColonne->pszGetNomRubrique());
    piColonne->Release();
    if (IInfoRubrique* pi = _piGetInfoRubriqueFromAlias(piInfo, T.pszGet(), I.pszGet())) {
        if (pi->nGetExpression() != 0) return 0;
        T.Set(pi->pszGetNomTable());
        I.Set(pi->pszGetNomOrigine());
    }
    INAItemDescription* piItem = piInfo->piGetItemDescriptionTable(T.pszGet(), I.pszGet());
    if (piItem == nullptr) return 0;
    const int b = piItem->bGetIgnoreCase(-1) ? 1 : 0;
    piItem->nExternalRelease();
    return b;
}

// The old outer-join mark after a column ("a.x = b.y(+)") is not SQL that PostgreSQL reads, and
// written through it would either fail on the server with a syntax error far from its cause or,
// dropped, turn the outer join into an inner one that loses the unmatched rows. The query is
// refused here, naming the column, so that it can be written with LEFT JOIN or RIGHT JOIN.
int CNACommand::_bRefuseJointureExterne(IExpOpExpression* piNoeud, CNAError* pclErreur) {
    CTString clColonne;
    if (!__bVide(piNoeud->pszGetNomTable()))
        clColonne.Set(piNoeud->pszGetNomTable(), L".", piNoeud->pszGetNomRubrique(), nullptr);
    else
        clColonne.Set(piNoeud->pszGetNomRubrique());
    if (pclErreur == nullptr) return 0;
    CNAError::g_AddErrorIE(pclErreur, NA_ERRORTYPE_GENERIC, kFichierCommandeErreur, kSiteJointureExterne,
                           m_pclConnexion, piNoeud->pszGetNomTable(), piNoeud->pszGetNomRubrique(),
                           kErrFonctionNonSupportee);
    CTString clTexte;
    clTexte.Set(L"La jointure externe (+) sur <", clColonne.pszGet(),
                L"> n'est pas supportée : écrivez la jointure avec LEFT JOIN ou RIGHT JOIN.", nullptr);
    pclErreur->AddUserMessageNoFormat(clTexte.pszGet());
    return 0;
}

int CNACommand::_bShouldAddParameter(IExpOpExpression*) {
    return m_bLitterauxEnParametres;
}

int CNACommand::_bDoExpressionLiteral(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                                      IExpOpExpression* piLitteral, CNASqlElt::eSQLELT eClause,
                                      INAItemDescription* piItem, uint64_t* pnPosition, CTStringConcatAW*,
                                      eNA_ITEMTYPE eTypeVoulu, CNAError* pclErreur) {
    // Returning 1 without moving the cursor leaves the literal's text in Q, and the next copy
    // writes it as it stands.
    if (!_bShouldAddParameter(piLitteral)) return 1;
    const STPositionSQL st = piLitteral->stGetPosition();
    if (st.nDebut <= 0 && st.nFin <= 0) return 1;
    CAny clValeur;
    uint16_t wType = 0;
    unsigned char abyZone[VG_TAILLE_ZONE] = {};
    if (piLitteral->bGetValeur(&wType, abyZone) && (wType & VG_MASQUE_TYPE) != 0) {
        clValeur.SetType(wType & VG_MASQUE_TYPE);
        clValeur.SetDepuisZoneVM(wType & VG_MASQUE_TYPE, abyZone);
    }
    int b;
    // A text pattern takes FLAG_LIKE and the escape character of the LIKE with it, since the
    // parameter no longer has the query text around it. A LIKE on a value that is not text is
    // passed as an ordinary literal.
    if (__nCode(piParent) == OPEXP_LIKE && __bTexteHote(clValeur.nGetType()))
        b = bAddParameter(&clValeur, OPEXP_LIKE, CNAParameter::FLAG_LIKE | CNAParameter::FLAG_LITTERAL, nullptr,
                          piParent->cGetEscape(), CNAParameter::NAPARAM_IN, pclErreur);
    else
        b = bAddParameter(&clValeur, piParent ? piParent->eGetOperateur() : OPEXP_AUCUN, CNAParameter::FLAG_LITTERAL,
                          nullptr, 0, CNAParameter::NAPARAM_IN, pclErreur);
    if (!b) return 0;
    CNAParameter* pclParametre = pclGetParameterNoRef(nGetParameterNbr() - 1);
    __Copie(this, pszQ, pnPosition, st.nDebut);
    *pnPosition = static_cast<uint64_t>(st.nFin + 1);
    // Set after the copy, when the output length is the point where the parameter belongs. For a
    // literal at 12 to 15, the text before 12 has been copied, the cursor is at 16 and the
    // literal's own characters are left out.
    pclParametre->SetPosition(nGetOriginalSQLLength());
    // A wanted type other than NA_IT_EMPTY was fixed by the enclosing operator or function, so the
    // value is then not tied to the column.
    if (piItem && eTypeVoulu == NA_IT_EMPTY) {
        // The value belongs to the item it is compared with: with the record's column of that item
        // it is written as that column's value.
        CNAColumn* pclColonne =
            pclInfo ? sqlval::pclRecordColumn(pclInfo->pclGetRecordNoRef(), piItem) : nullptr;
        if (pclColonne) pclParametre->SetColum(pclColonne);
        pclParametre->SetItem(piItem);
    }
    return _FormatExpressionLiteral(pclInfo, piParent, piLitteral, eClause, piItem, pclParametre, eTypeVoulu,
                                    pclErreur);
}

int CNACommand::_FormatExpressionLiteral(CSQLParserInfo*, IExpOpExpression* piParent, IExpOpExpression*,
                                         CNASqlElt::eSQLELT eClause, INAItemDescription* piItem,
                                         CNAParameter* pclParametre, eNA_ITEMTYPE eTypeVoulu, CNAError* pclErreur) {
    const auto eOperateur = piParent ? piParent->eGetOperateur() : OPEXP_AUCUN;
    // In a condition, a literal compared with something that is not a plain column (an aggregate, a
    // computation) takes the type the runtime gives that first operand, so that the server
    // compares numbers with numbers and dates with dates.
    if (eTypeVoulu == NA_IT_EMPTY && piParent &&
        (eClause == CNASqlElt::SQLELT_WHERE || eClause == CNASqlElt::SQLELT_HAVING)) {
        if (IExpOpExpression* piPremier = piParent->piGetOperande1()) {
            const eNA_ITEMTYPE eType = CNADataSourceDescription::g_eGetNAItemType(piPremier->nGetTypeValeur());
            piPremier->Release();
            if (eType != NA_IT_EMPTY) {
                // When a column of that type would be turned into text under this operator, the
                // literal must follow, or the server would compare text with a date.
                const eNA_ITEMTYPE eConverti = eGetFormatExpressionColonne(eClause, eType, eOperateur, piParent);
                eTypeVoulu = eConverti != NA_IT_EMPTY ? eConverti : eType;
            }
        }
    }
    return FormatExpressionLiteral(eClause, eOperateur, piParent, piItem, eTypeVoulu, pclParametre->pclGetValueNoRef(),
                                   pclErreur);
}

namespace {

// A date, date-time or time prefix completed with the smallest values of its missing digits:
// month and day 01, every other digit 0. False when the text is not made of digits or a given
// month or day is out of range.
bool __bCompleteMin(std::wstring* ps, size_t nLongueur, bool bAvecDate) {
    // Digits are checked first so that stoi cannot meet anything it would throw on. For 8 places
    // 202403 becomes 20240301; for 17 it becomes 20240301000000000.
    for (wchar_t c : *ps)
        if (c < L'0' || c > L'9') return false;
    if (bAvecDate) {
        if (ps->size() >= 6) {
            const int nMois = std::stoi(ps->substr(4, 2));
            if (nMois < 1 || nMois > 12) return false;
        }
        if (ps->size() >= 8) {
            const int nJour = std::stoi(ps->substr(6, 2));
            if (nJour < 1 || nJour > 31) return false;
        }
    }
    // The smallest digits of each place: year 0000, month 01, day 01, then zeros.
    static const wchar_t kszMinDate[] = L"00000101000000000";
    while (ps->size() < nLongueur) *ps += bAvecDate && ps->size() < 17 ? kszMinDate[ps->size()] : L'0';
    ps->resize(nLongueur);
    return true;
}

}  // namespace

int CNACommand::FormatExpressionLiteral(CNASqlElt::eSQLELT, eOPEXPRESSION eOperateur, IExpOpExpression* piParent,
                                        INAItemDescription* piItem, eNA_ITEMTYPE eTypeVoulu,
                                        CNAConvertVariant* pclValeur, CNAError* pclErreur) {
    // Turns the literal's value, in place, into what the database expects for the target type. A
    // null pclValeur is the one case that returns 0: a missing target type, a NULL value or a cast
    // the connection declines still gives 1.
    if (pclValeur == nullptr) return 0;
    eNA_ITEMTYPE eCible = eTypeVoulu;
    // The target is the wanted type, else the type the compared column is converted to, else the
    // column's own type.
    if (eCible == NA_IT_EMPTY && piItem) {
        eCible = eGetFormatExpressionColonne(CNASqlElt::SQLELT_WHERE, piItem->eNAGetItemType(), eOperateur, piParent);
        if (eCible == NA_IT_EMPTY) eCible = piItem->eNAGetItemType();
    }
    if (eCible == NA_IT_EMPTY) return 1;
    CAny clValeur;
    if (!pclValeur->bGetValue(&clValeur) || clValeur.bEstNull()) return 1;
    const int op = static_cast<int>(eOperateur);
    const uint16_t nType = clValeur.nGetType();
    // A partial date or time compared for equality is completed to full length with its smallest
    // values, since a short text would not match the full values of the column. Other operators
    // keep the prefix as written, and so does a text that fails the digit, month or day checks.
    if ((op == OPEXP_EGAL || op == OPEXP_DIFFERENT) && piItem && __bTexteHote(nType)) {
        const eNA_ITEMTYPE eItem = piItem->eNAGetItemType();
        CXYString<wchar_t> clTexte;
        if (VG_bSucces(clValeur.__nFillString(clTexte, nullptr))) {
            std::wstring s(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
            const size_t nTaille = static_cast<size_t>(piItem->nGetLogicalSize(0));
            bool bComplete = false;
            if ((eItem == NA_IT_DATE6 || eItem == NA_IT_DATE8) && s.size() < nTaille && !s.empty())
                bComplete = __bCompleteMin(&s, 8, true);
            else if (eItem == NA_IT_DATETIME && s.size() < 17 && !s.empty())
                bComplete = __bCompleteMin(&s, 17, true);
            else if (eItem == NA_IT_HEURE && s.size() < nTaille && !s.empty())
                bComplete = __bCompleteMin(&s, nTaille, false);
            if (bComplete) {
                clValeur.SetType(VG_DSTRW);
                clValeur->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
            }
        }
    }
    // A time compared as text needs the width of the column's text, taken here as the item size
    // less one. With n at 6, 0930 becomes 093000 and 093015123 is cut to 093015. A shorter text
    // ending in %, the LIKE wildcard, gets no zeros.
    if (eCible == NA_IT_TEXTE && piItem && piItem->eNAGetItemType() == NA_IT_HEURE &&
        __bDans(nType, {VG_I4, VG_I8, VG_TIMEW, VG_TIMEA})) {
        const int n = piItem->nGetItemSize() - 1;
        CXYString<wchar_t> clTexte;
        if (n > 0 && VG_bSucces(clValeur.__nFillString(clTexte, nullptr))) {
            std::wstring s(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
            if (static_cast<int>(s.size()) > n)
                s.resize(static_cast<size_t>(n));
            else if (s.size() >= 2 && s.back() != L'%')
                s.append(static_cast<size_t>(n) - s.size(), L'0');
            clValeur.SetType(VG_DSTRW);
            clValeur->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
        }
    }
    // The cast may change the value's type, so the parameter's variant is given the new type
    // before the value is stored in it.
    if (sqlcnx::bCastCAnyIntoDBType(m_pclConnexion, pclErreur, &clValeur, eCible)) {
        pclValeur->InitTypeVariantAny(clValeur.nGetType(), 0);
        pclValeur->bSetValue(&clValeur, pclErreur);
    } else if (clValeur.nGetType() != nType) {
        // The completed text stands in for the value even when the connection does not cast it.
        pclValeur->InitTypeVariantAny(clValeur.nGetType(), 0);
        pclValeur->bSetValue(&clValeur, pclErreur);
    }
    return 1;
}

int CNACommand::_bDoExpressionOperator(const wchar_t* pszQ, IExpOpExpression* piNoeud, uint64_t* pnPosition,
                                       CTStringConcatAW*) {
    // The node's text position is preferred; when it is 0 to 0 the node's own position serves.
    // With neither, or with a negative start, the operator stays as the query wrote it.
    STPositionSQL st = piNoeud->stGetPositionTexte();
    if (st.nDebut == 0 && st.nFin == 0) st = piNoeud->stGetPosition();
    if ((st.nDebut == 0 && st.nFin == 0) || st.nDebut < 0) return 1;
    CTString clNom;
    _FormatExpressionOperator(piNoeud, &clNom);
    if (__bVide(clNom.pszGet())) return 1;
    __Copie(this, pszQ, pnPosition, st.nDebut);
    bComplete(clNom.pszGet());
    // Skips the old name in Q: letters, digits and underscores. A four-letter name at 10 leaves
    // the cursor at 14, so what follows, normally the opening parenthesis, is copied by a later
    // step.
    uint64_t k = static_cast<uint64_t>(st.nDebut);
    while (pszQ[k] != 0 && (iswalnum(pszQ[k]) || pszQ[k] == L'_')) ++k;
    *pnPosition = k;
    return 1;
}

void CNACommand::_FormatExpressionOperator(IExpOpExpression* piNoeud, CTString* pclNom) {
    // An empty result tells the caller to keep the text of Q and leave the cursor where it is.
    pclNom->Vide();
    if (piNoeud == nullptr) return;
    const int nCode = __nCode(piNoeud);
    if (__bDans(nCode, {42, 44, 50}))
        pclNom->Set(L"SUBSTRING");
    else if (nCode == 43)
        pclNom->Set(L"RIGHT");
}

int CNACommand::_FormatExpressionArgument(CSQLParserInfo*, const wchar_t*, IExpOpExpression* piParent,
                                          CTStringConcatAW*, int bAvant, unsigned nIndice, CNAError*) {
    if (bAvant || nIndice != 0) return 1;
    const int nCode = __nCode(piParent);
    if (nCode == 42) {
        // SUBSTRING wants a start before the count: with code 42, a call on (x, 3) goes out as
        // SUBSTRING(x,1, 3).
        bComplete(L",1");
    } else if (nCode == 43) {
        // RIGHT(x, n) takes its count as written, and the walk translates it as the function's
        // second operand; only a count the query leaves out is written here, the function's own
        // default.
        if (IExpOpExpression* pi = piParent->piGetOperande2()) {
            pi->Release();
        } else {
            bComplete(L",");
            bCompleteWithNumber(piParent->nGetNbParDefaut());
        }
    }
    return 1;
}

int CNACommand::_bDoExpressionArgument(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                                       IExpOpExpression* piNoeud, CNASqlElt::eSQLELT, uint64_t* pnPosition,
                                       CTStringConcatAW* pclTexte, int bAvant, unsigned nIndice, CNAError* pclErreur) {
    // The root of the tree has no parent, so nothing is added around it and the text after its
    // last operand is left to the caller.
    if (piParent == nullptr || piNoeud == nullptr) return 1;
    const STPositionSQL st = piNoeud->stGetPosition();
    const bool bFonction = CSQLParserInfo::s_bIsFunction(__nCode(piParent));
    if (bAvant) {
        if (st.nDebut >= 0 && !(st.nDebut == 0 && st.nFin == 0)) {
            // The text before the operand has to be out before the calls below write, or their
            // additions would land in front of it. A utf8 prefix at the start of the operand is
            // skipped and does not reach the output.
            __Copie(this, pszQ, pnPosition, st.nDebut);
            if (wcsncmp(pszQ + st.nDebut, L"utf8", 4) == 0) *pnPosition = static_cast<uint64_t>(st.nDebut + 4);
        }
        _vConvertirFonction(piParent, piNoeud, nIndice, 1, pclTexte);
        if (bFonction) _FormatExpressionArgument(pclInfo, pszQ, piParent, pclTexte, 1, nIndice, pclErreur);
        return 1;
    }
    // Completes the operand with whatever the translation left in Q, up to its last character.
    // After a column, or a literal moved into a parameter, the cursor is already there and this
    // writes nothing.
    __Copie(this, pszQ, pnPosition, st.nFin + 1);
    int b = 1;
    // Reverse of the order used before the operand, so that what _vConvertirFonction writes on
    // either side encloses the added argument.
    if (bFonction) b = _FormatExpressionArgument(pclInfo, pszQ, piParent, pclTexte, 0, nIndice, pclErreur);
    _vConvertirFonction(piParent, piNoeud, nIndice, 0, pclTexte);
    return b ? 1 : 0;
}

int CNACommand::_bLastOperande(IExpOpExpression* piNoeud, unsigned nIndice) {
    if (piNoeud == nullptr) return 0;
    intptr_t nCurseur = 0;
    unsigned n = 0;
    while (IExpOpExpression* pi = piNoeud->piGetOperandeSuivant(&nCurseur)) {
        pi->Release();
        ++n;
    }
    // With no operand the answer is 0, which also keeps n - 1 from wrapping round.
    return n > 0 && nIndice == n - 1 ? 1 : 0;
}

eNA_ITEMTYPE CNACommand::_eTypeParameter(CNASqlElt::eSQLELT eClause, IExpOpExpression* piFonction, unsigned nIndice,
                                         eNA_ITEMTYPE eType, INAItemDescription** ppiItem, IExpOpExpression* piAutre) {
    // Chooses the type a literal standing as operand nIndice must take, and decides whether the
    // column's item may go on typing it. NA_IT_EMPTY imposes no type: the literal then follows the
    // item, when one is left.
    const int nCode = __nCode(piFonction);
    INAItemDescription* piItem = ppiItem ? *ppiItem : nullptr;
    const eNA_ITEMTYPE eItem = piItem ? piItem->eNAGetItemType() : NA_IT_EMPTY;
    // Releasing the item here also clears it for the caller, so this operand and the next ones are
    // not typed by it until another column sets one.
    auto Lache = [&] {
        if (ppiItem) __Libere(ppiItem);
    };
    const int nCodePage = sqlcnx::nGetCodePageConnexion(m_pclConnexion);
    const bool bLarge = nCodePage == 65001 || nCodePage == -2;
    switch (nCode) {
        case 1:
        case 3:
            return nIndice == 0 ? eType : NA_IT_EMPTY;
        case 32: {
            const int nAutre = piAutre ? piAutre->nGetTypeValeur() : 0;
            const bool bUnicode =
                eItem == NA_IT_UNICODE || eItem == NA_IT_MEMOUNICODE || bLarge || nAutre == 39 || nAutre == 40;
            Lache();
            return bUnicode ? NA_IT_UNICODE : NA_IT_TEXTE;
        }
        case 59:
        case 70:
            if (nIndice == 1) Lache();
            return NA_IT_EMPTY;
        case 74:
        case 107:
            Lache();
            return NA_IT_EMPTY;
        case 88:
            Lache();
            return bLarge ? NA_IT_UNICODE : NA_IT_TEXTE;
        case 94:
        case 106:
            // Of six operands, numbered 0 to 5, operands 0, 1 and 3 leave the item in place while
            // 2, 4 and 5 release it: an odd operand keeps it unless it is the last.
            if (!(nIndice == 0 || (nIndice % 2 == 1 && !_bLastOperande(piFonction, nIndice)))) Lache();
            return NA_IT_EMPTY;
        case 98:
            // A column already known as a date keeps its literal in its own type; otherwise the
            // first operand is typed as a date-time.
            if (nIndice == 0) return eItem == NA_IT_DATE6 || eItem == NA_IT_DATE8 || eItem == NA_IT_DATETIME
                                         ? NA_IT_EMPTY
                                         : NA_IT_DATETIME;
            if (nIndice == 1) {
                Lache();
                return NA_IT_I4;
            }
            return NA_IT_EMPTY;
        case 99:
            return nIndice == 0 ? NA_IT_DATE8 : NA_IT_EMPTY;
        case 100:
            return NA_IT_DATE8;
        case 101:
            if (nIndice == 1) Lache();
            return nIndice == 0 ? NA_IT_DATE8 : NA_IT_EMPTY;
        case 102:
            if (nIndice == 0) return NA_IT_DATETIME;
            if (nIndice == 1 || nIndice == 2) {
                Lache();
                return NA_IT_TEXTE;
            }
            return NA_IT_EMPTY;
        default:
            // The remaining operators convert the literal exactly as they would convert the
            // column, so that both sides keep the same form.
            return piItem ? eGetFormatExpressionColonne(eClause, eItem, static_cast<eOPEXPRESSION>(nCode), piFonction)
                          : NA_IT_EMPTY;
    }
}

void CNACommand::_TypeRetour(CNASqlElt::eSQLELT, IExpOpExpression* piNoeud, INAItemDescription** ppiItem) {
    // Once a node is written, decides whether the item still describes its result for the parent.
    // If not, it is released, so that a literal compared with the result is not typed by a column
    // buried inside it.
    const int n = __nCode(piNoeud);
    if (ppiItem == nullptr || *ppiItem == nullptr || n < 7 || n > 191) return;
    const eNA_ITEMTYPE e = (*ppiItem)->eNAGetItemType();
    auto bDans = [n](std::initializer_list<std::pair<int, int>> l) {
        for (const auto& p : l)
            if (n >= p.first && n <= p.second) return true;
        return false;
    };
    if (bDans({{8, 8}, {27, 30}, {34, 41}, {47, 47}, {59, 72}, {103, 103}, {110, 114}, {131, 134}, {136, 149},
               {156, 156}, {163, 168}, {171, 171}, {175, 175}, {180, 180}, {183, 183}}))
        return;
    // Here the item survives when it is a text one, and in the next group when it is a date one. A
    // SUBSTRING (code 42) of a text column still types as that column, while over a date column
    // the item goes.
    if (bDans({{42, 46}, {50, 53}, {75, 76}, {80, 88}, {105, 105}, {118, 130}})) {
        if (e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE) return;
    } else if (bDans({{97, 99}, {101, 102}, {104, 104}, {109, 109}})) {
        if (e == NA_IT_DATE6 || e == NA_IT_DATE8 || e == NA_IT_DATETIME) return;
    }
    __Libere(ppiItem);
}

int CNACommand::_bExpressionDateEmpty(CTStringConcatAW*, uint64_t* pnPosition, IExpOpExpression* piComparaison,
                                      const wchar_t* pszQ, int64_t nLongueurCoupe, INAItemDescription* piItem) {
    // Rewrites a comparison of a date column with an empty date as a test for NULL. It is called
    // once the column is written; a result of 0 means nothing was touched and the normal
    // translation goes on.
    if (piItem == nullptr) return 0;
    const eNA_ITEMTYPE e = piItem->eNAGetItemType();
    if (e != NA_IT_DATE6 && e != NA_IT_DATE8 && e != NA_IT_DATETIME) return 0;
    const int nCode = __nCode(piComparaison);
    if (nCode < 9 || nCode > 14) return 0;
    IExpOpExpression* piLitteral = piComparaison->piGetOperande2();
    if (piLitteral == nullptr) return 0;
    bool bVide = false;
    if (__nCode(piLitteral) == OPEXP_LITTERAL) {
        uint16_t wType = 0;
        unsigned char abyZone[VG_TAILLE_ZONE] = {};
        // A literal without a value counts as the empty date, just like a text of length 0; a
        // value outside the text types listed below does not.
        if (!piLitteral->bGetValeur(&wType, abyZone) || (wType & VG_MASQUE_TYPE) == 0) {
            bVide = true;
        } else {
            CAny cl;
            cl.SetType(wType & VG_MASQUE_TYPE);
            cl.SetDepuisZoneVM(wType & VG_MASQUE_TYPE, abyZone);
            if (__bDans(cl.nGetType(), {16, 24, 110, 18, 19, 128})) {
                CXYString<wchar_t> clTexte;
                bVide = VG_bSucces(cl.__nFillString(clTexte, nullptr)) && clTexte.nGetLongueur() == 0;
            }
        }
    }
    const STPositionSQL stLitteral = piLitteral->stGetPosition();
    piLitteral->Release();
    if (!bVide) return 0;
    const bool bNullAvant = sqlcnx::bNULLBeforeNotNULL(m_pclConnexion) != 0;
    const wchar_t* pszTexte = nullptr;
    bool bCoupe = false;
    if (!bNullAvant) {
        // The empty date stands for NULL, which ranks last on this connection. Nothing comes after
        // it, so code 12 holds for every row and code 13, the default branch, for none.
        switch (nCode) {
            case 9:
            case 14:
                pszTexte = L" IS NULL ";
                break;
            case 10:
            case 11:
                pszTexte = L" IS NOT NULL ";
                break;
            case 12:
                pszTexte = L" 1=1 ";
                bCoupe = true;
                break;
            default:
                pszTexte = L" 0=1 ";
                bCoupe = true;
                break;
        }
    } else {
        // NULL ranks first here and nothing comes before it, so code 11 is false for every row and
        // code 14 true for every row. The default branch serves 9 and 12.
        switch (nCode) {
            case 10:
            case 13:
                pszTexte = L" IS NOT NULL ";
                break;
            case 11:
                pszTexte = L" 0=1 ";
                bCoupe = true;
                break;
            case 14:
                pszTexte = L" 1=1 ";
                bCoupe = true;
                break;
            default:
                pszTexte = L" IS NULL ";
                break;
        }
    }
    // The constants stand without a column, so the column already written must go: the output is
    // cut back to its length before the operand, the cursor returns to its place before it, and
    // the text of Q up to the column, such as an opening parenthesis, is copied again. The NULL
    // tests follow the column and need none of this.
    if (bCoupe) {
        Tronque(static_cast<uint64_t>(nLongueurCoupe), -1);
        IExpOpExpression* piColonne = piComparaison->piGetOperande1();
        *pnPosition = m_nPositionAvantOperande;
        if (piColonne) {
            __Copie(this, pszQ, pnPosition, piColonne->stGetPosition().nDebut);
            piColonne->Release();
        }
    }
    // The cursor then jumps past the literal, so the operator and the literal still waiting in Q
    // are not written.
    bComplete(pszTexte);
    *pnPosition = static_cast<uint64_t>(stLitteral.nFin + 1);
    return 1;
}

// --- The translator -----------------------------------------------------------------------------------------

int CNACommand::_vbExpressionToSQL(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                                   IExpOpExpression* piParent, IExpOpExpression* piNoeud, CNASqlElt::eSQLELT eClause,
                                   uint64_t* pnPosition, CTStringConcatAW* pclTexte, INAItemDescription** ppiItem,
                                   eNA_ITEMTYPE eTypeVoulu, unsigned nIndice, CNAError* pclErreur) {
    // Recursive walk over the tree in step with the cursor in Q: a step copies the text before its
    // node, writes the node's new form and moves past the old one. ppiItem carries information
    // between siblings: in price > 10 the column sets the item, then the literal 10 becomes a
    // parameter tied to it. A result of 0 stops the walk at the levels above too.
    if (piNoeud == nullptr) return 1;
    const int nCode = __nCode(piNoeud);
    auto Avant = [&] {
        return _bDoExpressionArgument(pclInfo, pszQ, piParent, piNoeud, eClause, pnPosition, pclTexte, 1, nIndice,
                                      pclErreur);
    };
    auto Apres = [&] {
        return _bDoExpressionArgument(pclInfo, pszQ, piParent, piNoeud, eClause, pnPosition, pclTexte, 0, nIndice,
                                      pclErreur);
    };
    switch (nCode) {
        case OPEXP_COLONNE: {
            int b = Avant();
            b = b && _bDoExpressionColonne(pclInfo, pclInfoInterne, pszQ, piParent, piNoeud, eClause, pnPosition,
                                           pclTexte, ppiItem, pclErreur);
            return b && Apres();
        }
        case OPEXP_LITTERAL: {
            int b = Avant();
            b = b && _bDoExpressionLiteral(pclInfo, pszQ, piParent, piNoeud, eClause, ppiItem ? *ppiItem : nullptr,
                                           pnPosition, pclTexte, eTypeVoulu, pclErreur);
            return b && Apres();
        }
        case OPEXP_SOUS_REQUETE: {
            // The operand goes before the subquery because the cursor cannot move back. It is
            // released whatever b is, since b guards the translation and not the release.
            int b = Avant();
            if (IExpOpExpression* pi = piNoeud->piGetOperande1()) {
                const eNA_ITEMTYPE e = _eTypeParameter(eClause, piNoeud, 0, eTypeVoulu, ppiItem, nullptr);
                b = b && _vbExpressionToSQL(pclInfo, pclInfoInterne, pszQ, piNoeud, pi, eClause, pnPosition, pclTexte,
                                            ppiItem, e, 0, pclErreur);
                pi->Release();
            }
            b = b && _bDoExpressionSousRequete(pclInfo, pszQ, piNoeud, pnPosition, pclErreur);
            return b && Apres();
        }
        case OPEXP_FONCTION_VG:
            sqlcmd::RaiseError(pclErreur, kSiteFonctionVG, m_pclConnexion, 48, L"PostgreSQL");
            return 0;
        default:
            break;
    }
    if (!Avant()) return 0;
    // A function's name stands before its operands in Q, so it is written first. For an operator
    // that needs no new name nothing is written and the cursor stays.
    _bDoExpressionOperator(pszQ, piNoeud, pnPosition, pclTexte);
    intptr_t nCurseur = 0;
    IExpOpExpression* piPremier = piNoeud->piGetOperandeSuivant(&nCurseur);
    if (piPremier) {
        // Kept before the operand is written, so that a comparison with an empty date can take the
        // column out again.
        const uint64_t nPositionAvant = *pnPosition;
        const auto nLongueurAvant = static_cast<int64_t>(nGetOriginalSQLLength());
        IExpOpExpression* piSecond = piNoeud->piGetOperande2();
        const eNA_ITEMTYPE e = _eTypeParameter(eClause, piNoeud, 0, eTypeVoulu, ppiItem, piSecond);
        if (piSecond) piSecond->Release();
        int b = _vbExpressionToSQL(pclInfo, pclInfoInterne, pszQ, piNoeud, piPremier, eClause, pnPosition, pclTexte,
                                   ppiItem, e, 0, pclErreur);
        if (b && sqlcnx::bTreatEmptyDateAsNULL(m_pclConnexion) && __nCode(piPremier) == OPEXP_COLONNE && ppiItem &&
            *ppiItem) {
            // The member is shared by the levels of the walk, so it is set right before the call
            // that reads it; an earlier value could belong to another node.
            m_nPositionAvantOperande = nPositionAvant;
            // On success the comparison is fully written, second operand included, so neither the
            // remaining operands nor the closing step run.
            if (_bExpressionDateEmpty(pclTexte, pnPosition, piNoeud, pszQ, nLongueurAvant, *ppiItem)) {
                piPremier->Release();
                return 1;
            }
        }
        piPremier->Release();
        if (!b) return 0;
    }
    if (__bDans(nCode, {0, 2, 4, 5})) _vbFormatExpressionOperatorEntreOperande(piNoeud, pnPosition, pszQ, pclTexte);
    // The previous operand is kept one turn longer because _eTypeParameter looks at it. For
    // operand 1 it is null, as the first operand was released above.
    IExpOpExpression* piPrecedent = nullptr;
    for (unsigned i = 1;; ++i) {
        IExpOpExpression* pi = piNoeud->piGetOperandeSuivant(&nCurseur);
        if (pi == nullptr) break;
        int b = 1;
        // A skipped operand is not translated, yet it still becomes the previous one and is
        // released in its turn.
        if (!_vbSkipOperande(piNoeud, i)) {
            const eNA_ITEMTYPE e = _eTypeParameter(eClause, piNoeud, i, eTypeVoulu, ppiItem, piPrecedent);
            b = _vbExpressionToSQL(pclInfo, pclInfoInterne, pszQ, piNoeud, pi, eClause, pnPosition, pclTexte, ppiItem,
                                   e, i, pclErreur);
        }
        if (piPrecedent) piPrecedent->Release();
        piPrecedent = pi;
        if (!b) {
            // pi has become piPrecedent and the older one is already released, so a single release
            // is enough.
            piPrecedent->Release();
            return 0;
        }
    }
    if (piPrecedent) piPrecedent->Release();
    const int b = Apres();
    // Done after the operands, which still need the item; what remains in ppiItem now serves the
    // parent's next operand.
    _TypeRetour(eClause, piNoeud, ppiItem);
    return b;
}
