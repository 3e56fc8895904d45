// The driver as the runtime holds it (obtained from piQueryInterface). Slots after the root ones are
// added in their fixed order as the operations are built; nothing may be inserted before them.
#pragma once

#include "interfaces/INAVersion.h"

class INADriver : public INAVersion {
public:
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;

protected:
    ~INADriver() = default;
};
