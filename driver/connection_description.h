// The driver's object for one database connection. The driver's connection factory makes it (the
// back end's subclass) from the identification text under which the driver keeps it and the
// runtime's description. It copies what the rest of the driver needs (options of the extended
// information, code pages), answers the dialect questions of the commands and statements (quoting,
// literals, type names), and holds the connection's life cycle: the close rule, the transaction and
// one-off statements. Opening, the open test, closing and the back end's type names belong to the
// back end's subclass.
//
// Passwords: the description never copies the password, never writes it into its connection
// string, and never adds it to error records.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "interfaces/INAConnectionDescription.h"
#include "interfaces/INAError.h"
#include "platform/win32_types.h"
#include "toolkit/interf.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/tstring.h"
#include "toolkit/xy_string.h"

#include "statement/item_type.h"
class CAny;
class CXTime;
class CXError;
class _CXErrorModule39;
class CNAError;
class CNATransaction;
class CNAStatementSQL;
class CNAMapConvertType;
class CNAItemDescription;
class INAItemDescription;
class ISQLParserInformation;
class CNAColumn;
struct STItemValueRange;

// The SQL dialect of the server. The PostgreSQL back end sets NA_DATASOURCE_POSTGRESQL; the other
// kinds only change the answers of the dialect table.
enum eDATASOURCE : int32_t {
    NA_DATASOURCE_NONE = 0,
    NA_DATASOURCE_POSTGRESQL = 6,
};

// Where result sets are kept.
// What the server says of the session's transaction.
enum eSERVERTRANSACTION : int32_t {
    // The connection cannot tell.
    NA_SERVERTRANSACTION_UNKNOWN = 0,
    // No transaction: none was begun, it ended, or the session is gone.
    NA_SERVERTRANSACTION_NONE = 1,
    NA_SERVERTRANSACTION_RUNNING = 2,
    // A statement failed inside it: the server refuses everything until it is rolled back.
    NA_SERVERTRANSACTION_FAILED = 3,
};

enum eCURSORLOCATION : int32_t {
    NA_CURSORLOCATION_DEFAULT = 0,
    NA_CURSORLOCATION_CLIENT = 1,
    NA_CURSORLOCATION_SERVER = 2,
};

class CNAConnectionDescription : public CInterf {
public:
    // Code pages of the description: -2 wide characters, 65001 UTF-8, else a Windows code page;
    // -1 not known.
    static constexpr int32_t CODEPAGE_UNICODE = -2;
    static constexpr int32_t CODEPAGE_UTF8 = 65001;
    static constexpr int32_t CODEPAGE_NONE = -1;

    CNAConnectionDescription(const wchar_t* pszIdentification, INAConnectionDescription* piDescription);
    ~CNAConnectionDescription() override;

    // --- Virtual operations, in slot order ---------------------------------------------------------

