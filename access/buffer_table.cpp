/*
 * Packs the bytes of rows one after another into malloc'ed blocks and finds them again through a
 * table of entries, each a block pointer and an offset. Every slot starts with its 64-bit length,
 * so an entry needs no size of its own. Appending, inserting and enlarging a row go through
 * _bStore, which carves the slot from the current block or makes a new one; the caller then fills
 * the returned pointer. Blocks are given back together, by RemoveAll or the destructor, so
 * removing or replacing one row frees no block memory.
 */
#include "access/buffer_table.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr size_t kLengthSize = sizeof(uint64_t);
constexpr int kBlocksBeforeGrowth = 5;

// Doubles a setting; a setting that would pass the int range keeps its value.
int nDoubled(int n) {
    const int64_t ll = static_cast<int64_t>(n) * 2;
    if (ll == 0 || ll > INT_MAX) return n;
    return static_cast<int>(ll);
}
}  // namespace

CNASerializedStore::CNASerializedStore() : m_tabEntries(DEFAULT_ROWS_PER_BLOCK, 30), m_tabBlocks(10, 30) {}

CNASerializedStore::~CNASerializedStore() {
    _FreeBlocks();
}

void CNASerializedStore::_FreeBlocks() {
    // Entries still point into these blocks afterwards, so a caller that lives on must empty
    // m_tabEntries too, as RemoveAll does.
    for (int i = 0; i < m_tabBlocks.nGetNbElement(); ++i) {
        stBUFFERINFO* pst = m_tabBlocks[i];
        free(pst->pbyData);
        delete pst;
    }
    m_tabBlocks.SupprimeToutEtLibere();
    m_pstCurrent = nullptr;
}

uint64_t CNASerializedStore::nGetBlockCapacity(int nBlock) const {
    if (nBlock < 0 || nBlock >= m_tabBlocks.nGetNbElement()) return 0;
    return m_tabBlocks[nBlock]->nCapacity;
}

bool CNASerializedStore::bIsHole(int nRow) const {
    // A row out of range counts as a hole, which lets pbyGetBytes rely on this one test.
    if (nRow < 0 || nRow >= nGetCount()) return true;
    return m_tabEntries[nRow].nOffset < 0;
}

void CNASerializedStore::SetGrowStep(int nRowsPerBlock, int nMaxBlockSize) {
    if (nRowsPerBlock > 0) {
        m_nRowsPerBlock = nRowsPerBlock;
        m_tabEntries.SetPas(nRowsPerBlock);
    }
    if (nMaxBlockSize > 0) m_nMaxBlockSize = nMaxBlockSize;
}

bool CNASerializedStore::_bStore(const unsigned char* pbyData, size_t n, stENTRY* pstEntry) {
    const uint64_t nNeed = static_cast<uint64_t>(n) + kLengthSize;
    // A slot never spans two blocks. When the current one lacks room, its tail stays unused and a
    // new block becomes current.
    if (m_pstCurrent == nullptr || m_pstCurrent->nUsed + nNeed > m_pstCurrent->nCapacity) {
        // A table that keeps filling gets larger blocks from its sixth block on.
        if (m_tabBlocks.nGetNbElement() == kBlocksBeforeGrowth) {
            m_nRowsPerBlock = nDoubled(m_nRowsPerBlock);
            m_nMaxBlockSize = nDoubled(m_nMaxBlockSize);
            m_tabEntries.SetPas(m_nRowsPerBlock);
        }
        // With the defaults, a first row of 100 bytes needs 108 and gives a block of 500 * 108 =
        // 54000 bytes. A row of 10000 bytes would ask for 5004000 and is capped at 2097152. A row
        // above the cap gets a block of exactly its own size.
        uint64_t nCapacity = static_cast<uint64_t>(m_nRowsPerBlock) * nNeed;
        if (nCapacity > static_cast<uint64_t>(m_nMaxBlockSize))
            nCapacity = static_cast<uint64_t>(m_nMaxBlockSize);
        if (nCapacity < nNeed) nCapacity = nNeed;
        if (nCapacity > SIZE_MAX) return false;
        auto* pbyBlock = static_cast<unsigned char*>(malloc(static_cast<size_t>(nCapacity)));
        if (pbyBlock == nullptr) return false;
        auto* pst = new (std::nothrow) stBUFFERINFO{pbyBlock, 0, nCapacity};
        if (pst == nullptr || !m_tabBlocks.Ajoute(&pst)) {
            free(pbyBlock);
            delete pst;
            return false;
        }
        m_pstCurrent = pst;
    }
    unsigned char* pby = m_pstCurrent->pbyData + m_pstCurrent->nUsed;
    const uint64_t nLength = n;
    // Slots follow each other without padding: after a 5-byte row the next offset is 13. The
    // length is therefore copied with memcpy, never read through a uint64_t pointer.
    memcpy(pby, &nLength, kLengthSize);
    if (pbyData != nullptr && n != 0) memcpy(pby + kLengthSize, pbyData, n);
    pstEntry->nOffset = static_cast<int64_t>(m_pstCurrent->nUsed);
    pstEntry->pstBuffer = m_pstCurrent;
    m_pstCurrent->nUsed += nNeed;
    return true;
}

