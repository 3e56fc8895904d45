// Runtime-side objects that the plug-in only passes along or stores (their contents belong to the
// runtime; the plug-in never looks inside them), and the small records it exchanges with the runtime.
#pragma once

#include <cstdint>

class ILibShop;
class IVMData;
class IKQForNA;
class ICollecteurTopo;
class IInformationComposante;
class IDumpMemoire;

// Conversion options a caller may give to a cast of the runtime's values; a null pointer means that
// no options are given. Only its first field, the code page of 8-bit text, is read or written by
// the plug-in.
struct STOCAW {
    uint32_t dwCodePage;
};