    // Opens the server connection when not open; 1 when open.
    virtual int bOpen(CNAError* pclError) = 0;
    virtual int bIsOpen() const = 0;
    // Ends the server connection when open.
    virtual int bClose(CNAError* pclError) = 0;
    virtual int bSupportOrderByMemo();
    virtual int bOrderByIndiceAllowed();
    virtual int bTransactionEndCloseParse();
    virtual int bTreatEmptyDateAsNULL();
    virtual int bTreat0000DateAsNULL();
    virtual int bSupportItemTime();
    virtual int bSupportItemDate();
    virtual int bNULLBeforeNotNULL();
    virtual int bSupportInsertReturning();
    // "DROP TABLE IF EXISTS": a table that is not there is no failure.
    virtual int bSupportDropIfExists();
    virtual int bCanPrepareQuery();
    virtual int bIndexNamesCommonOnDatabase();
    virtual int vbNotNullSupported(INAItemDescription* piItem);
    // Opens the connection for a table creation.
    virtual int bOpenCreate(CNAError* pclError);
    // The "ZT RECORD LOCK" text (empty when not given).
    virtual const wchar_t* pszGetNoLockHint();
    // "BEGIN", "COMMIT" and "ROLLBACK" on the server; the transaction object calls them.
    virtual int bTransactionBeginDirect(CNAError* pclError);
    virtual int bTransactionCommitDirect(CNAError* pclError);
    virtual int bTransactionRollBackDirect(CNAError* pclError);
    // A new transaction object on this connection (count 0), or null.
    virtual CNATransaction* pclAllocTransaction();
    // "LOCK TABLE " and the table text as given (quoting is the caller's).
    virtual int bSQLBloque(CNAError* pclError, const wchar_t* pszTable);
    // Locking by an analysed query: not done; answers 0.
    virtual int bSQLBloque(CNAError* pclError, ISQLParserInformation* piParser);
    // The query text followed by " FOR UPDATE", its result ignored.
    virtual int bSQLBloqueRequete(CNAError* pclError, const wchar_t* pszQuery);
    // Not supported: error 8, answers 0.
    virtual int bDiagnose(CNAError* pclError, CAny* pclResult, const wchar_t* pszName, unsigned int nFlags);
    // The server's last error into the error object; the base has none (answers 0).
    virtual int bInitError(CNAError* pclError, unsigned int nFichier, unsigned int nSite);
    // The driver's error type of a server error code; the base answers 0.
    virtual eNA_ERRORTYPE eGetNAErrorType(unsigned int nDataBaseError);
    // The value as an SQL literal of the connection's dialect, written into pclOut (cleared first).
    // eItemType (0 for none) is the receiving column's item type; eItemType2 stands for it in the
    // cast when it is 0. bEscapeDates asks for escaped date literals (no effect on PostgreSQL);
    // bPlainReal writes 4-byte reals without a cast. Answers 1, or 0 with the error recorded.
    virtual int bConvertValueToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                      eNA_ITEMTYPE eItemType, eNA_ITEMTYPE eItemType2, int bEscapeDates,
                                      int bPlainReal);
    // The literal of a value of a column whose value the connection holds as the bytes of the
    // database's text of it (bDBTypeServerTextAsBytes): those bytes, read in the code page the
    // command's text is sent in, are that text, written as a quoted text literal the column's type
    // reads; a value of another kind is written as its text. Answers 1, or 0 with the error recorded.
    int bServerTextToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue);
    // Converts the value in place into the runtime type of the item type (of eItemType2 when
    // eItemType is 0). Answers 1 when the value is usable, 0 after recording a conversion error.
    virtual int bCastCAnyIntoDBType(CNAError* pclError, CAny* pclValue, eNA_ITEMTYPE eItemType,
                                    eNA_ITEMTYPE eItemType2, int bStrict);
    // Whether a value about to be stored (INSERT, UPDATE) in an item of that type names a whole day
    // when it is a date: fewer than eight digits, month 00 or day 00 is refused with error 54 naming
    // the table, the item and the value. Completing such a date is for search bounds only.
    int bCheckDateToStore(CNAError* pclError, const CAny* pclValue, eNA_ITEMTYPE eItemType,
                          const wchar_t* pszTable, const wchar_t* pszItem);
    // Whether bCheckDateToStore has anything to look at: a value that is not NULL, a date or for an
    // item of a date type. Every value written asks; the names its refusal would give are found only
    // for these.
    static bool s_bDateToCheck(const CAny* pclValue, eNA_ITEMTYPE eItemType);
    virtual int nGetOrderByMaxExpressionNbr();
    // The connection's native information added to an error record (never the password).
    virtual void AddInfoNativeXError(_CXErrorModule39* pclXError);
    virtual int bDBTypeToString(CTString* pclOut, int nDBType) const;
    virtual int bDBTypeUnkwnownByDB(int nDBType) const;
    // Whether the connection holds a value of the database type as the bytes of the database's text
    // of it, in a binary item (a type without a value class of its own).
    virtual int bDBTypeServerTextAsBytes(int nDBType) const;
    // How the values of the database type reach the item type the connection describes it with, and
    // go back, where the database's text of them is not that item type's own; the base knows no such
    // type (NA_SV_PLAIN).
    virtual eNA_SERVERVALUE eDBTypeServerValue(int nDBType) const;
    // What follows a column's name in a select list so that the database writes its values in the
    // text the item reads (a conversion of the column), for a column of that kind read into an item
    // of that type; null for the column as it is. The base has none.
    virtual const wchar_t* pszSelectConversion(eNA_SERVERVALUE eServerValue, eNA_ITEMTYPE eItemType) const;
    // Whether the column's item holds the database's values coarser than the database does, by
    // their types alone; the base knows no such column.
    virtual int bItemCoarserThanColumn(const CNAColumn* pclColumn) const;
    // Whether a record read keeps the database's own text of the column's value beside its item's
    // (access/record_server_texts.h), for the column of a key (bKey: what a browse orders by, a seek
    // seeks on and a write names a row by) or for any column: the item may read several of the
    // database's values alike, or read one as another (an instant as its local time, an infinity as
    // the calendar's end). The base keeps none. *pnPlain: the longest text beginning with a digit that
    // the item holds as it is (0: none), which needs no keeping.
    virtual int bKeepsServerText(const CNAColumn* pclColumn, int bKey, uint32_t* pnPlain) const;
    // The text a write gives the column for the item's value where the record keeps the server's
    // text of the row the item still holds (sServerText): the instant read, where the item holds an
    // instant as its local time. 0 where the item's value is written as it is (the base's answer).
    virtual int bInstantToWrite(const CNAColumn* pclColumn, const std::wstring& sServerText,
                                const CAny& clValue, std::wstring* psText) const;
    // The database values of the column that read as the item's value (see STItemValueRange); 0
    // when the item holds them as they are, or for a value that stands for nothing else (an
    // infinity, an empty date): that value is compared as it is.
    virtual int bItemValueRange(const CNAColumn* pclColumn, const CAny* pclValue,
                                STItemValueRange* pst) const;
    // What goes before the column's name where the conversion needs it on both sides; null when
    // nothing does. The base has none.
    virtual const wchar_t* pszSelectConversionBefore(eNA_SERVERVALUE eServerValue,
                                                     eNA_ITEMTYPE eItemType) const;
    // A new direct SQL statement of the SQL driver on the connection, with the caller's reference;
    // null when none can be made.
    CNAStatementSQL* _pclNewStatementSQL(CNAError* pclError);
    // One statement run on the connection through a new direct SQL statement of the SQL driver.
    virtual int bExecuteQueryNoResult(CNAError* pclError, const wchar_t* pszSQL);
    virtual int bExecuteQueryIgnoreResult(CNAError* pclError, const wchar_t* pszSQL);
    // The value of a column (0 for the first) of the first row of a query.
    virtual int bGetRequestedValue(CNAError* pclError, CAny* pclValue, int nColumn, const wchar_t* pszSQL);
    // The text as the server reads it once written in the connection's 8-bit code page: a
    // character that the code page writes as another one (the yen sign as the backslash byte in
    // 932, a letter as its nearest form, '?' for none) becomes that one, so that the quotes and
    // backslashes a literal escapes are the ones the server sees. Unchanged on a Unicode connection
    // and for ASCII text.
    void _AsServerReads(CTString* pclText) const;
    // The same without a copy when nothing changes: the text itself, or *pclRead holding the text
    // the server reads.
    const wchar_t* _pszAsServerReads(const wchar_t* psz, CTString* pclRead) const;
    wchar_t _cAsServerReads(wchar_t c) const;
    // Whether the connection's code page holds every character of a wide text of n characters (SIZE_MAX:
    // up to its end); else the conversion error naming the text (of host type nType), and 0: a character
    // it lacks would reach the server as another one ('?'), written or sought in the program's stead.
    int bTextHeld(CNAError* pclError, const wchar_t* psz, size_t n, unsigned short nType) const;
    // Whether the connection's code page holds every text, so that no text need be judged.
    bool bHoldsEveryText() const {
        return m_nConnectionCodePage == CODEPAGE_UTF8 || m_nConnectionCodePage == CODEPAGE_NONE ||
               m_nConnectionCodePage == CODEPAGE_UNICODE;
    }
    // Whether a server of that version reads the escape form E'...' of a text literal: from 8.1 on.
    // Before it the form does not exist, and a backslash in a plain literal is always an escape.
    static bool s_bEscapeStringForm(int nServerMajor, int nServerMinor) {
        return nServerMajor > 8 || (nServerMajor == 8 && nServerMinor >= 1);
    }
    bool bEscapeStringForm() const { return s_bEscapeStringForm(m_nServerMajor, m_nServerMinor); }
    // A text as the server reads it (above) made a quoted literal for a server reading the code
    // page: quotes and backslashes doubled, in the escape form where the server has it, so that it
    // reads the backslashes alike whatever its setting.
    static void s_QuoteServerText(CTString* pclText, bool bEscapeForm, int nCodePage);
    // Quoted literal of a text value given as raw data and its size in bytes.
    virtual int _bEscapeString(CNAError* pclError, CTStringConcatAW* pclOut, unsigned short nType,
                               unsigned char* pbyData, unsigned long nSize);
    // Boolean literal: "1" or "0" in the base.
    virtual int _bBoolToString(CNAError* pclError, CTStringConcatAW* pclOut, int bValue);
    // Date, time and date-time literals of a value of codes 24 to 26, 128 and 129.
    virtual int _bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                               eNA_ITEMTYPE eItemType, int bEscapeDates);
    // After every successful commit and rollback; nothing to do in the base.
    virtual void _CancelRecordLock(CNATransaction* pclTransaction);
    // Lets the back end replace entries of the freshly made type map with its own type names.
    virtual void _InitKQ2NativeType() = 0;
    // Splits the server version text into the major, minor and revision numbers.
    virtual int _bDecomposeServerVersion(CNAError* pclError);
    // The state of the server's transaction on this session; the base cannot tell.
    virtual eSERVERTRANSACTION eGetServerTransaction();
    // A statement whose rows still come from the server has not ended, and the server's transaction
    // is not what it will be: its rows are read now and kept for its own fetches. 0 with the
    // statement's error when they end in one. The base reads whole results only: nothing comes.
    virtual int bReadRowsComing(CNAError* pclError);

    // --- Description ------------------------------------------------------------------------------

    int nGetSerial() const { return m_nSerial; }
    eDATASOURCE eGetDataSource() const { return m_eDataSource; }
    // The code page of the runtime's current character set (8-bit texts of the application).
    int32_t nGetAnsiCodePage() const { return m_nAnsiCodePage; }
    // The code page of SQL text sent to the server and of results read back.
    int32_t nGetConnectionCodePage() const { return m_nConnectionCodePage; }
    int32_t nGetServerMajor() const { return m_nServerMajor; }
    int32_t nGetServerMinor() const { return m_nServerMinor; }
    int32_t nGetServerRevision() const { return m_nServerRevision; }
    int bGetUnicode() const { return m_bUnicode; }
    int bGetUnicodeSupport() const { return m_bUnicodeSupport; }
    int bGetOpenedBySQLDriver() const { return m_bOpenedBySQLDriver; }
    void SetOpenedBySQLDriver(int b) { m_bOpenedBySQLDriver = b; }
    INAConnectionDescription* piGetConnectionDescription() const { return m_piConnectionDescription; }
    const wchar_t* pszGetIdentification() const { return m_clIdentification.pszGet(); }
    // The runtime's answers, unchanged (texts may be null).
    const wchar_t* pszGetUserName() const;
    const wchar_t* pszGetPassword() const;
    const wchar_t* pszGetDataBase() const;  // the server
    const wchar_t* pszGetDescription() const;
    const wchar_t* pszGetProvider() const;
    eNA_ACCESS eGetAccess() const;
    int nGetNbParam() const;
    const STNAConnectionParam* pclGetParam(int nIndice) const;
    int32_t lGetCursorOptions() const;
    const wchar_t* pszGetDefaultDataBase() const;
    const wchar_t* pszGetLogicalConnectionName() const;
    // The name of the runtime's connection object (null when there is none).
    const wchar_t* pszGetConnectionName() const;
    // The extended information after the known options were cut out.
    const wchar_t* pszGetExtendedInfo() const { return m_clExtendedInfo.pszGet(); }
    // "Provider=...;ExtendedInformation=...;Data source=...;user id=..." (never a password).
    const wchar_t* pszGetConnectionString() const { return m_clConnectionString.pszGet(); }

    // One option of the remaining extended information (cut out of it with bCut set). Answers 1.
    int _bGetExtendedParameter(CTString* pclValue, int* pbFound, const wchar_t* pszKey, int bCut);
    int _bGetExtendedParameter(CTString* pclValue, const wchar_t* pszKey, int bCut);
    // The database: "Initial Catalog" of the extended information, else of the provider text, else
    // the runtime's default database; cached.
    const wchar_t* pszGetDefaultDataBaseEx();
    // Option pszKey of the provider text; pclValue unchanged when the provider text is empty.
    int bGetDataBaseHiddenInProvider(CTString* pclValue, const wchar_t* pszKey) const;
    static const wchar_t* s_pszGetCursorLocation(eCURSORLOCATION eLocation);
    void _InitCodePageFromVG();
    // AddInfoNativeXError on a driver error object's record (nothing for a null pointer).
    void AddInfoNative(CNAError* pclError);

    // --- Life cycle and transactions ----------------------------------------------------------------

    // Close requested and no transaction in progress: the driver may close and drop the connection.
    int bAutoCloseEnabled() const;
    void SetCloseRequested(int bCloseRequested) { m_bCloseRequested = bCloseRequested; }
    int bGetCloseRequested() const { return m_bCloseRequested; }
    int bTransactionBegin(CNAError* pclError, const wchar_t* pszName);
    int bTransactionCommit(CNAError* pclError, const wchar_t* pszName);
    int bTransactionRollBack(CNAError* pclError, const wchar_t* pszName);
    int _bTransactionOpened() const;
    int bResumeCurrentTransaction(CNAError* pclError);
    int bActiveCurrentTransaction(CNAError* pclError, int bActive);
    void _CloseTransactions();
    CNATransaction* pclGetTransactionNoRef() const { return m_pclTransaction; }
    // An inner transaction level is a savepoint named after its depth (2 for the first inner level):
    // "SAVEPOINT", "RELEASE SAVEPOINT", and "ROLLBACK TO SAVEPOINT" followed by its release.
    int bTransactionSavepointDirect(CNAError* pclError, int nLevel);
    int bTransactionReleaseDirect(CNAError* pclError, int nLevel);
    int bTransactionRollBackToDirect(CNAError* pclError, int nLevel);
    // A write of the driver inside a transaction, whose failure the driver may recover from, runs
    // under a savepoint of its own: made before the write, released after it, both in the write's
    // own message where the back end can; returned to when the write failed (the transaction goes on
    // as before it, and the savepoint ends: every attempt of the write makes its own).
    enum eWRITESAVEPOINT { NA_WRITESAVEPOINT_MAKE, NA_WRITESAVEPOINT_RETURN, NA_WRITESAVEPOINT_RELEASE };
    int bWriteSavepointDirect(CNAError* pclError, eWRITESAVEPOINT eStep);
    static const char* s_pszWriteSavepointSQL(eWRITESAVEPOINT eStep);
    // When the driver believes a transaction runs and the server says there is none, every level
    // ends (nothing is sent) and the answer is 1.
    int _bTransactionLost();
    // The innermost active level of the driver's transactions: 0 for none, 1 for the server
    // transaction, 2 for its first savepoint, and so on.
    int nGetTransactionLevel() const;
    // The ends of transaction levels the driver sent, numbered from 1 on as they happen, for the
    // records whose rows moved inside a transaction: a commit of the server transaction keeps the
    // rows where the transaction left them, a release makes a level's work its outer level's, a
    // rollback of a level takes its rows back to where they stood before it began.
    struct STLevelEnd {
        int nLevel;
        bool bCommit;
    };
    uint64_t nGetLevelEndCount();
    // The end numbered n; false when it is no longer kept (the reader fell too far behind).
    bool bGetLevelEnd(uint64_t n, STLevelEnd* pst);
    void _LevelEnded(int nLevel, bool bCommit);
    // Statements of the program's own sent on the connection (its SQL, a query run as written): the
    // driver cannot tell what they did to a row it read before them. A text that may make a savepoint or
    // roll back (it names one; an unknown text counts) is counted apart: only such a text of the program's
    // can take a row back to a place the driver's writes left.
    void NoteProgramStatement(const wchar_t* pszSQL);
    // Whether an SQL text names one of the words (upper-case ASCII), in any case, as a whole word anywhere:
    // in a string or a comment too.
    static bool s_bNamesWord(const wchar_t* pszSQL, std::initializer_list<const wchar_t*> lWords);
    uint64_t nGetProgramStatements() const { return m_nProgramStatements.load(std::memory_order_relaxed); }
    uint64_t nGetProgramSavepoints() const { return m_nProgramSavepoints.load(std::memory_order_relaxed); }
    // Serialises the traffic of this connection's session (see driver/server_wait.h).
    std::recursive_mutex& clGetTrafficLock() { return m_clTrafficLock; }
    // The value of a column of the first row, as text (empty for NULL).
    int bGetRequestedValueString(CNAError* pclError, CTString* pclText, int nColumn, const wchar_t* pszSQL);

    // --- Versions and files -------------------------------------------------------------------------

    // "%d" of each "."-separated part into major, minor, revision; missing or non-numeric parts keep
    // the previous values. Answers 1.
    static int g_bDecomposeVersion(CNAError* pclError, const CTString* pclText, int* pnMajor, int* pnMinor,
                                   int* pnRevision);
    static int g_bGetModuleFileName(HMODULE hModule, CTString* pclPath);
    // The running program's file name without directory and extension.
    static int g_bGetExeName(CTString* pclName);
    // "Application Name", else the program's name, else "NORVIK Tavrin".
    const wchar_t* pszGetApplicationName();
    // Whether the loaded client library is the one "ZT CLIENT LIBRARY" asks for (error 74 if not).
    int _bCheckClientLibraryWanted(CNAError* pclError);

    // --- Identifiers ----------------------------------------------------------------------------------

    int _bNeedFormatName(CNAError* pclError, const wchar_t* pszName);
    // The length of the quoted identifier the name begins with (opening quote, at least one
    // character with inner closing quotes doubled, closing quote); 0 when it begins with none.
    long _nQuotedIdentifierLength(const wchar_t* pszName) const;
    static int s_bNeedFormat_Oracle(const wchar_t* pszName);
    int bFormatItemName(CNAError* pclError, const wchar_t* pszName, CTString* pclOut);
    int bFormatTableName(CNAError* pclError, const wchar_t* pszName, CTString* pclOut);
    // The same for a possibly null connection (the name then stays as it is).
    static int s_bFormatItemName(CNAConnectionDescription* pclConnexion, CNAError* pclError,
                                 const wchar_t* pszName, CTString* pclOut);
    static int s_bFormatTableName(CNAConnectionDescription* pclConnexion, CNAError* pclError,
                                  const wchar_t* pszName, CTString* pclOut);
    // pclOut may hold the name itself.
    void UnFormatItemName(const wchar_t* pszName, CTString* pclOut);
    static void DecomposeTableName(CTString* pclFirst, CTString* pclSecond, CTString* pclTable,
                                   const wchar_t* pszName);
    static int s_bReservedSQLWord(const wchar_t* pszWord);
    // The most bytes of a name (table, schema, column) the server keeps; 0 when it keeps any.
    virtual int nGetMaxNameBytes() const;
    // The bytes of a name as the server holds it: in the connection's encoding, and in UTF-8 where
    // the database holds UTF-8 behind a connection in another code page.
    size_t nServerNameBytes(const wchar_t* pszName) const;
    // Whether the server keeps the name whole. It cuts a longer one without a word, and a statement
    // would name another object (a DROP another table): error 85 naming it, raised at the site given.
    int bNameKeptWhole(CNAError* pclError, const wchar_t* pszName, int nFichier, int nSite);
    int bExtractOwner(const wchar_t* pszOwner, const wchar_t* pszName, CTString* pclOwnerResult,
                      CTString* pclTableResult);

    // --- Dialect answers (not virtual) --------------------------------------------------------------

    int bSupportSubQuery() const;
    int bSupportLimitOrTop() const;
    int nGetVarCharMaxLen() const;
    int nGetNVarCharMaxLen() const;
    const wchar_t* pszGetVarCharType() const;
    const wchar_t* pszGetNVarCharType() const;
    const wchar_t* pszGetCLOBType() const;
    const wchar_t* pszGetNCLOBType() const;

    // --- Types and expressions ------------------------------------------------------------------------

    // The column type for CREATE TABLE (error 46 for a Unicode item without Unicode).
    int bGetMatchingSQLType(CNAError* pclError, INAItemDescription* piItem, CXYString<wchar_t>* pclOut);
    CNAMapConvertType* pclGetMapConvertTypeNoRef() const { return m_pclMapConvertType; }
    // The expression that gives a date, time or date-time column in the runtime's digit form;
    // other items: the expression unchanged and 0.
    int bConvertExpressionToString(CNAError* pclError, CTStringConcatAW* pclOut, const wchar_t* pszExpression,
                                   INAItemDescription* piItem, INAItemDescription* piOther);
    int _bConvertToString_Date8(CTStringConcatAW* pclOut, const wchar_t* pszExpression);
    int _bConvertToString_DateTime(CTStringConcatAW* pclOut, const wchar_t* pszExpression);
    int _bConvertToString_Heure4(CTStringConcatAW* pclOut, const wchar_t* pszExpression);
    int _bConvertToString_Heure6(CTStringConcatAW* pclOut, const wchar_t* pszExpression, int nDigits);
    int _bConvertToString_Heure9(CTStringConcatAW* pclOut, const wchar_t* pszExpression, int nDigits);
    // Removes every ":", "-", " ", "/" and ".".
    static void s_DateStandardise(CTString* pclText);
    int bSQLTypeNameToNAType(CNAError* pclError, eNA_ITEMTYPE* peType, unsigned int* pnSize,
                             unsigned int* pnPrecision, unsigned int* pnScale, const wchar_t* pszTypeName,
                             const wchar_t* pszCharset);
    static int _nGetSizeInTypeDecl(const wchar_t* pszTypeName, const wchar_t* pszKeyword);
    int bConvertStringToDefaultValue(CAny* pclValue, const wchar_t* pszText, CNAItemDescription* pclItem,
                                     CNAError* pclError);

    // --- Literals -------------------------------------------------------------------------------------

    // The value's text form (a copy cast to the wide dynamic text); pclText untouched when the cast
    // fails. Answers 1.
    int bCopyString(CNAError* pclError, CXYString<wchar_t>* pclText, const CAny* pclValue);
    static void s_BinaryToStringHexa(const unsigned char* pbyData, unsigned long nSize, char* pszOut);
    static void s_BinaryToStringHexa(const unsigned char* pbyData, unsigned long nSize, wchar_t* pszOut);
    static int s_bBinaryToStringHexa(CNAError* pclError, const unsigned char* pbyData, unsigned long nSize,
                                     CTStringConcatAW* pclOut);
    // The output buffer holds at least half the text's length.
    static void s_StringHexaToBinary(const char* pszText, unsigned char* pbyOut, unsigned long nSize);
    static void s_StringHexaToBinary(const wchar_t* pszText, unsigned char* pbyOut, unsigned long nSize);
    static int s_bTimeToStringIncomplete(CNAError* pclError, CTStringConcatAW* pclOut,
                                         const wchar_t* pszDigits, wchar_t cSeparator);
    int _bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, CXTime& clTime, int bEscapeDates);
    int _bTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, CXTime& clTime, int bEscapeDates);
    int _bDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, CXTime& clTime, int bEscapeDates);
    int _bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const wchar_t* pszLiteral,
                       int bEscapeDates);
    int _bDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, const wchar_t* pszLiteral,
                           int bEscapeDates);

    // --- Members --------------------------------------------------------------------------------------
    // The back end writes the server version, the Unicode flags and the connection code page at
    // open, and its dialect texts at construction; the driver writes the close request and the SQL
    // driver the SQL-functions flag.

    int32_t m_nSerial;
    INAConnectionDescription* m_piConnectionDescription;
    CTString m_clIdentification;
    CXYStringConcat<wchar_t> m_clConnectionString{1024};
    int32_t m_bCloseRequested = 1;
    CNATransaction* m_pclTransaction = nullptr;
    // Opened for the runtime's SQL functions: fetched date texts lose their punctuation.
    int32_t m_bOpenedBySQLDriver = 0;
    CTString m_clDefaultDataBase;
    int64_t m_llCacheSize = -2;
    eCURSORLOCATION m_eCursorLocation = NA_CURSORLOCATION_DEFAULT;
    CTString m_clExtendedInfo;
    int32_t m_nConnectionTimeout = -1;
    int32_t m_nCommandTimeout = -1;
    int32_t m_nLockTimeout = -1;
    CTString m_clRecordLock;
    int32_t m_bRecordLockGiven = 0;
    CNAMapConvertType* m_pclMapConvertType = nullptr;
    // Cleared at open when the server's encoding is known and is not UTF-8.
    int32_t m_bUnicode = 1;
    // "ZT Unicode Support".
    int32_t m_bUnicodeSupport = 1;
    int32_t m_nAnsiCodePage = CODEPAGE_NONE;
    int32_t m_nConnectionCodePage = CODEPAGE_NONE;
    CTString m_clSSLMode;
    CTString m_clSSLKey;
    CTString m_clSSLCert;
    CTString m_clSSLCA;
    CTString m_clSSLCRL;
    CTString m_clSSLCAPath;
    CTString m_clSSLCipher;
    CTString m_clClientVersionOption;
    CTString m_clClientLibraryOption;
    CTString m_clApplicationName;
    eDATASOURCE m_eDataSource = NA_DATASOURCE_NONE;
    CTString m_clServerVersion;
    int32_t m_nServerMajor = -1;
    int32_t m_nServerMinor = 0;
    int32_t m_nServerRevision = 0;
    CTString m_clOpenQuote;
    int32_t m_nOpenQuoteLen = 0;
    CTString m_clCloseQuote;
    int32_t m_nCloseQuoteLen = 0;
    CTString m_clBinaryPrefix;
    CTString m_clBinarySuffix;

    // --- Process-wide -------------------------------------------------------------------------------

    static int32_t m_gnCnxGenerator;
    // The client library the back end loaded: its path and version.
    static CTString m_csClientLibrary;
    static CTString m_csClientVersion;
    static int32_t m_nClientVersionMajor;
    static int32_t m_nClientVersionMinor;
    static int32_t m_nClientVersionRevision;
    static int32_t m_nClientVersionPatch;

protected:
    // "Not enough memory" recorded in the error object (nothing for a null one).
    void _SetErrorNoMemory(CNAError* pclError);

private:
    std::recursive_mutex m_clTrafficLock;
    // The last ends of transaction levels, in a ring: end n is at n % its size. Read by the data
    // accesses of every context on the connection, written by the thread that ends a level.
    static constexpr uint64_t knLevelEndsKept = 64;
    std::mutex m_clLevelEndsLock;
    uint64_t m_nLevelEnds = 0;
    std::atomic<uint64_t> m_nProgramStatements{0};
    std::atomic<uint64_t> m_nProgramSavepoints{0};
    STLevelEnd m_astLevelEnds[knLevelEndsKept] = {};
    // Date literals from the value's wide text form; bEscapeDates wraps them for other dialects.
    int __bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                        eNA_ITEMTYPE eItemType, int bEscapeDates);
    void _ParseOptions();
};
