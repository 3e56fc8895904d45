// The runtime's image object, as an image memo descriptor holds it (one reference per holder).
#pragma once

class IImageVG {
public:
    virtual void AjouteReference() = 0;
    virtual void LibereReference() = 0;
    // The version of the object's interface: above 7, it can give its bytes whenever asked.
    virtual int nGetVersion() = 0;
    // Makes a binary value (the runtime's shared binary: a pointer to the bytes of a shared buffer,
    // laid out as the value area of interfaces/vm_values.h's VG_BIN) hold the image's bytes, taking
    // its own reference on the buffer. 0 when the image has no bytes to give.
    virtual int bGetBinaire(void* pBinaire) = 0;

protected:
    ~IImageVG() = default;
};
