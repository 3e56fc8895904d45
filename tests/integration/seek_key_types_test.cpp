// Seeks on keys of the types a real schema uses whose comparisons the server restricts: money, which
// compares with money only, types without a LIKE of their own (an enumeration, jsonb, an array), and a
// domain over a domain, which seeks as its base type, through the server's description of the table.
// Exact and generic seeks find the records the server's own WHERE selects, in the key's order both
// ways, and the browse goes on past the record an exact seek finds; filters on a money key select what
// the server selects. The tables are read by a second session for every expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

// A record read past what the seek finds: its identifier in brackets. Built piece by piece, as GCC 12 at
// -O3 takes "(" + text + ")" for a copy onto itself.
std::string sOutside(int nId) {
    std::string s = "(";
    s += std::to_string(nId);
    s += ')';
    return s;
}

using namespace pgntest::verbs;

using pgntest::sErreur;

constexpr unsigned COMPTE = 0x10;
constexpr unsigned SOUS_FILTRE = 0x4000;

// Eight rows; in the keyless table each row twice, with its twin's identifier + 10.
const char* const kpszValues =
    "(1, 12.34, 'ok', '{\"a\": 1}', '{1,2}', 1), "
    "(2, -5, 'sad', '{\"a\": 2}', '{1}', 10), "
    "(3, 92233720368547758.07, 'okay', '[1]', '{10}', 12), "
    "(4, -92233720368547758.08, 'happy', '\"x\"', '{2}', 2), "
    "(5, 0, 'oh', '{\"ab\": 1}', '{}', 20), "
    "(6, 1.5, 'zen', 'null', '{1,2,3}', 100), "
    "(7, 12.35, 'ab', '1', '{12}', -1), "
    "(8, 100, 'x', '{\"a\": [1]}', '{-1}', 0)";

// A key item and the beginnings a generic seek on it is tried with.
struct STKey {
    const wchar_t* pszItem;
    std::vector<const char*> vBeginnings;
};
const std::vector<STKey>& vKeys() {
    static const std::vector<STKey> s_v = {
        {L"m", {"12.34", "0"}},    {L"e", {"ok", "o", "q"}}, {L"j", {"{\"a", "[", "n"}},
        {L"a", {"{1", "{", "{-"}}, {L"dd", {"1", "2", "12"}},
    };
    return s_v;
}

