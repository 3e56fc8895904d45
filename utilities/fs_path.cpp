/*
 * Builds, cuts and joins path texts held by value. The editing methods copy the current text into
 * a std::wstring, change that copy and hand it to _Set, which picks the inline array or the long
 * string by length. A buffer in the long string is what marks the path as long, so filling one
 * storage goes with emptying the other. The extracting, splitting and changing methods share two
 * index helpers that locate the file part and the extension. Code that writes in place calls
 * __PrepareModification for the buffer, then __SetSize if the final length differs.
 */
#include "utilities/fs_path.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "toolkit/xy_string_conversion.h"
#include "utilities/disk_file.h"

namespace {

bool __bSeparateur(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// Index just after the directory part (a drive "X:" counts as directory).
size_t __nFinRepertoire(const std::wstring& s) {
    // The scan below stops after the drive, so "C:a.txt" gives 2, while "C:/d/a.txt" gives 5, just
    // past the last separator.
    size_t nDebut = (s.size() >= 2 && s[1] == L':') ? 2 : 0;
    for (size_t i = s.size(); i > nDebut; i--)
        if (__bSeparateur(s[i - 1])) return i;
    return nDebut;
}

// Index of the extension's dot in the file part, or the length when there is none.
size_t __nDebutExtension(const std::wstring& s) {
    const size_t nFichier = __nFinRepertoire(s);
    const size_t nPoint = s.rfind(L'.');
    // A dot in a directory name is not an extension: "a.b/c" has its last dot at 1 but its file
    // part at 4, so the answer is the length, 5. A name such as ".profile" is all extension.
    return (nPoint != std::wstring::npos && nPoint >= nFichier) ? nPoint : s.size();
}

}  // namespace

CFSPath::CFSPath(const CFSPath& cl) {
    m_szInterne[0] = 0;
    Assign(cl);
}

CFSPath::CFSPath(const wchar_t* pszText) {
    // Assign measures the current text before storing the new one, so the inline array must
    // already be terminated.
    m_szInterne[0] = 0;
    Assign(pszText);
}

CFSPath::CFSPath(const wchar_t* pszDirectory, const wchar_t* pszName) {
    m_szInterne[0] = 0;
    Assign(pszDirectory);
    // A null name leaves the directory alone, and an empty directory gets no separator in front of
    // the name.
    AppendWithDirectorySeparator(pszName);
}

int CFSPath::nGetLength() const {
    // The inline length is counted again at each call, so text written in place counts up to its
    // first zero.
    return m_clLong.ptGetBuffer() ? m_clLong.nGetLongueur() : static_cast<int>(wcslen(m_szInterne));
}

bool CFSPath::_bIsOwnText(const wchar_t* psz) const {
    const wchar_t* pszDebut = pszGet();
    // The end is included: a pointer to the terminator still belongs to this path.
    const wchar_t* pszFin = pszDebut + nGetLength();
    return psz != nullptr && psz >= pszDebut && psz <= pszFin;
}

void CFSPath::_Set(const wchar_t* pszText, int n) {
    if (pszText == nullptr || n <= 0) {
        Clear();
        return;
    }
    // 260 characters still fit inline, since the array has 262 places; 261 go to the long string.
    if (n > LONGUEUR_INTERNE) {
        // Emptied first, so that a failed allocation leaves an empty path and not the former short
        // text.
        m_szInterne[0] = 0;
        // Reused in place when exclusive and large enough; a failing allocation leaves it empty.
        if (m_clLong.nAffecteConversion(pszText, n) != XYSTR_OK) m_clLong.Vide();
        return;
    }
    wmemcpy(m_szInterne, pszText, static_cast<size_t>(n));
    m_szInterne[n] = 0;
    m_clLong.Vide();
}

void CFSPath::Assign(const CFSPath& cl) {
    if (&cl == this) return;
    // Both storages are copied, so the copy is short or long exactly as its source is.
    wmemcpy(m_szInterne, cl.m_szInterne, LONGUEUR_INTERNE + 2);
    m_clLong = cl.m_clLong;
}

void CFSPath::Assign(const CXYString<wchar_t>& cl) {
    if (cl.ptGetBuffer() == nullptr) {
        Clear();
        return;
    }
    // Copied first because the argument may share its buffer with this path's long string.
    const std::wstring s(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur()));
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::Assign(const wchar_t* pszText, int nLength) {
    // Assigning the path's own start with no length changes nothing.
    if (_bIsOwnText(pszText) && pszText == pszGet()) {
        if (nLength >= 0) Truncate(nLength);
        return;
    }
    if (pszText == nullptr || pszText[0] == 0 || nLength == 0) {
        Clear();
        return;
    }
    // An explicit length is taken without looking for a terminator, so the caller must have that
    // many characters readable.
    const size_t n = nLength < 0 ? wcslen(pszText) : static_cast<size_t>(nLength);
    // A text over the limit empties the path, whereas Append keeps the old text in that case.
    if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) {
        Clear();
        return;
    }
    // A text from inside this path is copied first: storing it may move or free it.
    const std::wstring s(pszText, n);
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::Clear() {
    m_szInterne[0] = 0;
    m_clLong.Vide();
}

CXYString<char> CFSPath::GetStringUTF8() const {
    return PCWSTR_To_UTF8(pszGet());
}

const wchar_t* CFSPath::pszGetFileAndExtension() const {
    // The answer points into this path's own text, so it must not be kept across a change of the
    // path.
    return CDiskFile::pszGetPtrToFileName(pszGet());
}

const wchar_t* CFSPath::pszGetExtension() const {
    // Points at the dot itself, or at the terminator when there is no extension; it lives no
    // longer than the current text.
    return CDiskFile::pszGetPtrToExtension(pszGet());
}

void CFSPath::ConvertToUnix() {
    std::wstring s(pszGet());
    for (auto& c : s)
        if (c == L'\\') c = L'/';
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::ConvertToWindows() {
    std::wstring s(pszGet());
    for (auto& c : s)
        if (c == L'/') c = L'\\';
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::WithDirectorySeparator() {
    const int n = nGetLength();
    // An empty path stays empty; adding a separator would turn it into the root.
    if (n == 0 || __bSeparateur(pszGet()[n - 1])) return;
    Append(L"/", 1);
}

void CFSPath::WithoutDirectorySeparator() {
    const int n = nGetLength();
    // Only one separator goes: "a//" becomes "a/", and "/" becomes empty.
    if (n > 0 && __bSeparateur(pszGet()[n - 1])) Truncate(n - 1);
}

void CFSPath::ExtractDirectory(const wchar_t* pszText) {
    const std::wstring s(pszText ? pszText : L"");
    const size_t n = __nFinRepertoire(s);
    // The final separator stays with the directory: "/a/b.txt" gives "/a/". With no directory part
    // n is 0 and _Set clears the path.
    _Set(s.data(), static_cast<int>(n));
}

void CFSPath::ExtractFile(const wchar_t* pszText) {
    const std::wstring s(pszText ? pszText : L"");
    const size_t nDebut = __nFinRepertoire(s);
    const size_t nFin = __nDebutExtension(s);
    // The end is never before the start, because a dot counts only from the file part on.
    // "/a/b.txt" has start 3 and end 4, which gives "b".
    _Set(s.data() + nDebut, static_cast<int>(nFin - nDebut));
}

void CFSPath::ExtractExtension(const wchar_t* pszText) {
    const std::wstring s(pszText ? pszText : L"");
    const size_t nDebut = __nDebutExtension(s);
    // The dot is kept, so "b.txt" gives ".txt"; without an extension the count is 0 and the path
    // is cleared.
    _Set(s.data() + nDebut, static_cast<int>(s.size() - nDebut));
}

void CFSPath::ExtractFileAndExtension(const wchar_t* pszText) {
    const std::wstring s(pszText ? pszText : L"");
    const size_t nDebut = __nFinRepertoire(s);
    _Set(s.data() + nDebut, static_cast<int>(s.size() - nDebut));
}

void CFSPath::ExtractDirectory() {
    ExtractDirectory(std::wstring(pszGet()).c_str());
}

void CFSPath::ExtractFile() {
    ExtractFile(std::wstring(pszGet()).c_str());
}

void CFSPath::ExtractExtension() {
    ExtractExtension(std::wstring(pszGet()).c_str());
}

void CFSPath::ExtractFileAndExtension() {
    ExtractFileAndExtension(std::wstring(pszGet()).c_str());
}

void CFSPath::SplitPath(const wchar_t* pszText, CFSPath* pclDirectory, CFSPath* pclName,
                        CFSPath* pclExtension) {
    // Copied before any output is written, because the text may belong to one of the outputs.
    // "/tmp/a.txt" splits into "/tmp/", "a" and ".txt", which joined again give the input.
    const std::wstring s(pszText ? pszText : L"");
    if (pclDirectory) pclDirectory->ExtractDirectory(s.c_str());
    if (pclName) pclName->ExtractFile(s.c_str());
    if (pclExtension) pclExtension->ExtractExtension(s.c_str());
}

void CFSPath::SplitPath(const wchar_t* pszText, CFSPath* pclDirectory, CFSPath* pclNameWithExtension) {
    const std::wstring s(pszText ? pszText : L"");
    if (pclDirectory) pclDirectory->ExtractDirectory(s.c_str());
    if (pclNameWithExtension) pclNameWithExtension->ExtractFileAndExtension(s.c_str());
}

void CFSPath::Split(CFSPath* pclDirectory, CFSPath* pclName, CFSPath* pclExtension) const {
    // The temporary copy lives until the call returns, so one of the outputs may be this very
    // path.
    SplitPath(std::wstring(pszGet()).c_str(), pclDirectory, pclName, pclExtension);
}

void CFSPath::Split(CFSPath* pclDirectory, CFSPath* pclNameWithExtension) const {
    SplitPath(std::wstring(pszGet()).c_str(), pclDirectory, pclNameWithExtension);
}

void CFSPath::Truncate(int n) {
    if (n < 0) n = 0;
    // Only shortens: a path of 5 characters is unchanged by Truncate(8).
    if (nGetLength() <= n) return;
    const std::wstring s(pszGet(), static_cast<size_t>(n));
    _Set(s.data(), n);
}

bool CFSPath::ParentDirectory() {
    // Without this, "/a/b/" would yield itself as its parent, since its file part is empty. Now
    // "/a/b/" gives "/a/", then "/", and the next call gives false with an empty path.
    WithoutDirectorySeparator();
    const std::wstring s(pszGet());
    if (s.empty()) return false;
    // A bare drive has no parent: "C:/" has just become "C:", so the path is cleared.
    if (s.size() == 2 && s[1] == L':') {
        Clear();
        return false;
    }
    const size_t n = __nFinRepertoire(s);
    // Only the leading "\\" is left in front of the last name, as for "\\srv": there is nothing
    // above it.
    if (n == 2 && s[0] == L'\\' && s[1] == L'\\') {
        Clear();
        return false;
    }
    // For a lone name such as "a" n is 0: the path ends up empty, yet the answer is true.
    _Set(s.data(), static_cast<int>(n));
    return true;
}

void CFSPath::Append(const wchar_t* pszText, int nLength) {
    if (pszText == nullptr || nLength == 0) return;
    const size_t n = nLength < 0 ? wcslen(pszText) : static_cast<size_t>(nLength);
    if (n == 0) return;
    std::wstring s(pszGet());
    // The text may lie in this very path: it is appended from a copy.
    s.append(std::wstring(pszText, n));
    // Too long a result is dropped and the path keeps its former text.
    if (s.size() > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return;
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::AppendWithDirectorySeparator(const wchar_t* pszText, int nLength) {
    if (pszText == nullptr || nLength == 0) return;
    const size_t n = nLength < 0 ? wcslen(pszText) : static_cast<size_t>(nLength);
    const std::wstring sTexte(pszText, n);
    std::wstring s(pszGet());
    // A '/' is added only when neither side has a separator: "a" and "b" give "a/b", "a" and "/b"
    // give "a/b". An empty text with the default length still adds it, whereas an explicit length
    // of 0 has returned above.
    if (!s.empty() && !__bSeparateur(s.back()) && !(n > 0 && __bSeparateur(sTexte[0]))) s.push_back(L'/');
    s.append(sTexte);
    if (s.size() > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return;
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::MakePath(const wchar_t* pszDirectory, const wchar_t* pszName, const wchar_t* pszExtension) {
    // All three parts are copied before anything is stored, so they may point into this path.
    const std::wstring sRep(pszDirectory ? pszDirectory : L""), sNom(pszName ? pszName : L""),
        sExt(pszExtension ? pszExtension : L"");
    std::wstring s;
    if (!sRep.empty()) {
        s = sRep;
        if (!__bSeparateur(s.back())) s.push_back(L'/');
    }
    // One leading separator of the name is dropped after a directory: "/a", "/b" and "txt" give
    // "/a/b.txt".
    if (!sNom.empty()) s.append(!sRep.empty() && __bSeparateur(sNom[0]) ? sNom.substr(1) : sNom);
    // The extension is added even without a name, which CDiskFile::MakePath does not do.
    if (!sExt.empty()) {
        if (sExt[0] != L'.') s.push_back(L'.');
        s.append(sExt);
    }
    if (s.size() > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) {
        Clear();
        return;
    }
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::ChangeExtension(const wchar_t* pszExtension) {
    std::wstring s(pszGet());
    s.erase(__nDebutExtension(s));
    // Appended as given, so the caller supplies the dot: on "a.txt", ".bak" gives "a.bak" but
    // "bak" gives "abak". Null just removes the extension.
    s.append(pszExtension ? pszExtension : L"");
    _Set(s.data(), static_cast<int>(s.size()));
}

void CFSPath::ChangeFileAndExtension(const wchar_t* pszName) {
    std::wstring s(pszGet());
    s.erase(__nFinRepertoire(s));
    // No separator is needed here, because the directory part that remains keeps its own.
    s.append(pszName ? pszName : L"");
    _Set(s.data(), static_cast<int>(s.size()));
}

#ifdef _WIN32
bool CFSPath::bGetModule() {
    Clear();
    wchar_t szChemin[32768];
    const DWORD n = GetModuleFileNameW(nullptr, szChemin, 32768);
    // An answer equal to the buffer size means that the name was cut short.
    if (n == 0 || n >= 32768) return false;
    Assign(szChemin);
    return !bIsEmpty();
}
#else
bool CFSPath::bGetModule() {
    Clear();
    // With a null second argument realpath allocates the result, which must be released with free.
    char* pszChemin = realpath("/proc/self/exe", nullptr);
    if (pszChemin == nullptr) return false;
    const CXYString<wchar_t> cl = UTF8_To_CWString(pszChemin);
    free(pszChemin);
    if (cl.bEstVide()) return false;
    Assign(cl);
    return !bIsEmpty();
}
#endif

int CFSPath::AssignAbsolutePath(const wchar_t* pszName) {
    if (pszName != nullptr && pszName == pszGet()) {
        // ConvertToAbsolute calls back with a copy, whose address differs, so this branch is not
        // taken twice.
        ConvertToAbsolute();
        return nGetLength();
    }
    std::wstring s(LONGUEUR_INTERNE, L'\0');
    unsigned nReponse = CDiskFile::GetFullPathName(pszName, LONGUEUR_INTERNE, s.data(), nullptr);
    // Success answers the length, at most 259 here; a larger value is the room needed. An absolute
    // name of 300 characters answers 301, and the second call gets 302 places.
    if (nReponse > LONGUEUR_INTERNE - 1) {
        s.assign(nReponse + 1, L'\0');
        nReponse = CDiskFile::GetFullPathName(pszName, nReponse + 1, s.data(), nullptr);
        // If the second answer still does not fit, it counts as a failure: the path is cleared and
        // 0 returned.
        if (nReponse > s.size() - 1) nReponse = 0;
    }
    _Set(s.data(), static_cast<int>(nReponse));
    return static_cast<int>(nReponse);
}

void CFSPath::ConvertToAbsolute() {
    const std::wstring s(pszGet());
    AssignAbsolutePath(s.c_str());
}

wchar_t* CFSPath::__PrepareModification(int n) {
    if (n < 0) return nullptr;
    if (n > LONGUEUR_INTERNE) {
        // The short text moves to the long string first, so the writer finds the old characters at
        // the start of its buffer.
        if (m_clLong.ptGetBuffer() == nullptr && m_szInterne[0] != 0) {
            if (m_clLong.nAffecteConversion(m_szInterne, -1) != XYSTR_OK) return nullptr;
        }
        if (m_clLong.__nPrepareModification(n, 0) != XYSTR_OK) return nullptr;
        m_szInterne[0] = 0;
        wchar_t* p = m_clLong.ptGetBuffer();
        __SetSize(n);
        return p;
    }
    if (m_clLong.ptGetBuffer() != nullptr) {
        // Going back inline keeps what fits in n: a path of 300 characters prepared for 100 keeps
        // its first 100.
        const std::wstring s(m_clLong.pszGet(), static_cast<size_t>(std::min(n, m_clLong.nGetLongueur())));
        wmemcpy(m_szInterne, s.data(), s.size());
        m_szInterne[s.size()] = 0;
        // Must come before __SetSize, which would otherwise size the long string and not the array
        // returned below.
        m_clLong.Vide();
    }
    __SetSize(n);
    return m_szInterne;
}

void CFSPath::__SetSize(int n) {
    if (n < 0) n = 0;
    if (m_clLong.ptGetBuffer() != nullptr) {
        // A length beyond the reserved room is ignored, so the room must be prepared first.
        if (n > m_clLong.nGetCapacite()) return;
        m_clLong.SetUtilLength(n);
        if (m_clLong.ptGetBuffer() != nullptr) m_clLong.ptGetBuffer()[n] = 0;
        return;
    }
    if (n > LONGUEUR_INTERNE) return;
    // With "abc" and n = 5, places 3, 4 and 5 become zero; nGetLength still answers 3 until the
    // writer fills them.
    const size_t nAvant = wcslen(m_szInterne);
    // Characters past the old text are zero until the writer fills them.
    for (size_t i = nAvant; i < static_cast<size_t>(n); i++) m_szInterne[i] = 0;
    m_szInterne[n] = 0;
}

bool CFSPath::__bNeedSeparator(const wchar_t* pszText, int nLength) {
    // "dir" with length 3 needs one; null or empty text does not.
    return pszText != nullptr && nLength >= 1 && !__bSeparateur(pszText[nLength - 1]);
}
