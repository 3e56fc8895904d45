// Column type names as the server writes them, read back: a description read from the server names
// each column's type, and a table made from that description gets the same types. The driver writes
// only names it spells itself from what it read, never the description's text.
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "driver/item_description.h"
#include "postgresql/psql_connection.h"
#include "toolkit/xy_string.h"

namespace {

// What the parentheses after a type's name hold.
enum eMODIFIER : uint8_t {
    MOD_NONE,        // nothing
    MOD_CHARACTERS,  // a length in characters; none: no bound
    MOD_CHARACTER,   // a length in characters; none: one character (character, char)
    MOD_BITS,        // a length in bits; none: no bound
    MOD_BIT,         // a length in bits; none: one bit (bit)
    MOD_NUMERIC,     // a precision and an optional scale; none: any number
    MOD_FRACTION,    // the digits of a second's fraction, 0 to 6; none: as many as the type keeps
};

struct STTypeEntry {
    const wchar_t* pszName;    // as read: lower case, one blank between words, no modifier
    const wchar_t* pszBefore;  // the driver's spelling, before the modifier...
    const wchar_t* pszAfter;   // ...and after it
    int nTypeId;
    eMODIFIER eModifier;
};

// The server's own types, under the names it writes (format_type) and their usual other spellings.
// A type the driver reads into a text memo needs no number of its own: 25 (text) stands for them.
constexpr STTypeEntry kastTypes[] = {
    {L"boolean", L"boolean", L"", 16, MOD_NONE},
    {L"bool", L"boolean", L"", 16, MOD_NONE},
    {L"bytea", L"bytea", L"", 17, MOD_NONE},
    {L"\"char\"", L"\"char\"", L"", 18, MOD_NONE},
    {L"name", L"name", L"", 19, MOD_NONE},
    {L"bigint", L"bigint", L"", 20, MOD_NONE},
    {L"int8", L"bigint", L"", 20, MOD_NONE},
    {L"smallint", L"smallint", L"", 21, MOD_NONE},
    {L"int2", L"smallint", L"", 21, MOD_NONE},
    {L"int2vector", L"int2vector", L"", 22, MOD_NONE},
    {L"integer", L"integer", L"", 23, MOD_NONE},
    {L"int", L"integer", L"", 23, MOD_NONE},
    {L"int4", L"integer", L"", 23, MOD_NONE},
    {L"regproc", L"regproc", L"", 24, MOD_NONE},
    {L"text", L"text", L"", 25, MOD_NONE},
    {L"oid", L"oid", L"", 26, MOD_NONE},
    {L"tid", L"tid", L"", 27, MOD_NONE},
    {L"xid", L"xid", L"", 28, MOD_NONE},
    {L"cid", L"cid", L"", 29, MOD_NONE},
    {L"oidvector", L"oidvector", L"", 25, MOD_NONE},
    {L"json", L"json", L"", 25, MOD_NONE},
    {L"xml", L"xml", L"", 25, MOD_NONE},
    {L"point", L"point", L"", 600, MOD_NONE},
    {L"lseg", L"lseg", L"", 601, MOD_NONE},
    {L"path", L"path", L"", 25, MOD_NONE},
    {L"box", L"box", L"", 603, MOD_NONE},
    {L"polygon", L"polygon", L"", 25, MOD_NONE},
    {L"line", L"line", L"", 25, MOD_NONE},
    {L"cidr", L"cidr", L"", 25, MOD_NONE},
    {L"real", L"real", L"", 700, MOD_NONE},
    {L"float4", L"real", L"", 700, MOD_NONE},
    {L"double precision", L"double precision", L"", 701, MOD_NONE},
    {L"float8", L"double precision", L"", 701, MOD_NONE},
    {L"abstime", L"abstime", L"", 702, MOD_NONE},
    {L"reltime", L"reltime", L"", 703, MOD_NONE},
    {L"tinterval", L"tinterval", L"", 704, MOD_NONE},
    {L"circle", L"circle", L"", 25, MOD_NONE},
    {L"macaddr8", L"macaddr8", L"", 25, MOD_NONE},
    {L"money", L"money", L"", 790, MOD_NONE},
    {L"macaddr", L"macaddr", L"", 25, MOD_NONE},
    {L"inet", L"inet", L"", 25, MOD_NONE},
    {L"character", L"character", L"", 1042, MOD_CHARACTER},
    {L"char", L"character", L"", 1042, MOD_CHARACTER},
    {L"bpchar", L"bpchar", L"", 1042, MOD_CHARACTERS},
    {L"character varying", L"character varying", L"", 1043, MOD_CHARACTERS},
    {L"varchar", L"character varying", L"", 1043, MOD_CHARACTERS},
    {L"date", L"date", L"", 1082, MOD_NONE},
    {L"time without time zone", L"time", L" without time zone", 1083, MOD_FRACTION},
    {L"time", L"time", L" without time zone", 1083, MOD_FRACTION},
    {L"timestamp without time zone", L"timestamp", L" without time zone", 1114, MOD_FRACTION},
    {L"timestamp", L"timestamp", L" without time zone", 1114, MOD_FRACTION},
    {L"timestamp with time zone", L"timestamp", L" with time zone", 1184, MOD_FRACTION},
    {L"timestamptz", L"timestamp", L" with time zone", 1184, MOD_FRACTION},
    {L"interval", L"interval", L"", 1186, MOD_FRACTION},
    {L"interval year", L"interval year", L"", 1186, MOD_NONE},
    {L"interval month", L"interval month", L"", 1186, MOD_NONE},
    {L"interval day", L"interval day", L"", 1186, MOD_NONE},
    {L"interval hour", L"interval hour", L"", 1186, MOD_NONE},
    {L"interval minute", L"interval minute", L"", 1186, MOD_NONE},
    {L"interval second", L"interval second", L"", 1186, MOD_FRACTION},
    {L"interval year to month", L"interval year to month", L"", 1186, MOD_NONE},
    {L"interval day to hour", L"interval day to hour", L"", 1186, MOD_NONE},
    {L"interval day to minute", L"interval day to minute", L"", 1186, MOD_NONE},
    {L"interval day to second", L"interval day to second", L"", 1186, MOD_FRACTION},
    {L"interval hour to minute", L"interval hour to minute", L"", 1186, MOD_NONE},
    {L"interval hour to second", L"interval hour to second", L"", 1186, MOD_FRACTION},
    {L"interval minute to second", L"interval minute to second", L"", 1186, MOD_FRACTION},
    {L"time with time zone", L"time", L" with time zone", 1266, MOD_FRACTION},
    {L"timetz", L"time", L" with time zone", 1266, MOD_FRACTION},
    {L"bit", L"bit", L"", 1560, MOD_BIT},
    {L"bit varying", L"bit varying", L"", 1562, MOD_BITS},
    {L"varbit", L"bit varying", L"", 1562, MOD_BITS},
    {L"numeric", L"numeric", L"", 1700, MOD_NUMERIC},
    {L"decimal", L"numeric", L"", 1700, MOD_NUMERIC},
    {L"regprocedure", L"regprocedure", L"", 2202, MOD_NONE},
    {L"regoper", L"regoper", L"", 2203, MOD_NONE},
    {L"regoperator", L"regoperator", L"", 2204, MOD_NONE},
    {L"regclass", L"regclass", L"", 2205, MOD_NONE},
    {L"regtype", L"regtype", L"", 2206, MOD_NONE},
    {L"uuid", L"uuid", L"", 2950, MOD_NONE},
    {L"txid_snapshot", L"txid_snapshot", L"", 25, MOD_NONE},
    {L"pg_lsn", L"pg_lsn", L"", 25, MOD_NONE},
    {L"tsvector", L"tsvector", L"", 25, MOD_NONE},
    {L"tsquery", L"tsquery", L"", 25, MOD_NONE},
    {L"regconfig", L"regconfig", L"", 25, MOD_NONE},
    {L"regdictionary", L"regdictionary", L"", 25, MOD_NONE},
    {L"jsonb", L"jsonb", L"", 25, MOD_NONE},
    {L"int4range", L"int4range", L"", 25, MOD_NONE},
    {L"numrange", L"numrange", L"", 25, MOD_NONE},
    {L"tsrange", L"tsrange", L"", 25, MOD_NONE},
    {L"tstzrange", L"tstzrange", L"", 25, MOD_NONE},
    {L"daterange", L"daterange", L"", 25, MOD_NONE},
    {L"int8range", L"int8range", L"", 25, MOD_NONE},
    {L"jsonpath", L"jsonpath", L"", 25, MOD_NONE},
    {L"regnamespace", L"regnamespace", L"", 25, MOD_NONE},
    {L"regrole", L"regrole", L"", 25, MOD_NONE},
    {L"regcollation", L"regcollation", L"", 25, MOD_NONE},
    {L"int4multirange", L"int4multirange", L"", 25, MOD_NONE},
    {L"nummultirange", L"nummultirange", L"", 25, MOD_NONE},
    {L"tsmultirange", L"tsmultirange", L"", 25, MOD_NONE},
    {L"tstzmultirange", L"tstzmultirange", L"", 25, MOD_NONE},
    {L"datemultirange", L"datemultirange", L"", 25, MOD_NONE},
    {L"int8multirange", L"int8multirange", L"", 25, MOD_NONE},
    {L"pg_snapshot", L"pg_snapshot", L"", 25, MOD_NONE},
    {L"xid8", L"xid8", L"", 25, MOD_NONE},
};

// The server's bounds of a declared length: characters of a character type, bits of a bit string,
// digits of a numeric.
constexpr int64_t knMaxCharacters = 10485760;
constexpr int64_t knMaxBits = 83886080;
constexpr int64_t knMaxNumericDigits = 1000;
constexpr int64_t knMaxFraction = 6;

bool __bBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// The name in lower case with one blank between words and none beside a parenthesis, a comma or a
// bracket; false for a character no name of the server's own types holds.
bool __bNormalise(const wchar_t* psz, std::wstring* ps) {
    ps->clear();
    bool bBlank = false;
    bool bQuoted = false;
    for (; *psz != 0; ++psz) {
        wchar_t c = *psz;
        if (__bBlank(c)) {
            if (bQuoted) return false;
            bBlank = !ps->empty();
            continue;
        }
        if (c == L'"') bQuoted = !bQuoted;
        // Between quotes a name is taken as it is written.
        if (c >= L'A' && c <= L'Z') {
            if (bQuoted) return false;
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        const bool bPunctuation = c == L'(' || c == L')' || c == L',' || c == L'[' || c == L']';
        if (!bPunctuation && !(c >= L'a' && c <= L'z') && !(c >= L'0' && c <= L'9') && c != L'_' && c != L'"')
            return false;
        if (bBlank && !bPunctuation && ps->back() != L'(' && ps->back() != L',' && ps->back() != L'[')
            *ps += L' ';
        bBlank = false;
        *ps += c;
    }
    return !ps->empty();
}

// A number of at most nMax written in decimal digits only.
bool __bNumber(const std::wstring& s, int64_t nMax, int64_t* pn) {
    if (s.empty() || s.size() > 10) return false;
    int64_t n = 0;
    for (const wchar_t c : s) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + (c - L'0');
    }
    if (n > nMax) return false;
    *pn = n;
    return true;
}

}  // namespace

