// Decimal items as a program meets them: numeric columns of every precision and scale that the driver
// describes as decimal items, laid out by the program at the sizes the description gives (or larger
// ones of its own), read through the table verbs and written back by adds and modifies. Every value
// must be the one the client library reads, to its last digit, and every row written the row it was
// read from; keys on decimal columns browse and seek in the column's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/item_description.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "statement/any_data.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sWide;

// A numeric(p,s) column that the driver holds in a decimal item.
struct STColumn {
    int p;
    int s;
    std::string sName;
};

// Every precision and scale (0 to the precision) that is neither an integer, nor a currency, nor a
// real, in order of precision then scale.
const std::vector<STColumn>& vColumns() {
    static const std::vector<STColumn> s_v = [] {
        std::vector<STColumn> v;
        for (int p = 1; p <= 38; ++p)
            for (int s = 0; s <= p; ++s) {
                eNA_ITEMTYPE eType = NA_IT_EMPTY;
                CNAItemDescription::s_GetTypeFromFormat(p - s, s, &eType, nullptr);
                if (eType == NA_IT_DECIMAL)
                    v.push_back(
                        {p, s,
                         std::string("n").append(std::to_string(p)).append("_").append(std::to_string(s))});
            }
        return v;
    }();
    return s_v;
}

// The values of each row of the sweep, as texts of a column's precision and scale (null for NULL):
// its largest and smallest values, zero, NULL, the units of its scale either side of zero, and digits
// that differ in every byte.
std::optional<std::string> sSweepValue(const STColumn& c, int nRow) {
    const int i = c.p - c.s;
    const auto Number = [&](const std::string& sDigits, bool bNegative) {
        std::string s = bNegative ? "-" : "";
        if (i == 0)
            s += '0';
        else
            s.append(sDigits, 0, static_cast<size_t>(i));
        if (c.s > 0) s.append(".").append(sDigits, static_cast<size_t>(i));
        return s;
    };
    const std::string sNines(static_cast<size_t>(c.p), '9');
    std::string sUnit(static_cast<size_t>(c.p), '0');
    sUnit.back() = '1';
    std::string sMixed;
    for (int n = 0; n < c.p; ++n) sMixed += static_cast<char>('1' + n % 9);
    switch (nRow) {
        case 1:
            return Number(sNines, false);
        case 2:
            return Number(sNines, true);
        case 3:
            return Number(std::string(static_cast<size_t>(c.p), '0'), false);
        case 4:
            return std::nullopt;
        case 5:
            return Number(sUnit, false);
        case 6:
            return Number(sUnit, true);
        default:
            return Number(sMixed, true);
    }
}
constexpr int knSweepRows = 7;

// The sweep's tables: a row of the server holds no more than a few hundred numeric values, so the
// columns are shared out in order, 200 to a table.
struct STSweepTable {
    std::string sName;
    std::vector<STColumn> vColumns;
};
const std::vector<STSweepTable>& vSweepTables() {
    static const std::vector<STSweepTable> s_v = [] {
        std::vector<STSweepTable> v;
        for (size_t n = 0; n < vColumns().size(); ++n) {
            if (n % 200 == 0)
                v.push_back({std::string("decimals_pgn.sweep_").append(std::to_string(v.size() + 1)), {}});
            v.back().vColumns.push_back(vColumns()[n]);
        }
        return v;
    }();
    return s_v;
}

