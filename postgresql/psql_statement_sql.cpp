#include "postgresql/psql_statement_sql.h"

CPSQLStatementSQL::CPSQLStatementSQL(CNAConnectionDescription* pclConnexion)
    : CNAStatementSQL(pclConnexion) {}

CPSQLStatementSQL::~CPSQLStatementSQL() {
    if (m_bResultOpen) _bCloseParse(nullptr);
}

int CPSQLStatementSQL::bGetAffected_rows(uint64_t*, CNAError*) {
    return 0;
}

int CPSQLStatementSQL::bFetch(unsigned, CNAError*) {
    if (m_llNbRow > 0) {
        if (m_llCurrentRow + 1 < m_llNbRow) {
            ++m_llCurrentRow;
            m_bEOD = 0;
        } else {
            m_bEOD = 1;
        }
    }
    return 1;
}

int CPSQLStatementSQL::_bFetch() {
    if (m_llCurrentRow + 1 < m_llNbRow) {
        ++m_llCurrentRow;
        m_bEOD = 0;
    } else {
        m_bEOD = 1;
    }
    return 1;
}

int CPSQLStatementSQL::bDataSeek(int64_t llRow, CNAError*) {
    m_llCurrentRow = llRow - 1;
    return 1;
}

int CPSQLStatementSQL::bGetValue(CNAConvertVariant*, unsigned, unsigned, CNAError*) {
    return 0;
}

int CPSQLStatementSQL::_bCloseParse(CNAError*) {
    m_pstResult = nullptr;
    m_bResultOpen = 0;
    return 1;
}

int CPSQLStatementSQL::_bInitTabNAColumn(CNAError*) {
    return 0;
}

int CPSQLStatementSQL::_bInitLastError(unsigned, unsigned, CNAError*) {
    return 0;
}

int CPSQLStatementSQL::_bExecuteDirect(const char* pszSQL, CTabValParser*, NA_WRITEPARSEFLAGS eFlags,
                                       CNAError* pclError) {
    return _bExecuteDirectParameter(pszSQL, nullptr, eFlags, pclError);
}

int CPSQLStatementSQL::bExecuteDirectParameter(const char* pszSQL, CNACommand* pclCommand,
                                               NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (!bReset(pclError)) return 0;
    return _bExecuteDirectParameter(pszSQL, pclCommand, eFlags, pclError);
}

int CPSQLStatementSQL::_bExecuteDirectParameter(const char*, CNACommand*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

PGconn* CPSQLStatementSQL::_pstGetPGConn() const {
    return nullptr;
}
