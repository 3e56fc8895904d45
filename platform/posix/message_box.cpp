/*
 * A message box request is first offered to the object module, looked for beside the program and
 * then in the current directory, and falls back to a dialogue on the console. The value -1 runs
 * through the code as "nobody answered" and moves the request on to the next candidate. The
 * console part works on streams passed in as parameters; MessageBoxW supplies the standard ones.
 */
#include "platform/posix/message_box.h"

#include <dlfcn.h>

#include <cwchar>

#include "platform/win32_module.h"
#include "toolkit/utf8_work_text.h"
#include "utilities/disk_file.h"

namespace {

using PFN_MessageBox = int (*)(HWND, const wchar_t*, const wchar_t*, UINT);

const char* __pszPrompt(UINT nType) {
    switch (nType & MB_TYPEMASK) {
        case MB_OK:
            return "Appuyez sur ENTREE pour continuer : \n";
        case MB_OKCANCEL:
            return "Entrez votre choix (o = OK, c = CANCEL) pour continuer (exemple : o + ENTREE) : \n";
        case MB_YESNOCANCEL:
            return "Entrez votre choix (y = YES, n = NO, c = CANCEL) pour continuer (exemple : y + ENTREE) : "
                   "\n";
        case MB_YESNO:
            return "Entrez votre choix (y = YES, n = NO) pour continuer (exemple : y + ENTREE) : \n";
        case MB_RETRYCANCEL:
            return "Entrez votre choix (r = RETRY, c = CANCEL) pour continuer (exemple : r + ENTREE) : \n";
        // Also serves any button set without a case of its own.
        default:
            return "Entrez votre choix (r = RETRY, a = ABORT, i = IGNORE) pour continuer (exemple : r + "
                   "ENTREE) : \n";
    }
}

void __WriteLine(const wchar_t* psz, FILE* pErr) {
    // A null text, or one that can't be converted, still produces an empty line, so caption and
    // text keep their places.
    const CUTF8Name clText(psz ? psz : L"");
    fputs(clText.psz() ? clText.psz() : "", pErr);
    fputc('\n', pErr);
}

// The object module's box when that module is loaded from pszPath and offers it; -1 otherwise.
int __nObjectModuleBox(const wchar_t* pszPath, HWND hWindow, const wchar_t* pszText,
                       const wchar_t* pszCaption, UINT nType) {
    const CUTF8Name clPath(pszPath);
    if (clPath.psz() == nullptr) return -1;
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking for a box
    // never loads it. A successful call still adds a reference, which the dlclose below gives
    // back.
    void* hModule = dlopen(clPath.psz(), RTLD_NOW | RTLD_NOLOAD);
    if (hModule == nullptr) return -1;
    int nAnswer = -1;
    if (auto pfBox = reinterpret_cast<PFN_MessageBox>(dlsym(hModule, "MessageBox_QT_W")))
        nAnswer = pfBox(hWindow, pszText, pszCaption, nType);
    dlclose(hModule);
    return nAnswer;
}

}  // namespace

int __nConsoleMessageBox(const wchar_t* pszText, const wchar_t* pszCaption, UINT nType, FILE* pIn,
                         FILE* pErr) {
    __WriteLine(pszCaption, pErr);
    __WriteLine(pszText, pErr);
    fputs(__pszPrompt(nType), pErr);
    // The prompt must be out before the read blocks, even when pErr is a buffered stream.
    fflush(pErr);
    char szWord[64] = "";
    // The width 63 leaves room for the terminator in szWord. At the end of the input the word is
    // made empty, which leads to IDOK.
    if (fscanf(pIn, "%63s", szWord) != 1) szWord[0] = 0;
    // Only the first letter counts, in lower case, and it is not compared with the buttons in
    // nType: "yes" gives IDYES, while "o", "Y" or an empty word give IDOK.
    switch (szWord[0]) {
        case 'a':
            return IDABORT;
        case 'c':
            return IDCANCEL;
        case 'i':
            return IDIGNORE;
        case 'n':
            return IDNO;
        case 'r':
            fputs(
                "Dans Anjuta, utiliser la Stack Trace pour voir la fonction en cours et F7 pour reprendre "
                "l'execution\n",
                pErr);
            fflush(pErr);
            return IDRETRY;
        case 'y':
            return IDYES;
        default:
            return IDOK;
    }
}

int MessageBoxW(HWND /*hWindow*/, const wchar_t* pszText, const wchar_t* pszCaption, UINT nType) {
    return __nConsoleMessageBox(pszText, pszCaption, nType, stdin, stderr);
}

int MessageBox(HWND hWindow, const wchar_t* pszText, const wchar_t* pszCaption, UINT nType) {
    static const wchar_t szModule[] = L"objlayer.so";
    // Beside the running program first.
    wchar_t szProgram[1024];
    const DWORD nLength = GetModuleFileNameW(nullptr, szProgram, sizeof szProgram / sizeof szProgram[0]);
    // A length equal to the buffer size means the path was cut, so the directory would be
    // unreliable and this step is skipped.
    if (nLength > 0 && nLength < sizeof szProgram / sizeof szProgram[0]) {
        // The extra room holds the module name and its terminator after a directory part as long
        // as the whole program path.
        wchar_t szPath[1024 + sizeof szModule / sizeof szModule[0]];
        CDiskFile::__SplitPath(CDiskFile::pszBackSlash2Slash(szProgram), szPath,
                               static_cast<wchar_t*>(nullptr));
        // wcscat adds no separator, so szPath has to end in a slash at this point.
        wcscat(szPath, szModule);
        const int nAnswer = __nObjectModuleBox(szPath, hWindow, pszText, pszCaption, nType);
        if (nAnswer != -1) return nAnswer;
    }
    // Then in the current directory.
    const int nAnswer = __nObjectModuleBox(L"./objlayer.so", hWindow, pszText, pszCaption, nType);
    if (nAnswer != -1) return nAnswer;
    return MessageBoxW(hWindow, pszText, pszCaption, nType);
}
