#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "connection_fixture.h"
#include "driver/host_call.h"
#include "driver/server_wait.h"
#include "lock_probe.h"

namespace {

using pgntest::bLockIsFree;

int nLockedOperation(bool bThrow) {
    CNAHostCallGuard clGuard(true);
    if (bThrow) throw std::runtime_error("stub of a missing client function");
    return 1;
}

TEST(DriverLock, IsRecursiveAndHeldUntilTheOutermostGuardEnds) {
    {
        CNAHostCallGuard clOuter(true);
        {
            CNAHostCallGuard clInner(true);
            CNAHostCallGuard clUnlocked(false);
        }
        EXPECT_FALSE(bLockIsFree());
    }
    EXPECT_TRUE(bLockIsFree());
}

TEST(DriverLock, ReleasedOnEveryExitOfTheWrapper) {
    EXPECT_EQ(nLockedOperation(false), 1);
    EXPECT_TRUE(bLockIsFree());
    try {
        nLockedOperation(true);
        ADD_FAILURE() << "the exception must pass through unchanged";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stub of a missing client function");
    }
    EXPECT_TRUE(bLockIsFree());
}

TEST(DriverLock, SerialisesTwoThreads) {
    std::atomic<int> nInside{0};
    std::atomic<int> nMaxInside{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            CNAHostCallGuard clGuard(true);
            const int n = ++nInside;
            int nSeen = nMaxInside.load();
            while (n > nSeen && !nMaxInside.compare_exchange_weak(nSeen, n)) {
            }
            std::this_thread::yield();
            --nInside;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(nMaxInside.load(), 1);
}

// A call that waits on the server lets go of the driver lock, however deep it was held, and takes it
// back to the same depth afterwards, on every way out.
TEST(DriverLock, ServerWaitLetsGoOfEveryLevelAndTakesThemBack) {
    pgntest::CDescriptionHote clHote;
    pgntest::CTestConnexion clConnexion(L"id", clHote.pi());
    auto& clDriver = CNADriver::m_gstDriverCriticalSection;
    {
        CNAHostCallGuard clOuter(true);
        CNAHostCallGuard clInner(true);
        {
            CNAServerWait clWait(&clConnexion);
            EXPECT_FALSE(clDriver.bHeldByThisThread());
            EXPECT_TRUE(bLockIsFree());
        }
        EXPECT_TRUE(clDriver.bHeldByThisThread());
        try {
            CNAServerWait clWait(&clConnexion);
            throw std::runtime_error("stub of a missing client function");
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(clDriver.bHeldByThisThread());
        }
        // Both levels came back: one guard's end leaves the lock held.
        { CNAHostCallGuard clUnlocked(false); }
    }
    EXPECT_FALSE(clDriver.bHeldByThisThread());
    EXPECT_TRUE(bLockIsFree());

    // Outside the driver lock the wait takes the connection's lock only.
    {
        CNAServerWait clWait(&clConnexion);
        EXPECT_FALSE(clDriver.bHeldByThisThread());
    }
    EXPECT_FALSE(clDriver.bHeldByThisThread());
}

// The connection's lock keeps one call at a time on the connection, and only on that connection.
TEST(DriverLock, ServerWaitsQueueOnTheirConnectionOnly) {
    pgntest::CDescriptionHote clHote;
    pgntest::CTestConnexion clA(L"A", clHote.pi());
    pgntest::CTestConnexion clB(L"B", clHote.pi());
    std::promise<void> clEntered;
    std::promise<void> clLeave;
    std::thread thWaiting([&] {
        CNAHostCallGuard clGuard(true);
        CNAServerWait clWait(&clA);
        clEntered.set_value();
        clLeave.get_future().wait();
    });
    clEntered.get_future().wait();
    {
        // The driver lock and another connection are free while A's call waits.
        CNAHostCallGuard clGuard(true);
        CNAServerWait clWait(&clB);
        CNAConnectionUse clUse(&clB);
    }
    std::atomic<bool> bSecondStarted{false};
    std::atomic<bool> bSecondIn{false};
    std::thread thSecond([&] {
        CNAHostCallGuard clGuard(true);
        bSecondStarted = true;
        CNAConnectionUse clUse(&clA);
        bSecondIn = true;
    });
    while (!bSecondStarted) std::this_thread::yield();
    // The second call on A waits, and waits without the driver lock.
    bool bFree = false;
    for (int i = 0; i < 500 && !(bFree = bLockIsFree()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(bFree);
    EXPECT_FALSE(bSecondIn.load());
    clLeave.set_value();
    thWaiting.join();
    thSecond.join();
    EXPECT_TRUE(bSecondIn.load());
}

// A short use of a free connection keeps the driver lock: nothing else runs meanwhile.
TEST(DriverLock, ConnectionUseKeepsTheDriverLockWhenTheConnectionIsFree) {
    pgntest::CDescriptionHote clHote;
    pgntest::CTestConnexion clConnexion(L"id", clHote.pi());
    CNAHostCallGuard clGuard(true);
    {
        CNAConnectionHold clHold(&clConnexion);
        CNAConnectionUse clUse(&clConnexion);
        EXPECT_TRUE(CNADriver::m_gstDriverCriticalSection.bHeldByThisThread());
        EXPECT_FALSE(bLockIsFree());
    }
    EXPECT_TRUE(CNADriver::m_gstDriverCriticalSection.bHeldByThisThread());
}

}  // namespace
