// The driver lock counts its levels itself over a word of its own: these tests hold it at
// several depths and ask from other threads whether it is free.
#include "toolkit/recursive_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class RecursiveMutex : public ::testing::Test {
protected:
    void SetUp() override { m_cl.Init(); }
    void TearDown() override { m_cl.Destroy(); }

    // Whether another thread could take the lock now (it gives it back at once).
    bool bFreeForOthers() {
        bool bFree = false;
        std::thread th([&] {
            bFree = m_cl.bTryLock();
            if (bFree) {
                EXPECT_TRUE(m_cl.bHeldByThisThread());
                m_cl.Unlock();
            }
        });
        th.join();
        return bFree;
    }

    CRecursiveMutex m_cl;
};

TEST_F(RecursiveMutex, EachLevelIsGivenBackBeforeOthersGetIt) {
    EXPECT_FALSE(m_cl.bHeldByThisThread());
    m_cl.Lock();
    ASSERT_TRUE(m_cl.bTryLock());
    m_cl.Lock();
    EXPECT_TRUE(m_cl.bHeldByThisThread());
    for (int nReste = 2; nReste > 0; --nReste) {
        EXPECT_FALSE(bFreeForOthers()) << nReste;
        m_cl.Unlock();
        EXPECT_TRUE(m_cl.bHeldByThisThread()) << nReste;
    }
    EXPECT_FALSE(bFreeForOthers());
    m_cl.Unlock();
    EXPECT_FALSE(m_cl.bHeldByThisThread());
    EXPECT_TRUE(bFreeForOthers());
    // Taken again after it went round another thread.
    m_cl.Lock();
    EXPECT_FALSE(bFreeForOthers());
    m_cl.Unlock();
    EXPECT_TRUE(bFreeForOthers());
}

TEST_F(RecursiveMutex, UnlockAllLetsOthersInAndLockAgainRestoresTheDepth) {
    EXPECT_EQ(m_cl.nUnlockAll(), 0);  // held by nobody: nothing to give back
    for (int i = 0; i < 3; ++i) m_cl.Lock();
    const int nDepth = m_cl.nUnlockAll();
    EXPECT_EQ(nDepth, 3);
    EXPECT_FALSE(m_cl.bHeldByThisThread());
    EXPECT_TRUE(bFreeForOthers());
    m_cl.LockAgain(nDepth);
    for (int i = 0; i < nDepth; ++i) {
        EXPECT_FALSE(bFreeForOthers()) << i;
        m_cl.Unlock();
    }
    EXPECT_TRUE(bFreeForOthers());
}

TEST_F(RecursiveMutex, AnUnlockWithoutALevelChangesNothing) {
    m_cl.Unlock();
    EXPECT_TRUE(bFreeForOthers());
    m_cl.Lock();
    m_cl.Unlock();
    m_cl.Unlock();  // one too many
    EXPECT_FALSE(m_cl.bHeldByThisThread());
    EXPECT_TRUE(bFreeForOthers());
    m_cl.Lock();
    EXPECT_FALSE(bFreeForOthers());
    m_cl.Unlock();
}

TEST_F(RecursiveMutex, NestedLevelsOfSeveralThreadsExcludeEachOther) {
    constexpr int knTours = 20000;
    constexpr int knThreads = 4;
    int64_t nTotal = 0;  // plain on purpose: only the lock keeps the increments whole
    auto fn = [&] {
        for (int i = 0; i < knTours; ++i) {
            m_cl.Lock();
            m_cl.Lock();
            const int64_t n = nTotal;
            m_cl.Unlock();
            nTotal = n + 1;
            m_cl.Unlock();
        }
    };
    std::thread atab[knThreads];
    for (auto& th : atab) th = std::thread(fn);
    for (auto& th : atab) th.join();
    EXPECT_EQ(nTotal, int64_t{knTours} * knThreads);
    EXPECT_TRUE(bFreeForOthers());
}

// Threads that find the lock held go to sleep on it; a release must wake them one after the other,
// whichever way each got in (a lost wake-up leaves a thread asleep and the join hangs).
TEST_F(RecursiveMutex, ThreadsAsleepOnTheHeldLockAreWokenInTurn) {
    constexpr int knThreads = 3;
    std::atomic<int> nStarted{0};
    int nInside = 0;  // plain: only the lock orders the threads
    m_cl.Lock();
    m_cl.Lock();
    std::thread atab[knThreads];
    for (auto& th : atab) {
        th = std::thread([&] {
            ++nStarted;
            m_cl.Lock();
            EXPECT_TRUE(m_cl.bHeldByThisThread());
            ++nInside;
            m_cl.Unlock();
        });
    }
    while (nStarted.load() < knThreads) std::this_thread::yield();
    // Long enough for the others to stop spinning and sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(nInside, 0);
    m_cl.Unlock();
    EXPECT_EQ(nInside, 0);  // one level is still held
    m_cl.Unlock();
    for (auto& th : atab) th.join();
    EXPECT_EQ(nInside, knThreads);
    EXPECT_TRUE(bFreeForOthers());
}

// The owner test tells threads apart by the tag each asks for; it must be the C library's own
// identifier of the thread, one for each living thread, on every platform's way of reading it.
TEST_F(RecursiveMutex, EachLivingThreadTagsItselfWithItsOwnIdentifier) {
    constexpr int knThreads = 4;
    std::atomic<int> nArrived{0};
    const void* atabTag[knThreads] = {};
    std::thread atab[knThreads];
    for (int i = 0; i < knThreads; ++i) {
        atab[i] = std::thread([&, i] {
            atabTag[i] = pRecursiveMutexThreadTag();
            EXPECT_EQ(atabTag[i], pRecursiveMutexTagOf(pthread_self()));
            // Every thread lives until all have asked: no identifier can have been given again.
            ++nArrived;
            while (nArrived.load() < knThreads) std::this_thread::yield();
            EXPECT_EQ(pRecursiveMutexThreadTag(), atabTag[i]);
        });
    }
    for (auto& th : atab) th.join();
    for (int i = 0; i < knThreads; ++i) {
        EXPECT_NE(atabTag[i], pRecursiveMutexThreadTag());
        for (int j = 0; j < i; ++j) EXPECT_NE(atabTag[i], atabTag[j]) << i << " and " << j;
    }
}

}  // namespace
