// The plug-in's description of one data source: a database table, or the result of a query or of a
// direct SQL statement. It holds the ordered items, the sublists of keys and memos, the record
// layout computed from the items and the item that browses best, and it is what the runtime
// receives as INADataSourceDescription.
//
// Objects are made through the driver's factory (the back end answers its own subclass, which
// supplies the catalogue queries through the four hooks).
#pragma once

#include <cstdint>
#include <vector>

#include "driver/item_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CNAConnectionDescription;
class CNAError;
class CNAStatementSQL;
class CSQLParserInfo;
class IInfoRubrique;
template <class T>
class CXYStringConcat;

// The runtime engine's item type codes (0 to 47).
enum eKQTYPES : int;

class CNADataSourceDescription : public INADataSourceDescription {
public:
    explicit CNADataSourceDescription(CNAConnectionDescription* pclConnection);
    CNADataSourceDescription(const CNADataSourceDescription&) = delete;
    CNADataSourceDescription& operator=(const CNADataSourceDescription&) = delete;

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 6; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INADataSourceDescription -----------------------------------------------------------------
    void ExternalAddRef() override { ++m_nExternalRef; }
    int nExternalRelease() override;
    const wchar_t* pszGetLogicalName() const override { return m_clLogicalName.pszGet(); }
    const wchar_t* pszGetPhysicalName() const override { return m_clLogicalName.pszGet(); }
    const wchar_t* pszGetDefaultDirectory() const override { return L""; }
    int nGetDiskRecordSize() const override { return m_nDiskRecordSize; }
    void EmptySlot44() override {}
    int nGetNumItems() const override { return m_tabItems.nGetNbElement(); }
    int nGetNumKeys() const override { return m_tabKeys.nGetNbElement(); }
    int nGetNumMemos() const override { return m_tabMemos.nGetNbElement(); }
    int nGetNumItemPhysicallyInFic() const override { return nGetNumItems(); }
    INAItemDescription* piNAGetItem(const wchar_t* pszName) const override;
    INAItemDescription* piNAGetItem(unsigned n) const override;
    INAItemDescription* piNAGetKey(unsigned n) const override;
    INAItemDescription* piNAGetMemo(unsigned n) const override;
    int eGetNASubDataType() const override { return 1; }
    const wchar_t* pszGetDBTableName() const override { return m_clDBTableName.pszGet(); }
    INAItemDescription* piGetBestParseItemDesc() override;
    const wchar_t* pszGetExtendedInfo() const override { return m_clExtendedInfo.pszGet(); }
    const wchar_t* pszGetType() const override { return m_clType.pszGet(); }
    const wchar_t* pszGetOwner() const override { return m_clOwner.pszGet(); }
    const wchar_t* pszGetDefaultDatabase() const override;
    const wchar_t* pszGetExtension() const override { return nullptr; }
    const wchar_t* pszGetCaption() const override { return nullptr; }
    int bGetNullSupported() const override { return 1; }
    void EmptySlot136() override {}
    void EmptySlot137() override {}
    void EmptySlot138() override {}
    void EmptySlot139() override {}
    void EmptySlot140() override {}
    void EmptySlot141() override {}
    void EmptySlot142() override {}
    void EmptySlot143() override {}
    void EmptySlot144() override {}
    void EmptySlot145() override {}

    // --- Slots of the object itself ---------------------------------------------------------------
    virtual ~CNADataSourceDescription();
    virtual int nGetMemoryRecordSize() const { return m_nMemoryRecordSize; }
    // Item by name with a runtime reference (option bit 0: trailing blanks ignored on both sides).
    virtual CNAItemDescription* pclNAGetItem(const wchar_t* pszName, int nOptions) const;
    // Every item of the runtime's description must exist here by name; error 20 names the first
    // missing one.
    virtual int bAreDescriptionCompatible(INADataSourceDescription* piHost, CNAError* pclError);
    virtual void MakeNewName(CTString* pclOut, const wchar_t* pszName, int n);
    virtual CNADataSourceDescription* pclGetCloneDataSourceDescription(CNAItemDescription::eCLONEDESC eMode,
                                                                       CNAError* pclError);
    virtual int _bGetDataSourceInfo(int nOptions, CNAError* pclError);
    // Hooks of a database back end: the catalogue query of the columns and of the indexes, and the
    // reading of their results.
    virtual int _bGetQueryShowColumns(CXYStringConcat<wchar_t>* pclQuery, CNAError* pclError);
    virtual int _bInitItemFromQueryShowColumns(CNAStatementSQL* pclResult, int nOptions, CNAError* pclError);
    virtual int _bGetQueryShowIndex(CXYStringConcat<wchar_t>* pclQuery, CNAError* pclError);
    virtual int _bInitKeysFromQueryShowIndex(CNAStatementSQL* pclResult, CNAError* pclError);

