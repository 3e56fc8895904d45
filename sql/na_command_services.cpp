/*
 * Puts a null test in front of calls on connections, columns, values, items and null-selection
 * records, and chooses the answer when the object is missing. Dialect questions then get a fixed
 * default, conversions that need a connection give 0, and lookups give null or an empty type. A
 * null-selection record is held through a pointer to pointer: it stays null until something has to
 * be stored, and null reads as "NULL rows are selected". New values, parameters and commands come
 * from the driver in CNADriver::s_pclDriver when one is bound, otherwise from the generic classes.
 * A value is made once by pclNewValue and can then be given other contents through nRefillValue or
 * bRemakeValue, the latter needing a bound driver.
 */
#include "sql/na_command_services.h"

#include <new>

#include "access/record.h"
#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"
#include "sql/na_command.h"
#include "sql/na_parameter.h"
#include "statement/na_column.h"
#include "interfaces/INAItemDescription.h"
#include "sql/column_null_value_excluded.h"
#include "statement/convert_variant.h"
#include "statement/variant_connection.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/tstring.h"
#include "values/any.h"

namespace sqlcnx {

void AddRef(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion) pclConnexion->AddRef();
}

void Release(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion) pclConnexion->nRelease();
}

int nGetCodePageConnexion(CNAConnectionDescription* pclConnexion) {
    if (pclConnexion == nullptr) return CNAConnectionDescription::CODEPAGE_UTF8;
    return pclConnexion->nGetConnectionCodePage();
}

int nGetCodePageSortie(CNAConnectionDescription* pclConnexion) {
    // The 8-bit form of a command's text is what the server receives; a wide-only connection
    // reads it in the application's code page.
    const int n = nGetCodePageConnexion(pclConnexion);
    // CODEPAGE_UNICODE and CODEPAGE_NONE name no 8-bit encoding, so the connection's ANSI code
    // page replaces them; another code page, UTF-8 for instance, goes out as it is.
    if (n == CNAConnectionDescription::CODEPAGE_UNICODE || n == CNAConnectionDescription::CODEPAGE_NONE)
        return pclConnexion ? pclConnexion->nGetAnsiCodePage() : CNAConnectionDescription::CODEPAGE_NONE;
    return n;
}

const wchar_t* pszGetNoLockHint(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->pszGetNoLockHint() : nullptr;
}

// Both output strings are written on either path, so neither pointer may be null.
void GetIdentifierQuotes(CNAConnectionDescription* pclConnexion, CTString* pclOuvrant, CTString* pclFermant) {
    if (pclConnexion == nullptr) {
        // PostgreSQL's identifier quotes: the only dialect built.
        pclOuvrant->Set(L"\"");
        pclFermant->Set(L"\"");
        return;
    }
    pclOuvrant->Set(pclConnexion->m_clOpenQuote.pszGet());
    pclFermant->Set(pclConnexion->m_clCloseQuote.pszGet());
}

bool bEscapeStringForm(CNAConnectionDescription* pclConnexion) {
    return pclConnexion != nullptr && pclConnexion->bEscapeStringForm();
}

// The connection goes on untested, null included: the formatter is a static method that takes it
// as an argument, so the choice for a missing connection is made there. bFormatTableName does the
// same.
int bFormatItemName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                    CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatItemName(pclConnexion, pclErreur, pszNom, pclOut);
}

int bFormatTableName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                     CTString* pclOut) {
    return CNAConnectionDescription::s_bFormatTableName(pclConnexion, pclErreur, pszNom, pclOut);
}

int bConvertValueToString(CNAConnectionDescription* pclConnexion, CNAError* pclErreur,
                          CTStringConcatAW* pclOut, const CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                          eNA_ITEMTYPE eTypeHote) {
    // This 0 leaves both pclErreur and pclOut untouched, so a caller cannot count on finding an
    // error described after a failure.
    if (pclConnexion == nullptr) return 0;
    return pclConnexion->bConvertValueToString(pclErreur, pclOut, pclValeur, eTypeBase, eTypeHote, 0, 0);
}

void AsServerReads(CNAConnectionDescription* pclConnexion, CTString* pclTexte) {
    if (pclConnexion != nullptr) pclConnexion->_AsServerReads(pclTexte);
}

wchar_t cAsServerReads(CNAConnectionDescription* pclConnexion, wchar_t c) {
    return pclConnexion != nullptr ? pclConnexion->_cAsServerReads(c) : c;
}

// The deletion is done here because the header only forward-declares the class: its destructor
// runs only where the full definition is visible.
void DeleteNullValues(CColumnNullValueExcluded* pclNull) {
    delete pclNull;
}

