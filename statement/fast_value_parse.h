// Server texts of the common kinds written straight into the record slot a column's value is bound
// to: integers into integer slots, texts into 8-bit text slots and numbers into decimal slots, read
// once from the server's bytes.
//
// Every browse row passes each of its values through here. The general conversion
// (CNAConvertVariant::bSetValueDB) takes a detour through wide text and the runtime's number
// conversion; for the texts handled here it gives exactly the bytes written here, so a text whose
// result could differ in any way (a number out of the slot's range, an unusual form, a character
// outside the simple cases, a text that does not fit) is left to it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "driver/connection_description.h"
#include "statement/convert_variant.h"
#include "statement/variant_connection.h"

class INAItemDescription;

class CNAFastValue {
public:
    // A non-NULL server text of nLength bytes in the server's code page, followed by a zero byte. 1
    // when the text was written (*pbResult is then what bSetValueDB would have answered, and the value
    // is not NULL); 0 when the general conversion must run, the variant untouched.
    static int s_bSetServerText(CNAConvertVariant* pclValue, const char* pszText, uint64_t nLength,
                                unsigned nServerCodePage, int* pbResult);

    // The way a column's values go into its slot, worked out from its variant at the first value and
    // taken for the next ones while the variant shows the same binding: the same storage, type, items,
    // code pages and state. Row after row only the text is read and the slot written; whatever the
    // road cannot prove goes to s_bSetServerText, then to the general conversion.
    struct STRoad {
        enum eKIND : int32_t {
            RD_NONE = 0,     // not worked out, or none: s_bSetServerText decides each value
            RD_INTEGER,      // an integer slot
            RD_TEXT_COPY,    // an 8-bit slot in the server's own code page: the bytes, cut at the slot
            RD_TEXT_LATIN1,  // an 8-bit slot in 1252 or ISO 8859-1 from UTF-8
            RD_DECIMAL,      // a decimal slot, at the item's precision and scale
            RD_DATE8,        // a date slot from YYYY-MM-DD
        };
        eKIND eKind = RD_NONE;
        // What the road was worked out from; null until it is worked out.
        const CNAConvertVariant* pclVariant = nullptr;
        const unsigned char* pbySlot = nullptr;
        uint64_t nCapacity = 0;
        // The items are held (a reference each) while the road is kept: an item seen again at the
        // same address is the same item, with the same precision and type.
        INAItemDescription* piHost = nullptr;
        INAItemDescription* piDatabase = nullptr;
        unsigned nServerCodePage = 0;
        int32_t nAnsiCodePage = 0;
        uint16_t wType = 0;
        // An integer: the bytes written of it, the greatest magnitudes of each sign.
        uint16_t nIntegerCopy = 0;
        uint64_t nMaxPositive = 0;
        uint64_t nMaxNegative = 0;
        // A decimal item's precision and scale.
        int32_t nPrecision = 0;
        int32_t nScale = 0;

        STRoad() = default;
        STRoad(const STRoad&) = delete;
        STRoad& operator=(const STRoad&) = delete;
        STRoad(STRoad&& st) noexcept { *this = static_cast<STRoad&&>(st); }
        STRoad& operator=(STRoad&& st) noexcept;
        ~STRoad() { Forget(); }
        // Back to no road, the items let go.
        void Forget();
    };

    // s_bSetServerText by the column's road (worked out anew when the variant no longer shows what
    // it was made from): the same answer, the same slot and state, for every text. The variant is
    // never null. Inline: it runs for every value of every row read.
    static int s_bSetByRoad(STRoad* pstRoad, CNAConvertVariant* pclValue, const char* pszText, uint64_t nLength,
                            unsigned nServerCodePage, int* pbResult);

    // The road's own part of s_bSetByRoad for a text that is not null: true when the variant (which
    // may be null) still shows what the road was worked out from and the road wrote the text, the
    // value then not NULL and what bSetValueDB would have answered 1; false with nothing touched
    // otherwise, s_bSetByRoad then deciding as ever. Inline: a row read passes each of its values here
    // first.
    static bool s_bSetOnRoad(const STRoad& stRoad, CNAConvertVariant* pclValue, const char* pszText,
                             uint64_t nLength, unsigned nServerCodePage);