    // --- Counts -------------------------------------------------------------------------------------
    void AddRef() { ++m_nInternalRef; }
    int nRelease();
    int nGetRef() const { return static_cast<int>(m_nInternalRef); }
    int nGetExternalRef() const { return static_cast<int>(m_nExternalRef); }

    // --- Building -----------------------------------------------------------------------------------
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
    void SetLogicalName(const wchar_t* pszName) { m_clLogicalName = pszName; }
    void SetDBName(const wchar_t* pszName) { m_clDBTableName = pszName; }
    int bInitDataSourceDescriptionFromDB(const wchar_t* pszName, int nOptions, CNAError* pclError);
    // The columns of a table of the database as its description has them, without its indexes; no
    // item and no error for a table the catalogue does not know. Answers 0 with the error recorded
    // when the catalogue could not be read.
    int bReadItemsFromDB(const wchar_t* pszName, CNAError* pclError);
    int bInitDataSourceDescriptionFromStatement(CNAStatementSQL* pclStatement, CNAError* pclError);
    int bCompleteDescription(CSQLParserInfo* pclParser, CNAError* pclError);
    // What the database says of the columns behind a translated query's items, read from the
    // catalogue of their tables (their columns, once a table): how their values reach the items and
    // go back, and whether the database can order them, as a table's own items have it. Computed
    // items, and the items of a source the catalogue does not know (a set-returning function, a
    // table of the query's own WITH), keep what the runtime described. Answers 0 with the error
    // recorded when the catalogue could not be read.
    int bCompleteFromCatalogue(CSQLParserInfo* pclParser, CNAError* pclError);

    void _AddItem(CNAItemDescription* pclItem);
    int bAddItem(const wchar_t* pszName, const wchar_t* pszSourceName, const wchar_t* pszNameInSource,
                 unsigned nDimension, unsigned nSize, eNA_ITEMTYPE eType, int nIndex, int nKeyIndex,
                 unsigned short wKeyFlags, int nIntegerPart, int nDecimalPart, CNAError* pclError);
    int _bSetKeyType(CNAItemDescription* pclItem, unsigned short wKind);
    int _bSetKeyType(int nIndex, unsigned short wKind);
    int _bSetKeyType(const wchar_t* pszName, unsigned short wKind, CNAError* pclError);
    int _bAddItemComponent(CNAItemDescription* pclComposite, int nIndex);
    int _bAddItemComponent(CNAItemDescription* pclComposite, const wchar_t* pszName, CNAError* pclError);
    void UpdateRecordSize();

    // --- Lookups ------------------------------------------------------------------------------------
    CNAItemDescription* pclNAGetItemNoRef(const wchar_t* pszName, int nOptions) const;
    CNAItemDescription* pclNAGetItemByPhysicalIndiceDB(unsigned n) const;
    INAItemDescription* piNAGetKey(const wchar_t* pszName) const;
    // pclNAGetItem(name, 2), error 26 when there is none.
    CNAItemDescription* pclNAGetCorrespondingItem(const wchar_t* pszName, CNAError* pclError);
    // Items, keys and memos by position, without reference; null past the end.
    CNAItemDescription* pclGetItemNoRef(int n) const;
    CNAItemDescription* pclGetKeyNoRef(int n) const;
    CNAItemDescription* pclGetMemoNoRef(int n) const;

    void _SetBestParseItem(INAItemDescription* piItem);
    void _SetBestParseItem(const wchar_t* pszName);

