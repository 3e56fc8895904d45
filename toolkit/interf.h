// Reference-counted bases of the plug-in's objects.
//
// CInterf counts with a plain integer: its objects are only touched under the driver-wide mutex (or
// during single-threaded start-up). CZTUnknown counts atomically because its objects (error records,
// caches, streams) are released outside that mutex.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/msvc_layout.h"

class CInterf {
public:
    CInterf() = default;
    CInterf(const CInterf&) = delete;
    CInterf& operator=(const CInterf&) = delete;
    virtual ~CInterf() = default;

    // Placeholder slot kept for the layout; nothing calls it.
    virtual int _NotToBeCalled() { return 0; }

    void AddRef() { ++m_nRefCount; }

    // Releasing an object nobody holds changes nothing; a static object is never deleted. Inline
    // while others still hold it: every runtime call takes and gives back a few references.
    int nRelease() {
        if (m_nRefCount > 1) return --m_nRefCount;
        return _nReleaseLast();
    }

    int nGetRefCount() const { return m_nRefCount; }
    void SetStatic(bool bStatic) { m_bStatic = bStatic ? 1 : 0; }
    bool bIsStatic() const { return m_bStatic != 0; }

    // Drops a freshly made object that nobody holds yet (count 0): destroyed unless static.
    static void g_Drop(CInterf* pclObject);

    // Container hooks: the same rules applied to a possibly null element.
    static void _AddRef(CInterf* pclObject) {
        if (pclObject) pclObject->AddRef();
    }
    static int _Release(CInterf* pclObject) { return pclObject ? pclObject->nRelease() : 0; }

private:
    // The count at 1 or 0: the object may go.
    int _nReleaseLast();

    int32_t m_nRefCount = 0;
    int32_t m_bStatic = 0;
};

// The error record (CXError) shows its slots and its fields after this class's to the runtime, in
// Microsoft's layout in the Windows build (interfaces/msvc_layout.h): there the destructor is the
// one slot __DeletingDestructor, which every class derived from this one answers with
// PGN_DELETING_DESTRUCTOR_OVERRIDE and its own virtual destructor (GCC gives that one the slots
// after the record's), and the count is followed by the padding that Microsoft's compiler leaves.
class CZTUnknown {
public:
    CZTUnknown() = default;
    CZTUnknown(const CZTUnknown&) = delete;
    CZTUnknown& operator=(const CZTUnknown&) = delete;
#if PGN_MSVC_LAYOUT
    virtual void* __DeletingDestructor(unsigned nFlags) = 0;
#else
    virtual ~CZTUnknown() = default;
#endif

    // Deletes the object when the count reaches 0; answers the new count.
    virtual uint32_t dwRelease();

    uint32_t dwAddRef() { return static_cast<uint32_t>(m_nRefCount.fetch_add(1) + 1); }
    int32_t nGetRefCount() const { return m_nRefCount.load(); }

    static void _AddRef(CZTUnknown* pclObject) {
        if (pclObject) pclObject->dwAddRef();
    }
    static uint32_t _Release(CZTUnknown* pclObject) { return pclObject ? pclObject->dwRelease() : 0; }

#if PGN_MSVC_LAYOUT
protected:
    ~CZTUnknown() = default;
#endif

private:
    std::atomic<int32_t> m_nRefCount{0};
#ifdef _WIN32
    int32_t m_nReserve = 0;
#endif
};
