// Table, schema and column names as a program gives them and as the server keeps them: a quoted part of a
// name holds points and blanks, and every name the table list gives opens back; a name longer than the server
// keeps is refused before anything is sent; columns whose names differ only in case go by the table's names
// in every statement; a composite key's index is named from the table's own name. What each verb did is read
// by a session of the client library's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sWide;

// A character of 4 bytes in UTF-8 (two UTF-16 units).
const std::wstring ksEmoji = L"\U0001F600";

// Wide text as the server's UTF-8 (a UTF-16 pair is one character).
std::string sUTF8(const std::wstring& s) {
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<uint32_t>(s[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            sOut += static_cast<char>(c);
        } else if (c < 0x800) {
            sOut += static_cast<char>(0xC0 | (c >> 6));
            sOut += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            sOut += static_cast<char>(0xE0 | (c >> 12));
            sOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            sOut += static_cast<char>(0xF0 | (c >> 18));
            sOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            sOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return sOut;
}

// A name as an SQL identifier between double quotes.
std::string sIdent(const std::wstring& s) {
    std::string sOut = "\"";
    for (const char c : sUTF8(s)) sOut += c == '"' ? std::string("\"\"") : std::string(1, c);
    return sOut + "\"";
}

// The lines of a list.
std::vector<std::wstring> vLines(const std::wstring& s) {
    std::vector<std::wstring> v;
    for (size_t n = 0; n < s.size();) {
        size_t nFin = s.find(L"\r\n", n);
        if (nFin == std::wstring::npos) nFin = s.size();
        v.push_back(s.substr(n, nFin - n));
        n = nFin + 2;
    }
    return v;
}

class TableNames : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        CloseFile();
        if (m_piDriver != nullptr) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        CDriverRoadTest::TearDown();
    }

    void Witness(const std::vector<std::string>& vSQL) {
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    std::string sWitness(const std::string& sSQL) { return m_clTemoin.sRows(sSQL); }

    // The program's file on a table, its items plain 4-byte integers (the first a unique key when bKey), and
    // the driver's table object for it.
    INATable* piFile(const std::wstring& sTable, const std::vector<std::wstring>& vItems, bool bKey = false) {
        CloseFile();
        NewFile(sTable);
        for (const std::wstring& s : vItems)
            pclAddItem(s.c_str(), NA_IT_I4, 4,
                       {.bKey = bKey && s == vItems.front(), .bUnique = bKey && s == vItems.front()});
        return piTable();
    }
    // A composite key over items already in the file.
    void AddComposite(const wchar_t* pszName, const std::vector<const wchar_t*>& vParts) {
        auto* pcl = new tavrin::CRuntimeItemDescription(pszName, NA_IT_BINAIRE, 8);
        pcl->SetKey({.bKey = true, .bUnique = true, .bComposed = true}, nNextKey());
        for (const wchar_t* psz : vParts) {
            auto* pclPart = static_cast<tavrin::CRuntimeItemDescription*>(m_pclFichier->piNAGetItem(psz));
            ASSERT_NE(pclPart, nullptr) << psz;
            pcl->AddComponent(pclPart);
            pclPart->nExternalRelease();
        }
        m_pclFichier->AddItem(pcl);
        pcl->nExternalRelease();
    }
    INATable* piTable() {
        if (m_piTable == nullptr)
            m_piTable = m_piDriver->piGetTable(m_pclHote->piHost(), m_pclFichier, m_piError);
        EXPECT_NE(m_piTable, nullptr) << sErreur(m_piError);
        return m_piTable;
    }
    void CloseFile() {
        if (m_piTable == nullptr) return;
        m_piTable->bQFerme(&m_clContexte, m_piError);
        m_piTable->nExternalRelease();
        m_piTable = nullptr;
    }
    // The file of a table the driver describes, laid out by the program; with bNamesInSource false, as a
    // program that knows its items by their names alone.
    INATable* piLaidOut(const std::wstring& sTable, bool bNamesInSource = true) {
        CloseFile();
        INADataSourceDescription* pi =
            m_piDriver->piGetTableDesc(sTable.c_str(), m_pclHote->piHost(), m_piError);
        EXPECT_NE(pi, nullptr) << sTable << L": " << sErreur(m_piError);
        if (pi == nullptr) return nullptr;
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = pgntest::pclLayout(pi, sTable);
        pi->nExternalRelease();
        if (!bNamesInSource) {
            for (int i = 0; i < m_pclFichier->nGetNumItems(); ++i) {
                auto* pcl = static_cast<tavrin::CRuntimeItemDescription*>(
                    m_pclFichier->piNAGetItem(static_cast<unsigned>(i)));
                pcl->SetSource(L"", L"");
                pcl->nExternalRelease();
            }
        }
        return piTable();
    }
    int bOpen() { return m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError); }
    int bRead(const wchar_t* pszItem, eNA_PARSEDIRECTION e) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, pszItem, e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    // The current record, "a|b|c" in item order.
    std::wstring sRecord() {
        std::wstring s;
        for (const std::wstring& sValeur :
             pgntest::vRecord(m_piTable, &m_clContexte, m_pclFichier, m_piError))
            s += (s.empty() ? L"" : L"|") + sValeur;
        return s;
    }
    // Every record read in the order of an item, "a|b;" each.
    std::wstring sBrowse(const wchar_t* pszItem) {
        std::wstring s;
        for (eNA_PARSEDIRECTION e = PREMIER;
             s.size() < 2000 && bBrowseStep(m_piTable, &m_clContexte, pszItem, e); e = SUIVANT)
            s += sRecord() + L";";
        return s;
    }
    // The record's item takes a value.
    bool bSet(const wchar_t* pszItem, const CAny& cl) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        INAItemDescription* piItem = m_pclFichier->piNAGetItem(pszItem);
        if (piItem == nullptr) return false;
        pclRecord->vSetItemValue(piItem, &cl, 0);
        piItem->nExternalRelease();
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) == 1;
    }
    // The driver's answer and whether the table exists.
    std::pair<int, int> stExists(const std::wstring& sTable) {
        int bExiste = -1;
        const int b = m_piDriver->bTableExists(&bExiste, sTable.c_str(), m_pclHote->piHost(), m_piError);
        return {b, bExiste};
    }
    std::unique_ptr<pgntest::CTestConnection> m_pclHote = std::make_unique<pgntest::CTestConnection>();
    pgntest::CWitnessSession m_clTemoin;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
};

