/*
 * Keeps the parameters of an SQL command and writes them into its text as literals. A parameter
 * ties a reference-counted variant to the column or item that types it and to a position in the
 * original SQL. A value to add goes through _bAddParameterValue, which tries to remake a spare
 * parameter before it allocates a new one. When the text is formatted, a file value is loaded, the
 * base and host types are settled, host variables of plain values are refreshed, and the literal
 * is appended. LIKE patterns take a separate path that escapes them and may add an ESCAPE clause.
 * Methods that can fail return 0, and those given a CNAError pass it down to the calls that fill
 * it.
 */
#include "sql/na_parameter.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/sql_parser_info.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/quote_escape.h"
#include "interfaces/INAItemDescription.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "values/any.h"

namespace {

// The pointer test comes first, so two missing values are equal and a variant shared by both sides
// is never compared by content. Past it, a single null means different.
bool __bValeursEgales(CNAConvertVariant* pclA, CNAConvertVariant* pclB) {
    if (pclA == pclB) return true;
    if (pclA == nullptr || pclB == nullptr) return false;
    return pclA->bEqualsNAVariant(pclB) != 0;
}

// A missing name equals only another missing name, not an empty one. The comparison is exact, so
// case counts.
bool __bNomsEgaux(const wchar_t* pszA, const wchar_t* pszB) {
    if (pszA == nullptr || pszB == nullptr) return pszA == pszB;
    return wcscmp(pszA, pszB) == 0;
}

}  // namespace

// --- CNAParameter -----------------------------------------------------------------------------------

CNAParameter::CNAParameter(CNAConvertVariant* pclValeur, uint64_t nPosition, uint32_t dwFlags, const wchar_t* pszNom)
    : m_pclValeur(pclValeur), m_nPosition(nPosition), m_dwFlags(dwFlags), m_clNom(pszNom) {
    // The variant is shared, not copied: the parameter holds a reference to the very object it was
    // given, and a later bSetValue on it is seen by every other holder.
    sqlval::AddRef(m_pclValeur);
}

// The parameter owns one reference to each of its value, column and item. The item is counted
// through the External pair and the other two through AddRef and Release; the pairs must not be
// mixed.
CNAParameter::~CNAParameter() {
    sqlval::Release(m_pclValeur);
    sqlval::Release(m_pclColonne);
    sqlval::ExternalRelease(m_piItem);
}

CNAParameter* CNAParameter::pclGetClone() {
    CNAParameter* pcl = sqlval::pclAllocParameter(m_pclColonne, m_pclValeur, m_nPosition, m_dwFlags, m_clNom.pszGet());
    if (pcl == nullptr) return nullptr;
    // Set after the allocation because the item may have been given by SetItem alone, in which
    // case the column passed above does not bring it.
    pcl->SetItem(m_piItem);
    pcl->m_cEscape = m_cEscape;
    return pcl;
}

// Brings a remade spare back to a blank state while keeping its variant, which already holds the
// new value. Clearing the column also clears the item, since SetColum sets both. Operator, escape
// and direction are reset too, so the caller must set its own after this call and not before.
void CNAParameter::ResetAsNew(uint64_t nPosition, uint32_t dwFlags, const wchar_t* pszNom) {
    SetColum(nullptr);
    m_nPosition = nPosition;
    m_dwFlags = dwFlags;
    m_clNom.Set(pszNom);
    m_cEscape = 0;
    m_eOperateur = OPEXP_AUCUN;
    m_nReserve = 0;
    m_eDirection = NAPARAM_IN;
}

// The new column is referenced before the old one is released, so passing the column already held
// cannot destroy it in between. The item is replaced in the same call: an item chosen by hand has
// to be set after the column, or it is lost.
void CNAParameter::SetColum(CNAColumn* pclColonne) {
    sqlval::AddRef(pclColonne);
    sqlval::Release(m_pclColonne);
    m_pclColonne = pclColonne;
    SetItem(pclColonne ? sqlval::piGetItemNoRef(pclColonne) : nullptr);
}

void CNAParameter::SetItem(INAItemDescription* piItem) {
    // Same order as in SetColum: reference first, release after, so that setting the current item
    // again is harmless to its count.
    sqlval::ExternalAddRef(piItem);
    sqlval::ExternalRelease(m_piItem);
    m_piItem = piItem;
}

int CNAParameter::bLoadFile(CNAError* pclErreur) {
    // Text mode needs both file flags together. With FLAG_FICHIER alone, bBinaire is 1 and the
    // content is loaded as binary.
    const int bBinaire = (m_dwFlags & (FLAG_FICHIER | FLAG_FICHIER_TEXTE)) == (FLAG_FICHIER | FLAG_FICHIER_TEXTE) ? 0 : 1;
    // The value holds the file's path; a value that cannot be read as a text names no file, and
    // the load reports it as a file that cannot be opened.
    CXYString<wchar_t> clChemin;
    CAny clValeur;
    if (m_pclValeur && sqlval::bGetValue(m_pclValeur, &clValeur, nullptr) && !clValeur.bEstNull())
        clValeur.__nFillString(clChemin, nullptr);
    // The path is copied out before the load, because the variant it was read from is the one that
    // receives the file's content.
    const std::wstring sChemin(clChemin.pszGet(), static_cast<size_t>(clChemin.nGetLongueur()));
    int b;
    if (m_pclValeur) {
        b = m_pclValeur->bLoadFile(sChemin.c_str(), pclErreur, bBinaire);
    } else {
        CAny clVide;
        b = CNAVariant::gbLoadFile(&clVide, sChemin.c_str(), pclErreur, bBinaire);
    }
    // Loaded once: the value is now the file's content, never to be read as a path again.
    if (b) m_dwFlags &= ~FLAG_FICHIER;
    return b;
}

