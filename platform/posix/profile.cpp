/*
 * Reads and edits INI profile files in two encodings: the templates take the unit type U (char or
 * uint16_t), and a leading FF FE in the file picks the instance that runs. A read converts section
 * and key into the file's units, scans line by line in __nReadProfile, then converts the answer
 * back to wide text. A write loads the whole file into memory, lets __Edit change it there and
 * hands the result to __bReplaceFile. The 8-bit profile functions widen their arguments and go
 * through the wide ones. Nothing is cached between calls.
 */
#include "platform/posix/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"
#include "toolkit/utf8_work_text.h"
#include "utilities/disk_file.h"
#include "utilities/system_random.h"

namespace {

// --- Units of the two file encodings -----------------------------------------------------------

template <class U>
struct CUnits;

// fgetc yields a byte as 0 to 255, so a 0xFF byte in the text stays distinct from EOF.
template <>
struct CUnits<char> {
    // Counted in bytes, not units, because it is added straight to the realloc size.
    static constexpr size_t kGrowBytes = 64;
    static int nGet(FILE* pFile) { return fgetc(pFile); }
    static int nCompare(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
};

// The low byte comes first: 5B 00 gives 0x005B, '['. A lone byte at the end of the file counts as
// the end and is dropped.
template <>
struct CUnits<uint16_t> {
    static constexpr size_t kGrowBytes = 256;
    static int nGet(FILE* pFile) {
        const int nLow = fgetc(pFile);
        if (nLow == EOF) return EOF;
        const int nHigh = fgetc(pFile);
        if (nHigh == EOF) return EOF;
        return nLow | nHigh << 8;
    }
    static int nCompare(const uint16_t* a, const uint16_t* b, size_t n) { return utf16nicmp(a, b, n); }
};

// These two overloads let the templates measure a text in units without knowing its encoding.
size_t __nLen(const char* p) {
    return strlen(p);
}
size_t __nLen(const uint16_t* p) {
    return XALIGN_utf16len(p);
}

template <class U>
bool __bBlank(U c) {
    return c == ' ' || c == '\t';
}

// Stops at the terminator at the latest, since 0 is not a blank; the text must therefore be
// terminated.
template <class U>
const U* __pSkipBlanks(const U* p) {
    while (__bBlank(*p)) ++p;
    return p;
}

template <class U>
const U* __pFind(const U* p, U c) {
    for (; *p; ++p)
        if (*p == c) return p;
    return nullptr;
}

// Differs from the -1 of a normal end, so that __nGetLinePublic can tell the two apart.
// __nReadProfile stops on either, as both are negative.
constexpr int kOutOfMemory = -2;

// One line of units into *ppLine, each stored as a T (growing by the encoding's step): bytes
// consumed, -1 at the end, kOutOfMemory.
template <class U, class T = U>
int __nGetLine(T** ppLine, size_t* pnSize, FILE* pFile) {
    size_t n = 0;
    int nBytes = 0;
    for (;;) {
        const int c = CUnits<U>::nGet(pFile);
        if (c == EOF) break;
        nBytes += static_cast<int>(sizeof(U));
        // Keeps room for this unit and the terminator. With char and a 64-byte buffer, n = 62
        // still fits (64 bytes needed), while n = 63 needs 65 and grows it to 128. When *ppLine is
        // null, the incoming *pnSize is ignored.
        if (*ppLine == nullptr || (n + 2) * sizeof(T) > *pnSize) {
            const size_t nNew = (*ppLine == nullptr ? 0 : *pnSize) + CUnits<U>::kGrowBytes;
            T* pNew = static_cast<T*>(realloc(*ppLine, nNew));
            // A failed realloc leaves the old block valid and *ppLine still points to it, so the
            // caller can and must free it.
            if (pNew == nullptr) return kOutOfMemory;
            *ppLine = pNew;
            *pnSize = nNew;
        }
        (*ppLine)[n++] = static_cast<T>(c);
        // An enormous line is handed out in pieces, which keeps nBytes from overflowing the int it
        // is returned in.
        if (c == '\n' || nBytes > INT_MAX - 8) break;
    }
    // Nothing was stored, so the buffer keeps its former content and may still be null. A last
    // line without LF has n > 0 and is returned normally.
    if (n == 0) return -1;
    (*ppLine)[n] = 0;
    return nBytes;
}

// Checks the arguments and translates the internal out-of-memory code; null arguments answer -1,
// the same as the end of the file.
template <class U, class T>
int __nGetLinePublic(T** ppLine, size_t* pnSize, FILE* pFile) {
    if (ppLine == nullptr || pnSize == nullptr || pFile == nullptr) return -1;
    const int n = __nGetLine<U, T>(ppLine, pnSize, pFile);
    if (n != kOutOfMemory) return n;
    errno = ENOMEM;
    return ENOMEM;
}

// --- Recognising lines (leading blanks already skipped) ------------------------------------------

// "[name]" for the section asked.
template <class U>
bool __bIsSectionHeader(const U* p, const U* pszSection, size_t nSection) {
    // The closing bracket is tested at the exact length, so "Main" (4 units) needs ']' at p[5] and
    // does not match "[Main2]". That index is read only after all nSection units matched, which
    // keeps it within the terminated line.
    return p[0] == '[' && CUnits<U>::nCompare(p + 1, pszSection, nSection) == 0 && p[1 + nSection] == ']';
}

// Any section header.
template <class U>
bool __bIsAnySection(const U* p) {
    // Without a closing bracket the line is ordinary text: it neither opens a section nor ends the
    // current one.
    return p[0] == '[' && __pFind(p, static_cast<U>(']')) != nullptr;
}

// The key followed by '=', a space or a tab.
template <class U>
bool __bIsKeyLine(const U* p, const U* pszKey, size_t nKey) {
    // The unit after the key has to be a separator, otherwise looking for "Path" would also hit
    // "Path2=x", where p[4] is '2'.
    return CUnits<U>::nCompare(p, pszKey, nKey) == 0 && (p[nKey] == '=' || __bBlank(p[nKey]));
}

template <class U>
bool __bIsEmptyLine(const U* p) {
    p = __pSkipBlanks(p);
    // The terminator counts too, for a last line made of blanks with no line break after it.
    return *p == 0 || *p == '\r' || *p == '\n';
}

template <class U>
size_t __nLineLength(const U* p) {
    size_t n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n') ++n;
    // CR and LF are both left out, so files with either line ending give the same values and key
    // names.
    return n;
}

// Appends a name and CR LF when it fits with the terminator; false when it does not.
template <class U>
bool __bAppendEntry(U* pOut, size_t nSize, size_t& n, const U* pName, size_t nName) {
    // The 2 is for CR LF and the 1 for the terminator: "abc" needs 6 free units. A name that does
    // not fit is left out whole, and the list stays terminated after the previous entry.
    if (n + nName + 2 + 1 > nSize) return false;
    memcpy(pOut + n, pName, nName * sizeof(U));
    n += nName;
    pOut[n++] = '\r';
    pOut[n++] = '\n';
    pOut[n] = 0;
    return true;
}

// --- Reading --------------------------------------------------------------------------------------

// What the file answers for section/key in pOut (nSize units with the terminator, nSize >= 1).
template <class U>
size_t __nReadProfile(FILE* pFile, const U* pszSection, const U* pszKey, U* pOut, size_t nSize,
                      bool& bKeyFound) {
    pOut[0] = 0;
    size_t n = 0;
    U* pLine = nullptr;
    size_t nLineSize = 0;
    // An empty section name means the same as a null one here, so it lists the sections even when
    // a key is given.
    const bool bAllSections = pszSection == nullptr || *pszSection == 0;
    const size_t nSection = bAllSections ? 0 : __nLen(pszSection);
    const size_t nKey = pszKey ? __nLen(pszKey) : 0;
    bool bInSection = false;
    // pLine is reused and grown from line to line; every way out of the loop reaches the free
    // below it.
    while (__nGetLine<U>(&pLine, &nLineSize, pFile) >= 0) {
        const U* p = __pSkipBlanks(pLine);
        if (bAllSections) {
            if (p[0] != '[') continue;
            const U* pClose = __pFind(p, static_cast<U>(']'));
            // The name is what lies between the brackets, so p + 1 skips '[' and the length leaves
            // ']' out. A name found in two headers is listed twice.
            if (pClose != nullptr &&
                !__bAppendEntry(pOut, nSize, n, p + 1, static_cast<size_t>(pClose - p - 1)))
                break;
            continue;
        }
        // Until the header is found, lines are tested for nothing else. The header line itself is
        // consumed here, so the next line is the first of the section.
        if (!bInSection) {
            bInSection = __bIsSectionHeader(p, pszSection, nSection);
            continue;
        }
        // The next header ends the search, even if it repeats the same name: only the first
        // section of that name is read, which is also the one __Edit changes.
        if (__bIsAnySection(p)) break;
        if (p[0] == ':') continue;
        if (pszKey != nullptr) {
            if (!__bIsKeyLine(p, pszKey, nKey)) continue;
            const size_t nLine = __nLineLength(p);
            // Starts after the key, moves past '=' and then past blanks. For "Key = abc", nLine is
            // 9 and i goes 3, 4 ('='), 5, 6, leaving 3 units, "abc". Blanks at the end of the
            // value are kept. A key line with no '=' gives an empty value.
            size_t i = nKey;
            while (i < nLine && p[i] != '=') ++i;
            if (i < nLine) ++i;
            while (i < nLine && __bBlank(p[i])) ++i;
            // Cuts the value to leave room for the terminator: with nSize 3, "abc" becomes "ab".
            n = nLine - i < nSize - 1 ? nLine - i : nSize - 1;
            memcpy(pOut, p + i, n * sizeof(U));
            pOut[n] = 0;
            // A length of 0 alone cannot tell an empty value from a missing key;
            // GetPrivateProfileStringW needs this flag to decide on the default.
            bKeyFound = true;
            break;
        }
        // The section's keys.
        const size_t nLine = __nLineLength(p);
        size_t nName = 0;
        while (nName < nLine && p[nName] != '=') ++nName;
        // Lines with no '=', empty ones included, are not listed as keys.
        if (nName == nLine) continue;
        while (nName > 0 && __bBlank(p[nName - 1])) --nName;
        if (!__bAppendEntry(pOut, nSize, n, p, nName)) break;
    }
    free(pLine);
    return n;
}

// A wide text in the units of a file: the default code page, or UTF-16. Null for a null text or
// when it cannot be converted; the caller frees it.
char* __pToUnits(const wchar_t* psz, char*) {
    // The unnamed second parameter serves only to select the overload from a template. As null
    // stands for both a null text and a failure, callers compare the result with the original
    // pointer.
    if (psz == nullptr) return nullptr;
    // The length -1 makes the count include the terminator, so n is the full size to allocate and
    // 0 or less means failure. The second call must produce the same count, or the copy is
    // discarded.
    const int n = WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return nullptr;
    auto* p = static_cast<char*>(malloc(static_cast<size_t>(n)));
    if (p != nullptr && WideCharToMultiByte(CP_ACP, 0, psz, -1, p, n, nullptr, nullptr) != n) {
        free(p);
        return nullptr;
    }
    return p;
}

uint16_t* __pToUnits(const wchar_t* psz, uint16_t*) {
    if (psz == nullptr) return nullptr;
    // Same two passes as the 8-bit overload, but n counts UTF-16 units, hence the multiplication
    // for malloc.
    const int n = WideCharToUTF16(psz, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    auto* p = static_cast<uint16_t*>(malloc(static_cast<size_t>(n) * sizeof(uint16_t)));
    if (p != nullptr && WideCharToUTF16(psz, -1, p, n) != n) {
        free(p);
        return nullptr;
    }
    return p;
}

// Units of a file back into wide text, within nSize characters with the terminator.
size_t __nFromUnits(const char* p, size_t n, wchar_t* pszOut, size_t nSize) {
    // The room passed is nSize - 1, which keeps a place for the terminator written below. An empty
    // text skips the conversion, and a failed one reads as empty.
    const int nWide =
        n == 0 ? 0
               : MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(n), pszOut, static_cast<int>(nSize - 1));
    pszOut[nWide > 0 ? nWide : 0] = 0;
    return nWide > 0 ? static_cast<size_t>(nWide) : 0;
}

size_t __nFromUnits(const uint16_t* p, size_t n, wchar_t* pszOut, size_t nSize) {
    const int nWide =
        n == 0 ? 0 : UTF16ToWideChar(p, static_cast<int>(n), pszOut, static_cast<int>(nSize - 1));
    pszOut[nWide > 0 ? nWide : 0] = 0;
    return nWide > 0 ? static_cast<size_t>(nWide) : 0;
}

// Section and key in the file's units, then the reading.
template <class U>
size_t __nReadAs(FILE* pFile, const wchar_t* pszSection, const wchar_t* pszKey, wchar_t* pszBuffer,
                 size_t nSize, bool& bKeyFound) {
    // The typed null pointer picks the __pToUnits overload for U.
    U* pSection = __pToUnits(pszSection, static_cast<U*>(nullptr));
    U* pKey = __pToUnits(pszKey, static_cast<U*>(nullptr));
    U* pWork = static_cast<U*>(malloc(nSize * sizeof(U)));
    size_t n = 0;
    // A name that was given but could not be converted must stop the read: passed on as null, it
    // would ask for a list instead of a value. n then stays 0 with bKeyFound false, so the caller
    // falls back to the default.
    if (pWork != nullptr && (pszSection == nullptr || pSection != nullptr) &&
        (pszKey == nullptr || pKey != nullptr)) {
        const size_t nUnits = __nReadProfile(pFile, pSection, pKey, pWork, nSize, bKeyFound);
        n = __nFromUnits(pWork, nUnits, pszBuffer, nSize);
    }
    free(pWork);
    free(pKey);
    free(pSection);
    return n;
}

// Needs nSize of at least 1, since the terminator is written in any case; longer texts are cut.
template <class T>
DWORD __nCopy(T* pszBuffer, size_t nSize, const T* psz) {
    size_t n = 0;
    while (psz[n] && n + 1 < nSize) {
        pszBuffer[n] = psz[n];
        ++n;
    }
    pszBuffer[n] = 0;
    return static_cast<DWORD>(n);
}

// --- Paths ----------------------------------------------------------------------------------------

// The home directory, wide: $HOME, else the password database's entry of the real user.
bool __bHome(wchar_t* pszOut, size_t nRoom) {
    const char* pszHome = getenv("HOME");
    char* pBuffer = nullptr;
    // An empty HOME is treated like an unset one.
    if (pszHome == nullptr || *pszHome == 0) {
        const long nBuffer = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf may answer -1 when the system states no limit, hence the fixed fallback size.
        const size_t nSize = nBuffer > 0 ? static_cast<size_t>(nBuffer) : 16384;
        pBuffer = static_cast<char*>(malloc(nSize));
        struct passwd stEntry {};
        struct passwd* pstEntry = nullptr;
        // getpwuid_r returns 0 with a null result when the user has no entry, so both must be
        // tested.
        if (pBuffer == nullptr || getpwuid_r(getuid(), &stEntry, pBuffer, nSize, &pstEntry) != 0 ||
            pstEntry == nullptr || pstEntry->pw_dir == nullptr) {
            free(pBuffer);
            return false;
        }
        // pw_dir points into pBuffer, which therefore must not be freed before the text has been
        // converted and copied below.
        pszHome = pstEntry->pw_dir;
    }
    const CWideFromUTF8 clHome(pszHome);
    // Strictly less than nRoom, to leave a place for the terminator.
    const bool bOk = clHome.psz() != nullptr && clHome.nLength() < nRoom;
    if (bOk) wcscpy(pszOut, clHome.psz());
    free(pBuffer);
    return bOk;
}

bool __bInHome(const wchar_t* pszName, wchar_t* pszOut) {
    wchar_t szHome[PROFILE_MAX_PATH + 1];
    if (!__bHome(szHome, PROFILE_MAX_PATH + 1)) return false;
    // The 1 is for the '/'. A home of 20 characters leaves 239 for the name, 260 in all, and the
    // output must hold one more for the terminator.
    if (wcslen(szHome) + 1 + wcslen(pszName) > PROFILE_MAX_PATH) return false;
    wcscpy(pszOut, szHome);
    wcscat(pszOut, L"/");
    wcscat(pszOut, pszName);
    CDiskFile::pszBackSlash2Slash(pszOut);
    return true;
}

// --- Writing --------------------------------------------------------------------------------------

// The file as units (after FF FE for a wide file).
template <class U>
bool __bLoadUnits(const std::vector<unsigned char>& tabBytes, size_t nStart, std::vector<U>& tabUnits) {
    if constexpr (sizeof(U) == 1) {
        tabUnits.assign(tabBytes.begin() + static_cast<ptrdiff_t>(nStart), tabBytes.end());
    } else {
        tabUnits.reserve((tabBytes.size() - nStart) / 2);
        // Joins byte pairs low byte first, independently of the machine's byte order; an odd last
        // byte is not loaded.
        for (size_t i = nStart; i + 1 < tabBytes.size(); i += 2)
            tabUnits.push_back(static_cast<U>(tabBytes[i] | tabBytes[i + 1] << 8));
    }
    return true;
}

template <class U>
void __Append(std::vector<U>& tab, const U* p) {
    while (*p) tab.push_back(*p++);
}

template <class U>
void __AppendAscii(std::vector<U>& tab, const char* p) {
    while (*p) tab.push_back(static_cast<U>(*p++));
}

// The new content of the file; bChanged tells whether it differs.
template <class U>
void __Edit(std::vector<U>& tabContent, const U* pszSection, const U* pszKey, const U* pszValue,
            bool& bChanged) {
    bChanged = false;
    // The lines as offsets (each with its LF), terminated copies for the comparisons.
    std::vector<size_t> tabStart;
    // The inner loop steps past the LF, so each offset is the start of a line. "a\nbc" gives 0 and
    // 2, and the size 4 added afterwards closes the last line, so line i spans tabStart[i] to
    // tabStart[i + 1].
    for (size_t i = 0; i < tabContent.size();) {
        tabStart.push_back(i);
        while (i < tabContent.size() && tabContent[i++] != '\n') {
        }
    }
    const size_t nLines = tabStart.size();
    tabStart.push_back(tabContent.size());
    // Returns a copy ending in 0 because the recognisers stop at a terminator, which tabContent
    // lacks. Where .data() is used directly on the result, the pointer is valid only until the end
    // of that full expression.
    auto fLine = [&](size_t nLine) {
        std::vector<U> tab(tabContent.begin() + static_cast<ptrdiff_t>(tabStart[nLine]),
                           tabContent.begin() + static_cast<ptrdiff_t>(tabStart[nLine + 1]));
        tab.push_back(0);
        return tab;
    };
    // Left empty when key or value is null, and an empty line stands for removal from here on. A
    // real key line cannot be empty, as it holds at least " = " and LF.
    std::vector<U> tabKeyLine;
    if (pszKey != nullptr && pszValue != nullptr) {
        __Append(tabKeyLine, pszKey);
        __AppendAscii(tabKeyLine, " = ");
        __Append(tabKeyLine, pszValue);
        tabKeyLine.push_back('\n');
    }
    // Without this, text appended to a file whose last line has no LF would be glued to that line.
    auto fEndWithLineFeed = [&]() {
        if (!tabContent.empty() && tabContent.back() != '\n') tabContent.push_back('\n');
    };

    const size_t nSection = __nLen(pszSection);
    size_t nHeader = nLines;
    for (size_t i = 0; i < nLines && nHeader == nLines; ++i)
        if (__bIsSectionHeader(__pSkipBlanks(fLine(i).data()), pszSection, nSection)) nHeader = i;
    // nHeader still equal to nLines means no such section. There is then nothing to remove, and
    // bChanged stays false.
    if (nHeader == nLines) {
        if (tabKeyLine.empty()) return;
        fEndWithLineFeed();
        tabContent.push_back('[');
        __Append(tabContent, pszSection);
        __AppendAscii(tabContent, "]\n");
        tabContent.insert(tabContent.end(), tabKeyLine.begin(), tabKeyLine.end());
        bChanged = true;
        return;
    }
    // Ends on the next section's header, or on nLines when the section runs to the end of the
    // file.
    size_t nEnd = nHeader + 1;
    while (nEnd < nLines && !__bIsAnySection(__pSkipBlanks(fLine(nEnd).data()))) ++nEnd;
    // Replaces lines nFrom up to but not including nTo; equal bounds make it a plain insertion.
    // tabStart is not updated, so the offsets are stale afterwards, and each use is followed by
    // leaving the function. It sets bChanged even when the new text equals the old.
    auto fReplace = [&](size_t nFrom, size_t nTo, const std::vector<U>& tabNew) {
        tabContent.erase(tabContent.begin() + static_cast<ptrdiff_t>(tabStart[nFrom]),
                         tabContent.begin() + static_cast<ptrdiff_t>(tabStart[nTo]));
        tabContent.insert(tabContent.begin() + static_cast<ptrdiff_t>(tabStart[nFrom]), tabNew.begin(),
                          tabNew.end());
        bChanged = true;
    };
    // Drops the header and everything up to the next one, comments and empty lines included.
    if (pszKey == nullptr) {
        fReplace(nHeader, nEnd, {});
        return;
    }
    const size_t nKey = __nLen(pszKey);
    size_t nEmpty = nEnd;
    for (size_t i = nHeader + 1; i < nEnd; ++i) {
        const std::vector<U> tab = fLine(i);
        const U* p = __pSkipBlanks(tab.data());
        // Comments are skipped, so a commented-out key is left alone.
        if (p[0] == ':') continue;
        if (__bIsKeyLine(p, pszKey, nKey)) {
            // With a null value tabKeyLine is empty, which deletes the line. Later lines with the
            // same key are untouched; reads stop at the first one as well.
            fReplace(i, i + 1, tabKeyLine);
            return;
        }
        // Remembers the first empty line but goes on, since the key may still come after it.
        if (nEmpty == nEnd && __bIsEmptyLine(p)) nEmpty = i;
    }
    if (tabKeyLine.empty()) return;
    // True when the section reaches the end of the file and has no empty line.
    if (nEmpty == nLines) {
        fEndWithLineFeed();
        tabContent.insert(tabContent.end(), tabKeyLine.begin(), tabKeyLine.end());
        bChanged = true;
        return;
    }
    // For the lines "[A]", "x = 1", "" and "[B]", setting y in A gives nEnd 3 and nEmpty 2, so "y
    // = ..." lands right after x and the empty line still separates the sections.
    fReplace(nEmpty, nEmpty, tabKeyLine);
}

// Reads the whole file; false when it exists and cannot be read. A missing file reads empty.
bool __bReadFile(const char* pszPath, std::vector<unsigned char>& tabBytes, bool& bExists, mode_t& nMode) {
    bExists = false;
    const int nFile = open(pszPath, O_RDONLY | O_CLOEXEC);
    // The caller must look at bExists: true is also returned for a missing file. Other errors,
    // such as denied access, fail, so that such a file is not replaced by an almost empty one.
    if (nFile < 0) return errno == ENOENT;
    bExists = true;
    // The 64-bit status: a 32-bit build would fail on large inode numbers.
    struct stat64 stInfo {};
    // Directories and devices are refused. The permission bits go back to the caller, which gives
    // them to the replacement file.
    bool bOk = fstat64(nFile, &stInfo) == 0 && S_ISREG(stInfo.st_mode);
    nMode = stInfo.st_mode & 07777;
    unsigned char tabChunk[4096];
    while (bOk) {
        const ssize_t n = read(nFile, tabChunk, sizeof tabChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) bOk = false;
        if (n <= 0) break;
        tabBytes.insert(tabBytes.end(), tabChunk, tabChunk + n);
    }
    close(nFile);
    return bOk;
}

// write may take fewer bytes than asked, so the loop advances by what was written, and it retries
// when a signal interrupts the call.
bool __bWriteAll(int nFile, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t nWritten = write(nFile, p, n);
        if (nWritten < 0 && errno == EINTR) continue;
        if (nWritten <= 0) return false;
        p += nWritten;
        n -= static_cast<size_t>(nWritten);
    }
    return true;
}

// Writes the bytes to a new file beside the path and renames it over the path.
bool __bReplaceFile(const char* pszPath, const std::vector<unsigned char>& tabBytes, bool bExists,
                    mode_t nMode) {
    const size_t nPath = strlen(pszPath);
    // The suffix takes 14 characters ('.', 12 hex digits, '~') and the terminator, so 32 is
    // enough.
    std::vector<char> tabTemp(nPath + 32);
    int nFile = -1;
    for (int nTry = 0; nTry < 16 && nFile < 0; ++nTry) {
        unsigned char tabRandom[6];
        CZTSystemRandom::GenerateBuffer(tabRandom, sizeof tabRandom);
        snprintf(tabTemp.data(), tabTemp.size(), "%s.%02x%02x%02x%02x%02x%02x~", pszPath, tabRandom[0],
                 tabRandom[1], tabRandom[2], tabRandom[3], tabRandom[4], tabRandom[5]);
        // O_EXCL refuses a name already in use; only that case is retried with new random bytes.
        // Being in the same directory, the file can be renamed over the target without crossing
        // file systems.
        nFile = open(tabTemp.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (nFile < 0 && errno != EEXIST) return false;
    }
    if (nFile < 0) return false;
    // An existing file's mode is copied; a new file keeps 0666 as reduced by the umask. fsync
    // comes before the rename so that the name does not point to content not yet on disk.
    bool bOk = (!bExists || fchmod(nFile, nMode) == 0) &&
               __bWriteAll(nFile, tabBytes.data(), tabBytes.size()) && fsync(nFile) == 0;
    // close is called first in the expression so that it runs even after a failure; its own error
    // counts too.
    bOk = close(nFile) == 0 && bOk;
    bOk = bOk && rename(tabTemp.data(), pszPath) == 0;
    if (!bOk) unlink(tabTemp.data());
    return bOk;
}

template <class U>
bool __bWriteAs(const char* pszPath, const std::vector<unsigned char>& tabBytes, bool bExists, mode_t nMode,
                bool bWide, const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue) {
    using CUnitText = std::unique_ptr<U, void (*)(void*)>;
    // Owning pointers, because the vectors below may throw std::bad_alloc, which is caught only in
    // WritePrivateProfileStringW.
    const CUnitText pSection(__pToUnits(pszSection, static_cast<U*>(nullptr)), free);
    const CUnitText pKey(__pToUnits(pszKey, static_cast<U*>(nullptr)), free);
    const CUnitText pValue(__pToUnits(pszValue, static_cast<U*>(nullptr)), free);
    if (pSection == nullptr || (pszKey != nullptr && pKey == nullptr) ||
        (pszValue != nullptr && pValue == nullptr))
        return false;
    std::vector<U> tabUnits;
    // Skips FF FE, which is put back when the bytes are rebuilt below.
    __bLoadUnits(tabBytes, bWide ? 2 : 0, tabUnits);
    bool bChanged = false;
    __Edit(tabUnits, pSection.get(), pKey.get(), pValue.get(), bChanged);
    // A file that did not exist is created even when nothing goes into it.
    if (!bChanged && bExists) return true;
    std::vector<unsigned char> tabOut;
    if (bWide) tabOut = {0xFF, 0xFE};
    for (const U c : tabUnits) {
        tabOut.push_back(static_cast<unsigned char>(c));
        if constexpr (sizeof(U) == 2) tabOut.push_back(static_cast<unsigned char>(c >> 8));
    }
    return __bReplaceFile(pszPath, tabOut, bExists, nMode);
}

// False for null, so a null key or value still passes as a removal request.
bool __bHasLineBreak(const wchar_t* psz) {
    return psz != nullptr && wcspbrk(psz, L"\r\n") != nullptr;
}

// A wide copy of an 8-bit text of the default code page (the caller frees it); null for null.
wchar_t* __pszWideA(const char* psz, bool& bOk) {
    // A null text leaves bOk alone. The flag is only ever lowered, so one variable can collect the
    // outcome of several calls.
    if (psz == nullptr) return nullptr;
    wchar_t* pszWide = pszCSTR2XSTR(psz, -1, CP_ACP);
    if (pszWide == nullptr) bOk = false;
    return pszWide;
}

}  // namespace

// --- Public functions ---------------------------------------------------------------------------

int STRG_nGetLine(char** ppLine, size_t* pnSize, FILE* pFile) {
    return __nGetLinePublic<char>(ppLine, pnSize, pFile);
}

int STRG_nGetLine(uint16_t** ppLine, size_t* pnSize, FILE* pFile) {
    return __nGetLinePublic<uint16_t>(ppLine, pnSize, pFile);
}

// The result counts file bytes, not buffer bytes: "ab" with its LF answers 6, while the buffer
// holds four wchar_t with the terminator. Surrogate pairs stay two elements.
int STRG_nGetLine(wchar_t** ppLine, size_t* pnSize, FILE* pFile) {
    return __nGetLinePublic<uint16_t>(ppLine, pnSize, pFile);
}

template <>
int STRG_nGetChar<char>(FILE* pFile) {
    return CUnits<char>::nGet(pFile);
}
template <>
int STRG_nGetChar<uint16_t>(FILE* pFile) {
    return CUnits<uint16_t>::nGet(pFile);
}
template <>
int STRG_nGetChar<wchar_t>(FILE* pFile) {
    return CUnits<uint16_t>::nGet(pFile);
}

bool bFichierUnicode(FILE* pFile) {
    if (pFile == nullptr) return false;
    const long nPosition = ftell(pFile);
    const int a = fgetc(pFile);
    const int b = a == EOF ? EOF : fgetc(pFile);
    const bool bWide = a == 0xFF && b == 0xFE;
    // The fseek also clears the end-of-file state that a file of fewer than two bytes would have
    // set, so the following reads start properly.
    if (!(bWide && nPosition == 0)) fseek(pFile, nPosition < 0 ? 0 : nPosition, SEEK_SET);
    return bWide;
}

bool __PrivateProfilePatchName(const wchar_t* pszName, wchar_t* pszOut) {
    // Refusing an empty name matters to GetProfileString and GetProfileInt, which pass one when
    // there is no home directory.
    if (pszName == nullptr || pszOut == nullptr || *pszName == 0) return false;
    if (wcspbrk(pszName, L"\\/") == nullptr) return __bInHome(pszName, pszOut);
    if (wcslen(pszName) > PROFILE_MAX_PATH) return false;
    wcscpy(pszOut, pszName);
    CDiskFile::pszBackSlash2Slash(pszOut);
    return true;
}

bool bGetNRVCONFPath(wchar_t* pszOut) {
    return pszOut != nullptr && __bInHome(L".NRV.conf", pszOut);
}

DWORD GetPrivateProfileStringW(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                               wchar_t* pszBuffer, DWORD nSize, const wchar_t* pszFileName) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    pszBuffer[0] = 0;
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    FILE* pFile =
        __PrivateProfilePatchName(pszFileName, szPath) ? CDiskFile::Unix_fopen(szPath, "rb") : nullptr;
    size_t n = 0;
    bool bKeyFound = false;
    if (pFile != nullptr) {
        // The check has to come before reading: it leaves the stream after FF FE for the wide
        // reader, or back at the start for the 8-bit one.
        n = bFichierUnicode(pFile)
                ? __nReadAs<uint16_t>(pFile, pszSection, pszKey, pszBuffer, nSize, bKeyFound)
                : __nReadAs<char>(pFile, pszSection, pszKey, pszBuffer, nSize, bKeyFound);
        fclose(pFile);
    }
    if (n > 0) return static_cast<DWORD>(n);
    pszBuffer[0] = 0;
    // A line "Key=" answers 0 and an empty text even if a default was given. An empty list of
    // sections or keys does get the default.
    if (bKeyFound || pszDefault == nullptr) return 0;
    return __nCopy(pszBuffer, nSize, pszDefault);
}

