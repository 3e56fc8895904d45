#include "statement/fast_value_parse.h"

#include <bit>
#include <cstring>

#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/server_text.h"
#include "statement/variant_connection.h"
#include "values/value_operators.h"

namespace {

constexpr unsigned knUTF8 = 65001;

template <class T>
bool __bStore(CNAConvertVariant* pcl, bool bNegative, uint64_t nMagnitude, int64_t nMin, uint64_t nMax) {
    // The runtime's conversion answers an error beyond the type's range: that case is its own.
    if (bNegative ? nMagnitude > static_cast<uint64_t>(-(nMin + 1)) + 1 : nMagnitude > nMax) return false;
    const T t = bNegative ? static_cast<T>(-static_cast<int64_t>(nMagnitude - 1) - 1) : static_cast<T>(nMagnitude);
    uint64_t nSize = 0;
    pcl->pclGetValue()->clGetIntern().nGetSize(&nSize);
    const uint64_t nCopy = nSize < pcl->nGetCapacity() ? nSize : pcl->nGetCapacity();
    std::memcpy(pcl->pbyGetDataPtr(), &t, static_cast<size_t>(nCopy < sizeof t ? nCopy : sizeof t));
    return true;
}

// The integer into the slot by the slot's host type; false when it does not fit that type.
bool __bStoreInteger(CNAConvertVariant* pcl, unsigned nType, bool bNegative, uint64_t nMagnitude) {
    switch (nType) {
        case VG_UI2:
            return __bStore<uint16_t>(pcl, bNegative, nMagnitude, 0, UINT16_MAX);
        case VG_UI4:
            return __bStore<uint32_t>(pcl, bNegative, nMagnitude, 0, UINT32_MAX);
        case VG_UI8:
            return __bStore<uint64_t>(pcl, bNegative, nMagnitude, 0, UINT64_MAX);
        case VG_I1:
            return __bStore<int8_t>(pcl, bNegative, nMagnitude, INT8_MIN, INT8_MAX);
        case VG_I2:
            return __bStore<int16_t>(pcl, bNegative, nMagnitude, INT16_MIN, INT16_MAX);
        case VG_I4:
            return __bStore<int32_t>(pcl, bNegative, nMagnitude, INT32_MIN, INT32_MAX);
        case VG_I8:
            return __bStore<int64_t>(pcl, bNegative, nMagnitude, INT64_MIN, INT64_MAX);
        default:
            return false;
    }
}

// UTF-8 into code page 1252 or ISO 8859-1 where both agree with the character's own number: ASCII
// and U+00A0 to U+00FF. The bytes written, or -1 for any other character or when the room is short.
int64_t __nLatin1(const char* psz, uint64_t n, unsigned char* pbyOut, uint64_t nRoom) {
    uint64_t nOut = 0;
    for (uint64_t i = 0; i < n; ++i) {
        // Eight ASCII bytes at once: most texts are mostly ASCII.
        while (n - i >= 8 && nRoom - nOut >= 8) {
            uint64_t nWord = 0;
            std::memcpy(&nWord, psz + i, 8);
            if ((nWord & 0x8080808080808080ULL) != 0) break;
            std::memcpy(pbyOut + nOut, &nWord, 8);
            i += 8;
            nOut += 8;
        }
        if (i == n) break;
        const auto by = static_cast<unsigned char>(psz[i]);
        unsigned char byOut = by;
        if (by >= 0x80) {
            if ((by != 0xC2 && by != 0xC3) || i + 1 >= n) return -1;
            const auto byNext = static_cast<unsigned char>(psz[i + 1]);
            if ((byNext & 0xC0) != 0x80) return -1;
            byOut = static_cast<unsigned char>(((by & 0x1F) << 6) | (byNext & 0x3F));
            if (byOut < 0xA0) return -1;
            ++i;
        }
        if (nOut >= nRoom) return -1;
        pbyOut[nOut++] = byOut;
    }
    return static_cast<int64_t>(nOut);
}

// A plain number text ([-]digits[.digits]) of at most 18 significant digits, in the decimal binary
// form at a precision and a scale: byte 0 the precision, byte 1 the scale, then the value times
// 10^scale as a 128-bit two's-complement integer, least significant byte first. False for any other
// text, a text with more decimals than the scale (rounding is the runtime's) or a value beyond the
// precision: the runtime's own reading handles those.
bool __bPlainDecimal(const char* psz, uint64_t n, int nPrecision, int nScale, unsigned char* pbyOut) {
    if (nPrecision < 1 || nPrecision > VM_DECIMAL_PRECISION_MAX || nScale < 0 || nScale > nPrecision)
        return false;
    uint64_t i = 0;
    const bool bNegative = n > 0 && psz[0] == '-';
    if (bNegative) i = 1;
    uint64_t nValue = 0;
    int nDigits = 0;
    int nDecimals = -1;
    bool bDigit = false;
    for (; i < n; ++i) {
        const char c = psz[i];
        if (c == '.') {
            if (nDecimals >= 0 || !bDigit) return false;
            nDecimals = 0;
            continue;
        }
        const unsigned nDigit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
        if (nDigit > 9) return false;
        bDigit = true;
        if (nDecimals >= 0) ++nDecimals;
        if (nValue == 0 && nDigit == 0) continue;
        if (++nDigits > 18) return false;
        nValue = nValue * 10 + nDigit;
    }
    if (!bDigit || nDecimals == 0) return false;
    if (nDecimals < 0) nDecimals = 0;
    if (nDecimals > nScale) return false;
    // Brought to the scale; the value stays below 10^18 * 10^(scale - decimals), checked step by step.
    static constexpr uint64_t knLimit = 1000000000000000000ULL;  // 10^18
    for (int k = nDecimals; k < nScale; ++k) {
        if (nValue >= knLimit) return false;
        nValue *= 10;
    }
    if (nValue >= knLimit) return false;
    if (nPrecision < 18) {
        uint64_t nBound = 1;
        for (int k = 0; k < nPrecision; ++k) nBound *= 10;
        if (nValue >= nBound) return false;
    }
    pbyOut[0] = static_cast<unsigned char>(nPrecision);
    pbyOut[1] = static_cast<unsigned char>(nScale);
    const uint64_t nLow = bNegative ? ~nValue + 1 : nValue;
    const unsigned char byHigh = bNegative && nValue != 0 ? 0xFF : 0x00;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(pbyOut + 2, &nLow, 8);
    } else {
        for (int k = 0; k < 8; ++k) pbyOut[2 + k] = static_cast<unsigned char>(nLow >> (8 * k));
    }
    std::memset(pbyOut + 10, byHigh, 8);
    return true;
}

}  // namespace