// Writes into the variant already held, so its other holders see the new value; ReplaceValue
// changes the variant itself instead. With no variant or no value the result is 0 and pclErreur is
// left untouched.
int CNAParameter::bSetValue(CAny* pclValeur, CNAError* pclErreur) {
    if (m_pclValeur == nullptr || pclValeur == nullptr) return 0;
    return m_pclValeur->bSetValue(pclValeur, pclErreur);
}

// The new variant is referenced before the old one goes, so replacing a variant by itself is fine.
// Column, item and flags stay as they are.
void CNAParameter::ReplaceValue(CNAConvertVariant* pclValeur) {
    sqlval::AddRef(pclValeur);
    sqlval::Release(m_pclValeur);
    m_pclValeur = pclValeur;
}

// The column decides when there is one, and the value's own types are used only without it. Both
// outputs are set to NA_IT_EMPTY first, so a caller may ignore the result and still read them.
// From a value, one known type is enough for a result of 1.
int CNAParameter::bGetVGTypeInfo(eNA_ITEMTYPE* peTypeBase, eNA_ITEMTYPE* peTypeHote) {
    *peTypeBase = NA_IT_EMPTY;
    *peTypeHote = NA_IT_EMPTY;
    if (m_pclColonne) return sqlval::bGetColumnTypes(m_pclColonne, peTypeBase, peTypeHote);
    if (m_pclValeur == nullptr) return 0;
    *peTypeBase = m_pclValeur->eNAGetItemTypeDatabase();
    *peTypeHote = m_pclValeur->eNAGetItemType();
    return *peTypeBase != NA_IT_EMPTY || *peTypeHote != NA_IT_EMPTY ? 1 : 0;
}

// Describes the parameter by the database item behind it. A memo has no fixed size and gives -1.
// Precision counts all digits: an item with 8 integer and 2 decimal digits gives precision 10 and
// scale 2.
int CNAParameter::bGetDBType(eNA_ITEMTYPE* peType, int* pnTypeNatif, int* pnTaille, int* pnPrecision,
                             int* pnEchelle) {
    *peType = NA_IT_EMPTY;
    *pnTypeNatif = 0;
    *pnTaille = 0;
    *pnPrecision = 0;
    *pnEchelle = 0;
    // The value's database item, else the item the column was imported from.
    INAItemDescription* pi = m_pclValeur ? m_pclValeur->piGetDatabaseItem() : nullptr;
    if (pi == nullptr) pi = sqlval::piColumnImportedItem(m_pclColonne);
    if (pi == nullptr) return 0;
    *peType = pi->eNAGetItemType();
    *pnTaille = pi->bMemo() ? -1 : pi->nGetLogicalSize(0);
    *pnPrecision = pi->nGetIntegerPart() + pi->nGetDecimalPart();
    *pnEchelle = pi->nGetDecimalPart();
    *pnTypeNatif = sqlval::eItemDBType(pi, sqlval::pclValueConnection(m_pclValeur));
    // Success depends on the native type alone. When it is 0, the type, size, precision and scale
    // above are already filled in, although the call returns 0.
    return *pnTypeNatif != 0 ? 1 : 0;
}

// Like bIsText and bIsTextUnicode, looks only at the item and not at the value: a parameter typed
// by nothing but its variant answers 0.
int CNAParameter::bIsDate() {
    if (m_piItem == nullptr) return 0;
    const eNA_ITEMTYPE e = m_piItem->eNAGetItemType();
    return e == NA_IT_DATE6 || e == NA_IT_HEURE || e == NA_IT_DATE8 || e == NA_IT_DATETIME ? 1 : 0;
}

int CNAParameter::bIsText() {
    if (m_piItem == nullptr) return 0;
    const eNA_ITEMTYPE e = m_piItem->eNAGetItemType();
    return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE ? 1 : 0;
}

int CNAParameter::bIsTextUnicode() {
    if (m_piItem == nullptr) return 0;
    const eNA_ITEMTYPE e = m_piItem->eNAGetItemType();
    return e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE ? 1 : 0;
}

int CNAParameter::bCaseInSensitiveLIKE() {
    // The column's setting outranks the item's, and the item is asked only when there is no
    // column. With neither, the comparison counts as case-sensitive.
    if (m_pclColonne) return sqlval::bColumnIgnoreCase(m_pclColonne, -1) ? 1 : 0;
    if (m_piItem) return m_piItem->bGetIgnoreCase(-1) ? 1 : 0;
    return 0;
}

// The direction comes from the set of values supplied by the caller, looked up by the parameter's
// name, and not from m_eDirection. The answers 2 and 3 count as output.
int CNAParameter::bIsParamOUT(INAQueryParametersValue* piValeurs) {
    if (piValeurs == nullptr) return 0;
    const int32_t n = piValeurs->nGetDirection(m_clNom.pszGet());
    return n == 2 || n == 3 ? 1 : 0;
}

