/*
 * Threads of three Win32 forms are started through one pthread entry point, and child processes
 * are launched, polled and terminated. A thread's start data travels in a heap record whose
 * ownership passes to the new thread once it has been created. CreateProcess builds the whole
 * argument list with __nSplitCommandLine, spawns the child and, if asked, hands over to WaitPid.
 * WaitPid also collects an ended child, so its result for a given child can be had only once.
 */
#include "platform/posix/process.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <new>

#include "toolkit/utf8_work_text.h"
#include "utilities/disk_file.h"

extern char** environ;

namespace {

// What a new thread runs: the start routine of one of the three Win32 forms and its argument.
struct CThreadStart {
    // Exactly one of the three routines is set. __ThreadMain tests the first two and calls the
    // third without a test.
    LPTHREAD_START_ROUTINE pfStart = nullptr;
    _beginthreadex_proc_type pfStartEx = nullptr;
    _beginthread_proc_type pfStartPlain = nullptr;
    void* pArgument = nullptr;
};

void* __ThreadMain(void* p) {
    // The record is copied and freed before the routine runs, so it is not leaked if the routine
    // leaves through pthread_exit.
    const CThreadStart stStart = *static_cast<CThreadStart*>(p);
    delete static_cast<CThreadStart*>(p);
    if (stStart.pfStart)
        return reinterpret_cast<void*>(static_cast<uintptr_t>(stStart.pfStart(stStart.pArgument)));
    if (stStart.pfStartEx)
        return reinterpret_cast<void*>(static_cast<uintptr_t>(stStart.pfStartEx(stStart.pArgument)));
    stStart.pfStartPlain(stStart.pArgument);
    return nullptr;
}

// Starts the thread; 0 on success, else the pthread error (the start record is then released).
int __nStartThread(const CThreadStart& stStart, size_t nStackSize, bool bDetached, pthread_t& nThread) {
    auto* pstStart = new (std::nothrow) CThreadStart(stStart);
    if (pstStart == nullptr) return ENOMEM;
    // Smaller requests are raised to this minimum, because pthread_attr_setstacksize rejects them
    // and the thread would not start.
    const auto kMinStack = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_t stAttributes;
    int nError = pthread_attr_init(&stAttributes);
    if (nError == 0 && nStackSize > 0)
        nError = pthread_attr_setstacksize(&stAttributes, nStackSize < kMinStack ? kMinStack : nStackSize);
    if (nError == 0 && bDetached)
        nError = pthread_attr_setdetachstate(&stAttributes, PTHREAD_CREATE_DETACHED);
    if (nError == 0) nError = pthread_create(&nThread, &stAttributes, __ThreadMain, pstStart);
    pthread_attr_destroy(&stAttributes);
    // Only a failed start leaves the record here; after success it belongs to the thread, which
    // may already have deleted it.
    if (nError != 0) delete pstStart;
    return nError;
}

HANDLE __hThreadHandle(pthread_t nThread) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(nThread));
}

