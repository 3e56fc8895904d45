#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/process.h"

namespace {

std::vector<std::string> tabSplit(const wchar_t* pszLine) {
    char* tabWords[16] = {};
    const int n = __nSplitCommandLine(pszLine, tabWords, 16);
    std::vector<std::string> tab;
    for (int i = 0; i < n; ++i) {
        tab.emplace_back(tabWords[i]);
        free(tabWords[i]);
    }
    return tab;
}

TEST(Win32Process, CommandLineWords) {
    using V = std::vector<std::string>;
    struct Case {
        const wchar_t* pszLine;
        V tabExpected;
    } tabCases[] = {
        {L"prog \"a b\" c", V{"prog", "a b", "c"}},
        {L"  prog\tx  ", V{"prog", "x"}},
        {L"prog a\\\"b c", V{"prog", "a\\\"b", "c"}},         // an escaped quote stays with its backslash
        {L"prog x\"a b\"y z", V{"prog", "xa by", "z"}},       // a quoted part inside a word
        {L"prog \"\" \"  \"", V{"prog", "\" \""}},            // the last quote closes: one word
        {L"prog \"a b", V{"prog", "a b"}},                    // never closed: to the end of the line
        {L"prog \"a b\" \"c d\"", V{"prog", "a b\" \"c d"}},  // the quoted part runs to the last quote
        {L"prog \"été\"", V{"prog", "\xC3\xA9t\xC3\xA9"}},    // UTF-8 words
        {L"", V{}},
    };
    for (const Case& c : tabCases) EXPECT_EQ(tabSplit(c.pszLine), c.tabExpected) << c.pszLine;
}

TEST(Win32Process, ChildrenStartedAndWaitedFor) {
    pid_t nPid = 0;
    BOOL bRunning = 1;
    int nStatus = -1;
    // Exit code 255 is the failure answer.
    EXPECT_FALSE(CreateProcess(L"/bin/sh", L"-c \"exit 255\"", &nPid, TRUE, &bRunning, &nStatus));
    EXPECT_GT(nPid, 0);
    EXPECT_FALSE(bRunning);
    EXPECT_EQ(nStatus, 255);
    // Without an application the first word is the program.
    EXPECT_TRUE(CreateProcess(nullptr, L"/bin/sh -c \"exit 3\"", &nPid, TRUE, &bRunning, &nStatus));
    EXPECT_FALSE(bRunning);
    EXPECT_EQ(nStatus, 3);

    EXPECT_FALSE(CreateProcess(L"/nonexistent/program", L"", &nPid, FALSE, nullptr, nullptr));
    EXPECT_EQ(nPid, -1);
    EXPECT_FALSE(CreateProcess(nullptr, L"/nonexistent/program", &nPid, FALSE, nullptr, nullptr));
    EXPECT_EQ(nPid, -1);
    EXPECT_FALSE(CreateProcess(nullptr, L"   ", &nPid, FALSE, nullptr, nullptr));
}

TEST(Win32Process, ArgumentsReachTheChild) {
    char szDir[] = "/tmp/pgn_process_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    const std::string sScript = std::string(szDir) + "/args.sh", sOut = std::string(szDir) + "/out.txt";
    {
        std::ofstream clScript(sScript);
        clScript << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << sOut << "\nexit 0\n";
    }
    chmod(sScript.c_str(), 0755);
    const std::wstring sLine = std::wstring(sScript.begin(), sScript.end()) + L" one \"a b\" été";
    pid_t nPid = 0;
    BOOL bRunning = 1;
    int nStatus = -1;
    ASSERT_TRUE(CreateProcess(nullptr, sLine.c_str(), &nPid, TRUE, &bRunning, &nStatus));
    ASSERT_FALSE(bRunning);
    std::ifstream clOut(sOut);
    std::vector<std::string> tabLines;
    for (std::string s; std::getline(clOut, s);) tabLines.push_back(s);
    EXPECT_EQ(tabLines, (std::vector<std::string>{"one", "a b", "\xC3\xA9t\xC3\xA9"}));
    unlink(sOut.c_str());
    unlink(sScript.c_str());
    rmdir(szDir);
}

TEST(Win32Process, WaitWithAndWithoutTimeout) {
    pid_t nPid = 0;
    ASSERT_TRUE(CreateProcess(L"/bin/sleep", L"30", &nPid, FALSE, nullptr, nullptr));
    int nStatus = -1;
    EXPECT_EQ(WaitPid(nPid, 0, &nStatus), 0);  // checked once, not waited for
    EXPECT_EQ(nStatus, 0);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitPid(nPid, 1000, &nStatus), 0);
    const auto nElapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart)
            .count();
    EXPECT_GE(nElapsed, 900);
    EXPECT_LT(nElapsed, 20000);  // well short of the child's 30 s, even on a loaded machine
    EXPECT_TRUE(TerminateProcess(nPid, 0));
    EXPECT_EQ(WaitPid(nPid, 10000, &nStatus), nPid);  // ends as soon as the child does
    EXPECT_EQ(WaitPid(nPid, 0, &nStatus), -1);        // already reaped
    EXPECT_FALSE(TerminateProcess(nPid, 0));

    // Never a process group, never every process.
    EXPECT_FALSE(TerminateProcess(0, 0));
    EXPECT_FALSE(TerminateProcess(-1, 0));
}

TEST(Win32Process, StandardHandles) {
    EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), 0);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), 1);
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), 2);
    EXPECT_EQ(GetStdHandle(7), -1);
}

DWORD Twice(void* p) {
    return 2 * *static_cast<DWORD*>(p);
}
unsigned Thrice(void* p) {
    return 3 * *static_cast<unsigned*>(p);
}
std::atomic<int> g_nDetached{0};
void Detached(void* p) {
    g_nDetached = *static_cast<int*>(p);
}

TEST(Win32Process, Threads) {
    DWORD dwArgument = 21, dwId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, Twice, &dwArgument, 0, &dwId);
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(dwId, static_cast<DWORD>(reinterpret_cast<uintptr_t>(hThread)));
    void* pResult = nullptr;
    ASSERT_EQ(pthread_join(static_cast<pthread_t>(reinterpret_cast<uintptr_t>(hThread)), &pResult), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pResult), 42u);

    unsigned nArgument = 5, nId = 0;
    const uintptr_t hEx = _beginthreadex(nullptr, 256 * 1024, Thrice, &nArgument, 0, &nId);
    ASSERT_NE(hEx, 0u);
    ASSERT_EQ(pthread_join(static_cast<pthread_t>(hEx), &pResult), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pResult), 15u);

    static int s_nValue = 9;
    ASSERT_NE(_beginthread(Detached, 0, &s_nValue), static_cast<uintptr_t>(-1));
    // A loaded machine (or an emulated one) may take seconds to start the thread: wait up to a
    // minute, ending as soon as it has run.
    for (int i = 0; i < 6000 && g_nDetached == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_nDetached, 9);

    const HANDLE hSelf = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pthread_self()));
    EXPECT_TRUE(SetThreadPriority(hSelf, 0));
    EXPECT_FALSE(SetThreadPriority(hSelf, 50));  // the default policy has one priority only
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
