// The frame of every runtime-facing operation.
//
// CNAHostCallGuard holds the driver-wide lock for the call's whole duration when the operation
// touches shared driver state, and releases it on every way out, an exception included (the guard's
// destructor runs during unwinding and the exception goes on unchanged). The only gaps are the
// call's waits on the server, which let the lock go and take it back (driver/server_wait.h).
//
// CNAHostCall is the whole wrapper: the operation's error object on the stack, the lock, and the
// hand-out of the error to the runtime. An operation of INADriver, INATable or INADriverSQL reads:
//
//     int CNADriver::bSomething(..., INAError*& rpiError) {
//         CNAHostCall clCall(rpiError, true);            // the stack error, then the lock
//         ... map the runtime's objects, call the internal operation with clCall.pclGetError(),
//         ... release the internal references
//         return clCall.nEnd(bResult);                   // on failure: the error handed out
//     }                                                  // unlock, then the stack error goes
#pragma once

#include "driver/driver.h"
#include "driver/na_error.h"

class CNAHostCallGuard {
public:
    explicit CNAHostCallGuard(bool bLock = true) : m_bLocked(bLock) {
        if (m_bLocked) CNADriver::m_gstDriverCriticalSection.Lock();
    }
    // The guard took a level and every wait inside gave back what it let go.
    ~CNAHostCallGuard() {
        if (m_bLocked) CNADriver::m_gstDriverCriticalSection.UnlockHeld();
    }
    CNAHostCallGuard(const CNAHostCallGuard&) = delete;
    CNAHostCallGuard& operator=(const CNAHostCallGuard&) = delete;

private:
    bool m_bLocked;
};

class CNAHostCall {
public:
    CNAHostCall(INAError*& rpiError, bool bLock) : m_rpiError(rpiError), m_clGuard(bLock) {}
    CNAHostCall(const CNAHostCall&) = delete;
    CNAHostCall& operator=(const CNAHostCall&) = delete;

    // The error object the internal operation fills.
    CNAError* pclGetError() { return &m_clError; }

    // The answer of the operation: on failure (0) the stack error is handed to the runtime.
    int nEnd(int bResult) {
        if (!bResult) g_HandOutError(&m_clError, m_rpiError);
        return bResult;
    }
    // The same for operations that answer an object (null is a failure).
    template <class T>
    T* ptEnd(T* pt) {
        if (pt == nullptr) g_HandOutError(&m_clError, m_rpiError);
        return pt;
    }

    // A new error object with count 1 takes the contents of clError (which is left empty) and
    // replaces the runtime's previous error, which is released. When memory runs out the allocation
    // throws before anything changed.
    static void g_HandOutError(CNAError* pclError, INAError*& rpiError) {
        auto* pclNew = new CNAError;
        pclNew->LightCopy(pclError);
        pclNew->AddRef();
        if (rpiError != nullptr) rpiError->Release();
        rpiError = pclNew;
    }

private:
    INAError*& m_rpiError;
    // Declared in this order: the error exists before the lock is taken, and the lock is released
    // before the error goes.
    CNAError m_clError;
    CNAHostCallGuard m_clGuard;
};
