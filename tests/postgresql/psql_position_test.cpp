// The PostgreSQL saved position: its bookmark and best-key value beside the generic position.
#include <gtest/gtest.h>

#include <string>

#include "postgresql/psql_position.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

std::wstring sText(const CAny& cl) {
    const wchar_t* psz = nullptr;
    return cl->nGetPCWSTR(&psz) == VG_OK && psz != nullptr ? psz : L"";
}

TEST(PsqlPosition, ParametersKeepTheBookmarkAndACopyOfTheKeyValue) {
    auto* pcl = new CPSQLPosition;
    pcl->AddRef();
    EXPECT_EQ(pcl->bParametersSet(), 0);
    EXPECT_EQ(pcl->llGetBookmark(), 0);
    EXPECT_EQ(pcl->pclGetBestKeyValue()->nGetType(), 0);

    CAny clKey = pgntest::clTextW(L"dupont");
    ASSERT_EQ(pcl->bSetParameters(int64_t{5000000000}, &clKey), 1);
    EXPECT_EQ(pcl->bParametersSet(), 1);
    EXPECT_EQ(pcl->llGetBookmark(), int64_t{5000000000});
    // A copy: the caller's value may change afterwards.
    clKey = pgntest::clInt(3);
    EXPECT_EQ(pcl->pclGetBestKeyValue()->nGetType(), VG_DSTRW);
    EXPECT_EQ(sText(*pcl->pclGetBestKeyValue()), L"dupont");

    // Its own value given back keeps it; another replaces type and value.
    ASSERT_EQ(pcl->bSetParameters(7, pcl->pclGetBestKeyValue()), 1);
    EXPECT_EQ(sText(*pcl->pclGetBestKeyValue()), L"dupont");
    ASSERT_EQ(pcl->bSetParameters(8, &clKey), 1);
    EXPECT_EQ(pcl->pclGetBestKeyValue()->nGetType(), VG_I4);
    EXPECT_EQ(pcl->llGetBookmark(), 8);

    pcl->InvalidateBookmark();
    EXPECT_EQ(pcl->llGetBookmark(), 0);
    EXPECT_EQ(pcl->pclGetBestKeyValue()->nGetType(), VG_I4);
    // The generic part is untouched by the bookmark.
    EXPECT_EQ(pcl->nGetRowId(), -1);
    pcl->nRelease();
}

}  // namespace
