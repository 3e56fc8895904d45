/*
 * Holds an image value whose bytes can come from a named file, a save callback, an image object or
 * a binary source, and gathers them into m_clOctets on request. FLAG_OCTETS marks them as gathered
 * and stops further searching. pclGetBinDataEx leaves the sources attached, whereas bConvertToBIN
 * detaches the file name, image or binary source it read from. s_pclBinFromMemoImage runs that
 * conversion on a temporary copy, so the object it is given keeps its sources.
 */
#include "values/memo_image.h"

#include <climits>
#include <new>

#include "toolkit/cstring.h"
#include "toolkit/error_table.h"
#include "toolkit/simple_buffer.h"
#include "toolkit/xerror.h"
#include "utilities/disk_file.h"
#include "values/any.h"

namespace {

// Callbacks are stored as void*, so the pointer given to a setter must really be a function of
// type PFN: nothing checks it before the call.
template <class PFN>
PFN __pfnDepuis(void* p) {
    return reinterpret_cast<PFN>(p);
}

}  // namespace

// The setters called with null free the owned names and drop the two counted references. The
// field, callback and context pointers are only borrowed and are left alone.
CVGMemoImage::~CVGMemoImage() {
    _SetNom(m_pszNomImage, nullptr);
    _SetNom(m_pszNomTable, nullptr);
    _SetNom(m_pszNomRubrique, nullptr);
    _SetNom(m_pszNomTableNumEnr, nullptr);
    _SetNom(m_pszNomRubriqueNumEnr, nullptr);
    SetVGImage(nullptr);
    SetSourceBinaire(nullptr);
}

void CVGMemoImage::_SetNom(wchar_t*& pszNom, const wchar_t* psz) {
    // The copy is made before the old name goes: the new name may be the old one.
    wchar_t* pszCopie = psz ? STR_pszCreate(psz) : nullptr;
    STR_Delete(pszNom);
    pszNom = pszCopie;
}

void CVGMemoImage::SetNomImage(const wchar_t* psz) {
    _SetNom(m_pszNomImage, psz);
}

void CVGMemoImage::SetNomTable(const wchar_t* psz) {
    _SetNom(m_pszNomTable, psz);
}

void CVGMemoImage::SetNomRubrique(const wchar_t* psz) {
    _SetNom(m_pszNomRubrique, psz);
}

void CVGMemoImage::SetChamp(void* p) {
    m_pChamp = p;
}

void CVGMemoImage::SetCallback(void* p) {
    m_pCallback = p;
}

void CVGMemoImage::SetContexteKQ(void* p) {
    m_pContexteKQ = p;
}

void CVGMemoImage::SetNumEnr(int64_t llNumEnr) {
    m_llNumEnr = llNumEnr;
}

void CVGMemoImage::SetNomTableNumEnr(const wchar_t* psz) {
    _SetNom(m_pszNomTableNumEnr, psz);
}

void CVGMemoImage::SetNomRubriqueNumEnr(const wchar_t* psz) {
    _SetNom(m_pszNomRubriqueNumEnr, psz);
}

// Even an empty binary raises the flag, after which the other sources are no longer consulted.
void CVGMemoImage::SetBinData(const CVGBIN& clOctets) {
    m_clOctets = clOctets;
    m_dwFlags |= FLAG_OCTETS;
}

void CVGMemoImage::SetCallbackSauveVGBin(void* pfn) {
    m_pfnSauveVGBin = pfn;
}

void CVGMemoImage::SetCallbackGetSourceImage(void* pfn) {
    m_pfnGetSourceImage = pfn;
}

void CVGMemoImage::SetVGImage(IImageVG* pi) {
    // The new reference is taken before the old one is dropped: setting the same image again could
    // otherwise destroy it in between.
    if (pi) pi->AjouteReference();
    if (m_piImage) m_piImage->LibereReference();
    m_piImage = pi;
    if (pi)
        m_dwFlags |= FLAG_IMAGE;
    else
        m_dwFlags &= ~FLAG_IMAGE;
}

void CVGMemoImage::SetSourceBinaire(ISourceBinaire* pi) {
    if (pi) pi->AddRef();
    if (m_piSourceBinaire) m_piSourceBinaire->Release();
    m_piSourceBinaire = pi;
    if (pi)
        m_dwFlags |= FLAG_SOURCE_BINAIRE;
    else
        m_dwFlags &= ~FLAG_SOURCE_BINAIRE;
}

// Changes flags only and attaches nothing: FLAG_IMAGE may be raised here while m_piImage is null,
// so code that needs the image must test the pointer.
void CVGMemoImage::SetLoadType(eLOADTYPE eType) {
    switch (eType) {
        case LOADTYPE_0:
        case LOADTYPE_2:
            m_dwFlags &= ~FLAG_CHARGEMENT_1;
            break;
        case LOADTYPE_1:
            m_dwFlags |= FLAG_CHARGEMENT_1;
            break;
        case LOADTYPE_IMAGE:
            m_dwFlags = (m_dwFlags & ~FLAG_CHARGEMENT_1) | FLAG_IMAGE;
            break;
        case LOADTYPE_4:
            m_dwFlags |= FLAG_CHARGEMENT_4;
            break;
        case LOADTYPE_SOURCE_BINAIRE:
            m_dwFlags = (m_dwFlags & ~FLAG_CHARGEMENT_1) | FLAG_SOURCE_BINAIRE;
            break;
        default:
            break;
    }
}

// The callback's result is not used; bytes reach the callers only if it stores them in this
// object.
void CVGMemoImage::_AppelleSauveVGBin() {
    __pfnDepuis<PFN_SauveVGBin>(m_pfnSauveVGBin)(this);
}

