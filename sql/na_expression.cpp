/*
 * Turns a tree of conditions into the WHERE text and parameters of an SQL command. A leaf holds a
 * column, an operator and a value, or a piece of parsed SQL; an inner node joins up to two
 * children with AND, OR or NOT. bGetSQL walks the tree, folds what is known to be constant, writes
 * the rest, and cuts text and parameters back when a child folds late. Folding overwrites
 * m_eOperateur, so a written tree may no longer hold the operators it was built with. Writing also
 * records in m_pclNullValues whether rows with a null column are selected, which
 * bColumnValuesNullSelected reads afterwards.
 */
#include "sql/na_expression.h"

#include <cstring>

#include "sql/na_command.h"
#include "access/data_access.h"
#include "access/record.h"
#include "driver/item_value_range.h"
#include "sql/na_command_services.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "toolkit/xy_string.h"
#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "values/any.h"
#include "values/xtime.h"

#include <cwchar>
#include <string>

CNAExpression::~CNAExpression() {
    _ReleaseAll();
    sqlcnx::DeleteNullValues(m_pclNullValues);
    m_pclNullValues = nullptr;
}

// Shared by the destructor and the InitExpression overloads, so the pointers are nulled for a node
// that lives on. m_pclNullValues is not touched here: the destructor and _ResetAsLeafWhole drop it
// themselves.
void CNAExpression::_ReleaseAll() {
    if (m_pclGauche) m_pclGauche->nRelease();
    if (m_pclDroite) m_pclDroite->nRelease();
    m_pclGauche = nullptr;
    m_pclDroite = nullptr;
    sqlval::Release(m_pclColonne);
    sqlval::Release(m_pclValeur);
    m_pclColonne = nullptr;
    m_pclValeur = nullptr;
    if (m_pclInfo) m_pclInfo->nRelease();
    m_pclInfo = nullptr;
}

// No AddRef is made on the new node; whoever stores it takes the reference, as InitExpression does
// for children and pclClone for the copies it attaches.
CNAExpression* CNAExpression::pclAllocExpression() {
    return new CNAExpression();
}

// Mirrors the direction of an order comparison for a descending sort. This is not the logical
// opposite: > becomes <, not <=. Operators without a direction come back unchanged.
eNAOperator CNAExpression::s_eInvertOperator(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_SUP:
            return NAOP_INF;
        case NAOP_INF:
            return NAOP_SUP;
        case NAOP_SUPEGAL:
            return NAOP_INFEGAL;
        case NAOP_INFEGAL:
            return NAOP_SUPEGAL;
        default:
            return eOp;
    }
}

// Widens a strict comparison so that it takes in its bound, and returns the operator as it was
// before. That return value is the only trace of the strict form, so a caller that needs it back
// must keep it.
eNAOperator CNAExpression::InfoSupToInfEqualSupEqual() {
    const eNAOperator eAvant = m_eOperateur;
    if (m_eOperateur == NAOP_SUP) m_eOperateur = NAOP_SUPEGAL;
    if (m_eOperateur == NAOP_INF) m_eOperateur = NAOP_INFEGAL;
    return eAvant;
}

// AND, OR and NOT carry their own spaces because bGetSQL appends them directly against the
// neighbouring conditions. The two constants are spelled as comparisons, 0=1 and 1=1, which need
// no boolean literal. An operator outside the list gives an empty text, so appending it changes
// nothing.
const wchar_t* CNAExpression::s_pszDumpOp(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_OR:
            return L" OR ";
        case NAOP_AND:
            return L" AND ";
        case NAOP_NOT:
            return L" NOT ";
        case NAOP_EGAL:
            return L"=";
        case NAOP_SUP:
            return L">";
        case NAOP_INF:
            return L"<";
        case NAOP_SUPEGAL:
            return L">=";
        case NAOP_INFEGAL:
            return L"<=";
        case NAOP_FAUX:
            return L"0=1";
        case NAOP_VRAI:
            return L"1=1";
        case NAOP_DIFFERENT:
            return L"<>";
        case NAOP_ISNULL:
            return L" IS NULL";
        case NAOP_ISNOTNULL:
            return L"IS NOT NULL";
        default:
            return L"";
    }
}

// The result is handed to the code that formats column names and parameters. Operators with no
// counterpart here, NAOP_ISNOTNULL and the logical ones among them, become OPEXP_AUCUN.
eOPEXPRESSION CNAExpression::Convert_eNAOperator_To_eOPEXPRESSION(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_EGAL:
            return OPEXP_EGAL;
        case NAOP_SUP:
            return OPEXP_SUPERIEUR;
        case NAOP_INF:
            return OPEXP_INFERIEUR;
        case NAOP_SUPEGAL:
            return OPEXP_SUPERIEUR_EGAL;
        case NAOP_INFEGAL:
            return OPEXP_INFERIEUR_EGAL;
        case NAOP_DIFFERENT:
            return OPEXP_DIFFERENT;
        case NAOP_ISNULL:
            return OPEXP_EST_NULL;
        default:
            return OPEXP_AUCUN;
    }
}

// --- Construction -------------------------------------------------------------------------------------

namespace {

bool __bTypeTexte(eNA_ITEMTYPE e) {
    return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_CHAR || e == NA_IT_UNICODE ||
           e == NA_IT_MEMOUNICODE;
}

// Tests the number of a host type, as given by a value or by wColumnVGType, whereas __bTypeTexte
// tests the item type of a column. The two numberings are separate and must not be mixed.
bool __bHoteTexte(uint16_t n) {
    return n == 81 || n == 110 || n == 134 || (n >= 16 && n <= 25) || n == 128 || n == 129;
}

// The value's wide text; false when it has none.
bool __bTexte(CNAConvertVariant* pclValeur, std::wstring* ps) {
    // Cleared first, so a failed call leaves an empty text behind. A value that is present but
    // empty returns true with an empty text, which is why callers test empty() as well as the
    // result.
    ps->clear();
    if (pclValeur == nullptr) return false;
    CAny cl;
    if (!pclValeur->bGetValue(&cl) || cl.bEstNull()) return false;
    CXYString<wchar_t> clTexte;
    if (!VG_bSucces(cl.__nFillString(clTexte, nullptr))) return false;
    ps->assign(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
    return true;
}

// A missing value object counts as null, so callers may pass m_pclValeur without testing it.
bool __bEstNull(CNAConvertVariant* pclValeur) {
    return pclValeur == nullptr || pclValeur->bIsNull();
}

// A beginning compared with the text of the column's values (a type without LIKE of its own): its
// own text item, or a text given for a uuid.
bool __bDebutDansTexte(unsigned dwFlags, CNAColumn* pclColonne, CNAConvertVariant* pclValeur) {
    if (!(dwFlags & CNAExpression::FLAG_GENERIQUE) || !sqlval::bColumnBeginningInText(pclColonne))
        return false;
    return __bTypeTexte(sqlval::eColumnItemType(pclColonne)) ||
           (!__bEstNull(pclValeur) && __bHoteTexte(pclValeur->wGetVGType()));
}

}  // namespace

void CNAExpression::InitExpression(eNAOperator eOp, CNAExpression* pclGauche, CNAExpression* pclDroite,
                                   unsigned dwFlags) {
    // References are taken before _ReleaseAll because an argument may be a child this node already
    // holds; released first, it could be destroyed before being stored again.
    if (pclGauche) pclGauche->AddRef();
    if (pclDroite) pclDroite->AddRef();
    _ReleaseAll();
    m_eOperateur = eOp;
    m_pclGauche = pclGauche;
    m_pclDroite = pclDroite;
    _SetFlag(dwFlags);
}

void CNAExpression::InitExpression(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                   unsigned dwFlags) {
    // Taken before _ReleaseAll for the same reason as with children: the column or value may be
    // the one already held.
    sqlval::AddRef(pclColonne);
    sqlval::AddRef(pclValeur);
    _ReleaseAll();
    m_eOperateur = eOp;
    m_pclColonne = pclColonne;
    m_pclValeur = pclValeur;
    // Must come after the column and value are stored, since _SetFlag reads both to decide whether
    // a search by beginning is kept.
    _SetFlag(dwFlags);
    // The query the column comes from, if it has one. _FormatItemNameExp needs it to write a
    // calculated column, and bComparisonByParameter refuses a leaf that has it.
    m_pclInfo = sqlval::pclColumnSourceQuery(pclColonne);
    if (m_pclInfo) m_pclInfo->AddRef();
}

// Looks up the same source query that InitExpression stores in m_pclInfo, so the comparison made
// in _ResetAsLeafWhole is between like and like.
void CNAExpression::ResetAsLeaf(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                unsigned dwFlags) {
    ResetAsLeaf(eOp, pclColonne, pclValeur, dwFlags, sqlval::pclColumnSourceQuery(pclColonne));
}

void CNAExpression::_ResetAsLeafWhole(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                      unsigned dwFlags, const CSQLParserInfo* pclColumnInfo) {
    // A leaf kept on the same column and value (a seek again, its value made anew in place) holds
    // already what InitExpression would take again: only the operator and flags are set.
    if (m_pclGauche == nullptr && m_pclDroite == nullptr && pclColonne == m_pclColonne &&
        pclValeur == m_pclValeur && m_pclInfo == pclColumnInfo) {
        // Setting the operator anew also undoes a fold left by an earlier bGetSQL, for instance a
        // >= that had become NAOP_VRAI.
        m_eOperateur = eOp;
        // Only a generic search on a component looks at the value (_SetFlag).
        if ((dwFlags & (FLAG_GENERIQUE | FLAG_COMPOSANTE)) == (FLAG_GENERIQUE | FLAG_COMPOSANTE))
            _SetFlag(dwFlags);
        else
            m_dwFlags = dwFlags;
    } else {
        InitExpression(eOp, pclColonne, pclValeur, dwFlags);
    }
    // The marks describe the text written for the previous operator and value.
    // bColumnValuesNullSelected prefers them to the operator, so stale ones would answer for the
    // wrong condition.
    if (m_pclNullValues != nullptr) {
        sqlcnx::DeleteNullValues(m_pclNullValues);
        m_pclNullValues = nullptr;
    }
}

// Makes the node a piece of parsed SQL with neither column nor children. With a null piInfo the
// node stays valid: m_pclInfo is null and _bGetSQLFromSQL then writes nothing and succeeds.
void CNAExpression::InitExpression(ISQLParserInformation* piInfo, unsigned dwFlags) {
    _ReleaseAll();
    m_eOperateur = NAOP_SQL;
    _SetFlag(dwFlags);
    if (piInfo) {
        m_pclInfo = new CSQLParserInfo(piInfo, nullptr, 1);
        m_pclInfo->AddRef();
    }
}

CNAExpression* CNAExpression::pclAllocExpression(eNAOperator eOp, CNAExpression* pclGauche, CNAExpression* pclDroite,
                                                 unsigned dwFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl) pcl->InitExpression(eOp, pclGauche, pclDroite, dwFlags);
    return pcl;
}

