// The image memo descriptor: its fields and flags, and the order in which its sources give bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/simple_buffer.h"
#include "toolkit/xerror.h"
#include "values/any.h"
#include "values/memo_image.h"

namespace {

// The length is passed explicitly, so bytes after an embedded zero stay in the string. The image
// file test needs this, because its content holds a zero byte before its last byte.
std::string sOctets(const CVGBIN& cl) {
    return std::string(reinterpret_cast<const char*>(cl.pbyGet()), static_cast<size_t>(cl.nGetTaille()));
}

CVGBIN clOctets(const std::string& s) {
    CVGBIN cl;
    cl.nAssign(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    return cl;
}

// An image object living on a test's stack: it counts references but does not destroy itself when
// the count falls to 0. A descriptor still holding it must therefore be released before the test
// body ends, since its release calls back into this object.
class CImageTest final : public IImageVG {
public:
    void AjouteReference() override { ++m_nReferences; }
    void LibereReference() override { --m_nReferences; }
    int nGetVersion() override { return m_nVersion; }
    // The untyped argument is taken to be a CVGBIN, which the caller must pass. Clearing m_sOctets
    // turns this object into an image without bytes: the call is still counted, 0 is returned and
    // the destination is left untouched.
    int bGetBinaire(void* p) override {
        ++m_nAppels;
        if (m_sOctets.empty()) return 0;
        *static_cast<CVGBIN*>(p) = clOctets(m_sOctets);
        return 1;
    }

    int m_nReferences = 0;
    int m_nVersion = 8;
    int m_nAppels = 0;
    std::string m_sOctets = "image";
};

// The binary source counterpart of CImageTest, with the same stack lifetime, the same counting and
// the same way to fail: an empty m_sOctets returns false without touching cl.
class CSourceTest final : public CVGMemoImage::ISourceBinaire {
public:
    void AddRef() override { ++m_nReferences; }
    void Release() override { --m_nReferences; }
    bool bGetBinaire(CVGBIN& cl) override {
        ++m_nAppels;
        if (m_sOctets.empty()) return false;
        cl = clOctets(m_sOctets);
        return true;
    }

    int m_nReferences = 0;
    int m_nAppels = 0;
    std::string m_sOctets = "source";
};

class CLoaderTest final : public IImageLoader {
public:
    // Records the name it was asked for, then either copies m_sOctets or fails. A test makes it
    // fail by clearing m_sOctets; the error level is set only when the caller passed an error
    // object.
    bool bChargeImage(const wchar_t* pszNom, CSimpleBuffer& clOctets, CXError* pclError) override {
        // A std::wstring cannot be assigned from a null pointer, so a null name is recorded as a
        // visible marker instead.
        m_sNom = pszNom ? pszNom : L"(null)";
        if (m_sOctets.empty()) {
            if (pclError) pclError->SetErrorLevel(CXError::EL_FATAL);
            return false;
        }
        return clOctets.CopyBuffer(m_sOctets.data(), m_sOctets.size());
    }

    std::wstring m_sNom;
    std::string m_sOctets = "chargee";
};

int gnSauvegardes = 0;

// Gives its bytes by setting them on the descriptor that called it, not by returning them. SetUp()
// puts the counter back to 0 before each test, so the tests can compare it with exact values.
void __Sauve(CVGMemoImage* pcl) {
    ++gnSauvegardes;
    pcl->SetBinData(clOctets("sauvee"));
}

// What __piSourceImage returns. A test that points it at a local object must put it back to null,
// as the pointer outlives the test body.
IImageVG* gpiImageSource = nullptr;

IImageVG* __piSourceImage(CVGMemoImage*) {
    return gpiImageSource;
}

// A descriptor held by the test, released at the end of the scope.
class MemoImage : public ::testing::Test {
protected:
    void SetUp() override {
        gnSauvegardes = 0;
        m_pcl = new CVGMemoImage;
        // This is the reference the fixture owns. Libere() gives it back, and with it the
        // descriptor lets go of the objects it holds.
        m_pcl->dwAddRef();
    }
    // TearDown() runs after the locals of the test body are destroyed, which is too late for a
    // descriptor that still holds one of them. Such tests call Libere() themselves; clearing the
    // pointer there makes this second call do nothing.
    void TearDown() override { Libere(); }
    // Before the objects a test made for the descriptor go.
    void Libere() {
        if (m_pcl) m_pcl->dwRelease();
        m_pcl = nullptr;
    }

    CVGMemoImage* m_pcl = nullptr;
};

TEST_F(MemoImage, StartsEmptyAndCopiesItsNames) {
    EXPECT_EQ(m_pcl->llGetNumEnr(), -1);
    EXPECT_EQ(m_pcl->dwGetFlags(), 0u);
    EXPECT_EQ(m_pcl->pszGetNomImage(), nullptr);
    wchar_t szNom[] = L"photo.png";
    m_pcl->SetNomImage(szNom);
    m_pcl->SetNomTable(L"CLIENT");
    m_pcl->SetNomRubrique(L"PHOTO");
    m_pcl->SetNomTableNumEnr(L"T2");
    m_pcl->SetNomRubriqueNumEnr(L"R2");
    m_pcl->SetNumEnr(42);
    // Changes the caller's buffer after the name was set. Had the descriptor kept the pointer
    // instead of a copy, the next check would read "Xhoto.png".
    szNom[0] = L'X';
    EXPECT_STREQ(m_pcl->pszGetNomImage(), L"photo.png");
    // Setting a name from its own copy keeps it.
    m_pcl->SetNomTable(m_pcl->pszGetNomTable());
    EXPECT_STREQ(m_pcl->pszGetNomTable(), L"CLIENT");
    m_pcl->SetNomRubrique(nullptr);
    EXPECT_EQ(m_pcl->pszGetNomRubrique(), nullptr);
    EXPECT_EQ(m_pcl->llGetNumEnr(), 42);
}

// Each case sets LOADTYPE_1 first and then the type under test, so the expected flags also show
// that nothing of the first type remains. For example LOADTYPE_0 must end with 0, and the unlisted
// value 9 with 0x8000 alone.
TEST_F(MemoImage, LoadTypesSetTheirFlags) {
    struct {
        CVGMemoImage::eLOADTYPE eAvant, eApres;
        uint32_t dwFlags;
    } const tabCas[] = {
        {CVGMemoImage::LOADTYPE_1, CVGMemoImage::LOADTYPE_IMAGE, 0x10},
        {CVGMemoImage::LOADTYPE_1, CVGMemoImage::LOADTYPE_0, 0},
        {CVGMemoImage::LOADTYPE_1, CVGMemoImage::LOADTYPE_2, 0},
        {CVGMemoImage::LOADTYPE_1, CVGMemoImage::LOADTYPE_4, 0x8040},
        {CVGMemoImage::LOADTYPE_1, CVGMemoImage::LOADTYPE_SOURCE_BINAIRE, 0x80},
        {CVGMemoImage::LOADTYPE_1, static_cast<CVGMemoImage::eLOADTYPE>(9), 0x8000},
    };
    for (const auto& st : tabCas) {
        CVGMemoImage* pcl = new CVGMemoImage;
        pcl->dwAddRef();
        pcl->SetLoadType(st.eAvant);
        pcl->SetLoadType(st.eApres);
        EXPECT_EQ(pcl->dwGetFlags(), st.dwFlags) << st.eApres;
        pcl->dwRelease();
    }
}

TEST_F(MemoImage, HoldsOneReferenceOnItsObjects) {
    CImageTest clImage, clAutreImage;
    CSourceTest clSource;
    m_pcl->SetVGImage(&clImage);
    m_pcl->SetSourceBinaire(&clSource);
    EXPECT_EQ(clImage.m_nReferences, 1);
    EXPECT_EQ(clSource.m_nReferences, 1);
    EXPECT_EQ(m_pcl->dwGetFlags(), CVGMemoImage::FLAG_IMAGE | CVGMemoImage::FLAG_SOURCE_BINAIRE);
    // Replacing the image must release the old one and take a reference on the new one; passing
    // null to a setter, as done below for the source, releases the object and clears its flag as
    // well.
    m_pcl->SetVGImage(&clAutreImage);
    EXPECT_EQ(clImage.m_nReferences, 0);
    EXPECT_EQ(clAutreImage.m_nReferences, 1);
    m_pcl->SetSourceBinaire(nullptr);
    EXPECT_EQ(clSource.m_nReferences, 0);
    EXPECT_EQ(m_pcl->dwGetFlags(), CVGMemoImage::FLAG_IMAGE);
    Libere();
    EXPECT_EQ(clAutreImage.m_nReferences, 0);
}

TEST_F(MemoImage, BytesAlreadySetAreTheAnswerWithoutAskingAnySource) {
    CImageTest clImage;
    CSourceTest clSource;
    m_pcl->SetNomImage(L"/no/such/image.png");
    // The setter takes the callback as void*, so the compiler does not check the signature. The
    // function passed must match what the descriptor will call.
    m_pcl->SetCallbackSauveVGBin(reinterpret_cast<void*>(&__Sauve));
    m_pcl->SetVGImage(&clImage);
    m_pcl->SetSourceBinaire(&clSource);
    m_pcl->SetBinData(clOctets("deja"));
    EXPECT_TRUE(m_pcl->bConvertToBIN(nullptr));
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "deja");
    // The counters only go up, so a sum of 0 proves that neither the callback, the image nor the
    // source was asked.
    EXPECT_EQ(gnSauvegardes + clImage.m_nAppels + clSource.m_nAppels, 0);
    EXPECT_STREQ(m_pcl->pszGetNomImage(), L"/no/such/image.png");
    Libere();
}

TEST_F(MemoImage, ImageFileReadWholeOrTheNextSource) {
    char szFichier[] = "/tmp/pgn_memo_XXXXXX";
    // mkstemp() creates the file and writes the final name over the X characters, so szFichier
    // must be a writable array and not a pointer to a literal.
    const int nFichier = mkstemp(szFichier);
    ASSERT_GE(nFichier, 0);
    // The length 6 is needed: without it the string would end at the embedded zero, after 4 bytes,
    // and a reader that stops at a zero byte would go unnoticed.
    const std::string sContenu("\x89PNG\0\x01", 6);
    ASSERT_EQ(write(nFichier, sContenu.data(), sContenu.size()), static_cast<ssize_t>(sContenu.size()));
    close(nFichier);
    const std::wstring sNom(szFichier, szFichier + strlen(szFichier));

    // Without a loader the file is read.
    m_pcl->SetNomImage(sNom.c_str());
    EXPECT_TRUE(m_pcl->bConvertToBIN(nullptr));
    EXPECT_EQ(sOctets(m_pcl->clGetBinData()), sContenu);
    EXPECT_EQ(m_pcl->pszGetNomImage(), nullptr);
    EXPECT_EQ(m_pcl->dwGetFlags(), CVGMemoImage::FLAG_OCTETS);

    // A loader reads it instead; when it fails, the save callback gives the bytes.
    CVGMemoImage* pcl = new CVGMemoImage;
    // A new descriptor is needed for each source, because m_pcl now has its bytes and would answer
    // without reading anything.
    pcl->dwAddRef();
    pcl->SetNomImage(sNom.c_str());
    CLoaderTest clLoader;
    EXPECT_TRUE(pcl->bConvertToBIN(&clLoader));
    EXPECT_EQ(clLoader.m_sNom, sNom);
    EXPECT_EQ(sOctets(pcl->clGetBinData()), "chargee");
    EXPECT_EQ(pcl->pszGetNomImage(), nullptr);
    pcl->dwRelease();

    pcl = new CVGMemoImage;
    pcl->dwAddRef();
    pcl->SetNomImage(sNom.c_str());
    pcl->SetCallbackSauveVGBin(reinterpret_cast<void*>(&__Sauve));
    clLoader.m_sOctets.clear();
    // The file still exists and can be read, yet a failed loader is not followed by a direct read:
    // the callback supplies the bytes. The name is kept this time, because the image file did not
    // give them.
    EXPECT_TRUE(pcl->bConvertToBIN(&clLoader));
    EXPECT_EQ(gnSauvegardes, 1);
    EXPECT_EQ(sOctets(pcl->clGetBinData()), "sauvee");
    EXPECT_STREQ(pcl->pszGetNomImage(), sNom.c_str());
    pcl->dwRelease();
    unlink(szFichier);
}

TEST_F(MemoImage, AnUnreadableFileWithoutOtherSourceFailsAndKeepsItsName) {
    m_pcl->SetNomImage(L"/no/such/dir/image.png");
    EXPECT_FALSE(m_pcl->bConvertToBIN(nullptr));
    EXPECT_STREQ(m_pcl->pszGetNomImage(), L"/no/such/dir/image.png");
    EXPECT_EQ(m_pcl->dwGetFlags() & CVGMemoImage::FLAG_OCTETS, 0u);
    CVGMemoImage* pcl = new CVGMemoImage;
    // A descriptor with no name, callback, image or source has nothing to ask, so the conversion
    // fails as well.
    pcl->dwAddRef();
    EXPECT_FALSE(pcl->bConvertToBIN(nullptr));
    pcl->dwRelease();
}

TEST_F(MemoImage, ImageObjectThenBinarySourceAreLetGoOnceTheyGaveTheBytes) {
    CImageTest clImage;
    CSourceTest clSource;
    m_pcl->SetVGImage(&clImage);
    m_pcl->SetSourceBinaire(&clSource);
    EXPECT_TRUE(m_pcl->bConvertToBIN(nullptr));
    EXPECT_EQ(sOctets(m_pcl->clGetBinData()), "image");
    EXPECT_EQ(clImage.m_nReferences, 0);
    EXPECT_EQ(m_pcl->piGetVGImage(), nullptr);
    // The image answered first, so the source was not used: it keeps its reference and its flag,
    // while the image has lost both.
    EXPECT_EQ(clSource.m_nReferences, 1);
    EXPECT_EQ(m_pcl->dwGetFlags(), CVGMemoImage::FLAG_OCTETS | CVGMemoImage::FLAG_SOURCE_BINAIRE);

    // An image without bytes passes the turn to the source; a source without bytes fails.
    CImageTest clVide;
    clVide.m_sOctets.clear();
    CVGMemoImage* pcl = new CVGMemoImage;
    pcl->dwAddRef();
    pcl->SetVGImage(&clVide);
    pcl->SetSourceBinaire(&clSource);
    EXPECT_TRUE(pcl->bConvertToBIN(nullptr));
    EXPECT_EQ(sOctets(pcl->clGetBinData()), "source");
    // An image that gave nothing is kept until the descriptor goes. The source gave the bytes, so
    // pcl has already dropped its reference, and the 1 left on clSource is the one held by m_pcl.
    EXPECT_EQ(clVide.m_nReferences, 1);
    EXPECT_EQ(clSource.m_nReferences, 1);
    pcl->dwRelease();

    CSourceTest clSourceVide;
    clSourceVide.m_sOctets.clear();
    pcl = new CVGMemoImage;
    pcl->dwAddRef();
    pcl->SetSourceBinaire(&clSourceVide);
    EXPECT_FALSE(pcl->bConvertToBIN(nullptr));
    EXPECT_EQ(clSourceVide.m_nReferences, 1);
    pcl->dwRelease();
    EXPECT_EQ(clSourceVide.m_nReferences, 0);
    Libere();
}

TEST_F(MemoImage, BytesOnDemand) {
    // An image object below version 8 is not asked; the binary source is.
    CImageTest clAncienne;
    clAncienne.m_nVersion = 7;
    CSourceTest clSource;
    m_pcl->SetVGImage(&clAncienne);
    m_pcl->SetSourceBinaire(&clSource);
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "source");
    EXPECT_EQ(clAncienne.m_nAppels, 0);
    EXPECT_EQ(clSource.m_nAppels, 1);
    // The bytes given on demand are not marked set: the sources are asked again next time.
    EXPECT_EQ(m_pcl->dwGetFlags() & CVGMemoImage::FLAG_OCTETS, 0u);

