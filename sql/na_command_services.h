// What the SQL builders ask of the connection, the driver values, the columns and the module
// driver's factories, gathered in one place so that the builders accept null objects (a builder used
// on its own, without a connection or a column) and answer as such an object would.
#pragma once

#include <cstdint>

class CAny;
class CColumnNullValueExcluded;
class CNAColumn;
class CNACommand;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAParameter;
class CNAError;
class CNARecord;
class CSQLParserInfo;
class CTString;
class CTStringConcatAW;
class INAItemDescription;
enum eNA_ITEMTYPE : int;
enum eNAOperator : int;
struct STItemValueRange;

namespace sqlcnx {
void AddRef(CNAConnectionDescription* pclConnexion);
void Release(CNAConnectionDescription* pclConnexion);
// Text code page and output code page of the connection's text builders.
int nGetCodePageSortie(CNAConnectionDescription* pclConnexion);
int nGetCodePageConnexion(CNAConnectionDescription* pclConnexion);
const wchar_t* pszGetNoLockHint(CNAConnectionDescription* pclConnexion);
void GetIdentifierQuotes(CNAConnectionDescription* pclConnexion, CTString* pclOuvrant, CTString* pclFermant);
// Whether the connection's server reads the escape form E'...' of a text literal.
bool bEscapeStringForm(CNAConnectionDescription* pclConnexion);
int bFormatItemName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                    CTString* pclOut);
int bFormatTableName(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, const wchar_t* pszNom,
                     CTString* pclOut);
int bConvertValueToString(CNAConnectionDescription* pclConnexion, CNAError* pclErreur,
                          CTStringConcatAW* pclOut, const CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                          eNA_ITEMTYPE eTypeHote);
// The text, and a character, as the server reads them in the connection's code page (unchanged
// without a connection).
void AsServerReads(CNAConnectionDescription* pclConnexion, CTString* pclTexte);
wchar_t cAsServerReads(CNAConnectionDescription* pclConnexion, wchar_t c);
void DeleteNullValues(CColumnNullValueExcluded* pclNull);
// Whether the rows holding NULL in the column of that original name are selected (1 without a record).
int bNullSelectedByName(CColumnNullValueExcluded* pclNull, const wchar_t* pszNom);
// The column's flag in a record, 1 without a record.
int bNullSelected(CColumnNullValueExcluded* pclNull, CNAColumn* pclColonne);
// With a source, the record (made on demand) takes a copy of it; without one, the record is emptied.
int bCopyNullValues(CColumnNullValueExcluded** ppclNull, CColumnNullValueExcluded* pclSource);
// The record (made on demand) combined with the source by the operator.
void ResetNullValues(CColumnNullValueExcluded* pclNull);
int bSetNullValue(CColumnNullValueExcluded** ppclNull, CNAColumn* pclColonne, int bSelected);
int bCombineNullValues2(CColumnNullValueExcluded** ppclNull, eNAOperator eOperateur,
                        CColumnNullValueExcluded* pclA, CColumnNullValueExcluded* pclB);
int bCopyNullValuesInverted(CColumnNullValueExcluded** ppclNull, CColumnNullValueExcluded* pclSource);
int bCombineNullValues(CColumnNullValueExcluded** ppclNull, eNAOperator eOperateur,
                       CColumnNullValueExcluded* pclSource);
// The connection's dialect answers (PostgreSQL's without a connection).
int nGetOrderByMaxExpressionNbr(CNAConnectionDescription* pclConnexion);
int bTreatEmptyDateAsNULL(CNAConnectionDescription* pclConnexion);
int bNULLBeforeNotNULL(CNAConnectionDescription* pclConnexion);
int bSupportItemTime(CNAConnectionDescription* pclConnexion);
int bConvertExpressionToString(CNAConnectionDescription* pclConnexion, CNAError* pclErreur,
                               CTStringConcatAW* pclOut, const wchar_t* pszExpression,
                               INAItemDescription* piItem);
int bCastCAnyIntoDBType(CNAConnectionDescription* pclConnexion, CNAError* pclErreur, CAny* pclValeur,
                        eNA_ITEMTYPE eCible);
// Whether the column's item holds its database values coarser than the database, and the database
// values that read as an item value (CNAConnectionDescription::bItemValueRange); 0 without a
// connection or a column.
int bItemCoarserThanColumn(CNAConnectionDescription* pclConnexion, const CNAColumn* pclColonne);
int bItemValueRange(CNAConnectionDescription* pclConnexion, const CNAColumn* pclColonne,
                    const CAny* pclValeur, STItemValueRange* pst);
}  // namespace sqlcnx