// A missing record means no column was ever marked, hence 1. This lets the record stay unallocated
// until a flag is really set.
int bNullSelectedByName(CColumnNullValueExcluded* pclNull, const wchar_t* pszNom) {
    return pclNull == nullptr ? 1 : pclNull->bColumnValuesNullSelected(pszNom);
}

int bNullSelected(CColumnNullValueExcluded* pclNull, CNAColumn* pclColonne) {
    return pclNull == nullptr ? 1 : pclNull->bColumnValuesNullSelected(pclColonne);
}

namespace {

// The set, made on demand; null when the memory cannot be had.
CColumnNullValueExcluded* __pclSet(CColumnNullValueExcluded** ppclNull) {
    // The nothrow form turns a failed allocation of the record into a null pointer, which the
    // callers below report as 0 instead of letting an exception through the builders.
    if (*ppclNull == nullptr) *ppclNull = new (std::nothrow) CColumnNullValueExcluded();
    return *ppclNull;
}

}  // namespace

// With no source, an existing record is emptied but kept allocated, and a missing one stays
// missing; both count as success. Only a real source makes __pclSet allocate.
int bCopyNullValues(CColumnNullValueExcluded** ppclNull, CColumnNullValueExcluded* pclSource) {
    if (pclSource == nullptr) {
        if (*ppclNull) (*ppclNull)->Reset();
        return 1;
    }
    // Copying a record onto itself must stop here: the Reset below would empty the source before
    // it was read.
    if (pclSource == *ppclNull) return 1;
    CColumnNullValueExcluded* pcl = __pclSet(ppclNull);
    if (pcl == nullptr) return 0;
    pcl->Reset();
    // The last argument is 0 for a plain copy; bCopyNullValuesInverted passes 1 to the same
    // method.
    return pcl->bCopyColumnValuesNullSelected(pclSource, 0);
}

int bCombineNullValues(CColumnNullValueExcluded** ppclNull, eNAOperator eOperateur,
                       CColumnNullValueExcluded* pclSource) {
    // Two missing records combine into a missing one, so nothing is allocated. If just one side is
    // missing the operator still has to be applied: a missing target is created empty first, and a
    // missing source is handed over as null.
    if (*ppclNull == nullptr && pclSource == nullptr) return 1;
    CColumnNullValueExcluded* pcl = __pclSet(ppclNull);
    if (pcl == nullptr) return 0;
    return pcl->bCombineColumnValuesNullSelected(eOperateur, pclSource);
}

void ResetNullValues(CColumnNullValueExcluded* pclNull) {
    if (pclNull) pclNull->Reset();
}

int bSetNullValue(CColumnNullValueExcluded** ppclNull, CNAColumn* pclColonne, int bSelected) {
    // Without a column there is no flag to store; that counts as success and must not create a
    // record.
    if (pclColonne == nullptr) return 1;
    CColumnNullValueExcluded* pcl = __pclSet(ppclNull);
    if (pcl == nullptr) return 0;
    return pcl->bSetColumnValuesNullSelected(pclColonne, bSelected);
}

// Replaces the target with pclA combined with pclB, where bCombineNullValues uses the target as
// its first operand.
int bCombineNullValues2(CColumnNullValueExcluded** ppclNull, eNAOperator eOperateur,
                        CColumnNullValueExcluded* pclA, CColumnNullValueExcluded* pclB) {
    // The target is emptied before the operands are read, so neither pclA nor pclB may be the
    // record that *ppclNull points to. Emptying first also leaves no old flags behind when both
    // operands are null and the function returns on the next line.
    if (*ppclNull) (*ppclNull)->Reset();
    if (pclA == nullptr && pclB == nullptr) return 1;
    CColumnNullValueExcluded* pcl = __pclSet(ppclNull);
    if (pcl == nullptr) return 0;
    return pcl->bCombineColumnValuesNullSelected(eOperateur, pclA, pclB);
}

int bCopyNullValuesInverted(CColumnNullValueExcluded** ppclNull, CColumnNullValueExcluded* pclSource) {
    // As in bCombineNullValues2, the source must be a different record from the target, since the
    // target is emptied first. A null source is not inverted: the target just ends up empty, or
    // stays null.
    if (*ppclNull) (*ppclNull)->Reset();
    if (pclSource == nullptr) return 1;
    CColumnNullValueExcluded* pcl = __pclSet(ppclNull);
    if (pcl == nullptr) return 0;
    return pcl->bCopyColumnValuesNullSelected(pclSource, 1);
}