    // --- Unique indexes (primary keys and unique constraints among them) read from the database ----
    // A write that finds a key taken hears the index's name from the server: the names of its
    // items, in order, tell which key it was.
    // bWhole: the index covers every row (it has no condition of its own, as a partial index has).
    void _AddUniqueIndex(const wchar_t* pszName, std::vector<CTString> tabItems, bool bWhole = true);
    // The item names of the unique index of that name (compared exactly, as the server names it);
    // null when there is none.
    const std::vector<CTString>* ptabGetUniqueIndexItems(const wchar_t* pszName) const;
    // Whether a unique index over every row names a single row by its items: each of them an item
    // that cannot be NULL, and one that bHeld answers true for (a column the values come from).
    template <class F>
    bool bSingleRowKey(F bHeld) const {
        if (!m_bKeysCoverEveryRow) return false;
        for (const STUniqueIndex& st : m_tabUniqueIndexes) {
            if (!st.bWhole) continue;
            bool bPins = true;
            for (const CTString& clItem : st.tabItems) {
                const CNAItemDescription* pclItem = pclNAGetItemNoRef(clItem.pszGet(), 0);
                if (pclItem == nullptr || pclItem->bNullable() || !bHeld(clItem.pszGet())) {
                    bPins = false;
                    break;
                }
            }
            if (bPins) return true;
        }
        return false;
    }

    // The server gives each row of the source a place of its own that a write can name (a table's
    // rows; a view's have none).
    void SetRowsHaveServerPlace(bool b) { m_bRowsHaveServerPlace = b; }
    bool bRowsHaveServerPlace() const { return m_bRowsHaveServerPlace; }
    // Whether the unique indexes hold over every row the source shows: not so for a table that shows
    // the rows of tables inheriting from it, which its indexes do not cover.
    void SetKeysCoverEveryRow(bool b) { m_bKeysCoverEveryRow = b; }
    // A partitioned table: an add into it cannot give its row's version back.
    void SetPartitioned(bool b) { m_bPartitioned = b; }
    bool bPartitioned() const { return m_bPartitioned; }
    // The source shows rows of more than one table (a partitioned table's, or a plain table's with tables
    // inheriting from it): a row's place within its table names it only with that table.
    void SetRowsFromSeveralTables(bool b) { m_bRowsFromSeveralTables = b; }
    bool bRowsFromSeveralTables() const { return m_bRowsFromSeveralTables; }
    // A table's rows all in its own file: a plain table no table inherited from when it was described.
    bool bRowsInOneFile() const { return m_bRowsHaveServerPlace && !m_bRowsFromSeveralTables; }
    // The kinds of write whose statements the table's rules take over (DO INSTEAD): the server refuses
    // their RETURNING, or would answer the rule's rows rather than the table's. A delete asks nothing
    // back.
    enum : uint8_t { INSTEAD_INSERT = 1, INSTEAD_UPDATE = 2 };
    void SetWritesTakenByRules(uint8_t by) { m_byWritesTakenByRules = by; }
    uint8_t byGetWritesTakenByRules() const { return m_byWritesTakenByRules; }
    // A rule of the table, of any kind, acts on its deletes: the server takes no delete of it inside a
    // WITH.
    void SetDeletesMeetRules(bool b) { m_bDeletesMeetRules = b; }
    bool bDeletesMeetRules() const { return m_bDeletesMeetRules; }
    // The same of its modifies: a rule that does something besides them (DO ALSO) as well as one that
    // does something instead.
    void SetUpdatesMeetRules(bool b) { m_bUpdatesMeetRules = b; }
    bool bUpdatesMeetRules() const { return m_bUpdatesMeetRules; }
    // Every role may read the server's locks and the status of transactions: whether a row of the
    // transaction's own lies in a file the transaction made can be asked of the server.
    void SetOwnRowsCheckable(bool b) { m_bOwnRowsCheckable = b; }
    bool bOwnRowsCheckable() const { return m_bOwnRowsCheckable; }
    // The kinds of write (INSTEAD_INSERT, INSTEAD_UPDATE) whose row the server may write otherwise than it
    // was sent: a BEFORE row trigger of the table, or of a table whose rows it shows, may change it.
    void SetRowsChangedOnWrite(uint8_t by) { m_byRowsChangedOnWrite = by; }
    uint8_t byGetRowsChangedOnWrite() const { return m_byRowsChangedOnWrite; }

