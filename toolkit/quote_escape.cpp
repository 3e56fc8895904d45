/*
 * Adds, removes and rewrites escape sequences, with one template per operation serving both char
 * and wchar_t. The copying functions send their output through CSortie, which either stores or
 * only counts; the allocating ones run the same scan twice, first to size the block and then to
 * fill it. The purge functions only shorten a text, so they work in place with a write index that
 * never passes the read index. Scans consume a recognised pair as a unit, so its second character
 * is not examined again as the start of another pair.
 */
#include "toolkit/quote_escape.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

template <class T>
size_t __nLongueur(const T* psz) {
    size_t n = 0;
    if (psz != nullptr)
        while (psz[n] != 0) ++n;
    return n;
}

// Output of the two writers is produced by one routine that either stores characters or only
// counts them, so that the answers of pszEscape and pszChangeEscape can be allocated at their exact
// size in one go.
template <class T>
class CSortie {
public:
    // A null destination selects counting, so Escape and ChangeEscape called with a null pszDest
    // just answer the length needed, without the terminator.
    explicit CSortie(T* pDest) : m_pDest(pDest) {}
    void Ecrit(T c) {
        if (m_pDest != nullptr) m_pDest[m_nLongueur] = c;
        ++m_nLongueur;
    }
    void Ecrit(const T* psz) {
        if (psz == nullptr) return;
        for (; *psz != 0; ++psz) Ecrit(*psz);
    }
    // Stores the terminator but leaves it out of the length; buffers therefore need one character
    // more than the answer.
    size_t Termine() {
        if (m_pDest != nullptr) m_pDest[m_nLongueur] = 0;
        return m_nLongueur;
    }

private:
    T* m_pDest;
    size_t m_nLongueur = 0;
};

struct STEscapeFlags {
    bool f1, f2, f3, f4, f5, f6, f7, f8;
};

// The order of the tests decides the result. A quote comes first, even if it is also the escape
// character; then come escaped wildcards, escape pairs, a lone escape and ordinary characters.
// Looking at p[1] stays within the text because *p is not the terminator.
template <class T>
size_t __nEscape(const T* pszSource, T* pszDest, const STEscapeFlags& st, T cQuoteEscape, T cEscape) {
    CSortie<T> clSortie(pszDest);
    if (pszSource == nullptr) return clSortie.Termine();
    const T* p = pszSource;
    while (*p != 0) {
        const T c = *p;
        if (c == T('\'')) {
            if (st.f1) clSortie.Ecrit(cQuoteEscape);
            clSortie.Ecrit(c);
            ++p;
        } else if (c == cEscape && (p[1] == T('%') || p[1] == T('_'))) {
            const bool bPourcent = p[1] == T('%');
            const bool bReecrit = bPourcent ? st.f6 : st.f7;
            const bool bProtege = bPourcent ? st.f4 : st.f5;
            // With a backslash as escape and f3, f4 and f6 on, "\%" comes out as three backslashes
            // and "%": one from f3, the original, and one from f4. With f6 off, f3 and f4 have no
            // effect here and the pair is copied.
            if (bReecrit && st.f3) clSortie.Ecrit(cEscape);
            clSortie.Ecrit(cEscape);
            if (bReecrit && bProtege) clSortie.Ecrit(cEscape);
            clSortie.Ecrit(p[1]);
            p += 2;
        } else if (c == cEscape && p[1] == cEscape) {
            // Without f8 a pair is copied even when f3 is on, since it already stands for one
            // literal escape character. Taking both at once also means that the "%" in "\\%" is
            // then seen as unescaped, and f4 applies to it.
            const int nFois = st.f3 && st.f8 ? 4 : 2;
            for (int i = 0; i < nFois; ++i) clSortie.Ecrit(cEscape);
            p += 2;
        } else if (c == cEscape) {
            clSortie.Ecrit(cEscape);
            if (st.f3) clSortie.Ecrit(cEscape);
            ++p;
        } else {
            // A backslash gets here only when it is not the escape character, so it is doubled
            // with itself, while the wildcards receive cEscape.
            if ((c == T('\\') && st.f2) || (c == T('%') && st.f4) || (c == T('_') && st.f5))
                clSortie.Ecrit(c == T('\\') ? c : cEscape);
            clSortie.Ecrit(c);
            ++p;
        }
    }
    return clSortie.Termine();
}

