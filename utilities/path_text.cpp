// The path-text services of CDiskFile: separators, directory endings, name parts, extensions,
// wildcard matching, comparisons and the absolute and relative forms of names.
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/cstring.h"
#include "toolkit/error_table.h"
#include "toolkit/tstring.h"
#include "toolkit/xerror.h"
#include "toolkit/xy_string_conversion.h"
#include "utilities/disk_file.h"

namespace {

// Longest name, without its terminator, that the comparisons and relative forms accept; their
// buffers hold one character more.
constexpr size_t knMaxChemin = 260;

bool __bSep(wchar_t c) {
    return c == L'/' || c == L'\\';
}

std::wstring __sConverti(const wchar_t* psz) {
    // Null becomes an empty string, so callers need no test of their own.
    std::wstring s(psz ? psz : L"");
    for (auto& c : s)
        if (c == L'\\') c = L'/';
    return s;
}

// Copies s into a buffer of nRoom characters (with the terminator); false when it does not fit.
bool __bCopie(wchar_t* pszOut, size_t nRoom, const std::wstring& s) {
    // On refusal nothing is written, so the caller's buffer keeps its former content.
    if (pszOut == nullptr || s.size() + 1 > nRoom) return false;
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return true;
}

// The index of the file part: after a drive "X:" and after the last separator.
size_t __nFichier(const std::wstring& s) {
    // "C:a" gives 2 and "C:/d/a" gives 5; a text ending in a separator gives its length, that is,
    // an empty file part.
    size_t nDebut = (s.size() >= 2 && s[1] == L':') ? 2 : 0;
    for (size_t i = s.size(); i > nDebut; i--)
        if (__bSep(s[i - 1])) return i;
    return nDebut;
}

// The dot of the extension in the file part, npos when there is none.
size_t __nPointExtension(const std::wstring& s) {
    size_t nDernierSep = std::wstring::npos;
    for (size_t i = s.size(); i > 0; i--)
        if (__bSep(s[i - 1])) {
            nDernierSep = i - 1;
            break;
        }
    const size_t nPoint = s.rfind(L'.');
    if (nPoint == std::wstring::npos) return nPoint;
    // The last dot lies in a directory name, as in "a.b/c", where the dot is at 1 and the
    // separator at 3.
    if (nDernierSep != std::wstring::npos && nPoint < nDernierSep) return std::wstring::npos;
    return nPoint;
}

#ifndef _WIN32
// Each "/../" goes with the segment before it (at the root it leaves the root), then "/./" -> "/".
void __Normalise(std::wstring& s) {
    for (size_t n = s.find(L"/../"); n != std::wstring::npos; n = s.find(L"/../")) {
        // In "/a/b/../c" the match is at 4 and the slash before it at 2; five characters go,
        // leaving "/a/c". The last slash of the match stays to join what remains. At n = 0 there
        // is no segment to remove and "/../x" becomes "/x".
        const size_t nAvant = n == 0 ? std::wstring::npos : s.rfind(L'/', n - 1);
        if (nAvant == std::wstring::npos)
            s.erase(0, n + 3);
        else
            s.erase(nAvant, n + 3 - nAvant);
        if (s.empty() || s[0] != L'/') s.insert(0, 1, L'/');
    }
    for (size_t n = s.find(L"/./"); n != std::wstring::npos; n = s.find(L"/./")) s.erase(n, 2);
}

bool __bHome(std::wstring& sHome) {
    // getpwuid_r puts the strings of the entry into this buffer, so the home directory must be
    // copied out before returning.
    std::vector<char> vBuffer(16384);
    struct passwd stPwd;
    struct passwd* pstResultat = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested.
    if (getpwuid_r(getuid(), &stPwd, vBuffer.data(), vBuffer.size(), &pstResultat) != 0 ||
        pstResultat == nullptr || pstResultat->pw_dir == nullptr)
        return false;
    const CXYString<wchar_t> cl = UTF8_To_CWString(pstResultat->pw_dir);
    sHome.assign(cl.pszGet());
    return true;
}

// The current directory; false with errno when it cannot be read.
bool __bRepertoireCourant(std::wstring& sRep) {
    std::vector<char> v(PATH_MAX + 1);
    if (getcwd(v.data(), v.size()) == nullptr) return false;
    const CXYString<wchar_t> cl = UTF8_To_CWString(v.data());
    sRep.assign(cl.pszGet());
    return true;
}
#endif

// The base loses its last segment: the final separators go, then what follows the last one.
void __RetireSegment(std::wstring& s) {
    while (!s.empty() && __bSep(s.back())) s.pop_back();
    // The separator before the removed segment stays: "/a/b/" becomes "/a/", then "/", then an
    // empty text.
    s.erase(__nFichier(s));
}

template <class C>
C* __pszRemplace(C* psz, C cDe, C cVers) {
    if (psz == nullptr) return psz;
    // Changes the caller's text in place; the length stays the same, so no room is needed.
    for (C* p = psz; *p; p++)
        if (*p == cDe) *p = cVers;
    return psz;
}

}  // namespace

