// Columns as the server describes them, laid out by a program as the description gives them: domains
// (over domains) read as their base type with its modifier, texts of a declared length hold that many
// characters of any plane, and a table made from a description holds what its items hold, with the
// column types of the table the description was read from. Every value read is the one the client
// library reads, every record written back is the row it was read from, on a table with a unique key
// and on one without (whose records are named by their row's place).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sWide;

// Characters outside the Basic Multilingual Plane (two UTF-16 units each) and inside it, in UTF-8.
const std::string ksEmoji = "\xF0\x9F\x98\x80";  // U+1F600
const std::string ksCJKB = "\xF0\xA0\x80\x80";   // U+20000, CJK extension B
const std::string ksOmega = "\xCE\xA9";          // U+03A9
const std::string ksSun = "\xE6\x97\xA5";        // U+65E5

std::string sTimes(const std::string& s, int n) {
    std::string sOut;
    for (int i = 0; i < n; ++i) sOut += s;
    return sOut;
}

// The same table with a unique key and without one.
const char* const kapszKinds[] = {"keyed", "keyless"};

std::string sKeyColumn(const std::string& sKind) {
    return sKind == "keyed" ? "k int PRIMARY KEY" : "k int NOT NULL";
}

// A record as the program holds it: its items' values (a NULL as a NULL value) and its memos.
struct STRecord {
    std::vector<CAny> vItems;
    std::vector<CAny> vMemos;
};

