/*
 * Holds a growable block of bytes with a current position, whose content from m_nPremierCode on is
 * either plain or coded, that is compressed and then enciphered. Typed and text access needs plain
 * bytes and decodes on demand through _DecodeSiBesoin. Writing to a file codes the block first,
 * while bytes loaded from a file are only flagged as coded until something reads them. m_bCode,
 * m_bChiffre and m_bCompresse must therefore match the actual bytes at each step. A resize may
 * move the block, so positions are carried across it as offsets. CZTBufferMark builds headers and
 * length-prefixed blocks on top.
 */
#include "utilities/zt_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/simple_buffer.h"
#include "toolkit/string_filler.h"
#include "toolkit/tstring.h"
#include "toolkit/work_buffer.h"
#include "utilities/compressor.h"
#include "utilities/crypt.h"
#include "utilities/xfile.h"
#include "utilities/xstream.h"

namespace {

// The pass phrase keys come from when none is given: a setting, changed by SetDefaultPassPhrase.
std::wstring& __sPassPhrase() {
    // Built on first use, so buffers constructed during the static initialisation of other files
    // already find it.
    static std::wstring s_s = L"pgnative serialisation";
    return s_s;
}

// Copied with memcpy because p may stand at any offset, without the alignment a direct 32-bit read
// could need.
uint32_t __nLit32(const unsigned char* p) {
    uint32_t n;
    memcpy(&n, p, 4);
    return n;
}

std::string __sUTF8(const wchar_t* psz) {
    if (psz == nullptr || psz[0] == 0) return std::string();
    // With -1 as source length the count includes the terminator: "été" gives 6, five bytes of
    // text and a zero. The zero is written into the string and then popped, and a count of 1 or
    // less means no text.
    const int n = WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, psz, -1, s.data(), n, nullptr, nullptr);
    s.pop_back();
    return s;
}

// Same two-pass conversion as __sUTF8, with the caller's code page.
std::string __sPage(const wchar_t* psz, int nCodePage) {
    if (psz == nullptr || psz[0] == 0) return std::string();
    const int n = WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, psz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, psz, -1, s.data(), n, nullptr, nullptr);
    s.pop_back();
    return s;
}

bool __bVersLarge(const char* p, size_t n, int nCodePage, CXYString<wchar_t>* pclOut) {
    if (pclOut == nullptr) return true;
    // Handled apart because MultiByteToWideChar rejects a source length of zero.
    if (n == 0) {
        pclOut->Vide();
        return true;
    }
    const int nCar = MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, p, static_cast<int>(n), nullptr, 0);
    if (nCar <= 0) return false;
    // The source length is explicit, so the conversion writes no terminator and nCar is passed on
    // as the length.
    CTWorkBuffer<wchar_t> clLarge(static_cast<size_t>(nCar) + 1);
    if (clLarge.p() == nullptr) return false;
    MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, p, static_cast<int>(n), clLarge.p(), nCar);
    return pclOut->nAffecteConversion(clLarge.p(), nCar) == XYSTR_OK;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

void CZTBuffer::SetDefaultPassPhrase(const wchar_t* psz) {
    // Affects keys built from now on; a buffer that already built its key keeps it in m_tabCle.
    __sPassPhrase() = psz ? psz : L"";
}

const wchar_t* CZTBuffer::pszGetDefaultPassPhrase() {
    // The pointer holds until the next SetDefaultPassPhrase, which may replace the string's
    // memory.
    return __sPassPhrase().c_str();
}

void CZTBuffer::_Init(size_t nSize, size_t nGrowth) {
    m_nPas = nGrowth ? nGrowth : PAS_DEFAUT;
    // The requested bytes count as used at once, though their values are not set. m_nUtilise is
    // assigned after the allocation because __vAllocBuffer resets it to 0.
    if (nSize > 0 && __vAllocBuffer(nSize)) m_nUtilise = nSize;
    m_pPosition = m_pData;
}

CZTBuffer::CZTBuffer() {
    _Init(0, PAS_DEFAUT);
}

CZTBuffer::CZTBuffer(size_t nSize) {
    _Init(nSize, PAS_DEFAUT);
}

CZTBuffer::CZTBuffer(size_t nSize, size_t nGrowth) {
    _Init(nSize, nGrowth);
}

CZTBuffer::CZTBuffer(eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth) {
    _Init(nSize, nGrowth);
    // After _Init, since the scratch area is sized from the capacity.
    __InitPack(ePack);
}

CZTBuffer::CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
                     const wchar_t* pszPassword) {
    _Init(nSize, nGrowth);
    __InitPack(ePack);
    __InitCrypt(eCrypt, pszPassword, nullptr, nullptr);
}

CZTBuffer::CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
                     const char* pszPassword) {
    _Init(nSize, nGrowth);
    __InitPack(ePack);
    // A null narrow password is replaced by a non-null string, so __InitCrypt builds the key from
    // it and does not fall back on the default pass phrase, as it does for a null wide password or
    // a null key.
    __InitCrypt(eCrypt, nullptr, pszPassword ? pszPassword : "", nullptr);
}

CZTBuffer::CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
                     const KEY* pKey) {
    _Init(nSize, nGrowth);
    __InitPack(ePack);
    __InitCrypt(eCrypt, nullptr, nullptr, pKey);
}

CZTBuffer::CZTBuffer(CZTBuffer& cl) {
    _Init(0, cl.m_nPas);
    *this = cl;
}

CZTBuffer::CZTBuffer(const CSimpleBuffer& cl) {
    _Init(0, PAS_DEFAUT);
    SetAll(cl.pGetBuffer(), cl.nGetSize());
    m_pPosition = m_pData;
}

// Copies the settings, not the content. The compressor and cipher objects are this buffer's own;
// only the key bytes are taken over, through __InitCrypt.
void CZTBuffer::_CopieEtat(const CZTBuffer& cl) {
    m_nPas = cl.m_nPas;
    m_nPremierCode = cl.m_nPremierCode;
    m_eModeTString = cl.m_eModeTString;
    __InitPack(cl.m_ePack);
    if (cl.m_eCrypt == CRYPT_AUCUN)
        __InitCrypt(CRYPT_AUCUN, nullptr, nullptr, nullptr);
    else
        __InitCrypt(cl.m_eCrypt, nullptr, nullptr, &cl.m_tabCle);
}

CZTBuffer& CZTBuffer::operator=(CZTBuffer& cl) {
    if (&cl == this) return *this;
    _CopieEtat(cl);
    // The content is copied as it is, coded or not, with the state that says which.
    m_pPosition = m_pData;
    // Stops here when memory is short, before the source's coding flags are taken.
    if (!ResizeBuffer(cl.m_nUtilise)) return *this;
    if (cl.m_nUtilise) memcpy(m_pData, cl.m_pData, cl.m_nUtilise);
    m_bChiffre = cl.m_bChiffre;
    m_bCompresse = cl.m_bCompresse;
    m_bCode = cl.m_bCode;
    m_pPosition = m_pData;
    // The source is rewound as well, which is why assignment and copy construction take a
    // non-const reference.
    cl.m_pPosition = cl.m_pData;
    return *this;
}

CZTBuffer::~CZTBuffer() {
    __vFreeBuffer();
    __vFreeZBuffer();
    __vFreePackObject();
    __vFreeCryptObject();
}

// --- Memory and auxiliary objects --------------------------------------------------------------

bool CZTBuffer::__vAllocBuffer(size_t n) {
    __vFreeBuffer();
    // Asks for at least one byte, so that a null result can only mean failure. The former content
    // is gone by now: this is no resize.
    m_pData = static_cast<unsigned char*>(malloc(n ? n : 1));
    m_nCapacite = m_pData ? n : 0;
    m_pPosition = m_pData;
    return m_pData != nullptr;
}