class DecimalItems : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        std::vector<std::string> vSQL = {"DROP SCHEMA IF EXISTS decimals_pgn CASCADE",
                                         "CREATE SCHEMA decimals_pgn"};
        for (const STSweepTable& stTable : vSweepTables()) {
            std::string sCreate = "CREATE TABLE " + stTable.sName + " (k int PRIMARY KEY, note int";
            std::string sColumns = "k";
            for (const STColumn& c : stTable.vColumns) {
                sCreate +=
                    ", " + c.sName + " numeric(" + std::to_string(c.p) + "," + std::to_string(c.s) + ")";
                sColumns += ", " + c.sName;
            }
            std::string sInsert = "INSERT INTO " + stTable.sName + " (" + sColumns + ") VALUES ";
            for (int nRow = 1; nRow <= knSweepRows; ++nRow) {
                sInsert.append(nRow > 1 ? ", (" : "(").append(std::to_string(nRow));
                for (const STColumn& c : stTable.vColumns) {
                    const auto s = sSweepValue(c, nRow);
                    sInsert.append(", ").append(s ? *s : std::string("NULL"));
                }
                sInsert += ")";
            }
            vSQL.push_back(sCreate + ")");
            vSQL.push_back(sInsert);
        }
        for (const std::string& s :
             {// Keys on decimal columns of several widths, each in an order of its own: values either
              // side of zero and of each byte's range, where bytes compared as they lie would misorder.
              std::string("CREATE TABLE decimals_pgn.keyed (a numeric(20,0) PRIMARY KEY, b numeric(15,2) "
                          "UNIQUE, c numeric(38,10) UNIQUE, d numeric(11,7), n int NOT NULL, UNIQUE (d, n))"),
              std::string(
                  "INSERT INTO decimals_pgn.keyed VALUES "
                  "(-99999999999999999999, 256.00, 1, -0.0000001, 1), "
                  "(-256, -9999999999999.99, -1234567890123456789012345678.0123456789, 255.9999999, 2), "
                  "(-255, 1.28, 0.0000000001, -256, 3), "
                  "(-1, -0.01, 9999999999999999999999999999.9999999999, 0, 4), "
                  "(0, 65536.00, -0.0000000001, 256, 5), "
                  "(1, 9999999999999.99, -9999999999999999999999999999.9999999999, -0.0000001, 6), "
                  "(128, 0.00, 18446744073709551616, 9999.9999999, 7), "
                  "(255, -256.00, -18446744073709551616, -9999.9999999, 8), "
                  "(65536, 255.99, 4294967296.5, 1.28, 9), "
                  "(99999999999999999999, -1.28, -1, 1, 10)")})
            vSQL.push_back(s);
        for (const std::string& s : vSQL) ASSERT_EQ(clSession.stResult(s).sError, "") << s.substr(0, 200);
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult("DROP SCHEMA IF EXISTS decimals_pgn CASCADE");
    }
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclHote = std::make_unique<pgntest::CTestConnection>();
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        // A table a failed check left open.
        if (m_piOpen != nullptr) {
            m_piOpen->bQFerme(&m_clContexte, m_piError);
            m_piOpen->nExternalRelease();
        }
        if (m_pclHote != nullptr) m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        pgntest::CDriverRoadTest::TearDown();
    }

    // The table of the database laid out by the program (an item named in vSizes at that size),
    // opened in the test's context.
    INATable* piOpen(const wchar_t* pszTable, const std::vector<std::pair<std::wstring, int>>& vSizes = {}) {
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
        INATable* piTable = nullptr;
        OpenLaidOut(m_pclHote->piHost(), pszTable, &m_clContexte, &piTable, vSizes);
        m_piOpen = piTable;
        return piTable;
    }
    void Close(INATable* piTable) {
        if (piTable == nullptr) return;
        EXPECT_EQ(piTable->bQFerme(&m_clContexte, m_piError), 1) << sErreur(m_piError);
        piTable->nExternalRelease();
        m_piOpen = nullptr;
    }
    INAItemDescription* piItem(const wchar_t* pszName) {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(pszName);
        // The file's description holds the item for as long as the test uses it.
        if (pi != nullptr) pi->nExternalRelease();
        return pi;
    }

    // One browse step on a key; false past either end.
    bool bStep(INATable* piTable, const wchar_t* pszKey, eNA_PARSEDIRECTION eSens) {
        return bBrowseStep(piTable, &m_clContexte, pszKey, eSens);
    }
    // A seek for a value of a key: whether a record holding it was found.
    bool bSeek(INATable* piTable, const wchar_t* pszKey, const CAny& clValeur) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        EXPECT_EQ(piTable->bQRecherche(&m_clContexte, pszKey, &clValeur, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                       m_piError),
                  1)
            << sErreur(m_piError);
        int bTrouve = 0;
        int bDedans = 0;
        EXPECT_EQ(piTable->bEvalQTrouve(&m_clContexte, pszKey, &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        return bTrouve != 0;
    }
    // The current record's values in item order, "NULL" for none.
    std::vector<std::wstring> vCurrent(INATable* piTable) {
        return pgntest::vRecord(piTable, &m_clContexte, m_pclFichier, m_piError);
    }
    // The current record's values as the program holds them, a NULL as a NULL value.
    std::vector<CAny> vValues(INATable* piTable) {
        std::vector<CAny> v;
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return v;
        }
        for (int i = 0; i < m_pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* pi = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            CAny& cl = v.emplace_back();
            if (pclRecord->vbItemValueDefined(pi, 0))
                pclRecord->vGetItemValue(&cl, pi, 0);
            else
                cl.SetNull();
            pi->nExternalRelease();
        }
        piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return v;
    }
    // Values given to items of the program's record: nullopt leaves an item as it is, a NULL value
    // makes it NULL.
    bool bSetItems(INATable* piTable, const std::vector<std::optional<CAny>>& vItems) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return false;
        for (size_t i = 0; i < vItems.size(); ++i) {
            if (!vItems[i]) continue;
            INAItemDescription* pi = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            if (vItems[i]->bEstNull())
                pclRecord->vSetItemValueDefined(pi, 0, 0);
            else
                pclRecord->vSetItemValue(pi, &*vItems[i], 0);
            pi->nExternalRelease();
        }
        return piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piOpen = nullptr;
};

