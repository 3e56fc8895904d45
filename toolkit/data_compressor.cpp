#include "toolkit/data_compressor.h"

#include <cstdlib>

#include "toolkit/data_compressor_charsets.h"
#include "toolkit/message_table.h"

using namespace msgcharsets;

namespace {

// Room for the unpacked bytes of a packed text of that length and a terminator: a 2-byte unit gives at
// most three bytes, and an escape never gives more bytes than it takes.
int nUnpackedCapacity(int nPackedLength) {
    return nPackedLength + nPackedLength / 2 + 2;
}

// Stack room for the unpacked bytes of the usual message; longer ones go to the heap.
constexpr int knStackBytes = 256;

// The one place where unpacked bytes become wide characters. Writes at most nCapacity - 1 characters
// and a terminator; answers the number of characters of the whole text (beyond the capacity when it
// was cut). Ill-formed input gives U+FFFD for each byte or unit that cannot be read.
int nBytesToWide(const unsigned char* pby, int nBytes, int nEncoding, wchar_t* pszOut, int nCapacity) {
    constexpr wchar_t kwcReplacement = 0xFFFD;
    int nChars = 0;
    auto Put = [&](uint32_t nCode) {
        if (nChars < nCapacity - 1) pszOut[nChars] = static_cast<wchar_t>(nCode);
        ++nChars;
    };
    if (nEncoding == RESSOURCE_ENCODING_UTF16) {
        for (int i = 0; i < nBytes; i += 2) {
            if (i + 1 >= nBytes) {
                Put(kwcReplacement);
                break;
            }
            const uint32_t nUnit = pby[i] | (static_cast<uint32_t>(pby[i + 1]) << 8);
            if (nUnit >= 0xD800 && nUnit <= 0xDBFF && i + 3 < nBytes) {
                const uint32_t nLow = pby[i + 2] | (static_cast<uint32_t>(pby[i + 3]) << 8);
                if (nLow >= 0xDC00 && nLow <= 0xDFFF) {
                    Put(0x10000 + ((nUnit - 0xD800) << 10) + (nLow - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            Put(nUnit >= 0xD800 && nUnit <= 0xDFFF ? kwcReplacement : nUnit);
        }
    } else {
        for (int i = 0; i < nBytes;) {
            const uint32_t nLead = pby[i];
            int nMore = 0;
            uint32_t nCode = nLead;
            uint32_t nMin = 0;
            if (nLead >= 0xC2 && nLead <= 0xDF) {
                nMore = 1, nCode = nLead & 0x1F, nMin = 0x80;
            } else if (nLead >= 0xE0 && nLead <= 0xEF) {
                nMore = 2, nCode = nLead & 0x0F, nMin = 0x800;
            } else if (nLead >= 0xF0 && nLead <= 0xF4) {
                nMore = 3, nCode = nLead & 0x07, nMin = 0x10000;
            } else if (nLead >= 0x80) {
                Put(kwcReplacement);
                ++i;
                continue;
            }
            int k = 1;
            for (; k <= nMore && i + k < nBytes && (pby[i + k] & 0xC0) == 0x80; ++k)
                nCode = (nCode << 6) | (pby[i + k] & 0x3F);
            if (k <= nMore || nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) {
                Put(kwcReplacement);
                ++i;
                continue;
            }
            Put(nCode);
            i += 1 + nMore;
        }
    }
    if (nCapacity > 0) pszOut[nChars < nCapacity - 1 ? nChars : nCapacity - 1] = 0;
    return nChars;
}

}  // namespace

int CDataCompressor::_nGetCharset(int nShift) const {
    return nShift >= 0 && nShift < 8 ? nShift % knNbCharsets : -1;
}

int CDataCompressor::_nGetCharsetSwitch(int nSet) const {
    return nSet >= 0 && nSet < knNbCharsets ? static_cast<int>(knFirstSwitch) + nSet : 8;
}

uint32_t CDataCompressor::_nGetValue(unsigned char by, int nSet) const {
    if (nSet < 0 || nSet >= knNbCharsets) return 0xFFFFFFFF;
    const unsigned char* pby = kapbyCharsets[nSet];
    int nLow = 0;
    int nHigh = knCharsetSize[nSet] - 1;
    while (nLow <= nHigh) {
        const int nMiddle = nLow + (nHigh - nLow) / 2;
        if (pby[nMiddle] == by) return knFirstCharacter + static_cast<uint32_t>(nMiddle);
        if (pby[nMiddle] < by) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle - 1;
        }
    }
    return 0xFFFFFFFF;
}

int CDataCompressor::nDeCompress(unsigned char* pbyOut, int* pnCapacity, const unsigned char* pbyPacked,
                                 int nLength) const {
    const int nCapacity = pbyOut != nullptr && *pnCapacity > 0 ? *pnCapacity : 0;
    int nCount = 0;
    auto Emit = [&](unsigned char by) {
        if (nCount < nCapacity - 1) pbyOut[nCount] = by;
        ++nCount;
    };
    int nResult = DECOMPRESS_OK;
    int nSet = 0;
    int nShift = -1;
    int nPos = 0;
    if (pbyPacked == nullptr || nLength < 0) nLength = 0;
    while (nPos < nLength && nResult == DECOMPRESS_OK) {
        uint32_t anDigits[3];
        int nDigits;
        if (nLength - nPos >= 2) {
            const uint32_t nB0 = pbyPacked[nPos];
            const uint32_t nB1 = pbyPacked[nPos + 1];
            const uint32_t nValue = nB0 * 255 + nB1 - 256;
            if (nB0 == 0 || nB1 == 0 || nValue >= knDigitBase * knDigitBase * knDigitBase) {
                nResult = DECOMPRESS_BAD_UNIT;
                break;
            }
            anDigits[0] = nValue / (knDigitBase * knDigitBase);
            anDigits[1] = nValue % (knDigitBase * knDigitBase) / knDigitBase;
            anDigits[2] = nValue % knDigitBase;
            nDigits = 3;
            nPos += 2;
        } else {
            if (pbyPacked[nPos] == 0 || pbyPacked[nPos] > knDigitBase) {
                nResult = DECOMPRESS_BAD_UNIT;
                break;
            }
            anDigits[0] = pbyPacked[nPos] - 1u;
            nDigits = 1;
            nPos += 1;
        }
        for (int k = 0; k < nDigits; ++k) {
            const uint32_t nDigit = anDigits[k];
            const int nCode = static_cast<int>(nDigit);
            if (nDigit < knFirstSwitch) {
                nShift = _nGetCharset(nCode);
                continue;
            }
            if (nDigit < knFirstCharacter) {
                nSet = _nGetCharset(nCode);
                nShift = -1;
                continue;
            }
            const int nInEffect = nShift >= 0 ? nShift : nSet;
            nShift = -1;
            if (nInEffect == knEscapeSet && nDigit >= knEscapeOneByte) {
                int nRaw = 1;
                if (nDigit == knEscapeByteRun) {
                    if (nPos >= nLength) {
                        nResult = DECOMPRESS_BAD_ESCAPE;
                        break;
                    }
                    nRaw = pbyPacked[nPos++];
                }
                if (nRaw > nLength - nPos) {
                    nResult = DECOMPRESS_BAD_ESCAPE;
                    break;
                }
                for (int i = 0; i < nRaw; ++i) Emit(pbyPacked[nPos + i]);
                nPos += nRaw;
                break;  // the rest of the escaping unit is not read
            }
            // Digits 8-39 of the first three sets, 8-37 of the fourth: always inside the set.
            Emit(kapbyCharsets[nInEffect][nDigit - knFirstCharacter]);
        }
    }
    if (nCapacity > 0) pbyOut[nCount < nCapacity ? nCount : nCapacity - 1] = 0;
    *pnCapacity = nCount;
    if (nResult == DECOMPRESS_OK && nCount >= nCapacity) nResult = DECOMPRESS_TRUNCATED;
    return nResult;
}

int CDataCompressor::s_nDeCompress(wchar_t* pszOut, int* pnCapacity, const STRessourceModule& stRessource) {
    const int nCapacity = *pnCapacity;
    *pnCapacity = 0;
    if (pszOut == nullptr || nCapacity <= 0) return DECOMPRESS_TRUNCATED;
    pszOut[0] = 0;
    if (stRessource.nEncoding != RESSOURCE_ENCODING_UTF8 && stRessource.nEncoding != RESSOURCE_ENCODING_UTF16)
        return DECOMPRESS_BAD_ENCODING;

    const int nLength = stRessource.nLength > 0 ? stRessource.nLength : 0;
    const int nBytesCapacity = nUnpackedCapacity(nLength);
    unsigned char abyStack[knStackBytes];
    unsigned char* pbyBytes = abyStack;
    if (nBytesCapacity > knStackBytes) {
        pbyBytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(nBytesCapacity)));
        if (pbyBytes == nullptr) return DECOMPRESS_NO_MEMORY;
    }
    int nBytes = nBytesCapacity;
    int nResult = CDataCompressor().nDeCompress(pbyBytes, &nBytes, stRessource.pbyData, nLength);
    if (nResult == DECOMPRESS_OK) {
        const int nChars = nBytesToWide(pbyBytes, nBytes, stRessource.nEncoding, pszOut, nCapacity);
        if (nChars >= nCapacity) {
            *pnCapacity = nCapacity - 1;
            nResult = DECOMPRESS_TRUNCATED;
        } else {
            *pnCapacity = nChars;
        }
    } else if (nResult == DECOMPRESS_TRUNCATED) {
        // The byte buffer holds every text a sound packing can give: a longer one is corrupt.
        nResult = DECOMPRESS_BAD_UNIT;
    }
    if (pbyBytes != abyStack) std::free(pbyBytes);
    return nResult;
}

wchar_t* CDataCompressor::s_pszDeCompress(const STRessourceModule& stRessource) {
    const int nLength = stRessource.nLength > 0 ? stRessource.nLength : 0;
    int nCapacity = nUnpackedCapacity(nLength);
    auto* pszText = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(nCapacity) * sizeof(wchar_t)));
    if (pszText == nullptr) return nullptr;
    if (s_nDeCompress(pszText, &nCapacity, stRessource) != DECOMPRESS_OK) {
        std::free(pszText);
        return nullptr;
    }
    return pszText;
}
