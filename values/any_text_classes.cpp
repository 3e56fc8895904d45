// Value classes of texts: shared strings, C-allocated texts, single characters, date and time texts.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/execution_frame.h"
#include "toolkit/unicode.h"
#include "values/any_classes.h"
#include "values/value_area.h"

namespace {

// C-allocated copies of a text, of at most n characters of it.
char* __pszCopie(const char* psz) {
    return STR_pszCreateA(psz);
}
wchar_t* __pszCopie(const wchar_t* psz) {
    return STR_pszCreateW(psz);
}
// Stops at the terminator or at n characters, whichever comes first, so a text cut by n needs no
// terminator. n is capped for platforms where size_t is narrower than 64 bits.
char* __pszCopie(const char* psz, uint64_t n) {
    return STR_pszCreateA(strnlen(psz, n < SIZE_MAX ? static_cast<size_t>(n) : SIZE_MAX), psz);
}
wchar_t* __pszCopie(const wchar_t* psz, uint64_t n) {
    return STR_pszCreateW(wcsnlen(psz, n < SIZE_MAX ? static_cast<size_t>(n) : SIZE_MAX), psz);
}

// A class's own text, when it is asked for in its own width; the root's refusal otherwise.
template <class T, class U>
int __nTexteDirect(const void* pTexte, const U** ppsz) {
    // Decided at compile time: a char text asked for as wchar_t answers null and VG_ERR_TYPE; no
    // conversion is tried.
    if constexpr (std::is_same_v<T, U>) {
        if (ppsz) *ppsz = static_cast<const U*>(pTexte);
        return VG_OK;
    } else {
        if (ppsz) *ppsz = nullptr;
        return VG_ERR_TYPE;
    }
}

// Until a locale service is set, the code page is taken to be 1252.
int __nCodePageCourant() {
    IInfoLocale* piLocale = CInformationDLL::ms_piInfoLocale;
    return piLocale ? piLocale->nGetCurrentCodePage() : 1252;
}

// A length in bytes as a count of characters of T: -1 (all bits set) stays -1, up to the terminator.
template <class T>
int64_t __nCaracteres(unsigned long nOctets) {
    // The mark is tested before the division, which would turn it into an ordinary count. With a
    // 4-byte wchar_t, 10 bytes make 2 characters and the 2 odd bytes are dropped.
    if (nOctets == ULONG_MAX) return -1;
    return static_cast<int64_t>(nOctets / sizeof(T));
}

// 8-bit text of a code page into a shared wide string (nLongueur bytes; all bits set: up to the NUL).
void __ConvertitAnsi(unsigned char* pbyZone, int nCodePage, const void* p, unsigned long nLongueur) {
    // The all-bits-set mark is larger than the limit, so it must be let through first. A length
    // that is really too long leaves the value unchanged.
    if (nLongueur != ULONG_MAX && nLongueur > static_cast<unsigned long>(XYSTR_LONGUEUR_MAX)) return;
    const int nOctets = nLongueur == ULONG_MAX ? -1 : static_cast<int>(nLongueur);
    CTamponZone<CXYString<wchar_t>> cl(pbyZone);
    cl->__nConversion(static_cast<const char*>(p), nOctets, 0, nCodePage, 0);
}

}  // namespace

// --- Texts held through a pointer -------------------------------------------------------------------

template <class T>
const T* CAny_VGTexteParPointeur<T>::_ptCaracteres() const {
    return tLitZone<const T*>(_pbyZone());
}

template <class T>
int CAny_VGTexteParPointeur<T>::nGetSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = sizeof(T*);
    return VG_OK;
}

template <class T>
int CAny_VGTexteParPointeur<T>::nGetAdr(void** pp) const {
    if (pp) *pp = const_cast<unsigned char*>(_pbyZone());
    return VG_OK;
}

// The terminator counts here but not in nGetUtilDataSize, which the derived classes supply: "abc"
// in 4-byte characters is 16 bytes here, 12 there.
template <class T>
int CAny_VGTexteParPointeur<T>::nGetDataSize(unsigned long* pnTaille) const {
    unsigned long n = 0;
    nGetUtilDataSize(&n);
    if (pnTaille) *pnTaille = n + sizeof(T);
    return VG_OK;
}