// The rows of a table of the sweep a query answers, every value as the client library reads it.
std::vector<std::vector<std::wstring>> vServerRows(pgntest::CWitnessSession& clTemoin,
                                                   const STSweepTable& stTable, const std::string& sWhere) {
    const pgntest::STWitnessResult st =
        clTemoin.stResult("SELECT * FROM " + stTable.sName + " WHERE " + sWhere);
    EXPECT_EQ(st.sError, "");
    return pgntest::vWitnessRows(st);
}

// The description of every numeric column that maps to a decimal item: its type, the bytes of its
// precision, its digits.
TEST_F(DecimalItems, TheDescriptionGivesEachPrecisionItsOwnBytes) {
    size_t nColumns = 0;
    for (const STSweepTable& stTable : vSweepTables()) {
        INADataSourceDescription* piDriver =
            m_piDriver->piGetTableDesc(sWide(stTable.sName).c_str(), m_pclHote->piHost(), m_piError);
        ASSERT_NE(piDriver, nullptr) << sErreur(m_piError);
        ASSERT_EQ(piDriver->nGetNumItems(), static_cast<int>(stTable.vColumns.size()) + 2);
        for (size_t n = 0; n < stTable.vColumns.size(); ++n) {
            const STColumn& c = stTable.vColumns[n];
            INAItemDescription* pi = piDriver->piNAGetItem(static_cast<unsigned>(n + 2));
            EXPECT_EQ(pi->pszGetName(), sWide(c.sName));
            EXPECT_EQ(pi->eNAGetItemType(), NA_IT_DECIMAL) << c.sName;
            EXPECT_EQ(pi->nGetItemSize(), CNAItemDescription::s_nGetBytesForPrecision(c.p)) << c.sName;
            EXPECT_EQ(pi->nGetIntegerPart(), c.p - c.s) << c.sName;
            EXPECT_EQ(pi->nGetDecimalPart(), c.s) << c.sName;
            pi->nExternalRelease();
        }
        piDriver->nExternalRelease();
        nColumns += stTable.vColumns.size();
    }
    // Of the 779 precisions and scales up to 38 digits, 19 are integers and 66 currencies.
    EXPECT_EQ(nColumns, 779u - 19u - 66u);
    // The widths at both ends of the table of sizes.
    EXPECT_EQ(CNAItemDescription::s_nGetBytesForPrecision(11), 5);
    EXPECT_EQ(CNAItemDescription::s_nGetBytesForPrecision(38), 16);
}

