// One item of a record as the statements and the data access see it: the runtime's item joined with
// the item imported from the database, its SQL names, its value variant, and the answers about the
// item that the SQL builders and the record verbs need. CNAColumnSQL describes one result column of
// a direct SQL statement.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "interfaces/INAItemDescription.h"
#include "statement/item_type.h"
#include "statement/kq_record_refusals.h"
#include "toolkit/interf.h"
#include "toolkit/string_concat.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CAny;
class CNAError;
class CNARecord;
class CNAStatement;
class CNAKQRecord;
class CNAVariant;
class CNAConvertVariant;
class CNAItemDescription;
class CNAConnectionDescription;
class CSQLParserInfo;

class CNAColumn : public CInterf {
public:
    // Memo states.
    enum : int32_t { MEMO_UNCHANGED = 0, MEMO_MODIFIED = 1 };

    explicit CNAColumn(INAItemDescription* piItem);
    ~CNAColumn() override;

    // --- Virtual slots after the base's ---------------------------------------------------------
    virtual int bInitVariant(CNARecord* pclRecord, CNAError* pclError);
    virtual int bSetImportedItemDesc(CNAItemDescription* pclItem, CNAError* pclError);
    virtual int bFormatName(CNAError* pclError);
    virtual int bIsAutoIncrementOnDataBase();
    virtual const wchar_t* pszGetAliasNomTable();
    virtual const wchar_t* pszGetFormatedAliasNomTable();
    virtual int bGetCurrentValue(CAny* pclValue, unsigned int nElement, CNAError* pclError);
    virtual int bGetOriginalValue(CAny* pclValue, unsigned int nElement);
    virtual int bCurrentValueToString(CXYStringConcat<wchar_t>* pclText, int bWithName, CNAError* pclError);
    virtual int bSetValue(const CAny* pclValue, unsigned int nElement, CNAError* pclError);
    // An identifier the server made written into the slot of an automatic identifier of 8 or 4 bytes,
    // as bSetValue writes the same number; false, nothing touched, for any other column or a number
    // the slot cannot hold.
    bool bSetIdentifier(int64_t nValue);
    virtual int bValueModified(CNAError* pclError);
    virtual int bValueDefined(CNAError* pclError);
    virtual int bOriginalValueDefined();
    virtual int bCheckAndCorrectKQRecordValues(CNAError* pclError);
    virtual int bSetValueFromDB(CNAStatement* pclStatement, unsigned int n, CNAError* pclError);
    // The value of the statement's current row in result column nColumn, taken as bSetValueFromDB
    // takes the column's own.
    int bSetValueFromResultColumn(CNAStatement* pclStatement, unsigned int nColumn, unsigned int nElement,
                                  CNAError* pclError);
    virtual int bQAttacheMemo(const wchar_t* pszPath);
    virtual int bQExtraitMemo(const wchar_t* pszPath, CNAError* pclError);
    virtual int bGetBLOB(CAny* pclValue, CNAError* pclError);
    virtual int bMustDefine(unsigned int nFlags);
    virtual int bMustBind(unsigned int nFlags);
    virtual int bRestaureOriginalValue(CNAConvertVariant* pclOriginal, CNAError* pclError);

    // --- Set-up ------------------------------------------------------------------------------------
    int bInit(CNARecord* pclRecord, CNAItemDescription* pclImported, CNAError* pclError);
    int bUpdateChangedTypeInCurrentRecord(CNAError* pclError);
    int bInitVariant_NV_Any(CNAConvertVariant* pclVariant, unsigned short wType);
    // The value into a variant this column typed before, without typing it again: what
    // bInitVariant_NV_Any(pclVariant, 0) then bSetValue would leave. -1 when the variant must be
    // typed afresh (see CNAConvertVariant::nRefillValue).
    int nRefillVariant_NV_Any(CNAConvertVariant* pclVariant, const CAny* pclValue, CNAError* pclError,
                              CAny* pclGivenUp = nullptr);
    // The current record's value read into a variant this column typed before, where it stands:
    // what bGetCurrentValue then nRefillVariant_NV_Any with that value given up would leave. The
    // variant's value, or nullptr when that value goes the general road (NULL, a memo, a composite
    // key, or a kind CNAKQRecord::bGetItemValueAgain leaves out).
    const CAny* pclRereadCurrentInto(CNAConvertVariant* pclVariant);
    void AddCompositeKey(CNAColumn* pclComponent);
    CNARefArray<CNAColumn>* pclGetTabComponent() const { return m_pclComponents; }
    void SetAliasNomTable(const wchar_t* pszAlias, const wchar_t* pszFormatedAlias);