// --- Points and blanks inside names, and the table list ----------------------------------------------

class TableNamesQuoted : public TableNames {
protected:
    void SetUp() override {
        TableNames::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Witness({
            "DROP SCHEMA IF EXISTS nam_dot CASCADE",
            "DROP SCHEMA IF EXISTS \"nam.s q\" CASCADE",
            "CREATE SCHEMA nam_dot",
            "CREATE SCHEMA \"nam.s q\"",
            "CREATE TABLE \"nam.s q\".x (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.\"d.t\" (k int PRIMARY KEY, x int REFERENCES \"nam.s q\".x)",
            "CREATE TABLE nam_dot.\" b \" (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.b (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.\"\"\"q\" (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.same (k int PRIMARY KEY)",
            "CREATE TABLE \"nam.s q\".same (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.\"select\" (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot.\"" + sUTF8(L"\u0422\u0430\u0431\u043b\u0438\u0446\u0430") +
                "\" (k int PRIMARY KEY)",
            "CREATE TABLE nam_dot." + sIdent(ksEmoji + L" t") + " (k int PRIMARY KEY)",
            "INSERT INTO \"nam.s q\".x VALUES (1), (2), (3)",
            "INSERT INTO nam_dot.\"d.t\" VALUES (11, 1)",
            "INSERT INTO nam_dot.\" b \" VALUES (21), (22)",
            "INSERT INTO nam_dot.b VALUES (31)",
            "INSERT INTO nam_dot.\"\"\"q\" VALUES (41)",
            "INSERT INTO nam_dot.same VALUES (51)",
            "INSERT INTO \"nam.s q\".same VALUES (61), (62)",
            "INSERT INTO nam_dot.\"select\" VALUES (71)",
            "INSERT INTO nam_dot.\"" + sUTF8(L"\u0422\u0430\u0431\u043b\u0438\u0446\u0430") +
                "\" VALUES (81)",
            "INSERT INTO nam_dot." + sIdent(ksEmoji + L" t") + " VALUES (91)",
        });
    }
    void TearDown() override {
        CloseFile();
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS nam_dot CASCADE");
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS \"nam.s q\" CASCADE");
        TableNames::TearDown();
    }
};