class SeekKeyTypes : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clTemoin;
        const std::string sColumns = "m money, e keytypes_pgn.mood, j jsonb, a int[], dd keytypes_pgn.code2";
        for (const std::string& s :
             {std::string("DROP SCHEMA IF EXISTS keytypes_pgn CASCADE"),
              std::string("CREATE SCHEMA keytypes_pgn"),
              std::string("CREATE TYPE keytypes_pgn.mood AS ENUM ('sad', 'ok', 'happy', 'okay', 'oh', 'zen', "
                          "'ab', 'x')"),
              std::string("CREATE DOMAIN keytypes_pgn.code AS int"),
              std::string("CREATE DOMAIN keytypes_pgn.code2 AS keytypes_pgn.code"),
              "CREATE TABLE keytypes_pgn.keyed (id int PRIMARY KEY, " + sColumns +
                  ", UNIQUE (m), UNIQUE (e), UNIQUE (j), UNIQUE (a), UNIQUE (dd))",
              "INSERT INTO keytypes_pgn.keyed VALUES " + std::string(kpszValues),
              "CREATE TABLE keytypes_pgn.keyless (id int, " + sColumns + ")",
              std::string("CREATE TABLE keytypes_pgn.words (id int PRIMARY KEY, w text UNIQUE)"),
              std::string(
                  "INSERT INTO keytypes_pgn.words SELECT i, 'p-' || i FROM generate_series(1, 30) AS i"),
              std::string(
                  "INSERT INTO keytypes_pgn.keyless SELECT id, m, e, j, a, dd FROM keytypes_pgn.keyed "
                  "UNION ALL SELECT id + 10, m, e, j, a, dd FROM keytypes_pgn.keyed")})
            ASSERT_EQ(clTemoin.stResult(s).sError, "") << s;
        for (const STKey& st : vKeys()) {
            const std::string sColumn(st.pszItem, st.pszItem + wcslen(st.pszItem));
            ASSERT_EQ(clTemoin
                          .stResult("CREATE INDEX keyless_" + sColumn + " ON keytypes_pgn.keyless (" +
                                    sColumn + ")")
                          .sError,
                      "");
        }
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult("DROP SCHEMA IF EXISTS keytypes_pgn CASCADE");
    }
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The driver's own windows: the records a seek finds come in the first.
        m_pclHote = std::make_unique<pgntest::CTestConnection>();
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        Close();
        if (m_pclHote != nullptr) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        pgntest::CDriverRoadTest::TearDown();
    }
    void Close() {
        if (m_piTable == nullptr) return;
        m_piTable->bQFerme(&m_clContexte, m_piError);
        m_piTable->nExternalRelease();
        m_piTable = nullptr;
        m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
    }

    bool bStep(const wchar_t* pszItem, eNA_PARSEDIRECTION eSens) {
        return bBrowseStep(m_piTable, &m_clContexte, pszItem, eSens);
    }
    int nId() {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(L"id");
        const std::wstring s = sItem(m_piTable, &m_clContexte, pi);
        pi->nExternalRelease();
        return s == L"NULL" || s == L"(no record)" ? -1 : std::stoi(s);
    }
    bool bTextItem(const wchar_t* pszItem) {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(pszItem);
        const eNA_ITEMTYPE e = pi->eNAGetItemType();
        pi->nExternalRelease();
        return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_CHAR || e == NA_IT_UNICODE ||
               e == NA_IT_MEMOUNICODE;
    }
    // The records a seek finds: the one it stands on, then the next ones (previous ones backwards) as
    // long as they are found; then the record the browse goes on to past them (-1 for none).
    std::pair<std::vector<int>, int> stSeek(const wchar_t* pszItem, const CAny& clValue, int bGeneric,
                                            bool bForward) {
        std::pair<std::vector<int>, int> st{{}, -1};
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (!m_piTable->bQRecherche(&m_clContexte, pszItem, &clValue, bGeneric, 1, SANS_BLOCAGE, &eObtenu,
                                    bForward ? 1 : 0, 0, m_piError)) {
            ADD_FAILURE() << "seek: " << sErreur(m_piError);
            return st;
        }
        for (int nGuard = 0; nGuard < 40; ++nGuard) {
            int bTrouve = 0;
            int bDedans = 0;
            EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
                << sErreur(m_piError);
            if (!bDedans) return st;
            if (!bTrouve) {
                st.second = nId();
                return st;
            }
            st.first.push_back(nId());
            eNA_LOCKTYPE e = SANS_BLOCAGE;
            if (!m_piTable->bQLitxxx(&m_clContexte, pszItem, bForward ? SUIVANT : PRECEDENT, 1, SANS_BLOCAGE,
                                     &e, 0, m_piError)) {
                ADD_FAILURE() << "read: " << sErreur(m_piError);
                return st;
            }
        }
        return st;
    }
    // A seek and the browse past it to the end: each record's identifier, in brackets once the seek
    // no longer finds it.
    std::vector<std::string> vSeekWalk(const wchar_t* pszItem, const CAny& clValue, bool bForward) {
        std::vector<std::string> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (!m_piTable->bQRecherche(&m_clContexte, pszItem, &clValue, 1, 1, SANS_BLOCAGE, &eObtenu,
                                    bForward ? 1 : 0, 0, m_piError)) {
            ADD_FAILURE() << "seek: " << sErreur(m_piError);
            return v;
        }
        for (int nGuard = 0; nGuard < 100; ++nGuard) {
            int bTrouve = 0;
            int bDedans = 0;
            EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
                << sErreur(m_piError);
            if (!bDedans) break;
            v.push_back(bTrouve ? std::to_string(nId()) : sOutside(nId()));
            if (!m_piTable->bQLitxxx(&m_clContexte, pszItem, bForward ? SUIVANT : PRECEDENT, 1, SANS_BLOCAGE,
                                     &eObtenu, 0, m_piError)) {
                ADD_FAILURE() << "read: " << sErreur(m_piError);
                break;
            }
        }
        return v;
    }
    // The identifiers of a table's rows meeting a condition, in the column's order (then the
    // identifier's) both ways; the first one meeting the second condition when given.
    std::vector<int> vServer(const std::string& sTable, const std::string& sColumn, const std::string& sWhere,
                             bool bForward) {
        const std::string sSens = bForward ? "" : " DESC";
        std::vector<int> v;
        const pgntest::STWitnessResult st =
            m_clTemoin.stResult("SELECT id FROM " + sTable + " WHERE " + sWhere + " ORDER BY " + sColumn +
                                sSens + ", id" + sSens);
        EXPECT_EQ(st.sError, "") << sWhere;
        for (const auto& vLigne : st.vRows) v.push_back(std::stoi(*vLigne[0]));
        return v;
    }
    static std::string sQuoted(const std::string& s) {
        std::string sOut = "'";
        for (const char c : s) sOut += c == '\'' ? std::string("''") : std::string(1, c);
        return sOut + "'";
    }
    // Every row's text of the column, by identifier, as the second session reads it.
    std::map<int, std::string> mTexts(const std::string& sTable, const std::string& sColumn) {
        std::map<int, std::string> m;
        for (const auto& vLigne :
             m_clTemoin.stResult("SELECT id, " + sColumn + "::text FROM " + sTable + " ORDER BY id").vRows)
            m[std::stoi(*vLigne[0])] = *vLigne[1];
        return m;
    }

    void CheckSeeks(const std::string& sTable, bool bKeyed) {
        const std::wstring sTableW(sTable.begin(), sTable.end());
        ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), sTableW, &m_clContexte, &m_piTable));
        for (const STKey& stKey : vKeys()) {
            const std::string sColumn(stKey.pszItem, stKey.pszItem + wcslen(stKey.pszItem));
            const bool bText = bTextItem(stKey.pszItem);
            // The values sought: each row's own exactly, given as the server writes it (a money item
            // takes the amount as the record holds it), then the beginnings.
            struct STCase {
                CAny clValue;
                bool bGeneric;
                // What the seek selects; what follows the record an exact seek finds, both ways.
                std::string sWhere;
                std::string sAfter;
                std::string sBefore;
            };
            std::vector<STCase> vCases;
            for (const auto& [nId, sText] : mTexts(sTable, sColumn)) {
                if (!bKeyed && nId > 10) continue;
                CAny cl = pgntest::clTextA(sText.c_str());
                if (sColumn == "m") {
                    // The amount without its currency sign and separators.
                    std::string sAmount;
                    for (const char c : sText)
                        if ((c >= '0' && c <= '9') || c == '.' || c == '-') sAmount += c;
                    cl = pgntest::clTextA(sAmount.c_str());
                    cl.__nCastTo(VG_CY, nullptr, 0);
                }
                const std::string sOwn =
                    "(SELECT " + sColumn + " FROM " + sTable + " WHERE id = " + std::to_string(nId) + ")";
                vCases.push_back(
                    {cl, false, sColumn + " = " + sOwn, sColumn + " > " + sOwn, sColumn + " < " + sOwn});
            }
            for (const char* pszBeginning : stKey.vBeginnings) {
                CAny cl = pgntest::clTextA(pszBeginning);
                if (sColumn == "m") cl.__nCastTo(VG_CY, nullptr, 0);
                // A beginning of a text item is sought in the values' text; another item compares the
                // value itself.
                vCases.push_back({cl, true,
                                  bText ? sColumn + "::text LIKE " + sQuoted(std::string(pszBeginning) + "%")
                                        : sColumn + " = " + sQuoted(pszBeginning),
                                  "", ""});
            }
            for (const STCase& c : vCases) {
                for (const bool bForward : {true, false}) {
                    SCOPED_TRACE(testing::Message() << sTable << (c.bGeneric ? " generic " : " exact ")
                                                    << c.sWhere << (bForward ? " forwards" : " backwards"));
                    const auto st = stSeek(stKey.pszItem, c.clValue, c.bGeneric ? 1 : 0, bForward);
                    std::vector<int> vFound = st.first;
                    std::vector<int> vExpected = vServer(sTable, sColumn, c.sWhere, bForward);
                    if (!bKeyed) {
                        // Twins come in the order of the other columns and of their places.
                        std::sort(vFound.begin(), vFound.end());
                        std::sort(vExpected.begin(), vExpected.end());
                    }
                    EXPECT_EQ(vFound, vExpected);
                    if (!bKeyed || vExpected.empty() || c.bGeneric) continue;
                    // Past the record found, the browse goes on in the key's order.
                    const std::vector<int> vPast =
                        vServer(sTable, sColumn, bForward ? c.sAfter : c.sBefore, bForward);
                    EXPECT_EQ(st.second, vPast.empty() ? -1 : vPast.front()) << "past the records found";
                }
            }
        }
        // A filter on the money key selects the amounts the server finds between its bounds.
        const std::map<int, std::string> mMoney = mTexts(sTable, "m");
        CAny clLow = pgntest::clTextA("-5");
        clLow.__nCastTo(VG_CY, nullptr, 0);
        CAny clHigh = pgntest::clTextA("12.35");
        clHigh.__nCastTo(VG_CY, nullptr, 0);
        ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"m", &clLow, 1, &clHigh, 0, nullptr, m_piError), 1)
            << sErreur(m_piError);
        std::vector<int> v;
        for (bool b = bStep(L"m", PREMIER); b; b = bStep(L"m", SUIVANT)) v.push_back(nId());
        std::vector<int> vExpected =
            vServer(sTable, "m", "m >= '-5'::numeric::money AND m < '12.35'::numeric::money", true);
        if (!bKeyed) {
            std::sort(v.begin(), v.end());
            std::sort(vExpected.begin(), vExpected.end());
        }
        EXPECT_EQ(v, vExpected);
        long n = -1;
        EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &n, COMPTE, SOUS_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(n, static_cast<long>(vExpected.size()));
        Close();
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    pgntest::CWitnessSession m_clTemoin;
};

