/*
 * Joins one item of a record to its database counterpart and moves its value between program,
 * record buffers and statement. Setting up stores the record first, then formats the names, then
 * ties a convert variant to the item's slot; a composite key gets no variant and is assembled from
 * its components. Ordinary values live in the slots of the current record, and changes are found
 * by comparing them with the original record. A memo instead lives in its variant, with a state,
 * an attachable file path and a kept refusal beside it. The slot kind and the select name are
 * cached and must be dropped when the item's descriptions change.
 */
#include "statement/na_column.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "access/data_access.h"
#include "access/record.h"
#include "driver/connection_description.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/item_type.h"
#include "statement/kq_record.h"
#include "statement/kq_record_refusals.h"
#include "statement/variant_connection.h"
#include "toolkit/error_table.h"
#include "toolkit/messages.h"
#include "values/uuid.h"
#include "values/value_operators.h"

namespace {

// Raise sites of this source file.
constexpr int FILE_COLUMN = 13;
// Raised at once by bSetValue, when the slot rejects the value.
constexpr int SITE_SET_VALUE = 1;
// Raised later, by bCheckAndCorrectKQRecordValues, for a value rejected earlier and still held as
// refused.
constexpr int SITE_REFUSED_VALUE = 2;
// "Valeur :", before the value the program gave.
constexpr unsigned MESSAGE_VALUE = 25670;

// Whether an item accepts NULL: its own constraint for descriptions past version 8, else any item
// that is neither primary nor an automatic identifier.
int bItemNullable(INAItemDescription* piItem) {
    if (piItem->nGetVersion() > 8) return piItem->vbConstraintNullAllowed() ? 1 : 0;
    return !piItem->bPrimary() && !bIsAutoIdType(piItem->eNAGetItemType()) ? 1 : 0;
}

// Builds a NULL that still carries a type, so that a caller can tell what kind of value is absent.
CAny clNullOf(uint16_t wType) {
    CAny cl;
    cl.SetType(wType, 0);
    cl.SetNull(true);
    return cl;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

CNAColumn::CNAColumn(INAItemDescription* piItem) : m_piItem(piItem) {
    // The column holds its own external reference on the item until the destructor gives it back.
    // A column may also be built without an item, which is why the getters below test for null.
    if (m_piItem != nullptr) m_piItem->ExternalAddRef();
}

// Gives back the references taken by the constructor and the setters. The record is held as a
// plain pointer without a reference, so it is not released here and has to outlive its use by the
// column.
CNAColumn::~CNAColumn() {
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
    if (m_pclVariant != nullptr) m_pclVariant->nRelease();
    if (m_pclImported != nullptr) m_pclImported->nRelease();
    if (m_pclComponents != nullptr) m_pclComponents->dwRelease();
}

// The record is stored before anything else because bFormatName finds the connection and the kind
// of source through it. The names are formatted again when an imported description arrives, as the
// original name may come from that description. The variant comes last, since its set-up passes on
// both descriptions.
int CNAColumn::bInit(CNARecord* pclRecord, CNAItemDescription* pclImported, CNAError* pclError) {
    m_pclRecord = pclRecord;
    if (!bFormatName(pclError)) return 0;
    if (pclImported != nullptr && !bSetImportedItemDesc(pclImported, pclError)) return 0;
    if (!bIsComposedKey()) return bInitVariant(pclRecord, pclError);
    return 1;
}

int CNAColumn::bFormatName(CNAError* pclError) {
    // The cast gives null for an item of another implementation and for a missing item, so
    // m_pclQueryItem must be tested before use even when the source is a query.
    m_pclQueryItem = bSourceIsQuery() ? dynamic_cast<const CNAItemDescription*>(m_piItem) : nullptr;
    CNAConnectionDescription* pclConnection = pclGetCnx();
    if (!variant_connection::bFormatItemName(pclConnection, pclError, pszGetOriginalName(),
                                             &m_clFormatedOriginalName))
        return 0;
    // A table's statements name the column as the table does; a query's name its item.
    if (!bSourceIsQuery()) {
        m_clFormatedName = m_clFormatedOriginalName;
        return 1;
    }
    // For a query item Total that reads column AMOUNT, the original name is formatted from AMOUNT
    // and this one from Total.
    return variant_connection::bFormatItemName(pclConnection, pclError, pszGetName(), &m_clFormatedName);
}

// Exchanges the database's description and drops what was derived from it. The slot kind goes
// because it depends on the database's type. A null description is accepted and takes the column
// back to what its item alone says.
int CNAColumn::bSetImportedItemDesc(CNAItemDescription* pclItem, CNAError* pclError) {
    if (pclItem == m_pclImported) return 1;
    // The new reference is taken before the old one is released, so the incoming description
    // cannot disappear during the exchange.
    if (pclItem != nullptr) pclItem->AddRef();
    if (m_pclImported != nullptr) m_pclImported->nRelease();
    m_pclImported = pclItem;
    _ForgetSlotKind();
    // What the column is selected as, and the name it goes by, may follow the database's item.
    m_clSelectName.Vide();
    // Before bInit there is no record to reach a connection through, so the formatting is left to
    // bInit.
    return m_pclRecord != nullptr ? bFormatName(pclError) : 1;
}

// The variant is allocated on the first call and reused afterwards, which makes this method fit
// for repeated set-ups. A memo's variant gets a type and size 0, as its value does not lie in the
// slot. Other variants are bound to the address of the slot in the current value, so they need a
// new set-up if that address changes.
int CNAColumn::bInitVariant(CNARecord* pclRecord, CNAError* pclError) {
    _ForgetSlotKind();
    CNAConnectionDescription* pclConnection =
        pclRecord != nullptr ? pclRecord->pclGetConnectionNoRef() : nullptr;
    if (m_pclVariant == nullptr) {
        CNAConvertVariant* pclVariant = variant_connection::pclAllocVariant(pclError, pclConnection);
        if (pclVariant == nullptr) return 0;
        // This reference is the column's own, given back in the destructor. On a failed allocation
        // m_pclVariant stays null, and the value methods test for that.
        pclVariant->AddRef();
        m_pclVariant = pclVariant;
    }
    const uint16_t wType = eGetVGType();
    if (bIsMemo()) {
        m_pclVariant->InitTypeVariantAny(wType, 0);
        if (pclRecord != nullptr && !pclRecord->bShareCurrentRecordMemoValue(this, m_pclVariant, pclError))
            return 0;
    } else if (!m_pclVariant->bInitTypeVariant(NA_VARTYPE_BOUND, pGetValuePtr(pclRecord), nGetItemSize(),
                                               wType, pclError)) {
        return 0;
    }
    m_pclVariant->SetItemDesc(m_piItem, m_pclImported);
    return 1;
}

// Needed after the item's type has changed: the existing variant is given the present type, size
// and slot address, and the kept slot kind is dropped.
int CNAColumn::bUpdateChangedTypeInCurrentRecord(CNAError* pclError) {
    return bInitVariant(m_pclRecord, pclError);
}

// Prepares a variant that owns its value instead of being bound to the slot. A wType of 0 asks for
// the column's own type, and a memo is prepared with size 0 because its length varies.
int CNAColumn::bInitVariant_NV_Any(CNAConvertVariant* pclVariant, unsigned short wType) {
    if (pclVariant == nullptr) return 0;
    pclVariant->InitTypeVariantAny(wType != 0 ? wType : eGetVGType(), bIsMemo() ? 0 : nGetItemSize());
    pclVariant->SetItemDesc(m_piItem, m_pclImported);
    // Attaching the items can leave the variant with another type than the one asked for, so an
    // explicit wType is put back afterwards; doing it earlier would not be enough.
    if (wType != 0 && pclVariant->wGetVGType() != wType) pclVariant->pclGetValue()->SetType(wType, 0);
    return 1;
}

int CNAColumn::nRefillVariant_NV_Any(CNAConvertVariant* pclVariant, const CAny* pclValue, CNAError* pclError,
                                     CAny* pclGivenUp) {
    // The answer -1 stands for a missing variant; other results are those of nRefillValue.
    if (pclVariant == nullptr) return -1;
    // The type bInitVariant_NV_Any leaves: the item's, else the column's own.
    const unsigned short wType = m_piItem != nullptr ? ConverteItemToVGType(m_piItem) : eGetVGType();
    return pclVariant->nRefillValue(m_piItem, m_pclImported, wType, bIsMemo() ? 0 : nGetItemSize(), pclValue,
                                    pclError, pclGivenUp);
}

// Short way to read the slot again into a variant that is already set up, without building a new
// value. Null means that this way does not apply and the caller has to read by the general one; it
// does not mean that the column is NULL.
const CAny* CNAColumn::pclRereadCurrentInto(CNAConvertVariant* pclVariant) {
    if (pclVariant == nullptr || m_piItem == nullptr) return nullptr;
    // The kept kind tells memos and composite keys apart without asking the item each add.
    const eSLOTKIND eKind = _eGetSlotKind();
    if (eKind == SK_MEMO || eKind == SK_COMPOSED) return nullptr;
    const CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    // An undefined slot reads as NULL, which the refill leaves to the general road.
    if (pclKQ == nullptr || !pclKQ->bItemValueDefined(m_piItem, 0)) return nullptr;
    CAny* pclValue = pclVariant->pclValueToRefill(m_piItem, m_pclImported, ConverteItemToVGType(m_piItem),
                                                  nGetItemSize());
    return pclValue != nullptr && pclKQ->bGetItemValueAgain(pclValue, m_piItem) ? pclValue : nullptr;
}

// This list serves bValueDefined and _bComposedKeyModified. The key's bytes and the test for
// membership are read from the item's own component list instead, so the two lists have to
// describe the same components.
void CNAColumn::AddCompositeKey(CNAColumn* pclComponent) {
    if (pclComponent == nullptr) return;
    if (m_pclComponents == nullptr) {
        m_pclComponents = new CNARefArray<CNAColumn>();
        m_pclComponents->dwAddRef();
    }
    // The array stores plain pointers through Ajoute, so the reference is counted by hand just
    // before.
    m_pclComponents->_AddRef(pclComponent);
    m_pclComponents->Ajoute(&pclComponent);
}

// To be called before the first pszGetFormatedSelectName: that method keeps the text it builds,
// and setting an alias here does not empty it.
void CNAColumn::SetAliasNomTable(const wchar_t* pszAlias, const wchar_t* pszFormatedAlias) {
    m_clAliasNomTable = pszAlias;
    m_clFormatedAliasNomTable = pszFormatedAlias;
}

// --- Item information --------------------------------------------------------------------------------

const wchar_t* CNAColumn::pszGetName() const {
    return m_piItem != nullptr ? m_piItem->pszGetName() : nullptr;
}

// Looks for the column's name in three places: the item's name in its source, then for a table the
// server's name of a renamed column, then the item's own name. For an item "col2" without a source
// name, whose imported description is also "col2" but comes from "COL", the answer is "COL".
const wchar_t* CNAColumn::pszGetOriginalName() const {
    if (m_piItem == nullptr) return nullptr;
    const wchar_t* psz = m_piItem->pszGetNameInSource();
    if (psz != nullptr && psz[0] != 0) return psz;
    // The server's description names two columns that differ only in case as two items ("col",
    // "col2"): the program's item of the renamed one stands for the column of the table's name.
    if (m_pclImported != nullptr && !bSourceIsQuery()) {
        const wchar_t* pszColumn = m_pclImported->pszGetNameInSource();
        // The comparison is exact, so a source name that differs from the imported item's name in
        // case alone is preferred too.
        if (pszColumn != nullptr && pszColumn[0] != 0 && wcscmp(pszColumn, m_pclImported->pszGetName()) != 0)
            return pszColumn;
    }
    return m_piItem->pszGetName();
}

const wchar_t* CNAColumn::pszGetSourceName() const {
    return m_piItem != nullptr ? m_piItem->pszGetSourceName() : nullptr;
}

const wchar_t* CNAColumn::pszGetTableName() const {
    return m_pclRecord != nullptr ? m_pclRecord->pszGetTableName() : nullptr;
}

const wchar_t* CNAColumn::pszGetAliasNomTable() {
    return m_clAliasNomTable.pszGet();
}

const wchar_t* CNAColumn::pszGetFormatedAliasNomTable() {
    return m_clFormatedAliasNomTable.pszGet();
}

// Builds the text on the first call and keeps it, so bUseFormatedName has no effect once a text is
// kept. For a query, column NAME becomes A.NAME with the formatted alias A, is prefixed by the
// formatted source table when there is no alias, and stays NAME with neither. If the table's name
// cannot be formatted the answer is null and nothing is kept, so a later call tries again.
const wchar_t* CNAColumn::pszGetFormatedSelectName(int bUseFormatedName, CNAError* pclError) {
    if (m_clSelectName.pszGet()[0] != 0) return m_clSelectName.pszGet();
    if (bUseFormatedName) {
        m_clSelectName = m_clFormatedName;
        return m_clSelectName.pszGet();
    }
    CTString clText;
    if (bSourceIsQuery()) {
        const wchar_t* pszSource = pszGetSourceName();
        if (m_clFormatedAliasNomTable.pszGet()[0] != 0) {
            clText.Add(m_clFormatedAliasNomTable.pszGet());
            clText.Add(L".");
        } else if (pszSource != nullptr && pszSource[0] != 0) {
            CTString clTable;
            if (!variant_connection::bFormatTableName(pclGetCnx(), pclError, pszSource, &clTable))
                return nullptr;
            clText.Add(clTable.pszGet());
            clText.Add(L".");
        }
    }
    clText.Add(m_clFormatedOriginalName.pszGet());
    // A table's column whose values the database writes as the item does not read them (an object's
    // name for its number) is converted where it is selected; a query's select list is written by
    // the query's translation, which converts its items there.
    if (!bSourceIsQuery()) {
        CTString clConverted;
        ConvertedName(clText.pszGet(), &clConverted);
        clText.Transfert(clConverted);
    }
    m_clSelectName = clText;
    return m_clSelectName.pszGet();
}

// Text that goes after the column's name in a select; its partner below gives the text before it.
// Null means that nothing is to be added, either because the value is plain or because no
// connection is known.
const wchar_t* CNAColumn::pszGetSelectConversion() const {
    const eNA_SERVERVALUE eServerValue = eGetServerValue();
    CNAConnectionDescription* pclConnection = pclGetCnx();
    return eServerValue != NA_SV_PLAIN && pclConnection != nullptr
               ? pclConnection->pszSelectConversion(eServerValue, eNAGetItemType())
               : nullptr;
}

const wchar_t* CNAColumn::pszGetSelectConversionBefore() const {
    const eNA_SERVERVALUE eServerValue = eGetServerValue();
    CNAConnectionDescription* pclConnection = pclGetCnx();
    return eServerValue != NA_SV_PLAIN && pclConnection != nullptr
               ? pclConnection->pszSelectConversionBefore(eServerValue, eNAGetItemType())
               : nullptr;
}

// Puts the name between its two conversion texts: with "F(" before and ")" after, A.NAME comes out
// as F(A.NAME). A missing part counts as empty, so a plain column's name comes out unchanged.
void CNAColumn::ConvertedName(const wchar_t* pszName, CTString* pclOut) const {
    const wchar_t* pszBefore = pszGetSelectConversionBefore();
    const wchar_t* pszAfter = pszGetSelectConversion();
    pclOut->Set(pszBefore != nullptr ? pszBefore : L"", pszName != nullptr ? pszName : L"",
                pszAfter != nullptr ? pszAfter : L"", nullptr);
}

// Tells how the server's value differs from what the item would read. It counts as special only if
// bServerValueInItem accepts it for the item's type. The select conversions, the slot kind and the
// test for NULL equivalents rest on this answer, so a change here reaches all three.
eNA_SERVERVALUE CNAColumn::eGetServerValue() const {
    const CNAItemDescription* pclServer = _pclGetServerItemDesc();
    if (pclServer == nullptr) return NA_SV_PLAIN;
    const eNA_SERVERVALUE e = pclServer->eGetServerValue();
    if (e == NA_SV_PLAIN || !bServerValueInItem(e, eNAGetItemType())) return NA_SV_PLAIN;
    // A query run as written reads its own select list, which no conversion of the driver reaches:
    // its times with zone are the server's, read, compared and written as such.
    if (e == NA_SV_ZONED_TIME && m_pclRecord != nullptr && m_pclRecord->pclGetDataAccessNoRef() != nullptr &&
        m_pclRecord->pclGetDataAccessNoRef()->bRequeteSansCorrection())
        return NA_SV_PLAIN;
    return e;
}

// NA_IT_EMPTY tells that no description was imported. The Ex variant below falls back on the
// item's type in that case, so the two are not interchangeable.
eNA_ITEMTYPE CNAColumn::eNAGetItemTypeOnDatabase() const {
    return m_pclImported != nullptr ? m_pclImported->eNAGetDBType(pclGetCnx()) : NA_IT_EMPTY;
}

eNA_ITEMTYPE CNAColumn::eNAGetItemTypeOnDatabaseEx() const {
    return m_pclImported != nullptr ? m_pclImported->eNAGetItemType() : eNAGetItemType();
}

int CNAColumn::nGetDBType() const {
    return m_pclImported != nullptr ? static_cast<int>(m_pclImported->dwGetDBTypeCode()) : 0;
}

unsigned short CNAColumn::eGetVGType() const {
    return ConverteItemToVGType(eNAGetItemType(), 0);
}

uint32_t CNAColumn::nGetItemSize() const {
    const int n = m_piItem != nullptr ? m_piItem->nGetItemSize() : 0;
    // Clamped before the cast: a size of -1 would otherwise turn into 4294967295 in the unsigned
    // result.
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int CNAColumn::nGetLogicalSize() const {
    return m_piItem != nullptr ? m_piItem->nGetLogicalSize(0) : 0;
}

int CNAColumn::nGetLogicalSizeOnDatabase() const {
    // Here -1 means that the database's size is unknown, unlike nGetLogicalSize, which answers 0
    // without an item.
    return m_pclImported != nullptr ? m_pclImported->nGetLogicalSize(0) : -1;
}

int CNAColumn::nGetIntegerPart() const {
    return m_piItem != nullptr ? m_piItem->nGetIntegerPart() : 0;
}

int CNAColumn::nGetDecimalPart() const {
    return m_piItem != nullptr ? m_piItem->nGetDecimalPart() : 0;
}

int CNAColumn::nGetPhysicalIndice() const {
    return m_piItem != nullptr ? m_piItem->nGetPhysicalIndice() : -1;
}

int CNAColumn::bIsMemo() const {
    return m_piItem != nullptr && m_piItem->bMemo() ? 1 : 0;
}

int CNAColumn::bIsMemoText() const {
    return m_piItem != nullptr && m_piItem->bMemoText() ? 1 : 0;
}

int CNAColumn::bIsMemoBin() const {
    return m_piItem != nullptr && m_piItem->bMemoBinary() ? 1 : 0;
}

int CNAColumn::bIsMemoDB() const {
    // The database's description wins, as a column can be a memo there while the program's item is
    // not one, or the reverse.
    if (m_pclImported != nullptr) return m_pclImported->bMemo() ? 1 : 0;
    return bIsMemo();
}

int CNAColumn::bDBSortable() const {
    const CNAItemDescription* pclServer = _pclGetServerItemDesc();
    // Without a server description nothing speaks against sorting, so the column counts as
    // sortable.
    return pclServer == nullptr || pclServer->bDBSortable() ? 1 : 0;
}

int CNAColumn::bLiteral() const {
    return m_piItem != nullptr && m_piItem->bLiteral() ? 1 : 0;
}

int CNAColumn::bBinaryString() const {
    return eNAGetItemType() == NA_IT_BINAIRE ? 1 : 0;
}

// Compares columns by address, going from the item's components to the record's columns.
// Components are numbered from 1.
int CNAColumn::bIsComposedKeyComponent(const CNAColumn* pclColumn) const {
    if (!bIsComposedKey() || pclColumn == nullptr || m_pclRecord == nullptr) return 0;
    const int nComponents = m_piItem->nGetNumComponents();
    for (int n = 1; n <= nComponents; ++n) {
        INAItemDescription* piComponent = m_piItem->piGetItemComponent(n);
        if (piComponent == nullptr) continue;
        const bool bFound = m_pclRecord->pclGetColumnNoRef(piComponent) == pclColumn;
        // Each component handed out is released before the result is looked at, so the early
        // return does not keep a reference.
        piComponent->nExternalRelease();
        if (bFound) return 1;
    }
    return 0;
}

int CNAColumn::bIsAutoIncrementOnDataBase() {
    return m_pclImported != nullptr && bIsAutoIdType(m_pclImported->eNAGetItemType()) ? 1 : 0;
}

// One yes is enough: an automatic identifier, the item's own mark or the database's mark.
int CNAColumn::bPrimary() const {
    if (bIsIdAuto()) return 1;
    if (m_piItem != nullptr && m_piItem->bPrimary()) return 1;
    return m_pclImported != nullptr && m_pclImported->bPrimary() ? 1 : 0;
}

int CNAColumn::bUnique() const {
    if (m_piItem != nullptr && m_piItem->bUnique()) return 1;
    return m_pclImported != nullptr && m_pclImported->bUnique() ? 1 : 0;
}

int CNAColumn::bIsNullable() const {
    return m_piItem != nullptr ? bItemNullable(m_piItem) : 1;
}

int CNAColumn::bIsNullableOnDataBase() const {
    if (m_pclImported != nullptr) return m_pclImported->bNullable() ? 1 : 0;
    return bIsNullable();
}

// Each description is judged on its own. A unique but nullable item with an imported description
// that refuses NULL but is not unique gives 0, because neither one guarantees both properties.
int CNAColumn::bUniqueNotNull() const {
    if (m_piItem != nullptr && (m_piItem->bPrimary() || (m_piItem->bUnique() && !bItemNullable(m_piItem))))
        return 1;
    if (m_pclImported != nullptr &&
        (m_pclImported->bPrimary() || (m_pclImported->bUnique() && !bItemNullable(m_pclImported))))
        return 1;
    return 0;
}

int CNAColumn::bUpdatable() const {
    return m_pclImported != nullptr && m_pclImported->bUpdatable() ? 1 : 0;
}

int CNAColumn::bGetDescendantComponent(unsigned int n) const {
    return m_piItem != nullptr ? m_piItem->bGetDescendant(static_cast<int>(n)) : 0;
}

int CNAColumn::bGetIgnoreCase(int n) const {
    if (m_pclImported != nullptr) return m_pclImported->bGetIgnoreCase(n);
    return m_piItem != nullptr ? m_piItem->bGetIgnoreCase(n) : 0;
}

// A memo is defined only when the caller sets bit 0x2, and bound only when it sets bit 0x1 in
// bMustBind. With flags 0x1 a memo is bound but not defined; with 0x3 it is both. A composite key
// is neither, since its components are handled as columns of their own.
int CNAColumn::bMustDefine(unsigned int nFlags) {
    if (bIsComposedKey()) return 0;
    if (bIsMemo()) return (nFlags & 0x2) != 0 ? 1 : 0;
    return 1;
}

// Besides composite keys, a column whose eGetTypeColonne is not 0 is left out of binding, although
// bMustDefine still accepts it.
int CNAColumn::bMustBind(unsigned int nFlags) {
    if (bIsComposedKey() || eGetTypeColonne() != 0) return 0;
    if (bIsMemo()) return (nFlags & 0x1) != 0 ? 1 : 0;
    return 1;
}

// Position of this column among the record's memo columns, counted from 0. The answer -1 covers a
// column that is no memo as well as a missing record or list.
int CNAColumn::nGetMemoIndice() const {
    if (m_pclRecord == nullptr) return -1;
    const CNARefArray<CNAColumn>* ptab = m_pclRecord->pclGetTabColumnMemo();
    if (ptab == nullptr) return -1;
    for (int i = 0; i < ptab->nGetNbElement(); ++i)
        if ((*ptab)[i] == this) return i;
    return -1;
}

CNAConnectionDescription* CNAColumn::pclGetCnx() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetConnectionNoRef() : nullptr;
}

CSQLParserInfo* CNAColumn::pclGetSourceQueryNoRef() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetSourceQueryNoRef() : nullptr;
}

int CNAColumn::bSourceIsQuery() const {
    return m_pclRecord != nullptr && m_pclRecord->bSourceIsQuery() ? 1 : 0;
}

CNAConvertVariant* CNAColumn::pclGetVariantClone(CNAError* pclError) const {
    return m_pclVariant != nullptr ? m_pclVariant->pclGetCloneVariant(pclError) : nullptr;
}

// Null when there is no record or no current value; the readers then treat the column as
// undefined, and bSetValue refuses to write.
CNAKQRecord* CNAColumn::_pclGetCurrentKQ() const {
    if (m_pclRecord == nullptr || m_pclRecord->pclGetCurrentValueNoRef() == nullptr) return nullptr;
    return m_pclRecord->pclGetCurrentValueNoRef()->pclGetNAKQRecord();
}

CNAKQRecord* CNAColumn::_pclGetOriginalKQ() const {
    if (m_pclRecord == nullptr || m_pclRecord->pclGetOriginalValueNoRef() == nullptr) return nullptr;
    return m_pclRecord->pclGetOriginalValueNoRef()->pclGetNAKQRecord();
}

unsigned char* CNAColumn::pGetValuePtr(CNARecord* pclRecord) const {
    // A null argument means the column's own record, which lets bInitVariant pass on its parameter
    // untested.
    if (pclRecord == nullptr) pclRecord = m_pclRecord;
    if (pclRecord == nullptr || pclRecord->pclGetCurrentValueNoRef() == nullptr) return nullptr;
    return pGetValuePtr(pclRecord->pclGetCurrentValueNoRef()->pclGetNAKQRecord());
}

unsigned char* CNAColumn::pGetValuePtr(CNAKQRecord* pclKQRecord) const {
    return pclKQRecord != nullptr && m_piItem != nullptr ? pclKQRecord->pbyGetItemValue(m_piItem, 0)
                                                         : nullptr;
}

// --- Values ------------------------------------------------------------------------------------------

int CNAColumn::_bReadKQValue(const CNAKQRecord* pclKQ, CAny* pclValue, unsigned int nElement) {
    // An undefined slot is read as a typed NULL and still counts as success, so a caller must look
    // at the value and not at the return to find out whether there is one.
    if (pclKQ == nullptr || !pclKQ->bItemValueDefined(m_piItem, nElement)) {
        *pclValue = clNullOf(eGetVGType());
        return 1;
    }
    pclKQ->GetItemValue(pclValue, m_piItem, static_cast<int>(nElement));
    return 1;
}

// Takes one of three roads: a memo is read from its variant, a composite key is assembled from its
// components, and other columns are read from the current slot. The memo test comes first.
int CNAColumn::bGetCurrentValue(CAny* pclValue, unsigned int nElement, CNAError* pclError) {
    if (!bIsMemo()) {
        if (bIsComposedKey()) return _bGetComposedKeyValue(pclValue, pclError);
        return _bReadKQValue(_pclGetCurrentKQ(), pclValue, nElement);
    }
    if (m_pclVariant == nullptr) {
        *pclValue = clNullOf(eGetVGType());
        return 1;
    }
    // The file named through bQAttacheMemo is loaded when the value is first asked for. The NULL
    // test keeps it from being loaded again once the variant holds a value.
    if (m_clMemoFile.pszGet()[0] != 0 && m_pclVariant->bIsNull()) {
        if (!m_pclVariant->bLoadFile(m_clMemoFile.pszGet(), pclError, 1)) return 0;
    }
    // A variant that cannot give its value yields a typed NULL, not a failure.
    if (!m_pclVariant->bGetValue(pclValue)) *pclValue = clNullOf(eGetVGType());
    return 1;
}

int CNAColumn::bGetBLOB(CAny* pclValue, CNAError* pclError) {
    return bGetCurrentValue(pclValue, 0, pclError);
}

int CNAColumn::bGetOriginalValue(CAny* pclValue, unsigned int nElement) {
    if (bIsComposedKey()) return _bGetComposedKeyValue(pclValue, nullptr);
    return _bReadKQValue(_pclGetOriginalKQ(), pclValue, nElement);
}

void CNAColumn::_SetItemValueDefinedInKQRecord(int bDefined, unsigned int nElement) {
    CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    if (pclKQ == nullptr) return;
    // Every value of every row read comes here: a defined value of a column that is no memo only sets
    // its flag, without asking the runtime's item whether it is a memo.
    if (bDefined && _eGetSlotKind() != SK_MEMO)
        pclKQ->SetPlainItemDefined(m_piItem);
    else
        pclKQ->SetItemValueDefined(m_piItem, bDefined, nElement);
}

// For a memo this replaces the held value without marking a change: pending file, state and
// refusal are dropped first. Use bSetValueToDB when the new memo value is a modification to be
// written. Other columns write the slot, and the comparison with the original record shows the
// change.
int CNAColumn::bSetValue(const CAny* pclValue, unsigned int nElement, CNAError* pclError) {
    if (bIsMemo()) {
        SetNotModified();
        if (m_pclVariant == nullptr) return 0;
        const int bOk = m_pclVariant->bSetValue(pclValue, pclError);
        if (!bOk) return bOk;
        // The defined bit follows what the variant really holds after the set, so a value that
        // became NULL leaves the slot undefined.
        _SetItemValueDefinedInKQRecord(m_pclVariant->bIsNull() ? 0 : 1, nElement);
        return 1;
    }
    CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    if (pclKQ == nullptr) return 0;
    int nStatus = VG_OK;
    if (!pclKQ->SetItemValueChecked(m_piItem, pclValue, nElement, &nStatus)) {
        // The slot keeps its value: the caller learns that this one cannot go into the item.
        if (pclError != nullptr)
            pclError->SetAnyError(nStatus, pclValue->nGetType(), ConverteItemToVGType(eNAGetItemType(), 0),
                                  FILE_COLUMN, SITE_SET_VALUE, pclGetCnx(), pszGetTableName(), pszGetName());
        return 0;
    }
    // The slot's defined bit and the variant's NULL flag state the same fact in two places. The
    // slot is the reference here, and the flag is brought into line with it.
    if (m_pclVariant != nullptr) {
        if (pclKQ->bItemValueDefined(m_piItem, nElement))
            m_pclVariant->pclGetValue()->SetNull(false);
        else
            m_pclVariant->SetNull();
    }
    return 1;
}

// Writes an identifier straight into the slot as an integer, without a CAny. It answers false,
// with the slot unchanged, for other item types, for memos and when there is no current record.
bool CNAColumn::bSetIdentifier(int64_t nValue) {
    const eNA_ITEMTYPE eType = eNAGetItemType();
    if ((eType != NA_IT_IDAUTO && eType != NA_IT_IDAUTO4) || bIsMemo()) return false;
    CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    if (pclKQ == nullptr) return false;
    if (eType == NA_IT_IDAUTO) {
        pclKQ->SetItemValue(m_piItem, &nValue, sizeof nValue, 0);
    } else {
        // Checked before narrowing: 3000000000 goes into the 8 bytes of an NA_IT_IDAUTO but
        // exceeds 2147483647, the largest value of an NA_IT_IDAUTO4, and is refused there instead
        // of being cut.
        if (nValue < INT32_MIN || nValue > INT32_MAX) return false;
        const auto n = static_cast<int32_t>(nValue);
        pclKQ->SetItemValue(m_piItem, &n, sizeof n, 0);
    }
    if (m_pclVariant != nullptr) m_pclVariant->pclGetValue()->SetNull(false);
    return true;
}

int CNAColumn::bSetValueNULL(CNAError* pclError) {
    const CAny clNull = clNullOf(VG_VIDE);
    return bSetValue(&clNull, 0, pclError);
}

// For ordinary columns the value goes to the variant, which converts it. A memo takes the longer
// way below, which tracks changes and remembers refusals.
int CNAColumn::bSetValueToDB(const CAny* pclValue, unsigned int nElement, CNAError* pclError) {
    if (bIsMemo()) return _bSetValueMemoToDB(pclValue, nElement, pclError);
    return m_pclVariant != nullptr ? m_pclVariant->bSetValue(pclValue, pclError) : 0;
}

int CNAColumn::_bSetValueMemoToDB(const CAny* pclValue, unsigned int nElement, CNAError* pclError) {
    if (m_pclVariant == nullptr) return 0;
    // What the memo held, kept for a value it cannot take (a character its code page lacks).
    CNAKQRecord* pclCurrent = _pclGetCurrentKQ();
    const int bDefined = pclCurrent != nullptr && pclCurrent->bItemValueDefined(m_piItem, nElement);
    // State and file path are copied because _bSetValueMemo changes both before the variant has
    // accepted the value. On failure they go back together with the defined bit, so a refused
    // value does not make the memo look modified.
    const int32_t nState = m_nMemoState;
    const CTString clFile(m_clMemoFile);
    if (_bSetValueMemo(pclValue, nElement, pclError)) {
        m_pstMemoRefused.reset();
        return 1;
    }
    if (pclCurrent != nullptr) pclCurrent->SetItemValueDefined(m_piItem, bDefined, nElement);
    m_nMemoState = nState;
    m_clMemoFile = clFile;
    // The memo's value knows no item of its own.
    if (pclError != nullptr && pclError->pszGetItemName() == nullptr)
        pclError->SetInfoNames(pszGetTableName(), pszGetName());
    // The refusal is kept as text with its source and target types, since the caller's value need
    // not exist any more when the error is raised. A later accepted value, or SetNotModified,
    // removes it.
    CTString clText;
    CAny::nGetString(&clText, pclValue, L"", 0);
    m_pstMemoRefused = std::make_unique<STKQRefusedValue>(
        STKQRefusedValue{VM_ERR_DEPASSEMENT, pclValue->nGetType(), m_pclVariant->wGetVGType(),
                         clText.pszGet() != nullptr ? clText.pszGet() : L""});
    return 0;
}

int CNAColumn::_bSetValueMemo(const CAny* pclValue, unsigned int nElement, CNAError* pclError) {
    const bool bValueNull = pclValue->bEstNull();
    // An empty value counts as NULL only where the database accepts NULL: "" is the same as NULL
    // for a nullable column, but a value of its own for one that refuses NULL.
    const bool bCountsAsNull =
        bValueNull || (bIsNullableOnDataBase() && any_data::nGetUtilDataSize(*pclValue) == 0);
    CNAKQRecord* pclCurrent = _pclGetCurrentKQ();
    // The slot is marked as defined ahead of the set; the caller puts the bit back if the variant
    // refuses the value.
    if (pclCurrent != nullptr && !pclCurrent->bItemValueDefined(m_piItem, nElement) && !bValueNull)
        pclCurrent->SetItemValueDefined(m_piItem, 1, nElement);
    m_clMemoFile.Vide();
    // A memo not fetched yet has no known content to compare with, so a new value counts as a
    // change even if it happens to equal the stored one.
    if (m_pclVariant->eGetVarType() == NA_VARTYPE_UNREAD) {
        m_nMemoState = MEMO_MODIFIED;
        return m_pclVariant->bSetValue(pclValue, pclError);
    }
    CNAKQRecord* pclOriginal = _pclGetOriginalKQ();
    const bool bOriginalDefined =
        pclOriginal != nullptr && pclOriginal->bItemValueDefined(m_piItem, nElement);
    // The row had no memo and still gets none: nothing has to be written, even if a value was set
    // in between.
    if (!bOriginalDefined && bCountsAsNull) {
        m_pclVariant->SetNull();
        m_nMemoState = MEMO_UNCHANGED;
        return 1;
    }
    // The comparison is made only from the unchanged state. Once modified, a memo stays modified
    // here, even when the program sets the same text again.
    if (m_nMemoState == MEMO_UNCHANGED) {
        if (m_pclVariant->bIsNull()) {
            m_nMemoState = bCountsAsNull ? MEMO_UNCHANGED : MEMO_MODIFIED;
        } else {
            CAny clCurrent;
            m_pclVariant->bGetValue(&clCurrent);
            int nDifferentResult = 1;
            // A comparison that fails counts as a difference, so a doubtful case leads to a write
            // and not to a lost value.
            if (!VG_bSucces(nDifferent(clCurrent, *pclValue, &nDifferentResult, 0))) nDifferentResult = 1;
            m_nMemoState = nDifferentResult != 0 ? MEMO_MODIFIED : MEMO_UNCHANGED;
        }
        // The new value equals the held one, so the variant is left as it is and no conversion is
        // spent on it.
        if (m_nMemoState == MEMO_UNCHANGED) return 1;
    }
    return m_pclVariant->bSetValue(pclValue, pclError);
}

int CNAColumn::bCheckAndCorrectKQRecordValues(CNAError* pclError) {
    // Every add and modify asks this of each column: the kept slot kind tells a composite key and a
    // memo without asking the item, but for a memo that may be a composite key as well.
    const eSLOTKIND eKind = _eGetSlotKind();
    if (eKind == SK_COMPOSED || (eKind == SK_MEMO && bIsComposedKey())) return 1;
    // Refusals come first: the slot still holds the former value, and correcting its NULL state
    // before this test would hide that the program's value was lost.
    if (g_bKQRefusedValuesHeld() && !_bCheckRefusedValue(pclError)) return 0;
    if (eKind == SK_MEMO) {
        if (m_pstMemoRefused != nullptr) {
            _RaiseRefusedValue(*m_pstMemoRefused, pclError);
            return 0;
        }
        CNAKQRecord* pclCurrent = _pclGetCurrentKQ();
        if (pclCurrent != nullptr && pclCurrent->bItemValueDefined(m_piItem, 0)) {
            pclCurrent->SetItemValueDefined(m_piItem, 1, 0);
            return 1;
        }
        // An undefined memo is given NULL by the way the program's own values take, so its state
        // is worked out by the same rules.
        const CAny clNull = clNullOf(eGetVGType());
        _bSetValueMemoToDB(&clNull, 0, pclError);
        return 1;
    }
    // bValueDefined is also 0 for a slot that holds an empty date, so such a date becomes a true
    // NULL here. For a defined value only the bound variant's NULL flag is cleared, as it may
    // remain from an earlier value.
    if (!bValueDefined(pclError))
        bSetValueNULL(pclError);
    else if (m_pclVariant != nullptr && m_pclVariant->eGetVarType() == NA_VARTYPE_BOUND)
        m_pclVariant->pclGetValue()->SetNull(false);
    return 1;
}

int CNAColumn::_bCheckRefusedValue(CNAError* pclError) {
    const CNAKQRecord* pclCurrent = _pclGetCurrentKQ();
    STKQRefusedValue st;
    if (pclCurrent == nullptr || !pclCurrent->bGetRefusedValue(m_piItem, &st)) return 1;
    // The item still holds its value before the program's: writing it would answer 1 for a value
    // the program never gave.
    _RaiseRefusedValue(st, pclError);
    return 0;
}

// Raises the stored refusal with its original status and types, then adds the value as a user
// line: a refused "abc" gives "Valeur : abc" when the fallback text is used. Without an error
// object nothing is raised, but the callers still answer 0.
void CNAColumn::_RaiseRefusedValue(const STKQRefusedValue& st, CNAError* pclError) {
    if (pclError == nullptr) return;
    pclError->SetAnyError(st.nStatus, st.wSource, st.wTarget, FILE_COLUMN, SITE_REFUSED_VALUE, pclGetCnx(),
                          pszGetTableName(), pszGetName());
    CTString clLine;
    if (!DLLRES_bLoadString(&gstMyModuleInfo39, MESSAGE_VALUE, &clLine) || clLine.nTaille() == 0)
        clLine = L"Valeur :";
    clLine.Add(L' ');
    clLine.Add(st.sValue.c_str());
    pclError->AddUserMessageNoFormat(clLine.pszGet());
}

int CNAColumn::bConvertDataToDB(CNAError* pclError) {
    if (m_pclVariant == nullptr) return 0;
    // A bound variant takes its bytes from the slot, which can be written without going through
    // the variant. Its NULL flag is therefore set from the slot just before the conversion, or an
    // old flag would decide what is sent.
    if (m_pclVariant->eGetVarType() == NA_VARTYPE_BOUND) {
        if (bValueDefined(pclError))
            m_pclVariant->pclGetValue()->SetNull(false);
        else
            m_pclVariant->SetNull();
    }
    return m_pclVariant->bConvertDataToDB(pclError);
}

// The column counts as unmodified whichever way the value goes back. A missing original variant
// stands for NULL.
int CNAColumn::bRestaureOriginalValue(CNAConvertVariant* pclOriginal, CNAError* pclError) {
    SetNotModified();
    if (m_pclVariant == nullptr) return 1;
    if (pclOriginal != nullptr)
        m_pclVariant->bCopyVariant(pclOriginal, pclError);
    else
        m_pclVariant->SetNull();
    return 1;
}

// File path, state and refusal belong to one memo value and are dropped together. A leftover path
// would be loaded by bGetCurrentValue, a leftover state would report a change, and a leftover
// refusal would stop the next write.
void CNAColumn::SetNotModified() {
    m_clMemoFile.Vide();
    m_nMemoState = MEMO_UNCHANGED;
    m_pstMemoRefused.reset();
}

// Marks a value that the database has but that was not fetched. The variant's value is NULL while
// the slot is defined, so the two disagree on purpose; bValueIsUnreadYet tells this case from a
// real NULL.
void CNAColumn::SetValueIsUnreadYet() {
    if (m_pclVariant != nullptr) {
        m_pclVariant->SetUnreadYet();
        m_pclVariant->pclGetValue()->SetNull(true);
    }
    if (bIsMemo()) SetNotModified();
    _SetItemValueDefinedInKQRecord(1, 0);
}

int CNAColumn::bValueIsUnreadYet() const {
    return m_pclVariant != nullptr && m_pclVariant->eGetVarType() == NA_VARTYPE_UNREAD ? 1 : 0;
}

// Nothing is read at this level: the answer is 0 whatever is passed.
int CNAColumn::bSetValueFromDB(CNAStatement*, unsigned int, CNAError*) {
    return 0;
}

// Notes the path without opening the file, so an unreadable file shows up at the first
// bGetCurrentValue. The variant is set to NULL because that is the condition for loading it there.
int CNAColumn::bQAttacheMemo(const wchar_t* pszPath) {
    m_pstMemoRefused.reset();
    m_clMemoFile = pszPath;
    if (m_pclVariant != nullptr) m_pclVariant->SetNull();
    m_nMemoState = MEMO_MODIFIED;
    return 1;
}

int CNAColumn::bQExtraitMemo(const wchar_t* pszPath, CNAError* pclError) {
    if (m_pclVariant == nullptr) return 0;
    if (!m_pclVariant->bIsNull()) return m_pclVariant->bStoreFile(pszPath, pclError);
    // A NULL memo is stored through the static method with a NULL binary value, as the variant has
    // nothing to write.
    CAny clEmpty = clNullOf(VG_BIN);
    return CNAVariant::gbStoreFile(&clEmpty, pszPath, pclError);
}

// --- State tests -------------------------------------------------------------------------------------

int CNAColumn::bOriginalValueDefined() {
    const CNAKQRecord* pclKQ = _pclGetOriginalKQ();
    return pclKQ != nullptr && pclKQ->bItemValueDefined(m_piItem, 0) ? 1 : 0;
}

// The meaning depends on the slot kind. One defined component is enough for a composite key; a
// memo counts as defined with an attached file or a variant that is not NULL. Kinds that are not
// settled by the defined bit, dates among them, go through bNullOrEquivalent, so an empty date
// answers 0.
int CNAColumn::bValueDefined(CNAError* pclError) {
    const eSLOTKIND eKind = _eGetSlotKind();
    if (eKind == SK_COMPOSED) {
        if (m_pclComponents == nullptr) return 0;
        for (int i = 0; i < m_pclComponents->nGetNbElement(); ++i)
            if ((*m_pclComponents)[i]->bValueDefined(pclError)) return 1;
        return 0;
    }
    if (eKind == SK_MEMO)
        return m_clMemoFile.pszGet()[0] != 0 || (m_pclVariant != nullptr && !m_pclVariant->bIsNull());
    if (eKind == SK_PLAIN) {
        // The defined bit alone decides: a defined slot of these types is never NULL-equivalent.
        const CNAKQRecord* pclKQ = _pclGetCurrentKQ();
        return pclKQ != nullptr && pclKQ->bItemValueDefined(m_piItem, 0) ? 1 : 0;
    }
    return bNullOrEquivalent(pclError) ? 0 : 1;
}

// True only if pclKQ is the current record itself and its defined bit settles the matter. False
// may also mean that the kind is another one, so the caller then has to ask bValueDefined.
bool CNAColumn::bPlainSlotDefinedIn(const CNAKQRecord* pclKQ) const {
    return pclKQ != nullptr && _eGetSlotKind() == SK_PLAIN && pclKQ == _pclGetCurrentKQ() &&
           pclKQ->bItemValueDefined(m_piItem, 0);
}

// Strict test: an empty date is not NULL here, while bNullOrEquivalent accepts it. The two also
// differ when the value cannot be read, this one answering 0 and the other 1.
int CNAColumn::bNull(CNAError* pclError) {
    CAny cl;
    if (!bGetCurrentValue(&cl, 0, pclError)) return 0;
    return cl.bEstNull() ? 1 : 0;
}

int CNAColumn::bNullOrEquivalent(CNAError* pclError) {
    const CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    if (pclKQ == nullptr || !pclKQ->bItemValueDefined(m_piItem, 0)) return 1;
    if (m_clMemoFile.pszGet()[0] != 0) return 0;
    // Every record given back by the runtime asks this of each column: the common answers come from
    // the slot's bytes, without a value built and converted to text.
    const int nFromSlot = _nNullOrEquivalentFromSlot(pclKQ);
    // A negative answer means undecided; the value is then built and tested by the general rule
    // below.
    if (nFromSlot >= 0) return nFromSlot;
    CAny cl;
    if (!bGetCurrentValue(&cl, 0, pclError)) return 1;
    return bNullOrEquivalent(&cl);
}

// Works out how the slot can be tested for NULL and keeps the answer in m_eSlotKind. It depends on
// the item, the imported description and the server's value, so a change in these must be followed
// by _ForgetSlotKind. Types missing from the switch stay SK_VALUE, the slow but general kind.
CNAColumn::eSLOTKIND CNAColumn::_eWorkOutSlotKind() const {
    eSLOTKIND eKind = SK_VALUE;
    if (bIsMemo()) {
        eKind = SK_MEMO;
    } else if (bIsComposedKey()) {
        eKind = SK_COMPOSED;
    } else {
        // A duration of zero, or midnight, is a value, not the empty date that stands for NULL: the
        // defined bit alone says whether there is one.
        const eNA_SERVERVALUE eServerValue = eGetServerValue();
        if (eServerValue == NA_SV_INTERVAL || bTimeOfDayServerValue(eServerValue)) {
            m_eSlotKind = SK_PLAIN;
            return SK_PLAIN;
        }
        const eNA_ITEMTYPE eHost = eNAGetItemType();
        const eNA_ITEMTYPE eDB = eNAGetItemTypeOnDatabase();
        // Has to agree with the bDate test in bNullOrEquivalent, or the short and the general ways
        // would answer differently. An NA_IT_I4 item is SK_PLAIN over an integer column, but
        // SK_VALUE over an NA_IT_DATE8 one. A date-time read into an NA_IT_HEURE item does not
        // count as a date.
        const bool bDateOnDatabase =
            eDB == NA_IT_DATE6 || eDB == NA_IT_DATE8 || (eDB == NA_IT_DATETIME && eHost != NA_IT_HEURE);
        switch (eHost) {
            case NA_IT_IDAUTO:
            case NA_IT_TEXTE:
            case NA_IT_I2:
            case NA_IT_I1:
            case NA_IT_I4:
            case NA_IT_R4:
            case NA_IT_R8:
            case NA_IT_UI2:
            case NA_IT_UI1:
            case NA_IT_REELTURBO:
            case NA_IT_MONETAIRE:
            case NA_IT_I8:
            case NA_IT_UI8:
            case NA_IT_UI4:
            case NA_IT_BOOLEEN:
            case NA_IT_IDAUTO4:
            case NA_IT_UNICODE:
            case NA_IT_DECIMAL:
                // A value read from a defined slot of these types is never NULL, and only dates can
                // stand for NULL.
                eKind = bDateOnDatabase ? SK_VALUE : SK_PLAIN;
                break;
            case NA_IT_DATE6:
            case NA_IT_DATE8:
                eKind = SK_DATE_TEXT;
                break;
            case NA_IT_DATETIME:
                eKind = SK_DATE_TIME;
                break;
            default:
                break;
        }
    }
    m_eSlotKind = eKind;
    return eKind;
}

int CNAColumn::s_nDateTimeNullOrEquivalent(const unsigned char* pby, int nSize) {
    // The value takes the slot's 8 bytes: all zero is the empty date-time.
    if (pby == nullptr || nSize < 8) return -1;
    uint64_t qw = 0;
    // Copied because the slot's address need not be aligned for a 64-bit read. One non-zero byte
    // among the eight is enough for the answer 0.
    memcpy(&qw, pby, sizeof qw);
    return qw == 0 ? 1 : 0;
}

// Answers 1 or 0, or -1 when the bytes do not settle it. The caller must have checked the defined
// bit already: for SK_PLAIN the 0 rests on that check alone.
int CNAColumn::_nNullOrEquivalentFromSlot(const CNAKQRecord* pclKQ) const {
    switch (_eGetSlotKind()) {
        case SK_PLAIN:
            return 0;
        case SK_DATE_TEXT:
            return s_nDateTextNullOrEquivalent(pclKQ->pbyGetItemValue(m_piItem, 0), m_piItem->nGetItemSize());
        case SK_DATE_TIME:
            return s_nDateTimeNullOrEquivalent(pclKQ->pbyGetItemValue(m_piItem, 0), m_piItem->nGetItemSize());
        default:
            return -1;
    }
}

int CNAColumn::bNullOrEquivalent(CNAVariant* pclVariant) {
    if (pclVariant == nullptr || pclVariant->pclGetValue()->bEstNull()) return 1;
    CAny cl;
    pclVariant->vbGetValue(&cl);
    return bNullOrEquivalent(&cl);
}

// General rule, applied to a built value. Outside dates only a real NULL counts. A date-time is
// empty when its 8 bytes are zero; other values are judged by their text, which must be empty.
int CNAColumn::bNullOrEquivalent(CAny* pclValue) {
    if (pclValue->bEstNull()) return 1;
    const eNA_SERVERVALUE eServerValue = eGetServerValue();
    if (eServerValue == NA_SV_INTERVAL || bTimeOfDayServerValue(eServerValue)) return 0;
    const eNA_ITEMTYPE eHost = eNAGetItemType();
    const eNA_ITEMTYPE eDB = eNAGetItemTypeOnDatabase();
    const bool bDate = eHost == NA_IT_DATE6 || eHost == NA_IT_DATE8 || eHost == NA_IT_DATETIME ||
                       eDB == NA_IT_DATE6 || eDB == NA_IT_DATE8 ||
                       (eDB == NA_IT_DATETIME && eHost != NA_IT_HEURE);
    if (!bDate) return 0;
    if (pclValue->nGetType() == VG_DATETIME) {
        static const unsigned char abyZero[8] = {};
        return memcmp(pclValue->pbyGetZone(), abyZero, sizeof abyZero) == 0 ? 1 : 0;
    }
    CAny clText(*pclValue);
    // A value that cannot be turned into text is taken as a real value.
    if (!VG_bSucces(clText.__nCastTo(VG_PSTRW, nullptr, 1))) return 0;
    const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(clText));
    if (psz != nullptr && psz[0] != 0) return 0;
    auto bTextLike = [](eNA_ITEMTYPE e) {
        return e == NA_IT_TEXTE || e == NA_IT_HEURE || e == NA_IT_MEMOTEXTE || e == NA_IT_CHAR ||
               e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE;
    };
    // An empty text counts as NULL if the database accepts NULL, or if neither side is a text
    // type. An empty NA_IT_DATE8 over an NA_IT_DATE8 column gives 1 in both cases; an empty
    // NA_IT_TEXTE over an NA_IT_DATE8 column that refuses NULL gives 0.
    return bIsNullableOnDataBase() || (!bTextLike(eHost) && !bTextLike(eDB)) ? 1 : 0;
}

