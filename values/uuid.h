// The plug-in's identifier values: the 16-byte UUID of the runtime's UUID items (value type 154)
// and a 32-byte random identifier (value type 155). Both hold their bytes in text order (byte 0
// gives the first two digits of the text) and nothing else: they are copied as plain bytes.
//
// Texts are lower-case hexadecimal. Parsing accepts either case, and in wide text the fullwidth
// digits, letters and hyphen-minus too; a text that does not parse leaves the value unchanged.
#pragma once

#include <cstdint>

#include "toolkit/xy_string.h"

// Answers of the parsers for a text that is not an identifier.
inline constexpr int UUID128_ERR_TEXTE = 116;
inline constexpr int UUID256_ERR_TEXTE = 117;

class CUUID128 {
public:
    static constexpr int TAILLE = 16;
    // Characters of the raw (32), formatted (36, groups 8-4-4-4-12) and braced (38) forms.
    static constexpr int LONGUEUR_RAW = 32;
    static constexpr int LONGUEUR_FORMAT = 36;
    static constexpr int LONGUEUR_FORMAT_CUR = 38;

    // A random UUID of version 4 and the RFC 4122 variant, from the system random source; answers
    // what the source answers (non-zero when it filled the bytes).
    int Generate() { return s_Generate(m_aby); }
    static int s_Generate(unsigned char* pby);

    // The raw form and a 0 into at least 33 characters; the formatted form and a 0 into at least 37.
    void ToStringRaw(char* psz) const;
    void ToStringRaw(wchar_t* psz) const;
    void ToStringFormat(char* psz) const;
    void ToStringFormat(wchar_t* psz) const;
    // The raw, formatted and braced forms into a runtime string: its status (0 on success).
    int ToStringRaw(CXYString<char>& cl) const;
    int ToStringRaw(CXYString<wchar_t>& cl) const;
    int ToStringFormat(CXYString<char>& cl) const;
    int ToStringFormat(CXYString<wchar_t>& cl) const;
    int ToStringFormatCur(CXYString<wchar_t>& cl) const;

    // Reads the raw, formatted or braced form: 0, or UUID128_ERR_TEXTE (a null text included).
    int nFromString(const char* psz);
    int nFromString(const wchar_t* psz);
    int nFromString(const CXYString<char>& cl);
    int nFromString(const CXYString<wchar_t>& cl);

    // The memory form of a structure of one 32-bit and two 16-bit little-endian fields followed by
    // 8 bytes: bytes 0-3, 4-5 and 6-7 each reversed, 8-15 as they are.
    void ToMemoryMixedEndian(unsigned char* pby) const;
    void FromMemoryMixedEndian(const unsigned char* pby);

    bool operator==(const CUUID128&) const = default;

    unsigned char m_aby[TAILLE];
};

class CUUID256 {
public:
    static constexpr int TAILLE = 32;
    static constexpr int LONGUEUR_RAW = 64;

    // 32 random bytes from the system random source, as they come.
    int Generate() { return s_Generate(m_aby); }
    static int s_Generate(unsigned char* pby);

    // The 64 digits and a 0 into at least 65 characters.
    void ToStringRaw(char* psz) const;
    void ToStringRaw(wchar_t* psz) const;
    int ToStringRaw(CXYString<char>& cl) const;
    int ToStringRaw(CXYString<wchar_t>& cl) const;

    // Reads exactly 64 digits: 0, or UUID256_ERR_TEXTE.
    int nFromString(const char* psz);
    int nFromString(const wchar_t* psz);
    int nFromString(const CXYString<char>& cl);
    int nFromString(const CXYString<wchar_t>& cl);

    bool operator==(const CUUID256&) const = default;

    unsigned char m_aby[TAILLE];
};

// Values hold them inline and copy them byte for byte.
static_assert(sizeof(CUUID128) == CUUID128::TAILLE && alignof(CUUID128) == 1);
static_assert(sizeof(CUUID256) == CUUID256::TAILLE && alignof(CUUID256) == 1);
