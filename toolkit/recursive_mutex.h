// The one lock of the driver: recursive, because internal operations that need it run inside
// host calls that already hold it, and the runtime may re-enter the driver through a callback.
//
// It knows its owner and depth so that a call about to wait on the server can let go of every level
// it holds and take them all back afterwards (nUnlockAll / LockAgain).
//
// Under it lies a word of our own rather than the system mutex: the runtime calls in four times
// for every record it reads, nearly always with nobody else inside, and the system's lock and
// unlock cost several times the one atomic instruction each needs then. A thread that finds the
// lock taken sleeps on a system condition until the holder lets it go (the C++ library's own wait
// on an atomic can miss its wake-up with the Windows build's library).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <type_traits>

// The thread's tag: tells the living threads apart. The thread's own identifier, read without the
// thread-local storage lookup a shared library pays for each access, and inline: every runtime call
// asks for it. An identifier is unique among living threads, which is all the owner test needs.
template <class T>
inline const void* pRecursiveMutexTagOf(T t) {
    static_assert(std::is_integral_v<T> || std::is_pointer_v<T>);
    if constexpr (std::is_pointer_v<T>)
        return t;
    else
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(t));
}
inline const void* pRecursiveMutexThreadTag() {
#if defined(__x86_64__) && defined(__linux__)
    // The thread pointer: the first word of each thread's control block holds the block's own
    // address, which is the C library's thread identifier, read in place of a call to it.
    const void* pSelf;
    asm("mov %%fs:0, %0" : "=r"(pSelf));
    return pSelf;
#else
    return pRecursiveMutexTagOf(pthread_self());
#endif
}

class CRecursiveMutex {
public:
    CRecursiveMutex() = default;
    CRecursiveMutex(const CRecursiveMutex&) = delete;
    CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

    void Init();
    void Destroy();

    // Every runtime call takes the lock once and nests a level or two inside: both ends are inline,
    // and the word is taken once per outermost level only, so it needs no recursion of its own.
    void Lock() {
        _bTake([this] {
            int nSeen = knFree;
            if (!m_nWord.compare_exchange_strong(nSeen, knTaken, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
                _WaitForWord();
            return true;
        });
    }
    // Only the holder may unlock: an inner level is its count alone. A thread that holds no level
    // changes nothing.
    void Unlock() {
        if (m_pOwner.load(std::memory_order_relaxed) != pRecursiveMutexThreadTag()) return;
        if (m_nDepth > 1) {
            --m_nDepth;
            return;
        }
        if (m_nDepth != 1) return;
        m_nDepth = 0;
        m_pOwner.store(nullptr, std::memory_order_relaxed);
        _ReleaseWord();
    }
    // Unlock by a caller that knows it holds the lock (it took a level itself and gave back as many
    // as it took since): the owner need not be asked for.
    void UnlockHeld() {
        if (m_nDepth > 1) {
            --m_nDepth;
            return;
        }
        m_nDepth = 0;
        m_pOwner.store(nullptr, std::memory_order_relaxed);
        _ReleaseWord();
    }
    bool bTryLock() {
        return _bTake([this] {
            int nSeen = knFree;
            return m_nWord.compare_exchange_strong(nSeen, knTaken, std::memory_order_acquire,
                                                   std::memory_order_relaxed);
        });
    }
    bool bIsInitialised() const { return m_bInitialised; }
    // Whether the calling thread holds the lock.
    bool bHeldByThisThread() const;
    // Releases every level the calling thread holds and answers how many (0 when it holds none).
    int nUnlockAll();
    // Takes the lock nDepth times (the answer of an earlier nUnlockAll).
    void LockAgain(int nDepth);

private:
    // The word: free, taken with nobody waiting, or taken with a thread that may be asleep on it
    // (whoever lets it go then wakes one).
    static constexpr int knFree = 0;
    static constexpr int knTaken = 1;
    static constexpr int knWaitedFor = 2;

    // The way in when the word was found taken: marks it waited for and sleeps until it comes back
    // free.
    void _WaitForWord();
    void _ReleaseWord() {
        if (m_nWord.exchange(knFree, std::memory_order_release) == knWaitedFor) _WakeOne();
    }
    void _WakeOne();

    // A level more for the holder; otherwise the word as fnSystem takes it, then the first level.
    template <class F>
    bool _bTake(F fnSystem) {
        const void* pSelf = pRecursiveMutexThreadTag();
        if (m_pOwner.load(std::memory_order_relaxed) == pSelf) {
            ++m_nDepth;
            return true;
        }
        if (!fnSystem()) return false;
        m_nDepth = 1;
        m_pOwner.store(pSelf, std::memory_order_relaxed);
        return true;
    }

    std::atomic<int> m_nWord{knFree};
    // Where the threads that found the word taken sleep: they mark it and go to sleep under the
    // mutex, and the release wakes one under it, so that no wake-up comes between the two.
    pthread_mutex_t m_stSleepers = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t m_stWake = PTHREAD_COND_INITIALIZER;
    bool m_bInitialised = false;
    // The owner is read by other threads asking whether they hold it; the depth only by the owner.
    std::atomic<const void*> m_pOwner{nullptr};
    int m_nDepth = 0;
};