bool CZTBuffer::__vReallocBuffer(size_t n) {
    // Saved as an offset because the old pointer means nothing once the block has moved.
    const size_t nPos = m_pData ? nGetPosition() : 0;
    unsigned char* p = nullptr;
    if (m_bMemoireEtrangere) {
        // Foreign memory is never resized in place: the buffer takes a copy of its own.
        p = static_cast<unsigned char*>(malloc(n ? n : 1));
        if (p && m_pData) memcpy(p, m_pData, std::min(n, m_nUtilise));
    } else {
        p = static_cast<unsigned char*>(realloc(m_pData, n ? n : 1));
    }
    if (p == nullptr) {
        // No memory left: the buffer is empty rather than pointing at what it lost. Memory it was
        // only lent stays its owner's.
        if (!m_bMemoireEtrangere) free(m_pData);
        m_bMemoireEtrangere = false;
        m_pData = m_pPosition = nullptr;
        m_nCapacite = m_nUtilise = 0;
        return false;
    }
    m_bMemoireEtrangere = false;
    m_pData = p;
    m_nCapacite = n;
    // m_nUtilise is left to the caller, so after a shrink it can exceed the capacity until
    // ResizeBuffer sets it.
    m_pPosition = m_pData + std::min(nPos, n);
    if (m_ePack != PACK_AUCUN) __vAllocZBuffer();
    return true;
}

void CZTBuffer::__vFreeBuffer() {
    // Lent memory is only forgotten; its owner frees it.
    if (!m_bMemoireEtrangere) free(m_pData);
    m_bMemoireEtrangere = false;
    m_pData = m_pPosition = nullptr;
    m_nCapacite = m_nUtilise = 0;
}

// The scratch area receives the compressed zone. Its 7 extra bytes match the output capacity
// __CodeBuffer announces, so both places must change together. It only grows, and a failed realloc
// leaves the former area in place.
bool CZTBuffer::__vAllocZBuffer() {
    const size_t n = m_nCapacite + 7;
    if (m_pZBuffer && m_nZCapacite >= n) return true;
    unsigned char* p = static_cast<unsigned char*>(realloc(m_pZBuffer, n));
    if (p == nullptr) return false;
    m_pZBuffer = p;
    m_nZCapacite = n;
    return true;
}

void CZTBuffer::__vFreeZBuffer() {
    free(m_pZBuffer);
    m_pZBuffer = nullptr;
    m_nZCapacite = 0;
}

bool CZTBuffer::__vAllocPackObject() {
    // The nothrow form gives null when memory is short, which __CodeBuffer checks before it codes.
    if (m_pclCompresseur == nullptr) m_pclCompresseur = new (std::nothrow) CCompresseur(COMPRESSEUR_DICO);
    return m_pclCompresseur != nullptr;
}

void CZTBuffer::__vFreePackObject() {
    delete m_pclCompresseur;
    m_pclCompresseur = nullptr;
}

bool CZTBuffer::__vAllocCryptObject() {
    // Made once and kept with one reference. The schedule flag is set at creation, before
    // __InitCrypt builds or installs a key with the object.
    if (m_pclCrypt == nullptr) {
        m_pclCrypt = new (std::nothrow) CCryptHomeMade();
        if (m_pclCrypt == nullptr) return false;
        m_pclCrypt->dwAddRef();
        // Keys must match the ones written by earlier buffers.
        m_pclCrypt->SetKeyScheduleFlag(0);
    }
    return true;
}

void CZTBuffer::__vFreeCryptObject() {
    CZTUnknown::_Release(m_pclCrypt);
    m_pclCrypt = nullptr;
}

// Changes the method, not the bytes or the flags: the caller has decoded beforehand or states
// afterwards what form the bytes have.
void CZTBuffer::__InitPack(eBUFFER_PACKMETHOD e) {
    m_ePack = e;
    if (e == PACK_AUCUN) {
        __vFreePackObject();
        __vFreeZBuffer();
        return;
    }
    __vAllocPackObject();
    __vAllocZBuffer();
}

// Chooses the key in this order: pKey when given, else the wide password, else the narrow one,
// else the default pass phrase. Values other than CRYPT_HOMEMADE become CRYPT_AUCUN. Like
// __InitPack it leaves content and flags alone.
void CZTBuffer::__InitCrypt(eBUFFER_CRYPTMETHOD e, const wchar_t* pszPassword, const char* pszPasswordAnsi,
                            const KEY* pKey) {
    if (e != CRYPT_HOMEMADE) {
        m_eCrypt = CRYPT_AUCUN;
        __vFreeCryptObject();
        return;
    }
    m_eCrypt = e;
    // Without its object the method stays set: coding then fails rather than write plain bytes.
    if (!__vAllocCryptObject()) return;
    if (pszPassword)
        m_pclCrypt->BuildCryptKey(&m_tabCle, pszPassword);
    else if (pszPasswordAnsi)
        m_pclCrypt->BuildCryptKeyAnsi(&m_tabCle, pszPasswordAnsi);
    if (pKey)
        memcpy(m_tabCle, *pKey, sizeof(KEY));
    else if (!pszPassword && !pszPasswordAnsi)
        m_pclCrypt->BuildCryptKey(&m_tabCle, pszGetDefaultPassPhrase());
    // Installed last, when m_tabCle holds its final value.
    m_pclCrypt->bSetCryptKey(&m_tabCle);
}

// --- Methods and keys --------------------------------------------------------------------------

void CZTBuffer::SetPackMethod(eBUFFER_PACKMETHOD e) {
    // Decoded under the old settings first; the next __CodeBuffer applies the new ones to plain
    // bytes.
    __UncodeBuffer();
    __InitPack(e);
}

void CZTBuffer::SetCryptMethod(eBUFFER_CRYPTMETHOD e) {
    __UncodeBuffer();
    // An unchanged method keeps its key. Switching ciphering on here takes the key of the default
    // pass phrase.
    if (e == m_eCrypt) return;
    __InitCrypt(e, nullptr, nullptr, e == CRYPT_HOMEMADE && m_eCrypt == CRYPT_HOMEMADE ? &m_tabCle : nullptr);
}

void CZTBuffer::SetCryptMethodAndKey(eBUFFER_CRYPTMETHOD e, const KEY* pKey) {
    __UncodeBuffer();
    // With a null pKey the key comes from the default pass phrase.
    __InitCrypt(e, nullptr, nullptr, pKey);
}

void CZTBuffer::SetCryptKey(const KEY* pKey) {
    // The key already in use is recognised, which spares a decoding. Without a ciphering method
    // the key is not retained, since __InitCrypt returns before copying it.
    if (pKey == nullptr || (m_eCrypt == CRYPT_HOMEMADE && memcmp(*pKey, m_tabCle, sizeof(KEY)) == 0)) return;
    __UncodeBuffer();
    __InitCrypt(m_eCrypt, nullptr, nullptr, pKey);
}

void CZTBuffer::SetPassword(const wchar_t* pszPassword) {
    __UncodeBuffer();
    // A null password becomes a non-null string, so the default pass phrase is not used in its
    // place.
    __InitCrypt(m_eCrypt, pszPassword ? pszPassword : L"", nullptr, nullptr);
}

// The Change methods describe bytes already present and convert nothing. With bPacked set, content
// that was copied in compressed is flagged so, and the next access to the coded zone decompresses
// it.
void CZTBuffer::ChangePackMethod(eBUFFER_PACKMETHOD e, int bPacked) {
    __InitPack(e);
    m_bCompresse = bPacked ? 1 : 0;
    m_bCode = m_bChiffre | m_bCompresse;
}

void CZTBuffer::ChangeCryptMethod(eBUFFER_CRYPTMETHOD e, int bEnciphered) {
    // Keeps the current key when ciphering was already on, otherwise takes the one of the default
    // pass phrase. The argument is worked out before __InitCrypt changes m_eCrypt.
    __InitCrypt(e, nullptr, nullptr, m_eCrypt == CRYPT_HOMEMADE ? &m_tabCle : nullptr);
    m_bChiffre = bEnciphered ? 1 : 0;
    m_bCode = m_bChiffre | m_bCompresse;
}

void CZTBuffer::ChangeCryptKey(const KEY* pKey) {
    // The content is not enciphered again: bytes flagged as enciphered will be deciphered with
    // this new key.
    if (pKey) __InitCrypt(m_eCrypt, nullptr, nullptr, pKey);
}

void CZTBuffer::ChangePassword(const wchar_t* pszPassword) {
    __InitCrypt(m_eCrypt, pszPassword ? pszPassword : L"", nullptr, nullptr);
}

void CZTBuffer::ChangeFirstCodedByte(size_t nOffset) {
    // Must come before the assignment: the coded zone is located by m_nPremierCode, and moving it
    // first would decode from the wrong byte.
    __UncodeBuffer();
    m_nPremierCode = nOffset;
}

