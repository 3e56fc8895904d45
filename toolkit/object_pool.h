// Pool of fixed-size memory slots, handed out from chunks of a fixed number of slots, so that many
// small objects of one kind cost one heap call per chunk instead of one each.
//
// The pool hands out raw memory: the caller constructs its object in place after pAllocate and
// destroys it before Free. Each slot starts with one 8-byte word (the owning chunk while the slot is
// handed out, the next free slot while it is free) followed by the object's bytes, so an object
// finds its chunk again without any search. Slots stay 8-byte aligned on every platform.
//
// No locking: a pool belongs to one owner.
#pragma once

#include <cstddef>

class CTObjAlloc {
public:
    class CChunk {
    public:
        explicit CChunk(CTObjAlloc& clPool);

        // Allocates and initialises a chunk for the pool; null when memory runs out.
        static CChunk* pclCreateChunk(CTObjAlloc& clPool);
        static void DestroyChunk(CChunk* pclChunk);

        // Links every slot into one circular free list.
        bool bInit();
        // The object address of a slot taken from this chunk (the chunk must have a free slot).
        void* pAllocate();
        unsigned char* __puAlloc();
        // Gives the slot of an object back to the chunk that owns it and answers that chunk.
        static CChunk* pclFree(void* pObjet);

        // Puts this chunk in front of pclTete (which may be null) and answers it, the new head.
        CChunk* pclInsertBefore(CChunk* pclTete);
        // Takes this chunk out of its list and answers the chunk that followed it.
        CChunk* pclRemove();

        int nGetFreeCount() const { return m_nLibres; }
        CChunk* pclGetNext() const { return m_pclSuivant; }

    private:
        friend class CTObjAlloc;
        unsigned char* _puSlot(int nIndice);

        int m_nLibres;
        // The designated free slot; the next allocation takes the one after it.
        unsigned char* m_puLibres;
        CChunk* m_pclSuivant;
        CChunk* m_pclPrecedent;
        CTObjAlloc& m_clPool;
    };

    CTObjAlloc(int nSlotsParChunk, size_t nTailleObjet);
    CTObjAlloc(const CTObjAlloc&) = delete;
    CTObjAlloc& operator=(const CTObjAlloc&) = delete;
    // Every chunk goes, full ones included; objects still handed out are not destroyed.
    ~CTObjAlloc();

    // Room for one object (nTailleObjet bytes, 8-byte aligned), or null when a new chunk cannot be
    // allocated.
    void* pAllocate();
    // Gives back an object obtained from this pool's pAllocate; null is ignored.
    void Free(void* pObjet);

    int nGetSlotsParChunk() const { return m_nSlotsParChunk; }
    int nGetChunkCount() const { return m_nNbChunks; }
    int nGetLiveCount() const { return m_nNbVivants; }
    size_t nGetTailleObjet() const { return m_nTailleObjet; }
    // Observers of the two chunk lists.
    const CChunk* pclGetFullChunks() const { return m_pclPleins; }
    const CChunk* pclGetFreeChunks() const { return m_pclLibres; }

    // The word in front of every object.
    static constexpr size_t SLOT_HEADER = 8;

private:
    size_t _nTailleSlot() const;

    int m_nSlotsParChunk;
    CChunk* m_pclPleins;
    CChunk* m_pclLibres;
    int m_nNbChunks;
    int m_nNbVivants;
    size_t m_nTailleObjet;
};
