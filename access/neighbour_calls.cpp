#include "access/neighbour_calls.h"

#include <climits>
#include <new>

#include "driver/na_error.h"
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

void AddRefConnection(CNAConnectionDescription*) {}

void ReleaseConnection(CNAConnectionDescription*) {}

int nGetOrderByMaxExpressionNbr(CNAConnectionDescription*) {
    return INT_MAX;
}

int nGetOrderByColumnIndex(CSQLParserInfo*, int) {
    return -1;
}

void KeepFilter(CNAFilterSave**, CNAFilter*) {}

void DeleteFilterSave(CNAFilterSave*) {}

bool bNewUUID(CAny* pclValue, bool b256) {
    if (pclValue == nullptr) return false;
    if (b256) {
        unsigned char aby[32] = {};
        if (!CUUID256::s_Generate(aby)) return false;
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
    if (nEgalite(*pclA, *pclB, &nResult, 0) != 0) return false;
    *pbEqual = nResult != 0 ? 1 : 0;
    return true;
}

}  // namespace naccess
