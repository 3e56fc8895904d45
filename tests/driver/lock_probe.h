// Whether the driver lock is free, asked from another thread (the lock is recursive: the calling
// thread would always get it).
#pragma once

#include <thread>

#include "driver/driver.h"

namespace pgntest {

inline bool bLockIsFree() {
    bool bFree = false;
    std::thread th([&bFree] {
        bFree = CNADriver::m_gstDriverCriticalSection.bTryLock();
        if (bFree) CNADriver::m_gstDriverCriticalSection.Unlock();
    });
    th.join();
    return bFree;
}

}  // namespace pgntest