int CNAColumn::bValueModified(CNAError* pclError) {
    if (bIsComposedKey()) return _bComposedKeyModified(pclError);
    if (bIsMemo()) return m_nMemoState != MEMO_UNCHANGED ? 1 : 0;
    const CNAKQRecord* pclCurrent = _pclGetCurrentKQ();
    const CNAKQRecord* pclOriginal = _pclGetOriginalKQ();
    if (pclCurrent == nullptr || pclOriginal == nullptr) return 0;
    // Tested before the bytes: going from NULL to the number 0 is a change even when both slots
    // contain zeros.
    if (pclCurrent->bItemValueDefined(m_piItem, 0) != pclOriginal->bItemValueDefined(m_piItem, 0)) return 1;
    const unsigned char* pA = pclCurrent->pbyGetItemValue(m_piItem, -1);
    const unsigned char* pB = pclOriginal->pbyGetItemValue(m_piItem, -1);
    if (pA == nullptr || pB == nullptr) return pA != pB ? 1 : 0;
    // The comparison covers the item's total size, not just the size of its first element.
    const int nTotal = m_piItem->nGetTotalSize();
    return nTotal > 0 && memcmp(pA, pB, static_cast<size_t>(nTotal)) != 0 ? 1 : 0;
}

// Compares the current value with another one; option 0x1000 asks whether the column begins with
// it. An undefined column equals only a NULL. Text of mixed widths and uuids are settled first,
// then values of different types, and what remains is compared byte by byte.
int CNAColumn::bSameValue(const CAny* pclOther, unsigned int nOptions, CNAError* pclError) {
    if (!bIsComposedKey() && !bValueDefined(pclError)) return pclOther->bEstNull() ? 1 : 0;
    CAny clCurrent;
    if (!bGetCurrentValue(&clCurrent, 0, pclError)) return 0;
    const unsigned nA = clCurrent.nGetType();
    const unsigned nB = pclOther->nGetType();
    const bool bBothAnsi = any_data::bIsAnsiText(nA) && any_data::bIsAnsiText(nB);
    const bool bBothWide = any_data::bIsWideText(nA, true) && any_data::bIsWideText(nB, true);
    if ((nOptions & 0x1000) != 0 && !bBothAnsi && !bBothWide &&
        (any_data::bIsAnsiText(nA) || any_data::bIsWideText(nA)) &&
        (any_data::bIsAnsiText(nB) || any_data::bIsWideText(nB))) {
        // A beginning given in the other width than the item's text: both compared as wide texts.
        CXYString<wchar_t> clTexte;
        CXYString<wchar_t> clDebut;
        if (!VG_bSucces(clCurrent.__nFillString(clTexte, nullptr)) ||
            !VG_bSucces(pclOther->__nFillString(clDebut, nullptr)))
            return 0;
        const std::wstring_view svTexte(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
        const std::wstring_view svDebut(clDebut.pszGet(), static_cast<size_t>(clDebut.nGetLongueur()));
        // For the text "Dupont" the beginning "Du" is compared with the first two characters and
        // matches. A beginning of seven characters meets the whole six-character text and does not
        // match; an empty one matches.
        return svTexte.substr(0, svDebut.size()) == svDebut ? 1 : 0;
    }
    if ((nOptions & 0x1000) != 0 && nA == VG_UUID_128 &&
        (any_data::bIsAnsiText(nB) || any_data::bIsWideText(nB))) {
        // A beginning of a uuid is one of its text, as the server writes it: lower-case digits in
        // their groups. A whole uuid, in any of its forms, is that uuid.
        CUUID128 clUuid;
        CUUID128 clDonne;
        CXYString<wchar_t> clDebut;
        if (!VG_bSucces(clCurrent.Get(clUuid)) || !VG_bSucces(pclOther->__nFillString(clDebut, nullptr)))
            return 0;
        // A text that parses as a whole uuid is compared as a value, whatever its spelling. Other
        // texts are compared character by character with the formatted uuid, so capital letters do
        // not match there.
        if (clDonne.nFromString(clDebut) == 0) return clDonne == clUuid ? 1 : 0;
        wchar_t szTexte[CUUID128::LONGUEUR_FORMAT + 1];
        clUuid.ToStringFormat(szTexte);
        const std::wstring_view svDebut(clDebut.pszGet(), static_cast<size_t>(clDebut.nGetLongueur()));
        return std::wstring_view(szTexte).substr(0, svDebut.size()) == svDebut ? 1 : 0;
    }
    // Here the bytes are no guide: a 4-byte 5 and an 8-byte 5 are equal but differ in length.
    // Decimals go this way even when both types are the same. A failed comparison counts as not
    // equal.
    if ((nA != nB && !bBothAnsi && !bBothWide) || nA == VG_DECIMAL) {
        int nResult = 0;
        if (!VG_bSucces(nEgalite(clCurrent, *pclOther, &nResult, 0))) return 0;
        return nResult != 0 ? 1 : 0;
    }
    const auto* pbyCurrent = static_cast<const unsigned char*>(any_data::pGetData(clCurrent));
    const uint64_t nCurrent = pbyCurrent != nullptr ? any_data::nGetDataSize(clCurrent) : 0;
    const auto* pbyOther = static_cast<const unsigned char*>(any_data::pGetData(*pclOther));
    const uint64_t nOther = pbyOther != nullptr ? any_data::nGetUtilDataSize(*pclOther) : 0;
    if (nOther > nCurrent) return 0;
    if (nOther > 0 && memcmp(pbyCurrent, pbyOther, static_cast<size_t>(nOther)) != 0) return 0;
    if ((nOptions & 0x1000) != 0) return 1;
    // Zeros behind the common part are filling: a value "AB" followed by eight zero bytes equals a
    // two-byte "AB". With "ABC" the third byte is not zero and the answer is 0.
    for (uint64_t i = nOther; i < nCurrent; ++i)
        if (pbyCurrent[i] != 0) return 0;
    return 1;
}

// --- Composite keys ----------------------------------------------------------------------------------

int CNAColumn::_bGetComposedKeyValue(unsigned char* pbyBuffer, uint64_t nSize, CNAError* pclError) {
    if (m_pclRecord == nullptr || m_piItem == nullptr) return 0;
    // Cleared first, so a NULL component leaves zeros in its place and no old bytes remain.
    memset(pbyBuffer, 0, static_cast<size_t>(nSize));
    const CNAKQRecord* pclKQ = _pclGetCurrentKQ();
    uint64_t nOffset = 0;
    const int nComponents = m_piItem->nGetNumComponents();
    for (int n = 1; n <= nComponents; ++n) {
        INAItemDescription* piComponent = m_piItem->piGetItemComponent(n);
        if (piComponent == nullptr) continue;
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(piComponent);
        const eNA_ITEMTYPE eType = piComponent->eNAGetItemType();
        // A component takes its total size less the closing zero of a text, one byte for
        // NA_IT_TEXTE and two for NA_IT_UNICODE. A NA_IT_TEXTE of total size 11 followed by a
        // 4-byte integer fills bytes 0 to 9, and the integer starts at 10.
        int nWidth = piComponent->nGetTotalSize();
        if (eType == NA_IT_TEXTE) nWidth -= 1;
        if (eType == NA_IT_UNICODE) nWidth -= 2;
        CAny clValue;
        // The value is read to learn whether it can be had and whether it is NULL; the bytes
        // copied into the key come from the slot itself.
        const int bRead = pclColumn != nullptr ? pclColumn->bGetCurrentValue(&clValue, 0, pclError) : 0;
        if (bRead && nWidth > 0 && nOffset < nSize && pclKQ != nullptr && !clValue.bEstNull()) {
            const unsigned char* pbySlot = pclKQ->pbyGetItemValue(piComponent, -1);
            // Cut to the room left in the buffer, so components wider than the key's size cannot
            // write past its end.
            const uint64_t nCopy = std::min<uint64_t>(static_cast<uint64_t>(nWidth), nSize - nOffset);
            if (pbySlot != nullptr) memcpy(pbyBuffer + nOffset, pbySlot, static_cast<size_t>(nCopy));
        }
        // Released before the failure return below, so neither way out keeps the component.
        piComponent->nExternalRelease();
        if (!bRead) return 0;
        // The offset moves on for a NULL component too, which keeps the following ones at their
        // fixed places.
        if (nWidth > 0) nOffset += static_cast<uint64_t>(nWidth);
    }
    return 1;
}

int CNAColumn::_bGetComposedKeyValue(CAny* pclValue, CNAError* pclError) {
    const uint32_t nSize = nGetItemSize();
    // At least one byte is allocated so that data() gives a usable address for a key of size 0;
    // the length passed on is still nSize.
    std::vector<unsigned char> aby(nSize > 0 ? nSize : 1, 0);
    if (!_bGetComposedKeyValue(aby.data(), nSize, pclError)) return 0;
    *pclValue = CAny();
    pclValue->SetType(VG_BIN, 0);
    (*pclValue)->SetValue(aby.data(), nSize);
    return 1;
}

// The key has changed as soon as one component has; a key without registered components counts as
// unchanged.
int CNAColumn::_bComposedKeyModified(CNAError* pclError) {
    if (m_pclComponents == nullptr) return 0;
    for (int i = 0; i < m_pclComponents->nGetNbElement(); ++i)
        if ((*m_pclComponents)[i]->bValueModified(pclError)) return 1;
    return 0;
}

// --- Diagnostic text ---------------------------------------------------------------------------------

int CNAColumn::bCurrentValueToString(CXYStringConcat<wchar_t>* pclText, int bWithName, CNAError* pclError) {
    // With the name, a column ID holding 12 gives "<ID> = <12>" and a NULL gives "<ID> = <NULL>".
    // Without it the text is just "12", and a NULL, a failed read or a failed conversion leaves it
    // empty.
    pclText->Vide();
    if (bWithName) {
        pclText->Add(L"<");
        pclText->Add(pszGetName() != nullptr ? pszGetName() : L"");
        pclText->Add(L"> = <");
    }
    // Asked before the value is read, because an unfetched value carries the NULL flag and could
    // be shown as NULL.
    if (bValueIsUnreadYet()) {
        pclText->Add(L"UNREAD YET");
        if (bWithName) pclText->Add(L">");
        return 1;
    }
    CAny cl;
    if (!bGetCurrentValue(&cl, 0, pclError)) {
        if (bWithName) pclText->Add(L"ERROR RETRIEVING VALUE>");
        return 0;
    }
    if (cl.bEstNull()) {
        if (bWithName) pclText->Add(L"NULL");
    } else if (cl.nGetType() == VG_BIN && bWithName) {
        CXYString<wchar_t> clDump;
        CAny::nGetString(&clDump, cl, L"", 0);
        pclText->Add(clDump.pszGet());
    } else {
        // A copy is converted, so the type and size reported when the conversion fails are those
        // of the value itself.
        CAny clText(cl);
        const uint64_t nSize = any_data::nGetDataSize(cl);
        const uint16_t wType = cl.nGetType();
        if (clText.__nCastTo(VG_PSTRW, nullptr, 1) == VG_OK) {
            const auto* psz = static_cast<const wchar_t*>(any_data::pGetData(clText));
            pclText->Add(psz != nullptr ? psz : L"");
        } else if (bWithName) {
            pclText->Add(L"IMPOSSIBLE TEXT CONVERSION (VG Type=");
            pclText->AddNumber(static_cast<int>(wType), 0);
            pclText->Add(L", Data Size=");
            pclText->AddNumber(static_cast<int64_t>(nSize), 0);
            pclText->Add(L")");
        }
    }
    if (bWithName) pclText->Add(L">");
    return 1;
}
