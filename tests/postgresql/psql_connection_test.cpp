// The PostgreSQL connection without a server: its connection string, the type knowledge (column
// types to item types, CREATE TABLE names, literals) and the bytea texts it decodes itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/item_description.h"
#include "driver/map_convert_type.h"
#include "driver/na_error.h"
#include "host/runtime/connection_description.h"
#include "postgresql/psql_connection.h"
#include "tests/statement/value_helpers.h"
#include "toolkit/string_concat_aw.h"
#include "values/any.h"
#include "values/date_time.h"

namespace {

// The server options every session starts with: the forms the driver reads dates, durations and
// floats in.
#define PGN_FORMS "-c datestyle=iso,ymd -c intervalstyle=postgres -c extra_float_digits=1"
const char* const kpszForms = " options='" PGN_FORMS "'";

// A connection on a stand-in description, released with the fixture.
struct PsqlConnection : ::testing::Test {
    tavrin::CConnectionDescription* piHost = new tavrin::CConnectionDescription;
    CPSQLConnection* pcl = nullptr;

    CPSQLConnection* pclMake() {
        pcl = new CPSQLConnection(L"test", piHost);
        pcl->AddRef();
        return pcl;
    }
    void TearDown() override {
        if (pcl != nullptr) pcl->nRelease();
        piHost->nExternalRelease();
    }
    std::string sConnectionString(const char* pszDefaultOptions = nullptr, int bSessionSettings = 1) {
        CTStringConcatAW cl(65001, 1252);
        pcl->_bBuildConnectionString(&cl, nullptr, pszDefaultOptions, bSessionSettings);
        return cl.pszGetA();
    }
};

TEST_F(PsqlConnection, DialectOfTheServer) {
    pclMake();
    EXPECT_EQ(pcl->m_eDataSource, NA_DATASOURCE_POSTGRESQL);
    EXPECT_STREQ(pcl->m_clOpenQuote.pszGet(), L"\"");
    EXPECT_STREQ(pcl->m_clCloseQuote.pszGet(), L"\"");
    EXPECT_EQ(pcl->m_nOpenQuoteLen, 1);
    EXPECT_EQ(pcl->m_nCloseQuoteLen, 1);
    EXPECT_EQ(pcl->bIsOpen(), 0);
    EXPECT_EQ(pcl->bSupportOrderByMemo(), 1);
    EXPECT_EQ(pcl->bSupportItemTime(), 1);
    EXPECT_EQ(pcl->bNULLBeforeNotNULL(), 0);
    EXPECT_EQ(pcl->eGetNAErrorType(23505), NA_ERRORTYPE_DUPLICATE);
    EXPECT_EQ(pcl->eGetNAErrorType(23502), NA_ERRORTYPE_NULL);
    EXPECT_EQ(pcl->eGetNAErrorType(23503), NA_ERRORTYPE_GENERIC);
    EXPECT_EQ(pcl->eGetNAErrorType(0), NA_ERRORTYPE_GENERIC);
    // Closing what is not open succeeds.
    CNAError clError;
    EXPECT_EQ(pcl->bClose(&clError), 1);
}

TEST_F(PsqlConnection, ConnectionStringHoldsTheGivenEntriesInTheirOrder) {
    piHost->Server(L"db1").Port(5433).DataBase(L"sales").User(L"u").Password(L"");
    pclMake();
    EXPECT_EQ(sConnectionString(), std::string("host=db1 port=5433 dbname=sales user=u") + kpszForms);
}

TEST_F(PsqlConnection, ConnectionStringEscapesThePassword) {
    piHost->Server(L"db1").User(L"u").Password(L"it's a\\b");
    pclMake();
    EXPECT_EQ(sConnectionString(), std::string("host=db1 user=u password='it\\'s a\\\\b'") + kpszForms);
}

TEST_F(PsqlConnection, ConnectionStringOptionsAndTheRestOfTheExtendedInformation) {
    piHost->Server(L"db1").ExtendedInfo(
        L"Initial Catalog=ventes;SSL Mode=require;SSL Key=/k.pem;SSL Cert=/c.pem;SSL CA=/ca.pem;"
        L"Application Name=app;SSL Cipher=x;application_name=direct");
    pclMake();
    EXPECT_EQ(sConnectionString(),
              std::string("host=db1 dbname=ventes sslmode=require sslkey=/k.pem sslcert=/c.pem "
                          "sslrootcert=/ca.pem application_name=app application_name=direct") +
                  kpszForms);
}

// The port is read, never used up: every open of the connection builds the same string.
TEST_F(PsqlConnection, PortStaysForEveryOpen) {
    piHost->Server(L"db1").Port(6543);
    pclMake();
    EXPECT_EQ(pcl->nGetPort(), 6543);
    EXPECT_EQ(pcl->nGetPort(), 6543);
    EXPECT_EQ(sConnectionString(), std::string("host=db1 port=6543") + kpszForms);
    EXPECT_EQ(sConnectionString(), std::string("host=db1 port=6543") + kpszForms);
}

// Every entry of the rest of the extended information is one keyword with its quoted value: a
// separator or a quote inside a value never starts another entry.
TEST_F(PsqlConnection, ConnectionStringRestIsOnePairPerEntry) {
    struct {
        const wchar_t* pszEtendu;
        const char* pszAttendu;  // null: refused
    } const aCas[] = {
        {L"application_name=a;connect_timeout=5", "host=db1 application_name=a connect_timeout=5"},
        {L";; application_name = deux mots ;", "host=db1 application_name='deux mots'"},
        {L"application_name=x' dbname=y", "host=db1 application_name='x\\' dbname=y'"},
        {L"application_name=", "host=db1 application_name=''"},
        {L"dbname x=y", nullptr},
        {L"=y", nullptr},
        {L"application_name=a;seul", nullptr},
    };
    for (const auto& c : aCas) {
        auto* piAutre = new tavrin::CConnectionDescription;
        piAutre->Server(L"db1").ExtendedInfo(c.pszEtendu);
        auto* pclAutre = new CPSQLConnection(L"test", piAutre);
        pclAutre->AddRef();
        CTStringConcatAW cl(65001, 1252);
        CNAError clError;
        const int bOk = pclAutre->_bBuildConnectionString(&cl, &clError);
        if (c.pszAttendu == nullptr) {
            EXPECT_EQ(bOk, 0) << c.pszEtendu;
            EXPECT_EQ(clError.nGetUserErrorCode(), 57u) << c.pszEtendu;
        } else {
            EXPECT_EQ(bOk, 1) << c.pszEtendu;
            EXPECT_EQ(std::string(cl.pszGetA()), c.pszAttendu + std::string(kpszForms));
        }
        pclAutre->nRelease();
        piAutre->nExternalRelease();
    }
}

// The session's server options: the description's own entry (the last one, as in libpq), else what
// the client library's environment gives; the driver's forms follow either, so that they win over the
// same names there. Without the forms, the options are the user's alone.
TEST_F(PsqlConnection, ServerOptionsAreTheUsersFollowedByTheDriversForms) {
    struct {
        const wchar_t* pszEtendu;
        const char* pszDefault;  // what PGOPTIONS gives
        int bForms;
        const char* pszOptions;  // the options entry written, null for none
    } const aCas[] = {
        {L"", nullptr, 1, "'" PGN_FORMS "'"},
        {L"", "", 1, "'" PGN_FORMS "'"},
        {L"", "-c search_path=s", 1, "'-c search_path=s " PGN_FORMS "'"},
        {L"", "-c application_name=a\\ b", 1, "'-c application_name=a\\\\ b " PGN_FORMS "'"},
        // The environment's bytes go as they are (here Latin-1), the entry's text as UTF-8.
        {L"", "-c application_name=caf\xe9", 1, "'-c application_name=caf\xe9 " PGN_FORMS "'"},
        {L"options=-c application_name=caf\u00e9", "-c x=y", 1,
         "'-c application_name=caf\xc3\xa9 " PGN_FORMS "'"},
        {L"options=-c DateStyle=German", "-c search_path=s", 1, "'-c DateStyle=German " PGN_FORMS "'"},
        {L"options=-c a=1;options=-c b=it's", nullptr, 1, "'-c b=it\\'s " PGN_FORMS "'"},
        {L"options=", "-c search_path=s", 1, "'" PGN_FORMS "'"},
        {L"", "-c search_path=s", 0, "'-c search_path=s'"},
        {L"options=-c b=2", nullptr, 0, "'-c b=2'"},
        {L"options=", nullptr, 0, "''"},
        {L"", nullptr, 0, nullptr},
    };
    for (const auto& c : aCas) {
        SCOPED_TRACE(testing::Message() << c.pszEtendu << " / " << (c.pszDefault ? c.pszDefault : "(none)")
                                        << (c.bForms ? "" : " without the forms"));
        auto* piAutre = new tavrin::CConnectionDescription;
        piAutre->Server(L"db1").ExtendedInfo(c.pszEtendu);
        auto* pclAutre = new CPSQLConnection(L"test", piAutre);
        pclAutre->AddRef();
        CTStringConcatAW cl(65001, 1252);
        EXPECT_EQ(pclAutre->_bBuildConnectionString(&cl, nullptr, c.pszDefault, c.bForms), 1);
        EXPECT_EQ(std::string(cl.pszGetA()),
                  std::string("host=db1") + (c.pszOptions ? std::string(" options=") + c.pszOptions : ""));
        pclAutre->nRelease();
        piAutre->nExternalRelease();
    }
}

TEST_F(PsqlConnection, ColumnTypesMapToItemTypes) {
    pclMake();
    struct {
        int nTypeId;
        int nModifier;
        int nDigits;
        int nDecimals;
        eNA_ITEMTYPE eAnsi;
        unsigned nAnsiSize;
        eNA_ITEMTYPE eUnicode;
        unsigned nUnicodeSize;
    } const aCases[] = {
        {16, -1, 0, 0, NA_IT_BOOLEEN, 1, NA_IT_BOOLEEN, 1},
        {17, -1, 0, 0, NA_IT_MEMOBINAIRE, 8, NA_IT_MEMOBINAIRE, 8},
        {1560, 8, 0, 0, NA_IT_BINAIRE, 10, NA_IT_BINAIRE, 10},
        {18, -1, 0, 0, NA_IT_I1, 1, NA_IT_I1, 1},
        {19, -1, 0, 0, NA_IT_TEXTE, 64, NA_IT_UNICODE, 128},
        {20, -1, 0, 0, NA_IT_I8, 8, NA_IT_I8, 8},
        {21, -1, 0, 0, NA_IT_I2, 2, NA_IT_I2, 2},
        {23, -1, 0, 0, NA_IT_I4, 4, NA_IT_I4, 4},
        {2205, -1, 0, 0, NA_IT_I4, 4, NA_IT_I4, 4},
        {26, -1, 0, 0, NA_IT_UI4, 4, NA_IT_UI4, 4},
        // Geometric values and a row's place are held as the server's text: room for the longest,
        // two-byte length included ("(x,y)", "[(x,y),(x,y)]", "(x,y),(x,y)" of 24-character
        // coordinates, "(4294967295,65535)").
        {600, -1, 0, 0, NA_IT_BINAIRE, 53, NA_IT_BINAIRE, 53},
        {601, -1, 0, 0, NA_IT_BINAIRE, 107, NA_IT_BINAIRE, 107},
        {603, -1, 0, 0, NA_IT_BINAIRE, 105, NA_IT_BINAIRE, 105},
        {27, -1, 0, 0, NA_IT_BINAIRE, 20, NA_IT_BINAIRE, 20},
        {700, -1, 0, 0, NA_IT_R4, 4, NA_IT_R4, 4},
        {701, -1, 0, 0, NA_IT_R8, 8, NA_IT_R8, 8},
        {1184, -1, 0, 0, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {790, -1, 0, 0, NA_IT_MONETAIRE, 10, NA_IT_MONETAIRE, 10},
        // VARCHAR(10), CHAR(10), CHAR(1), VARCHAR(1): on a Unicode connection room for as many
        // characters of any plane (two UTF-16 units each) and the terminator.
        {1043, 14, 0, 0, NA_IT_TEXTE, 11, NA_IT_UNICODE, 42},
        {1042, 14, 0, 0, NA_IT_TEXTE, 11, NA_IT_UNICODE, 42},
        {1042, 5, 0, 0, NA_IT_CHAR, 1, NA_IT_UNICODE, 6},
        {1043, 5, 0, 0, NA_IT_CHAR, 1, NA_IT_UNICODE, 6},
        {1082, -1, 0, 0, NA_IT_DATE8, 9, NA_IT_DATE8, 9},
        {1266, -1, 0, 0, NA_IT_HEURE, 9, NA_IT_HEURE, 9},
        {1700, -1, 8, 2, NA_IT_MONETAIRE, 10, NA_IT_MONETAIRE, 10},
        {1700, -1, 5, 0, NA_IT_I4, 4, NA_IT_I4, 4},
        {1700, -1, 0, 0, NA_IT_R8, 8, NA_IT_R8, 8},
        {2950, -1, 0, 0, NA_IT_UUID128, 16, NA_IT_UUID128, 16},
        // json is not known: a text memo.
        {114, -1, 0, 0, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},
    };
    for (const auto& c : aCases) {
        for (int bUnicode = 0; bUnicode <= 1; ++bUnicode) {
            pcl->m_bUnicode = bUnicode;
            eNA_ITEMTYPE eType = NA_IT_EMPTY;
            unsigned nSize = 0;
            EXPECT_EQ(pcl->bConvertItemType(&eType, &nSize, c.nTypeId, c.nModifier, c.nDigits, c.nDecimals),
                      1);
            EXPECT_EQ(eType, bUnicode ? c.eUnicode : c.eAnsi)
                << c.nTypeId << "/" << c.nModifier << " u" << bUnicode;
            EXPECT_EQ(nSize, bUnicode ? c.nUnicodeSize : c.nAnsiSize) << c.nTypeId << "/" << c.nModifier;
        }
    }
}

TEST_F(PsqlConnection, TextWithoutLengthIsAMemoAndKeepsTheCallersSize) {
    pclMake();
    for (int bUnicode = 0; bUnicode <= 1; ++bUnicode) {
        pcl->m_bUnicode = bUnicode;
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nSize = 77;
        pcl->bConvertItemType(&eType, &nSize, 1043, -1, 0, 0);
        EXPECT_EQ(eType, bUnicode ? NA_IT_MEMOUNICODE : NA_IT_MEMOTEXTE);
        EXPECT_EQ(nSize, 77u);
    }
}

TEST_F(PsqlConnection, CreateTableTypeNamesFollowTheServerVersion) {
    pclMake();
    // The connection fills its map on the first type lookup; the test fills it the same way.
    if (pcl->m_pclMapConvertType == nullptr) {
        pcl->m_pclMapConvertType = new CNAMapConvertType;
        pcl->m_pclMapConvertType->AddRef();
        pcl->m_pclMapConvertType->_Init();
    }
    CNAMapConvertType* pclMap = pcl->pclGetMapConvertTypeNoRef();
    struct {
        int nMajor;
        int nMinor;
        const wchar_t* pszJson;
    } const aCases[] = {{9, 3, L"JSON"}, {9, 4, L"JSONB"}, {15, 0, L"JSONB"}, {8, 4, L"JSON"}};
    for (const auto& c : aCases) {
        pcl->m_nServerMajor = c.nMajor;
        pcl->m_nServerMinor = c.nMinor;
        pcl->_InitKQ2NativeType();
        CNATypeInfo* pclInfo = pclMap->pRecherche(NA_IT_JSON);
        ASSERT_NE(pclInfo, nullptr);
        EXPECT_STREQ(pclInfo->pszGetType(), c.pszJson) << c.nMajor << "." << c.nMinor;
        pclInfo->nRelease();
    }
    struct {
        eNA_ITEMTYPE eType;
        const wchar_t* pszName;
        int bFormatted;
    } const aNames[] = {
        {NA_IT_IDAUTO, L"SERIAL8", 0},
        {NA_IT_IDAUTO4, L"SERIAL4", 0},
        {NA_IT_I8, L"BIGINT", 0},
        {NA_IT_BOOLEEN, L"BOOLEAN", 0},
        {NA_IT_REELTURBO, L"FLOAT8", 0},
        {NA_IT_TIMELENGHT, L"BIGINT", 0},
        {NA_IT_BINAIRE, L"BYTEA", 0},
        {NA_IT_UNICODE, L"VARCHAR(%d)", 1},
        {NA_IT_MEMOUNICODE, L"TEXT", 0},
        {NA_IT_UUID128, L"UUID", 0},
        {NA_IT_UUID256_AUTO, L"BYTEA", 0},
        // The server has no unsigned integers: the next wider signed type holds the largest value.
        {NA_IT_UI2, L"INTEGER", 0},
        {NA_IT_UI4, L"BIGINT", 0},
        {NA_IT_UI1, L"SMALLINT", 0},
    };
    for (const auto& c : aNames) {
        CNATypeInfo* pclInfo = pclMap->pRecherche(c.eType);
        ASSERT_NE(pclInfo, nullptr) << c.eType;
        EXPECT_STREQ(pclInfo->pszGetType(), c.pszName);
        EXPECT_EQ(pclInfo->bIsFormatted() ? 1 : 0, c.bFormatted) << c.eType;
        pclInfo->nRelease();
    }
}

// Type names as the server writes them (and their usual other spellings) read back to the type, its
// modifier and the driver's own spelling; any other text names no type, whatever it would add to a
// column's definition.
TEST_F(PsqlConnection, TypeNamesAreReadAsTheServerWritesThem) {
    struct {
        const wchar_t* pszText;
        int nTypeId;
        int nTypeMod;
        int nIntegerDigits;
        int nDecimals;
        const wchar_t* pszName;
    } const aKnown[] = {
        {L"integer", 23, -1, 0, 0, L"integer"},
        {L"INT4", 23, -1, 0, 0, L"integer"},
        {L"oid", 26, -1, 0, 0, L"oid"},
        {L"\"char\"", 18, -1, 0, 0, L"\"char\""},
        {L"character varying(10)", 1043, 14, 0, 0, L"character varying(10)"},
        {L" VarChar ( 10 ) ", 1043, 14, 0, 0, L"character varying(10)"},
        {L"character varying", 1043, -1, 0, 0, L"character varying"},
        {L"character(10)", 1042, 14, 0, 0, L"character(10)"},
        {L"char", 1042, 5, 0, 0, L"character"},
        {L"bpchar", 1042, -1, 0, 0, L"bpchar"},
        {L"numeric(30,2)", 1700, (30 << 16) + 2 + 4, 28, 2, L"numeric(30,2)"},
        {L"decimal(12)", 1700, (12 << 16) + 4, 12, 0, L"numeric(12)"},
        {L"numeric", 1700, -1, 0, 0, L"numeric"},
        {L"timestamp(3) with time zone", 1184, 3, 0, 0, L"timestamp(3) with time zone"},
        {L"timestamptz", 1184, -1, 0, 0, L"timestamp with time zone"},
        {L"time(2) without time zone", 1083, 2, 0, 0, L"time(2) without time zone"},
        {L"timetz", 1266, -1, 0, 0, L"time with time zone"},
        {L"interval day to second(2)", 1186, 2, 0, 0, L"interval day to second(2)"},
        {L"interval year to month", 1186, -1, 0, 0, L"interval year to month"},
        {L"bit(8)", 1560, 8, 0, 0, L"bit(8)"},
        {L"bit", 1560, 1, 0, 0, L"bit"},
        {L"bit varying(5)", 1562, 5, 0, 0, L"bit varying(5)"},
        {L"jsonb", 25, -1, 0, 0, L"jsonb"},
        // An array is a text memo's, whatever its elements.
        {L"integer[]", 0, -1, 0, 0, L"integer[]"},
        {L"character varying(10)[3][]", 0, -1, 0, 0, L"character varying(10)[]"},
    };
    for (const auto& c : aKnown) {
        CPSQLConnection::STTypeName st;
        ASSERT_TRUE(CPSQLConnection::s_bReadTypeName(c.pszText, &st)) << c.pszText;
        EXPECT_EQ(st.nTypeId, c.nTypeId) << c.pszText;
        EXPECT_EQ(st.nTypeMod, c.nTypeMod) << c.pszText;
        EXPECT_EQ(st.nIntegerDigits, c.nIntegerDigits) << c.pszText;
        EXPECT_EQ(st.nDecimals, c.nDecimals) << c.pszText;
        EXPECT_EQ(st.sName, c.pszName) << c.pszText;
    }
    for (const wchar_t* psz : {L"",
                               L"integer; DROP TABLE t",
                               L"integer PRIMARY KEY",
                               L"integer DEFAULT 1",
                               L"text COLLATE \"C\"",
                               L"varchar(10) CHECK (true)",
                               L"integer references t",
                               L"mood",
                               L"public.amount",
                               L"\"Char\"",
                               L"nvarchar(10)",
                               L"varchar(0)",
                               L"varchar(10",
                               L"varchar(10)(2)",
                               L"varchar(1e3)",
                               L"numeric(1001)",
                               L"numeric(10,-2)",
                               L"time(7)",
                               L"integer(3)",
                               L"interval year(2)",
                               L"int[x]",
                               L"[]",
                               L"(10)",
                               L"varchar(99999999999)",
                               L"integer--",
                               L"integer/**/"}) {
        CPSQLConnection::STTypeName st;
        EXPECT_FALSE(CPSQLConnection::s_bReadTypeName(psz, &st)) << psz;
    }
    EXPECT_FALSE(CPSQLConnection::s_bReadTypeName(nullptr, nullptr));
}

// A table made from a description gives an item the column type its description names only where the
// item holds what the driver reads of that type: the item type that type is read into, no longer a
// text, binary or decimal than the type's. Otherwise the item's own type decides.
TEST_F(PsqlConnection, TheDeclaredTypeServesAnItemThatHoldsItsValues) {
    pclMake();
    pcl->m_bUnicode = 1;
    struct {
        eNA_ITEMTYPE eType;
        unsigned nSize;
        int nIntegerPart;
        int nDecimalPart;
        const wchar_t* pszDBType;
        const wchar_t* pszName;  // null: not served
    } const aCases[] = {
        {NA_IT_UNICODE, 42, 0, 0, L"character varying(10)", L"character varying(10)"},
        {NA_IT_UNICODE, 22, 0, 0, L"character varying(10)", L"character varying(10)"},
        {NA_IT_UNICODE, 82, 0, 0, L"character varying(10)", nullptr},
        {NA_IT_UNICODE, 6, 0, 0, L"character(1)", L"character(1)"},
        {NA_IT_TEXTE, 11, 0, 0, L"character varying(10)", nullptr},
        {NA_IT_DATETIME, 8, 0, 0, L"interval", L"interval"},
        {NA_IT_DATETIME, 8, 0, 0, L"timestamp with time zone", L"timestamp with time zone"},
        {NA_IT_I4, 4, 0, 0, L"interval", nullptr},
        {NA_IT_UI4, 4, 0, 0, L"oid", L"oid"},
        {NA_IT_UI4, 4, 0, 0, L"integer", nullptr},
        {NA_IT_IDAUTO4, 4, 0, 0, L"integer", nullptr},
        {NA_IT_DECIMAL, 13, 28, 2, L"numeric(30,2)", L"numeric(30,2)"},
        {NA_IT_DECIMAL, 13, 29, 2, L"numeric(30,2)", nullptr},
        {NA_IT_R8, 8, 0, 0, L"numeric", L"numeric"},
        {NA_IT_BINAIRE, 10, 0, 0, L"bit(8)", L"bit(8)"},
        {NA_IT_BINAIRE, 11, 0, 0, L"bit(8)", nullptr},
        {NA_IT_MEMOUNICODE, 8, 0, 0, L"jsonb", L"jsonb"},
        {NA_IT_MEMOUNICODE, 8, 0, 0, L"integer[]", L"integer[]"},
        {NA_IT_MEMOUNICODE, 8, 0, 0, L"mood", nullptr},
        {NA_IT_MEMOUNICODE, 8, 0, 0, L"", nullptr},
    };
    for (const auto& c : aCases) {
        auto* pclItem = new CNAItemDescription;
        pclItem->AddRef();
        pclItem->bInit(L"x", L"t", L"x", 1, c.nSize, c.eType, 0, -1, 0, c.nIntegerPart, c.nDecimalPart,
                       nullptr, nullptr);
        pclItem->SetDBType(c.pszDBType);
        CXYString<wchar_t> clType;
        const bool b = pcl->bDeclaredSQLType(pclItem, &clType);
        EXPECT_EQ(b, c.pszName != nullptr) << c.pszDBType << " in " << c.eType << "/" << c.nSize;
        if (b && c.pszName != nullptr) {
            EXPECT_STREQ(clType.pszGet(), c.pszName);
        }
        pclItem->nRelease();
    }
}

TEST_F(PsqlConnection, BooleanLiteralReplacesTheBuilder) {
    pclMake();
    CTStringConcatAW cl(65001, 1252);
    cl.Add(L"old", 3);
    EXPECT_EQ(pcl->_bBoolToString(nullptr, &cl, 5), 1);
    EXPECT_STREQ(cl.pszGetA(), "'t'");
    EXPECT_EQ(pcl->_bBoolToString(nullptr, &cl, 0), 1);
    EXPECT_STREQ(cl.pszGetA(), "'f'");
}

// A client library of unknown version (or before 9.0) cannot read the hexadecimal bytea output of
// newer servers: the connection decodes it.
TEST_F(PsqlConnection, HexadecimalByteaOfAnOldOrUnknownLibraryIsDecodedHere) {
    pclMake();
    const int32_t nSaved = CNAConnectionDescription::m_nClientVersionMajor;
    CNAConnectionDescription::m_nClientVersionMajor = -1;
    struct {
        const char* pszText;
        bool bOk;
        std::string sBytes;
    } const aCases[] = {
        {"\\x00ff", true, std::string("\x00\xff", 2)},
        {"\\x", true, ""},
        {"\\xAbCd", true, "\xab\xcd"},
        {"\\x0", false, ""},
        {"\\x0g", false, ""},
        {"\\xzz00", false, ""},
    };
    for (const auto& c : aCases) {
        CNAError clError;
        int64_t nLength = -1;
        unsigned char* pby = nullptr;
        const int bRes = pcl->bUnescapeBytea(&clError, c.pszText, &nLength, &pby, L"T", L"img");
        EXPECT_EQ(bRes != 0, c.bOk) << c.pszText;
        if (c.bOk) {
            ASSERT_EQ(nLength, static_cast<int64_t>(c.sBytes.size())) << c.pszText;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(pby), c.sBytes.size()), c.sBytes);
            EXPECT_EQ(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
            pcl->FreeUnescapeBytea(c.pszText, pby);
        } else {
            EXPECT_EQ(pby, nullptr);
            EXPECT_EQ(clError.nGetUserErrorCode(), 1000u) << c.pszText;
            EXPECT_NE(std::wstring(clError.StringDump().pszGet()).find(L"<img>"), std::wstring::npos);
        }
    }
    CNAConnectionDescription::m_nClientVersionMajor = nSaved;
}

// The column types whose server text is not their item type's own, and what a select list makes of
// them.
TEST_F(PsqlConnection, ColumnTypesWithValuesOfTheirOwn) {
    pclMake();
    const struct {
        int nTypeId;
        eNA_SERVERVALUE e;
    } aCases[] = {
        {18, NA_SV_CHAR_BYTE},
        {28, NA_SV_UNSIGNED4},
        {29, NA_SV_UNSIGNED4},
        {24, NA_SV_OBJECT_NUMBER},
        {2202, NA_SV_OBJECT_NUMBER},
        {2203, NA_SV_OBJECT_NUMBER},
        {2204, NA_SV_OBJECT_NUMBER},
        {2205, NA_SV_OBJECT_NUMBER},
        {2206, NA_SV_OBJECT_NUMBER},
        {1186, NA_SV_INTERVAL},
        {1083, NA_SV_TIME_OF_DAY},
        {1266, NA_SV_ZONED_TIME},
        // Their item types hold the server's own text: an oid, an integer, a time stamp, and the
        // reg* types and xid8 described as text memos.
        {26, NA_SV_PLAIN},
        {23, NA_SV_PLAIN},
        {1184, NA_SV_PLAIN},
        {4089, NA_SV_PLAIN},
        {4096, NA_SV_PLAIN},
        {3734, NA_SV_PLAIN},
        {5069, NA_SV_PLAIN},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(CPSQLConnection::s_eServerValue(c.nTypeId), c.e) << c.nTypeId;
        EXPECT_EQ(pcl->eDBTypeServerValue(c.nTypeId), c.e) << c.nTypeId;
    }
    EXPECT_STREQ(pcl->pszSelectConversion(NA_SV_OBJECT_NUMBER, NA_IT_I4), L"::oid");
    EXPECT_STREQ(pcl->pszSelectConversion(NA_SV_OBJECT_NUMBER, NA_IT_UI8), L"::oid");
    // An item of text takes the name the server writes; the other kinds read their own text.
    EXPECT_EQ(pcl->pszSelectConversion(NA_SV_OBJECT_NUMBER, NA_IT_TEXTE), nullptr);
    EXPECT_EQ(pcl->pszSelectConversion(NA_SV_CHAR_BYTE, NA_IT_I1), nullptr);
    EXPECT_EQ(pcl->pszSelectConversion(NA_SV_UNSIGNED4, NA_IT_I4), nullptr);
    EXPECT_EQ(pcl->pszSelectConversion(NA_SV_PLAIN, NA_IT_I4), nullptr);
    EXPECT_EQ(pcl->pszSelectConversionBefore(NA_SV_OBJECT_NUMBER, NA_IT_I4), nullptr);
    // A time with its zone read into a time or a date-time item is the time of its instant in the
    // session's zone; read into a text it is the server's text. A time of day is read as it is.
    for (const eNA_ITEMTYPE e : {NA_IT_HEURE, NA_IT_DATETIME}) {
        EXPECT_STREQ(pcl->pszSelectConversionBefore(NA_SV_ZONED_TIME, e),
                     L"(CURRENT_DATE OPERATOR(pg_catalog.+) ");
        EXPECT_STREQ(pcl->pszSelectConversion(NA_SV_ZONED_TIME, e), L")::pg_catalog.time");
        EXPECT_EQ(pcl->pszSelectConversionBefore(NA_SV_TIME_OF_DAY, e), nullptr);
        EXPECT_EQ(pcl->pszSelectConversion(NA_SV_TIME_OF_DAY, e), nullptr);
    }
    EXPECT_EQ(pcl->pszSelectConversionBefore(NA_SV_ZONED_TIME, NA_IT_TEXTE), nullptr);
    EXPECT_EQ(pcl->pszSelectConversion(NA_SV_ZONED_TIME, NA_IT_TEXTE), nullptr);
}

// The literals a byte, an unsigned number, an object's number and a duration are written back as,
// from the values their items hold; a value none of them can be is refused with its error.
TEST_F(PsqlConnection, LiteralsOfValuesTheirColumnsReadBackUnchanged) {
    pclMake();
    CDateTimeBase clDuree{};
    clDuree.Set(3, 11, 140, 5, 6, 7, 125);
    CAny clDuree1;
    clDuree1.SetType(VG_DATETIME, 0);
    clDuree1->SetValue(&clDuree);
    CDateTimeBase clZero{};
    CAny clDuree0;
    clDuree0.SetType(VG_DATETIME, 0);
    clDuree0->SetValue(&clZero);
    clDuree.Set(0, 0, 255, 23, 59, 59, 999);
    CAny clDuree2;
    clDuree2.SetType(VG_DATETIME, 0);
    clDuree2->SetValue(&clDuree);
    clDuree.Set(2024, 2, 29, 7, 8, 9, 45);
    CAny clJourEtHeure;
    clJourEtHeure.SetType(VG_DATETIME, 0);
    clJourEtHeure->SetValue(&clDuree);
    const struct {
        CAny clValeur;
        eNA_SERVERVALUE e;
        const char* pszLitteral;  // null: refused
        unsigned nErreur;
    } aCases[] = {
        {pgntest::clFixed<int8_t>(VG_I1, -23), NA_SV_CHAR_BYTE, "CAST(-23 AS \"char\")", 0},
        {pgntest::clFixed<uint8_t>(VG_UI1, 233), NA_SV_CHAR_BYTE, "CAST(-23 AS \"char\")", 0},
        {pgntest::clFixed<int8_t>(VG_I1, 0), NA_SV_CHAR_BYTE, "CAST(0 AS \"char\")", 0},
        {pgntest::clFixed<int8_t>(VG_I1, 127), NA_SV_CHAR_BYTE, "CAST(127 AS \"char\")", 0},
        {pgntest::clFixed<int8_t>(VG_I1, -128), NA_SV_CHAR_BYTE, "CAST(-128 AS \"char\")", 0},
        {pgntest::clFixed<int16_t>(VG_I2, 255), NA_SV_CHAR_BYTE, "CAST(-1 AS \"char\")", 0},
        {pgntest::clTextA("97"), NA_SV_CHAR_BYTE, "CAST(97 AS \"char\")", 0},
        {pgntest::clFixed<int16_t>(VG_I2, 256), NA_SV_CHAR_BYTE, nullptr, 54},
        {pgntest::clFixed<int16_t>(VG_I2, -129), NA_SV_CHAR_BYTE, nullptr, 54},
        {pgntest::clInt(-1294967296), NA_SV_UNSIGNED4, "'3000000000'", 0},
        {pgntest::clInt(-1), NA_SV_UNSIGNED4, "'4294967295'", 0},
        {pgntest::clInt(7), NA_SV_UNSIGNED4, "'7'", 0},
        {pgntest::clFixed<uint32_t>(VG_UI4, 4294967295u), NA_SV_UNSIGNED4, "'4294967295'", 0},
        {pgntest::clFixed<int64_t>(VG_I8, 4294967296LL), NA_SV_UNSIGNED4, nullptr, 54},
        {pgntest::clFixed<int64_t>(VG_I8, -2147483649LL), NA_SV_UNSIGNED4, nullptr, 54},
        {pgntest::clInt(1259), NA_SV_OBJECT_NUMBER, "'1259'", 0},
        {pgntest::clInt(INT32_MIN), NA_SV_OBJECT_NUMBER, "'2147483648'", 0},
        {clDuree1, NA_SV_INTERVAL, "'3 years 11 mons 140 days 05:06:07.125'", 0},
        {clDuree0, NA_SV_INTERVAL, "'0 years 0 mons 0 days 00:00:00.000'", 0},
        {clDuree2, NA_SV_INTERVAL, "'0 years 0 mons 255 days 23:59:59.999'", 0},
        {pgntest::clNull(VG_DATETIME), NA_SV_INTERVAL, "NULL", 0},
        // A time of day: midnight under the empty date is a time; a date the column cannot hold is
        // not written.
        {clDuree0, NA_SV_TIME_OF_DAY, "'00:00:00.000'", 0},
        {clDuree2, NA_SV_TIME_OF_DAY, "'23:59:59.999'", 0},
        {clJourEtHeure, NA_SV_ZONED_TIME, "'07:08:09.045'", 0},
        {pgntest::clNull(VG_DATETIME), NA_SV_ZONED_TIME, "NULL", 0},
        {pgntest::clNull(VG_I4), NA_SV_UNSIGNED4, "NULL", 0},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.e) << " "
                                        << (c.pszLitteral != nullptr ? c.pszLitteral : "refused"));
        CNAError clError;
        CTStringConcatAW cl(65001, 1252);
        cl.Add(L"old", 3);
        const int b =
            CPSQLConnection::s_bServerValueToString(&clError, &cl, &c.clValeur, c.e, pcl, L"T", L"C");
        EXPECT_EQ(b != 0, c.pszLitteral != nullptr);
        if (c.pszLitteral != nullptr) {
            EXPECT_STREQ(cl.pszGetA(), c.pszLitteral);
        } else {
            EXPECT_EQ(clError.nGetUserErrorCode(), c.nErreur);
            EXPECT_NE(std::wstring(clError.StringDump().pszGet()).find(L"<C>"), std::wstring::npos)
                << std::wstring(clError.StringDump().pszGet());
        }
    }
    // A text that is no number, or no date, is the runtime's conversion error.
    for (const eNA_SERVERVALUE e : {NA_SV_CHAR_BYTE, NA_SV_UNSIGNED4, NA_SV_INTERVAL, NA_SV_TIME_OF_DAY}) {
        CNAError clError;
        CTStringConcatAW cl(65001, 1252);
        const CAny clTexte = pgntest::clTextA("abc");
        EXPECT_EQ(CPSQLConnection::s_bServerValueToString(&clError, &cl, &clTexte, e, pcl, L"T", L"C"), 0);
        EXPECT_NE(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE) << static_cast<int>(e);
    }
}

TEST(PsqlNames, TableNamesKeepSchemaAndTable) {
    struct {
        const wchar_t* pszName;
        const wchar_t* pszSchema;
        const wchar_t* pszTable;
    } const aCases[] = {
        {L"orders", L"", L"orders"},
        {L"sales.orders", L"sales", L"orders"},
        {L"db.sales.orders", L"sales", L"orders"},
    };
    for (const auto& c : aCases) {
        CTString clSchema;
        CTString clTable;
        CPSQLConnection::DecomposeTableName(&clSchema, &clTable, c.pszName);
        EXPECT_STREQ(clSchema.pszGet(), c.pszSchema) << c.pszName;
        EXPECT_STREQ(clTable.pszGet(), c.pszTable) << c.pszName;
    }
}

}  // namespace
