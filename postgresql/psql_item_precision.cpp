// What the PostgreSQL connection knows of items that hold a column's values coarser than the server:
// which column and item types lose what, and which of the server's values read as one item value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "driver/item_description.h"
#include "driver/item_value_range.h"
#include "postgresql/psql_connection.h"
#include "sql/na_expression.h"
#include "statement/na_column.h"
#include "toolkit/tstring.h"
#include "toolkit/xy_string.h"
#include "values/any.h"
#include "values/date_time.h"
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
    // A duration in a date-time item, which holds its fields to the millisecond.
    INTERVAL,
};

struct STCoarse {
    eCOARSE e = eCOARSE::NONE;
    // CUT: the item type and the number of leading digits of its host text the item holds.
    eNA_ITEMTYPE eItem = NA_IT_EMPTY;
    size_t nDigits = 0;
    // CUT: the column holds instants, which the item holds as their time in the session's zone; a
    // time of the zone's repeated hour reads two instants, and one of a skipped hour none.
    bool bLocal = false;
    // CUT: the item holds the column's values as they are but for the infinities, which read as the
    // calendar's ends: only the ends stand for more than themselves.
    bool bEndsOnly = false;
};

constexpr uint32_t kOidFloat4 = 700;
constexpr uint32_t kOidFloat8 = 701;
constexpr uint32_t kOidDate = 1082;
constexpr uint32_t kOidTime = 1083;
constexpr uint32_t kOidTimestamp = 1114;
constexpr uint32_t kOidTimestampTz = 1184;
constexpr uint32_t kOidInterval = 1186;
constexpr uint32_t kOidTimeTz = 1266;
constexpr uint32_t kOidNumeric = 1700;

STCoarse __stCut(eNA_ITEMTYPE eItem, size_t nDigits, bool bLocal, bool bEndsOnly) {
    STCoarse st{eCOARSE::CUT, eItem, nDigits};
    st.bLocal = bLocal;
    st.bEndsOnly = bEndsOnly;
    return st;
}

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
            if (bTimestamp)
                return __stCut(eItem, 17, nType == kOidTimestampTz,
                               nType != kOidTimestampTz && nTypeMod >= 0 && nTypeMod <= 3);
            if (nType == kOidInterval) return {eCOARSE::INTERVAL};
            break;
        case NA_IT_DATE8:
            // A day of a date-time.
            if (bTimestamp) return __stCut(eItem, 8, nType == kOidTimestampTz, false);
            if (nType == kOidDate) return __stCut(eItem, 8, false, true);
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
    pst->bLocal = st.bLocal;
    // The infinities read as the calendar's ends: the first value stands for every value before it,
    // the last one for every value after it.
    const bool bFirst =
        sDigits.compare(0, 8, L"00010101") == 0 && sDigits.find_first_not_of(L'0', 8) == std::wstring::npos;
    const bool bLast = !pst->bHigh;
    pst->bLow = !bFirst;
    if (st.bEndsOnly && !bFirst && !bLast) return 0;
    return 1;
}

// The duration's fields as a text of the server's, the milliseconds n more.
std::wstring __sDuration(const CDateTimeBase& cl, int nMoreMilli) {
    int nSecondes = cl.nGetSeconde();
    int nMilli = cl.nGetMilli() + nMoreMilli;
    if (nMilli >= 1000) {
        nMilli -= 1000;
        ++nSecondes;
    }
    wchar_t sz[128];
    swprintf(sz, sizeof sz / sizeof sz[0], L"%d years %d mons %d days %d hours %d mins %d.%03d secs",
             cl.nGetAnnee(), cl.nGetMois(), cl.nGetJour(), cl.nGetHeure(), cl.nGetMinute(), nSecondes,
             nMilli);
    return sz;
}

// The durations that read as the item's: from its fields, up to the next millisecond.
int __bIntervalRange(const CAny* pclValue, STItemValueRange* pst) {
    CAny clDate(*pclValue);
    if (clDate.nGetType() != VG_DATETIME &&
        (!VG_bSucces(clDate.nCastTo(VG_DATETIME, nullptr, 0)) || clDate.nGetType() != VG_DATETIME))
        return 0;
    CDateTimeBase cl{};
    memcpy(&cl, clDate.pbyGetZone(), sizeof cl);
    pst->clLow = __clText(__sDuration(cl, 0));
    pst->clHigh = __clText(__sDuration(cl, 1));
    pst->bLow = pst->bHigh = true;
    pst->bLowIncluded = true;
    pst->bHighIncluded = false;
    pst->bServerText = true;
    pst->bLocal = false;
    return 1;
}

}  // namespace

