/*
 * Turns a runtime value into the bytes of an index key, laid out for plain byte comparison.
 * CConvertKey::nConvertKeyAndGetSize has CSourceCle cast a copy of the value and locate its data,
 * then __nConstruitCle clears the key and passes the data to CKQConvertKey::__nConvertKey. There
 * the item type picks the layout: texts, binaries and identifiers are written straight into the
 * key, while numbers and dates are built in a local buffer and cut to the key's size. A descending
 * key is the same key with its bits inverted at the end. The CSourceCle must stay alive until the
 * key is built, because it owns the data being read.
 */
#include "values/convert_key.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "interfaces/IKQForNA.h"
#include "toolkit/cstring_locale.h"
#include "toolkit/unicode.h"
#include "toolkit/work_buffer.h"
#include "values/any.h"
#include "values/any_classes.h"
#include "values/hexa.h"
#include "values/money.h"
#include "values/ucs2_fast_sort.h"
#include "values/value_operators.h"

namespace {

// __nConvertKey builds the fixed layouts in a local buffer of this size, so it must stay at least
// as large as the others: 8 bytes and sizeof(CMoney).
constexpr size_t knTailleCleDecimal = VM_DECIMAL_TAILLE_CLE;

size_t __nMin(size_t a, size_t b) {
    return a < b ? a : b;
}

int __nEntier(size_t n) {
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// A value of type T from at most sizeof(T) source bytes (a shorter source leaves the high bytes 0).
template <class T>
T __tLit(const void* pSource, size_t nLongueur) {
    // No sign is extended: the single byte FF read as int32_t gives 255, not -1. The zero start
    // matters, as bytes missing from the source keep it.
    T v{};
    memcpy(&v, pSource, __nMin(nLongueur, sizeof v));
    return v;
}

// n bytes of an unsigned value, most significant first.
void __EcritGrosBoutien(unsigned char* pbyCle, uint64_t n, size_t nOctets) {
    for (size_t i = 0; i < nOctets; ++i) pbyCle[i] = static_cast<unsigned char>(n >> (8 * (nOctets - 1 - i)));
}

// The real's bytes from the most significant down: all complemented when the sign bit is set, else
// the sign bit set, so that negative values come first and grow toward zero.
template <class TReel, class TBits>
void __Reel_to_Key(unsigned char* pbyCle, TReel d) {
    // Equal values share a key: -0.0 is 0.0.
    if (d == 0) d = 0;
    TBits n;
    memcpy(&n, &d, sizeof n);
    constexpr TBits nSigne = static_cast<TBits>(TBits{1} << (8 * sizeof(TBits) - 1));
    // As floats, -2.0 is C0000000 and becomes 3FFFFFFF, -1.0 goes from BF800000 to 407FFFFF, 0.0
    // becomes 80000000 and 1.0 becomes BF800000: byte order now follows the values.
    n = (n & nSigne) ? static_cast<TBits>(~n) : static_cast<TBits>(n | nSigne);
    __EcritGrosBoutien(pbyCle, n, sizeof n);
}

// The locale service's mapping options of the key's text-comparison options.
unsigned __nOptionsMappage(unsigned nOptions) {
    unsigned n = 0;
    if (nOptions & KQCLE_MAJUSCULES) n |= LOCALE_MAP_UPPERCASE;
    if (nOptions & KQCLE_SANS_ACCENT) n |= LOCALE_MAP_NO_ACCENT;
    if (nOptions & KQCLE_SANS_PONCTUATION) n |= LOCALE_MAP_NO_BLANK_OR_PUNCT;
    return n;
}

// The record engine's mapper when the options ask for one and the driver holds the engine.
IKQMappeurTexte* __piMappeur(unsigned nOptions) {
    // Upper case alone does not call for the mapper; it does together with weights or the
    // big-endian option. A null answer sends _nUNICODE_to_Key to the plain units.
    const bool bMappe = (nOptions & (KQCLE_SANS_ACCENT | KQCLE_SANS_PONCTUATION)) != 0 ||
                        ((nOptions & KQCLE_MAJUSCULES) && (nOptions & (KQCLE_POIDS | KQCLE_GROS_BOUTIEN)));
    if (!bMappe || CNADriver::s_pclDriver == nullptr) return nullptr;
    IKQForNA* piKQ = CNADriver::s_pclDriver->piGetKQ();
    return piKQ ? piKQ->piGetMappeurTexte(nOptions & KQ_MAPPE_OPTIONS) : nullptr;
}

// Replaces the first nTaille - 1 bytes of the key by the result of fnMappe (which answers the
// bytes it needs for a null destination of size 0, and fills a destination it fits in).
template <class FnMappe>
void __RemplaceCle(unsigned char* pbyCle, size_t nTailleCle, FnMappe fnMappe) {
    // The first call just measures. The result goes through a work buffer because it may be longer
    // than the key, and the filling call wants a destination the whole result fits in.
    const int nBesoin = fnMappe(nullptr, 0);
    if (nBesoin <= 0) {
        memset(pbyCle, 0, nTailleCle);
        return;
    }
    CTWorkBuffer<char> clTravail(static_cast<size_t>(nBesoin) + 1);
    if (clTravail.p() == nullptr) return;
    const int n = fnMappe(clTravail.p(), nBesoin + 1);
    memset(pbyCle, 0, nTailleCle);
    // The last byte stays 0: with a 10-byte key, 12 mapped bytes are cut to 9.
    if (n > 0) memcpy(pbyCle, clTravail.p(), __nMin(static_cast<size_t>(n), nTailleCle - 1));
}

}  // namespace

// --- Item types and sizes ------------------------------------------------------------------------------

eITEMTYPE CKQConvertKey::eGetItemType(uint16_t wTypeVG) {
    switch (wTypeVG) {
        case VG_BOOL:
            return KQIT_BOOL;
        case VG_UI1:
            return KQIT_UI1;
        case VG_UI2:
            return KQIT_UI2;
        case VG_UI4:
            return KQIT_UI4;
        case VG_UI8:
            return KQIT_UI8;
        case VG_I1:
            return KQIT_I1;
        case VG_I2:
            return KQIT_I2;
        case VG_I4:
            return KQIT_I4;
        case VG_I8:
            return KQIT_I8;
        case VG_CY:
            return KQIT_CY;
        case VG_R4:
            return KQIT_R4;
        case VG_R8:
            return KQIT_R8;
        case VG_DECIMAL:
            return KQIT_DECIMAL;
        case VG_DSTRW:
            return KQIT_DSTRW;
        case VG_CARA:
            return KQIT_CARA;
        case VG_PSTRA:
        case VG_DSTRA:
        case VG_TEXTEA_21:
        case VG_TEXTEA_22:
        case VG_TEXTEA_23:
        case VG_DATEW:
        case VG_DATEA:
        case VG_TIMEW:
        case VG_TIMEA:
            return KQIT_TEXTE;
        case VG_DATETIME:
            return KQIT_DATETIME;
        case VG_DUREE:
            return KQIT_DUREE;
        case VG_BIN:
            return KQIT_BINAIRE;
        case VG_BUFFER:
            return KQIT_BUFFER;
        case VG_PSTRW:
            return KQIT_PSTRW;
        case VG_OBJET_135:
            return KQIT_OBJET_135;
        case VG_OBJET_136:
            return KQIT_OBJET_136;
        // Identifiers key as their bytes, the order the runtime compares them in: the 4-byte
        // integer layout would key a quarter of them, in another order.
        case VG_UUID_128:
            return KQIT_UUID_128;
        case VG_UUID_256:
            return KQIT_UUID_256;
        default:
            // A type with no case of its own is keyed as a signed 4-byte integer.
            return KQIT_I4;
    }
}

uint32_t CKQConvertKey::nCalculateKeySize(eITEMTYPE eType, uint32_t nTaille) {
    // Computed in 64 bits so that doubling cannot wrap: 3,000,000,000 binary bytes need
    // 6,000,000,000, which is then capped at UINT32_MAX.
    uint64_t n = nTaille;
    switch (eType) {
        case KQIT_TEXTE:
        case KQIT_TEXTE_12:
        case KQIT_TEXTE_27:
            n += 1;
            break;
        case KQIT_BINAIRE:
            n *= 2;
            break;
        case KQIT_PSTRW:
        case KQIT_DSTRW:
            // Two key bytes for each one counted in nTaille, plus a final zero unit: 5 gives 12.
            n = 2 * n + 2;
            break;
        case KQIT_DECIMAL:
            n = knTailleCleDecimal;
            break;
        default:
            break;
    }
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

uint32_t CKQConvertKey::nCalculateKeySize(uint16_t wTypeVG, uint32_t nTaille) {
    return nCalculateKeySize(eGetItemType(wTypeVG), nTaille);
}

// --- Building a key -----------------------------------------------------------------------------------

size_t CKQConvertKey::__nConvertKey(unsigned char* pbyCle, size_t nTailleCle, const void* pSource,
                                    size_t nLongueur, eITEMTYPE eType, unsigned nOptions, int nPrecision,
                                    int nEchelle, int nCharset, unsigned nFlagsSource) {
    if (pbyCle == nullptr || nTailleCle == 0 || pSource == nullptr) return 0;
    // These types use the room they are given and write straight into the key; the ones after this
    // switch have a fixed layout.
    switch (eType) {
        case KQIT_TEXTE:
        case KQIT_TEXTE_12:
        case KQIT_TEXTE_27:
            return _nSTR_to_Key(pbyCle, nTailleCle, static_cast<const char*>(pSource), nLongueur, nOptions,
                                nCharset);
        case KQIT_PSTRW:
        case KQIT_DSTRW:
            return _nUNICODE_to_Key(pbyCle, nTailleCle, pSource, nLongueur, nOptions, nFlagsSource);
        case KQIT_BINAIRE:
            return _nBin_to_Key(pbyCle, nTailleCle, static_cast<const unsigned char*>(pSource), nLongueur);
        case KQIT_OBJET_136:
            return _nCombination_to_Key(pbyCle, nTailleCle, pSource, nLongueur);
        case KQIT_UUID_128:
            return _nCombination_to_Key(pbyCle, nTailleCle, pSource, __nMin(nLongueur, 16));
        case KQIT_UUID_256:
            return _nCombination_to_Key(pbyCle, nTailleCle, pSource, __nMin(nLongueur, 32));
        default:
            break;
    }

    // Fixed layouts: built whole, then cut to the key.
    unsigned char aby[knTailleCleDecimal] = {};
    size_t nLayout = 0;
    switch (eType) {
        case KQIT_I1:
        case KQIT_BOOL:
            _I1_to_Key(aby, __tLit<int8_t>(pSource, nLongueur));
            nLayout = 1;
            break;
        case KQIT_UI1:
        case KQIT_CARA:
            _UI1_to_Key(aby, __tLit<uint8_t>(pSource, nLongueur));
            nLayout = 1;
            break;
        case KQIT_I2:
            _I2_to_Key(aby, __tLit<int16_t>(pSource, nLongueur));
            nLayout = 2;
            break;
        case KQIT_UI2:
            _UI2_to_Key(aby, __tLit<uint16_t>(pSource, nLongueur));
            nLayout = 2;
            break;
        case KQIT_I4:
            _I4_to_Key(aby, __tLit<int32_t>(pSource, nLongueur));
            nLayout = 4;
            break;
        case KQIT_UI4:
        case KQIT_OBJET_135:
            _UI4_to_Key(aby, __tLit<uint32_t>(pSource, nLongueur));
            nLayout = 4;
            break;
        case KQIT_I8:
        case KQIT_DUREE:
            _I8_to_Key(aby, __tLit<int64_t>(pSource, nLongueur));
            nLayout = 8;
            break;
        case KQIT_UI8:
            _UI8_to_Key(aby, __tLit<uint64_t>(pSource, nLongueur));
            nLayout = 8;
            break;
        case KQIT_R4:
            _R4_to_Key(aby, __tLit<float>(pSource, nLongueur));
            nLayout = 4;
            break;
        case KQIT_R8:
            _R8_to_Key(aby, __tLit<double>(pSource, nLongueur));
            nLayout = 8;
            break;
        case KQIT_CY: {
            const CMoney st = __tLit<CMoney>(pSource, nLongueur);
            _CY_to_Key(aby, &st);
            nLayout = sizeof st;
            break;
        }
        case KQIT_DATETIME: {
            // Missing bytes of a short source stay 0, so _DateTime_to_Key can read its 8 bytes.
            unsigned char abyDateHeure[8] = {};
            memcpy(abyDateHeure, pSource, __nMin(nLongueur, sizeof abyDateHeure));
            _DateTime_to_Key(aby, abyDateHeure);
            nLayout = 8;
            break;
        }
        case KQIT_DECIMAL: {
            // Unlike the integers, a short decimal is refused, since its whole binary form is read
            // below.
            if (nLongueur < VM_DECIMAL_TAILLE_BINAIRE) return 0;
            if (!_Decimal_to_Key(aby, static_cast<const unsigned char*>(pSource), nPrecision, nEchelle))
                return 0;
            nLayout = knTailleCleDecimal;
            break;
        }
        default:
            // Buffers and unknown types have no key.
            return 0;
    }
    // Integer layouts start with the most significant byte, so a cut key keeps the bytes that
    // weigh most: 70000 as VG_I4 is 80 01 11 70, and a 2-byte key holds 80 01. Values that close
    // then share a key.
    const size_t n = __nMin(nLayout, nTailleCle);
    memcpy(pbyCle, aby, n);
    return n;
}

size_t CKQConvertKey::_nSTR_to_Key(unsigned char* pbyCle, size_t nTailleCle, const char* pszTexte,
                                   size_t nLongueur, unsigned nOptions, int nCharset) {
    if (pbyCle == nullptr || nTailleCle == 0 || pszTexte == nullptr || nLongueur == 0) return 0;
    const unsigned nMappage = __nOptionsMappage(nOptions);
    const int nSource = __nEntier(nLongueur);
    if (nMappage == 0) {
        const size_t n = __nMin(nLongueur, nTailleCle);
        memcpy(pbyCle, pszTexte, n);
        memset(pbyCle + n, 0, nTailleCle - n);
    } else {
        __RemplaceCle(pbyCle, nTailleCle, [&](char* pszOut, int nTaille) {
            return STR_nMapStringEx_Charset(nCharset, nMappage, pszOut, nTaille, pszTexte, nSource);
        });
    }
    if (nCharset != 0) {
        // strnlen, because a text that fills the key has no terminator at this stage. The copy
        // gives the sort mapping a terminated source, apart from the key it will overwrite.
        const size_t nTexte = strnlen(reinterpret_cast<const char*>(pbyCle), nTailleCle);
        CTWorkBuffer<char> clTexte(nTexte + 1);
        if (clTexte.p() != nullptr) {
            memcpy(clTexte.p(), pbyCle, nTexte);
            clTexte.p()[nTexte] = 0;
            __RemplaceCle(pbyCle, nTailleCle, [&](char* pszOut, int nTaille) {
                return STR_MapStringSortEx_Charset(nCharset, pszOut, nTaille, clTexte.p(), __nEntier(nTexte));
            });
        }
    }
    // Whatever was done above, the key ends with a zero, so a key of n bytes carries at most n - 1
    // of text.
    pbyCle[nTailleCle - 1] = 0;
    // The highest-value marker at the end of the text (before blanks) survives the mapping.
    if (nTailleCle >= 2) {
        const auto* pby = reinterpret_cast<const unsigned char*>(pszTexte);
        // Starts at the last index lying both in the text and before the key's final zero, then
        // goes down. For 'A', 'B', FF, blank in a 10-byte key: index 3 is skipped, 2 gets FF back,
        // and 'B' at 1 stops the loop.
        for (size_t i = __nMin(nLongueur - 1, nTailleCle - 2) + 1; i-- > 0;) {
            if (pby[i] == ' ' || pby[i] == 0) continue;
            if (pby[i] != 0xFF) break;
            pbyCle[i] = 0xFF;
        }
    }
    return nTailleCle;
}

namespace {

// One UTF-16 unit as big-endian key bytes that order texts by code point, as the server and the
// runtime compare them: surrogate units (characters above U+FFFF) move after U+E000-U+FFFF, which
// move down into the room they leave. Zero stays zero, so a shorter text still sorts first.
uint16_t __wOrdreCodePoint(uint16_t w) {
    // U+FFFD becomes F7FD, while a surrogate D83D becomes F83D and so sorts after it. The two
    // ranges land side by side without overlap: D800-F7FF and F800-FFFF.
    if (w >= 0xE000)
        w = static_cast<uint16_t>(w - 0x800);
    else if (w >= 0xD800)
        w = static_cast<uint16_t>(w + 0x2000);
    // On a little-endian host the swap puts the high byte first in memory: 0041 is stored as 00
    // 41.
    return static_cast<uint16_t>((w >> 8) | (w << 8));
}

}  // namespace

size_t CKQConvertKey::_nUNICODE_to_Key(unsigned char* pbyCle, size_t nTailleCle, const void* pTexte,
                                       size_t nLongueur, unsigned nOptions, unsigned nFlagsSource) {
    if (pbyCle == nullptr || nTailleCle == 0 || pTexte == nullptr || nLongueur == 0) return 0;
    const size_t nUnites = nTailleCle / 2;
    // A key without room for a unit holds no text.
    if (nUnites == 0) {
        pbyCle[0] = 0;
        return 0;
    }
    // pbyCle may have any alignment, so the units are worked on in a buffer of uint16_t and copied
    // back as bytes.
    CTWorkBuffer<uint16_t> clUnites(nUnites);
    if (clUnites.p() == nullptr) {
        memset(pbyCle, 0, nTailleCle);
        return 0;
    }
    uint16_t* pUnites = clUnites.p();
    // Units the source does not reach stay 0, so a shorter text sorts before its extensions.
    memset(pUnites, 0, nUnites * sizeof(uint16_t));
    const bool bWchar = (nFlagsSource & KQCLE_SOURCE_WCHAR) != 0;
    const size_t nCaracteres = nLongueur / (bWchar ? sizeof(wchar_t) : sizeof(uint16_t));
    size_t nProduits;
    if (IKQMappeurTexte* piMappeur = __piMappeur(nOptions)) {
        const int n = piMappeur->nMappe(pUnites, __nEntier(nUnites), pTexte, __nEntier(nCaracteres),
                                        bWchar ? KQ_SOURCE_WCHAR : 0u);
        // What the mapper wrote is counted up to its first zero, so a terminator mapped along with
        // the text is not counted.
        size_t nAvantZero = 0;
        while (nAvantZero < static_cast<size_t>(n > 0 ? n : 0) && pUnites[nAvantZero] != 0) ++nAvantZero;
        nProduits = 2 * nAvantZero;
    } else if (bWchar) {
        WideCharToUTF16(static_cast<const wchar_t*>(pTexte), __nEntier(nCaracteres), pUnites,
                        __nEntier(nUnites));
        nProduits = __nMin(nTailleCle, 2 * nCaracteres);
    } else {
        memcpy(pUnites, pTexte, __nMin(nLongueur, nUnites * sizeof(uint16_t)));
        nProduits = __nMin(nLongueur, nTailleCle);
    }
    // A 10-byte key carries 4 units at most: the fifth is kept as terminator and the loop below
    // leaves it out.
    pUnites[nUnites - 1] = 0;
    // Weights or units, big-endian either way, so that memcmp orders them.
    for (size_t i = 0; i + 1 < nUnites; ++i)
        pUnites[i] = (nOptions & KQCLE_POIDS) ? tabUCS2FastSort[pUnites[i]] : __wOrdreCodePoint(pUnites[i]);
    memcpy(pbyCle, pUnites, nUnites * sizeof(uint16_t));
    if (nTailleCle % 2) pbyCle[nTailleCle - 1] = 0;
    return nProduits;
}

size_t CKQConvertKey::_nBin_to_Key(unsigned char* pbyCle, size_t nTailleCle, const unsigned char* pbyOctets,
                                   size_t nOctets) {
    if (pbyCle == nullptr || nTailleCle == 0) return 0;
    // Two key bytes for each source byte: a 5-byte key takes 2 source bytes and its last byte is
    // padded.
    const size_t n = pbyOctets ? __nMin(nOctets, nTailleCle / 2) : 0;
    for (size_t i = 0; i < n; ++i) {
        pbyCle[2 * i] = static_cast<unsigned char>(pTabByteToChar256[pbyOctets[i]][0]);
        pbyCle[2 * i + 1] = static_cast<unsigned char>(pTabByteToChar256[pbyOctets[i]][1]);
    }
    // The padding is the character '0', not a zero byte; the answer counts the converted part
    // alone.
    memset(pbyCle + 2 * n, '0', nTailleCle - 2 * n);
    return 2 * n;
}

size_t CKQConvertKey::_nCombination_to_Key(unsigned char* pbyCle, size_t nTailleCle, const void* pSource,
                                           size_t nLongueur) {
    if (pbyCle == nullptr || pSource == nullptr) return 0;
    const size_t n = __nMin(nTailleCle, nLongueur);
    memcpy(pbyCle, pSource, n);
    return n;
}

void CKQConvertKey::_I1_to_Key(unsigned char* pbyCle, int8_t n) {
    // Shifts the signed range up: -128 gives 0, -1 gives 127, 0 gives 128 and 127 gives 255.
    pbyCle[0] = static_cast<unsigned char>(static_cast<uint8_t>(n) + 128);
}

void CKQConvertKey::_UI1_to_Key(unsigned char* pbyCle, uint8_t n) {
    pbyCle[0] = n;
}

void CKQConvertKey::_I2_to_Key(unsigned char* pbyCle, int16_t n) {
    // Flipping the sign bit puts negative values first: -1 is FFFF and becomes 7FFF, 0 becomes
    // 8000, 1 becomes 8001. The 4-byte and 8-byte integers do the same.
    __EcritGrosBoutien(pbyCle, static_cast<uint16_t>(n) ^ 0x8000u, 2);
}

void CKQConvertKey::_UI2_to_Key(unsigned char* pbyCle, uint16_t n) {
    __EcritGrosBoutien(pbyCle, n, 2);
}

void CKQConvertKey::_I4_to_Key(unsigned char* pbyCle, int32_t n) {
    __EcritGrosBoutien(pbyCle, static_cast<uint32_t>(n) ^ 0x80000000u, 4);
}

void CKQConvertKey::_UI4_to_Key(unsigned char* pbyCle, uint32_t n) {
    __EcritGrosBoutien(pbyCle, n, 4);
}

void CKQConvertKey::_I8_to_Key(unsigned char* pbyCle, int64_t n) {
    __EcritGrosBoutien(pbyCle, static_cast<uint64_t>(n) ^ 0x8000000000000000u, 8);
}

void CKQConvertKey::_UI8_to_Key(unsigned char* pbyCle, uint64_t n) {
    __EcritGrosBoutien(pbyCle, n, 8);
}

void CKQConvertKey::_R4_to_Key(unsigned char* pbyCle, float d) {
    __Reel_to_Key<float, uint32_t>(pbyCle, d);
}

void CKQConvertKey::_R8_to_Key(unsigned char* pbyCle, double d) {
    __Reel_to_Key<double, uint64_t>(pbyCle, d);
}

void CKQConvertKey::_CY_to_Key(unsigned char* pbyCle, const void* pMonetaire) {
    CMoney st;
    memcpy(&st, pMonetaire, sizeof st);
    MonetaireVersCleKQ(pbyCle, &st);
}

void CKQConvertKey::_DateTime_to_Key(unsigned char* pbyCle, const void* pDateHeure) {
    uint32_t anMots[2];
    memcpy(anMots, pDateHeure, sizeof anMots);
    // Each 32-bit word is turned on its own and the first stays in front, so it decides the order
    // and the second just separates ties: words 1 and 2 give 00 00 00 01 00 00 00 02.
    __EcritGrosBoutien(pbyCle, anMots[0], 4);
    __EcritGrosBoutien(pbyCle + 4, anMots[1], 4);
}

bool CKQConvertKey::_Decimal_to_Key(unsigned char* pbyCle, const unsigned char* pbyBinaire, int nPrecision,
                                    int nEchelle) {
    memset(pbyCle, 0, knTailleCleDecimal);
    // Every key of an index must share one precision and scale: out-of-range ones take the widest.
    if (nPrecision < 1 || nPrecision > VM_DECIMAL_PRECISION_MAX) nPrecision = VM_DECIMAL_PRECISION_MAX;
    // The precision is settled first because it bounds the scale: precision 10 with scale 12 gives
    // scale 10.
    if (nEchelle < 0) nEchelle = 0;
    if (nEchelle > nPrecision) nEchelle = nPrecision;
    IVMDecimal* piDecimal = piCreeDecimalVM();
    if (piDecimal == nullptr) return false;
    // The && keeps nVersCle from running on a decimal that was not set; the object is released on
    // either outcome.
    const bool bOk = VG_bSucces(piDecimal->nSetBinaire(pbyBinaire, VM_DECIMAL_TAILLE_BINAIRE)) &&
                     VG_bSucces(piDecimal->nVersCle(pbyCle, nPrecision, nEchelle));
    LibereDecimalVM(piDecimal);
    if (!bOk) memset(pbyCle, 0, knTailleCleDecimal);
    return bOk;
}

// --- From a runtime value --------------------------------------------------------------------------------

namespace {

// The item data of a value cast to the key's value type.
class CSourceCle {
public:
    // False when the value cannot be cast.
    bool bPrepare(const CAny* pclValeur, uint16_t wTypeVG) {
        // NULL (or no value at all) keys as an empty text, in a value of our own.
        CAny clVide;
        const CAny* pclSource = pclValeur;
        if (pclSource == nullptr || pclSource->bEstNull() || pclSource->nGetType() == VG_VIDE) {
            clVide.SetType(VG_PSTRW, 0);
            pclSource = &clVide;
        }
        // VG_VIDE as the asked type means the value's own type; for NULL that is the VG_PSTRW of
        // clVide.
        m_wType = wTypeVG != VG_VIDE ? wTypeVG : pclSource->nGetType();
        // The cast works on a copy, so the caller's value keeps its type.
        m_clValeur = *pclSource;
        if (!VG_bSucces(m_clValeur.nCastTo(m_wType, nullptr, 0))) return false;
        // The data follow the type the value has after the cast, while wGetType answers the type
        // asked for.
        const uint16_t nType = m_clValeur.nGetType();
        unsigned long nTaille = 0;
        switch (nType) {
            case VG_DECIMAL: {
                const auto& cl = static_cast<const CAny_VGDECIMAL&>(m_clValeur.clGetIntern());
                IVMDecimal* piDecimal = cl.piGetDecimal();
                if (piDecimal == nullptr) return false;
                piDecimal->GetBinaire(m_aby);
                m_pData = m_aby;
                m_nTaille = VM_DECIMAL_TAILLE_BINAIRE;
                return true;
            }
            case VG_BOOL: {
                // Any value other than 0 is true, whatever its low byte.
                int32_t n = 0;
                m_clValeur->nFillBuffer(&n);
                m_aby[0] = n != 0 ? 1 : 0;
                m_pData = m_aby;
                m_nTaille = 1;
                return true;
            }
            case VG_UUID_256:
                // Always 32 bytes, whatever the buffer the value holds.
                m_clValeur->nFillDataBuffer(m_aby);
                m_pData = m_aby;
                m_nTaille = 32;
                return true;
            case VG_PSTRA:
            case VG_DSTRA:
                m_clValeur->nGetUtilDataSize(&nTaille);
                // The terminator is counted so that an empty text still has a length: _nSTR_to_Key
                // answers 0 for a length of 0.
                nTaille += 1;
                break;
            case VG_DSTRW:
            case VG_PSTRW:
                m_clValeur->nGetUtilDataSize(&nTaille);
                nTaille += sizeof(wchar_t);
                break;
            default:
                m_clValeur->nGetDataSize(&nTaille);
                break;
        }
        void* p = nullptr;
        m_clValeur->nGetDataAdr(&p);
        m_pData = p;
        m_nTaille = static_cast<size_t>(nTaille);
        // An empty binary has a null address and size 0. It is accepted, and __nConvertKey answers
        // 0 for it.
        return m_pData != nullptr || m_nTaille == 0;
    }

    uint16_t wGetType() const { return m_wType; }
    const void* pGetData() const { return m_pData; }
    size_t nGetTaille() const { return m_nTaille; }
    // Tells _nUNICODE_to_Key that the source holds wchar_t, whose size it must divide by, rather
    // than UTF-16 units.
    unsigned nGetFlagsSource() const {
        return bVGChaineLarge(m_clValeur.nGetType()) || m_clValeur.nGetType() == VG_PSTRW ? KQCLE_SOURCE_WCHAR
                                                                                          : 0u;
    }

private:
    // Kept as a member because m_pData may point into it or into m_aby. Copying a CSourceCle would
    // leave the copy's m_pData on the original, so it is passed by reference.
    CAny m_clValeur;
    uint16_t m_wType = VG_VIDE;
    const void* m_pData = nullptr;
    size_t m_nTaille = 0;
    // Must hold the larger of a 32-byte identifier and the binary form of a decimal.
    unsigned char m_aby[32] = {};
};

size_t __nConstruitCle(const CSourceCle& clSource, unsigned char* pbyCle, size_t nTailleCle,
                       unsigned nOptions, int nPartieEntiere, int nPartieDecimale) {
    // The converters may write fewer bytes than the key has; the rest must be the same for equal
    // values.
    memset(pbyCle, 0, nTailleCle);
    // The decimal precision is the sum of both parts: 10 and 2 give precision 12 and scale 2. The
    // charset is 0, so _nSTR_to_Key skips its sort mapping.
    const size_t n = CKQConvertKey::__nConvertKey(
        pbyCle, nTailleCle, clSource.pGetData(), clSource.nGetTaille(),
        CKQConvertKey::eGetItemType(clSource.wGetType()), nOptions, nPartieEntiere + nPartieDecimale,
        nPartieDecimale, 0, clSource.nGetFlagsSource());
    // The whole key is inverted, padding included. "A" in 3 bytes, 41 00 00, becomes BE FF FF and
    // "AB" becomes BE BD FF, so "AB" now sorts first.
    if (nOptions & KQCLE_DESCENDANT) CConvertKey::__InvertKey(pbyCle, nTailleCle);
    return n;
}

}  // namespace

size_t CConvertKey::nConvertKeyAndGetSize(CAny* pclValeur, unsigned char* pbyCle, size_t nTailleCle,
                                          uint16_t wTypeVG, uint16_t wOptions, int nPartieEntiere,
                                          int nPartieDecimale) {
    if (pbyCle == nullptr || nTailleCle == 0) return 0;
    CSourceCle clSource;
    if (!clSource.bPrepare(pclValeur, wTypeVG)) {
        memset(pbyCle, 0, nTailleCle);
        return 0;
    }
    return __nConstruitCle(clSource, pbyCle, nTailleCle, wOptions, nPartieEntiere, nPartieDecimale);
}

// The key is sized from the value and allocated with malloc, and the caller must free it. The
// answer is the count __nConvertKey gives, which can be smaller than the allocation and even 0
// with a key allocated, so the pointer, not the count, tells whether there is something to free.
size_t CConvertKey::nConvertKeyAndGetSize(CAny* pclValeur, unsigned char** ppbyCle, uint16_t wTypeVG,
                                          uint16_t wOptions, int nPartieEntiere, int nPartieDecimale) {
    if (ppbyCle == nullptr) return 0;
    *ppbyCle = nullptr;
    CSourceCle clSource;
    if (!clSource.bPrepare(pclValeur, wTypeVG)) return 0;
    const uint64_t nTaille = clSource.nGetTaille();
    // nCalculateKeySize takes 32 bits; a larger size would be cut by the cast.
    if (nTaille > UINT32_MAX) return 0;
    const size_t nTailleCle =
        CKQConvertKey::nCalculateKeySize(clSource.wGetType(), static_cast<uint32_t>(nTaille));
    // An empty binary ends here, with no key.
    if (nTailleCle == 0) return 0;
    auto* pbyCle = static_cast<unsigned char*>(malloc(nTailleCle));
    if (pbyCle == nullptr) return 0;
    *ppbyCle = pbyCle;
    return __nConstruitCle(clSource, pbyCle, nTailleCle, wOptions, nPartieEntiere, nPartieDecimale);
}

void CConvertKey::__InvertKey(unsigned char* pby, size_t n) {
    if (pby == nullptr) return;
    size_t i = 0;
    // Four bytes at a time, then singly: 10 bytes are two words and 2 bytes. memcpy allows any
    // alignment, and a second call restores the key.
    for (; i + 4 <= n; i += 4) {
        uint32_t nMot;
        memcpy(&nMot, pby + i, 4);
        nMot = ~nMot;
        memcpy(pby + i, &nMot, 4);
    }
    for (; i < n; ++i) pby[i] = static_cast<unsigned char>(~pby[i]);
}
