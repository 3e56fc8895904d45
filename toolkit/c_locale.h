// Number texts the toolkit reads and writes (SQL literals, debug texts, version numbers) must not
// change with the process locale that the runtime or the application sets: a French LC_NUMERIC
// would turn 1.5 into "1,5". The toolkit therefore reads and formats under a fixed locale of its own:
// the C rules for numbers, and UTF-8 for the 8-bit texts handed to the C library (the toolkit's
// 8-bit exchange form with the system).
#pragma once

#include <locale.h>

namespace toolkit {

#ifdef _WIN32
// The C run time has no per-thread locale switch: the readers and writers that must follow the C
// rules take this locale object explicitly (the _l functions), and the scope does nothing.
_locale_t locToolkit();

class CToolkitLocaleScope {
public:
    CToolkitLocaleScope() {}
    ~CToolkitLocaleScope() {}
    CToolkitLocaleScope(const CToolkitLocaleScope&) = delete;
    CToolkitLocaleScope& operator=(const CToolkitLocaleScope&) = delete;
};
#else

// The fixed locale object, created at first use and freed when the module unloads.
locale_t locToolkit();

// Switches the calling thread to the fixed locale for its lifetime and restores the thread's
// previous locale afterwards (cheap: a per-thread pointer swap).
class CToolkitLocaleScope {
public:
    CToolkitLocaleScope() : m_locPrevious(uselocale(locToolkit())) {}
    ~CToolkitLocaleScope() { uselocale(m_locPrevious); }
    CToolkitLocaleScope(const CToolkitLocaleScope&) = delete;
    CToolkitLocaleScope& operator=(const CToolkitLocaleScope&) = delete;

private:
    locale_t m_locPrevious;
};
#endif  // _WIN32

}  // namespace toolkit
