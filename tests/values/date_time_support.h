// Support of the date and time tests: date-time values written as their 17-digit texts, and the
// time-zone fixture they share with the toolkit's clock tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/time_zone.h"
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

}  // namespace pgntest
