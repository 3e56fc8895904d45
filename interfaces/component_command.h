// The component-command protocol: each component module exports "CommandeComposante", through which
// the runtime installs its message loader and other components load the module's messages.
#pragma once

#include <cstddef>
#include <cstdint>

// The runtime's message loader. It writes the first min(length, nCapacity) characters of message
// nId into the buffer, followed by a terminator when they are fewer than nCapacity, and answers the
// message's full length in characters; 0 when it has no such message.
using PFN_LoadStringZTM = int (*)(unsigned nId, wchar_t* pszBuffer, int nCapacity);

// The exported command function of a component: a command number and a pointer-sized argument.
using PFN_CommandeComposante = int64_t (*)(int nCommande, intptr_t nArgument);

enum : int {
    COMMANDE_COMPOSANTE_SET_LOADER = 2,   // argument: the runtime's PFN_LoadStringZTM
    COMMANDE_COMPOSANTE_LOAD_STRING = 3,  // argument: an STComposanteLoadString*
    COMMANDE_COMPOSANTE_UTILISATION = 4,  // argument: a message number (low 32 bits)
};

// The load block of COMMANDE_COMPOSANTE_LOAD_STRING. The 64-bit layout is the documented one; the
// 32-bit layout follows the same order with a 4-byte pointer.
struct STComposanteLoadString {
    uint32_t nTaille;  // not read by the component
    uint32_t nId;
    wchar_t* pszBuffer;
    int32_t nCapacity;  // in characters, terminator included
    int32_t nResult;    // written by the component
};
#if INTPTR_MAX == INT64_MAX
static_assert(offsetof(STComposanteLoadString, nId) == 4);
static_assert(offsetof(STComposanteLoadString, pszBuffer) == 8);
static_assert(offsetof(STComposanteLoadString, nCapacity) == 16);
static_assert(offsetof(STComposanteLoadString, nResult) == 20);
static_assert(sizeof(STComposanteLoadString) == 24);
#endif
