// The module description through which error records find this module's error table and messages,
// and the error table itself: each user error code of the driver with the message to show, the
// detail identifier and the level.
#pragma once

#include <cstdint>

struct STRessourceModule;

// One entry of an error table.
struct STErrorDef {
    uint32_t nUserErrorCode;
    uint32_t nRessourceId;  // the message shown
    uint32_t nDetailId;     // identifier of the detailed information of the error
    int32_t nLevel;         // 2 non-fatal, 3 fatal
};

// The description of a module, as its error records see it.
struct _stMyModuleInfo {
    const STErrorDef* pstErrorDef;
    int64_t nNbErrorDef;
    int32_t nModuleNumber;
    const wchar_t* pszModuleName;  // the module's file name
    const wchar_t* pszVersion;
    int (*pfbGetRessource)(STRessourceModule&);  // lookup in the module's message table
};

extern const STErrorDef gstErrorDef39[];
extern const _stMyModuleInfo gstMyModuleInfo39;

// The message number of the first entry of the description's table with that code, or 0.
uint32_t nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstInfo, uint32_t nUserErrorCode);