bool CPSQLConnection::s_bReadTypeName(const wchar_t* pszName, STTypeName* pstOut) {
    if (pszName == nullptr || pstOut == nullptr) return false;
    std::wstring s;
    if (!__bNormalise(pszName, &s)) return false;
    // An array's brackets, with or without bounds: the server keeps no bound.
    bool bArray = false;
    while (!s.empty() && s.back() == L']') {
        const size_t nOpen = s.rfind(L'[');
        if (nOpen == std::wstring::npos || nOpen == 0) return false;
        for (size_t i = nOpen + 1; i + 1 < s.size(); ++i)
            if (s[i] < L'0' || s[i] > L'9') return false;
        s.erase(nOpen);
        bArray = true;
    }
    // The modifier: one pair of parentheses, after the name's first words or at its end.
    std::vector<std::wstring> vModifier;
    bool bModifier = false;
    const size_t nOpen = s.find(L'(');
    if (nOpen != std::wstring::npos) {
        const size_t nClose = s.find(L')', nOpen);
        if (nClose == std::wstring::npos || nOpen == 0 ||
            s.find_first_of(L"()", nClose + 1) != std::wstring::npos)
            return false;
        std::wstring sPart;
        for (size_t i = nOpen + 1; i < nClose; ++i) {
            if (s[i] == L',') {
                vModifier.push_back(sPart);
                sPart.clear();
            } else {
                sPart += s[i];
            }
        }
        vModifier.push_back(sPart);
        std::wstring sAfter = s.substr(nClose + 1);
        if (!sAfter.empty() && sAfter[0] == L' ') sAfter.erase(0, 1);
        s.erase(nOpen);
        while (!s.empty() && s.back() == L' ') s.pop_back();
        if (!sAfter.empty()) s += L' ' + sAfter;
        bModifier = true;
    }
    if (s.find_first_of(L",[]") != std::wstring::npos) return false;
    const STTypeEntry* pstEntry = nullptr;
    for (const STTypeEntry& st : kastTypes)
        if (s == st.pszName) pstEntry = &st;
    if (pstEntry == nullptr) return false;

    STTypeName st;
    st.nTypeId = pstEntry->nTypeId;
    int64_t n = 0;
    int64_t nScale = 0;
    std::wstring sModifier;
    if (bModifier) {
        switch (pstEntry->eModifier) {
            case MOD_NONE:
                return false;
            case MOD_CHARACTERS:
            case MOD_CHARACTER:
                if (vModifier.size() != 1 || !__bNumber(vModifier[0], knMaxCharacters, &n) || n < 1)
                    return false;
                st.nTypeMod = static_cast<int>(n) + 4;
                break;
            case MOD_BITS:
            case MOD_BIT:
                if (vModifier.size() != 1 || !__bNumber(vModifier[0], knMaxBits, &n) || n < 1) return false;
                st.nTypeMod = static_cast<int>(n);
                break;
            case MOD_NUMERIC:
                if (vModifier.size() > 2 || !__bNumber(vModifier[0], knMaxNumericDigits, &n) || n < 1 ||
                    (vModifier.size() == 2 && !__bNumber(vModifier[1], knMaxNumericDigits, &nScale)))
                    return false;
                st.nTypeMod = static_cast<int>(((n << 16) | nScale) + 4);
                st.nDecimals = static_cast<int>(nScale);
                st.nIntegerDigits = static_cast<int>(n - nScale);
                break;
            case MOD_FRACTION:
                if (vModifier.size() != 1 || !__bNumber(vModifier[0], knMaxFraction, &n)) return false;
                st.nTypeMod = static_cast<int>(n);
                break;
        }
        sModifier = L"(" + std::to_wstring(n) +
                    (vModifier.size() == 2 ? L"," + std::to_wstring(nScale) : std::wstring()) + L")";
    } else if (pstEntry->eModifier == MOD_CHARACTER) {
        st.nTypeMod = 1 + 4;
    } else if (pstEntry->eModifier == MOD_BIT) {
        st.nTypeMod = 1;
    }
    st.sName = std::wstring(pstEntry->pszBefore) + sModifier + pstEntry->pszAfter;
    if (bArray) {
        st.nTypeId = 0;
        st.nTypeMod = -1;
        st.nIntegerDigits = 0;
        st.nDecimals = 0;
        st.sName += L"[]";
    }
    *pstOut = st;
    return true;
}

bool CPSQLConnection::bDeclaredSQLType(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut) {
    if (piItem == nullptr || pclOut == nullptr) return false;
    STTypeName st;
    if (!s_bReadTypeName(piItem->pszGetDBType(), &st)) return false;
    eNA_ITEMTYPE eType = NA_IT_EMPTY;
    unsigned nSize = 0;
    bConvertItemType(&eType, &nSize, st.nTypeId, st.nTypeMod, st.nIntegerDigits, st.nDecimals);
    // The item the server's description gives a column of that type, or one that holds less of it.
    if (eType != piItem->eNAGetItemType()) return false;
    switch (eType) {
        case NA_IT_TEXTE:
        case NA_IT_UNICODE:
        case NA_IT_BINAIRE:
            if (piItem->nGetItemSize() < 0 || static_cast<unsigned>(piItem->nGetItemSize()) > nSize)
                return false;
            break;
        case NA_IT_DECIMAL:
            if (piItem->nGetIntegerPart() > st.nIntegerDigits || piItem->nGetDecimalPart() > st.nDecimals)
                return false;
            break;
        default:
            break;
    }
    pclOut->nAffecteConversion(st.sName.c_str(), -1);
    return true;
}
