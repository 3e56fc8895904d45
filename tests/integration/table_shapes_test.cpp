// Tables of the shapes a real schema holds, as a program meets them: it asks the driver to describe a
// table of the database, lays the items out in its own record, opens the table through the table
// verbs and browses it on every key the driver described, and it runs SELECT * through direct SQL.
// Every value read either way must be the value the client library reads of the same rows, and a
// table that exists is never said to be missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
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
using pgntest::sValue;
using pgntest::sWitness;
using pgntest::vWitnessRows;

// The count the runtime asks for: every record the browse sees.
constexpr unsigned COMPTE = 0x10;

// One table of the schema: how it is made and filled, and the keys the driver must describe of
// it, in key order: "name unique" or "name dup", a composite key with its parts "name(a,b) unique".
struct STShape {
    const char* pszTable;
    std::vector<const char*> vSetUp;
    const char* pszKeys;
    // A column that direct SQL reads as the runtime's SQL functions read durations and times
    // (without their punctuation): its text is compared with the column named "expected" rather
    // than with itself.
    const char* pszDuration = nullptr;
    // Read through the table verbs too (a duration below zero is no date-time of the runtime).
    bool bTableVerbs = true;
};

const std::vector<STShape>& vShapes() {
    static const std::vector<STShape> s_v = {
        // One-character texts read into an 8-bit code page from a UTF-8 server; a character the code
        // page holds in one byte, a text of the same letters, and NULLs.
        {"letters",
         {"CREATE TABLE shapes_pgn.letters (k int PRIMARY KEY, c char(1), v varchar(1), w varchar(4))",
          "INSERT INTO shapes_pgn.letters VALUES (1, 'a', 'b', 'abcd'), (2, '\xc3\xa9', '\xc3\xbc', "
          "'d\xc3\xa9j\xc3\xa0'), (3, NULL, NULL, NULL), (4, '\xe2\x82\xac', 'z', '\xe2\x82\xac')"},
         "k unique"},
        // Keys whose indexes carry included columns, one of which the server cannot order.
        {"covering",
         {"CREATE TABLE shapes_pgn.covering (a int, b int, p point, t text, n int, PRIMARY KEY (a) "
          "INCLUDE (p, t))",
          "CREATE UNIQUE INDEX covering_bn ON shapes_pgn.covering (b, n) INCLUDE (p)",
          "INSERT INTO shapes_pgn.covering VALUES (1, 10, '(1,2)', 'one', 1), (2, 10, '(3,4)', 'two', 2), "
          "(3, 5, NULL, NULL, 1)"},
         "a unique;covering_bn(b,n) unique"},
        // Indexes of every method that gives no order: none of them is a key.
        {"unordered",
         {"CREATE TABLE shapes_pgn.unordered (id int PRIMARY KEY, p point, r int4range, h int, "
          "t text, b box)",
          "CREATE INDEX unordered_p ON shapes_pgn.unordered USING gist (p)",
          "CREATE INDEX unordered_r ON shapes_pgn.unordered USING gist (r)",
          "CREATE INDEX unordered_id ON shapes_pgn.unordered USING brin (id)",
          "CREATE INDEX unordered_h ON shapes_pgn.unordered USING hash (h)",
          "CREATE INDEX unordered_t ON shapes_pgn.unordered USING spgist (t)",
          "CREATE INDEX unordered_b ON shapes_pgn.unordered USING brin (b)",
          "INSERT INTO shapes_pgn.unordered VALUES (1, '(0,0)', '[1,5)', 7, 'x', '(1,1),(0,0)'), "
          "(2, '(1,1)', 'empty', 7, 'y', NULL), (3, NULL, NULL, NULL, NULL, '(2,2),(1,1)')"},
         "id unique"},
        // No unique key: a browse on the non-unique key completes its order with the other columns,
        // among which the server can order none of json, xml, point and box.
        {"unkeyed",
         {"CREATE TABLE shapes_pgn.unkeyed (k int, n int, j json, x xml, p point, b box, jb jsonb)",
          "CREATE INDEX unkeyed_k ON shapes_pgn.unkeyed (k)",
          "INSERT INTO shapes_pgn.unkeyed VALUES (1, 2, '{\"a\": 1}', '<a/>', '(1,1)', '(1,1),(0,0)', "
          "'{\"b\": 2}'), (1, 1, '[]', '<b>t</b>', '(2,2)', '(2,2),(1,1)', 'null'), (2, 3, NULL, NULL, "
          "NULL, NULL, NULL), (0, 4, '{}', '<c/>', '(0,0)', '(0,0),(0,0)', '[1]')"},
         "k dup"},
        // Types without a value class of their own, held as the server's text of their values:
        // geometric values at the longest texts the server writes of them and beyond the size of
        // their binary form, a row's place, bit strings (one of them a key), and the types read as
        // texts; NULLs, empty values and texts holding quotes.
        {"held",
         {"CREATE TABLE shapes_pgn.held (k int PRIMARY KEY, drapeau bit(4), pt point, seg lseg, boite box, "
          "place tid, bits varbit(8), bitsm varbit, vecteur int2vector, droite line, cercle circle, chemin "
          "path, polygone polygon, doc tsvector, requete tsquery, mac macaddr, mac8 macaddr8, hote inet, "
          "reseau cidr, plage int4range, boites box[], lsn pg_lsn, instantane txid_snapshot, balise xml, "
          "j json)",
          "CREATE UNIQUE INDEX held_drapeau ON shapes_pgn.held (drapeau)",
          "INSERT INTO shapes_pgn.held VALUES (1, B'0001', "
          "'(-1.7976931348623157e+308,-2.2250738585072014e-308)', "
          "'[(-1.7976931348623157e+308,-2.2250738585072014e-308),(-1.2345678901234567e-300,"
          "-1.2345678901234567e+300)]', '(-1.2345678901234567e-300,-1.2345678901234567e-300),"
          "(-1.7976931348623157e+308,-2.2250738585072014e-308)', '(4294967295,65535)', B'10101010', B'110', "
          "'1 -2 32767', '{-1.7976931348623157e+308,-2.2250738585072014e-308,-1.2345678901234567e-300}', "
          "'<(-1.7976931348623157e+308,-2.2250738585072014e-308),1.2345678901234567e+300>', "
          "'[(0,0),(1,1),(2,0)]', '((0,0),(1,1),(2,0))', 'a fat cat''s', 'fat & !rat', '08:00:2b:01:02:03', "
          "'08:00:2b:01:02:03:04:05', '192.168.0.1/24', '10.0.0.0/8', '[1,5)', '{(1,1),(0,0);(3,3),(2,2)}', "
          "'16/B374D848', '10:20:10,14,15', '<a>t</a>', '{\"a\": [1, 2]}'), "
          "(2, B'0010', '(NaN,-Infinity)', '[(1,2),(3,4)]', '(700,Infinity),(-Infinity,-Infinity)', '(0,1)', "
          "B'', B'1', '0', '{1,-1,0}', '<(0,0),0>', '((1,1),(2,2))', '((1,1))', '', 'a', "
          "'00:00:00:00:00:00', '00:00:00:00:00:00:00:00', '::1', '::/0', 'empty', '{}', '0/0', '1:1:', "
          "'<b/>', '[]'), "
          "(3, B'0100', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
          "(4, B'1000', '(1,2)', '[(0,0),(1,1)]', '(700,700),(-700,-Infinity)', '(3,4)', B'01', "
          "B'0101010101', '5 6', '{0,1,0}', '<(1,1),2>', '[(0,0),(3,3)]', '((0,0),(0,3),(3,0))', 'x y', "
          "'x | y', '01:02:03:04:05:06', '01:02:03:04:05:06:07:08', '10.1.2.3', '10.1.0.0/16', '(,3]', "
          "'{(1,1),(0,0)}', 'FFFFFFFF/FFFFFFFF', '5:9:5,7', '<c d=\"e\"/>', 'null')"},
         "k unique;drapeau unique"},
        // Tables without columns, with rows and without.
        {"bare",
         {"CREATE TABLE shapes_pgn.bare ()", "INSERT INTO shapes_pgn.bare DEFAULT VALUES",
          "INSERT INTO shapes_pgn.bare DEFAULT VALUES"},
         ""},
        {"bare_empty", {"CREATE TABLE shapes_pgn.bare_empty ()"}, ""},
        // Durations either side of zero, read through direct SQL.
        {"durations",
         {"CREATE TABLE shapes_pgn.durations (k int PRIMARY KEY, d interval, expected text)",
          "INSERT INTO shapes_pgn.durations VALUES (1, '-00:00:14', '-000014'), (2, '00:00:14', '000014'), "
          "(3, '-1 day', '-1days'), (4, '-1 year -2 mons -00:00:01.5', '-1years-2mons-0000015'), "
          "(5, '-3 days +04:05:06', '-3days+040506'), (6, NULL, NULL)"},
         "k unique",
         "d",
         false},
        // Times with their zone, either side of Greenwich: the zone's sign stays.
        {"zoned_times",
         {"CREATE TABLE shapes_pgn.zoned_times (k int PRIMARY KEY, d timetz, expected text)",
          "INSERT INTO shapes_pgn.zoned_times VALUES (1, '10:11:12-05', '101112-05'), "
          "(2, '10:11:12+05', '101112+05'), (3, '23:59:59.5-03:30', '2359595-0330'), (4, NULL, NULL)"},
         "k unique",
         "d",
         false},
    };
    return s_v;
}

