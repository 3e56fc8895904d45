// The runtime's description of one database connection, as the runtime hands it to the driver
// (opening a connection, creating or opening a table). The runtime owns it; the driver holds it
// through the reference slots while it keeps a connection built from it. Texts are the runtime's,
// wide, and stay valid while the description lives; a missing value is a null text.
#pragma once

#include <cstdint>

#include "interfaces/INAVersion.h"

// How the runtime opens the connection's files (defined with the verb argument types); the
// connection's mode is read-only when it is NA_ACCESSMODE_READ, read-write otherwise.
enum eNA_ACCESS : int;
inline constexpr int NA_ACCESSMODE_READWRITE = 0;
inline constexpr int NA_ACCESSMODE_READ = 1;

// Bits of the runtime's cursor options (slot 19): where a result set is kept.
inline constexpr uint32_t NA_CURSOROPTION_SERVER = 0x1;
inline constexpr uint32_t NA_CURSOROPTION_CLIENT = 0x2;

// One of the connection's declared parameters (slot 13), as the runtime keeps it.
struct STNAConnectionParam {
    const wchar_t* pszName;
    const wchar_t* pszValue;
};

// The runtime's connection object behind a description (slot 18); the driver reads its name.
class INAConnection {
public:
    virtual const wchar_t* pszGetName() = 0;

protected:
    ~INAConnection() = default;
};

class INAConnectionDescription : public INAVersion {
public:
    // Slots 5 and 6.
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    // Slots 7 to 10: user name, password, data source (the server), description.
    virtual const wchar_t* pszGetUserName() = 0;
    virtual const wchar_t* pszGetPassword() = 0;
    virtual const wchar_t* pszGetDataSource() = 0;
    virtual const wchar_t* pszGetDescription() = 0;
    // Slot 11.
    virtual eNA_ACCESS eGetAccess() = 0;
    // Slots 12 and 13: declared parameters; null outside 0 .. count - 1.
    virtual int nGetNbParam() = 0;
    virtual const STNAConnectionParam* pstGetParam(int nIndice) = 0;
    // Slot 14: the provider text (name = value entries separated by ";").
    virtual const wchar_t* pszGetProvider() = 0;
    // Slots 15 and 16: seconds, -1 when not set.
    virtual int nGetConnectionTimeout() = 0;
    virtual int nGetCommandTimeout() = 0;
    // Slot 17: the extended-information text (name = value entries separated by ";").
    virtual const wchar_t* pszGetExtendedInfo() = 0;
    // Slot 18: the runtime's connection object, null when there is none.
    virtual INAConnection* piGetConnection() = 0;
    // Slot 19: NA_CURSOROPTION_* bits.
    virtual uint32_t dwGetCursorOptions() = 0;
    virtual void EmptySlot20() = 0;
    // Slot 21: the database the runtime names for the connection.
    virtual const wchar_t* pszGetDefaultDataBase() = 0;
    // Slot 22: present from version 4 on; a caller asks nGetVersion first.
    virtual int64_t llGetCacheSize() = 0;
    virtual void EmptySlot23() = 0;
    virtual void EmptySlot24() = 0;
    // Slot 25: the connection's name in the application.
    virtual const wchar_t* pszGetLogicalConnectionName() = 0;

protected:
    ~INAConnectionDescription() = default;
};