// The table list gives each table of the two schemas under a name the driver opens back: a part with a point,
// a blank at either end or a leading quote is quoted, any other part is as it is. Each listed name exists,
// describes and opens that table, and reads its own rows.
TEST_F(TableNamesQuoted, EveryNameTheTableListGivesOpensBack) {
    CAny clListe;
    ASSERT_EQ(m_piDriver->bGetTableList(&clListe, m_pclHote->piHost(), 0x1, m_piError), 1)
        << sErreur(m_piError);
    std::vector<std::wstring> vNoms;
    for (const std::wstring& s : vLines(pgntest::sTexte(clListe)))
        if (s.rfind(L"nam_dot.", 0) == 0 || s.rfind(L"\"nam.s q\".", 0) == 0) vNoms.push_back(s);
    std::sort(vNoms.begin(), vNoms.end());
    const std::vector<std::wstring> vAttendus = {
        L"\"nam.s q\".same", L"\"nam.s q\".x",
        L"nam_dot.\" b \"",  L"nam_dot.\"\"\"q\"",
        L"nam_dot.\"d.t\"",  L"nam_dot." + ksEmoji + L" t",
        L"nam_dot.b",        L"nam_dot.same",
        L"nam_dot.select",   L"nam_dot.\u0422\u0430\u0431\u043b\u0438\u0446\u0430",
    };
    std::vector<std::wstring> vTries = vAttendus;
    std::sort(vTries.begin(), vTries.end());
    EXPECT_EQ(vNoms, vTries);

    const std::wstring aRows[] = {L"61;62;", L"1;2;3;", L"21;22;", L"41;", L"11|1;",
                                  L"91;",    L"31;",    L"51;",    L"71;", L"81;"};
    for (size_t i = 0; i < std::size(aRows); ++i) {
        const std::wstring& sNom = vAttendus[i];
        SCOPED_TRACE(testing::Message() << sUTF8(sNom));
        EXPECT_EQ(stExists(sNom), std::make_pair(1, 1)) << sErreur(m_piError);
        ASSERT_NE(piLaidOut(sNom), nullptr);
        ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
        EXPECT_EQ(sBrowse(L"k"), aRows[i]);
    }
}

