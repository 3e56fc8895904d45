#include "statement/statement_sql.h"

int32_t CNAStatementSQL::m_gnStmtGenerator = 0;

CNAStatementSQL::CNAStatementSQL(CNAConnectionDescription* pclConnexion) : m_pclConnexion(pclConnexion) {
    m_nSerial = ++m_gnStmtGenerator;
}

CNAStatementSQL::~CNAStatementSQL() {
    _FreeTabNAColumn();
}

void CNAStatementSQL::_FreeTabNAColumn() {
    m_pclTabColumn = nullptr;
}

int CNAStatementSQL::bPrepareSQL(CTStringConcatAW*, CNAError*) {
    return 0;
}

int CNAStatementSQL::bExecutePreparedQuery(NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::bExecuteDirect(const wchar_t*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetAffected_rows(uint64_t*, CNAError*) {
    return 0;
}

int CNAStatementSQL::bFetch(unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bDataSeek(int64_t, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetValue(CNAConvertVariant*, unsigned, unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetValue(CAny*, unsigned, unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetBLOBValue(CAny*, unsigned, unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bReset(CNAError* pclError) {
    _bCloseParse(pclError);
    m_llNbRow = -1;
    m_llCurrentRow = -1;
    m_nNbColumn = 0;
    _FreeTabNAColumn();
    m_bEOD = 1;
    m_llRowMaxLen = 0;
    return 1;
}

int CNAStatementSQL::_bCloseParse(CNAError*) {
    m_bResultOpen = 0;
    return 1;
}

int CNAStatementSQL::_bInitTabNAColumn(CNAError*) {
    return 0;
}

int CNAStatementSQL::_bInitLastError(unsigned, unsigned, CNAError*) {
    return 0;
}

void CNAStatementSQL::_InitExecuteError(unsigned, unsigned, const wchar_t*, long, unsigned, CNAError*) {}

int CNAStatementSQL::_bAddParameter(CTStringConcatAW*, unsigned, const CAny*, CNAError*) {
    return 0;
}

int CNAStatementSQL::_bExecuteDirect(CTStringConcatAW*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::_bExecuteDirect(const wchar_t*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::_bExecuteDirect(const char*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) {
    return 0;
}

int CNAStatementSQL::bExecuteDirect(const char* pszSQL, NA_WRITEPARSEFLAGS eFlags, CNAError* pclError) {
    if (!bReset(pclError)) return 0;
    return _bExecuteDirect(pszSQL, nullptr, eFlags, pclError);
}

CNAColumnSQL* CNAStatementSQL::pclGetNAColumnSQL(int, CNAError*) {
    return nullptr;
}

const wchar_t* CNAStatementSQL::_pszGetColumnName(unsigned, CNAError*) {
    return nullptr;
}

int CNAStatementSQL::bGetColumnName(CAny*, unsigned, unsigned, CNAError*) {
    return 0;
}

eNA_ITEMTYPE CNAStatementSQL::_eGetColumnType(unsigned, CNAError*) {
    return static_cast<eNA_ITEMTYPE>(0);
}

int CNAStatementSQL::bGetRequestedValue(CAny*, int, const wchar_t*, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetRow(CXYStringConcat<wchar_t>*, const wchar_t*, int, unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetRow(CAny*, const wchar_t*, int, unsigned, CNAError*) {
    return 0;
}

int CNAStatementSQL::bGetColumnList(CAny*, unsigned, CNAError*) {
    return 0;
}

CNAConvertVariant* CNAStatementSQL::_pclGetVariant(CNAError*) {
    return nullptr;
}

void CNAStatementSQL::_DumpQueryInError(CTStringConcatAW*, unsigned, CNAError*) {}

void CNAStatementSQL::_DumpQueryInError(const wchar_t*, long, unsigned, CNAError*) {}

void CNAStatementSQL::_DumpQueryInError(const char*, long, unsigned, CNAError*) {}
