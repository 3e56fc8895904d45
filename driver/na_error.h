// The driver's one error type. Inside the driver it is the out-parameter of every operation that can
// fail; at the runtime boundary the host-call wrapper (driver/host_call.h) moves it into a fresh
// heap object handed out as INAError. It holds an error kind that the runtime reacts to, and a
// toolkit record bound to this module: the first error, with every error that followed as its
// sub-errors.
//
// None of these operations fails: a text that cannot be loaded becomes a "##" debug line.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "interfaces/INAError.h"
#include "toolkit/tstring.h"
#include "toolkit/xerror.h"

class CNAConnectionDescription;

class CNAError : public INAError {
public:
    // The dump flags of the error text handed to the runtime: every section, compact.
    static constexpr uint32_t kdwDumpFlags = CXError::XEI_COMPACT | CXError::XEI_TOUT;

    // Count 0, no error (type -1), an empty record of this module, no text, debug information on.
    // Inline both ways: every runtime call builds one on its stack and nearly always drops it empty.
    CNAError() = default;
    CNAError(const CNAError&) = delete;
    CNAError& operator=(const CNAError&) = delete;

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INAError ---------------------------------------------------------------------------------
    // Count - 1, destroyed at 0; an object nobody counts (count 0) is left alone.
    void Release() override;
    const wchar_t* pszGetError() override;
    uint32_t dwGetErrorId() override;
    eNA_ERRORTYPE eGetErrorType() override { return m_eType; }
    const wchar_t* pszGetLogicalTableName() override;
    const wchar_t* pszGetItemName() override;
    const CXError* pclGetXError() override { return &m_clXError; }
    eNAERRORLEVEL eGetErrorLevel() override;
    void EmptySlot54() override {}
    void EmptySlot55() override {}
    void EmptySlot56() override {}
    void EmptySlot57() override {}
    void EmptySlot58() override {}

    // --- Slots of the object itself ---------------------------------------------------------------
    virtual ~CNAError() = default;
    // Equal to a new object again (the count aside).
    virtual void Reset();

    void AddRef() { ++m_nRefCount; }
    int nGetRefCount() const { return m_nRefCount; }

    // --- Driver side ------------------------------------------------------------------------------

    // Type and record of another error object (nothing when given itself).
    void Copy(const INAError* piAutre);
    // Type and record moved here; the other is left without an error.
    void LightCopy(CNAError* pclAutre);

    // The first error is copied whole with its type (and the connection's native information);
    // later ones become sub-errors of the first, whose type stays.
    void AddError(eNA_ERRORTYPE eType, const CXError* pclError, CNAConnectionDescription* pclConnexion);
    // Raises a code of the module's error table with its inserts, with the debug line of the raise
    // site (source file, site) and the connection's native information on the first error.
    void AddError(eNA_ERRORTYPE eType, int nFichier, int nSite, CNAConnectionDescription* pclConnexion,
                  unsigned nCode, ...);
    void AddErrorList(eNA_ERRORTYPE eType, int nFichier, int nSite, CNAConnectionDescription* pclConnexion,
                      unsigned nCode, va_list args);
    void AddError(eNA_ERRORTYPE eType, unsigned nCode, int nFichier, int nSite,
                  CNAConnectionDescription* pclConnexion);
    // Raises a code that goes in front: the error held so far becomes its first sub-error.
    void AddErrorFirst(eNA_ERRORTYPE eType, int nFichier, int nSite, CNAConnectionDescription* pclConnexion,
                       unsigned nCode, ...);
    // An error worded by the runtime from its three numbers (type 0), with the table and item names
    // and the debug line of the raise site.
    void SetAnyError(int n1, int n2, int n3, int nFichier, int nSite, CNAConnectionDescription* pclConnexion,
                     const wchar_t* pszTable, const wchar_t* pszItem);
    // A copy of the record as a sub-error, unless it holds no error.
    void AddSubError(const CXError* pclError);
    // Levels 1 (which empties the record), 2 and 3; other values are ignored.
    void SetErrorLevel(eNAERRORLEVEL eLevel);
    // The kind the runtime is told about, set by a caller that classified the failure (a lost
    // server connection, a duplicate, a missing value...).
    void SetErrorType(eNA_ERRORTYPE eType) { m_eType = eType; }

