// What the PostgreSQL connection knows of items that hold a column's values coarser than the server:
// which column and item types lose what, and which of the server's values read as one item value.
#include <algorithm>
#include <cstdint>
#include <string>

#include "driver/item_description.h"
#include "driver/item_value_range.h"
#include "postgresql/psql_connection.h"
#include "sql/na_expression.h"
#include "statement/na_column.h"
#include "toolkit/tstring.h"
#include "toolkit/xy_string.h"
#include "values/any.h"
#include "values/real_bounds.h"
#include "values/xtime.h"

namespace {

enum class eCOARSE {
    // The item holds the column's values as they are.
    NONE,
    // The item holds the leading digits of a date, a time or a date-time: the server's values cut
    // after the item's last digit.
    CUT,
    // The item is a double (or a float) holding a number the server keeps more finely: the reader
    // rounds it to the nearest.
    ROUNDED_DOUBLE,
    ROUNDED_FLOAT,
    // A float4 column in a double item: the double is the float's shortest text read back, and the
    // float is the value to compare.
    FLOAT_IN_DOUBLE,
};

struct STCoarse {
    eCOARSE e = eCOARSE::NONE;
    // CUT: the item type and the number of leading digits of its host text the item holds.
    eNA_ITEMTYPE eItem = NA_IT_EMPTY;
    size_t nDigits = 0;
};

constexpr uint32_t kOidFloat4 = 700;
constexpr uint32_t kOidFloat8 = 701;
constexpr uint32_t kOidTime = 1083;
constexpr uint32_t kOidTimestamp = 1114;
constexpr uint32_t kOidTimestampTz = 1184;
constexpr uint32_t kOidTimeTz = 1266;
constexpr uint32_t kOidNumeric = 1700;

STCoarse __stCoarse(const CNAColumn* pclColumn) {
    const CNAItemDescription* pclServer = pclColumn != nullptr ? pclColumn->pclGetServerItemDesc() : nullptr;
    if (pclServer == nullptr) return {};
    const uint32_t nType = pclServer->nGetServerTypeId();
    // The fraction digits the column keeps; -1 for the type's own six.
    const int32_t nTypeMod = pclServer->nGetServerTypeMod();
    const eNA_ITEMTYPE eItem = pclColumn->eNAGetItemType();
    const bool bTimestamp = nType == kOidTimestamp || nType == kOidTimestampTz;
    switch (eItem) {
        case NA_IT_DATETIME:
            // "AAAAMMJJHHMMSSmmm": milliseconds.
            if (bTimestamp && (nTypeMod < 0 || nTypeMod > 3)) return {eCOARSE::CUT, eItem, 17};
            break;
        case NA_IT_DATE8:
            // A day of a date-time.
            if (bTimestamp) return {eCOARSE::CUT, eItem, 8};
            break;
        case NA_IT_HEURE:
            if (nType == kOidTime || nType == kOidTimeTz) {
                // "HHMMSS" and as many fraction digits as the item's size leaves room for before its
                // terminator.
                const uint32_t nSize = pclColumn->nGetItemSize();
                const size_t nDigits = std::min<size_t>(nSize > 0 ? nSize - 1 : 0, 9);
                if (nDigits < 4) break;
                const int32_t nFraction = nDigits > 6 ? static_cast<int32_t>(nDigits) - 6 : 0;
                if (nDigits < 6 || nTypeMod < 0 || nTypeMod > nFraction)
                    return {eCOARSE::CUT, eItem, nDigits};
            }
            break;
        case NA_IT_R8:
            if (nType == kOidNumeric) return {eCOARSE::ROUNDED_DOUBLE};
            if (nType == kOidFloat4) return {eCOARSE::FLOAT_IN_DOUBLE};
            break;
        case NA_IT_R4:
            if (nType == kOidNumeric || nType == kOidFloat8) return {eCOARSE::ROUNDED_FLOAT};
            break;
        default:
            break;
    }
    return {};
}

CAny __clText(const std::wstring& s) {
    CAny cl;
    cl.SetType(VG_DSTRW);
    cl->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
    return cl;
}

// The item value's leading digits as the item holds them, and the first value after all those that
// begin with them.
int __bCutRange(const STCoarse& st, const CAny* pclValue, STItemValueRange* pst) {
    CXYString<wchar_t> clText;
    if (!VG_bSucces(pclValue->__nFillString(clText, nullptr))) return 0;
    std::wstring sDigits;
    for (int i = 0; i < clText.nGetLongueur(); ++i) {
        const wchar_t c = clText.pszGet()[i];
        if (c >= L'0' && c <= L'9') sDigits += c;
    }
    // An empty date stands for nothing else.
    if (sDigits.empty()) return 0;
    sDigits.resize(st.nDigits, L'0');
    if (!CNAExpression::s_bGetBornesChiffres(st.eItem, sDigits.c_str(), &pst->clLow, &pst->clHigh,
                                             &pst->bHigh))
        return 0;
    pst->bLowIncluded = true;
    pst->bHighIncluded = false;
    pst->bServerText = false;
    return 1;
}

}  // namespace

int CPSQLConnection::bItemCoarserThanColumn(const CNAColumn* pclColumn) const {
    return __stCoarse(pclColumn).e != eCOARSE::NONE ? 1 : 0;
}

int CPSQLConnection::bItemValueRange(const CNAColumn* pclColumn, const CAny* pclValue,
                                     STItemValueRange* pst) const {
    if (pclValue == nullptr || pst == nullptr || pclValue->bEstNull()) return 0;
    const STCoarse st = __stCoarse(pclColumn);
    if (st.e == eCOARSE::NONE) return 0;
    if (st.e == eCOARSE::CUT) return __bCutRange(st, pclValue, pst);
    double d = 0;
    if (!VG_bSucces(pclValue->nGetREAL(&d))) return 0;
    pst->bHigh = true;
    pst->bServerText = true;
    if (st.e == eCOARSE::FLOAT_IN_DOUBLE) {
        const std::wstring s = sRealExactText(d, true);
        if (s.empty()) return 0;
        pst->clLow = __clText(s);
        pst->clHigh = pst->clLow;
        pst->bLowIncluded = pst->bHighIncluded = true;
        return 1;
    }
    STRealReadRange stRange;
    if (!bRealReadRange(d, st.e == eCOARSE::ROUNDED_FLOAT, &stRange)) return 0;
    pst->clLow = __clText(stRange.sLow);
    pst->clHigh = __clText(stRange.sHigh);
    pst->bLowIncluded = pst->bHighIncluded = stRange.bIncluded;
    return 1;
}
