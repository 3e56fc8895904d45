#include "statement/fast_value_parse.h"

#include <bit>
#include <cstring>

#include "interfaces/INAItemDescription.h"
#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/server_text.h"
#include "statement/variant_connection.h"
#include "values/value_operators.h"

namespace {

constexpr unsigned knUTF8 = 65001;

// The width of an integer slot type and the largest magnitudes it takes either side of zero; a width
// of 0 for any other type.
struct STIntegerRange {
    uint64_t nWidth;
    uint64_t nMaxPositive;
    uint64_t nMaxNegative;
};

constexpr STIntegerRange __stIntegerRange(unsigned nType) {
    switch (nType) {
        case VG_UI2:
            return {2, UINT16_MAX, 0};
        case VG_UI4:
            return {4, UINT32_MAX, 0};
        case VG_UI8:
            return {8, UINT64_MAX, 0};
        case VG_I1:
            return {1, INT8_MAX, 128};
        case VG_I2:
            return {2, INT16_MAX, 32768};
        case VG_I4:
            return {4, INT32_MAX, 2147483648ULL};
        case VG_I8:
            return {8, INT64_MAX, 9223372036854775808ULL};
        default:
            return {0, 0, 0};
    }
}

template <class T>
void __Store(unsigned char* pbySlot, uint64_t nCopy, bool bNegative, uint64_t nMagnitude) {
    const T t =
        bNegative ? static_cast<T>(-static_cast<int64_t>(nMagnitude - 1) - 1) : static_cast<T>(nMagnitude);
    std::memcpy(pbySlot, &t, static_cast<size_t>(nCopy < sizeof t ? nCopy : sizeof t));
}

// The integer into the slot by the slot's host type, at most nCopy bytes of it (the smaller of the
// value's size and the slot's); false when it does not fit that type.
bool __bStoreInteger(unsigned char* pbySlot, uint64_t nCopy, unsigned nType, bool bNegative,
                     uint64_t nMagnitude) {
    const STIntegerRange st = __stIntegerRange(nType);
    // The runtime's conversion answers an error beyond the type's range: that case is its own.
    if (st.nWidth == 0 || nMagnitude > (bNegative ? st.nMaxNegative : st.nMaxPositive)) return false;
    switch (nType) {
        case VG_UI2:
            __Store<uint16_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        case VG_UI4:
            __Store<uint32_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        case VG_UI8:
            __Store<uint64_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        case VG_I1:
            __Store<int8_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        case VG_I2:
            __Store<int16_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        case VG_I4:
            __Store<int32_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
        default:
            __Store<int64_t>(pbySlot, nCopy, bNegative, nMagnitude);
            break;
    }
    return true;
}

bool __bIntegerSlotType(unsigned nType) {
    return nType >= VG_UI2 && nType <= VG_I8;
}

// The bytes of an integer value the slot takes: the smaller of the value's size and the slot's.
uint64_t __nIntegerCopy(CNAConvertVariant* pcl) {
    unsigned long nSize = 0;
    pcl->pclGetValue()->clGetIntern().nGetSize(&nSize);
    return nSize < pcl->nGetCapacity() ? nSize : pcl->nGetCapacity();
}

// The character of the two UTF-8 bytes at psz (nLeft of them left) when it is in Latin-1's upper
// half as code page 1252 and ISO 8859-1 both spell it (U+00A0 to U+00FF); -1 for anything else.
int __nLatin1Pair(const unsigned char* pby, uint64_t nLeft) {
    const unsigned by = pby[0];
    if ((by != 0xC2 && by != 0xC3) || nLeft < 2) return -1;
    const unsigned byNext = pby[1];
    if ((byNext & 0xC0) != 0x80) return -1;
    const unsigned nChar = ((by & 0x1F) << 6) | (byNext & 0x3F);
    return nChar < 0xA0 ? -1 : static_cast<int>(nChar);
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
            const int nChar = __nLatin1Pair(reinterpret_cast<const unsigned char*>(psz) + i, n - i);
            if (nChar < 0) return -1;
            byOut = static_cast<unsigned char>(nChar);
            ++i;
        }
        if (nOut >= nRoom) return -1;
        pbyOut[nOut++] = byOut;
    }
    return static_cast<int64_t>(nOut);
}

}  // namespace