unsigned char* CNASerializedStore::pbyAppendSlot(size_t n) {
    stENTRY st{};
    if (!_bStore(nullptr, n, &st)) return nullptr;
    if (!m_tabEntries.Ajoute(&st)) return nullptr;
    return st.pstBuffer->pbyData + st.nOffset + kLengthSize;
}

unsigned char* CNASerializedStore::pbyInsertSlot(int nRow, size_t n) {
    if (nRow < 0 || nRow > nGetCount()) return nullptr;
    stENTRY st{};
    if (!_bStore(nullptr, n, &st)) return nullptr;
    if (!m_tabEntries.Insere(&st, nRow)) return nullptr;
    return st.pstBuffer->pbyData + st.nOffset + kLengthSize;
}

unsigned char* CNASerializedStore::pbyUpdateSlot(int nRow, size_t n) {
    if (nRow < 0 || nRow >= nGetCount()) return nullptr;
    stENTRY& stOld = m_tabEntries[nRow];
    if (stOld.nOffset >= 0) {
        unsigned char* pby = stOld.pstBuffer->pbyData + stOld.nOffset;
        uint64_t nStored = 0;
        memcpy(&nStored, pby, kLengthSize);
        // Room is judged by the length last written, not the first one: 40 bytes replaced by 10
        // stay in place, but 30 bytes after that take a fresh slot.
        if (n <= nStored) {
            const uint64_t nLength = n;
            memcpy(pby, &nLength, kLengthSize);
            return pby + kLengthSize;
        }
    }
    // A hole, or bytes longer than the stored slot: a fresh slot.
    stENTRY st{};
    if (!_bStore(nullptr, n, &st)) return nullptr;
    // The entry changes only once the new slot exists, so a failed allocation leaves the row with
    // its old bytes.
    m_tabEntries[nRow] = st;
    return st.pstBuffer->pbyData + st.nOffset + kLengthSize;
}

bool CNASerializedStore::bAppendHole() {
    const stENTRY st{-1, nullptr};
    return m_tabEntries.Ajoute(&st);
}

bool CNASerializedStore::bInsertHole(int nRow) {
    if (nRow < 0 || nRow > nGetCount()) return false;
    const stENTRY st{-1, nullptr};
    return m_tabEntries.Insere(&st, nRow);
}

void CNASerializedStore::SetHole(int nRow) {
    if (nRow < 0 || nRow >= nGetCount()) return;
    m_tabEntries[nRow] = stENTRY{-1, nullptr};
}

void CNASerializedStore::Remove(int nRow) {
    if (nRow < 0 || nRow >= nGetCount()) return;
    m_tabEntries.Supprime(nRow, 1);
}

void CNASerializedStore::RemoveAll() {
    _FreeBlocks();
    m_tabEntries.SupprimeToutEtLibere();
}

unsigned char* CNASerializedStore::pbyGetBytes(int nRow, size_t* pnSize) const {
    if (pnSize != nullptr) *pnSize = 0;
    if (bIsHole(nRow)) return nullptr;
    const stENTRY& st = m_tabEntries[nRow];
    unsigned char* pby = st.pstBuffer->pbyData + st.nOffset;
    uint64_t nLength = 0;
    memcpy(&nLength, pby, kLengthSize);
    if (pnSize != nullptr) *pnSize = static_cast<size_t>(nLength);
    // A row stored with zero bytes gives a non-null pointer and size 0, which keeps it distinct
    // from a hole.
    return pby + kLengthSize;
}
