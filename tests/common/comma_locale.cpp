#include "common/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace pgntest {
namespace {

bool __bTry() {
    for (const char* pszName : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (setlocale(LC_NUMERIC, pszName) && localeconv()->decimal_point[0] == ',') return true;
    return false;
}

}  // namespace

bool bSetCommaDecimalLocale() {
    if (__bTry()) return true;
    // Compile the French locale where this test program's build keeps its files.
    const std::string sDir = std::string(PGN_TEST_BINARY_DIR) + "/locales";
    const std::string sCommand = "mkdir -p '" + sDir + "' && (test -d '" + sDir +
                                 "/fr_FR.UTF-8' || localedef -i fr_FR -f UTF-8 '" + sDir +
                                 "/fr_FR.UTF-8') >/dev/null 2>&1";
    if (system(sCommand.c_str()) != 0) return false;
    // Only for this lookup: later locale lookups of the process do not search there.
    setenv("LOCPATH", sDir.c_str(), 1);
    const bool bSet = __bTry();
    unsetenv("LOCPATH");
    return bSet;
}

void ResetNumericLocale() {
    setlocale(LC_NUMERIC, "C");
}

}  // namespace pgntest
