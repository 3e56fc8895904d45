#include "toolkit/recursive_mutex.h"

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
