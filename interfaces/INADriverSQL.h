// The handle-based SQL interface behind the runtime language's SQL functions: connections and
// statements are plain numbers that the plug-in hands out. The runtime calls the first seventy-four
// slots (up to the last empty slot) by position: never reorder, insert or remove one.
#pragma once

#include "interfaces/INAError.h"
#include "interfaces/INAVersion.h"
#include "interfaces/msvc_layout.h"

// Declares the SQL calls that work on numbered connections and statements. bOpenConnection writes
// a connection number, bExecute uses it and writes a statement number, and the column, fetch and
// value calls then take both. If these were 3 and 1, a row would be fetched with bFetch(3, 1, ...)
// and the statement released with bFreeStmt(3, 1, ...). Failures leave through rpiError as in
// INADriver. The implementer has to keep the link between numbers and objects, since the interface
// holds no state.
class CAny;
class CTabValParser;
class ILibShop;
class IVMData;
class INAConnectionDescription;
class INADataSourceDescription;

class INADriverSQL : public INAVersion {
public:
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    // Returns void* where INADriver::piGetInterface returns INAVersion* for the same parameter, so
    // one class cannot override both with a single method. The caller must cast the result to the
    // exact type that was converted to void*.
    virtual void* piGetInterface(int nInterface) = 0;
    virtual void* pReservedFct1(unsigned char* p) = 0;
    virtual void* pReservedFct2(unsigned char* p) = 0;
    virtual void* pReservedFct3(unsigned char* p) = 0;
    virtual void* pReservedFct4(unsigned char* p) = 0;
    virtual void* pReservedFct5(unsigned char* p) = 0;
    virtual int bLoadNativeDll(unsigned char* p, unsigned nOptions) = 0;
    virtual int bFreeNativeDll(unsigned char* p, unsigned nOptions) = 0;
    virtual int bOpenConnection(int* pnConnection, INAConnectionDescription* piDescription,
                                INAError*& rpiError) = 0;
    virtual int bCloseConnection(int nConnection, INAError*& rpiError) = 0;
    // Still pure virtual, so an implementing class must define it, even with an empty body, or it
    // stays abstract.
    virtual void EmptySlot85() = 0;
    virtual int bGetTableList(CAny* pclList, int nConnection, const wchar_t* pszFilter, unsigned nFlags,
                              INAError*& rpiError) = 0;
    virtual int bGetColumnList(CAny* pclList, int nConnection, const wchar_t* pszTable, unsigned nFlags,
                               INAError*& rpiError) = 0;
    // Overloads in Microsoft's slot order under PGN_MSVC_LAYOUT (interfaces/msvc_layout.h).
#if !PGN_MSVC_LAYOUT
    virtual INADataSourceDescription* piGetTableDesc(int nConnection, const wchar_t* pszTable,
                                                     unsigned nFlags, INAError*& rpiError) = 0;
#endif
    // Exactly one of the two guarded copies of the text overload is compiled, before or after this
    // one, so the macro changes their order but not the number of slots. Code sharing the
    // interface must agree on its value. A literal 0 as second argument selects this overload,
    // nullptr the text one.
    virtual INADataSourceDescription* piGetTableDesc(int nConnection, int nStatement, unsigned nFlags,
                                                     INAError*& rpiError) = 0;
#if PGN_MSVC_LAYOUT
    // Must keep the same signature as the guarded copy above; changing only one would give the two
    // layouts different interfaces.
    virtual INADataSourceDescription* piGetTableDesc(int nConnection, const wchar_t* pszTable,
                                                     unsigned nFlags, INAError*& rpiError) = 0;
#endif
    virtual int bGetColumnTypeList(CAny* pclList, int nConnection, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bExecute(int* pnStatement, int nConnection, const wchar_t* pszSQL,
                         CTabValParser* pclParameters, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bFreeStmt(int nConnection, int nStatement, unsigned nFlags, INAError*& rpiError) = 0;
    // With columns numbered from 1, a count of 3 means valid columns 1, 2 and 3; a loop from 0 to
    // count - 1 would miss the last one.
    virtual int bGetColumnNbr(int* pnCount, int nConnection, int nStatement, unsigned nFlags,
                              INAError*& rpiError) = 0;
    // Column numbers given by the runtime start at 1.
    virtual int bGetColumnName(CAny* pclName, int nConnection, int nStatement, unsigned nColumn,
                               unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bFetch(int nConnection, int nStatement, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bGetRow(CAny* pclRow, int nConnection, int nStatement, const wchar_t* pszSeparator,
                        int nCount, unsigned nFlags, INAError*& rpiError) = 0;
    // nColumn is unsigned: turning it into a zero-based index maps 1 to 0, but 0 would wrap to a
    // huge value, so 0 has to be tested before subtracting.
    virtual int bGetValue(CAny* pclValue, int nConnection, int nStatement, unsigned nColumn, unsigned nFlags,
                          INAError*& rpiError) = 0;
    virtual int bGetBLOBValue(CAny* pclValue, int nConnection, int nStatement, unsigned nColumn,
                              unsigned nFlags, INAError*& rpiError) = 0;
    // The transaction number comes out first here, while commit and rollback take the connection
    // first. Both are plain int, so exchanged arguments compile unnoticed.
    virtual int bTrsBegin(int* pnTransaction, int nConnection, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bTrsCommit(int nConnection, int nTransaction, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bTrsRollBack(int nConnection, int nTransaction, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bSQLBloqueTable(int nConnection, const wchar_t* pszTable, unsigned nFlags,
                                INAError*& rpiError) = 0;
    // Takes the query as SQL text, where INADriver::bSQLBloqueRequete receives an
    // ISQLParserInformation.
    virtual int bSQLBloqueRequete(int nConnection, const wchar_t* pszSQL, unsigned nFlags,
                                  INAError*& rpiError) = 0;
    virtual int bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) = 0;
    // The numbers in these names skip values (243 is followed by 245), so they cannot be used as
    // slot positions; only the declaration order counts.
    virtual void EmptySlot242() = 0;
    virtual void EmptySlot243() = 0;
    virtual void EmptySlot245() = 0;
    virtual void EmptySlot246() = 0;
    virtual void EmptySlot247() = 0;
    virtual void EmptySlot248() = 0;
    virtual void EmptySlot249() = 0;
    virtual void EmptySlot251() = 0;
    virtual void EmptySlot252() = 0;
    virtual void EmptySlot253() = 0;
    virtual void EmptySlot254() = 0;
    virtual void EmptySlot255() = 0;
    virtual void EmptySlot257() = 0;
    virtual void EmptySlot258() = 0;
    virtual void EmptySlot259() = 0;
    virtual void EmptySlot260() = 0;
    virtual void EmptySlot261() = 0;
    virtual void EmptySlot263() = 0;
    virtual void EmptySlot264() = 0;
    virtual void EmptySlot265() = 0;
    virtual void EmptySlot266() = 0;
    virtual void EmptySlot267() = 0;
    virtual void EmptySlot269() = 0;
    virtual void EmptySlot270() = 0;
    virtual void EmptySlot271() = 0;
    virtual void EmptySlot272() = 0;
    virtual void EmptySlot273() = 0;
    virtual void EmptySlot275() = 0;
    virtual void EmptySlot276() = 0;
    virtual void EmptySlot277() = 0;
    virtual void EmptySlot278() = 0;
    virtual void EmptySlot279() = 0;
    virtual void EmptySlot281() = 0;
    virtual void EmptySlot282() = 0;
    virtual void EmptySlot283() = 0;
    virtual void EmptySlot284() = 0;
    // End of the slots called by position: a method declared after this one leaves the positions
    // above unchanged.
    virtual void EmptySlot285() = 0;

protected:
    ~INADriverSQL() = default;
};
