// Threads, child processes and the alarm signal under their Win32 names, for the Linux build.
//
// The plug-in lives in the runtime's process: nothing here installs a signal handler. Waiting for a
// child polls it, and a child is started with posix_spawn, which prepares everything in the parent.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/win32_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void*);
using _beginthreadex_proc_type = unsigned (*)(void*);
using _beginthread_proc_type = void (*)(void*);

// A POSIX thread of that stack size (0: the system's default) running start(argument). The
// thread's handle (its pthread_t), or null on failure; *pdwId receives its low 32 bits. The
// attributes and the creation flags are ignored. The thread is joinable (pthread_join on the
// handle).
HANDLE CreateThread(void* pAttributes, size_t nStackSize, LPTHREAD_START_ROUTINE pfStart, void* pArgument,
                    DWORD dwFlags, DWORD* pdwId);
uintptr_t _beginthreadex(void* pAttributes, unsigned nStackSize, _beginthreadex_proc_type pfStart,
                         void* pArgument, unsigned nFlags, unsigned* pnId);
// A detached thread: its handle, or (uintptr_t)-1 with errno set.
uintptr_t _beginthread(_beginthread_proc_type pfStart, unsigned nStackSize, void* pArgument);
// pthread_setschedparam with the default policy and that priority: 1, or 0 with errno set.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);

// Kept for the callers that prepared an alarm handler: the process's signal handlers belong to the
// program that loads the plug-in, so nothing is installed and the handler is never called.
void InitAlarmHandler(void (*pfHandler)(int));
// Unblock / block SIGALRM for the calling thread.
void ActiveSIGALRM();
void DesactiveSIGALRM();

// Checks a child and, while it runs and nTimeout (milliseconds) is not 0, waits for it up to the
// timeout rounded up to whole seconds (a timeout below 0 waits one second). *pnStatus receives the
// exit code (0 while the child runs). The pid when the child ended, 0 when it still runs, -1 when
// waitpid fails.
pid_t WaitPid(pid_t nPid, int nTimeout, int* pnStatus);

// Starts the application (which must be executable) or, when none is given, the program named by
// the first word of the command line, with the words of the command line as arguments (see
// __nSplitCommandLine) and the current environment; *pnPid receives the child's pid, or -1. Without
// bWait: 1 once the child is started. With bWait: waits for it as WaitPid(pid, 1000, pnStatus)
// does, *pbStillRunning tells whether it still runs, and the answer is 0 when it ended with exit
// code 255, 1 otherwise. 0 when the child cannot be started.
BOOL CreateProcess(const wchar_t* pszApplication, const wchar_t* pszCommandLine, pid_t* pnPid, BOOL bWait,
                   BOOL* pbStillRunning, int* pnStatus);
// Sends SIGTERM to a child (a pid above 0; never to a process group). 1 when delivered.
BOOL TerminateProcess(pid_t nPid, UINT nExitCode);
// STD_INPUT_HANDLE, STD_OUTPUT_HANDLE and STD_ERROR_HANDLE give the descriptors 0, 1 and 2; anything
// else -1.
int GetStdHandle(DWORD nStdHandle);

// The words of a command line as UTF-8 texts, each from the C allocator, into ppszWords (room for
// nMax words); answers the words found. Blanks (space, tab, CR, LF) separate words. In a word, a
// double quote not preceded by a backslash opens a quoted part that runs to the last such quote of
// the line, blanks included; the word ends at the first blank after it. The opening and closing
// quotes are removed; a quote preceded by a backslash stays with its backslash. -1 when memory runs
// out (nothing is left allocated).
int __nSplitCommandLine(const wchar_t* pszCommandLine, char** ppszWords, int nMax);
