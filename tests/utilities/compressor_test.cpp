#include "utilities/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Octets = std::vector<unsigned char>;

Octets Aleatoire(size_t n, uint32_t nGraine) {
    std::mt19937 clGen(nGraine);
    Octets v(n);
    for (auto& by : v) by = static_cast<unsigned char>(clGen());
    return v;
}

// Words drawn from a small vocabulary: compresses well and grows the dictionary past 16-bit codes.
Octets Phrases(size_t n, uint32_t nGraine) {
    static const char* const tabMots[] = {
        "client ",         "commande ", "livraison ",  "facture ",  "PostgreSQL ",
        "enregistrement ", "clé ",      "2026-12-14 ", "0.000001 ", "\n"};
    std::mt19937 clGen(nGraine);
    Octets v;
    while (v.size() < n) {
        const char* psz = tabMots[clGen() % 10];
        v.insert(v.end(), psz, psz + strlen(psz));
        v.push_back(static_cast<unsigned char>('0' + clGen() % 10));
    }
    v.resize(n);
    return v;
}

Octets Compresse(CCompresseurBase& cl, const Octets& v, uint32_t nMarge = 7) {
    Octets bloc(v.size() + nMarge);
    const uint32_t n = cl.dwCompression(v.data(), static_cast<uint32_t>(v.size()), bloc.data(),
                                        static_cast<uint32_t>(bloc.size()));
    EXPECT_LE(n, bloc.size());
    bloc.resize(n);
    return bloc;
}

TEST(CCompresseur, RoundTripsEveryKindOfBlock) {
    Octets vRepete(20, 'A');
    Octets vMelange = Phrases(300000, 1);
    const Octets vBruit = Aleatoire(200000, 2);
    vMelange.insert(vMelange.end(), vBruit.begin(), vBruit.end());
    const Octets vSuite = Phrases(100000, 3);
    vMelange.insert(vMelange.end(), vSuite.begin(), vSuite.end());

    struct {
        const char* pszNom;
        Octets v;
        int nMethode;  // expected method byte
    } const tabCas[] = {
        {"empty", {}, 0},
        {"one byte", {0x00}, 0},
        {"19 bytes", Octets(19, 'x'), 0},
        {"20 equal bytes", vRepete, 4},
        {"every byte value",
         [] {
             Octets v;
             for (int i = 0; i < 4096; i++) v.push_back(static_cast<unsigned char>(i * 7));
             return v;
         }(),
         4},
        {"random", Aleatoire(10000, 4), 0},
        {"phrases filling the dictionary", Phrases(2000000, 5), 4},
        {"phrases, noise, phrases", vMelange, 4},
    };
    CZLWCompresseur cl;
    for (const auto& stCas : tabCas) {
        SCOPED_TRACE(stCas.pszNom);
        const Octets bloc = Compresse(cl, stCas.v);
        ASSERT_GE(bloc.size(), 5u);
        EXPECT_EQ(bloc[0], stCas.nMethode);
        if (stCas.nMethode == 0) {
            EXPECT_EQ(bloc.size(), stCas.v.size() + 5);
        } else {
            EXPECT_LT(bloc.size(), stCas.v.size());
        }
        EXPECT_EQ(cl.vdwTailleEntree(bloc.data(), static_cast<uint32_t>(bloc.size())), bloc.size());
        EXPECT_EQ(cl.dwTailleDecompression(bloc.data(), static_cast<uint32_t>(bloc.size())), stCas.v.size());

        Octets vSortie(stCas.v.size() + 1, 0xEE);
        const uint32_t n = cl.dwDecompression(bloc.data(), static_cast<uint32_t>(bloc.size()), vSortie.data(),
                                              static_cast<uint32_t>(vSortie.size()));
        ASSERT_EQ(n, stCas.v.size());
        vSortie.resize(n);
        EXPECT_TRUE(vSortie == stCas.v);
    }
}

