/*
 * Takes CSimpleBuffer through construction, resizing and copying, checking after each step the
 * size, the pointer and, where they are defined, the bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/simple_buffer.h"

namespace {

TEST(CSimpleBuffer, SizeAndCopies) {
    CSimpleBuffer clVide;
    EXPECT_EQ(clVide.pGetBuffer(), nullptr);
    EXPECT_EQ(clVide.nGetSize(), 0u);

    const unsigned char aby[] = {1, 2, 3, 4, 5};
    CSimpleBuffer cl(aby, sizeof(aby));
    ASSERT_EQ(cl.nGetSize(), 5u);
    EXPECT_EQ(std::memcmp(cl.pGetBuffer(), aby, 5), 0);

    // The same size keeps the bytes.
    EXPECT_TRUE(cl.SetSize(5));
    EXPECT_EQ(std::memcmp(cl.pGetBuffer(), aby, 5), 0);
    EXPECT_TRUE(cl.SetSize(3));
    EXPECT_EQ(cl.nGetSize(), 3u);
    EXPECT_NE(cl.pGetBuffer(), nullptr);

    CSimpleBuffer clCopie(&cl);
    EXPECT_TRUE(cl.CopyBuffer(aby + 1, 4));
    CSimpleBuffer clCopie2(&cl);
    ASSERT_EQ(clCopie2.nGetSize(), 4u);
    EXPECT_EQ(std::memcmp(clCopie2.pGetBuffer(), aby + 1, 4), 0);

    // Copying part of its own bytes.
    EXPECT_TRUE(clCopie2.CopyBuffer(clCopie2.pGetBuffer() + 1, 2));
    // The source lay inside the destination: the buffer held 2 3 4 5, and two bytes from offset 1
    // are 3 and 4.
    ASSERT_EQ(clCopie2.nGetSize(), 2u);
    EXPECT_EQ(clCopie2.pGetBuffer()[0], 3);
    EXPECT_EQ(clCopie2.pGetBuffer()[1], 4);

    // Copying zero bytes empties the buffer and leaves its pointer null, although the source
    // pointer is valid.
    EXPECT_TRUE(cl.CopyBuffer(aby, 0));
    EXPECT_EQ(cl.pGetBuffer(), nullptr);
    EXPECT_EQ(cl.nGetSize(), 0u);

    CSimpleBuffer clTaille(size_t{16});
    EXPECT_EQ(clTaille.nGetSize(), 16u);
    EXPECT_NE(clTaille.pGetBuffer(), nullptr);
    // The cast picks the constructor that copies another buffer; a null source gives an empty one.
    CSimpleBuffer clDeNull(static_cast<const CSimpleBuffer*>(nullptr));
    EXPECT_EQ(clDeNull.nGetSize(), 0u);
}

}  // namespace
