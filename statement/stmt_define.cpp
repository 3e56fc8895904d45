/*
 * Forwards one result column's questions to the CNADefine it holds a counted reference on. The
 * getters test that pointer first, and those that need the value or the column go through
 * pclGetVar or pclGetColumn, so a missing link gives null or 0 instead of a call through null.
 */
#include "sql/na_define.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "statement/statement_sql.h"

CNAStmtDefine::CNAStmtDefine(CNADefine* pclDefine, int nPosition)
    : m_nPosition(nPosition), m_pclDefine(pclDefine) {
    CInterf::_AddRef(m_pclDefine);
}

CNAStmtDefine::~CNAStmtDefine() {
    CInterf::_Release(m_pclDefine);
    m_pclDefine = nullptr;
}

// Without a define or a value it returns 0 and leaves pclError as it was.
int CNAStmtDefine::bConvertDataToKQ(CNAKQRecord* pclRecord, CNAError* pclError) {
    CNAConvertVariant* pclValue = pclGetVar();
    return pclValue != nullptr ? pclValue->bConvertDataToKQ(pclRecord, pclError) : 0;
}

int CNAStmtDefine::bAssociateDefineBuffer(CNAStatement*, CNAError*) {
    return 1;
}

void CNAStmtDefine::SetDefineInfo(CNADefine* pclDefine, int nPosition) {
    // The new reference is taken before the old one is dropped: if both are the same define,
    // releasing first could end it.
    CInterf::_AddRef(pclDefine);
    CInterf::_Release(m_pclDefine);
    m_pclDefine = pclDefine;
    m_nPosition = nPosition;
}

CNAConnectionDescription* CNAStmtDefine::pclGetCnx() const {
    return m_pclDefine != nullptr ? m_pclDefine->pclGetCnx() : nullptr;
}

// The caller gets the pointer without a reference added here, so it must not release it.
CNAConvertVariant* CNAStmtDefine::pclGetVar() const {
    return m_pclDefine != nullptr ? m_pclDefine->pclGetValueNoRef() : nullptr;
}

CNAColumn* CNAStmtDefine::pclGetColumn() const {
    return m_pclDefine != nullptr ? m_pclDefine->pclGetColumnNoRef() : nullptr;
}

const wchar_t* CNAStmtDefine::pszGetName() const {
    return m_pclDefine != nullptr ? m_pclDefine->pszGetName() : nullptr;
}

int CNAStmtDefine::bIsCursor() const {
    return m_pclDefine != nullptr ? m_pclDefine->bIsCursor() : 0;
}

int CNAStmtDefine::nGetTypeBind(CNAError* pclError) const {
    CNAConvertVariant* pclValue = pclGetVar();
    return pclValue != nullptr ? pclValue->nGetTypeBind(pclError) : 0;
}

// 0 also stands for no define or no column.
int CNAStmtDefine::nGetDBType() const {
    CNAColumn* pclColumn = pclGetColumn();
    return pclColumn != nullptr ? pclColumn->nGetDBType() : 0;
}