// --- Coding ------------------------------------------------------------------------------------

bool CZTBuffer::__CodeBuffer() {
    // Already coded content is left alone, so repeated calls do not compress or encipher twice.
    if (m_bCode) return true;
    // With m_nPremierCode 12 and 100 bytes used, the zone is the last 88. With 8 bytes used it is
    // empty and starts at 8.
    const size_t nDebut = std::min(m_nPremierCode, m_nUtilise);
    const size_t nZone = m_nUtilise - nDebut;
    const size_t nPos = nGetPosition();
    // A method whose object could not be made (no memory) codes nothing: plain bytes are never
    // handed out as coded ones.
    if ((m_ePack != PACK_AUCUN && m_pclCompresseur == nullptr) ||
        (m_eCrypt == CRYPT_HOMEMADE && m_pclCrypt == nullptr))
        return false;
    // Compression comes before ciphering, and __UncodeBuffer undoes them in reverse order.
    if (m_ePack != PACK_AUCUN) {
        if (nZone > 0) {
            // Keeps nZone + 7 within the compressor's 32-bit sizes: 0xFFFFFFF0 + 7 still fits.
            if (nZone > 0xFFFFFFF0u) return false;
            if (m_nZCapacite < nZone + 7) {
                unsigned char* p = static_cast<unsigned char*>(realloc(m_pZBuffer, nZone + 7));
                if (p == nullptr) return false;
                m_pZBuffer = p;
                m_nZCapacite = nZone + 7;
            }
            m_pclCompresseur->m_pbyEntree = m_pData + nDebut;
            m_pclCompresseur->m_dwTailleEntree = static_cast<uint32_t>(nZone);
            m_pclCompresseur->m_pbySortie = m_pZBuffer;
            m_pclCompresseur->m_dwCapaciteSortie = static_cast<uint32_t>(nZone + 7);
            const uint32_t nBloc = m_pclCompresseur->dwCompression();
            if (nBloc == 0) return false;
            // The block can be up to 7 bytes longer than the plain zone. The copy below reads
            // m_pData and m_pZBuffer afresh, since both may have moved here.
            if (!ResizeBuffer(nDebut + nBloc)) return false;
            memcpy(m_pData + nDebut, m_pZBuffer, nBloc);
        }
        // Set for an empty zone too, so that bytes added later by SetCodedData are taken as
        // compressed.
        m_bCompresse = 1;
    }
    if (m_eCrypt == CRYPT_HOMEMADE && m_pclCrypt != nullptr) {
        // Measured again because compression has changed m_nUtilise.
        const size_t n = m_nUtilise - std::min(m_nPremierCode, m_nUtilise);
        if (n > 0) m_pclCrypt->Crypt(m_pData + nDebut, n, &m_tabCle);
        m_bChiffre = 1;
    }
    // Set even when no method is active; decoding then just clears it.
    m_bCode = 1;
    // The offset is kept although the bytes under it have changed, and is cut to the new size.
    m_pPosition = m_pData + std::min(nPos, m_nUtilise);
    return true;
}

// Turns the zone back to plain bytes: deciphers in place first, then decompresses into a separate
// area. Calling it on plain content costs nothing.
bool CZTBuffer::__UncodeBuffer() {
    if (!m_bCode) return true;
    const size_t nDebut = std::min(m_nPremierCode, m_nUtilise);
    const size_t nPos = nGetPosition();
    if (m_bChiffre && m_pclCrypt != nullptr) {
        if (m_nUtilise > nDebut) m_pclCrypt->Uncrypt(m_pData + nDebut, m_nUtilise - nDebut, &m_tabCle);
        m_bChiffre = 0;
    }
    if (m_bCompresse) {
        const size_t nZone = m_nUtilise - nDebut;
        if (nZone > 0) {
            const unsigned char* pBloc = m_pData + nDebut;
            // The size functions take 32 bits, so a larger zone is announced as 0xFFFFFFFF.
            const uint32_t nTailleZone = static_cast<uint32_t>(std::min<size_t>(nZone, 0xFFFFFFFFu));
            // Bounded by what the coded bytes can decode to: the header comes from outside (a file)
            // and a damaged one must not make the buffer allocate gigabytes.
            const uint32_t nPlein =
                CCompresseur::ms_clCompresseurZLW.dwTailleDecompressionPossible(pBloc, nTailleZone);
            // The bytes the block itself occupies, which may be fewer than the zone but not more.
            const uint32_t nEntree = CCompresseur::ms_clCompresseurZLW.vdwTailleEntree(pBloc, nTailleZone);
            bool bOk = nPlein != CCompresseurBase::INVALIDE && nEntree != CCompresseurBase::INVALIDE &&
                       nEntree <= nZone && (pBloc[0] == COMPRESSEUR_COPIE || pBloc[0] == COMPRESSEUR_DICO);
            // Out of memory is a failed decoding like any other: the content stays as it was.
            CTWorkBuffer<unsigned char> clPlein(bOk ? nPlein : 0);
            bOk = bOk && clPlein.p() != nullptr;
            if (bOk) {
                // Built from the method byte that opens the block, not from m_pclCompresseur,
                // which is made for COMPRESSEUR_DICO; COMPRESSEUR_COPIE blocks are accepted here
                // as well.
                CCompresseur cl(pBloc[0]);
                cl.m_pbyEntree = pBloc;
                cl.m_dwTailleEntree = nEntree;
                cl.m_pbySortie = clPlein.p();
                cl.m_dwCapaciteSortie = nPlein;
                // The decoded size has to equal the announced one exactly; an announced size of 0
                // needs no decoding.
                bOk = nPlein == 0 || cl.dwDecompression() == nPlein;
            }
            if (!bOk || !ResizeBuffer(nDebut + nPlein)) {
                // The content stays as it was: enciphered again when it was.
                if (m_eCrypt == CRYPT_HOMEMADE && m_pclCrypt != nullptr && m_nUtilise > nDebut) {
                    m_pclCrypt->Crypt(m_pData + nDebut, m_nUtilise - nDebut, &m_tabCle);
                    m_bChiffre = 1;
                }
                return false;
            }
            if (nPlein) memcpy(m_pData + nDebut, clPlein.p(), nPlein);
        }
        m_bCompresse = 0;
    }
    m_bCode = 0;
    m_pPosition = m_pData + std::min(nPos, m_nUtilise);
    return true;
}

void CZTBuffer::_DecodeSiBesoin(size_t nDebut, size_t nFin) {
    // The range ends before nFin. With m_nPremierCode 12, bytes 0 to 12 leave the content coded
    // and 0 to 13 decode it. The second test catches an empty range inside the zone, such as a
    // seek to 12.
    if (m_bCode && (nFin > m_nPremierCode || nDebut >= m_nPremierCode)) __UncodeBuffer();
}

// --- Position and size -------------------------------------------------------------------------

bool CZTBuffer::ResizeBuffer(size_t n) {
    const size_t K = m_nCapacite;
    if (n > K || m_pData == nullptr) {
        // Growth is the largest of the missing bytes, the step and half the capacity, so that many
        // small writes cost few reallocations. Capacity 1000, step 256 and a need of 1010 give
        // 1500. Above 0x200001 bytes the half is replaced by a fixed 0x100000.
        const size_t nDemi = K > 0x200001 ? 0x100000 : K / 2;
        const size_t nCroissance = std::max({n - std::min(n, K), m_nPas, nDemi});
        if (!(m_pData == nullptr ? __vAllocBuffer(K + nCroissance) : __vReallocBuffer(K + nCroissance)))
            return false;
    } else if (n < m_nUtilise && K - n >= m_nPas) {
        // Memory is given back only when the used size drops and at least one step would stay
        // free. With capacity 1000, step 256 and 900 bytes used, 800 keeps the block and 700
        // reallocates it.
        if (!__vReallocBuffer(n)) return false;
    }
    const size_t nPos = nGetPosition();
    // Bytes gained by growing are not cleared.
    m_nUtilise = n;
    // A position past the new end returns to the start, not to the end, so a caller that wants
    // another place must set it afterwards.
    if (nPos > m_nUtilise) m_pPosition = m_pData;
    if (m_ePack != PACK_AUCUN) __vAllocZBuffer();
    return true;
}