// --- Separators --------------------------------------------------------------------------------

CTString& CDiskFile::pszBackSlash2Slash(CTString& cl) {
    const std::wstring s = __sConverti(cl.pszGet());
    cl.Set(s.c_str());
    return cl;
}

CXYString<wchar_t>& CDiskFile::pszBackSlash2Slash(CXYString<wchar_t>& cl) {
    if (!cl.bEstVide()) cl.Remplace(L'\\', L'/', 0);
    return cl;
}

char* CDiskFile::pszSlash2BackSlash(char* psz) {
    return __pszRemplace(psz, '/', '\\');
}

wchar_t* CDiskFile::pszSlash2BackSlash(wchar_t* psz) {
    return __pszRemplace(psz, L'/', L'\\');
}

CTString& CDiskFile::pszSlash2BackSlash(CTString& cl) {
    std::wstring s(cl.pszGet());
    for (auto& c : s)
        if (c == L'/') c = L'\\';
    cl.Set(s.c_str());
    return cl;
}

CXYString<wchar_t>& CDiskFile::pszSlash2BackSlash(CXYString<wchar_t>& cl) {
    if (!cl.bEstVide()) cl.Remplace(L'/', L'\\', 0);
    return cl;
}

void CDiskFile::DirectoryWithEndSlash(char* psz) {
    if (psz == nullptr) return;
    // Done before the test below, so that a final '\' counts as a slash and is not followed by a
    // second one.
    pszBackSlash2Slash(psz);
    const size_t n = strlen(psz);
    // An empty text stays empty and does not become the root. Otherwise the text may grow by one
    // character, for which the caller must have room.
    if (n > 0 && psz[n - 1] != '/') {
        psz[n] = '/';
        psz[n + 1] = 0;
    }
}

void CDiskFile::DirectoryWithEndSlash(wchar_t* psz) {
    if (psz == nullptr) return;
    pszBackSlash2Slash(psz);
    const size_t n = wcslen(psz);
    // As in the char form, the buffer needs one spare place; "" stays "".
    if (n > 0 && psz[n - 1] != L'/') {
        psz[n] = L'/';
        psz[n + 1] = 0;
    }
}

void CDiskFile::DirectoryWithEndSlash(CTString& cl) {
    std::wstring s = __sConverti(cl.pszGet());
    if (!s.empty() && s.back() != L'/') s.push_back(L'/');
    cl.Set(s.c_str());
}

void CDiskFile::DirectoryWithEndSlash(CXYString<wchar_t>& cl) {
    pszBackSlash2Slash(cl);
    const int n = cl.nGetLongueur();
    if (n > 0 && cl.pszGet()[n - 1] != L'/') cl.nConcat(L"/", 1);
}

void CDiskFile::DirectoryWithoutEndSlash(wchar_t* psz) {
    if (psz == nullptr) return;
    pszBackSlash2Slash(psz);
    // All final separators go here: "a//" becomes "a" and "/" becomes empty.
    size_t n = wcslen(psz);
    while (n > 0 && __bSep(psz[n - 1])) psz[--n] = 0;
}

void CDiskFile::DirectoryWithoutEndSlash(CTString& cl) {
    std::wstring s = __sConverti(cl.pszGet());
    // Unlike the raw buffer form, this removes a single slash: "a//" becomes "a/".
    if (!s.empty() && s.back() == L'/') s.pop_back();
    cl.Set(s.c_str());
}