CNAExpression* CNAExpression::pclAllocExpression(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                                 unsigned dwFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl) pcl->InitExpression(eOp, pclColonne, pclValeur, dwFlags);
    return pcl;
}

CNAExpression* CNAExpression::pclAllocExpression(ISQLParserInformation* piInfo, unsigned dwFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl) pcl->InitExpression(piInfo, dwFlags);
    return pcl;
}

// Puts this node on the left of a new parent that inherits its flags. The parent takes its own
// references, so the caller still owns whatever it held on this node and on pclAutre.
CNAExpression* CNAExpression::pclAddOperation(eNAOperator eOp, CNAExpression* pclAutre) {
    return pclAllocExpression(eOp, this, pclAutre, m_dwFlags);
}

// Copies the nodes but shares the leaves' contents. Folding or Insert in the copy leaves the
// original tree alone, while column, value and query are the same counted objects in both, so a
// value changed in place shows in both. The operator is copied as it stands, folded or not, and
// the null marks are not copied.
CNAExpression* CNAExpression::pclClone() {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl == nullptr) return nullptr;
    pcl->m_eOperateur = m_eOperateur;
    pcl->m_dwFlags = m_dwFlags;
    if (m_pclGauche) {
        pcl->m_pclGauche = m_pclGauche->pclClone();
        // The clone comes back without a reference added for this parent, so it is taken here to
        // balance the nRelease in _ReleaseAll.
        if (pcl->m_pclGauche) pcl->m_pclGauche->AddRef();
    }
    if (m_pclDroite) {
        pcl->m_pclDroite = m_pclDroite->pclClone();
        if (pcl->m_pclDroite) pcl->m_pclDroite->AddRef();
    }
    sqlval::AddRef(m_pclColonne);
    pcl->m_pclColonne = m_pclColonne;
    sqlval::AddRef(m_pclValeur);
    pcl->m_pclValeur = m_pclValeur;
    if (m_pclInfo) m_pclInfo->AddRef();
    pcl->m_pclInfo = m_pclInfo;
    return pcl;
}

void CNAExpression::Insert(CNAExpression* pclAncien, CNAExpression* pclNouveau) {
    // If the same node stands on both sides, only the left one is replaced.
    CNAExpression** ppcl = m_pclGauche == pclAncien ? &m_pclGauche : (m_pclDroite == pclAncien ? &m_pclDroite : nullptr);
    // Without the test on pclAncien, a null argument would match an empty child slot and then be
    // released.
    if (ppcl == nullptr || pclAncien == nullptr) return;
    if (pclNouveau) pclNouveau->AddRef();
    *ppcl = pclNouveau;
    // Released last because the new node may itself hold the old one: pclTransformEqualTo replaces
    // a leaf with an AND whose NOT contains that leaf, which survives thanks to the reference the
    // NOT has taken.
    pclAncien->nRelease();
}

// Stores the flags, dropping FLAG_GENERIQUE from a text component whose value is empty or cannot
// be read. Kept, it would make an empty component match every text; dropped, the component is
// compared for equality with the empty text. The value is read at this moment, so a value changed
// later in place needs another call.
void CNAExpression::_SetFlag(unsigned dwFlags) {
    m_dwFlags = dwFlags;
    if (m_pclColonne && (dwFlags & FLAG_GENERIQUE) && (dwFlags & FLAG_COMPOSANTE) &&
        __bTypeTexte(sqlval::eColumnItemType(m_pclColonne))) {
        std::wstring s;
        // An empty component of a composite key is not searched as a beginning.
        if (!__bTexte(m_pclValeur, &s) || s.empty()) m_dwFlags &= ~FLAG_GENERIQUE;
    }
}

// --- Constant folding ------------------------------------------------------------------------------------

int CNAExpression::_s_bExpressionTrueString(eNAOperator eOp, CNAConnectionDescription* pclConnexion,
                                            const CAny* pclValeur) {
    // Tells whether the comparison is known to hold whatever the column contains, from the value
    // and from where the connection sorts nulls. A 0 means only that this is not known, not that
    // the comparison is false.
    const bool bNull = pclValeur == nullptr || pclValeur->bEstNull();
    const bool bNullAvant = sqlcnx::bNULLBeforeNotNULL(pclConnexion) != 0;
    if (eOp == NAOP_SUPEGAL) {
        // With nulls sorted first, everything is at or after null; with nulls last that holds for
        // <= instead, as tested further down.
        if (bNull) return bNullAvant ? 1 : 0;
        CXYString<wchar_t> cl;
        if (!VG_bSucces(pclValeur->__nFillString(cl, nullptr))) return 0;
        // No text sorts before the empty one, so col >= '' holds for any text.
        return cl.nGetLongueur() == 0 ? 1 : 0;
    }
    if (eOp == NAOP_INFEGAL) {
        if (bNull) return bNullAvant ? 0 : 1;
        const uint16_t n = pclValeur->nGetType();
        // Selects the wide or the narrow form of the marker, since the text must be read in the
        // same width as the marker it is compared with.
        const bool bLarge = n == 16 || n == 20 || n == 81 || n == 110;
        if (bLarge) {
            CXYString<wchar_t> cl;
            if (!VG_bSucces(pclValeur->__nFillString(cl, nullptr))) return 0;
            return cl.nGetLongueur() > 0 && cl.pszGet()[0] == XYSTR_MARQUEUR_W ? 1 : 0;
        }
        CXYString<char> cl;
        if (!VG_bSucces(pclValeur->__nFillString(cl, nullptr))) return 0;
        // The cast matters where char is signed: a marker above 127 would otherwise be compared
        // with a negative number and not match.
        return cl.nGetLongueur() > 0 && static_cast<unsigned char>(cl.pszGet()[0]) == XYSTR_MARQUEUR_A ? 1 : 0;
    }
    return 0;
}

// False sorts before true, so >= false and <= true cover both values and are the only two cases
// that give 1. A null or a value that cannot be read as an integer gives 0.
int CNAExpression::_s_bExpressionTrueBoolean(eNAOperator eOp, const CAny* pclValeur) {
    if (pclValeur == nullptr || pclValeur->bEstNull()) return 0;
    int n = 0;
    // nGetINT reports success as 0, so a nonzero result is the failure case.
    if (pclValeur->nGetINT(&n) != 0) return 0;
    return (eOp == NAOP_SUPEGAL && n == 0) || (eOp == NAOP_INFEGAL && n != 0) ? 1 : 0;
}

// The test for a caller that has an operator and a value but no leaf to fold. It chooses by the
// type of the value, while _Process chooses by the type of the column. Types other than boolean
// and text are not examined and give 0.
int CNAExpression::s_bExpressionTrue(eNAOperator eOp, CNAConnectionDescription* pclConnexion, const CAny* pclValeur) {
    if (pclValeur == nullptr) return 0;
    const uint16_t n = pclValeur->nGetType();
    if (n == VG_BOOL) return _s_bExpressionTrueBoolean(eOp, pclValeur);
    if (__bHoteTexte(n)) return _s_bExpressionTrueString(eOp, pclConnexion, pclValeur);
    return 0;
}