template <class T>
int CAny_VGTexteParPointeur<T>::nGetDataAdr(void** pp) const {
    const T* pt = _ptCaracteres();
    // A null pointer is how an empty text can be held; readers get the address of a static empty
    // text instead, so they need no null test.
    if (pp) *pp = const_cast<T*>(pt ? pt : CXYString<T>::ChaineVide);
    return VG_OK;
}

// p needs the room nGetDataSize answers. The terminator is written apart from the text, since an
// empty value may have no characters to copy it from.
template <class T>
int CAny_VGTexteParPointeur<T>::nFillDataBuffer(void* p) const {
    unsigned long n = 0;
    nGetUtilDataSize(&n);
    if (n) memcpy(p, _ptCaracteres(), static_cast<size_t>(n));
    memset(static_cast<unsigned char*>(p) + n, 0, sizeof(T));
    return VG_OK;
}

template <class T>
int CAny_VGTexteParPointeur<T>::nGetPCASTR(const char** ppsz) const {
    void* p = nullptr;
    nGetDataAdr(&p);
    return __nTexteDirect<T, char>(p, ppsz);
}

template <class T>
int CAny_VGTexteParPointeur<T>::nGetPCWSTR(const wchar_t** ppsz) const {
    void* p = nullptr;
    nGetDataAdr(&p);
    return __nTexteDirect<T, wchar_t>(p, ppsz);
}

template <class T>
int CAny_VGTexteParPointeur<T>::nFillUtilDataBuffer(void* p) const {
    unsigned long n = 0;
    nGetUtilDataSize(&n);
    if (n) memcpy(p, _ptCaracteres(), static_cast<size_t>(n));
    return VG_OK;
}

template class CAny_VGTexteParPointeur<char>;
template class CAny_VGTexteParPointeur<wchar_t>;

// --- Shared strings ------------------------------------------------------------------------------------

template <class T>
T* CAny_VGDSTR<T>::ptGetTampon() const {
    // this-> is required: the base depends on T, so a bare _pbyZone would not be looked up in it.
    return tLitZone<T*>(this->_pbyZone());
}

template <class T>
CAny_VGDSTR<T>::~CAny_VGDSTR() {
    CBaseStrMem::s_ReleaseStrMem(reinterpret_cast<unsigned char*>(ptGetTampon()));
}

template <class T>
void CAny_VGDSTR<T>::Duplique(CAny* pclCible) const {
    pclCible->__SetType(std::is_same_v<T, wchar_t> ? VG_DSTRW : VG_DSTRA, 0);
    (*pclCible)->SetValue(this->_pbyZone());
    this->_RemplaceFlags(pclCible);
}

template <class T>
int CAny_VGDSTR<T>::nFillBuffer(void* p) const {
    PartageTampon<CXYString<T>>(this->_pbyZone(), p);
    return VG_OK;
}

// p is the address of an area that holds a buffer pointer, as Duplique passes it; a plain text
// goes through the form with a length.
template <class T>
void CAny_VGDSTR<T>::SetValue(const void* p) {
    PrendTampon<CXYString<T>>(this->_pbyZone(), p);
}

template <class T>
void CAny_VGDSTR<T>::SetValue(const void* p, unsigned long nLongueur) {
    const T* pt = static_cast<const T*>(p);
    int64_t n = __nCaracteres<T>(nLongueur);
    // A null p keeps -1, which the test n < 1 below turns into an empty text.
    if (pt && n == -1) n = static_cast<int64_t>(STR_nLength(pt));
    // Too long leaves the old text in place, while an empty source clears it.
    if (n > XYSTR_LONGUEUR_MAX) return;
    CTamponZone<CXYString<T>> cl(this->_pbyZone());
    if (pt == nullptr || n < 1 || pt[0] == 0) {
        cl->Vide();
        return;
    }
    cl->nAffecteConversion(pt, static_cast<int>(n));
}

template <class T>
int CAny_VGDSTR<T>::nGetSTRLEN(unsigned long* pnLongueur) const {
    unsigned long n = 0;
    nGetUtilDataSize(&n);
    if (pnLongueur) *pnLongueur = n / sizeof(T);
    return VG_OK;
}