    // --- Item information ----------------------------------------------------------------------------
    INAItemDescription* piGetItemDesc() const { return m_piItem; }
    INAItemDescription* pclGetItemDescription() const { return m_piItem; }
    CNAItemDescription* pclGetImportedItemDesc() const { return m_pclImported; }
    // What the database says of the column (its type, how it compares), for the conditions on it: the
    // imported item, else a translated query's own item; null when there is none.
    const CNAItemDescription* pclGetServerItemDesc() const { return _pclGetServerItemDesc(); }
    CNARecord* pclGetRecord() const { return m_pclRecord; }
    const wchar_t* pszGetName() const;
    const wchar_t* pszGetOriginalName() const;
    const wchar_t* pszGetSourceName() const;
    const wchar_t* pszGetTableName() const;
    const wchar_t* pszGetFormatedName() const { return m_clFormatedName.pszGet(); }
    const wchar_t* pszGetFormatedOriginalName() const { return m_clFormatedOriginalName.pszGet(); }
    const wchar_t* pszGetFormatedSelectName(int bUseFormatedName, CNAError* pclError);
    // This and the other answers read straight from the item (bIsComposedKey, bIsIdAuto,
    // eGetTypeColonne) are inline: each write asks them of every column several times.
    eNA_ITEMTYPE eNAGetItemType() const { return m_piItem != nullptr ? m_piItem->eNAGetItemType() : NA_IT_EMPTY; }
    eNA_ITEMTYPE eNAGetItemTypeOnDatabase() const;
    eNA_ITEMTYPE eNAGetItemTypeOnDatabaseEx() const;
    // How the database's values of the column reach its item and go back (the imported item's word),
    // NA_SV_PLAIN when the item holds them as any other value: the column's item is not one of the
    // kind's (a text item over a duration takes the database's text).
    eNA_SERVERVALUE eGetServerValue() const;
    // What follows the column's name in a select list so that the database writes its values in the
    // text its item reads (an object's number instead of its name); null for the column as it is.
    const wchar_t* pszGetSelectConversion() const;
    // What goes before the name for that conversion, when it needs anything there; null otherwise.
    const wchar_t* pszGetSelectConversionBefore() const;
    // A name of the column (formatted, with its table where it needs one) within the conversion: the
    // value the item reads, which conditions compare and orders follow. The name alone for a column
    // read as it is.
    void ConvertedName(const wchar_t* pszName, CTString* pclOut) const;
    int nGetDBType() const;
    unsigned short eGetVGType() const;
    uint32_t nGetItemSize() const;
    uint32_t nGetValueSize() const { return nGetItemSize(); }
    int nGetLogicalSize() const;
    int nGetLogicalSizeOnDatabase() const;
    int nGetIntegerPart() const;
    int nGetDecimalPart() const;
    int nGetPhysicalIndice() const;
    int bIsMemo() const;
    int bIsMemoText() const;
    int bIsMemoBin() const;
    int bIsMemoDB() const;
    // Whether the database can sort the column's values, as the table's description from the
    // database says, or a translated query's item completed from it (a column it did not describe
    // counts as sortable).
    int bDBSortable() const;
    int bLiteral() const;
    int bBinaryString() const;
    int bIsComposedKey() const { return m_piItem != nullptr && m_piItem->bIsComposedKey() ? 1 : 0; }
    int bIsComposedKeyComponent(const CNAColumn* pclColumn) const;
    int bIsIdAuto() const { return bIsAutoIdType(eNAGetItemType()) ? 1 : 0; }
    int bPrimary() const;
    int bUnique() const;
    int bIsUnique() const { return bUnique(); }
    int bIsNullable() const;
    int bIsNullableOnDataBase() const;
    int bUniqueNotNull() const;
    int bUpdatable() const;
    int bGetDescendantComponent(unsigned int n) const;
    int bGetIgnoreCase(int n) const;
    int eGetTypeColonne() const { return m_piItem != nullptr && m_piItem->vbIsComputedColumnAll() ? 1 : 0; }
    int nGetMemoIndice() const;
    CNAConnectionDescription* pclGetCnx() const;
    CSQLParserInfo* pclGetSourceQueryNoRef() const;
    int bSourceIsQuery() const;
    CNAConvertVariant* pclGetNAValue() const { return m_pclVariant; }
    CNAConvertVariant* pclGetVariantClone(CNAError* pclError) const;
    unsigned char* pGetValuePtr(CNARecord* pclRecord) const;
    unsigned char* pGetValuePtr(CNAKQRecord* pclKQRecord) const;

