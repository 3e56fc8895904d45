/*
 * Tests the message box that falls back to the console: it prints title, text and a French prompt
 * to an error stream, then maps the typed word to a button. A helper runs it on streams in memory,
 * so answers and exact prompts can be compared from a table. The last test replaces the process's
 * standard input to reach the console through MessageBox.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/message_box.h"

namespace {

// The answer and what went to the error stream for one typed word.
int nAsk(UINT nType, const char* pszInput, std::string& sOutput) {
    FILE* pIn = fmemopen(const_cast<char*>(pszInput), strlen(pszInput), "r");
    char* pszOut = nullptr;
    size_t nOut = 0;
    FILE* pErr = open_memstream(&pszOut, &nOut);
    const int nAnswer = __nConsoleMessageBox(L"Le texte été", L"Titre", nType, pIn, pErr);
    // Closing flushes the memory stream, and only then are pszOut and nOut final; the buffer is
    // the caller's to free.
    fclose(pErr);
    fclose(pIn);
    sOutput.assign(pszOut, nOut);
    free(pszOut);
    return nAnswer;
}

TEST(Win32MessageBox, ConsoleQuestionsAndAnswers) {
    struct Case {
        UINT nType;
        const char* pszInput;
        int nExpected;
        const char* pszPrompt;
    } tabCases[] = {
        {MB_OK, "\n", IDOK, "Appuyez sur ENTREE pour continuer : \n"},
        {MB_OKCANCEL, "c\n", IDCANCEL,
         "Entrez votre choix (o = OK, c = CANCEL) pour continuer (exemple : o + ENTREE) : \n"},
        {MB_YESNOCANCEL | MB_ICONERROR, "  yes\n", IDYES,
         "Entrez votre choix (y = YES, n = NO, c = CANCEL) pour continuer (exemple : y + ENTREE) : \n"},
        {MB_YESNO, "no\n", IDNO,
         "Entrez votre choix (y = YES, n = NO) pour continuer (exemple : y + ENTREE) : \n"},
        {MB_RETRYCANCEL, "x\n", IDOK,
         "Entrez votre choix (r = RETRY, c = CANCEL) pour continuer (exemple : r + ENTREE) : \n"},
        {MB_ABORTRETRYIGNORE, "a\n", IDABORT,
         "Entrez votre choix (r = RETRY, a = ABORT, i = IGNORE) pour continuer (exemple : r + ENTREE) : \n"},
        {MB_ABORTRETRYIGNORE, "i", IDIGNORE,
         "Entrez votre choix (r = RETRY, a = ABORT, i = IGNORE) pour continuer (exemple : r + ENTREE) : \n"},
    };
    for (const Case& c : tabCases) {
        std::string sOutput;
        // Blanks before the word are skipped, an end of input without a line break still counts,
        // and the unknown choice x gives IDOK even though its box has no OK button.
        EXPECT_EQ(nAsk(c.nType, c.pszInput, sOutput), c.nExpected) << c.pszInput;
        EXPECT_EQ(sOutput, std::string("Titre\nLe texte \xC3\xA9t\xC3\xA9\n") + c.pszPrompt);
    }
    std::string sOutput;
    // The debugger hint follows the retry answer: the MB_RETRYCANCEL row with x ends at the
    // prompt.
    EXPECT_EQ(nAsk(MB_RETRYCANCEL, "r\n", sOutput), IDRETRY);
    EXPECT_NE(sOutput.find("Dans Anjuta, utiliser la Stack Trace pour voir la fonction en cours et F7 pour "
                           "reprendre l'execution\n"),
              std::string::npos);
}

TEST(Win32MessageBox, WithoutTheObjectModuleTheConsoleAnswers) {
    // The runtime's object module is not loaded in a test program: the box reads standard input.
    char szPath[] = "/tmp/pgn_msgbox_XXXXXX";
    const int nFile = mkstemp(szPath);
    ASSERT_GE(nFile, 0);
    ASSERT_EQ(write(nFile, "y\n", 2), 2);
    lseek(nFile, 0, SEEK_SET);
    const int nSaved = dup(0);
    dup2(nFile, 0);
    // An end-of-file mark left on stdin could stop the read before it reached the new descriptor.
    clearerr(stdin);
    const int nAnswer = MessageBox(nullptr, L"Question", L"Titre", MB_YESNO);
    dup2(nSaved, 0);
    close(nSaved);
    close(nFile);
    unlink(szPath);
    EXPECT_EQ(nAnswer, IDYES);
}

}  // namespace
