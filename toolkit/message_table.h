// Lookup in the module's own message table: a block of records built into the module (see
// toolkit/message_block.h), searched by message number through an index of record offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// What a lookup finds: where the packed text of a message is and how to read it.
struct STRessourceModule {
    uint32_t nId;
    uint32_t nReserved;            // 0
    const unsigned char* pbyData;  // the packed text
    int nLength;                   // packed length in bytes
    int nEncoding;                 // of the unpacked text: 1 UTF-8, 2 UTF-16
    int nUtilisation;              // usage class; -1 until found
};

enum : int { RESSOURCE_ENCODING_UTF8 = 1, RESSOURCE_ENCODING_UTF16 = 2 };

// The offsets of the records of one block, in block order. The first record is a header and is
// never matched; the others are sorted by increasing message number.
class CMessageTableIndex {
public:
    // The index holds at most this many records, the header included; records beyond are never
    // found.
    static constexpr int knMaxRecords = 274;

    // Walks the block from its start until the terminating zero length. A record that does not fit
    // in the block, or whose packed text does not fit in the record, ends the walk: the records
    // before it stay usable.
    void Build(const unsigned char* pbyBlock, size_t nBlockSize);

    bool bIsBuilt() const { return m_pbyBlock != nullptr; }
    // Records indexed, the header included.
    int nGetRecordCount() const { return m_nRecords; }

    // Binary search over the records after the header; on a match fills the lookup block.
    bool bFind(STRessourceModule& stRessource) const;

private:
    const unsigned char* m_pbyBlock = nullptr;
    int m_nRecords = 0;
    uint32_t m_anOffsets[knMaxRecords] = {};
};

// The index of this module's table, built on first use (or at the start of the message service).
const CMessageTableIndex& clGetMessageTableIndex39();

// The lookup in this module's table that the module description names: 1 when message
// stRessource.nId is found (the block is filled), else 0.
int bGetResAnsi39(STRessourceModule& stRessource);