bool CNAFastValue::s_bReadInteger(const char* pszText, uint64_t nLength, bool* pbNegative,
                                  uint64_t* pnMagnitude) {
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

int CNAFastValue::s_bSetServerText(CNAConvertVariant* pcl, const char* pszText, uint64_t nLength,
                                   unsigned nServerCodePage, int* pbResult) {
    if (pcl->eGetVarType() != NA_VARTYPE_BOUND || pcl->pbyGetDataPtr() == nullptr || pcl->nGetCapacity() == 0 ||
        pszText == nullptr || nLength == 0)
        return 0;
    const unsigned nType = pcl->wGetVGType();
    unsigned char* pbySlot = pcl->pbyGetDataPtr();
    const uint64_t nCapacity = pcl->nGetCapacity();
    bool bNegative = false;
    uint64_t nMagnitude = 0;
    if (nType >= VG_UI2 && nType <= VG_I8) {
        if (!s_bReadInteger(pszText, nLength, &bNegative, &nMagnitude)) return 0;
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr)) return 0;
        if (!__bStoreInteger(pcl, nType, bNegative, nMagnitude)) return 0;
    } else if (any_data::bIsAnsiText(nType) && nType != VG_CARA) {
        const unsigned nAnsi = static_cast<unsigned>(variant_connection::nGetAnsiCodePage(pcl->m_pclConnection));
        if (nServerCodePage == knUTF8 && nAnsi != knUTF8) {
            if (nAnsi != 1252 && nAnsi != 28591) return 0;
            // The whole text must fit before the terminator: a cut text is the general case.
            unsigned char aby[512];
            if (nCapacity - 1 > sizeof aby) return 0;
            const int64_t nOut = __nLatin1(pszText, nLength, aby, nCapacity - 1);
            if (nOut <= 0) return 0;
            if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
                return 0;
            std::memcpy(pbySlot, aby, static_cast<size_t>(nOut));
            std::memset(pbySlot + nOut, 0, static_cast<size_t>(nCapacity - static_cast<uint64_t>(nOut)));
            pcl->m_nLength = static_cast<uint64_t>(nOut);
        } else {
            if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
                return 0;
            const uint64_t nCopy = nLength < nCapacity - 1 ? nLength : nCapacity - 1;
            std::memcpy(pbySlot, pszText, static_cast<size_t>(nCopy));
            std::memset(pbySlot + nCopy, 0, static_cast<size_t>(nCapacity - nCopy));
            pcl->m_nLength = nCopy;
        }
    } else if (nType == VG_DECIMAL && nCapacity >= VM_DECIMAL_TAILLE_BINAIRE && pszText[nLength] == 0) {
        // The runtime reads the number; its decimal is written at the item's precision and scale
        // without the text being copied into a value of its own first.
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr)) return 0;
        int nItemPrecision = 0, nItemScale = 0;
        if (pcl->bGetDecimalInfo(&nItemPrecision, &nItemScale) &&
            __bPlainDecimal(pszText, nLength, nItemPrecision, nItemScale, pbySlot)) {
            pcl->m_nChanged = 0;
            pcl->pclGetValue()->SetNull(false);
            *pbResult = 1;
            return 1;
        }
        alignas(8) unsigned char abySource[VG_TAILLE_ZONE] = {};
        alignas(8) unsigned char abyDecimal[VG_TAILLE_ZONE] = {};
        std::memcpy(abySource, &pszText, sizeof pszText);
        if (!VG_bSucces(nConversionVM(abySource, VG_PSTRA, abyDecimal, VG_DECIMAL, 1, nullptr))) return 0;
        IVMDecimal* piDecimal = nullptr;
        std::memcpy(&piDecimal, abyDecimal, sizeof piDecimal);
        int nStatus = VG_OK;
        if (piDecimal != nullptr) {
            int nPrecision = 0, nScale = 0;
            if (!pcl->bGetDecimalInfo(&nPrecision, &nScale)) {
                nPrecision = piDecimal->nGetPrecision();
                nScale = piDecimal->nGetEchelle();
            }
            nStatus = piDecimal->nVersOctets(pbySlot, nPrecision, nScale);
        }
        FinConversionVM(abyDecimal, VG_DECIMAL);
        // Beyond the item's precision: the general conversion reports it.
        if (!VG_bSucces(nStatus)) return 0;
    } else if (nType == VG_DATEA) {
        // The server's YYYY-MM-DD as the general reading writes it: into a date item only, checked
        // whole before the slot is touched.
        eNA_ITEMTYPE eItem = pcl->eNAGetItemTypeAnalyse();
        if (eItem == NA_IT_EMPTY) eItem = server_text::eDateItemOfHostType(nType);
        if (!server_text::bPlainDateToSlot(pszText, static_cast<size_t>(nLength), eItem, nullptr, 0)) return 0;
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr)) return 0;
        server_text::bPlainDateToSlot(pszText, static_cast<size_t>(nLength), eItem, pbySlot,
                                      static_cast<size_t>(nCapacity));
    } else {
        return 0;
    }
    pcl->m_nChanged = 0;
    pcl->pclGetValue()->SetNull(false);
    *pbResult = 1;
    return 1;
}
