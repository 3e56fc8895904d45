/*
 * Keeps elements as raw bytes in one heap block, tracked by a count in use and a capacity. Adding
 * operations compare the two and, when room is short, enlarge the block through the virtual
 * Agrandir, directly or with a chosen step through _bAgrandirDe. Enlarging may move the block, so
 * Ajoute, Insere and Etend note a value argument that lies inside it as an offset first and turn
 * it back into an address afterwards. Removals lower the count and leave the capacity alone,
 * except where the block is compacted or freed.
 */
#include "toolkit/tableau.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of n elements, refusing what does not fit in memory sizes. A zero-byte block is asked as
// one byte so that a successful allocation is never mistaken for a failure.
bool __bOctets(int64_t nElements, int nTailleElement, size_t& nOctets) {
    if (nElements < 0 || nTailleElement < 0) return false;
    const uint64_t nTotal = static_cast<uint64_t>(nElements) * static_cast<uint64_t>(nTailleElement);
    // Dividing the product back exposes a 64-bit wraparound; zero elements are excluded because
    // they would be the divisor.
    if (nElements != 0 && nTotal / static_cast<uint64_t>(nElements) != static_cast<uint64_t>(nTailleElement))
        return false;
    // Half the range keeps every byte offset in the block representable as a signed intptr_t,
    // which _nPositionInterne relies on.
    if (nTotal > SIZE_MAX / 2) return false;
    nOctets = std::max<size_t>(static_cast<size_t>(nTotal), 1);
    return true;
}

}  // namespace

bool CTableauDeBuffer::Agrandir() {
    // A step below 1 counts as 1, so a growth always gains room. With step 1 and small elements
    // the capacity goes 100, 101, then 121, 141.
    int64_t nPas = m_nPas < 1 ? 1 : m_nPas;
    // Small elements added one at a time would otherwise reallocate on every add.
    if (nPas == 1 && m_nNbElementMax > 100 && m_nTailleElement <= 256) nPas = 20;
    const int64_t nNouveauMax = static_cast<int64_t>(m_nNbElementMax) + nPas;
    // The sum is made in 64 bits because count and capacity are stored as int.
    if (nNouveauMax > INT_MAX) return false;
    size_t nOctets = 0;
    if (!__bOctets(nNouveauMax, m_nTailleElement, nOctets)) return false;
    // On failure the old block stays in place with its contents.
    void* pNouveau = m_pBuffer != nullptr ? std::realloc(m_pBuffer, nOctets) : std::malloc(nOctets);
    if (pNouveau == nullptr) return false;
    m_pBuffer = pNouveau;
    m_nNbElementMax = static_cast<int>(nNouveauMax);
    return true;
}

// Agrandir is virtual and takes no argument, so the amount is lent to it through m_nPas and the
// owner's step is put back whether or not it succeeded. An amount of 1 can still become 20 by the
// rule in Agrandir.
bool CTableauDeBuffer::_bAgrandirDe(int64_t nElements) {
    if (nElements > INT_MAX) return false;
    const int nPas = m_nPas;
    m_nPas = static_cast<int>(nElements);
    const bool bOk = Agrandir();
    m_nPas = nPas;
    return bOk;
}

// Must be called before the block moves. Addresses are compared as integers since ordering
// pointers to unrelated objects is unspecified. The upper bound is the capacity, not the count.
intptr_t CTableauDeBuffer::_nPositionInterne(const void* pValeur) const {
    if (m_pBuffer == nullptr || pValeur == nullptr) return -1;
    const uintptr_t nDebut = reinterpret_cast<uintptr_t>(m_pBuffer);
    const uintptr_t nValeur = reinterpret_cast<uintptr_t>(pValeur);
    if (nValeur < nDebut || nValeur >= nDebut + _nOctets(m_nNbElementMax)) return -1;
    return static_cast<intptr_t>(nValeur - nDebut);
}

const void* CTableauDeBuffer::_pApresDeplacement(const void* pValeur, intptr_t nPosition) const {
    return nPosition < 0 ? pValeur : static_cast<const unsigned char*>(m_pBuffer) + nPosition;
}