void CDiskFile::DirectoryWithoutEndSlash(CXYString<wchar_t>& cl) {
    pszBackSlash2Slash(cl);
    const int n = cl.nGetLongueur();
    // One slash only, as in the CTString form.
    if (n > 0 && cl.pszGet()[n - 1] == L'/') cl.Tronque(n - 1);
}

void CDiskFile::StandardizeFileName(wchar_t* pszOut, const wchar_t* pszName) {
    if (pszOut == nullptr) return;
    // The two texts may overlap, hence wmemmove. With a null name, or the same pointer, the text
    // already in the output is treated in place. No size is passed: the output must hold the whole
    // name and its terminator.
    if (pszName != nullptr && pszName != pszOut) wmemmove(pszOut, pszName, wcslen(pszName) + 1);
    pszBackSlash2Slash(pszOut);
    STR_SuppressRightSpaces(pszOut);
}

// --- Name parts --------------------------------------------------------------------------------

const wchar_t* CDiskFile::pszGetPtrToFileName(const wchar_t* psz) {
    if (psz == nullptr) return nullptr;
    // The first character is tested so that an empty text is not read past its terminator. "C:a"
    // answers "a".
    if (psz[0] != 0 && psz[1] == L':') psz += 2;
    const wchar_t* pszFichier = psz;
    for (const wchar_t* p = psz; *p; p++)
        if (__bSep(*p)) pszFichier = p + 1;
    // A text ending in a separator answers its terminator, an empty name, and not null.
    return pszFichier;
}

const wchar_t* CDiskFile::pszGetPtrToExtension(const wchar_t* psz) {
    if (psz == nullptr) return nullptr;
    // The copy serves only to find the index; the answer points into the caller's text, at the dot
    // or at the terminator.
    const std::wstring s(psz);
    const size_t n = __nPointExtension(s);
    return psz + (n == std::wstring::npos ? s.size() : n);
}

void CDiskFile::ChangeExtension(wchar_t* psz, unsigned nRoom, const wchar_t* pszExtension) {
    if (psz == nullptr || nRoom == 0) return;
    pszBackSlash2Slash(psz);
    const std::wstring sExt = __sConverti(pszExtension);
    const std::wstring s(psz);
    const size_t nFichier = __nFichier(s);
    const size_t nPoint = s.rfind(L'.');
    const bool bAvecPoint = !sExt.empty() && sExt[0] == L'.';
    if (nPoint != std::wstring::npos && nPoint >= nFichier) {
        // "a." with "txt" gives "a.txt"; adding the usual dot would double it.
        if (nPoint + 1 == s.size() && !bAvecPoint) {
            // A text ending with '.': a bare extension goes after that dot.
            STR_nCat(psz, nRoom, sExt.c_str(), -1);
            return;
        }
        // The old extension goes with its dot, then a dot is put back only for a bare extension:
        // "a.b" gives "a.c" with "c" or ".c", and "a" with an empty one.
        psz[nPoint] = 0;
        if (!bAvecPoint && !sExt.empty()) STR_nCat(psz, nRoom, L".", -1);
        STR_nCat(psz, nRoom, sExt.c_str(), -1);
        return;
    }
    if (bAvecPoint) {
        STR_nCat(psz, nRoom, sExt.c_str(), -1);
        return;
    }
    // Text, dot, extension and terminator must all fit, or the name stays unchanged: "abc" with
    // "txt" needs 3 + 1 + 3 + 1 = 8 places.
    if (s.size() + 1 + sExt.size() + 1 <= nRoom) {
        STR_nCat(psz, nRoom, L".", -1);
        STR_nCat(psz, nRoom, sExt.c_str(), -1);
    }
}

void CDiskFile::ChangeExtension(CXYString<wchar_t>& cl, const wchar_t* pszExtension) {
    // Separators are not converted in this form, unlike in the buffer form. A dot is added unless
    // the extension brings one, so an empty extension on "a.txt" gives "a.".
    const std::wstring sExt(pszExtension ? pszExtension : L"");
    const std::wstring s(cl.pszGet());
    const size_t nPoint = __nPointExtension(s);
    std::wstring sNouveau;
    if (nPoint != std::wstring::npos) {
        sNouveau = s.substr(0, nPoint);
        if (sExt.empty() || sExt[0] != L'.') sNouveau.push_back(L'.');
    } else {
        sNouveau = s;
        if (sExt.empty() || sExt[0] != L'.') sNouveau.push_back(L'.');
    }
    sNouveau.append(sExt);
    cl.nAffecteConversion(sNouveau.c_str(), static_cast<int>(sNouveau.size()));
}