// Rewrites an order comparison on a boolean as an equality or a constant, with false before true.
// Thus > false becomes <> false, > true becomes 0=1, >= true becomes = true and <= true becomes
// 1=1. A null or unreadable value leaves the operator alone.
void CNAExpression::_ProcessBoolean() {
    // Relies on the four order operators being contiguous in the enum, from NAOP_SUP to
    // NAOP_INFEGAL. Any other operator placed between them would reach the default case and be
    // treated as <=.
    if (m_eOperateur < NAOP_SUP || m_eOperateur > NAOP_INFEGAL || m_pclValeur == nullptr) return;
    CAny cl;
    if (!m_pclValeur->bGetValue(&cl) || cl.bEstNull()) return;
    int n = 0;
    if (cl.nGetINT(&n) != 0) return;
    const bool b = n != 0;
    switch (m_eOperateur) {
        case NAOP_SUP:
            m_eOperateur = b ? NAOP_FAUX : NAOP_DIFFERENT;
            break;
        case NAOP_INF:
            m_eOperateur = b ? NAOP_DIFFERENT : NAOP_FAUX;
            break;
        case NAOP_SUPEGAL:
            m_eOperateur = b ? NAOP_EGAL : NAOP_VRAI;
            break;
        default:
            m_eOperateur = b ? NAOP_VRAI : NAOP_EGAL;
            break;
    }
}

void CNAExpression::_ProcessString(CNAConnectionDescription* pclConnexion) {
    if (m_pclValeur == nullptr) return;
    CAny cl;
    if (!m_pclValeur->bGetValue(&cl)) return;
    if (_s_bExpressionTrueString(m_eOperateur, pclConnexion, &cl)) m_eOperateur = NAOP_VRAI;
}

// When the value is null, or counts as null for this column, every row lies on one side of it: at
// or after it with nulls first, at or before it with nulls last. Those comparisons become
// constants.
void CNAExpression::_ProcessNull(CNAConnectionDescription* pclConnexion) {
    if (!sqlval::bColumnNullOrEquivalent(m_pclColonne, m_pclValeur)) return;
    const bool bNullAvant = sqlcnx::bNULLBeforeNotNULL(pclConnexion) != 0;
    if (m_eOperateur == NAOP_SUPEGAL && bNullAvant) m_eOperateur = NAOP_VRAI;
    if (m_eOperateur == NAOP_INFEGAL && !bNullAvant) m_eOperateur = NAOP_VRAI;
}

// Folds a leaf from its value alone, without writing. Inner nodes and SQL pieces, which have no
// column, are passed over. Running it again on the same leaf changes nothing more, which matters
// because bGetSQL processes a child from its parent and then once more when the child itself is
// written.
void CNAExpression::_Process(CNAConnectionDescription* pclConnexion) {
    if (m_pclColonne == nullptr || m_pclGauche || m_pclDroite) return;
    const uint16_t n = sqlval::wColumnVGType(m_pclColonne);
    if (n == VG_BOOL)
        _ProcessBoolean();
    else if (__bHoteTexte(n))
        _ProcessString(pclConnexion);
    _ProcessNull(pclConnexion);
}

// --- Writing ------------------------------------------------------------------------------------------------

void CNAExpression::_Cut(CNACommand* pclCommande, CNARecherche* pclRecherche, uint64_t nLongueur) {
    // The search records parameters by their position in the text, so its list is cut at the same
    // length as the command. Cutting only one would leave the two out of step.
    pclCommande->Tronque(nLongueur, -1);
    if (pclRecherche) pclRecherche->_RemoveParameterByPos(nLongueur);
}

// Writes this node and its children, and returns 0 on failure. When *pbPlie comes back as 1, the
// node has become a constant held in m_eOperateur and has left no text, so the caller has to
// decide what that constant means for it. eParent is the operator the text will stand under and
// decides on parentheses.
int CNAExpression::bGetSQL(CNACommand* pclCommande, eNAOperator eParent, CNARecherche* pclRecherche, int* pbPlie,
                           CNARecord* pclRecord, CNAError* pclErreur) {
    int nPlie = 0;
    int& bPlie = pbPlie ? *pbPlie : nPlie;
    bPlie = 0;
    // Marks from an earlier write must not mix with those of this one.
    sqlcnx::ResetNullValues(m_pclNullValues);
    if (m_eOperateur == NAOP_VIDE) return 1;
    CNAConnectionDescription* pclConnexion = pclCommande->pclGetConnectionNoRef();
    // The children are folded before anything is written, so the tests below can see a constant
    // child at once. With A >= '' AND B = 3, the left child becomes NAOP_VRAI here and only B = 3
    // is written. This looks one level down; deeper folds come back through bPlie.
    _Process(pclConnexion);
    if (m_pclGauche) m_pclGauche->_Process(pclConnexion);
    if (m_pclDroite) m_pclDroite->_Process(pclConnexion);

    const bool bOu = m_eOperateur == NAOP_OR;
    const bool bEt = m_eOperateur == NAOP_AND;
    if ((bOu || bEt) && m_pclGauche && m_pclDroite) {
        // A constant child decides the node, or leaves the other child alone.
        const eNAOperator eNeutre = bOu ? NAOP_FAUX : NAOP_VRAI;
        const eNAOperator eAbsorbant = bOu ? NAOP_VRAI : NAOP_FAUX;
        if (m_pclGauche->m_eOperateur == eAbsorbant || m_pclDroite->m_eOperateur == eAbsorbant) {
            m_eOperateur = eAbsorbant;
            bPlie = 1;
            return 1;
        }
        CNAExpression* pclSeul = m_pclGauche->m_eOperateur == eNeutre   ? m_pclDroite
                                 : m_pclDroite->m_eOperateur == eNeutre ? m_pclGauche
                                                                        : nullptr;
        if (pclSeul && (pclSeul->m_eOperateur == NAOP_VRAI || pclSeul->m_eOperateur == NAOP_FAUX)) {
            // Both children constant: the node is the remaining constant and writes nothing.
            m_eOperateur = pclSeul->m_eOperateur;
            bPlie = 1;
            return 1;
        }
        if (pclSeul) {
            // The other child vanishes, so the remaining one is written under eParent rather than
            // under this node's operator, and takes parentheses only if the level above calls for
            // them.
            const int b = pclSeul->bGetSQL(pclCommande, eParent, pclRecherche, &bPlie, pclRecord, pclErreur);
            if (bPlie)
                m_eOperateur = pclSeul->m_eOperateur;
            else
                sqlcnx::bCopyNullValues(&m_pclNullValues, pclSeul->m_pclNullValues);
            return b;
        }
    }
    if (m_eOperateur == NAOP_SQL) return _bGetSQLFromSQL(pclCommande, pclRecherche, pclRecord, pclErreur);
    if (!bOu && !bEt && m_eOperateur != NAOP_NOT) {
        // The length before the leaf is where the text returns to if the leaf folds while being
        // written, as a comparison with null can.
        const uint64_t nAvant = pclCommande->nGetOriginalSQLLength();
        const int b = _bGetSQLFromValue(pclCommande, pclRecherche, &bPlie, pclErreur);
        if (bPlie) _Cut(pclCommande, pclRecherche, nAvant);
        return b;
    }

    // Taken before NOT or the opening parenthesis is written, so that a cut back to it removes
    // them too.
    const uint64_t nDebut = pclCommande->nGetOriginalSQLLength();
    int b = 1;
    if (m_eOperateur == NAOP_NOT) {
        // NOT uses the left child only; without one it writes nothing and succeeds.
        if (m_pclGauche == nullptr) return 1;
        if (m_pclGauche->m_eOperateur == NAOP_VRAI || m_pclGauche->m_eOperateur == NAOP_FAUX) {
            m_eOperateur = m_pclGauche->m_eOperateur == NAOP_VRAI ? NAOP_FAUX : NAOP_VRAI;
            bPlie = 1;
            return 1;
        }
        pclCommande->bComplete(L" NOT ");
        pclCommande->bComplete(L"(");
        int bPlieFils = 0;
        b = m_pclGauche->bGetSQL(pclCommande, NAOP_NOT, pclRecherche, &bPlieFils, pclRecord, pclErreur);
        if (bPlieFils) {
            // NOT of a constant is the other constant; nothing of it stays in the text.
            m_eOperateur = m_pclGauche->m_eOperateur == NAOP_VRAI ? NAOP_FAUX : NAOP_VRAI;
            bPlie = 1;
            _Cut(pclCommande, pclRecherche, nDebut);
            return b;
        }
        pclCommande->bComplete(L")");
        // The marks are inverted along with the condition, so that bColumnValuesNullSelected
        // answers for the NOT and not for its child.
        sqlcnx::bCopyNullValuesInverted(&m_pclNullValues, m_pclGauche->m_pclNullValues);
        return b;
    }
    // AND or OR with a single child amounts to that child: it is written under eParent with no
    // operator of its own.
    if (m_pclGauche == nullptr || m_pclDroite == nullptr) {
        CNAExpression* pcl = m_pclGauche ? m_pclGauche : m_pclDroite;
        if (pcl == nullptr) return 1;
        b = pcl->bGetSQL(pclCommande, eParent, pclRecherche, &bPlie, pclRecord, pclErreur);
        if (bPlie) m_eOperateur = pcl->m_eOperateur;
        return b;
    }
    // Depends on the order of the enum: the pair is wrapped under a parent numbered above NAOP_OR
    // and left bare under NAOP_OR or anything below it. Moving operators in the enum changes the
    // text produced.
    const bool bParenthese = eParent > NAOP_OR;
    if (bParenthese) pclCommande->bComplete(L"(");
    int bPlieGauche = 0;
    b = m_pclGauche->bGetSQL(pclCommande, m_eOperateur, pclRecherche, &bPlieGauche, pclRecord, pclErreur);
    if (bPlieGauche) {
        // The cut goes back to before the opening parenthesis, so the right child is then written
        // as if it stood alone under eParent.
        _Cut(pclCommande, pclRecherche, nDebut);
        const eNAOperator eGauche = m_pclGauche->m_eOperateur;
        if ((bEt && eGauche == NAOP_FAUX) || (bOu && eGauche == NAOP_VRAI)) {
            m_eOperateur = eGauche;
            bPlie = 1;
            return b;
        }
        int bPlieDroite = 0;
        // The call stands to the left of && so that the right child is written even after a
        // failure on the left; the other way round, the short circuit would skip it.
        b = m_pclDroite->bGetSQL(pclCommande, eParent, pclRecherche, &bPlieDroite, pclRecord, pclErreur) && b;
        if (bPlieDroite) {
            m_eOperateur = m_pclDroite->m_eOperateur;
            bPlie = 1;
            _Cut(pclCommande, pclRecherche, nDebut);
        } else {
            sqlcnx::bCopyNullValues(&m_pclNullValues, m_pclDroite->m_pclNullValues);
        }
        return b;
    }
    // A second return point, after the left child. If the right one folds to a constant that does
    // not decide the node, the text goes back from "(A=1 AND " to "(A=1", and the parenthesis
    // opened above is still closed below.
    const uint64_t nAvantOperateur = pclCommande->nGetOriginalSQLLength();
    pclCommande->bComplete(s_pszDumpOp(m_eOperateur));
    int bPlieDroite = 0;
    b = m_pclDroite->bGetSQL(pclCommande, m_eOperateur, pclRecherche, &bPlieDroite, pclRecord, pclErreur) && b;
    if (bPlieDroite) {
        const eNAOperator eDroite = m_pclDroite->m_eOperateur;
        if ((bEt && eDroite == NAOP_FAUX) || (bOu && eDroite == NAOP_VRAI)) {
            m_eOperateur = eDroite;
            bPlie = 1;
            _Cut(pclCommande, pclRecherche, nDebut);
            return b;
        }
        // Only the left child stays.
        _Cut(pclCommande, pclRecherche, nAvantOperateur);
        sqlcnx::bCopyNullValues(&m_pclNullValues, m_pclGauche->m_pclNullValues);
    } else {
        sqlcnx::bCombineNullValues2(&m_pclNullValues, m_eOperateur, m_pclGauche->m_pclNullValues,
                                    m_pclDroite->m_pclNullValues);
    }
    if (bParenthese) pclCommande->bComplete(L")");
    return b;
}

