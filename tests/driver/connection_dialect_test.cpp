// What commands ask of the connection's dialect: quoted names, split table names, the dialect
// answers, the column types of CREATE TABLE and the date and time conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_bytes.h"
#include "connection_fixture.h"
#include "driver/item_description.h"
#include "driver/map_convert_type.h"
#include "driver/na_error.h"
#include "item_fixture.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;
using pgntest::CTestItem;

// Exercises the SQL dialect a connection offers to the code that builds commands, mostly by tables
// of inputs and expected texts. The Dialect fixture gives each test a fresh connection switched to
// the PostgreSQL kind, and tests change its code page, Unicode or data source members directly to
// reach other cases. Names go through quoting, splitting and unquoting, which must agree on what
// counts as one quoted identifier. Column types come from a map that the connection builds at the
// first lookup and the back end may then amend. The helper makes null texts comparable, as
// "(null)".
std::wstring s(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

// Owns the description and the connection built on it. Both are new for each test, so a member
// changed by one test, such as the code page, does not reach the next.
class Dialect : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are set before the connection is constructed from the description; the Unicode
        // error test expects to find both of them in its message.
        m_hote->Server(L"srv").DataBase(L"ventes");
        m_pcl = new CTestConnexion(L"id", m_hote.pi());
        // Without this call the connection keeps a generic dialect that does not quote names, as
        // the clGenerique case shows.
        m_pcl->SetPostgreSQL();
    }
    // The connection goes first: it holds a reference to the description, which is destroyed
    // later, with the fixture.
    void TearDown() override { delete m_pcl; }

    // Quotes a name as a single identifier. A refusal is recorded as a failure but does not stop
    // the test, so the text comparison still runs.
    std::wstring sItem(const wchar_t* pszNom) {
        CTString cl;
        EXPECT_EQ(m_pcl->bFormatItemName(nullptr, pszNom, &cl), 1);
        return cl.pszGet();
    }
    // Same as sItem for a table name, where points outside quotes separate parts that are quoted
    // one by one.
    std::wstring sTable(const wchar_t* pszNom) {
        CTString cl;
        EXPECT_EQ(m_pcl->bFormatTableName(nullptr, pszNom, &cl), 1);
        return cl.pszGet();
    }

    CDescriptionHote m_hote;
    CTestConnexion* m_pcl = nullptr;
};

