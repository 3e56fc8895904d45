// Databases made in encodings other than UTF-8, read and written through the table verbs as a program
// meets them: every character a row holds reads as that character, a seek by the value read finds its
// row, and a value added or modified reaches the server as the same bytes a second session reads.
// A database whose encoding the runtime's code page cannot be converted to is spoken in UTF-8, and its
// texts are then Unicode items; one in the code page itself, or one without encoding, keeps 8-bit
// items, whose high bytes go back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "statement/item_type.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;

// A text as the server holds it (hexadecimal bytes in the database's encoding) and as the program
// reads it.
struct STText {
    const char* pszHex;
    const wchar_t* pszRead;
};

struct STEncoding {
    const char* pszEncoding;
    const char* pszDataBase;
    bool bUnicode;              // whether the driver's description gives Unicode text items
    std::vector<STText> vRows;  // the values of c for k = 1, 2...
    STText stGiven;             // what the program writes into the first record
};

const std::vector<STEncoding>& vEncodings() {
    static const std::vector<STEncoding> s_v = {
        // The runtime's code page 1252 has no conversion to or from these: the session speaks UTF-8.
        {"EUC_JP",
         "pgn_enc_euc_jp",
         true,
         {{"c6fccbdcb8ec", L"\u65e5\u672c\u8a9e"}, {"8eb18eb28eb3", L"\uff71\uff72\uff73"}},
         {"b4c1bbfaa4aba4ca", L"\u6f22\u5b57\u304b\u306a"}},
        // Characters LATIN1 holds that code page 1252 lacks (its C1 controls), next to ones both hold.
        {"LATIN1",
         "pgn_enc_latin1",
         true,
         {{"80e99f", L"\u0080\u00e9\u009f"}, {"64e96ae0", L"d\u00e9j\u00e0"}},
         {"85e974e9", L"\u0085\u00e9t\u00e9"}},
        // The code page itself, and a database that takes any byte: 8-bit items.
        {"WIN1252",
         "pgn_enc_win1252",
         false,
         {{"80e9", L"\u20ac\u00e9"}, {"64e96ae0", L"d\u00e9j\u00e0"}},
         {"80e0", L"\u20ac\u00e0"}},
        {"SQL_ASCII",
         "pgn_enc_sql_ascii",
         false,
         {{"e980", L"\u00e9\u20ac"}, {"64e96ae0", L"d\u00e9j\u00e0"}},
         {"e080", L"\u00e0\u20ac"}},
    };
    return s_v;
}

class DatabaseEncodings : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clServeur;
        for (const STEncoding& st : vEncodings()) {
            const std::string sBase = st.pszDataBase;
            ASSERT_EQ(clServeur.stResult("DROP DATABASE IF EXISTS " + sBase + " WITH (FORCE)").sError, "");
            ASSERT_EQ(clServeur
                          .stResult("CREATE DATABASE " + sBase + " TEMPLATE template0 ENCODING '" +
                                    st.pszEncoding + "' LC_COLLATE 'C' LC_CTYPE 'C'")
                          .sError,
                      "");
            pgntest::CWitnessSession clBase({{"dbname", sBase}});
            ASSERT_EQ(clBase.sError(), "");
            // c is a key with duplicates, for the seeks; k the unique one.
            std::string sInsert = "INSERT INTO t VALUES ";
            for (size_t n = 0; n < st.vRows.size(); ++n)
                sInsert += (n > 0 ? ", (" : "(") + std::to_string(n + 1) + ", convert_from(decode('" +
                           st.vRows[n].pszHex + "', 'hex'), '" + st.pszEncoding + "'))";
            for (const std::string& s : {std::string("CREATE TABLE t (k int PRIMARY KEY, c varchar(10))"),
                                         std::string("CREATE INDEX t_c ON t (c)"), sInsert})
                ASSERT_EQ(clBase.stResult(s).sError, "") << s;
        }
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clServeur;
        for (const STEncoding& st : vEncodings())
            clServeur.stResult(std::string("DROP DATABASE IF EXISTS ") + st.pszDataBase + " WITH (FORCE)");
    }
    void TearDown() override {
        if (m_piTable != nullptr) CloseTable(m_pclHote->piHost(), m_piTable, &m_clContexte);
        pgntest::CDriverRoadTest::TearDown();
    }

    // The table of the database, as the driver describes it and the program lays it out, opened on a
    // connection to that database. Call through ASSERT_NO_FATAL_FAILURE.
    void Open(const STEncoding& st) {
        const std::string sBase = st.pszDataBase;
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
        m_pclHote = std::make_unique<pgntest::CTestConnection>(L"Initial Catalog=" +
                                                               std::wstring(sBase.begin(), sBase.end()));
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), L"t", &m_clContexte, &m_piTable));
    }
    INAItemDescription* piItem(const wchar_t* pszName) {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(pszName);
        // The file's description holds the item for as long as the test uses it.
        if (pi != nullptr) pi->nExternalRelease();
        return pi;
    }
    // The current record's k and c, "k|c".
    std::wstring sCurrent() {
        const std::vector<std::wstring> v =
            pgntest::vRecord(m_piTable, &m_clContexte, m_pclFichier, m_piError);
        return v.size() == 2 ? v[0] + L"|" + v[1] : L"(no record)";
    }
    // Values given to the items of the current record.
    bool bSet(const std::vector<std::pair<const wchar_t*, CAny>>& vItems) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        for (const auto& [pszItem, clValue] : vItems) pclRecord->vSetItemValue(piItem(pszItem), &clValue, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    eNA_LOCKTYPE m_eObtenu = SANS_BLOCAGE;
};