int CNAExpression::_bNomColonne(CNACommand* pclCommande, CTString* pclNom, eOPEXPRESSION eCode, CNAError* pclErreur) {
    return _FormatItemNameExp(pclCommande, pclNom, eCode, pclErreur);
}

// Writes the column the way a WHERE clause must name it. A calculated column of a source query is
// written through that query's own expression; any other goes through the command with its table
// alias and item. The operator code is passed along because the spelling may depend on it.
int CNAExpression::_FormatItemNameExp(CNACommand* pclCommande, CTString* pclNom, eOPEXPRESSION eCode,
                                      CNAError* pclErreur) {
    const wchar_t* pszNom = sqlval::pszGetColumnName(m_pclColonne);
    if (m_pclInfo && sqlval::nColumnKind(m_pclColonne) != 0)
        return CNACommand::s_bFormatExpressionColonneCalculee(pclNom, m_pclInfo, pszNom, CNASqlElt::SQLELT_WHERE,
                                                              pclErreur, pclCommande->pclGetConnectionNoRef());
    INAItemDescription* piItem = sqlval::piGetItemNoRef(m_pclColonne);
    const wchar_t* pszRubrique = piItem ? sqlval::pszConditionColumnName(m_pclColonne) : pszNom;
    return pclCommande->FormatExpressionItemName(pclNom, CNASqlElt::SQLELT_WHERE, eCode, nullptr, piItem,
                                                 sqlval::pszColumnTableAlias(m_pclColonne), pszRubrique,
                                                 pclErreur, m_pclColonne);
}

// Chooses how a leaf is written, and the order of the tests counts. Constants and nulls come
// first, so the later writers can rely on a real value. Server text comes next, because it must
// not go through the item's conversions. Then come texts, dates and times, and lastly the plain
// parameter.
int CNAExpression::_bGetSQLFromValue(CNACommand* pclCommande, CNARecherche* pclRecherche, int* pbPlie,
                                     CNAError* pclErreur) {
    if (pbPlie) *pbPlie = 0;
    // A constant leaf that reaches this point is written out as 1=1 or 0=1 and not reported as
    // folded, so a lone constant condition still produces valid text.
    if (m_eOperateur == NAOP_FAUX || m_eOperateur == NAOP_VRAI) {
        pclCommande->bComplete(s_pszDumpOp(m_eOperateur));
        return 1;
    }
    CTString clNom;
    if (!_FormatItemNameExp(pclCommande, &clNom, Convert_eNAOperator_To_eOPEXPRESSION(m_eOperateur), pclErreur))
        return 0;
    if (__bEstNull(m_pclValeur) || m_eOperateur == NAOP_ISNULL || m_eOperateur == NAOP_ISNOTNULL)
        return _bGetSQLFromValueNULL(pclCommande, clNom.pszGet(), pbPlie);
    // In SQL a comparison with a null column is never true, yet in the sort order nulls do lie on
    // one side of the value. bPartieNull asks for them explicitly: with nulls last, col > 5
    // becomes (col>5 OR col IS NULL); with nulls first it is col < 5 that gets the addition. An
    // end of a range follows its own rule, and a column known to be unique and not null needs none
    // of this.
    int bPartieNull = 0;
    if (!sqlval::bColumnUniqueNotNull(m_pclColonne)) {
        if (m_dwFlags & FLAG_BORNE_INF)
            bPartieNull = (m_eOperateur == NAOP_EGAL || m_eOperateur == NAOP_SUPEGAL) && m_pclValeur->bCouldBeNullOnKQ();
        else if (m_dwFlags & FLAG_BORNE_SUP)
            bPartieNull = 0;
        else if (sqlcnx::bNULLBeforeNotNULL(pclCommande->pclGetConnectionNoRef()))
            bPartieNull = m_eOperateur == NAOP_INF || m_eOperateur == NAOP_INFEGAL;
        else
            bPartieNull = m_eOperateur == NAOP_SUP || m_eOperateur == NAOP_SUPEGAL;
    }
    if (m_dwFlags & FLAG_VALEUR_SERVEUR)
        return _bGetSQLFromServerText(clNom.pszGet(), pclCommande, pclRecherche, bPartieNull, pclErreur);
    const eNA_ITEMTYPE eType = sqlval::eColumnItemType(m_pclColonne);
    const bool bDebutDansTexte = __bDebutDansTexte(m_dwFlags, m_pclColonne, m_pclValeur);
    if (bDebutDansTexte) {
        // A beginning is sought in the text of a value whose type has no LIKE of its own (an
        // enumeration, jsonb, an array, a uuid...): the pattern, and the texts around it that a
        // browse after the values sought compares, are matched against that text.
        const std::wstring sTexte = L"CAST(" + std::wstring(clNom.pszGet()) + L" AS pg_catalog.text)";
        clNom.Set(sTexte.c_str());
    }
    if (__bTypeTexte(eType) || bDebutDansTexte)
        return _bGetSQLFromValueString(pclCommande, pclRecherche, clNom.pszGet(), bPartieNull, pclErreur);
    if (eType == NA_IT_HEURE || eType == NA_IT_DATE8 || eType == NA_IT_DATETIME)
        return _bGetSQLFromValueDateTime(pclCommande, pclRecherche, clNom.pszGet(), bPartieNull, pclErreur);
    return _bGetSQLFromValueUsingParameter(clNom.pszGet(), pclCommande, pclRecherche, 0, bPartieNull, pclErreur);
}