TEST_F(SeekKeyTypes, EveryKeyFindsWhatTheServerSelects) {
    CheckSeeks("keytypes_pgn.keyed", true);
}

TEST_F(SeekKeyTypes, EveryKeyWithDuplicatesFindsWhatTheServerSelects) {
    CheckSeeks("keytypes_pgn.keyless", false);
}

// A beginning given in 8-bit text on a key the description makes a wide text (a text column on a Unicode
// connection) finds every record that begins with it, past the windows of the result too.
TEST_F(SeekKeyTypes, ABeginningOfEitherWidthFindsAWideKeysRecordsAcrossWindows) {
    m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
    m_pclHote = std::make_unique<pgntest::CTestConnection>(L"ZT Cache Size=3;");
    ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    ASSERT_NO_FATAL_FAILURE(
        OpenLaidOut(m_pclHote->piHost(), L"keytypes_pgn.words", &m_clContexte, &m_piTable));
    for (const CAny& cl : {pgntest::clTextA("p-1"), pgntest::clTextW(L"p-1")}) {
        for (const bool bForward : {true, false}) {
            SCOPED_TRACE(testing::Message() << (cl.nGetType() == VG_DSTRA ? "8-bit" : "wide")
                                            << (bForward ? " forwards" : " backwards"));
            EXPECT_EQ(stSeek(L"w", cl, 1, bForward).first,
                      vServer("keytypes_pgn.words", "w", "w LIKE 'p-1%'", bForward));
        }
    }
}

