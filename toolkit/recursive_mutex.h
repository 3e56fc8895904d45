// The one lock of the driver: recursive, because internal operations that need it run inside
// host calls that already hold it, and the runtime may re-enter the driver through a callback.
#pragma once

#include <pthread.h>

class CRecursiveMutex {
public:
    CRecursiveMutex() = default;
    CRecursiveMutex(const CRecursiveMutex&) = delete;
    CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

    void Init();
    void Destroy();
    void Lock();
    void Unlock();
    bool bTryLock();
    bool bIsInitialised() const { return m_bInitialised; }

private:
    pthread_mutex_t m_stMutex = PTHREAD_MUTEX_INITIALIZER;
    bool m_bInitialised = false;
};
