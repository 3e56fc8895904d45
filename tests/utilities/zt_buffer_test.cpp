/*
 * Checks CZTBuffer by writing values, arrays and texts into it, moving its position back and
 * reading them again. Reads and writes share one position in a buffer, so a test that has just
 * written seeks to the start before reading. Texts go out in one of several forms and must be read
 * in a form that matches, or be refused. The file test adds packing and enciphering: writing
 * leaves the buffer coded, and the first access to the coded area decodes it. The last tests cover
 * headers, nested buffers, ownership of memory and moves inside the content.
 */
#include "utilities/zt_buffer.h"

#include <gtest/gtest.h>

#include "common/test_platform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "toolkit/string_filler.h"
#include "toolkit/tstring.h"
#include "utilities/disk_file.h"
#include "utilities/xfile.h"

namespace {

// Copies the content through pGetData and nGetSize, so two buffers can be compared byte by byte
// whatever their positions are.
std::vector<unsigned char> Octets(CZTBuffer& cl) {
    const unsigned char* p = cl.pGetData();
    return std::vector<unsigned char>(p, p + cl.nGetSize());
}

TEST(CZTBuffer, ValuesAndArraysComeBackInOrder) {
    CZTBuffer cl;
    cl << static_cast<int32_t>(-7) << 2.5 << static_cast<uint8_t>(9);
    const int32_t tab[] = {1, 2, 3, 4};
    // The two arrays lie one behind the other with different lengths. The reads below ask for
    // other counts than were written, and the second read can start at the right byte only if the
    // first skipped what it did not take.
    cl.SetTableau(tab, 4, sizeof(int32_t));
    cl.SetTableau(tab, 2, sizeof(int32_t));
    // Reserves a place for a size not known yet. SetTaillePartie fills it with the number of bytes
    // written since: two int16_t values make 4, which is read back below as a uint32_t.
    const size_t nPlace = cl.dwReserveNombreElement();
    cl << static_cast<int16_t>(5) << static_cast<int16_t>(6);
    cl.SetTaillePartie(nPlace);

    cl.Seek(0, CZTBuffer::SEEK_DEBUT);
    int32_t n = 0;
    double d = 0;
    uint8_t by = 0;
    cl >> n >> d >> by;
    EXPECT_EQ(n, -7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(by, 9);
    int32_t tabDeux[2] = {};
    cl.GetTableau(tabDeux, 2, sizeof(int32_t), nullptr);  // two of four: the rest is skipped
    EXPECT_EQ(tabDeux[1], 2);
    const int32_t nRemplissage = -1;
    int32_t tabCinq[5] = {};
    // The second array holds 1 and 2, so the three missing elements take the value pointed to by
    // the last argument, giving 1, 2, -1, -1, -1.
    cl.GetTableau(tabCinq, 5, sizeof(int32_t), &nRemplissage);  // five of two: filled
    EXPECT_EQ(std::vector<int32_t>(tabCinq, tabCinq + 5), (std::vector<int32_t>{1, 2, -1, -1, -1}));
    uint32_t nTaille = 0;
    cl >> nTaille;
    EXPECT_EQ(nTaille, 4u);

    // Reading past the end copies nothing; dwGet copies what remains.
    int16_t tabReste[4] = {};
    // Eight bytes are asked for and four remain. Get must leave both the destination and the
    // position alone, since dwGet then still finds the two values 5 and 6.
    cl.Get(tabReste, sizeof(tabReste));
    EXPECT_EQ(tabReste[0], 0);
    EXPECT_EQ(cl.dwGet(tabReste, sizeof(tabReste)), 4u);
    EXPECT_EQ(tabReste[1], 6);
}

TEST(CZTBuffer, TextForms) {
    // Expected sizes: "été" takes 5 bytes in UTF-8 (2 + 1 + 2) and 3 in code page 1252. The plain
    // forms add a one-byte terminator, giving 6 and 4; the marked form adds 13 bytes. An empty
    // text shrinks to a single byte in TSTRING_UTF8_MARQUE, but keeps the full 13 in
    // TSTRING_UTF8_MARQUE_VIDE.
    struct {
        CZTBuffer::EModeTString eMode;
        const wchar_t* psz;
        size_t nOctets;
    } const tabCas[] = {
        {CZTBuffer::TSTRING_UTF8_MARQUE, L"", 1},
        {CZTBuffer::TSTRING_UTF8_MARQUE_VIDE, L"", 13},
        {CZTBuffer::TSTRING_UTF8_MARQUE, L"été", 5 + 13},
        {CZTBuffer::TSTRING_ANSI, L"été", 4},
        {CZTBuffer::TSTRING_UTF8, L"été", 6},
    };
    for (const auto& st : tabCas) {
        CZTBuffer cl;
        cl.SaveString(st.psz, st.eMode, 1252);
        EXPECT_EQ(cl.nGetSize(), st.nOctets) << st.eMode;
        cl.Seek(0, CZTBuffer::SEEK_DEBUT);
        // With no destination the call returns the room needed, in wide characters and with the
        // terminator: 4 for "été", whatever number of bytes the form takes.
        EXPECT_EQ(cl.nReadString(nullptr, -1, st.eMode, 1252), static_cast<int>(wcslen(st.psz)) + 1);
        EXPECT_EQ(cl.nGetPosition(), 0u) << "measuring does not move";
        CTString clLu;
        ASSERT_TRUE(cl.bReadString(clLu, st.eMode, 1252)) << st.eMode;
        EXPECT_STREQ(clLu.pszGet(), st.psz);
        // Reading must consume exactly what SaveString wrote, otherwise the next item in a buffer
        // would be read from the wrong place.
        EXPECT_EQ(cl.nGetPosition(), st.nOctets);
    }

    // The automatic reader takes a marked text, else an 8-bit one; mode 3 wants its marks.
    CZTBuffer cl;
    cl.SaveString(L"marqué", CZTBuffer::TSTRING_UTF8_MARQUE, 0);
    cl.SaveString(L"ancien", CZTBuffer::TSTRING_ANSI, 1252);
    cl.SaveString(L"", CZTBuffer::TSTRING_UTF8_MARQUE, 0);
    cl.Seek(0, CZTBuffer::SEEK_DEBUT);
    CXYString<wchar_t> cl1, cl2;
    cl >> cl1 >> cl2;
    EXPECT_STREQ(cl1.pszGet(), L"marqué");
    EXPECT_STREQ(cl2.pszGet(), L"ancien");
    wchar_t sz[4];
    // The position now stands on the one-byte empty text. TSTRING_UTF8_MARQUE_VIDE refuses it with
    // -1 and must not move, because the next line reads the same byte as a valid empty text and
    // returns 1, the terminator alone.
    EXPECT_EQ(cl.nReadString(sz, 4, CZTBuffer::TSTRING_UTF8_MARQUE_VIDE, 0), -1);
    EXPECT_EQ(cl.nReadString(sz, 4, CZTBuffer::TSTRING_UTF8_MARQUE, 0), 1);
    EXPECT_STREQ(sz, L"");

    // Cut to the room given, always terminated.
    CZTBuffer clLong;
    clLong.SetString(L"abcdefgh");
    clLong.Seek(0, CZTBuffer::SEEK_DEBUT);
    // The result counts the terminator: room for 4 gives the three characters "abc" and the
    // closing zero, out of eight characters stored.
    EXPECT_EQ(clLong.nReadString(sz, 4, CZTBuffer::TSTRING_UTF8_MARQUE, 0), 4);
    EXPECT_STREQ(sz, L"abc");

    // A damaged mark is no text.
    CZTBuffer clAbime;
    clAbime.SetString(L"xyz");
    std::vector<unsigned char> v = Octets(clAbime);
    // Flips one bit in the last byte, which lies behind the characters of the text, so the refusal
    // comes from the mark and not from "xyz" itself.
    v.back() ^= 1;
    clAbime.SetAll(v.data(), v.size());
    EXPECT_EQ(clAbime.nReadString(sz, 4, CZTBuffer::TSTRING_UTF8_MARQUE, 0), -1);

    CZTBuffer clAnsi;
    clAnsi.SaveStringOldAnsi("vieux");
    clAnsi.Seek(0, CZTBuffer::SEEK_DEBUT);
    EXPECT_STREQ(clAnsi.pszGetStringOldAnsi(), "vieux");
    clAnsi.Seek(0, CZTBuffer::SEEK_DEBUT);
    wchar_t* psz = clAnsi.pszReadCreateString(1, CZTBuffer::TSTRING_ANSI, 1252);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, L"vieux");
    // The text returned by pszReadCreateString belongs to the caller and is released with free,
    // not delete.
    free(psz);
}

// A destination that gives its own room for a text of the length it is told, as a caller's string
// class would; it can also refuse.
class CRemplisseur final : public IStringFiller {
public:
    // Notes the length asked for before deciding to refuse, so refused requests are recorded too.
    // The room is filled with '#' so that a reader which forgot the terminator would leave a
    // visible '#' at the end of sLu.
    wchar_t* pszGetBuffer(int n) override {
        m_vDemandes.push_back(n);
        if (m_bRefuse) return nullptr;
        m_sTexte.assign(static_cast<size_t>(n) + 1, L'#');
        return m_sTexte.data();
    }
    // Stops at the first zero character, whereas m_sTexte.size() still gives the whole room,
    // terminator included.
    std::wstring sLu() const { return std::wstring(m_sTexte.c_str()); }
    bool m_bRefuse = false;
    std::vector<int> m_vDemandes;
    std::wstring m_sTexte;
};

TEST(CZTBuffer, TextsIntoTheRoomAFillerGives) {
    CZTBuffer cl;
    cl.SetString(L"été");
    cl.SaveString(L"", CZTBuffer::TSTRING_UTF8_MARQUE, 0);
    cl.SaveString(L"ancien", CZTBuffer::TSTRING_ANSI, 1252);
    cl.Seek(0, CZTBuffer::SEEK_DEBUT);

    // Refused room takes nothing: the text is still there for another reader.
    CRemplisseur clNon;
    clNon.m_bRefuse = true;
    EXPECT_FALSE(cl.bReadString(clNon, CZTBuffer::TSTRING_UTF8_MARQUE, 0));
    EXPECT_EQ(cl.nGetPosition(), 0u);

    CRemplisseur clOui;
    ASSERT_TRUE(cl.bReadString(clOui, CZTBuffer::TSTRING_UTF8_MARQUE, 0));
    EXPECT_EQ(clOui.sLu(), L"été");
    EXPECT_EQ(clOui.m_sTexte.size(), 4u) << "room for the characters and the terminator";
    // The empty text asks for no characters and is terminated.
    ASSERT_TRUE(cl.bReadString(clOui, CZTBuffer::TSTRING_UTF8_MARQUE, 0));
    EXPECT_EQ(clOui.sLu(), L"");
    // A reader of another form finds no text and asks for no room.
    const size_t nAvant = cl.nGetPosition();
    EXPECT_FALSE(cl.bReadString(clOui, CZTBuffer::TSTRING_UTF8_MARQUE_VIDE, 0));
    EXPECT_EQ(cl.nGetPosition(), nAvant);
    ASSERT_TRUE(cl.bReadString(clOui, CZTBuffer::TSTRING_AUTO, 1252));
    EXPECT_EQ(clOui.sLu(), L"ancien");
    // Lengths asked for by the three successful reads: "été", the empty text and "ancien". The
    // refused TSTRING_UTF8_MARQUE_VIDE read in between must not appear here.
    EXPECT_EQ(clOui.m_vDemandes, (std::vector<int>{3, 0, 6}));
    EXPECT_EQ(clNon.m_vDemandes, (std::vector<int>{3}));
}

TEST(CZTBuffer, CodedContentThroughAFile) {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char szRep[] = "/tmp/pgn-bufXXXXXX";
    ASSERT_NE(mkdtemp(szRep), nullptr);
    const std::string sNom = std::string(szRep) + "/b.bin";
    const std::wstring sNomW(sNom.begin(), sNom.end());

    const CZTBuffer::KEY tabCle = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CZTBuffer cl(CZTBuffer::CRYPT_HOMEMADE, CZTBuffer::PACK_DICO, 0, 0, &tabCle);
    CZTBufferMark::WriteEntetePrincipale(&cl, 5, 2);
    // The returned place must be handed to s_WriteEndMark once the block is complete; the reading
    // side pairs s_dwReadBeginMark and s_ReadEndMark the same way.
    const size_t nBloc = CZTBufferMark::s_dwWriteBeginMark(&cl);
    for (int i = 0; i < 2000; i++) cl.SetString(L"une ligne qui se répète");
    CZTBufferMark::s_WriteEndMark(&cl, nBloc);
    cl << static_cast<int32_t>(4242);
    // Must be taken before bToFile, which leaves this buffer coded; the copy is the reference for
    // the file's plain header and for the decoded content.
    const std::vector<unsigned char> vClair = Octets(cl);

    CXFile clFichier;
    ASSERT_TRUE(clFichier.bOpen(sNomW.c_str(), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                                IXStream::CREATE_ECRASE, IXStream::FLAG_AUCUN, nullptr));
    unsigned nEcrits = 0;
    ASSERT_TRUE(cl.bToFile(&clFichier, &nEcrits));
    EXPECT_TRUE(cl.bIsCoded());
    EXPECT_LT(nEcrits, vClair.size() / 4) << "packed";
    const int64_t nTailleFichier = clFichier.oGetSize();

    // The header stays plain; the rest is neither the plain nor the packed text.
    std::vector<unsigned char> vFichier(static_cast<size_t>(nTailleFichier));
    ASSERT_TRUE(clFichier.bRead(0, vFichier.data(), static_cast<unsigned>(vFichier.size()), nullptr));
    EXPECT_EQ(memcmp(vFichier.data(), vClair.data(), 12), 0);
    EXPECT_NE(vFichier[12], 4) << "enciphered after packing";

    CZTBuffer clLu(CZTBuffer::CRYPT_HOMEMADE, CZTBuffer::PACK_DICO, 0, 0, &tabCle);
    unsigned nLus = 0;
    ASSERT_TRUE(clLu.bSetAllFromFile(&clFichier, static_cast<size_t>(nTailleFichier), 0, &nLus));
    EXPECT_EQ(nLus, nTailleFichier);
    uint32_t nPremier = 0, nSecond = 0;
    // Reading the header touches the plain part of the content. It returns 0 and gives back the 5
    // and 2 that WriteEntetePrincipale stored.
    EXPECT_EQ(CZTBufferMark::nReadEntetePrincipale(&clLu, 9, 1, &nPremier, &nSecond), 0);
    EXPECT_EQ(nPremier, 5u);
    EXPECT_EQ(nSecond, 2u);
    uint32_t nLongueur = 0;
    const size_t nFin = CZTBufferMark::s_dwReadBeginMark(&clLu, &nLongueur);
    EXPECT_FALSE(clLu.bIsCoded()) << "decoded by the first access to the coded area";
    CTString clTexte;
    ASSERT_TRUE(clLu.bReadString(clTexte, CZTBuffer::TSTRING_UTF8_MARQUE, 0));
    EXPECT_STREQ(clTexte.pszGet(), L"une ligne qui se répète");
    CZTBufferMark::s_ReadEndMark(&clLu, nFin);
    int32_t nFinal = 0;
    clLu >> nFinal;
    EXPECT_EQ(nFinal, 4242);
    // Compares the whole content, so the 1999 lines not read one by one are checked as well.
    EXPECT_EQ(Octets(clLu), vClair);

    // Another key deciphers to garbage that does not unpack: the content stays as it was.
    const CZTBuffer::KEY tabAutre = {9};
    CZTBuffer clFaux(CZTBuffer::CRYPT_HOMEMADE, CZTBuffer::PACK_DICO, 0, 0, &tabAutre);
    ASSERT_TRUE(clFaux.bSetAllFromFile(&clFichier, static_cast<size_t>(nTailleFichier), 0, &nLus));
    // No header is read from this buffer, so the test itself says that coding starts after the 12
    // plain bytes. The read at byte 12 then triggers the attempt to decode.
    clFaux.DefineFirstCodedByte(12);
    int32_t nQuelconque = 0;
    clFaux.Seek(12, CZTBuffer::SEEK_DEBUT);
    clFaux >> nQuelconque;
    EXPECT_TRUE(clFaux.bIsCoded());
    EXPECT_EQ(clFaux.nGetSize(), static_cast<size_t>(nTailleFichier));

    clFichier.Close();
    std::error_code ec;
    std::filesystem::remove_all(szRep, ec);
    EXPECT_FALSE(ec) << ec.message();
}

TEST(CZTBuffer, HeadersAndBlocks) {
    // Three 32-bit words, the first being the header's size in bytes. Called with 10 and 1, the
    // values 3 and 4 are accepted; a second word of 0 gives -2 and a third word of 99 gives -1.
    // Size 11 is too small for three words, and 16 announces more than the 12 bytes present: both
    // give 2.
    struct {
        uint32_t tab[3];
        int nAttendu;
    } const tabCas[] = {
        {{12, 3, 4}, 0}, {{11, 3, 4}, 2}, {{12, 0, 4}, -2}, {{12, 3, 99}, -1}, {{16, 3, 4}, 2},
    };
    for (const auto& st : tabCas) {
        CZTBuffer cl;
        for (uint32_t n : st.tab) cl << n;
        cl.Seek(0, CZTBuffer::SEEK_DEBUT);
        EXPECT_EQ(CZTBufferMark::s_nReadEntete(&cl, 10, 1, nullptr, nullptr), st.nAttendu) << st.tab[0];
    }
    // A longer header is skipped.
    CZTBuffer cl;
    // The size 16 covers the words 16, 3, 4 and 77, so the next value read after the header must
    // be 88.
    cl << static_cast<uint32_t>(16) << static_cast<uint32_t>(3) << static_cast<uint32_t>(4)
       << static_cast<uint32_t>(77) << static_cast<uint32_t>(88);
    cl.Seek(0, CZTBuffer::SEEK_DEBUT);
    EXPECT_EQ(CZTBufferMark::s_nReadEntete(&cl, 10, 1, nullptr, nullptr), 0);
    uint32_t n = 0;
    cl >> n;
    EXPECT_EQ(n, 88u);
    CZTBuffer clCourt;
    // Four bytes cannot hold the three words of a header. This gives 1, distinct from the 2
    // returned for a wrong size.
    clCourt << static_cast<uint32_t>(12);
    clCourt.Seek(0, CZTBuffer::SEEK_DEBUT);
    EXPECT_EQ(CZTBufferMark::s_nReadEntete(&clCourt, 10, 1, nullptr, nullptr), 1);

    // Nested buffers.
    CZTBuffer clInterne;
    clInterne.SetString(L"dedans");
    CZTBuffer clExterne;
    clInterne.SerialiseBuffer(&clExterne);
    clExterne.Seek(0, CZTBuffer::SEEK_DEBUT);
    CZTBuffer clRelu;
    clExterne.DeserialiseBuffer(&clRelu);
    EXPECT_EQ(Octets(clRelu), Octets(clInterne));
}

TEST(CZTBuffer, MemoryHandOverAndCopies) {
    CZTBuffer cl(CZTBuffer::PACK_DICO, 0, 16);
    for (int i = 0; i < 100; i++) cl << i;
    CZTBuffer clCopie(cl);
    EXPECT_EQ(clCopie.eGetPackMethod(), CZTBuffer::PACK_DICO);
    EXPECT_EQ(Octets(clCopie), Octets(cl));
    EXPECT_EQ(cl.nGetPosition(), 0u) << "both positions go to the start";

    CZTBuffer clCible;
    // Moves the content over and empties the source: the 100 integers of 4 bytes now count as 400
    // in clCible.
    cl.Transfert(&clCible);
    EXPECT_EQ(cl.nGetSize(), 0u);
    EXPECT_EQ(clCible.nGetSize(), 400u);

    void* p = nullptr;
    size_t nCapacite = 0;
    // The block leaves the buffer and belongs to the caller until GiveOwnershipMemory hands it on.
    // The capacity may exceed the content, so the size of 400 is passed separately below.
    clCible.GetOwnershipMemory(&p, &nCapacite);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(nCapacite, 400u);
    EXPECT_EQ(clCible.nGetSize(), 0u);
    CZTBuffer clDonne;
    clDonne.GiveOwnershipMemory(p, 400);
    int nLu = -1;
    // Offset 396 is 99 times 4, the place of the last integer, so reading 99 shows that the
    // content survived both changes of owner.
    clDonne.Seek(396, CZTBuffer::SEEK_DEBUT);
    clDonne >> nLu;
    EXPECT_EQ(nLu, 99);

    // Foreign memory is read in place and copied before any growth.
    const char tabEtranger[] = "abc";
    CZTBuffer clEtranger;
    clEtranger._ForceMemory(tabEtranger, 4);
    // Without this move to the end the write might not be an append; four bytes with the
    // terminator plus 'd' make five, and the foreign array must keep its "abc".
    clEtranger.Seek(0, CZTBuffer::SEEK_FIN);
    clEtranger << 'd';
    EXPECT_STREQ(tabEtranger, "abc");
    EXPECT_EQ(clEtranger.nGetSize(), 5u);

    // Moving data inside the buffer and seeking past the end.
    CZTBuffer clM;
    clM.SetAll("0123456789", 10);
    // Arguments are destination, source and length: bytes 5 to 7, "567", go over bytes 2 to 4, and
    // the source bytes stay as they were.
    clM.MoveData(2, 5, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clM.pGetData()), 10), "0156756789");
    // Seek past the end enlarges the content from 10 to 20 bytes, while SeekNoResize to 50 stops
    // at the end, 20.
    clM.Seek(20, CZTBuffer::SEEK_DEBUT);
    EXPECT_EQ(clM.nGetSize(), 20u);
    clM.SeekNoResize(50, CZTBuffer::SEEK_DEBUT);
    EXPECT_EQ(clM.nGetPosition(), 20u);
}

}  // namespace