TEST_F(Dialect, NamesAreQuotedUnlessAlreadyQuoted) {
    // A name passes as it is only when it is one whole quoted identifier; any other name is quoted
    // whole, its quotes doubled, so that it can never end the identifier and go on as SQL.
    struct {
        const wchar_t* pszNom;
        // For an item a point is an ordinary character: public.customer becomes one identifier.
        // The name "public".customer starts with a quote but does not end with the matching one,
        // so it is wrapped whole and its two quotes become four.
        const wchar_t* pszItem;
        // For a table each part is judged separately, so "public".customer keeps its first part
        // and quotes the second. An empty pair of quotes is no identifier in either column: two
        // quotes are doubled to four and wrapped, which makes six.
        const wchar_t* pszTable;
    } const aCas[] = {
        {L"customer", L"\"customer\"", L"\"customer\""},
        {L"GROUP", L"\"GROUP\"", L"\"GROUP\""},
        {L"\"Customer\"", L"\"Customer\"", L"\"Customer\""},
        {L"\"a\"\"b\"", L"\"a\"\"b\"", L"\"a\"\"b\""},
        {L"\"a.b\"", L"\"a.b\"", L"\"a.b\""},
        {L"public.customer", L"\"public.customer\"", L"\"public\".\"customer\""},
        {L"a.b.c", L"\"a.b.c\"", L"\"a\".\"b\".\"c\""},
        {L"\"public\".customer", L"\"\"\"public\"\".customer\"", L"\"public\".\"customer\""},
        {L"\"s\".\"t.u\"", L"\"\"\"s\"\".\"\"t.u\"\"\"", L"\"s\".\"t.u\""},
        {L"x\"; DROP TABLE t; --", L"\"x\"\"; DROP TABLE t; --\"", L"\"x\"\"; DROP TABLE t; --\""},
        {L"\"x\"; DROP TABLE t; --", L"\"\"\"x\"\"; DROP TABLE t; --\"", L"\"\"\"x\"\"; DROP TABLE t; --\""},
        {L"\"x\" y", L"\"\"\"x\"\" y\"", L"\"\"\"x\"\" y\""},
        {L"\"a\"\"", L"\"\"\"a\"\"\"\"\"", L"\"\"\"a\"\"\"\"\""},
        {L"\"", L"\"\"\"\"", L"\"\"\"\""},
        {L"\"\"", L"\"\"\"\"\"\"", L"\"\"\"\"\"\""},
        {L"s.x\"y", L"\"s.x\"\"y\"", L"\"s\".\"x\"\"y\""},
        {L"\"s\".x\"; DROP TABLE t", L"\"\"\"s\"\".x\"\"; DROP TABLE t\"", L"\"s\".\"x\"\"; DROP TABLE t\""},
        // A quoted part is one part, its points and blanks too; the blanks around an unquoted part
        // are no part of it, as the catalogue's decomposition reads the name.
        {L"\"s.q\".\"d t\"", L"\"\"\"s.q\"\".\"\"d t\"\"\"", L"\"s.q\".\"d t\""},
        {L" s . t ", L"\" s . t \"", L"\"s\".\"t\""},
        {L"s.\" b \"", L"\"s.\"\" b \"\"\"", L"\"s\".\" b \""},
        {L" \"s.q\" .x", L"\" \"\"s.q\"\" .x\"", L"\"s.q\".\"x\""},
        {L" t ", L"\" t \"", L"\"t\""},
    };
    for (const auto& c : aCas) {
        EXPECT_EQ(sItem(c.pszNom), c.pszItem) << c.pszNom;
        EXPECT_EQ(sTable(c.pszNom), c.pszTable) << c.pszNom;
    }

    // The name may be the output's own text.
    CTString cl(L"client");
    // The input points into the buffer being written, so the formatting has to finish reading the
    // name before it replaces the output.
    m_pcl->bFormatItemName(nullptr, cl.pszGet(), &cl);
    EXPECT_EQ(s(cl.pszGet()), L"\"client\"");

    // Without a connection, and on a dialect without quotes, names stay as they are.
    CTString clSans;
    CNAConnectionDescription::s_bFormatTableName(nullptr, nullptr, L"a.b", &clSans);
    EXPECT_EQ(s(clSans.pszGet()), L"a.b");
    CDescriptionHote hote;
    CTestConnexion clGenerique(L"id", hote.pi());
    clGenerique.bFormatItemName(nullptr, L"a b", &clSans);
    EXPECT_EQ(s(clSans.pszGet()), L"a b");
}

