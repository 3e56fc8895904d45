// The value operators and the binding of the runtime's virtual machine.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "any_helpers.h"
#include "host/runtime/runtime.h"
#include "host/runtime/vm_module.h"
#include "values/value_operators.h"

using namespace pgntest;

namespace {

// Checks the comparison, logical and arithmetic operators on runtime values, which reach the
// virtual machine through process-wide function pointers filled by a binding step. The operator
// tests run on the runtime already bound in this process and check the returned status apart from
// the output, because some failures must leave the output alone while others must still set it.
// One test clears four of the pointers and has to restore them before it ends. The binding tests
// replace pointers for good, so each works in a child process and reports through its exit code.
CAny clI4(int32_t n) {
    return clValeur<int32_t>(VG_I4, n);
}

// Takes its operand by value, so the caller's value is not marked. The mark keeps the number
// underneath: the arithmetic test still gets 5 from a null 2 plus 3.
CAny clNull(CAny cl) {
    cl.SetNull();
    return cl;
}

using FnComparaison = int (*)(const CAny&, const CAny&, int*, unsigned);
using FnComparaisonValeur = int (*)(const CAny&, const CAny&, CAny*, unsigned);

struct STOperateur {
    const char* pszNom;
    FnComparaison pfn;
    // Null for nCompare, whose form with a value result takes three arguments and does not fit
    // this pointer type. Loops over the table must test it before calling.
    FnComparaisonValeur pfnValeur;
};

// Each name appears twice on purpose: the type of the member being initialised selects the
// overload that writes an int or the one that writes a value. nNot takes a single operand, so it
// is tested apart from the table.
const STOperateur gastOperateurs[] = {
    {"nCompare", nCompare, nullptr},
    {"nEgalite", nEgalite, nEgalite},
    {"nDifferent", nDifferent, nDifferent},
    {"nSuperieur", nSuperieur, nSuperieur},
    {"nInferieur", nInferieur, nInferieur},
    {"nSupEgal", nSupEgal, nSupEgal},
    {"nInfEgal", nInfEgal, nInfEgal},
    {"nPresqueEgal", nPresqueEgal, nPresqueEgal},
    {"nSoupleEgal", nSoupleEgal, nSoupleEgal},
    {"nCommencePar", nCommencePar, nCommencePar},
    {"nCommenceParSouple", nCommenceParSouple, nCommenceParSouple},
    {"nCommenceParTresSouple", nCommenceParTresSouple, nCommenceParTresSouple},
    {"nContient", nContient, nContient},
    {"nContientSouple", nContientSouple, nContientSouple},
    {"nContientTresSouple", nContientTresSouple, nContientTresSouple},
    {"nTerminePar", nTerminePar, nTerminePar},
    {"nTermineParSouple", nTermineParSouple, nTermineParSouple},
    {"nTermineParTresSouple", nTermineParTresSouple, nTermineParTresSouple},
    {"nAnd", nAnd, nAnd},
    {"nOr", nOr, nOr},
};

TEST(ValueOperators, NullOperandsAreRefusedBeforeTheRuntime) {
    for (const auto& st : gastOperateurs) {
        SCOPED_TRACE(st.pszNom);
        // Puts the null operand first, then second, so that an operator testing just one side
        // would be caught.
        for (bool bPremier : {true, false}) {
            const CAny a = bPremier ? clNull(clI4(1)) : clI4(1);
            const CAny b = bPremier ? clI4(1) : clNull(clI4(1));
            // 77 is not a result a comparison would give, so finding it afterwards shows that the
            // output was not written.
            int n = 77;
            EXPECT_EQ(st.pfn(a, b, &n, 0), VG_ERR_NULL);
            EXPECT_EQ(n, 77);
            CAny clResultat = clTexte(L"inchangé");
            if (st.pfnValeur)
                EXPECT_EQ(st.pfnValeur(a, b, &clResultat, 0), VG_ERR_NULL);
            else
                EXPECT_EQ(nCompare(a, b, &clResultat), VG_ERR_NULL);
            EXPECT_EQ(sTexteDe(clResultat), L"inchangé");
        }
    }
    int n = 77;
    EXPECT_EQ(nNot(clNull(clI4(0)), &n, 0), VG_ERR_NULL);
    EXPECT_EQ(n, 77);
}

// A row owns its operands by value, so the table can be built from temporaries.
struct STComparaison {
    FnComparaison pfn;
    CAny a, b;
    // The expected 0 or 1 only; each row must also return VG_OK.
    int nAttendu;
};

TEST(ValueOperators, ComparisonsThroughTheRuntime) {
    // UINT64_MAX and -1 share the same 64 bits but must differ as values. 0.1 + 0.2 is not exactly
    // the double 0.3, so exact equality gives 0 and near equality 1. For text, the Souple forms
    // ignore case but keep accents, so "hotel" is not found in "Hôtel-de-Ville", while the
    // TresSouple form also passes over accents and hyphens and finds "hoteldeville". Every text
    // ends with the empty text.
    const STComparaison astCas[] = {
        {nEgalite, clI4(2), clI4(2), 1},
        {nDifferent, clI4(2), clI4(2), 0},
        {nSupEgal, clI4(2), clI4(2), 1},
        {nInfEgal, clI4(3), clI4(2), 0},
        {nInfEgal, clI4(2), clI4(3), 1},
        {nSuperieur, clI4(3), clI4(2), 1},
        {nInferieur, clI4(3), clI4(2), 0},
        {nEgalite, clI4(2), clValeur<double>(VG_R8, 2.0), 1},
        {nEgalite, clValeur<uint64_t>(VG_UI8, UINT64_MAX), clValeur<int64_t>(VG_I8, -1), 0},
        {nEgalite, clTexte(L"été"), clTexteA("\xE9t\xE9"), 1},
        {nEgalite, clTexte(L"Été"), clTexte(L"été"), 0},
        {nSoupleEgal, clTexte(L"Été"), clTexte(L"été"), 1},
        {nPresqueEgal, clTexte(L"Ete"), clTexte(L"été"), 1},
        {nPresqueEgal, clValeur<double>(VG_R8, 0.1 + 0.2), clValeur<double>(VG_R8, 0.3), 1},
        {nEgalite, clValeur<double>(VG_R8, 0.1 + 0.2), clValeur<double>(VG_R8, 0.3), 0},
        {nEgalite, clI4(12), clTexte(L"12"), 1},
        {nCommencePar, clTexte(L"Bonjour"), clTexte(L"Bon"), 1},
        {nCommencePar, clTexte(L"Bonjour"), clTexte(L"bon"), 0},
        {nCommenceParSouple, clTexte(L"Bonjour"), clTexte(L"bon"), 1},
        {nContient, clTexte(L"Hôtel-de-Ville"), clTexte(L"de-V"), 1},
        {nContientSouple, clTexte(L"Hôtel-de-Ville"), clTexte(L"DE-V"), 1},
        {nContientTresSouple, clTexte(L"Hôtel-de-Ville"), clTexte(L"hoteldeville"), 1},
        {nContientSouple, clTexte(L"Hôtel-de-Ville"), clTexte(L"hotel"), 0},
        {nTerminePar, clTexte(L"fichier.txt"), clTexte(L".txt"), 1},
        {nTermineParTresSouple, clTexte(L"fichier.TXT"), clTexte(L"txt"), 1},
        {nTerminePar, clTexte(L"a"), clTexte(L""), 1},
        {nAnd, clI4(1), clValeur<int32_t>(VG_BOOL, 0), 0},
        {nOr, clI4(1), clValeur<int32_t>(VG_BOOL, 0), 1},
    };
    for (size_t i = 0; i < std::size(astCas); ++i) {
        SCOPED_TRACE(i);
        // -1 is never an expected result, so an operator that returned VG_OK without writing would
        // fail the row.
        int n = -1;
        EXPECT_EQ(astCas[i].pfn(astCas[i].a, astCas[i].b, &n, 0), VG_OK);
        EXPECT_EQ(n, astCas[i].nAttendu);
    }
    int n = 0;
    EXPECT_EQ(nCompare(clTexte(L"a"), clTexte(L"b"), &n, 0), VG_OK);
    // Only the sign of a three-way comparison is relied on, not its size.
    EXPECT_LT(n, 0);
    EXPECT_EQ(nNot(clValeur<int32_t>(VG_BOOL, 0), &n, 0), VG_OK);
    EXPECT_EQ(n, 1);
}

TEST(ValueOperators, ResultsAsValues) {
    CAny clResultat = clTexte(L"x");
    // Null is refused for operands, not for the result: a target marked null beforehand is
    // overwritten.
    clResultat.SetNull();
    EXPECT_EQ(nCompare(clI4(1), clI4(2), &clResultat), VG_OK);
    // wGetType includes the null flag, so equality with the bare type also shows that the old mark
    // is gone. The three-way result is an integer, whereas the yes-or-no operators below give
    // VG_BOOL.
    EXPECT_EQ(clResultat.wGetType(), VG_I4);
    EXPECT_LT(tLit<int32_t>(clResultat), 0);
    EXPECT_EQ(nEgalite(clI4(1), clI4(1), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.wGetType(), VG_BOOL);
    EXPECT_EQ(tLit<int32_t>(clResultat), 1);

    // A refused comparison still sets the result: 0, or 1 for a negated form.
    CAny clPoint;
    clPoint.SetType(VG_POINT, 0);
    EXPECT_EQ(nEgalite(clPoint, clI4(1), &clResultat, 0), VM_ERR_OPERATION);
    EXPECT_EQ(clResultat.wGetType(), VG_BOOL);
    EXPECT_EQ(tLit<int32_t>(clResultat), 0);
    EXPECT_EQ(nDifferent(clPoint, clI4(1), &clResultat, 0), VM_ERR_OPERATION);
    EXPECT_EQ(tLit<int32_t>(clResultat), 1);
    // Any nonzero number counts as true, so the negation of 3 is 0.
    EXPECT_EQ(nNot(clI4(3), &clResultat, 0), VG_OK);
    EXPECT_EQ(tLit<int32_t>(clResultat), 0);
}

TEST(ValueOperators, Arithmetic) {
    CAny clResultat;
    EXPECT_EQ(nAjoute(clI4(2), clI4(3), &clResultat, 0), VG_OK);
    // Two 32-bit operands give a 64-bit sum, so callers must read the result by its own type and
    // not by that of the operands.
    EXPECT_EQ(clResultat.wGetType(), VG_I8);
    EXPECT_EQ(tLit<int64_t>(clResultat), 5);

    // NULL operands are computed, and the result is marked.
    EXPECT_EQ(nAjouteEx(clNull(clI4(2)), clI4(3), &clResultat, 0), VG_OK);
    // The sum stays readable beneath the mark, so a caller has to test for null before using the
    // number.
    EXPECT_TRUE(clResultat.bEstNull());
    EXPECT_EQ(tLit<int64_t>(clResultat), 5);

    EXPECT_EQ(nDivise(clI4(7), clI4(2), &clResultat, 0), VG_OK);
    // Dividing two integers gives a real number, 3.5 and not 3.
    EXPECT_EQ(clResultat.wGetType(), VG_R8);
    EXPECT_EQ(tLit<double>(clResultat), 3.5);
    EXPECT_EQ(nModulo(clI4(-7), clI4(2), &clResultat, 0), VG_OK);
    // The remainder takes the sign of the dividend: -7 is -3 * 2 - 1.
    EXPECT_EQ(tLit<int64_t>(clResultat), -1);
    EXPECT_EQ(nSoustrait(clValeur<float>(VG_R4, 1.5f), clValeur<float>(VG_R4, 0.25f), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.wGetType(), VG_R4);
    // 1.5, 0.25 and 1.25 are exact in binary, so comparing with == is sound here.
    EXPECT_EQ(tLit<float>(clResultat), 1.25f);
    EXPECT_EQ(nMultiplie(clValeur<uint64_t>(VG_UI8, UINT64_MAX), clI4(1), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.wGetType(), VG_UI8);
    // A factor of 4 is needed to go past the unsigned range too: INT64_MAX * 2 is UINT64_MAX - 1,
    // which would still fit 64 unsigned bits.
    EXPECT_EQ(nMultiplie(clValeur<int64_t>(VG_I8, INT64_MAX), clI4(4), &clResultat, 0), VM_ERR_DEPASSEMENT);

    // A failure leaves the result as it was.
    CAny clAvant = clTexte(L"avant");
    EXPECT_EQ(nDivise(clI4(1), clI4(0), &clAvant, 0), VM_ERR_DIVISION_PAR_ZERO);
    EXPECT_EQ(sTexteDe(clAvant), L"avant");
    EXPECT_EQ(nAjoute(clTexte(L"a"), clI4(1), &clAvant, 0), VM_ERR_OPERATION);

    CAny clDecimal = clTexte(L"1.25");
    clDecimal.__nCastTo(VG_DECIMAL, nullptr, 0);
    EXPECT_EQ(nMultiplie(clDecimal, clI4(3), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.nGetType(), VG_DECIMAL);
    EXPECT_EQ(sTexteDe(clResultat), L"3.75");
    EXPECT_EQ(nDivise(clI4(1), clDecimal, &clResultat, 0), VG_OK);
    // 1 / 1.25 is 0.8, written with eight decimals because the quotient keeps its trailing zeros.
    EXPECT_EQ(sTexteDe(clResultat), L"0.80000000");
    CAny clMonnaie = clTexte(L"10.5");
    clMonnaie.__nCastTo(VG_CY, nullptr, 0);
    // Currency divided by an integer stays currency: 10.5 / 4 is 2.625, which needs no rounding.
    EXPECT_EQ(nDivise(clMonnaie, clI4(4), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.nGetType(), VG_CY);
    EXPECT_EQ(sTexteDe(clResultat), L"2.625");
}

TEST(ValueOperators, NegationAndCopy) {
    CAny clResultat;
    EXPECT_EQ(nNegatif(clI4(5), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.wGetType(), VG_I4);
    EXPECT_EQ(tLit<int32_t>(clResultat), -5);
    // The opposite of INT32_MIN is 2147483648, one more than INT32_MAX, so the result widens to 64
    // bits instead of wrapping.
    EXPECT_EQ(nNegatif(clI4(INT32_MIN), &clResultat, 0), VG_OK);
    EXPECT_EQ(clResultat.wGetType(), VG_I8);
    EXPECT_EQ(tLit<int64_t>(clResultat), int64_t{2147483648});
    EXPECT_EQ(nNegatif(clNull(clValeur<uint32_t>(VG_UI4, 7)), &clResultat, 0), VG_OK);
    // An unsigned operand needs a signed result to hold -7, and the null mark is carried over to
    // it.
    EXPECT_EQ(clResultat.wGetType(), VG_I8 | VG_FLAG_NULL);
    EXPECT_EQ(tLit<int64_t>(clResultat), -7);

    // Count of live decimal objects before any is made here, compared at the end to show that
    // negating a value into itself neither loses an object nor releases one twice.
    const int64_t nDecimaux = tavrin::nGetDecimauxVivants();
    CAny clDecimal = clTexte(L"2.50");
    clDecimal.__nCastTo(VG_DECIMAL, nullptr, 0);
    EXPECT_EQ(nNegatif(clDecimal, &clDecimal, 0), VG_OK);  // the value is its own result
    EXPECT_EQ(sTexteDe(clDecimal), L"-2.50");
    // Giving the value the empty type drops its decimal now, since the variable itself lives on
    // past the count below.
    clDecimal.SetType(VG_VIDE, 0);
    EXPECT_EQ(tavrin::nGetDecimauxVivants(), nDecimaux);

    CAny clTexteNeg = clTexte(L"a");
    EXPECT_EQ(nNegatif(clTexteNeg, &clResultat, 0), VM_ERR_OPERATION);
    // Text has no opposite, but the positive form merely copies and so accepts it.
    EXPECT_EQ(nPositif(clTexteNeg, &clResultat, 0), VG_OK);
    EXPECT_EQ(sTexteDe(clResultat), L"a");
}

TEST(ValueOperators, IncrementInPlace) {
    CAny cl = clI4(40);
    EXPECT_EQ(nIncrementeNumerique(&cl, clI4(2)), VG_OK);
    // The variable receives the result's type as well as its number: I4 becomes I8 here, then a
    // real number once 0.5 is taken away.
    EXPECT_EQ(cl.wGetType(), VG_I8);
    EXPECT_EQ(tLit<int64_t>(cl), 42);
    EXPECT_EQ(nDecrementeNumerique(&cl, clValeur<double>(VG_R8, 0.5)), VG_OK);
    EXPECT_EQ(tLit<double>(cl), 41.5);

    CAny clMarque = clNull(clI4(1));
    EXPECT_EQ(nIncrementeNumerique(&clMarque, clI4(1)), VG_OK);
    EXPECT_TRUE(clMarque.bEstNull());
    CAny clAutre = clI4(1);
    // A null on either side marks the variable, even though the call itself succeeds.
    EXPECT_EQ(nIncrementeNumerique(&clAutre, clNull(clI4(1))), VG_OK);
    EXPECT_TRUE(clAutre.bEstNull());

    const int64_t nDecimaux = tavrin::nGetDecimauxVivants();
    {
        CAny clDecimal = clTexte(L"0.1");
        clDecimal.__nCastTo(VG_DECIMAL, nullptr, 0);
        // The value is both target and increment, so it doubles each time: 0.1, 0.2, 0.4, 0.8. The
        // increment has to be read before the target is overwritten.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(nIncrementeNumerique(&clDecimal, clDecimal), VG_OK);
        EXPECT_EQ(sTexteDe(clDecimal), L"0.8");
    }
    // Compared after the block above has ended, when the decimal value has been destroyed.
    EXPECT_EQ(tavrin::nGetDecimauxVivants(), nDecimaux);

    CAny clTexteFixe = clTexte(L"x");
    EXPECT_EQ(nIncrementeNumerique(&clTexteFixe, clI4(1)), VM_ERR_OPERATION);
    EXPECT_EQ(sTexteDe(clTexteFixe), L"x");
}

TEST(ValueOperators, UnboundOperatorsFailWithoutCallingAnything) {
    // The pointers are kept so that they can be put back: they belong to the whole process, and
    // later tests call through them.
    const auto pfnEgalite = gpfnEgaliteEx;
    const auto pfnAddition = gpfnAdditionEx;
    const auto pfnNegation = gpfnNegationEx;
    const auto pfnNon = gpfnNONLogiqueEx;
    gpfnEgaliteEx = nullptr;
    gpfnAdditionEx = nullptr;
    gpfnNegationEx = nullptr;
    gpfnNONLogiqueEx = nullptr;
    int n = 77;
    EXPECT_EQ(nEgalite(clI4(1), clI4(1), &n, 0), VG_ERR_NON_LIE);
    // Only four pointers are cleared, none of them specific to inequality, yet nDifferent fails as
    // well: it depends on the one for equality.
    EXPECT_EQ(nDifferent(clI4(1), clI4(1), &n, 0), VG_ERR_NON_LIE);
    EXPECT_EQ(nNot(clI4(1), &n, 0), VG_ERR_NON_LIE);
    CAny cl = clI4(1);
    // The same value serves as both operands and result, so the check for 1 below shows that none
    // of these failures wrote to it.
    EXPECT_EQ(nAjoute(cl, cl, &cl, 0), VG_ERR_NON_LIE);
    EXPECT_EQ(nIncrementeNumerique(&cl, cl), VG_ERR_NON_LIE);
    EXPECT_EQ(nNegatif(cl, &cl, 0), VG_ERR_NON_LIE);
    EXPECT_EQ(tLit<int32_t>(cl), 1);
    // Reached even when a check above fails, because EXPECT does not leave the test. An ASSERT
    // before this point could skip the restoring.
    gpfnEgaliteEx = pfnEgalite;
    gpfnAdditionEx = pfnAddition;
    gpfnNegationEx = pfnNegation;
    gpfnNONLogiqueEx = pfnNon;
}

// --- Binding
// --------------------------------------------------------------------------------------------------- The
// bound pointers are process-wide: each case binds in a child process, which reports its first failed check
// and exits 0 when all held.

#define CHILD_CHECK(condition)                                \
    do {                                                      \
        if (!(condition)) {                                   \
            std::fprintf(stderr, "failed: %s\n", #condition); \
            _exit(1);                                         \
        }                                                     \
    } while (0)

// Returns the runtime's handle in the same form as dlopen gives, so the binding calls treat it
// like any loaded module.
void* __hRuntime() {
    return tavrin::hGetModuleHandle();
}

// The pairs (1, 1) and (2, 3) are refused for the operators and (1, 2) for the conversions, while
// (3, 2) is accepted and its first number kept in gnVersionCalcVM. The pointers are cleared first,
// so a lookup made in spite of the refusal would show as a non-null pointer. Binding the runtime
// again must give back the very pointer saved at the start.
TEST(ValueOperatorsBinding, RefusedVersionsLookNothingUp) {
    EXPECT_EXIT(
        {
            const auto pfnAvant = gpfnEgaliteEx;
            gpfnEgaliteEx = nullptr;
            CHILD_CHECK(bInitVGCalcFromVM(__hRuntime(), 1, 1) == 0);
            CHILD_CHECK(bInitVGCalcFromVM(__hRuntime(), 2, 3) == 0);
            CHILD_CHECK(gpfnEgaliteEx == nullptr);
            gpfnConvDepExt = nullptr;
            CHILD_CHECK(bInitVGConvFromVM(__hRuntime(), 1, 2) == 0);
            CHILD_CHECK(gpfnConvDepExt == nullptr);
            // No module at all binds nothing either (rather than whatever the process exports).
            CHILD_CHECK(bInitVGCalcFromVM(nullptr, 2, 2) == 0);
            CHILD_CHECK(gpfnEgaliteEx == nullptr);
            CHILD_CHECK(bInitVGCalcFromVM(__hRuntime(), 3, 2) == 1);
            CHILD_CHECK(gpfnEgaliteEx == pfnAvant);
            CHILD_CHECK(gnVersionCalcVM == 3);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A return of 0 does not mean that nothing changed. The names that were found replace their
// pointers, while the missing modulo keeps its former one and ghCalcVM keeps its former handle, so
// operators of two modules are then mixed. The call counter goes from 0 after binding to 1 after
// one comparison, which proves that nEgalite now runs in the partial module. RTLD_LOCAL keeps that
// module's names out of the global scope, so they are reached through its handle.
TEST(ValueOperatorsBinding, AModuleLackingTheLastOperatorLeavesTheOthersBound) {
    EXPECT_EXIT(
        {
            void* hPartiel = dlopen(PGN_VM_PARTIAL_PATH, RTLD_NOW | RTLD_LOCAL);
            CHILD_CHECK(hPartiel != nullptr);
            const auto pfnModuloAvant = gpfnModuloEx;
            void* hAvant = ghCalcVM;
            CHILD_CHECK(bInitVGCalcFromVM(hPartiel, 2, 2) == 0);
            CHILD_CHECK(reinterpret_cast<void*>(gpfnCompareEx) == dlsym(hPartiel, "bCanCompareEx"));
            CHILD_CHECK(reinterpret_cast<void*>(gpfnEgaliteEx) == dlsym(hPartiel, "nEgaliteEx"));
            CHILD_CHECK(reinterpret_cast<void*>(gpfnDivisionEx) == dlsym(hPartiel, "nDivisionEx"));
            CHILD_CHECK(gpfnModuloEx == pfnModuloAvant);
            CHILD_CHECK(ghCalcVM == hAvant);
            // Binding calls nothing of the module.
            auto pfnAppels = reinterpret_cast<int (*)()>(dlsym(hPartiel, "nAppelsModulePartiel"));
            CHILD_CHECK(pfnAppels() == 0);
            // The bound operators are the module's from now on.
            int n = 0;
            CHILD_CHECK(nEgalite(clI4(1), clI4(1), &n, 0) == VM_ERR_OPERATION);
            CHILD_CHECK(pfnAppels() == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Binding conversions without a factory returns 0 but still records the conversion pointer and the
// handle, unlike the operator binding, which keeps its old handle. The factory pointer ends up
// null, so a decimal value has no object behind it: reading its bytes reports that there is no
// data, and its hash falls back to the type number. Binding the full runtime afterwards brings a
// factory back.
TEST(ValueOperatorsBinding, ConversionsNeedAFactory) {
    EXPECT_EXIT(
        {
            void* hPartiel = dlopen(PGN_VM_PARTIAL_PATH, RTLD_NOW | RTLD_LOCAL);
            CHILD_CHECK(hPartiel != nullptr);
            CHILD_CHECK(bInitVGConvFromVM(hPartiel, 2, 2) == 0);
            CHILD_CHECK(reinterpret_cast<void*>(gpfnConvDepExt) ==
                        dlsym(hPartiel, "nConversionDepassementExt"));
            CHILD_CHECK(ghConvVM == hPartiel);
            CHILD_CHECK(gpiVMFactory == nullptr);
            CHILD_CHECK(bInitFactory(hPartiel) == 0);
            // Without a factory a decimal value has no object; it answers instead of crashing.
            CAny cl;
            cl.SetType(VG_DECIMAL, 0);
            unsigned char aby[18];
            CHILD_CHECK(cl->nFillDataBuffer(aby) == VG_ERR_PAS_DE_DONNEE);
            CHILD_CHECK(cl.dwGetHash() == VG_DECIMAL);
            CHILD_CHECK(bInitVGConvFromVM(__hRuntime(), 2, 2) == 1);
            CHILD_CHECK(gpiVMFactory != nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// When no name is found, both bindings return 0 and the state stays as it was, including ghConvVM,
// which still holds the runtime. This differs from the partial module, whose handle does get
// recorded for conversions.
TEST(ValueOperatorsBinding, AModuleWithoutAnyNameBindsNothing) {
    EXPECT_EXIT(
        {
            // The plug-in itself exports none of the virtual machine's names.
            void* hPlugin = dlopen(PGN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
            CHILD_CHECK(hPlugin != nullptr);
            const auto pfnAvant = gpfnCompareEx;
            CHILD_CHECK(bInitVGCalcFromVM(hPlugin, 2, 2) == 0);
            CHILD_CHECK(gpfnCompareEx == pfnAvant);
            CHILD_CHECK(bInitVGConvFromVM(hPlugin, 2, 2) == 0);
            CHILD_CHECK(ghConvVM == __hRuntime());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Both modules give 1, so the return value does not tell a module that was bound from one that had
// no binding exports to call.
TEST(ValueOperatorsBinding, HandingTheBindingOnToAnotherModule) {
    EXPECT_EXIT(
        {
            void* hPartiel = dlopen(PGN_VM_PARTIAL_PATH, RTLD_NOW | RTLD_LOCAL);
            void* hPlugin = dlopen(PGN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
            CHILD_CHECK(hPartiel != nullptr && hPlugin != nullptr);
            // A module without the exports has nothing to bind.
            CHILD_CHECK(bInitVGCalcFromServeur(hPartiel) == 1);
            CHILD_CHECK(bInitVGConvFromServeur_AVERIFIER(hPartiel) == 1);
            // Another plug-in binds the runtime this one was given.
            CHILD_CHECK(bInitVGCalcFromServeur(hPlugin) == 1);
            CHILD_CHECK(bInitVGConvFromServeur_AVERIFIER(hPlugin) == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