DWORD GetPrivateProfileStringA(const char* pszSection, const char* pszKey, const char* pszDefault,
                               char* pszBuffer, DWORD nSize, const char* pszFileName) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    pszBuffer[0] = 0;
    bool bOk = true;
    wchar_t* pszSectionW = __pszWideA(pszSection, bOk);
    wchar_t* pszKeyW = __pszWideA(pszKey, bOk);
    wchar_t* pszDefaultW = __pszWideA(pszDefault, bOk);
    wchar_t* pszFileW = __pszWideA(pszFileName, bOk);
    auto* pszWork = static_cast<wchar_t*>(malloc(static_cast<size_t>(nSize) * sizeof(wchar_t)));
    DWORD n = 0;
    // If any argument could not be widened, the answer is 0 with an empty buffer, without the
    // default.
    if (bOk && pszWork != nullptr) {
        const DWORD nWide =
            GetPrivateProfileStringW(pszSectionW, pszKeyW, pszDefaultW, pszWork, nSize, pszFileW);
        // An explicit length is passed, so no terminator is converted; it is added below, in the
        // place kept by nSize - 1.
        const int nBytes = nWide == 0
                               ? 0
                               : WideCharToMultiByte(CP_ACP, 0, pszWork, static_cast<int>(nWide), pszBuffer,
                                                     static_cast<int>(nSize - 1), nullptr, nullptr);
        n = nBytes > 0 ? static_cast<DWORD>(nBytes) : 0;
        pszBuffer[n] = 0;
    }
    free(pszWork);
    free(pszFileW);
    free(pszDefaultW);
    free(pszKeyW);
    free(pszSectionW);
    return n;
}