class TableShapes : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        for (const char* psz : {"DROP SCHEMA IF EXISTS shapes_pgn CASCADE", "CREATE SCHEMA shapes_pgn"})
            ASSERT_EQ(clSession.stResult(psz).sError, "") << psz;
        for (const STShape& st : vShapes())
            for (const char* psz : st.vSetUp) ASSERT_EQ(clSession.stResult(psz).sError, "") << psz;
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult("DROP SCHEMA IF EXISTS shapes_pgn CASCADE");
    }
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclHote = new pgntest::CTestConnection();
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        OpenSQL(m_pclHote->piHost());
    }
    void TearDown() override {
        if (m_pclHote != nullptr) {
            m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
            delete m_pclHote;
        }
        pgntest::CDriverRoadTest::TearDown();
    }

    static std::string sFullName(const STShape& st) { return std::string("shapes_pgn.") + st.pszTable; }
    static std::wstring sFullNameW(const STShape& st) {
        const std::string s = sFullName(st);
        return std::wstring(s.begin(), s.end());
    }

    // The keys of a description, as STShape writes them.
    static std::string sKeys(INADataSourceDescription* pi) {
        std::string s;
        for (int i = 0; i < pi->nGetNumItems(); ++i) {
            INAItemDescription* piItem = pi->piNAGetItem(static_cast<unsigned>(i));
            if (piItem == nullptr) continue;
            if (piItem->bIsKey()) {
                if (!s.empty()) s += ";";
                const std::wstring sName = piItem->pszGetName();
                s += std::string(sName.begin(), sName.end());
                if (piItem->bIsComposedKey()) {
                    s += "(";
                    for (int j = 1; j <= piItem->nGetNumComponents(); ++j) {
                        INAItemDescription* piPart = piItem->piGetItemComponent(j);
                        if (piPart == nullptr) continue;
                        const std::wstring sPart = piPart->pszGetName();
                        if (j > 1) s += ',';
                        s.append(sPart.begin(), sPart.end());
                        piPart->nExternalRelease();
                    }
                    s += ")";
                }
                s += piItem->bUnique() ? " unique" : " dup";
            }
            piItem->nExternalRelease();
        }
        return s;
    }

    // The current record of the table, its values in item order (composite keys left out).
    std::vector<std::wstring> vRecord(INATable* piTable, tavrin::CContext* pclContexte) {
        return pgntest::vRecord(piTable, pclContexte, m_pclFichier, m_piError);
    }

    // The records met by a browse on a key from one end to the other.
    std::vector<std::vector<std::wstring>> vBrowse(INATable* piTable, tavrin::CContext* pclContexte,
                                                   const wchar_t* pszKey, bool bFromFirst) {
        std::vector<std::vector<std::wstring>> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        for (eNA_PARSEDIRECTION e = bFromFirst ? PREMIER : DERNIER;; e = bFromFirst ? SUIVANT : PRECEDENT) {
            if (piTable->bQLitxxx(pclContexte, pszKey, e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError) != 1) {
                ADD_FAILURE() << "browse on " << pszKey << ": " << sErreur(m_piError);
                break;
            }
            int bDehors = 1;
            EXPECT_EQ(piTable->bQEnDehors(pclContexte, pszKey, &bDehors, m_piError), 1) << sErreur(m_piError);
            if (bDehors) break;
            v.push_back(vRecord(piTable, pclContexte));
            if (v.size() > 100) {
                ADD_FAILURE() << "browse on " << pszKey << " does not end";
                break;
            }
        }
        return v;
    }

    pgntest::CTestConnection* m_pclHote = nullptr;
};

