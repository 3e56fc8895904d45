/*
 * Keeps an array of pointers to heap-allocated CTString objects that belong to the array. An
 * addition first builds the new string, then hands its pointer to the base array, and deletes the
 * string if the base cannot take it. Removal works the other way round: the string is deleted,
 * then its slot is dropped. Sorting moves the pointers and leaves the strings where they are.
 * Searching, comparing and joining read a null slot as an empty text.
 */
#include "toolkit/string_array.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

// pElement is the address of a slot, not of a string, because qsort hands its comparison the
// addresses of the elements. bFusion passes ptGetBuffer() + i for the same reason.
const wchar_t* __pszTexte(const void* pElement) {
    const CTString* pcl = *static_cast<CTString* const*>(pElement);
    return pcl ? pcl->pszGet() : L"";
}

}  // namespace

CTStringArray::~CTStringArray() {
    SupprimeTout();
}

// Owns pcl from the call on: it ends up in the array or is deleted here, so after false the caller
// must not touch it. Null, from a failed nothrow new, also gives false.
bool CTStringArray::_bAjouteNouveau(CTString* pcl) {
    if (pcl == nullptr) return false;
    if (!CTableauDeBuffer::Ajoute(&pcl)) {
        delete pcl;
        return false;
    }
    return true;
}

bool CTStringArray::Ajoute(const CTString* pcl) {
    return Ajoute(pcl ? pcl->pszGet() : nullptr);
}

bool CTStringArray::Ajoute(const wchar_t* psz) {
    return _bAjouteNouveau(new (std::nothrow) CTString(psz));
}

bool CTStringArray::Ajoute(const CTTableau<CTString*>& clAutre) {
    // The other may be this very array: its count is taken before it grows.
    const int n = clAutre.nGetNbElement();
    // The buffer is asked for again at each turn, since growth may move it when the array is
    // appended to itself: three elements become six. Copies added before a failure stay.
    for (int i = 0; i < n; ++i) {
        const CTString* pcl = clAutre.ptGetBuffer()[i];
        if (!Ajoute(pcl ? pcl->pszGet() : nullptr)) return false;
    }
    return true;
}

bool CTStringArray::Insere(const CTString* pcl, int i) {
    return Insere(pcl ? pcl->pszGet() : nullptr, i);
}

bool CTStringArray::Insere(const wchar_t* psz, int i) {
    CTString* pcl = new (std::nothrow) CTString(psz);
    if (pcl == nullptr) return false;
    if (!CTableauDeBuffer::Insere(&pcl, i)) {
        delete pcl;
        return false;
    }
    return true;
}

bool CTStringArray::SetAt(const CTString* pcl, int i) {
    return SetAt(pcl ? pcl->pszGet() : nullptr, i);
}

// i must be the index of an existing element. If the allocation fails, the old element stays in
// place.
bool CTStringArray::SetAt(const wchar_t* psz, int i) {
    CTString* pcl = new (std::nothrow) CTString(psz);  // the text may be the element's own
    if (pcl == nullptr) return false;
    delete ptGetBuffer()[i];
    ptGetBuffer()[i] = pcl;
    return true;
}

void CTStringArray::Supprime(int i) {
    // The string goes first: once the base has closed the gap, slot i holds the next element's
    // pointer.
    delete ptGetBuffer()[i];
    CTableauDeBuffer::Supprime(i, 1);
}

void CTStringArray::SupprimeTout() {
    for (int i = 0; i < m_nNbElement; ++i) delete ptGetBuffer()[i];
    // Only the count is reset; the block of slots stays for later additions.
    m_nNbElement = 0;
}

CTString* CTStringArray::operator[](int i) const {
    return ptGetBuffer()[i];
}

// A null text is searched for as an empty one, which also matches a null slot, with or without
// case. A start beyond the last element gives -1.
int CTStringArray::nRecherche(const wchar_t* psz, int bSensibleCasse, int nDebut) const {
    if (psz == nullptr) psz = L"";
    if (nDebut < 0) nDebut = 0;
    for (int i = nDebut; i < m_nNbElement; ++i) {
        const CTString* pcl = ptGetBuffer()[i];
        const bool bEgal = bSensibleCasse ? wcscmp(pcl ? pcl->pszGet() : L"", psz) == 0
                                          : (pcl ? pcl->bEstEgalI(psz) : psz[0] == 0);
        if (bEgal) return i;
    }
    return -1;
}

int CTStringArray::__nCompare(const void* pA, const void* pB) {
    return wcscmp(__pszTexte(pA), __pszTexte(pB));
}

int CTStringArray::__nCompareInverse(const void* pA, const void* pB) {
    // Swapping the operands turns the order round.
    return wcscmp(__pszTexte(pB), __pszTexte(pA));
}

int CTStringArray::__nCompareI(const void* pA, const void* pB) {
    return wcscasecmp(__pszTexte(pA), __pszTexte(pB));
}

void CTStringArray::TrieCroisssant() {
    if (m_nNbElement > 1) qsort(m_pBuffer, static_cast<size_t>(m_nNbElement), sizeof(CTString*), __nCompare);
}

void CTStringArray::TrieCroisssantI() {
    // qsort is not stable: "a" and "A" compare equal here and may come out in either order.
    if (m_nNbElement > 1) qsort(m_pBuffer, static_cast<size_t>(m_nNbElement), sizeof(CTString*), __nCompareI);
}

