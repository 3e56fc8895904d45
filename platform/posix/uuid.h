// Time-based UUIDs (RFC 4122 version 1) under their Win32 names, for the Linux build. The node is
// not a network address: six random bytes from the system's random source, as is the first clock
// sequence.
#pragma once

#include "platform/win32_types.h"

// A new UUID, its 16 bytes in the RFC's order (each field most significant byte first).
// RPC_S_UUID_LOCAL_ONLY on the first call of the process, RPC_S_OK afterwards.
RPC_STATUS UuidCreate(UUID* pstUuid);
bool IsEqualGUID(const GUID& stA, const GUID& stB);