namespace sqlval {
void AddRef(CNAConvertVariant* pclValeur);
void Release(CNAConvertVariant* pclValeur);
void AddRef(CNAColumn* pclColonne);
void Release(CNAColumn* pclColonne);
void ExternalAddRef(INAItemDescription* piItem);
void ExternalRelease(INAItemDescription* piItem);
// The column's item description (no reference), null without one.
INAItemDescription* piGetItemNoRef(CNAColumn* pclColonne);
// The column's item type on the database and its item type; 1.
int bGetColumnTypes(CNAColumn* pclColonne, eNA_ITEMTYPE* peTypeBase, eNA_ITEMTYPE* peTypeHote);
// The column's name, null without a column.
const wchar_t* pszGetColumnName(CNAColumn* pclColonne);
// The name a condition gives the column: a table's column goes by its name in the table (which its
// item's name may not be: "col2" for a second "col"), a query's by its item's name; null when the
// column has no item.
const wchar_t* pszConditionColumnName(CNAColumn* pclColonne);
// What the condition trees read of a column.
eNA_ITEMTYPE eColumnItemType(CNAColumn* pclColonne);
uint16_t wColumnVGType(CNAColumn* pclColonne);
int bColumnUniqueNotNull(CNAColumn* pclColonne);
int bColumnNullOrEquivalent(CNAColumn* pclColonne, CNAConvertVariant* pclValeur);
int nColumnKind(CNAColumn* pclColonne);
CSQLParserInfo* pclColumnSourceQuery(CNAColumn* pclColonne);
const wchar_t* pszColumnTableAlias(CNAColumn* pclColonne);
INAItemDescription* piColumnImportedItem(CNAColumn* pclColonne);
// Whether the database matches a pattern against the column's text only (its type has no LIKE of
// its own, as the description read from the database says); 0 without a column or where not known.
int bColumnLikeByText(const CNAColumn* pclColonne);
// Whether a beginning sought on the column is matched against its values' text: a type without LIKE
// of its own held in a text item, or a uuid, whose beginning is no uuid.
int bColumnBeginningInText(const CNAColumn* pclColonne);
// Whether the values whose text begins alike are scattered in the column's order (an enumeration in
// its declared order, numbers in jsonb, arrays and addresses, 2 before 10): a type without LIKE of
// its own but a uuid, whose text follows the order of its bytes.
int bColumnBeginningsScattered(const CNAColumn* pclColonne);
// The column's own value (no reference), null without a column.
CNAConvertVariant* pclColumnValue(CNAColumn* pclColonne);
// The column's ignore-case answer for a component (-1: every one), 0 without a column.
int bColumnIgnoreCase(CNAColumn* pclColonne, int nComposante);
// The connection a value was made for.
CNAConnectionDescription* pclValueConnection(CNAConvertVariant* pclValeur);
// The database's item type of an item imported from the database, as the connection knows it.
eNA_ITEMTYPE eItemDBType(INAItemDescription* piItem, CNAConnectionDescription* pclConnexion);
// The column of an item in a record (no reference), null when the record has none.
CNAColumn* pclRecordColumn(CNARecord* pclRecord, INAItemDescription* piItem);
// A new value from the module driver's factory (no reference taken), null when none can be made.
CNAConvertVariant* pclAllocVariant(CNAConnectionDescription* pclConnexion, CNAError* pclErreur);
// A new parameter from the module driver's factory, attached to the column (no reference taken).
CNAParameter* pclAllocParameter(CNAColumn* pclColonne, CNAConvertVariant* pclValeur, uint64_t nPosition,
                                unsigned dwMarque, const wchar_t* pszNom);
// A new value typed by the column (or by the value without one) holding the value (no reference
// taken), null on failure.
CNAConvertVariant* pclNewValue(CNAConnectionDescription* pclConnexion, CNAColumn* pclColonne,
                               const CAny* pclValeur, CNAError* pclErreur);
// The column's current value read into the variant where it holds its value (see
// CNAColumn::pclRereadCurrentInto); nullptr: to be read and refilled the general way.
const CAny* pclRereadValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant);
// The value into a variant the column typed before, without typing it again (CNAColumn::
// nRefillVariant_NV_Any): 1 or 0 as bSetValue answers, -1 when it must be typed afresh.
int nRefillValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant, const CAny* pclValeur, CAny* pclCedee,
                 CNAError* pclErreur);
// A variant over pclVariant's connection that nothing else holds made again as pclNewValue makes a
// new one with the module driver's factory (which must be bound): refilled when the column typed it
// the same way before, else typed afresh from the state of a new variant. 0 when the value is
// refused; the variant is then good for nothing but being made again or released.
int bRemakeValue(CNAColumn* pclColonne, CNAConvertVariant* pclVariant, const CAny* pclValeur, CAny* pclCedee,
                 CNAError* pclErreur);
// The value as a host value; 0 when it cannot be had.
int bGetValue(CNAConvertVariant* pclValeur, CAny* pclOut, CNAError* pclErreur);
// A name of the column within the conversion its item reads it through (CNAColumn::ConvertedName)
// where that conversion changes what is compared (it goes around the name); the name unchanged
// otherwise, and without a column.
void ConvertedColumnName(const CNAColumn* pclColonne, CTString* pclNom);
}  // namespace sqlval

namespace sqlcmd {
// A new command from the module driver's factory (no reference taken); the generic command
// without a driver bound.
CNACommand* pclAllocCommand(CNAConnectionDescription* pclConnexion);
// A module error of the command's source file at a raise site, with at most one text insert.
void RaiseError(CNAError* pclErreur, int nSite, CNAConnectionDescription* pclConnexion, unsigned nCode,
                const wchar_t* pszInsert = nullptr);
}  // namespace sqlcmd
