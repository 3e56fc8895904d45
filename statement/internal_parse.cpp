/*
 * Runs one SQL text on a connection through a data access of its own and gives back the rows, as
 * values or joined into one text. A runner is made in two steps, the data access first and then
 * the statement it yields, and both must succeed before a caller sees it. The fetch methods move
 * the statement, while the column getters read the data access's current record, so columns are
 * asked for after a fetch. s_bDoInternalParse strings the whole course together for a caller that
 * only wants the text.
 */
#include "statement/internal_parse.h"

#include <cwchar>
#include <new>

#include "access/data_access.h"
#include "access/record.h"
#include "driver/driver.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "toolkit/string_concat.h"
#include "values/any.h"

CNAInternalParse::CNAInternalParse(CNAConnectionDescription* pclConnection)
    : m_pclConnection(pclConnection) {}

// Also runs for a runner whose allocation or query failed, so either pointer may still be null
// here.
CNAInternalParse::~CNAInternalParse() {
    CInterf::_Release(m_pclStatement);
    m_pclStatement = nullptr;
    CInterf::_Release(m_pclDataAccess);
    m_pclDataAccess = nullptr;
}

uint32_t CNAInternalParse::dwRelease() {
    return CZTUnknown::dwRelease();
}

// The reference taken here is the one the destructor gives back. Without a driver it fails and
// leaves pclError untouched.
int CNAInternalParse::_bAllocate(CNAError* pclError) {
    if (CNADriver::s_pclDriver == nullptr) return 0;
    m_pclDataAccess = CNADriver::s_pclDriver->pclAllocDataAccess(nullptr, m_pclConnection, pclError);
    CInterf::_AddRef(m_pclDataAccess);
    return m_pclDataAccess != nullptr;
}

int CNAInternalParse::_bExecute(const wchar_t* pszSQL, CNAError* pclError) {
    CNAStatement* pclStatement = nullptr;
    if (!m_pclDataAccess->bExecuteQueryInternal(&pclStatement, L"$ZTInternal", pszSQL, pclError) ||
        pclStatement == nullptr)
        return 0;
    // No reference is added: the runner keeps the one it is handed, and the destructor releases
    // it.
    m_pclStatement = pclStatement;
    // One use of the rows: keeping them in a cache is wasted.
    m_pclStatement->EnableCache(0);
    return 1;
}

CNAInternalParse* CNAInternalParse::s_pclGetNAInternalParse(const wchar_t* pszSQL, CNAError* pclError,
                                                            CNAConnectionDescription* pclConnection) {
    auto* pcl = new (std::nothrow) CNAInternalParse(pclConnection);
    if (pcl == nullptr) return nullptr;
    // Count 0 until the caller takes the first reference; nobody else holds a failed runner.
    if (!pcl->_bAllocate(pclError) || !pcl->_bExecute(pszSQL, pclError)) {
        delete pcl;
        return nullptr;
    }
    return pcl;
}

// Runs the statement already held once more, without the SQL text, so it needs a runner whose
// query succeeded.
int CNAInternalParse::bReExecute(CNAError* pclError) {
    if (m_pclStatement == nullptr) return 0;
    return m_pclStatement->bExecutePreparedQuery(static_cast<NA_WRITEPARSEFLAGS>(0x110000), 0, pclError);
}

int CNAInternalParse::bFetch(eNA_PARSEDIRECTION eDirection, int* pbOutside, CNAError* pclError) {
    // Without a statement the move succeeds and lands outside, so a fetch loop ends as it would on
    // an empty result.
    if (m_pclStatement == nullptr) {
        *pbOutside = 1;
        return 1;
    }
    int64_t nMoved = 0;
    if (!m_pclStatement->bFetch(eDirection, 1, 1, &nMoved, pclError)) return 0;
    m_pclStatement->QEndehors(pbOutside);
    return 1;
}

int CNAInternalParse::bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutside, CAny* pclValues, int nCount,
                                 CNAError* pclError) {
    // Unlike bFetch, a missing statement is a failure here, and *pbOutside is not written.
    if (m_pclStatement == nullptr) return 0;
    return m_pclStatement->bFetchData(eDirection, pbOutside, pclValues, nCount, pclError);
}

