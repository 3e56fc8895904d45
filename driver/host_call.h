// The frame of every runtime-facing operation: the driver-wide lock taken for the call's whole
// duration when the operation touches shared driver state, and released on every way out, an
// exception included (the guard's destructor runs during unwinding and the exception goes on
// unchanged).
#pragma once

#include "driver/driver.h"

class CNAHostCallGuard {
public:
    explicit CNAHostCallGuard(bool bLock = true) : m_bLocked(bLock) {
        if (m_bLocked) CNADriver::m_gstDriverCriticalSection.Lock();
    }
    ~CNAHostCallGuard() {
        if (m_bLocked) CNADriver::m_gstDriverCriticalSection.Unlock();
    }
    CNAHostCallGuard(const CNAHostCallGuard&) = delete;
    CNAHostCallGuard& operator=(const CNAHostCallGuard&) = delete;

private:
    bool m_bLocked;
};
