// The toolkit's error record: a level, the module's error codes, texts for the user, for debugging
// and from the system, the numbers of the messages added, typed information items, the context of
// the failing runtime call and the errors that followed the first one (sub-errors). It is filled at
// the raise site (usually through the module's error table), copied or moved from object to object
// as a failure travels up, and rendered as text by StringDump.
//
// Every text of the record is a wide text from the C allocator owned by the record, null when empty,
// and every change of a text goes through the record's virtual text slots (the layout shared with
// the runtime, interfaces/xerror_record.h). A text that cannot be allocated leaves its slot as it
// was; a message that cannot be loaded becomes a "##" line of the debug message. Nothing here fails
// its caller.
//
// A record is used by one thread at a time; only its count is atomic.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>

#include "toolkit/error_table.h"
#include "toolkit/interf.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CXError : public CZTUnknown {
public:
    enum eERRORLEVEL : int32_t {
        EL_NOERROR = 1,
        EL_NONFATAL = 2,
        EL_FATAL = 3,
        EL_WARNING_FIRST = 0x10001,
        EL_WARNING_LAST = 0x10006,
        EL_WARNING_OTHER = 0x20001,
        EL_FATAL_ABORT = 0x40000004,
        EL_FATAL_EXIT = 0x40000008,
    };

    // Types of information items; the comment gives the kind of value an item holds.
    enum eERRORINFOTYPE : int32_t {
        EIT_NONE = 0,  // never stored
        EIT_SRCFILE = 1,
        EIT_DSTFILE = 2,
        EIT_USERNAME = 3,
        EIT_HELPFILE = 4,
        EIT_PATHZTD = 5,
        EIT_LOGICALTABLENAME = 6,
        EIT_ITEMNAME = 7,
        EIT_PATHFIC = 8,
        EIT_PATHNDX = 9,
        EIT_PATHMMO = 10,
        EIT_LINKNAME = 11,
        EIT_RECNUM = 12,  // 64-bit number
        EIT_ODBCCODE = 13,
        EIT_ODBCDESCRIPTION = 14,
        EIT_BASECODE = 15,    // 32-bit number: the database's error code
        EIT_NATIVECODE = 16,  // 32-bit number: the driver's own error code
        EIT_ADOCODE = 17,     // 32-bit number
        EIT_BASEMESSAGE = 18,
        EIT_NATIVEMESSAGE = 19,
        EIT_ADOMESSAGE = 20,
        EIT_DATAACCESS = 21,  // a counted object (CZTUnknown); the item holds a reference
        EIT_INFOCLIENT = 22,
        EIT_INFOSERVEUR = 23,
        EIT_PILEVG = 24,
        EIT_DATEHEURE = 25,
        EIT_LOCKINFO = 26,
        EIT_CORRIGE_ETAT = 27,
        EIT_INFOCS = 28,
        EIT_POINTEUR = 29,  // a plain pointer, not owned, never dumped
        EIT_XINFO = 30,     // 32-bit set of extra flags
        EIT_COMPOSANT = 31,
        EIT_SERVEURCS = 32,
        EIT_PILEC = 33,
        EIT_RESERVE_34 = 34,       // never stored
        EIT_RESERVE_35 = 35,       // never stored
        EIT_QLOCKTIME = 36,        // 64-bit number
        EIT_QCNXID = 37,           // 32-bit number
        EIT_EXCEPTIONDOTNET = 38,  // a counted object (CZTUnknown); the item holds a reference
        EIT_POSITION_ERREUR = 39,
        EIT_EXCEPTION_CLASS_NAME = 40,
        EIT_TYPE_ZTFILE = 41,    // 32-bit number
        EIT_IDCODE = 42,         // 32-bit number
        EIT_EXCEPTIONJAVA = 43,  // as 38
        EIT_CODEHTTP = 44,       // 32-bit number
        EIT_DERNIER = 44,
        // every other type: text
    };

    // Sections of StringDump, written in the order of the dump; see StringDump.
    enum eXERROR_INFO : uint32_t {
        XEI_MODULE = 0x1,
        XEI_APPELVG = 0x2,
        XEI_NIVEAU = 0x4,
        XEI_CODE = 0x8,
        XEI_CODE55 = 0x10,
        XEI_CODESYSTEME = 0x20,
        XEI_MESSAGESYSTEME = 0x40,
        XEI_MESSAGEUTILISATEUR = 0x80,
        XEI_DEBUG = 0x100,
        XEI_INFOS = 0x200,
        XEI_IDDETAIL = 0x400,
        XEI_SOUSERREURS = 0x800,
        XEI_TOUT = 0xFFF,
        XEI_SANSENTETEUTILISATEUR = 0x40000000,  // the user message without its header line
        XEI_COMPACT = 0x80000000,                // no line for a section that has nothing to show
    };

    // One information item: a type and an 8-byte value (a number, a text or an object).
    struct _stERRORINFO {
        eERRORINFOTYPE eType;
        union {
            int32_t n;
            int64_t ll;
            wchar_t* psz;
            CZTUnknown* pcl;
            void* p;
        } uValeur;
    };

    // --- Construction -----------------------------------------------------------------------------

    // Inline both ways: the driver builds and drops an empty record around every runtime call.
    explicit CXError(const _stMyModuleInfo* pstInfo)
        : m_nModuleNumber(pstInfo != nullptr ? static_cast<unsigned>(pstInfo->nModuleNumber) : 0) {}
    // Moves (bLight != 0) or copies the other record.
    CXError(const _stMyModuleInfo* pstInfo, CXError* pclAutre, int bLight);
    CXError(unsigned nModuleNumber, CXError* pclAutre, int bLight);
    // These copy the other record (the reference form copies whatever bLight says).
    CXError(const _stMyModuleInfo* pstInfo, CXError& clAutre, int bLight);
    CXError(const _stMyModuleInfo* pstInfo, const CXError& clAutre);
    CXError(const CXError& clAutre);  // module number 0
    // ChangeUserError with the inserts; the debug-text forms then append the debug text.
    CXError(const _stMyModuleInfo* pstInfo, unsigned nUserErrorCode, ...);
    CXError(const _stMyModuleInfo* pstInfo, unsigned nUserErrorCode, va_list args);
    CXError(const _stMyModuleInfo* pstInfo, const wchar_t* pszDebug, unsigned nUserErrorCode, ...);
    CXError(const _stMyModuleInfo* pstInfo, const wchar_t* pszDebug, unsigned nUserErrorCode, va_list args);
    CXError& operator=(const CXError&) = delete;

    // --- The virtual slots (binary contract with other modules) ---------------------------------
    // Those of CZTUnknown first; the overloads in Microsoft's order in its layout
    // (interfaces/msvc_layout.h).

    virtual wchar_t* __vpszAllocString(wchar_t** ppszSlot, const wchar_t* pszTexte);