DWORD GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                       wchar_t* pszBuffer, DWORD nSize) {
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    // Without a home directory the profile reads as a missing file.
    if (!bGetNRVCONFPath(szPath)) szPath[0] = 0;
    return GetPrivateProfileStringW(pszSection, pszKey, pszDefault, pszBuffer, nSize, szPath);
}

int GetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                         const wchar_t* pszFileName) {
    wchar_t szDefault[16];
    // The default travels as text through the string function; 16 characters hold the longest int,
    // "-2147483648", with its terminator.
    itow(nDefault, szDefault, 10);
    wchar_t szValue[21];
    GetPrivateProfileStringW(pszSection, pszKey, szDefault, szValue, 21, pszFileName);
    // wcstol stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0. A
    // key with an empty value also gives 0, not the default.
    return static_cast<int>(wcstol(szValue, nullptr, 10));
}

int GetProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault) {
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    if (!bGetNRVCONFPath(szPath)) szPath[0] = 0;
    return GetPrivateProfileInt(pszSection, pszKey, nDefault, szPath);
}

BOOL WritePrivateProfileStringW(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue,
                                const wchar_t* pszFileName) {
    if (pszSection == nullptr || __bHasLineBreak(pszSection) || __bHasLineBreak(pszKey) ||
        __bHasLineBreak(pszValue))
        return 0;
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    if (!__PrivateProfilePatchName(pszFileName, szPath)) return 0;
    const CUTF8Name clPath(szPath);
    if (clPath.psz() == nullptr) return 0;
    try {
        // Through a link, the file it names is rewritten.
        const char* pszTarget = clPath.psz();
        std::unique_ptr<char, void (*)(void*)> pszResolved(nullptr, free);
        struct stat64 stLink {};
        // Renaming over the link itself would replace it with a regular file, so the target is
        // resolved first. A link to a missing file fails in realpath and ends the write. When
        // lstat64 fails, __bReadFile decides.
        if (lstat64(pszTarget, &stLink) == 0 && S_ISLNK(stLink.st_mode)) {
            pszResolved.reset(realpath(pszTarget, nullptr));
            if (pszResolved == nullptr) return 0;
            pszTarget = pszResolved.get();
        }
        std::vector<unsigned char> tabBytes;
        bool bExists = false;
        mode_t nMode = 0;
        bool bOk = __bReadFile(pszTarget, tabBytes, bExists, nMode);
        if (bOk) {
            // A missing or empty file has no bytes to test and so takes the 8-bit path.
            const bool bWide = tabBytes.size() >= 2 && tabBytes[0] == 0xFF && tabBytes[1] == 0xFE;
            bOk = bWide ? __bWriteAs<uint16_t>(pszTarget, tabBytes, bExists, nMode, true, pszSection, pszKey,
                                               pszValue)
                        : __bWriteAs<char>(pszTarget, tabBytes, bExists, nMode, false, pszSection, pszKey,
                                           pszValue);
        }
        return bOk ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL WritePrivateProfileStringA(const char* pszSection, const char* pszKey, const char* pszValue,
                                const char* pszFileName) {
    bool bOk = true;
    wchar_t* pszSectionW = __pszWideA(pszSection, bOk);
    wchar_t* pszKeyW = __pszWideA(pszKey, bOk);
    wchar_t* pszValueW = __pszWideA(pszValue, bOk);
    wchar_t* pszFileW = __pszWideA(pszFileName, bOk);
    // A failed conversion must not reach the wide function as null, since a null key or value
    // there means removal.
    const BOOL bResult = bOk ? WritePrivateProfileStringW(pszSectionW, pszKeyW, pszValueW, pszFileW) : 0;
    free(pszFileW);
    free(pszValueW);
    free(pszKeyW);
    free(pszSectionW);
    return bResult;
}

BOOL WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue) {
    wchar_t szPath[PROFILE_MAX_PATH + 1];
    // Unlike the reading functions, which fall back to the default, a write without a home
    // directory fails.
    if (!bGetNRVCONFPath(szPath)) return 0;
    return WritePrivateProfileStringW(pszSection, pszKey, pszValue, szPath);
}