void CZTBuffer::Seek(int64_t nOffset, eBUFFER_SEEK eFrom) {
    int64_t nBase = 0;
    if (eFrom == SEEK_COURANT) nBase = static_cast<int64_t>(nGetPosition());
    if (eFrom == SEEK_FIN) nBase = static_cast<int64_t>(m_nUtilise);
    // Targets before the start are brought to 0.
    const int64_t nCible = std::max<int64_t>(0, nBase + nOffset);
    // Comes before the size test below, because decoding changes m_nUtilise.
    _DecodeSiBesoin(static_cast<size_t>(nCible), static_cast<size_t>(nCible));
    if (static_cast<size_t>(nCible) > m_nUtilise) {
        const size_t nPos = nGetPosition();
        // Unlike SeekNoResize, a target past the end lengthens the content; the bytes in between
        // have no defined value.
        if (!ResizeBuffer(static_cast<size_t>(nCible))) return;
        m_pPosition = m_pData + nPos;
    }
    if (eFrom == SEEK_DEBUT || eFrom == SEEK_COURANT || eFrom == SEEK_FIN) m_pPosition = m_pData + nCible;
}

void CZTBuffer::SeekNoResize(int64_t nOffset, eBUFFER_SEEK eFrom) {
    int64_t nBase = 0;
    if (eFrom == SEEK_COURANT) nBase = static_cast<int64_t>(nGetPosition());
    if (eFrom == SEEK_FIN) nBase = static_cast<int64_t>(m_nUtilise);
    int64_t nCible = std::max<int64_t>(0, nBase + nOffset);
    _DecodeSiBesoin(static_cast<size_t>(nCible), static_cast<size_t>(nCible));
    // Stops at the end: with 50 bytes used, a target of 80 gives 50, where Seek would make the
    // content 80 bytes long.
    if (static_cast<size_t>(nCible) > m_nUtilise) nCible = static_cast<int64_t>(m_nUtilise);
    if (eFrom == SEEK_DEBUT || eFrom == SEEK_COURANT || eFrom == SEEK_FIN) m_pPosition = m_pData + nCible;
}

const unsigned char* CZTBuffer::pGetData() {
    __UncodeBuffer();
    // The pointer lasts until the block is resized or released, and coding rewrites the bytes
    // behind it.
    return m_pData;
}

void CZTBuffer::SetSize(size_t n) {
    // The size is meant in plain bytes, so the content is decoded first.
    _DecodeSiBesoin(0, m_nUtilise);
    ResizeBuffer(n);
}

void CZTBuffer::__SetUsedSize(size_t n) {
    // Allocates nothing; a size beyond the capacity is ignored.
    if (n <= m_nCapacite) m_nUtilise = n;
    if (nGetPosition() > m_nUtilise) m_pPosition = m_pData;
}

void CZTBuffer::_Reserve(size_t n) {
    const size_t nPos = nGetPosition();
    // Makes room for n bytes from the position. It only lengthens the content, so writing in the
    // middle overwrites without cutting the tail. The position is put back after the resize, and
    // callers check for a failed one themselves.
    if (nPos + n > m_nUtilise && ResizeBuffer(nPos + n)) m_pPosition = m_pData + nPos;
}

void CZTBuffer::Resize(size_t n) {
    _DecodeSiBesoin(nGetPosition(), nGetPosition() + n);
    _Reserve(n);
}

void CZTBuffer::InitMemoire(size_t nCapacity, size_t nGrowth) {
    __vFreeBuffer();
    m_nPas = nGrowth ? nGrowth : PAS_DEFAUT;
    if (nCapacity) __vAllocBuffer(nCapacity);
    // The capacity is there but nothing counts as used, unlike the constructors, where nSize bytes
    // do. Methods and key stay as they were.
    m_nUtilise = 0;
    m_pPosition = m_pData;
    m_bCode = m_bChiffre = m_bCompresse = 0;
}

void CZTBuffer::ClearAll() {
    // The content is dropped without decoding and the memory is kept for reuse.
    m_nUtilise = 0;
    m_pPosition = m_pData;
    m_bCode = m_bChiffre = m_bCompresse = 0;
    __InitCrypt(CRYPT_AUCUN, nullptr, nullptr, nullptr);
    __InitPack(PACK_AUCUN);
}

void CZTBuffer::SetAll(const void* p, size_t n) {
    // The old content is discarded, so its flags go without decoding; the new bytes count as
    // plain.
    m_bCode = m_bChiffre = m_bCompresse = 0;
    m_pPosition = m_pData;
    if (!ResizeBuffer(n)) return;
    // With a null p the buffer still takes size n, its bytes unset.
    if (n && p) memmove(m_pData, p, n);
    m_pPosition = m_pData;
}

void CZTBuffer::GetAll(CZTBuffer* pclOut) {
    if (pclOut == nullptr || pclOut == this) return;
    pclOut->SetAll(pGetData(), m_nUtilise);
}

void CZTBuffer::SetAll(CZTBuffer* pcl) {
    if (pcl == nullptr || pcl == this) return;
    SetAll(pcl->pGetData(), pcl->m_nUtilise);
}

// Moves everything without copying: the block, scratch area, compressor and cipher change owner,
// with no reference added or released. What the target held is freed first. The source ends empty
// and without methods, but keeps its growth step and text mode.
void CZTBuffer::Transfert(CZTBuffer* pclTo) {
    if (pclTo == nullptr || pclTo == this) return;
    pclTo->__vFreeBuffer();
    pclTo->__vFreeZBuffer();
    pclTo->__vFreePackObject();
    pclTo->__vFreeCryptObject();
    pclTo->m_eCrypt = m_eCrypt;
    pclTo->m_ePack = m_ePack;
    pclTo->m_bChiffre = m_bChiffre;
    pclTo->m_bCompresse = m_bCompresse;
    pclTo->m_bCode = m_bCode;
    pclTo->m_nCapacite = m_nCapacite;
    pclTo->m_nUtilise = m_nUtilise;
    pclTo->m_nPremierCode = m_nPremierCode;
    pclTo->m_nPas = m_nPas;
    pclTo->m_pData = m_pData;
    // The pointer stays valid because the block itself does not move.
    pclTo->m_pPosition = m_pPosition;
    pclTo->m_pZBuffer = m_pZBuffer;
    pclTo->m_nZCapacite = m_nZCapacite;
    pclTo->m_pclCompresseur = m_pclCompresseur;
    pclTo->m_eModeTString = m_eModeTString;
    pclTo->m_pclCrypt = m_pclCrypt;
    memcpy(pclTo->m_tabCle, m_tabCle, sizeof(KEY));
    // Lent memory stays lent: the target will not free it either.
    pclTo->m_bMemoireEtrangere = m_bMemoireEtrangere;
    m_pData = m_pPosition = m_pZBuffer = nullptr;
    m_pclCompresseur = nullptr;
    m_pclCrypt = nullptr;
    m_nCapacite = m_nUtilise = m_nZCapacite = m_nPremierCode = 0;
    m_eCrypt = CRYPT_AUCUN;
    m_ePack = PACK_AUCUN;
    m_bChiffre = m_bCompresse = m_bCode = 0;
    m_bMemoireEtrangere = false;
    memset(m_tabCle, 0, sizeof(KEY));
}

void CZTBuffer::MoveData(size_t nTo, size_t nFrom, size_t n) {
    _DecodeSiBesoin(std::min(nTo, nFrom), std::max(nTo, nFrom) + n);
    if (nFrom >= m_nUtilise) n = 0;
    // Cut to the bytes that exist: with 100 used, moving 20 from 90 moves 10. A target of 95 then
    // lengthens the content to 105.
    n = std::min(n, m_nUtilise - std::min(nFrom, m_nUtilise));
    if (nTo + n > m_nUtilise && !ResizeBuffer(nTo + n)) return;
    // The two ranges may overlap, which memmove allows and memcpy does not. The position ends at
    // the start.
    if (n) memmove(m_pData + nTo, m_pData + nFrom, n);
    m_pPosition = m_pData;
}

void CZTBuffer::GetOwnershipMemory(void** pp, size_t* pnCapacity) {
    __UncodeBuffer();
    // Lent memory is copied first, so the caller receives a block from malloc that it can pass to
    // free.
    if (m_bMemoireEtrangere && m_pData) __vReallocBuffer(m_nCapacite);
    if (pp) *pp = m_pData;
    // This is the capacity, not the used size; a caller that needs the latter asks before this
    // call, which resets it.
    if (pnCapacity) *pnCapacity = m_nCapacite;
    GetOwnershipMemory();
}

