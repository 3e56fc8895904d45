#include "toolkit/recursive_mutex.h"

#include <pthread.h>

void CRecursiveMutex::Init() {
    if (m_bInitialised) return;
    pthread_mutex_init(&m_stSleepers, nullptr);
    pthread_cond_init(&m_stWake, nullptr);
    m_bInitialised = true;
}

void CRecursiveMutex::Destroy() {
    if (!m_bInitialised) return;
    pthread_cond_destroy(&m_stWake);
    pthread_mutex_destroy(&m_stSleepers);
    m_bInitialised = false;
}

void CRecursiveMutex::_WaitForWord() {
    // Marked waited for before each sleep, so that the holder's release wakes a sleeper; the thread
    // that takes the word this way keeps the mark, and may wake one thread for nothing.
    pthread_mutex_lock(&m_stSleepers);
    while (m_nWord.exchange(knWaitedFor, std::memory_order_acquire) != knFree)
        pthread_cond_wait(&m_stWake, &m_stSleepers);
    pthread_mutex_unlock(&m_stSleepers);
}

void CRecursiveMutex::_WakeOne() {
    pthread_mutex_lock(&m_stSleepers);
    pthread_cond_signal(&m_stWake);
    pthread_mutex_unlock(&m_stSleepers);
}

bool CRecursiveMutex::bHeldByThisThread() const {
    return m_pOwner.load(std::memory_order_relaxed) == pRecursiveMutexThreadTag();
}

int CRecursiveMutex::nUnlockAll() {
    if (!bHeldByThisThread()) return 0;
    const int nDepth = m_nDepth;
    for (int i = 0; i < nDepth; ++i) UnlockHeld();
    return nDepth;
}

void CRecursiveMutex::LockAgain(int nDepth) {
    for (int i = 0; i < nDepth; ++i) Lock();
}
