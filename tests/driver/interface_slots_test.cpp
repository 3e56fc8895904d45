// The runtime reaches the plug-in's objects, and the plug-in the runtime's, by slot number alone. A
// caller written in C (interface_slots.c), with its own tables of function pointers in the order
// the interfaces give, calls a few slots of each interface on real objects: a slot added, removed or
// moved on the C++ side sends those calls to other functions, and these answers change.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver/exports.h"
#include "driver/table.h"
#include "host/runtime/connection_description.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/string_allocator.h"
#include "interface_slots.h"
#include "interfaces/INADriverSQL.h"
#include "interfaces/INAError.h"
#include "toolkit/xerror.h"

namespace {

// Runs the C callers on real driver and runtime objects and compares their answers with known
// values. The first test goes from the driver to its errors and its SQL driver, the second from a
// data source description to a table, and the third covers the runtime's services and the error
// record. Each test releases the references it created or was handed, and reads strings before the
// object that owns them goes. The helper here turns a null string into visible text, so a missing
// answer fails a comparison instead of crashing it.
std::wstring sOf(const wchar_t* psz) {
    return psz != nullptr ? psz : L"(null)";
}

struct STRoot {
    int n[4];
};

STRoot stRoot(void* pObject) {
    STRoot st{};
    pgn_slots_root(pObject, st.n);
    return st;
}

// The version pair differs from one interface to the next, for example 18 and 17 for the driver
// but 4 and 2 for the SQL driver, so it also tells whether the right object was reached. Slots 2
// and 3 answer -1 for the objects checked here.
void ExpectRoot(void* pObject, int nVersion, int nCompat) {
    const STRoot st = stRoot(pObject);
    EXPECT_EQ(st.n[0], nVersion);
    EXPECT_EQ(st.n[1], nCompat);
    EXPECT_EQ(st.n[2], -1);
    EXPECT_EQ(st.n[3], -1);
}

TEST(InterfaceSlots, DriverSQLDriverAndErrorsThroughTheirTables) {
    INADriver* piDriver = piQueryInterface();
    ASSERT_NE(piDriver, nullptr);
    auto* piHote = new tavrin::CConnectionDescription;
    piHote->Name(L"Ventes").Server(L"127.0.0.1").DataBase(L"ventes").User(L"u").Password(L"p");

    ExpectRoot(piDriver, 18, 17);
    // Cleared first, so that an error pointer no call has written reads as null.
    PgnDriverAnswers st{};
    ASSERT_EQ(pgn_slots_driver(piDriver, piHote, &st), 1);
    // One reference is left after the add and release, the one piQueryInterface handed over. It is
    // dropped on the last line of the test.
    EXPECT_EQ(st.release_after_add_ref, 1);
    EXPECT_NE(st.sql_driver, nullptr);
    EXPECT_EQ(st.interface_7, nullptr);
    EXPECT_EQ(st.valid_connection, 1);
    EXPECT_EQ(st.close_unknown, 1) << "closing a connection never opened succeeds quietly";
    EXPECT_EQ(st.error_close, nullptr);
    // Committing, unlike closing, fails on a connection that was never opened, and leaves the
    // error examined below.
    EXPECT_EQ(st.commit, 0);
    EXPECT_EQ(st.lock, 0);
    EXPECT_EQ(st.providers, 0);

    // The errors handed out, read through their own table.
    ASSERT_NE(st.error_commit, nullptr);
    ExpectRoot(st.error_commit, 1, 1);
    PgnErrorAnswers stError{};
    pgn_slots_error(st.error_commit, &stError);
    EXPECT_EQ(stError.id, 14u);
    EXPECT_EQ(stError.type, NA_ERRORTYPE_GENERIC);
    EXPECT_NE(sOf(stError.text).find(L"La connexion <Ventes> n'est pas une connexion valide."), std::wstring::npos)
        << sOf(stError.text);
    // The same question asked through the C++ class must give the same answer as the slot, which
    // ties the two views to one object.
    EXPECT_EQ(stError.record, static_cast<INAError*>(st.error_commit)->pclGetXError());
    EXPECT_EQ(stError.level, static_cast<int>(static_cast<INAError*>(st.error_commit)->eGetErrorLevel()));
    ASSERT_NE(st.error_providers, nullptr);
    pgn_slots_error(st.error_providers, &stError);
    EXPECT_EQ(stError.type, NA_ERRORTYPE_UNSUPPORTED);
    // The error of the close is not in the list because it was checked to be null above.
    for (void* p : {st.error_commit, st.error_lock, st.error_providers})
        if (p != nullptr) pgn_slots_error_release(p);

    // The SQL driver: its reserved and empty slots, then the slots on either side of them.
    ExpectRoot(st.sql_driver, 4, 2);
    PgnDriverSQLAnswers stSQL{};
    ASSERT_EQ(pgn_slots_driver_sql(st.sql_driver, &stSQL), 1);
    EXPECT_EQ(stSQL.interface_1, nullptr);
    EXPECT_EQ(stSQL.reserved_3, nullptr);
    EXPECT_EQ(stSQL.load, 1);
    EXPECT_EQ(stSQL.free, 1);
    EXPECT_EQ(stSQL.set_vm, 1);
    EXPECT_EQ(stSQL.release_after_add_ref, 1);
    EXPECT_EQ(stSQL.description, nullptr) << "connection 99 does not exist";
    if (stSQL.error_description != nullptr) pgn_slots_error_release(stSQL.error_description);
    // Returns the reference piGetInterface gave, before the driver itself is released.
    static_cast<INADriverSQL*>(st.sql_driver)->nExternalRelease();

    piHote->nExternalRelease();
    EXPECT_EQ(piDriver->nExternalRelease(), 0);
}

TEST(InterfaceSlots, TableAndDescriptionsThroughTheirTables) {
    auto* piSource = new tavrin::CRuntimeDataSourceDescription(L"CLIENT", L"public.client");
    // Given as a number because the same number must come back through the C table, where
    // type_of_b is a plain 2.
    constexpr auto eTexte = static_cast<eNA_ITEMTYPE>(2);
    constexpr auto eEntier4 = static_cast<eNA_ITEMTYPE>(5);
    for (auto* pclItem : {new tavrin::CRuntimeItemDescription(L"A", eEntier4, 4),
                          new tavrin::CRuntimeItemDescription(L"B", eTexte, 51)}) {
        piSource->AddItem(pclItem);
        // The source keeps the item through its own reference, so the test can drop the one it got
        // from new.
        pclItem->nExternalRelease();
    }

    ExpectRoot(piSource, 6, 1);
    PgnDescriptionAnswers stDesc{};
    pgn_slots_description(piSource, &stDesc);
    EXPECT_EQ(sOf(stDesc.logical_name), L"CLIENT");
    EXPECT_EQ(sOf(stDesc.db_table_name), L"public.client");
    EXPECT_EQ(stDesc.items, 2);
    EXPECT_EQ(sOf(stDesc.name_of_b), L"B");
    EXPECT_EQ(stDesc.size_of_b, 51);
    EXPECT_EQ(stDesc.type_of_b, 2);
    EXPECT_EQ(sOf(stDesc.name_of_0), L"A");

    auto* pclTable = new CNATable(L"CLIENT", piSource, nullptr);
    // Two different numbers, so that swapped context slots would be noticed.
    tavrin::CContext clContexte(1, 2);
    ExpectRoot(pclTable, 11, 8);
    PgnTableAnswers stTable{};
    pgn_slots_table(pclTable, &clContexte, &stTable);  // its last release ends the table
    EXPECT_EQ(stTable.opened, 0);
    // The cast gives the address of the interface base, which is what the slot returned; comparing
    // with the class pointer directly could differ if the base were not first.
    EXPECT_EQ(stTable.description, static_cast<INADataSourceDescription*>(piSource));
    EXPECT_EQ(stTable.error_description, nullptr);
    EXPECT_EQ(stTable.virtual_move, 0);
    EXPECT_EQ(stTable.release, 0);
    // Drops only the reference the table's answer added. The test's own is released at the end.
    if (stTable.description != nullptr) piSource->nExternalRelease();

    uintptr_t tabIds[2] = {};
    pgn_slots_context(&clContexte, tabIds);
    EXPECT_EQ(tabIds[0], 1u);
    EXPECT_EQ(tabIds[1], 2u);
    piSource->nExternalRelease();
}

TEST(InterfaceSlots, RuntimeServicesAndTheErrorRecordThroughTheirTables) {
    auto* piHote = new tavrin::CConnectionDescription;
    piHote->Name(L"Ventes").Server(L"db1").DataBase(L"ventes").User(L"u").Password(L"p");
    PgnConnectionAnswers stCnx{};
    pgn_slots_connection(piHote, &stCnx);
    EXPECT_EQ(sOf(stCnx.user), L"u");
    EXPECT_EQ(sOf(stCnx.password), L"p");
    EXPECT_EQ(sOf(stCnx.server), L"db1");
    EXPECT_EQ(sOf(stCnx.database), L"ventes");
    EXPECT_EQ(sOf(stCnx.name), L"Ventes");
    // A new connection description starts with one reference: the caller's add and release go 1,
    // 2, 1.
    EXPECT_EQ(stCnx.release, 1);
    piHote->nExternalRelease();

    EXPECT_EQ(pgn_slots_string_allocator(tavrin::pclGetStrMemAlloc()), 1);

    // The toolkit's error record, whose layout the runtime's factory shares: the text slots in
    // their order after the destructors and the release.
    auto* pclRecord = new _CXErrorModule39;
    // Gives the record the one reference that dwRelease drops at the end of the calls, which is
    // why 0 is expected and why the record is not deleted here.
    pclRecord->dwAddRef();
    PgnRecordAnswers stRecord{};
    // The cast matters: a void pointer loses the type, so it must already point at the base whose
    // table the C side reads.
    pgn_slots_error_record(static_cast<CXError*>(pclRecord), &stRecord);
    EXPECT_EQ(sOf(stRecord.allocated), L"ab");
    EXPECT_EQ(sOf(stRecord.concatenated), L"abcd");
    EXPECT_EQ(sOf(stRecord.replaced), L"xyz");
    EXPECT_EQ(sOf(stRecord.resized), L"x");
    EXPECT_EQ(stRecord.after_delete, nullptr);
    EXPECT_EQ(stRecord.release, 0u);
}

}  // namespace
