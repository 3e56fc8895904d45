// One SQL text run on one connection, with its whole result kept on the client.
//
// This base class does the bookkeeping every back end shares: the row count, the current row, the
// end-of-data flag, the descriptions of the result columns (built on first use), the runtime's
// direct queries with their parameters written into the text as literals, values read through one
// working driver value, rows as text and the query added to an execution error. A back end
// (CPSQLStatementSQL) executes, fetches and reads the raw values.
//
// Every operation answers a boolean and reports its failure through the CNAError given last; a
// null error object drops the error. No locking: every call arrives under the driver-wide mutex.
#pragma once

#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/tstring.h"

// Types of other areas, defined by their owners with a fixed underlying type.
enum eNA_ITEMTYPE : int;
enum NA_WRITEPARSEFLAGS : uint32_t;

template <class T>
class CXYStringConcat;

class CAny;
class CNAColumn;
class CNAColumnSQL;
class CNADefine;
class CNAKQRecord;
class CNAStatement;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class CTStringConcatAW;
class CTabValParser;

// A value of the current row as the server sent it, for the readers that need nothing more than its
// text: the back end gives it only where its own reading of the value is the text converted from the
// connection's code page (with the date punctuation dropped where the runtime's SQL functions read
// dates without it).
struct STServerText {
    // What nDatePunctuation asks: a date's punctuation (':', '-', ' ', '/', '.') goes; a
    // duration's goes too but for its '-', which is a sign there; a value with its time zone keeps
    // the '-' of a zone west of Greenwich, the only '-' after its first ':'.
    static constexpr int DATE_PUNCTUATION = 1;
    static constexpr int DURATION_PUNCTUATION = 2;
    static constexpr int ZONED_PUNCTUATION = 3;

    // What s_bDropped has seen of one value so far.
    struct STPunctuationState {
        bool bStarted = false;
        bool bTimeSeen = false;
    };
    // Whether the character goes from a value read under that mode; the state starts empty and
    // follows the characters of one value in order. A '-' that begins a value is its sign in every
    // mode ("-infinity"): no date, time or zone starts with one.
    static bool s_bDropped(int nMode, uint32_t nCode, STPunctuationState* pstState) {
        const bool bFirst = !pstState->bStarted;
        pstState->bStarted = true;
        if (nCode == ':') pstState->bTimeSeen = true;
        if (nMode == 0) return false;
        if (nCode == '-')
            return !bFirst &&
                   (nMode == DATE_PUNCTUATION || (nMode == ZONED_PUNCTUATION && !pstState->bTimeSeen));
        return nCode == ':' || nCode == ' ' || nCode == '/' || nCode == '.';
    }

    const char* pszText = nullptr;  // zero-terminated
    uint64_t nLength = 0;
    int bNull = 0;
    int nDatePunctuation = 0;  // 0 or one of the modes above
    int nCodePage = 0;
};

class CNAStatementSQL : public CInterf {
public:
    // Source-file number of the raise sites of this class.
    static constexpr int knFichier = 50;
    // Characters of the query kept in an error.
    static constexpr long knMaxQueryDump = 5000;
    // The query cannot be written in the connection's code page.
    static constexpr unsigned knErrorCodePage = 77;

    // Takes a reference on the connection and the next serial number.
    explicit CNAStatementSQL(CNAConnectionDescription* pclConnexion);
    // Releases the working value, the column descriptions and the connection.
    ~CNAStatementSQL() override;

    // --- Virtual operations, in slot order ------------------------------------------------------