// The driver's description of each table, its keys, and every key browsed both ways through the
// table verbs, every value the client library's.
TEST_F(TableShapes, TableVerbsReadEveryShapeAsTheClientLibrary) {
    CNAConnectionDescription* pclConnexion = CNADriver::s_pclDriver->_pclFindConnection(m_pclHote->piHost());
    ASSERT_NE(pclConnexion, nullptr);
    // The runtime's 8-bit texts are in code page 1252, the server's in UTF-8.
    EXPECT_EQ(pclConnexion->m_nAnsiCodePage, 1252);
    pclConnexion->nRelease();
    pgntest::CWitnessSession clTemoin;
    for (const STShape& st : vShapes()) {
        SCOPED_TRACE(st.pszTable);
        INADataSourceDescription* piDriver =
            m_piDriver->piGetTableDesc(sFullNameW(st).c_str(), m_pclHote->piHost(), m_piError);
        if (piDriver == nullptr) {
            ADD_FAILURE() << "no description of the table: " << sErreur(m_piError);
            continue;
        }
        EXPECT_EQ(sKeys(piDriver), st.pszKeys);
        const pgntest::STWitnessResult stTous = clTemoin.stResult("SELECT * FROM " + sFullName(st));
        ASSERT_EQ(stTous.sError, "");
        std::vector<std::string> vNoms;
        for (int i = 0; i < piDriver->nGetNumItems(); ++i) {
            INAItemDescription* piItem = piDriver->piNAGetItem(static_cast<unsigned>(i));
            const std::wstring s = piItem->pszGetName();
            if (!piItem->bIsComposedKey()) vNoms.emplace_back(s.begin(), s.end());
            piItem->nExternalRelease();
        }
        EXPECT_EQ(vNoms, stTous.vColumns);
        if (!st.bTableVerbs) {
            piDriver->nExternalRelease();
            continue;
        }
        m_pclFichier = pgntest::pclLayout(piDriver, sFullNameW(st));
        piDriver->nExternalRelease();

        INATable* piTable = m_piDriver->piGetTable(m_pclHote->piHost(), m_pclFichier, m_piError);
        ASSERT_NE(piTable, nullptr) << sErreur(m_piError);
        tavrin::CContext clContexte(1, 1);
        ASSERT_EQ(piTable->bQOuvre(&clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        long n = -1;
        EXPECT_EQ(piTable->bQNbEnr(&clContexte, &n, COMPTE, 0, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(n, static_cast<long>(stTous.vRows.size()));

        auto vAttendu = vWitnessRows(stTous);
        std::sort(vAttendu.begin(), vAttendu.end());
        for (int i = 0; i < m_pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* piKey = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            const std::wstring sKey = piKey->pszGetName();
            std::string sOrdre;
            if (piKey->bIsComposedKey()) {
                for (int j = 1; j <= piKey->nGetNumComponents(); ++j) {
                    INAItemDescription* piPart = piKey->piGetItemComponent(j);
                    const std::wstring s = piPart->pszGetName();
                    if (j > 1) sOrdre += ',';
                    sOrdre.append(s.begin(), s.end());
                    piPart->nExternalRelease();
                }
            } else {
                sOrdre = std::string(sKey.begin(), sKey.end());
            }
            const bool bKey = piKey->bIsKey() != 0;
            piKey->nExternalRelease();
            if (!bKey) continue;
            SCOPED_TRACE(sOrdre);
            const auto vPremier = vBrowse(piTable, &clContexte, sKey.c_str(), true);
            const auto vDernier = vBrowse(piTable, &clContexte, sKey.c_str(), false);
            // Last to first meets the records of first to last in the opposite order.
            EXPECT_TRUE(std::equal(vPremier.begin(), vPremier.end(), vDernier.rbegin(), vDernier.rend()));
            // The records are the table's rows, and they come in the order of the key.
            auto vLus = vPremier;
            std::sort(vLus.begin(), vLus.end());
            EXPECT_EQ(vLus, vAttendu);
            const pgntest::STWitnessResult stOrdre =
                clTemoin.stResult("SELECT " + sOrdre + " FROM " + sFullName(st) + " ORDER BY " + sOrdre);
            if (!stOrdre.sError.empty()) {
                ADD_FAILURE() << "no key orders by " << sOrdre << ": " << stOrdre.sError;
                continue;
            }
            std::vector<std::vector<std::wstring>> vCles;
            for (const auto& vRecord : vPremier) {
                auto& vCle = vCles.emplace_back();
                for (const std::string& sColonne : stOrdre.vColumns) {
                    const auto it = std::find(stTous.vColumns.begin(), stTous.vColumns.end(), sColonne);
                    vCle.push_back(vRecord[static_cast<size_t>(it - stTous.vColumns.begin())]);
                }
            }
            EXPECT_EQ(vCles, vWitnessRows(stOrdre));
        }
        if (st.pszKeys[0] == 0) {
            // Without a key the browse follows no item, and meets every record either way.
            for (const bool bFromFirst : {true, false}) {
                auto vLus = vBrowse(piTable, &clContexte, L"", bFromFirst);
                std::sort(vLus.begin(), vLus.end());
                EXPECT_EQ(vLus, vAttendu) << bFromFirst;
            }
        }
        EXPECT_EQ(piTable->bQFerme(&clContexte, m_piError), 1) << sErreur(m_piError);
        piTable->nExternalRelease();
        m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }
}

// A record of any table is written back as it was read: each record of the table of types held as
// the server's text, read through the table verbs, is added again under another key and then
// modified into the next record's values, and every column of the row the server holds then reads as
// the one it was taken from; a seek on a value held so (a bit string) finds the rows holding it.
TEST_F(TableShapes, RecordsOfEveryTypeAreWrittenBackAsRead) {
    pgntest::CWitnessSession clTemoin;
    // Beside them real bytes, which stay bytes.
    for (const char* psz :
         {"CREATE TABLE shapes_pgn.held_back AS TABLE shapes_pgn.held",
          "ALTER TABLE shapes_pgn.held_back ADD PRIMARY KEY (k), ADD COLUMN octets bytea",
          "UPDATE shapes_pgn.held_back SET octets = CASE k WHEN 1 THEN '\\x00ff27'::bytea WHEN 2 "
          "THEN '\\x'::bytea WHEN 4 THEN '\\x41'::bytea END",
          "CREATE INDEX held_back_drapeau ON shapes_pgn.held_back (drapeau)"})
        ASSERT_EQ(clTemoin.stResult(psz).sError, "") << psz;
    const STShape st{"held_back", {}, ""};
    INATable* piTable = nullptr;
    tavrin::CContext clContexte(1, 1);
    ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sFullNameW(st), &clContexte, &piTable));

    // Each record as the program holds it: its items' values (a NULL as a NULL value) and its memos.
    struct STRecord {
        std::vector<CAny> vItems;
        std::vector<CAny> vMemos;
    };
    const int nItems = m_pclFichier->nGetNumItems();
    auto stLit = [&]() {
        STRecord stRecord;
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(&clContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return stRecord;
        }
        for (int i = 0; i < nItems; ++i) {
            INAItemDescription* piItem = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            CAny& cl = stRecord.vItems.emplace_back();
            if (piItem->bMemo()) {
                CAny& clMemo = stRecord.vMemos.emplace_back();
                EXPECT_EQ(piTable->bGetBLOB(&clContexte, static_cast<unsigned>(stRecord.vMemos.size() - 1),
                                            &clMemo, m_piError),
                          1)
                    << sErreur(m_piError);
            } else if (pclRecord->vbItemValueDefined(piItem, 0)) {
                pclRecord->vGetItemValue(&cl, piItem, 0);
            } else {
                cl.SetNull();
            }
            piItem->nExternalRelease();
        }
        piTable->bSetRecord(&clContexte, pclRecord, m_piError);
        return stRecord;
    };
    // The program's record takes the values of a record read, under the key nKey.
    auto bEcrit = [&](const STRecord& stRecord, int32_t nKey) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(&clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return false;
        for (int i = 0; i < nItems; ++i) {
            INAItemDescription* piItem = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            const CAny& cl = i == 0 ? pgntest::clFixed(VG_I4, nKey) : stRecord.vItems[static_cast<size_t>(i)];
            if (!piItem->bMemo()) {
                if (cl.bEstNull())
                    pclRecord->vSetItemValueDefined(piItem, 0, 0);
                else
                    pclRecord->vSetItemValue(piItem, &cl, 0);
            }
            piItem->nExternalRelease();
        }
        if (!piTable->bSetRecord(&clContexte, pclRecord, m_piError)) return false;
        for (size_t n = 0; n < stRecord.vMemos.size(); ++n)
            if (!piTable->bSetBLOB(&clContexte, static_cast<unsigned>(n), &stRecord.vMemos[n], m_piError))
                return false;
        return true;
    };
    // A row as the client library reads it, its key left out.
    auto vLigne = [&](int32_t nKey) {
        pgntest::STWitnessResult stLigne =
            clTemoin.stResult("SELECT * FROM shapes_pgn.held_back WHERE k = " + std::to_string(nKey));
        EXPECT_EQ(stLigne.sError, "");
        if (stLigne.vRows.size() != 1) return std::vector<std::optional<std::string>>{};
        return std::vector<std::optional<std::string>>(stLigne.vRows[0].begin() + 1, stLigne.vRows[0].end());
    };

    std::vector<int32_t> vCles;
    std::vector<STRecord> vRecords;
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    for (eNA_PARSEDIRECTION e = PREMIER; vRecords.size() < 10; e = SUIVANT) {
        ASSERT_EQ(piTable->bQLitxxx(&clContexte, L"k", e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 1)
            << sErreur(m_piError);
        int bDehors = 1;
        ASSERT_EQ(piTable->bQEnDehors(&clContexte, L"k", &bDehors, m_piError), 1) << sErreur(m_piError);
        if (bDehors) break;
        vRecords.push_back(stLit());
        int32_t nKey = 0;
        vRecords.back().vItems[0].nGetINT(&nKey);
        vCles.push_back(nKey);
    }
    ASSERT_EQ(vRecords.size(), 4u);

    for (size_t i = 0; i < vRecords.size(); ++i) {
        const int32_t nCopie = 100 + vCles[i];
        SCOPED_TRACE(::testing::Message() << "record " << vCles[i]);
        ASSERT_TRUE(bEcrit(vRecords[i], nCopie)) << sErreur(m_piError);
        ASSERT_EQ(piTable->bQAjoute(&clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(vLigne(nCopie), vLigne(vCles[i]));
        const size_t nSuivant = (i + 1) % vRecords.size();
        ASSERT_TRUE(bEcrit(vRecords[nSuivant], nCopie)) << sErreur(m_piError);
        ASSERT_EQ(piTable->bQModifie(&clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(vLigne(nCopie), vLigne(vCles[nSuivant]));
    }

    for (size_t i = 0; i < vRecords.size(); ++i) {
        const CAny& clDrapeau = vRecords[i].vItems[1];
        SCOPED_TRACE(::testing::Message() << "drapeau " << sValue(clDrapeau));
        ASSERT_EQ(piTable->bQRecherche(&clContexte, L"drapeau", &clDrapeau, 0, 1, SANS_BLOCAGE, &eObtenu, 1,
                                       0, m_piError),
                  1)
            << sErreur(m_piError);
        std::vector<int32_t> vTrouves;
        for (int nGarde = 0; nGarde < 20; ++nGarde) {
            int bTrouve = 0;
            int bDedans = 0;
            ASSERT_EQ(piTable->bEvalQTrouve(&clContexte, L"drapeau", &bTrouve, &bDedans, m_piError), 1)
                << sErreur(m_piError);
            if (!bTrouve || !bDedans) break;
            int32_t nKey = 0;
            stLit().vItems[0].nGetINT(&nKey);
            vTrouves.push_back(nKey);
            ASSERT_EQ(
                piTable->bQLitxxx(&clContexte, L"drapeau", SUIVANT, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
                1)
                << sErreur(m_piError);
        }
        std::sort(vTrouves.begin(), vTrouves.end());
        const pgntest::STWitnessResult stAttendu = clTemoin.stResult(
            "SELECT k FROM shapes_pgn.held_back WHERE drapeau = (SELECT drapeau FROM "
            "shapes_pgn.held WHERE k = " +
            std::to_string(vCles[i]) + ") ORDER BY k");
        ASSERT_EQ(stAttendu.sError, "");
        std::vector<int32_t> vAttendus;
        for (const auto& v : stAttendu.vRows) vAttendus.push_back(std::stoi(*v[0]));
        EXPECT_EQ(vTrouves, vAttendus);
    }
    EXPECT_EQ(piTable->bQFerme(&clContexte, m_piError), 1) << sErreur(m_piError);
    piTable->nExternalRelease();
    clTemoin.stResult("DROP TABLE shapes_pgn.held_back");
}

// A value longer than the item the program reads it into is the conversion error naming the item
// and the value, never a value cut to fit with success: a box's text read as the server sends it,
// and a bit string, decoded on a road of its own.
TEST_F(TableShapes, AValueLongerThanItsItemIsTheConversionError) {
    const STShape& st = *std::find_if(vShapes().begin(), vShapes().end(),
                                      [](const STShape& s) { return std::string(s.pszTable) == "held"; });
    const struct {
        const wchar_t* pszItem;
        int nSize;  // with the two bytes of the length
        const wchar_t* pszValue;
    } aCas[] = {
        {L"boite", 104,
         L"(-1.2345678901234568e-300,-2.2250738585072014e-308),(-1.7976931348623157e+308,-1."
         L"2345678901234568e-300)"},
        {L"bits", 9, L"10101010"},
    };
    for (const auto& c : aCas) {
        // Room for one byte less than the value, then for the value exactly.
        for (const int nSize : {c.nSize, c.nSize + 1}) {
            SCOPED_TRACE(::testing::Message() << c.pszItem << " of " << nSize << " bytes");
            INATable* piTable = nullptr;
            tavrin::CContext clContexte(1, 1);
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sFullNameW(st), &clContexte, &piTable,
                                                {{c.pszItem, nSize}}));
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            const int bLu =
                piTable->bQLitxxx(&clContexte, L"k", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
            if (nSize == c.nSize) {
                EXPECT_EQ(bLu, 0);
                ASSERT_NE(m_piError, nullptr);
                EXPECT_EQ(m_piError->dwGetErrorId(), 53u) << sErreur(m_piError);
                EXPECT_STREQ(m_piError->pszGetItemName(), c.pszItem) << sErreur(m_piError);
                EXPECT_NE(sErreur(m_piError).find(c.pszValue), std::wstring::npos) << sErreur(m_piError);
            } else {
                EXPECT_EQ(bLu, 1) << sErreur(m_piError);
                const std::vector<std::wstring> vLu = vRecord(piTable, &clContexte);
                EXPECT_NE(std::find(vLu.begin(), vLu.end(), c.pszValue), vLu.end());
            }
            piTable->bQFerme(&clContexte, m_piError);
            piTable->nExternalRelease();
            m_pclFichier->nExternalRelease();
            m_pclFichier = nullptr;
        }
    }
}

// The description the driver gives of a table places no item in a record: handed back unchanged, it
// is refused when the table is opened, with the item's name, and nothing is read.
TEST_F(TableShapes, TheDriversOwnDescriptionHandedBackIsRefused) {
    INADataSourceDescription* piDriver =
        m_piDriver->piGetTableDesc(L"shapes_pgn.letters", m_pclHote->piHost(), m_piError);
    ASSERT_NE(piDriver, nullptr) << sErreur(m_piError);
    INATable* piTable = m_piDriver->piGetTable(m_pclHote->piHost(), piDriver, m_piError);
    ASSERT_NE(piTable, nullptr) << sErreur(m_piError);
    tavrin::CContext clContexte(1, 1);
    EXPECT_EQ(piTable->bQOuvre(&clContexte, ACCES_LE, L"", m_piError), 0);
    ASSERT_NE(m_piError, nullptr);
    EXPECT_EQ(m_piError->dwGetErrorId(), 4u) << sErreur(m_piError);
    EXPECT_STREQ(m_piError->pszGetItemName(), L"k") << sErreur(m_piError);
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    EXPECT_EQ(piTable->bQLitxxx(&clContexte, L"k", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 0);
    piTable->bQFerme(&clContexte, m_piError);
    piTable->nExternalRelease();
    piDriver->nExternalRelease();
}

// SELECT * of each table through direct SQL: its rows, every value the client library's, and the
// description of its result, which has no item for a table without columns.
TEST_F(TableShapes, DirectSQLReadsEveryShapeAsTheClientLibrary) {
    pgntest::CWitnessSession clTemoin;
    for (const STShape& st : vShapes()) {
        SCOPED_TRACE(st.pszTable);
        const std::string sSelect = "SELECT * FROM " + sFullName(st);
        const pgntest::STWitnessResult stTous = clTemoin.stResult(sSelect);
        ASSERT_EQ(stTous.sError, "");
        const std::wstring sSelectW(sSelect.begin(), sSelect.end());
        int nStatement = 0;
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, m_nSQL, sSelectW.c_str(), nullptr, 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_NE(nStatement, 0) << "a SELECT has a result, with columns or without";
        int nColonnes = -1;
        EXPECT_EQ(m_pclSQL->bGetColumnNbr(&nColonnes, m_nSQL, nStatement, 0, m_piError), 1);
        EXPECT_EQ(nColonnes, static_cast<int>(stTous.vColumns.size()));

        const auto itDuree = st.pszDuration != nullptr
                                 ? std::find(stTous.vColumns.begin(), stTous.vColumns.end(), st.pszDuration)
                                 : stTous.vColumns.end();
        const auto itAttendu = std::find(stTous.vColumns.begin(), stTous.vColumns.end(), "expected");
        std::vector<std::vector<std::wstring>> vLus;
        while (nStatement != 0 && m_pclSQL->bFetch(m_nSQL, nStatement, 0, m_piError)) {
            auto& vLigne = vLus.emplace_back();
            std::wstring sJoint;
            for (int i = 1; i <= nColonnes; ++i) {
                CAny cl;
                EXPECT_EQ(
                    m_pclSQL->bGetValue(&cl, m_nSQL, nStatement, static_cast<unsigned>(i), 0, m_piError), 1)
                    << sErreur(m_piError);
                vLigne.push_back(sValue(cl));
                sJoint += (i > 1 ? L"|" : L"") + (vLigne.back() == L"NULL" ? std::wstring() : vLigne.back());
            }
            // The row as one text holds the same values (a NULL as no text).
            CAny clLigne;
            EXPECT_EQ(m_pclSQL->bGetRow(&clLigne, m_nSQL, nStatement, L"|", 0, 0, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(pgntest::sTexte(clLigne), sJoint);
            ASSERT_LE(vLus.size(), 100u);
            // Another statement on the connection after the first row: the rows still to come are
            // kept for the fetches that follow.
            if (vLus.size() == 1) Run(L"SELECT 1");
        }
        std::vector<std::vector<std::wstring>> vAttendu;
        for (const auto& vLigne : stTous.vRows) {
            auto& vOut = vAttendu.emplace_back();
            for (size_t i = 0; i < vLigne.size(); ++i) {
                const bool bDuree =
                    itDuree != stTous.vColumns.end() && i == size_t(itDuree - stTous.vColumns.begin());
                vOut.push_back(
                    sWitness(bDuree ? vLigne[size_t(itAttendu - stTous.vColumns.begin())] : vLigne[i]));
            }
        }
        std::sort(vLus.begin(), vLus.end());
        std::sort(vAttendu.begin(), vAttendu.end());
        EXPECT_EQ(vLus, vAttendu);

        // The description of the result: one item per column, named after it.
        INADataSourceDescription* piResult = m_pclSQL->piGetTableDesc(m_nSQL, nStatement, 0, m_piError);
        if (piResult == nullptr) {
            ADD_FAILURE() << "no description of the result: " << sErreur(m_piError);
            continue;
        }
        std::vector<std::string> vNoms;
        for (int i = 0; i < piResult->nGetNumItems(); ++i) {
            INAItemDescription* piItem = piResult->piNAGetItem(static_cast<unsigned>(i));
            const std::wstring s = piItem->pszGetName();
            vNoms.emplace_back(s.begin(), s.end());
            piItem->nExternalRelease();
        }
        EXPECT_EQ(vNoms, stTous.vColumns);
        piResult->nExternalRelease();
        m_pclSQL->bFreeStmt(m_nSQL, nStatement, 0, m_piError);
    }
}

}  // namespace
