// The toolkit's symmetric cipher for memory blocks: a 16-byte key made from a password or given
// directly, and a length-preserving cipher of the toolkit's own that enciphers a block in place
// (each byte chained to its left neighbour and to its mirrored byte). It obscures serialised data
// of the toolkit and serves as the block function of the random generator; the system reads back
// only what it enciphered itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/interf.h"

class CCrypt : public CZTUnknown {
public:
    using KEY = unsigned char[16];

    CCrypt();
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CCrypt();

    // The key becomes the first 16 bytes, or the n bytes given followed by zeros. 1.
    virtual bool bSetCryptKey(const void* pKey, size_t n);
    virtual bool bSetCryptKey(const KEY* pKey);
    // A key from a wide password: its Windows-1252 bytes when the password is made of 1252
    // characters only, its UTF-16 units (little-endian) otherwise. A null password is empty.
    virtual void BuildCryptKey(KEY* pOut, const wchar_t* pszPassword);
    // A key from the bytes of an 8-bit password (a null one is empty).
    virtual void BuildCryptKeyAnsi(KEY* pOut, const char* pszPassword);
    // The object's own key from a password. 1.
    virtual bool bSetPassword(const wchar_t* pszPassword) = 0;
    virtual bool bSetPasswordAnsi(const char* pszPassword) = 0;
    // Encipher / decipher n bytes in place; a null key means the object's own.
    virtual void Crypt(unsigned char* pData, size_t n, const KEY* pKey) = 0;
    virtual void Uncrypt(unsigned char* pData, size_t n, const KEY* pKey) = 0;
    // The key schedule over key material of n bytes.
    virtual void BuildCryptKeyBinary(KEY* pOut, const unsigned char* pMaterial, unsigned n) = 0;
    // The cipher keeps the length.
    virtual size_t nGetCodedSize(size_t n) { return n; }
    virtual size_t nGetPlaintextSize(size_t n) { return n; }

    const KEY& GetKey() const { return m_tabKey; }
    // Which fixed key enciphers the key material in the schedule; the serialisation buffer's cipher
    // clears it (its keys must match the ones it wrote earlier).
    void SetKeyScheduleFlag(uint32_t dwFlag) { m_dwKeyScheduleFlag = dwFlag; }
    uint32_t dwGetKeyScheduleFlag() const { return m_dwKeyScheduleFlag; }

protected:
    KEY m_tabKey;
    uint32_t m_dwKeyScheduleFlag = 1;
};

class CCryptHomeMade : public CCrypt {
public:
    CCryptHomeMade() = default;

    bool bSetPassword(const wchar_t* pszPassword) override;
    bool bSetPasswordAnsi(const char* pszPassword) override;
    void Crypt(unsigned char* pData, size_t n, const KEY* pKey) override;
    void Uncrypt(unsigned char* pData, size_t n, const KEY* pKey) override;
    void BuildCryptKeyBinary(KEY* pOut, const unsigned char* pMaterial, unsigned n) override;

    // The key a schedule starts from (the key of an empty password).
    static const KEY& GetStartingKey();
};
