// The process's atom table under its Win32 names, for the Linux build: texts compared without
// regard to case, each with a 16-bit id and a use count. Ids start at 1 and are never reused.
#pragma once

#include "platform/win32_types.h"

// The id of the text, counting one more use (a new entry for a text not yet there); 0 for a null
// text, or when memory or ids run out.
ATOM AddAtom(const wchar_t* pszText);
// One use less; the entry goes with its last use. 0 when found, the id itself when not.
ATOM DeleteAtom(ATOM nAtom);
// The id of the text, 0 when it has none.
ATOM FindAtom(const wchar_t* pszText);
// The entry's text in buffer, cut to nSize - 1 characters and terminated; answers the characters
// copied, 0 for an unknown id.
UINT GetAtomName(ATOM nAtom, wchar_t* pszBuffer, int nSize);

// The list itself, released entry by entry when the module unloads.
class CAtomList {
public:
    struct CEntry {
        int nUseCount;
        int nAtom;
        CEntry* pNext;
        wchar_t* pszText;
    };

    CAtomList() = default;
    CAtomList(const CAtomList&) = delete;
    CAtomList& operator=(const CAtomList&) = delete;
    ~CAtomList();

    // The use count of an id, 0 for an unknown one.
    int nGetUseCount(ATOM nAtom);

    static CAtomList& clGet();

private:
    friend ATOM AddAtom(const wchar_t*);
    friend ATOM DeleteAtom(ATOM);
    friend ATOM FindAtom(const wchar_t*);
    friend UINT GetAtomName(ATOM, wchar_t*, int);

    CEntry* _pFind(const wchar_t* pszText) const;
    CEntry* _pFind(ATOM nAtom) const;

    CEntry* m_pFirst = nullptr;
    int m_nNextAtom = 1;
};