TEST_F(DatabaseEncodings, EveryCharacterReadsSeeksAndWritesBackAsTheServerHoldsIt) {
    for (const STEncoding& st : vEncodings()) {
        SCOPED_TRACE(st.pszEncoding);
        ASSERT_NO_FATAL_FAILURE(Open(st));
        pgntest::CWitnessSession clTemoin({{"dbname", std::string(st.pszDataBase)}});
        const auto sHeld = [&](const std::string& sWhere) {
            return clTemoin.sRows("SELECT k, encode(textsend(c), 'hex') FROM t WHERE " + sWhere +
                                  " ORDER BY k");
        };

        EXPECT_EQ(bIsTextUnicode(piItem(L"c")->eNAGetItemType()) != 0, st.bUnicode)
            << piItem(L"c")->eNAGetItemType();

        // Each row read as the program's characters, and found again by a seek on the value read.
        std::vector<std::wstring> vLus;
        for (eNA_PARSEDIRECTION e = PREMIER; vLus.size() <= st.vRows.size(); e = SUIVANT) {
            ASSERT_EQ(m_piTable->bQLitxxx(&m_clContexte, L"k", e, 1, SANS_BLOCAGE, &m_eObtenu, 0, m_piError),
                      1)
                << sErreur(m_piError);
            int bDehors = 1;
            ASSERT_EQ(m_piTable->bQEnDehors(&m_clContexte, L"k", &bDehors, m_piError), 1);
            if (bDehors) break;
            vLus.push_back(sCurrent());
        }
        ASSERT_EQ(vLus.size(), st.vRows.size());
        for (size_t n = 0; n < st.vRows.size(); ++n) {
            const std::wstring sAttendu = std::to_wstring(n + 1) + L"|" + st.vRows[n].pszRead;
            EXPECT_EQ(vLus[n], sAttendu);
            const CAny clValeur = pgntest::clTextW(st.vRows[n].pszRead);
            ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"c", &clValeur, 0, 1, SANS_BLOCAGE, &m_eObtenu,
                                             1, 0, m_piError),
                      1)
                << sErreur(m_piError);
            int bTrouve = 0;
            int bDedans = 0;
            ASSERT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, L"c", &bTrouve, &bDedans, m_piError), 1);
            EXPECT_TRUE(bTrouve) << n + 1;
            EXPECT_EQ(sCurrent(), sAttendu);
        }

        // Each record read, added under the key 100 + k: the server holds the bytes it held.
        for (size_t n = 0; n < st.vRows.size(); ++n) {
            const int k = static_cast<int>(n) + 1;
            const CAny clK = pgntest::clInt(k);
            ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"k", &clK, 0, 1, SANS_BLOCAGE, &m_eObtenu, 1, 0,
                                             m_piError),
                      1)
                << sErreur(m_piError);
            ASSERT_TRUE(bSet({{L"k", pgntest::clInt(100 + k)}})) << sErreur(m_piError);
            EXPECT_EQ(m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1)
                << sErreur(m_piError);
            EXPECT_EQ(sHeld("k = " + std::to_string(100 + k)),
                      std::to_string(100 + k) + "|" + st.vRows[n].pszHex + ";");
        }

        // The program's own characters written into the first record: that row alone changes.
        const CAny clUn = pgntest::clInt(1);
        ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"k", &clUn, 0, 1, SANS_BLOCAGE, &m_eObtenu, 1, 0,
                                         m_piError),
                  1)
            << sErreur(m_piError);
        ASSERT_TRUE(bSet({{L"c", pgntest::clTextW(st.stGiven.pszRead)}})) << sErreur(m_piError);
        EXPECT_EQ(m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1)
            << sErreur(m_piError);
        std::string sAttendu = std::string("1|") + st.stGiven.pszHex + ";";
        for (size_t n = 1; n < st.vRows.size(); ++n)
            sAttendu += std::to_string(n + 1) + "|" + st.vRows[n].pszHex + ";";
        EXPECT_EQ(sHeld("k < 100"), sAttendu);
        EXPECT_EQ(sCurrent(), std::wstring(L"1|") + st.stGiven.pszRead);

        CloseTable(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
    }
}

}  // namespace
