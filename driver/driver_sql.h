// The SQL driver: the runtime's handle-based SQL interface. Connections and statements are handed
// to the runtime as plain numbers: a connection number is the serial number of a connection in the
// driver object's connection table, a statement number the serial number of a direct SQL statement
// kept in this object's statement table.
//
// The class is abstract: the back end supplies the statement factory and its catalogue lists.
#pragma once

#include <cstdint>

#include "interfaces/INADriverSQL.h"
#include "toolkit/hash_table.h"

class CAny;
class CNAConnectionDescription;
class CNADriver;
class CNAError;
class CNAStatementSQL;
class CTString;
class CTStringConcatAW;
template <class T>
class CXYString;
template <class T>
class CXYStringConcat;

class CNADriverSQL : public INADriverSQL {
public:
    explicit CNADriverSQL(CNADriver* pclDriver);
    CNADriverSQL(const CNADriverSQL&) = delete;
    CNADriverSQL& operator=(const CNADriverSQL&) = delete;

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 4; }
    int nGetCompatSince() override { return 2; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INADriverSQL -----------------------------------------------------------------------------
    void ExternalAddRef() override { ++m_nExternalRef; }
    int nExternalRelease() override;
    void* piGetInterface(int) override { return nullptr; }
    void* pReservedFct1(unsigned char*) override { return nullptr; }
    void* pReservedFct2(unsigned char*) override { return nullptr; }
    void* pReservedFct3(unsigned char*) override { return nullptr; }
    void* pReservedFct4(unsigned char*) override { return nullptr; }
    void* pReservedFct5(unsigned char*) override { return nullptr; }
    int bLoadNativeDll(unsigned char*, unsigned) override { return 1; }
    int bFreeNativeDll(unsigned char*, unsigned) override { return 1; }
    int bOpenConnection(int* pnConnection, INAConnectionDescription* piDescription,
                        INAError*& rpiError) override;
    int bCloseConnection(int nConnection, INAError*& rpiError) override;
    void EmptySlot85() override {}
    int bGetTableList(CAny* pclList, int nConnection, const wchar_t* pszFilter, unsigned nFlags,
                      INAError*& rpiError) override;
    int bGetColumnList(CAny* pclList, int nConnection, const wchar_t* pszTable, unsigned nFlags,
                       INAError*& rpiError) override;
    INADataSourceDescription* piGetTableDesc(int nConnection, const wchar_t* pszTable, unsigned nFlags,
                                             INAError*& rpiError) override;
    INADataSourceDescription* piGetTableDesc(int nConnection, int nStatement, unsigned nFlags,
                                             INAError*& rpiError) override;
    int bGetColumnTypeList(CAny* pclList, int nConnection, unsigned nFlags, INAError*& rpiError) override;
    int bExecute(int* pnStatement, int nConnection, const wchar_t* pszSQL, CTabValParser* pclParameters,
                 unsigned nFlags, INAError*& rpiError) override;
    int bFreeStmt(int nConnection, int nStatement, unsigned nFlags, INAError*& rpiError) override;
    int bGetColumnNbr(int* pnCount, int nConnection, int nStatement, unsigned nFlags,
                      INAError*& rpiError) override;
    int bGetColumnName(CAny* pclName, int nConnection, int nStatement, unsigned nColumn, unsigned nFlags,
                       INAError*& rpiError) override;
    int bFetch(int nConnection, int nStatement, unsigned nFlags, INAError*& rpiError) override;
    int bGetRow(CAny* pclRow, int nConnection, int nStatement, const wchar_t* pszSeparator, int nCount,
                unsigned nFlags, INAError*& rpiError) override;
    int bGetValue(CAny* pclValue, int nConnection, int nStatement, unsigned nColumn, unsigned nFlags,
                  INAError*& rpiError) override;
    int bGetBLOBValue(CAny* pclValue, int nConnection, int nStatement, unsigned nColumn, unsigned nFlags,
                      INAError*& rpiError) override;
    int bTrsBegin(int* pnTransaction, int nConnection, unsigned nFlags, INAError*& rpiError) override;
    int bTrsCommit(int nConnection, int nTransaction, unsigned nFlags, INAError*& rpiError) override;
    int bTrsRollBack(int nConnection, int nTransaction, unsigned nFlags, INAError*& rpiError) override;
    int bSQLBloqueTable(int nConnection, const wchar_t* pszTable, unsigned nFlags,
                        INAError*& rpiError) override;
    int bSQLBloqueRequete(int nConnection, const wchar_t* pszSQL, unsigned nFlags,
                          INAError*& rpiError) override;
    int bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) override;
    void EmptySlot242() override {}
    void EmptySlot243() override {}
    void EmptySlot245() override {}
    void EmptySlot246() override {}
    void EmptySlot247() override {}
    void EmptySlot248() override {}
    void EmptySlot249() override {}
    void EmptySlot251() override {}
    void EmptySlot252() override {}
    void EmptySlot253() override {}
    void EmptySlot254() override {}
    void EmptySlot255() override {}
    void EmptySlot257() override {}
    void EmptySlot258() override {}
    void EmptySlot259() override {}
    void EmptySlot260() override {}
    void EmptySlot261() override {}
    void EmptySlot263() override {}
    void EmptySlot264() override {}
    void EmptySlot265() override {}
    void EmptySlot266() override {}
    void EmptySlot267() override {}
    void EmptySlot269() override {}
    void EmptySlot270() override {}
    void EmptySlot271() override {}
    void EmptySlot272() override {}
    void EmptySlot273() override {}
    void EmptySlot275() override {}
    void EmptySlot276() override {}
    void EmptySlot277() override {}
    void EmptySlot278() override {}
    void EmptySlot279() override {}
    void EmptySlot281() override {}
    void EmptySlot282() override {}
    void EmptySlot283() override {}
    void EmptySlot284() override {}
    void EmptySlot285() override {}

    // --- Slots of the object itself ---------------------------------------------------------------
    virtual ~CNADriverSQL();
    // Catalogue lists of a connection (the back end answers its own).
    virtual int bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection,
                              const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError);
    virtual int bGetColumnList(CAny* pclList, CNAConnectionDescription* pclConnection,
                               const wchar_t* pszTable, unsigned nFlags, CNAError* pclError);
    virtual int bGetLinkList(CAny* pclList, CNAConnectionDescription* pclConnection, const wchar_t* pszTable,
                             INADataSourceDescription* piDescription, unsigned nFlags, CNAError* pclError);
    virtual int bSQLBloqueRequete(CNAConnectionDescription* pclConnection, const wchar_t* pszSQL,
                                  unsigned nFlags, CNAError* pclError);
    virtual int bSQLBloqueTable(CNAError* pclError, CNAConnectionDescription* pclConnection,
                                const wchar_t* pszTable, unsigned nFlags);
    // A new direct SQL statement of the back end on the connection (no reference taken), or null.
    virtual CNAStatementSQL* pclAllocStatementSQL(CNAConnectionDescription* pclConnection,
                                                  CNAError* pclError) = 0;
    virtual void _GetTableList_GetFilter(CXYStringConcat<wchar_t>* pclFilter, const wchar_t* pszFilter,
                                         unsigned nFlags);
    virtual int _bGetDatabaseList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                                  unsigned nFlags, CNAError* pclError);
    virtual int _bGetDatabaseListQuery(CTStringConcatAW* pclQuery, CNAConnectionDescription* pclConnection,
                                       unsigned nFlags);
    virtual int _bGetDatabaseTableListQuery(CTStringConcatAW* pclQuery, const wchar_t* pszSchema,
                                            CNAConnectionDescription* pclConnection, unsigned nFlags,
                                            CNAError* pclError);
    virtual int _bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection,
                               const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError);

    // --- Counts -------------------------------------------------------------------------------------
    void AddRef() { ++m_nInternalRef; }
    int nRelease();
    int nGetRef() const { return static_cast<int>(m_nInternalRef); }
    int nGetExternalRef() const { return static_cast<int>(m_nExternalRef); }

    CNADriver* pclGetDriver() const { return m_pclDriver; }

    // --- Internal steps -----------------------------------------------------------------------------
    // Runs the text through a new statement; *ppclStatement keeps it (one reference, for the caller)
    // when the result has columns, else null.
    int bExecute(CNAError* pclError, CNAStatementSQL** ppclStatement, CNAConnectionDescription* pclConnection,
                 const wchar_t* pszSQL, CTabValParser* pclParameters, uint32_t nFlags);
    CNAConnectionDescription* _pclGetNewConnection(INAConnectionDescription* piDescription);
    // The connection of that serial number with one internal reference, or null.
    CNAConnectionDescription* _pclGetConnection(int nConnection);
    // The statement of that number with one reference, or null.
    CNAStatementSQL* _pclGetStatement(int nStatement);

    int bGetDatabaseList(CXYString<wchar_t>* pclList, CNAConnectionDescription* pclConnection,
                         unsigned nFlags, CNAError* pclError);
    // A catalogue query's rows as text: each row's first nColumns columns (all for 0) joined by tabs.
    int _bGetList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                  const wchar_t* pszSQL, unsigned nColumns, unsigned nFetchFlags,
                  const wchar_t* pszRowSeparator, CNAError* pclError);
    int _bGetList(CAny* pclOut, CNAConnectionDescription* pclConnection, const wchar_t* pszSQL,
                  unsigned nColumns, unsigned nFetchFlags, CNAError* pclError);

    // The links of a table read from its CREATE TABLE text: one line per foreign key.
    int _bExtraitLink_FromShowCreateTable(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszCreate,
                                          const wchar_t* pszTable, INADataSourceDescription* piDescription,
                                          CNAConnectionDescription* pclConnection, unsigned nFlags,
                                          CNAError* pclError);
    // A list of several columns ("a,b") becomes the name of the table's composite key made of them,
    // in that order; unchanged when there is none.
    int _bGetNomCleComposee(CTString* pclColumns, const wchar_t* pszTable,
                            INADataSourceDescription* piDescription, CNAConnectionDescription* pclConnection,
                            CNAError* pclError);

    // Referential rules of foreign keys: the number of an upper-case rule text (CASCADE 0, RESTRICT 1,
    // SET NULL 2, NO ACTION 3, SET DEFAULT 4, any other -1), and one link line in the layout of
    // servers that list their constraints (owners written only when given; rules as codes with the
    // detailed flag 0x20).
    static int _bTextToeSQLForeignKeysRules(const wchar_t* pszRule, int* pnRule);
    static int s_bConcatConstraint(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSourceOwner,
                                   const wchar_t* pszSourceTable, const wchar_t* pszSourceKey,
                                   const wchar_t* pszTargetOwner, const wchar_t* pszTargetTable,
                                   const wchar_t* pszTargetKey, int nRule1, int nRule2, unsigned nFlags);

    // Makes the SQL driver's connection keys unique.
    static int m_gnCnxNameGenerator;

private:
    uint32_t m_nInternalRef = 0;
    uint32_t m_nExternalRef = 0;
    CNADriver* m_pclDriver;
    // Built in the constructor, where the statement class is complete.
    CNARefHashTable<int, CNAStatementSQL*> m_htStatements;
};