void CDiskFile::DelExtension(wchar_t* psz) {
    if (psz == nullptr) return;
    pszBackSlash2Slash(psz);
    const size_t n = wcslen(psz);
    if (n > 0 && psz[n - 1] == L'.') {
        psz[n - 1] = 0;
        return;
    }
    // Only the last extension goes: "a.tar.gz" becomes "a.tar", and dots in directory names are
    // left alone.
    const size_t nPoint = __nPointExtension(std::wstring(psz));
    if (nPoint != std::wstring::npos) psz[nPoint] = 0;
}

void CDiskFile::DelExtension(CXYString<wchar_t>& cl) {
    const std::wstring s(cl.pszGet());
    const size_t nSlash = s.rfind(L'/');
    const size_t nPoint = s.rfind(L'.');
    if (nPoint == std::wstring::npos || (nSlash != std::wstring::npos && nPoint < nSlash)) return;
    cl.Tronque(static_cast<int>(nPoint));
}

void CDiskFile::MakePath(wchar_t* pszOut, const wchar_t* pszDirectory, const wchar_t* pszName,
                         const wchar_t* pszExtension) {
    if (pszOut == nullptr) return;
    // The parts are copied before the output is written, so they may lie in the output buffer.
    const std::wstring sRep = __sConverti(pszDirectory), sNom = __sConverti(pszName),
                       sExt = __sConverti(pszExtension);
    std::wstring s = sRep;
    if (!s.empty() && s.back() != L'/') s.push_back(L'/');
    // Without a name the extension is ignored and the result is just the directory with its slash.
    if (!sNom.empty()) {
        s.append(sNom);
        if (!sExt.empty()) {
            if (sExt[0] != L'.') s.push_back(L'.');
            s.append(sExt);
        }
    }
    // No size is passed: the caller must provide room for both separators, all the parts and the
    // terminator.
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
}

void CDiskFile::SimplifyPath(wchar_t* psz) {
    if (psz == nullptr) return;
    std::wstring s(psz);
    // The search resumes at the same place because a removal can bring the next "/./" there:
    // "/a/././b" becomes "/a/./b", then "/a/b".
    for (size_t n = s.find(L"/./"); n != std::wstring::npos; n = s.find(L"/./", n)) s.erase(n, 2);
    size_t nDepart = 0;
    for (size_t n = s.find(L"/../", nDepart); n != std::wstring::npos; n = s.find(L"/../", nDepart)) {
        const size_t nAvant = n == 0 ? std::wstring::npos : s.rfind(L'/', n - 1);
        const size_t nSegment = nAvant == std::wstring::npos ? 0 : nAvant + 1;
        const std::wstring sSegment = s.substr(nSegment, n - nSegment);
        // A ".." with no slash before its segment, or one that follows another "..", is kept, so
        // "../../a" stays as it is. The search moves on by one, or it would find the same place
        // forever.
        if (nAvant == std::wstring::npos || sSegment == L"..") {
            nDepart = n + 1;
            continue;
        }
        // "/a/b/../c" has its match at 4 and the slash before at 2, so five characters go and
        // "/a/c" remains.
        s.erase(nAvant, n + 3 - nAvant);
        nDepart = 0;
    }
    // The text can only have become shorter, so it fits where it came from.
    wmemcpy(psz, s.c_str(), s.size() + 1);
}

// --- Absolute names ----------------------------------------------------------------------------

