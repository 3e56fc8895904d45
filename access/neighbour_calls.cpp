/*
 * Thin wrappers through which the data access code reaches the driver, the query analyser, the
 * UUID generators and the runtime's values. They share no state: a call gets the object it works
 * on and passes the request on. A missing object or a failed step is answered with a neutral
 * result such as false, INT_MAX or ORDER_BY_END, and only SetNoMemory writes to an error object.
 * AddRefConnection and ReleaseConnection belong in pairs.
 */
#include "access/neighbour_calls.h"

#include <climits>
#include <new>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "sql/na_parameter.h"
#include "sql/na_recherche.h"
#include "sql/sql_parser_info.h"
#include "toolkit/error_table.h"
#include "toolkit/xerror.h"
#include "interfaces/vm_values.h"
#include "values/any.h"
#include "values/uuid.h"
#include "values/value_operators.h"

namespace naccess {

void SetNoMemory(CNAError* pclError) {
    if (pclError == nullptr) return;
    CXError clError(&gstMyModuleInfo39);
    clError.SetErrorNoMemory();
    pclError->AddError(static_cast<eNA_ERRORTYPE>(0), &clError, nullptr);
}

void AddRefConnection(CNAConnectionDescription* pclConnection) {
    if (pclConnection != nullptr) pclConnection->AddRef();
}

void ReleaseConnection(CNAConnectionDescription* pclConnection) {
    if (pclConnection == nullptr) return;
    // Through the driver, so that the last holder of a connection whose close was asked ends it.
    if (CNADriver::s_pclDriver != nullptr)
        CNADriver::s_pclDriver->nReleaseConnection(pclConnection);
    else
        pclConnection->nRelease();
}

int nGetOrderByMaxExpressionNbr(CNAConnectionDescription* pclConnection) {
    // Without a connection there is no limit: a count compared with INT_MAX stays below it.
    return pclConnection != nullptr ? pclConnection->nGetOrderByMaxExpressionNbr() : INT_MAX;
}

int nGetOrderByColumnIndex(CSQLParserInfo* pclQuery, int n) {
    if (pclQuery == nullptr || n < 0) return ORDER_BY_END;
    // The argument 1 starts the enumeration again and 0 goes on with it, so n = 2 takes one call
    // with 1 and two with 0.
    IInfoOrderBy* piEntry = pclQuery->piEnumRubriqueClauseOrder(1);
    for (int i = 0; i < n && piEntry != nullptr; ++i) piEntry = pclQuery->piEnumRubriqueClauseOrder(0);
    if (piEntry == nullptr) return ORDER_BY_END;
    const int32_t nIndex = piEntry->nGetIndiceRubrique();
    // Other negative indexes become -1, so that none can be taken for ORDER_BY_END, which is -2.
    return nIndex >= 0 ? nIndex : -1;
}

void KeepFilter(CNAFilterSave** ppclSave, CNAFilter* pclFilter) {
    if (ppclSave == nullptr) return;
    if (*ppclSave == nullptr) {
        *ppclSave = new (std::nothrow) CNAFilterSave();
        if (*ppclSave == nullptr) return;
    }
    (*ppclSave)->SetFilter(pclFilter);
}

void DeleteFilterSave(CNAFilterSave* pclSave) {
    delete pclSave;
}

bool bNewUUID(CAny* pclValue, bool b256) {
    if (pclValue == nullptr) return false;
    if (b256) {
        unsigned char aby[32] = {};
        if (!CUUID256::s_Generate(aby)) return false;
        // The value is changed only once the bytes exist, so a failed generation leaves it as it
        // was.
        pclValue->SetType(VG_UUID_256);
        (*pclValue)->SetValue(aby, sizeof(aby));
    } else {
        unsigned char aby[16] = {};
        if (!CUUID128::s_Generate(aby)) return false;
        pclValue->SetType(VG_UUID_128);
        (*pclValue)->SetValue(aby);
    }
    pclValue->SetNull(false);
    return true;
}

void SetInt64(CAny* pclValue, int64_t n) {
    if (pclValue == nullptr) return;
    pclValue->SetType(VG_I8);
    (*pclValue)->SetValue(&n);
    pclValue->SetNull(false);
}

bool bValuesEqual(const CAny* pclA, const CAny* pclB, int* pbEqual) {
    if (pclA == nullptr || pclB == nullptr || pbEqual == nullptr) return false;
    int nResult = 0;
    // A return other than 0 means the comparison failed, and *pbEqual then keeps what it held.
    if (nEgalite(*pclA, *pclB, &nResult, 0) != 0) return false;
    *pbEqual = nResult != 0 ? 1 : 0;
    return true;
}

}  // namespace naccess
