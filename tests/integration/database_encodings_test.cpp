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
#include "host/runtime/locale_service.h"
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

// A database of that encoding made anew, under the C locale that every encoding takes. Call through
// ASSERT_NO_FATAL_FAILURE.
void NewDatabase(pgntest::CWitnessSession& clServeur, const std::string& sBase, const char* pszEncoding) {
    ASSERT_EQ(clServeur.stResult("DROP DATABASE IF EXISTS " + sBase + " WITH (FORCE)").sError, "");
    ASSERT_EQ(clServeur
                  .stResult("CREATE DATABASE " + sBase + " TEMPLATE template0 ENCODING '" + pszEncoding +
                            "' LC_COLLATE 'C' LC_CTYPE 'C'")
                  .sError,
              "");
}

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
            ASSERT_NO_FATAL_FAILURE(NewDatabase(clServeur, sBase, st.pszEncoding));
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

// Characters a database's 8-bit code page lacks, given by the program to a text item or a text memo of
// the driver's description, or to a Unicode item of its own: never written, nor sought, as another
// character ('?', or one that looks like it). The add and the modify answer the conversion error naming
// the item and write nothing; the memo refuses the value at once as well; a seek or a filter on such a
// value answers the conversion error, as for a number its item cannot hold, and finds nothing. The
// characters the code page holds are written as the server holds them.
struct STCodePage {
    const char* pszEncoding;
    const char* pszDataBase;
    int nCharset;                       // the runtime's, which the connection speaks
    int nCodePage;                      // its code page
    const wchar_t* pszHeld;             // characters the code page holds...
    const char* pszHeldHex;             // ...as the server holds them
    std::vector<std::wstring> vLacked;  // texts with a character the code page lacks
};

const std::vector<STCodePage>& vCodePages() {
    // Characters no form of which the code pages have (the forms a code page chooses itself for a
    // character, as Windows' best fit, are its own).
    static const std::vector<STCodePage> s_v = {
        {"WIN1252",
         "pgn_lacks_win1252",
         0,
         1252,
         L"\u20ac\u00e0",
         "80e0",
         {L"\u65e5", L"x\U0001F600", L"\u3042\u3044z"}},
        {"SQL_ASCII", "pgn_lacks_sql_ascii", 0, 1252, L"\u20ac\u00e0", "80e0", {L"\u65e5", L"a\u3042"}},
        // Another code page of the runtime, whose own characters are held.
        {"WIN1250", "pgn_lacks_win1250", 238, 1250, L"\u0151\u20ac", "f580", {L"\u65e5", L"\u3042b"}},
    };
    return s_v;
}