bool CTableauDeBuffer::Ajoute(const void* pValeur) {
    if (m_nNbElement >= m_nNbElementMax) {
        const intptr_t nPosition = _nPositionInterne(pValeur);
        // Agrandir can be overridden, so the room is checked again even when it answers true.
        if (!Agrandir() || m_nNbElement >= m_nNbElementMax) return false;
        pValeur = _pApresDeplacement(pValeur, nPosition);
    }
    std::memcpy(pGetElement(m_nNbElement), pValeur, _nOctets(1));
    ++m_nNbElement;
    return true;
}

// nIndice runs from 0 to the count; at the count nothing is shifted and this is an append.
bool CTableauDeBuffer::Insere(const void* pValeur, int nIndice) {
    // Needed even when no growth follows, because the shift of the tail can move the value too.
    intptr_t nPosition = _nPositionInterne(pValeur);
    if (m_nNbElement >= m_nNbElementMax) {
        if (!Agrandir() || m_nNbElement >= m_nNbElementMax) return false;
    }
    std::memmove(pGetElement(nIndice + 1), pGetElement(nIndice), _nOctets(m_nNbElement - nIndice));
    // A value taken from the moved tail moved with it.
    if (nPosition >= static_cast<intptr_t>(_nOctets(nIndice)) &&
        nPosition < static_cast<intptr_t>(_nOctets(m_nNbElement)))
        nPosition += static_cast<intptr_t>(_nOctets(1));
    // With A B C, inserting the array's own C at 1 first shifts the tail to A _ B C; the offset
    // has gone from place 2 to place 3, so C is what gets copied.
    std::memcpy(pGetElement(nIndice), _pApresDeplacement(pValeur, nPosition), _nOctets(1));
    ++m_nNbElement;
    return true;
}

void CTableauDeBuffer::SetAt(const void* pValeur, int nIndice) {
    // memmove, since the value may be the very slot being written.
    std::memmove(pGetElement(nIndice), pValeur, _nOctets(1));
}

// Writes at any index from 0 up: inside the array it overwrites, at the count it appends, and
// beyond it the gap is filled with copies of pRemplissage.
bool CTableauDeBuffer::Etend(int nIndice, const void* pValeur, const void* pRemplissage) {
    if (nIndice < m_nNbElement) {
        SetAt(pValeur, nIndice);
        return true;
    }
    if (nIndice == m_nNbElement) return Ajoute(pValeur);
    if (nIndice >= m_nNbElementMax) {
        const intptr_t nPosValeur = _nPositionInterne(pValeur);
        const intptr_t nPosRemplissage = _nPositionInterne(pRemplissage);
        const int64_t nPas = m_nPas < 1 ? 1 : m_nPas;
        // Reaches the index and leaves spare room: with capacity 10, step 10 and index 25 it grows
        // by 25 to 35, so places 26 to 34 stay free.
        if (!_bAgrandirDe(static_cast<int64_t>(nIndice) - m_nNbElementMax + nPas) ||
            nIndice >= m_nNbElementMax)
            return false;
        pValeur = _pApresDeplacement(pValeur, nPosValeur);
        pRemplissage = _pApresDeplacement(pRemplissage, nPosRemplissage);
    }
    for (int i = m_nNbElement; i < nIndice; ++i) std::memcpy(pGetElement(i), pRemplissage, _nOctets(1));
    std::memcpy(pGetElement(nIndice), pValeur, _nOctets(1));
    m_nNbElement = nIndice + 1;
    return true;
}

// The run must lie inside the array, because the count drops by the whole of nNombre without
// clamping.
void CTableauDeBuffer::Supprime(int nIndice, int nNombre) {
    if (nNombre <= 0) return;
    if (nIndice + nNombre < m_nNbElement)
        std::memmove(pGetElement(nIndice), pGetElement(nIndice + nNombre),
                     _nOctets(m_nNbElement - nIndice - nNombre));
    m_nNbElement -= nNombre;
}

void CTableauDeBuffer::SupprimeCompacte(int nIndice) {
    Supprime(nIndice, 1);
    // With a threshold of 30 and a capacity of 40, the removal that leaves 9 elements gives 31
    // free places and triggers the shrink. Its answer can be ignored: a failed shrink keeps the
    // larger block.
    if (m_nNbElementMax - m_nNbElement > m_nSeuilCompactage) Compacter();
}

void CTableauDeBuffer::SupprimeDernier(int nNombre) {
    if (nNombre <= 0) return;
    m_nNbElement = nNombre >= m_nNbElement ? 0 : m_nNbElement - nNombre;
}

