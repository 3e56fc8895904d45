// The driver's error object as the runtime receives it, through the INAError*& out-parameter of a
// failed operation. The runtime owns what it receives and releases it through Release().
#pragma once

#include <cstdint>

#include "interfaces/INAVersion.h"

class CXError;

// What kind of failure the runtime is told about, so that it can react to it.
enum eNA_ERRORTYPE : int32_t {
    NA_ERRORTYPE_NONE = -1,
    NA_ERRORTYPE_GENERIC = 0,
    NA_ERRORTYPE_DUPLICATE = 3,      // duplicate key
    NA_ERRORTYPE_UNSUPPORTED = 7,    // unsupported operation
    NA_ERRORTYPE_NULL = 8,           // NULL value not allowed
    NA_ERRORTYPE_RECORDCHANGED = 9,  // current record changed or deleted in the data source
};

// Levels of an error: 1 no error, 2 non-fatal, 3 fatal.
enum eNAERRORLEVEL : int32_t {
    NA_ERRORLEVEL_NONE = 1,
    NA_ERRORLEVEL_NONFATAL = 2,
    NA_ERRORLEVEL_FATAL = 3,
};

class INAError : public INAVersion {
public:
    // Count - 1; the object is destroyed at 0.
    virtual void Release() = 0;
    // The whole error as text; valid until the next call or the object's destruction.
    virtual const wchar_t* pszGetError() = 0;
    // The user error code of the first error, 0 when there is no error.
    virtual uint32_t dwGetErrorId() = 0;
    virtual eNA_ERRORTYPE eGetErrorType() = 0;
    // The logical table and item names of the error, null when none was given.
    virtual const wchar_t* pszGetLogicalTableName() = 0;
    virtual const wchar_t* pszGetItemName() = 0;
    // The toolkit error record (read-only; interfaces/xerror_record.h describes its layout).
    virtual const CXError* pclGetXError() = 0;
    virtual eNAERRORLEVEL eGetErrorLevel() = 0;
    // Reserved for later operations; they do nothing.
    virtual void EmptySlot54() = 0;
    virtual void EmptySlot55() = 0;
    virtual void EmptySlot56() = 0;
    virtual void EmptySlot57() = 0;
    virtual void EmptySlot58() = 0;

protected:
    ~INAError() = default;
};