    // The integer a text of the server's integer form stands for: an optional '-' and 1 to 20
    // digits, nothing else. False for any other text or a magnitude beyond 64 bits. Inline into each
    // caller: a row read passes each of its integers here, and a call would keep its two answers and
    // the caller's live values on the stack.
    static bool s_bReadInteger(const char* pszText, uint64_t nLength, bool* pbNegative, uint64_t* pnMagnitude);

private:
    // variant_connection::nGetAnsiCodePage with the connection's own code page read inline: a text
    // column of every row asks it.
    static int32_t s_nAnsiCodePage(CNAConnectionDescription* pclConnection) {
        if (pclConnection != nullptr) {
            const int32_t n = pclConnection->nGetAnsiCodePage();
            if (n != CNAConnectionDescription::CODEPAGE_NONE) return n;
        }
        return variant_connection::nGetAnsiCodePage(pclConnection);
    }
    // The road of the variant as it is now, for the code pages given.
    static void s_PlanRoad(STRoad* pstRoad, const CNAConvertVariant* pclValue, unsigned nServerCodePage);
    // Whether the variant (never null) still shows what the road was worked out from.
    static bool s_bRoadHolds(const STRoad& stRoad, const CNAConvertVariant* pclValue, unsigned nServerCodePage);
    // s_bSetByRoad where s_bSetOnRoad declined: 0 where the road refuses the text itself (the general
    // conversion then reads it), s_bSetOffRoad where the road is not the variant's or does not apply.
    static int s_bSetOffOnRoad(STRoad* pstRoad, CNAConvertVariant* pclValue, const char* pszText,
                               uint64_t nLength, unsigned nServerCodePage, int* pbResult);
    // A value off the planned road: s_bSetServerText, and the road worked out anew when it no longer holds.
    static int s_bSetOffRoad(STRoad* pstRoad, CNAConvertVariant* pclValue, const char* pszText, uint64_t nLength,
                             unsigned nServerCodePage, int* pbResult);
    // A UTF-8 text into a slot in 1252 or ISO 8859-1 as s_bSetServerText writes it, the value then
    // written (s_Written); 0, the variant untouched, where it declines.
    static int s_bLatin1ToSlot(const STRoad& stRoad, CNAConvertVariant* pclValue, const char* pszText,
                               uint64_t nLength);
    // A plain number into a decimal slot as s_bSetServerText writes it without the runtime, the value
    // then written (s_Written); false, the variant untouched, where it declines. Inline, as the two
    // below: a row read passes each of its decimals here.
    static bool s_bPlainDecimalToSlot(const STRoad& stRoad, CNAConvertVariant* pclValue, const char* pszText,
                                      uint64_t nLength);
    // A plain number text ([-]digits[.digits]) of at most 18 significant digits into a decimal slot of
    // nCapacity bytes at a precision and a scale, as any_data::nDecimalToSlot lays it out: the value
    // times 10^scale as a two's-complement integer, least significant byte first, over the whole slot.
    // False for any other text, a text with more decimals than the scale (rounding is the runtime's), a
    // value beyond the precision or one wider than the slot: the runtime's own reading handles those.
    // The precision and scale are taken as given: 1 to VM_DECIMAL_PRECISION_MAX, 0 to the precision.
    static bool s_bPlainDecimalAt(const char* psz, uint64_t n, int nPrecision, int nScale,
                                  unsigned char* pbyOut, uint64_t nCapacity);
    // The value read (its digits, nDecimals of them after the point) brought to the scale and stored in
    // a decimal slot of nCapacity bytes: the value times 10^scale as a two's-complement integer of the
    // slot's width, least significant byte first. False with more decimals than the scale (the rounding
    // is the runtime's), a value that, brought to the scale, reaches 10^18 or 10^precision, or one that
    // the slot's width cannot hold.
    static bool s_bScaleAndStore(uint64_t nValue, uint64_t nDecimals, bool bNegative, int nPrecision,
                                 int nScale, unsigned char* pbyOut, uint64_t nCapacity);
    static constexpr uint64_t s_knPow10[19] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL,
                                               10000000000000000ULL,
                                               100000000000000000ULL,
                                               1000000000000000000ULL};
    // What a value written by a road leaves besides its slot: the value not NULL and not changed.
    static void s_Written(CNAConvertVariant* pclValue) {
        pclValue->m_nChanged = 0;
        pclValue->pclGetValue()->SetNull(false);
    }
    // s_PutText of a text of four to eight bytes, all ASCII, that fits before the terminator of a slot
    // of at least nine bytes, in whole words; false, nothing written, for any other text or slot.
    // Inline into the row fill, where a call would keep the loop's values on the stack.
    [[gnu::always_inline]] static bool s_bShortAsciiToSlot(CNAConvertVariant* pclValue, unsigned char* pbySlot,
                                                           uint64_t nCapacity, const char* pszText,
                                                           uint64_t nLength) {
        if constexpr (std::endian::native != std::endian::little) return false;
        // Eight bytes at most always fit before the terminator of nine.
        if (nLength < 4 || nLength > 8 || nCapacity < 9) return false;
        // Its first and last four bytes (which may overlap) hold it whole.
        uint32_t nFirst = 0;
        uint32_t nLast = 0;
        std::memcpy(&nFirst, pszText, 4);
        std::memcpy(&nLast, pszText + nLength - 4, 4);
        if (((nFirst | nLast) & 0x80808080U) != 0) return false;
        // The text and its zeros up to the eighth byte: where the halves overlap they hold the same bytes.
        const uint64_t nHead = uint64_t{nFirst} | (uint64_t{nLast} << (8 * (nLength - 4)));
        // The zeros after the eighth byte, the last word first (it may overlap the first), the head last.
        constexpr uint64_t knZero = 0;
        std::memcpy(pbySlot + nCapacity - 8, &knZero, 8);
        for (uint64_t k = 8; k + 8 < nCapacity; k += 8) std::memcpy(pbySlot + k, &knZero, 8);
        std::memcpy(pbySlot, &nHead, 8);
        pclValue->m_nLength = nLength;
        return true;
    }
    static void s_PutText(CNAConvertVariant* pclValue, unsigned char* pbySlot, uint64_t nCapacity,
                          const char* pszText, uint64_t nCopy) {
        std::memcpy(pbySlot, pszText, static_cast<size_t>(nCopy));
        std::memset(pbySlot + nCopy, 0, static_cast<size_t>(nCapacity - nCopy));
        pclValue->m_nLength = nCopy;
    }
};

