// The serialisation buffer and the packed files it reads, fed with random content under fixed seeds:
// what is written reads back the same, and damaged or invented files are refused without a crash
// and without the buffer allocating what their headers claim.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "common/wide_text.h"
#include "toolkit/string_filler.h"
#include "toolkit/tstring.h"
#include "utilities/compressor.h"
#include "utilities/xfile.h"
#include "utilities/zt_buffer.h"

namespace {

constexpr unsigned kGraines[] = {1, 7, 2024};

// A random wide text: ASCII, Latin, CJK and characters beyond the basic plane, sometimes empty.
std::wstring sTexteAuHasard(std::mt19937& rng) {
    static const char32_t kCaracteres[] = U"aZ09 -'\u00E9\u00E0\u20AC\u4E2D\u65E5\u0416\U0001F600\U00010348";
    std::uniform_int_distribution<size_t> nLongueur(0, 40), nCar(0, std::size(kCaracteres) - 2);
    std::wstring s;
    for (size_t i = nLongueur(rng); i > 0; --i)
        s += pgntest::sWide({static_cast<uint32_t>(kCaracteres[nCar(rng)])});
    return s;
}

class CTexte final : public IStringFiller {
public:
    wchar_t* pszGetBuffer(int n) override {
        m_s.assign(static_cast<size_t>(n) + 1, L'\0');
        return m_s.data();
    }
    std::wstring sLu() const { return std::wstring(m_s.c_str()); }
    std::wstring m_s;
};

class ZTBufferFuzz : public pgntest::CTempDirTest {
protected:
    // A buffer written to a file and read back whole into a buffer of the same methods.
    void Relit(CZTBuffer& clEcrit, CZTBuffer& clLu, const char* pszNom) {
        CXFile clFichier;
        const std::wstring sNom = Nom(pszNom);
        ASSERT_TRUE(clFichier.bOpen(sNom.c_str(), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                                    IXStream::CREATE_ECRASE, IXStream::FLAG_AUCUN, nullptr));
        ASSERT_TRUE(clEcrit.bToFile(&clFichier, 0, nullptr));
        const int64_t nTaille = clFichier.oGetSize();
        unsigned nLus = 0;
        ASSERT_TRUE(clLu.bSetAllFromFile(&clFichier, static_cast<size_t>(nTaille), 0, &nLus));
        EXPECT_EQ(nLus, static_cast<unsigned>(nTaille));
    }
};

// Values, arrays and texts in every form, packed and enciphered or not, come back from the file in the
// order they went in.
TEST_F(ZTBufferFuzz, WhatIsWrittenReadsBack) {
    const CZTBuffer::KEY tabCle = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
    const CZTBuffer::EModeTString tabModes[] = {CZTBuffer::TSTRING_UTF8_MARQUE,
                                                CZTBuffer::TSTRING_UTF8_MARQUE_VIDE, CZTBuffer::TSTRING_UTF8};
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 12; ++nTour) {
            const auto eCrypt = static_cast<CZTBuffer::eBUFFER_CRYPTMETHOD>(rng() % 2);
            const auto ePack = static_cast<CZTBuffer::eBUFFER_PACKMETHOD>(rng() % 2);
            CZTBuffer clEcrit(eCrypt, ePack, 0, 0, &tabCle);
            struct STElement {
                int nGenre;  // 0 integer, 1 real, 2 array, 3 text
                int64_t n;
                double d;
                std::vector<int32_t> v;
                std::wstring s;
                CZTBuffer::EModeTString eMode;
            };
            std::vector<STElement> vElements;
            for (int i = static_cast<int>(rng() % 30); i >= 0; --i) {
                STElement st{static_cast<int>(rng() % 4),
                             static_cast<int64_t>(uint64_t{rng()} << 20 | rng()),
                             static_cast<double>(rng()) / 7,
                             {},
                             {},
                             tabModes[rng() % 3]};
                if (st.nGenre == 2)
                    for (unsigned k = rng() % 9; k > 0; --k) st.v.push_back(static_cast<int32_t>(rng()));
                if (st.nGenre == 3) st.s = sTexteAuHasard(rng);
                switch (st.nGenre) {
                    case 0:
                        clEcrit << st.n;
                        break;
                    case 1:
                        clEcrit << st.d;
                        break;
                    case 2:
                        clEcrit.SetTableau(st.v.data(), static_cast<uint32_t>(st.v.size()), sizeof(int32_t));
                        break;
                    default:
                        clEcrit.SaveString(st.s.c_str(), st.eMode, 0);
                        break;
                }
                vElements.push_back(st);
            }
            CZTBuffer clLu(eCrypt, ePack, 0, 0, &tabCle);
            ASSERT_NO_FATAL_FAILURE(Relit(clEcrit, clLu, "relu.bin"));
            for (const STElement& st : vElements) {
                SCOPED_TRACE(testing::Message() << "seed " << nGraine << ", round " << nTour);
                switch (st.nGenre) {
                    case 0: {
                        int64_t n = 0;
                        clLu >> n;
                        EXPECT_EQ(n, st.n);
                        break;
                    }
                    case 1: {
                        double d = 0;
                        clLu >> d;
                        EXPECT_EQ(d, st.d);
                        break;
                    }
                    case 2: {
                        std::vector<int32_t> v(st.v.size() + 1, -1);
                        clLu.GetTableau(v.data(), static_cast<uint32_t>(st.v.size()), sizeof(int32_t),
                                        nullptr);
                        v.pop_back();
                        EXPECT_EQ(v, st.v);
                        break;
                    }
                    default: {
                        EXPECT_EQ(clLu.nReadString(nullptr, -1, st.eMode, 0),
                                  static_cast<int>(st.s.size()) + 1);
                        CTexte clTexte;
                        ASSERT_TRUE(clLu.bReadString(clTexte, st.eMode, 0));
                        EXPECT_EQ(clTexte.sLu(), st.s);
                        break;
                    }
                }
            }
            EXPECT_EQ(clLu.nGetPosition(), clLu.nGetSize());
        }
    }
}