    // Preparing is not offered by the back ends: both answer 0.
    virtual int bPrepareSQL(CTStringConcatAW* pclSQL, CNAError* pclError);
    virtual int bExecutePreparedQuery(NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // Runs a runtime query: resets, writes the parameters of the table (when given) into the text as
    // literals, and executes. A parameter that cannot be read or written stops it before anything
    // reaches the server.
    virtual int bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParametres, NA_WRITEPARSEFLAGS eFlags,
                               CNAError* pclError);
    // Rows an INSERT, UPDATE or DELETE changed.
    virtual int bGetAffected_rows(uint64_t* pllRows, CNAError* pclError);
    // The next row of the result; past the last one, the end-of-data flag is set.
    virtual int bFetch(unsigned nDirection, CNAError* pclError);
    // Places the result so that the next bFetch makes row llRow current.
    virtual int bDataSeek(int64_t llRow, CNAError* pclError);
    // The raw value of a column of the current row into a driver value (NULL included).
    virtual int bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned nFlags, CNAError* pclError);
    // The value of a column of the current row as dynamic wide text (runtime type 16).
    virtual int bGetValue(CAny* pclValue, unsigned nColumn, unsigned nFlags, CNAError* pclError);
    // The same as a binary buffer (runtime type 28).
    virtual int bGetBLOBValue(CAny* pclValue, unsigned nColumn, unsigned nFlags, CNAError* pclError);
    // Frees the result and forgets the rows and the column descriptions.
    virtual int bReset(CNAError* pclError);
    virtual int _bCloseParse(CNAError* pclError);
    // Fills the column count and the column descriptions from the result.
    virtual int _bInitTabNAColumn(CNAError* pclError);
    // The server's error of the last execution into the error object.
    virtual int _bInitLastError(unsigned nFichier, unsigned nSite, CNAError* pclError);
    // The server's error, then the query that failed.
    virtual void _InitExecuteError(unsigned nFichier, unsigned nSite, const wchar_t* pszSQL, long nLength,
                                   unsigned nFlags, CNAError* pclError);
    // Appends a value as an SQL literal of the connection.
    virtual int _bAddParameter(CTStringConcatAW* pclSQL, unsigned nIndex, const CAny* pclValue,
                               CNAError* pclError);
    // Runs a builder's text in its own form (wide, or 8-bit in its code page).
    virtual int _bExecuteDirect(CTStringConcatAW* pclSQL, CTabValParser* pclParametres,
                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // Converts to the connection's code page, then runs the 8-bit text.
    virtual int _bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParametres,
                                NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // Runs 8-bit text of the connection's code page: the back end's.
    virtual int _bExecuteDirect(const char* pszSQL, CTabValParser* pclParametres, NA_WRITEPARSEFLAGS eFlags,
                                CNAError* pclError);

    // --- Operations ------------------------------------------------------------------------------

    // Resets, then runs 8-bit text of the connection's code page without parameters.
    int bExecuteDirect(const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);

    int nGetColumnNbr() const { return m_nNbColumn; }
    // The execution answered rows (a SELECT's, with columns or without), not a command's status.
    bool bHasRowSet() const { return m_nNbColumn > 0 || m_llNbRow >= 0; }
    // The description of column n (0-based; built on first use), no reference; null with error 50
    // (n at or past the count) or 51 (n negative).
    CNAColumnSQL* pclGetNAColumnSQL(int n, CNAError* pclError);
    const wchar_t* _pszGetColumnName(unsigned n, CNAError* pclError);
    // The name of column n as a runtime wide-text value (type 110).
    int bGetColumnName(CAny* pclValue, unsigned n, unsigned nFlags, CNAError* pclError);
    // The item type of column n; 0 on error.
    eNA_ITEMTYPE _eGetColumnType(unsigned n, CNAError* pclError);

    // Runs the text, fetches once and, when a row came, reads the column; resets in every case.
    // Without a row the value is left as it was and the fetch's answer is the answer.
    int bGetRequestedValue(CAny* pclValue, int nColumn, const wchar_t* pszSQL, CNAError* pclError);

    // The current row's first n columns (all when n <= 0) joined by the separator; a NULL column adds
    // no text. Error 7 at end of data.
    int bGetRow(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSeparator, int n, unsigned nFlags,
                CNAError* pclError);
    // The same as a runtime wide-text value (type 110).
    int bGetRow(CAny* pclOut, const wchar_t* pszSeparator, int n, unsigned nFlags, CNAError* pclError);
    // The names of every column joined by CR LF, as dynamic wide text (type 16).
    int bGetColumnList(CAny* pclOut, unsigned nFlags, CNAError* pclError);

    // The working value (made on first use), no reference for the caller.
    CNAConvertVariant* _pclGetVariant(CNAError* pclError);

    // The query, cut to its first 5000 characters, as debug messages of the error, after the server,
    // database and user it ran for.
    void _DumpQueryInError(CTStringConcatAW* pclSQL, unsigned nFlags, CNAError* pclError);
    void _DumpQueryInError(const wchar_t* pszSQL, long nLength, unsigned nFlags, CNAError* pclError);
    void _DumpQueryInError(const char* pszSQL, long nLength, unsigned nFlags, CNAError* pclError);

    // --- State -----------------------------------------------------------------------------------

    CNAConnectionDescription* pclGetConnexionNoRef() const { return m_pclConnexion; }
    bool bResultOpen() const { return m_bResultOpen != 0; }
    int64_t llGetNbRow() const { return m_llNbRow; }
    int64_t llGetCurrentRow() const { return m_llCurrentRow; }
    // 1 before the first row, after the last and after a reset; 0 while a row is current.
    bool bEOD() const { return m_bEOD != 0; }
    // The statements of the program's own the connection had sent when this one was sent: its rows
    // stood as they were before any later one.
    uint64_t nGetProgramStatementsBefore() const { return m_nProgramStatementsBefore; }
    // The longest row of the result in bytes, 0 when unknown; it sizes the next browse window.
    virtual int64_t nGetRowMaxLen() const { return m_llRowMaxLen; }
    // The current row's value of a column as the server's text (see STServerText); 0 when the back
    // end reads that value in another way, or has no such text.
    virtual int _bGetServerText(unsigned nColumn, STServerText* pstText);
    // Whether bGetValue reads column nColumn of the result as nothing but its server text in the
    // connection's code page through CNAFastValue, then the general conversion. 0 for any other
    // reading, and in a back end that does not say.
    virtual int _bReadAsServerText(unsigned nColumn) const;
    // The current row's texts of nCount such columns in one go (a NULL value: bNull set, no text), and
    // the code page bGetValue would convert them from. 0 with nothing given when the back end cannot
    // answer so (each value is then read through bGetValue), 0 with the error when the client library
    // fails. bEveryColumn: the nCount columns are distinct and each below nCount, so that they are
    // every column of a result of nCount columns.
    virtual int _bGetRowServerTexts(const int32_t* pnColumns, int nCount, int bEveryColumn,
                                    STServerText* pstTexts, unsigned* pnCodePage, int* pbFailed,
                                    CNAError* pclError);
    // A number no other result description of the process has had: it changes whenever the columns
    // of the result are described differently, 0 without a description.
    uint64_t nGetDescriptionId() const { return m_nDescriptionId; }
    // The runtime's own SQL statements: the rows may come from the server one at a time rather than
    // whole. Nothing changes in a back end that reads whole results only.
    virtual void EnableRowByRow() {}
    // The constraint (or unique index) the server named in the last execution's error: the key a
    // write found taken, the value a check refused...; empty when it named none.
    const CTString& clGetErrorConstraint() const { return m_clErrorConstraint; }
    // The server's SQLSTATE of the last execution's error ("23505", "0A000"...); empty for none.
    const CTString& clGetErrorState() const { return m_clErrorState; }
    // The command tag of the last execution's reply ("COMMIT", "ROLLBACK", "INSERT 0 1"...); 0 when
    // the back end keeps none.
    virtual int _bGetCommandStatus(CTString* pclStatus);
    // Whether the server answered ROLLBACK to a statement of the last text run that asks for no
    // rollback, as the server reads the text (a COMMIT of a transaction it had given up, wherever it
    // stands); 0 where the back end keeps no command tags.
    virtual int _bRolledBackUnasked(const wchar_t* pszSQL);
    int nGetSerial() const { return m_nSerial; }

    // Statements made so far in the process (the serial of the last one).
    static int32_t m_gnStmtGenerator;

protected:
    // Lets the column descriptions go; the array is kept for the next result of the same width.
    void _FreeTabNAColumn();
    // An array of n column descriptions for a new result: the one kept when it has n (*pbReused
    // then set, its columns still describing the previous result), a new one otherwise; null when
    // memory runs out.
    CNAColumnSQL* _pclNewTabNAColumn(int32_t n, bool* pbReused);
    // The columns described again in the array kept describe the new result exactly as they did the
    // previous one: the previous description's number stands, and with it whatever was worked out
    // for it (a statement run again and again, a seek per verb, is described the same each time).
    void _KeepDescriptionId() {
        if (m_nReusedDescriptionId != 0) m_nDescriptionId = m_nReusedDescriptionId;
    }
    // The runtime's parameters written into the text as literals, then the text executed.
    int _bExecuteDirectWithParameters(const wchar_t* pszSQL, CTabValParser* pclParametres,
                                      NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // Error 77: the query text cannot be converted into the connection's code page.
    void _RaiseCodePageError(const wchar_t* pszSQL, int nCodePage, CNAError* pclError);
    // A column of the current row through the working value typed as wType.
    int _bGetValueAs(CAny* pclValue, unsigned short wType, unsigned nColumn, unsigned nFlags,
                     CNAError* pclError);

    CNAConnectionDescription* m_pclConnexion = nullptr;
    uint64_t m_nProgramStatementsBefore = 0;
    int32_t m_bResultOpen = 0;
    int64_t m_llNbRow = 0;
    int64_t m_llCurrentRow = -1;
    int32_t m_nNbColumn = 0;
    CNAColumnSQL* m_pclTabColumn = nullptr;
    int32_t m_nTabColumnCount = 0;  // the size of m_pclTabColumn when made by _pclNewTabNAColumn
    CNAColumnSQL* m_pclSpareColumns = nullptr;
    int32_t m_nSpareColumns = 0;
    int32_t m_bEOD = 1;
    int64_t m_llRowMaxLen = 0;
    int32_t m_nSerial = 0;
    uint64_t m_nDescriptionId = 0;
    // The number of the description the kept array held, and of the one it held when reused last.
    uint64_t m_nSpareDescriptionId = 0;
    uint64_t m_nReusedDescriptionId = 0;
    static uint64_t s_nDescriptionIds;
    CNAConvertVariant* m_pclVariant = nullptr;
    // The text of a row given as a value, kept from row to row.
    CXYStringConcat<wchar_t>* m_pclRowText = nullptr;
    CTString m_clErrorConstraint;
    CTString m_clErrorState;
};

// One bound input or output of a statement: a define of the command (one reference held) and its
// position. A statement keeps its binds in a CRefArray<CNAStmtDefine>.
class CNAStmtDefine : public CInterf {
public:
    CNAStmtDefine(CNADefine* pclDefine, int nPosition);
    // Drops the define.
    ~CNAStmtDefine() override;

    // The define's value writes itself into the record buffer.
    virtual int bConvertDataToKQ(CNAKQRecord* pclRecord, CNAError* pclError);
    // Answers 1: the values are read from the result, nothing is bound to a buffer.
    virtual int bAssociateDefineBuffer(CNAStatement* pclStatement, CNAError* pclError);

    // Replaces the define (the new one referenced, the old one released) and the position.
    void SetDefineInfo(CNADefine* pclDefine, int nPosition);

    // Forwarders to the define.
    CNAConnectionDescription* pclGetCnx() const;
    CNAConvertVariant* pclGetVar() const;
    CNAColumn* pclGetColumn() const;
    const wchar_t* pszGetName() const;
    int bIsCursor() const;
    int nGetTypeBind(CNAError* pclError) const;
    // The database type of the define's column; 0 without column.
    int nGetDBType() const;

    CNADefine* pclGetDefineNoRef() const { return m_pclDefine; }
    int nGetPosition() const { return m_nPosition; }

private:
    int32_t m_nPosition = 0;
    CNADefine* m_pclDefine = nullptr;
};
