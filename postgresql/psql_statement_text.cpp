#include "postgresql/psql_statement_text.h"

#include <cstddef>
#include <cstring>

namespace {

bool __bBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool __bLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool __bWordChar(unsigned char c) {
    return __bLetter(c) || (c >= '0' && c <= '9') || c == '$';
}

// The bytes of the character at p: two for the first byte of a double-byte character of the
// connection's code page, whose second byte may be any of '\\', ';' or a letter.
size_t __nCharBytes(const char* p, int nCodePage) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x81 || p[1] == 0) return 1;
    switch (nCodePage) {
        case 932:
            return c <= 0x9F || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
        case 936:
        case 949:
        case 950:
            return c <= 0xFE ? 2 : 1;
        case 1361:
            return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF9) ? 2 : 1;
        default:
            return 1;
    }
}

// Reads a text token by token, statement by statement.
class CLecture {
public:
    CLecture(const char* psz, int nCodePage, bool bBackslashEscapes)
        : m_p(psz), m_nCodePage(nCodePage), m_bBackslashEscapes(bBackslashEscapes) {}

    // Past blanks and comments; false at the end of the text.
    bool bNextToken() {
        for (;;) {
            if (*m_p == 0) return false;
            if (__bBlank(*m_p)) {
                ++m_p;
            } else if (m_p[0] == '-' && m_p[1] == '-') {
                m_p += std::strcspn(m_p, "\r\n");
            } else if (m_p[0] == '/' && m_p[1] == '*') {
                // One left open runs to the end of the text.
                const char* pFin = psql::pszAfterComment(m_p, m_nCodePage);
                m_p = pFin != nullptr ? pFin : m_p + std::strlen(m_p);
            } else {
                return true;
            }
        }
    }

    // At a token: reads it. Answers the length of a word (an unquoted name or keyword, which
    // *ppszWord then points at), 0 for any other token.
    size_t nReadToken(const char** ppszWord) {
        const char c = *m_p;
        if (c == '\'' || c == '"') {
            _SkipQuoted(c, c == '\'' && m_bBackslashEscapes);
            return 0;
        }
        if ((c == 'E' || c == 'e') && m_p[1] == '\'') {
            ++m_p;
            _SkipQuoted('\'', true);
            return 0;
        }
        // Unicode escapes (U&'...', U&"...") and bit strings (B'...', X'...') take no backslash
        // escapes.
        if ((c == 'U' || c == 'u') && m_p[1] == '&' && (m_p[2] == '\'' || m_p[2] == '"')) {
            m_p += 2;
            _SkipQuoted(*m_p, false);
            return 0;
        }
        if ((c == 'B' || c == 'b' || c == 'X' || c == 'x') && m_p[1] == '\'') {
            ++m_p;
            _SkipQuoted('\'', false);
            return 0;
        }
        if (c == '$' && _bSkipDollarQuoted()) return 0;
        if (!__bLetter(static_cast<unsigned char>(c))) {
            m_p += __nCharBytes(m_p, m_nCodePage);
            return 0;
        }
        *ppszWord = m_p;
        while (*m_p != 0 && __bWordChar(static_cast<unsigned char>(*m_p)))
            m_p += __nCharBytes(m_p, m_nCodePage);
        return static_cast<size_t>(m_p - *ppszWord);
    }

    bool bAt(char c) const { return *m_p == c; }
    void Skip() { ++m_p; }

private:
    // At the opening quote: past the closing one (a doubled quote stays inside).
    void _SkipQuoted(char cQuote, bool bEscapes) {
        ++m_p;
        while (*m_p != 0) {
            if (bEscapes && *m_p == '\\' && m_p[1] != 0) {
                ++m_p;
                m_p += __nCharBytes(m_p, m_nCodePage);
            } else if (*m_p == cQuote) {
                ++m_p;
                if (*m_p != cQuote) return;
                ++m_p;
            } else {
                m_p += __nCharBytes(m_p, m_nCodePage);
            }
        }
    }

    // At a '$': past a dollar-quoted body ($$...$$, $tag$...$tag$) when one starts here; a '$' that
    // starts none ($1) is left for the caller.
    bool _bSkipDollarQuoted() {
        const char* pTag = m_p + 1;
        if (*pTag != '$') {
            if (!__bLetter(static_cast<unsigned char>(*pTag))) return false;
            while (*pTag != 0 && *pTag != '$' && __bWordChar(static_cast<unsigned char>(*pTag))) ++pTag;
            if (*pTag != '$') return false;
        }
        const size_t nDelimiter = static_cast<size_t>(pTag - m_p) + 1;
        const char* pBody = m_p + nDelimiter;
        for (const char* p = pBody; *p != 0; ++p) {
            if (*p == '$' && std::strncmp(p, m_p, nDelimiter) == 0) {
                m_p = p + nDelimiter;
                return true;
            }
        }
        m_p += std::strlen(m_p);
        return true;
    }

    const char* m_p;
    int m_nCodePage;
    bool m_bBackslashEscapes;
};

bool __bIsWord(const char* pszWord, size_t nLength, const char* pszUpper) {
    if (std::strlen(pszUpper) != nLength) return false;
    for (size_t i = 0; i < nLength; ++i) {
        const char c =
            pszWord[i] >= 'a' && pszWord[i] <= 'z' ? static_cast<char>(pszWord[i] - 'a' + 'A') : pszWord[i];
        if (c != pszUpper[i]) return false;
    }
    return true;
}

}  // namespace

namespace psql {

const char* pszAfterComment(const char* p, int nCodePage) {
    int nDepth = 0;
    do {
        if (p[0] == '/' && p[1] == '*') {
            ++nDepth;
            p += 2;
        } else if (p[0] == '*' && p[1] == '/') {
            --nDepth;
            p += 2;
        } else if (*p == 0) {
            return nullptr;
        } else {
            p += __nCharBytes(p, nCodePage);
        }
    } while (nDepth > 0);
    return p;
}

bool bCopyAmongSeveralStatements(const char* pszSQL, int nCodePage, bool bBackslashEscapes) {
    if (pszSQL == nullptr || std::strchr(pszSQL, ';') == nullptr) return false;
    CLecture clLecture(pszSQL, nCodePage, bBackslashEscapes);
    int nStatements = 0;
    bool bCopyThroughClient = false;
    // The statement being read: tokens read, its first word COPY, STDIN or STDOUT named.
    int nTokens = 0;
    bool bCopy = false;
    bool bStream = false;
    for (;;) {
        const bool bToken = clLecture.bNextToken();
        if (!bToken || clLecture.bAt(';')) {
            if (nTokens > 0) ++nStatements;
            if (bCopy && bStream) bCopyThroughClient = true;
            if (!bToken) break;
            clLecture.Skip();
            nTokens = 0;
            bCopy = false;
            bStream = false;
            continue;
        }
        const char* pszWord = nullptr;
        const size_t nWord = clLecture.nReadToken(&pszWord);
        if (nWord > 0 && nTokens == 0)
            bCopy = __bIsWord(pszWord, nWord, "COPY");
        else if (nWord > 0 && bCopy &&
                 (__bIsWord(pszWord, nWord, "STDIN") || __bIsWord(pszWord, nWord, "STDOUT")))
            bStream = true;
        ++nTokens;
    }
    return nStatements > 1 && bCopyThroughClient;
}

}  // namespace psql
