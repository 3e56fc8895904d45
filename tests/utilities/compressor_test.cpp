#include "utilities/compressor.h"

#include <gtest/gtest.h>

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

}  // namespace
