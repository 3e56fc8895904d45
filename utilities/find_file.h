// One directory enumeration, closed when the object goes.
#pragma once

#include "utilities/disk_file.h"

class CFindFile {
public:
    CFindFile() : m_st{} {}
    ~CFindFile() { CDiskFile::bFindClose(&m_st, nullptr); }
    CFindFile(const CFindFile&) = delete;
    CFindFile& operator=(const CFindFile&) = delete;

    bool bFindFirst(const wchar_t* pszPattern, int nRequired, int nExcluded, CXError* pclError) {
        return CDiskFile::bFindFirst(pszPattern, &m_st, nRequired, nExcluded, pclError);
    }
    bool bFindNext(CXError* pclError) { return CDiskFile::bFindNext(&m_st, pclError); }
    bool bFindClose(CXError* pclError) { return CDiskFile::bFindClose(&m_st, pclError); }
    // Moves the whole enumeration into the other object (its own closed first); this one is left empty.
    void TransfertTo(CFindFile& clAutre);

    const CDiskFile::_stXFINDDATA& stGet() const { return m_st; }

private:
    CDiskFile::_stXFINDDATA m_st;
};