int CNAParameter::bEqualsParameter(CNAParameter* pclAutre) {
    if (pclAutre == this) return 1;
    if (pclAutre == nullptr) return 0;
    // Values compare by content, while columns and items compare by name, so two parameters built
    // separately over the same column can be equal without sharing an object.
    return m_nPosition == pclAutre->m_nPosition && m_dwFlags == pclAutre->m_dwFlags &&
                   __bValeursEgales(m_pclValeur, pclAutre->m_pclValeur) &&
                   __bNomsEgaux(sqlval::pszGetColumnName(m_pclColonne), sqlval::pszGetColumnName(pclAutre->m_pclColonne)) &&
                   __bNomsEgaux(m_piItem ? m_piItem->pszGetName() : nullptr,
                                pclAutre->m_piItem ? pclAutre->m_piItem->pszGetName() : nullptr) &&
                   m_cEscape == pclAutre->m_cEscape &&
                   m_nReserve == pclAutre->m_nReserve && m_eDirection == pclAutre->m_eDirection
               ? 1
               : 0;
}

// The direction is a set of bits, and each one present is named in a fixed order. A parameter with
// the input and output bits gives "(IN|OUT)", and one with no bit gives "()".
void CNAParameter::TypeParam2String(CXYStringConcat<wchar_t>* pclOut) {
    pclOut->Add(L"(");
    bool bPremier = true;
    auto Ajoute = [&](const wchar_t* psz) {
        if (!bPremier) pclOut->Add(L"|");
        pclOut->Add(psz);
        bPremier = false;
    };
    if (m_eDirection & NAPARAM_IN) Ajoute(L"IN");
    if (m_eDirection & NAPARAM_OUT) Ajoute(L"OUT");
    if (m_eDirection & NAPARAM_RETURN) Ajoute(L"RETURN");
    pclOut->Add(L")");
}

// --- Parameters of a command ------------------------------------------------------------------------

CNAParameter* CNACommand::_pclAllocParameter(CNAConvertVariant* pclValeur, uint64_t nPosition, uint32_t dwFlags,
                                             const wchar_t* pszNom) {
    return sqlval::pclAllocParameter(nullptr, pclValeur, nPosition, dwFlags, pszNom);
}

int CNACommand::bAddParameter(CNAConvertVariant* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                              CNAColumn* pclColonne, const wchar_t* pszNom, wchar_t cEscape,
                              CNAParameter::eNAPARAMETERINOUT eDirection) {
    // The position is the length of the original SQL at the time of the call. The parameter must
    // therefore be added when the text has reached its place: after 20 characters of text, it is
    // recorded at position 20.
    CNAParameter* pcl = _pclAllocParameter(pclValeur, nGetOriginalSQLLength(), dwFlags, pszNom);
    if (pcl == nullptr) return 0;
    pcl->SetOperator(eOperateur);
    pcl->SetEscape(cEscape);
    pcl->SetDirection(eDirection);
    if (pclColonne) pcl->SetColum(pclColonne);
    return bAddParameter(pcl);
}

void CNACommand::SetSpareParameters(std::vector<CNAParameter*>* ptabSpares) {
    // Spares before m_nRechangePris were already handed out or released by _pclTakeSpare, so only
    // the rest still carry a reference to give back. Starting from 0 would release the others
    // twice.
    for (size_t i = m_nRechangePris; i < m_tabRechange.size(); ++i) m_tabRechange[i]->nRelease();
    m_tabRechange.clear();
    m_nRechangePris = 0;
    // The references move with the swap: the caller's vector ends up empty and must not release
    // them. A null argument just drops the remaining spares.
    if (ptabSpares != nullptr) m_tabRechange.swap(*ptabSpares);
}

// Appends to ptabOut without clearing it and takes one reference per parameter, which the receiver
// must release or hand to SetSpareParameters. While the command still holds the same parameters,
// the extra reference keeps _bRemakeable from accepting them.
void CNACommand::KeepParameters(std::vector<CNAParameter*>* ptabOut) const {
    const int n = m_tabParametres.nGetNbElement();
    ptabOut->reserve(ptabOut->size() + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CNAParameter* pcl = m_tabParametres[i];
        if (pcl == nullptr) continue;
        pcl->AddRef();
        ptabOut->push_back(pcl);
    }
}

bool CNACommand::_bRemakeable(CNAParameter* pcl) const {
    CNAConvertVariant* pclVariant = pcl->pclGetValueNoRef();
    // Only what nobody else holds any more, over the same connection, is made again.
    return pcl->nGetRefCount() == 1 && !pcl->bIsStatic() && pclVariant != nullptr &&
           pclVariant->nGetRefCount() == 1 && !pclVariant->bIsStatic() &&
           pclVariant->pclGetCnx() == m_pclConnexion && CNADriver::s_pclDriver != nullptr;
}

int CNACommand::_bRemake(CNAParameter* pcl, CNAColumn* pclColonne, const CAny* pclValeur, CAny* pclCedee,
                         CNAError* pclErreur) {
    // Already typed by the same column for a value of the same type (each added row), only the
    // value changes; else the variant as a new one takes the value, as sqlval::pclNewValue does.
    return sqlval::bRemakeValue(pclColonne, pcl->pclGetValueNoRef(), pclValeur, pclCedee, pclErreur);
}

// Returns the first spare that can be remade with the new value, along with the list's reference,
// which the caller must release. A null result means either that the list ran out or that the
// value was refused, and *pbFailed tells the two apart.
CNAParameter* CNACommand::_pclTakeSpare(CNAColumn* pclColonne, const CAny* pclValeur, CAny* pclCedee,
                                        bool* pbFailed, CNAError* pclErreur) {
    while (m_nRechangePris < m_tabRechange.size()) {
        // The index moves on before the tests, so a spare is looked at once whatever comes of it.
        // With three spares of which the first is still shared, the first is released, the second
        // is returned and the third waits for the next value.
        CNAParameter* pcl = m_tabRechange[m_nRechangePris++];
        if (!_bRemakeable(pcl)) {
            pcl->nRelease();
            continue;
        }
        if (!_bRemake(pcl, pclColonne, pclValeur, pclCedee, pclErreur)) {
            pcl->nRelease();
            *pbFailed = true;
            return nullptr;
        }
        return pcl;
    }
    return nullptr;
}

