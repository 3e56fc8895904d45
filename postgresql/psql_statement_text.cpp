#include "postgresql/psql_statement_text.h"

#include <cstddef>
#include <cstring>

#include "postgresql/connection_string.h"

namespace {

using psql::ETextEncoding;

// The server's white space. A vertical tab is taken for white space too: a server that does not
// take it so refuses the whole text at it, so this reading is never wrong about what runs.
bool __bSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool __bHorizontalSpace(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool __bNewline(char c) {
    return c == '\n' || c == '\r';
}

// Starts a name, a keyword or a dollar-quote tag: the server takes every byte of 0x80 and above for
// a letter, and the text reaches its lexer converted, where every byte of a character that is not
// ASCII is one of those.
bool __bNameStart(char c) {
    const auto by = static_cast<unsigned char>(c);
    return (by >= 'a' && by <= 'z') || (by >= 'A' && by <= 'Z') || by == '_' || by >= 0x80;
}

bool __bTagChar(char c) {
    return __bNameStart(c) || (c >= '0' && c <= '9');
}

bool __bNameChar(char c) {
    return __bTagChar(c) || c == '$';
}

// The bytes of the character at p, as the server counts them in the client encoding. Never past
// the end of the text: the server refuses a character cut short.
size_t __nCharBytes(const char* p, ETextEncoding eEncoding) {
    const auto by = static_cast<unsigned char>(*p);
    if (by < 0x80) return 1;
    size_t n = 2;
    switch (eEncoding) {
        case ETextEncoding::SJIS:
            if (by >= 0xA1 && by <= 0xDF) return 1;
            break;
        case ETextEncoding::TWO_BYTES:
            break;
        case ETextEncoding::GB18030:
            if (p[1] >= '0' && p[1] <= '9') n = 4;
            break;
        case ETextEncoding::JOHAB:
            if (by == 0x8F) n = 3;
            break;
        default:
            return 1;
    }
    for (size_t i = 1; i < n; ++i)
        if (p[i] == 0) return i;
    return n;
}

bool __bIsWord(const char* pszWord, size_t nLength, const char* pszUpper) {
    if (std::strlen(pszUpper) != nLength) return false;
    for (size_t i = 0; i < nLength; ++i) {
        const char c =
            pszWord[i] >= 'a' && pszWord[i] <= 'z' ? static_cast<char>(pszWord[i] - 'a' + 'A') : pszWord[i];
        if (c != pszUpper[i]) return false;
    }
    return true;
}

// Reads a text token by token, as the server's lexer does.
class CLecture {
public:
    CLecture(const char* psz, ETextEncoding eEncoding, bool bBackslashEscapes)
        : m_p(psz), m_eEncoding(eEncoding), m_bBackslashEscapes(bBackslashEscapes) {}

    // Past white space and comments; false at the end of the text.
    bool bNextToken() {
        for (;;) {
            const char c = *m_p;
            if (c == 0) return false;
            if (__bSpace(c))
                ++m_p;
            else if (c == '-' && m_p[1] == '-')
                m_p = _pLineCommentEnd(m_p);
            else if (c == '/' && m_p[1] == '*')
                m_p = _pAfterComment(m_p);
            else
                return true;
        }
    }

    // At a token: reads it. Answers the length of a word (an unquoted name or keyword, which
    // *ppszWord then points at), 0 for any other token.
    size_t nReadToken(const char** ppszWord) {
        const char c = *m_p;
        const char cNext = m_p[1];
        if (c == '\'') {
            _SkipQuotedText(m_bBackslashEscapes ? QUOTED_ESCAPES : QUOTED_PLAIN);
            return 0;
        }
        if (c == '"') {
            _SkipQuotedName();
            return 0;
        }
        if ((c == 'E' || c == 'e') && cNext == '\'') {
            ++m_p;
            _SkipQuotedText(QUOTED_ESCAPES);
            return 0;
        }
        if ((c == 'B' || c == 'b' || c == 'X' || c == 'x') && cNext == '\'') {
            ++m_p;
            _SkipQuotedText(QUOTED_BITS);
            return 0;
        }
        // Unicode escapes take no backslash escape of a quote, whatever the settings.
        if ((c == 'U' || c == 'u') && cNext == '&' && (m_p[2] == '\'' || m_p[2] == '"')) {
            m_p += 2;
            if (*m_p == '\'')
                _SkipQuotedText(QUOTED_PLAIN);
            else
                _SkipQuotedName();
            return 0;
        }
        // A '$' that starts no dollar quote ($1, $a without its closing '$') is a token alone.
        if (c == '$' && _bSkipDollarQuoted()) return 0;
        // A digit is a token of its own: a letter after a number starts another one (1e'x' holds an
        // escaped text for servers that take it, and is refused by the others).
        if (!__bNameStart(c)) {
            m_p = _pNext(m_p);
            return 0;
        }
        *ppszWord = m_p;
        while (*m_p != 0 && __bNameChar(*m_p)) m_p = _pNext(m_p);
        return static_cast<size_t>(m_p - *ppszWord);
    }

    bool bAt(char c) const { return *m_p == c; }
    void Skip() { ++m_p; }

private:
    enum eQUOTED {
        QUOTED_PLAIN,    // a doubled quote stays inside
        QUOTED_ESCAPES,  // ... and a backslash escapes the character after it
        QUOTED_BITS,     // B'...', X'...': a second quote ends it and opens another text
    };

    const char* _pNext(const char* p) const { return p + __nCharBytes(p, m_eEncoding); }

    // At "--": at the line's end ('\n' or '\r') that ends the comment, or the text's end.
    const char* _pLineCommentEnd(const char* p) const {
        p += 2;
        while (*p != 0 && !__bNewline(*p)) p = _pNext(p);
        return p;
    }

    // At "/*": past its end (comments nest); the text's end when it ends inside.
    const char* _pAfterComment(const char* p) const {
        int nDepth = 0;
        do {
            if (p[0] == '/' && p[1] == '*') {
                ++nDepth;
                p += 2;
            } else if (p[0] == '*' && p[1] == '/') {
                --nDepth;
                p += 2;
            } else if (*p == 0) {
                return p;
            } else {
                p = _pNext(p);
            }
        } while (nDepth > 0);
        return p;
    }

    // Just past a quoted text's closing quote: past the opening quote of its continuation, null when
    // none follows. The text goes on where blanks holding a line's end, and no "/*" comment, lead to
    // another quote: first blanks and "--" comments on the quote's line up to its end, then blanks
    // and "--" comments each ended by its line's end.
    const char* _pContinued(const char* p) const {
        for (;;) {
            if (__bHorizontalSpace(*p))
                ++p;
            else if (p[0] == '-' && p[1] == '-')
                p = _pLineCommentEnd(p);
            else
                break;
        }
        if (!__bNewline(*p)) return nullptr;
        ++p;
        for (;;) {
            if (__bSpace(*p)) {
                ++p;
            } else if (p[0] == '-' && p[1] == '-') {
                p = _pLineCommentEnd(p);
                if (*p == 0) return nullptr;
                ++p;
            } else {
                break;
            }
        }
        return *p == '\'' ? p + 1 : nullptr;
    }

    // At the opening quote: past the closing one, and past every continuation, each read as the
    // text it continues (an escaped text's continuation takes escapes too).
    void _SkipQuotedText(eQUOTED eQuoted) {
        const char* p = m_p + 1;
        while (*p != 0) {
            if (*p == '\\' && eQuoted == QUOTED_ESCAPES) {
                ++p;
                if (*p != 0) p = _pNext(p);
            } else if (*p != '\'') {
                p = _pNext(p);
            } else if (eQuoted != QUOTED_BITS && p[1] == '\'') {
                p += 2;
            } else {
                const char* pSuite = _pContinued(p + 1);
                if (pSuite == nullptr) {
                    ++p;
                    break;
                }
                p = pSuite;
            }
        }
        m_p = p;
    }

    // At the opening double quote: past the closing one (a doubled one stays inside).
    void _SkipQuotedName() {
        const char* p = m_p + 1;
        while (*p != 0) {
            if (*p != '"') {
                p = _pNext(p);
            } else if (p[1] == '"') {
                p += 2;
            } else {
                ++p;
                break;
            }
        }
        m_p = p;
    }

    // At a '$': past a dollar-quoted body ($$...$$, $tag$...$tag$) when one starts here; a '$' that
    // starts none is left for the caller. The tag is read by characters: the second byte of a
    // double-byte character is part of it whatever it looks like.
    bool _bSkipDollarQuoted() {
        const char* pTag = m_p + 1;
        if (*pTag != '$') {
            if (!__bNameStart(*pTag)) return false;
            while (*pTag != 0 && __bTagChar(*pTag)) pTag = _pNext(pTag);
            if (*pTag != '$') return false;
        }
        const size_t nDelimiter = static_cast<size_t>(pTag - m_p) + 1;
        for (const char* p = m_p + nDelimiter; *p != 0; p = _pNext(p)) {
            if (*p == '$' && std::strncmp(p, m_p, nDelimiter) == 0) {
                m_p = p + nDelimiter;
                return true;
            }
        }
        m_p += std::strlen(m_p);
        return true;
    }

    const char* m_p;
    ETextEncoding m_eEncoding;
    bool m_bBackslashEscapes;
};

psql::STStatementsRead __stRead(const char* pszSQL, ETextEncoding eEncoding, bool bBackslashEscapes) {
    CLecture clLecture(pszSQL, eEncoding, bBackslashEscapes);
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
    psql::STStatementsRead st;
    st.bSeveral = nStatements > 1;
    st.bCopyAmongSeveral = st.bSeveral && bCopyThroughClient;
    return st;
}

// The first word of the text's statement of that number (from 0, empty ones aside; -1 the last) is
// ROLLBACK or ABORT.
bool __bRollsBack(const char* pszSQL, ETextEncoding eEncoding, bool bBackslashEscapes, int nStatement) {
    CLecture clLecture(pszSQL, eEncoding, bBackslashEscapes);
    bool bLast = false;
    int nRead = 0;
    // The statement being read: tokens read, and what its first word asks.
    int nTokens = 0;
    bool bRollsBack = false;
    for (;;) {
        const bool bToken = clLecture.bNextToken();
        if (!bToken || clLecture.bAt(';')) {
            // An empty statement runs nothing, and the server answers nothing for it.
            if (nTokens > 0) {
                if (nRead++ == nStatement) return bRollsBack;
                bLast = bRollsBack;
            }
            if (!bToken) break;
            clLecture.Skip();
            nTokens = 0;
            bRollsBack = false;
            continue;
        }
        const char* pszWord = nullptr;
        const size_t nWord = clLecture.nReadToken(&pszWord);
        if (nTokens++ == 0)
            bRollsBack =
                nWord > 0 && (__bIsWord(pszWord, nWord, "ROLLBACK") || __bIsWord(pszWord, nWord, "ABORT"));
    }
    return nStatement < 0 && bLast;
}

}  // namespace

namespace psql {

ETextEncoding eTextEncodingNamed(const char* pszName) {
    if (pszName == nullptr) return ETextEncoding::BYTES;
    const auto bNamed = [pszName](const char* pszUpper) {
        return __bIsWord(pszName, std::strlen(pszName), pszUpper);
    };
    if (bNamed("SJIS") || bNamed("SHIFT_JIS_2004")) return ETextEncoding::SJIS;
    if (bNamed("BIG5") || bNamed("GBK") || bNamed("UHC")) return ETextEncoding::TWO_BYTES;
    if (bNamed("GB18030")) return ETextEncoding::GB18030;
    if (bNamed("JOHAB")) return ETextEncoding::JOHAB;
    return ETextEncoding::BYTES;
}

ETextEncoding eTextEncodingOfCodePage(int nCodePage) {
    const wchar_t* pszWide = pszGetClientEncodingFromLocale(static_cast<unsigned>(nCodePage));
    // The names are ASCII.
    char szName[32] = {};
    for (size_t i = 0; i + 1 < sizeof szName && pszWide[i] != 0; ++i)
        szName[i] = static_cast<char>(pszWide[i]);
    return eTextEncodingNamed(szName);
}

STStatementsRead stReadStatements(const char* pszSQL, ETextEncoding eEncoding, int nStandardStrings) {
    STStatementsRead st;
    // Without a ';' a text is one statement at most, however it reads.
    if (pszSQL == nullptr || std::strchr(pszSQL, ';') == nullptr) return st;
    if (nStandardStrings != 0) st = __stRead(pszSQL, eEncoding, false);
    if (nStandardStrings != 1) {
        const STStatementsRead stEscapes = __stRead(pszSQL, eEncoding, true);
        st.bSeveral = st.bSeveral || stEscapes.bSeveral;
        st.bCopyAmongSeveral = st.bCopyAmongSeveral || stEscapes.bCopyAmongSeveral;
    }
    return st;
}

bool bStatementRollsBack(const char* pszSQL, ETextEncoding eEncoding, int nStandardStrings, int nStatement) {
    if (pszSQL == nullptr) return false;
    if (nStandardStrings != 0 && !__bRollsBack(pszSQL, eEncoding, false, nStatement)) return false;
    return nStandardStrings == 1 || __bRollsBack(pszSQL, eEncoding, true, nStatement);
}

}  // namespace psql