int CNAInternalParse::bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutside,
                                 CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszRowSeparator,
                                 const wchar_t* pszColumnSeparator, CNAError* pclError) {
    if (!bFetch(eDirection, pbOutside, pclError)) return 0;
    // Tested before anything is appended, so the move past the last row leaves no trailing
    // separator: rows (1,a) and (2,b) with ";" and "," give "1,a;2,b".
    if (*pbOutside) return 1;
    // The builder's length decides, not the row's number. Text the caller had already put there is
    // followed by a separator, and a single-column first row that is NULL gets none after it.
    if (pclOut->nGetLongueur() > 0 && pszRowSeparator != nullptr && *pszRowSeparator != 0)
        pclOut->Add(pszRowSeparator, static_cast<intptr_t>(wcslen(pszRowSeparator)));
    const int nColonnes = nGetColumnNbr();
    for (int i = 0; i < nColonnes; ++i) {
        // Added before the value is looked at, so a NULL keeps its place: 1, NULL, 3 gives "1,,3".
        if (i > 0 && pszColumnSeparator != nullptr && *pszColumnSeparator != 0)
            pclOut->Add(pszColumnSeparator, static_cast<intptr_t>(wcslen(pszColumnSeparator)));
        CNAColumn* pclColumn = pclGetColumnNoRef(i);
        // A failure from here on leaves the part of the row already appended in the builder.
        if (pclColumn == nullptr) return 0;
        CAny clValue;
        if (!pclColumn->bGetCurrentValue(&clValue, 0, pclError)) return 0;
        if (clValue.bEstNull() || clValue.nCastTo(VG_PSTRW, nullptr, 0) != VG_OK || clValue.bEstNull())
            continue;
        const wchar_t* psz = nullptr;
        if (clValue->nGetPCWSTR(&psz) == VG_OK && psz != nullptr)
            pclOut->Add(psz, static_cast<intptr_t>(wcslen(psz)));
    }
    return 1;
}

int CNAInternalParse::bFetchAll(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszRowSeparator,
                                const wchar_t* pszColumnSeparator, CNAError* pclError) {
    // The first move goes to the first row, each later one to the next. A failure ends the loop
    // just as the end of the rows does, so only pclError can tell them apart.
    int bOutside = 0;
    eNA_PARSEDIRECTION eDirection = NA_PD_FIRST;
    while (bFetchData(eDirection, &bOutside, pclOut, pszRowSeparator, pszColumnSeparator, pclError) &&
           !bOutside)
        eDirection = NA_PD_NEXT;
    return 1;
}

int CNAInternalParse::s_bDoInternalParse(const wchar_t* pszSQL, CNAError* pclError,
                                         CNAConnectionDescription* pclConnection,
                                         CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszRowSeparator,
                                         const wchar_t* pszColumnSeparator, CNAError* pclErrorFetch) {
    CNAInternalParse* pcl = s_pclGetNAInternalParse(pszSQL, pclError, pclConnection);
    if (pcl == nullptr) return 0;
    // Takes the count from 0 to 1, so that the dwRelease below is the last one and frees the
    // runner.
    pcl->dwAddRef();
    pcl->bFetchAll(pclOut, pszRowSeparator, pszColumnSeparator, pclErrorFetch);
    pcl->dwRelease();
    return 1;
}

int CNAInternalParse::nGetColumnNbr() const {
    if (m_pclStatement == nullptr || m_pclDataAccess == nullptr) return 0;
    CNARecord* pclRecord = m_pclDataAccess->pclGetCurrentRecordNoRef();
    return pclRecord != nullptr ? pclRecord->nGetNbColumn() : 0;
}

CNAColumn* CNAInternalParse::pclGetColumnNoRef(int n) const {
    CNARecord* pclRecord = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetCurrentRecordNoRef() : nullptr;
    return pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(n) : nullptr;
}

CNAColumn* CNAInternalParse::pclGetColumnNoRef(const wchar_t* pszName) const {
    CNARecord* pclRecord = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetCurrentRecordNoRef() : nullptr;
    return pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(pszName) : nullptr;
}