// A quoted part is one part whatever it holds, under every spelling that quotes it; unquoted, a point splits
// and the blanks around a part are no part of it. A record added through a quoted name lands in that table,
// and the links of a table given with quoted parts come back with them.
TEST_F(TableNamesQuoted, AQuotedPartIsOnePartWhateverItHolds) {
    const struct {
        const wchar_t* pszNom;
        int bExiste;
        const wchar_t* pszRows;
    } aCases[] = {
        {L"nam_dot.\"d.t\"", 1, L"11|1;"},
        {L"\"nam_dot\".\"d.t\"", 1, L"11|1;"},
        {L" nam_dot . \"d.t\" ", 1, L"11|1;"},
        {L"nam_dot.d.t", 0, nullptr},
        {L"\"nam.s q\".x", 1, L"1;2;3;"},
        {L"\"nam.s q\".\"x\"", 1, L"1;2;3;"},
        {L"nam.s q.x", 0, nullptr},
        {L"nam_dot.\" b \"", 1, L"21;22;"},
        // Unquoted, the blanks around a part are no part of it: the table b.
        {L"nam_dot. b ", 1, L"31;"},
        {L"nam_dot.\"\"\"q\"", 1, L"41;"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << sUTF8(c.pszNom));
        EXPECT_EQ(stExists(c.pszNom), std::make_pair(1, c.bExiste)) << sErreur(m_piError);
        if (c.pszRows == nullptr) continue;
        ASSERT_NE(piLaidOut(c.pszNom), nullptr);
        ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
        EXPECT_EQ(sBrowse(L"k"), c.pszRows);
    }

    ASSERT_NE(piLaidOut(L"nam_dot.\"d.t\""), nullptr);
    ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bSet(L"k", pgntest::clInt(12)));
    ASSERT_TRUE(bSet(L"x", pgntest::clInt(2)));
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT k, x FROM nam_dot.\"d.t\" ORDER BY k"), "11|1;12|2;");

    for (const wchar_t* pszTable : {L"nam_dot.\"d.t\"", L"\"nam.s q\".\"x\""}) {
        CAny clListe;
        ASSERT_EQ(m_piDriver->bGetLinkList(&clListe, pszTable, nullptr, m_pclHote->piHost(), 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(pgntest::sTexte(clListe), L"d.t_x_fkey\t\"nam.s q\".x\tk\t0,N\tnam_dot.\"d.t\"\tx\t0,1")
            << sUTF8(pszTable);
    }
}

// --- Names longer than the server keeps --------------------------------------------------------------

// The driver's error for a name the server would cut.
constexpr uint32_t knNomTropLong = 85;

// The text n times over.
std::wstring sTimes(const std::wstring& s, int n) {
    std::wstring sOut;
    for (int i = 0; i < n; ++i) sOut += s;
    return sOut;
}

const std::wstring ksT63 = L"l" + std::wstring(59, L'x') + L"123";  // 63 bytes
const std::wstring ksS63 = L"nam_" + std::wstring(59, L's');        // 63 bytes
const std::wstring ksE = L"\u00e9";                                 // 2 bytes in UTF-8

class TableNamesTooLong : public TableNames {
protected:
    // Tables that a longer name would be cut to, each holding rows: their names as the server keeps them and
    // the rows they hold.
    void SetUp() override {
        TableNames::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Witness({
            "DROP SCHEMA IF EXISTS nam_long CASCADE",
            "DROP SCHEMA IF EXISTS " + sIdent(ksS63) + " CASCADE",
            "CREATE SCHEMA nam_long",
            "CREATE SCHEMA " + sIdent(ksS63),
            "CREATE TABLE nam_long." + sIdent(ksT63) + " (k int)",
            "CREATE TABLE " + sIdent(ksS63) + ".t (k int)",
            "CREATE TABLE nam_long." + sIdent(sTimes(ksE, 31)) + " (k int)",
            "CREATE TABLE nam_long." + sIdent(sTimes(ksEmoji, 15)) + " (k int)",
            "CREATE TABLE nam_long.cols (k int)",
        });
        for (const std::string& s : vVictims()) Witness({"INSERT INTO " + s + " VALUES (1), (2)"});
    }
    void TearDown() override {
        CloseFile();
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS nam_long CASCADE");
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS " + sIdent(ksS63) + " CASCADE");
        TableNames::TearDown();
    }
    // The error of the last verb names the name the server would cut.
    void ExpectTooLong(const std::wstring& sName, const char* pszVerb) {
        ASSERT_NE(m_piError, nullptr) << pszVerb;
        EXPECT_EQ(m_piError->dwGetErrorId(), knNomTropLong) << pszVerb << ": " << sErreur(m_piError);
        EXPECT_NE(sErreur(m_piError).find(L"<" + sName + L">"), std::wstring::npos)
            << pszVerb << ": " << sErreur(m_piError);
    }

    static std::vector<std::string> vVictims() {
        return {"nam_long." + sIdent(ksT63), sIdent(ksS63) + ".t", "nam_long." + sIdent(sTimes(ksE, 31)),
                "nam_long." + sIdent(sTimes(ksEmoji, 15)), "nam_long.cols"};
    }
    // Every table a cut name would have named holds its two rows still.
    void ExpectVictimsIntact(const char* pszVerb) {
        for (const std::string& s : vVictims())
            EXPECT_EQ(sWitness("SELECT string_agg(k::text, ',' ORDER BY k) FROM " + s), "1,2;")
                << pszVerb << " on " << s;
    }
};

// A table or schema name longer than the server keeps, counted in bytes (accents and emoji take several): the
// existence test, the open, the creation (which drops first), the creation when missing and the deletion each
// answer 0 with the error naming the name, and the table of the name the server would have cut it to keeps
// its rows. On a connection in the runtime's code page to a database in UTF-8, a name is counted in the
// database's bytes.
TEST_F(TableNamesTooLong, ATableOrSchemaNameLongerThanTheServerKeepsIsRefused) {
    const struct {
        const wchar_t* pszCase;
        std::wstring sTable;  // as the program names it
        std::wstring sName;   // the part the error names
        bool bUnicodeOff;
    } aCases[] = {
        {L"table of 69 bytes", L"nam_long." + ksT63 + L"_other", ksT63 + L"_other", false},
        {L"table of 64 bytes", L"nam_long." + ksT63 + L"4", ksT63 + L"4", false},
        {L"schema of 64 bytes", ksS63 + L"x.t", ksS63 + L"x", false},
        {L"quoted schema of 64 bytes", L"\"" + ksS63 + L"x\".\"t\"", ksS63 + L"x", false},
        {L"32 accents, 64 bytes", L"nam_long." + sTimes(ksE, 32), sTimes(ksE, 32), false},
        {L"16 emoji, 64 bytes", L"nam_long." + sTimes(ksEmoji, 16), sTimes(ksEmoji, 16), false},
        {L"32 accents, 32 bytes in the connection's code page", L"nam_long." + sTimes(ksE, 32),
         sTimes(ksE, 32), true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszCase);
        if (c.bUnicodeOff) {
            m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
            m_pclHote = std::make_unique<pgntest::CTestConnection>(L"ZT Unicode Support=0");
            ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(stExists(c.sTable), std::make_pair(0, 0));
        ExpectTooLong(c.sName, "existence");

        ASSERT_NE(piFile(c.sTable, {L"k"}), nullptr);
        EXPECT_EQ(bOpen(), 0);
        ExpectTooLong(c.sName, "open");
        EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 0);
        ExpectTooLong(c.sName, "creation");
        EXPECT_EQ(m_piTable->bQCreationSiInexistant(&m_clContexte, ACCES_LE, L"", m_piError), 0);
        ExpectTooLong(c.sName, "creation when missing");
        EXPECT_EQ(m_piDriver->bSupprimeFichier(&m_clContexte, m_pclHote->piHost(), c.sTable.c_str(),
                                               m_pclFichier, m_piError),
                  0);
        ExpectTooLong(c.sName, "deletion");
        ExpectVictimsIntact("every verb");
    }
}

// A column name longer than the server keeps makes no table, and the table of the file's name that was there
// keeps its rows: nothing was dropped.
TEST_F(TableNamesTooLong, AColumnNameLongerThanTheServerKeepsMakesNoTable) {
    for (const std::wstring& sColumn :
         {L"c" + std::wstring(63, L'c'), L"c" + sTimes(ksE, 32), sTimes(ksEmoji, 15) + L"abcd"}) {
        ASSERT_NE(piFile(L"nam_long.cols", {L"k", sColumn}), nullptr);
        EXPECT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 0);
        ExpectTooLong(sColumn, "creation");
    }
    ExpectVictimsIntact("creation");
}

