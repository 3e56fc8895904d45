/*
 * Enciphers memory blocks in place under a 16-byte key and derives such keys from passwords. A
 * password becomes key material, which BuildCryptKeyBinary runs through Crypt under a fixed key
 * and folds into 16 bytes; the object keeps that key for calls that pass none. Crypt walks the
 * block upwards, mixing in bytes it has already changed, so Uncrypt must invert the same steps in
 * descending order. A change to one direction needs its inverse in the other.
 */
#include "utilities/crypt.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"

namespace {

// The cipher's fixed values. Changing any of them changes every key and every enciphered block.
constexpr CCrypt::KEY kStartingKey = {0x4E, 0x92, 0x17, 0xC5, 0x3B, 0xE8, 0x60, 0xAD,
                                      0x7F, 0x14, 0xD9, 0x26, 0xB3, 0x58, 0x0C, 0xF1};
constexpr CCrypt::KEY kScheduleKey = {0xA3, 0x1D, 0x6C, 0xF4, 0x85, 0x2E, 0xB9, 0x47,
                                      0xD0, 0x63, 0x1A, 0x9E, 0x35, 0xC8, 0x7B, 0x02};
constexpr int kMaterialModulus = 0x6B;
constexpr unsigned char kSingleByte = 0x5A;
constexpr unsigned char kMiddleByte = 0x3D;

unsigned char __byte(unsigned n) {
    return static_cast<unsigned char>(n & 0xFF);
}

// The mask of a block of one byte: the key's four little-endian words summed, folded.
unsigned char __bySingleMask(const CCrypt::KEY& K) {
    uint32_t S = 0;
    for (int i = 0; i < 16; i += 4)
        S += static_cast<uint32_t>(K[i]) | static_cast<uint32_t>(K[i + 1]) << 8 |
             static_cast<uint32_t>(K[i + 2]) << 16 | static_cast<uint32_t>(K[i + 3]) << 24;
    // Only the low byte is kept, so the mask is byte 0 of the sum plus byte 2: 0x01020304 gives
    // 0x04 + 0x02 = 0x06.
    return __byte(S + (S >> 16));
}

// Key material of a wide password (see CCrypt::BuildCryptKey), in a block from the C allocator.
unsigned char* __pMaterial(const wchar_t* pszPassword, unsigned& nLength) {
    nLength = 0;
    if (pszPassword == nullptr || *pszPassword == 0) return nullptr;
    const int nBytes = WideCharToMultiByte(1252, 0, pszPassword, -1, nullptr, 0, nullptr, nullptr);
    if (nBytes > 1) {
        auto* pszAnsi = static_cast<char*>(malloc(static_cast<size_t>(nBytes)));
        auto* pszBack = static_cast<wchar_t*>(malloc(static_cast<size_t>(nBytes) * sizeof(wchar_t)));
        BOOL bDefault = FALSE;
        // The 1252 form counts only when the whole text survives the way there and back; one
        // character outside the page sends the entire password to the UTF-16 form.
        bool bAnsi =
            pszAnsi && pszBack &&
            WideCharToMultiByte(1252, 0, pszPassword, -1, pszAnsi, nBytes, nullptr, &bDefault) == nBytes &&
            !bDefault && MultiByteToWideChar(1252, 0, pszAnsi, nBytes, pszBack, nBytes) == nBytes &&
            wcscmp(pszBack, pszPassword) == 0;
        free(pszBack);
        if (bAnsi) {
            // The count included the terminator, which is not key material. The block passes to
            // the caller, who frees it.
            nLength = static_cast<unsigned>(nBytes - 1);
            return reinterpret_cast<unsigned char*>(pszAnsi);
        }
        free(pszAnsi);
    }
    const int nUnits = WideCharToUTF16(pszPassword, -1, nullptr, 0);
    if (nUnits <= 1) return nullptr;
    auto* pUnits = static_cast<uint16_t*>(malloc(static_cast<size_t>(nUnits) * sizeof(uint16_t)));
    if (pUnits == nullptr || WideCharToUTF16(pszPassword, -1, pUnits, nUnits) != nUnits) {
        free(pUnits);
        return nullptr;
    }
    auto* pBytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(nUnits - 1) * 2));
    if (pBytes != nullptr) {
        for (int i = 0; i < nUnits - 1; ++i) {
            // Low byte first whatever the machine's order: the unit 0x65E5 becomes E5 65.
            pBytes[2 * i] = __byte(pUnits[i]);
            pBytes[2 * i + 1] = __byte(pUnits[i] >> 8u);
        }
        nLength = static_cast<unsigned>(nUnits - 1) * 2;
    }
    free(pUnits);
    return pBytes;
}

}  // namespace

CCrypt::CCrypt() {
    memcpy(m_tabKey, kStartingKey, sizeof m_tabKey);
}

CCrypt::~CCrypt() {
    memset(m_tabKey, 0, sizeof m_tabKey);
}

bool CCrypt::bSetCryptKey(const void* pKey, size_t n) {
    // Clearing first makes a short key end in zeros; pKey must therefore not point into the
    // object's own key.
    memset(m_tabKey, 0, sizeof m_tabKey);
    if (pKey != nullptr) memcpy(m_tabKey, pKey, n < 16 ? n : 16);
    return true;
}

bool CCrypt::bSetCryptKey(const KEY* pKey) {
    return bSetCryptKey(pKey, sizeof(KEY));
}

