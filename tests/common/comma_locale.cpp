#include "common/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/test_platform.h"

namespace pgntest {
namespace {

bool __bTry() {
    for (const char* pszName : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8", "French_France.1252"})
        if (setlocale(LC_NUMERIC, pszName) && localeconv()->decimal_point[0] == ',') return true;
    return false;
}

}  // namespace

bool bSetCommaDecimalLocale() {
    if (__bTry()) return true;
#ifdef _WIN32
    // The system's locales are all there is: nothing to compile.
    return false;
#else
    // Compile the French locale where the tests' build keeps its files. Test programs run in
    // parallel and share that folder: each compiles into a folder of its own and renames it into
    // place, so no program ever sees a half-written locale.
    const std::string sDir = std::string(PGN_TEST_BINARY_DIR) + "/locales";
    const std::string sCommand =
        "mkdir -p '" + sDir + "' && (test -d '" + sDir + "/fr_FR.UTF-8' || (t=$(mktemp -d '" + sDir +
        "/build.XXXXXX') && localedef -i fr_FR -f UTF-8 \"$t/fr_FR.UTF-8\"; mv -T \"$t/fr_FR.UTF-8\" '" +
        sDir + "/fr_FR.UTF-8' 2>/dev/null; rm -rf \"$t\"; test -d '" + sDir +
        "/fr_FR.UTF-8')) >/dev/null 2>&1";
    if (system(sCommand.c_str()) != 0) return false;
    // Only for this lookup: later locale lookups of the process do not search there.
    setenv("LOCPATH", sDir.c_str(), 1);
    const bool bSet = __bTry();
    unsetenv("LOCPATH");
    return bSet;
#endif
}

void ResetNumericLocale() {
    setlocale(LC_NUMERIC, "C");
}

}  // namespace pgntest
