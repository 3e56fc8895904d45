// The toolkit's error record (CXError) as another module sees it. Every component built on the
// toolkit shares the record's layout, so a record made by one module can be filled by another: the
// runtime's global factory fills the plug-in's records (IGlobalFactory::SetAnyError). A foreign
// module may read and write the plain numbers of the record's head, but every text goes through the
// record's own virtual slots, so that the texts are allocated and freed by the module that owns the
// record.
//
// The slot order and the head below are the record's binary contract: the plug-in's CXError keeps
// them in this order, and nothing may be inserted before them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/msvc_layout.h"

class CXError;

class IXErrorRecord {
public:
    // Slots 1 and 2, the destructor pair (one slot in Microsoft's layout, interfaces/msvc_layout.h).
    // A foreign module never destroys a record it was handed.
#if PGN_MSVC_LAYOUT
    virtual void* __DeletingDestructor(unsigned nFlags) = 0;
#else
    virtual ~IXErrorRecord() = default;
#endif
    // Slot 3: the record's count (atomic in the owning module).
    virtual uint32_t dwRelease() = 0;
    // Copies a text into a slot (null empties it); the slot's text, null when memory ran out.
    virtual wchar_t* __vpszAllocString(wchar_t** ppszSlot, const wchar_t* pszTexte) = 0;
    // Replaces a slot's text; the slot's own pointer leaves it alone. Resizes a slot to n characters
    // plus the terminator. (In Microsoft's order in its layout.)
#if !PGN_MSVC_LAYOUT
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, const wchar_t* pszTexte) = 0;
#endif
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, size_t n) = 0;
#if PGN_MSVC_LAYOUT
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, const wchar_t* pszTexte) = 0;
#endif
    // Appends a text to a slot, or copies it into an empty slot.
    virtual wchar_t* __vpszConcatString(wchar_t** ppszSlot, const wchar_t* pszTexte) = 0;
    // Frees a slot's text and empties the slot.
    virtual void __vDeleteString(wchar_t** ppszSlot) = 0;
    virtual void __AddSubError(CXError* pclError, int bLight, int bNoUserMessage) = 0;
    virtual void __DeleteAllSubError() = 0;
    virtual void vCopy(const CXError* pclAutre) = 0;

    // The head of the record's fields, in the record's order. The count is its base's field: on
    // Windows the record's own fields start after the base's padding, where Microsoft's compiler
    // puts them.
    int32_t m_nRefCount;
#ifdef _WIN32
    int32_t m_nReserve;
#endif
    int32_t m_eLevel;            // 1 no error, 2 non-fatal, 3 fatal
    uint32_t m_nUserErrorCode;   // the owning module's error number
    wchar_t* m_pszUserMessage;   // lines joined by CR LF; null when empty
    wchar_t* m_pszDebugMessage;  // lines joined by CR LF; null when empty
    wchar_t* m_pszFunctionName;  // null when none
    wchar_t* m_pszModName;       // file name of the module that raised the error
    wchar_t* m_pszModVersion;    // its version
    uint8_t m_nFunctionSyntax;
    uint32_t m_nDetailId;

protected:
    IXErrorRecord() = default;
    IXErrorRecord(const IXErrorRecord&) = default;
    IXErrorRecord& operator=(const IXErrorRecord&) = default;
#if PGN_MSVC_LAYOUT
    ~IXErrorRecord() = default;
#endif
};