// A comparison with null is never true in SQL, so the operator is translated according to where
// nulls sort. With nulls first, nothing lies before null and < folds to false, while > becomes IS
// NOT NULL; with nulls last the two change places.
int CNAExpression::_bGetSQLFromValueNULL(CNACommand* pclCommande, const wchar_t* pszNom, int* pbPlie) {
    const bool bNullAvant = sqlcnx::bNULLBeforeNotNULL(pclCommande->pclGetConnectionNoRef()) != 0;
    eNAOperator eFaux = bNullAvant ? NAOP_INF : NAOP_SUP;
    eNAOperator eNonNull = bNullAvant ? NAOP_SUP : NAOP_INF;
    switch (m_eOperateur) {
        case NAOP_SUPEGAL:
        case NAOP_INFEGAL:
            m_eOperateur = NAOP_VRAI;
            if (pbPlie) *pbPlie = 1;
            return 1;
        case NAOP_EGAL:
        case NAOP_DIFFERENT:
        case NAOP_ISNULL:
            pclCommande->bComplete(pszNom);
            pclCommande->bComplete(L" IS NULL");
            // The last argument records whether this condition selects null rows: 1 here, 0 for
            // the IS NOT NULL forms.
            sqlcnx::bSetNullValue(&m_pclNullValues, m_pclColonne, 1);
            return 1;
        case NAOP_ISNOTNULL:
            pclCommande->bComplete(pszNom);
            pclCommande->bComplete(L" IS NOT NULL");
            sqlcnx::bSetNullValue(&m_pclNullValues, m_pclColonne, 0);
            return 1;
        default:
            break;
    }
    if (m_eOperateur == eFaux) {
        m_eOperateur = NAOP_FAUX;
        if (pbPlie) *pbPlie = 1;
        return 1;
    }
    if (m_eOperateur == eNonNull) {
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(L" IS NOT NULL");
        sqlcnx::bSetNullValue(&m_pclNullValues, m_pclColonne, 0);
    }
    return 1;
}


int CNAExpression::_bGetSQLFromValueString(CNACommand* pclCommande, CNARecherche* pclRecherche, const wchar_t* pszNom,
                                           int bPartieNull, CNAError* pclErreur) {
    const eNA_ITEMTYPE eType = sqlval::eColumnItemType(m_pclColonne);
    const bool bAnsi = eType == NA_IT_TEXTE || eType == NA_IT_MEMOTEXTE || eType == NA_IT_CHAR;
    std::wstring sValeur;
    const bool bValeur = __bTexte(m_pclValeur, &sValeur);
    // For these item types an empty or unreadable value is written directly into the text, with no
    // parameter. The Unicode types go on to the parameter route even when empty.
    if (bAnsi && (!bValeur || sValeur.empty())) {
        CTString clNomNull;
        _OpenNullPart(pclCommande, &clNomNull, bPartieNull, pclErreur);
        if (m_eOperateur == NAOP_EGAL && (m_dwFlags & FLAG_GENERIQUE)) {
            pclCommande->bComplete(pszNom);
            pclCommande->bComplete(L"LIKE '%%'");
        } else {
            pclCommande->bComplete(pszNom);
            pclCommande->bComplete(s_pszDumpOp(m_eOperateur));
            pclCommande->bComplete(L"''");
        }
        _CloseNullPart(pclCommande, clNomNull, bPartieNull);
        return 1;
    }
    // Only = and <> turn into LIKE. Any other operator compares with the value as it stands even
    // when FLAG_GENERIQUE is set, which pclTransformEqualTo counts on for its > leaf.
    const int bLike = (m_eOperateur == NAOP_EGAL || m_eOperateur == NAOP_DIFFERENT) && (m_dwFlags & FLAG_GENERIQUE);
    return _bGetSQLFromValueUsingParameter(pszNom, pclCommande, pclRecherche, bLike, bPartieNull, pclErreur);
}

// Says 1 only for a leaf written as a column, one of =, > or <, and a single parameter, possibly
// with a null part. The refusals match the other routes of the writing code: server text, item
// ranges, nulls, beginnings, range ends, texts and dates.
int CNAExpression::bComparisonByParameter(CNAConnectionDescription* pclConnexion) const {
    const bool bOperator = m_eOperateur == NAOP_EGAL || m_eOperateur == NAOP_SUP || m_eOperateur == NAOP_INF;
    if (!bOperator || m_pclGauche || m_pclDroite || m_pclInfo || m_pclColonne == nullptr) return 0;
    if (m_dwFlags & FLAG_VALEUR_SERVEUR) return 0;
    if (_bAtItemPrecision() && sqlcnx::bItemCoarserThanColumn(pclConnexion, m_pclColonne)) return 0;
    if (__bEstNull(m_pclValeur) || (m_dwFlags & (FLAG_GENERIQUE | FLAG_BORNE_INF | FLAG_BORNE_SUP))) return 0;
    const eNA_ITEMTYPE eType = sqlval::eColumnItemType(m_pclColonne);
    if (__bTypeTexte(eType) || eType == NA_IT_HEURE || eType == NA_IT_DATE8 || eType == NA_IT_DATETIME)
        return 0;
    const uint16_t wType = sqlval::wColumnVGType(m_pclColonne);
    // Booleans and host texts are refused because _Process can fold them according to their value,
    // in which case the text would hold no parameter at all.
    return wType == VG_BOOL || __bHoteTexte(wType) ? 0 : 1;
}

// The value comes back with a reference that the caller must release, even when *pbOk is 0. Null
// is returned only when no variant could be allocated, and *pbOk is then left as it was.
CNAConvertVariant* CNAExpression::pclNewParameterValue(CNAConnectionDescription* pclConnexion,
                                                       eNA_ITEMTYPE eConversion, int* pbOk,
                                                       CNAError* pclErreur) {
    CNAConvertVariant* pclValeur = sqlval::pclAllocVariant(pclConnexion, pclErreur);
    if (pclValeur == nullptr) return nullptr;
    pclValeur->AddRef();
    *pbOk = bMakeParameterValue(pclValeur, eConversion, pclErreur);
    return pclValeur;
}

// Works on a copy, so m_pclValeur keeps its own type and the leaf can be written again under
// another operator. A conversion asked for by the command takes precedence; only without one does
// a value lacking an item description borrow that of the column.
int CNAExpression::bMakeParameterValue(CNAConvertVariant* pclValeur, eNA_ITEMTYPE eConversion,
                                       CNAError* pclErreur) {
    pclValeur->InitTypeVariantAny(VG_VIDE, 0);
    int b = pclValeur->bCopyVariant(m_pclValeur, pclErreur);
    if (b && eConversion != NA_IT_EMPTY) {
        b = pclValeur->bChangeItemType(eConversion, (m_dwFlags & FLAG_GENERIQUE) ? 1 : 0, pclErreur);
    } else if (b && pclValeur->piGetHostItem() == nullptr && !_bTexteAutreType()) {
        // Read out before the description is changed and set again afterwards, so that the value
        // is stored under the column's item and not under its former type.
        CAny cl;
        pclValeur->bGetValue(&cl);
        pclValeur->SetItemDesc(sqlval::piGetItemNoRef(m_pclColonne),
                               sqlval::piColumnImportedItem(m_pclColonne));
        pclValeur->bSetValue(&cl, pclErreur);
    }
    return b;
}

bool CNAExpression::_bTexteAutreType() const {
    // A text compared with the text of a value of another type (a uuid) stays a text literal.
    return !__bTypeTexte(sqlval::eColumnItemType(m_pclColonne)) &&
           __bDebutDansTexte(m_dwFlags, m_pclColonne, m_pclValeur);
}

bool CNAExpression::_bAtItemPrecision() const {
    switch (m_eOperateur) {
        case NAOP_EGAL:
        case NAOP_DIFFERENT:
        case NAOP_SUP:
        case NAOP_SUPEGAL:
        case NAOP_INF:
        case NAOP_INFEGAL:
            break;
        default:
            return false;
    }
    // The duplicate test of a value about to be written compares the value exactly as it goes to the
    // database; so does the row a write names by all its values. The row a write names by a unique
    // key is the one whose key reads as the record's: the item may hold it coarser than the database.
    if (m_dwFlags & FLAG_VALEUR_EXACTE) return false;
    if (m_dwFlags & FLAG_SANS_SUITE) return (m_dwFlags & FLAG_PRECISION_RUBRIQUE) != 0;
    // False only when FLAG_VALEUR_ENREG is set without FLAG_ENREG. With both, or with neither, the
    // masked flags differ from FLAG_VALEUR_ENREG and the item's precision applies.
    return (m_dwFlags & (FLAG_VALEUR_ENREG | FLAG_ENREG)) != FLAG_VALEUR_ENREG;
}

