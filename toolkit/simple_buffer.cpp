/*
 * Resizes and fills a malloc'ed byte block. The copying constructors go through CopyBuffer, which
 * relies on SetSize to replace the block. SetSize records the new size after malloc succeeds, so a
 * failure leaves a null pointer with size 0.
 */
#include "toolkit/simple_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

CSimpleBuffer::CSimpleBuffer(size_t nSize) {
    CSimpleBuffer::SetSize(nSize);
}

CSimpleBuffer::CSimpleBuffer(const void* pBytes, size_t nSize) {
    CopyBuffer(pBytes, nSize);
}

CSimpleBuffer::CSimpleBuffer(const CSimpleBuffer* pclAutre) {
    if (pclAutre != nullptr) CopyBuffer(pclAutre->m_puData, pclAutre->m_nSize);
}

CSimpleBuffer::~CSimpleBuffer() {
    std::free(m_puData);
}

bool CSimpleBuffer::SetSize(size_t nSize) {
    if (nSize == m_nSize) return true;
    std::free(m_puData);
    m_puData = nullptr;
    m_nSize = 0;
    if (nSize == 0) return true;
    m_puData = static_cast<unsigned char*>(std::malloc(nSize));
    if (m_puData == nullptr) return false;
    m_nSize = nSize;
    return true;
}

bool CSimpleBuffer::CopyBuffer(const void* pBytes, size_t nSize) {
    if (nSize > 0 && pBytes == nullptr) nSize = 0;
    // Bytes taken from this very buffer must survive the resize that frees them.
    const auto nSource = reinterpret_cast<uintptr_t>(pBytes);
    const auto nDebut = reinterpret_cast<uintptr_t>(m_puData);
    // Equal sizes need no detour: SetSize then keeps the block and memmove copes with the overlap.
    if (m_puData != nullptr && nSize != m_nSize && nSource >= nDebut && nSource < nDebut + m_nSize) {
        void* pCopie = std::malloc(nSize);
        if (pCopie == nullptr) {
            SetSize(0);
            return false;
        }
        // The recursive call reads from the separate copy, so it takes the plain path below.
        std::memcpy(pCopie, pBytes, nSize);
        const bool bOk = CopyBuffer(pCopie, nSize);
        std::free(pCopie);
        return bOk;
    }
    if (!SetSize(nSize)) return false;
    if (m_puData != nullptr && nSize > 0) std::memmove(m_puData, pBytes, nSize);
    return true;
}

// The base destructor runs next and frees m_puData again; the null left here makes that second
// free do nothing.
CSimpleBufferExt::~CSimpleBufferExt() {
    std::free(m_puData);
    m_puData = nullptr;
    m_nSize = 0;
}