    CImageTest clRecente;
    // The default version of CImageTest is 8, the lowest one asked in this test, so this image now
    // answers ahead of the source that is still attached.
    m_pcl->SetVGImage(&clRecente);
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "image");
    m_pcl->SetVGImage(nullptr);
    // Changing the source's bytes shows that it is really asked again: an answer kept from the
    // first call would still read "source".
    clSource.m_sOctets = "autre";
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "autre");
    // The save callback comes first.
    m_pcl->SetCallbackSauveVGBin(reinterpret_cast<void*>(&__Sauve));
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "sauvee");
    EXPECT_EQ(gnSauvegardes, 1);
    // The callback went through SetBinData, so the bytes now count as set. The second request is
    // served from them and the callback counter stays at 1.
    EXPECT_EQ(sOctets(*m_pcl->pclGetBinDataEx()), "sauvee");
    EXPECT_EQ(gnSauvegardes, 1);

    CImageTest clImageSource;
    EXPECT_EQ(m_pcl->piGetSourceImage(), nullptr);
    gpiImageSource = &clImageSource;
    m_pcl->SetCallbackGetSourceImage(reinterpret_cast<void*>(&__piSourceImage));
    EXPECT_EQ(m_pcl->piGetSourceImage(), &clImageSource);
    gpiImageSource = nullptr;
    Libere();
}

