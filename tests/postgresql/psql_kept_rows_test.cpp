// Rows kept compactly in memory: every value comes back as it went in, in order, across blocks and
// past a block's size, and the memory held stays close to the values' own size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "postgresql/psql_kept_rows.h"

namespace {

using Row = std::vector<std::optional<std::string>>;

bool bAdd(CPSQLKeptRows* pcl, const Row& row) {
    std::vector<CPSQLKeptRows::STValue> tab(row.size());
    for (size_t c = 0; c < row.size(); ++c)
        if (row[c]) tab[c] = {row[c]->c_str(), static_cast<uint32_t>(row[c]->size())};
    return pcl->bAdd(tab.data(), static_cast<int>(tab.size()));
}

// The row taken last, each value checked for its terminator.
Row rowTaken(const CPSQLKeptRows& cl) {
    Row row;
    for (int c = 0; c < cl.nGetColumns(); ++c) {
        const CPSQLKeptRows::STValue& st = cl.pstGetRow()[c];
        if (st.pszText == nullptr) {
            row.emplace_back();
            continue;
        }
        EXPECT_EQ(st.pszText[st.nLength], '\0');
        row.emplace_back(std::string(st.pszText, st.nLength));
    }
    return row;
}

TEST(KeptRows, ValuesComeBackInOrderWithNullsEmptiesAndLongValues) {
    const std::string sLong(CPSQLKeptRows::knBlockSize * 3 + 7, 'x');
    const std::vector<Row> tabRows = {
        {"1", "plain", std::nullopt},
        {"2", "",
         "Orl\xc3\xa9"
         "ans"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"4", sLong, "after the long one"},
        {"5", "", ""},
    };
    CPSQLKeptRows cl;
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (const Row& row : tabRows) ASSERT_TRUE(bAdd(&cl, row));
        EXPECT_EQ(cl.nCount(), tabRows.size());
        for (const Row& row : tabRows) {
            ASSERT_TRUE(cl.bTakeNext());
            EXPECT_EQ(rowTaken(cl), row);
        }
        EXPECT_EQ(cl.nCount(), 0u);
        EXPECT_FALSE(cl.bTakeNext());
        // The row taken last stays readable after the end.
        EXPECT_EQ(rowTaken(cl), tabRows.back());
        cl.Clear();
        EXPECT_EQ(cl.nGetBytes(), 0u);
    }
    // Rows of another width after a clear; rows without values at all.
    ASSERT_TRUE(bAdd(&cl, {"a"}));
    EXPECT_FALSE(bAdd(&cl, {"a", "b"}));
    cl.Clear();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(bAdd(&cl, {}));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cl.bTakeNext());
    EXPECT_FALSE(cl.bTakeNext());
}

TEST(KeptRows, MemoryFollowsTheValuesAndShrinksAsRowsAreTaken) {
    // 50,000 rows of three small values: about 22 bytes of text and 12 of lengths each.
    CPSQLKeptRows cl;
    size_t nValues = 0;
    const int nRows = 50000;
    for (int i = 0; i < nRows; ++i) {
        const Row row = {std::to_string(i), "name " + std::to_string(i),
                         i % 7 ? std::optional<std::string>("town") : std::nullopt};
        for (const auto& v : row) nValues += sizeof(uint32_t) + (v ? v->size() + 1 : 0);
        ASSERT_TRUE(bAdd(&cl, row));
    }
    EXPECT_GE(cl.nGetBytes(), nValues);
    EXPECT_LE(cl.nGetBytes(), nValues + CPSQLKeptRows::knBlockSize);
    for (int i = 0; i < nRows / 2; ++i) ASSERT_TRUE(cl.bTakeNext());
    EXPECT_EQ(rowTaken(cl), (Row{std::to_string(nRows / 2 - 1), "name " + std::to_string(nRows / 2 - 1),
                                 (nRows / 2 - 1) % 7 ? std::optional<std::string>("town") : std::nullopt}));
    EXPECT_LE(cl.nGetBytes(), nValues / 2 + 2 * CPSQLKeptRows::knBlockSize);
}

}  // namespace
