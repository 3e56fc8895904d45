#include "statement/statement_sql.h"

CNAStmtDefine::CNAStmtDefine(CNADefine* pclDefine, int nPosition)
    : m_nPosition(nPosition), m_pclDefine(pclDefine) {}

CNAStmtDefine::~CNAStmtDefine() {
    m_pclDefine = nullptr;
}

int CNAStmtDefine::bConvertDataToKQ(CNAKQRecord*, CNAError*) {
    return 0;
}

int CNAStmtDefine::bAssociateDefineBuffer(CNAStatement*, CNAError*) {
    return 1;
}

void CNAStmtDefine::SetDefineInfo(CNADefine* pclDefine, int nPosition) {
    m_pclDefine = pclDefine;
    m_nPosition = nPosition;
}

CNAConnectionDescription* CNAStmtDefine::pclGetCnx() const {
    return nullptr;
}

CNAConvertVariant* CNAStmtDefine::pclGetVar() const {
    return nullptr;
}

CNAColumn* CNAStmtDefine::pclGetColumn() const {
    return nullptr;
}

const wchar_t* CNAStmtDefine::pszGetName() const {
    return nullptr;
}

int CNAStmtDefine::bIsCursor() const {
    return 0;
}

int CNAStmtDefine::nGetTypeBind(CNAError*) const {
    return 0;
}

int CNAStmtDefine::nGetDBType() const {
    return 0;
}
