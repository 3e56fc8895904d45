/*
 * Exercises intrusive reference counting: objects start unheld, count up and down, and are
 * destroyed when the last reference goes. Watched objects report their destruction through a
 * counter owned by the test, which tells a count of zero apart from an actual delete. The later
 * tests turn to the driver object, checking its external references, version answers and stored
 * runtime interfaces.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/watched_object.h"
#include "driver/driver.h"
#include "postgresql/psql_driver.h"
#include "toolkit/interf.h"

namespace {

using Tracked = pgntest::CObjetSurveille<CInterf>;
using TrackedShared = pgntest::CObjetSurveille<CZTUnknown, std::atomic<int>>;

TEST(CInterf, CountsAndDeletesAtZero) {
    int nDeleted = 0;
    auto* pcl = new Tracked(&nDeleted);
    EXPECT_EQ(pcl->nGetRefCount(), 0);
    EXPECT_EQ(pcl->_NotToBeCalled(), 0);
    pcl->AddRef();
    pcl->AddRef();
    // A release answers the count that remains: 2 becomes 1, then 0. The object is gone after the
    // second one, so only nDeleted may be read from then on.
    EXPECT_EQ(pcl->nRelease(), 1);
    EXPECT_EQ(nDeleted, 0);
    EXPECT_EQ(pcl->nRelease(), 0);
    EXPECT_EQ(nDeleted, 1);
}

TEST(CInterf, ReleaseAtZeroChangesNothing) {
    int nDeleted = 0;
    // Lives on the stack, so a delete here would be an error; the count must also stay at 0 rather
    // than go to -1.
    Tracked cl(&nDeleted);
    EXPECT_EQ(cl.nRelease(), 0);
    EXPECT_EQ(cl.nGetRefCount(), 0);
    EXPECT_EQ(nDeleted, 0);
}

TEST(CInterf, StaticObjectSurvivesItsLastRelease) {
    int nDeleted = 0;
    Tracked cl(&nDeleted);
    // Must come before the count falls back to 0, because this object is on the stack and must not
    // be deleted.
    cl.SetStatic(true);
    cl.AddRef();
    EXPECT_EQ(cl.nRelease(), 0);
    EXPECT_EQ(nDeleted, 0);
    EXPECT_EQ(cl.nGetRefCount(), 0);
    CInterf::g_Drop(&cl);
    EXPECT_EQ(nDeleted, 0);
}

TEST(CInterf, DropDestroysAnUnheldObject) {
    int nDeleted = 0;
    CInterf::g_Drop(new Tracked(&nDeleted));
    EXPECT_EQ(nDeleted, 1);
    CInterf::g_Drop(nullptr);
    EXPECT_EQ(CInterf::_Release(nullptr), 0);
}

TEST(CZTUnknown, AtomicCountsFromManyThreads) {
    std::atomic<int> nDeleted{0};
    auto* pcl = new TrackedShared(&nDeleted);
    // Without it, a thread running alone would take the count 0, 1, 0 and delete the object under
    // the others.
    pcl->dwAddRef();  // the test's own reference
    constexpr int kThreads = 8, kRounds = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([pcl] {
            for (int i = 0; i < kRounds; ++i) {
                pcl->dwAddRef();
                pcl->dwRelease();
            }
        });
    }
    for (auto& th : threads) th.join();
    // 8 threads times 10000 balanced pairs cancel out, leaving the test's reference; a lost update
    // would show here.
    EXPECT_EQ(pcl->nGetRefCount(), 1);
    EXPECT_EQ(nDeleted.load(), 0);
    EXPECT_EQ(pcl->dwRelease(), 0u);
    EXPECT_EQ(nDeleted.load(), 1);
}

TEST(INAVersionRoot, DriverAnswersItsVersions) {
    CPSQLDriver* pcl = new CPSQLDriver;
    INADriver* pi = pcl;
    EXPECT_EQ(pi->nGetVersion(), 18);
    EXPECT_EQ(pi->nGetCompatSince(), 17);
    EXPECT_EQ(pi->nGetNAVersion(), -1);
    EXPECT_EQ(pi->nGetNACompatSince(), -1);
    pi->NAVersion_EmptySlot_3();
    pi->ExternalAddRef();
    pi->ExternalAddRef();
    EXPECT_EQ(pi->nExternalRelease(), 1);
    EXPECT_EQ(pi->nExternalRelease(), 0);
}

TEST(CNADriverRuntimeInterfaces, AreStoredAsGiven) {
    CPSQLDriver* pcl = new CPSQLDriver;
    pcl->ExternalAddRef();
    int a = 0, b = 0, c = 0;
    // The shop is passed first and the VM data second, the reverse of the method's name. The
    // addresses of the locals serve only as distinct pointer values to compare.
    EXPECT_EQ(pcl->bSetVMAndLibShop(reinterpret_cast<ILibShop*>(&a), reinterpret_cast<IVMData*>(&b)), 1);
    EXPECT_EQ(pcl->bSetKQ(reinterpret_cast<IKQForNA*>(&c)), 1);
    EXPECT_EQ(static_cast<void*>(pcl->piGetLibShop()), &a);
    EXPECT_EQ(static_cast<void*>(pcl->piGetVMData()), &b);
    EXPECT_EQ(static_cast<void*>(pcl->piGetKQ()), &c);
    pcl->nExternalRelease();
}

}  // namespace