#ifdef _WIN32
unsigned CDiskFile::GetFullPathName(const wchar_t* pszName, unsigned nRoom, wchar_t* pszOut, wchar_t**) {
    return ::GetFullPathNameW(pszName, nRoom, pszOut, nullptr);
}
#else
unsigned CDiskFile::GetFullPathName(const wchar_t* pszName, unsigned nRoom, wchar_t* pszOut, wchar_t**) {
    const std::wstring sNom = __sConverti(pszName);
    if (sNom.empty()) return 0;
    std::wstring s;
    // Room to ask for when the output is null or too small. On success the answer is the length
    // without terminator, and 0 means failure, so callers compare the answer with their room to
    // tell the cases apart.
    size_t nBesoin = 0;
    if (sNom[0] == L'~') {
        std::wstring sHome;
        if (!__bHome(sHome)) return 0;
        // Only the '~' is replaced; the rest follows the home directory directly, so "~/x" keeps
        // its own slash.
        s = sHome + sNom.substr(1);
        nBesoin = sHome.size() + sNom.size() + 3;
    } else if (sNom[0] == L'/') {
        s = sNom;
        nBesoin = sNom.size() + 1;
    } else {
        std::wstring sRep;
        // With ERANGE the answer is twice the room, which the caller takes as a request for a
        // larger buffer; other errors give 0.
        if (!__bRepertoireCourant(sRep)) return errno == ERANGE ? 2 * nRoom : 0;
        s = sRep + L"/" + sNom;
        nBesoin = sRep.size() + sNom.size() + 2;
    }
    // Tested on the text before it is normalised, so a name that would fit only after its "/../"
    // parts are gone still asks for more room.
    if (pszOut == nullptr || s.size() + 1 > nRoom) return static_cast<unsigned>(nBesoin);
    __Normalise(s);
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return static_cast<unsigned>(s.size());
}
#endif

bool CDiskFile::bGetFullPath(wchar_t* pszOut, unsigned long nRoom, const wchar_t* pszName, unsigned* pnLength,
                             CXError* pclError) {
    const unsigned n = GetFullPathName(pszName, static_cast<unsigned>(nRoom), pszOut, nullptr);
    // An answer of nRoom or more is a needed size and not a length.
    const bool bOk = n != 0 && n < nRoom;
    // On success the terminator is counted, so "/a" gives 3; otherwise the raw answer is passed
    // on, which may be the room needed.
    if (pnLength) *pnLength = bOk ? n + 1 : n;
    // Only a failure is put in the error object; a buffer that is too small gives false without
    // these details.
    if (n == 0 && _bOnError(0, pclError)) {
        pclError->AddUserMessage(&gstMyModuleInfo39, 28131, pszName ? pszName : L"");
        pclError->AddInfo(CXError::EIT_SRCFILE, pszName ? pszName : L"");
    }
    return bOk;
}

bool CDiskFile::bGetUNCName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName, CXError*) {
    return GetFullPathName(pszName, nRoom, pszOut, nullptr) != 0;
}

bool CDiskFile::bStandardizeExistingFileName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName) {
    return GetFullPathName(pszName, nRoom, pszOut, nullptr) != 0;
}

bool CDiskFile::bGetLongPathName(wchar_t* pszOut, unsigned nRoom, const wchar_t* pszName) {
    if (pszOut == nullptr || nRoom == 0) return false;
    // No lookup on disk: the name is taken as it stands, and null as an empty one.
    STR_nCopy(pszOut, nRoom, pszName ? pszName : L"", -1);
    return true;
}

void CDiskFile::PrefixeCurrentDirectory(wchar_t* psz) {
    if (psz == nullptr) return;
    // The text shifts by two with its terminator, over itself, hence wmemmove; the buffer needs
    // two spare places. "a" becomes "./a".
    wmemmove(psz + 2, psz, wcslen(psz) + 1);
    psz[0] = L'.';
    psz[1] = L'/';
}

// --- Tests on names ----------------------------------------------------------------------------

bool CDiskFile::bIsRelativePath(const wchar_t* psz) {
    // Only a leading '.' counts: "./a" and ".profile" answer true, "a/b" answers false.
    return psz != nullptr && psz[0] == L'.';
}

bool CDiskFile::bIsRelativeFileName(const wchar_t* psz) {
    // Wider than bIsRelativePath: "a/b" and the empty text answer true here.
    return psz != nullptr && psz[0] != L'/';
}