// The header's length is in bytes, which is why nGetSTRLEN divides by sizeof(T); no scan is made.
template <class T>
int CAny_VGDSTR<T>::nGetUtilDataSize(unsigned long* pnTaille) const {
    const T* pt = ptGetTampon();
    if (pnTaille) *pnTaille = pt ? static_cast<unsigned long>(CBaseStrMem::s_pstHeader(pt)->nLength) : 0;
    return VG_OK;
}

template class CAny_VGDSTR<char>;
template class CAny_VGDSTR<wchar_t>;

// Read in the current code page, where CAny_VGPSTRW::SetValueFromANSI uses 1252 whatever the
// locale.
void CAny_VGDSTRW::SetValueFromANSI(const void* p) {
    SetValueFromANSI_CP(__nCodePageCourant(), p);
}

void CAny_VGDSTRW::SetValueFromANSI(const void* p, unsigned long nLongueur) {
    SetValueFromANSI_CP(__nCodePageCourant(), p, nLongueur);
}

void CAny_VGDSTRW::SetValueFromANSI_CP(int nCodePage, const void* p) {
    // The text without its terminator: the value's length is the text's.
    SetValueFromANSI_CP(nCodePage, p, p ? strlen(static_cast<const char*>(p)) : 0);
}

void CAny_VGDSTRW::SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur) {
    __ConvertitAnsi(_pbyZone(), nCodePage, p, nLongueur);
}

// Works on the value from outside its class, so the type is checked first; a value that is not a
// wide shared string is left untouched.
void CAny_VGDSTRW::s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites) {
    if (pcl == nullptr || !bVGChaineLarge(pcl->nGetType())) return;
    CTamponZone<CXYString<wchar_t>> cl(pcl->pbyGetZone());
    if (pUnites == nullptr || nUnites < 1) {
        cl->Vide();
        return;
    }
    // Never more characters than units: pairs join into one.
    if (cl->__nPrepareModification(nUnites, 0) != 0) return;
    // Where wchar_t is 4 bytes, 'a' and a surrogate pair are 3 units but 2 characters: room is
    // made for 3 and the length then set to 2.
    const int nCaracteres = UTF16ToWideChar(pUnites, nUnites, cl->ptGetBuffer(), nUnites);
    cl->SetUtilLength(nCaracteres > 0 ? nCaracteres : 0);
}

// --- C-allocated texts -----------------------------------------------------------------------------------

template <class T>
const T* CAny_VGPSTR<T>::ptGetTexte() const {
    return tLitZone<const T*>(this->_pbyZone());
}

template <class T>
void CAny_VGPSTR<T>::_SetTexte(T* psz) {
    // Writes the pointer without freeing the one it replaces: the caller must have freed it or
    // kept it aside.
    EcritZone(this->_pbyZone(), psz);
}

template <class T>
CAny_VGPSTR<T>::~CAny_VGPSTR() {
    // A text stored in the area must come from the C allocator, as it ends in free.
    free(const_cast<T*>(ptGetTexte()));
}

// An empty text is stored as null, with nothing allocated. The held text is not freed here;
// SetValue keeps it and frees it afterwards.
template <class T>
void CAny_VGPSTR<T>::__CreateStr(const T* psz) {
    _SetTexte(psz && psz[0] ? __pszCopie(psz) : nullptr);
}

template <class T>
void CAny_VGPSTR<T>::__CreateStr(const T* psz, uint64_t nCount) {
    _SetTexte(psz && psz[0] && nCount > 0 ? __pszCopie(psz, nCount) : nullptr);
}

template <class T>
void CAny_VGPSTR<T>::__DeleteStr() {
    free(const_cast<T*>(ptGetTexte()));
    // Without this the destructor would free the same text again.
    _SetTexte(nullptr);
}

template <class T>
void CAny_VGPSTR<T>::Duplique(CAny* pclCible) const {
    // The text itself is passed, so the target makes a copy of its own.
    pclCible->__SetType(this->nGetType(), 0);
    (*pclCible)->SetValue(ptGetTexte());
    this->_RemplaceFlags(pclCible);
}

template <class T>
int CAny_VGPSTR<T>::nFillBuffer(void* p) const {
    void* pTexte = nullptr;
    this->nGetDataAdr(&pTexte);
    // What p receives is a pointer to the held text, not the text; it goes stale as soon as the
    // value is set again or destroyed.
    EcritZone(p, pTexte);
    return VG_OK;
}