void CZTBuffer::GetOwnershipMemory() {
    // Nothing is freed: the block now belongs to whoever took its address.
    m_pData = m_pPosition = nullptr;
    m_nCapacite = m_nUtilise = 0;
    m_bCode = m_bChiffre = m_bCompresse = 0;
    m_bMemoireEtrangere = false;
}

void CZTBuffer::GiveOwnershipMemory(void* p, size_t n) {
    __vFreeBuffer();
    // p must come from malloc, since the buffer will later pass it to realloc or free. Its n bytes
    // count as plain content.
    m_pData = static_cast<unsigned char*>(p);
    m_nCapacite = m_nUtilise = p ? n : 0;
    m_pPosition = m_pData;
    m_bCode = m_bChiffre = m_bCompresse = 0;
    if (m_ePack != PACK_AUCUN) __vAllocZBuffer();
}

void CZTBuffer::_ForceMemory(const void* p, size_t n) {
    __vFreeBuffer();
    // With both methods off, coding and decoding leave the lent bytes unchanged.
    __InitPack(PACK_AUCUN);
    __InitCrypt(CRYPT_AUCUN, nullptr, nullptr, nullptr);
    m_pData = static_cast<unsigned char*>(const_cast<void*>(p));
    m_nCapacite = m_nUtilise = p ? n : 0;
    m_pPosition = m_pData;
    // From now on the buffer neither frees nor resizes this block: a reallocation moves the
    // content to a copy. The lender must keep the memory until then or until _UnforceMemory.
    m_bMemoireEtrangere = p != nullptr;
    m_bCode = m_bChiffre = m_bCompresse = 0;
}

void CZTBuffer::_UnforceMemory() {
    // If a resize has given the buffer a copy of its own, there is nothing to return and the
    // content stays.
    if (!m_bMemoireEtrangere) return;
    m_pData = m_pPosition = nullptr;
    m_nCapacite = m_nUtilise = 0;
    m_bMemoireEtrangere = false;
}

// --- Values ------------------------------------------------------------------------------------

void CZTBuffer::Set(const void* p, size_t n) {
    if (n == 0) return;
    const size_t nPos = nGetPosition();
    _DecodeSiBesoin(nPos, nPos + n);
    _Reserve(n);
    // Catches a failed growth: nothing is written and the position does not pass the end.
    if (m_pData == nullptr || nGetPosition() + n > m_nUtilise) return;
    memmove(m_pPosition, p, n);
    m_pPosition += n;
}

void CZTBuffer::Get(void* p, size_t n) {
    const size_t nPos = nGetPosition();
    _DecodeSiBesoin(nPos, nPos + n);
    // All or nothing: when fewer than n bytes remain, p and the position stay untouched. Callers
    // such as GetTableau see the failure by comparing positions. The subtraction also avoids the
    // overflow that adding a huge n could cause.
    if (m_pData == nullptr || m_nUtilise - nGetPosition() < n) return;
    memcpy(p, m_pPosition, n);
    m_pPosition += n;
}

size_t CZTBuffer::dwGet(void* p, size_t n) {
    const size_t nPos = nGetPosition();
    _DecodeSiBesoin(nPos, nPos + n);
    if (m_pData == nullptr) return 0;
    // Unlike Get, delivers what is left: 10 bytes asked for with 4 remaining gives 4.
    const size_t nLus = std::min(n, m_nUtilise - nGetPosition());
    if (nLus) memcpy(p, m_pPosition, nLus);
    m_pPosition += nLus;
    return nLus;
}

void CZTBuffer::Set(CZTBuffer* pclOther, size_t n) {
    if (pclOther == nullptr || n == 0) return;
    // Never more room than the other buffer still holds: the count may come from damaged data.
    const size_t nPos = pclOther->nGetPosition();
    // The sum is held at SIZE_MAX, since wrapping to a small end could leave coded bytes
    // undecoded.
    pclOther->_DecodeSiBesoin(nPos, n > SIZE_MAX - nPos ? SIZE_MAX : nPos + n);
    if (pclOther->m_pData == nullptr) return;
    n = std::min(n, pclOther->m_nUtilise - pclOther->nGetPosition());
    // The bytes pass through a copy because Set may move the destination block, which matters when
    // both buffers are the same one.
    CTWorkBuffer<unsigned char> clCopie(n);
    if (n == 0 || clCopie.p() == nullptr) return;
    const size_t nLus = pclOther->dwGet(clCopie.p(), n);
    Set(clCopie.p(), nLus);
}

// Stores a 4-byte count followed by the elements, the layout GetTableau reads.
void CZTBuffer::SetTableau(const void* p, uint32_t nCount, size_t nSize) {
    *this << nCount;
    Set(p, static_cast<size_t>(nCount) * nSize);
}

void CZTBuffer::GetTableau(void* p, uint32_t n, size_t nSize, const void* pFill) {
    uint32_t nStocke = 0;
    const size_t nPos = nGetPosition();
    Get(&nStocke, sizeof(nStocke));
    // An unmoved position means the count could not be read; p is left as it was.
    if (nGetPosition() == nPos) return;
    const uint32_t nLus = std::min(n, nStocke);
    unsigned char* pby = static_cast<unsigned char*>(p);
    Get(pby, static_cast<size_t>(nLus) * nSize);
    // Passes over stored elements that have no room in p: 5 stored, 3 wanted and 4 bytes each skip
    // 8 bytes, so the next value is read from the right place.
    if (nStocke > n)
        SeekNoResize(static_cast<int64_t>(static_cast<size_t>(nStocke - n) * nSize), SEEK_COURANT);
    // With 2 stored and 3 wanted, the third element is a copy of pFill; with a null pFill it keeps
    // its value.
    if (nStocke < n && pFill != nullptr)
        for (uint32_t i = nStocke; i < n; i++) memcpy(pby + static_cast<size_t>(i) * nSize, pFill, nSize);
}

size_t CZTBuffer::dwReserveNombreElement() {
    // The returned offset is what SetNombreElement or SetTaillePartie needs later, once the number
    // is known; until then a zero holds the place.
    const size_t nOffset = nGetPosition();
    const uint32_t nZero = 0;
    Set(&nZero, sizeof(nZero));
    return nOffset;
}

void CZTBuffer::SetNombreElement(size_t nOffset, uint32_t nValue) {
    _DecodeSiBesoin(nOffset, nOffset + 4);
    // Overwrites in place without moving the position or growing; an offset whose 4 bytes do not
    // fit is ignored.
    if (m_pData && nOffset + 4 <= m_nUtilise) memcpy(m_pData + nOffset, &nValue, 4);
}

void CZTBuffer::SetTaillePartie(size_t nOffset) {
    const size_t nPos = nGetPosition();
    // Counts the bytes after the 4-byte field: offset 100 and position 130 give 26. s_WriteEndMark
    // counts the field too and would give 30.
    SetNombreElement(nOffset, static_cast<uint32_t>(nPos > nOffset + 4 ? nPos - nOffset - 4 : 0));
}

// --- Texts -------------------------------------------------------------------------------------

void CZTBuffer::SaveStringNewUtf8Mark(const wchar_t* psz, int bEmptyAsZero) {
    const std::string s = __sUTF8(psz);
    // An empty text then takes a single zero byte instead of a 13-byte record.
    if (s.empty() && bEmptyAsZero) {
        const unsigned char byZero = 0;
        Set(&byZero, 1);
        return;
    }
    // The recorded length covers the whole record: two marks and the length at 4 bytes each, the
    // text and its zero. "abc" gives 3 + 13 = 16.
    const uint32_t nDebut = MARQUE_DEBUT, nLongueur = static_cast<uint32_t>(s.size() + 13), nFin = MARQUE_FIN;
    Set(&nDebut, 4);
    Set(&nLongueur, 4);
    Set(s.c_str(), s.size() + 1);
    Set(&nFin, 4);
}

void CZTBuffer::SaveStringUtf8NoMark(const wchar_t* psz) {
    const std::string s = __sUTF8(psz);
    Set(s.c_str(), s.size() + 1);
}

