// Message digests behind one interface. A digest object takes a message in any number of AddData
// calls and writes its digest with FinalDigest; dwGetDigestSize gives the number of bytes written.
#pragma once

#include <cstdint>

#include "interfaces/IStdVersion.h"
#include "toolkit/interf.h"

class IMessageDigest : public IStdVersion {
public:
    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetDllNum_OBSOLETE() override { return 39; }
    void StdVersion_EmptySlot_1() override {}
    void StdVersion_EmptySlot_2() override {}
    void StdVersion_EmptySlot_3() override {}

    // Slot order from here on: the two destructor slots, Release, AddRef, pQueryProxy, AddData,
    // FinalDigest, Reset, dwGetBlockSize, dwGetDigestSize, bHasKey, SetKey.
    virtual ~IMessageDigest() = default;
    virtual uint32_t Release() = 0;
    virtual uint32_t AddRef() = 0;
    virtual void* pQueryProxy(int nProxy) = 0;
    virtual void AddData(const unsigned char* pData, unsigned nLength) = 0;
    virtual void FinalDigest(unsigned char* pDigest) = 0;
    virtual void Reset() = 0;
    virtual uint32_t dwGetBlockSize() { return 64; }
    virtual uint32_t dwGetDigestSize() = 0;
    virtual bool bHasKey() { return false; }
    virtual void SetKey(const unsigned char* /*pKey*/, unsigned /*nLength*/) {}
};

// Reference counting of the digests: the atomic count of CZTUnknown, which destroys the object
// when its last reference goes.
class CMessageDigestBase : public IMessageDigest, public CZTUnknown {
public:
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    ~CMessageDigestBase() override = default;

    uint32_t Release() override { return dwRelease(); }
    uint32_t AddRef() override { return dwAddRef(); }
    void* pQueryProxy(int /*nProxy*/) override { return nullptr; }
};