bool CNACommand::bParameterRemakeable(int n) const {
    CNAParameter* pcl = pclGetParameterNoRef(n);
    return pcl != nullptr && _bRemakeable(pcl);
}

// Remakes a parameter in its place in the command, without touching its position, flags or
// operator. The value is passed twice, to be read and to be given up, so the caller should not
// count on its content afterwards.
int CNACommand::bRemakeParameter(int n, CNAColumn* pclColonne, CAny* pclValeur, CNAError* pclErreur) {
    CNAParameter* pcl = pclGetParameterNoRef(n);
    if (pcl == nullptr || !_bRemakeable(pcl)) return 0;
    return _bRemake(pcl, pclColonne, pclValeur, pclValeur, pclErreur);
}

// With bRemakeableKnown set, the check is skipped: the caller vouches that bParameterRemakeable
// said yes for this index and that nobody has taken a reference since. The result belongs to the
// parameter's variant and is not to be freed.
const CAny* CNACommand::pclRereadParameter(int n, CNAColumn* pclColonne, bool bRemakeableKnown) {
    CNAParameter* pcl = pclGetParameterNoRef(n);
    if (pcl == nullptr || (!bRemakeableKnown && !_bRemakeable(pcl))) return nullptr;
    return sqlval::pclRereadValue(pclColonne, pcl->pclGetValueNoRef());
}

int CNACommand::bAddParameter(const CAny* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                              CNAColumn* pclColonne, wchar_t cEscape, CNAParameter::eNAPARAMETERINOUT eDirection,
                              CNAError* pclErreur) {
    // A null pclCedee marks a value the caller keeps, so its content may be read but not taken
    // over.
    return _bAddParameterValue(pclValeur, nullptr, eOperateur, dwFlags, pclColonne, cEscape, eDirection,
                               pclErreur);
}

int CNACommand::bAddParameterGivenUp(CAny* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                                     CNAColumn* pclColonne, wchar_t cEscape,
                                     CNAParameter::eNAPARAMETERINOUT eDirection, CNAError* pclErreur) {
    // The same object goes in as the value to read and as the value to give up, which lets a
    // remade variant take its content instead of copying it.
    return _bAddParameterValue(pclValeur, pclValeur, eOperateur, dwFlags, pclColonne, cEscape, eDirection,
                               pclErreur);
}

int CNACommand::_bAddParameterValue(const CAny* pclValeur, CAny* pclCedee, eOPEXPRESSION eOperateur,
                                    unsigned dwFlags, CNAColumn* pclColonne, wchar_t cEscape,
                                    CNAParameter::eNAPARAMETERINOUT eDirection, CNAError* pclErreur) {
    if (m_nRechangePris < m_tabRechange.size()) {
        // Counted by the spare list until the command takes it.
        bool bFailed = false;
        CNAParameter* pcl = _pclTakeSpare(pclColonne, pclValeur, pclCedee, &bFailed, pclErreur);
        // The value cannot be taken: a new variant would refuse it the same way.
        if (bFailed) return 0;
        if (pcl != nullptr) {
            // The reset has to come before the setters, since it clears the operator, escape,
            // direction and column that they fill in.
            pcl->ResetAsNew(nGetOriginalSQLLength(), dwFlags, nullptr);
            pcl->SetOperator(eOperateur);
            pcl->SetEscape(cEscape);
            pcl->SetDirection(eDirection);
            if (pclColonne) pcl->SetColum(pclColonne);
            const int b = bAddParameter(pcl);
            // Gives up the reference that came with the spare. Without this the parameter would
            // never again have a single holder, and could not be remade later.
            pcl->nRelease();
            return b;
        }
    }
    // Reached with an empty spare list or when no spare was fit. In both cases no remake was
    // attempted, so even a value meant to be given up is still whole for the new variant.
    CNAConvertVariant* pclVariant = _vpclGetNewVariant(pclColonne, pclValeur, pclErreur);
    if (pclVariant == nullptr) return 0;
    // Held for the call: the parameter takes its own reference.
    pclVariant->AddRef();
    const int b = bAddParameter(pclVariant, eOperateur, dwFlags, pclColonne, nullptr, cEscape, eDirection);
    pclVariant->nRelease();
    return b;
}

int CNACommand::bAddParameterReturn(CNAConvertVariant* pclValeur) {
    return bAddParameter(pclValeur, OPEXP_AUCUN, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_RETURN);
}

CNAConvertVariant* CNACommand::_vpclGetNewVariant(CNAColumn* pclColonne, const CAny* pclValeur, CNAError* pclErreur) {
    return sqlval::pclNewValue(m_pclConnexion, pclColonne, pclValeur, pclErreur);
}

CNAConvertVariant* CNACommand::_vpclAllocVariant(CNAError* pclErreur) {
    return sqlval::pclAllocVariant(m_pclConnexion, pclErreur);
}

// Parameters that are not host variables are passed over even if they carry the name. When the
// name occurs several times the first one is returned, without a reference for the caller.
CNAParameter* CNACommand::pclGetParameterByNameNoRef(const wchar_t* pszNom) const {
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i) {
        CNAParameter* pcl = m_tabParametres[i];
        if (pcl->bIsHostVariable() && STR_nCompareW(pcl->pszGetName(), pszNom, 3) == 0) return pcl;
    }
    return nullptr;
}