    // The raise-site convention of the driver in one call: a record of this module with the code of
    // the error table and its inserts, the table and item names (items 6 and 7, when a table name is
    // given), the code as item 16 and the debug line of the raise site, then added to the error
    // object with its type and connection. A null error object still builds the record and drops
    // it: the failure is then reported by the operation's answer alone.
    static void g_AddErrorIE(CNAError* pclError, eNA_ERRORTYPE eType, int nFichier, int nSite,
                             CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                             const wchar_t* pszItem, unsigned nCode, ...);

    // --- On the last record: the last sub-error, or the first error when there is none ------------
    void AddUserMessageFirst(unsigned nId, ...);
    void AddUserMessage(unsigned nId, ...);
    void AddUserMessageNoFormat(const wchar_t* pszTexte);
    void AddDebugMessage(unsigned nId, ...);
    void AddDebugMessageNoFormatFirst(const wchar_t* pszTexte);
    void AddDebugMessageNoFormat(const wchar_t* pszTexte);
    void AddDebugInfo(int nFichier, int nSite);
    unsigned nGetUserErrorCode();
    unsigned dwGetSystemErrorCode();
    const wchar_t* pszGetSystemErrorMessage();
    // The code, with the system's description of the current errno when it is not 0.
    void SetSystemErrorCode(unsigned nCode);
    void SetDataBaseErrorCode(int32_t nCode);               // item 15
    uint32_t dwGetDataBaseErrorCode();                      // item 15, 0 when absent
    uint32_t dwGetADOErrorCode();                           // item 17, 0 when absent
    void SetDataBaseErrorMessage(const wchar_t* pszTexte);  // item 18

    // Items 6 and 7 of the first error, when the table name is not empty.
    void SetInfoNames(const wchar_t* pszTable, const wchar_t* pszItem);
    bool bGetNoDebug() const { return m_bNoDebug != 0; }
    // When set, raises add neither the debug line nor the connection's information.
    void SetNoDebug(bool bNoDebug) { m_bNoDebug = bNoDebug ? 1 : 0; }

    static void g_SetInfoNames(CXError* pclRecord, const wchar_t* pszTable, const wchar_t* pszItem);
    static void g_AddDebugInfo(CXError* pclRecord, int nFichier, int nSite);
    // Lets a connection add its native information to the record (nothing without a connection).
    static void g_AddInfoNative(CXError* pclRecord, CNAConnectionDescription* pclConnexion);

    // What a connection description contributes to error records. The connection description
    // installs these when it starts; until then (and for any null entry) a connection adds nothing
    // and has no database name.
    struct STConnectionHooks {
        void (*pfnAddInfoNativeXError)(CNAConnectionDescription* pclConnexion, CXError* pclRecord);
        const wchar_t* (*pfnGetDataBaseName)(CNAConnectionDescription* pclConnexion);
    };
    static void SetConnectionHooks(const STConnectionHooks& stHooks);

    // The error as text (the dump the runtime receives).
    CTString StringDump() const;

    // A database error: code raised with the inserts (database name, database code, table); a
    // server text is added to the user message and becomes the system message; the database code
    // item 15; the table and item names items 6 and 7. Not used by the driver's own raise sites.
    void _SetDataBaseError(eNA_ERRORTYPE eType, CNAConnectionDescription* pclConnexion, unsigned nCode,
                           int32_t nCodeBase, const wchar_t* pszTexte, const wchar_t* pszTable,
                           const wchar_t* pszItem);
    static void _SetDataBaseErrorXError(CXError* pclRecord, unsigned nCode, const wchar_t* pszBase,
                                        int32_t nCodeBase, const wchar_t* pszTexte, const wchar_t* pszTable,
                                        const wchar_t* pszItem);

    CXError* _pclGetLastXError();

private:
    // Builds a record of the code with its inserts and the raise site's debug line (unless the
    // no-debug flag is set).
    void _SetRecord(CXError* pclRecord, int nFichier, int nSite, unsigned nCode, va_list args) const;

    int32_t m_nRefCount = 0;
    eNA_ERRORTYPE m_eType = NA_ERRORTYPE_NONE;
    _CXErrorModule39 m_clXError;
    CTString m_clText;
    int32_t m_bNoDebug = 0;

    static STConnectionHooks ms_stConnectionHooks;
};