// A name is quoted in the bytes the server receives: a character that the connection's code page
// writes as the quote's byte (best-fit forms of the double quote) is doubled as the quote it is
// there, so that no name, quoted already or not, ends its identifier early.
TEST_F(Dialect, NamesStayOneIdentifierInEveryCodePage) {
    // Whether the text is one whole quoted identifier, read as the server reads it.
    const auto bUnIdentifiant = [](const std::wstring& sNom) {
        // The shortest accepted text is a quote, one character and a quote; an empty pair of
        // quotes is refused, as the formatting refuses it.
        if (sNom.size() < 3 || sNom.front() != L'"') return false;
        for (size_t i = 1; i < sNom.size(); ++i) {
            if (sNom[i] != L'"') continue;
            // Two quotes in a row stand for one inside the identifier. The extra increment plus
            // the loop's own steps over the pair, so its second quote is not taken for the closing
            // one.
            if (i + 1 < sNom.size() && sNom[i + 1] == L'"') {
                ++i;
                continue;
            }
            // The first single quote closes the identifier, so it must be the last character. In
            // "x" y" the scan stops at index 2 and answers false, because text follows.
            return i == sNom.size() - 1;
        }
        return false;
    };
    for (const unsigned nCodePage : pgntest::kCodePages) {
        // Both code pages are set alike, so that the quoting works in the same code page that the
        // check reads the result back with.
        m_pcl->m_nConnectionCodePage = static_cast<int32_t>(nCodePage);
        m_pcl->m_nAnsiCodePage = static_cast<int32_t>(nCodePage);
        std::vector<wchar_t> vQuotes = pgntest::vWrittenAs(nCodePage, "\"");
        // vWrittenAs only searches from U+0080 up, so the plain quote is added by hand; it also
        // keeps the list from being empty for a code page without look-alikes.
        vQuotes.push_back(L'"');
        for (const wchar_t c : vQuotes) {
            // Three places for the character: in a bare name, inside a name that already looks
            // quoted, and inside the quoted second part of a table name.
            for (const std::wstring& sNom :
                 {std::wstring(L"x") + c + L"; DROP TABLE t; --", std::wstring(L"\"x") + c + L" OR 1=1 --\"",
                  std::wstring(L"s.\"x") + c + L" OR 1=1 --\""}) {
                // The check is made on what the server reads, not on the wide text: a look-alike
                // that seems harmless here would arrive as a real quote.
                const std::wstring sLuItem = pgntest::sReadByServer(nCodePage, sItem(sNom.c_str()));
                EXPECT_TRUE(bUnIdentifiant(sLuItem))
                    << nCodePage << L" U+" << std::hex << static_cast<uint32_t>(c) << L": " << sLuItem;
                // A table name is one identifier or several joined by points outside the quotes.
                const std::wstring sLuTable = pgntest::sReadByServer(nCodePage, sTable(sNom.c_str()));
                // Finds the join between two quoted parts. In "s"."x" it is at index 2: the first
                // part is the 3 characters up to its closing quote, and the second starts at index
                // 4, after the point.
                const size_t nPoint = sLuTable.rfind(L"\".\"");
                const bool bParts = nPoint != std::wstring::npos &&
                                    bUnIdentifiant(sLuTable.substr(0, nPoint + 1)) &&
                                    bUnIdentifiant(sLuTable.substr(nPoint + 2));
                EXPECT_TRUE(bUnIdentifiant(sLuTable) || bParts)
                    << nCodePage << L" U+" << std::hex << static_cast<uint32_t>(c) << L": " << sLuTable;
            }
        }
    }
}

// The reverse of the quoting: unquoting restores a name only if it is one whole quoted identifier,
// and splitting cuts a table name into at most three parts.
TEST_F(Dialect, UnquotingAndSplitting) {
    struct Cas {
        const wchar_t* pszNom;
        const wchar_t* pszAttendu;
    } const aCas[] = {
        {L"\"a\"", L"a"},
        {L"\"\"", L"\"\""},
        {L"plain", L"plain"},
        {L"\"a\"\"b\"", L"a\"b"},
        {L"\"open", L"\"open"},
        // Not one quoted identifier: the name as the quoting writes it, unchanged.
        {L"\"x\"; DROP TABLE t; --", L"\"x\"; DROP TABLE t; --"},
        {L"\"a\" \"b\"", L"\"a\" \"b\""},
    };
    for (const Cas& c : aCas) {
        CTString cl;
        m_pcl->UnFormatItemName(c.pszNom, &cl);
        EXPECT_EQ(s(cl.pszGet()), c.pszAttendu) << c.pszNom;
        // The same case again with the source and the output in one buffer.
        CTString clMeme(c.pszNom);
        m_pcl->UnFormatItemName(clMeme.pszGet(), &clMeme);
        EXPECT_EQ(s(clMeme.pszGet()), c.pszAttendu) << c.pszNom;
    }

    struct Decoupe {
        const wchar_t* pszNom;
        // Parts are filled from the table backwards: with two parts this one stays empty. With
        // more than three, the first two points cut and the rest stays together, so a.b.c.d gives
        // a, b and c.d.
        const wchar_t* pszPremier;
        const wchar_t* pszSecond;
        const wchar_t* pszTable;
    } const aDecoupes[] = {
        {L"a.b.c.d", L"a", L"b", L"c.d"},
        {L" schema . table ", L"", L"schema", L"table"},
        {L"t", L"", L"", L"t"},
        {L"", L"", L"", L""},
        // A quoted part is one part whatever it holds, and keeps its quotes.
        {L"s.\"d.t\"", L"", L"s", L"\"d.t\""},
        {L"\"s.q\".\"d.t\"", L"", L"\"s.q\"", L"\"d.t\""},
        {L"db.\"s.q\".t", L"db", L"\"s.q\"", L"t"},
        {L" \"s.q\" . x ", L"", L"\"s.q\"", L"x"},
        {L"s.\" b \"", L"", L"s", L"\" b \""},
        {L"\"a\"\"b.c\".t", L"", L"\"a\"\"b.c\"", L"t"},
        // A quote that never closes quotes nothing.
        {L"\"s.t", L"", L"\"s", L"t"},
    };
    for (const Decoupe& c : aDecoupes) {
        // The outputs start with a text, so a missing part must be actively emptied and not just
        // left alone.
        CTString cl1(L"x"), cl2(L"x"), cl3(L"x");
        CNAConnectionDescription::DecomposeTableName(&cl1, &cl2, &cl3, c.pszNom);
        EXPECT_EQ(s(cl1.pszGet()), c.pszPremier) << c.pszNom;
        EXPECT_EQ(s(cl2.pszGet()), c.pszSecond) << c.pszNom;
        EXPECT_EQ(s(cl3.pszGet()), c.pszTable) << c.pszNom;
    }

    CTString clOwner, clTable;
    m_pcl->bExtractOwner(L"", L"sch.tab", &clOwner, &clTable);
    EXPECT_EQ(s(clOwner.pszGet()), L"sch");
    EXPECT_EQ(s(clTable.pszGet()), L"tab");
}