// The match is on the position in the SQL and not on the pointer, so a clone finds its original.
// The result indexes the whole parameter table: with a plain value at index 0 and the host
// variable at index 1, the answer is 1. No match gives -1.
int CNACommand::nGetUserParamIndice(CNAParameter* pclParametre) const {
    if (pclParametre == nullptr) return -1;
    for (int i = 0; i < m_tabParametres.nGetNbElement(); ++i) {
        CNAParameter* pcl = m_tabParametres[i];
        if (pcl->bIsHostVariable() && pcl->nGetPosition() == pclParametre->nGetPosition()) return i;
    }
    return -1;
}

// Having no parameters, no parser info or no bound values is a success, since there is nothing to
// refresh. The loop stops at the first failure, which leaves later parameters with their former
// values. The interface is released on both outcomes.
int CNACommand::bUpdateParametersValues(CNAError* pclErreur) {
    if (m_tabParametres.nGetNbElement() == 0 || m_pclParserInfo == nullptr) return 1;
    INAQueryParametersValue* piValeurs = m_pclParserInfo->piGetUserBindVariable();
    if (piValeurs == nullptr) return 1;
    int bOk = 1;
    for (int i = 0; i < m_tabParametres.nGetNbElement() && bOk; ++i) {
        CNAParameter* pcl = m_tabParametres[i];
        if (pcl->bIsHostVariable()) bOk = _bUpdateParameterValue(piValeurs, pcl, pclErreur);
    }
    piValeurs->Release();
    return bOk;
}

int CNACommand::_bUpdateParameterValue(INAQueryParametersValue* piValeurs, CNAParameter* pclParametre,
                                       CNAError* pclErreur) {
    // Cursors carry no value to refresh. A host that has no value for the name, or one without a
    // type, also counts as success, and the parameter then keeps what it had.
    if (pclParametre->bIsCursor() || piValeurs == nullptr) return 1;
    CNAConvertVariant* pclVariant = pclParametre->pclGetValueNoRef();
    if (pclVariant == nullptr) return 1;
    uint16_t wType = 0;
    unsigned char abyZone[VG_TAILLE_ZONE] = {};
    if (!piValeurs->bGetValeur(pclParametre->pszGetName(), &wType, abyZone) || (wType & VG_MASQUE_TYPE) == 0)
        return 1;
    CAny clValeur;
    clValeur.SetType(wType & VG_MASQUE_TYPE);
    clValeur.SetDepuisZoneVM(wType & VG_MASQUE_TYPE, abyZone);
    const uint16_t nHote = clValeur.nGetType();
    const uint16_t nParametre = pclVariant->wGetVGType();
    auto bTexteA = [](uint16_t n) { return (n >= 17 && n <= 19) || (n >= 21 && n <= 23) || n == 134; };
    auto bTexteW = [](uint16_t n) { return n == 16 || n == 20 || n == 81 || n == 110; };
    // The variant is retyped only when the families differ. A host value of type 19 for a variant
    // of type 17 keeps 17, both being in bTexteA; a host value of type 16 is in bTexteW, so the
    // variant becomes 16 before it takes the value.
    if (nHote != nParametre && !(bTexteA(nHote) && bTexteA(nParametre)) && !(bTexteW(nHote) && bTexteW(nParametre)))
        pclVariant->InitTypeVariantAny(nHote, 0);
    return pclVariant->bSetValue(&clValeur, pclErreur);
}

// Fetches the bound values for a single parameter, as formatting does; bUpdateParametersValues
// fetches them once for the whole table. The interface obtained here is released here.
int CNACommand::_bUpdateParameterValue(CNAParameter* pclParametre, CNAError* pclErreur) {
    if (m_pclParserInfo == nullptr) return 1;
    INAQueryParametersValue* piValeurs = m_pclParserInfo->piGetUserBindVariable();
    if (piValeurs == nullptr) return 1;
    const int b = _bUpdateParameterValue(piValeurs, pclParametre, pclErreur);
    piValeurs->Release();
    return b;
}

// Groups the runtime's value types into classes of one bit each, so that a conversion mode can be
// a mask of several classes. Types without a class, and those outside 1 to 155, give 0.
int CNACommand::VGType2eParamType(int nTypeHote) {
    if (nTypeHote < 1 || nTypeHote > 155) return 0;
    switch (nTypeHote) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 14:
            return 0x1;
        case 11:
        case 12:
            return 0x2;
        case 16:
        case 17:
        case 18:
        case 19:
        case 81:
        case 110:
            return 0x4;
        case 24:
        case 25:
        case 26:
        case 27:
        case 128:
        case 129:
            return 0x8;
        case 28:
        case 29:
        case 154:
        case 155:
            return 0x10;
        case 1:
            return 0x20;
        case 10:
        case 13:
            return 0x40;
        default:
            return 0;
    }
}

// Whether a value goes into the text as a literal for the classes of values conv asks so: a value
// outside the known host types always does; an empty text does too, since no bind can carry it as
// the runtime means it.
int CNACommand::_bNeedParameterConversionToString(CNAConvertVariant* pclValeur, ePARAMTYPECONV eConv) {
    if (eConv == PARAMTYPECONV_EXECUTION) return 0;
    // A missing value counts as type 0, which the range test turns into a literal. That test also
    // guarantees that pclValeur is not null further down.
    const int nType = pclValeur ? pclValeur->wGetVGType() : 0;
    if (nType < 1 || nType > 155) return 1;
    const int nClasse = VGType2eParamType(nType);
    // A type in range but without a class, such as 20, has class 0, and this test holds for it
    // whatever the mask: it goes into the text. Type 8 has class 0x1 and goes there only if the
    // mask contains that bit.
    if ((nClasse & eConv) == nClasse) return 1;
    if (nClasse == PARAMTYPECONV_TEXTE) return pclValeur->nGetUtilDataSize() == 0 ? 1 : 0;
    return 0;
}

