// Entry points the runtime looks up by name. Everything else in the plug-in is hidden, and the
// linker version script (driver/exports.map) lists exactly these names.
#pragma once

#define PGN_EXPORT extern "C" __attribute__((visibility("default")))
