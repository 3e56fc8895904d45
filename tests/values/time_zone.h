// Tests that depend on the local time zone run under a TZ rule written inline (no time-zone
// database needed) and put UTC back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pgntest {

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
