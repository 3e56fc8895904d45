// Tests of code that allocates shared-string buffers: the stand-in runtime's count of live blocks,
// and a fixture that checks every block a test creates is given back by the time its strings are
// gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "host/runtime/string_allocator.h"

namespace pgntest {

inline int64_t nBlocsVivants() {
    return tavrin::pclGetStrMemAlloc()->nGetLiveBlocks();
}

class CBlocsRendusTest : public ::testing::Test {
protected:
    void SetUp() override { m_nBlocs = nBlocsVivants(); }
    void TearDown() override { EXPECT_EQ(nBlocsVivants(), m_nBlocs) << "blocks leaked or freed twice"; }
    int64_t m_nBlocs = 0;
};

}  // namespace pgntest