TEST(CCompresseur, HeadersAndSizes) {
    CZLWCompresseur cl;
    const Octets bloc = Compresse(cl, Octets(19, 'q'));
    ASSERT_EQ(bloc.size(), 24u);
    EXPECT_EQ(bloc[0], 0);
    EXPECT_EQ(bloc[1], 19);
    EXPECT_EQ(memcmp(bloc.data() + 5, std::string(19, 'q').data(), 19), 0);

    const Octets blocDico = Compresse(cl, Octets(1000, 'z'));
    ASSERT_EQ(blocDico[0], 4);
    const uint32_t nFlux = blocDico[1] | blocDico[2] << 8 | blocDico[3] << 16 | blocDico[4] << 24;
    EXPECT_EQ(nFlux + 11, blocDico.size());
    EXPECT_EQ(blocDico[5] | blocDico[6] << 8, 1000);
    EXPECT_EQ(blocDico[9], 0);
    EXPECT_EQ(blocDico[10], 0);

    // Method 2 is only recognised by the size readers; anything else is unknown.
    const unsigned char tabMethode2[11] = {2, 9, 0, 0, 0, 44, 0, 0, 0, 0, 0};
    EXPECT_EQ(cl.vdwTailleEntree(tabMethode2, 11), 20u);
    EXPECT_EQ(cl.dwTailleDecompression(tabMethode2, 11), 44u);
    const unsigned char tabInconnu[11] = {7, 9, 0, 0, 0, 44, 0, 0, 0, 0, 0};
    EXPECT_EQ(cl.vdwTailleEntree(tabInconnu, 11), 0xFFFFFFFFu);
    EXPECT_EQ(cl.dwTailleDecompression(tabInconnu, 11), 0xFFFFFFFFu);
    EXPECT_EQ(cl.dwTailleBufferCompression(100), 107u);
}

TEST(CCompresseur, RefusesWhatDoesNotFitOrIsDamaged) {
    CZLWCompresseur cl;
    const Octets v = Phrases(50000, 6);
    Octets vSortie(v.size());

    // An output too small for the data answers 0, stored or coded.
    const Octets blocCopie = Compresse(cl, Octets(10, 'k'));
    EXPECT_EQ(
        cl.dwDecompression(blocCopie.data(), static_cast<uint32_t>(blocCopie.size()), vSortie.data(), 9), 0u);
    const Octets bloc = Compresse(cl, v);
    EXPECT_EQ(cl.dwDecompression(bloc.data(), static_cast<uint32_t>(bloc.size()), vSortie.data(),
                                 static_cast<uint32_t>(v.size() - 1)),
              0u);
    // A method the decoder does not know answers 0.
    Octets blocInconnu = bloc;
    blocInconnu[0] = 2;
    EXPECT_EQ(cl.dwDecompression(blocInconnu.data(), static_cast<uint32_t>(blocInconnu.size()),
                                 vSortie.data(), static_cast<uint32_t>(vSortie.size())),
              0u);
    // A block cut short, or with damaged codes, never reads or writes outside its buffers and
    // never passes for the original.
    EXPECT_EQ(cl.dwDecompression(bloc.data(), static_cast<uint32_t>(bloc.size() / 2), vSortie.data(),
                                 static_cast<uint32_t>(vSortie.size())),
              0xFFFFFFFFu);
    std::mt19937 clGen(7);
    for (int i = 0; i < 200; i++) {
        Octets blocAbime = bloc;
        for (int j = 0; j < 3; j++) blocAbime[11 + clGen() % (blocAbime.size() - 11)] ^= 1 << (clGen() % 8);
        Octets vAbime(v.size());
        const uint32_t n = cl.dwDecompression(blocAbime.data(), static_cast<uint32_t>(blocAbime.size()),
                                              vAbime.data(), static_cast<uint32_t>(vAbime.size()));
        EXPECT_TRUE(n == 0xFFFFFFFFu || n == v.size()) << n;
    }
    // Compression needs room for the stored form at least.
    Octets vPetit(v.size() + 4);
    EXPECT_EQ(cl.dwCompression(v.data(), static_cast<uint32_t>(v.size()), vPetit.data(),
                               static_cast<uint32_t>(vPetit.size())),
              0u);
}

