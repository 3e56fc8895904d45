// A process locale whose decimal point is a comma, for the tests that show number texts do not
// depend on the process locale. Systems without one get it compiled into the build directory.
#pragma once

namespace pgntest {

// Sets LC_NUMERIC to a comma-decimal locale; false when the system cannot provide one.
bool bSetCommaDecimalLocale();
// Puts LC_NUMERIC back to "C".
void ResetNumericLocale();

}  // namespace pgntest
