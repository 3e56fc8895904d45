// The one lock of the driver: recursive, because internal operations that need it run inside
// host calls that already hold it, and the runtime may re-enter the driver through a callback.
//
// It knows its owner and depth so that a call about to wait on the server can let go of every level
// it holds and take them all back afterwards (nUnlockAll / LockAgain).
#pragma once

#include <pthread.h>

#include <atomic>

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

    // Whether the calling thread holds the lock.
    bool bHeldByThisThread() const;
    // Releases every level the calling thread holds and answers how many (0 when it holds none).
    int nUnlockAll();
    // Takes the lock nDepth times (the answer of an earlier nUnlockAll).
    void LockAgain(int nDepth);

private:
    void _Acquired(const void* pSelf);

    pthread_mutex_t m_stMutex = PTHREAD_MUTEX_INITIALIZER;
    bool m_bInitialised = false;
    // The owner is read by other threads asking whether they hold it; the depth only by the owner.
    std::atomic<const void*> m_pOwner{nullptr};
    int m_nDepth = 0;
};