// A beginning of the text of a value whose type has no LIKE of its own finds every record whose text
// begins with it, where the key's order scatters them among the others: an enumeration declared out
// of its labels' order, numbers in jsonb, arrays and addresses, which order 2 before 10, and uuids,
// whose text follows their order (a whole uuid, in any of its forms, is sought as that uuid). Read
// three records a window, forwards and backwards, on unique keys and on keys with duplicates, a seek
// and the browse past the records it finds read what they read in one window: the records found in
// the key's order, then the others past the beginning.
TEST_F(SeekKeyTypes, ABeginningOfAValuesTextFindsEveryRecordAcrossWindows) {
    for (const std::string& s :
         {std::string(
              "CREATE TYPE keytypes_pgn.step AS ENUM ('a1', 'b2', 'a3', 'b4', 'a5', 'b6', 'a7', 'b8', "
              "'a9', 'b10', 'a11', 'b12', 'a13', 'b14', 'a15', 'b16', 'a17', 'b18', 'a19', 'b20')"),
          std::string("CREATE TABLE keytypes_pgn.scattered (id int PRIMARY KEY, e keytypes_pgn.step UNIQUE, "
                      "j jsonb UNIQUE, a int[] UNIQUE, n inet UNIQUE, u uuid UNIQUE)"),
          // The uuids begin with one of four pairs of digits, and end with the row's number.
          std::string("INSERT INTO keytypes_pgn.scattered SELECT i, ((CASE WHEN i % 2 = 1 THEN 'a' ELSE 'b' "
                      "END) || i)::keytypes_pgn.step, to_jsonb(i), ARRAY[i], (i || '.0.0.1')::inet, "
                      "((ARRAY['a0', 'a1', 'b0', '0a'])[i % 4 + 1] || lpad(to_hex(i), 30, '0'))::uuid "
                      "FROM generate_series(1, 20) AS i"),
          std::string("CREATE TABLE keytypes_pgn.scattered_twice (id int, e keytypes_pgn.step, j jsonb, "
                      "a int[], n inet, u uuid)"),
          std::string("INSERT INTO keytypes_pgn.scattered_twice SELECT id, e, j, a, n, u FROM "
                      "keytypes_pgn.scattered UNION ALL SELECT id + 100, e, j, a, n, u FROM "
                      "keytypes_pgn.scattered")})
        ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    for (const char* pszColumn : {"e", "j", "a", "n", "u"})
        ASSERT_EQ(m_clTemoin
                      .stResult(std::string("CREATE INDEX scattered_twice_") + pszColumn +
                                " ON keytypes_pgn.scattered_twice (" + pszColumn + ")")
                      .sError,
                  "");
    const std::vector<std::pair<const wchar_t*, std::vector<const char*>>> vBeginnings = {
        {L"e", {"a", "b1", "a1"}},
        {L"j", {"1", "2", "9"}},
        {L"a", {"{1", "{2"}},
        {L"n", {"1", "2."}},
        {L"u",
         {"a0", "a", "0a0", "b00000", "A0", "a0000000-0000-0000-0000-000000000004",
          "A0000000-0000-0000-0000-000000000004", "{a0000000-0000-0000-0000-000000000004}",
          "a0000000000000000000000000000004"}},
    };
    // Each case's walk, "id" for a record found and "(id)" for one past them, with the windows of
    // the driver's own size, then of three records.
    std::map<std::string, std::vector<std::string>> mWalks;
    for (const wchar_t* pszSettings : {L"", L"ZT Cache Size=3;"}) {
        m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        m_pclHote = std::make_unique<pgntest::CTestConnection>(pszSettings);
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        const bool bThree = *pszSettings != 0;
        for (const bool bKeyed : {true, false}) {
            const std::string sTable = bKeyed ? "keytypes_pgn.scattered" : "keytypes_pgn.scattered_twice";
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(
                m_pclHote->piHost(), std::wstring(sTable.begin(), sTable.end()), &m_clContexte, &m_piTable));
            for (const auto& [pszItem, vTexts] : vBeginnings) {
                const std::string sColumn(pszItem, pszItem + wcslen(pszItem));
                for (const char* pszBeginning : vTexts) {
                    for (const bool bForward : {true, false}) {
                        const std::string sCase = sTable + " " + sColumn + " '" + pszBeginning +
                                                  (bForward ? "' forwards" : "' backwards");
                        SCOPED_TRACE(sCase + (bThree ? ", windows of 3" : ""));
                        const std::vector<std::string> vWalk =
                            vSeekWalk(pszItem, pgntest::clTextA(pszBeginning), bForward);
                        if (!bThree) {
                            mWalks[sCase] = vWalk;
                        } else {
                            EXPECT_EQ(vWalk, mWalks[sCase]);
                        }
                        // The records found, as the server selects them: a whole uuid, in any of its
                        // forms, is that uuid.
                        const std::string sPattern = sQuoted(std::string(pszBeginning) + "%");
                        const std::string sBeginning = sQuoted(pszBeginning);
                        const bool bWhole = sColumn == "u" && strlen(pszBeginning) >= 32;
                        const std::string sWhole = sBeginning + "::uuid";
                        std::vector<int> vFound;
                        for (const std::string& s : vWalk)
                            if (s[0] != '(') vFound.push_back(std::stoi(s));
                        std::vector<int> vExpected =
                            vServer(sTable, sColumn,
                                    bWhole ? "u = " + sWhole : sColumn + "::text LIKE " + sPattern, bForward);
                        if (!bKeyed) {
                            std::sort(vFound.begin(), vFound.end());
                            std::sort(vExpected.begin(), vExpected.end());
                        }
                        EXPECT_EQ(vFound, vExpected);
                        if (!bKeyed || bThree) continue;
                        // Then those past the beginning in the key's order.
                        std::vector<std::string> vPast;
                        const std::string sPast =
                            bWhole     ? std::string(bForward ? "u > " : "u < ") + sWhole
                            : bForward ? "NOT (" + sColumn + "::text LIKE " + sPattern + ") AND " + sColumn +
                                             "::text > " + sBeginning
                                       : sColumn + "::text < " + sBeginning;
                        for (const int n : vServer(sTable, sColumn, sPast, bForward))
                            vPast.push_back(sOutside(n));
                        EXPECT_EQ(std::vector<std::string>(
                                      vWalk.begin() + static_cast<std::ptrdiff_t>(vFound.size()), vWalk.end()),
                                  vPast);
                    }
                }
            }
            Close();
        }
    }
    // A return to a position saved on a record found in the second window, from the fourth: the
    // browse goes on from it within the seek, then past its records, as the walk did.
    const std::vector<std::string>& vWalk = mWalks["keytypes_pgn.scattered e 'a' forwards"];
    ASSERT_GT(vWalk.size(), 12u);
    ASSERT_NO_FATAL_FAILURE(
        OpenLaidOut(m_pclHote->piHost(), L"keytypes_pgn.scattered", &m_clContexte, &m_piTable));
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    const CAny clA = pgntest::clTextA("a");
    ASSERT_EQ(
        m_piTable->bQRecherche(&m_clContexte, L"e", &clA, 1, 1, SANS_BLOCAGE, &eObtenu, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(bStep(L"e", SUIVANT));
    ASSERT_EQ(std::to_string(nId()), vWalk[4]);
    int nPosition = 0;
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"e", &nPosition, 0, m_piError), 1)
        << sErreur(m_piError);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(bStep(L"e", SUIVANT));
    wchar_t szItem[256] = {};
    ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(std::to_string(nId()), vWalk[4]);
    std::vector<std::string> vRest;
    while (vRest.size() < vWalk.size() && bStep(L"e", SUIVANT)) {
        int bTrouve = 0;
        int bDedans = 0;
        EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, L"e", &bTrouve, &bDedans, m_piError), 1);
        vRest.push_back(bTrouve ? std::to_string(nId()) : sOutside(nId()));
    }
    EXPECT_EQ(vRest, std::vector<std::string>(vWalk.begin() + 5, vWalk.end()));
    Close();
}

}  // namespace