TEST_F(MemoImage, CopiesAndBinaryValues) {
    CImageTest clImage;
    int nChamp = 0;
    m_pcl->SetNomTable(L"T");
    m_pcl->SetChamp(&nChamp);
    m_pcl->SetNumEnr(7);
    m_pcl->SetVGImage(&clImage);
    m_pcl->SetLoadType(CVGMemoImage::LOADTYPE_1);

    CVGMemoImage* pclCopie = new CVGMemoImage;
    pclCopie->dwAddRef();
    pclCopie->CopieFrom(*m_pcl);
    EXPECT_STREQ(pclCopie->pszGetNomTable(), L"T");
    // Equal text at a different address: the copy has its own name, so either descriptor can
    // change or free its name without touching the other's. The image object, by contrast, is
    // shared and gains one reference.
    EXPECT_NE(pclCopie->pszGetNomTable(), m_pcl->pszGetNomTable());
    EXPECT_EQ(pclCopie->pGetChamp(), &nChamp);
    EXPECT_EQ(pclCopie->llGetNumEnr(), 7);
    EXPECT_EQ(clImage.m_nReferences, 2);
    // The flags are the other's: no bytes are set although they were shared.
    EXPECT_EQ(pclCopie->dwGetFlags(), m_pcl->dwGetFlags());
    pclCopie->dwRelease();
    EXPECT_EQ(clImage.m_nReferences, 1);

    // The binary value comes from a converted copy; the descriptor itself stays as it was.
    CAny* pclValeur = CVGMemoImage::s_pclBinFromMemoImage(m_pcl, nullptr);
    ASSERT_NE(pclValeur, nullptr);
    EXPECT_EQ(pclValeur->wGetType(), VG_BIN);
    CVGBIN clLu;
    (*pclValeur)->nFillBuffer(&clLu);
    EXPECT_EQ(sOctets(clLu), "image");
    delete pclValeur;
    // The conversion lets go of the image it read, but only on the temporary copy. The count is
    // back to the single reference of m_pcl, which still holds its image.
    EXPECT_EQ(clImage.m_nReferences, 1);
    EXPECT_EQ(m_pcl->piGetVGImage(), &clImage);
    EXPECT_EQ(m_pcl->dwGetFlags() & CVGMemoImage::FLAG_OCTETS, 0u);

    m_pcl->SetVGImage(nullptr);
    // A descriptor without any source and a null descriptor both give a null result, so a caller
    // must test the pointer before using the value.
    EXPECT_EQ(CVGMemoImage::s_pclBinFromMemoImage(m_pcl, nullptr), nullptr);
    EXPECT_EQ(CVGMemoImage::s_pclBinFromMemoImage(nullptr, nullptr), nullptr);
    Libere();
}

}  // namespace