void CCrypt::BuildCryptKey(KEY* pOut, const wchar_t* pszPassword) {
    unsigned nLength = 0;
    unsigned char* pMaterial = __pMaterial(pszPassword, nLength);
    BuildCryptKeyBinary(pOut, pMaterial, nLength);
    if (pMaterial != nullptr) memset(pMaterial, 0, nLength);
    free(pMaterial);
}

void CCrypt::BuildCryptKeyAnsi(KEY* pOut, const char* pszPassword) {
    BuildCryptKeyBinary(pOut, reinterpret_cast<const unsigned char*>(pszPassword),
                        pszPassword ? static_cast<unsigned>(strlen(pszPassword)) : 0);
}

const CCrypt::KEY& CCryptHomeMade::GetStartingKey() {
    return kStartingKey;
}

bool CCryptHomeMade::bSetPassword(const wchar_t* pszPassword) {
    BuildCryptKey(&m_tabKey, pszPassword);
    return true;
}

bool CCryptHomeMade::bSetPasswordAnsi(const char* pszPassword) {
    BuildCryptKeyAnsi(&m_tabKey, pszPassword);
    return true;
}

void CCryptHomeMade::Crypt(unsigned char* d, size_t n, const KEY* pKey) {
    if (d == nullptr || n == 0) return;
    const KEY& K = pKey ? *pKey : m_tabKey;
    if (n == 1) {
        d[0] = __byte(static_cast<unsigned>(d[0] - kSingleByte) ^ __bySingleMask(K));
        return;
    }
    d[0] = __byte(static_cast<unsigned>(d[0] + d[n - 1]) ^ K[15]);
    // i climbs while its mirror j descends, so they cross: with n = 5 the pairs are (1,3), (2,2),
    // (3,1), (4,0).
    for (size_t i = 1, k = 0; i < n; ++i, k = (k + 1) % 16) {
        const size_t j = n - 1 - i;
        // Only odd lengths get here. The general step would add the middle byte to itself, which
        // loses its top bit modulo 256 and could not be undone.
        if (i == j) {
            d[j] = __byte((__byte(static_cast<unsigned>(d[j] + d[j - 1]) ^ K[15 - k]) + kMiddleByte) ^ K[k]);
        } else {
            const unsigned char t = __byte(static_cast<unsigned>(d[i] + d[i - 1] + d[j]) ^ K[15 - k]);
            d[i] = t;
            d[j] = __byte(static_cast<unsigned>(t + d[j]) ^ K[k]);
        }
    }
}

void CCryptHomeMade::Uncrypt(unsigned char* d, size_t n, const KEY* pKey) {
    if (d == nullptr || n == 0) return;
    const KEY& K = pKey ? *pKey : m_tabKey;
    if (n == 1) {
        d[0] = __byte((d[0] ^ __bySingleMask(K)) + kSingleByte);
        return;
    }
    for (size_t i = n - 1; i >= 1; --i) {
        // Recomputes the key index of the upward pass: i = 17 gives 0 and i = 18 gives 1.
        const size_t k = (i - 1) % 16;
        const size_t j = n - 1 - i;
        if (i == j) {
            d[j] = __byte((__byte(__byte((d[j] ^ K[k]) - kMiddleByte) ^ K[15 - k])) - d[j - 1]);
        } else {
            const unsigned char t = d[i];
            // The mirrored byte is restored first because the formula for d[i] subtracts its
            // restored value.
            d[j] = __byte((d[j] ^ K[k]) - t);
            // The left neighbour as it was before this step (it is the mirrored byte itself when
            // the two meet in the middle of an even length).
            d[i] = __byte((t ^ K[15 - k]) - d[i - 1] - d[j]);
        }
    }
    // This comes last because the step i = 1 still subtracts d[0] in the form Crypt gave it before
    // its loop.
    d[0] = __byte((d[0] ^ K[15]) - d[n - 1]);
}

void CCryptHomeMade::BuildCryptKeyBinary(KEY* pOut, const unsigned char* m, unsigned nLength) {
    if (pOut == nullptr) return;
    KEY tabOut;
    memcpy(tabOut, kStartingKey, sizeof tabOut);
    if (nLength > 0 && m != nullptr) {
        auto* t = static_cast<unsigned char*>(malloc(nLength));
        if (t != nullptr) {
            // The byte is taken as signed: 0x70 (112) becomes 5, while 0xE9 (-23) stays 0xE9. The
            // running XOR below then turns 61 62 63 into 61 03 60.
            t[0] = __byte(static_cast<unsigned>(static_cast<signed char>(m[0]) % kMaterialModulus));
            for (unsigned i = 1; i < nLength; ++i) t[i] = __byte(t[i - 1] ^ m[i]);
            // The fixed key is passed explicitly, so the result does not depend on the key the
            // object holds. The flag must be the same whenever a password has to give the same key
            // again.
            Crypt(t, nLength, m_dwKeyScheduleFlag ? &kStartingKey : &kScheduleKey);
            // At least 16 rounds, so that every key byte is written; 20 bytes of material go round
            // again and rewrite key bytes 0 to 3.
            const unsigned c = nLength < 17 ? 16 : nLength;
            unsigned char d = 0;
            for (unsigned j = 0; j < c; ++j) {
                // The neighbour still has its starting value until j = 15, which reads the new
                // byte 0. d rises by c each round: 0, 16, 32 for short material.
                tabOut[j % 16] = __byte(d ^ __byte(t[j % nLength] + tabOut[(j + 1) % 16]));
                d = __byte(d + c);
            }
            memset(t, 0, nLength);
            free(t);
        }
    }
    memcpy(*pOut, tabOut, sizeof tabOut);
}