void CZTBuffer::SaveStringOldAnsi(const char* psz) {
    const std::string s(psz ? psz : "");
    Set(s.c_str(), s.size() + 1);
}

void CZTBuffer::SaveStringOldAnsi(const wchar_t* psz, int nCodePage) {
    const std::string s = __sPage(psz, nCodePage);
    Set(s.c_str(), s.size() + 1);
}

void CZTBuffer::SaveString(const wchar_t* psz, EModeTString eMode, int nCodePage) {
    switch (eMode) {
        case TSTRING_ANSI:
            SaveStringOldAnsi(psz, nCodePage);
            break;
        case TSTRING_UTF8_MARQUE_VIDE:
            SaveStringNewUtf8Mark(psz, 0);
            break;
        case TSTRING_UTF8:
            SaveStringUtf8NoMark(psz);
            break;
        // Other modes, TSTRING_UTF8_MARQUE among them, write a marked text with the one-byte form
        // for an empty one.
        default:
            SaveStringNewUtf8Mark(psz, 1);
            break;
    }
}

CZTBuffer& CZTBuffer::operator<<(const CTString& cl) {
    // The format is fixed here; m_eModeTString is not consulted.
    SaveStringNewUtf8Mark(cl.pszGet(), 1);
    return *this;
}

// Accepts a record only if both marks, the length and the terminator agree and no zero lies inside
// the text. TSTRING_AUTO relies on this to tell a marked text from an ordinary one. nLongueurTexte
// is set on success only.
bool CZTBuffer::_bLitMarque(size_t nPos, size_t& nLongueurTexte) const {
    if (m_pData == nullptr || nPos + 13 > m_nUtilise || __nLit32(m_pData + nPos) != MARQUE_DEBUT)
        return false;
    const uint32_t nL = __nLit32(m_pData + nPos + 4);
    // 13 is the size of an empty record; the upper bound keeps the end mark read below inside the
    // used bytes.
    if (nL < 13 || nL > m_nUtilise - nPos) return false;
    if (__nLit32(m_pData + nPos + nL - 4) != MARQUE_FIN) return false;
    const size_t nTexte = nL - 13;
    const unsigned char* pTexte = m_pData + nPos + 8;
    if (pTexte[nTexte] != 0 || memchr(pTexte, 0, nTexte) != nullptr) return false;
    nLongueurTexte = nTexte;
    return true;
}

// Reads the text at the position into pclOut (when given): its length in characters, -1 when no text
// of the mode stands here. The position moves past it when bAvance.
int CZTBuffer::_nLitTexte(CXYString<wchar_t>* pclOut, EModeTString eMode, int nCodePage, bool bAvance) {
    const size_t nPos = nGetPosition();
    // Decoded before anything is looked at: texts may lie in the coded area.
    _DecodeSiBesoin(nPos, m_nUtilise + 1);
    if (m_pData == nullptr || nPos >= m_nUtilise) return -1;
    const unsigned char* p = m_pData + nPos;
    size_t nTaille = 0, nSaut = 0;
    const char* pTexte = nullptr;
    int nPage = CP_UTF8;
    size_t nTexte = 0;
    // A lone zero byte is not a marked record, so it is read as an empty ANSI text, which also
    // skips one byte.
    if (eMode == TSTRING_AUTO) eMode = _bLitMarque(nPos, nTexte) ? TSTRING_UTF8_MARQUE : TSTRING_ANSI;
    switch (eMode) {
        case TSTRING_UTF8_MARQUE:
        case TSTRING_UTF8_MARQUE_VIDE:
            // The one-byte form of an empty text; TSTRING_UTF8_MARQUE_VIDE expects the full record
            // instead.
            if (eMode == TSTRING_UTF8_MARQUE && p[0] == 0) {
                nSaut = 1;
                pTexte = reinterpret_cast<const char*>(p);
                break;
            }
            if (!_bLitMarque(nPos, nTexte)) return -1;
            pTexte = reinterpret_cast<const char*>(p + 8);
            nTaille = nTexte;
            nSaut = nTexte + 13;
            break;
        case TSTRING_ANSI:
        case TSTRING_UTF8: {
            // The terminator must lie within the used bytes; without one the position does not
            // move.
            const void* pZero = memchr(p, 0, m_nUtilise - nPos);
            if (pZero == nullptr) return -1;
            nTaille = static_cast<size_t>(static_cast<const unsigned char*>(pZero) - p);
            pTexte = reinterpret_cast<const char*>(p);
            nSaut = nTaille + 1;
            if (eMode == TSTRING_ANSI) nPage = nCodePage;
            break;
        }
        default:
            return -1;
    }
    CXYString<wchar_t> clTexte;
    if (!__bVersLarge(pTexte, nTaille, nPage, &clTexte)) return -1;
    // Moved only after the conversion has succeeded, so a text that cannot be converted can be
    // tried again in another mode.
    if (bAvance) m_pPosition = m_pData + nPos + nSaut;
    const int nCar = clTexte.nGetLongueur();
    if (pclOut) *pclOut = clTexte;
    return nCar;
}

// Returns the characters written including the terminator, or -1 when no text can be read. A
// negative nSize asks for the size and leaves the position: "abc" gives 4. With nSize 3 it stores
// "ab", returns 3 and still passes over the whole text.
int CZTBuffer::nReadString(wchar_t* pszOut, int nSize, EModeTString eMode, int nCodePage) {
    CXYString<wchar_t> cl;
    const int n = _nLitTexte(&cl, eMode, nCodePage, nSize >= 0);
    if (n < 0) return -1;
    if (nSize < 0) return n + 1;
    if (pszOut == nullptr || nSize == 0) return 0;
    const int nCopie = std::min(n, nSize - 1);
    if (nCopie > 0) wmemcpy(pszOut, cl.pszGet(), static_cast<size_t>(nCopie));
    pszOut[nCopie] = 0;
    return nCopie + 1;
}

wchar_t* CZTBuffer::pszReadCreateString(int bNullIfEmpty, EModeTString eMode, int nCodePage) {
    CXYString<wchar_t> cl;
    const int n = _nLitTexte(&cl, eMode, nCodePage, true);
    // An empty text has been passed over even when null is returned for it.
    if (n < 0 || (n == 0 && bNullIfEmpty)) return nullptr;
    return STR_pszCreate(cl.pszGet());
}

bool CZTBuffer::bReadString(CTString& cl, EModeTString eMode, int nCodePage) {
    CXYString<wchar_t> clLu;
    if (_nLitTexte(&clLu, eMode, nCodePage, true) < 0) return false;
    // An empty text reaches the target as null.
    cl.Set(clLu.bEstVide() ? nullptr : clLu.pszGet());
    return true;
}

bool CZTBuffer::bReadString(IStringFiller& clFiller, EModeTString eMode, int nCodePage) {
    const size_t nPos = nGetPosition();
    CXYString<wchar_t> clLu;
    const int n = _nLitTexte(&clLu, eMode, nCodePage, true);
    if (n < 0) return false;
    wchar_t* psz = clFiller.pszGetBuffer(n);
    if (psz == nullptr) {
        // Nothing taken: the text is still there for another try.
        m_pPosition = m_pData + nPos;
        return false;
    }
    // n characters and a terminator are written, so the filler's buffer needs n + 1 places.
    if (n > 0) wmemcpy(psz, clLu.pszGet(), static_cast<size_t>(n));
    psz[n] = 0;
    return true;
}

bool CZTBuffer::bReadString(CXYString<wchar_t>& cl, EModeTString eMode, int nCodePage) {
    return _nLitTexte(&cl, eMode, nCodePage, true) >= 0;
}

// Takes the raw bytes up to the next zero, with no code page conversion and no look at marks.
bool CZTBuffer::bReadString(CXYString<char>& cl) {
    const size_t nPos = nGetPosition();
    _DecodeSiBesoin(nPos, m_nUtilise + 1);
    if (m_pData == nullptr || nPos >= m_nUtilise) return false;
    const unsigned char* p = m_pData + nPos;
    const void* pZero = memchr(p, 0, m_nUtilise - nPos);
    if (pZero == nullptr) return false;
    const size_t n = static_cast<size_t>(static_cast<const unsigned char*>(pZero) - p);
    m_pPosition = m_pData + nPos + n + 1;
    // Checked before the cast to int. The position has already moved, so an overlong text is
    // skipped although the call fails.
    if (n > static_cast<size_t>(XYSTR_LONGUEUR_MAX)) return false;
    if (n == 0) {
        cl.Vide();
        return true;
    }
    return cl.nAffecteConversion(reinterpret_cast<const char*>(p), static_cast<int>(n)) == XYSTR_OK;
}