// Compares with the ends of the range of database values that all read as the item's value. Say
// the range runs from 1.245 included to 1.255 excluded: = gives col>=1.245 AND col<1.255, > gives
// col>=1.255, < gives col<1.245, and <> gives (col<1.245 OR col>=1.255). An end that does not
// exist leaves its side open.
int CNAExpression::_bGetSQLFromItemRange(const wchar_t* pszNom, CNACommand* pclCommande,
                                         CNARecherche* pclRecherche, int bPartieNull,
                                         const STItemValueRange& stRange, CNAError* pclErreur) {
    CTString clNomNull;
    _OpenNullPart(pclCommande, &clNomNull, bPartieNull, pclErreur);
    // With FLAG_SANS_SUITE this point is reached only if FLAG_PRECISION_RUBRIQUE is set too, so
    // the command is told that its row is named by a range and not by an exact value.
    if (m_dwFlags & FLAG_SANS_SUITE) pclCommande->SetRowNamedAtItemPrecision();
    CNAConnectionDescription* pclConnexion = pclCommande->pclGetConnectionNoRef();
    // Ends that are the database's text of numbers go without the item, which would round them.
    CNAColumn* pclColonne = stRange.bServerText ? nullptr : m_pclColonne;
    // The end as a parameter, after the operator given.
    const auto Borne = [&](const wchar_t* pszOperateur, const CAny& clBorne) {
        pclCommande->bComplete(pszOperateur);
        CNAConvertVariant* pcl = sqlval::pclNewValue(pclConnexion, pclColonne, &clBorne, pclErreur);
        if (pcl == nullptr) return 0;
        pcl->AddRef();
        // Read after the operator is in the text, so it marks where the parameter lands; _Cut
        // later removes recorded parameters by that position.
        const uint64_t n = pclCommande->nGetOriginalSQLLength();
        CNAParameter* pclParametre =
            pclRecherche ? pclRecherche->_pclAddParameter(pclColonne, pcl, n, 0) : nullptr;
        if (pclParametre)
            pclCommande->bAddParameter(pclParametre);
        else
            pclCommande->bAddParameter(pcl, OPEXP_AUCUN, 0, pclColonne, nullptr, 0, CNAParameter::NAPARAM_IN);
        pcl->nRelease();
        return 1;
    };
    // At or above the low end, below it; at or below the high end, above it.
    const wchar_t* pszDepuisBas = stRange.bLowIncluded ? L">=" : L">";
    const wchar_t* pszSousBas = stRange.bLowIncluded ? L"<" : L"<=";
    const wchar_t* pszJusqueHaut = stRange.bHighIncluded ? L"<=" : L"<";
    const wchar_t* pszSurHaut = stRange.bHighIncluded ? L">" : L">=";
    // The values read in the session's zone: an end is a local time, which names the instants
    // around it through the zone's offsets before and after it (both instants of a repeated hour,
    // none of a skipped one), and each instant is then compared by the local time it reads as. The
    // first comparison lets the server find the rows by the column's own order.
    const std::wstring sLocal = std::wstring(L"CAST(") + pszNom + L" AS pg_catalog.timestamp)";
    // Writes one end E as two comparisons joined by AND. For >= the first is col >= LEAST(instant
    // of E-3h, plus 3h; instant of E+3h, minus 3h), and the second compares the local time of col
    // with E. LEAST for a lower end and GREATEST for an upper one keep the first comparison the
    // wider of the two, leaving the second to settle the exact limit. E is therefore added as a
    // parameter three times.
    const auto Locale = [&](const wchar_t* pszOperateur, const CAny& clBorne) {
        const bool bBas = pszOperateur[0] == L'>';
        pclCommande->bComplete(L"(");
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(pszOperateur);
        pclCommande->bComplete(bBas ? L"LEAST(" : L"GREATEST(");
        for (const wchar_t* pszDecalage : {L" - ", L" + "}) {
            pclCommande->bComplete(L"CAST(CAST(");
            if (!Borne(L"", clBorne)) return 0;
            pclCommande->bComplete(L" AS pg_catalog.timestamp)");
            pclCommande->bComplete(pszDecalage);
            pclCommande->bComplete(L"CAST('3 hours' AS pg_catalog.interval) AS pg_catalog.timestamptz)");
            // Index 1 is the sign, after a leading space. The shift made before the conversion is
            // undone after it, so each instant is E itself read with the offset in force three
            // hours earlier or later.
            pclCommande->bComplete(pszDecalage[1] == L'-' ? L" + " : L" - ");
            pclCommande->bComplete(pszDecalage[1] == L'-' ? L"CAST('3 hours' AS pg_catalog.interval), "
                                                          : L"CAST('3 hours' AS pg_catalog.interval)) AND ");
        }
        pclCommande->bComplete(sLocal.c_str());
        pclCommande->bComplete(pszOperateur);
        pclCommande->bComplete(L"CAST(");
        if (!Borne(L"", clBorne)) return 0;
        pclCommande->bComplete(L" AS pg_catalog.timestamp))");
        return 1;
    };
    const auto Comparaison = [&](const wchar_t* pszOperateur, const CAny& clBorne) {
        if (stRange.bLocal) return Locale(pszOperateur, clBorne);
        pclCommande->bComplete(pszNom);
        return Borne(pszOperateur, clBorne);
    };
    int b = 1;
    switch (m_eOperateur) {
        case NAOP_EGAL:
            if (stRange.bLow) b = Comparaison(pszDepuisBas, stRange.clLow);
            if (stRange.bLow && stRange.bHigh) pclCommande->bComplete(L" AND ");
            if (stRange.bHigh) b = Comparaison(pszJusqueHaut, stRange.clHigh) && b;
            // With neither end, any value present reads as the one sought, so only nulls are left
            // out.
            if (!stRange.bLow && !stRange.bHigh) {
                pclCommande->bComplete(pszNom);
                pclCommande->bComplete(L" IS NOT NULL");
            }
            break;
        case NAOP_DIFFERENT:
            // Outside the range means below one end or above the other. The OR needs its own
            // parentheses because the text may stand next to an AND.
            if (stRange.bLow && stRange.bHigh) pclCommande->bComplete(L"(");
            if (stRange.bLow) b = Comparaison(pszSousBas, stRange.clLow);
            if (stRange.bLow && stRange.bHigh) pclCommande->bComplete(L" OR ");
            if (stRange.bHigh) b = Comparaison(pszSurHaut, stRange.clHigh) && b;
            if (stRange.bLow && stRange.bHigh) pclCommande->bComplete(L")");
            if (!stRange.bLow && !stRange.bHigh) pclCommande->bComplete(L"0=1");
            break;
        case NAOP_SUPEGAL:
            // Everything reading as the value counts as equal to it, so >= starts from the low
            // end; for the same reason <= below runs up to the high end.
            if (stRange.bLow) {
                b = Comparaison(pszDepuisBas, stRange.clLow);
            } else {
                pclCommande->bComplete(pszNom);
                pclCommande->bComplete(L" IS NOT NULL");
            }
            break;
        case NAOP_INF:
            // Nothing reads before the item's first value.
            if (stRange.bLow)
                b = Comparaison(pszSousBas, stRange.clLow);
            else
                pclCommande->bComplete(L"0=1");
            break;
        case NAOP_SUP:
            // Nothing reads after the item's last value.
            if (stRange.bHigh)
                b = Comparaison(pszSurHaut, stRange.clHigh);
            else
                pclCommande->bComplete(L"0=1");
            break;
        // Only <= can arrive here, since _bAtItemPrecision lets through no operators but the six
        // comparisons.
        default:
            if (stRange.bHigh) {
                b = Comparaison(pszJusqueHaut, stRange.clHigh);
            } else {
                pclCommande->bComplete(pszNom);
                pclCommande->bComplete(L" IS NOT NULL");
            }
            break;
    }
    _CloseNullPart(pclCommande, clNomNull, bPartieNull);
    return b;
}

// Opens the parenthesis of "(col>5 OR col IS NULL)" and prepares the name for its second half,
// formatted for a null test because that spelling may differ from the one used in the comparison.
// _CloseNullPart must be given the same name and the same bPartieNull, or the parentheses will not
// match.
void CNAExpression::_OpenNullPart(CNACommand* pclCommande, CTString* pclNomNull, int bPartieNull,
                                  CNAError* pclErreur) {
    if (!bPartieNull) return;
    _FormatItemNameExp(pclCommande, pclNomNull, OPEXP_EST_NULL, pclErreur);
    pclCommande->bComplete(L"(");
}

void CNAExpression::_CloseNullPart(CNACommand* pclCommande, const CTString& clNomNull, int bPartieNull) {
    if (bPartieNull) {
        pclCommande->bComplete(L" OR ");
        pclCommande->bComplete(clNomNull.pszGet());
        pclCommande->bComplete(L" IS NULL)");
    }
    // Recorded in both cases: a comparison without a null part does not select null rows, and the
    // marks have to say so.
    sqlcnx::bSetNullValue(&m_pclNullValues, m_pclColonne, bPartieNull);
}

// Unlike pclNewParameterValue, this copies the value without giving it an item description, and
// passes a null column both to the search and to the command.
int CNAExpression::_bGetSQLFromServerText(const wchar_t* pszNom, CNACommand* pclCommande,
                                          CNARecherche* pclRecherche, int bPartieNull, CNAError* pclErreur) {
    CTString clNomNull;
    _OpenNullPart(pclCommande, &clNomNull, bPartieNull, pclErreur);
    pclCommande->bComplete(pszNom);
    pclCommande->bComplete(s_pszDumpOp(m_eOperateur));
    // The server's own text, as a literal the server reads as the column's type: no item between
    // them to hold it otherwise.
    CNAConvertVariant* pclValeur = sqlval::pclAllocVariant(pclCommande->pclGetConnectionNoRef(), pclErreur);
    if (pclValeur == nullptr) return 0;
    pclValeur->AddRef();
    pclValeur->InitTypeVariantAny(VG_VIDE, 0);
    int b = pclValeur->bCopyVariant(m_pclValeur, pclErreur);
    const uint64_t nPosition = pclCommande->nGetOriginalSQLLength();
    CNAParameter* pclParametre =
        pclRecherche ? pclRecherche->_pclAddParameter(nullptr, pclValeur, nPosition, 0) : nullptr;
    if (pclParametre)
        pclCommande->bAddParameter(pclParametre);
    else
        pclCommande->bAddParameter(pclValeur, Convert_eNAOperator_To_eOPEXPRESSION(m_eOperateur), 0, nullptr,
                                   nullptr, 0, CNAParameter::NAPARAM_IN);
    pclValeur->nRelease();
    _CloseNullPart(pclCommande, clNomNull, bPartieNull);
    return b;
}