TEST(CCompresseur, ATightOutputStillHoldsAValidBlock) {
    CZLWCompresseur cl;
    // Data that compresses barely: coding gives up at the caller's capacity, not past it.
    Octets v = Aleatoire(3000, 8);
    for (size_t i = 0; i < v.size(); i += 3) v[i] = 'a';
    for (uint32_t nMarge : {5u, 6u, 7u}) {
        const Octets bloc = Compresse(cl, v, nMarge);
        ASSERT_FALSE(bloc.empty());
        Octets vSortie(v.size());
        EXPECT_EQ(cl.dwDecompression(bloc.data(), static_cast<uint32_t>(bloc.size()), vSortie.data(),
                                     static_cast<uint32_t>(vSortie.size())),
                  v.size());
        EXPECT_TRUE(vSortie == v);
    }
}

TEST(CCompresseur, MethodSelection) {
    struct {
        int nDemande;
        int nGarde;
    } const tabCas[] = {{4, 4}, {0, 0}, {2, 4}, {255, 4}, {1, 4}};
    for (const auto& stCas : tabCas) {
        CCompresseur cl(static_cast<unsigned char>(stCas.nDemande));
        EXPECT_EQ(cl.byGetMethode(), stCas.nGarde) << stCas.nDemande;
    }

    const Octets v = Phrases(5000, 9);
    Octets bloc(v.size() + 7);
    CCompresseur cl(0);
    cl.m_pbyEntree = v.data();
    cl.m_dwTailleEntree = static_cast<uint32_t>(v.size());
    cl.m_pbySortie = bloc.data();
    cl.m_dwCapaciteSortie = static_cast<uint32_t>(bloc.size());
    const uint32_t n = cl.dwCompression();
    ASSERT_GT(n, 0u);
    ASSERT_EQ(bloc[0], 4);

    // Decompression follows the block's own method and leaves the object's method as it was.
    Octets vSortie(v.size());
    cl.m_pbyEntree = bloc.data();
    cl.m_dwTailleEntree = n;
    cl.m_pbySortie = vSortie.data();
    cl.m_dwCapaciteSortie = static_cast<uint32_t>(vSortie.size());
    EXPECT_EQ(cl.dwDecompression(), v.size());
    EXPECT_TRUE(vSortie == v);
    EXPECT_EQ(cl.byGetMethode(), 0);
}

// The code stream of nFlux bytes that decodes to the most any stream of that length can, written as
// the decoder reads codes: least significant bit first, 9 bits wide while the decoder's next entry
// is below 512 and one bit wider at each power of two, up to 16. A first byte, then each code the
// entry it defines (the string before it and that string's first byte: one byte longer each time),
// then, once the dictionary is full, its longest entry again and again; the bits left after the last
// whole code make one more, cut short, naming the longest entry it can. *pnPlein: the plain length.
Octets FluxLePlusLong(uint32_t nFlux, uint64_t* pnPlein) {
    Octets v(nFlux, 0);
    const uint64_t nBits = 8 * uint64_t{nFlux};
    uint64_t nPos = 0;
    *pnPlein = 0;
    const auto Ecrit = [&](uint64_t nCode, uint64_t nLargeur) {
        for (uint64_t b = 0; b < nLargeur && nPos < nBits; ++b, ++nPos)
            if ((nCode >> b) & 1) v[nPos / 8] = static_cast<unsigned char>(v[nPos / 8] | (1u << (nPos % 8)));
    };
    for (uint64_t n = 1; nPos < nBits; ++n) {
        const uint64_t nEntree = n == 1 ? 258 : std::min<uint64_t>(256 + n, 65536);
        uint64_t nLargeur = 9;
        while (nLargeur < 16 && nEntree >= (uint64_t{1} << nLargeur)) ++nLargeur;
        const uint64_t nReste = nBits - nPos;
        uint64_t nCode = n == 1 ? 'a' + 1 : std::min<uint64_t>(nEntree, 65535);
        if (nReste < nLargeur) nCode = std::min((uint64_t{1} << nReste) - 1, n == 1 ? 255 : nEntree - 1);
        *pnPlein += nCode > 257 ? nCode - 256 : 1;
        Ecrit(nCode, nLargeur);
    }
    return v;
}