    // The column query of the import found the table, and the table has no column: the description
    // has no item, and the table is there all the same.
    void _SetFoundWithoutColumns() { m_bFoundWithoutColumns = true; }

    int nGetSubItemCount() const { return m_nSubItemCount; }

    // The item type of a runtime engine item type code.
    static eNA_ITEMTYPE g_eGetNAItemType(eKQTYPES eType);
    static eNA_ITEMTYPE g_eGetNAItemType(int nType) { return g_eGetNAItemType(static_cast<eKQTYPES>(nType)); }

    // Name comparison of descriptions: case and accents ignored; bit 0 of the options also ignores
    // trailing spaces on both sides.
    static bool g_bSameName(const wchar_t* pszA, const wchar_t* pszB, int nOptions);

private:
    static void _RemoveAt(CNARefArray<CNAItemDescription>& tab, int n);
    // A new item from the driver's factory; out of memory on the error object when it gives none.
    static CNAItemDescription* _pclAllocItem(CNAError* pclError);
    // Stores an item that already carries the cache's runtime reference.
    void _SetBestParseItemRef(INAItemDescription* piItem);
    void _AddKey(CNAItemDescription* pclItem);
    void _RemoveKey(CNAItemDescription* pclItem);
    void _RemoveMemo(CNAItemDescription* pclItem);
    INAItemDescription* _piComputeBestParseItem() const;
    // The catalogue's columns of the table into the items; none for a table it does not know.
    int _bReadItems(int nOptions, CNAError* pclError);
    int _bImportItems(int nOptions, CNAError* pclError);
    int _bImportIndex(CNAError* pclError);
    int _bCompleteItemDescription(IInfoRubrique* piInfo, int bOneTable, CSQLParserInfo* pclParser, int i,
                                  CNAError* pclError);
    int _bCompleteItemDescription(IInfoRubrique* piInfo, int bOneTable, CSQLParserInfo* pclParser, int i,
                                  INAItemDescription* piDesc);
    int _bCompleteItemDescription(CNAItemDescription* pclItem, IInfoRubrique* piInfo,
                                  CSQLParserInfo* pclParser);
    int _bAjouteItemDescription(IInfoRubrique* piInfo, CNAError* pclError);
    int _bAjouteItemDescription(INAItemDescription* piDesc, IInfoRubrique* piInfo, CSQLParserInfo* pclParser,
                                int bOneTable, CNAError* pclError);

    uint32_t m_nInternalRef = 0;
    uint32_t m_nExternalRef = 0;
    CNAConnectionDescription* m_pclConnection = nullptr;
    CTString m_clLogicalName;
    CTString m_clDBTableName;
    CTString m_clExtendedInfo;
    CTString m_clType;
    CTString m_clOwner;
    int32_t m_nDiskRecordSize = 0;
    int32_t m_nMemoryRecordSize = 0;
    int32_t m_nSubItemCount = 0;
    CNARefArray<CNAItemDescription> m_tabItems{20, 30};
    CNARefArray<CNAItemDescription> m_tabKeys{10, 30};
    CNARefArray<CNAItemDescription> m_tabMemos{10, 30};
    INAItemDescription* m_piBestParseItem = nullptr;
    struct STUniqueIndex {
        CTString clName;
        std::vector<CTString> tabItems;
        bool bWhole = true;
    };
    std::vector<STUniqueIndex> m_tabUniqueIndexes;
    bool m_bFoundWithoutColumns = false;
    bool m_bRowsHaveServerPlace = false;
    bool m_bKeysCoverEveryRow = true;
    bool m_bPartitioned = false;
    bool m_bRowsFromSeveralTables = false;
    uint8_t m_byWritesTakenByRules = 0;
    bool m_bDeletesMeetRules = false;
    bool m_bUpdatesMeetRules = false;
    bool m_bOwnRowsCheckable = false;
    uint8_t m_byRowsChangedOnWrite = 0;
};