    // --- Values ------------------------------------------------------------------------------------
    int bSetValueNULL(CNAError* pclError);
    int bSetValueToDB(const CAny* pclValue, unsigned int nElement, CNAError* pclError);
    int _bSetValueMemoToDB(const CAny* pclValue, unsigned int nElement, CNAError* pclError);
    int bConvertDataToDB(CNAError* pclError);
    void SetNotModified();
    void SetValueIsUnreadYet();
    int bValueIsUnreadYet() const;
    void _SetItemValueDefinedInKQRecord(int bDefined, unsigned int nElement);
    int32_t nGetMemoState() const { return m_nMemoState; }
    const wchar_t* pszGetAttachedMemo() const { return m_clMemoFile.pszGet(); }

    // --- State tests ---------------------------------------------------------------------------------
    int bNull(CNAError* pclError);
    int bNullOrEquivalent(CNAError* pclError);
    int bNullOrEquivalent(CNAVariant* pclVariant);
    int bNullOrEquivalent(CAny* pclValue);
    // Whether the slot of this column in pclKQ, its own current record, is defined while a defined
    // slot of its kind is never NULL-equivalent: bValueDefined answers 1 then, and marking the slot
    // defined again leaves the record as it is.
    bool bPlainSlotDefinedIn(const CNAKQRecord* pclKQ) const;
    int bSameValue(const CAny* pclOther, unsigned int nOptions, CNAError* pclError);

    // --- Composite keys ------------------------------------------------------------------------------
    int _bGetComposedKeyValue(unsigned char* pbyBuffer, uint64_t nSize, CNAError* pclError);
    int _bGetComposedKeyValue(CAny* pclValue, CNAError* pclError);
    int _bComposedKeyModified(CNAError* pclError);

    // How the column's defined slot is judged NULL-equivalent, kept from the first question until its
    // item or its imported item changes.
    enum eSLOTKIND : int32_t {
        SK_UNKNOWN = 0,
        SK_MEMO,       // a memo: its file and its value decide
        SK_COMPOSED,   // a composite key: its components decide
        SK_PLAIN,      // a defined slot is never NULL-equivalent
        SK_DATE_TEXT,  // a date text: its digits decide
        SK_DATE_TIME,  // a date-time: its 8 bytes decide
        SK_VALUE,      // the value must be read and judged
    };
    eSLOTKIND _eGetSlotKind() const { return m_eSlotKind != SK_UNKNOWN ? m_eSlotKind : _eWorkOutSlotKind(); }
    // The kind as kept, SK_UNKNOWN while it is not worked out.
    eSLOTKIND _eGetKeptSlotKind() const { return m_eSlotKind; }
    // A row's values fill the record's columns up to the first composite key (or memo that is one).
    bool bEndsRowFill(eSLOTKIND eKind) const {
        return eKind == SK_COMPOSED || (eKind == SK_MEMO && bIsComposedKey());
    }
    // Moves each time the slot kind is forgotten (the item or the imported item changed): what was
    // learnt from the column before then no longer holds.
    uint32_t nGetSlotGeneration() const { return m_nSlotGeneration; }
    // NULL-equivalence of a defined date slot judged from its bytes: 1, 0, or -1 when the value must
    // be read and judged. A null slot always asks for the value. The date text's inline: the record
    // given back after every read judges its date columns this way.
    static int s_nDateTextNullOrEquivalent(const unsigned char* pby, int nSize) {
        // A date text of digits that are not all zero reads as a non-empty text.
        if (pby == nullptr || nSize <= 0) return -1;
        // The full date of eight digits, tested at once: each byte's high half is 3 (0x30-0x3F), and
        // adding 6 leaves it 3 only up to '9' (no byte carries into the next one).
        if (nSize == 8 || (nSize > 8 && pby[8] == 0)) {
            uint64_t qw = 0;
            std::memcpy(&qw, pby, sizeof qw);
            constexpr uint64_t kqwHaut = 0xF0F0F0F0F0F0F0F0u;
            constexpr uint64_t kqwZeros = 0x3030303030303030u;
            if ((qw & kqwHaut) == kqwZeros && ((qw + 0x0606060606060606u) & kqwHaut) == kqwZeros)
                return qw != kqwZeros ? 0 : -1;
        }
        bool bNonZero = false;
        int i = 0;
        for (; i < nSize && pby[i] != 0; ++i) {
            if (pby[i] < '0' || pby[i] > '9') return -1;
            bNonZero = bNonZero || pby[i] != '0';
        }
        return i > 0 && bNonZero ? 0 : -1;
    }
    static int s_nDateTimeNullOrEquivalent(const unsigned char* pby, int nSize);

private:
    // The description of what the database says of the column: the imported item, else a translated
    // query's own item; null when there is none.
    const CNAItemDescription* _pclGetServerItemDesc() const {
        return m_pclImported != nullptr ? m_pclImported : m_pclQueryItem;
    }
    eSLOTKIND _eWorkOutSlotKind() const;
    CNAKQRecord* _pclGetCurrentKQ() const;
    CNAKQRecord* _pclGetOriginalKQ() const;
    // 0, with the conversion error, when the runtime gave the current record's item a value it
    // refused and the item has been given none since.
    int _bCheckRefusedValue(CNAError* pclError);
    // The error of a value refused, as the add or modify of its record answers it.
    void _RaiseRefusedValue(const STKQRefusedValue& st, CNAError* pclError);
    int _bSetValueMemo(const CAny* pclValue, unsigned int nElement, CNAError* pclError);
    int _bReadKQValue(const CNAKQRecord* pclKQ, CAny* pclValue, unsigned int nElement);
    // bNullOrEquivalent of a defined slot answered from its bytes: 1, 0, or -1 when the value must be
    // read and judged.
    int _nNullOrEquivalentFromSlot(const CNAKQRecord* pclKQ) const;

