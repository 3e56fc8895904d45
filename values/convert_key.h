// Binary-sortable keys: fixed-size keys built from an item's value whose plain byte order (memcmp)
// is the order of the values, for the in-memory indexes of the record cache. CKQConvertKey builds
// a key from raw item data of one of the engine's item types; CConvertKey builds it from a runtime
// value, cast first to the item's value type, and can reverse the order of a key.
//
// Keys are fixed-size: a value longer than its key keys as its prefix, so two values that differ
// only beyond the key share a key (the order of keys never contradicts the order of the values).
// All the ordering work is done when a key is built.
//
// Option bits of a key (a 16-bit word):
//   KQCLE_MAJUSCULES, KQCLE_SANS_ACCENT, KQCLE_SANS_PONCTUATION: texts are mapped first (case,
//     accents, blanks and punctuation ignored); 8-bit text through the locale service, wide text
//     through the runtime's record engine (wide text only with 0x20 or 0x40, or with 0x80 together
//     with KQCLE_POIDS or KQCLE_GROS_BOUTIEN);
//   KQCLE_POIDS: wide text keyed by collation weights (values/ucs2_fast_sort.h) instead of its
//     UTF-16 units;
//   KQCLE_GROS_BOUTIEN: wide text as big-endian UTF-16 units, which is how wide text is always
//     keyed without KQCLE_POIDS; the units are shifted so that keys follow code-point order
//     (surrogate units after U+E000-U+FFFF), the order of the server and the runtime;
//   KQCLE_DESCENDANT: the key is complemented (CConvertKey), which reverses its order.
// Other bits have no effect; the column indexes pass 0x2800.
#pragma once

#include <cstddef>
#include <cstdint>

class CAny;

inline constexpr unsigned KQCLE_POIDS = 0x01;
inline constexpr unsigned KQCLE_GROS_BOUTIEN = 0x02;
inline constexpr unsigned KQCLE_SANS_ACCENT = 0x20;
inline constexpr unsigned KQCLE_SANS_PONCTUATION = 0x40;
inline constexpr unsigned KQCLE_MAJUSCULES = 0x80;
inline constexpr unsigned KQCLE_DESCENDANT = 0x400;
// Source flag: wide text is wchar_t characters rather than UTF-16 units.
inline constexpr unsigned KQCLE_SOURCE_WCHAR = 0x10;

// The engine's item types, which choose the key layout.
enum eITEMTYPE : int32_t {
    KQIT_TEXTE = 1,  // 8-bit text (also 12 and 27)
    KQIT_I1 = 2,
    KQIT_I2 = 3,
    KQIT_I4 = 4,
    KQIT_I8 = 5,
    KQIT_R4 = 6,
    KQIT_R8 = 7,
    KQIT_UI1 = 8,
    KQIT_UI2 = 9,
    KQIT_UI4 = 10,
    KQIT_UI8 = 11,
    KQIT_TEXTE_12 = 12,
    KQIT_BUFFER = 13,  // no key
    KQIT_CY = 14,
    KQIT_DATETIME = 15,  // two 32-bit words: year, month and day, then the milliseconds
    KQIT_DUREE = 16,
    KQIT_BINAIRE = 17,  // hexadecimal text
    KQIT_CARA = 18,
    KQIT_BOOL = 19,
    KQIT_PSTRW = 20,  // wide text
    KQIT_DSTRW = 21,  // wide text
    KQIT_DECIMAL = 22,
    KQIT_OBJET_135 = 23,  // 4 bytes big-endian
    KQIT_OBJET_136 = 24,  // the value's first key-size bytes
    KQIT_UUID_128 = 25,   // the 16 bytes
    KQIT_UUID_256 = 26,   // the 32 bytes
    KQIT_TEXTE_27 = 27,
};

class CKQConvertKey {
public:
    // The item type of a runtime value type (KQIT_I4 for a type without a layout of its own).
    static eITEMTYPE eGetItemType(uint16_t wTypeVG);

    // The key size for an item of that type and logical size: texts size + 1, binaries 2 x size,
    // wide texts 2 x size + 2, decimals 32, the others size (saturated at UINT32_MAX).
    static uint32_t nCalculateKeySize(eITEMTYPE eType, uint32_t nTaille);
    static uint32_t nCalculateKeySize(uint16_t wTypeVG, uint32_t nTaille);

