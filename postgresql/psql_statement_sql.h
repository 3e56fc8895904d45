// The PostgreSQL direct-SQL statement: sends one SQL text through libpq, keeps the whole result on
// the client (libpq's PGresult), describes its columns, walks it with a row index, reads the
// current row's values into driver values, and turns a failed execution into a driver error with
// the server's SQLSTATE and message.
//
// The runtime's own SQL statements (INADriverSQL) read a single SELECT one row at a time instead,
// each row a result of its own, so that a result of any size holds one row in memory. While such
// rows are still coming the server connection carries nothing else: another command of the same
// connection first has the statement read the rest of its rows into memory, kept compactly
// (CPSQLKeptRows) rather than as a library result per row. A server error after the first row is the
// error of the fetch that meets it.
//
// Binary values of a command travel as PQexecParams parameters in binary form; every other value
// is already a literal in the text. Results are always asked for in text form.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "postgresql/function_loader.h"
#include "postgresql/psql_kept_rows.h"
#include "statement/statement_sql.h"

class CNACommand;
class CPSQLConnection;

class CPSQLStatementSQL : public CNAStatementSQL {
public:
    // Source-file number of the raise sites of this class.
    static constexpr int knFichier = 100;

    explicit CPSQLStatementSQL(CNAConnectionDescription* pclConnexion);
    // Frees the result when one is held.
    ~CPSQLStatementSQL() override;

    using CNAStatementSQL::_bExecuteDirect;
    using CNAStatementSQL::bGetValue;

    int bGetAffected_rows(uint64_t* pllRows, CNAError* pclError) override;
    // The direction is not used: always the next row.
    int bFetch(unsigned nDirection, CNAError* pclError) override;
    int bDataSeek(int64_t llRow, CNAError* pclError) override;
    int bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned nFlags,
                  CNAError* pclError) override;
    int _bCloseParse(CNAError* pclError) override;
    int _bInitTabNAColumn(CNAError* pclError) override;
    // The SQLSTATE and message of the last execution (error 80), or the lost server connection
    // (error 22, type 10) when there is no result.
    int _bInitLastError(unsigned nFichier, unsigned nSite, CNAError* pclError) override;
    // The parameter table is not used: the base wrote the runtime's parameters into the text.
    int _bExecuteDirect(const char* pszSQL, CTabValParser* pclParametres, NA_WRITEPARSEFLAGS eFlags,
                        CNAError* pclError) override;

    // Resets, then runs 8-bit text of the connection's code page with the command's binds (binary
    // buffers) as $1, $2 ... parameters. pclCommand may be null. bUnderWriteSavepoint: the text is
    // a write made under the connection's write savepoint and released after it, the three in one
    // message when the text has no binds (the write's own result answers); with binds, the
    // savepoint and its release go on their own.
    int bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                CNAError* pclError, int bUnderWriteSavepoint = 0);
    int _bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                 CNAError* pclError, int bUnderWriteSavepoint = 0);

    // The longest row of the result as it lies in client memory: each value's text, its terminator and
    // libpq's descriptor of the value. Measured once per result, when first asked.
    int64_t nGetRowMaxLen() const override;
    // Every value that bGetValue reads through the general server-text conversion.
    int _bGetServerText(unsigned nColumn, STServerText* pstText) override;
    // Text-form columns of every type but booleans, binary strings, bit strings, UUIDs and, for the
    // runtime's SQL functions, dates.
    int _bReadAsServerText(unsigned nColumn) const override;
    // One protected stretch of the client library for the whole row.
    int _bGetRowServerTexts(const int32_t* pnColumns, int nCount, int bEveryColumn, STServerText* pstTexts,
                            unsigned* pnCodePage, int* pbFailed, CNAError* pclError) override;
    // The runtime's SQL statements read the rows of a single SELECT one at a time as they come from
    // the server, so that a result of any size holds one row in memory. A text of several statements
    // (or a library without row-by-row reading) is read whole, as before.
    void EnableRowByRow() override { m_bRowByRowAllowed = 1; }

    // Another command needs the server connection: the rows still coming are read into memory, and
    // fetching goes on from there. 0 with the error when reading fails.
    int _bKeepRestOfRows(CNAError* pclError);
    // The server connection closes: the rows still coming are lost, and a fetch that needs one fails.
    void _AbandonRestOfRows();
    // The transaction is about to be judged: the rows still coming are read into memory, as for
    // another command, and the statement's error among them (the one its fetch will meet) is
    // answered now: 0 with it. With the session's lock held.
    int _bReadRestOfRows(CNAError* pclError);
    int _bGetCommandStatus(CTString* pclStatus) override;
    int _bRolledBackUnasked(const wchar_t* pszSQL) override;

    // The results that follow pstFirst (null: none read yet) as one command's answer, as PQexec gives
    // it: the last one, a first error kept, a COPY where it starts. pvnRollbacks, when given, takes the
    // numbers (from 0) of the results before that answer whose tag is ROLLBACK. Inside a protected call,
    // with the connection's traffic lock held.
    static PGresult* s_pstCommandAnswer(PGconn* pstConn, PGresult* pstFirst,
                                        std::vector<int>* pvnRollbacks = nullptr);
    // The results of a text of several statements as the answer of its statement nStatement (from
    // 0): that statement's own result, unless one of them failed (the first error then) or a COPY
    // started (its result). Same conditions.
    static PGresult* s_pstStatementAnswer(PGconn* pstConn, int nStatement);

    // The next row without the row-count test (not used by the driver).
    int _bFetch();
    // The libpq connection of the statement's connection, or null.
    PGconn* _pstGetPGConn() const;
    PGresult* pstGetResult() const { return m_pstResult; }

