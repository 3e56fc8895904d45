// Scratch buffer of a function: on the stack up to a size, from the C allocator beyond it. Check
// p() for null after construction (the allocation may fail).
#pragma once

#include <cstddef>
#include <cstdlib>

template <class T, size_t nStackBytes = 1024>
class CTWorkBuffer {
public:
    explicit CTWorkBuffer(size_t nCount)
        : m_p(nCount <= kLocal
                  ? m_tabLocal
                  : (nCount > SIZE_MAX / sizeof(T) ? nullptr : static_cast<T*>(malloc(nCount * sizeof(T))))) {
    }
    ~CTWorkBuffer() {
        if (m_p != m_tabLocal) free(m_p);
    }
    CTWorkBuffer(const CTWorkBuffer&) = delete;
    CTWorkBuffer& operator=(const CTWorkBuffer&) = delete;

    T* p() const { return m_p; }

private:
    static constexpr size_t kLocal = nStackBytes / sizeof(T) > 0 ? nStackBytes / sizeof(T) : 1;
    T m_tabLocal[kLocal];
    T* m_p;
};