class CodePageLacks : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clServeur;
        for (const STCodePage& st : vCodePages()) {
            const std::string sBase = st.pszDataBase;
            ASSERT_NO_FATAL_FAILURE(NewDatabase(clServeur, sBase, st.pszEncoding));
            pgntest::CWitnessSession clBase({{"dbname", sBase}});
            ASSERT_EQ(clBase.sError(), "");
            // A row holds the question mark, which no character given may be taken for.
            for (const char* psz :
                 {"CREATE TABLE u (k int PRIMARY KEY, c varchar(10), m text)", "CREATE INDEX u_c ON u (c)",
                  "INSERT INTO u VALUES (1, 'a', 'b'), (2, '?', '?')"})
                ASSERT_EQ(clBase.stResult(psz).sError, "") << psz;
        }
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clServeur;
        for (const STCodePage& st : vCodePages())
            clServeur.stResult(std::string("DROP DATABASE IF EXISTS ") + st.pszDataBase + " WITH (FORCE)");
    }
    void TearDown() override {
        if (m_piTable != nullptr) CloseTable(m_pclHote->piHost(), m_piTable, &m_clContexte);
        tavrin::pclGetInfoLocale()->SetCurrent(m_nCharset, m_nCodePage, m_nLCID);
        pgntest::CDriverRoadTest::TearDown();
    }

    // The table u of the database opened in the runtime's code page of the case, as the driver describes
    // it, or (bUnicode) as the program describes it with a Unicode item c. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void Open(const STCodePage& st, bool bUnicode) {
        tavrin::pclGetInfoLocale()->SetCurrent(st.nCharset, st.nCodePage, m_nLCID);
        const std::string sBase = st.pszDataBase;
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
        m_pclHote = std::make_unique<pgntest::CTestConnection>(L"Initial Catalog=" +
                                                               std::wstring(sBase.begin(), sBase.end()));
        if (bUnicode) {
            NewFile(L"u");
            pclAddItem(L"k", NA_IT_I4, 4, {.bKey = true, .bUnique = true});
            pclAddItem(L"c", NA_IT_UNICODE, 22, {.bKey = true, .bDuplicates = true});
            ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
            ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        } else {
            ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
            ASSERT_NO_FATAL_FAILURE(OpenLaidOut(m_pclHote->piHost(), L"u", &m_clContexte, &m_piTable));
        }
        m_pclTemoin = std::make_unique<pgntest::CWitnessSession>(
            std::vector<std::pair<std::string, std::string>>{{"dbname", sBase}});
    }
    void Close() {
        CloseTable(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
    }
    // The rows as the server holds them: k, then the bytes of c and m.
    std::string sRows() {
        return m_pclTemoin->sRows(
            "SELECT k, encode(textsend(c), 'hex'), encode(textsend(m), 'hex') FROM u ORDER BY k");
    }
    INAItemDescription* piItem(const wchar_t* pszName) {
        INAItemDescription* pi = m_pclFichier->piNAGetItem(pszName);
        if (pi != nullptr) pi->nExternalRelease();
        return pi;
    }
    bool bSeek1() {
        const CAny clUn = pgntest::clInt(1);
        return m_piTable->bQRecherche(&m_clContexte, L"k", &clUn, 0, 1, SANS_BLOCAGE, &m_eObtenu, 1, 0,
                                      m_piError) == 1;
    }
    bool bSet(const wchar_t* pszItem, const CAny& clValue) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        pclRecord->vSetItemValue(piItem(pszItem), &clValue, 0);
        return m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
    }
    int bModify() { return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError); }
    int bAdd() { return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError); }
    // A failure whose error names the item and the value.
    void ExpectRefused(int bAnswer, const wchar_t* pszItem, const std::wstring& sValue) {
        EXPECT_EQ(bAnswer, 0);
        ASSERT_NE(m_piError, nullptr);
        const wchar_t* psz = m_piError->pszGetItemName();
        EXPECT_EQ(std::wstring(psz != nullptr ? psz : L"(none)"), pszItem) << sErreur(m_piError);
        EXPECT_NE(sErreur(m_piError).find(sValue), std::wstring::npos) << sErreur(m_piError);
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    std::unique_ptr<pgntest::CWitnessSession> m_pclTemoin;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    eNA_LOCKTYPE m_eObtenu = SANS_BLOCAGE;
    const int m_nCharset = tavrin::pclGetInfoLocale()->nGetCurrentCharset();
    const int m_nCodePage = tavrin::pclGetInfoLocale()->nGetCurrentCodePage();
    const int m_nLCID = tavrin::pclGetInfoLocale()->nGetCurrentLCID();
};

