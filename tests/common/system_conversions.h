// Where the tests of the text conversions meet the system's own: on Windows the Win32 conversions
// are the system's, and they answer otherwise than the Linux build's imitation of them in a few
// documented ways, which the tests that run on both systems expect from each.
#pragma once

#include "platform/win32_types.h"

namespace pgntest {

#ifdef _WIN32
// The conversions are Windows' own. With flags 0 they read each malformed sequence as a
// replacement character (U+FFFD for UTF-8) and go on, where the imitation refuses the text (both
// refuse it with MB_ERR_INVALID_CHARS); they write the first character of a default text only.
inline constexpr bool kbConversionsWindows = true;
// The system converts the code pages it has: Wine and some Windows installations lack GB18030 or
// ISO-2022-JP, which the imitation has.
inline bool bCodePageConvertie(UINT nCodePage) {
    return IsValidCodePage(nCodePage) != 0;
}
// Windows refuses a used-default flag with UTF-8 (there is no default character to use there).
inline BOOL* pbDefautPermis(UINT nCodePage, BOOL* pb) {
    return nCodePage == CP_UTF8 ? nullptr : pb;
}
// Windows writes a character a code page lacks as a look-alike of its own (its best fit: ć as c in
// 1252) without saying that it did, and the look-alike does not come back: whether it would, asked
// without best fit (which the stateful, four-byte and UTF pages refuse: they have none).
inline bool bApprocheSansRetour(UINT nCodePage, const wchar_t* p, int n) {
    for (const UINT nSansDrapeau :
         {42u, 50220u, 50221u, 50222u, 50225u, 50227u, 50229u, 52936u, 54936u, 65000u, 65001u})
        if (nCodePage == nSansDrapeau) return false;
    BOOL bDefaut = FALSE;
    return WideCharToMultiByte(nCodePage, WC_NO_BEST_FIT_CHARS, p, n, nullptr, 0, nullptr, &bDefaut) > 0 &&
           bDefaut;
}
#else
inline constexpr bool kbConversionsWindows = false;
inline bool bApprocheSansRetour(UINT, const wchar_t*, int) {
    return false;
}
inline bool bCodePageConvertie(UINT) {
    return true;
}
inline BOOL* pbDefautPermis(UINT, BOOL* pb) {
    return pb;
}
#endif

}  // namespace pgntest
