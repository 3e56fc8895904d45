// The libpq connection string: entry separation, the escaping libpq reads back, and the client
// encoding chosen for a code page.
#include <gtest/gtest.h>

#include <cstring>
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

// Bytes given as they stand (what the environment holds, in whatever code page) are escaped byte for
// byte: libpq reads each escaped byte back as it was, a trail byte 0x5C of a double-byte character too.
TEST_F(ConnectionString, BytesAreEscapedByteForByte) {
    struct {
        const char* pszValue;
        const char* pszExpected;
    } const aCases[] = {
        {"", "k=''"},
        {"-c a=b", "k='-c a=b'"},
        {"-c a=it's\\ x", "k='-c a=it\\'s\\\\ x'"},
        {"\x83\x5c", "k=\x83\\\x5c"},
        {"caf\xc3\xa9", "k=caf\xc3\xa9"},
    };
    for (const auto& c : aCases) {
        cl.Vide();
        psql::bFormatCnxParamBytes(&cl, L"k", c.pszValue, std::strlen(c.pszValue), 65001);
        EXPECT_EQ(sText(), c.pszExpected) << c.pszValue;
    }
}

// A server setting among the options a session starts with: the server splits them at white space
// and reads a backslash as taking the next character as it is.
TEST_F(ConnectionString, ServerSettingsEscapeWhiteSpaceAndBackslashes) {
    psql::AddServerSetting(&cl, "datestyle", "iso,ymd");
    EXPECT_EQ(sText(), "-c datestyle=iso,ymd");
    psql::AddServerSetting(&cl, "application_name", "a b\\c\td");
    EXPECT_EQ(sText(), "-c datestyle=iso,ymd -c application_name=a\\ b\\\\c\\\td");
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