bool CZTBuffer::bSeekString(EModeTString eMode) {
    // The text is still converted and only the result is dropped, so one that cannot be converted
    // is not passed over.
    return _nLitTexte(nullptr, eMode, CP_ACP, true) >= 0;
}

int CZTBuffer::nReadStringOldAnsi(char* pszOut, int nSize) {
    CXYString<char> cl;
    const size_t nPos = nGetPosition();
    if (!bReadString(cl)) return -1;
    if (nSize < 0) {
        // bReadString has moved past the text; asking for the size must leave it to be read.
        m_pPosition = m_pData + nPos;
        return cl.nGetLongueur() + 1;
    }
    if (pszOut == nullptr || nSize == 0) return 0;
    const int nCopie = std::min(cl.nGetLongueur(), nSize - 1);
    if (nCopie > 0) memcpy(pszOut, cl.pszGet(), static_cast<size_t>(nCopie));
    pszOut[nCopie] = 0;
    return nCopie + 1;
}

const char* CZTBuffer::pszGetStringOldAnsi() {
    const size_t nPos = nGetPosition();
    _DecodeSiBesoin(nPos, m_nUtilise + 1);
    if (m_pData == nullptr || nPos >= m_nUtilise) return nullptr;
    const void* pZero = memchr(m_pData + nPos, 0, m_nUtilise - nPos);
    if (pZero == nullptr) return nullptr;
    // Points into the buffer itself, without a copy: it holds only until the block is moved,
    // recoded or released.
    const char* psz = reinterpret_cast<const char*>(m_pData + nPos);
    m_pPosition = static_cast<unsigned char*>(const_cast<void*>(pZero)) + 1;
    return psz;
}

CZTBuffer& CZTBuffer::operator>>(CTString& cl) {
    // A failed read is not reported; cl then keeps its former value.
    bReadString(cl, m_eModeTString, 1252);
    return *this;
}

CZTBuffer& CZTBuffer::operator>>(CXYString<wchar_t>& cl) {
    bReadString(cl, TSTRING_AUTO, 1252);
    return *this;
}

// --- Nested buffers, files ---------------------------------------------------------------------

void CZTBuffer::SerialiseBuffer(CZTBuffer* pclInto) {
    if (pclInto == nullptr || pclInto == this) return;
    // Read before the size is taken, because decoding changes m_nUtilise. The nested content is
    // stored plain, after its 4-byte length.
    const unsigned char* p = pGetData();
    const uint32_t n = static_cast<uint32_t>(m_nUtilise);
    pclInto->Set(&n, 4);
    if (n) pclInto->Set(p, n);
}

void CZTBuffer::DeserialiseBuffer(CZTBuffer* pclInto) {
    if (pclInto == nullptr || pclInto == this) return;
    uint32_t n = 0;
    const size_t nPos = nGetPosition();
    Get(&n, 4);
    if (nGetPosition() == nPos) return;
    // The count may have stood before the coded zone while its content lies inside it, so the
    // range is checked again.
    _DecodeSiBesoin(nGetPosition(), nGetPosition() + n);
    // A length larger than what remains is cut to the remaining bytes.
    const size_t nDispo = std::min<size_t>(n, m_nUtilise - nGetPosition());
    pclInto->SetAll(m_pPosition, nDispo);
    m_pPosition += nDispo;
}

bool CZTBuffer::bToFile(IXStream* piStream, unsigned* pnWritten) {
    if (pnWritten) *pnWritten = 0;
    // The buffer stays coded after the write; the next access to the coded zone decodes it.
    if (piStream == nullptr || !__CodeBuffer()) return false;
    unsigned n = 0;
    const bool b = piStream->bWrite(m_pData, static_cast<unsigned>(m_nUtilise), &n);
    if (pnWritten) *pnWritten = n;
    return b;
}

bool CZTBuffer::bToFile(CXFile* pclFile, unsigned* pnWritten) {
    if (pnWritten) *pnWritten = 0;
    if (pclFile == nullptr || !__CodeBuffer()) return false;
    unsigned n = 0;
    const bool b = pclFile->bWrite(m_pData, static_cast<unsigned>(m_nUtilise), &n);
    if (pnWritten) *pnWritten = n;
    return b;
}

bool CZTBuffer::bToFile(CXFile* pclFile, int64_t nOffset, unsigned* pnWritten) {
    if (pclFile == nullptr || !pclFile->bSeek(nOffset, IXStream::SEEK_DEBUT)) return false;
    return bToFile(pclFile, pnWritten);
}

namespace {

// What a stream can still deliver from its position, when it can tell: a count asked for beyond it
// (a length read from a damaged file) must not become an allocation.
template <class TFichier>
size_t __nLisible(TFichier* pcl, size_t n) {
    const int64_t nTaille = pcl->oGetSize();
    const int64_t nPosition = pcl->oGetOffset();
    // When the size or position is not known, as with the default IXStream::oGetOffset and its -1,
    // n stands as asked. Otherwise size 100, position 80 and n 50 give 20.
    if (nTaille < 0 || nPosition < 0) return n;
    const uint64_t nReste = nTaille > nPosition ? static_cast<uint64_t>(nTaille - nPosition) : 0;
    return nReste < n ? static_cast<size_t>(nReste) : n;
}

}  // namespace

bool CZTBuffer::bSetAllFromFile(CXFile* pclFile, size_t n, unsigned* pnRead) {
    if (pnRead) *pnRead = 0;
    if (pclFile == nullptr) return false;
    n = __nLisible(pclFile, n);
    m_bCode = m_bChiffre = m_bCompresse = 0;
    m_pPosition = m_pData;
    if (!ResizeBuffer(n)) return false;
    unsigned nLus = 0;
    const bool b = n == 0 || pclFile->bRead(m_pData, static_cast<unsigned>(n), &nLus);
    // Cut to what arrived, or emptied when the read failed.
    ResizeBuffer(b ? nLus : 0);
    if (pnRead) *pnRead = nLus;
    // The bytes are in the form written by bToFile, so the flags follow the methods set on this
    // buffer. Those must be set as they were for writing before anything is read from it.
    m_bChiffre = m_eCrypt != CRYPT_AUCUN;
    m_bCompresse = m_ePack != PACK_AUCUN;
    m_bCode = 1;
    m_pPosition = m_pData;
    return b;
}

bool CZTBuffer::bSetAllFromFile(CXFile* pclFile, size_t n, int64_t nOffset, unsigned* pnRead) {
    if (pclFile == nullptr || !pclFile->bSeek(nOffset, IXStream::SEEK_DEBUT)) return false;
    return bSetAllFromFile(pclFile, n, pnRead);
}

void CZTBuffer::SetCodedData(const void* p, size_t n) {
    const size_t nPos = nGetPosition();
    // The zone must be in one form throughout, so plain content is coded before coded bytes join
    // it. With a 12-byte header and m_nPremierCode 12 the zone is still empty: only the flags are
    // set, and the added bytes are decoded at the next access.
    if (!m_bCode && nPos + n > m_nPremierCode) __CodeBuffer();
    // Read again, because coding may have shortened the content and cut the position.
    const size_t nPosCode = std::min(nGetPosition(), m_nUtilise);
    m_pPosition = m_pData + nPosCode;
    if (nPosCode + n > m_nUtilise && !ResizeBuffer(nPosCode + n)) return;
    if (n && p) memmove(m_pData + nPosCode, p, n);
    m_pPosition = m_pData + nPosCode + n;
}

