/*
 * Creates random identifiers of two sizes and converts them between bytes and hexadecimal text, in
 * char and wchar_t. Templates shared by both classes do the parsing and the string assignment, and
 * the public methods only choose the size and the form. Reading goes through a local buffer, so a
 * rejected text leaves the identifier as it was. The smaller identifier also has a dashed form, a
 * form in braces and a byte-swapped memory layout.
 */
#include "values/uuid.h"

#include <cstring>
#include <cwchar>

#include "utilities/system_random.h"
#include "values/hexa.h"

namespace {

// The formatted form: a separator follows these bytes.
bool __bSeparateurApres(int nOctet) {
    // Splits 16 bytes into groups of 4, 2, 2, 2 and 6, so the text has 32 digits and 4 separators,
    // 36 characters.
    return nOctet == 3 || nOctet == 5 || nOctet == 7 || nOctet == 9;
}

bool __bSeparateur(char c) {
    return c == '-';
}

bool __bSeparateur(wchar_t c) {
    // Wide text may also use the fullwidth hyphen-minus; the writer emits only '-'.
    return c == L'-' || c == L'\xFF0D';
}

size_t __nLongueur(const char* psz) {
    return strlen(psz);
}

size_t __nLongueur(const wchar_t* psz) {
    return wcslen(psz);
}

// The buffer needs room for 37 characters, the terminator included.
template <class T>
void __Formate(T* psz, const unsigned char* pby) {
    T* p = psz;
    for (int i = 0; i < CUUID128::TAILLE; ++i) {
        *p++ = static_cast<T>(pTabByteToChar256[pby[i]][0]);
        *p++ = static_cast<T>(pTabByteToChar256[pby[i]][1]);
        if (__bSeparateurApres(i)) *p++ = '-';
    }
    *p = 0;
}

// nOctets bytes from pt (nLongueur characters), with the separators of the formatted form when
// bSepare. The bytes are kept only when the whole text reads.
template <class T>
bool __bLitOctets(unsigned char* pbyOut, int nOctets, const T* pt, size_t nLongueur, bool bSepare) {
    // Sized for the larger identifier, so nOctets must not exceed CUUID256::TAILLE.
    unsigned char aby[CUUID256::TAILLE];
    size_t nPos = 0;
    for (int i = 0; i < nOctets; ++i) {
        // Both digits must lie within the length before either is read.
        if (nPos + 2 > nLongueur) return false;
        const int nHaut = CharHexaToInt(pt[nPos]);
        const int nBas = CharHexaToInt(pt[nPos + 1]);
        if (nHaut < 0 || nBas < 0) return false;
        // Digits 7 and 15, for example, give 7 * 16 + 15 = 127.
        aby[i] = static_cast<unsigned char>((nHaut << 4) | nBas);
        nPos += 2;
        if (bSepare && __bSeparateurApres(i)) {
            if (nPos >= nLongueur || !__bSeparateur(pt[nPos])) return false;
            ++nPos;
        }
    }
    // Characters left over after the last byte reject the text.
    if (nPos != nLongueur) return false;
    memcpy(pbyOut, aby, static_cast<size_t>(nOctets));
    return true;
}

template <class T>
int __nLitUUID128(unsigned char* pby, const T* pt, size_t nLongueur) {
    if (pt == nullptr) return UUID128_ERR_TEXTE;
    bool bOk = false;
    // The length alone selects the form; a text of any other length is an error without a
    // character being looked at.
    switch (nLongueur) {
        case CUUID128::LONGUEUR_RAW:
            bOk = __bLitOctets(pby, CUUID128::TAILLE, pt, nLongueur, false);
            break;
        case CUUID128::LONGUEUR_FORMAT:
            bOk = __bLitOctets(pby, CUUID128::TAILLE, pt, nLongueur, true);
            break;
        case CUUID128::LONGUEUR_FORMAT_CUR:
            // The braces are checked here and left out of the parse, so the inner text must have
            // the length of the dashed form.
            bOk = pt[0] == '{' && pt[nLongueur - 1] == '}' &&
                  __bLitOctets(pby, CUUID128::TAILLE, pt + 1, nLongueur - 2, true);
            break;
        default:
            break;
    }
    return bOk ? 0 : UUID128_ERR_TEXTE;
}

template <class T>
int __nLitUUID256(unsigned char* pby, const T* pt, size_t nLongueur) {
    if (pt == nullptr || nLongueur != CUUID256::LONGUEUR_RAW) return UUID256_ERR_TEXTE;
    return __bLitOctets(pby, CUUID256::TAILLE, pt, nLongueur, false) ? 0 : UUID256_ERR_TEXTE;
}

// A text form of N characters written by fnEcrit, assigned to a runtime string.
template <int N, class T, class FnEcrit>
int __nAffecte(CXYString<T>& cl, FnEcrit fnEcrit) {
    // One more than N for the terminator that fnEcrit writes; only the N characters before it are
    // passed on.
    T sz[N + 1];
    fnEcrit(sz);
    return cl.nAffecteConversion(sz, N);
}

template <class T>
size_t __nLongueur(const CXYString<T>& cl) {
    return static_cast<size_t>(cl.nGetLongueur());
}

}  // namespace

// --- CUUID128 ----------------------------------------------------------------------------------------