bool __bBlank(wchar_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// psz must be the start of the whole line, not of the word, so that looking one character back
// stays inside the text. Only that one character is examined: a quote after two backslashes still
// counts as escaped.
bool __bOpenQuote(const wchar_t* psz, const wchar_t* p) {
    return *p == '"' && (p == psz || p[-1] != '\\');
}

void __SleepMilliseconds(long nMilliseconds) {
    struct timespec stDelay = {nMilliseconds / 1000, (nMilliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the time left in stDelay, and the loop
    // sleeps just that remainder.
    while (nanosleep(&stDelay, &stDelay) != 0 && errno == EINTR) {
    }
}

// The monotonic clock is unaffected by changes to the system date, which would otherwise stretch
// or shorten a wait.
int64_t __nMonotonicMilliseconds() {
    struct timespec stNow {};
    clock_gettime(CLOCK_MONOTONIC, &stNow);
    return static_cast<int64_t>(stNow.tv_sec) * 1000 + stNow.tv_nsec / 1000000;
}

// Answers 0 while the child runs, without blocking. Once it returns the pid the child has been
// reaped, and nStatus is meaningful only then.
pid_t __nCheckChild(pid_t nPid, int& nStatus) {
    pid_t nResult;
    do nResult = waitpid(nPid, &nStatus, WNOHANG);
    while (nResult < 0 && errno == EINTR);
    return nResult;
}

void __FreeWords(char** ppszWords, int nCount) {
    for (int i = 0; i < nCount; ++i) free(ppszWords[i]);
}

}  // namespace

HANDLE CreateThread(void* /*pAttributes*/, size_t nStackSize, LPTHREAD_START_ROUTINE pfStart, void* pArgument,
                    DWORD /*dwFlags*/, DWORD* pdwId) {
    if (pfStart == nullptr) return nullptr;
    CThreadStart stStart;
    stStart.pfStart = pfStart;
    stStart.pArgument = pArgument;
    pthread_t nThread{};
    if (__nStartThread(stStart, nStackSize, false, nThread) != 0) return nullptr;
    if (pdwId) *pdwId = static_cast<DWORD>(static_cast<uintptr_t>(nThread));
    return __hThreadHandle(nThread);
}

uintptr_t _beginthreadex(void* /*pAttributes*/, unsigned nStackSize, _beginthreadex_proc_type pfStart,
                         void* pArgument, unsigned /*nFlags*/, unsigned* pnId) {
    if (pfStart == nullptr) return 0;
    CThreadStart stStart;
    stStart.pfStartEx = pfStart;
    stStart.pArgument = pArgument;
    pthread_t nThread{};
    if (__nStartThread(stStart, nStackSize, false, nThread) != 0) return 0;
    if (pnId) *pnId = static_cast<unsigned>(static_cast<uintptr_t>(nThread));
    return static_cast<uintptr_t>(nThread);
}

uintptr_t _beginthread(_beginthread_proc_type pfStart, unsigned nStackSize, void* pArgument) {
    if (pfStart == nullptr) {
        errno = EINVAL;
        return static_cast<uintptr_t>(-1);
    }
    CThreadStart stStart;
    stStart.pfStartPlain = pfStart;
    stStart.pArgument = pArgument;
    pthread_t nThread{};
    // The thread is created detached: its resources go when it ends, so the handle can't be joined
    // and may be stale once the routine has returned.
    const int nError = __nStartThread(stStart, nStackSize, true, nThread);
    if (nError != 0) {
        errno = nError;
        return static_cast<uintptr_t>(-1);
    }
    return static_cast<uintptr_t>(nThread);
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    struct sched_param stParam {};
    stParam.sched_priority = nPriority;
    const int nError = pthread_setschedparam(static_cast<pthread_t>(reinterpret_cast<uintptr_t>(hThread)),
                                             SCHED_OTHER, &stParam);
    if (nError == 0) return 1;
    // pthread functions return their error instead of setting errno, so it is copied for the
    // caller.
    errno = nError;
    return 0;
}

void InitAlarmHandler(void (* /*pfHandler*/)(int)) {}

void ActiveSIGALRM() {
    sigset_t stSet;
    sigemptyset(&stSet);
    sigaddset(&stSet, SIGALRM);
    // Takes only SIGALRM out of the mask; the other signals keep their state. One that arrived
    // while blocked is delivered now.
    pthread_sigmask(SIG_UNBLOCK, &stSet, nullptr);
}

void DesactiveSIGALRM() {
    sigset_t stSet;
    sigemptyset(&stSet);
    sigaddset(&stSet, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &stSet, nullptr);
}

pid_t WaitPid(pid_t nPid, int nTimeout, int* pnStatus) {
    int nStatus = 0;
    pid_t nResult = __nCheckChild(nPid, nStatus);
    if (nResult == 0 && nTimeout != 0) {
        // Whole seconds, as many as the timeout starts; the child is polled meanwhile so that the
        // wait ends as soon as it does.
        const int64_t nSeconds = nTimeout > 0 ? (static_cast<int64_t>(nTimeout) + 999) / 1000 : 1;
        // Rounding up gives 1 second for a timeout of 1 or 1000 and 2 seconds for 1001.
        const int64_t nDeadline = __nMonotonicMilliseconds() + nSeconds * 1000;
        for (;;) {
            const int64_t nLeft = nDeadline - __nMonotonicMilliseconds();
            if (nLeft <= 0) break;
            // Sleeps at most 10 ms between checks, and less near the deadline so as not to
            // overshoot it.
            __SleepMilliseconds(nLeft < 10 ? static_cast<long>(nLeft) : 10);
            nResult = __nCheckChild(nPid, nStatus);
            if (nResult != 0) break;
        }
    }
    // A running child and one that ended with code 0 both store 0; only the returned value tells
    // them apart.
    if (pnStatus) *pnStatus = nResult > 0 ? WEXITSTATUS(nStatus) : 0;
    return nResult;
}

int __nSplitCommandLine(const wchar_t* pszCommandLine, char** ppszWords, int nMax) {
    if (pszCommandLine == nullptr) return 0;
    const size_t nLength = wcslen(pszCommandLine);
    // One buffer as long as the line serves every word in turn, since no word can be longer than
    // the line.
    wchar_t* pszWord = static_cast<wchar_t*>(malloc((nLength + 1) * sizeof(wchar_t)));
    if (pszWord == nullptr) return -1;
    // The last quote of the line that closes a quoted part.
    const wchar_t* pLastQuote = nullptr;
    // The last opening-style quote is found beforehand because a quoted part runs up to it, over
    // any quotes between. In: run "my file" x, the words are run, my file and x; but "a" "b" is
    // the single word a" "b.
    for (const wchar_t* p = pszCommandLine; *p; ++p)
        if (__bOpenQuote(pszCommandLine, p)) pLastQuote = p;
    int nWords = 0;
    const wchar_t* p = pszCommandLine;
    for (;;) {
        while (*p && __bBlank(*p)) ++p;
        if (*p == 0 || nWords >= nMax) break;
        size_t n = 0;
        bool bQuoteSeen = false;
        while (*p && !__bBlank(*p)) {
            if (!bQuoteSeen && __bOpenQuote(pszCommandLine, p)) {
                bQuoteSeen = true;
                // If this quote is itself the last one, nothing closes it and the quoted part
                // takes the rest of the line.
                const wchar_t* pEnd = pLastQuote != p ? pLastQuote : pszCommandLine + nLength;
                for (++p; p < pEnd; ++p) pszWord[n++] = *p;
                if (*p) ++p;  // past the closing quote
                continue;
            }
            pszWord[n++] = *p++;
        }
        while (n > 0 && __bBlank(pszWord[n - 1])) --n;
        // Trailing blanks are dropped even when they were quoted, so a pair of quotes with nothing
        // or only blanks inside yields no word at all.
        if (n == 0) continue;
        pszWord[n] = 0;
        const CUTF8Name clWord(pszWord);
        char* pszCopy = clWord.psz() ? strdup(clWord.psz()) : nullptr;
        if (pszCopy == nullptr) {
            // Earlier words are released here, so after -1 the caller must not free the entries,
            // whose pointers are stale.
            __FreeWords(ppszWords, nWords);
            free(pszWord);
            return -1;
        }
        ppszWords[nWords++] = pszCopy;
    }
    free(pszWord);
    return nWords;
}

BOOL CreateProcess(const wchar_t* pszApplication, const wchar_t* pszCommandLine, pid_t* pnPid, BOOL bWait,
                   BOOL* pbStillRunning, int* pnStatus) {
    if (pnPid) *pnPid = -1;
    if (pbStillRunning) *pbStillRunning = 0;
    if (pszApplication != nullptr && CDiskFile::Unix_access(pszApplication, X_OK, nullptr) != 0) return 0;
    // Every argument is ready before the child exists: it only replaces itself.
    const size_t nMax = (pszCommandLine ? wcslen(pszCommandLine) / 2 + 1 : 0) + 2;
    // Words are separated by at least one blank, so half the length plus one is enough for them;
    // two more slots take the application and the closing null. For "a b c" that is 5 / 2 + 1 + 2
    // = 5. calloc leaves the unused slots null, which ends the list for posix_spawn.
    char** ppszArguments = static_cast<char**>(calloc(nMax, sizeof(char*)));
    if (ppszArguments == nullptr) return 0;
    int nArguments = 0;
    BOOL bResult = 0;
    if (pszApplication != nullptr) {
        const CUTF8Name clApplication(pszApplication);
        if (clApplication.psz() != nullptr) ppszArguments[nArguments++] = strdup(clApplication.psz());
        // From here on -1 means that preparation failed and no argument is left to free; 0 means
        // that there is no program to run.
        if (nArguments == 0 || ppszArguments[0] == nullptr) nArguments = -1;
    }
    if (nArguments >= 0) {
        // The limit holds back one slot so that the list stays null-terminated. When an
        // application is given, the first word of the command line becomes argument 1, not the
        // program name.
        const int nWords = __nSplitCommandLine(pszCommandLine, ppszArguments + nArguments,
                                               static_cast<int>(nMax) - nArguments - 1);
        if (nWords < 0) {
            __FreeWords(ppszArguments, nArguments);
            nArguments = -1;
        } else {
            nArguments += nWords;
        }
    }
    // A program that cannot be run is known before a child exists (some systems report a failed
    // exec only through the child's exit code).
    if (nArguments > 0 && access(ppszArguments[0], X_OK) != 0) {
        __FreeWords(ppszArguments, nArguments);
        nArguments = -1;
    }
    if (nArguments > 0) {
        pid_t nPid = -1;
        // posix_spawn does not search PATH, so the first argument has to be a usable path. The
        // child gets its own copy of the arguments, and the parent can free them below.
        if (posix_spawn(&nPid, ppszArguments[0], nullptr, nullptr, ppszArguments, environ) == 0) {
            if (pnPid) *pnPid = nPid;
            bResult = 1;
            if (bWait) {
                int nExitCode = 0;
                // A child still running after this second has not been reaped; the caller has to
                // call WaitPid with its pid later.
                const pid_t nEnded = WaitPid(nPid, 1000, &nExitCode);
                if (pnStatus) *pnStatus = nExitCode;
                if (pbStillRunning) *pbStillRunning = nEnded == 0 ? 1 : 0;
                // An exit code is 8 bits wide, so a child ending with exit(-1) shows up as 255 and
                // is reported as a failure, though *pnPid keeps its pid.
                if (nEnded == nPid && nExitCode == 255) bResult = 0;
            }
        }
    }
    if (nArguments > 0) __FreeWords(ppszArguments, nArguments);
    free(ppszArguments);
    return bResult;
}

BOOL TerminateProcess(pid_t nPid, UINT /*nExitCode*/) {
    if (nPid <= 0) return 0;
    // Success means that the signal was sent, not that the child has ended; it may take time or
    // handle SIGTERM, and WaitPid is still needed to collect it.
    return kill(nPid, SIGTERM) == 0 ? 1 : 0;
}

// The answers are plain file descriptors, so 0 is a valid result and only -1 means failure.
int GetStdHandle(DWORD nStdHandle) {
    if (nStdHandle == STD_INPUT_HANDLE) return 0;
    if (nStdHandle == STD_OUTPUT_HANDLE) return 1;
    if (nStdHandle == STD_ERROR_HANDLE) return 2;
    return -1;
}