bool CZTBuffer::bSetFromFile(IXStream* piStream, size_t n, unsigned* pnRead) {
    if (pnRead) *pnRead = 0;
    if (piStream == nullptr) return false;
    n = __nLisible(piStream, n);
    const size_t nPos = nGetPosition();
    if (!m_bCode && nPos + n > m_nPremierCode) __CodeBuffer();
    // Taken after the coding above, which can change the size.
    const size_t nAvant = m_nUtilise;
    const size_t nDebut = std::min(nGetPosition(), m_nUtilise);
    if (nDebut + n > m_nUtilise && !ResizeBuffer(nDebut + n)) return false;
    unsigned nLus = 0;
    const bool b = n == 0 || piStream->bRead(m_pData + nDebut, static_cast<unsigned>(n), &nLus);
    // Grown just for these bytes: back to what arrived.
    if (nDebut + nLus < m_nUtilise && m_nUtilise > nAvant) ResizeBuffer(std::max(nAvant, nDebut + nLus));
    // Computed from the offset, since either resize may have moved the block or reset the
    // position.
    m_pPosition = m_pData + nDebut + nLus;
    if (pnRead) *pnRead = nLus;
    return b;
}

bool CZTBuffer::bSetFromFile(CXFile* pclFile, size_t n, unsigned* pnRead) {
    if (pclFile == nullptr) return false;
    // Reading through the stream goes straight into the buffer, without a working copy.
    if (IXStream* pi = pclFile->piGetStream()) return bSetFromFile(pi, n, pnRead);
    // A file that made its own stream reads through its own operations.
    n = __nLisible(pclFile, n);
    CTWorkBuffer<unsigned char> clLu(n);
    if (clLu.p() == nullptr) return false;
    unsigned nLus = 0;
    const bool b = n == 0 || pclFile->bRead(clLu.p(), static_cast<unsigned>(n), &nLus);
    if (b) SetCodedData(clLu.p(), nLus);
    if (pnRead) *pnRead = nLus;
    return b;
}

bool CZTBuffer::bSetFromFile(CXFile* pclFile, size_t n, int64_t nOffset, unsigned* pnRead) {
    if (pclFile == nullptr || !pclFile->bSeek(nOffset, IXStream::SEEK_DEBUT)) return false;
    return bSetFromFile(pclFile, n, pnRead);
}

bool CZTBuffer::bSetFromUncodedFile(IXStream* piStream, size_t n, unsigned* pnRead) {
    if (pnRead) *pnRead = 0;
    if (piStream == nullptr) return false;
    // These bytes are plain, so they join plain content; Set then places them at the current
    // position.
    __UncodeBuffer();
    n = __nLisible(piStream, n);
    CTWorkBuffer<unsigned char> clLu(n);
    if (clLu.p() == nullptr) return false;
    unsigned nLus = 0;
    const bool b = n == 0 || piStream->bRead(clLu.p(), static_cast<unsigned>(n), &nLus);
    if (b) Set(clLu.p(), nLus);
    if (pnRead) *pnRead = nLus;
    return b;
}

void CZTBuffer::SetCodedSize(size_t n) {
    // The caller states that n coded bytes are present: the flags are set to match the methods and
    // no byte is converted.
    ResizeBuffer(n);
    m_bChiffre = m_eCrypt != CRYPT_AUCUN;
    m_bCompresse = m_ePack != PACK_AUCUN;
    m_bCode = 1;
}

void CZTBuffer::ForceCode() {
    // When coding fails, the methods and key stay in place.
    if (!__CodeBuffer()) return;
    __InitCrypt(CRYPT_AUCUN, nullptr, nullptr, nullptr);
    __InitPack(PACK_AUCUN);
    memset(m_tabCle, 0, sizeof(KEY));
    // The coded bytes now count as plain content: with the methods gone, later reads return them
    // as they stand.
    m_bCode = m_bChiffre = m_bCompresse = 0;
}

// --- CZTBufferMark -----------------------------------------------------------------------------

void CZTBufferMark::s_WriteEntete(CZTBuffer* pcl, uint32_t nFirst, uint32_t nSecond) {
    // The header is three 32-bit numbers; the first is its own length, 12, which lets a reader
    // skip a longer header.
    if (pcl == nullptr) return;
    *pcl << static_cast<uint32_t>(12) << nFirst << nSecond;
}

void CZTBufferMark::WriteEntetePrincipale(CZTBuffer* pcl, uint32_t nFirst, uint32_t nSecond) {
    if (pcl == nullptr) return;
    pcl->Seek(0, CZTBuffer::SEEK_DEBUT);
    // Coding begins after the 12 header bytes, so they can be read before anything is decoded.
    pcl->DefineFirstCodedByte(12);
    s_WriteEntete(pcl, nFirst, nSecond);
}

// Returns 0 when accepted, 1 when the header is cut short or pcl is null, 2 when its length does
// not hold, -2 when the first number is below nMinFirst and -1 when the second exceeds nMaxSecond.
int CZTBufferMark::s_nReadEntete(CZTBuffer* pcl, uint32_t nMaxSecond, uint32_t nMinFirst, uint32_t* pnFirst,
                                 uint32_t* pnSecond) {
    if (pcl == nullptr) return 1;
    uint32_t tab[3];
    for (uint32_t& n : tab)
        if (pcl->dwGet(&n, 4) != 4) return 1;
    // Filled before the checks, so the caller also gets the numbers of a header that is refused.
    if (pnFirst) *pnFirst = tab[1];
    if (pnSecond) *pnSecond = tab[2];
    if (tab[0] <= 11) return 2;
    if (tab[1] < nMinFirst) return -2;
    if (tab[2] > nMaxSecond) return -1;
    if (tab[0] > 12) {
        const size_t nReste = pcl->nGetSize() - pcl->nGetPosition();
        // Something must remain after the extra bytes: a length of 20 skips 8, and with exactly 8
        // left the header is refused with the position at the end.
        if (tab[0] - 12 >= nReste) {
            pcl->SeekNoResize(0, CZTBuffer::SEEK_FIN);
            return 2;
        }
        pcl->SeekNoResize(tab[0] - 12, CZTBuffer::SEEK_COURANT);
    }
    return 0;
}

int CZTBufferMark::nReadEntetePrincipale(CZTBuffer* pcl, uint32_t nMaxSecond, uint32_t nMinFirst,
                                         uint32_t* pnFirst, uint32_t* pnSecond) {
    if (pcl == nullptr) return 1;
    pcl->SeekNoResize(0, CZTBuffer::SEEK_DEBUT);
    // Same boundary as in WriteEntetePrincipale; the two must agree.
    pcl->DefineFirstCodedByte(12);
    return s_nReadEntete(pcl, nMaxSecond, nMinFirst, pnFirst, pnSecond);
}

size_t CZTBufferMark::s_dwWriteBeginMark(CZTBuffer* pcl) {
    return pcl ? pcl->dwReserveNombreElement() : 0;
}

uint32_t CZTBufferMark::s_WriteEndMark(CZTBuffer* pcl, size_t nOffset) {
    if (pcl == nullptr) return 0;
    const size_t nPos = pcl->nGetPosition();
    // The length includes its own 4 bytes: offset 100 and position 130 give 30, so that
    // s_dwReadBeginMark finds the end as 100 + 30.
    const uint32_t nLongueur = static_cast<uint32_t>(nPos > nOffset ? nPos - nOffset : 0);
    pcl->SetNombreElement(nOffset, nLongueur);
    pcl->SeekNoResize(static_cast<int64_t>(nPos), CZTBuffer::SEEK_DEBUT);
    return nLongueur;
}

size_t CZTBufferMark::s_dwReadBeginMark(CZTBuffer* pcl, uint32_t* pnLength) {
    if (pcl == nullptr) return 0;
    const size_t nOffset = pcl->nGetPosition();
    uint32_t n = 0;
    if (pcl->dwGet(&n, 4) != 4) n = 0;
    if (pnLength) *pnLength = n;
    // The end of the block as an absolute offset, to be handed to s_ReadEndMark. When the length
    // cannot be read, it is the start of the mark.
    return nOffset + n;
}

size_t CZTBufferMark::s_dwReadBeginMarkFromDummy(CZTBuffer* pcl) {
    uint32_t n = 0;
    const size_t nFin = s_dwReadBeginMark(pcl, &n);
    // A zero length, left by a mark that was never completed, is reported as 0 instead of an end
    // offset.
    return n == 0 ? 0 : nFin;
}

void CZTBufferMark::s_ReadEndMark(CZTBuffer* pcl, size_t nEnd) {
    if (pcl == nullptr) return;
    // Goes to the end whatever was read of the block, so a reader may leave fields unread. An end
    // beyond the content stops at the last byte used.
    pcl->SeekNoResize(static_cast<int64_t>(nEnd), CZTBuffer::SEEK_DEBUT);
}