// Element size, step and threshold survive, so the array can be filled again.
void CTableauDeBuffer::_Libere() {
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nNbElement = 0;
    m_nNbElementMax = 0;
}

void CTableauDeBuffer::SupprimeToutEtLibere() {
    if (m_pBuffer != nullptr) _Libere();
}

bool CTableauDeBuffer::Compacter() {
    if (m_nNbElement <= 0) {
        _Libere();
        return true;
    }
    if (m_nNbElement == m_nNbElementMax) return true;
    size_t nOctets = 0;
    if (!__bOctets(m_nNbElement, m_nTailleElement, nOctets)) return false;
    void* pNouveau = std::realloc(m_pBuffer, nOctets);
    if (pNouveau == nullptr) return false;
    m_pBuffer = pNouveau;
    m_nNbElementMax = m_nNbElement;
    return true;
}

// nNombre is a total capacity here, whereas AgranditMemoire counts places beyond the elements in
// use.
bool CTableauDeBuffer::AlloueMemoire(int nNombre) {
    if (m_nNbElementMax >= nNombre) return true;
    return _bAgrandirDe(static_cast<int64_t>(nNombre) - m_nNbElementMax);
}

bool CTableauDeBuffer::AgranditMemoire(int nNombre) {
    if (nNombre < 1) return true;
    const int64_t nBesoin = static_cast<int64_t>(m_nNbElement) + nNombre - m_nNbElementMax;
    if (nBesoin <= 0) return true;
    const int64_t nPas = m_nPas < 1 ? 1 : m_nPas;
    // Rounds the shortfall up to whole steps: 8 elements, capacity 10, 15 more wanted and step 10
    // give a shortfall of 13, hence 20 more places.
    return _bAgrandirDe(nPas * ((nBesoin - 1) / nPas + 1));
}

bool CTableauDeBuffer::Initialise(const void* pValeur, int nNombre) {
    if (nNombre <= 0) {
        _Libere();
        return true;
    }
    // The new block is filled before the old one goes, so a value taken from this array stays
    // readable.
    size_t nOctets = 0;
    // A refused size and a failed allocation both give null; the array then ends up empty and the
    // answer is false.
    void* pNouveau = __bOctets(nNombre, m_nTailleElement, nOctets) ? std::malloc(nOctets) : nullptr;
    if (pNouveau != nullptr) {
        for (int i = 0; i < nNombre; ++i)
            std::memcpy(static_cast<unsigned char*>(pNouveau) + _nOctets(i), pValeur, _nOctets(1));
    }
    std::free(m_pBuffer);
    m_pBuffer = pNouveau;
    m_nNbElement = pNouveau != nullptr ? nNombre : 0;
    m_nNbElementMax = m_nNbElement;
    return pNouveau != nullptr;
}

void CTableauDeBuffer::Swap(int i, int j) {
    // swap_ranges requires ranges that do not overlap.
    if (i == j) return;
    auto* pI = static_cast<unsigned char*>(pGetElement(i));
    std::swap_ranges(pI, pI + _nOctets(1), static_cast<unsigned char*>(pGetElement(j)));
}

// nVers is the element's final place: in A B C D, moving 0 to 2 gives B C A D, and moving 3 to 1
// gives A D B C.
void CTableauDeBuffer::Deplace(int nDe, int nVers) {
    if (nDe == nVers) return;
    auto* pBase = static_cast<unsigned char*>(m_pBuffer);
    const size_t nTaille = _nOctets(1);
    // Moving one element across the others is a rotation of the bytes between the two places.
    if (nVers < nDe)
        std::rotate(pBase + nTaille * nVers, pBase + nTaille * nDe, pBase + nTaille * (nDe + 1));
    else
        std::rotate(pBase + nTaille * nDe, pBase + nTaille * (nDe + 1), pBase + nTaille * (nVers + 1));
}

// Takes over the block without copying and leaves the other array empty. Element size is not
// transferred, so both must have the same one.
void CTableauDeBuffer::_RecupereDonnees(CTableauDeBuffer* pclAutre) {
    if (pclAutre == nullptr || pclAutre == this) return;
    std::free(m_pBuffer);
    m_pBuffer = pclAutre->m_pBuffer;
    m_nNbElement = pclAutre->m_nNbElement;
    m_nNbElementMax = pclAutre->m_nNbElementMax;
    pclAutre->m_pBuffer = nullptr;
    pclAutre->m_nNbElement = 0;
    pclAutre->m_nNbElementMax = 0;
}

