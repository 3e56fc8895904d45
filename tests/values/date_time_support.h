// Support of the date and time tests: date-time values written as their 17-digit texts, and a
// fixture for the tests that depend on the local time zone, which run under a TZ rule written
// inline (no time-zone database needed) and put UTC back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "values/date_time.h"

namespace pgntest {

inline CDateTimeBase clDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    CDateTimeBase cl;
    cl.Set(y, mo, d, h, mi, s, ms);
    return cl;
}

// "AAAAMMJJHHMMSSmmm".
inline std::string sTexte(const CDateTimeBase& cl) {
    char sz[18];
    cl.VersChaine(sz, 17);
    return sz;
}

// Central European time with its summer rule: UTC+1, UTC+2 from the last Sunday of March at 02:00
// to the last Sunday of October at 03:00.
inline constexpr const char* kZoneParis = "CET-1CEST,M3.5.0,M10.5.0/3";

class CZoneTest : public ::testing::Test {
protected:
    static void SetZone(const char* pszZone) {
        setenv("TZ", pszZone, 1);
        tzset();
    }
    void SetUp() override { SetZone("UTC"); }
    void TearDown() override { SetZone("UTC"); }
};

}  // namespace pgntest