// Every value of every precision and scale read through the table verbs as the client library reads
// it; each record read added back under another key, then modified in another column only, then
// modified in its decimals to the values of the next record: the server holds each time exactly the
// rows read. Once at the sizes the description gives, once with every decimal item given 18 bytes
// by the program.
TEST_F(DecimalItems, EveryPrecisionAndScaleReadsAndWritesBackExactly) {
    pgntest::CWitnessSession clTemoin;
    // Without their key and note.
    const auto Decimals = [](std::vector<std::vector<std::wstring>> v) {
        for (auto& vRow : v) vRow.erase(vRow.begin(), vRow.begin() + 2);
        return v;
    };
    for (const STSweepTable& stTable : vSweepTables()) {
        const auto vAttendu = vServerRows(clTemoin, stTable, "k < 100 ORDER BY k");
        ASSERT_EQ(vAttendu.size(), static_cast<size_t>(knSweepRows));
        std::vector<std::pair<std::wstring, int>> vLarger;
        for (const STColumn& c : stTable.vColumns) vLarger.emplace_back(sWide(c.sName), 18);
        for (const bool bLarger : {false, true}) {
            SCOPED_TRACE(stTable.sName +
                         (bLarger ? ", items of 18 bytes" : ", items of the description's sizes"));
            ASSERT_EQ(clTemoin.stResult("DELETE FROM " + stTable.sName + " WHERE k > 100").sError, "");
            INATable* piTable = nullptr;
            ASSERT_NO_FATAL_FAILURE(
                piTable = piOpen(sWide(stTable.sName).c_str(), bLarger ? vLarger : decltype(vLarger){}));
            const STColumn& cFirst = stTable.vColumns.front();
            EXPECT_EQ(piItem(sWide(cFirst.sName).c_str())->nGetItemSize(),
                      bLarger ? 18 : CNAItemDescription::s_nGetBytesForPrecision(cFirst.p));

            // Read: every record, every value.
            std::vector<std::vector<std::wstring>> vLus;
            std::vector<std::vector<CAny>> vValeurs;
            for (eNA_PARSEDIRECTION e = PREMIER; vLus.size() <= knSweepRows && bStep(piTable, L"k", e);
                 e = SUIVANT) {
                vLus.push_back(vCurrent(piTable));
                vValeurs.push_back(vValues(piTable));
            }
            ASSERT_EQ(vLus.size(), vAttendu.size());
            for (size_t nRow = 0; nRow < vLus.size(); ++nRow) {
                ASSERT_EQ(vLus[nRow].size(), vAttendu[nRow].size());
                for (size_t n = 0; n < vLus[nRow].size(); ++n)
                    EXPECT_EQ(vLus[nRow][n], vAttendu[nRow][n])
                        << "row " << nRow + 1 << ", "
                        << (n >= 2 ? stTable.vColumns[n - 2].sName : "k or note");
            }

            // Each record as read, added under the key 100 + k.
            for (int k = 1; k <= knSweepRows; ++k) {
                SCOPED_TRACE(testing::Message() << "record " << k);
                ASSERT_TRUE(bSeek(piTable, L"k", pgntest::clInt(k)));
                ASSERT_TRUE(bSetItems(piTable, {pgntest::clInt(100 + k)})) << sErreur(m_piError);
                ASSERT_EQ(piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1)
                    << sErreur(m_piError);
            }
            EXPECT_EQ(Decimals(vServerRows(clTemoin, stTable, "k > 100 ORDER BY k")), Decimals(vAttendu));

            // A modify of another item leaves every decimal as it was.
            for (int k = 1; k <= knSweepRows; ++k) {
                SCOPED_TRACE(testing::Message() << "record " << 100 + k);
                ASSERT_TRUE(bSeek(piTable, L"k", pgntest::clInt(100 + k)));
                ASSERT_TRUE(bSetItems(piTable, {std::nullopt, pgntest::clInt(k)})) << sErreur(m_piError);
                ASSERT_EQ(piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1)
                    << sErreur(m_piError);
            }
            EXPECT_EQ(Decimals(vServerRows(clTemoin, stTable, "k > 100 ORDER BY k")), Decimals(vAttendu));
            EXPECT_EQ(
                clTemoin.sRows("SELECT count(*) FROM " + stTable.sName + " WHERE k > 100 AND note = k - 100"),
                std::to_string(knSweepRows) + ";");

            // A modify of the decimals themselves, each record taking the values of the next one.
            for (int k = 1; k <= knSweepRows; ++k) {
                SCOPED_TRACE(testing::Message() << "record " << 100 + k);
                ASSERT_TRUE(bSeek(piTable, L"k", pgntest::clInt(100 + k)));
                const std::vector<CAny>& vSuivant = vValeurs[static_cast<size_t>(k % knSweepRows)];
                std::vector<std::optional<CAny>> vItems(vSuivant.begin(), vSuivant.end());
                vItems[0] = std::nullopt;
                vItems[1] = std::nullopt;
                ASSERT_TRUE(bSetItems(piTable, vItems)) << sErreur(m_piError);
                ASSERT_EQ(piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1)
                    << sErreur(m_piError);
            }
            auto vSuivants = Decimals(vAttendu);
            std::rotate(vSuivants.begin(), vSuivants.begin() + 1, vSuivants.end());
            EXPECT_EQ(Decimals(vServerRows(clTemoin, stTable, "k > 100 ORDER BY k")), vSuivants);
            Close(piTable);
        }
    }
}

