#include "toolkit/c_locale.h"

#include <initializer_list>

namespace toolkit {

#ifdef _WIN32
namespace {

struct STOwnedLocale {
    _locale_t loc = _create_locale(LC_ALL, "C");
    ~STOwnedLocale() {
        if (loc != nullptr) _free_locale(loc);
    }
};

}  // namespace

_locale_t locToolkit() {
    static STOwnedLocale s_stLocale;
    return s_stLocale.loc;
}
#else
namespace {

locale_t __locCreate() {
    locale_t locC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (locC == static_cast<locale_t>(nullptr)) return LC_GLOBAL_LOCALE;
    // Character classes and multibyte conversions in UTF-8, everything else as in "C". A system
    // without any UTF-8 locale keeps plain "C" (8-bit texts then pass only in ASCII).
    for (const char* pszName : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
        locale_t locUTF8 = newlocale(LC_CTYPE_MASK, pszName, locC);
        if (locUTF8 != static_cast<locale_t>(nullptr)) return locUTF8;
    }
    return locC;
}

struct STOwnedLocale {
    locale_t loc = __locCreate();
    ~STOwnedLocale() {
        if (loc != LC_GLOBAL_LOCALE) freelocale(loc);
    }
};

}  // namespace

locale_t locToolkit() {
    static STOwnedLocale s_stLocale;
    return s_stLocale.loc;
}

#endif  // _WIN32

}  // namespace toolkit
