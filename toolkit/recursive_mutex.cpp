#include "toolkit/recursive_mutex.h"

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

void CRecursiveMutex::Lock() {
    pthread_mutex_lock(&m_stMutex);
}

void CRecursiveMutex::Unlock() {
    pthread_mutex_unlock(&m_stMutex);
}

bool CRecursiveMutex::bTryLock() {
    return pthread_mutex_trylock(&m_stMutex) == 0;
}