Octets BlocDico(const Octets& vFlux, uint32_t nPlein) {
    const auto nFlux = static_cast<uint32_t>(vFlux.size());
    unsigned char abyEntete[11] = {4};
    std::memcpy(abyEntete + 1, &nFlux, 4);
    std::memcpy(abyEntete + 5, &nPlein, 4);
    Octets v(vFlux.size() + sizeof abyEntete);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i < sizeof abyEntete ? abyEntete[i] : vFlux[i - sizeof abyEntete];
    return v;
}

// A block's claimed plain length is taken only when its code stream's length can decode to it: the
// tightest claim a stream of each length can carry is taken, and decodes to that length, and one
// byte more is refused before anything is allocated.
TEST(CCompresseur, AClaimIsTakenUpToTheMostTheStreamsLengthDecodesTo) {
    CZLWCompresseur cl;
    // Every length up to the first wider codes, and the lengths around each later widening (the
    // codes of 10, 11 and 12 bits end 927, 2335 and 5407 bytes in).
    std::vector<uint32_t> tabFlux;
    for (uint32_t n = 0; n <= 300; ++n) tabFlux.push_back(n);
    for (const uint32_t n :
         {919u, 920u, 921u, 922u,  923u,  924u,  925u,  926u,  927u,  928u,  929u,  930u,  931u, 932u,
          933u, 934u, 935u, 2331u, 2333u, 2334u, 2335u, 2336u, 2337u, 2339u, 5406u, 5407u, 5408u})
        tabFlux.push_back(n);
    for (const uint32_t nFlux : tabFlux) {
        SCOPED_TRACE(nFlux);
        uint64_t nPlein = 0;
        const Octets vFlux = FluxLePlusLong(nFlux, &nPlein);
        ASSERT_LT(nPlein, uint64_t{0xFFFFFFFFu});
        const Octets vBloc = BlocDico(vFlux, static_cast<uint32_t>(nPlein));
        const auto nBloc = static_cast<uint32_t>(vBloc.size());
        ASSERT_EQ(cl.dwTailleDecompressionPossible(vBloc.data(), nBloc), nPlein);
        Octets vSortie(nPlein);
        ASSERT_EQ(cl.dwDecompression(vBloc.data(), nBloc, vSortie.data(), static_cast<uint32_t>(nPlein)),
                  nPlein);
        const Octets vPlusUn = BlocDico(vFlux, static_cast<uint32_t>(nPlein + 1));
        EXPECT_EQ(cl.dwTailleDecompressionPossible(vPlusUn.data(), nBloc), CCompresseurBase::INVALIDE);
    }
    // Streams too long to decode here, their codes up to 16 bits wide and their dictionary full: a
    // 110 000-byte stream decodes to 1 737 639 931 bytes at most, a 40 000-byte one to 273 340 017.
    struct {
        uint32_t nFlux;
        uint32_t nPlein;
        uint32_t nAttendu;
    } const tabGrands[] = {
        {110000, 1737639931u, 1737639931u},
        {110000, 1737639932u, CCompresseurBase::INVALIDE},
        {110000, 4260528128u, CCompresseurBase::INVALIDE},
        {40000, 273340017u, 273340017u},
        {40000, 273340018u, CCompresseurBase::INVALIDE},
        {40000, 632000000u, CCompresseurBase::INVALIDE},
    };
    for (const auto& st : tabGrands) {
        const Octets vBloc = BlocDico(Octets(st.nFlux, 0), st.nPlein);
        EXPECT_EQ(cl.dwTailleDecompressionPossible(vBloc.data(), static_cast<uint32_t>(vBloc.size())),
                  st.nAttendu)
            << st.nFlux << " bytes claiming " << st.nPlein;
    }
}

}  // namespace