// The general writer for a column, an operator and one parameter. It first tries the range of
// values the item may stand for, then converts a copy of the value if the command asks for another
// type, turns it into a pattern for LIKE, and registers the parameter with the search, if there is
// one, and with the command.
int CNAExpression::_bGetSQLFromValueUsingParameter(const wchar_t* pszNom, CNACommand* pclCommande,
                                                   CNARecherche* pclRecherche, int bLike, int bPartieNull,
                                                   CNAError* pclErreur) {
    const eNA_ITEMTYPE eColonne = sqlval::eColumnItemType(m_pclColonne);
    const eNA_ITEMTYPE eConversion = pclCommande->eGetFormatExpressionColonne(
        CNASqlElt::SQLELT_WHERE, eColonne, Convert_eNAOperator_To_eOPEXPRESSION(m_eOperateur), nullptr);
    // Tried before anything is written, because _bGetSQLFromItemRange writes the name and the null
    // part itself. When no range can be worked out, the plain comparison below is used.
    if (!bLike && eConversion == NA_IT_EMPTY && _bAtItemPrecision() &&
        sqlcnx::bItemCoarserThanColumn(pclCommande->pclGetConnectionNoRef(), m_pclColonne)) {
        // The record read holds its value as the item does: a condition on that value stands for every
        // database value that reads as it.
        CAny clValeur;
        STItemValueRange stRange;
        if (m_pclValeur->bGetValue(&clValeur) &&
            sqlcnx::bItemValueRange(pclCommande->pclGetConnectionNoRef(), m_pclColonne, &clValeur, &stRange))
            return _bGetSQLFromItemRange(pszNom, pclCommande, pclRecherche, bPartieNull, stRange, pclErreur);
    }
    CTString clNomNull;
    _OpenNullPart(pclCommande, &clNomNull, bPartieNull, pclErreur);
    pclCommande->bComplete(pszNom);
    int b = 1;
    CNAConvertVariant* pclValeur =
        pclNewParameterValue(pclCommande->pclGetConnectionNoRef(), eConversion, &b, pclErreur);
    if (pclValeur == nullptr) return 0;
    if (bLike) {
        pclCommande->bComplete(m_eOperateur == NAOP_EGAL ? L" LIKE " : L" NOT LIKE ");
        // The value becomes a pattern of the runtime's LIKE.
        std::wstring s;
        const bool bTexte = __bTexte(pclValeur, &s);
        std::wstring sMotif;
        if (bTexte && !s.empty()) {
            CXYString<wchar_t> clEchappe;
            if (!CNACommand::bEscapeLIKEParamAsKQParam(&clEchappe, s.c_str(), 0, pclErreur)) b = 0;
            sMotif.assign(clEchappe.pszGet(), static_cast<size_t>(clEchappe.nGetLongueur()));
            // The wildcard is added after escaping, so it stays a wildcard while those in the
            // value have already been dealt with: 10 is sought as 10%. An empty value gives %
            // alone, which any text matches.
            if (m_dwFlags & FLAG_GENERIQUE) sMotif += L'%';
        } else if (m_dwFlags & FLAG_GENERIQUE) {
            sMotif = L"%";
        }
        if (!sMotif.empty()) {
            CAny cl;
            cl.SetType(VG_DSTRW);
            // The size is given in bytes, hence the multiplication by the width of a character.
            cl->SetValue(sMotif.c_str(), sMotif.size() * sizeof(wchar_t));
            pclValeur->InitTypeVariantAny(VG_DSTRW, 0);
            pclValeur->bSetValue(&cl, pclErreur);
        }
    } else {
        pclCommande->bComplete(s_pszDumpOp(m_eOperateur));
    }
    const uint64_t nPosition = pclCommande->nGetOriginalSQLLength();
    // The column goes with the parameter only if the value still has the column's type. A
    // converted value, or a text sought in a uuid, goes without it, so that the item does not
    // impose its own form again.
    CNAColumn* pclColonne = eConversion != NA_IT_EMPTY || _bTexteAutreType() ? nullptr : m_pclColonne;
    CNAParameter* pclParametre = pclRecherche ? pclRecherche->_pclAddParameter(pclColonne, pclValeur, nPosition,
                                                                                bLike ? CNAParameter::FLAG_LIKE : 0)
                                              : nullptr;
    if (pclParametre)
        pclCommande->bAddParameter(pclParametre);
    else
        pclCommande->bAddParameter(pclValeur, Convert_eNAOperator_To_eOPEXPRESSION(m_eOperateur),
                                   bLike ? CNAParameter::FLAG_LIKE : 0, pclColonne, nullptr, 0, CNAParameter::NAPARAM_IN);
    // Goes after the parameter, as ESCAPE follows the pattern in SQL, and uses the type the value
    // was converted to when there is one.
    if (bLike) pclCommande->vAddEscapeLike(eConversion != NA_IT_EMPTY ? eConversion : eColonne);
    pclValeur->nRelease();
    _CloseNullPart(pclCommande, clNomNull, bPartieNull);
    return b;
}

// Works out both ends and keeps one, so it also fails when the high end cannot be formed.
int CNAExpression::s_bGetBorneRechercheDateMin(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMin) {
    CAny clMax;
    return s_bGetBorneRechercheDateGenerique(eType, pclValeur, pclMin, &clMax);
}

int CNAExpression::s_bGetBorneRechercheDateMax(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMax) {
    CAny clMin;
    return s_bGetBorneRechercheDateGenerique(eType, pclValeur, &clMin, pclMax);
}

// A value that is missing, unreadable or empty gives 0 with no ends set; _bGetSQLFromValueDateTime
// then writes an ordinary comparison.
int CNAExpression::s_bGetBorneRechercheDateGenerique(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMin,
                                                     CAny* pclMax) {
    if (pclValeur == nullptr) return 0;
    CXYString<wchar_t> clTexte;
    if (!VG_bSucces(pclValeur->__nFillString(clTexte, nullptr)) || clTexte.nGetLongueur() == 0) return 0;
    return s_bGetBornesChiffres(eType, clTexte.pszGet(), pclMin, pclMax);
}

// Completes the leading digits of a date or time into the two ends of the period they cover, then
// casts each to the type matching eType. Any eType other than the time and date-time ones is
// handled as a date.
int CNAExpression::s_bGetBornesChiffres(eNA_ITEMTYPE eType, const wchar_t* pszChiffres, CAny* pclMin,
                                        CAny* pclMax, bool* pbMax) {
    CXTime clBas;
    CXTime clHaut;
    clBas.SetTo0();
    clHaut.SetTo0();
    CTString clBasTexte;
    CTString clHautTexte;
    uint16_t nType;
    bool bBas;
    bool bHaut;
    if (eType == NA_IT_HEURE) {
        bBas = clBas.bSetVGTimeMin(pszChiffres, 0) != 0;
        bHaut = clHaut.bSetVGTimeMax(pszChiffres, 0) != 0;
        clBas.GetVGTimeHHMMSSCCm(clBasTexte);
        clHaut.GetVGTimeHHMMSSCCm(clHautTexte);
        nType = VG_TIMEW;
    } else {
        bBas = clBas.bSetVGDateTimeMin(pszChiffres, 0) != 0;
        bHaut = clHaut.bSetVGDateTimeMax(pszChiffres, 0) != 0;
        if (eType == NA_IT_DATETIME) {
            clBas.GetVGTimeAAAAMMJJHHMMSSCCm(clBasTexte);
            clHaut.GetVGTimeAAAAMMJJHHMMSSCCm(clHautTexte);
            nType = VG_DATETIME;
        } else {
            clBas.GetVGDate(clBasTexte);
            clHaut.GetVGDate(clHautTexte);
            nType = VG_DATEW;
        }
    }
    // Without pbMax both ends are required. With it, a missing high end is not a failure: *pbMax
    // tells whether pclMax was filled, and pclMax is left untouched if not.
    if (!bBas || (!bHaut && pbMax == nullptr)) return 0;
    if (pbMax != nullptr) *pbMax = bHaut;
    for (auto [pcl, pclTexte] : {std::pair{pclMin, &clBasTexte}, std::pair{pclMax, &clHautTexte}}) {
        if (pcl == pclMax && !bHaut) continue;
        pcl->SetType(VG_DSTRW);
        (*pcl)->SetValue(pclTexte->pszGet(), wcslen(pclTexte->pszGet()) * sizeof(wchar_t));
        // When the second cast fails, pclMin has already been written, so neither end may be used
        // after a 0.
        if (!VG_bSucces(pcl->__nCastTo(nType, nullptr, 0))) return 0;
    }
    return 1;
}