int nGetOrderByMaxExpressionNbr(CNAConnectionDescription* pclConnexion) {
    // 0x7FFFFFFF is 2147483647, the largest 32-bit signed value, so without a connection no
    // expression count held in an int can exceed the limit.
    return pclConnexion ? pclConnexion->nGetOrderByMaxExpressionNbr() : 0x7FFFFFFF;
}

int bTreatEmptyDateAsNULL(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->bTreatEmptyDateAsNULL() : 1;
}

int bNULLBeforeNotNULL(CNAConnectionDescription* pclConnexion) {
    // The default 0 matches PostgreSQL, which sorts NULL as larger than other values and so puts
    // it last in ascending order.
    return pclConnexion ? pclConnexion->bNULLBeforeNotNULL() : 0;
}

int bSupportItemTime(CNAConnectionDescription* pclConnexion) {
    return pclConnexion ? pclConnexion->bSupportItemTime() : 1;
}

int bConvertExpressionToString(CNAConnectionDescription* pclConnexion, CNAError* pclErreur,
                               CTStringConcatAW* pclOut, const wchar_t* pszExpression,
                               INAItemDescription* piItem) {
    if (pclConnexion == nullptr) return 0;
    return pclConnexion->bConvertExpressionToString(pclErreur, pclOut, pszExpression, piItem, nullptr);
}

int bCastCAnyIntoDBType(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, CAny* pclValeur,
                        eNA_ITEMTYPE eCible) {
    if (pclConnexion == nullptr) return 0;
    return pclConnexion->bCastCAnyIntoDBType(pclErreur, pclValeur, static_cast<eNA_ITEMTYPE>(0), eCible, 0);
}

int bItemCoarserThanColumn(CNAConnectionDescription* pclConnexion, const CNAColumn* pclColonne) {
    return pclConnexion != nullptr && pclColonne != nullptr ? pclConnexion->bItemCoarserThanColumn(pclColonne)
                                                            : 0;
}

int bItemValueRange(CNAConnectionDescription* pclConnexion, const CNAColumn* pclColonne,
                    const CAny* pclValeur, STItemValueRange* pst) {
    // On this path pst is not filled in, so callers must test the result before reading the range.
    if (pclConnexion == nullptr || pclColonne == nullptr) return 0;
    return pclConnexion->bItemValueRange(pclColonne, pclValeur, pst);
}

}  // namespace sqlcnx