bool CDiskFile::bIsRelativeFileName_WIN32(const wchar_t* psz) {
    if (psz == nullptr || psz[0] == 0) return true;
    if (psz[0] == L'\\') return false;
    if (((psz[0] >= L'A' && psz[0] <= L'Z') || (psz[0] >= L'a' && psz[0] <= L'z')) && psz[1] == L':')
        return false;
    // A name ending in ':' is not relative either. The text is not empty at this point, so the
    // index is valid.
    return psz[wcslen(psz) - 1] != L':';
}

bool CDiskFile::bUNCName(const wchar_t* psz) {
    // There must be a further '\' after the two leading ones: "\\srv\x" passes, "\\srv" does not.
    // Slashes are not recognised, so the test must come before any conversion to '/'.
    return psz != nullptr && psz[0] == L'\\' && psz[1] == L'\\' && wcschr(psz + 2, L'\\') != nullptr;
}

bool CDiskFile::bUNCNameA(const char* psz) {
    return psz != nullptr && psz[0] == '\\' && psz[1] == '\\' && strchr(psz + 2, '\\') != nullptr;
}

bool CDiskFile::bIsAVirtualDirectory(const wchar_t* psz) {
    // Exact texts only: "./" is not one of them.
    return psz != nullptr && (wcscmp(psz, L".") == 0 || wcscmp(psz, L"..") == 0);
}

// Matches without recursion: on a mismatch it goes back to the last '*' and lets it take one more
// character. The comparison respects case, and null on either side answers false.
bool CDiskFile::_bFiltreFileName(const wchar_t* pszName, const wchar_t* pszPattern) {
    if (pszName == nullptr || pszPattern == nullptr) return false;
    const wchar_t* pszEtoile = nullptr;   // just after the last '*' met
    const wchar_t* pszReprise = nullptr;  // where the name resumes after it
    const wchar_t* n = pszName;
    const wchar_t* p = pszPattern;
    while (*n) {
        // Tested before the literal comparison, so a '*' in the name is not matched against the
        // pattern's '*' as a plain character.
        if (*p == L'*') {
            while (*p == L'*') p++;
            // A final '*' takes all that remains, so the rest of the name need not be read.
            if (*p == 0) return true;
            pszEtoile = p;
            pszReprise = n;
        } else if (*p == L'?' || *p == *n) {
            p++;
            n++;
        } else if (pszEtoile != nullptr) {
            // "abab" with "*ab": the first "ab" matches but the name goes on, so the resume point
            // moves to 1, then 2, where the last "ab" matches. Only the last '*' has to be
            // retried.
            p = pszEtoile;
            n = ++pszReprise;
        } else {
            return false;
        }
    }
    while (*p == L'*') p++;
    // The name is used up, so only '*' may remain in the pattern: "ab" matches "ab*" but not
    // "ab?".
    return *p == 0;
}

namespace {

bool __bStandardise(wchar_t (&sz)[knMaxChemin + 1], const wchar_t* psz) {
    // Checked before the copy, which knows nothing of the array's size. A name of 260 characters
    // just fits with its terminator.
    if (psz == nullptr || wcslen(psz) > knMaxChemin) return false;
    CDiskFile::StandardizeFileName(sz, psz);
    return true;
}

void __RetireUnSlash(wchar_t* psz) {
    const size_t n = wcslen(psz);
    if (n > 0 && psz[n - 1] == L'/') psz[n - 1] = 0;
}

}  // namespace

bool CDiskFile::bSameFileName(const wchar_t* pszA, const wchar_t* pszB) {
    wchar_t szA[knMaxChemin + 1], szB[knMaxChemin + 1];
    // Null or overlong names compare as different, even with themselves. The texts alone are
    // compared, with case, and the disk is not consulted.
    if (!__bStandardise(szA, pszA) || !__bStandardise(szB, pszB)) return false;
    return wcscmp(szA, szB) == 0;
}

bool CDiskFile::bSameDirectoryName(const wchar_t* pszA, const wchar_t* pszB) {
    wchar_t szA[knMaxChemin + 1], szB[knMaxChemin + 1];
    if (!__bStandardise(szA, pszA) || !__bStandardise(szB, pszB)) return false;
    // One final slash is ignored on each side, so "/a/" and "/a" are the same directory.
    __RetireUnSlash(szA);
    __RetireUnSlash(szB);
    return wcscmp(szA, szB) == 0;
}

