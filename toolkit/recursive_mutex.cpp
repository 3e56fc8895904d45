#include "toolkit/recursive_mutex.h"

namespace {
thread_local const char tl_cThreadTag = 0;
}  // namespace

const void* pRecursiveMutexThreadTag() {
    return &tl_cThreadTag;
}

void CRecursiveMutex::Init() {
    if (m_bInitialised) return;
    pthread_mutexattr_t stAttr;
    pthread_mutexattr_init(&stAttr);
    // The levels are counted here: the system mutex is taken once per holder and needs no recursion.
    pthread_mutexattr_settype(&stAttr, PTHREAD_MUTEX_NORMAL);
    pthread_mutex_init(&m_stMutex, &stAttr);
    pthread_mutexattr_destroy(&stAttr);
    m_bInitialised = true;
}

void CRecursiveMutex::Destroy() {
    if (!m_bInitialised) return;
    pthread_mutex_destroy(&m_stMutex);
    m_bInitialised = false;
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