// Both passes must get identical arguments, or the second could write past the size computed by
// the first. A null source still yields an allocated empty text.
template <class T>
T* __pszEscape(const T* pszSource, const STEscapeFlags& st, T cQuoteEscape, T cEscape) {
    const size_t nLongueur = __nEscape<T>(pszSource, nullptr, st, cQuoteEscape, cEscape);
    auto* pszResultat = static_cast<T*>(std::malloc((nLongueur + 1) * sizeof(T)));
    if (pszResultat == nullptr) return nullptr;
    __nEscape(pszSource, pszResultat, st, cQuoteEscape, cEscape);
    return pszResultat;
}

// PurgeQuote's cursor walks from the end; whether a character goes depends only on the two
// characters under the cursor, which no earlier removal has touched, so the removals are found in
// one backward pass and applied in one forward pass.
template <class T>
void __PurgeQuote(T* pszTexte, T cQuote, bool bBackslashToo) {
    if (pszTexte == nullptr) return;
    const size_t nLongueur = __nLongueur(pszTexte);
    // No pair fits in fewer than two characters, and for an empty text nLongueur - 1 below would
    // wrap around.
    if (nLongueur < 2) return;
    // Removed characters are marked with a NUL, which cannot occur inside the text.
    bool bRetire = false;
    for (size_t i = nLongueur - 1; i >= 1;) {
        const T cAvant = pszTexte[i - 1];
        if (pszTexte[i] == cQuote && (cAvant == cQuote || (bBackslashToo && cAvant == T('\\')))) {
            pszTexte[i - 1] = 0;
            bRetire = true;
            // With the pair at indices 0 and 1 the start is reached; subtracting 2 from the
            // unsigned index would wrap around.
            if (i < 2) break;
            // Steps over both characters of the pair, so a kept quote is not matched twice: three
            // quotes become two, and four also become two.
            i -= 2;
        } else {
            --i;
        }
    }
    if (!bRetire) return;
    // Closes the gaps left by the marks. The length measured earlier bounds the loop, because the
    // marks would end a scan for the terminator too soon.
    size_t nEcrit = 0;
    for (size_t i = 0; i < nLongueur; ++i)
        if (pszTexte[i] != 0) pszTexte[nEcrit++] = pszTexte[i];
    pszTexte[nEcrit] = 0;
}

// With a backslash as escape, "\\%" becomes "\%": the first backslash goes, the second is kept as
// protected, and "%" is then an ordinary character. An escape before any other character, or at
// the end of the text, stays.
template <class T>
void __PurgeEscape(T* pszTexte, T cEscape) {
    if (pszTexte == nullptr) return;
    size_t nEcrit = 0;
    for (size_t i = 0; pszTexte[i] != 0; ++i) {
        const T cSuivant = pszTexte[i + 1];
        if (pszTexte[i] == cEscape && (cSuivant == cEscape || cSuivant == T('_') || cSuivant == T('%'))) {
            pszTexte[nEcrit++] = cSuivant;
            ++i;
        } else {
            pszTexte[nEcrit++] = pszTexte[i];
        }
    }
    pszTexte[nEcrit] = 0;
}

template <class T>
void __PurgeEscapeEscape(T* pszTexte, T cEscape) {
    if (pszTexte == nullptr) return;
    size_t nEcrit = 0;
    for (size_t i = 0; pszTexte[i] != 0; ++i) {
        pszTexte[nEcrit++] = pszTexte[i];
        // Skips the second of a pair after writing the first, so three escapes become two and four
        // become two. The write above cannot disturb this test: it lands before index i, or on i
        // with the same value.
        if (pszTexte[i] == cEscape && pszTexte[i + 1] == cEscape) ++i;
    }
    pszTexte[nEcrit] = 0;
}