bool CDiskFile::bSameDirectoryNameEx(const wchar_t* pszA, int bAbsoluteA, const wchar_t* pszB,
                                     int bAbsoluteB) {
    wchar_t szA[knMaxChemin + 1], szB[knMaxChemin + 1];
    auto bPrepare = [](wchar_t(&sz)[knMaxChemin + 1], const wchar_t* psz, int bAbsolu) {
        // Each name has its own flag, so a relative name can be compared with one that is already
        // absolute.
        if (!bAbsolu) return __bStandardise(sz, psz);
        const unsigned n = GetFullPathName(psz, knMaxChemin + 1, sz, nullptr);
        // An answer above 260 is the room needed, and the buffer was not filled.
        return n != 0 && n <= knMaxChemin;
    };
    if (!bPrepare(szA, pszA, bAbsoluteA) || !bPrepare(szB, pszB, bAbsoluteB)) return false;
    __RetireUnSlash(szA);
    __RetireUnSlash(szB);
    return wcscmp(szA, szB) == 0;
}

// --- Relative and absolute forms ---------------------------------------------------------------

bool CDiskFile::bPathRelativePathTo(wchar_t* pszOut, const wchar_t* pszPath, const wchar_t* pszBase,
                                    int bStopAtRoot) {
    if (pszOut == nullptr || pszBase == nullptr) return false;
    // Both texts are copied, so the output may be one of the inputs. It must have 261 places,
    // since no size is passed.
    std::wstring sChemin = __sConverti(pszPath);
    std::wstring sBase = __sConverti(pszBase);
    if (sBase.empty()) return __bCopie(pszOut, knMaxChemin + 1, sChemin);
    if (sChemin.size() > knMaxChemin || sBase.size() > knMaxChemin) return false;
    while (!sChemin.empty() && sChemin.back() == L' ') sChemin.pop_back();
    while (!sBase.empty() && sBase.back() == L' ') sBase.pop_back();
    // The final slash makes the comparison stop at whole segments: "/ab" is not taken as lying
    // under "/a".
    if (!sBase.empty() && sBase.back() != L'/') sBase.push_back(L'/');
    // Each turn without a match takes one segment off the base, and the number of turns gives the
    // number of "../". For "/x/y" against "/a/b" the base becomes "/a/", then "/", which matches
    // after two removals: "../../x/y".
    for (size_t nRemontees = 0;; nRemontees++) {
        if (sChemin.compare(0, sBase.size(), sBase) == 0) {
            std::wstring s;
            if (nRemontees == 0) {
                // A name under the base itself gets "./", the form that bRelativeToFullPath
                // recognises in both its modes.
                s = L"./";
            } else {
                for (size_t i = 0; i < nRemontees; i++) s += L"../";
            }
            s.append(sChemin.substr(sBase.size()));
            return s.size() <= knMaxChemin && __bCopie(pszOut, knMaxChemin + 1, s);
        }
        __RetireSegment(sBase);
        if (sBase.empty()) {
            // With nothing in common the caller chooses between a failure and a climb: "b" against
            // "a" gives "../b" when this flag is 0.
            if (bStopAtRoot) return false;
            std::wstring s;
            for (size_t i = 0; i <= nRemontees; i++) s += L"../";
            s.append(sChemin);
            return s.size() <= knMaxChemin && __bCopie(pszOut, knMaxChemin + 1, s);
        }
    }
}