template <class T>
void CAny_VGPSTR<T>::SetValue(const void* p) {
    // The copy is made before the old text goes: the new text may be the old one.
    T* pszAncien = const_cast<T*>(ptGetTexte());
    _SetTexte(nullptr);
    __CreateStr(static_cast<const T*>(p));
    free(pszAncien);
}

template <class T>
void CAny_VGPSTR<T>::SetValue(const void* p, unsigned long nLongueur) {
    T* pszAncien = const_cast<T*>(ptGetTexte());
    _SetTexte(nullptr);
    // nLongueur is in bytes. All bits set needs no case of its own: the quotient is just a very
    // large bound, and the copy stops at the terminator.
    __CreateStr(static_cast<const T*>(p), nLongueur / sizeof(T));
    free(pszAncien);
}

template <class T>
int CAny_VGPSTR<T>::nGetSTRLEN(unsigned long* pnLongueur) const {
    const T* psz = ptGetTexte();
    if (pnLongueur) *pnLongueur = STR_nLength(psz);
    return VG_OK;
}

template <class T>
int CAny_VGPSTR<T>::nGetUtilDataSize(unsigned long* pnTaille) const {
    unsigned long n = 0;
    nGetSTRLEN(&n);
    if (pnTaille) *pnTaille = n * sizeof(T);
    return VG_OK;
}

template <class T>
void CAny_VGPSTR<T>::SetValueOption(const void* p, unsigned long nLongueur, unsigned nOptions) {
    if ((nOptions & 1) == 0) {
        SetValue(p, nLongueur);
        return;
    }
    // A writable buffer of the requested capacity, whatever the text.
    const unsigned long nCount = nLongueur / sizeof(T);
    // The test keeps (nCount + 1) * sizeof(T) within size_t. With a 4-byte wchar_t, 40 bytes ask
    // for 10 characters and 11 are allocated; the zeros of calloc end the text wherever the copy
    // stops.
    T* pszNouveau = nCount < SIZE_MAX / sizeof(T)
                        ? static_cast<T*>(calloc(static_cast<size_t>(nCount) + 1, sizeof(T)))
                        : nullptr;
    if (pszNouveau && p) {
        const auto* pt = static_cast<const T*>(p);
        for (unsigned long i = 0; i < nCount && pt[i]; ++i) pszNouveau[i] = pt[i];
    }
    // Freed after the copy, because p may point into the held text. When the allocation failed the
    // value ends up empty.
    free(const_cast<T*>(ptGetTexte()));
    _SetTexte(pszNouveau);
}

template class CAny_VGPSTR<char>;
template class CAny_VGPSTR<wchar_t>;

void CAny_VGPSTRW::SetValueFromANSI(const void* p) {
    SetValueFromANSI_CP(1252, p);
}

void CAny_VGPSTRW::SetValueFromANSI(const void* p, unsigned long nLongueur) {
    SetValueFromANSI_CP(1252, p, nLongueur);
}

void CAny_VGPSTRW::SetValueFromANSI_CP(int nCodePage, const void* p) {
    SetValueFromANSI_CP(nCodePage, p, p ? strlen(static_cast<const char*>(p)) : 0);
}

// The held text goes first, so a refused source leaves an empty value and p must not point into
// that text.
void CAny_VGPSTRW::SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long nLongueur) {
    __DeleteStr();
    if (p == nullptr || nLongueur == 0 || nLongueur > static_cast<unsigned long>(INT32_MAX)) return;
    wchar_t* psz = nullptr;
    int nCount = 0;
    // On success psz passes to the value, whose destructor frees it.
    if (__STR_CharToWChar(static_cast<const char*>(p), static_cast<int>(nLongueur),
                          static_cast<UINT>(nCodePage), &psz, &nCount, 0))
        _SetTexte(psz);
}

// Null or empty input leaves the text as it was, where the shared string's version clears it.
void CAny_VGPSTRW::s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites) {
    if (pcl == nullptr || pcl->nGetType() != VG_PSTRW || pUnites == nullptr || nUnites < 1) return;
    // Never more characters than units: pairs join into one.
    auto* psz = static_cast<wchar_t*>(calloc(static_cast<size_t>(nUnites) + 1, sizeof(wchar_t)));
    // The old text is still held at this point and survives a failed allocation.
    if (psz == nullptr) return;
    UTF16ToWideChar(pUnites, nUnites, psz, nUnites);
    unsigned char* pbyZone = pcl->pbyGetZone();
    free(tLitZone<wchar_t*>(pbyZone));
    EcritZone(pbyZone, psz);
}

