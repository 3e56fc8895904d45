// Starts the plug-in's code, linked into a test program, the way the runtime starts the plug-in:
// counted start, then the execution frame bound to the stand-in runtime module, then the runtime's
// message loader installed, then the runtime's value operators and conversions bound.
#pragma once

namespace pgntest {

// True when every step answered success.
bool bStartPlugin();
void StopPlugin();

}  // namespace pgntest