// Handles = and <> on the beginning of a date or time by writing a range; everything else goes to
// the parameter route.
int CNAExpression::_bGetSQLFromValueDateTime(CNACommand* pclCommande, CNARecherche* pclRecherche,
                                             const wchar_t* pszNom, int bPartieNull, CNAError* pclErreur) {
    const bool bPartiel = (m_eOperateur == NAOP_EGAL || m_eOperateur == NAOP_DIFFERENT) && (m_dwFlags & FLAG_GENERIQUE);
    const eNA_ITEMTYPE eType = sqlval::eColumnItemType(m_pclColonne);
    std::wstring s;
    if (!bPartiel || !__bTexte(m_pclValeur, &s) || s.empty())
        return _bGetSQLFromValueUsingParameter(pszNom, pclCommande, pclRecherche, 0, bPartieNull, pclErreur);
    INAItemDescription* piItem = sqlval::piGetItemNoRef(m_pclColonne);
    // The number of digits in a complete value: 8 for a date, 17 for a date with time, and the
    // item's own size for a time. On a date column 202403 has 6 digits and becomes a range, while
    // 20240315 has 8 and is compared directly.
    const size_t nComplet = eType == NA_IT_HEURE ? static_cast<size_t>(piItem ? piItem->nGetLogicalSize(0) : 9)
                            : eType == NA_IT_DATETIME ? 17
                                                      : 8;
    CAny clValeur;
    m_pclValeur->bGetValue(&clValeur);
    CAny clMin;
    CAny clMax;
    if (s.size() >= nComplet || !s_bGetBorneRechercheDateGenerique(eType, &clValeur, &clMin, &clMax))
        return _bGetSQLFromValueUsingParameter(pszNom, pclCommande, pclRecherche, 0, bPartieNull, pclErreur);
    CNAConnectionDescription* pclConnexion = pclCommande->pclGetConnectionNoRef();
    auto Borne = [&](const CAny& cl) {
        CNAConvertVariant* pcl = sqlval::pclNewValue(pclConnexion, m_pclColonne, &cl, pclErreur);
        if (pcl == nullptr) return false;
        pcl->AddRef();
        const uint64_t n = pclCommande->nGetOriginalSQLLength();
        CNAParameter* pclParametre = pclRecherche ? pclRecherche->_pclAddParameter(nullptr, pcl, n, 0) : nullptr;
        if (pclParametre)
            pclCommande->bAddParameter(pclParametre);
        else
            pclCommande->bAddParameter(pcl, OPEXP_AUCUN, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
        pcl->nRelease();
        return true;
    };
    int b = 1;
    // Equal ends would make col>=x AND col<x, which no row satisfies, so a date-time of this kind
    // is compared with = or <> instead.
    const bool bEgaux = clMin.nGetType() == clMax.nGetType() && memcmp(clMin.pbyGetZone(), clMax.pbyGetZone(), 8) == 0 &&
                        clMin.nGetType() == VG_DATETIME;
    if (bEgaux) {
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(m_eOperateur == NAOP_EGAL ? L"=" : L"<>");
        b = Borne(clMin) && b;
    } else if (m_eOperateur == NAOP_EGAL) {
        // The low end is included and the high end excluded. The branch for <> is the exact
        // complement, in parentheses because it holds an OR.
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(L">=");
        b = Borne(clMin) && b;
        pclCommande->bComplete(L" AND ");
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(L"<");
        b = Borne(clMax) && b;
    } else {
        pclCommande->bComplete(L"(");
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(L"<");
        b = Borne(clMin) && b;
        pclCommande->bComplete(L" OR ");
        pclCommande->bComplete(pszNom);
        pclCommande->bComplete(L">=");
        b = Borne(clMax) && b;
        pclCommande->bComplete(L")");
    }
    // A null column satisfies neither the range nor its complement, so null rows are marked as not
    // selected.
    sqlcnx::bSetNullValue(&m_pclNullValues, m_pclColonne, 0);
    return b;
}

int CNAExpression::_bGetSQLFromSQL(CNACommand* pclCommande, CNARecherche* pclRecherche, CNARecord* pclRecord,
                                   CNAError* pclErreur) {
    if (m_pclInfo == nullptr) return 1;
    // The record is supplied only when the query has none; one already set is kept.
    if (m_pclInfo->pclGetRecordNoRef() == nullptr && pclRecord) m_pclInfo->SetRecord(pclRecord);
    // The count before the filter is added tells GetParameterFromQuery where the new parameters
    // start, so those already in the command are not taken a second time.
    const int n = pclCommande->nGetParameterNbr();
    const int b = pclCommande->bAddFilterExpression(m_pclInfo, pclErreur);
    if (b && pclRecherche) pclRecherche->GetParameterFromQuery(pclCommande, static_cast<unsigned>(n));
    return b;
}

// --- After and before conditions ----------------------------------------------------------------------------

CNAExpression* CNAExpression::pclTransformEqualTo(CNARecord* pclRecord, CNAExpression* pclParent, eNAOperator eOp) {
    // Changes the tree in place so that equalities become "after" or "before" conditions. Each
    // child receives this node as its parent, because a leaf may have to replace itself through
    // Insert. For a lone leaf with no parent, the returned pointer is the only way to reach the
    // node that replaces it.
    if (m_eOperateur == NAOP_OR || m_eOperateur == NAOP_AND || m_eOperateur == NAOP_NOT) {
        if (m_pclGauche) m_pclGauche->pclTransformEqualTo(pclRecord, this, eOp);
        if (m_pclDroite) m_pclDroite->pclTransformEqualTo(pclRecord, this, eOp);
        return this;
    }
    if (m_eOperateur != NAOP_EGAL) return this;
    const eNA_ITEMTYPE eType = sqlval::eColumnItemType(m_pclColonne);
    const bool bTexte = eType == NA_IT_TEXTE || eType == NA_IT_MEMOTEXTE || eType == NA_IT_UNICODE ||
                        eType == NA_IT_MEMOUNICODE || __bDebutDansTexte(m_dwFlags, m_pclColonne, m_pclValeur);
    if (bTexte && (m_dwFlags & FLAG_GENERIQUE) && !__bEstNull(m_pclValeur)) {
        // For "before", col < 'ab' is enough: every text beginning with ab sorts at or after ab
        // itself.
        if (eOp == NAOP_INF) {
            m_eOperateur = NAOP_INF;
            return this;
        }
        // After every value that starts with the beginning: NOT (col LIKE 'x%') AND col > 'x'.
        CNAExpression* pclNon = pclAllocExpression(NAOP_NOT, this, nullptr, m_dwFlags);
        // The > alone would still accept abc when seeking past ab; the NOT removes it and lets b
        // through. This leaf becomes the child of the NOT and keeps its equality, so it is still
        // written as LIKE.
        CNAExpression* pclSup = pclAllocExpression(NAOP_SUP, m_pclColonne, m_pclValeur, m_dwFlags);
        CNAExpression* pclEt = pclAllocExpression(NAOP_AND, pclNon, pclSup, m_dwFlags);
        if (pclParent) pclParent->Insert(this, pclEt);
        return pclEt;
    }
    // On a descending column the rows that come after hold smaller values, so the operator is
    // mirrored.
    m_eOperateur = s_eGetSensTriColonne(pclRecord, m_pclColonne) == 1 ? s_eInvertOperator(eOp) : eOp;
    return this;
}

// Returns 1 when the source query's own ORDER BY sorts this column in descending order, and 0 in
// all other cases, including a column absent from that clause.
int CNAExpression::s_eGetSensTriColonne(CNARecord* pclRecord, CNAColumn* pclColonne) {
    // Only a query whose text the driver corrects has its own ORDER BY under the browse.
    if (pclRecord == nullptr || pclColonne == nullptr || !pclRecord->bSourceIsQuery()) return 0;
    CNADataAccess* pclAcces = pclRecord->pclGetDataAccessNoRef();
    if (pclAcces == nullptr || pclAcces->bRequeteSansCorrection()) return 0;
    CSQLParserInfo* pclInfo = pclRecord->pclGetSourceQueryNoRef();
    IInfoOrderBy* piOrdre = pclInfo ? pclInfo->piGetRubriqueClauseOrder(pclColonne) : nullptr;
    return piOrdre && piOrdre->eGetSensTri() == SENSTRI_DESCENDANT ? 1 : 0;
}

int CNAExpression::bColumnValuesNullSelected(const CNAColumn* pclColonne) {
    // The marks left by bGetSQL describe the text really written, so they win over the guess made
    // below from the operator.
    if (m_pclNullValues) return sqlcnx::bNullSelected(m_pclNullValues, const_cast<CNAColumn*>(pclColonne));
    // An inner node or another column gives no basis for a guess, so the answer is 1: nulls may be
    // selected.
    if (m_pclColonne != pclColonne || m_pclGauche || m_pclDroite) return 1;
    const bool v = sqlval::bColumnNullOrEquivalent(m_pclColonne, m_pclValeur) != 0;
    // No connection is at hand to ask, so nulls are taken as sorting last: col > 5 then counts as
    // selecting null rows and col < 5 does not, as in _bGetSQLFromValue.
    const bool bNullAvant = false;
    switch (m_eOperateur) {
        case NAOP_EGAL:
            return v;
        case NAOP_DIFFERENT:
            return !v;
        case NAOP_SUP:
            return bNullAvant ? v : !v;
        case NAOP_INF:
            return bNullAvant ? !v : v;
        default:
            return 1;
    }
}
