#include "toolkit/recursive_mutex.h"

#include <pthread.h>

#include <cstdint>
#include <type_traits>

// The thread's own identifier, read without the thread-local storage lookup a shared library pays
// for each access: every runtime call asks for it. An identifier is unique among living threads,
// which is all the owner test needs.
namespace {

template <class T>
const void* __pTag(T t) {
    static_assert(std::is_integral_v<T> || std::is_pointer_v<T>);
    if constexpr (std::is_pointer_v<T>)
        return t;
    else
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(t));
}

}  // namespace

const void* pRecursiveMutexThreadTag() {
    return __pTag(pthread_self());
}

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