[[gnu::always_inline]] inline bool CNAFastValue::s_bReadInteger(const char* pszText, uint64_t nLength,
                                                                bool* pbNegative, uint64_t* pnMagnitude) {
    uint64_t i = 0;
    *pbNegative = nLength > 0 && pszText[0] == '-';
    if (*pbNegative) i = 1;
    if (i == nLength || nLength - i > 20) return false;
    uint64_t n = 0;
    // Nineteen digits cannot overflow: only the twentieth needs the test.
    const uint64_t nSafe = nLength - i < 19 ? nLength : i + 19;
    for (; i < nSafe; ++i) {
        const unsigned nDigit = static_cast<unsigned char>(pszText[i]) - static_cast<unsigned>('0');
        if (nDigit > 9) return false;
        n = n * 10 + nDigit;
    }
    for (; i < nLength; ++i) {
        const unsigned nDigit = static_cast<unsigned char>(pszText[i]) - static_cast<unsigned>('0');
        if (nDigit > 9) return false;
        if (n > (UINT64_MAX - nDigit) / 10) return false;
        n = n * 10 + nDigit;
    }
    *pnMagnitude = n;
    return true;
}

inline bool CNAFastValue::s_bRoadHolds(const STRoad& st, const CNAConvertVariant* pcl, unsigned nServerCodePage) {
    return pcl == st.pclVariant && pcl->m_pbyData == st.pbySlot && pcl->m_nCapacity == st.nCapacity &&
           pcl->m_eVarType == NA_VARTYPE_BOUND && pcl->m_nDBFormState != CNAConvertVariant::DBFORM_NONE &&
           pcl->m_piHostItem == st.piHost && pcl->m_piDatabaseItem == st.piDatabase &&
           nServerCodePage == st.nServerCodePage && pcl->wGetVGType() == st.wType;
}

