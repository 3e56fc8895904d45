// Runtime values and byte views for the tests of the value layer.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "values/any.h"

namespace pgntest {

inline CAny clTextA(const char* psz, uint16_t nType = VG_DSTRA) {
    CAny cl;
    cl.SetType(nType, 0);
    // The length leaves out the terminator, so "abc" passes 3, and text stops at its first zero
    // byte.
    cl->SetValue(psz, strlen(psz));
    return cl;
}

inline CAny clTextW(const std::wstring& s) {
    CAny cl;
    cl.SetType(VG_DSTRW, 0);
    // The size is in bytes, not characters; zeros inside the string count too.
    cl->SetValue(s.c_str(), s.size() * sizeof(wchar_t));
    return cl;
}

template <class T>
CAny clFixed(uint16_t nType, T v) {
    CAny cl;
    cl.SetType(nType, 0);
    // No length goes with the pointer, so T must have the width nType implies, as int32_t for
    // VG_I4.
    cl->SetValue(&v);
    return cl;
}

inline CAny clInt(int32_t n) {
    return clFixed(VG_I4, n);
}

inline CAny clNull(uint16_t nType) {
    CAny cl;
    cl.SetType(nType, 0);
    cl.SetNull();
    return cl;
}

// Copies the n bytes, so the result outlives p's buffer.
inline std::vector<unsigned char> Bytes(const unsigned char* p, size_t n) {
    return std::vector<unsigned char>(p, p + n);
}

}  // namespace pgntest
