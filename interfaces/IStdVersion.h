// Root of the toolkit's versioned interfaces. The slot layout is fixed: three version operations,
// then three reserved slots that keep room for later operations without moving the derived slots.
#pragma once

class IStdVersion {
public:
    virtual int nGetVersion() = 0;
    virtual int nGetCompatSince() = 0;
    virtual int nGetDllNum_OBSOLETE() = 0;
    virtual void StdVersion_EmptySlot_1() = 0;
    virtual void StdVersion_EmptySlot_2() = 0;
    virtual void StdVersion_EmptySlot_3() = 0;

protected:
    // The derived interfaces place their own destructor slots after these six.
    ~IStdVersion() = default;
};
