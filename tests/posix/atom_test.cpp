/*
 * Checks that the atom table keeps one entry per text regardless of case, counts its uses, gives
 * growing ids, and cuts names to the caller's buffer.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "platform/posix/atom.h"

namespace {

TEST(Win32Atom, OneEntryPerTextWhateverItsCase) {
    const ATOM nAtom = AddAtom(L"PgnAtomCase");
    ASSERT_NE(nAtom, 0);
    EXPECT_EQ(AddAtom(L"PGNATOMCASE"), nAtom);
    EXPECT_EQ(CAtomList::clGet().nGetUseCount(nAtom), 2);
    EXPECT_EQ(FindAtom(L"pgnatomcase"), nAtom);

    const ATOM nOther = AddAtom(L"PgnAtomOther");
    EXPECT_GT(nOther, nAtom);

    // Two additions need two deletions. DeleteAtom answers 0 on success and the id itself on
    // failure.
    EXPECT_EQ(DeleteAtom(nAtom), 0);  // one use left
    EXPECT_EQ(FindAtom(L"PgnAtomCase"), nAtom);
    EXPECT_EQ(DeleteAtom(nAtom), 0);  // gone
    EXPECT_EQ(FindAtom(L"PgnAtomCase"), 0);
    EXPECT_EQ(DeleteAtom(nAtom), nAtom);  // unknown: the id itself
    // Ids are never reused.
    const ATOM nAgain = AddAtom(L"PgnAtomCase");
    EXPECT_GT(nAgain, nOther);
    DeleteAtom(nAgain);
    DeleteAtom(nOther);
    EXPECT_EQ(AddAtom(nullptr), 0);
    EXPECT_EQ(FindAtom(nullptr), 0);
}

TEST(Win32Atom, NamesAreCutAndTerminated) {
    const ATOM nAtom = AddAtom(L"PgnAtomName");
    wchar_t sz[32];
    EXPECT_EQ(GetAtomName(nAtom, sz, 32), 11u);
    EXPECT_STREQ(sz, L"PgnAtomName");
    // The filler makes a missing terminator visible. With room for 4, three characters and the
    // terminator are written, and the answer counts only the three.
    wmemset(sz, L'#', 32);
    EXPECT_EQ(GetAtomName(nAtom, sz, 4), 3u);
    EXPECT_STREQ(sz, L"Pgn");
    EXPECT_EQ(GetAtomName(nAtom, sz, 11), 10u);  // exactly the length: the terminator takes one
    // An id with no entry gives length 0.
    EXPECT_EQ(GetAtomName(0xFFFF, sz, 32), 0u);
    DeleteAtom(nAtom);
}

}  // namespace