// The replacement text comes first in each group, although it is written between its before and
// after texts. The callers fill this by position, so the member order must match theirs.
template <class T>
struct STChangeEscape {
    const T* pszPercent;
    const T* pszPercentBefore;
    const T* pszPercentAfter;
    const T* pszUnderscore;
    const T* pszUnderscoreBefore;
    const T* pszUnderscoreAfter;
};

// With a backslash as escape and "[", "%" and "]" as the before, replacement and after texts,
// "a\%b" becomes "a[%]b". Unescaped wildcards and an escape before any other character are copied
// unchanged.
template <class T>
size_t __nChangeEscape(const T* pszSource, T* pszDest, const STChangeEscape<T>& st, T cEscape) {
    CSortie<T> clSortie(pszDest);
    if (pszSource == nullptr) return clSortie.Termine();
    for (const T* p = pszSource; *p != 0;) {
        if (*p == cEscape && p[1] == T('%')) {
            clSortie.Ecrit(st.pszPercentBefore);
            clSortie.Ecrit(st.pszPercent);
            clSortie.Ecrit(st.pszPercentAfter);
            p += 2;
        } else if (*p == cEscape && p[1] == T('_')) {
            clSortie.Ecrit(st.pszUnderscoreBefore);
            clSortie.Ecrit(st.pszUnderscore);
            clSortie.Ecrit(st.pszUnderscoreAfter);
            p += 2;
        } else if (*p == cEscape && p[1] == cEscape) {
            clSortie.Ecrit(cEscape);
            p += 2;
        } else {
            clSortie.Ecrit(*p);
            ++p;
        }
    }
    return clSortie.Termine();
}

// Measures and then fills, like __pszEscape; the replacement texts must stay unchanged between the
// two passes.
template <class T>
T* __pszChangeEscape(const T* pszSource, const STChangeEscape<T>& st, T cEscape) {
    const size_t nLongueur = __nChangeEscape<T>(pszSource, nullptr, st, cEscape);
    auto* pszResultat = static_cast<T*>(std::malloc((nLongueur + 1) * sizeof(T)));
    if (pszResultat == nullptr) return nullptr;
    __nChangeEscape(pszSource, pszResultat, st, cEscape);
    return pszResultat;
}

// Turns any non-zero switch into true; the values are placed by position, so their order must
// follow STEscapeFlags.
STEscapeFlags __stFlags(int f1, int f2, int f3, int f4, int f5, int f6, int f7, int f8) {
    return {f1 != 0, f2 != 0, f3 != 0, f4 != 0, f5 != 0, f6 != 0, f7 != 0, f8 != 0};
}

}  // namespace

size_t Escape(const char* pszSource, char* pszDest, int f1, int f2, int f3, int f4, int f5, int f6, int f7,
              int f8, char cQuoteEscape, char cEscape) {
    return __nEscape(pszSource, pszDest, __stFlags(f1, f2, f3, f4, f5, f6, f7, f8), cQuoteEscape, cEscape);
}

size_t Escape(const wchar_t* pszSource, wchar_t* pszDest, int f1, int f2, int f3, int f4, int f5, int f6,
              int f7, int f8, wchar_t cQuoteEscape, wchar_t cEscape) {
    return __nEscape(pszSource, pszDest, __stFlags(f1, f2, f3, f4, f5, f6, f7, f8), cQuoteEscape, cEscape);
}

char* pszEscape(const char* pszSource, int f1, int f2, int f3, int f4, int f5, int f6, int f7, int f8,
                char cQuoteEscape, char cEscape) {
    return __pszEscape(pszSource, __stFlags(f1, f2, f3, f4, f5, f6, f7, f8), cQuoteEscape, cEscape);
}

wchar_t* pszEscape(const wchar_t* pszSource, int f1, int f2, int f3, int f4, int f5, int f6, int f7, int f8,
                   wchar_t cQuoteEscape, wchar_t cEscape) {
    return __pszEscape(pszSource, __stFlags(f1, f2, f3, f4, f5, f6, f7, f8), cQuoteEscape, cEscape);
}

