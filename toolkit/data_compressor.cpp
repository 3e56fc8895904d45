#include "toolkit/data_compressor.h"

#include <bit>
#include <cstdlib>

#include "toolkit/data_compressor_charsets.h"
#include "toolkit/message_table.h"
#include "toolkit/unicode.h"

using namespace msgcharsets;

namespace {

// Room for the unpacked bytes of a packed text of that length and a terminator: a 2-byte unit gives at
// most three bytes, and an escape never gives more bytes than it takes.
int nUnpackedCapacity(int nPackedLength) {
    return nPackedLength + nPackedLength / 2 + 2;
}

// Stack room for the unpacked bytes of the usual message; longer ones go to the heap. The bytes are
// kept in 16-bit units so that a UTF-16 text is read in place; the packed form is little-endian.
constexpr int knStackBytes = 256;
static_assert(std::endian::native == std::endian::little);

// The one place where unpacked bytes become wide characters, through the toolkit's conversions.
// Writes at most nCapacity - 1 characters and a terminator; answers false when the text had to be
// cut. *pnChars receives the characters written.
bool bBytesToWide(const uint16_t* pUnits, int nBytes, int nEncoding, wchar_t* pszOut, int nCapacity,
                  int* pnChars) {
    // A text that fills the whole capacity leaves no room for its terminator: it is cut.
    const int nChars = nEncoding == RESSOURCE_ENCODING_UTF16
                           ? UTF16ToWideChar(pUnits, nBytes / 2, pszOut, nCapacity)
                           : nUTF8ToWide(pszOut, nCapacity, reinterpret_cast<const char*>(pUnits), nBytes);
    const bool bComplete = nChars < nCapacity;
    *pnChars = bComplete ? nChars : nCapacity - 1;
    pszOut[*pnChars] = 0;
    return bComplete;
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
    uint16_t aStack[knStackBytes / 2];
    uint16_t* pUnits = aStack;
    if (nBytesCapacity > knStackBytes) {
        pUnits = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(nBytesCapacity + 1) / 2 * 2));
        if (pUnits == nullptr) return DECOMPRESS_NO_MEMORY;
    }
    int nBytes = nBytesCapacity;
    int nResult = CDataCompressor().nDeCompress(reinterpret_cast<unsigned char*>(pUnits), &nBytes,
                                                stRessource.pbyData, nLength);
    if (nResult == DECOMPRESS_OK) {
        if (!bBytesToWide(pUnits, nBytes, stRessource.nEncoding, pszOut, nCapacity, pnCapacity))
            nResult = DECOMPRESS_TRUNCATED;
    } else if (nResult == DECOMPRESS_TRUNCATED) {
        // The byte buffer holds every text a sound packing can give: a longer one is corrupt.
        nResult = DECOMPRESS_BAD_UNIT;
    }
    if (pUnits != aStack) std::free(pUnits);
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
