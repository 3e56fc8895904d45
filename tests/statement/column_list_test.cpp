// Column lists for INSERT, UPDATE and CREATE INDEX, and the record of columns whose NULL rows a
// condition excludes.
#include <gtest/gtest.h>

#include <string>

#include "fake_items.h"
#include "sql/column_list.h"
#include "sql/column_null_value_excluded.h"
#include "statement/na_column.h"

using pgntest::CFakeItem;

// Checks two helpers of the SQL builders by their visible results. The first joins names into one
// comma-separated text in a buffer that grows; the second maps columns to a flag, 1 when rows
// holding NULL there are still selected and 0 when they are excluded. A column without an entry
// reads as 1, and the combining tests follow from that default. Those tests build small left and
// right sets over shared columns, merge them under OR or AND, then read back both the flags and
// the entry count, since a missing entry and a stored 1 give the same flag.
enum eNAOperator : int32_t;

namespace {

// The enum is declared without its enumerators, so the operators are cast from their numbers.
const eNAOperator OR_OP = static_cast<eNAOperator>(1);
const eNAOperator AND_OP = static_cast<eNAOperator>(2);

TEST(ColumnList, NamesJoinedByCommasEmptyNamesIncluded) {
    CColumnList cl;
    EXPECT_STREQ(cl.pszGet(), L"");
    for (const wchar_t* psz : {L"a", L"b", L"c"}) cl.AddColumn(psz);
    EXPECT_EQ(std::wstring(cl.pszGet()), L"a,b,c");
    EXPECT_EQ(cl.nGetCount(), 3u);
    cl.Empty();
    EXPECT_EQ(std::wstring(cl.pszGet()), L"");
    for (const wchar_t* psz : {L"a", L"", L"c"}) cl.AddColumn(psz);
    EXPECT_EQ(std::wstring(cl.pszGet()), L"a,,c");
    cl.Empty();
    // A null name counts as an empty one. The text is still empty after it, yet the next name gets
    // its comma, so the separator cannot depend on the text's length.
    cl.AddColumn(nullptr);
    cl.AddColumn(L"x");
    EXPECT_EQ(std::wstring(cl.pszGet()), L",x");
}

TEST(ColumnList, GrowsByWholeBlocks) {
    CColumnList cl;
    cl.AddColumn(L"a");
    EXPECT_EQ(cl.nGetCapacity(), 1024u);
    const std::wstring sLong(1500, L'n');
    cl.AddColumn(sLong.c_str());
    // 1 for "a", 1 for the comma and 1500 for the name make 1502, which needs a second block of
    // 1024.
    EXPECT_EQ(cl.nGetLength(), 1502u);
    EXPECT_EQ(cl.nGetCapacity(), 2048u);
    EXPECT_EQ(std::wstring(cl.pszGet()), L"a," + sLong);
}

// The items come before the columns because members are initialised in declaration order and each
// column is built on its item's address. The destructor body releases the columns while the items
// still exist.
struct CColumns {
    CFakeItem itemA{L"Alpha", NA_IT_I4, 0, 4, 0};
    CFakeItem itemB{L"Beta", NA_IT_I4, 4, 4, 1};
    CFakeItem itemC{L"Gamma", NA_IT_I4, 8, 4, 2};
    CNAColumn* a = new CNAColumn(&itemA);
    CNAColumn* b = new CNAColumn(&itemB);
    CNAColumn* c = new CNAColumn(&itemC);
    CColumns() {
        for (CNAColumn* p : {a, b, c}) p->AddRef();
    }
    ~CColumns() {
        for (CNAColumn* p : {a, b, c}) p->nRelease();
    }
};

TEST(ColumnNullValueExcluded, MissingColumnsCountAsSelected) {
    CColumns t;
    CColumnNullValueExcluded cl;
    EXPECT_EQ(cl.bColumnValuesNullSelected(t.a), 1);
    cl.bSetColumnValuesNullSelected(t.a, 0);
    // A null column is ignored, so the count stays at 1.
    cl.bSetColumnValuesNullSelected(nullptr, 0);
    EXPECT_EQ(cl.nGetCount(), 1);
    EXPECT_EQ(cl.bColumnValuesNullSelected(t.a), 0);
    // The item is named "Alpha": lookup by name ignores case.
    EXPECT_EQ(cl.bColumnValuesNullSelected(L"ALPHA"), 0);
    EXPECT_EQ(cl.bColumnValuesNullSelected(L"beta"), 1);
    // Setting a column again updates its entry in place; going back to the default value does not
    // remove it.
    cl.bSetColumnValuesNullSelected(t.a, 1);
    EXPECT_EQ(cl.nGetCount(), 1);
    EXPECT_EQ(cl.bColumnValuesNullSelected(t.a), 1);
    cl.Reset();
    EXPECT_EQ(cl.nGetCount(), 0);
}

TEST(ColumnNullValueExcluded, CombiningUnderAndAndOr) {
    CColumns t;
    CColumnNullValueExcluded left, right;
    left.bSetColumnValuesNullSelected(t.a, 0);
    left.bSetColumnValuesNullSelected(t.b, 1);
    right.bSetColumnValuesNullSelected(t.b, 0);
    right.bSetColumnValuesNullSelected(t.c, 0);

    // OR: whatever one side leaves out, that side selects its NULL rows, and so does the OR:
    // a (excluded on the left only) and c (excluded on the right only) are selected, b too.
    CColumnNullValueExcluded orSet;
    // For b, 1 on the left OR 0 on the right gives 1.
    orSet.bCombineColumnValuesNullSelected(OR_OP, &left, &right);
    EXPECT_EQ(orSet.bColumnValuesNullSelected(t.a), 1);
    EXPECT_EQ(orSet.bColumnValuesNullSelected(t.b), 1);
    EXPECT_EQ(orSet.bColumnValuesNullSelected(t.c), 1);
    // Only a column both sides exclude stays excluded.
    CColumnNullValueExcluded both;
    both.bSetColumnValuesNullSelected(t.b, 0);
    both.bSetColumnValuesNullSelected(t.c, 1);
    CColumnNullValueExcluded orBoth;
    orBoth.bCombineColumnValuesNullSelected(OR_OP, &right, &both);
    EXPECT_EQ(orBoth.bColumnValuesNullSelected(t.b), 0);
    EXPECT_EQ(orBoth.bColumnValuesNullSelected(t.c), 1);

    // AND: every exclusion holds, c is added with 0.
    CColumnNullValueExcluded andSet;
    andSet.bCombineColumnValuesNullSelected(AND_OP, &left, &right);
    EXPECT_EQ(andSet.bColumnValuesNullSelected(t.a), 0);
    EXPECT_EQ(andSet.bColumnValuesNullSelected(t.b), 0);
    EXPECT_EQ(andSet.bColumnValuesNullSelected(t.c), 0);
    EXPECT_EQ(andSet.nGetCount(), 3);

    // OR with a single side records nothing; AND copies it.
    CColumnNullValueExcluded one;
    one.bCombineColumnValuesNullSelected(OR_OP, &left, nullptr);
    EXPECT_EQ(one.nGetCount(), 0);
    one.bCombineColumnValuesNullSelected(AND_OP, nullptr, &right);
    EXPECT_EQ(one.nGetCount(), 2);

    // OR against nothing empties the set; AND keeps it.
    andSet.bCombineColumnValuesNullSelected(AND_OP, static_cast<CColumnNullValueExcluded*>(nullptr));
    EXPECT_EQ(andSet.nGetCount(), 3);
    // The set itself is the left operand, and the absent side selects every NULL row, so none of
    // the three exclusions survives.
    andSet.bCombineColumnValuesNullSelected(OR_OP, static_cast<CColumnNullValueExcluded*>(nullptr));
    EXPECT_EQ(andSet.nGetCount(), 0);

    // One column at a time.
    CColumnNullValueExcluded single;
    // The column has no entry, so it reads as 1, and 1 OR 0 leaves nothing to exclude.
    single.bCombineColumnValuesNullSelected(OR_OP, t.a, 0);
    EXPECT_EQ(single.nGetCount(), 0);
    single.bCombineColumnValuesNullSelected(AND_OP, t.a, 0);
    EXPECT_EQ(single.bColumnValuesNullSelected(t.a), 0);
    single.bCombineColumnValuesNullSelected(OR_OP, t.a, 1);
    EXPECT_EQ(single.bColumnValuesNullSelected(t.a), 1);
}

TEST(ColumnNullValueExcluded, CopyCanInvert) {
    CColumns t;
    CColumnNullValueExcluded source, copy;
    source.bSetColumnValuesNullSelected(t.a, 0);
    source.bSetColumnValuesNullSelected(t.b, 1);
    // The second argument inverts each flag: a goes from 0 to 1, b from 1 to 0.
    copy.bCopyColumnValuesNullSelected(&source, 1);
    EXPECT_EQ(copy.bColumnValuesNullSelected(t.a), 1);
    EXPECT_EQ(copy.bColumnValuesNullSelected(t.b), 0);
    EXPECT_EQ(copy.pclGetColumn(0), t.a);
    // A null source leaves the earlier copy as it was instead of emptying it.
    copy.bCopyColumnValuesNullSelected(nullptr, 0);
    EXPECT_EQ(copy.nGetCount(), 2);
}

}  // namespace