[[gnu::always_inline]] inline bool CNAFastValue::s_bScaleAndStore(uint64_t nValue, uint64_t nDecimals,
                                                                  bool bNegative, int nPrecision, int nScale,
                                                                  unsigned char* pbyOut, uint64_t nCapacity) {
    if (nDecimals > static_cast<uint64_t>(nScale)) return false;
    const uint64_t nShift = static_cast<uint64_t>(nScale) - nDecimals;
    if (nShift > 18) {
        if (nValue != 0) return false;
    } else {
        if (nValue >= s_knPow10[18 - nShift]) return false;
        nValue *= s_knPow10[nShift];
    }
    if (nPrecision < 18 && nValue >= s_knPow10[nPrecision]) return false;
    const uint64_t nLow = bNegative ? ~nValue + 1 : nValue;
    const unsigned char byHigh = bNegative && nValue != 0 ? 0xFF : 0x00;
    if (nCapacity >= 8) {
        // Below 10^18 the value fits in 64 bits: the rest of the slot is its sign.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(pbyOut, &nLow, 8);
        } else {
            for (int k = 0; k < 8; ++k) pbyOut[k] = static_cast<unsigned char>(nLow >> (8 * k));
        }
        std::memset(pbyOut + 8, byHigh, static_cast<size_t>(nCapacity - 8));
        return true;
    }
    // A narrower slot holds the values of its own width; the others are the general reading's error.
    if (nCapacity == 0) return false;
    const uint64_t nLimit = uint64_t{1} << (8 * nCapacity - 1);
    if (bNegative ? nValue > nLimit : nValue >= nLimit) return false;
    for (uint64_t k = 0; k < nCapacity; ++k) pbyOut[k] = static_cast<unsigned char>(nLow >> (8 * k));
    return true;
}

[[gnu::always_inline]] inline bool CNAFastValue::s_bPlainDecimalAt(const char* psz, uint64_t n,
                                                                   int nPrecision, int nScale,
                                                                   unsigned char* pbyOut,
                                                                   uint64_t nCapacity) {
    const bool bNegative = n > 0 && psz[0] == '-';
    uint64_t i = bNegative ? 1 : 0;
    uint64_t nValue = 0;
    int nDigits = 0;
    // Leading zeros are not significant digits: 18 of the others at most. Inline as the reading
    // itself: a call would keep the value and the place on the stack.
    const auto bDigits = [&](uint64_t* pi) __attribute__((always_inline)) {
        // No more than 18 characters hold no more than 18 digits: nothing to count.
        if (n <= 18) {
            for (; *pi < n; ++*pi) {
                // The digit as wide as the value: a narrower one needs a register of its own to be
                // widened in, which this loop, inline in the row fill, has not.
                const uint64_t nDigit = uint64_t{static_cast<unsigned char>(psz[*pi])} - uint64_t{'0'};
                if (nDigit > 9) break;
                nValue = nValue * 10 + nDigit;
            }
            return true;
        }
        for (; *pi < n; ++*pi) {
            const unsigned nDigit = static_cast<unsigned char>(psz[*pi]) - static_cast<unsigned>('0');
            if (nDigit > 9) break;
            if (nValue == 0 && nDigit == 0) continue;
            if (++nDigits > 18) return false;
            nValue = nValue * 10 + nDigit;
        }
        return true;
    };
    const uint64_t nIntegerStart = i;
    if (!bDigits(&i) || i == nIntegerStart) return false;
    uint64_t nDecimals = 0;
    if (i < n) {
        if (psz[i] != '.') return false;
        const uint64_t nFractionStart = ++i;
        if (!bDigits(&i) || i != n || i == nFractionStart) return false;
        nDecimals = i - nFractionStart;
    }
    return s_bScaleAndStore(nValue, nDecimals, bNegative, nPrecision, nScale, pbyOut, nCapacity);
}

[[gnu::always_inline]] inline bool CNAFastValue::s_bPlainDecimalToSlot(const STRoad& st,
                                                                       CNAConvertVariant* pcl,
                                                                       const char* pszText,
                                                                       uint64_t nLength) {
    // The road is worked out only for a precision and a scale within their bounds.
    if (!s_bPlainDecimalAt(pszText, nLength, st.nPrecision, st.nScale, pcl->m_pbyData, st.nCapacity))
        return false;
    s_Written(pcl);
    return true;
}