// Keys on decimal columns of 20, 15, 38 and 11 digits (one a part of a composite key), at the sizes
// the description gives and at 18 bytes: a browse meets the values in the column's order both ways,
// and a seek finds each value and steps on in that order, and finds nothing for a value no row holds.
TEST_F(DecimalItems, KeysOnDecimalsBrowseAndSeekInTheColumnsOrder) {
    pgntest::CWitnessSession clTemoin;
    for (const bool bLarger : {false, true}) {
        SCOPED_TRACE(bLarger ? "items of 18 bytes" : "items of the description's sizes");
        INATable* piTable = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            piTable =
                piOpen(L"decimals_pgn.keyed", bLarger ? std::vector<std::pair<std::wstring, int>>{{L"a", 18},
                                                                                                  {L"b", 18},
                                                                                                  {L"c", 18},
                                                                                                  {L"d", 18}}
                                                      : std::vector<std::pair<std::wstring, int>>{}));
        const auto sRecord = [&] {
            std::wstring s;
            for (const std::wstring& sValeur : vCurrent(piTable)) s += sValeur + L"|";
            return s;
        };
        for (const auto& [sKey, sOrder] : {std::pair<std::wstring, std::string>{L"a", "a"},
                                           {L"b", "b"},
                                           {L"c", "c"},
                                           {L"keyed_d_n_key", "d, n"}}) {
            SCOPED_TRACE(std::string(sKey.begin(), sKey.end()));
            const pgntest::STWitnessResult st =
                clTemoin.stResult("SELECT a, b, c, d, n FROM decimals_pgn.keyed ORDER BY " + sOrder);
            ASSERT_EQ(st.sError, "");
            std::vector<std::wstring> vAttendu;
            for (const auto& vRow : pgntest::vWitnessRows(st)) {
                std::wstring s;
                for (const std::wstring& sValeur : vRow) s += sValeur + L"|";
                vAttendu.push_back(s);
            }
            std::vector<std::wstring> vPremier, vDernier;
            for (eNA_PARSEDIRECTION e = PREMIER; vPremier.size() <= 10 && bStep(piTable, sKey.c_str(), e);
                 e = SUIVANT)
                vPremier.push_back(sRecord());
            for (eNA_PARSEDIRECTION e = DERNIER; vDernier.size() <= 10 && bStep(piTable, sKey.c_str(), e);
                 e = PRECEDENT)
                vDernier.push_back(sRecord());
            EXPECT_EQ(vPremier, vAttendu);
            std::reverse(vDernier.begin(), vDernier.end());
            EXPECT_EQ(vDernier, vAttendu);
        }

        // Each value of each single key sought as the program gives it (a decimal), found, and the
        // next record in the key's order after it.
        for (const wchar_t* pszKey : {L"a", L"b", L"c"}) {
            const std::string sColumn(pszKey, pszKey + wcslen(pszKey));
            SCOPED_TRACE(sColumn);
            const pgntest::STWitnessResult st =
                clTemoin.stResult("SELECT " + sColumn + ", n FROM decimals_pgn.keyed ORDER BY " + sColumn);
            ASSERT_EQ(st.sError, "");
            for (size_t nRow = 0; nRow < st.vRows.size(); ++nRow) {
                const std::string& sValeur = *st.vRows[nRow][0];
                SCOPED_TRACE(sValeur);
                CAny clValeur = pgntest::clTextA(sValeur.c_str());
                ASSERT_TRUE(VG_bSucces(clValeur.__nCastTo(VG_DECIMAL, nullptr, 1)));
                ASSERT_TRUE(bSeek(piTable, pszKey, clValeur));
                EXPECT_EQ(sItem(piTable, &m_clContexte, piItem(pszKey)), sWide(sValeur));
                EXPECT_EQ(sItem(piTable, &m_clContexte, piItem(L"n")), sWide(*st.vRows[nRow][1]));
                const bool bNext = bStep(piTable, pszKey, SUIVANT);
                EXPECT_EQ(bNext, nRow + 1 < st.vRows.size());
                if (bNext && nRow + 1 < st.vRows.size()) {
                    EXPECT_EQ(sItem(piTable, &m_clContexte, piItem(pszKey)), sWide(*st.vRows[nRow + 1][0]));
                }
            }
        }
        // The composite key sought by its parts packed as the program's record holds them: the
        // decimal's slot (the 5 bytes of 11 digits, widened with the sign over a larger slot), then the
        // integer's 4 bytes.
        const pgntest::STWitnessResult stParts =
            clTemoin.stResult("SELECT d, n FROM decimals_pgn.keyed ORDER BY d, n");
        ASSERT_EQ(stParts.sError, "");
        const size_t nSlot = static_cast<size_t>(piItem(L"d")->nGetItemSize());
        ASSERT_EQ(nSlot, bLarger ? 18u : 5u);
        for (const auto& vRow : stParts.vRows) {
            SCOPED_TRACE(*vRow[0] + ", " + *vRow[1]);
            CAny clD = pgntest::clTextA(vRow[0]->c_str());
            ASSERT_TRUE(VG_bSucces(clD.__nCastTo(VG_DECIMAL, nullptr, 1)));
            unsigned char abyForm[32] = {};
            ASSERT_EQ(any_data::piGetDecimal(clD)->nVersOctets(abyForm, 11, 7), VG_OK);
            std::vector<unsigned char> vPacked(nSlot + 4, (abyForm[4] & 0x80) != 0 ? 0xFF : 0x00);
            memcpy(vPacked.data(), abyForm, 5);
            const int32_t n = std::stoi(*vRow[1]);
            memcpy(vPacked.data() + nSlot, &n, sizeof n);
            CAny clPacked;
            clPacked.SetType(VG_BIN);
            clPacked->SetValue(vPacked.data(), vPacked.size());
            ASSERT_TRUE(bSeek(piTable, L"keyed_d_n_key", clPacked));
            EXPECT_EQ(sItem(piTable, &m_clContexte, piItem(L"d")), sWide(*vRow[0]));
            EXPECT_EQ(sItem(piTable, &m_clContexte, piItem(L"n")), sWide(*vRow[1]));
        }

        // Values no row holds, next to the ones held.
        for (const auto& [pszKey, pszValeur] : {std::pair{L"a", "-257"},
                                                {L"a", "2"},
                                                {L"b", "-0.02"},
                                                {L"b", "256.01"},
                                                {L"c", "-1.0000000001"},
                                                {L"c", "0.0000000002"}}) {
            SCOPED_TRACE(pszValeur);
            CAny clValeur = pgntest::clTextA(pszValeur);
            ASSERT_TRUE(VG_bSucces(clValeur.__nCastTo(VG_DECIMAL, nullptr, 1)));
            EXPECT_FALSE(bSeek(piTable, pszKey, clValeur));
        }
        Close(piTable);
    }
}

}  // namespace