int CNACommand::_bNeedParameterConversionToString(CNAParameter* pclParametre, ePARAMTYPECONV eConv) {
    return _bNeedParameterConversionToString(pclParametre ? pclParametre->pclGetValueNoRef() : nullptr, eConv);
}

// --- Writing parameters -----------------------------------------------------------------------------

namespace {

// A value's own refusal knows no item: the column it was given for is named.
void __NommeColonne(const CNAParameter* pclParametre, CNAError* pclErreur) {
    const CNAColumn* pclColonne = pclParametre != nullptr ? pclParametre->pclGetColumnNoRef() : nullptr;
    // An item already named in the error is kept, since it was set closer to the failure than this
    // call.
    if (pclErreur != nullptr && pclColonne != nullptr && pclErreur->pszGetItemName() == nullptr)
        pclErreur->SetInfoNames(pclColonne->pszGetTableName(), pclColonne->pszGetName());
}

// Whether the connection's code page holds the text of a wide value (a Unicode item's); else the
// refusal, naming the column. Written, a character it lacks would reach the server as another one.
int __bTexteTenu(const CNAConnectionDescription* pclConnexion, const CAny& clValeur,
                 const CNAParameter* pclParametre, CNAError* pclErreur) {
    if (pclConnexion == nullptr || pclConnexion->bHoldsEveryText()) return 1;
    const uint16_t nType = clValeur.nGetType();
    if (clValeur.bEstNull() ||
        (nType != VG_PSTRW && nType != VG_DSTRW && nType != VG_CARW && nType != VG_TEXTEW_20))
        return 1;
    const wchar_t* psz = nullptr;
    CAny clCopie;
    // The text is read in place when the value can give it. Otherwise a copy is cast, because the
    // value belongs to the caller and must keep its type. A copy that cannot be cast passes this
    // test and is left to the conversion that follows.
    if (clValeur->nGetPCWSTR(&psz) != VG_OK) {
        clCopie = clValeur;
        if (!VG_bSucces(clCopie.__nCastToString(&psz, nullptr))) return 1;
    }
    if (pclConnexion->bTextHeld(pclErreur, psz, SIZE_MAX, nType)) return 1;
    // bTextHeld has filled in the error by now, and the column is added to it afterwards.
    __NommeColonne(pclParametre, pclErreur);
    return 0;
}

}  // namespace

int CNACommand::_bAddParameterFormated(CNAParameter* pclParametre, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                       CNAError* pclErreur) {
    // Read before the load, because bLoadFile clears FLAG_FICHIER on the parameter when it
    // succeeds. The test of the host type below relies on this copy to know that the value came
    // from a file.
    const uint32_t dwFlags = pclParametre->dwGetFlags();
    // A file that cannot be loaded fails the text: written on, the path itself would go to the
    // server as the value.
    if ((dwFlags & CNAParameter::FLAG_FICHIER) && !pclParametre->bLoadFile(pclErreur)) return 0;
    eNA_ITEMTYPE eTypeBase;
    eNA_ITEMTYPE eTypeHote;
    // The result can be ignored: both types are set to NA_IT_EMPTY when nothing is known, and the
    // code below handles that case.
    pclParametre->bGetVGTypeInfo(&eTypeBase, &eTypeHote);
    if ((dwFlags & CNAParameter::FLAG_FICHIER) && eTypeHote == NA_IT_EMPTY)
        eTypeHote = (dwFlags & CNAParameter::FLAG_FICHIER_TEXTE) ? NA_IT_MEMOTEXTE : NA_IT_MEMOBINAIRE;
    if (dwFlags & CNAParameter::FLAG_LIKE)
        return _bAddParameterFormatedLike(pclParametre, eTypeBase, eTypeHote, eConv, pnPosition, pclErreur);
    return _bAddParameterFormated(pclParametre, eTypeBase, eTypeHote, eConv, pnPosition, pclErreur);
}

int CNACommand::_bAddParameterFormated(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase, eNA_ITEMTYPE eTypeHote,
                                       ePARAMTYPECONV, uint64_t*, CNAError* pclErreur) {
    int bOk = 1;
    // The refresh comes before the value is read, so the literal shows what the host variable
    // holds now and not when the parameter was added.
    if (pclParametre->bIsHostVariable()) bOk = _bUpdateParameterValue(pclParametre, pclErreur);
    CNAConvertVariant* pclVariant = pclParametre->pclGetValueNoRef();
    if (!bOk || pclVariant == nullptr) return 0;
    // A variant holding the runtime's value is read where it is; one over a buffer gives a copy,
    // the only case that makes a value.
    std::optional<CAny> clCopie;
    const CAny* pclValeur;
    if (pclVariant->eGetVarType() == NA_VARTYPE_VALUE || pclVariant->eGetVarType() == NA_VARTYPE_UNREAD) {
        pclValeur = pclVariant->pclGetValue();
    } else {
        pclValeur = &clCopie.emplace();
        if (!sqlval::bGetValue(pclVariant, &*clCopie, pclErreur)) return 0;
    }
    if (eTypeHote == NA_IT_EMPTY) eTypeHote = pclVariant->eNAGetItemTypeValue();
    const int nSortie = _nGetCodePageSortie();
    // The literal builder is kept from one parameter to the next and rebuilt only when the output
    // code page changes. When it is reused it must be emptied, or the previous literal would stand
    // in front of this one.
    if (m_pclLitteral == nullptr || m_nLitteralSortie != nSortie) {
        m_pclLitteral = std::make_unique<CTStringConcatAW>(CTStringConcatAW::CODEPAGE_UNICODE, nSortie);
        m_pclLitteral->m_clA.m_nPas = m_pclLitteral->m_clW.m_nPas = knPasTexte;
        m_nLitteralSortie = nSortie;
    } else {
        m_pclLitteral->Vide();
    }
    // Both checks come before anything is appended to m_clFormate, so a refused value adds no
    // partial literal to the command's text.
    if (!__bTexteTenu(m_pclConnexion, *pclValeur, pclParametre, pclErreur)) return 0;
    if (!_bConvertValueToString(m_pclLitteral.get(), pclValeur, eTypeBase, eTypeHote, pclErreur)) return 0;
    // The literal builder is wide: its wide text is the literal, appended as it stands.
    const CXYStringConcat<wchar_t>& clLitteral = m_pclLitteral->m_clW;
    m_clFormate.Add(clLitteral.m_pData, static_cast<long>(clLitteral.m_nLongueur));
    return 1;
}

