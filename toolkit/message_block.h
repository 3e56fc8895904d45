// The module's packed message table, generated at build time from toolkit/messages.tsv by
// tools/msgpack: a header record, one record per message in increasing number order, and a 16-bit
// zero at the end.
#pragma once

#include <cstddef>

extern const unsigned char gabyMessageBlock39[];
extern const size_t gnMessageBlockSize39;
// Messages in the block, the header record not counted.
extern const int gnMessageCount39;