int CUUID128::s_Generate(unsigned char* pby) {
    const int nResultat = CZTSystemRandom::GenerateBuffer(pby, TAILLE);
    // Sets the version 4 mark in the high half of byte 6 and the variant in the top two bits of
    // byte 8: 0xFF becomes 0x4F and 0xBF respectively. This happens whatever the generator
    // returned, so only the result code tells of a failure.
    pby[6] = static_cast<unsigned char>((pby[6] & 0x0F) | 0x40);
    pby[8] = static_cast<unsigned char>((pby[8] & 0x3F) | 0x80);
    return nResultat;
}

void CUUID128::ToStringRaw(char* psz) const {
    __InternalToStringHexaRaw(psz, m_aby, TAILLE);
}

void CUUID128::ToStringRaw(wchar_t* psz) const {
    __InternalToStringHexaRaw(psz, m_aby, TAILLE);
}

void CUUID128::ToStringFormat(char* psz) const {
    __Formate(psz, m_aby);
}

void CUUID128::ToStringFormat(wchar_t* psz) const {
    __Formate(psz, m_aby);
}

int CUUID128::ToStringRaw(CXYString<char>& cl) const {
    return __nAffecte<LONGUEUR_RAW>(cl, [this](char* psz) { ToStringRaw(psz); });
}

int CUUID128::ToStringRaw(CXYString<wchar_t>& cl) const {
    return __nAffecte<LONGUEUR_RAW>(cl, [this](wchar_t* psz) { ToStringRaw(psz); });
}

int CUUID128::ToStringFormat(CXYString<char>& cl) const {
    return __nAffecte<LONGUEUR_FORMAT>(cl, [this](char* psz) { ToStringFormat(psz); });
}

int CUUID128::ToStringFormat(CXYString<wchar_t>& cl) const {
    return __nAffecte<LONGUEUR_FORMAT>(cl, [this](wchar_t* psz) { ToStringFormat(psz); });
}

int CUUID128::ToStringFormatCur(CXYString<wchar_t>& cl) const {
    return __nAffecte<LONGUEUR_FORMAT_CUR>(cl, [this](wchar_t* psz) {
        psz[0] = L'{';
        ToStringFormat(psz + 1);
        // This brace lands on the terminator that ToStringFormat has just written, hence the new
        // terminator after it.
        psz[LONGUEUR_FORMAT_CUR - 1] = L'}';
        psz[LONGUEUR_FORMAT_CUR] = 0;
    });
}

int CUUID128::nFromString(const char* psz) {
    // A null pointer skips the length scan and comes back as UUID128_ERR_TEXTE from the reader.
    return __nLitUUID128(m_aby, psz, psz ? __nLongueur(psz) : 0);
}

int CUUID128::nFromString(const wchar_t* psz) {
    return __nLitUUID128(m_aby, psz, psz ? __nLongueur(psz) : 0);
}

int CUUID128::nFromString(const CXYString<char>& cl) {
    return __nLitUUID128(m_aby, cl.pszGet(), __nLongueur(cl));
}

int CUUID128::nFromString(const CXYString<wchar_t>& cl) {
    return __nLitUUID128(m_aby, cl.pszGet(), __nLongueur(cl));
}

void CUUID128::ToMemoryMixedEndian(unsigned char* pby) const {
    // Reverses the first group of 4 bytes and the next two groups of 2, as a GUID lies in
    // little-endian memory: 00 11 22 33 44 55 66 77 becomes 33 22 11 00 55 44 77 66. The last 8
    // bytes keep their order.
    static constexpr int anOrdre[TAILLE] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // The local copy lets pby point at this object's own bytes, which a direct loop would
    // overwrite before reading them.
    unsigned char aby[TAILLE];
    for (int i = 0; i < TAILLE; ++i) aby[i] = m_aby[anOrdre[i]];
    memcpy(pby, aby, TAILLE);
}

void CUUID128::FromMemoryMixedEndian(const unsigned char* pby) {
    // The reordering is its own inverse.
    CUUID128 cl;
    memcpy(cl.m_aby, pby, TAILLE);
    cl.ToMemoryMixedEndian(m_aby);
}

// --- CUUID256 ----------------------------------------------------------------------------------------

int CUUID256::s_Generate(unsigned char* pby) {
    // The generator's bytes are kept as they come, with no version or variant bits set.
    return CZTSystemRandom::GenerateBuffer(pby, TAILLE);
}

void CUUID256::ToStringRaw(char* psz) const {
    __InternalToStringHexaRaw(psz, m_aby, TAILLE);
}

void CUUID256::ToStringRaw(wchar_t* psz) const {
    __InternalToStringHexaRaw(psz, m_aby, TAILLE);
}

int CUUID256::ToStringRaw(CXYString<char>& cl) const {
    return __nAffecte<LONGUEUR_RAW>(cl, [this](char* psz) { ToStringRaw(psz); });
}

int CUUID256::ToStringRaw(CXYString<wchar_t>& cl) const {
    return __nAffecte<LONGUEUR_RAW>(cl, [this](wchar_t* psz) { ToStringRaw(psz); });
}

int CUUID256::nFromString(const char* psz) {
    // Only the undivided form is read at this size: two digits per byte, without dashes or braces.
    return __nLitUUID256(m_aby, psz, psz ? __nLongueur(psz) : 0);
}

int CUUID256::nFromString(const wchar_t* psz) {
    return __nLitUUID256(m_aby, psz, psz ? __nLongueur(psz) : 0);
}

int CUUID256::nFromString(const CXYString<char>& cl) {
    return __nLitUUID256(m_aby, cl.pszGet(), __nLongueur(cl));
}

int CUUID256::nFromString(const CXYString<wchar_t>& cl) {
    return __nLitUUID256(m_aby, cl.pszGet(), __nLongueur(cl));
}
