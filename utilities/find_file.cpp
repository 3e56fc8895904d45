/*
 * Hands a directory enumeration over so that only one object closes it.
 */
#include "utilities/find_file.h"

void CFindFile::TransfertTo(CFindFile& clAutre) {
    if (&clAutre == this) return;
    CDiskFile::bFindClose(&clAutre.m_st, nullptr);
    clAutre.m_st = m_st;
    m_st = CDiskFile::_stXFINDDATA{};
}
