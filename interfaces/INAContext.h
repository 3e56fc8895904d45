// One of the runtime's contexts as the plug-in receives it with every table verb. The runtime owns
// the object; the plug-in only asks it for its two identifiers and never keeps it beyond a call.
#pragma once

#include <cstdint>

#include "interfaces/INAVersion.h"

class INAContext : public INAVersion {
public:
    // The same for every table used in the context: it names the context.
    virtual uintptr_t dwGetContextID() = 0;
    // The table's data within the context: with the context identifier it names one use of a table.
    virtual uintptr_t dwGetDataID() = 0;

protected:
    ~INAContext() = default;
};