bool CDiskFile::bRelativeToFullPath(wchar_t* pszOut, const wchar_t* pszPath, const wchar_t* pszBase,
                                    int nMode) {
    if (pszOut == nullptr) return false;
    const std::wstring sChemin = __sConverti(pszPath);
    std::wstring sBase = __sConverti(pszBase);
    // The base is given back as it stands, with or without its final slash.
    if (sChemin == L".") return __bCopie(pszOut, knMaxChemin + 1, sBase);
    // Mode 0 treats as relative only names starting with '.', while mode 1 does so for names that
    // do not start with '/'. Thus "a/b" is copied unchanged in mode 0 and joined to the base in
    // mode 1.
    if ((nMode == 0 && (sChemin.empty() || sChemin[0] != L'.')) ||
        (nMode == 1 && !sChemin.empty() && sChemin[0] == L'/'))
        return __bCopie(pszOut, knMaxChemin + 1, sChemin);
    if (sChemin.compare(0, 2, L"./") == 0) {
        while (!sBase.empty() && sBase.back() == L'/') sBase.pop_back();
        // Only the '.' is dropped; its slash joins the two parts, so "/d/" and "./a" give "/d/a".
        const std::wstring s = sBase + sChemin.substr(1);
        return s.size() <= knMaxChemin && __bCopie(pszOut, knMaxChemin + 1, s);
    }
    if (sBase.size() > knMaxChemin) return false;
    size_t nPos = 0;
    // Each leading "../" takes a segment off the base: "/a/b" with "../../x" goes to "/a/", then
    // "/", and the result is "/x". A "../" further inside the name is left as it is.
    while (sChemin.compare(nPos, 3, L"../") == 0) {
        __RetireSegment(sBase);
        nPos += 3;
    }
    // An emptied base gets no slash, which would make the result absolute: "a" with "../x" gives
    // "x".
    if (!sBase.empty() && sBase.back() != L'/') sBase.push_back(L'/');
    const std::wstring s = sBase + sChemin.substr(nPos);
    return s.size() <= knMaxChemin && __bCopie(pszOut, knMaxChemin + 1, s);
}

template <>
bool CDiskFile::s_bRelativiseFichier<CTString>(CTString* pclName, const wchar_t* pszBase) {
    if (pclName == nullptr) return false;
    pclName->SansEspace();
    // This size is the one bPathRelativePathTo assumes for its output.
    wchar_t sz[knMaxChemin + 1];
    // The last argument refuses a name that shares nothing with the base. The name then keeps its
    // text, apart from what SansEspace has already changed.
    if (!bPathRelativePathTo(sz, pclName->pszGet(), pszBase, 1)) return false;
    pclName->Set(sz[0] ? sz : nullptr);
    return true;
}

template <>
bool CDiskFile::s_bRelativiseFichier<CXYString<wchar_t>>(CXYString<wchar_t>* pclName,
                                                         const wchar_t* pszBase) {
    if (pclName == nullptr) return false;
    // Done before the conversion, so this trimming stays even when the answer is false.
    if (!pclName->bEstVide()) pclName->RTrim(L' ');
    wchar_t sz[knMaxChemin + 1];
    if (!bPathRelativePathTo(sz, pclName->pszGet(), pszBase, 1)) return false;
    if (sz[0])
        pclName->nAffecteConversion(sz, -1);
    else
        pclName->Vide();
    return true;
}

template <>
bool CDiskFile::s_DerelativiseFichier<CTString>(CTString* pclName, const wchar_t* pszBase) {
    if (pclName == nullptr) return false;
    pclName->SansEspace();
    wchar_t sz[knMaxChemin + 1];
    // Mode 0: a name that does not start with '.' comes back with only its separators converted.
    if (!bRelativeToFullPath(sz, pclName->pszGet(), pszBase, 0)) return false;
    pclName->Set(sz[0] ? sz : nullptr);
    return true;
}

template <>
bool CDiskFile::s_DerelativiseFichier<CXYString<wchar_t>>(CXYString<wchar_t>* pclName,
                                                          const wchar_t* pszBase) {
    if (pclName == nullptr) return false;
    if (!pclName->bEstVide()) pclName->RTrim(L' ');
    wchar_t sz[knMaxChemin + 1];
    if (!bRelativeToFullPath(sz, pclName->pszGet(), pszBase, 0)) return false;
    // An empty name stays empty in mode 0, and is stored by emptying the string.
    if (sz[0])
        pclName->nAffecteConversion(sz, -1);
    else
        pclName->Vide();
    return true;
}

bool CDiskFile::bValidName(const wchar_t* psz) {
    // For a single name, so separators and ':' are refused; an empty text passes.
    return psz != nullptr && wcspbrk(psz, L"\\/:*?\"<>|") == nullptr;
}

bool CDiskFile::bValidFullName(const wchar_t* psz) {
    // For a whole path: separators and the drive's ':' are allowed, wildcards are not, and an
    // empty text passes.
    return psz != nullptr && wcspbrk(psz, L"*?\"<>|") == nullptr;
}