// --- Single characters -------------------------------------------------------------------------------------

template <class T>
void CAny_VGCar<T>::SetValue(const void* p) {
    if (p == nullptr) return;
    // The character is stored with a zero after it, so the area itself can be handed out as a text
    // by nGetPCASTR and nGetPCWSTR.
    const T at[2] = {tLitZone<T>(p), 0};
    memcpy(this->_pbyZone(), at, sizeof at);
}

template <class T>
int CAny_VGCar<T>::nGetPCASTR(const char** ppsz) const {
    return __nTexteDirect<T, char>(this->_pbyZone(), ppsz);
}

template <class T>
int CAny_VGCar<T>::nGetPCWSTR(const wchar_t** ppsz) const {
    return __nTexteDirect<T, wchar_t>(this->_pbyZone(), ppsz);
}

template <class T>
int CAny_VGCar<T>::nGetSTRLEN(unsigned long* pnLongueur) const {
    if (pnLongueur) *pnLongueur = 1;
    return VG_OK;
}

template class CAny_VGCar<char>;
template class CAny_VGCar<wchar_t>;

void CAny_VGCARA::SetValueFromUNICODE(const void* p) {
    if (p == nullptr) return;
    const char c = STR_ToCP1252(tLitZone<wchar_t>(p), '?', nullptr);
    SetValue(&c);
}

// One character is read whatever the length.
void CAny_VGCARA::SetValueFromUNICODE(const void* p, unsigned long) {
    SetValueFromUNICODE(p);
}

void CAny_VGCARA::SetValueFromUNICODE_CP(int nCodePage, const void* p) {
    if (p == nullptr) return;
    // With code page 65001, U+00E9 needs two bytes: it does not fit the one-byte buffer and the
    // value keeps its character.
    const wchar_t c = tLitZone<wchar_t>(p);
    char cOctet = 0;
    // At most one byte: a character that needs more is not written.
    if (WideCharToMultiByte(static_cast<UINT>(nCodePage), 0, &c, 1, &cOctet, 1, nullptr, nullptr) == 1)
        SetValue(&cOctet);
}

void CAny_VGCARA::SetValueFromUNICODE_CP(int nCodePage, const void* p, unsigned long) {
    SetValueFromUNICODE_CP(nCodePage, p);
}

void CAny_VGCARW::SetValueFromANSI(const void* p) {
    if (p == nullptr) return;
    const wchar_t c = STR_FromCP1252(tLitZone<char>(p));
    SetValue(&c);
}

void CAny_VGCARW::SetValueFromANSI(const void* p, unsigned long) {
    SetValueFromANSI(p);
}

void CAny_VGCARW::SetValueFromANSI_CP(int nCodePage, const void* p) {
    if (p == nullptr) return;
    wchar_t c = 0;
    // One byte is given, so a character that takes several in the code page is not read whole.
    if (MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, static_cast<const char*>(p), 1, &c, 1) == 1)
        SetValue(&c);
}

void CAny_VGCARW::SetValueFromANSI_CP(int nCodePage, const void* p, unsigned long) {
    SetValueFromANSI_CP(nCodePage, p);
}

void CAny_VGCARW::s_SetFromUTF16(CAny* pcl, const uint16_t* pUnites, int nUnites) {
    if (pcl == nullptr || pcl->nGetType() != VG_CARW || pUnites == nullptr || nUnites < 1) return;
    wchar_t c = 0;
    UTF16ToWideChar(pUnites, nUnites, &c, 1);
    (*pcl)->SetValue(&c);
}

// --- Date and time texts
// --------------------------------------------------------------------------------------