// Names of 63 bytes, however many characters, are kept whole: the tables of such names answer as themselves,
// and tables and columns of such names are made under them.
TEST_F(TableNamesTooLong, NamesOfSixtyThreeBytesAreKeptWhole) {
    for (const std::wstring& sName : {ksT63, sTimes(ksE, 31)}) {
        EXPECT_EQ(stExists(L"nam_long." + sName), std::make_pair(1, 1)) << sErreur(m_piError);
        ASSERT_NE(piLaidOut(L"nam_long." + sName), nullptr);
        ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
        EXPECT_EQ(sBrowse(L""), L"1;2;");
    }
    EXPECT_EQ(stExists(ksS63 + L".t"), std::make_pair(1, 1)) << sErreur(m_piError);

    const std::wstring sTable = sTimes(ksE, 31) + L"x";
    const std::wstring sColumn = sTimes(ksEmoji, 15) + L"abc";
    ASSERT_NE(piFile(L"nam_long." + sTable, {L"k", sColumn}), nullptr);
    ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT attname FROM pg_attribute WHERE attrelid = 'nam_long." + sIdent(sTable) +
                       "'::regclass AND attnum > 0 ORDER BY attnum"),
              "k;" + sUTF8(sColumn) + ";");
    ExpectVictimsIntact("creation");
}