private:
    // The PQexecParams arrays of a command's binds.
    struct STBinds {
        int nCount = 0;
        std::vector<const char*> vecValues;
        std::vector<int> vecLengths;
        std::vector<int> vecFormats;
    };
    // The binds of the command (none without command).
    int _bGetBinds(CNACommand* pclCommand, STBinds* pstBinds, CNAError* pclError);
    CPSQLConnection* _pclGetPSQLConnexion() const;
    // libpq's error of the connection; a broken connection types the error as lost (10).
    int _bInitConnexionError(unsigned nFichier, unsigned nSite, CNAError* pclError);
    // The SQLSTATE and message of one result (error 80), as _bInitLastError for the result held.
    int _bInitResultError(const PGresult* pstResult, unsigned nFichier, unsigned nSite, CNAError* pclError);
    int _nGetCodePage() const;
    // What the runtime's SQL functions drop of a value's text of that server type (STServerText's
    // nDatePunctuation): nothing (0) but for dates, times and durations.
    int _nDatePunctuation(Oid nType) const;
    // A COPY from or to the client: ended, and answered with error 8 and the statement's text.
    int _bRefuseCopy(ExecStatusType eStatus, const char* pszSQL, NA_WRITEPARSEFLAGS eFlags,
                     CNAError* pclError);
    // Error 8 for a COPY through the client, what became of it, and the statement's text.
    void _RaiseCopyError(int nSite, const wchar_t* pszWhat, const char* pszSQL, NA_WRITEPARSEFLAGS eFlags,
                         CNAError* pclError);
    // The text read as the server will read it, before anything is sent: 0 with error 8 for several
    // statements holding a COPY through the client; *pbSeveral whether it holds several statements
    // (a text of one statement may be read row by row).
    int _bNoCopyAmongSeveral(const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, bool* pbSeveral,
                             CNAError* pclError);
    // Takes the connection out of the COPY of status eStatus and drains its remaining results.
    void _EndCopy(ExecStatusType eStatus);

    // A write sent between the write savepoint and its release, in one message: its own result.
    int _bSendUnderWriteSavepoint(const char* pszSQL, PGresult** ppstResult, CNAError* pclError);
    // The row-by-row reading: the text sent, what comes after the row held, its end.
    int _bSendRowByRow(const char* pszSQL, PGresult** ppstResult, int* pbRowByRow, CNAError* pclError);
    int _bFetchRowByRow(CNAError* pclError);
    // What comes after the row held: a row kept compactly (*pbKeptRow 1, the row taken), else the next
    // result (kept, or read from the server), null at the end.
    int _bNextRowResult(PGresult** ppstResult, int* pbKeptRow, CNAError* pclError);
    // A row of the server kept compactly; false when memory could not take it.
    bool _bKeepRowCompactly(PGresult* pstRow);
    // The results after the row held are read to their end and freed.
    int _bDropRestOfRows(CNAError* pclError);
    void _ForgetRowsComing();

    PGresult* m_pstResult = nullptr;
    // -1 until measured for the result held.
    mutable int64_t m_llMeasuredRowMaxLen = -1;
    // Rows the fill read whole, [m_llFilledFrom, m_llFilledTo) of the result held, and the longest of
    // them as the measure counts it, so that the measure reads only the other rows again. Kept only
    // where the windows take their size from the measure and every column is text, whose length is
    // the length libpq gives.
    int32_t m_bMeasureOnFill = 0;
    int64_t m_llFilledFrom = 0;
    int64_t m_llFilledTo = 0;
    int64_t m_llFilledMaxLen = 0;
    void _ForgetMeasure() {
        m_llMeasuredRowMaxLen = -1;
        m_llFilledFrom = 0;
        m_llFilledTo = 0;
        m_llFilledMaxLen = 0;
    }
    // The row r of the fill's texts, every column of the result, counted: nLengths is the sum of
    // their lengths.
    void _MeasureFilledRow(int64_t r, int nCount, uint64_t nLengths);
    // Row-by-row reading: allowed for this statement; the result is read so; more results are still
    // to come from the server; the server connection closed before they came.
    int32_t m_bRowByRowAllowed = 0;
    int32_t m_bRowByRow = 0;
    int32_t m_bRowsComing = 0;
    int32_t m_bRowsCut = 0;
    // Rows read into memory for another command: compactly, then, in their order, the results that
    // followed them (the statement's end or its error, and rows memory could not keep compactly); and
    // whether the row held is one kept compactly. The text the rows come from.
    CPSQLKeptRows m_clKeptRows;
    std::deque<PGresult*> m_dqKeptRows;
    int32_t m_bKeptRowCurrent = 0;
    std::string m_sRowByRowSQL;
    // The results of the last text of several statements, before its answer, that the server tagged
    // ROLLBACK, by number: a COMMIT among them may have been refused with no error.
    std::vector<int> m_vnEarlierRollbacks;
    // The last write sent with the write savepoint and its release.
    std::string m_sUnderWriteSavepoint;
};