// Never answers null: when no source delivers, the result is m_clOctets as it stood. Bytes fetched
// here do not raise FLAG_OCTETS, so the next call asks the source again.
CVGBIN* CVGMemoImage::pclGetBinDataEx() {
    if (m_dwFlags & FLAG_OCTETS) return &m_clOctets;
    if (m_pfnSauveVGBin) {
        _AppelleSauveVGBin();
    } else if (m_piImage && m_piImage->nGetVersion() > 7) {
        // Reading into a local keeps a failed read from disturbing m_clOctets.
        CVGBIN clOctets;
        if (m_piImage->bGetBinaire(&clOctets)) m_clOctets = clOctets;
    } else if (m_piSourceBinaire) {
        CVGBIN clOctets;
        if (m_piSourceBinaire->bGetBinaire(clOctets)) m_clOctets = clOctets;
    }
    return &m_clOctets;
}

IImageVG* CVGMemoImage::piGetSourceImage() {
    if (m_pfnGetSourceImage == nullptr) return nullptr;
    return __pfnDepuis<PFN_GetSourceImage>(m_pfnGetSourceImage)(this);
}

void CVGMemoImage::CopieFrom(const CVGMemoImage& clAutre) {
    if (&clAutre == this) return;
    SetNomImage(clAutre.m_pszNomImage);
    SetNomTable(clAutre.m_pszNomTable);
    SetNomRubrique(clAutre.m_pszNomRubrique);
    SetChamp(clAutre.m_pChamp);
    SetCallback(clAutre.m_pCallback);
    SetContexteKQ(clAutre.m_pContexteKQ);
    SetNumEnr(clAutre.m_llNumEnr);
    SetNomTableNumEnr(clAutre.m_pszNomTableNumEnr);
    SetNomRubriqueNumEnr(clAutre.m_pszNomRubriqueNumEnr);
    SetBinData(clAutre.m_clOctets);
    SetCallbackSauveVGBin(clAutre.m_pfnSauveVGBin);
    SetCallbackGetSourceImage(clAutre.m_pfnGetSourceImage);
    SetVGImage(clAutre.m_piImage);
    SetSourceBinaire(clAutre.m_piSourceBinaire);
    // Must come last: SetBinData has just raised FLAG_OCTETS even if the other object had no bytes
    // gathered, and this restores its true state.
    m_dwFlags = clAutre.m_dwFlags;
}

bool CVGMemoImage::_bChargeFichierImage(IImageLoader* piLoader) {
    // What failed to read is not reported: the other sources get their turn.
    CXError clErreur(&gstMyModuleInfo39);
    CVGBIN clOctets;
    if (piLoader) {
        CSimpleBuffer clTampon;
        if (!piLoader->bChargeImage(m_pszNomImage, clTampon, &clErreur)) return false;
        // nAssign receives the size as an int, so a larger buffer is refused before the cast could
        // change its length.
        if (clTampon.nGetSize() > static_cast<size_t>(INT_MAX)) return false;
        if (clOctets.nAssign(clTampon.pGetBuffer(), static_cast<int>(clTampon.nGetSize())) != XYSTR_OK)
            return false;
    } else if (!CDiskFile::bChargeFichier(clOctets, m_pszNomImage, &clErreur)) {
        return false;
    }
    // The name is dropped only once the bytes are in hand; after a failure it stays for a later
    // attempt.
    SetNomImage(nullptr);
    SetBinData(clOctets);
    return true;
}

// Sources are tried in a fixed order: gathered bytes, file, callback, image, binary source. A file
// or image that fails lets the next one try, but a callback ends the search whatever it did.
bool CVGMemoImage::bConvertToBIN(IImageLoader* piLoader) {
    if (m_dwFlags & FLAG_OCTETS) return true;
    if (m_pszNomImage && m_pszNomImage[0] && _bChargeFichierImage(piLoader)) return true;
    if (m_pfnSauveVGBin) {
        _AppelleSauveVGBin();
        return true;
    }
    if (m_piImage) {
        CVGBIN clOctets;
        if (m_piImage->bGetBinaire(&clOctets)) {
            // clOctets already holds the bytes, so the image can be released, even if this was its
            // last reference.
            SetVGImage(nullptr);
            SetBinData(clOctets);
            return true;
        }
    }
    if (m_piSourceBinaire) {
        CVGBIN clOctets;
        if (!m_piSourceBinaire->bGetBinaire(clOctets)) return false;
        SetSourceBinaire(nullptr);
        SetBinData(clOctets);
        return true;
    }
    return false;
}

// Answers a new CAny that the caller receives, or null for a null memo, a failed allocation or a
// failed conversion. A save callback is handed the copy, not pclMemo.
CAny* CVGMemoImage::s_pclBinFromMemoImage(CVGMemoImage* pclMemo, IImageLoader* piLoader) {
    if (pclMemo == nullptr) return nullptr;
    auto* pclCopie = new (std::nothrow) CVGMemoImage;
    if (pclCopie == nullptr) return nullptr;
    // Balanced by the dwRelease at the end, which every path from here reaches.
    pclCopie->dwAddRef();
    pclCopie->CopieFrom(*pclMemo);
    CAny* pclValeur = nullptr;
    if (pclCopie->bConvertToBIN(piLoader)) {
        pclValeur = new (std::nothrow) CAny;
        if (pclValeur) {
            pclValeur->SetType(VG_BIN, 0);
            (*pclValeur)->SetValue(&pclCopie->m_clOctets);
        }
    }
    pclCopie->dwRelease();
    return pclValeur;
}