// --- Columns whose names differ only in case ---------------------------------------------------------

constexpr unsigned COMPTE = 0x10;
constexpr unsigned COMPTE_FILTRE = 0x4000;

class TableNamesCase : public TableNames {
protected:
    void SetUp() override {
        TableNames::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Witness({"DROP SCHEMA IF EXISTS nam_case CASCADE", "CREATE SCHEMA nam_case",
                 "CREATE TABLE nam_case.\"MyTable\" (\"Col\" int PRIMARY KEY, "
                 "\"col\" varchar(20) UNIQUE, "
                 "\"Name\" varchar(20), \"NAME\" int)",
                 "INSERT INTO nam_case.\"MyTable\" VALUES (1, 'a', 'n1', 10), (2, "
                 "'b', 'n2', 20)"});
    }
    void TearDown() override {
        CloseFile();
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS nam_case CASCADE");
        TableNames::TearDown();
    }
    std::string sTable() {
        return sWitness(
            "SELECT \"Col\", \"col\", \"Name\", \"NAME\" FROM "
            "nam_case.\"MyTable\" ORDER BY 1");
    }
};

// The description names the items Col, col2, Name and NAME2, distinct for the program; every statement names
// the columns as the table does: reads, exact and generic seeks and a browse on the unique key col2, a filter
// and the count under it, an add of a record read, its modify and its delete. The same whether the program's
// items carry their columns' names or only their own.
TEST_F(TableNamesCase, ColumnsThatDifferOnlyInCaseGoByTheTablesNames) {
    INADataSourceDescription* pi =
        m_piDriver->piGetTableDesc(L"nam_case.MyTable", m_pclHote->piHost(), m_piError);
    ASSERT_NE(pi, nullptr) << sErreur(m_piError);
    std::wstring sItems;
    for (int i = 0; i < pi->nGetNumItems(); ++i) {
        INAItemDescription* piItem = pi->piNAGetItem(static_cast<unsigned>(i));
        sItems += std::wstring(piItem->pszGetName()) + L";";
        piItem->nExternalRelease();
    }
    pi->nExternalRelease();
    EXPECT_EQ(sItems, L"Col;col2;Name;NAME2;");

    for (const bool bNamesInSource : {true, false}) {
        SCOPED_TRACE(bNamesInSource ? "items with their columns' names" : "items by their names alone");
        ASSERT_NE(piLaidOut(L"nam_case.MyTable", bNamesInSource), nullptr);
        ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
        EXPECT_EQ(sBrowse(L"Col"), L"1|a|n1|10;2|b|n2|20;");
        EXPECT_EQ(sBrowse(L"col2"), L"1|a|n1|10;2|b|n2|20;");

        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        const CAny clB = pgntest::clTextW(L"b");
        for (const int bGeneric : {0, 1}) {
            ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"col2", &clB, bGeneric, 1, SANS_BLOCAGE,
                                             &eObtenu, 1, 0, m_piError),
                      1)
                << sErreur(m_piError);
            int bTrouve = 0;
            int bDedans = 0;
            ASSERT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, L"col2", &bTrouve, &bDedans, m_piError), 1);
            EXPECT_EQ(bTrouve, 1) << bGeneric;
            EXPECT_EQ(sRecord(), L"2|b|n2|20") << bGeneric;
        }

        ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"col2", &clB, 1, &clB, 1, nullptr, m_piError), 1)
            << sErreur(m_piError);
        long n = -1;
        EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &n, COMPTE, COMPTE_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(sBrowse(L"col2"), L"2|b|n2|20;");
        ASSERT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, L"col2", 0, m_piError), 1)
            << sErreur(m_piError);

        // The record read (2) added under new keys, then modified, then deleted.
        ASSERT_TRUE(bSet(L"Col", pgntest::clInt(3)));
        ASSERT_TRUE(bSet(L"col2", pgntest::clTextW(L"c")));
        ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTable(), "1|a|n1|10;2|b|n2|20;3|c|n2|20;");
        ASSERT_TRUE(bSet(L"NAME2", pgntest::clInt(30)));
        ASSERT_TRUE(bSet(L"Name", pgntest::clTextW(L"n3")));
        ASSERT_EQ(m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sTable(), "1|a|n1|10;2|b|n2|20;3|c|n3|30;");
        ASSERT_EQ(m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sTable(), "1|a|n1|10;2|b|n2|20;");
    }
}