#if !PGN_MSVC_LAYOUT
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, const wchar_t* pszTexte);
#endif
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, size_t n);
#if PGN_MSVC_LAYOUT
    virtual wchar_t* __vpszReallocString(wchar_t** ppszSlot, const wchar_t* pszTexte);
#endif
    virtual wchar_t* __vpszConcatString(wchar_t** ppszSlot, const wchar_t* pszTexte);
    virtual void __vDeleteString(wchar_t** ppszSlot);
    virtual void __AddSubError(CXError* pclError, int bLight, int bNoUserMessage);
    virtual void __DeleteAllSubError();
    virtual void vCopy(const CXError* pclAutre);

    // The destructor's slots are CZTUnknown's first two; in Microsoft's layout its one slot is the
    // first, and GCC places the destructor itself after the slots above.
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CXError() {
        // Nearly every record ends as it began, empty: only what it owns is given back, without
        // resetting fields that go with it. What it may own is gathered into one word, so that the
        // empty record is told by a single test rather than one for each pointer.
        uintptr_t uOwns = reinterpret_cast<uintptr_t>(m_ptabSubError) |
                          static_cast<uintptr_t>(m_tabInfo.nGetNbElement() > 0 ? 1 : 0);
        for (wchar_t* CXError::*ppsz : s_tabOwnedTexts()) uOwns |= reinterpret_cast<uintptr_t>(this->*ppsz);
        if (uOwns != 0) _FreeOwned();
    }

    // --- Reset and level --------------------------------------------------------------------------

    // Frees every text, item and sub-error; level 1, codes, identifiers, syntax, line and thread 0.
    void RAZ();
    // RAZ, and module number 0.
    void __RAZALL();
    // Level 1 empties the record (RAZ); the same level changes nothing.
    void SetErrorLevel(eERRORLEVEL eLevel);
    void SetErrorLevel(int nLevel) { SetErrorLevel(static_cast<eERRORLEVEL>(nLevel)); }
    eERRORLEVEL eGetErrorLevel() const { return m_eLevel; }

    // --- Texts ------------------------------------------------------------------------------------

    // Appends, after CR LF when the user message is not empty.
    void AddUserMessage(const wchar_t* pszTexte);
    // The same, ignoring a null or empty text.
    void AddUserMessageNoFormat(const wchar_t* pszTexte);
    void AddDebugMessageNoFormat(const wchar_t* pszTexte);
    // The text, CR LF and the old text (the text alone into an empty slot).
    void AddUserMessageFirst(const wchar_t* pszTexte);
    void AddDebugMessageFirst(const wchar_t* pszTexte);  // ignores an empty text

    // Message nId of the description, formatted with the inserts, appended to the user message; its
    // number is appended to the message numbers. Module name and version come from the description
    // when none is set.
    void AddUserMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...);
    void AddUserMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args);
    // The same in front of the user message and of the message numbers.
    void AddUserMessageFirst(const _stMyModuleInfo* pstInfo, unsigned nId, ...);
    void AddUserMessageListFirst(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args);
    // Message nId appended to the debug message (not recorded); 0xFFFFFFFF adds nothing.
    void AddDebugMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...);
    void AddDebugMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args);
    // Printf-style (Windows conventions), appended to the debug message.
    void AddDebugMessagePrintf(const wchar_t* pszFormat, ...);

    // The texts; an empty text when there is none.
    const wchar_t* pszGetUserMessage() const { return __pszOuVide(m_pszUserMessage); }
    const wchar_t* pszGetDebugMessage() const { return __pszOuVide(m_pszDebugMessage); }
    const wchar_t* pszGetSystemErrorMessage() const { return __pszOuVide(m_pszSystemErrorMessage); }
    const wchar_t* pszGetFunctionName() const { return __pszOuVide(m_pszFunctionName); }
    const wchar_t* pszGetModName() const { return __pszOuVide(m_pszModName); }
    const wchar_t* pszGetModVersion() const { return __pszOuVide(m_pszModVersion); }
    const wchar_t* pszGetTraitmentCaption() const { return __pszOuVide(m_pszTraitmentCaption); }
    const wchar_t* pszGetObjectName() const { return __pszOuVide(m_pszObjectName); }
    void RAZUserMessage() { __vDeleteString(&m_pszUserMessage); }

    // --- Codes and identifiers --------------------------------------------------------------------

    void SetUserErrorCode(unsigned n) { m_nUserErrorCode = n; }
    unsigned nGetUserErrorCode() const { return m_nUserErrorCode; }
    void SetUserErrorCode55(unsigned n) { m_nUserErrorCode55 = n; }
    unsigned nGetUserErrorCode55() const { return m_nUserErrorCode55; }
    void SetDetailId(unsigned n) { m_nDetailId = n; }
    unsigned nGetDetailId() const { return m_nDetailId; }
    unsigned nGetModuleNumber() const { return m_nModuleNumber; }
    int nNumErrorId() const { return m_tabErrorId.nGetNbElement(); }
    // 0 outside 0 .. nNumErrorId() - 1.
    unsigned nGetErrorId(int nIndice) const;
    void AddErrorId(unsigned nId);
    // The syntax is stored only when the name was.
    void SetFunctionName(const wchar_t* pszNom, unsigned char nSyntaxe);
    unsigned char nGetFunctionSyntax() const { return m_nFunctionSyntax; }
    uint16_t wGetTraitmentLine() const { return m_wTraitmentLine; }
    uint16_t wGetTraitmentThread() const { return m_wTraitmentThread; }
    // The names, line and thread of the runtime processing that failed; the file type and the
    // identifier become items 41 and 42 when both names were stored.
    void SetVMContext(const wchar_t* pszTraitement, const wchar_t* pszObjet, uint32_t dwTypeZTFile,
                      uint32_t dwIdCode, uint16_t wLigne, uint16_t wThread);

    // --- Information items ------------------------------------------------------------------------
    // A value is given and read back as for its kind: the text itself, the address of a 32-bit or
    // 64-bit number, the counted object itself (as a CZTUnknown*, on which the item holds a
    // reference) or the plain pointer itself. A value read back lives in the record until the items
    // change.

    // Types above 44, 0, 34, 35 and a null value are ignored; an item of the same type is replaced.
    void AddInfo(eERRORINFOTYPE eType, const void* pValeur);
    void GetInfo(int nIndice, eERRORINFOTYPE* peType, const void** ppValeur) const;
    // The first item of the type; 0 when there is none.
    int bGetInfo(eERRORINFOTYPE eType, const void** ppValeur) const;
    int bHasInfo(eERRORINFOTYPE eType) const { return _nChercheInfo(eType) >= 0 ? 1 : 0; }
    void DeleteInfo(eERRORINFOTYPE eType);
    int nNumInfo() const { return m_tabInfo.nGetNbElement(); }
    // The number of a 32-bit item, or dwAbsent when there is no item of that type.
    uint32_t _dwGetNombre(eERRORINFOTYPE eType, uint32_t dwAbsent) const;
    uint32_t dwGetTypeZTFile() const;  // item 41, or 0
    uint32_t dwGetIdCode() const;      // item 42, or 0xFFFFFFFF
    void __SetXInfo(uint32_t dwBits, int bSet);
    int __bGetXInfo(uint32_t dwBit) const;

    // --- System error -----------------------------------------------------------------------------

    void SetSystemError(unsigned nCode, const wchar_t* pszTexte);
    // The code; its text is the C library's description of the current errno (none for code 0).
    void SetSystemErrorParam(unsigned nCode, ...);
    void _SetSystemErrorParamList(unsigned nCode, va_list args);
    // The code; its text is the resolver's description of its current error.
    void SetSystemErrorForGetHostBy(unsigned nCode);
    // Code 0 and the text.
    void SetSystemErrorMessage(const wchar_t* pszTexte);
    void SetSystemErrorMessageA(const char* pszUTF8);
    void SetSystemErrorMessagePrintf(const wchar_t* pszFormat, ...);
    // The code and the text (a null text empties it).
    void SetSystemErrorMessage(unsigned nCode, const wchar_t* pszTexte);
    void SetSystemErrorMessagePrintf(unsigned nCode, const wchar_t* pszFormat, ...);
    // Code 0 and message nId formatted with the inserts.
    void SetSystemErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...);
    unsigned dwGetSystemErrorCode() const { return m_dwSystemErrorCode; }

    // --- Copies and sub-errors --------------------------------------------------------------------

    // Everything but the module number; the sub-errors become copies of the other's.
    void Copy(const CXError* pclAutre);
    void Copy(const CXError& clAutre) { Copy(&clAutre); }
    // Moves everything here (this record's previous contents freed); the other is left empty.
    void LightCopy(CXError* pclAutre);
    void AddSubError(CXError* pclError) { __AddSubError(pclError, 0, 0); }
    void AddSubErrorLight(CXError* pclError) { __AddSubError(pclError, 1, 0); }
    void AddSubErrorNoUserMessage(CXError* pclError) { __AddSubError(pclError, 0, 1); }
    void AddSubErrorLightNoUserMessage(CXError* pclError) { __AddSubError(pclError, 1, 1); }
    void DeleteAllSubError() { __DeleteAllSubError(); }
    // Owned by this record (no reference taken); null outside 0 .. nGetNbSubError() - 1.
    CXError* pclGetSubError(int nIndice) const;
    int nGetNbSubError() const { return m_ptabSubError ? m_ptabSubError->nGetNbElement() : 0; }

    // --- The module's error table -----------------------------------------------------------------

    // The message number of the first entry with that code, or 0.
    static unsigned nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstInfo, unsigned nCode);
    // Applies the description's error table without resetting the record: the message of the code
    // (formatted with the inserts) in front of the user message, the detail identifier, the level.
    // A code the table lacks gives level 3 and a "##" debug line, and is not stored.
    void ChangeUserError(const _stMyModuleInfo* pstInfo, unsigned nCode, ...);
    void ChangeUserErrorList(const _stMyModuleInfo* pstInfo, unsigned nCode, va_list args);
    // RAZ, then ChangeUserError.
    void SetUserError(const _stMyModuleInfo* pstInfo, unsigned nCode, ...);
    void SetUserErrorList(const _stMyModuleInfo* pstInfo, unsigned nCode, va_list args);
    // RAZ, ChangeUserError, then the debug line of the raise site (source file, site).
    void SetUserErrorIE(unsigned nFichier, unsigned nSite, const _stMyModuleInfo* pstInfo, unsigned nCode,
                        ...);
    // As ChangeUserError / SetUserError with a ready text in place of the table's message (no
    // message number recorded).
    void ChangeUserErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nCode, const wchar_t* pszTexte);
    void SetUserErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nCode, const wchar_t* pszTexte);
    // Module name and version from the description when none is set, or always with bForce.
    void InitModInfo(const _stMyModuleInfo* pstInfo, int bForce);
    void InitModName(const wchar_t* pszNom) { __vpszReallocString(&m_pszModName, pszNom); }
    void InitModVersion(const wchar_t* pszVersion) { __vpszReallocString(&m_pszModVersion, pszVersion); }
    // The out-of-memory error: a failure with message 25193 and system error 12.
    void SetErrorNoMemory();
    // Appends the debug line of a raise site of the driver: "IEZTPSQL=file.site", the module and the
    // version.
    void AddDebugInfoIE(unsigned nFichier, unsigned nSite);

    // --- Other ------------------------------------------------------------------------------------

    // The runtime's global factory fills the record from three numbers of the runtime.
    void SetAnyError(const _stMyModuleInfo* pstInfo, int n1, int n2, int n3);
    // The record as text, the sections chosen by the flags (eXERROR_INFO).
    void StringDump(CTString& clDump, uint32_t dwFlags) const;
    CTString StringDump(uint32_t dwFlags) const;
    // Appends the dump line of one item (nothing for a type without a line).
    static void DumpInfo(eERRORINFOTYPE eType, const void* pValeur, CTString* pclDump);
    void TraceDump() const {}