void PurgeQuote(char* pszTexte, int bBackslashToo) {
    __PurgeQuote(pszTexte, '\'', bBackslashToo != 0);
}

void PurgeQuote(wchar_t* pszTexte, int bBackslashToo) {
    __PurgeQuote(pszTexte, L'\'', bBackslashToo != 0);
}

// The backslash case is off here, so a backslash in front of a double quote is kept.
void PurgeDoubleQuote(char* pszTexte) {
    __PurgeQuote(pszTexte, '"', false);
}

void PurgeDoubleQuote(wchar_t* pszTexte) {
    __PurgeQuote(pszTexte, L'"', false);
}

void PurgeEscape(char* pszTexte, char cEscape) {
    __PurgeEscape(pszTexte, cEscape);
}

void PurgeEscape(wchar_t* pszTexte, wchar_t cEscape) {
    __PurgeEscape(pszTexte, cEscape);
}

void PurgeEscapeEscape(char* pszTexte, char cEscape) {
    __PurgeEscapeEscape(pszTexte, cEscape);
}

void PurgeEscapeEscape(wchar_t* pszTexte, wchar_t cEscape) {
    __PurgeEscapeEscape(pszTexte, cEscape);
}

// The order matters: two backslashes and a quote first shrink to "\'" and then to "'". Purging
// quotes first would leave "\'", with no pair for the other step to reduce.
void PurgeEscapeBackSlash(char* pszTexte) {
    PurgeEscapeEscape(pszTexte, '\\');
    PurgeQuote(pszTexte, 1);
}

void PurgeEscapeBackSlash(wchar_t* pszTexte) {
    PurgeEscapeEscape(pszTexte, L'\\');
    PurgeQuote(pszTexte, 1);
}

size_t ChangeEscape(const char* pszSource, char* pszDest, const char* pszPercent,
                    const char* pszPercentBefore, const char* pszPercentAfter, const char* pszUnderscore,
                    const char* pszUnderscoreBefore, const char* pszUnderscoreAfter, char cEscape) {
    const STChangeEscape<char> st{pszPercent,    pszPercentBefore,    pszPercentAfter,
                                  pszUnderscore, pszUnderscoreBefore, pszUnderscoreAfter};
    return __nChangeEscape(pszSource, pszDest, st, cEscape);
}

size_t ChangeEscape(const wchar_t* pszSource, wchar_t* pszDest, const wchar_t* pszPercent,
                    const wchar_t* pszPercentBefore, const wchar_t* pszPercentAfter,
                    const wchar_t* pszUnderscore, const wchar_t* pszUnderscoreBefore,
                    const wchar_t* pszUnderscoreAfter, wchar_t cEscape) {
    const STChangeEscape<wchar_t> st{pszPercent,    pszPercentBefore,    pszPercentAfter,
                                     pszUnderscore, pszUnderscoreBefore, pszUnderscoreAfter};
    return __nChangeEscape(pszSource, pszDest, st, cEscape);
}

char* pszChangeEscape(const char* pszSource, const char* pszPercent, const char* pszPercentBefore,
                      const char* pszPercentAfter, const char* pszUnderscore, const char* pszUnderscoreBefore,
                      const char* pszUnderscoreAfter, char cEscape) {
    const STChangeEscape<char> st{pszPercent,    pszPercentBefore,    pszPercentAfter,
                                  pszUnderscore, pszUnderscoreBefore, pszUnderscoreAfter};
    return __pszChangeEscape(pszSource, st, cEscape);
}

wchar_t* pszChangeEscape(const wchar_t* pszSource, const wchar_t* pszPercent, const wchar_t* pszPercentBefore,
                         const wchar_t* pszPercentAfter, const wchar_t* pszUnderscore,
                         const wchar_t* pszUnderscoreBefore, const wchar_t* pszUnderscoreAfter,
                         wchar_t cEscape) {
    const STChangeEscape<wchar_t> st{pszPercent,    pszPercentBefore,    pszPercentAfter,
                                     pszUnderscore, pszUnderscoreBefore, pszUnderscoreAfter};
    return __pszChangeEscape(pszSource, st, cEscape);
}