    // Builds the key of nLongueur bytes of item data into nTailleCle bytes and answers the key
    // bytes produced. Decimals (KQIT_DECIMAL) take the 18-byte binary form of interfaces/
    // vm_values.h and are keyed at the precision and scale given (38 and a scale of 0 to 38 when
    // they are out of range). Fixed-size layouts longer than the key are cut to it. A null source,
    // a key size of 0 and the item types without a layout write nothing and answer 0; so do null
    // or empty texts, so a caller starts from a cleared key.
    static size_t __nConvertKey(unsigned char* pbyCle, size_t nTailleCle, const void* pSource,
                                size_t nLongueur, eITEMTYPE eType, unsigned nOptions, int nPrecision,
                                int nEchelle, int nCharset, unsigned nFlagsSource);

    // 8-bit text: the bytes (mapped by the options, then in the charset's sort form when nCharset
    // is not 0), zero-filled, the last key byte 0; trailing highest-value markers (0xFF) of the
    // text stay in the key. Answers the key size; 0 for a null or empty text.
    static size_t _nSTR_to_Key(unsigned char* pbyCle, size_t nTailleCle, const char* pszTexte,
                               size_t nLongueur, unsigned nOptions, int nCharset);
    // Wide text of nLongueur bytes into nTailleCle / 2 16-bit units (any odd last byte 0), the last
    // unit 0. Answers the bytes of text produced; 0 for a null or empty text or a key of fewer than
    // 2 bytes.
    static size_t _nUNICODE_to_Key(unsigned char* pbyCle, size_t nTailleCle, const void* pTexte,
                                   size_t nLongueur, unsigned nOptions, unsigned nFlagsSource);
    // Two lower-case digits per byte for as many bytes as fit, the rest of the key '0'; answers the
    // digits written.
    static size_t _nBin_to_Key(unsigned char* pbyCle, size_t nTailleCle, const unsigned char* pbyOctets,
                               size_t nOctets);
    // Copies min(key size, length) bytes.
    static size_t _nCombination_to_Key(unsigned char* pbyCle, size_t nTailleCle, const void* pSource,
                                       size_t nLongueur);

    // One value into the whole key of its layout (1, 2, 4, 8, 10, 8 or 32 bytes).
    static void _I1_to_Key(unsigned char* pbyCle, int8_t n);
    static void _UI1_to_Key(unsigned char* pbyCle, uint8_t n);
    static void _I2_to_Key(unsigned char* pbyCle, int16_t n);
    static void _UI2_to_Key(unsigned char* pbyCle, uint16_t n);
    static void _I4_to_Key(unsigned char* pbyCle, int32_t n);
    static void _UI4_to_Key(unsigned char* pbyCle, uint32_t n);
    static void _I8_to_Key(unsigned char* pbyCle, int64_t n);
    static void _UI8_to_Key(unsigned char* pbyCle, uint64_t n);
    // -0.0 keys as 0.0.
    static void _R4_to_Key(unsigned char* pbyCle, float d);
    static void _R8_to_Key(unsigned char* pbyCle, double d);
    // pMonetaire: the 10 bytes of a CMoney.
    static void _CY_to_Key(unsigned char* pbyCle, const void* pMonetaire);
    // pDateHeure: the 8 bytes of a date-time.
    static void _DateTime_to_Key(unsigned char* pbyCle, const void* pDateHeure);
    // The runtime's decimal key; false (key cleared) without the runtime's decimal objects.
    static bool _Decimal_to_Key(unsigned char* pbyCle, const unsigned char* pbyBinaire, int nPrecision,
                                int nEchelle);
};

class CConvertKey {
public:
    // The key of a value cast to wTypeVG (0: the value's own type) into nTailleCle bytes; answers
    // the key bytes produced. The whole key is written (cleared first). A NULL value, or one
    // without type, keys as an empty wide text; the value itself is never changed. A value that
    // cannot be cast keys as a cleared key and answers 0. nPartieEntiere + nPartieDecimale and
    // nPartieDecimale are the precision and scale of decimals.
    static size_t nConvertKeyAndGetSize(CAny* pclValeur, unsigned char* pbyCle, size_t nTailleCle,
                                        uint16_t wTypeVG, uint16_t wOptions, int nPartieEntiere,
                                        int nPartieDecimale);
    // The same into a key allocated with the C allocator at nCalculateKeySize(type, data size)
    // bytes, which the caller frees; *ppbyCle is null (and the answer 0) when the value cannot be
    // cast or memory runs out.
    static size_t nConvertKeyAndGetSize(CAny* pclValeur, unsigned char** ppbyCle, uint16_t wTypeVG,
                                        uint16_t wOptions, int nPartieEntiere, int nPartieDecimale);

    // Complements every byte, which reverses the order of keys of one size.
    static void __InvertKey(unsigned char* pby, size_t n);
};
