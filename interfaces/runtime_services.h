// Global services the runtime hands to its components through Execution(3053, n). The plug-in calls
// only the slots named here; reserved slots keep the runtime's layout and are never called.
#pragma once

#include <cstdint>

class CXError;

// Service 9. Slot 1 answers whether a DINO type needs initialising (command 4963); slot 8 fills an
// error record from three runtime numbers (CXError::SetAnyError).
class IGlobalFactory {
public:
    virtual int nInitTypeDINO(void* pArgument) = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    virtual void SetAnyError(CXError* pclError, int n1, int n2, int n3) = 0;

protected:
    ~IGlobalFactory() = default;
};

// Service 12: the runtime's language rules. Lengths of -1 mean "up to the terminating NUL" (which
// is then not part of the text). Comparisons answer negative, 0 or positive. Mappings answer the
// characters produced (bytes for 8-bit text), without a terminator; a destination size of 0 asks
// for that count, a destination too small answers 0, and a terminator follows the result when the
// destination has room for it. 8-bit texts are in the runtime's current code page. A comparison
// and a mapping with the same options agree: two texts compare equal exactly when they map to the
// same text.
enum : unsigned {
    // Mapping options.
    LOCALE_MAP_UPPERCASE = 0x1,
    LOCALE_MAP_NO_ACCENT = 0x2,
    LOCALE_MAP_NO_BLANK_OR_PUNCT = 0x4,  // blanks and punctuation map to nothing
    LOCALE_MAP_LOWERCASE = 0x100,
    // Comparison options.
    LOCALE_COMPARE_IGNORE_CASE = 0x1,
    LOCALE_COMPARE_IGNORE_ACCENT = 0x2,
    LOCALE_COMPARE_IGNORE_BLANK_OR_PUNCT = 0x4,
    LOCALE_COMPARE_LEXICAL = 0x20000000,  // dictionary order: letters by their base, then accents, then case
};

class IInfoLocale {
public:
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual int nGetCurrentCharset() = 0;
    virtual int nGetCurrentCodePage() = 0;
    virtual int nGetCurrentLCID() = 0;
    virtual int nCompareA(int nLCID, unsigned nOptions, const char* pszA, int nLenA, const char* pszB,
                          int nLenB) = 0;
    virtual int nCompareW(int nLCID, unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                          int nLenB) = 0;
    virtual int nCompareServiceA(unsigned nOptions, const char* pszA, int nLenA, const char* pszB,
                                 int nLenB) = 0;
    virtual int nCompareServiceW(unsigned nOptions, const wchar_t* pszA, int nLenA, const wchar_t* pszB,
                                 int nLenB) = 0;
    virtual int nSortFormA(int nLCID, char* pszDst, int nDstSize, const char* pszSrc, int nSrcLen) = 0;
    virtual void Reserved11() = 0;
    virtual int nMapA(int nLCID, unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                      int nSrcLen) = 0;
    virtual int nMapW(int nLCID, unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                      int nSrcLen) = 0;
    virtual int nMapServiceA(unsigned nOptions, char* pszDst, int nDstSize, const char* pszSrc,
                             int nSrcLen) = 0;
    virtual int nMapServiceW(unsigned nOptions, wchar_t* pszDst, int nDstSize, const wchar_t* pszSrc,
                             int nSrcLen) = 0;
    virtual int nGetSafeCurrentLCID() = 0;

protected:
    ~IInfoLocale() = default;
};

// Service 13: the allocator of the buffers shared between the runtime and its components. A buffer
// is a header of four 32-bit words (flags, reference count, capacity in bytes, length in bytes)
// followed by the characters, with four spare bytes beyond the capacity for a 32-bit terminator.
// ppObject points to a string object (a pointer to the characters, just past the header); sizes are
// in bytes. nCreate overwrites the object with a new buffer (count 1, flags 0, length 0) without
// releasing what it held; nGrow reallocates the object's buffer (it may move) keeping header and
// characters. Both answer 0 or a failure status of the runtime. Release frees a buffer whatever its
// count: the components count the references themselves.
class IStrMemAlloc {
public:
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Release(void* pCharacters) = 0;
    virtual int nCreate(void** ppObject, uint32_t nSize, unsigned nAllocFlags) = 0;
    virtual int nGrow(void** ppObject, uint32_t nSize, unsigned nAllocFlags) = 0;

protected:
    ~IStrMemAlloc() = default;
};
