// The PostgreSQL direct-SQL statement: sends one SQL text through libpq, keeps the whole result on
// the client (libpq's PGresult), describes its columns, walks it with a row index, reads the
// current row's values into driver values, and turns a failed execution into a driver error with
// the server's SQLSTATE and message.
//
// Binary values of a command travel as PQexecParams parameters in binary form; every other value
// is already a literal in the text. Results are always asked for in text form.
#pragma once

#include <cstdint>
#include <vector>

#include "postgresql/function_loader.h"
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
    // buffers) as $1, $2 ... parameters. pclCommand may be null.
    int bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                CNAError* pclError);
    int _bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand, NA_WRITEPARSEFLAGS eFlags,
                                 CNAError* pclError);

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
    int _nGetCodePage() const;
    // A COPY from or to the client: ended, and answered with error 8 and the statement's text.
    int _bRefuseCopy(ExecStatusType eStatus, const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError);
    // Takes the connection out of the COPY of status eStatus and drains its remaining results.
    void _EndCopy(ExecStatusType eStatus);

    PGresult* m_pstResult = nullptr;
};