template <class T, size_t N>
size_t CAny_VGTexteFixe<T, N>::_nLongueur() const {
    const T* pt = reinterpret_cast<const T*>(_pbyZone());
    size_t n = 0;
    while (n < N && tLitZone<T>(pt + n) != 0) ++n;
    return n;
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::_SetCaracteres(const T* pt, size_t n) {
    // One more than N and zero-filled: the whole area is rewritten, and nothing of a longer
    // earlier text remains. For N of 8, four characters are followed by five zeros.
    T at[N + 1] = {};
    for (size_t i = 0; pt && i < n && i < N && pt[i]; ++i) at[i] = pt[i];
    memcpy(_pbyZone(), at, sizeof at);
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::Duplique(CAny* pclCible) const {
    pclCible->__SetType(nGetType(), 0);
    (*pclCible)->SetValue(_pbyZone());
    _RemplaceFlags(pclCible);
}

// The characters without their terminator, where nGetDataSize adds it: 8 and 9 bytes for N of 8 in
// char.
template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = N * sizeof(T);
    return VG_OK;
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetAdr(void** pp) const {
    if (pp) *pp = const_cast<unsigned char*>(_pbyZone());
    return VG_OK;
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nFillBuffer(void* p) const {
    memcpy(p, _pbyZone(), N * sizeof(T));
    return VG_OK;
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetDataSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = (N + 1) * sizeof(T);
    return VG_OK;
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetDataAdr(void** pp) const {
    return nGetAdr(pp);
}

// Writes the characters held and one terminator, n + 1 in all, so at most what nGetDataSize
// answers.
template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nFillDataBuffer(void* p) const {
    const size_t n = _nLongueur();
    memcpy(p, _pbyZone(), n * sizeof(T));
    memset(static_cast<unsigned char*>(p) + n * sizeof(T), 0, sizeof(T));
    return VG_OK;
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::SetValue(const void* p) {
    if (p) _SetCaracteres(static_cast<const T*>(p), N);
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetPCASTR(const char** ppsz) const {
    return __nTexteDirect<T, char>(_pbyZone(), ppsz);
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetPCWSTR(const wchar_t** ppsz) const {
    return __nTexteDirect<T, wchar_t>(_pbyZone(), ppsz);
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetSTRLEN(unsigned long* pnLongueur) const {
    if (pnLongueur) *pnLongueur = _nLongueur();
    return VG_OK;
}

// With a 4-byte wchar_t, a time of 6 digits answers 24 bytes and a date 32, even one holding fewer
// characters.
template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nGetUtilDataSize(unsigned long* pnTaille) const {
    // A date always counts its 8 characters; a time, the digits it holds.
    if (pnTaille) *pnTaille = (N == 8 ? N : _nLongueur()) * sizeof(T);
    return VG_OK;
}

template <class T, size_t N>
int CAny_VGTexteFixe<T, N>::nFillUtilDataBuffer(void* p) const {
    return nFillDataBuffer(p);
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::SetValueFromANSI(const void* p) {
    SetValueFromANSI(p, p ? strlen(static_cast<const char*>(p)) : 0);
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::SetValueFromANSI(const void* p, unsigned long nLongueur) {
    // The wide class converts here; the char one leaves the call to the root class.
    // SetValueFromUNICODE has the roles reversed.
    if constexpr (std::is_same_v<T, wchar_t>) {
        if (p == nullptr) return;
        wchar_t at[N + 1] = {};
        const auto* psz = static_cast<const char*>(p);
        // One byte gives one character in 1252, so the same index is bounded by the source's bytes
        // and by N.
        for (size_t i = 0; i < N && i < nLongueur && psz[i]; ++i) at[i] = STR_FromCP1252(psz[i]);
        _SetCaracteres(at, N);
    } else {
        CAny_Intern::SetValueFromANSI(p, nLongueur);
    }
}

template <class T, size_t N>
void CAny_VGTexteFixe<T, N>::SetValueFromUNICODE(const void* p) {
    if constexpr (std::is_same_v<T, char>) {
        if (p == nullptr) return;
        char at[N + 1] = {};
        const auto* psz = static_cast<const wchar_t*>(p);
        for (size_t i = 0; i < N && psz[i]; ++i) at[i] = STR_ToCP1252(psz[i], '?', nullptr);
        _SetCaracteres(at, N);
    } else {
        CAny_Intern::SetValueFromUNICODE(p);
    }
}

// nGetUtilDataSize tells a date from a time by N being 8, so a new fixed text of 8 characters
// would be counted as a date.
template class CAny_VGTexteFixe<char, 8>;
template class CAny_VGTexteFixe<char, 9>;
template class CAny_VGTexteFixe<wchar_t, 8>;
template class CAny_VGTexteFixe<wchar_t, 9>;