bool CTableauDeBuffer::_Duplique(const CTableauDeBuffer& clAutre) {
    // Freeing first would destroy the source if it were this array.
    if (&clAutre == this) return true;
    _Libere();
    if (clAutre.m_nNbElement > m_nNbElementMax) {
        if (!_bAgrandirDe(clAutre.m_nNbElement - m_nNbElementMax) || clAutre.m_nNbElement > m_nNbElementMax)
            return false;
    }
    m_nNbElement = clAutre.m_nNbElement;
    if (m_nNbElement > 0) std::memcpy(m_pBuffer, clAutre.m_pBuffer, _nOctets(m_nNbElement));
    return true;
}

// The blocks change owner without moving, so element addresses stay valid.
void EchangeTableau(CTableauDeBuffer* pclA, CTableauDeBuffer* pclB) {
    std::swap(pclA->m_nTailleElement, pclB->m_nTailleElement);
    std::swap(pclA->m_nNbElement, pclB->m_nNbElement);
    std::swap(pclA->m_nNbElementMax, pclB->m_nNbElementMax);
    std::swap(pclA->m_nPas, pclB->m_nPas);
    std::swap(pclA->m_nSeuilCompactage, pclB->m_nSeuilCompactage);
    std::swap(pclA->m_pBuffer, pclB->m_pBuffer);
}

// Reorders into a new block: the first nPremierBloc elements, then the runs in the order given,
// then whatever lies past them, in place. For A B C D E with nPremierBloc 1 and runs {3,1} {1,2}
// the result is A D B C E. Runs must cover each place between the first block and that tail
// exactly once, or elements are lost or doubled.
bool CTableauDeBuffer::PermuteMultiple(int nPremierBloc, const _STBlocATrier* pBlocs, size_t nNbBlocs) {
    if (m_pBuffer == nullptr) return true;
    size_t nOctets = 0;
    // Sized by capacity, not count, so m_nNbElementMax stays true for the new block.
    if (!__bOctets(m_nNbElementMax, m_nTailleElement, nOctets)) return false;
    auto* pNouveau = static_cast<unsigned char*>(std::malloc(nOctets));
    if (pNouveau == nullptr) return false;
    const auto* pAncien = static_cast<const unsigned char*>(m_pBuffer);

    // Runs that follow each other in the old order are copied in one piece.
    int nCopies = 0;
    int nDebut = 0;
    int nLongueur = nPremierBloc;
    auto Copie = [&]() {
        if (nLongueur <= 0) return;
        std::memcpy(pNouveau + _nOctets(nCopies), pAncien + _nOctets(nDebut), _nOctets(nLongueur));
        nCopies += nLongueur;
    };
    for (size_t i = 0; i < nNbBlocs; ++i) {
        // A run starting where the pending one ends only lengthens it; otherwise the pending one
        // is copied out first.
        if (pBlocs[i].nStart == nDebut + nLongueur) {
            nLongueur += pBlocs[i].nCount;
            continue;
        }
        Copie();
        nDebut = pBlocs[i].nStart;
        nLongueur = pBlocs[i].nCount;
    }
    Copie();
    if (nCopies < m_nNbElement)
        std::memcpy(pNouveau + _nOctets(nCopies), pAncien + _nOctets(nCopies),
                    _nOctets(m_nNbElement - nCopies));

    std::free(m_pBuffer);
    m_pBuffer = pNouveau;
    return true;
}

void* CTableauDeBuffer::pRechercheLineaireCriterePointeur(intptr_t nContexte, PFCRITERE pfCritere) const {
    const int nIndice = nRechercheLineaireCriterePointeur(nContexte, pfCritere);
    // Null means no match, but also a match on a stored null pointer; the index form tells them
    // apart.
    if (nIndice < 0) return nullptr;
    void* p = nullptr;
    std::memcpy(&p, pGetElement(nIndice), sizeof(p));
    return p;
}

int CTableauDeBuffer::nRechercheLineaireCriterePointeur(intptr_t nContexte, PFCRITERE pfCritere) const {
    for (int i = 0; i < m_nNbElement; ++i) {
        void* p = nullptr;
        std::memcpy(&p, pGetElement(i), sizeof(p));
        // The criterion receives the stored pointer, not the address of its slot.
        if (pfCritere(nContexte, p) == 0) return i;
    }
    return -1;
}
