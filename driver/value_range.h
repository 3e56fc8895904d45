// Small value tests shared by the SQL builders: whether a value is the lowest or the highest of its
// type (the runtime's open search bounds), and SQL white space.
#pragma once

class CAny;

// 1 when the value is the lowest value of its type, 2 when it is the highest, 0 otherwise (NULL
// values included).
int eCheckValue(const CAny* pclValue);
inline int eCheckValue(CAny* pclValue) {
    return eCheckValue(static_cast<const CAny*>(pclValue));
}

// Tab, line feed, carriage return and space.
int s_bEspaceSQL(wchar_t c);
