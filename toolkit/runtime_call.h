// Calls into the runtime that may throw.
//
// A few of the runtime's operations may end by throwing a C++ exception of the runtime's own (the
// parse result's item descriptions and physical names, the objects of a query's FROM and select
// lists, the release of a query's bind variables). The plug-in makes those calls through
// bAppelRuntime, which answers false when the call threw: the caller then carries on as when the
// runtime has nothing to give.
//
// On Linux the runtime's exceptions are GCC's own and a catch clause takes them. The Windows runtime
// is built with Microsoft's compiler, whose exceptions pass GCC's frames without stopping at a catch
// clause and without running their destructors: there the call runs under a guard of Windows'
// structured exceptions that takes a C++ exception of Microsoft's compiler, destroys the thrown
// object as the runtime would after a catch, and answers false. What the call given to bAppelRuntime
// does besides calling the runtime has nothing to clean up (no object with a destructor): nothing of
// the plug-in's that would need it lies between the runtime and the guard.
//
// Any other runtime call that throws is fatal on Windows (platform/windows/runtime_call.cpp): the
// process ends with a message as soon as the exception would cross a frame of the plug-in, before it
// could leave the driver lock held or an object half-changed.
#pragma once

#ifdef _WIN32
// Calls pfnAppel(pArgument); 1 when it returned, 0 when a C++ exception of Microsoft's compiler ended
// it (the thrown object destroyed).
extern "C" int pgn_nAppelGarde(void (*pfnAppel)(void*), void* pArgument);
#endif

template <class F>
bool bAppelRuntime(F fnAppel) {
    try {
#ifdef _WIN32
        return pgn_nAppelGarde([](void* p) { (*static_cast<F*>(p))(); }, &fnAppel) != 0;
#else
        fnAppel();
        return true;
#endif
    } catch (...) {
        return false;
    }
}
