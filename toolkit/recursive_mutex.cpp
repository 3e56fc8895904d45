#include "toolkit/recursive_mutex.h"

namespace {
// Its address tells the threads apart without assuming anything of pthread_t.
thread_local const char tl_cThreadTag = 0;
}  // namespace

void CRecursiveMutex::Init() {
    if (m_bInitialised) return;
    pthread_mutexattr_t stAttr;
    pthread_mutexattr_init(&stAttr);
    pthread_mutexattr_settype(&stAttr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_stMutex, &stAttr);
    pthread_mutexattr_destroy(&stAttr);
    m_bInitialised = true;
}

void CRecursiveMutex::Destroy() {
    if (!m_bInitialised) return;
    pthread_mutex_destroy(&m_stMutex);
    m_bInitialised = false;
}

void CRecursiveMutex::_Acquired(const void* pSelf) {
    if (m_nDepth++ == 0) m_pOwner.store(pSelf, std::memory_order_relaxed);
}

void CRecursiveMutex::Lock() {
    // A thread that holds the lock already only counts one level more: the system mutex is taken
    // once per outermost level (every runtime call nests a lookup or two under its own level).
    const void* pSelf = &tl_cThreadTag;
    if (m_pOwner.load(std::memory_order_relaxed) == pSelf) {
        ++m_nDepth;
        return;
    }
    pthread_mutex_lock(&m_stMutex);
    _Acquired(pSelf);
}

void CRecursiveMutex::Unlock() {
    // Only the holder may unlock: an inner level is its count alone.
    if (m_nDepth > 1) {
        --m_nDepth;
        return;
    }
    if (m_nDepth == 1) {
        m_nDepth = 0;
        m_pOwner.store(nullptr, std::memory_order_relaxed);
    }
    pthread_mutex_unlock(&m_stMutex);
}

bool CRecursiveMutex::bTryLock() {
    const void* pSelf = &tl_cThreadTag;
    if (m_pOwner.load(std::memory_order_relaxed) == pSelf) {
        ++m_nDepth;
        return true;
    }
    if (pthread_mutex_trylock(&m_stMutex) != 0) return false;
    _Acquired(pSelf);
    return true;
}

bool CRecursiveMutex::bHeldByThisThread() const {
    return m_pOwner.load(std::memory_order_relaxed) == &tl_cThreadTag;
}

int CRecursiveMutex::nUnlockAll() {
    if (!bHeldByThisThread()) return 0;
    const int nDepth = m_nDepth;
    for (int i = 0; i < nDepth; ++i) Unlock();
    return nDepth;
}

void CRecursiveMutex::LockAgain(int nDepth) {
    for (int i = 0; i < nDepth; ++i) Lock();
}
