// vaswprintf called the way a program calls it: with its arguments, not a va_list.
#pragma once

#include <cstdarg>

#include "platform/win32_text.h"

namespace pgntest {

inline int nAllocate(wchar_t** ppsz, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int n = vaswprintf(ppsz, pszFormat, args);
    va_end(args);
    return n;
}

}  // namespace pgntest
