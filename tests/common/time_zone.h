// Support of the tests that depend on the local time zone or build system-time records: they run
// under a TZ rule written inline (no time-zone database needed) and put UTC back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/test_platform.h"
#include "platform/win32_types.h"

namespace pgntest {

// Central European time with its summer rule: UTC+1, UTC+2 from the last Sunday of March at 02:00
// to the last Sunday of October at 03:00.
inline constexpr const char* kZoneParis = "CET-1CEST,M3.5.0,M10.5.0/3";
// The Windows C run time reads a zone's offsets and names from TZ but not the dates of its rule: it
// applies its own daylight-saving dates, so only the cases away from the change days are common.
#ifdef _WIN32
inline constexpr bool kZoneRulesFollowed = false;
#else
inline constexpr bool kZoneRulesFollowed = true;
#endif

class CZoneTest : public ::testing::Test {
protected:
    static void SetZone(const char* pszZone) {
        setenv("TZ", pszZone, 1);
        tzset();
    }
    void SetUp() override { SetZone("UTC"); }
    void TearDown() override { SetZone("UTC"); }
};

// A system-time record of the given fields (the day of the week left 0).
inline SYSTEMTIME stSystemTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

}  // namespace pgntest
