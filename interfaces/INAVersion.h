// Root of every interface the runtime sees. The slot layout is part of the binary contract with the
// runtime: slots are never reordered or removed, only appended after reserved empty slots.
#pragma once

class INAVersion {
public:
    virtual int nGetVersion() = 0;
    virtual int nGetCompatSince() = 0;
    virtual int nGetNAVersion() = 0;
    virtual int nGetNACompatSince() = 0;
    virtual void NAVersion_EmptySlot_3() = 0;

protected:
    // Objects behind these interfaces are destroyed through their own release slots, never by the
    // holder of an interface pointer.
    ~INAVersion() = default;
};

// The value every implementation answers for nGetNAVersion and nGetNACompatSince.
inline constexpr int NA_VERSION_NONE = -1;