int CPSQLConnection::bItemCoarserThanColumn(const CNAColumn* pclColumn) const {
    return __stCoarse(pclColumn).e != eCOARSE::NONE ? 1 : 0;
}

int CPSQLConnection::bKeepsServerText(const CNAColumn* pclColumn, int bKey, uint32_t* pnPlain) const {
    const CNAItemDescription* pclServer =
        pclColumn != nullptr ? pclColumn->pclGetServerItemDesc() : nullptr;
    // A column read through a conversion reads as the conversion's text, which names no value of
    // the column.
    if (pclServer == nullptr || pclColumn->bIsComposedKey() || pclColumn->pszGetSelectConversion() != nullptr)
        return 0;
    const uint32_t nType = pclServer->nGetServerTypeId();
    *pnPlain = 0;
    // An instant's text holds its offset, which no item holds.
    if (nType == kOidTimestampTz && pclColumn->eNAGetItemType() == NA_IT_DATETIME) return 1;
    if (!bKey) return 0;
    const STCoarse st = __stCoarse(pclColumn);
    if (st.e == eCOARSE::NONE) return 0;
    // Before 12 the server's text of a float is rounded (to 15 or 6 digits): no value of its own.
    if ((nType == kOidFloat4 || nType == kOidFloat8) && nGetServerMajor() < 12) return 0;
    if (st.e == eCOARSE::CUT && !st.bLocal) {
        // The server's shortest texts of values the item holds whole: a day ("YYYY-MM-DD"), a date
        // and time to the millisecond, a time to the item's fraction digits; an infinity begins with
        // no digit.
        if (st.nDigits == 8)
            *pnPlain = 10;
        else if (st.eItem == NA_IT_DATETIME)
            *pnPlain = 23;
        else if (st.nDigits >= 6)
            *pnPlain = 8 + (st.nDigits > 6 ? 1 + static_cast<uint32_t>(st.nDigits - 6) : 0);
    }
    return 1;
}

int CPSQLConnection::bInstantToWrite(const CNAColumn* pclColumn, const std::wstring& sServerText,
                                     const CAny& clValue, std::wstring* psText) const {
    const CNAItemDescription* pclServer =
        pclColumn != nullptr ? pclColumn->pclGetServerItemDesc() : nullptr;
    if (pclServer == nullptr || pclServer->nGetServerTypeId() != kOidTimestampTz ||
        pclColumn->eNAGetItemType() != NA_IT_DATETIME || clValue.nGetType() != VG_DATETIME)
        return 0;
    // "YYYY-MM-DD HH:MI:SS[.ffffff]+HH[:MI[:SS]]" in the ISO style the session reads; an infinity has
    // no offset and is written as the item's calendar end.
    if (sServerText.size() < 20 || sServerText[0] < L'0' || sServerText[0] > L'9') return 0;
    const size_t nSign = sServerText.find_last_of(L"+-");
    if (nSign == std::wstring::npos || nSign < 19) return 0;
    const std::wstring sOffset = sServerText.substr(nSign);
    for (size_t i = 1; i < sOffset.size(); ++i)
        if ((sOffset[i] < L'0' || sOffset[i] > L'9') && sOffset[i] != L':') return 0;
    CDateTimeBase cl{};
    memcpy(&cl, clValue.pbyGetZone(), sizeof cl);
    wchar_t sz[64];
    swprintf(sz, sizeof sz / sizeof sz[0], L"%04d-%02d-%02d %02d:%02d:%02d.%03d", cl.nGetAnnee(),
             cl.nGetMois(), cl.nGetJour(), cl.nGetHeure(), cl.nGetMinute(), cl.nGetSeconde(), cl.nGetMilli());
    *psText = sz + sOffset;
    return 1;
}

int CPSQLConnection::bItemValueRange(const CNAColumn* pclColumn, const CAny* pclValue,
                                     STItemValueRange* pst) const {
    if (pclValue == nullptr || pst == nullptr || pclValue->bEstNull()) return 0;
    const STCoarse st = __stCoarse(pclColumn);
    if (st.e == eCOARSE::NONE) return 0;
    if (st.e == eCOARSE::CUT) return __bCutRange(st, pclValue, pst);
    if (st.e == eCOARSE::INTERVAL) return __bIntervalRange(pclValue, pst);
    double d = 0;
    if (!VG_bSucces(pclValue->nGetREAL(&d))) return 0;
    pst->bHigh = true;
    pst->bLow = true;
    pst->bLocal = false;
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
