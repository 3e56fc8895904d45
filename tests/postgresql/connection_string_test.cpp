// The libpq connection string: entry separation, the escaping libpq reads back, and the client
// encoding chosen for a code page.
#include <gtest/gtest.h>

#include <string>

#include "postgresql/connection_string.h"

namespace {

// The builder the connection uses: UTF-8 master text.
struct ConnectionString : ::testing::Test {
    CTStringConcatAW cl{65001, 1252};
    std::string sText() { return cl.pszGetA(); }
};

TEST_F(ConnectionString, EntriesAreSeparatedByOneBlankAndNumbersAreDecimal) {
    psql::bFormatCnxParam(&cl, L"host", L"db1");
    psql::bFormatCnxParam(&cl, L"port", 5433);
    psql::bFormatCnxParam(&cl, L"dbname", L"sales");
    psql::bFormatCnxParam(&cl, L"user", L"u");
    EXPECT_EQ(sText(), "host=db1 port=5433 dbname=sales user=u");
}

TEST_F(ConnectionString, ValuesAreEscapedAsLibpqReadsThem) {
    struct {
        const wchar_t* pszValue;
        const char* pszExpected;
    } const aCases[] = {
        {nullptr, "k=''"},
        {L"", "k=''"},
        {L"plain", "k=plain"},
        {L"two words", "k='two words'"},
        {L"tab\there", "k='tab\there'"},
        {L"line\nfeed", "k='line\nfeed'"},
        {L"cr\rvt\vff\f", "k='cr\rvt\vff\f'"},
        {L"a\\b", "k=a\\\\b"},
        {L"it's", "k=it\\'s"},
        {L"it's a\\b", "k='it\\'s a\\\\b'"},
        {L"'", "k=\\'"},
        // Non-ASCII text reaches libpq as UTF-8.
        {L"mot de passe \u00e9t\u00e9", "k='mot de passe \xc3\xa9t\xc3\xa9'"},
    };
    for (const auto& c : aCases) {
        cl.Vide();
        psql::bFormatCnxParam(&cl, L"k", c.pszValue);
        EXPECT_EQ(sText(), c.pszExpected) << (c.pszValue ? c.pszExpected : "(null)");
    }
}

TEST_F(ConnectionString, NegativeNumbersKeepTheirSign) {
    psql::bFormatCnxParam(&cl, L"connect_timeout", 0);
    psql::bFormatCnxParam(&cl, L"x", -5);
    EXPECT_EQ(sText(), "connect_timeout=0 x=-5");
}

TEST(ClientEncoding, CodePagesMapToTheirServerNames) {
    struct {
        unsigned nCodePage;
        const wchar_t* pszName;
    } const aCases[] = {
        {874, L"WIN874"},   {932, L"SJIS"},     {936, L"GBK"},       {949, L"UHC"},      {950, L"EUC_TW"},
        {1250, L"WIN1250"}, {1251, L"KOI8"},    {1252, L"WIN1252"},  {1253, L"WIN1253"}, {1254, L"WIN1254"},
        {1255, L"WIN1255"}, {1256, L"WIN1256"}, {1257, L"WIN1257"},  {1258, L"WIN1258"}, {1361, L"JOHAB"},
        {65001, L"UTF8"},   {0, L"WIN1252"},    {28591, L"WIN1252"}, {437, L"WIN1252"},
    };
    for (const auto& c : aCases)
        EXPECT_STREQ(psql::pszGetClientEncodingFromLocale(c.nCodePage), c.pszName) << c.nCodePage;
}

}  // namespace