class DescribedColumns : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        std::vector<std::string> vSQL = {
            "DROP SCHEMA IF EXISTS desc_pgn CASCADE", "CREATE SCHEMA desc_pgn",
            // Domains over domains: the modifier is the nearest one declared, the NOT NULL anyone's.
            "CREATE DOMAIN desc_pgn.amount AS numeric(30,2)",
            "CREATE DOMAIN desc_pgn.price AS desc_pgn.amount", "CREATE DOMAIN desc_pgn.code AS varchar(4)",
            "CREATE DOMAIN desc_pgn.code2 AS desc_pgn.code", "CREATE DOMAIN desc_pgn.moment AS time(2)",
            "CREATE DOMAIN desc_pgn.moment2 AS desc_pgn.moment", "CREATE DOMAIN desc_pgn.flags AS bit(5)",
            "CREATE DOMAIN desc_pgn.flags2 AS desc_pgn.flags",
            "CREATE DOMAIN desc_pgn.required AS integer NOT NULL",
            "CREATE DOMAIN desc_pgn.required2 AS desc_pgn.required"};
        for (const std::string sKind : kapszKinds) {
            const std::string sDom = "desc_pgn.dom_" + sKind;
            vSQL.push_back("CREATE TABLE " + sDom + " (" + sKeyColumn(sKind) +
                           ", a desc_pgn.amount, p desc_pgn.price, c desc_pgn.code2, m desc_pgn.moment2, f "
                           "desc_pgn.flags2, r desc_pgn.required2)");
            vSQL.push_back(
                "INSERT INTO " + sDom +
                " VALUES (1, 1234567890123456789012345678.91, 12345678901234567890123.45, '" + ksEmoji +
                ksOmega + ksOmega + ksEmoji +
                "', '23:59:59.99', B'10110', 7), (2, -0.01, -9999999999999999999999999999.99, 'abcd', "
                "'00:00:00.01', B'00001', -2147483648), (3, NULL, NULL, NULL, NULL, NULL, 0)");
            const std::string sText = "desc_pgn.text_" + sKind;
            vSQL.push_back("CREATE TABLE " + sText + " (" + sKeyColumn(sKind) +
                           ", v varchar(10), c char(10), one char(1), v1 varchar(1))");
            vSQL.push_back("INSERT INTO " + sText + " VALUES (1, '" + sTimes(ksEmoji, 10) + "', '" +
                           sTimes(ksOmega, 5) + sTimes(ksEmoji, 5) + "', '" + ksSun + "', '" + ksEmoji +
                           "'), (2, '" + sTimes(ksOmega, 5) + sTimes(ksEmoji, 5) + "', '" +
                           sTimes(ksCJKB, 10) + "', '" + ksOmega + "', '" + ksCJKB +
                           "'), (3, 'abc', 'abc', 'a', 'b'), (4, NULL, NULL, "
                           "NULL, NULL)");
            // A column of every kind of type the driver reads, and a domain.
            const std::string sAll = "desc_pgn.all_" + sKind;
            vSQL.push_back(
                "CREATE TABLE " + sAll + " (" + sKeyColumn(sKind) +
                ", i2 smallint, i8 bigint, n numeric, n2 numeric(12,2), n30 numeric(30,2), r real, d double "
                "precision, m money, b boolean, c10 char(10), v10 varchar(10), t text, by bytea, dt date, tm "
                "time, tm3 time(3), tz timetz, ts timestamp, ts3 timestamp(3), tstz timestamptz, iv "
                "interval, u "
                "uuid, j json, jb jsonb, o oid, ch \"char\", nm name, bt bit(8), vb bit varying(8), pt "
                "point, ip "
                "inet, ar integer[], dom desc_pgn.amount)");
            vSQL.push_back(
                "INSERT INTO " + sAll +
                " VALUES (1, 12, 42, 1.5, 12345.67, 1234567890123456789012345678.91, 0.5, 2.25, 12.34, true, "
                "'" +
                ksSun + ksEmoji + "', '" + sTimes(ksEmoji, 10) + "', 'long " + ksEmoji +
                "', '\\x00ff', '2024-02-29', '12:34:56.78', '23:59:59.99', '12:34:56.78+00', '2024-02-29 "
                "12:00:00.5', '2024-02-29 23:59:59.999', '2024-02-29 12:00:00+00', '1 year 2 mons 3 days "
                "04:05:06.789', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"a\": [1, 2]}', '{\"a\": 1}', "
                "4294967295, 'A', 'n" +
                ksOmega +
                "', B'10101010', B'101', '(1.5,-2)', '192.168.0.1/24', '{1,2,3}', 0.01), (2, -32768, "
                "9223372036854775807, -2.25, -9999999999.99, -9999999999999999999999999999.99, -1.5, 1e300, "
                "-12.34, false, 'abc', '" +
                sTimes(ksOmega, 5) + sTimes(ksEmoji, 5) +
                "', 'x', '\\x41', '1999-12-31', '23:59:59.99', '00:00:00.01', '01:02:03+00', '1999-12-31 "
                "23:59:59', '2000-01-01 00:00:00.001', '1999-12-31 23:59:59+00', '5 days 00:00:01', "
                "'00000000-0000-0000-0000-000000000001', '[]', '[]', 0, 'z', 'x', B'00000000', B'', "
                "'(0,0)', '::1', '{}', -1), (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        }
        for (const std::string& s : vSQL) ASSERT_EQ(clSession.stResult(s).sError, "") << s.substr(0, 300);
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult("DROP SCHEMA IF EXISTS desc_pgn CASCADE");
    }
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclHote = std::make_unique<pgntest::CTestConnection>();
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        while (!m_vFiles.empty()) Close(m_vFiles.back().get());
        if (m_pclHote != nullptr) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        pgntest::CDriverRoadTest::TearDown();
    }

    // A file of the program: its table, its description and its context (each file the runtime opens
    // has a context of its own).
    struct STFile {
        INATable* piTable = nullptr;
        tavrin::CRuntimeDataSourceDescription* pclFichier = nullptr;
        std::unique_ptr<tavrin::CContext> pclContexte;
    };

    // The driver's description of a table of the schema.
    INADataSourceDescription* piDescribe(const std::string& sTable) {
        INADataSourceDescription* pi =
            m_piDriver->piGetTableDesc(sWide(sTable).c_str(), m_pclHote->piHost(), m_piError);
        EXPECT_NE(pi, nullptr) << sErreur(m_piError);
        return pi;
    }
    // The program's file of that description opened (made first when bCreate), in a context of its
    // own. The file takes over the description's reference. Null on failure.
    STFile* pstOpen(tavrin::CRuntimeDataSourceDescription* pclFichier, bool bCreate) {
        auto pst = std::make_unique<STFile>();
        pst->pclFichier = pclFichier;
        pst->pclContexte = std::make_unique<tavrin::CContext>(1, ++m_nDataID);
        pst->piTable = m_piDriver->piGetTable(m_pclHote->piHost(), pst->pclFichier, m_piError);
        EXPECT_NE(pst->piTable, nullptr) << sErreur(m_piError);
        STFile* pstFile = m_vFiles.emplace_back(std::move(pst)).get();
        if (pstFile->piTable == nullptr) return nullptr;
        const int bOk = bCreate
                            ? pstFile->piTable->bQCreation(pstFile->pclContexte.get(), L"", m_piError)
                            : pstFile->piTable->bQOuvre(pstFile->pclContexte.get(), ACCES_LE, L"", m_piError);
        EXPECT_EQ(bOk, 1) << sErreur(m_piError);
        return bOk ? pstFile : nullptr;
    }
    // The program's file sTable laid out as the description of sFrom gives it, opened (made first when
    // bCreate). Null on failure.
    STFile* pstOpen(const std::string& sFrom, const std::string& sTable, bool bCreate) {
        INADataSourceDescription* piDriver = piDescribe(sFrom);
        if (piDriver == nullptr) return nullptr;
        tavrin::CRuntimeDataSourceDescription* pclFichier = pgntest::pclLayout(piDriver, sWide(sTable));
        piDriver->nExternalRelease();
        return pstOpen(pclFichier, bCreate);
    }
    STFile* pstOpen(const std::string& sTable) { return pstOpen(sTable, sTable, false); }
    // A file closed and given back with its table.
    void Close(STFile* pst) {
        for (auto it = m_vFiles.begin(); it != m_vFiles.end(); ++it) {
            if (it->get() != pst) continue;
            if (pst->piTable != nullptr) {
                pst->piTable->bQFerme(pst->pclContexte.get(), m_piError);
                pst->piTable->nExternalRelease();
            }
            pst->pclFichier->nExternalRelease();
            m_vFiles.erase(it);
            return;
        }
    }

    // One browse step on an item (none: the table's own order); false past either end.
    bool bStep(STFile* pst, const wchar_t* pszItem, eNA_PARSEDIRECTION e) {
        return bBrowseStep(pst->piTable, pst->pclContexte.get(), pszItem, e);
    }
    // Every record of a file read from the first.
    std::vector<STRecord> vReadAll(STFile* pst, const wchar_t* pszItem) {
        std::vector<STRecord> v;
        for (eNA_PARSEDIRECTION e = PREMIER; v.size() < 20 && bStep(pst, pszItem, e); e = SUIVANT)
            v.push_back(stCurrent(pst));
        return v;
    }
    // The browse stands on the record of key k (a table without a unique key has no seek).
    bool bStandOn(STFile* pst, const wchar_t* pszItem, int32_t k) {
        for (eNA_PARSEDIRECTION e = PREMIER; bStep(pst, pszItem, e); e = SUIVANT)
            if (nKey(stCurrent(pst)) == k) return true;
        return false;
    }
    static int32_t nKey(const STRecord& st) {
        int32_t k = 0;
        if (!st.vItems.empty()) st.vItems[0].nGetINT(&k);
        return k;
    }
    STRecord stCurrent(STFile* pst) {
        STRecord st;
        CNAKQRecord* pclRecord = nullptr;
        if (!pst->piTable->bGetRecord(pst->pclContexte.get(), &pclRecord, m_piError) ||
            pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return st;
        }
        for (int i = 0; i < pst->pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* piItem = pst->pclFichier->piNAGetItem(static_cast<unsigned>(i));
            CAny& cl = st.vItems.emplace_back();
            if (piItem->bMemo()) {
                CAny& clMemo = st.vMemos.emplace_back();
                EXPECT_EQ(
                    pst->piTable->bGetBLOB(pst->pclContexte.get(),
                                           static_cast<unsigned>(st.vMemos.size() - 1), &clMemo, m_piError),
                    1)
                    << sErreur(m_piError);
            } else if (pclRecord->vbItemValueDefined(piItem, 0)) {
                pclRecord->vGetItemValue(&cl, piItem, 0);
            } else {
                cl.SetNull();
            }
            piItem->nExternalRelease();
        }
        pst->piTable->bSetRecord(pst->pclContexte.get(), pclRecord, m_piError);
        return st;
    }
    // The program's record takes a record's values (read from the same layout), the key nKey when
    // given; the items numbered in vFrom take the values of *pstFrom instead.
    bool bWrite(STFile* pst, const STRecord& st, std::optional<int32_t> nNewKey = std::nullopt,
                const std::vector<int>& vFrom = {}, const STRecord* pstFrom = nullptr) {
        CNAKQRecord* pclRecord = nullptr;
        if (!pst->piTable->bGetRecord(pst->pclContexte.get(), &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (int i = 0; i < pst->pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* piItem = pst->pclFichier->piNAGetItem(static_cast<unsigned>(i));
            const bool bOther = std::find(vFrom.begin(), vFrom.end(), i) != vFrom.end();
            const CAny clKey = pgntest::clInt(nNewKey.value_or(0));
            const CAny& cl =
                i == 0 && nNewKey ? clKey : (bOther ? *pstFrom : st).vItems[static_cast<size_t>(i)];
            if (!piItem->bMemo()) {
                if (cl.bEstNull())
                    pclRecord->vSetItemValueDefined(piItem, 0, 0);
                else
                    pclRecord->vSetItemValue(piItem, &cl, 0);
            }
            piItem->nExternalRelease();
        }
        if (!pst->piTable->bSetRecord(pst->pclContexte.get(), pclRecord, m_piError)) return false;
        for (size_t n = 0; n < st.vMemos.size(); ++n)
            if (!pst->piTable->bSetBLOB(pst->pclContexte.get(), static_cast<unsigned>(n), &st.vMemos[n],
                                        m_piError))
                return false;
        return true;
    }
    int bAdd(STFile* pst) {
        return pst->piTable->bQAjoute(pst->pclContexte.get(), 0, SANS_BLOCAGE, m_piError);
    }
    int bModify(STFile* pst) {
        return pst->piTable->bQModifie(pst->pclContexte.get(), 0, 0, SANS_BLOCAGE, m_piError);
    }
    // The current record's values as texts, in item order.
    std::vector<std::wstring> vTexts(STFile* pst) {
        return pgntest::vRecord(pst->piTable, pst->pclContexte.get(), pst->pclFichier, m_piError);
    }

    // The rows a query answers, as the client library reads them.
    std::vector<std::vector<std::wstring>> vRows(const std::string& sSQL) {
        const pgntest::STWitnessResult st = m_clTemoin.stResult(sSQL);
        EXPECT_EQ(st.sError, "") << sSQL;
        return pgntest::vWitnessRows(st);
    }
    // The rows of a table whose key satisfies sWhere, in key order; with bNoKey the key left out.
    std::vector<std::vector<std::wstring>> vTable(const std::string& sTable, const std::string& sWhere,
                                                  bool bNoKey = false) {
        auto v = vRows("SELECT * FROM " + sTable + " WHERE " + sWhere + " ORDER BY k");
        if (bNoKey)
            for (auto& vRow : v) vRow.erase(vRow.begin());
        return v;
    }
    // Each column's type as the server names it.
    std::vector<std::wstring> vColumnTypes(const std::string& sTable) {
        std::vector<std::wstring> v;
        for (const auto& vRow :
             vRows("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" + sTable +
                   "'::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum"))
            v.push_back(vRow[0]);
        return v;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    pgntest::CWitnessSession m_clTemoin;
    std::vector<std::unique_ptr<STFile>> m_vFiles;
    uintptr_t m_nDataID = 0;
};

// The item each column of a table is described with.
struct STItemCase {
    const wchar_t* pszName;
    eNA_ITEMTYPE eType;
    int nSize;
    int nIntegerPart;
    int nDecimalPart;
    const wchar_t* pszDBType;
    bool bNullable;
};

void ExpectItems(INADataSourceDescription* piDriver, const std::vector<STItemCase>& vCases) {
    for (const STItemCase& c : vCases) {
        INAItemDescription* pi = piDriver->piNAGetItem(c.pszName);
        ASSERT_NE(pi, nullptr) << c.pszName;
        EXPECT_EQ(pi->eNAGetItemType(), c.eType) << c.pszName;
        EXPECT_EQ(pi->nGetItemSize(), c.nSize) << c.pszName;
        EXPECT_EQ(pi->nGetIntegerPart(), c.nIntegerPart) << c.pszName;
        EXPECT_EQ(pi->nGetDecimalPart(), c.nDecimalPart) << c.pszName;
        EXPECT_STREQ(pi->pszGetDBType(), c.pszDBType) << c.pszName;
        EXPECT_EQ(pi->vbConstraintNullAllowed() != 0, c.bNullable) << c.pszName;
        pi->nExternalRelease();
    }
}

// A domain column is described as its base type with the modifier of the nearest domain that declares
// one, through a domain over a domain: a numeric(30,2) in a decimal item of its digits, a varchar(4)
// in a text of four characters, a time(2) and a bit(5) as theirs; a NOT NULL of a domain below holds.
// Every value reads as the client library reads it, and each record added back under another key, then
// modified into the next record's values, leaves the server holding exactly the values read.
TEST_F(DescribedColumns, DomainsReadAndWriteAsTheirBaseTypeWithTheNearestModifier) {
    for (const std::string sKind : kapszKinds) {
        SCOPED_TRACE(sKind);
        const std::string sTable = "desc_pgn.dom_" + sKind;
        INADataSourceDescription* piDriver = piDescribe(sTable);
        ASSERT_NE(piDriver, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            ExpectItems(piDriver, {{L"a", NA_IT_DECIMAL, 13, 28, 2, L"numeric(30,2)", true},
                                   {L"p", NA_IT_DECIMAL, 13, 28, 2, L"numeric(30,2)", true},
                                   {L"c", NA_IT_UNICODE, 18, 0, 0, L"character varying(4)", true},
                                   {L"m", NA_IT_HEURE, 9, 0, 0, L"time(2) without time zone", true},
                                   {L"f", NA_IT_BINAIRE, 7, 0, 0, L"bit(5)", true},
                                   {L"r", NA_IT_I4, 4, 0, 0, L"integer", false}}));
        piDriver->nExternalRelease();

        STFile* pst = pstOpen(sTable);
        ASSERT_NE(pst, nullptr);
        const wchar_t* pszItem = sKind == "keyed" ? L"k" : L"";
        const auto vAttendu = vTable(sTable, "true");
        ASSERT_EQ(vAttendu.size(), 3u);
        // The numbers and the texts as the server writes them.
        std::vector<STRecord> vLus;
        for (eNA_PARSEDIRECTION e = PREMIER; vLus.size() < 5 && bStep(pst, pszItem, e); e = SUIVANT) {
            const std::vector<std::wstring> vTexte = vTexts(pst);
            vLus.push_back(stCurrent(pst));
            const int32_t k = nKey(vLus.back());
            ASSERT_TRUE(k >= 1 && k <= 3) << k;
            for (const size_t n : {1u, 2u, 3u})
                EXPECT_EQ(vTexte[n], vAttendu[static_cast<size_t>(k - 1)][n])
                    << "k = " << k << ", column " << n;
        }
        ASSERT_EQ(vLus.size(), 3u);

        // Each record added back under k + 10.
        for (const STRecord& st : vLus) {
            SCOPED_TRACE(testing::Message() << "add of " << nKey(st));
            ASSERT_TRUE(bWrite(pst, st, nKey(st) + 10)) << sErreur(m_piError);
            ASSERT_EQ(bAdd(pst), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(vTable(sTable, "k > 10", true), vTable(sTable, "k < 10", true));

        // Each record added modified into the values of the next one read, its NOT NULL integer kept.
        for (int32_t k = 11; k <= 13; ++k) {
            SCOPED_TRACE(testing::Message() << "modify of " << k);
            const STRecord& stNext = vLus[static_cast<size_t>((k - 10) % 3)];
            ASSERT_TRUE(bStandOn(pst, pszItem, k));
            ASSERT_TRUE(bWrite(pst, stCurrent(pst), std::nullopt, {1, 2, 3, 4, 5}, &stNext))
                << sErreur(m_piError);
            ASSERT_EQ(bModify(pst), 1) << sErreur(m_piError);
        }
        auto vSuivants = vTable(sTable, "k < 10", true);
        std::rotate(vSuivants.begin(), vSuivants.begin() + 1, vSuivants.end());
        for (size_t n = 0; n < vSuivants.size(); ++n) vSuivants[n].back() = vAttendu[n].back();
        EXPECT_EQ(vTable(sTable, "k > 10", true), vSuivants);
        EXPECT_EQ(vTable(sTable, "k < 10"), vAttendu);
        Close(pst);
    }
}

// A varchar(n) or char(n) holds n characters of any plane, and char(1) and varchar(1) one character
// of any script: through the description each value reads whole, as the client library reads it, and
// each record added back under another key, then modified into the next record's texts, leaves the
// server holding the texts read. A table made from the description keeps the declared lengths.
TEST_F(DescribedColumns, TextsHoldTheirLengthInCharactersOfEveryPlane) {
    for (const std::string sKind : kapszKinds) {
        SCOPED_TRACE(sKind);
        const std::string sTable = "desc_pgn.text_" + sKind;
        INADataSourceDescription* piDriver = piDescribe(sTable);
        ASSERT_NE(piDriver, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            ExpectItems(piDriver, {{L"v", NA_IT_UNICODE, 42, 0, 0, L"character varying(10)", true},
                                   {L"c", NA_IT_UNICODE, 42, 0, 0, L"character(10)", true},
                                   {L"one", NA_IT_UNICODE, 6, 0, 0, L"character(1)", true},
                                   {L"v1", NA_IT_UNICODE, 6, 0, 0, L"character varying(1)", true}}));
        piDriver->nExternalRelease();

        STFile* pst = pstOpen(sTable);
        ASSERT_NE(pst, nullptr);
        const wchar_t* pszItem = sKind == "keyed" ? L"k" : L"";
        const auto vAttendu = vTable(sTable, "true");
        ASSERT_EQ(vAttendu.size(), 4u);
        std::vector<STRecord> vLus;
        for (eNA_PARSEDIRECTION e = PREMIER; vLus.size() < 5 && bStep(pst, pszItem, e); e = SUIVANT) {
            const std::vector<std::wstring> vTexte = vTexts(pst);
            vLus.push_back(stCurrent(pst));
            const int32_t k = nKey(vLus.back());
            ASSERT_TRUE(k >= 1 && k <= 4) << k;
            EXPECT_EQ(vTexte, vAttendu[static_cast<size_t>(k - 1)]) << "k = " << k;
        }
        ASSERT_EQ(vLus.size(), 4u);

        for (const STRecord& st : vLus) {
            SCOPED_TRACE(testing::Message() << "add of " << nKey(st));
            ASSERT_TRUE(bWrite(pst, st, nKey(st) + 10)) << sErreur(m_piError);
            ASSERT_EQ(bAdd(pst), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(vTable(sTable, "k > 10", true), vTable(sTable, "k < 10", true));

        for (int32_t k = 11; k <= 14; ++k) {
            SCOPED_TRACE(testing::Message() << "modify of " << k);
            const STRecord& stNext = vLus[static_cast<size_t>((k - 10) % 4)];
            ASSERT_TRUE(bStandOn(pst, pszItem, k));
            ASSERT_TRUE(bWrite(pst, stCurrent(pst), std::nullopt, {1, 2, 3, 4}, &stNext))
                << sErreur(m_piError);
            ASSERT_EQ(bModify(pst), 1) << sErreur(m_piError);
        }
        auto vSuivants = vTable(sTable, "k < 10", true);
        std::rotate(vSuivants.begin(), vSuivants.begin() + 1, vSuivants.end());
        EXPECT_EQ(vTable(sTable, "k > 10", true), vSuivants);
        EXPECT_EQ(vTable(sTable, "k < 10"), vAttendu);
        Close(pst);

        // The description made into a table of its own.
        const std::string sCopy = "desc_pgn.text_copy_" + sKind;
        STFile* pstCopy = pstOpen(sTable, sCopy, true);
        ASSERT_NE(pstCopy, nullptr);
        EXPECT_EQ(vColumnTypes(sCopy), vColumnTypes(sTable));
        Close(pstCopy);
    }
}

// The server has no unsigned integers: a table made from a program's own description gives each
// unsigned item a column that holds its largest value, and every value added reads back, through the
// client library and through the table verbs, as it was written.
TEST_F(DescribedColumns, UnsignedItemsMakeColumnsThatHoldTheirLargestValue) {
    struct {
        int32_t k;
        uint8_t u1;
        uint16_t u2;
        uint32_t u4;
        uint64_t u8;
        const wchar_t* pszRow;
    } const aRows[] = {
        {1, 255, 65535, 4294967295u, UINT64_MAX, L"1|255|65535|4294967295|18446744073709551615"},
        {2, 0, 0, 0, 0, L"2|0|0|0|0"},
        {3, 128, 32768, 2147483648u, uint64_t{1} << 63, L"3|128|32768|2147483648|9223372036854775808"},
    };
    const auto sJoin = [](const std::vector<std::wstring>& v) {
        std::wstring s;
        for (const std::wstring& sValeur : v) s += (s.empty() ? L"" : L"|") + sValeur;
        return s;
    };
    for (const std::string sKind : kapszKinds) {
        SCOPED_TRACE(sKind);
        const std::string sTable = "desc_pgn.unsigned_" + sKind;
        auto* pclFichier =
            new tavrin::CRuntimeDataSourceDescription(sWide(sTable).c_str(), sWide(sTable).c_str());
        int nOffset = 0;
        for (const auto& [pszName, eType, nSize] : {std::tuple{L"k", NA_IT_I4, 4},
                                                    {L"u1", NA_IT_UI1, 1},
                                                    {L"u2", NA_IT_UI2, 2},
                                                    {L"u4", NA_IT_UI4, 4},
                                                    {L"u8", NA_IT_UI8, 8}}) {
            auto* pclItem = new tavrin::CRuntimeItemDescription(pszName, eType, nSize);
            if (sKind == "keyed" && nOffset == 0) pclItem->SetKey({.bKey = true, .bPrimary = true}, 0);
            pclItem->SetPhysicalIndice(pclFichier->nGetNumItems());
            pclItem->SetOffset(nOffset);
            nOffset += nSize;
            pclFichier->AddItem(pclItem);
            pclItem->nExternalRelease();
        }
        STFile* pst = pstOpen(pclFichier, true);
        ASSERT_NE(pst, nullptr);
        EXPECT_EQ(vColumnTypes(sTable), (std::vector<std::wstring>{L"integer", L"smallint", L"integer",
                                                                   L"bigint", L"numeric(20,0)"}));
        std::vector<std::wstring> vAttendus;
        for (const auto& c : aRows) {
            SCOPED_TRACE(testing::Message() << "add of " << c.k);
            STRecord st;
            st.vItems = {pgntest::clInt(c.k), pgntest::clFixed(VG_UI1, c.u1), pgntest::clFixed(VG_UI2, c.u2),
                         pgntest::clFixed(VG_UI4, c.u4), pgntest::clFixed(VG_UI8, c.u8)};
            ASSERT_TRUE(bWrite(pst, st)) << sErreur(m_piError);
            ASSERT_EQ(bAdd(pst), 1) << sErreur(m_piError);
            // The table holds the rows added so far, and nothing else.
            vAttendus.push_back(c.pszRow);
            std::vector<std::wstring> vLignes;
            for (const auto& vRow : vTable(sTable, "true")) vLignes.push_back(sJoin(vRow));
            EXPECT_EQ(vLignes, vAttendus);
        }
        std::vector<std::wstring> vLus;
        for (eNA_PARSEDIRECTION e = PREMIER; vLus.size() < 5 && bStep(pst, sKind == "keyed" ? L"k" : L"", e);
             e = SUIVANT)
            vLus.push_back(sJoin(vTexts(pst)));
        std::sort(vLus.begin(), vLus.end());
        EXPECT_EQ(vLus, vAttendus);
        Close(pst);
    }
}

// A table made from the description read from another table has that table's column types (a domain's
// base type with its modifier), and every record read from the original is added to it and reads back
// equal: the server holds in both the same values.
TEST_F(DescribedColumns, ATableMadeFromADescriptionReadFromTheServerKeepsItsColumnTypes) {
    for (const std::string sKind : kapszKinds) {
        SCOPED_TRACE(sKind);
        const std::string sTable = "desc_pgn.all_" + sKind;
        const std::string sCopy = "desc_pgn.all_copy_" + sKind;
        STFile* pstCopy = pstOpen(sTable, sCopy, true);
        ASSERT_NE(pstCopy, nullptr);
        std::vector<std::wstring> vTypes = vColumnTypes(sTable);
        ASSERT_EQ(vTypes.size(), 34u);
        EXPECT_EQ(vTypes.back(), L"desc_pgn.amount");
        vTypes.back() = L"numeric(30,2)";
        EXPECT_EQ(vColumnTypes(sCopy), vTypes);

        STFile* pst = pstOpen(sTable);
        ASSERT_NE(pst, nullptr);
        const wchar_t* pszItem = sKind == "keyed" ? L"k" : L"";
        const std::vector<STRecord> vLus = vReadAll(pst, pszItem);
        ASSERT_EQ(vLus.size(), 3u);
        std::vector<std::vector<std::wstring>> vTextes;
        for (const STRecord& st : vLus) {
            SCOPED_TRACE(testing::Message() << "add of " << nKey(st));
            ASSERT_TRUE(bWrite(pstCopy, st)) << sErreur(m_piError);
            ASSERT_EQ(bAdd(pstCopy), 1) << sErreur(m_piError);
        }
        EXPECT_EQ(vTable(sCopy, "true"), vTable(sTable, "true"));
        // Read back through the copy, each record as the original's.
        std::vector<std::vector<std::wstring>> vOriginal, vCopie;
        for (eNA_PARSEDIRECTION e = PREMIER; vOriginal.size() < 5 && bStep(pst, pszItem, e); e = SUIVANT)
            vOriginal.push_back(vTexts(pst));
        for (eNA_PARSEDIRECTION e = PREMIER; vCopie.size() < 5 && bStep(pstCopy, pszItem, e); e = SUIVANT)
            vCopie.push_back(vTexts(pstCopy));
        std::sort(vOriginal.begin(), vOriginal.end());
        std::sort(vCopie.begin(), vCopie.end());
        EXPECT_EQ(vCopie, vOriginal);
        Close(pst);
        Close(pstCopy);
    }
}

}  // namespace
