// The captions with which a dump of a value names its parts (the runtime's type, the database type,
// the value, the time, the date and three conversion failures). They are loaded once from the
// module's messages, with built-in French texts where a message is missing, and freed when the
// common library stops.
#pragma once

struct _stMyModuleInfo;

class CZTVariant {
public:
    // Each caption a heap copy (C allocator), or null when not loaded or when memory ran out.
    static wchar_t* s_pszDumpVGType;
    static wchar_t* s_pszDumpADOType;
    static wchar_t* s_pszDumpValue;
    static wchar_t* s_pszDumpTime;
    static wchar_t* s_pszDumpDate;
    static wchar_t* s_pszDumpConvFailed_Text;
    static wchar_t* s_pszDumpConvFailed_Date;
    static wchar_t* s_pszDumpConvFailed_Time;

    // Loads the captions from this module's messages (a caption loaded before is replaced).
    static void InitQueryDumpRessources();
    // The same from the messages of a given module description.
    static void _InitQueryDumpRessources(const _stMyModuleInfo* pstInfo);
    // Frees every caption; any number of calls.
    static void FreeQueryDumpRessources();
};
