/*
 * Runs the SHA-1/SHA-2 class and the SHA-3 class through their common digest interface and
 * compares the results, as lowercase hex, with known digests. A small factory turns an algorithm
 * number into a new object, and helpers feed it a message whole or one byte at a time. Further
 * tests cover padding at block edges, reuse of an object after its digest, the sizes reported,
 * unsupported lengths and reference counting. Objects are normally made anew for each digest
 * because the two classes differ in what they need before a second one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "utilities/sha.h"
#include "utilities/sha3.h"

namespace {

// 56 bytes. With 64-byte blocks, the 0x80 byte and the 8-byte length need 56 + 1 + 8 = 65 bytes,
// so the padding runs into a second block.
const std::string MSG_448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, the same edge for 128-byte blocks, whose length field takes 16 bytes: 112 + 1 + 16 =
// 129.
const std::string MSG_896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "nopqrstu";
// 1000000 is 15625 * 64, so with 64-byte blocks the data ends exactly on a block edge and the
// padding fills a block of its own. With 128-byte blocks it ends halfway through one.
const std::string MSG_MILLION(1000000, 'a');

std::string Hex(const unsigned char* p, size_t n) {
    std::string s;
    // Two hex digits and the terminating null that snprintf writes.
    char sz[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(sz, sizeof(sz), "%02x", p[i]);
        s += sz;
    }
    return s;
}

// The pointer is valid only while the string lives and is not modified.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Neither this helper nor the next resets the object, so the result depends on the state in which
// it is passed. The reuse test relies on that.
std::string DigestWhole(IMessageDigest& cl, const std::string& sMessage) {
    std::vector<unsigned char> aby(cl.dwGetDigestSize());
    // An empty message still makes one call here, with a length of 0. The byte-by-byte helper
    // makes none, so both ways of adding nothing are covered.
    cl.AddData(Bytes(sMessage), static_cast<unsigned>(sMessage.size()));
    cl.FinalDigest(aby.data());
    return Hex(aby.data(), aby.size());
}

std::string DigestByteByByte(IMessageDigest& cl, const std::string& sMessage) {
    std::vector<unsigned char> aby(cl.dwGetDigestSize());
    // Each call adds less than a block, so the object has to gather the bytes itself and notice
    // when a block is full.
    for (unsigned char c : sMessage) cl.AddData(&c, 1);
    cl.FinalDigest(aby.data());
    return Hex(aby.data(), aby.size());
}

// 0 SHA-1 ... 3 SHA-512 with CSHA, 224/256/384/512 with CSHA3.
std::unique_ptr<IMessageDigest> Make(int nAlgo) {
    // The numbers 0 to 3 are this test's own codes, while 224 and above are real digest lengths in
    // bits. Any other number goes unchecked to CSHA3 as a length: 4 would give an object whose
    // digest size is 0.
    switch (nAlgo) {
        case 0:
            return std::make_unique<CSHA>(CSHA::SHA_1);
        case 1:
            return std::make_unique<CSHA>(CSHA::SHA_256);
        case 2:
            return std::make_unique<CSHA>(CSHA::SHA_384);
        case 3:
            return std::make_unique<CSHA>(CSHA::SHA_512);
        default:
            return std::make_unique<CSHA3>(nAlgo);
    }
}

// The message is held by address, so the million-byte text is not copied into each row that uses
// it. The strings must outlive the table, which their static storage ensures.
struct STVector {
    int nAlgo;
    const std::string* psMessage;
    const char* pszName;
    const char* pszDigest;
};

const std::string MSG_ABC = "abc";
const std::string MSG_EMPTY;

// FIPS 180-4 and FIPS 202 example messages.
const STVector VECTORS[] = {
    {0, &MSG_ABC, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {0, &MSG_EMPTY, "empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {0, &MSG_448, "448 bits", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {0, &MSG_896, "896 bits", "a49b2446a02c645bf419f995b67091253a04a259"},
    {0, &MSG_MILLION, "million a", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {1, &MSG_ABC, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {1, &MSG_EMPTY, "empty", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {1, &MSG_448, "448 bits", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {1, &MSG_896, "896 bits", "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {1, &MSG_MILLION, "million a", "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {2, &MSG_ABC, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {2, &MSG_EMPTY, "empty",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {2, &MSG_448, "448 bits",
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
    {2, &MSG_896, "896 bits",
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {2, &MSG_MILLION, "million a",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {3, &MSG_ABC, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
    {3, &MSG_EMPTY, "empty",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
     "63b931bd47417a81a538327af927da3e"},
    {3, &MSG_448, "448 bits",
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca0"
     "31ad85c7a71dd70354ec631238ca3445"},
    {3, &MSG_896, "896 bits",
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
     "c7d329eeb6dd26545e96e55b874be909"},
    {3, &MSG_MILLION, "million a",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
     "eb009c5c2c49aa2e4eadb217ad8cc09b"},
    {224, &MSG_ABC, "abc", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
    {224, &MSG_EMPTY, "empty", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
    {224, &MSG_448, "448 bits", "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33"},
    {224, &MSG_896, "896 bits", "543e6868e1666c1a643630df77367ae5a62a85070a51c14cbf665cbc"},
    {224, &MSG_MILLION, "million a", "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c"},
    {256, &MSG_ABC, "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {256, &MSG_EMPTY, "empty", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
    {256, &MSG_448, "448 bits", "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376"},
    {256, &MSG_896, "896 bits", "916f6061fe879741ca6469b43971dfdb28b1a32dc36cb3254e812be27aad1d18"},
    {256, &MSG_MILLION, "million a", "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},
    {384, &MSG_ABC, "abc",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
    {384, &MSG_EMPTY, "empty",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
    {384, &MSG_448, "448 bits",
     "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd0657c22"},
    {384, &MSG_896, "896 bits",
     "79407d3b5916b59c3e30b09822974791c313fb9ecc849e406f23592d04f625dc8c709b98b43b3852b337216179aa7fc7"},
    {384, &MSG_MILLION, "million a",
     "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2c558b4b8340"},
    {512, &MSG_ABC, "abc",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39340"
     "57340b4cf408d5a56592f8274eec53f0"},
    {512, &MSG_EMPTY, "empty",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558"
     "f500199d95b6d3e301758586281dcd26"},
    {512, &MSG_448, "448 bits",
     "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8dc78c0863"
     "46b533b49c030d99a27daf1139d6e75e"},
    {512, &MSG_896, "896 bits",
     "afebb2ef542e6579c50cad06d2e578f9f8dd6881d7dc824d26360feebf18a4fa73e3261122948efcfd492e74e82e2189"
     "ed0fb440d187f382270cb455f21dd185"},
    {512, &MSG_MILLION, "million a",
     "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66ee689b266"
     "a8aa18ace8282a0e0db596c90b0a7b87"},
};

TEST(Digest, StandardVectorsWholeAndByteByByte) {
    for (const STVector& st : VECTORS) {
        SCOPED_TRACE(testing::Message() << "algorithm " << st.nAlgo << ", " << st.pszName);
        // Make returns a temporary that is destroyed at the end of the statement, so the next line
        // starts from a new object and no state passes between the two checks.
        EXPECT_EQ(DigestWhole(*Make(st.nAlgo), *st.psMessage), st.pszDigest);
        EXPECT_EQ(DigestByteByByte(*Make(st.nAlgo), *st.psMessage), st.pszDigest);
    }
}

// Lengths around the point where the padding no longer fits the last block, given in uneven
// pieces so that the buffered and the direct paths both run.
TEST(Digest, PaddingThatSpillsIntoAnExtraBlock) {
    // For SHA-256, 55 bytes just fit, as 55 + 1 + 8 = 64; 56 spill over, and 64 fill a block
    // before any padding. For SHA-512 the same three cases are 111, as 111 + 1 + 16 = 128, then
    // 112 and 128.
    struct {
        int nAlgo;
        size_t nLength;
        const char* pszDigest;
    } const CASES[] = {
        {1, 55, "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
        {1, 56, "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
        {1, 64, "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
        {3, 111,
         "a1a111449b198d9b1f538bad7f3fc1022b3a5b1a5e90a0bc860de8512746cbc31599e6c834de3a3235327af0b51ff57b"
         "f7acf1974a73014d9c3953812edc7c8d"},
        {3, 112,
         "c5fbd731d19d2ae1180f001be72c2c1aaba1d7b094b3748880e24593b8e117a750e11c1bd867cc2f96dace8c8b74abd2"
         "d5c4f236be444e77d30d1916174070b9"},
        {3, 128,
         "1dffd5e3adb71d45d2245939665521ae001a317a03720a45732ba1900ca3b8351fc5c9b4ca513eba6f80bc7b1d1fdad4"
         "abd13491cb824d61b08d8c0e1561b3f7"},
        // SHA3-256: one byte free in the last block (padding byte 0x86), then an exactly full block.
        {256, 135, "fded8fd9d6551c601eeb3b7c6bc5e5cfd8aad1d015b7e9aaa9c9b9475231d5e2"},
        {256, 136, "cf3ccff92480a29160c2d38317c430e14749bfee1788106957dfe73f8c4930e5"},
    };
    for (const auto& st : CASES) {
        SCOPED_TRACE(testing::Message() << "algorithm " << st.nAlgo << ", " << st.nLength << " bytes");
        std::string s;
        // The message is the bytes 0, 1, 2 and so on, so a lost or swapped piece changes the
        // digest, which a run of equal bytes could hide. Values from 128 up may be negative as
        // char; Bytes presents them as unsigned again.
        for (size_t i = 0; i < st.nLength; ++i) s += static_cast<char>(i);
        EXPECT_EQ(DigestWhole(*Make(st.nAlgo), s), st.pszDigest);
        auto pcl = Make(st.nAlgo);
        std::vector<unsigned char> aby(pcl->dwGetDigestSize());
        // The position moves by the old step before the step grows, so pieces of 1, 4, 7, 10...
        // bytes start at 0, 1, 5, 12...
        for (size_t nPos = 0, nPas = 1; nPos < s.size(); nPos += nPas, nPas += 3) {
            // Cuts the last piece to what is left: with 55 bytes, the piece at 51 would be 19 long
            // and becomes 4.
            const size_t n = std::min(nPas, s.size() - nPos);
            pcl->AddData(Bytes(s) + nPos, static_cast<unsigned>(n));
        }
        pcl->FinalDigest(aby.data());
        EXPECT_EQ(Hex(aby.data(), aby.size()), st.pszDigest);
    }
}

TEST(Digest, Sha3StartsOverAfterEachDigestShaNeedsReset) {
    CSHA3 cl3(256);
    const std::string sFirst = DigestWhole(cl3, "abc");
    // The same object gives the same digest without a reset, so FinalDigest has to leave CSHA3 in
    // its starting state.
    EXPECT_EQ(DigestWhole(cl3, "abc"), sFirst);

    CSHA cl(CSHA::SHA_256);
    const std::string sSha = DigestWhole(cl, "abc");
    // Here the state left by the first digest carries into the second. Code that reuses a CSHA
    // must call Reset in between, which the last check shows is enough.
    EXPECT_NE(DigestWhole(cl, "abc"), sSha);
    cl.Reset();
    EXPECT_EQ(DigestWhole(cl, "abc"), sSha);
}

TEST(Digest, SizesAndInterfaceAnswers) {
    // Sizes are in bytes. For SHA-3 the block is what the 200-byte state leaves after twice the
    // digest: 200 - 2 * 32 = 136 for 256 bits, so a longer digest means a smaller block.
    struct {
        int nAlgo;
        uint32_t nDigest, nBlock;
    } const CASES[] = {{0, 20, 64},    {1, 32, 64},    {2, 48, 128},   {3, 64, 128},
                       {224, 28, 144}, {256, 32, 136}, {384, 48, 104}, {512, 64, 72}};
    for (const auto& st : CASES) {
        SCOPED_TRACE(st.nAlgo);
        auto pcl = Make(st.nAlgo);
        EXPECT_EQ(pcl->dwGetDigestSize(), st.nDigest);
        EXPECT_EQ(pcl->dwGetBlockSize(), st.nBlock);
        // These answers do not depend on the algorithm, and both classes have to agree on them.
        EXPECT_EQ(pcl->nGetVersion(), 1);
        EXPECT_EQ(pcl->nGetCompatSince(), 1);
        EXPECT_EQ(pcl->nGetDllNum_OBSOLETE(), 39);
        EXPECT_FALSE(pcl->bHasKey());
        EXPECT_EQ(pcl->pQueryProxy(0), nullptr);
    }
    // A method outside the list answers the largest size and writes nothing.
    CSHA clAutre(static_cast<CSHA::eSHA_METHOD>(7));
    EXPECT_EQ(clAutre.dwGetDigestSize(), 64u);
    // The buffer has the 64 bytes the object announces, filled with a pattern so that any write
    // would show.
    std::vector<unsigned char> aby(64, 0xAB);
    clAutre.AddData(Bytes(MSG_ABC), 3);
    clAutre.FinalDigest(aby.data());
    EXPECT_EQ(aby, std::vector<unsigned char>(64, 0xAB));
}

TEST(Digest, Sha3LengthsOutsideTheSpongeDigestNothing) {
    // 4 bits make no whole byte, and 800 bits are 100 bytes, twice which uses up the whole
    // 200-byte state and leaves no room for input. Zero and a negative length complete the cases.
    for (int nBits : {0, 4, 800, -256}) {
        SCOPED_TRACE(nBits);
        CSHA3 cl(nBits);
        EXPECT_EQ(cl.dwGetDigestSize(), 0u);
        // One byte is enough as a witness, since a digest of size 0 must not write even that.
        unsigned char by = 0x5A;
        cl.AddData(Bytes(MSG_ABC), 3);
        cl.FinalDigest(&by);
        EXPECT_EQ(by, 0x5A);
    }
}

TEST(Digest, CountedThroughTheInterface) {
    int nDeleted = 0;
    struct CTracked : CSHA {
        explicit CTracked(int* pn) : CSHA(CSHA::SHA_1), m_pn(pn) {}
        ~CTracked() override { ++*m_pn; }
        // The count lives outside the object, because it is read after the object is gone.
        int* m_pn;
    };
    // Held by a raw pointer, since Release does the deleting and a smart pointer would delete a
    // second time. The count starts at 0: the first AddRef answers 1, and a creator that wants to
    // keep the object has to make that call.
    IMessageDigest* pi = new CTracked(&nDeleted);
    EXPECT_EQ(pi->AddRef(), 1u);
    EXPECT_EQ(pi->AddRef(), 2u);
    EXPECT_EQ(pi->Release(), 1u);
    EXPECT_EQ(nDeleted, 0);
    // The last reference goes here, so pi must not be used after this line.
    EXPECT_EQ(pi->Release(), 0u);
    EXPECT_EQ(nDeleted, 1);
}

}  // namespace