namespace sqlval {

void AddRef(CNAConvertVariant* pclValeur) {
    if (pclValeur) pclValeur->AddRef();
}

void Release(CNAConvertVariant* pclValeur) {
    if (pclValeur) pclValeur->nRelease();
}

void AddRef(CNAColumn* pclColonne) {
    if (pclColonne) pclColonne->AddRef();
}

void Release(CNAColumn* pclColonne) {
    if (pclColonne) pclColonne->nRelease();
}

void ExternalAddRef(INAItemDescription* piItem) {
    if (piItem) piItem->ExternalAddRef();
}

void ExternalRelease(INAItemDescription* piItem) {
    if (piItem) piItem->nExternalRelease();
}

INAItemDescription* piGetItemNoRef(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->piGetItemDesc() : nullptr;
}

// Both outputs are written even without a column, and the result is 1 in either case. A caller
// that must detect a missing column has to look for NA_IT_EMPTY, not at the return value.
int bGetColumnTypes(CNAColumn* pclColonne, eNA_ITEMTYPE* peTypeBase, eNA_ITEMTYPE* peTypeHote) {
    *peTypeBase = pclColonne ? pclColonne->eNAGetItemTypeOnDatabase() : NA_IT_EMPTY;
    *peTypeHote = pclColonne ? pclColonne->eNAGetItemType() : NA_IT_EMPTY;
    return 1;
}

const wchar_t* pszGetColumnName(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->pszGetName() : nullptr;
}

const wchar_t* pszConditionColumnName(CNAColumn* pclColonne) {
    // The item is required even when the name will come from pszGetOriginalName, so null has one
    // meaning for table and query columns alike. The test also covers the dereference of the item
    // below.
    if (pclColonne == nullptr || pclColonne->piGetItemDesc() == nullptr) return nullptr;
    // A query's item named after its table's alias is that table's column, whatever the query
    // renames it to: the output's name means nothing in a WHERE clause.
    const wchar_t* pszAlias = pclColonne->pszGetAliasNomTable();
    // The item's name is used only for a query column with no table alias. A table column whose
    // original name is "col" and whose item is "col2" gives "col"; a query column under alias "T"
    // also gives its original name; a query column with an empty alias gives its item's name.
    return pclColonne->bSourceIsQuery() && (pszAlias == nullptr || pszAlias[0] == 0)
               ? pclColonne->piGetItemDesc()->pszGetName()
               : pclColonne->pszGetOriginalName();
}

eNA_ITEMTYPE eColumnItemType(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->eNAGetItemType() : NA_IT_EMPTY;
}

uint16_t wColumnVGType(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->eGetVGType() : 0;
}

int bColumnUniqueNotNull(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->bUniqueNotNull() : 0;
}

int bColumnNullOrEquivalent(CNAColumn* pclColonne, CNAConvertVariant* pclValeur) {
    // The value is tested before the column, so a missing or NULL value gives 1 even when there is
    // no column. A real value without a column gives 0.
    if (pclValeur == nullptr || pclValeur->bIsNull()) return 1;
    return pclColonne ? pclColonne->bNullOrEquivalent(pclValeur) : 0;
}

int nColumnKind(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->eGetTypeColonne() : 0;
}

CSQLParserInfo* pclColumnSourceQuery(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->pclGetSourceQueryNoRef() : nullptr;
}

void ConvertedColumnName(const CNAColumn* pclColonne, CTString* pclNom) {
    // A conversion after the name alone (an object's number for its name) compares as the column
    // does: the condition keeps the name.
    if (pclColonne == nullptr || pclColonne->pszGetSelectConversionBefore() == nullptr) return;
    // The converted text is built in a separate string because pclNom's own text is still being
    // read as the input; only afterwards does it replace pclNom's contents.
    CTString clConverti;
    pclColonne->ConvertedName(pclNom->pszGet(), &clConverti);
    pclNom->Transfert(clConverti);
}

const wchar_t* pszColumnTableAlias(CNAColumn* pclColonne) {
    if (pclColonne == nullptr) return nullptr;
    const wchar_t* psz = pclColonne->pszGetAliasNomTable();
    // An empty alias is reported as null, so callers need to test only the pointer to know whether
    // there is an alias to write.
    return psz && psz[0] ? psz : nullptr;
}

INAItemDescription* piColumnImportedItem(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->pclGetImportedItemDesc() : nullptr;
}

int bColumnLikeByText(const CNAColumn* pclColonne) {
    const CNAItemDescription* pclServeur = pclColonne ? pclColonne->pclGetServerItemDesc() : nullptr;
    // A column with no server description gives 0, the same as a type that has its own LIKE: the
    // text-only answer needs positive knowledge from the server.
    return pclServeur != nullptr && !pclServeur->bServerLikeOnValues() ? 1 : 0;
}

namespace {

// The item types held as text, shared by the two tests below so that they differ only in how they
// treat a uuid.
bool __bItemTexte(eNA_ITEMTYPE e) {
    return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_CHAR || e == NA_IT_UNICODE ||
           e == NA_IT_MEMOUNICODE;
}

}  // namespace

// For types matched by text only, a text item gives 1 here and in bColumnBeginningsScattered, a
// uuid gives 1 here and 0 there, and a numeric item gives 0 in both.
int bColumnBeginningInText(const CNAColumn* pclColonne) {
    if (!bColumnLikeByText(pclColonne)) return 0;
    // No null test is needed: bColumnLikeByText has already answered 0 for a missing column.
    const eNA_ITEMTYPE e = pclColonne->eNAGetItemType();
    return __bItemTexte(e) || e == NA_IT_UUID128 || e == NA_IT_UUID128_AUTO ? 1 : 0;
}

int bColumnBeginningsScattered(const CNAColumn* pclColonne) {
    return bColumnLikeByText(pclColonne) && __bItemTexte(pclColonne->eNAGetItemType()) ? 1 : 0;
}

CNAConvertVariant* pclColumnValue(CNAColumn* pclColonne) {
    return pclColonne ? pclColonne->pclGetNAValue() : nullptr;
}

int bColumnIgnoreCase(CNAColumn* pclColonne, int nComposante) {
    return pclColonne ? pclColonne->bGetIgnoreCase(nComposante) : 0;
}

CNAConnectionDescription* pclValueConnection(CNAConvertVariant* pclValeur) {
    return pclValeur ? pclValeur->pclGetCnx() : nullptr;
}

eNA_ITEMTYPE eItemDBType(INAItemDescription* piItem, CNAConnectionDescription* pclConnexion) {
    return variant_connection::eGetDBType(piItem, pclConnexion);
}

CNAColumn* pclRecordColumn(CNARecord* pclRecord, INAItemDescription* piItem) {
    return pclRecord && piItem ? pclRecord->pclGetColumnNoRef(piItem) : nullptr;
}

CNAConvertVariant* pclAllocVariant(CNAConnectionDescription* pclConnexion, CNAError* pclErreur) {
    // The module's driver makes the back end's own kind of value; without one bound (a builder
    // used on its own), the generic value does the same work.
    if (CNADriver::s_pclDriver) return CNADriver::s_pclDriver->pclAllocVariant(pclErreur, pclConnexion);
    return new CNAConvertVariant(pclConnexion);
}

// Typing comes before filling: the variant takes its type from the column, else from the value,
// else VG_VIDE, and only then receives the contents. A null pclValeur skips the filling and gives
// back a typed variant without a value set.
CNAConvertVariant* pclNewValue(CNAConnectionDescription* pclConnexion, CNAColumn* pclColonne,
                               const CAny* pclValeur, CNAError* pclErreur) {
    if (CNADriver::s_pclDriver)
        return CNADriver::s_pclDriver->pclGetNewVariant_NV_Any(pclErreur, pclConnexion, pclColonne,
                                                               pclValeur);
    auto* pcl = new CNAConvertVariant(pclConnexion);
    if (pclColonne)
        pclColonne->bInitVariant_NV_Any(pcl, 0);
    else
        pcl->InitTypeVariantAny(pclValeur ? pclValeur->nGetType() : static_cast<uint16_t>(VG_VIDE), 0);
    if (pclValeur && !pcl->bSetValue(pclValeur, pclErreur)) {
        // Nobody else holds the new variant yet, so it has to be dropped here when the value is
        // refused, or it would leak.
        CInterf::g_Drop(pcl);
        return nullptr;
    }
    return pcl;
}

const CAny* pclRereadValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant) {
    return pclColonne != nullptr ? pclColonne->pclRereadCurrentInto(pclVariant) : nullptr;
}

