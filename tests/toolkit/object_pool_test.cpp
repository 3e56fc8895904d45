#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "toolkit/object_pool.h"

namespace {

int ListLength(const CTObjAlloc::CChunk* pcl) {
    int n = 0;
    for (; pcl != nullptr; pcl = pcl->pclGetNext()) ++n;
    return n;
}

TEST(CTObjAlloc, ChunksMoveBetweenTheFreeAndFullLists) {
    CTObjAlloc cl(4, 24);
    std::vector<void*> ap;
    for (int i = 0; i < 4; ++i) ap.push_back(cl.pAllocate());
    EXPECT_EQ(cl.nGetChunkCount(), 1);
    EXPECT_EQ(ListLength(cl.pclGetFullChunks()), 1);
    EXPECT_EQ(cl.pclGetFreeChunks(), nullptr);

    // A fresh chunk hands out its second slot first and its first slot last.
    const auto nPas = static_cast<intptr_t>(CTObjAlloc::SLOT_HEADER + 24);
    EXPECT_EQ(static_cast<char*>(ap[1]) - static_cast<char*>(ap[0]), nPas);
    EXPECT_EQ(static_cast<char*>(ap[0]) - static_cast<char*>(ap[3]), nPas);

    // The fifth object needs a second chunk; the first one stays on the full list.
    ap.push_back(cl.pAllocate());
    EXPECT_EQ(cl.nGetChunkCount(), 2);
    EXPECT_EQ(ListLength(cl.pclGetFullChunks()), 1);
    EXPECT_EQ(ListLength(cl.pclGetFreeChunks()), 1);
    EXPECT_EQ(cl.nGetLiveCount(), 5);

    // Freeing a slot of the full chunk puts it at the head of the free list, and that slot is
    // the next one handed out.
    cl.Free(ap[2]);
    EXPECT_EQ(ListLength(cl.pclGetFullChunks()), 0);
    EXPECT_EQ(ListLength(cl.pclGetFreeChunks()), 2);
    EXPECT_EQ(cl.pAllocate(), ap[2]);
    EXPECT_EQ(ListLength(cl.pclGetFullChunks()), 1);

    // Emptying a chunk that is not the only one with free slots gives it back...
    for (int i = 0; i < 4; ++i) cl.Free(ap[i]);
    EXPECT_EQ(cl.nGetChunkCount(), 1);
    EXPECT_EQ(cl.nGetLiveCount(), 1);
    // ...but the last one is kept.
    cl.Free(ap[4]);
    EXPECT_EQ(cl.nGetChunkCount(), 1);
    EXPECT_EQ(cl.nGetLiveCount(), 0);
    EXPECT_NE(cl.pclGetFreeChunks(), nullptr);
    cl.Free(nullptr);
    EXPECT_EQ(cl.nGetLiveCount(), 0);
}

// Random allocations and frees against a model: every live object keeps its own bytes and objects
// are 8-byte aligned whatever their size.
TEST(CTObjAlloc, ObjectsNeverOverlap) {
    for (size_t nTaille : {size_t{1}, size_t{13}, size_t{56}}) {
        SCOPED_TRACE(nTaille);
        CTObjAlloc cl(5, nTaille);
        std::mt19937 gen(42);
        std::map<unsigned char*, unsigned char> mVivants;
        unsigned char nMotif = 0;
        for (int nPas = 0; nPas < 4000; ++nPas) {
            if (mVivants.empty() || gen() % 5 < 3) {
                auto* p = static_cast<unsigned char*>(cl.pAllocate());
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
                ASSERT_EQ(mVivants.count(p), 0u);
                std::memset(p, ++nMotif, nTaille);
                mVivants[p] = nMotif;
            } else {
                auto it = mVivants.begin();
                std::advance(it, static_cast<long>(gen() % mVivants.size()));
                unsigned char* p = it->first;
                for (size_t i = 0; i < nTaille; ++i) ASSERT_EQ(p[i], it->second);
                mVivants.erase(it);
                cl.Free(p);
            }
            ASSERT_EQ(cl.nGetLiveCount(), static_cast<int>(mVivants.size()));
        }
        for (auto& [p, n] : mVivants)
            for (size_t i = 0; i < nTaille; ++i) ASSERT_EQ(p[i], n);
        EXPECT_GE(cl.nGetChunkCount() * 5, static_cast<int>(mVivants.size()));
    }
}

// Full chunks are given back too when the pool goes (the leak checker watches this test).
TEST(CTObjAlloc, DestructionReleasesFullChunks) {
    CTObjAlloc cl(2, 16);
    for (int i = 0; i < 7; ++i) ASSERT_NE(cl.pAllocate(), nullptr);
    EXPECT_EQ(cl.nGetChunkCount(), 4);
    EXPECT_EQ(ListLength(cl.pclGetFullChunks()), 3);
}

TEST(CTObjAlloc, ObjectTooLargeToAllocateGivesNull) {
    CTObjAlloc cl(2, SIZE_MAX - 4);
    EXPECT_EQ(cl.pAllocate(), nullptr);
    EXPECT_EQ(cl.nGetChunkCount(), 0);
    EXPECT_EQ(cl.nGetLiveCount(), 0);
}

}  // namespace
