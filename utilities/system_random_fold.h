// The fold of 64-bit values and addresses into the 32-bit words of the random sources' fallback.
#pragma once

#include <cstdint>

namespace system_random {

// The high half of a 64-bit value folded into its low half.
inline uint32_t __nFold(uint64_t n) {
    return static_cast<uint32_t>(n ^ (n >> 32));
}

inline uint32_t __nFoldAddress(const void* p) {
    return __nFold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

}  // namespace system_random