// The bytes of a name as the server holds it: UTF-8 on a UTF-8 connection (a pair of UTF-16 units is
// one character of 4 bytes); the code page's bytes on a connection in a code page, and the UTF-8 ones
// where the database behind it holds UTF-8 (more of them, for a name the server would cut).
TEST_F(Dialect, NameBytesAsTheServerHoldsThem) {
    // One character outside the 16-bit range: two units where wchar_t is 2 bytes and one where it
    // is 4. It must count as 4 bytes on both, hence 5 with the "a".
    const std::wstring sEmoji = L"\U0001F600";
    const struct {
        int32_t nCodePage;
        int32_t bUnicode;
        std::wstring sNom;
        size_t nBytes;
    } aCas[] = {
        {65001, 1, std::wstring(63, L'x'), 63}, {65001, 1, L"\u00e9t\u00e9", 5},
        {65001, 1, L"\u65e5\u672c", 6},         {65001, 1, sEmoji + L"a", 5},
        {65001, 0, L"\u00e9t\u00e9", 5},        {1252, 0, L"\u00e9t\u00e9", 3},
        {1252, 1, L"\u00e9t\u00e9", 5},         {1252, 1, L"abc", 3},
        {932, 0, L"\u65e5\u672c", 4},           {932, 1, L"\u65e5\u672c", 6},
    };
    for (const auto& c : aCas) {
        m_pcl->m_nConnectionCodePage = c.nCodePage;
        m_pcl->m_bUnicode = c.bUnicode;
        EXPECT_EQ(m_pcl->nServerNameBytes(c.sNom.c_str()), c.nBytes) << c.nCodePage << L" " << c.sNom;
    }
    // A back end without a limit keeps every name.
    CNAError clError;
    // The base connection has no limit, so 200 characters pass and the error object stays
    // untouched.
    EXPECT_EQ(m_pcl->bNameKeptWhole(&clError, std::wstring(200, L'x').c_str(), 1, 1), 1);
    EXPECT_EQ(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
}

// A name needs quoting if it holds a blank, a hyphen or a character beyond ASCII, starts with an
// underscore, or is a reserved word. Reserved words are compared whole: "group" needs it, "groups"
// does not. A name already in brackets or quotes is left alone.
TEST_F(Dialect, OtherDialectQuotingTest) {
    struct Cas {
        const wchar_t* pszNom;
        int bQuote;
    } const aCas[] = {
        {L"[a b]", 0}, {L"\"a b\"", 0}, {L"a b", 1},    {L"a-b", 1},   {L"n\u00B0", 1},
        {L"_x", 1},    {L"group", 1},   {L"groups", 0}, {L"plain", 0},
    };
    for (const Cas& c : aCas)
        EXPECT_EQ(CNAConnectionDescription::s_bNeedFormat_Oracle(c.pszNom), c.bQuote) << c.pszNom;
    EXPECT_EQ(CNAConnectionDescription::s_bReservedSQLWord(L"Group"), 1);
    EXPECT_EQ(CNAConnectionDescription::s_bReservedSQLWord(L"ORDER"), 0);
}

TEST_F(Dialect, NotNullOnComputedColumnsOnlyKindTwoRefusesUnstoredOnes) {
    CNAItemDescription clSimple, clCalculee, clStockee;
    CXYString<wchar_t> clExpression;
    clExpression.nAffecteConversion(L"a + b", -1);
    // The last argument tells whether the computed value is stored: 0 here, 1 for the next item.
    clCalculee.SetComputedColumnExpression(clExpression, 0);
    clStockee.SetComputedColumnExpression(clExpression, 1);
    const struct {
        int nKind;
        INAItemDescription* pi;
        int bAttendu;
    } astCas[] = {
        {2, &clCalculee, 0}, {2, &clStockee, 1},  {2, &clSimple, 1},
        {2, nullptr, 1},     {3, &clCalculee, 1}, {1, &clCalculee, 1},
    };
    for (const auto& st : astCas) {
        // Overwrites the kind that SetUp chose. Only kind 2 looks at the item, and only a computed
        // column that is not stored is refused; a null item counts as an ordinary column.
        m_pcl->m_eDataSource = static_cast<decltype(m_pcl->m_eDataSource)>(st.nKind);
        EXPECT_EQ(m_pcl->vbNotNullSupported(st.pi), st.bAttendu) << st.nKind;
    }
}

// Pins the answers given by the base connection once it is of the PostgreSQL kind. Code that
// builds commands branches on such answers, so changing one here changes the SQL that is written.
TEST_F(Dialect, AnswersOfThePostgreSQLKind) {
    EXPECT_EQ(m_pcl->bOrderByIndiceAllowed(), 1);
    EXPECT_EQ(m_pcl->bTransactionEndCloseParse(), 0);
    EXPECT_EQ(m_pcl->bTreatEmptyDateAsNULL(), 1);
    EXPECT_EQ(m_pcl->bTreat0000DateAsNULL(), 0);
    EXPECT_EQ(m_pcl->bSupportItemDate(), 0);
    EXPECT_EQ(m_pcl->bCanPrepareQuery(), 1);
    EXPECT_EQ(m_pcl->bIndexNamesCommonOnDatabase(), 0);
    EXPECT_EQ(m_pcl->vbNotNullSupported(nullptr), 1);
    // The largest 32-bit signed integer, so in practice the number of ORDER BY expressions is not
    // limited.
    EXPECT_EQ(m_pcl->nGetOrderByMaxExpressionNbr(), 2147483647);
    EXPECT_EQ(m_pcl->bSupportSubQuery(), 0);
    EXPECT_EQ(m_pcl->bSupportLimitOrTop(), 1);
    EXPECT_EQ(m_pcl->nGetVarCharMaxLen(), -1);
    EXPECT_EQ(m_pcl->nGetNVarCharMaxLen(), -1);
    EXPECT_EQ(s(m_pcl->pszGetVarCharType()), L"VARCHAR");
    EXPECT_EQ(s(m_pcl->pszGetNVarCharType()), L"NVARCHAR");
    EXPECT_EQ(s(m_pcl->pszGetCLOBType()), L"CLOB");
    EXPECT_EQ(s(m_pcl->pszGetNCLOBType()), L"NCLOB");
    // The answers the back end replaces keep the generic values in the base.
    EXPECT_EQ(m_pcl->bSupportOrderByMemo(), 0);
    EXPECT_EQ(m_pcl->bNULLBeforeNotNULL(), 1);
    EXPECT_EQ(m_pcl->bSupportInsertReturning(), 0);
}

// The length in a declaration comes from the item's length and not from its storage size: the text
// item of size 51 gives VARCHAR(50). For the decimal, 10 digits before the point and 2 after give
// a total precision of 12, hence NUMERIC(12,2).
TEST_F(Dialect, ColumnTypesFromTheMapBuiltOnce) {
    struct Cas {
        CTestItem clItem;
        const wchar_t* pszType;
    } const aCas[] = {
        {CTestItem(NA_IT_TEXTE, 51, 50), L"VARCHAR(50)"},
        {CTestItem(NA_IT_UNICODE, 102, 50), L"NVARCHAR(50)"},
        {CTestItem(NA_IT_DECIMAL, 16, 0, 10, 2), L"NUMERIC(12,2)"},
        {CTestItem(NA_IT_HEURE, 10), L"TIME"},
        {CTestItem(NA_IT_I4, 4), L"INTEGER"},
        {CTestItem(NA_IT_DATETIME, 8), L"TIMESTAMP"},
    };
    for (const Cas& c : aCas) {
        CXYString<wchar_t> clType;
        // The cases are const but the method takes a plain pointer, hence the cast.
        EXPECT_EQ(m_pcl->bGetMatchingSQLType(nullptr, const_cast<CTestItem*>(&c.clItem), &clType), 1);
        EXPECT_EQ(s(clType.pszGet()), c.pszType);
    }
    // Six lookups have been made and the map was still initialised only once, at the first of
    // them.
    EXPECT_EQ(m_pcl->m_nInitTypes, 1);

    // No entry: answers 0 and leaves the text alone.
    CTestItem clMemo(NA_IT_MEMOBINAIRE, 8);
    CXYString<wchar_t> clType;
    clType.nAffecteConversion(L"kept", -1);
    EXPECT_EQ(m_pcl->bGetMatchingSQLType(nullptr, &clMemo, &clType), 0);
    EXPECT_EQ(s(clType.pszGet()), L"kept");

    // The back end's replacements win over the generic table.
    ASSERT_NE(m_pcl->pclGetMapConvertTypeNoRef(), nullptr);
    // The replacement needs an existing map, so it has to come after a first lookup; before that
    // the accessor returns null.
    EXPECT_TRUE(m_pcl->pclGetMapConvertTypeNoRef()->bSetType(NA_IT_MEMOBINAIRE, L"BYTEA", 0));
    EXPECT_EQ(m_pcl->bGetMatchingSQLType(nullptr, &clMemo, &clType), 1);
    EXPECT_EQ(s(clType.pszGet()), L"BYTEA");
    // The 30 generic entries plus the one just added.
    EXPECT_EQ(m_pcl->pclGetMapConvertTypeNoRef()->dwGetNumElement(), 31u);
}

TEST(TypeMap, InitTwiceKeepsOneEntryPerType) {
    auto* pclMap = new CNAMapConvertType;
    // The map is reference counted: this reference is given back by nRelease at the end, so the
    // test does not delete the map itself.
    pclMap->AddRef();
    pclMap->_Init();
    const unsigned n = pclMap->dwGetNumElement();
    // A second initialisation must overwrite the entries by type; appending them would give 60.
    pclMap->_Init();
    EXPECT_EQ(pclMap->dwGetNumElement(), n);
    EXPECT_EQ(n, 30u);
    CTestItem clImage(NA_IT_IMAGE, 9, 8);
    CXYString<wchar_t> cl;
    EXPECT_EQ(pclMap->bFormat(&clImage, &cl), 1);
    EXPECT_EQ(s(cl.pszGet()), L"CHARACTER(8)");
    pclMap->nRelease();
}

TEST_F(Dialect, UnicodeItemWithoutUnicodeFails) {
    // Must be set before the first lookup of a type, as the test also checks that the refusal
    // happens before any map is built.
    m_pcl->m_bUnicode = 0;
    CTestItem clItem(NA_IT_MEMOUNICODE, 8);
    CXYString<wchar_t> clType;
    CNAError clErreur;
    EXPECT_EQ(m_pcl->bGetMatchingSQLType(&clErreur, &clItem, &clType), 0);
    EXPECT_EQ(clErreur.dwGetErrorId(), 46u);
    EXPECT_EQ(clErreur.eGetErrorType(), NA_ERRORTYPE_GENERIC);
    const std::wstring sTexte = clErreur.pszGetError();
    // The message is completed from the connection: the database and server names are those given
    // in SetUp.
    EXPECT_NE(sTexte.find(L"La base de données <ventes> ne gère pas l'Unicode"), std::wstring::npos)
        << sTexte;
    EXPECT_NE(sTexte.find(L"du serveur <srv>"), std::wstring::npos) << sTexte;
    // The table and the item named in the error come from the item description that was passed in.
    EXPECT_EQ(s(clErreur.pszGetLogicalTableName()), L"CLIENT");
    EXPECT_EQ(s(clErreur.pszGetItemName()), L"nom");
    EXPECT_EQ(m_pcl->pclGetMapConvertTypeNoRef(), nullptr);
    // A text item that is not Unicode goes on.
    CTestItem clTexte(NA_IT_TEXTE, 11, 10);
    // Only Unicode items are refused; the same connection still answers for plain text, even with
    // an error object that already holds the earlier error.
    EXPECT_EQ(m_pcl->bGetMatchingSQLType(&clErreur, &clTexte, &clType), 1);
}

TEST_F(Dialect, DateAndTimeConditions) {
    struct Cas {
        eNA_ITEMTYPE eType;
        // The size counts the terminating character, so a time of size n is compared on n - 1
        // characters. HH24MISSMS yields 9 digits and fits size 10 exactly; size 8 needs 7, hence
        // the SUBSTR from 1 to 7. Size 4 leaves 3 characters, too few for hours and minutes, and
        // the expression stays unconverted.
        int nTaille;
        int bConverti;
        const wchar_t* pszAttendu;
    } const aCas[] = {
        {NA_IT_DATE8, 9, 1, L"TO_CHAR(c,'YYYYMMDD')"},
        {NA_IT_DATETIME, 8, 1, L"TO_CHAR(c,'YYYYMMDDHH24MISSMS')"},
        {NA_IT_HEURE, 5, 1, L"TO_CHAR(c,'HH24MI')"},
        {NA_IT_HEURE, 6, 1, L"SUBSTR(TO_CHAR(c,'HH24MISS'), 1, 5)"},
        {NA_IT_HEURE, 7, 1, L"TO_CHAR(c,'HH24MISS')"},
        {NA_IT_HEURE, 8, 1, L"SUBSTR(TO_CHAR(c,'HH24MISSMS'), 1, 7)"},
        {NA_IT_HEURE, 9, 1, L"SUBSTR(TO_CHAR(c,'HH24MISSMS'), 1, 8)"},
        {NA_IT_HEURE, 10, 1, L"TO_CHAR(c,'HH24MISSMS')"},
        {NA_IT_HEURE, 4, 0, L"c"},
        {NA_IT_TEXTE, 10, 0, L"c"},
    };
    for (const Cas& c : aCas) {
        CTestItem clItem(c.eType, c.nTaille);
        CTStringConcatAW clOut(CTStringConcatAW::CODEPAGE_UNICODE, 65001);
        // Text placed in advance shows that the output is replaced and not appended to, also when
        // the answer is 0 and the expression is copied as it is.
        clOut.Add(L"old", -1);
        EXPECT_EQ(m_pcl->bConvertExpressionToString(nullptr, &clOut, L"c", &clItem, nullptr), c.bConverti);
        EXPECT_EQ(s(clOut.pszGetW()), c.pszAttendu) << c.nTaille;
    }
    CTString cl(L"2024-02-29 10:11:12.5/x");
    // Works in place and removes the separators (hyphen, blank, colon, point and slash) but keeps
    // letters, so the fraction's 5 and the x end up directly after the seconds.
    CNAConnectionDescription::s_DateStandardise(&cl);
    EXPECT_EQ(s(cl.pszGet()),
              L"20240229101112"
              L"5x");
}

TEST_F(Dialect, TypeNamesReadBack) {
    struct Cas {
        const wchar_t* pszNom;
        // The column's character set, or null. A Unicode one changes the result: VARCHAR ( 20 )
        // with utf8mb4 becomes a Unicode item of 42 bytes, which is 20 characters and a terminator
        // at 2 bytes each.
        const wchar_t* pszJeu;
        eNA_ITEMTYPE eType;
        // The size includes what the item stores besides its data: varchar(20) gives 21 with the
        // terminator and varbinary(16) gives 18. Types held as memos give 8 whatever their
        // declared length, as varbinary(70000) does.
        unsigned nTaille;
    } const aCas[] = {
        {L"varchar(20)", nullptr, NA_IT_TEXTE, 21},
        {L"VARCHAR ( 20 )", L"utf8mb4", NA_IT_UNICODE, 42},
        {L"nvarchar(10)", nullptr, NA_IT_UNICODE, 22},
        {L"text", L"UCS2", NA_IT_MEMOUNICODE, 8},
        {L"tinyint unsigned", nullptr, NA_IT_UI1, 1},
        {L"UNSIGNED smallint", nullptr, NA_IT_UI2, 2},
        {L"smallint", nullptr, NA_IT_I2, 2},
        {L"timestamp", nullptr, NA_IT_DATETIME, 8},
        {L"time", nullptr, NA_IT_HEURE, 6},
        {L"datetime", nullptr, NA_IT_DATETIME, 8},
        {L"date", nullptr, NA_IT_DATE8, 9},
        {L"char(3)", nullptr, NA_IT_TEXTE, 4},
        {L"char", nullptr, NA_IT_CHAR, 1},
        {L"int8", nullptr, NA_IT_I8, 8},
        {L"bigint unsigned", nullptr, NA_IT_UI8, 8},
        {L"integer", nullptr, NA_IT_I4, 4},
        {L"boolean", nullptr, NA_IT_I1, 1},
        {L"varbinary(16)", nullptr, NA_IT_BINAIRE, 18},
        {L"varbinary(70000)", nullptr, NA_IT_MEMOBINAIRE, 8},
        {L"numeric(5,0)", nullptr, NA_IT_I4, 4},
        {L"decimal(12, 2)", nullptr, NA_IT_MONETAIRE, 10},
        {L"numeric", nullptr, NA_IT_R8, 8},
        {L"jsonb", nullptr, NA_IT_MEMOTEXTE, 8},
    };
    for (const Cas& c : aCas) {
        // The outputs are reset for every case, so a result left by the previous row cannot make
        // this one pass.
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nTaille = 0, nPrecision = 0, nEchelle = 0;
        EXPECT_EQ(m_pcl->bSQLTypeNameToNAType(nullptr, &eType, &nTaille, &nPrecision, &nEchelle, c.pszNom,
                                              c.pszJeu),
                  1);
        EXPECT_EQ(eType, c.eType) << c.pszNom;
        EXPECT_EQ(nTaille, c.nTaille) << c.pszNom;
    }
    // A length that cannot be read counts as 1. The type name is matched without regard to case,
    // and blanks around the parenthesis and the number are skipped.
    EXPECT_EQ(CNAConnectionDescription::_nGetSizeInTypeDecl(L"VARCHAR(x)", L"VARCHAR"), 1);
    EXPECT_EQ(CNAConnectionDescription::_nGetSizeInTypeDecl(L"varchar ( 12 )", L"VARCHAR"), 12);
}

}  // namespace

namespace {

TEST_F(Dialect, DefaultValueTextsThatMeanNull) {
    // The cast gives the list one element type; a bare nullptr beside the literals would not
    // compile.
    for (const wchar_t* psz : {static_cast<const wchar_t*>(nullptr), L"NULL", L"null"}) {
        CAny cl;
        EXPECT_EQ(m_pcl->bConvertStringToDefaultValue(&cl, psz, nullptr, nullptr), 1);
        EXPECT_TRUE(cl.bEstNull());
    }
    // An empty text is a real default value, the empty string, and must not be merged with the
    // null pointer or the word NULL.
    CAny clVide;
    EXPECT_EQ(m_pcl->bConvertStringToDefaultValue(&clVide, L"", nullptr, nullptr), 1);
    EXPECT_FALSE(clVide.bEstNull());
}

}  // namespace