private:
    enum class eVALEUR { AUCUNE, TEXTE, ENTIER, ENTIER64, OBJET, POINTEUR };
    static eVALEUR __eGetGenre(eERRORINFOTYPE eType);
    static const wchar_t* __pszOuVide(const wchar_t* psz) { return psz ? psz : L""; }
    static const void* __pValeur(const _stERRORINFO& st);

    void _Init(unsigned nModuleNumber);
    void _AddUserMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args, bool bFirst);
    // Loads and formats a message; false with the "##" line that says why in pclEchec.
    static bool _bFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args,
                                CTString* pclTexte, CTString* pclEchec);
    void _AppendLine(wchar_t** ppszSlot, const wchar_t* pszTexte);
    void _PrependLine(wchar_t** ppszSlot, const wchar_t* pszTexte);
    int _nChercheInfo(eERRORINFOTYPE eType) const;
    static void _FreeInfo(_stERRORINFO& st);
    static bool _bCopieInfo(eERRORINFOTYPE eType, const void* pValeur, _stERRORINFO& stCible);
    void _DeleteAllInfo();
    // The texts, items and sub-errors of a record that goes.
    void _FreeOwned();
    // The texts the record owns.
    static constexpr std::array<wchar_t * CXError::*, 8> s_tabOwnedTexts() {
        return {&CXError::m_pszUserMessage,      &CXError::m_pszDebugMessage,
                &CXError::m_pszFunctionName,     &CXError::m_pszModName,
                &CXError::m_pszModVersion,       &CXError::m_pszSystemErrorMessage,
                &CXError::m_pszTraitmentCaption, &CXError::m_pszObjectName};
    }
    void _CopieInfos(const CXError& clAutre);
    void _DeplaceDepuis(CXError& clAutre);
    // Whether the record is this one or one of its sub-errors, at any depth.
    bool _bContient(const CXError* pcl) const;
    const STErrorDef* _pstAppliqueDebut(const _stMyModuleInfo* pstInfo, unsigned nCode);
    void _AppliqueFin(const STErrorDef& stDef);
    void _DumpSansSousErreurs(CTString& clDump, uint32_t dwFlags) const;

    // The field order is the binary contract of interfaces/xerror_record.h up to m_nDetailId.
    eERRORLEVEL m_eLevel = EL_NOERROR;
    unsigned m_nUserErrorCode = 0;
    wchar_t* m_pszUserMessage = nullptr;
    wchar_t* m_pszDebugMessage = nullptr;
    wchar_t* m_pszFunctionName = nullptr;
    wchar_t* m_pszModName = nullptr;
    wchar_t* m_pszModVersion = nullptr;
    unsigned char m_nFunctionSyntax = 0;
    unsigned m_nDetailId = 0;
    CTTableau<unsigned> m_tabErrorId{1, 30};
    CTTableau<_stERRORINFO> m_tabInfo{1, 30};
    unsigned m_dwSystemErrorCode = 0;
    wchar_t* m_pszSystemErrorMessage = nullptr;
    wchar_t* m_pszTraitmentCaption = nullptr;
    uint16_t m_wTraitmentLine = 0;
    uint16_t m_wTraitmentThread = 0;
    CTTableau<CXError*>* m_ptabSubError = nullptr;
    wchar_t* m_pszObjectName = nullptr;
    unsigned m_nModuleNumber = 0;
    unsigned m_nUserErrorCode55 = 0;
};

// The record bound to this module's description, the form the driver's errors embed.
class _CXErrorModule39 : public CXError {
public:
    _CXErrorModule39() : CXError(&gstMyModuleInfo39) {}
    _CXErrorModule39(CXError* pclAutre, int bLight) : CXError(&gstMyModuleInfo39, pclAutre, bLight) {}
    _CXErrorModule39(const _CXErrorModule39& clAutre) : CXError(&gstMyModuleInfo39, clAutre) {}
    ~_CXErrorModule39() override = default;
};