int CNACommand::_bAddParameterFormatedLike(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase,
                                           eNA_ITEMTYPE eTypeHote, ePARAMTYPECONV, uint64_t* pnPosition,
                                           CNAError* pclErreur) {
    CNAConvertVariant* pclVariant = pclParametre->pclGetValueNoRef();
    CAny clValeur;
    if (!sqlval::bGetValue(pclVariant, &clValeur, pclErreur)) return 0;
    // The same character serves here to escape the pattern and later, in vAddEscapeLikeIfNeeded,
    // to announce it. If the two differed, the server would misread the wildcards.
    const wchar_t e = _cEscapeLike(pclParametre);
    const uint16_t nType = clValeur.nGetType();
    eNA_ITEMTYPE eDefaut;
    if (nType == VG_PSTRW || nType == VG_CARW || nType == VG_DSTRW || nType == VG_TEXTEW_20) {
        eDefaut = NA_IT_UNICODE;
        const wchar_t* psz = nullptr;
        clValeur.__nCastToString(&psz, nullptr);
        // An empty or null pattern has nothing to escape and keeps its value as it is.
        if (psz != nullptr && *psz != 0) {
            if (m_pclConnexion != nullptr && !m_pclConnexion->bTextHeld(pclErreur, psz, SIZE_MAX, nType)) {
                __NommeColonne(pclParametre, pclErreur);
                return 0;
            }
            // The pattern's escapes are those of the text the server reads.
            CTString clServeur(psz);
            sqlcnx::AsServerReads(m_pclConnexion, &clServeur);
            std::wstring sTexte(clServeur.pszGet());
            // Works in place, which is why the text was first copied into a string of its own.
            PurgeQuote(sTexte.data(), 1);
            wchar_t* pszEchappe = pszEscape(sTexte.c_str(), 0, 0, 1, 0, 0, 0, 0, 0, L'\'', e);
            if (pszEchappe == nullptr) {
                if (pclErreur) sqlcmd::RaiseError(pclErreur, 6, m_pclConnexion, 12);
                return 0;
            }
            clValeur.SetType(VG_PSTRW);
            // The size is given in bytes: three characters take 6 where wchar_t has two bytes. The
            // narrow branch passes the plain character count. In both, the buffer from pszEscape
            // belongs to this function and is freed right after.
            clValeur->SetValue(pszEchappe, wcslen(pszEchappe) * sizeof(wchar_t));
            free(pszEchappe);
        }
    } else {
        eDefaut = NA_IT_TEXTE;
        STOCAW stOptions{static_cast<uint32_t>(_nGetCodePageSortie())};
        const STOCAW* pstOptions = _nGetCodePageSortie() > 0 ? &stOptions : nullptr;
        char szEscape[8] = {};
        const wchar_t szE[2] = {e, 0};
        // The escape character has to be in the same code page as the narrow text it is put into.
        // The array starts zeroed and its last byte is held back, so the result is terminated; an
        // empty result falls back to a backslash below.
        WideCharToMultiByte(static_cast<unsigned>(pstOptions ? stOptions.dwCodePage : 0), 0, szE, 1, szEscape,
                            sizeof szEscape - 1, nullptr, nullptr);
        auto bTexteA = [](uint16_t n) { return (n >= 17 && n <= 19) || (n >= 21 && n <= 23) || n == 134; };
        // A value that is not narrow text, such as a number, is turned into one first, since
        // escaping works on characters.
        if (!bTexteA(nType)) clValeur.__nCastTo(VG_DSTRA, pstOptions, 0);
        const char* psz = nullptr;
        clValeur.__nCastToString(&psz, pstOptions);
        if (psz != nullptr && *psz != 0) {
            std::string sTexte(psz);
            PurgeQuote(sTexte.data(), 1);
            char* pszEchappe = pszEscape(sTexte.c_str(), 0, 0, 1, 0, 0, 0, 0, 0, '\'', szEscape[0] ? szEscape[0] : '\\');
            if (pszEchappe == nullptr) {
                if (pclErreur) sqlcmd::RaiseError(pclErreur, 5, m_pclConnexion, 12);
                return 0;
            }
            clValeur.SetType(VG_DSTRA);
            clValeur->SetValue(pszEchappe, strlen(pszEchappe));
            free(pszEchappe);
        }
    }
    // Only when neither the column nor the caller gave a host type does the branch taken decide:
    // wide text as NA_IT_UNICODE, everything else as NA_IT_TEXTE.
    if (eTypeHote == NA_IT_EMPTY) eTypeHote = eDefaut;
    return vbAddEscapedLikeValue(pclParametre, &clValeur, eTypeBase, eTypeHote, pnPosition, pclErreur);
}