void CTStringArray::TrieDecroisssant() {
    if (m_nNbElement > 1)
        qsort(m_pBuffer, static_cast<size_t>(m_nNbElement), sizeof(CTString*), __nCompareInverse);
}

bool CTStringArray::bFusion(CTString* pclOut, const wchar_t* pszSep) const {
    // An empty array leaves pclOut as it was instead of emptying it; the early return also keeps
    // the separator count below from becoming negative.
    if (m_nNbElement == 0 || pclOut == nullptr) return true;
    const size_t nSep = pszSep ? wcslen(pszSep) : 0;
    size_t nTotal = nSep * static_cast<size_t>(m_nNbElement - 1);
    for (int i = 0; i < m_nNbElement; ++i) nTotal += wcslen(__pszTexte(ptGetBuffer() + i));
    // The result is built apart: the output may be one of the elements.
    CTString clResultat;
    // For "a" and "bc" joined by ", " the total is 2 * 1 + 3 = 5, and the closing zero is written
    // at index 5, beyond the size asked for here.
    wchar_t* psz = clResultat._SetBufferSize(static_cast<unsigned long>(nTotal));
    if (psz == nullptr) return false;
    for (int i = 0; i < m_nNbElement; ++i) {
        const wchar_t* pszElement = __pszTexte(ptGetBuffer() + i);
        const size_t n = wcslen(pszElement);
        wmemcpy(psz, pszElement, n);
        psz += n;
        if (i + 1 < m_nNbElement && nSep) {
            wmemcpy(psz, pszSep, nSep);
            psz += nSep;
        }
    }
    *psz = 0;
    pclOut->Transfert(clResultat);
    return true;
}

bool CTStringArray::Decoupe(const CTString& clTexte, const wchar_t* pszSep) {
    const CTString clSource(clTexte);  // the text may be one of our elements
    SupprimeTout();
    CTString clChamp;
    // Fields are asked for by rank until there is none left. AjouteRecupere empties clChamp, which
    // is then filled again for the next field.
    for (long i = 0; clSource.bExtraitChaine(i, pszSep, &clChamp); ++i)
        if (!AjouteRecupere(&clChamp)) return false;
    return true;
}

bool CTStringArray::Decoupe(const wchar_t* pszTexte, const wchar_t* pszSep) {
    return Decoupe(CTString(pszTexte), pszSep);
}

bool CTStringArray::Initialise(const wchar_t* psz, int n) {
    const CTString clSource(psz);
    for (int i = 0; i < n; ++i)
        if (!Ajoute(clSource.pszGet())) return false;
    return true;
}

// pValeur is the address of a slot, as in the comparisons. A count of zero or less just empties
// the array.
bool CTStringArray::Initialise(const void* pValeur, int nNombre) {
    // Copied before the old elements go: the value may be one of them.
    const CTString clTexte(pValeur ? __pszTexte(pValeur) : nullptr);
    SupprimeTout();
    return nNombre <= 0 || Initialise(clTexte.pszGet(), nNombre);
}

bool CTStringArray::Initialise(CTString* const& pclValeur, int nNombre) {
    return Initialise(static_cast<const void*>(&pclValeur), nNombre);
}

bool CTStringArray::vAjoute(const wchar_t* psz, long n) {
    return _bAjouteNouveau(new (std::nothrow) CTString(psz, n));
}

// A count above the number of elements removes them all; zero or a negative one removes nothing.
void CTStringArray::SupprimeDernier(int n) {
    if (n > m_nNbElement) n = m_nNbElement;
    for (int i = m_nNbElement - n; i < m_nNbElement; ++i) delete ptGetBuffer()[i];
    if (n > 0) CTableauDeBuffer::SupprimeDernier(n);
}

bool CTStringArray::AjouteRecupere(CTString* pcl) {
    CTString* pclNouveau = new (std::nothrow) CTString;
    if (pclNouveau == nullptr) return false;
    if (pcl) pclNouveau->Transfert(*pcl);
    return _bAjouteNouveau(pclNouveau);
}

bool CTStringArray::AjoutePrintf(const wchar_t* pszFormat, ...) {
    CTString* pcl = new (std::nothrow) CTString;
    // The string joins the array before it is formatted. On failure it has already been deleted,
    // hence the return before pcl is used; on success pcl still points to the element, which is
    // filled in place.
    if (!_bAjouteNouveau(pcl)) return false;
    va_list args;
    va_start(args, pszFormat);
    pcl->FormatV(pszFormat, args);
    va_end(args);
    return true;
}

bool CTStringArray::AjouteFormatMessageWin(const wchar_t* pszFormat, ...) {
    CTString* pcl = new (std::nothrow) CTString;
    if (!_bAjouteNouveau(pcl)) return false;
    va_list args;
    va_start(args, pszFormat);
    pcl->FormatMessageV(pszFormat, args);
    va_end(args);
    return true;
}

// "b;A;c" with ";" gives "A;b;c": split, sorted, then joined with the same separator.
bool CTStringArray::g_bTrieCroissantI(CTString* pclOut, const wchar_t* pszListe, const wchar_t* pszSep) {
    CTStringArray cl;
    cl.Decoupe(pszListe, pszSep);
    cl.TrieCroisssantI();
    return cl.bFusion(pclOut, pszSep);
}
