#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "driver/host_call.h"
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

}  // namespace