// The same columns in a table without a key, whose records go by their row's place and values, and in one
// whose row trigger changes what is written, whose writes bring the whole row back: every add, modify and
// delete writes the row the program asked for.
TEST_F(TableNamesCase, WritesWithoutAKeyAndUnderARowTriggerNameTheTablesColumns) {
    Witness(
        {"CREATE TABLE nam_case.\"NoKey\" (\"Col\" int, \"col\" varchar(20), "
         "\"Name\" varchar(20), \"NAME\" "
         "int)",
         "INSERT INTO nam_case.\"NoKey\" VALUES (1, 'a', 'n1', 10), (2, 'b', "
         "'n2', 20)",
         "CREATE FUNCTION nam_case.up() RETURNS trigger LANGUAGE plpgsql AS "
         "$$BEGIN NEW.\"Name\" := upper(NEW.\"Name\"); RETURN NEW; END$$",
         "CREATE TABLE nam_case.\"Trig\" (LIKE nam_case.\"MyTable\" "
         "INCLUDING ALL)",
         "INSERT INTO nam_case.\"Trig\" SELECT * FROM nam_case.\"MyTable\"",
         "CREATE TRIGGER up BEFORE INSERT OR UPDATE ON nam_case.\"Trig\" FOR "
         "EACH ROW EXECUTE FUNCTION "
         "nam_case.up()"});
    const struct {
        const wchar_t* pszTable;
        const wchar_t* pszItem;
        const char* pszAdded;
        const char* pszModified;
    } aCases[] = {
        {L"nam_case.NoKey", L"", "3|c|n2|20", "3|c|n3|30"},
        {L"nam_case.Trig", L"Col", "3|c|N2|20", "3|c|N3|30"},
    };
    for (const auto& c : aCases) {
        for (const bool bNamesInSource : {true, false}) {
            SCOPED_TRACE(testing::Message() << sUTF8(c.pszTable) << (bNamesInSource ? " with" : " without")
                                            << " the columns' names");
            const std::string sSelect = "SELECT \"Col\", \"col\", \"Name\", \"NAME\" FROM nam_case." +
                                        sIdent(std::wstring(c.pszTable).substr(9)) + " ORDER BY 1";
            ASSERT_NE(piLaidOut(c.pszTable, bNamesInSource), nullptr);
            ASSERT_EQ(bOpen(), 1) << sErreur(m_piError);
            ASSERT_EQ(bRead(c.pszItem, DERNIER), 1) << sErreur(m_piError);
            EXPECT_EQ(sRecord(), L"2|b|n2|20");
            ASSERT_TRUE(bSet(L"Col", pgntest::clInt(3)));
            ASSERT_TRUE(bSet(L"col2", pgntest::clTextW(L"c")));
            ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(sWitness(sSelect), std::string("1|a|n1|10;2|b|n2|20;") + c.pszAdded + ";");
            ASSERT_TRUE(bSet(L"NAME2", pgntest::clInt(30)));
            ASSERT_TRUE(bSet(L"Name", pgntest::clTextW(L"n3")));
            ASSERT_EQ(m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(sWitness(sSelect), std::string("1|a|n1|10;2|b|n2|20;") + c.pszModified + ";");
            ASSERT_EQ(m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(sWitness(sSelect), "1|a|n1|10;2|b|n2|20;");
        }
    }
}

// A table made from the description read from the server has the original's column names and keys, and takes
// the original's records.
TEST_F(TableNamesCase, ATableMadeFromTheDescriptionHasTheOriginalsColumnNames) {
    INADataSourceDescription* pi =
        m_piDriver->piGetTableDesc(L"nam_case.MyTable", m_pclHote->piHost(), m_piError);
    ASSERT_NE(pi, nullptr) << sErreur(m_piError);
    if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
    m_pclFichier = pgntest::pclLayout(pi, L"nam_case.MyCopy");
    pi->nExternalRelease();
    ASSERT_NE(piTable(), nullptr);
    ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT attname FROM pg_attribute WHERE attrelid = "
                       "'nam_case.\"MyCopy\"'::regclass "
                       "AND attnum > 0 ORDER BY attnum"),
              "Col;col;Name;NAME;");
    EXPECT_EQ(sWitness("SELECT regexp_replace(indexdef, ' INDEX \\S+ ON ', ' INDEX ON ') "
                       "FROM pg_indexes "
                       "WHERE schemaname = 'nam_case' AND tablename = 'MyCopy' ORDER BY 1"),
              "CREATE UNIQUE INDEX ON nam_case.\"MyCopy\" USING btree (\"Col\");"
              "CREATE UNIQUE INDEX ON nam_case.\"MyCopy\" USING btree (col);");
    ASSERT_TRUE(bSet(L"Col", pgntest::clInt(7)));
    ASSERT_TRUE(bSet(L"col2", pgntest::clTextW(L"g")));
    ASSERT_TRUE(bSet(L"Name", pgntest::clTextW(L"n7")));
    ASSERT_TRUE(bSet(L"NAME2", pgntest::clInt(70)));
    ASSERT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT \"Col\", \"col\", \"Name\", \"NAME\" FROM "
                       "nam_case.\"MyCopy\""),
              "7|g|n7|70;");
}