TEST_F(CodePageLacks, AnAddOrAModifyWritesNoCharacterAsAnother) {
    constexpr const char* kpszRows = "1|61|62;2|3f|3f;";
    for (const STCodePage& st : vCodePages()) {
        for (const bool bUnicode : {false, true}) {
            SCOPED_TRACE(testing::Message() << st.pszEncoding << (bUnicode ? ", Unicode item" : ""));
            ASSERT_NO_FATAL_FAILURE(Open(st, bUnicode));
            EXPECT_EQ(bIsTextUnicode(piItem(L"c")->eNAGetItemType()) != 0, bUnicode);
            for (const std::wstring& s : st.vLacked) {
                SCOPED_TRACE(testing::Message() << "c := " << testing::PrintToString(s));
                // The record read, then given the text: neither the modify nor an add under another
                // key writes it, however often asked.
                ASSERT_TRUE(bSeek1()) << sErreur(m_piError);
                ASSERT_TRUE(bSet(L"c", pgntest::clTextW(s))) << sErreur(m_piError);
                ExpectRefused(bModify(), L"c", s);
                ExpectRefused(bModify(), L"c", s);
                ASSERT_TRUE(bSet(L"k", pgntest::clInt(3))) << sErreur(m_piError);
                ExpectRefused(bAdd(), L"c", s);
                EXPECT_EQ(sRows(), kpszRows);

                // A seek, exact and generic, and a filter on the text find nothing, never the row of
                // the question mark.
                const CAny clValue = pgntest::clTextW(s);
                for (const int bGeneric : {0, 1}) {
                    EXPECT_EQ(m_piTable->bQRecherche(&m_clContexte, L"c", &clValue, bGeneric, 1, SANS_BLOCAGE,
                                                     &m_eObtenu, 1, 0, m_piError),
                              0);
                    int bTrouve = 1;
                    int bDedans = 0;
                    EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, L"c", &bTrouve, &bDedans, m_piError), 1);
                    EXPECT_EQ(bTrouve, 0);
                }
                // An 8-bit item takes the filter's value at once; a Unicode one when the filter first reads.
                if (!bUnicode) {
                    EXPECT_EQ(m_piTable->bQFiltre(&m_clContexte, L"c", &clValue, 1, &clValue, 1, nullptr,
                                                  m_piError),
                              0);
                } else {
                    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"c", &clValue, 1, &clValue, 1, nullptr,
                                                  m_piError),
                              1)
                        << sErreur(m_piError);
                    ExpectRefused(m_piTable->bQLitxxx(&m_clContexte, L"c", PREMIER, 1, SANS_BLOCAGE,
                                                      &m_eObtenu, 0, m_piError),
                                  L"c", s);
                    EXPECT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, L"c", 0, m_piError), 1);
                }
            }
            // A text longer than its item is judged by what the item keeps of it; an empty text holds
            // nothing amiss.
            if (!bUnicode) {
                for (const auto& [s, pszHex] :
                     {std::pair<std::wstring, const char*>{L"abcdefghijk\u65e5", "6162636465666768696a"},
                      {L"", ""}}) {
                    ASSERT_TRUE(bSeek1()) << sErreur(m_piError);
                    ASSERT_TRUE(bSet(L"c", pgntest::clTextW(s))) << sErreur(m_piError);
                    EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
                    EXPECT_EQ(sRows(), std::string("1|") + pszHex + "|62;2|3f|3f;");
                }
            }
            // The characters the code page holds are written as the server holds them.
            ASSERT_TRUE(bSeek1()) << sErreur(m_piError);
            ASSERT_TRUE(bSet(L"c", pgntest::clTextW(st.pszHeld))) << sErreur(m_piError);
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            ASSERT_TRUE(bSet(L"k", pgntest::clInt(3))) << sErreur(m_piError);
            EXPECT_EQ(bAdd(), 1) << sErreur(m_piError);
            // The program's own description has no memo: the add writes none.
            EXPECT_EQ(sRows(), std::string("1|") + st.pszHeldHex + "|62;2|3f|3f;3|" + st.pszHeldHex +
                                   (bUnicode ? "|;" : "|62;"));
            ASSERT_EQ(m_pclTemoin->stResult("DELETE FROM u WHERE k = 3").sError, "");
            ASSERT_EQ(m_pclTemoin->stResult("UPDATE u SET c = 'a' WHERE k = 1").sError, "");
            Close();
        }
    }
}

TEST_F(CodePageLacks, AMemoRefusesACharacterItsCodePageLacks) {
    for (const STCodePage& st : vCodePages()) {
        SCOPED_TRACE(st.pszEncoding);
        ASSERT_NO_FATAL_FAILURE(Open(st, false));
        EXPECT_EQ(piItem(L"m")->eNAGetItemType(), NA_IT_MEMOTEXTE);
        for (const std::wstring& s : st.vLacked) {
            SCOPED_TRACE(testing::Message() << "m := " << testing::PrintToString(s));
            // Refused at once, and by the modify and the add that follow, until the memo is given another
            // value or read again.
            ASSERT_TRUE(bSeek1()) << sErreur(m_piError);
            const CAny clValue = pgntest::clTextW(s);
            ExpectRefused(m_piTable->bSetBLOB(&m_clContexte, 0, &clValue, m_piError), L"m", s);
            ExpectRefused(bModify(), L"m", s);
            ASSERT_TRUE(bSet(L"k", pgntest::clInt(3))) << sErreur(m_piError);
            ExpectRefused(bAdd(), L"m", s);
            EXPECT_EQ(sRows(), "1|61|62;2|3f|3f;");
            ASSERT_TRUE(bSeek1()) << sErreur(m_piError);
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            ExpectRefused(m_piTable->bSetBLOB(&m_clContexte, 0, &clValue, m_piError), L"m", s);
            const CAny clHeld = pgntest::clTextW(st.pszHeld);
            ASSERT_EQ(m_piTable->bSetBLOB(&m_clContexte, 0, &clHeld, m_piError), 1) << sErreur(m_piError);
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            EXPECT_EQ(sRows(), std::string("1|61|") + st.pszHeldHex + ";2|3f|3f;");
            ASSERT_EQ(m_pclTemoin->stResult("UPDATE u SET m = 'b' WHERE k = 1").sError, "");
        }
        Close();
    }
}

}  // namespace
