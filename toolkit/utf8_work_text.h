// Scratch conversions between wide text and UTF-8 for the calls into the C library, which takes
// UTF-8 names and texts: on the stack up to 1024 bytes, from the C allocator beyond.
#pragma once

#include <cstring>

#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"
#include "toolkit/work_buffer.h"

// The UTF-8 form of a wide text. psz() is null when there was no text, memory ran out or the text
// holds a value that is not a character.
class CUTF8Name {
public:
    explicit CUTF8Name(const wchar_t* pszName)
        : m_clBuffer(pszName ? static_cast<size_t>(nGetUTF8Len(pszName)) + 1 : 1) {
        if (pszName == nullptr || m_clBuffer.p() == nullptr) return;
        const int nSize = nGetUTF8Len(pszName);
        if (nSize <= 0) return;
        if (WideCharToMultiByte(CP_UTF8, 0, pszName, -1, m_clBuffer.p(), nSize, nullptr, nullptr) == nSize)
            m_pszName = m_clBuffer.p();
    }
    const char* psz() const { return m_pszName; }

private:
    CTWorkBuffer<char> m_clBuffer;
    const char* m_pszName = nullptr;
};

// The wide form of a UTF-8 text; a byte that starts no character reads as '?'. psz() is null when
// there was no text or memory ran out.
class CWideFromUTF8 {
public:
    explicit CWideFromUTF8(const char* psz) : m_clBuffer(psz ? strlen(psz) + 1 : 1) {
        if (psz == nullptr || m_clBuffer.p() == nullptr) return;
        m_nLength = UTF8ToWide(m_clBuffer.p(), strlen(psz) + 1, psz);
        m_psz = m_clBuffer.p();
    }
    const wchar_t* psz() const { return m_psz; }
    size_t nLength() const { return m_nLength; }

private:
    CTWorkBuffer<wchar_t> m_clBuffer;
    const wchar_t* m_psz = nullptr;
    size_t m_nLength = 0;
};