// Whatever bytes stand where a reader expects something, it answers within the data.
TEST_F(ZTBufferFuzz, ReadersOfGarbageStayInTheirData) {
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        for (int nTour = 0; nTour < 200; ++nTour) {
            std::vector<unsigned char> v(rng() % 64);
            for (unsigned char& by : v) by = static_cast<unsigned char>(rng());
            // Now and then the marks of a text, so that the length checks behind them are reached.
            if (v.size() >= 8 && rng() % 2) {
                const uint32_t nDebut = CZTBuffer::MARQUE_DEBUT,
                               nLongueur = static_cast<uint32_t>(rng() % 80);
                std::memcpy(v.data(), &nDebut, 4);
                std::memcpy(v.data() + 4, &nLongueur, 4);
            }
            CZTBuffer cl;
            cl.SetAll(v.data(), v.size());
            const auto eMode = static_cast<CZTBuffer::EModeTString>(rng() % 5);
            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            const int nBesoin = cl.nReadString(nullptr, -1, eMode, 1252);
            wchar_t sz[8];
            const int nLu = cl.nReadString(sz, 8, eMode, 1252);
            EXPECT_EQ(nBesoin < 0, nLu < 0);
            if (nLu >= 0) {
                EXPECT_LE(nLu, 8);
                EXPECT_EQ(sz[nLu - 1 < 0 ? 0 : nLu - 1], L'\0');
            }
            EXPECT_LE(cl.nGetPosition(), cl.nGetSize());
            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            CTexte clTexte;
            if (cl.bReadString(clTexte, eMode, 1252)) {
                EXPECT_EQ(static_cast<int>(clTexte.sLu().size()) + 1, nBesoin);
            }
            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            cl.bSeekString(eMode);
            EXPECT_LE(cl.nGetPosition(), cl.nGetSize());

            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            int32_t tab[4] = {};
            cl.GetTableau(tab, 4, sizeof(int32_t), nullptr);
            EXPECT_LE(cl.nGetPosition(), cl.nGetSize());
            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            uint32_t n1 = 0, n2 = 0;
            CZTBufferMark::s_nReadEntete(&cl, 10, 0, &n1, &n2);
            uint32_t nLongueur = 0;
            const size_t nFin = CZTBufferMark::s_dwReadBeginMark(&cl, &nLongueur);
            CZTBufferMark::s_ReadEndMark(&cl, nFin);
            EXPECT_LE(cl.nGetPosition(), cl.nGetSize());
            CZTBuffer clDans;
            cl.Seek(0, CZTBuffer::SEEK_DEBUT);
            cl.DeserialiseBuffer(&clDans);
            EXPECT_LE(clDans.nGetSize(), v.size());
        }
    }
}

