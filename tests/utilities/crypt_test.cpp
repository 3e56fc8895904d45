/*
 * Checks a cipher that works in place and keeps the data's length, together with the ways its
 * 16-byte key is made. Keys come from random bytes, from wide or 1252 passwords, or from raw bytes
 * given directly, and are compared by value. Encryption takes either an explicit key or, given
 * null, the one that the bSet calls stored in the object. One test pins exact output bytes, so a
 * change in key derivation or chaining shows there even when decryption still undoes encryption.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "utilities/crypt.h"

namespace {

// Copies the key into a vector because EXPECT_EQ on two raw arrays would compare their addresses,
// not their 16 bytes.
std::vector<unsigned char> tabKey(const CCrypt::KEY& k) {
    return std::vector<unsigned char>(k, k + 16);
}

TEST(Crypt, UncryptUndoesCryptForEveryLengthAndKey) {
    CCryptHomeMade cl;
    std::mt19937 clRandom(12345);
    for (int nKey = 0; nKey < 20; ++nKey) {
        CCrypt::KEY k;
        for (auto& b : k) b = static_cast<unsigned char>(clRandom());
        if (nKey == 0) memset(k, 0, sizeof k);
        for (size_t n = 0; n <= 40; ++n) {
            std::vector<unsigned char> tabPlain(n), tabData;
            for (auto& b : tabPlain) b = static_cast<unsigned char>(clRandom());
            tabData = tabPlain;
            cl.Crypt(tabData.data(), n, &k);
            // Empty data cannot differ from itself, and a single byte has only 256 possible
            // results, so a match there could be plain chance.
            if (n >= 2) {
                EXPECT_NE(tabData, tabPlain) << n;
            }
            cl.Uncrypt(tabData.data(), n, &k);
            ASSERT_EQ(tabData, tabPlain) << "length " << n << " key " << nKey;
        }
    }
    // The length is kept.
    EXPECT_EQ(cl.nGetCodedSize(17), 17u);
    EXPECT_EQ(cl.nGetPlaintextSize(17), 17u);
}

TEST(Crypt, TheKeyChangesTheResult) {
    CCryptHomeMade cl;
    CCrypt::KEY k1 = {}, k2 = {};
    k2[0] = 1;
    // The keys differ by one bit in their first byte, and that must show even in a one-byte
    // message.
    for (size_t n : {1u, 2u, 5u, 16u}) {
        std::vector<unsigned char> a(n, 'x'), b(n, 'x');
        cl.Crypt(a.data(), n, &k1);
        cl.Crypt(b.data(), n, &k2);
        EXPECT_NE(a, b) << n;
    }
}

TEST(Crypt, KeysFromPasswords) {
    CCryptHomeMade cl;
    CCrypt::KEY k;
    cl.BuildCryptKey(&k, L"");
    EXPECT_EQ(tabKey(k), tabKey(CCryptHomeMade::GetStartingKey()));
    cl.BuildCryptKey(&k, nullptr);
    EXPECT_EQ(tabKey(k), tabKey(CCryptHomeMade::GetStartingKey()));
    cl.BuildCryptKeyAnsi(&k, nullptr);
    EXPECT_EQ(tabKey(k), tabKey(CCryptHomeMade::GetStartingKey()));

    // A 1252 password gives the key of its 1252 bytes; a character outside 1252 switches to UTF-16.
    CCrypt::KEY kWide, kAnsi, kOutside, kUnits;
    cl.BuildCryptKey(&kWide, L"Mot de passe é");
    cl.BuildCryptKeyAnsi(&kAnsi, "Mot de passe \xE9");
    EXPECT_EQ(tabKey(kWide), tabKey(kAnsi));
    cl.BuildCryptKey(&kOutside, L"Mot de passe é\u0101");
    // The 15 characters as little-endian UTF-16 units, without a terminator: 30 bytes. The added
    // U+0101 gives the last two, both 0x01.
    const unsigned char tabUTF16[] = {'M', 0, 'o', 0, 't', 0, ' ', 0, 'd', 0, 'e',  0, ' ',  0,   'p', 0,
                                      'a', 0, 's', 0, 's', 0, 'e', 0, ' ', 0, 0xE9, 0, 0x01, 0x01};
    cl.BuildCryptKeyBinary(&kUnits, tabUTF16, sizeof tabUTF16);
    EXPECT_EQ(tabKey(kOutside), tabKey(kUnits));
    EXPECT_NE(tabKey(kOutside), tabKey(kWide));
    cl.BuildCryptKey(&k, L"mot de passe é");
    EXPECT_NE(tabKey(k), tabKey(kWide));

    // The schedule's fixed key changes every key.
    CCryptHomeMade clOther;
    // The flag has to be set before the key is built, since it acts on the derivation and not on a
    // finished key.
    clOther.SetKeyScheduleFlag(0);
    clOther.BuildCryptKey(&k, L"Mot de passe é");
    EXPECT_NE(tabKey(k), tabKey(kWide));

    // Material longer than 16 bytes counts whole.
    CCrypt::KEY kLong1, kLong2;
    // The two passwords differ only in their 20th character, so a derivation that stopped at 16
    // bytes would give equal keys.
    cl.BuildCryptKeyAnsi(&kLong1, "0123456789abcdefghij");
    cl.BuildCryptKeyAnsi(&kLong2, "0123456789abcdefghik");
    EXPECT_NE(tabKey(kLong1), tabKey(kLong2));

    EXPECT_TRUE(cl.bSetPassword(L"Mot de passe é"));
    EXPECT_EQ(tabKey(cl.GetKey()), tabKey(kWide));
    EXPECT_TRUE(cl.bSetPasswordAnsi("Mot de passe \xE9"));
    EXPECT_EQ(tabKey(cl.GetKey()), tabKey(kWide));
}

TEST(Crypt, KeysGivenDirectly) {
    CCryptHomeMade cl;
    const unsigned char tabFive[] = {1, 2, 3, 4, 5};
    // Raw bytes are taken as they are: a short key is padded with zeros up to 16.
    EXPECT_TRUE(cl.bSetCryptKey(tabFive, 5));
    EXPECT_EQ(tabKey(cl.GetKey()),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    unsigned char tabTwenty[20];
    for (int i = 0; i < 20; ++i) tabTwenty[i] = static_cast<unsigned char>(100 + i);
    // A long raw key is cut after 16 bytes, unlike a long password, whose tail still counts.
    EXPECT_TRUE(cl.bSetCryptKey(tabTwenty, 20));
    EXPECT_EQ(tabKey(cl.GetKey()), std::vector<unsigned char>(tabTwenty, tabTwenty + 16));
    // A null key argument means the object's own.
    CCrypt::KEY k;
    memcpy(k, tabTwenty, 16);
    unsigned char a[9] = "abcdefgh", b[9] = "abcdefgh";
    cl.Crypt(a, 8, nullptr);
    cl.Crypt(b, 8, &k);
    EXPECT_EQ(memcmp(a, b, 8), 0);
}

TEST(Crypt, EncipheredBytesStayReadableAcrossVersions) {
    // What was written with this cipher must be read back by later builds: the fixed values and
    // the chaining may not change.
    CCryptHomeMade cl;
    cl.bSetPasswordAnsi("pgnative");
    unsigned char tabData[] = "0123456789";
    cl.Crypt(tabData, 10, nullptr);
    const std::vector<unsigned char> tabExpected = {0x60, 0x1C, 0x0C, 0x4B, 0xC2,
                                                    0xAB, 0x68, 0xF1, 0xC9, 0x75};
    EXPECT_EQ(std::vector<unsigned char>(tabData, tabData + 10), tabExpected);
    unsigned char tabOne[] = {'Z'};
    cl.Crypt(tabOne, 1, nullptr);
    EXPECT_EQ(tabOne[0], 0x90);
}

TEST(Crypt, ReferenceCounted) {
    // The count starts at zero, so two references need two releases. The last one deletes the
    // object: pcl must not be used after it, nor deleted by hand.
    CCrypt* pcl = new CCryptHomeMade;
    pcl->dwAddRef();
    pcl->dwAddRef();
    EXPECT_EQ(pcl->dwRelease(), 1u);
    EXPECT_EQ(pcl->dwRelease(), 0u);  // deleted (the sanitizer checks)
}

}  // namespace
