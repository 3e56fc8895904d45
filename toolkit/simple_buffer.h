// An owned block of bytes with its size. The bytes come from the C allocator and are never
// initialised by a resize: SetSize gives a fresh block and CopyBuffer fills it.
#pragma once

#include <cstddef>

// Read access to a block of bytes and its size.
class CSimpleConstBufferBase {
public:
    const unsigned char* pGetBuffer() const { return m_puData; }
    size_t nGetSize() const { return m_nSize; }

protected:
    CSimpleConstBufferBase() = default;
    ~CSimpleConstBufferBase() = default;

    unsigned char* m_puData = nullptr;
    size_t m_nSize = 0;
};

// The same with write access to the bytes.
class CSimpleBufferBase : public CSimpleConstBufferBase {
public:
    using CSimpleConstBufferBase::pGetBuffer;
    unsigned char* pGetBuffer() { return m_puData; }

protected:
    CSimpleBufferBase() = default;
    ~CSimpleBufferBase() = default;
};

class CSimpleBuffer : public CSimpleBufferBase {
public:
    CSimpleBuffer() = default;
    explicit CSimpleBuffer(size_t nSize);
    CSimpleBuffer(const void* pBytes, size_t nSize);
    explicit CSimpleBuffer(const CSimpleBuffer* pclAutre);
    CSimpleBuffer(const CSimpleBuffer&) = delete;
    CSimpleBuffer& operator=(const CSimpleBuffer&) = delete;

    virtual ~CSimpleBuffer();
    // A new size gives a new, uninitialised block (none for 0); the same size keeps the bytes.
    // False when the block cannot be allocated: the buffer is then empty with size 0.
    virtual bool SetSize(size_t nSize);

    // Sets the size, then copies the bytes in. False when memory runs out (buffer left empty).
    bool CopyBuffer(const void* pBytes, size_t nSize);
};

// A byte buffer whose own destructor frees the bytes (the random generator's blocks).
class CSimpleBufferExt : public CSimpleBuffer {
public:
    using CSimpleBuffer::CSimpleBuffer;
    ~CSimpleBufferExt() override;
};
