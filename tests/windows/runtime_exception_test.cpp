// Exceptions of the Microsoft-built runtime in the plug-in's calls into it. Such an exception is a
// structured exception of code 0xE06D7363 with the thrown object and the description of its type;
// the runtime's stand-ins below raise one as Microsoft's compiler does, so that GCC's frames see what
// they would see of the real runtime (tests/abi builds a real one with clang for the other end).
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/host_call.h"
#include "driver/lock_probe.h"
#include "interfaces/sql_parser.h"
#include "platform/win32_types.h"
#include "sql/sql_parser_info.h"
#include "toolkit/runtime_call.h"

namespace {

// The thrown object: its destructor counts.
struct STLance {
    int* pnDetruits;
};

void DetruitLance(STLance* p) {
    ++*p->pnDetruits;
}

// The description of the thrown type: offsets from the module's base, the destructor's among them.
struct STTypeLance {
    uint32_t nAttributs;
    int32_t nDestructeur;
    int32_t nCompatibilite;
    int32_t nTypesAttrapables;
};

[[noreturn]] void LanceCommeLeRuntime(STLance* pclObjet) {
    static STTypeLance s_stType;
    const auto nBase = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    s_stType.nDestructeur =
        static_cast<int32_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(&DetruitLance)) - nBase);
    const ULONG_PTR anParametres[4] = {0x19930520, reinterpret_cast<ULONG_PTR>(pclObjet),
                                       reinterpret_cast<ULONG_PTR>(&s_stType), nBase};
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 4, anParametres);
    for (;;) {
    }
}

// A parse result of the runtime whose physical names and query text throw.
class CRequeteQuiLance final : public ISQLParserInformation {
public:
    int nDetruits = 0;
    int nAppels = 0;

    int bDLLCompatible(int32_t, int32_t, uint32_t*) override { return 1; }
    void EmptySlot1() override {}
    void Release() override {}
    void EmptySlot3() override {}
    void EmptySlot4() override {}
    const wchar_t* pszGetTexteFiltre() override { return nullptr; }
    CTabValParser* pclGetTabRubriquesFiltre() override { return nullptr; }
    const wchar_t* pszGetRequete() override { Lance(); }
    void EmptySlot8() override {}
    int64_t nGetDebutWhere() override { return 0; }
    int64_t nGetFinWhere() override { return 0; }
    int64_t nGetDebutOrderBy() override { return 0; }
    IInfoSelect* piGetSelect() override { return nullptr; }
    int64_t nGetDebutHaving() override { return 0; }
    int64_t nGetFinHaving() override { return -1; }
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    IExpOpExpression* piGetExpressionWhere() override { return nullptr; }
    void EmptySlot18() override {}
    CTabValParser* pclGetTabValParser() override { return nullptr; }
    void EmptySlot20() override {}
    INAItemDescription* piGetItemDescription(IInfoRubrique*, int) override { return nullptr; }
    INAItemDescription* piGetItemDescriptionTable(const wchar_t*, const wchar_t*) override { return nullptr; }
    INADataSourceDescription* piGetDataSourceDescriptionFrom(IInfoFrom*) override { return nullptr; }
    INADataSourceDescription* piGetDataSourceDescription(const wchar_t*) override { return nullptr; }
    void EmptySlot25() override {}
    eTYPEREQUETE eGetTypeRequete() override { return TYPEREQUETE_SELECT; }
    IExpOpExpression* piGetExpressionHaving() override { return nullptr; }
    int64_t nGetFinOrderBy() override { return -1; }
    void EmptySlot29() override {}
    int64_t nGetFinGroupBy() override { return -1; }
    int64_t nGetFinListeSelect() override { return 0; }
    void EmptySlot32() override {}
    int bGetNomPhysique(const wchar_t*, wchar_t*, int32_t) override { Lance(); }

private:
    [[noreturn]] void Lance() {
        ++nAppels;
        m_stLance.pnDetruits = &nDetruits;
        LanceCommeLeRuntime(&m_stLance);
    }
    STLance m_stLance{};
};

TEST(RuntimeException, AGuardedCallThatThrowsAnswersFalseAndTheThrownObjectIsDestroyed) {
    int nDetruits = 0;
    STLance stLance{&nDetruits};
    int nApres = 0;
    EXPECT_FALSE(bAppelRuntime([&] {
        LanceCommeLeRuntime(&stLance);
        ++nApres;
    }));
    EXPECT_EQ(nApres, 0);
    EXPECT_EQ(nDetruits, 1);

    int nAppels = 0;
    EXPECT_TRUE(bAppelRuntime([&] { ++nAppels; }));
    EXPECT_EQ(nAppels, 1);
}

// The plug-in's call sites that expect the runtime to throw go on as when it has nothing to give,
// and the driver lock they hold is free afterwards.
TEST(RuntimeException, ACallSiteOfThePlugInCarriesOnWithTheLockReleased) {
    CRequeteQuiLance clRequete;
    {
        CNAHostCallGuard clGuard(true);
        EXPECT_EQ(CSQLParserInfo::pszGetPhysicalName(L"CLIENT", &clRequete), nullptr);
    }
    EXPECT_EQ(clRequete.nAppels, 1);
    EXPECT_EQ(clRequete.nDetruits, 1);
    EXPECT_TRUE(pgntest::bLockIsFree());
}

// Elsewhere the exception would leave the plug-in's frames without their destructors, the driver
// lock's among them, and the runtime would catch it beyond them: the process ends first.
int nOperationDuModule(CRequeteQuiLance* pclRequete) {
    CNAHostCallGuard clGuard(true);
    return pclRequete->pszGetRequete() != nullptr ? 1 : 0;
}

void AppelDuRuntime(void* p) {
    nOperationDuModule(static_cast<CRequeteQuiLance*>(p));
}

TEST(RuntimeExceptionDeathTest, AnUnguardedCallThatThrowsEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRequeteQuiLance clRequete;
    EXPECT_EXIT(pgn_nAppelGarde(&AppelDuRuntime, &clRequete), ::testing::ExitedWithCode(3),
                "exception C\\+\\+ du runtime traverse le module");
    EXPECT_TRUE(pgntest::bLockIsFree());
}

}  // namespace