// A missing column gives -1, not 0: 0 would say the value was refused, while -1 tells bRemakeValue
// to type the variant afresh.
int nRefillValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant, const CAny* pclValeur, CAny* pclCedee,
                 CNAError* pclErreur) {
    return pclColonne != nullptr
               ? pclColonne->nRefillVariant_NV_Any(pclVariant, pclValeur, pclErreur, pclCedee)
               : -1;
}

int bRemakeValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant, const CAny* pclValeur, CAny* pclCedee,
                 CNAError* pclErreur) {
    const int nRefill = nRefillValue(pclColonne, pclVariant, pclValeur, pclCedee, pclErreur);
    // Both 1 and 0 are final. A value refused during the refill is not tried again by the slower
    // path; only -1 goes on to the retyping.
    if (nRefill >= 0) return nRefill;
    // The reset must come before the driver's initialisation, which expects a variant in its new
    // state and not one still typed for earlier contents. pclCedee plays no part from here on.
    pclVariant->ResetAsNew();
    return CNADriver::s_pclDriver->bInitNewVariant_NV_Any(pclErreur, pclVariant, pclColonne, pclValeur) ? 1 : 0;
}

CNAParameter* pclAllocParameter(CNAColumn* pclColonne, CNAConvertVariant* pclValeur, uint64_t nPosition,
                                unsigned dwMarque, const wchar_t* pszNom) {
    if (CNADriver::s_pclDriver)
        return CNADriver::s_pclDriver->pclAllocParameter_col(pclColonne, pclValeur, nPosition, dwMarque,
                                                             pszNom);
    auto* pcl = new CNAParameter(pclValeur, nPosition, dwMarque, pszNom);
    // The generic constructor is not given the column, so it is attached in a second step; the
    // driver's factory receives it directly.
    pcl->SetColum(pclColonne);
    return pcl;
}

// The error argument is unnamed because nothing is written to it: a 0 comes without a description.
int bGetValue(CNAConvertVariant* pclValeur, CAny* pclOut, CNAError*) {
    if (pclValeur == nullptr || pclOut == nullptr) return 0;
    return pclValeur->bGetValue(pclOut);
}

}  // namespace sqlval

namespace sqlcmd {

CNACommand* pclAllocCommand(CNAConnectionDescription* pclConnexion) {
    // The driver is looked up on each call, so binding one affects only the commands made
    // afterwards; those already created keep the class they were made with.
    if (CNADriver::s_pclDriver) return CNADriver::s_pclDriver->pclAllocCommand(pclConnexion);
    return new CNACommand(pclConnexion);
}

}  // namespace sqlcmd
