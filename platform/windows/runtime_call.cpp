// The Windows side of toolkit/runtime_call.h: the guard of the runtime calls that may throw, and the
// end of the process when any other exception of the runtime would cross the plug-in.
//
// A C++ exception of Microsoft's compiler is a structured exception of code 0xE06D7363 whose four
// parameters are a magic number, the thrown object, the description of its type and the base address
// of the module that threw it. GCC's exception support lets it pass GCC's frames as if they were not
// there: no catch clause takes it and no destructor runs.
#include "toolkit/runtime_call.h"

#include <cstdint>

#include "platform/win32_types.h"

namespace {

constexpr DWORD knExceptionMicrosoft = 0xE06D7363;
constexpr DWORD knDeroulement = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

bool __bExceptionMicrosoft(const EXCEPTION_RECORD* pst) {
    if (pst->ExceptionCode != knExceptionMicrosoft || pst->NumberParameters < 4) return false;
    const ULONG_PTR nMagique = pst->ExceptionInformation[0];
    return nMagique >= 0x19930520 && nMagique <= 0x19930522;
}

// The description of a thrown type as Microsoft's compiler lays it out for x64: offsets from the base
// of the module that threw.
struct STTypeLance {
    uint32_t nAttributs;
    int32_t nDestructeur;  // 0 when the type has none to run
    int32_t nCompatibilite;
    int32_t nTypesAttrapables;
};

// What the runtime's catch clause does once its block has run: the thrown object is destroyed. Its
// destructor takes the object as a member function of Microsoft's compiler takes `this`, where a free
// function takes its first argument.
void __DetruitObjetLance(const EXCEPTION_RECORD* pst) {
    auto* pObjet = reinterpret_cast<void*>(pst->ExceptionInformation[1]);
    const auto* pstType = reinterpret_cast<const STTypeLance*>(pst->ExceptionInformation[2]);
    const auto nBase = static_cast<uintptr_t>(pst->ExceptionInformation[3]);
    if (pObjet == nullptr || pstType == nullptr || pstType->nDestructeur == 0) return;
    auto pfnDestructeur =
        reinterpret_cast<void (*)(void*)>(nBase + static_cast<uint32_t>(pstType->nDestructeur));
    pfnDestructeur(pObjet);
}

[[noreturn]] void __FinFatale() {
    static const char kszMessage[] =
        "pgnative64.dll: une exception C++ du runtime traverse le module hors d'un appel protege ; "
        "le processus s'arrete.\r\n";
    DWORD nEcrits = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kszMessage, sizeof kszMessage - 1, &nEcrits, nullptr);
    OutputDebugStringA(kszMessage);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) {
    }
}

}  // namespace

extern "C" {

EXCEPTION_DISPOSITION pgn_GardeAppel(EXCEPTION_RECORD* pst, void* pCadre, CONTEXT* pstContexte,
                                     DISPATCHER_CONTEXT* pstRepartition);
void pgn_RepriseGarde();
EXCEPTION_DISPOSITION __real___gxx_personality_seh0(EXCEPTION_RECORD* pst, void* pCadre, CONTEXT* pstContexte,
                                                    DISPATCHER_CONTEXT* pstRepartition);
EXCEPTION_DISPOSITION __wrap___gxx_personality_seh0(EXCEPTION_RECORD* pst, void* pCadre, CONTEXT* pstContexte,
                                                    DISPATCHER_CONTEXT* pstRepartition);

// The guard: a frame of its own whose language handler is pgn_GardeAppel. When the call ends in an
// exception of Microsoft's compiler, the handler unwinds the runtime's frames (the runtime's own
// destructors run) down to this frame, which goes on at pgn_RepriseGarde and answers 0.
asm(R"(
    .text
    .p2align 4
    .globl pgn_nAppelGarde
    .def pgn_nAppelGarde; .scl 2; .type 32; .endef
    .seh_proc pgn_nAppelGarde
pgn_nAppelGarde:
    .seh_handler pgn_GardeAppel, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    movl $1, %eax
.Lpgn_fin_garde:
    addq $40, %rsp
    ret
    .globl pgn_RepriseGarde
pgn_RepriseGarde:
    xorl %eax, %eax
    jmp .Lpgn_fin_garde
    .seh_endproc
)");

EXCEPTION_DISPOSITION pgn_GardeAppel(EXCEPTION_RECORD* pst, void* pCadre, CONTEXT* pstContexte,
                                     DISPATCHER_CONTEXT* pstRepartition) {
    if ((pst->ExceptionFlags & knDeroulement) != 0 || !__bExceptionMicrosoft(pst))
        return ExceptionContinueSearch;
    __DetruitObjetLance(pst);
    RtlUnwindEx(pCadre, reinterpret_cast<void*>(&pgn_RepriseGarde), pst, nullptr, pstContexte,
                pstRepartition->HistoryTable);
    return ExceptionContinueSearch;
}

// Every frame of the plug-in that has something to do when an exception passes (a destructor to run,
// the driver lock's among them, or a catch clause to try) names GCC's handler, which the link
// replaces with this one. An exception of Microsoft's compiler reaching such a frame while the system
// searches for its handler would pass it without any of that: the process ends here instead.
EXCEPTION_DISPOSITION __wrap___gxx_personality_seh0(EXCEPTION_RECORD* pst, void* pCadre, CONTEXT* pstContexte,
                                                    DISPATCHER_CONTEXT* pstRepartition) {
    if ((pst->ExceptionFlags & knDeroulement) == 0 && __bExceptionMicrosoft(pst)) __FinFatale();
    return __real___gxx_personality_seh0(pst, pCadre, pstContexte, pstRepartition);
}

}  // extern "C"