// --- Index names of composite keys -------------------------------------------------------------------

// A composite key's index is named from the table's own name and the key's, in the table's schema, whatever
// the schema is called: the name holds no schema, and a table whose own name and key fit in 63 bytes keeps
// that name however long its schema's name. The key is enforced.
TEST_F(TableNames, ACompositeKeysIndexIsNamedFromTheTablesOwnName) {
    const std::wstring sLongSchema = L"nam_idx_" + std::wstring(40, L'i');
    Witness({"DROP SCHEMA IF EXISTS nam_idx CASCADE", "DROP SCHEMA IF EXISTS \"nam.i\" CASCADE",
             "DROP SCHEMA IF EXISTS " + sUTF8(sLongSchema) + " CASCADE", "CREATE SCHEMA nam_idx",
             "CREATE SCHEMA \"nam.i\"", "CREATE SCHEMA " + sUTF8(sLongSchema)});
    const struct {
        std::wstring sTable;
        std::string sSchema;
        std::string sTableName;
        std::string sIndex;
    } aCases[] = {
        {L"nam_idx.t", "nam_idx", "t", "t_kk"},
        {L"nam_idx.\"d.t\"", "nam_idx", "d.t", "d.t_kk"},
        {L"\"nam.i\".t", "nam.i", "t", "t_kk"},
        {sLongSchema + L".tab_of_twenty_chars", sUTF8(sLongSchema), "tab_of_twenty_chars",
         "tab_of_twenty_chars_kk"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sTable);
        ASSERT_NE(piFile(c.sTable, {L"a", L"b"}), nullptr);
        ASSERT_NO_FATAL_FAILURE(AddComposite(L"kk", {L"a", L"b"}));
        ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT indexname FROM pg_indexes WHERE schemaname = '" + c.sSchema +
                           "' AND tablename = '" + c.sTableName + "'"),
                  c.sIndex + ";");
        const std::string sInsert =
            "INSERT INTO " + sIdent(sWide(c.sSchema)) + "." + sIdent(sWide(c.sTableName)) + " VALUES (1, 1)";
        EXPECT_EQ(m_clTemoin.stResult(sInsert).sError, "");
        EXPECT_NE(m_clTemoin.stResult(sInsert).sError, "");
    }
    Witness({"DROP SCHEMA nam_idx CASCADE", "DROP SCHEMA \"nam.i\" CASCADE",
             "DROP SCHEMA " + sUTF8(sLongSchema) + " CASCADE"});
}

}  // namespace
