// A failure of the C library's allocator made on purpose, for the paths that only a lack of memory
// reaches. The test program is linked with --wrap=malloc: the plug-in's own calls to malloc pass
// through here, and the first request of exactly the armed size after arming gets no memory.
#pragma once

#include <cstddef>

namespace pgntest {

// Arms the failure of the next request of nBytes (0 disarms).
void FailNextAllocationOf(size_t nBytes);
// Whether the armed request came and failed since the last arming.
bool bAllocationFailed();

}  // namespace pgntest
