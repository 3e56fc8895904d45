#include "statement/internal_parse.h"

CNAInternalParse::CNAInternalParse(CNAConnectionDescription* pclConnection)
    : m_pclConnection(pclConnection) {}

CNAInternalParse::~CNAInternalParse() = default;

uint32_t CNAInternalParse::dwRelease() {
    return CZTUnknown::dwRelease();
}

CNAInternalParse* CNAInternalParse::s_pclGetNAInternalParse(const wchar_t*, CNAError*,
                                                            CNAConnectionDescription*) {
    return nullptr;
}

int CNAInternalParse::s_bDoInternalParse(const wchar_t*, CNAError*, CNAConnectionDescription*,
                                         CXYStringConcat<wchar_t>*, const wchar_t*, const wchar_t*,
                                         CNAError*) {
    return 0;
}

int CNAInternalParse::bReExecute(CNAError*) {
    return 0;
}

int CNAInternalParse::bFetch(eNA_PARSEDIRECTION, int* pbOutside, CNAError*) {
    if (m_pclStatement == nullptr) {
        *pbOutside = 1;
        return 1;
    }
    return 0;
}

int CNAInternalParse::bFetchData(eNA_PARSEDIRECTION, int*, CAny*, int, CNAError*) {
    return 0;
}

int CNAInternalParse::bFetchData(eNA_PARSEDIRECTION, int*, CXYStringConcat<wchar_t>*, const wchar_t*,
                                 const wchar_t*, CNAError*) {
    return 0;
}

int CNAInternalParse::bFetchAll(CXYStringConcat<wchar_t>*, const wchar_t*, const wchar_t*, CNAError*) {
    return 1;
}

int CNAInternalParse::nGetColumnNbr() const {
    return 0;
}

CNAColumn* CNAInternalParse::pclGetColumnNoRef(int) const {
    return nullptr;
}

CNAColumn* CNAInternalParse::pclGetColumnNoRef(const wchar_t*) const {
    return nullptr;
}

int CNAInternalParse::_bAllocate(CNAError*) {
    return 0;
}

int CNAInternalParse::_bExecute(const wchar_t*, CNAError*) {
    return 0;
}
