// Entry points the runtime looks up by name. Everything else in the plug-in is hidden, and the
// linker version script (driver/exports.map) lists exactly these names.
#pragma once

#ifdef _WIN32
#define PGN_EXPORT extern "C" __declspec(dllexport)
#else
#define PGN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