    INAItemDescription* m_piItem = nullptr;
    CNAItemDescription* m_pclImported = nullptr;
    // A translated query's own item, which the catalogue of its table completes; null for a table,
    // whose items are the runtime's and know nothing of the database. Set with the column's names.
    const CNAItemDescription* m_pclQueryItem = nullptr;
    CTString m_clFormatedName;
    CNARecord* m_pclRecord = nullptr;
    CNARefArray<CNAColumn>* m_pclComponents = nullptr;
    CTString m_clAliasNomTable;
    CTString m_clFormatedAliasNomTable;
    CTString m_clFormatedOriginalName;
    CTString m_clSelectName;
    CNAConvertVariant* m_pclVariant = nullptr;
    int32_t m_nMemoState = MEMO_UNCHANGED;
    CTString m_clMemoFile;
    // A value the program gave the memo that it could not take, until the memo takes another or is
    // read again: the record's add or modify answers its error instead of writing the memo as it was.
    std::unique_ptr<STKQRefusedValue> m_pstMemoRefused;
    mutable eSLOTKIND m_eSlotKind = SK_UNKNOWN;
    uint32_t m_nSlotGeneration = 0;

    void _ForgetSlotKind() {
        m_eSlotKind = SK_UNKNOWN;
        ++m_nSlotGeneration;
    }
};

// One result column of a direct SQL statement, filled by the back end.
class CNAColumnSQL {
public:
    CNAColumnSQL() = default;
    CNAColumnSQL(const CNAColumnSQL&) = delete;
    CNAColumnSQL& operator=(const CNAColumnSQL&) = delete;
    virtual ~CNAColumnSQL();

    CTString m_clName;             // the server's column name
    int64_t m_nTypeModifier = 0;   // the server's type modifier (-1 when none)
    uint32_t m_nSize = 0;          // set with the item type by the type mapping
    int32_t m_nIntegerDigits = 0;  // numeric with a type modifier
    int32_t m_nDecimalDigits = 0;
    uint32_t m_nServerType = 0;  // the server's type identifier
    CTString m_clText2;
    int32_t m_nFormat = 0;  // 0 text, 1 binary
    int32_t m_nValue9 = 0;
    eNA_ITEMTYPE m_eItemType = NA_IT_EMPTY;
    int16_t m_nValue11 = 0;
    CTString m_clTableName;  // named when a binary value cannot be decoded
    CTString m_clText13;
    int32_t m_nValue14 = 0;
};
