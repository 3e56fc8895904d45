/*
 * Hands out fixed-size slots from malloc blocks and keeps each chunk in one of two doubly linked
 * lists: chunks with a free slot, and full ones. Allocation uses the head of the first list,
 * creating a chunk when it is empty, and moves the chunk across once its last slot is taken.
 * Freeing finds the owning chunk through the word in front of the object, then moves a formerly
 * full chunk back or releases an empty one. The chunk's free count drives these moves, so it is
 * updated before the lists are.
 */
#include "toolkit/object_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Adding 7 and clearing the low three bits rounds up to a multiple of 8: 13 becomes 16, and 16
// stays 16.
constexpr size_t __nArrondi8(size_t n) {
    return (n + 7) & ~static_cast<size_t>(7);
}

// The chunk header, rounded so that the first slot is 8-byte aligned.
constexpr size_t CHUNK_HEADER = __nArrondi8(sizeof(CTObjAlloc::CChunk));

// The pointer-sized word at the start of a slot (the slot header is 8 bytes on every platform).
void* __pLitMot(const unsigned char* puSlot) {
    void* p = nullptr;
    std::memcpy(&p, puSlot, sizeof(p));
    return p;
}

void __EcritMot(unsigned char* puSlot, const void* p) {
    std::memcpy(puSlot, &p, sizeof(p));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Chunk
// ---------------------------------------------------------------------------------------------------

CTObjAlloc::CChunk::CChunk(CTObjAlloc& clPool)
    : m_nLibres(0), m_puLibres(nullptr), m_pclSuivant(nullptr), m_pclPrecedent(nullptr), m_clPool(clPool) {}

unsigned char* CTObjAlloc::CChunk::_puSlot(int nIndice) {
    return reinterpret_cast<unsigned char*>(this) + CHUNK_HEADER +
           static_cast<size_t>(nIndice) * m_clPool._nTailleSlot();
}

CTObjAlloc::CChunk* CTObjAlloc::CChunk::pclCreateChunk(CTObjAlloc& clPool) {
    const size_t nSlot = clPool._nTailleSlot();
    const size_t nSlots = static_cast<size_t>(clPool.m_nSlotsParChunk);
    // A slot size of 0 signals an overflow in _nTailleSlot. Dividing the available room checks the
    // total without a multiplication that could overflow.
    if (nSlot == 0 || nSlots > (SIZE_MAX - CHUNK_HEADER) / nSlot) return nullptr;
    void* pBloc = std::malloc(CHUNK_HEADER + nSlots * nSlot);
    if (pBloc == nullptr) return nullptr;
    auto* pclChunk = new (pBloc) CChunk(clPool);
    pclChunk->bInit();
    return pclChunk;
}

void CTObjAlloc::CChunk::DestroyChunk(CChunk* pclChunk) {
    if (pclChunk == nullptr) return;
    // Placement new built the chunk at the start of its malloc block, so it is destroyed
    // explicitly and the same address is freed.
    pclChunk->~CChunk();
    std::free(pclChunk);
}

bool CTObjAlloc::CChunk::bInit() {
    const int nSlots = m_clPool.m_nSlotsParChunk;
    // The last slot points back to slot 0. With 4 slots and slot 0 designated, a fresh chunk hands
    // out slots 1, 2, 3 and then 0.
    for (int i = 0; i < nSlots; ++i) __EcritMot(_puSlot(i), _puSlot(i + 1 < nSlots ? i + 1 : 0));
    m_puLibres = _puSlot(0);
    m_nLibres = nSlots;
    return true;
}

unsigned char* CTObjAlloc::CChunk::__puAlloc() {
    auto* puPris = static_cast<unsigned char*>(__pLitMot(m_puLibres));
    // A single free slot points to itself, so the slot just picked is the designated one and the
    // list becomes empty.
    if (m_nLibres == 1)
        m_puLibres = nullptr;
    else
        __EcritMot(m_puLibres, __pLitMot(puPris));
    --m_nLibres;
    // Replaces the free-list link with the owner, which pclFree reads back; the object must leave
    // this word intact.
    __EcritMot(puPris, this);
    return puPris;
}

void* CTObjAlloc::CChunk::pAllocate() {
    return __puAlloc() + SLOT_HEADER;
}

CTObjAlloc::CChunk* CTObjAlloc::CChunk::pclFree(void* pObjet) {
    unsigned char* puSlot = static_cast<unsigned char*>(pObjet) - SLOT_HEADER;
    auto* pclChunk = static_cast<CChunk*>(__pLitMot(puSlot));
    if (pclChunk->m_puLibres != nullptr) {
        // Right after the designated slot: the next one handed out from this chunk.
        __EcritMot(puSlot, __pLitMot(pclChunk->m_puLibres));
        __EcritMot(pclChunk->m_puLibres, puSlot);
    } else {
        // A full chunk has no free list, so the slot starts a new circle of one.
        __EcritMot(puSlot, puSlot);
        pclChunk->m_puLibres = puSlot;
    }
    ++pclChunk->m_nLibres;
    return pclChunk;
}

// pclTete must be the head of its list: a chunk in front of it would not be relinked.
CTObjAlloc::CChunk* CTObjAlloc::CChunk::pclInsertBefore(CChunk* pclTete) {
    m_pclPrecedent = nullptr;
    m_pclSuivant = pclTete;
    if (pclTete != nullptr) pclTete->m_pclPrecedent = this;
    return this;
}

// The list head is not updated here; a caller removing the head must store the answer as the new
// head.
CTObjAlloc::CChunk* CTObjAlloc::CChunk::pclRemove() {
    CChunk* pclSuivant = m_pclSuivant;
    if (m_pclPrecedent != nullptr) m_pclPrecedent->m_pclSuivant = m_pclSuivant;
    if (m_pclSuivant != nullptr) m_pclSuivant->m_pclPrecedent = m_pclPrecedent;
    m_pclPrecedent = nullptr;
    m_pclSuivant = nullptr;
    return pclSuivant;
}

// ---------------------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------------------

CTObjAlloc::CTObjAlloc(int nSlotsParChunk, size_t nTailleObjet)
    // With fewer than two slots a chunk would be full and empty at once.
    : m_nSlotsParChunk(nSlotsParChunk < 2 ? 2 : nSlotsParChunk),
      m_pclPleins(nullptr),
      m_pclLibres(nullptr),
      m_nNbChunks(0),
      m_nNbVivants(0),
      m_nTailleObjet(nTailleObjet) {}

CTObjAlloc::~CTObjAlloc() {
    for (CChunk** ppclListe : {&m_pclLibres, &m_pclPleins}) {
        while (*ppclListe != nullptr) {
            CChunk* pclChunk = *ppclListe;
            *ppclListe = pclChunk->pclRemove();
            CChunk::DestroyChunk(pclChunk);
        }
    }
    m_nNbChunks = 0;
}

size_t CTObjAlloc::_nTailleSlot() const {
    // Keeps room for the header and the rounding. A 20-byte object takes 8 + 24 = 32 bytes.
    if (m_nTailleObjet > SIZE_MAX - SLOT_HEADER - 8) return 0;
    return SLOT_HEADER + __nArrondi8(m_nTailleObjet);
}

void* CTObjAlloc::pAllocate() {
    if (m_pclLibres == nullptr) {
        CChunk* pclChunk = CChunk::pclCreateChunk(*this);
        if (pclChunk == nullptr) return nullptr;
        m_pclLibres = pclChunk->pclInsertBefore(nullptr);
        ++m_nNbChunks;
    }
    CChunk* pclChunk = m_pclLibres;
    void* pObjet = pclChunk->pAllocate();
    if (pclChunk->m_nLibres == 0) {
        m_pclLibres = pclChunk->pclRemove();
        m_pclPleins = pclChunk->pclInsertBefore(m_pclPleins);
    }
    ++m_nNbVivants;
    return pObjet;
}

void CTObjAlloc::Free(void* pObjet) {
    if (pObjet == nullptr) return;
    CChunk* pclChunk = CChunk::pclFree(pObjet);
    // A chunk still in the full list cannot get here: it has just gone from 0 to 1 free slot, and
    // a chunk has at least 2.
    if (pclChunk->m_nLibres == m_nSlotsParChunk) {
        // An empty chunk goes back at once, except the last one with free slots: a pool that
        // allocates and frees at a chunk's edge should not allocate a chunk every time.
        const bool bSeul = pclChunk == m_pclLibres && pclChunk->m_pclSuivant == nullptr;
        if (!bSeul) {
            CChunk* pclSuivant = pclChunk->pclRemove();
            if (pclChunk == m_pclLibres) m_pclLibres = pclSuivant;
            CChunk::DestroyChunk(pclChunk);
            --m_nNbChunks;
        }
    } else if (pclChunk->m_nLibres == 1) {
        CChunk* pclSuivant = pclChunk->pclRemove();
        if (pclChunk == m_pclPleins) m_pclPleins = pclSuivant;
        m_pclLibres = pclChunk->pclInsertBefore(m_pclLibres);
    }
    --m_nNbVivants;
}