int CNAFastValue::s_bSetServerText(CNAConvertVariant* pcl, const char* pszText, uint64_t nLength,
                                   unsigned nServerCodePage, int* pbResult) {
    if (pcl->eGetVarType() != NA_VARTYPE_BOUND || pcl->pbyGetDataPtr() == nullptr ||
        pcl->nGetCapacity() == 0 || pszText == nullptr || nLength == 0)
        return 0;
    const unsigned nType = pcl->wGetVGType();
    unsigned char* pbySlot = pcl->pbyGetDataPtr();
    const uint64_t nCapacity = pcl->nGetCapacity();
    bool bNegative = false;
    uint64_t nMagnitude = 0;
    if (__bIntegerSlotType(nType)) {
        if (!s_bReadInteger(pszText, nLength, &bNegative, &nMagnitude)) return 0;
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
            return 0;
        if (!__bStoreInteger(pbySlot, __nIntegerCopy(pcl), nType, bNegative, nMagnitude)) return 0;
    } else if (any_data::bIsAnsiText(nType) && nType != VG_CARA) {
        const unsigned nAnsi =
            static_cast<unsigned>(variant_connection::nGetAnsiCodePage(pcl->m_pclConnection));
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
            // A slot with room for its terminator only holds nothing of a text that is not empty:
            // the general conversion reports it.
            if (nCapacity < 2) return 0;
            if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
                return 0;
            const uint64_t nCopy = nLength < nCapacity - 1 ? nLength : nCapacity - 1;
            std::memcpy(pbySlot, pszText, static_cast<size_t>(nCopy));
            std::memset(pbySlot + nCopy, 0, static_cast<size_t>(nCapacity - nCopy));
            pcl->m_nLength = nCopy;
        }
    } else if (nType == VG_DECIMAL && pszText[nLength] == 0) {
        // The runtime reads the number; its decimal is written at the item's precision and scale
        // without the text being copied into a value of its own first.
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
            return 0;
        int nItemPrecision = 0, nItemScale = 0;
        // The plain reading takes a precision and a scale within their bounds only.
        if (pcl->bGetDecimalInfo(&nItemPrecision, &nItemScale) && nItemPrecision >= 1 &&
            nItemPrecision <= VM_DECIMAL_PRECISION_MAX && nItemScale >= 0 && nItemScale <= nItemPrecision &&
            s_bPlainDecimalAt(pszText, nLength, nItemPrecision, nItemScale, pbySlot, nCapacity)) {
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
            nStatus = any_data::nDecimalToSlot(piDecimal, nPrecision, nScale, pbySlot,
                                               static_cast<size_t>(nCapacity));
        }
        FinConversionVM(abyDecimal, VG_DECIMAL);
        // Beyond the item's precision or the slot's width: the general conversion reports it.
        if (!VG_bSucces(nStatus)) return 0;
    } else if (nType == VG_DATEA) {
        // The server's YYYY-MM-DD as the general reading writes it: into a date item only, checked
        // whole before the slot is touched.
        eNA_ITEMTYPE eItem = pcl->eNAGetItemTypeAnalyse();
        if (eItem == NA_IT_EMPTY) eItem = server_text::eDateItemOfHostType(nType);
        if (!server_text::bPlainDateToSlot(pszText, static_cast<size_t>(nLength), eItem, nullptr, 0))
            return 0;
        if (pcl->nGetDBFormState() == CNAConvertVariant::DBFORM_NONE && !pcl->bInitBufferDB(nullptr))
            return 0;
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

void CNAFastValue::STRoad::Forget() {
    if (piHost != nullptr) piHost->nExternalRelease();
    if (piDatabase != nullptr) piDatabase->nExternalRelease();
    piHost = nullptr;
    piDatabase = nullptr;
    eKind = RD_NONE;
    pclVariant = nullptr;
    pbySlot = nullptr;
}

CNAFastValue::STRoad& CNAFastValue::STRoad::operator=(STRoad&& st) noexcept {
    if (this == &st) return *this;
    Forget();
    eKind = st.eKind;
    pclVariant = st.pclVariant;
    pbySlot = st.pbySlot;
    nCapacity = st.nCapacity;
    piHost = st.piHost;
    piDatabase = st.piDatabase;
    nServerCodePage = st.nServerCodePage;
    nAnsiCodePage = st.nAnsiCodePage;
    wType = st.wType;
    nIntegerCopy = st.nIntegerCopy;
    nMaxPositive = st.nMaxPositive;
    nMaxNegative = st.nMaxNegative;
    nPrecision = st.nPrecision;
    nScale = st.nScale;
    st.piHost = nullptr;
    st.piDatabase = nullptr;
    st.Forget();
    return *this;
}

void CNAFastValue::s_PlanRoad(STRoad* pst, const CNAConvertVariant* pcl, unsigned nServerCodePage) {
    *pst = STRoad{};
    // Until the slot is bound and in its database form, every value plans again.
    if (pcl->m_eVarType != NA_VARTYPE_BOUND || pcl->m_nDBFormState == CNAConvertVariant::DBFORM_NONE ||
        pcl->m_pbyData == nullptr || pcl->m_nCapacity == 0)
        return;
    pst->pclVariant = pcl;
    pst->pbySlot = pcl->m_pbyData;
    pst->nCapacity = pcl->m_nCapacity;
    pst->piHost = pcl->m_piHostItem;
    pst->piDatabase = pcl->m_piDatabaseItem;
    if (pst->piHost != nullptr) pst->piHost->ExternalAddRef();
    if (pst->piDatabase != nullptr) pst->piDatabase->ExternalAddRef();
    pst->nServerCodePage = nServerCodePage;
    pst->wType = pcl->wGetVGType();
    const unsigned nType = pst->wType;
    if (__bIntegerSlotType(nType)) {
        const STIntegerRange stRange = __stIntegerRange(nType);
        pst->nMaxPositive = stRange.nMaxPositive;
        pst->nMaxNegative = stRange.nMaxNegative;
        const uint64_t nWidth = stRange.nWidth;
        const uint64_t nCopy = __nIntegerCopy(const_cast<CNAConvertVariant*>(pcl));
        pst->nIntegerCopy = static_cast<uint16_t>(nCopy < nWidth ? nCopy : nWidth);
        pst->eKind = STRoad::RD_INTEGER;
    } else if (any_data::bIsAnsiText(nType) && nType != VG_CARA) {
        // A slot with room for its terminator only takes no text: every value is the general
        // conversion's (an empty one, or its error).
        if (pst->nCapacity < 2) return;
        const int32_t nAnsi = variant_connection::nGetAnsiCodePage(pcl->m_pclConnection);
        pst->nAnsiCodePage = nAnsi;
        if (nServerCodePage != knUTF8 || static_cast<unsigned>(nAnsi) == knUTF8)
            pst->eKind = STRoad::RD_TEXT_COPY;
        else if ((nAnsi == 1252 || nAnsi == 28591) && pst->nCapacity - 1 <= 512)
            pst->eKind = STRoad::RD_TEXT_LATIN1;
    } else if (nType == VG_DECIMAL) {
        // Only the item's own precision and scale, kept with the item they come from.
        if (pst->piHost != nullptr && pst->piHost->eNAGetItemType() == NA_IT_DECIMAL &&
            pcl->bGetDecimalInfo(&pst->nPrecision, &pst->nScale) && pst->nPrecision >= 1 &&
            pst->nPrecision <= VM_DECIMAL_PRECISION_MAX && pst->nScale >= 0 && pst->nScale <= pst->nPrecision)
            pst->eKind = STRoad::RD_DECIMAL;
    } else if (nType == VG_DATEA) {
        eNA_ITEMTYPE eItem = pcl->eNAGetItemTypeAnalyse();
        if (eItem == NA_IT_EMPTY) eItem = server_text::eDateItemOfHostType(nType);
        if (eItem == NA_IT_DATE8) pst->eKind = STRoad::RD_DATE8;
    }
}

int CNAFastValue::s_bLatin1ToSlot(const STRoad& st, CNAConvertVariant* pcl, const char* pszText,
                                  uint64_t nLength) {
    const uint64_t nRoom = st.nCapacity - 1;
    // Room for a last eight bytes copied whole.
    unsigned char aby[512 + 8];
    uint64_t nOut = 0;
    if (nLength <= nRoom) {
        // Never more characters than bytes: the text fits whatever it holds.
        const auto* pby = reinterpret_cast<const unsigned char*>(pszText);
        uint64_t i = 0;
        // Two bytes of UTF-8 at i into one character, false for any character not in Latin-1's
        // upper half as both code pages spell it.
        const auto bPair = [&]() {
            const int nChar = __nLatin1Pair(pby + i, nLength - i);
            if (nChar < 0) return false;
            aby[nOut++] = static_cast<unsigned char>(nChar);
            i += 2;
            return true;
        };
        // Eight bytes at a time: the ASCII ones before the first that is not copied at once.
        while (nLength - i >= 8) {
            uint64_t nWord = 0;
            std::memcpy(&nWord, pby + i, 8);
            std::memcpy(aby + nOut, &nWord, 8);
            const uint64_t nHigh = nWord & 0x8080808080808080ULL;
            if (nHigh == 0) {
                i += 8;
                nOut += 8;
                continue;
            }
            const uint64_t nAscii = std::endian::native == std::endian::little
                                        ? static_cast<uint64_t>(std::countr_zero(nHigh)) / 8
                                        : static_cast<uint64_t>(std::countl_zero(nHigh)) / 8;
            i += nAscii;
            nOut += nAscii;
            if (!bPair()) return 0;
        }
        // A text of four to seven bytes: its first four and its last four (which may overlap) read at
        // once, copied whole when they are ASCII.
        if (nLength >= 4 && nLength < 8) {
            uint32_t nFirst = 0;
            uint32_t nLast = 0;
            std::memcpy(&nFirst, pby, 4);
            std::memcpy(&nLast, pby + nLength - 4, 4);
            if (((nFirst | nLast) & 0x80808080U) == 0) {
                std::memcpy(aby, &nFirst, 4);
                std::memcpy(aby + nLength - 4, &nLast, 4);
                i = nOut = nLength;
            }
        }
        // Fewer than eight bytes left of a text of eight or more: its last eight read at once, the
        // ones not yet taken brought to the low end, and their ASCII ones before the first that is
        // not copied at once, as above.
        if constexpr (std::endian::native == std::endian::little) {
            while (i < nLength && nLength >= 8) {
                const uint64_t nRest = nLength - i;
                uint64_t nWord = 0;
                std::memcpy(&nWord, pby + nLength - 8, 8);
                nWord >>= 8 * (8 - nRest);
                std::memcpy(aby + nOut, &nWord, 8);
                const uint64_t nHigh = nWord & 0x8080808080808080ULL;
                if (nHigh == 0) {
                    nOut += nRest;
                    i = nLength;
                    break;
                }
                const auto nAscii = static_cast<uint64_t>(std::countr_zero(nHigh)) / 8;
                i += nAscii;
                nOut += nAscii;
                if (!bPair()) return 0;
            }
        }
        while (i < nLength) {
            const unsigned by = pby[i];
            if (by < 0x80) {
                aby[nOut++] = static_cast<unsigned char>(by);
                ++i;
            } else if (!bPair()) {
                return 0;
            }
        }
    } else {
        // The whole text must fit before the terminator: a cut text is the general case.
        const int64_t n = __nLatin1(pszText, nLength, aby, nRoom);
        if (n <= 0) return 0;
        nOut = static_cast<uint64_t>(n);
    }
    s_PutText(pcl, pcl->m_pbyData, st.nCapacity, reinterpret_cast<const char*>(aby), nOut);
    s_Written(pcl);
    return 1;
}

int CNAFastValue::s_bSetOffOnRoad(STRoad* pst, CNAConvertVariant* pcl, const char* pszText, uint64_t nLength,
                                  unsigned nServerCodePage, int* pbResult) {
    if (!s_bRoadHolds(*pst, pcl, nServerCodePage) || pszText == nullptr || nLength == 0)
        return s_bSetOffRoad(pst, pcl, pszText, nLength, nServerCodePage, pbResult);
    switch (pst->eKind) {
        case STRoad::RD_INTEGER:
            // A text that is no integer of the slot's range is the general conversion's to read.
            if constexpr (std::endian::native == std::endian::little) return 0;
            break;
        case STRoad::RD_TEXT_COPY:
        case STRoad::RD_TEXT_LATIN1:
            // Off the road for the runtime's code page alone; else a text the road cannot write.
            if (nServerCodePage == knUTF8 && s_nAnsiCodePage(pcl->m_pclConnection) != pst->nAnsiCodePage)
                break;
            return 0;
        case STRoad::RD_DATE8:
            return 0;
        default:
            break;
    }
    return s_bSetOffRoad(pst, pcl, pszText, nLength, nServerCodePage, pbResult);
}

int CNAFastValue::s_bSetOffRoad(STRoad* pst, CNAConvertVariant* pcl, const char* pszText, uint64_t nLength,
                                unsigned nServerCodePage, int* pbResult) {
    const int bSet = s_bSetServerText(pcl, pszText, nLength, nServerCodePage, pbResult);
    // A text road may be off for the runtime's code page alone: it is worked out again too.
    if (!s_bRoadHolds(*pst, pcl, nServerCodePage) || pst->eKind == STRoad::RD_TEXT_COPY ||
        pst->eKind == STRoad::RD_TEXT_LATIN1)
        s_PlanRoad(pst, pcl, nServerCodePage);
    return bSet;
}