int CNACommand::vbAddEscapedLikeValue(CNAParameter* pclParametre, CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                                      eNA_ITEMTYPE eTypeHote, uint64_t* pnPosition, CNAError* pclErreur) {
    CTStringConcatAW clLitteral(CTStringConcatAW::CODEPAGE_UNICODE, _nGetCodePageSortie());
    const int bOk = sqlcnx::bConvertValueToString(m_pclConnexion, pclErreur, &clLitteral, pclValeur, eTypeBase,
                                                  eTypeHote);
    // The literal goes into the text before the ESCAPE clause is considered, because SQL expects
    // that clause right after the pattern.
    if (bOk) _CompleteFormatedSQL(clLitteral.pszGetW());
    vAddEscapeLikeIfNeeded(pclParametre, clLitteral.pszGetW(), pnPosition);
    return bOk;
}

// A parameter without an escape character of its own, or no parameter at all, uses the backslash.
wchar_t CNACommand::_cEscapeLike(CNAParameter* pclParametre) const {
    const wchar_t e = pclParametre && pclParametre->cGetEscape() ? pclParametre->cGetEscape() : L'\\';
    // The escape character as the server reads it in the connection's code page.
    return sqlcnx::cAsServerReads(m_pclConnexion, e);
}

void CNACommand::vAddEscapeLikeIfNeeded(CNAParameter* pclParametre, const wchar_t* pszLitteral,
                                        uint64_t* pnPosition) {
    const wchar_t e = _cEscapeLike(pclParametre);
    // A literal in which the escape character does not occur needs no clause.
    if (pszLitteral == nullptr || wcschr(pszLitteral, e) == nullptr) return;
    const wchar_t* pszHote = m_clHote.pszGetW();
    const uint64_t nLongueur = wcslen(pszHote);
    // Without a position, the end of the host text is used, where no ESCAPE can follow. Otherwise
    // the query is examined from that position, and a clause already written there is left to
    // serve, since a second one would be a syntax error.
    const uint64_t nPosition = pnPosition ? *pnPosition : nLongueur;
    if (nPosition <= nLongueur && s_bSuiteRequeteCommencePar(pszHote + nPosition, L"ESCAPE")) return;
    if (e == L'\\') {
        // The escape form reads the same whether the server takes backslashes in plain literals as
        // escapes or not; a plain '\' opens a literal that never closes on a server that does.
        if (_bEscapeStringForm())
            _CompleteFormatedSQL(L" ESCAPE E'\\\\'");
        else
            _CompleteFormatedSQL(L" ESCAPE '\\\\'");
        return;
    }
    // A quote as escape character is doubled inside its literal.
    const wchar_t szEscape[] = {L' ', L'E', L'S', L'C', L'A', L'P', L'E', L' ', L'\'', e, L'\'', 0};
    // For the escape character ! the clause reads ESCAPE '!'. With a quote it is four quotes in a
    // row: the outer two delimit the literal and the inner pair stands for one.
    _CompleteFormatedSQL(e == L'\'' ? L" ESCAPE ''''" : szEscape);
}

namespace {

// Serves both character widths. A null text counts as empty, and a zero escape character means the
// backslash. nSite is only handed on to RaiseError.
template <class T>
int __bEscapeLIKEKQ(CXYString<T>* pclOut, const T* pszValeur, T cEscape, CNAError* pclErreur, int nSite) {
    const T e = cEscape ? cEscape : static_cast<T>('\\');
    size_t n = 0;
    if (pszValeur)
        while (pszValeur[n]) ++n;
    // Emptied first so that the early return below, when nothing is written, leaves an empty
    // result and not the caller's old text.
    pclOut->Vide();
    // Every character at most doubles, and three escape characters may stand before a wildcard.
    const size_t nPlace = 2 * n + 12;
    std::basic_string<T> sEchappe;
    if (nPlace > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) {
        sqlcmd::RaiseError(pclErreur, nSite, nullptr, 12);
        return 0;
    }
    sEchappe.resize(nPlace);
    const size_t nEcrit = Escape(pszValeur, sEchappe.data(), 1, 1, 1, 1, 1, 1, 1, 1, static_cast<T>('\''), e);
    if (nEcrit == 0) return 1;
    if (pclOut->nAffecteConversion(sEchappe.data(), static_cast<int>(nEcrit)) != XYSTR_OK) {
        sqlcmd::RaiseError(pclErreur, nSite, nullptr, 12);
        return 0;
    }
    return 1;
}

}  // namespace

int CNACommand::bEscapeLIKEParamAsKQParam(CXYString<wchar_t>* pclOut, const wchar_t* pszValeur, wchar_t cEscape,
                                          CNAError* pclErreur) {
    // The wide form passes 6 for RaiseError and the narrow one 5, the same numbers as the wide and
    // narrow branches of _bAddParameterFormatedLike.
    return __bEscapeLIKEKQ(pclOut, pszValeur, cEscape, pclErreur, 6);
}

int CNACommand::bEscapeLIKEParamAsKQParam(CXYString<char>* pclOut, const char* pszValeur, char cEscape,
                                          CNAError* pclErreur) {
    return __bEscapeLIKEKQ(pclOut, pszValeur, cEscape, pclErreur, 5);
}