// A packed block's header says how long the plain text is: a reader allocates that much only when the
// bytes present can decode to it. An 11-byte file once made the buffer allocate 4 GiB.
TEST_F(ZTBufferFuzz, PackedHeadersClaimNoMoreThanTheirBytesHold) {
    CCompresseurBase& clZLW = CCompresseur::ms_clCompresseurZLW;
    const auto vBloc = [](unsigned char byMethode, uint32_t nA, uint32_t nB, size_t nOctets) {
        std::vector<unsigned char> v(nOctets, 0);
        v[0] = byMethode;
        std::memcpy(v.data() + 1, &nA, 4);
        if (nOctets >= 9) std::memcpy(v.data() + 5, &nB, 4);
        return v;
    };
    struct STCas {
        const char* pszCas;
        std::vector<unsigned char> v;
    };
    const STCas tabCas[] = {
        {"dictionary, no stream, 4 GiB claimed", vBloc(COMPRESSEUR_DICO, 0, 0xFFFFFFFFu, 11)},
        {"dictionary, 8 bytes of stream, 1 MiB claimed", vBloc(COMPRESSEUR_DICO, 8, 1u << 20, 19)},
        // Its codes, widening from 9 to 16 bits, write 1, 2, 3... bytes at most: 273 MB, not 1 GiB.
        {"dictionary, 40 KB of stream, 1 GiB claimed", vBloc(COMPRESSEUR_DICO, 40000, 1u << 30, 40011)},
        {"dictionary, stream longer than the bytes", vBloc(COMPRESSEUR_DICO, 1000, 10, 19)},
        {"stored, length past the end", vBloc(COMPRESSEUR_COPIE, 100, 0, 9)},
        {"stored, length wrapping with the header", vBloc(COMPRESSEUR_COPIE, 0xFFFFFFFDu, 0, 9)},
        {"dictionary, stream wrapping with the header", vBloc(COMPRESSEUR_DICO, 0xFFFFFFF8u, 5, 19)},
    };
    for (const STCas& st : tabCas)
        EXPECT_EQ(clZLW.dwTailleDecompressionPossible(st.v.data(), static_cast<uint32_t>(st.v.size())),
                  CCompresseurBase::INVALIDE)
            << st.pszCas;

    // Real blocks claim what they hold, however well their text packs: a run of one byte packs best
    // of all, each code one byte longer than the one before.
    std::mt19937 rng(kGraines[0]);
    for (const bool bUnSeulOctet : {false, true})
        for (const size_t nPlein : {size_t{0}, size_t{19}, size_t{5000}, size_t{300000}}) {
            std::vector<unsigned char> vPlein(nPlein);
            for (size_t i = 0; i < nPlein; ++i)
                vPlein[i] = static_cast<unsigned char>(i % 3 == 0 && !bUnSeulOctet ? rng() % 4 : 'a');
            std::vector<unsigned char> vBlocReel(
                clZLW.dwTailleBufferCompression(static_cast<uint32_t>(nPlein)));
            const uint32_t nBloc =
                clZLW.dwCompression(vPlein.data(), static_cast<uint32_t>(nPlein), vBlocReel.data(),
                                    static_cast<uint32_t>(vBlocReel.size()));
            ASSERT_GT(nBloc, 0u);
            EXPECT_EQ(clZLW.dwTailleDecompressionPossible(vBlocReel.data(), nBloc), nPlein);
        }

    // The 11-byte file through a packed buffer: refused, the content left as it was read.
    const std::string s(reinterpret_cast<const char*>(tabCas[0].v.data()), tabCas[0].v.size());
    const std::wstring sNom = Fichier("onze.bin", s);
    CXFile clFichier;
    ASSERT_TRUE(clFichier.bOpen(sNom.c_str(), IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                                IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    CZTBuffer cl(CZTBuffer::PACK_DICO, 0, 0);
    unsigned nLus = 0;
    // A count beyond the file (a length read from a damaged file) reads what is there.
    ASSERT_TRUE(cl.bSetAllFromFile(&clFichier, SIZE_MAX / 2, &nLus));
    EXPECT_EQ(nLus, 11u);
    EXPECT_LT(cl.nGetCapacity(), size_t{1} << 20);
    int32_t n = 0;
    cl >> n;
    EXPECT_TRUE(cl.bIsCoded());
    EXPECT_EQ(cl.nGetSize(), 11u);
}

// Packed and enciphered files cut short or with bytes flipped: decoding fails or succeeds, never
// reads or writes out of bounds, and leaves a refused content as it was.
TEST_F(ZTBufferFuzz, DamagedPackedFilesAreRefusedWhole) {
    const CZTBuffer::KEY tabCle = {7};
    for (const unsigned nGraine : kGraines) {
        std::mt19937 rng(nGraine);
        CZTBuffer clEcrit(CZTBuffer::CRYPT_HOMEMADE, CZTBuffer::PACK_DICO, 0, 0, &tabCle);
        for (int i = 0; i < 120; ++i) clEcrit.SetString(sTexteAuHasard(rng).c_str());
        CZTBuffer clCode(clEcrit);
        const std::wstring sNom = Nom("source.bin");
        CXFile clFichier;
        ASSERT_TRUE(clFichier.bOpen(sNom.c_str(), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                                    IXStream::CREATE_ECRASE, IXStream::FLAG_AUCUN, nullptr));
        ASSERT_TRUE(clCode.bToFile(&clFichier, 0, nullptr));
        const auto nTaille = static_cast<size_t>(clFichier.oGetSize());
        std::vector<unsigned char> vCode(nTaille);
        ASSERT_TRUE(clFichier.bRead(0, vCode.data(), static_cast<unsigned>(nTaille), nullptr));
        clFichier.Close();

        for (int nTour = 0; nTour < 24; ++nTour) {
            std::vector<unsigned char> v = vCode;
            if (nTour % 2 == 0) {
                v.resize(rng() % v.size());
            } else {
                for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
                    v[rng() % v.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
            }
            const std::wstring sAbime = Fichier("abime.bin", std::string(v.begin(), v.end()));
            CXFile clAbime;
            ASSERT_TRUE(clAbime.bOpen(sAbime.c_str(), IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                                      IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
            CZTBuffer clLu(CZTBuffer::CRYPT_HOMEMADE, CZTBuffer::PACK_DICO, 0, 0, &tabCle);
            ASSERT_TRUE(clLu.bSetAllFromFile(&clAbime, v.size(), nullptr));
            int32_t n = 0;
            clLu >> n;
            if (clLu.bIsCoded()) {
                EXPECT_EQ(clLu.nGetSize(), v.size()) << "refused: left as read";
            } else {
                // Decoded: every text reader stays within what came out.
                for (int k = 0; k < 50; ++k) clLu.bSeekString(CZTBuffer::TSTRING_UTF8_MARQUE);
                EXPECT_LE(clLu.nGetPosition(), clLu.nGetSize());
            }
        }
    }
}

}  // namespace