[[gnu::always_inline]] inline bool CNAFastValue::s_bSetOnRoad(const STRoad& st, CNAConvertVariant* pcl,
                                                              const char* pszText, uint64_t nLength,
                                                              unsigned nServerCodePage) {
    // A road worked out names its variant: a null one never matches it.
    if (pcl != st.pclVariant || pcl == nullptr || !s_bRoadHolds(st, pcl, nServerCodePage) || nLength == 0)
        return false;
    unsigned char* pbySlot = pcl->m_pbyData;
    const uint64_t nCapacity = st.nCapacity;
    switch (st.eKind) {
        case STRoad::RD_INTEGER: {
            if constexpr (std::endian::native != std::endian::little) return false;
            bool bNegative = false;
            uint64_t nMagnitude = 0;
            if (!s_bReadInteger(pszText, nLength, &bNegative, &nMagnitude) ||
                nMagnitude > (bNegative ? st.nMaxNegative : st.nMaxPositive))
                return false;
            // The value's bytes: its type's are the low ones of its 64-bit two's complement.
            const uint64_t nValue = bNegative ? 0 - nMagnitude : nMagnitude;
            switch (st.nIntegerCopy) {
                case 8:
                    std::memcpy(pbySlot, &nValue, 8);
                    break;
                case 4:
                    std::memcpy(pbySlot, &nValue, 4);
                    break;
                default:
                    std::memcpy(pbySlot, &nValue, st.nIntegerCopy);
                    break;
            }
            break;
        }
        case STRoad::RD_TEXT_COPY:
        case STRoad::RD_TEXT_LATIN1:
            // From UTF-8 the road also depends on the code page of the runtime's 8-bit texts.
            if (nServerCodePage == 65001 && s_nAnsiCodePage(pcl->m_pclConnection) != st.nAnsiCodePage)
                return false;
            if (st.eKind != STRoad::RD_TEXT_COPY) {
                // A short ASCII text that fits is the same bytes in either code page: written as it
                // is, without the Latin-1 reading's call and staging.
                if (!s_bShortAsciiToSlot(pcl, pbySlot, nCapacity, pszText, nLength))
                    return s_bLatin1ToSlot(st, pcl, pszText, nLength) != 0;
                break;
            }
            s_PutText(pcl, pbySlot, nCapacity, pszText, nLength < nCapacity - 1 ? nLength : nCapacity - 1);
            break;
        case STRoad::RD_DECIMAL:
            return pszText[nLength] == 0 && s_bPlainDecimalToSlot(st, pcl, pszText, nLength);
        case STRoad::RD_DATE8: {
            // YYYY-MM-DD, its digits written without the dashes.
            const char* p = pszText;
            if (nLength != 10) return false;
            char ac[8];
            uint64_t nWord = 0;
            if constexpr (std::endian::native == std::endian::little) {
                uint64_t nHead = 0;
                uint16_t nDay = 0;
                std::memcpy(&nHead, p, 8);
                std::memcpy(&nDay, p + 8, 2);
                if (((nHead >> 32) & 0xFF) != '-' || (nHead >> 56) != '-') return false;
                nWord = (nHead & 0xFFFFFFFFULL) | ((nHead >> 8) & 0xFFFF00000000ULL) | (uint64_t{nDay} << 48);
                std::memcpy(ac, &nWord, 8);
            } else {
                if (p[4] != '-' || p[7] != '-') return false;
                const char acDigits[8] = {p[0], p[1], p[2], p[3], p[5], p[6], p[8], p[9]};
                std::memcpy(ac, acDigits, 8);
                std::memcpy(&nWord, ac, 8);
            }
            // Eight digits: each byte 0x30 to 0x39, which adding 6 leaves below 0x40.
            constexpr uint64_t knHigh = 0xF0F0F0F0F0F0F0F0ULL;
            constexpr uint64_t knThree = 0x3030303030303030ULL;
            if ((nWord & knHigh) != knThree || ((nWord + 0x0606060606060606ULL) & knHigh) != knThree)
                return false;
            s_Written(pcl);
            if (nCapacity > sizeof ac) {
                std::memcpy(pbySlot, ac, sizeof ac);
                // A date item's slot is most often the digits and their terminator.
                if (nCapacity == sizeof ac + 1)
                    pbySlot[sizeof ac] = 0;
                else
                    std::memset(pbySlot + sizeof ac, 0, static_cast<size_t>(nCapacity - sizeof ac));
            } else {
                std::memset(pbySlot, 0, static_cast<size_t>(nCapacity));
                std::memcpy(pbySlot, ac, static_cast<size_t>(nCapacity - 1));
            }
            return true;
        }
        default:
            return false;
    }
    s_Written(pcl);
    return true;
}

[[gnu::always_inline]] inline int CNAFastValue::s_bSetByRoad(STRoad* pst, CNAConvertVariant* pcl,
                                                             const char* pszText, uint64_t nLength,
                                                             unsigned nServerCodePage, int* pbResult) {
    if (pszText != nullptr && s_bSetOnRoad(*pst, pcl, pszText, nLength, nServerCodePage)) {
        *pbResult = 1;
        return 1;
    }
    return s_bSetOffOnRoad(pst, pcl, pszText, nLength, nServerCodePage, pbResult);
}
