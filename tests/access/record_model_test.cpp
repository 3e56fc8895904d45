// The record model of a data access: the columns that order a browse when nothing else does, and
// the dump of the current record that the engine's messages carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/record.h"
#include "driver/na_error.h"
#include "statement/fake_items.h"
#include "statement/na_column.h"
#include "statement/statement_table_fixture.h"
#include "statement/value_helpers.h"
#include "toolkit/string_concat.h"

namespace {

using pgntest::STGoldenItem;
using STKey = tavrin::CRuntimeItemDescription::STKey;

// A flag left out here keeps its default. Whether a key may be NULL is not said by these constants
// but by the bool after them in each item: false is used where the key cannot be NULL.
constexpr STKey kPrimary{.bKey = true, .bPrimary = true, .bUnique = true};
constexpr STKey kUnique{.bKey = true, .bUnique = true};
constexpr STKey kDuplicates{.bKey = true, .bDuplicates = true};
constexpr STKey kUniqueComposite{.bKey = true, .bUnique = true, .bComposed = true};
constexpr STKey kDuplicatesComposite{.bKey = true, .bDuplicates = true, .bComposed = true};

// Joins the names in the order the record lists them, so a comparison checks the choice of columns
// and their rank at once. A record with no order column gives an empty string.
std::wstring sOrderBy(const CNARecord* pclRecord) {
    std::wstring s;
    for (int i = 0; i < pclRecord->nGetNbColumnOrder(); ++i)
        s += (i > 0 ? L"," : L"") + std::wstring(pclRecord->pclGetColumnOrderNoRef(i)->pszGetName());
    return s;
}

// The cases follow the passes that build the list: the automatic identifier, unique keys, keys
// with duplicates, then the remaining columns. The first two end the list when they identify a row
// by themselves; a unique key that may hold NULL does not, so the later passes still add to it.
TEST(RecordModel, OrderByColumnsOfATable) {
    struct Case {
        const char* pszWhat;
        // Only a view of its items: the arrays behind it live as long as aCases because the cases
        // are brace-initialised in place. A list assigned from a temporary would dangle.
        std::initializer_list<STGoldenItem> lstItems;
        const wchar_t* pszOrderBy;
    };
    // Declaration order differs from the expected order where rank matters: Autre, Notes, Nom, Ref
    // gives Ref (unique), Nom (duplicates), Autre (no key), with the memo Notes dropped. For
    // PaysNom over Pays and Nom, Nom is already listed by its own key, so the composite adds
    // nothing and Ville, Pays follow as declared; expanding it would give Nom,Pays,Ville.
    const Case aCases[] = {
        {"the automatic identifier alone, even beside unique keys",
         {{L"Code", NA_IT_I4, 4, kUnique, false}, {L"IDClient", NA_IT_IDAUTO, 8, kPrimary, false}},
         L"IDClient"},
        {"a unique key that cannot be NULL alone",
         {{L"Nom", NA_IT_TEXTE, 21, kDuplicates},
          {L"Code", NA_IT_I4, 4, kUnique, false},
          {L"Ville", NA_IT_TEXTE, 21, {}}},
         L"Code"},
        {"a nullable unique key, then the keys with duplicates, then the rest but memos",
         {{L"Autre", NA_IT_I4, 4, {}},
          {L"Notes", NA_IT_MEMOTEXTE, 8, {}},
          {L"Nom", NA_IT_TEXTE, 21, kDuplicates},
          {L"Ref", NA_IT_TEXTE, 11, kUnique}},
         L"Ref,Nom,Autre"},
        {"a unique composite key that cannot be NULL: its components alone",
         {{L"a", NA_IT_I4, 4, {}},
          {L"b", NA_IT_I4, 4, {}},
          {L"c", NA_IT_I4, 4, kDuplicates},
          {L"AB", NA_IT_BINAIRE, 8, kUniqueComposite, false, {L"b", L"a"}}},
         L"b,a"},
        {"a nullable unique composite key: its components, then the passes go on",
         {{L"a", NA_IT_I4, 4, {}},
          {L"b", NA_IT_I4, 4, {}},
          {L"c", NA_IT_I4, 4, {}},
          {L"AB", NA_IT_BINAIRE, 8, kUniqueComposite, true, {L"a", L"b"}}},
         L"a,b,c"},
        {"a composite key with a component already listed is not expanded",
         {{L"Nom", NA_IT_TEXTE, 21, kDuplicates},
          {L"Ville", NA_IT_TEXTE, 21, {}},
          {L"Pays", NA_IT_TEXTE, 21, {}},
          {L"PaysNom", NA_IT_BINAIRE, 8, kDuplicatesComposite, true, {L"Pays", L"Nom"}}},
         L"Nom,Ville,Pays"},
        {"a composite key with duplicates adds its components in their order",
         {{L"Nom", NA_IT_TEXTE, 21, {}},
          {L"Ville", NA_IT_TEXTE, 21, {}},
          {L"Pays", NA_IT_TEXTE, 21, {}},
          {L"PaysNom", NA_IT_BINAIRE, 8, kDuplicatesComposite, true, {L"Pays", L"Nom"}}},
         L"Pays,Nom,Ville"},
    };
    for (const Case& c : aCases) {
        pgntest::CStatementTable t(c.lstItems);
        ASSERT_TRUE(t.bReady()) << c.pszWhat << ": "
                                << std::string(t.sInitError().begin(), t.sInitError().end());
        EXPECT_EQ(sOrderBy(t.pclRecord()), c.pszOrderBy) << c.pszWhat;
    }
}

// A record whose columns are made without a driver.
class CLayoutRecord : public CNARecord {
public:
    CLayoutRecord() : CNARecord(nullptr) {}
    // Builds a plain column straight from the item's description, so the layout checks of
    // bInitRecord can run with no data access behind the record.
    CNAColumn* _pclAllocColumn(CNAError*, INAItemDescription* piItem) override {
        return new CNAColumn(piItem);
    }
};

// Every item the record reads and writes has a place in it: an item without an offset (as in the
// description the driver gives of a table, handed back unchanged) is refused with the item's name,
// rather than every value reading 0. A description without items is a table without columns.
TEST(RecordModel, ItemsWithoutAPlaceAreRefused) {
    struct Case {
        const char* pszWhat;
        // Offsets in the record's buffer, where -1 means the item has no place. 0 is a valid
        // offset, the one N has when placed.
        int nOffsetN;
        int nOffsetT;
        int nItems;
        const wchar_t* pszRefused;  // null: the record is built
    };
    const Case aCases[] = {
        {"every item placed", 0, 4, 2, nullptr},
        {"the second item without a place", 0, -1, 2, L"T"},
        {"no item placed, the first one named", -1, -1, 2, L"N"},
        {"no item at all", 0, 0, 0, nullptr},
    };
    for (const Case& c : aCases) {
        // N takes bytes 0 to 3 and T bytes 4 to 11, which makes the 12 bytes given to the source
        // below.
        pgntest::CFakeItem clN(L"N", NA_IT_I4, c.nOffsetN, 4, 0);
        pgntest::CFakeItem clT(L"T", NA_IT_TEXTE, c.nOffsetT, 8, 1);
        std::vector<pgntest::CFakeItem*> vItems{&clN, &clT};
        // Cutting the vector to 0 gives the description without items. It holds plain pointers, so
        // the two items themselves stay alive on the stack.
        vItems.resize(static_cast<size_t>(c.nItems));
        pgntest::CFakeSource clSource(vItems, 12, c.nItems);
        // The record is counted by reference: the AddRef here is paired with the nRelease that
        // ends the loop body, before the source and items it was built from go out of scope.
        auto* pclRecord = new CLayoutRecord();
        pclRecord->AddRef();
        CNAError clError;
        // The checks from here on are EXPECT, not ASSERT, so that a failing case still reaches the
        // release.
        EXPECT_EQ(pclRecord->bInitRecord(&clSource, nullptr, nullptr, &clError),
                  c.pszRefused == nullptr ? 1 : 0)
            << c.pszWhat;
        if (c.pszRefused != nullptr) {
            EXPECT_EQ(clError.nGetUserErrorCode(), 4u) << c.pszWhat;
            const std::wstring sDump = clError.StringDump().pszGet();
            // The angle brackets are part of the search, since a lone N or T could match a letter
            // anywhere in the dump.
            EXPECT_NE(sDump.find(L"<" + std::wstring(c.pszRefused) + L">"), std::wstring::npos)
                << c.pszWhat << ": " << std::string(sDump.begin(), sDump.end());
        } else {
            EXPECT_EQ(pclRecord->nGetNbColumn(), c.nItems) << c.pszWhat;
        }
        pclRecord->nRelease();
    }
}

// The dump: the record id (here the record's values), the NULL flags of the runtime's record, byte by byte
// with the first item in the highest bit, then one line per column before the composite keys.
TEST(RecordModel, DumpOfTheCurrentRecord) {
    // Nine simple columns, one more than a byte of flags can hold, so that i8 falls into the
    // second byte.
    pgntest::CStatementTable t({{L"i0", NA_IT_I4, 4, {}},
                                {L"i1", NA_IT_I4, 4, {}},
                                {L"i2", NA_IT_I4, 4, {}},
                                {L"i3", NA_IT_I4, 4, {}},
                                {L"i4", NA_IT_I4, 4, {}},
                                {L"i5", NA_IT_I4, 4, {}},
                                {L"i6", NA_IT_I4, 4, {}},
                                {L"i7", NA_IT_I4, 4, {}},
                                {L"i8", NA_IT_I4, 4, {}},
                                {L"K", NA_IT_BINAIRE, 8, kDuplicatesComposite, true, {L"i0", L"i1"}}});
    ASSERT_TRUE(t.bReady());
    // Each call starts from a new buffer, so the second dump does not follow the first, and
    // returns a copy because the buffer ends with the call.
    const auto fnDump = [&] {
        CXYStringConcat<wchar_t> cl(256);
        CNAError clError;
        t.pclRecord()->CurrentRecordToString(&cl, &clError);
        return std::wstring(cl.pszGet());
    };
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(t.bSet((L"i" + std::to_wstring(i)).c_str(), pgntest::clInt(i * 11)));
    // i0 holds 0 and still has its flag set: a zero is a value, not NULL. The composite key K gets
    // no line.
    EXPECT_EQ(fnDump(),
              L"<Record ID> : record values (38 bytes)\n<NullValuesFlags (0=NULL)> : 11111111 10000000\n"
              L"<i0> = <0>\n<i1> = <11>\n<i2> = <22>\n<i3> = <33>\n<i4> = <44>\n<i5> = <55>\n<i6> = <66>\n"
              L"<i7> = <77>\n<i8> = <88>");

    ASSERT_TRUE(t.bSet(L"i2", pgntest::clNull(VG_I4)));
    ASSERT_TRUE(t.bSet(L"i8", pgntest::clNull(VG_I4)));
    // i2 clears the third bit from the left of the first byte, 11111111 to 11011111, and i8 the
    // highest bit of the second, 10000000 to 00000000. The size stays 38 bytes, as a NULL column
    // keeps its place.
    EXPECT_EQ(fnDump(),
              L"<Record ID> : record values (38 bytes)\n<NullValuesFlags (0=NULL)> : 11011111 00000000\n"
              L"<i0> = <0>\n<i1> = <11>\n<i2> = <NULL>\n<i3> = <33>\n<i4> = <44>\n<i5> = <55>\n"
              L"<i6> = <66>\n<i7> = <77>\n<i8> = <NULL>");
}

}  // namespace
