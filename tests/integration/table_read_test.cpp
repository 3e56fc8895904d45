// Record reads as the runtime drives them on the test server: the runtime opens a file through
// INATable in one of its contexts and browses it by its keys, seeks, filters, counts and returns to
// saved positions; every record it reads must arrive in the table's record buffer with the server's
// values. The rows are put on the server with plain SQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "access/data_access.h"
#include "allocation_failure.h"
#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/table.h"
#include "driver_road_fixture.h"
#include "witness_session.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::sErreur;
using pgntest::sTexte;

constexpr auto PRECISION = static_cast<eNA_PRECISION>(0);
// The count the runtime asks for: every record the browse sees.
constexpr unsigned COMPTE = 0x10;

constexpr int NB_CLIENTS = 300;

// The server process of a connection's session.
std::string sSessionPid(tavrin::CConnectionDescription* piHote) {
    return std::to_string(pgntest::nSessionPid(piHote));
}

// The text that session received last, as another session sees it.
std::string sLastText(pgntest::CWitnessSession& clTemoin, const std::string& sPid) {
    return clTemoin.sRows("SELECT query FROM pg_stat_activity WHERE pid = " + sPid);
}

// The file the runtime reads: a primary key, a unique text key whose order runs against the
// primary key's, a text key with duplicates, a real, a date and an integer that is NULL on every
// seventh record. Client i is named "Nom" + (301 - i), lives in "Ville" + i % 10, has a balance of
// i * 1.5, was born i days after 2000-01-01 and has the note i * 10; the balance is NULL when i % 11
// is 2 and the birth date when i % 13 is 4.
class TableRead : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Client", L"read_client");
        m_piId = pclAddItem(L"IDClient", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_piNom = pclAddItem(L"Nom", NA_IT_TEXTE, 31, {.bKey = true, .bUnique = true});
        m_piVille = pclAddItem(L"Ville", NA_IT_TEXTE, 21, {.bKey = true, .bDuplicates = true});
        m_piSolde = pclAddItem(L"Solde", NA_IT_R8, 8);
        m_piNaissance = pclAddItem(L"Naissance", NA_IT_DATE8, 9);
        m_piNote = pclAddItem(L"Note", NA_IT_I4, 4);
        m_pclHote = std::make_unique<pgntest::CTestConnection>(sOptions());
        OpenSQL(m_pclHote->piHost());
        ASSERT_FALSE(HasFatalFailure());
        Run(L"DROP TABLE IF EXISTS read_client");

        ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
        // The file is made by the driver from the description, and filled on the server.
        ASSERT_NO_FATAL_FAILURE(CreateFile(m_piTable));
        Run(L"INSERT INTO read_client (\"IDClient\", \"Nom\", \"Ville\", \"Solde\", \"Naissance\", \"Note\") "
            L"SELECT i, 'Nom' || (301 - i), 'Ville' || (i % 10), CASE WHEN i % 11 = 2 THEN NULL ELSE i * 1.5 "
            L"END, "
            L"CASE WHEN i % 13 = 4 THEN NULL ELSE date '2000-01-01' + i END, "
            L"CASE WHEN i % 7 = 0 THEN NULL ELSE i * 10 END FROM generate_series(1, 300) AS i");
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        if (m_piTable != nullptr) {
            m_piTable->bQFerme(&m_clContexte, m_piError);
            m_piTable->nExternalRelease();
        }
        if (m_piDriver != nullptr && m_piTable != nullptr)
            m_piDriver->bCloseConnection(m_pclHote->piHost(), m_piError);
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS read_client");
        pgntest::CDriverRoadTest::TearDown();
    }

    // One browse step; the answer of the verb.
    int bLit(const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, unsigned nFlags = 0) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, pszItem, eSens, 1, SANS_BLOCAGE, &eObtenu, nFlags,
                                   m_piError);
    }
    int bEnDehors(const wchar_t* pszItem) {
        int b = -1;
        EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, pszItem, &b, m_piError), 1) << sErreur(m_piError);
        return b;
    }
    int bTrouve(const wchar_t* pszItem) {
        int bTrouve = -1;
        int bDedans = -1;
        EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, pszItem, &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        return bTrouve;
    }
    int bCherche(const wchar_t* pszItem, const CAny& clValeur, int bGenerique) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQRecherche(&m_clContexte, pszItem, &clValeur, bGenerique, 1, SANS_BLOCAGE,
                                      &eObtenu, 1, 0, m_piError);
    }
    int64_t nCompte(unsigned nFlags = 0) {
        long n = -1;
        EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &n, COMPTE, nFlags, m_piError), 1) << sErreur(m_piError);
        return n;
    }

    // The value of an item in the table's current record, as the runtime reads it from the record
    // buffer: "NULL" when the item is not defined.
    std::wstring sItem(INAItemDescription* piItem) {
        return pgntest::CDriverRoadTest::sItem(m_piTable, &m_clContexte, piItem);
    }
    int nId() {
        const std::wstring s = sItem(m_piId);
        return s == L"NULL" || s == L"(no record)" ? -1 : std::stoi(s);
    }
    // The whole current record, "id|nom|ville|solde|naissance|note".
    std::wstring sEnregistrement() {
        std::wstring s;
        for (INAItemDescription* pi : {m_piId, m_piNom, m_piVille, m_piSolde, m_piNaissance, m_piNote}) {
            if (!s.empty()) s += L"|";
            s += sItem(pi);
        }
        return s;
    }
    // The identifiers met by moving n times in one direction from the current record; stops at the
    // first step that fails or ends out of range.
    std::vector<int> vParcours(const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) {
            if (!bLit(pszItem, eSens)) {
                ADD_FAILURE() << "step " << i << ": " << sErreur(m_piError);
                break;
            }
            if (bEnDehors(pszItem)) break;
            v.push_back(nId());
        }
        return v;
    }
    static std::vector<int> vSuite(int nDe, int nA) {
        std::vector<int> v;
        for (int i = nDe; nDe <= nA ? i <= nA : i >= nA; i += nDe <= nA ? 1 : -1) v.push_back(i);
        return v;
    }

    // The connection's options; the default windows unless a test asks for others.
    virtual std::wstring sOptions() const { return L""; }

    // The same file opened on a connection of its own: the last text it sends for a seek in a
    // context opened for that seek alone (under the filter on IDClient from *pclMin to *pclMax when
    // they are given), then for a step from the record found when bStep is set.
    class CFreshTable {
    public:
        explicit CFreshTable(TableRead& clTest) : m_clTest(clTest), m_clHote(clTest.sOptions()) {
            clTest.OpenTable(m_clHote.piHost(), &m_piTable);
            m_sPid = sSessionPid(m_clHote.piHost());
        }
        ~CFreshTable() {
            if (m_piTable != nullptr) m_piTable->nExternalRelease();
            m_clTest.m_piDriver->bCloseConnection(m_clHote.piHost(), m_clTest.m_piError);
        }
        CFreshTable(const CFreshTable&) = delete;
        CFreshTable& operator=(const CFreshTable&) = delete;

        std::string sText(pgntest::CWitnessSession& clTemoin, const CAny* pclMin, const CAny* pclMax,
                          const wchar_t* pszItem, const CAny& clValeur, int bGenerique, int bAvant,
                          eNA_PARSEDIRECTION eStep, bool bStep) {
            tavrin::CContext clContexte(m_nContext, m_nContext);
            ++m_nContext;
            INAError*& rpiError = m_clTest.m_piError;
            std::string s;
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            if (m_piTable->bQOuvre(&clContexte, ACCES_LE, L"", rpiError) != 1 ||
                (pclMin != nullptr &&
                 m_piTable->bQFiltre(&clContexte, L"IDClient", pclMin, 1, pclMax, 1, nullptr, rpiError) != 1) ||
                m_piTable->bQRecherche(&clContexte, pszItem, &clValeur, bGenerique, 1, SANS_BLOCAGE, &eObtenu,
                                       bAvant, 0, rpiError) != 1 ||
                (bStep && m_piTable->bQLitxxx(&clContexte, pszItem, eStep, 1, SANS_BLOCAGE, &eObtenu, 0,
                                              rpiError) != 1))
                s = "(failed)";
            else
                s = sLastText(clTemoin, m_sPid);
            m_piTable->bQFerme(&clContexte, rpiError);
            return s;
        }

    private:
        TableRead& m_clTest;
        pgntest::CTestConnection m_clHote;
        INATable* m_piTable = nullptr;
        std::string m_sPid;
        int m_nContext = 10;
    };

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
    INAItemDescription* m_piId = nullptr;
    INAItemDescription* m_piNom = nullptr;
    INAItemDescription* m_piVille = nullptr;
    INAItemDescription* m_piSolde = nullptr;
    INAItemDescription* m_piNaissance = nullptr;
    INAItemDescription* m_piNote = nullptr;
};

// The whole file by its primary key, forward then backward, past the end at both sides: every
// record once, in order, across the driver's result windows.
TEST_F(TableRead, BrowseByPrimaryKeyBothWays) {
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(bEnDehors(L"IDClient"), 0);
    EXPECT_EQ(sEnregistrement(), L"1|Nom300|Ville1|1.5|20000102|10");
    std::vector<int> v{nId()};
    for (int n : vParcours(L"IDClient", SUIVANT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, vSuite(1, NB_CLIENTS));
    EXPECT_EQ(bEnDehors(L"IDClient"), 1);

    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(bEnDehors(L"IDClient"), 0);
    EXPECT_EQ(sEnregistrement(), L"300|Nom1|Ville0|450|20001027|3000");
    v = {nId()};
    for (int n : vParcours(L"IDClient", PRECEDENT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, vSuite(NB_CLIENTS, 1));
    EXPECT_EQ(bEnDehors(L"IDClient"), 1);
}

// Every kind of value arrives in the record buffer, a NULL as an item that is not defined; a
// record read after a NULL one has its value again.
TEST_F(TableRead, ValuesArriveInTheRecordBuffer) {
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"2|Nom299|Ville2|NULL|20000103|20");
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"3|Nom298|Ville3|4.5|20000104|30");
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"4|Nom297|Ville4|6|NULL|40");
    for (int i = 4; i < 6; ++i) ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"6|Nom295|Ville6|9|20000107|60");
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"7|Nom294|Ville7|10.5|20000108|NULL");
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"8|Nom293|Ville8|12|20000109|80");
}

// The second key's order runs against the primary key's; its browse reads every record once in
// both directions.
TEST_F(TableRead, BrowseBySecondKeyBothWays) {
    // Text order: Nom1, Nom10, Nom100, Nom101, ... so the identifiers follow that order.
    std::vector<std::wstring> vNoms;
    for (int i = 1; i <= NB_CLIENTS; ++i) vNoms.push_back(L"Nom" + std::to_wstring(i));
    std::sort(vNoms.begin(), vNoms.end());
    std::vector<int> vAttendu;
    for (const std::wstring& s : vNoms) vAttendu.push_back(301 - std::stoi(s.substr(3)));

    ASSERT_EQ(bLit(L"Nom", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom1");
    std::vector<int> v{nId()};
    for (int n : vParcours(L"Nom", SUIVANT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, vAttendu);
    EXPECT_EQ(bEnDehors(L"Nom"), 1);

    ASSERT_EQ(bLit(L"Nom", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom99");
    v = {nId()};
    for (int n : vParcours(L"Nom", PRECEDENT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, std::vector<int>(vAttendu.rbegin(), vAttendu.rend()));
}

// Each browsed item keeps its own out-of-range state, asked in any order after the browses of
// both, and under its name written in another case; an item that was never browsed has none.
TEST_F(TableRead, EachBrowseAnswersItsOwnOutOfRange) {
    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Nom", PREMIER), 1) << sErreur(m_piError);
    const struct {
        const wchar_t* pszItem;
        int bDehors;
    } tab[] = {{L"Nom", 0}, {L"IDClient", 1}, {L"Nom", 0}, {L"NOM", 0}, {L"idclient", 1}, {L"IDClient", 1}};
    for (const auto& st : tab) EXPECT_EQ(bEnDehors(st.pszItem), st.bDehors) << st.pszItem;
    int b = -1;
    EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, L"Ville", &b, m_piError), 0);
    // The record in hand is still the one the last browse read.
    EXPECT_EQ(sItem(m_piNom), L"Nom1");
    ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(bEnDehors(L"Nom"), 0);
    EXPECT_EQ(sItem(m_piNom), L"Nom10");
    EXPECT_EQ(bEnDehors(L"IDClient"), 1);
}

// A seek on the text key, exact and generic, then the browse goes on from the record found; the
// found and out-of-range states follow.
TEST_F(TableRead, SeekOnTextKeyThenBrowseOn) {
    // Exact: only Nom15 itself (client 286) is found, although Nom150 and later begin with it.
    ASSERT_EQ(bCherche(L"Nom", clTextA("Nom15"), 0), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"Nom"), 1);
    EXPECT_EQ(bEnDehors(L"Nom"), 0);
    EXPECT_EQ(sEnregistrement(), L"286|Nom15|Ville6|429|20001013|2860");

    // Generic: every name that begins with Nom15, in key order: Nom15, Nom150 ... Nom159.
    ASSERT_EQ(bCherche(L"Nom", clTextA("Nom15"), 1), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"Nom"), 1);
    std::vector<std::wstring> vNoms{sItem(m_piNom)};
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
        ASSERT_EQ(bEnDehors(L"Nom"), 0);
        EXPECT_EQ(bTrouve(L"Nom"), 1) << i;
        vNoms.push_back(sItem(m_piNom));
    }
    EXPECT_EQ(vNoms,
              (std::vector<std::wstring>{L"Nom15", L"Nom150", L"Nom151", L"Nom152", L"Nom153", L"Nom154",
                                         L"Nom155", L"Nom156", L"Nom157", L"Nom158", L"Nom159"}));
    // Past the names that begin with Nom15 the browse goes on in key order, no longer found.
    ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(bEnDehors(L"Nom"), 0);
    EXPECT_EQ(sItem(m_piNom), L"Nom16");
    EXPECT_EQ(bTrouve(L"Nom"), 0);
    // Backwards from there the browse finds the range again.
    ASSERT_EQ(bLit(L"Nom", PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom159");

    // Backwards: the last name that begins with the value first.
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    const CAny clDebut = clTextA("Nom15");
    ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"Nom", &clDebut, 1, 1, SANS_BLOCAGE, &eObtenu, 0, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom159");
    EXPECT_EQ(bTrouve(L"Nom"), 1);
    ASSERT_EQ(bLit(L"Nom", PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom158");

    // A value that no name has: not found.
    ASSERT_EQ(bCherche(L"Nom", clTextA("Zorro"), 0), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"Nom"), 0);
    EXPECT_EQ(bEnDehors(L"Nom"), 1);
}

// A seek on the integer key, found and not found; next from the record found follows the key. A
// seek on an item that is no key.
TEST_F(TableRead, SeekOnIntegerKey) {
    ASSERT_EQ(bCherche(L"IDClient", clFixed(VG_I4, int32_t{42}), 0), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"IDClient"), 1);
    EXPECT_EQ(bEnDehors(L"IDClient"), 0);
    EXPECT_EQ(sEnregistrement(), L"42|Nom259|Ville2|63|20000212|NULL");
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 43);
    ASSERT_EQ(bLit(L"IDClient", PRECEDENT), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 41);

    ASSERT_EQ(bCherche(L"IDClient", clFixed(VG_I4, int32_t{1000}), 0), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"IDClient"), 0);
    EXPECT_EQ(bEnDehors(L"IDClient"), 1);

    // An item that is no key of the file is sought by its value all the same.
    ASSERT_EQ(bCherche(L"Solde", clFixed(VG_R8, 9.0), 0), 1) << sErreur(m_piError);
    EXPECT_EQ(bTrouve(L"Solde"), 1);
    EXPECT_EQ(nId(), 6);
}

// A seek on the 32-bit integer key by values at and past the ends of its range, exact and generic.
// The ends themselves are sought as any value (nothing has them); a value the key cannot hold fails
// with the conversion's error, leaving the record where it was and nothing found, where it must not
// become a read of the whole file that reports its first record found.
TEST_F(TableRead, SeekOnIntegerKeyAtAndPastItsRange) {
    const struct {
        CAny clValeur;
        int bGenerique;
        int bAttendu;   // the seek's answer
        int nTrouve;    // the record found, 0 for none
    } aCas[] = {
        {clFixed(VG_I4, INT32_MAX), 0, 1, 0},
        {clFixed(VG_I4, INT32_MIN), 0, 1, 0},
        {clFixed(VG_I8, int64_t{INT32_MAX}), 0, 1, 0},
        {clFixed(VG_I8, int64_t{INT32_MIN}), 0, 1, 0},
        {clFixed(VG_I8, int64_t{42}), 0, 1, 42},
        {clFixed(VG_I8, int64_t{42}), 1, 1, 42},
        {clFixed(VG_I8, int64_t{5000000000}), 0, 0, 0},
        {clFixed(VG_I8, int64_t{5000000000}), 1, 0, 0},
        {clFixed(VG_I8, int64_t{-5000000000}), 0, 0, 0},
        {clFixed(VG_I8, int64_t{INT32_MAX} + 1), 0, 0, 0},
        {clFixed(VG_I8, int64_t{INT32_MIN} - 1), 0, 0, 0},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(testing::Message() << "value " << sTexte(st.clValeur) << (st.bGenerique ? " generic" : ""));
        ASSERT_EQ(bCherche(L"IDClient", clFixed(VG_I4, int32_t{7}), 0), 1) << sErreur(m_piError);
        ASSERT_EQ(nId(), 7);
        EXPECT_EQ(bCherche(L"IDClient", st.clValeur, st.bGenerique), st.bAttendu) << sErreur(m_piError);
        EXPECT_EQ(bTrouve(L"IDClient"), st.nTrouve != 0 ? 1 : 0);
        if (st.nTrouve != 0) {
            EXPECT_EQ(nId(), st.nTrouve);
        }
        if (st.bAttendu == 0) {
            EXPECT_NE(sErreur(m_piError).find(L"Code erreur : 53"), std::wstring::npos) << sErreur(m_piError);
            EXPECT_EQ(nId(), 7);
        }
    }
}

// A filter by range on the key limits the browse and the count; deactivated, the whole file comes
// back; activated again, the range again.
TEST_F(TableRead, FilterByRangeAndCount) {
    EXPECT_EQ(nCompte(), NB_CLIENTS);
    const CAny clMin = clFixed(VG_I4, int32_t{10});
    const CAny clMax = clFixed(VG_I4, int32_t{20});
    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"IDClient", &clMin, 1, &clMax, 1, nullptr, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    std::vector<int> v{nId()};
    for (int n : vParcours(L"IDClient", SUIVANT, 50)) v.push_back(n);
    EXPECT_EQ(v, vSuite(10, 20));
    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 20);
    EXPECT_EQ(nCompte(0x4000), 11);

    ASSERT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, L"IDClient", 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 1);
    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), NB_CLIENTS);
    EXPECT_EQ(nCompte(), NB_CLIENTS);

    ASSERT_EQ(m_piTable->bQActiveFiltre(&m_clContexte, L"IDClient", 0, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 10);

    // A filter with a lower bound only, on another item: it replaces the first one.
    const CAny clDepuis = clTextA("Ville8");
    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"Ville", &clDepuis, 1, nullptr, 0, nullptr, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Ville", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piVille), L"Ville8");
    EXPECT_EQ(nId(), 8);
    ASSERT_EQ(bLit(L"Ville", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 299);
    EXPECT_EQ(nCompte(0x4000), 60);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 1);
}

// A filter changed in the middle of a browse is a new filter: the records read next lie within the
// new bounds, never in the rest of the window the old bounds read.
TEST_F(TableRead, FilterChangedDuringABrowse) {
    const CAny cl10 = clFixed(VG_I4, int32_t{10});
    const CAny cl20 = clFixed(VG_I4, int32_t{20});
    const CAny cl30 = clFixed(VG_I4, int32_t{30});
    const CAny cl40 = clFixed(VG_I4, int32_t{40});
    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"IDClient", &cl10, 1, &cl20, 1, nullptr, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 10);
    EXPECT_EQ(vParcours(L"IDClient", SUIVANT, 1), std::vector<int>{11});

    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"IDClient", &cl30, 1, &cl40, 1, nullptr, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(vParcours(L"IDClient", SUIVANT, 50), vSuite(30, 40));
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 30);
    EXPECT_EQ(nCompte(0x4000), 11);

    // Bounds that differ only by an excluded end are another filter too.
    ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"IDClient", &cl30, 0, &cl40, 0, nullptr, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 31);
    EXPECT_EQ(vParcours(L"IDClient", SUIVANT, 50), vSuite(32, 39));
}

// A filter on one value holds that value's record when both ends are included, and nothing at all
// when either end is left out: no read, no count.
TEST_F(TableRead, FilterOnOneValueWithAnEndLeftOut) {
    const CAny cl5 = clFixed(VG_I4, int32_t{5});
    struct {
        int bInf;
        int bSup;
        std::vector<int> vIds;
    } const aCas[] = {{1, 1, {5}}, {0, 0, {}}, {1, 0, {}}, {0, 1, {}}};
    for (const auto& c : aCas) {
        ASSERT_EQ(
            m_piTable->bQFiltre(&m_clContexte, L"IDClient", &cl5, c.bInf, &cl5, c.bSup, nullptr, m_piError),
            1)
            << sErreur(m_piError);
        ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
        std::vector<int> v;
        if (!bEnDehors(L"IDClient")) v.push_back(nId());
        for (int n : vParcours(L"IDClient", SUIVANT, 5)) v.push_back(n);
        EXPECT_EQ(v, c.vIds) << c.bInf << c.bSup;
        ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
        EXPECT_EQ(bEnDehors(L"IDClient"), c.vIds.empty() ? 1 : 0) << c.bInf << c.bSup;
        EXPECT_EQ(nCompte(0x4000), static_cast<int64_t>(c.vIds.size())) << c.bInf << c.bSup;
    }
}

// Bounds that every value lies within (an included lower bound "" on a text, the smallest or largest
// value of the item's integer type) are a filter like any other: the verb answers 1 and the browse
// and the count see every record, both ways.
TEST_F(TableRead, FilterWhoseBoundsCoverEveryValue) {
    const CAny clVide = clTextA("");
    const CAny clMin = clFixed(VG_I4, int32_t{INT32_MIN});
    const CAny clMax = clFixed(VG_I4, int32_t{INT32_MAX});
    struct {
        const wchar_t* pszItem;
        const CAny* pclInf;
        const CAny* pclSup;
    } const aCas[] = {
        {L"Nom", &clVide, nullptr},     {L"Ville", &clVide, nullptr},  {L"IDClient", &clMin, nullptr},
        {L"IDClient", nullptr, &clMax}, {L"IDClient", &clMin, &clMax},
    };
    for (const auto& c : aCas) {
        SCOPED_TRACE(testing::Message()
                     << c.pszItem << (c.pclInf ? " lower" : "") << (c.pclSup ? " upper" : ""));
        ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, c.pszItem, c.pclInf, 1, c.pclSup, 1, nullptr, m_piError),
                  1)
            << sErreur(m_piError);
        for (const auto& [eDebut, eSuite] : {std::pair{PREMIER, SUIVANT}, std::pair{DERNIER, PRECEDENT}}) {
            ASSERT_EQ(bLit(c.pszItem, eDebut), 1) << sErreur(m_piError);
            std::vector<int> v{nId()};
            for (int n : vParcours(c.pszItem, eSuite, NB_CLIENTS + 5)) v.push_back(n);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(v, vSuite(1, NB_CLIENTS));
        }
        EXPECT_EQ(nCompte(0x4000), NB_CLIENTS);
    }
}

// A saved position brings the browse back to its record, from far away in another window; the
// browse goes on from there.
TEST_F(TableRead, SavedPositionReturnsToItsRecord) {
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    for (int i = 1; i < 50; ++i) ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    ASSERT_EQ(nId(), 50);
    int nPosition = 0;
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"IDClient", &nPosition, 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    for (int i = 0; i < 150; ++i) ASSERT_EQ(bLit(L"IDClient", PRECEDENT), 1) << sErreur(m_piError);
    ASSERT_EQ(nId(), 150);

    wchar_t szItem[256] = {};
    ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_STREQ(szItem, L"IDClient");
    EXPECT_EQ(nId(), 50);
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 51);
    ASSERT_EQ(bLit(L"IDClient", PRECEDENT), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 49);

    // Kept, it can be returned to again; freed, it is gone.
    ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 50);
    EXPECT_EQ(m_piTable->bQLiberePosition(&m_clContexte, nPosition, m_piError), 1);
    EXPECT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 1, 0, m_piError), 0);
    EXPECT_NE(sErreur(m_piError).find(L"Identifiant de position sauvegardée invalide."), std::wstring::npos)
        << sErreur(m_piError);
}

// Position ids follow the process's counter; past the largest the counter starts at 1 again and
// passes over the ids the table still holds. Each id returns to its own record.
TEST_F(TableRead, PositionIdsStartAgainAfterTheLargest) {
    const int32_t nAvant = CNADataAccess::ms_nPositionID;
    std::vector<std::pair<int, int>> vPositions;  // id, record
    const auto Sauve = [&](int nRecord, int32_t nCompteur) {
        if (nCompteur != 0) CNADataAccess::ms_nPositionID = nCompteur;
        ASSERT_EQ(bCherche(L"IDClient", clFixed(VG_I4, int32_t{nRecord}), 1), 1) << sErreur(m_piError);
        int nPosition = 0;
        ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"IDClient", &nPosition, 0, m_piError), 1)
            << sErreur(m_piError);
        vPositions.emplace_back(nPosition, nRecord);
    };
    ASSERT_NO_FATAL_FAILURE(Sauve(10, 1));
    ASSERT_NO_FATAL_FAILURE(Sauve(20, INT32_MAX));
    ASSERT_NO_FATAL_FAILURE(Sauve(30, 0));
    ASSERT_NO_FATAL_FAILURE(Sauve(40, 0));
    CNADataAccess::ms_nPositionID = nAvant;
    EXPECT_EQ(vPositions, (std::vector<std::pair<int, int>>{{1, 10}, {INT32_MAX, 20}, {2, 30}, {3, 40}}));
    for (const auto& [nPosition, nRecord] : vPositions) {
        wchar_t szItem[256] = {};
        ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nPosition, szItem, 0, 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(nId(), nRecord) << nPosition;
    }
}

// A position that its browse cannot file (no memory to grow the browse's table of positions) is
// not filed by the table either: the save answers 0 with its error, no id is used, and the saves
// after it go on as before.
TEST_F(TableRead, PositionTheBrowseCannotFileIsNotFiled) {
    CNADataAccess* pclAccess = static_cast<CNATable*>(m_piTable)->_pclFindDataAccess(&m_clContexte);
    ASSERT_NE(pclAccess, nullptr);
    pclAccess->nRelease();
    const auto nSauve = [&](const wchar_t* pszItem) {
        int nPosition = 0;
        return m_piTable->bQSauvePosition(&m_clContexte, pszItem, &nPosition, 0, m_piError) ? nPosition : 0;
    };
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Nom", PREMIER), 1) << sErreur(m_piError);
    // Eight positions fill the first size of both tables, the browse's and the table's; a ninth on
    // another browse grows the table's, and is freed again.
    for (int i = 0; i < 8; ++i) ASSERT_NE(nSauve(L"IDClient"), 0) << sErreur(m_piError);
    const int nAutre = nSauve(L"Nom");
    ASSERT_NE(nAutre, 0) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQLiberePosition(&m_clContexte, nAutre, m_piError), 1);
    ASSERT_EQ(pclAccess->nGetPositionCount(), 8);

    // The browse's table cannot grow to its second size (53 buckets).
    pgntest::FailNextAllocationOf(53 * sizeof(uint32_t));
    EXPECT_EQ(nSauve(L"IDClient"), 0);
    pgntest::FailNextAllocationOf(0);
    ASSERT_TRUE(pgntest::bAllocationFailed());
    EXPECT_NE(sErreur(m_piError).find(L"Pas assez de mémoire"), std::wstring::npos) << sErreur(m_piError);
    EXPECT_EQ(pclAccess->nGetPositionCount(), 8);

    const int nSuivant = nSauve(L"IDClient");
    EXPECT_EQ(nSuivant, nAutre + 1) << sErreur(m_piError);
    EXPECT_EQ(pclAccess->nGetPositionCount(), 9);
    wchar_t szItem[256] = {};
    ASSERT_EQ(m_piTable->bQRetourPosition(&m_clContexte, nSuivant, szItem, 0, 0, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 1);
}

// Moving by a count of records, the current record read again, and the browse's place as a fraction.
TEST_F(TableRead, SkipRereadAndFractions) {
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    ASSERT_EQ(m_piTable->bSkipRecord(&m_clContexte, L"IDClient", PREMIER, 150, 1, SANS_BLOCAGE, &eObtenu, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 150);
    ASSERT_EQ(m_piTable->bSkipRecord(&m_clContexte, L"IDClient", SUIVANT, 120, 1, SANS_BLOCAGE, &eObtenu, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 270);
    ASSERT_EQ(m_piTable->bSkipRecord(&m_clContexte, L"IDClient", PRECEDENT, 200, 1, SANS_BLOCAGE, &eObtenu, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 70);

    // Record 0 is the current record; any other number is refused.
    ASSERT_EQ(m_piTable->bQLit(&m_clContexte, 0, SANS_BLOCAGE, &eObtenu, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"70|Nom231|Ville0|105|20000311|NULL");
    EXPECT_EQ(m_piTable->bQLit(&m_clContexte, 5, SANS_BLOCAGE, &eObtenu, m_piError), 0);
    EXPECT_NE(sErreur(m_piError).find(L"n'est pas le numéro d'enregistrement courant"), std::wstring::npos)
        << sErreur(m_piError);

    int nPourMille = -1;
    ASSERT_EQ(m_piTable->bQPositionCourante(&m_clContexte, L"IDClient", &nPourMille, PRECISION, 0, m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nPourMille, 234);  // record 70 of 300
    // Fractions at both ends and in the middle, read back.
    struct STCas {
        unsigned nPourMille;
        int nId;
        int nRelu;
    };
    for (const STCas& st :
         {STCas{500, 150, 500}, STCas{0, 1, 4}, STCas{1000, 300, 1000}, STCas{333, 99, 330}}) {
        ASSERT_EQ(m_piTable->bQPositionne(&m_clContexte, L"IDClient", st.nPourMille, PRECISION, 0, m_piError),
                  1)
            << sErreur(m_piError);
        EXPECT_EQ(nId(), st.nId) << st.nPourMille;
        ASSERT_EQ(
            m_piTable->bQPositionCourante(&m_clContexte, L"IDClient", &nPourMille, PRECISION, 0, m_piError),
            1)
            << sErreur(m_piError);
        EXPECT_EQ(nPourMille, st.nRelu) << st.nPourMille;
    }

    // A skip past the end leaves the browse out of range.
    ASSERT_EQ(m_piTable->bSkipRecord(&m_clContexte, L"IDClient", PREMIER, 1000, 1, SANS_BLOCAGE, &eObtenu, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(bEnDehors(L"IDClient"), 1);
}

// Windows of 25 rows: browses in both directions, turning round in the middle of a window and
// at the edge of one, see every record once and in order.
class TableReadSmallWindows : public TableRead {
protected:
    std::wstring sOptions() const override { return L"ZT Cache Size=25;"; }
};

TEST_F(TableReadSmallWindows, BrowsesCrossWindowsBothWays) {
    for (const wchar_t* pszCle : {L"IDClient", L"Nom"}) {
        SCOPED_TRACE(testing::Message() << pszCle);
        ASSERT_EQ(bLit(pszCle, PREMIER), 1) << sErreur(m_piError);
        std::vector<int> vAvant{nId()};
        for (int n : vParcours(pszCle, SUIVANT, NB_CLIENTS + 5)) vAvant.push_back(n);
        ASSERT_EQ(vAvant.size(), size_t{NB_CLIENTS});

        ASSERT_EQ(bLit(pszCle, DERNIER), 1) << sErreur(m_piError);
        std::vector<int> vArriere{nId()};
        for (int n : vParcours(pszCle, PRECEDENT, NB_CLIENTS + 5)) vArriere.push_back(n);
        EXPECT_EQ(vArriere, std::vector<int>(vAvant.rbegin(), vAvant.rend()));

        // Forward 60 (into the third window), back 40 (into the first), forward again past 100.
        ASSERT_EQ(bLit(pszCle, PREMIER), 1) << sErreur(m_piError);
        std::vector<int> v = vParcours(pszCle, SUIVANT, 60);
        EXPECT_EQ(v.back(), vAvant[60]);
        v = vParcours(pszCle, PRECEDENT, 40);
        EXPECT_EQ(v.back(), vAvant[20]);
        v = vParcours(pszCle, SUIVANT, 100);
        EXPECT_EQ(v, std::vector<int>(vAvant.begin() + 21, vAvant.begin() + 121));
        // The same from the end.
        ASSERT_EQ(bLit(pszCle, DERNIER), 1) << sErreur(m_piError);
        v = vParcours(pszCle, PRECEDENT, 60);
        EXPECT_EQ(v.back(), vAvant[NB_CLIENTS - 61]);
        v = vParcours(pszCle, SUIVANT, 40);
        EXPECT_EQ(v.back(), vAvant[NB_CLIENTS - 21]);
    }
}

// A browse whose table goes away on the server reads on from the window in hand; the step that
// needs the next window fails with the server's error, and once the table is back a browse starts
// afresh, both ways.
TEST_F(TableReadSmallWindows, AStepFailingAfterManyHandsOutItsErrorAndABrowseStartsAgain) {
    const struct {
        eNA_PARSEDIRECTION eDebut;
        eNA_PARSEDIRECTION eSens;
        int nPremier;
        int nPas;
    } aCas[] = {{PREMIER, SUIVANT, 1, 1}, {DERNIER, PRECEDENT, NB_CLIENTS, -1}};
    for (const auto& st : aCas) {
        SCOPED_TRACE(testing::Message() << "from " << st.nPremier);
        ASSERT_EQ(bLit(L"IDClient", st.eDebut), 1) << sErreur(m_piError);
        ASSERT_EQ(nId(), st.nPremier);
        // Into the second window.
        std::vector<int> v = vParcours(L"IDClient", st.eSens, 30);
        ASSERT_EQ(v.size(), 30u);
        EXPECT_EQ(v.back(), st.nPremier + 30 * st.nPas);

        Run(L"ALTER TABLE read_client RENAME TO read_client_away");
        int nAttendu = v.back();
        int nLus = 0;
        int bLu = 1;
        while (nLus < 60 && (bLu = bLit(L"IDClient", st.eSens)) == 1) {
            ASSERT_EQ(bEnDehors(L"IDClient"), 0) << nLus;
            nAttendu += st.nPas;
            ASSERT_EQ(nId(), nAttendu) << nLus;
            ++nLus;
        }
        EXPECT_EQ(bLu, 0) << "no step failed";
        EXPECT_LT(nLus, 25) << "the steps went past the window in hand";
        EXPECT_NE(sErreur(m_piError).find(L"read_client"), std::wstring::npos) << sErreur(m_piError);

        Run(L"ALTER TABLE read_client_away RENAME TO read_client");
        ASSERT_EQ(bLit(L"IDClient", st.eDebut), 1) << sErreur(m_piError);
        EXPECT_EQ(nId(), st.nPremier);
        v = vParcours(L"IDClient", st.eSens, 40);
        EXPECT_EQ(v, vSuite(st.nPremier + st.nPas, st.nPremier + 40 * st.nPas));
    }
}

// A browse in windows of 25 rows sends, at each window's edge, the SELECT a table opened afresh
// sends to read on from that record: in a context of its own on another connection, the record
// sought and the same step taken. Forward and backward, turning round, with a filter set in the
// middle of the browse and taken off again, on the primary key (whose window texts are kept from one
// window to the next) and on a unique text key (built anew each time); records at the edges of the
// windows have NULL values in other items.
TEST_F(TableReadSmallWindows, EachWindowSendsTheTextOfAFreshTable) {
    pgntest::CWitnessSession clTemoin;
    ASSERT_EQ(clTemoin.sError(), "");
    const std::string sPid = sSessionPid(m_pclHote->piHost());
    CFreshTable clNeuve(*this);
    ASSERT_FALSE(HasFatalFailure());
    const CAny clFiltreMin = clFixed(VG_I4, int32_t{40});
    const CAny clFiltreMax = clFixed(VG_I4, int32_t{160});
    bool bFiltre = false;
    const auto sTexteNeuf = [&](const wchar_t* pszItem, const CAny& clValeur, eNA_PARSEDIRECTION eSens) {
        return clNeuve.sText(clTemoin, bFiltre ? &clFiltreMin : nullptr, &clFiltreMax, pszItem, clValeur, 0, 1,
                             eSens, true);
    };

    enum EAvant { RIEN, FILTRE, SANS_FILTRE };
    struct {
        EAvant eAvant;
        const wchar_t* pszItem;
        eNA_PARSEDIRECTION eSens;
        int nPas;
    } const aEtapes[] = {
        {RIEN, L"IDClient", PREMIER, 1},  {RIEN, L"IDClient", SUIVANT, 80},   {RIEN, L"IDClient", PRECEDENT, 60},
        {RIEN, L"IDClient", SUIVANT, 30}, {FILTRE, L"IDClient", SUIVANT, 70}, {SANS_FILTRE, L"IDClient", SUIVANT, 60},
        {RIEN, L"IDClient", DERNIER, 1},  {RIEN, L"IDClient", PRECEDENT, 70}, {RIEN, L"Nom", PREMIER, 1},
        {RIEN, L"Nom", SUIVANT, 60},      {RIEN, L"Nom", PRECEDENT, 40},
    };
    int nFenetres = 0;
    std::string sAvant = sLastText(clTemoin, sPid);
    for (const auto& st : aEtapes) {
        if (st.eAvant != RIEN) {
            const int b = st.eAvant == FILTRE ? m_piTable->bQFiltre(&m_clContexte, L"IDClient", &clFiltreMin, 1,
                                                                    &clFiltreMax, 1, nullptr, m_piError)
                                              : m_piTable->bQDesactiveFiltre(&m_clContexte, L"IDClient", 0, m_piError);
            ASSERT_EQ(b, 1) << sErreur(m_piError);
            bFiltre = st.eAvant == FILTRE;
            sAvant = sLastText(clTemoin, sPid);
        }
        for (int i = 0; i < st.nPas; ++i) {
            // The record the step starts from, by the browsed item's value.
            CAny clValeur;
            const bool bDepart = st.eSens == SUIVANT || st.eSens == PRECEDENT;
            if (bDepart) {
                CNAKQRecord* pclRecord = nullptr;
                ASSERT_EQ(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
                INAItemDescription* piItem = std::wstring(st.pszItem) == L"IDClient" ? m_piId : m_piNom;
                pclRecord->vGetItemValue(&clValeur, piItem, 0);
                ASSERT_EQ(m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
            }
            const std::wstring sDepart = sEnregistrement();
            ASSERT_EQ(bLit(st.pszItem, st.eSens), 1) << sErreur(m_piError);
            ASSERT_EQ(bEnDehors(st.pszItem), 0) << i;
            const std::string sTexte = sLastText(clTemoin, sPid);
            if (sTexte == sAvant) continue;
            sAvant = sTexte;
            if (!bDepart) continue;
            ++nFenetres;
            SCOPED_TRACE(testing::Message() << "from " << std::string(sDepart.begin(), sDepart.end()));
            EXPECT_NE(sTexte.find(" LIMIT 25"), std::string::npos) << sTexte;
            EXPECT_EQ(sTexte, sTexteNeuf(st.pszItem, clValeur, st.eSens));
        }
    }
    EXPECT_GE(nFenetres, 20);
}

// A key with duplicates (30 clients in each town) in windows of 25 rows: the browse sees every
// record once in the key's order, equal keys in the order of the primary key, in both directions
// and when it turns round inside a group of equal keys.
TEST_F(TableReadSmallWindows, KeyWithDuplicatesCrossesWindows) {
    std::vector<int> vAttendu;
    for (int nVille = 0; nVille < 10; ++nVille)
        for (int i = 1; i <= NB_CLIENTS; ++i)
            if (i % 10 == nVille) vAttendu.push_back(i);

    ASSERT_EQ(bLit(L"Ville", PREMIER), 1) << sErreur(m_piError);
    std::vector<int> v{nId()};
    for (int n : vParcours(L"Ville", SUIVANT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, vAttendu);

    ASSERT_EQ(bLit(L"Ville", DERNIER), 1) << sErreur(m_piError);
    v = {nId()};
    for (int n : vParcours(L"Ville", PRECEDENT, NB_CLIENTS + 5)) v.push_back(n);
    EXPECT_EQ(v, std::vector<int>(vAttendu.rbegin(), vAttendu.rend()));

    // Forward into the middle of the second town, back 10, forward 40.
    ASSERT_EQ(bLit(L"Ville", PREMIER), 1) << sErreur(m_piError);
    v = vParcours(L"Ville", SUIVANT, 44);
    EXPECT_EQ(v.back(), vAttendu[44]);
    v = vParcours(L"Ville", PRECEDENT, 10);
    EXPECT_EQ(v.back(), vAttendu[34]);
    v = vParcours(L"Ville", SUIVANT, 40);
    EXPECT_EQ(v, std::vector<int>(vAttendu.begin() + 35, vAttendu.begin() + 75));
}

// Each read keeps its row for a later modify or delete: in windows of 25, a record the program changed
// in its buffer goes back to the row it was read from, and a delete removes the row read, however
// many windows the browse crossed before and after reading it.
TEST_F(TableReadSmallWindows, ModifyAndDeleteTheRowsReadAcrossWindows) {
    // The program's values written into the record buffer, then the verb.
    const auto bEcrit = [&](std::vector<std::pair<INAItemDescription*, CAny>> vValeurs) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        for (const auto& [pi, cl] : vValeurs) pclRecord->vSetItemValue(pi, &cl, 0);
        if (!m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError)) return 0;
        return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
    };
    // Record 30, the second window's fifth: a new name and note.
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(vParcours(L"IDClient", SUIVANT, 29).back(), 30);
    ASSERT_EQ(bEcrit({{m_piNom, clTextA("Nom-30")}, {m_piNote, clFixed(VG_I4, int32_t{5})}}), 1)
        << sErreur(m_piError);

    // Record 250 read going back, again after a turn two windows further, then deleted.
    ASSERT_EQ(bLit(L"IDClient", DERNIER), 1) << sErreur(m_piError);
    ASSERT_EQ(vParcours(L"IDClient", PRECEDENT, 50).back(), 250);
    ASSERT_EQ(vParcours(L"IDClient", PRECEDENT, 30).back(), 220);
    ASSERT_EQ(vParcours(L"IDClient", SUIVANT, 30).back(), 250);
    ASSERT_EQ(m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);

    // Record 50 read again after the next one, which began a window: its key changes.
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(vParcours(L"IDClient", SUIVANT, 50).back(), 51);
    ASSERT_EQ(vParcours(L"IDClient", PRECEDENT, 1).back(), 50);
    ASSERT_EQ(bEcrit({{m_piId, clFixed(VG_I4, int32_t{1050})}}), 1) << sErreur(m_piError);

    EXPECT_EQ(sRows(m_nSQL,
                    L"SELECT \"IDClient\", \"Nom\", \"Note\" FROM read_client WHERE \"IDClient\" IN "
                    L"(29, 30, 31, 49, 50, 51, 249, 250, 251, 1050) ORDER BY 1"),
              L"29|Nom272|290;30|Nom-30|5;31|Nom270|310;49|Nom252|;51|Nom250|510;249|Nom52|2490;"
              L"251|Nom50|2510;1050|Nom251|500;");
    EXPECT_EQ(sRows(m_nSQL, L"SELECT count(*) FROM read_client"), L"299;");
}

// Rows of about 1 KB in windows of 250, over the server's Unix socket when it has one (its buffers
// take less than a window; Wine's sockets have no Unix family, so the Windows build goes over TCP):
// between two verbs the program's session holds nothing on the server, and each window is read when
// the program reaches it.
class TableReadWideWindows : public pgntest::CDriverRoadTest {
protected:
    static constexpr int NB_LIGNES = 2000;

    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_clTemoin.sError(), "");
        std::wstring sOptions = L"ZT Cache Size=250;";
#ifndef _WIN32
        const std::string sSocket = m_clTemoin.sRows("SHOW unix_socket_directories");
        const std::string sDossier = sSocket.substr(0, sSocket.find_first_of(",;"));
        if (!sDossier.empty() && sDossier[0] == '/')
            sOptions += L"host=" + std::wstring(sDossier.begin(), sDossier.end()) + L";";
#endif
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Large", L"read_wide");
        m_piId = pclAddItem(L"IDLarge", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_piTexte = pclAddItem(L"Texte", NA_IT_TEXTE, 1001);
        m_pclHote = std::make_unique<pgntest::CTestConnection>(sOptions);
        OpenSQL(m_pclHote->piHost());
        ASSERT_FALSE(HasFatalFailure());
        Run(L"DROP TABLE IF EXISTS read_wide");
        ASSERT_NO_FATAL_FAILURE(OpenTable(m_pclHote->piHost(), &m_piTable));
        ASSERT_NO_FATAL_FAILURE(CreateFile(m_piTable));
        Run(L"INSERT INTO read_wide (\"IDLarge\", \"Texte\") SELECT i, repeat(chr(65 + i % 26), 1000) "
            L"FROM generate_series(1, 2000) AS i");
        ASSERT_EQ(m_piTable->bQOuvre(&m_clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        CloseTable(m_pclHote != nullptr ? m_pclHote->piHost() : nullptr, m_piTable, &m_clContexte);
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS read_wide");
        pgntest::CDriverRoadTest::TearDown();
    }

    // n records read on from the current one; the identifier of the last.
    int nLitSuivants(int n) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        for (int i = 0; i < n; ++i)
            if (!m_piTable->bQLitxxx(&m_clContexte, L"IDLarge", SUIVANT, 1, SANS_BLOCAGE, &eObtenu, 0,
                                     m_piError))
                return -1;
        const std::wstring s = sItem(m_piTable, &m_clContexte, m_piId);
        return s == L"NULL" || s == L"(no record)" ? -1 : std::stoi(s);
    }

    pgntest::CWitnessSession m_clTemoin;
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
    INAItemDescription* m_piId = nullptr;
    INAItemDescription* m_piTexte = nullptr;
};

TEST_F(TableReadWideWindows, TheServerHoldsNothingBetweenVerbs) {
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    ASSERT_EQ(
        m_piTable->bQLitxxx(&m_clContexte, L"IDLarge", PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 1)
        << sErreur(m_piError);
    // Into the third window: two windows have been read whole.
    ASSERT_EQ(nLitSuivants(599), 600) << sErreur(m_piError);

    // The program does nothing: none of its queries runs, and another session takes the table whole
    // at once.
    EXPECT_EQ(m_clTemoin.sRows("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                               "state <> 'idle' AND query LIKE '%read_wide%'"),
              "0;");
    EXPECT_EQ(m_clTemoin.sRows("BEGIN"), "");
    EXPECT_EQ(m_clTemoin.sRows("LOCK TABLE read_wide IN ACCESS EXCLUSIVE MODE NOWAIT"), "");
    EXPECT_EQ(m_clTemoin.sRows("ROLLBACK"), "");

    // A change another session commits now is in the next window the program reads.
    EXPECT_EQ(m_clTemoin.sRows("UPDATE read_wide SET \"Texte\" = 'changed' WHERE \"IDLarge\" = 800"), "");
    ASSERT_EQ(nLitSuivants(200), 800) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piTable, &m_clContexte, m_piTexte), L"changed");
    ASSERT_EQ(nLitSuivants(NB_LIGNES - 800), NB_LIGNES) << sErreur(m_piError);
}

// Windows large enough for the whole file: the first window holds every record.
class TableReadOneWindow : public TableRead {
protected:
    std::wstring sOptions() const override { return L"ZT Cache Size=1000;"; }
};

// Sent to its far end with the table-cache and kept-filter flags, a table's browse starts again from
// there rather than reading on in the result in hand: a record another connection added meanwhile is
// the last one.
TEST_F(TableReadOneWindow, TheFarEndIsReadAgainFromTheServer) {
    constexpr unsigned CACHE_ET_FILTRE = 0x6000;
    ASSERT_EQ(bLit(L"IDClient", PREMIER, CACHE_ET_FILTRE), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 1);
    Run(L"INSERT INTO read_client (\"IDClient\", \"Nom\", \"Ville\") VALUES (301, 'Nom0', 'Ville1')");
    ASSERT_EQ(bLit(L"IDClient", DERNIER, CACHE_ET_FILTRE), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 301);
    EXPECT_EQ(vParcours(L"IDClient", PRECEDENT, 2), (std::vector<int>{300, 299}));
}

// The browse item changes under the current record: the new item's browse goes on from it. A seek
// cancelled leaves a plain browse; two positions on one record compare equal.
TEST_F(TableRead, ChangeOfKeyCancelledSeekAndComparedPositions) {
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    for (int i = 1; i < 50; ++i) ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    ASSERT_EQ(sItem(m_piNom), L"Nom251");
    ASSERT_EQ(m_piTable->bQChangeCle(&m_clContexte, L"Nom", 0, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom252");
    ASSERT_EQ(bLit(L"Nom", PRECEDENT), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Nom", PRECEDENT), 1) << sErreur(m_piError);
    EXPECT_EQ(sItem(m_piNom), L"Nom250");

    // Two positions on the same record, one on another.
    int nA = 0;
    int nB = 0;
    int nC = 0;
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"Nom", &nA, 0, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"Nom", &nB, 0, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQSauvePosition(&m_clContexte, L"Nom", &nC, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_GT(nB, nA);
    int bEgal = -1;
    ASSERT_EQ(m_piTable->bCompareTablePosition(&m_clContexte, nA, nB, &bEgal, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(bEgal, 1);
    ASSERT_EQ(m_piTable->bCompareTablePosition(&m_clContexte, nA, nC, &bEgal, m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(bEgal, 0);

    // A generic seek, cancelled: the browse goes on past the names that begin with the value.
    ASSERT_EQ(bCherche(L"Nom", clTextA("Nom29"), 1), 1) << sErreur(m_piError);
    ASSERT_EQ(sItem(m_piNom), L"Nom29");
    ASSERT_EQ(m_piTable->bQAnnuleRecherche(&m_clContexte, L"Nom", m_piError), 1) << sErreur(m_piError);
    std::vector<std::wstring> vNoms;
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(bLit(L"Nom", SUIVANT), 1) << sErreur(m_piError);
        vNoms.push_back(sItem(m_piNom));
    }
    EXPECT_EQ(vNoms.front(), L"Nom290");
    EXPECT_EQ(vNoms.back(), L"Nom3");

    // The current record's state, and whether a count needs a browse on a table.
    unsigned nEtat = 99;
    ASSERT_EQ(m_piTable->bGetRecNumState(&m_clContexte, 0, &nEtat, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(nEtat, 0u);
    int bParcours = -1;
    ASSERT_EQ(m_piTable->bNbEnrNeedParse(&m_clContexte, &bParcours, L"Nom", m_piError), 1);
    EXPECT_EQ(bParcours, 0);
    // An item the file does not have cannot be browsed.
    EXPECT_EQ(bLit(L"Inconnu", PREMIER), 0);
    EXPECT_NE(sErreur(m_piError).find(L"Rubrique <Inconnu> inconnue."), std::wstring::npos)
        << sErreur(m_piError);
}

// Two contexts on one table keep browses of their own.
TEST_F(TableRead, EachContextHasItsOwnBrowse) {
    tavrin::CContext clAutre(2, 1);
    ASSERT_EQ(m_piTable->bQOuvre(&clAutre, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQLitxxx(&clAutre, L"IDClient", DERNIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQLitxxx(&clAutre, L"IDClient", PRECEDENT, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(nId(), 2);
    CNAKQRecord* pclRecord = nullptr;
    ASSERT_EQ(m_piTable->bGetRecord(&clAutre, &pclRecord, m_piError), 1) << sErreur(m_piError);
    CAny cl;
    pclRecord->vGetItemValue(&cl, m_piId, 0);
    EXPECT_EQ(sTexte(cl), L"299");
    m_piTable->bSetRecord(&clAutre, pclRecord, m_piError);
    EXPECT_EQ(m_piTable->bQFerme(&clAutre, m_piError), 1) << sErreur(m_piError);
    // The first context's browse goes on where it was.
    ASSERT_EQ(bLit(L"IDClient", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(nId(), 3);
}

// Two contexts asking in turn each get their own browse's out-of-range state and record, also
// once the other context has closed the table.
TEST_F(TableRead, OutOfRangeAndRecordAskedInTurnByTwoContexts) {
    tavrin::CContext clAutre(2, 1);
    ASSERT_EQ(m_piTable->bQOuvre(&clAutre, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    ASSERT_EQ(m_piTable->bQLitxxx(&clAutre, L"IDClient", DERNIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQLitxxx(&clAutre, L"IDClient", SUIVANT, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    for (int i = 0; i < 2; ++i) {
        int b = -1;
        ASSERT_EQ(m_piTable->bQEnDehors(&clAutre, L"IDClient", &b, m_piError), 1) << sErreur(m_piError);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(bEnDehors(L"IDClient"), 0);
        EXPECT_EQ(nId(), 1);
    }
    EXPECT_EQ(m_piTable->bQFerme(&clAutre, m_piError), 1) << sErreur(m_piError);
    int b = -1;
    EXPECT_EQ(m_piTable->bQEnDehors(&clAutre, L"IDClient", &b, m_piError), 0);
    EXPECT_EQ(bEnDehors(L"IDClient"), 0);
    EXPECT_EQ(nId(), 1);
}

// The verbs fail with the driver's error where the runtime asks what cannot be done.
TEST_F(TableRead, FailuresNameTheirCause) {
    // A seek on an item the file does not have.
    EXPECT_EQ(bCherche(L"Inconnu", clFixed(VG_I4, int32_t{1}), 0), 0);
    EXPECT_NE(sErreur(m_piError).find(L"Rubrique <Inconnu> inconnue."), std::wstring::npos)
        << sErreur(m_piError);
    // The out-of-range state of an item never browsed.
    int b = -1;
    EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, L"Ville", &b, m_piError), 0);
    EXPECT_NE(sErreur(m_piError).find(L"Il n'y a pas de parcours sur la colonne"), std::wstring::npos)
        << sErreur(m_piError);

    // Once closed, the table is not open in the context any more.
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQFerme(&m_clContexte, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(bLit(L"IDClient", SUIVANT), 0);
    EXPECT_NE(sErreur(m_piError).find(L"La table <Client> n'est pas ouverte."), std::wstring::npos)
        << sErreur(m_piError);
    EXPECT_EQ(m_piTable->bIsOpened(&m_clContexte), 0);
}

// One context seeks verb after verb, on the same item with new values and between changes of
// state: a filter set, deactivated and activated again, other items, the other direction, a
// generic seek, a modify and an add, a transaction, NULL values and texts with quotes; some seeks
// are followed by a read of the next or previous record, which goes on past the value sought.
// Each SELECT it sends, as the server received it, is the one a table opened for that seek alone
// sends in the same state, and the record read is the one sought.
TEST_F(TableRead, SeeksVerbAfterVerbSendTheTextsOfAFreshTable) {
    pgntest::CWitnessSession clTemoin;
    ASSERT_EQ(clTemoin.sError(), "");
    const auto sDernierTexte = [&clTemoin](const std::string& sPid) { return sLastText(clTemoin, sPid); };
    const std::string sPid = sSessionPid(m_pclHote->piHost());

    // The same file opened on a connection of its own, in a new context for each seek.
    CFreshTable clNeuve(*this);
    ASSERT_FALSE(HasFatalFailure());
    const CAny clFiltreMin = clFixed(VG_I4, int32_t{40});
    const CAny clFiltreMax = clFixed(VG_I4, int32_t{60});
    bool bFiltre = false;
    const auto sTexteNeuf = [&](const wchar_t* pszItem, const CAny& clValeur, int bGenerique, int bAvant,
                                eNA_PARSEDIRECTION eSuite, bool bSuite) {
        return clNeuve.sText(clTemoin, bFiltre ? &clFiltreMin : nullptr, &clFiltreMax, pszItem, clValeur,
                             bGenerique, bAvant, eSuite, bSuite);
    };

    // What happens before a seek.
    enum EAvant { RIEN, FILTRE, SANS_FILTRE, FILTRE_REPRIS, MODIFIE, AJOUTE, DEBUT_TRANSACTION, VALIDE };
    CAny clNull;
    clNull.SetNull(true);
    // A 32-bit value whose area holds other bytes after its four, as an area the runtime wrote whole
    // may: only the value's own bytes are sought and written.
    const auto clAvecReste = [](int32_t n) {
        unsigned char aby[VG_TAILLE_ZONE];
        memset(aby, 0xA5, sizeof aby);
        memcpy(aby, &n, sizeof n);
        CAny cl;
        cl.__TransfertValeurInterne(VG_I4, aby);
        return cl;
    };
    struct {
        EAvant eAvant;
        const wchar_t* pszItem;
        CAny clValeur;
        int bGenerique;
        int bAvant;
        const wchar_t* pszTrouve;  // the identifier read, or nullptr when out of range
        const wchar_t* pszSuivant = nullptr;  // then the identifier of the next record
        const wchar_t* pszPrecedent = nullptr;  // or of the previous one
    } const aSeeks[] = {
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{42}), 0, 1, L"42"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{43}), 0, 1, L"43", L"44"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{30}), 0, 1, L"30", nullptr, L"29"},
        {RIEN, L"IDClient", clFixed(VG_I8, int64_t{44}), 0, 1, L"44"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{1000}), 0, 1, nullptr},
        // The largest 32-bit value given in 64 bits, then a small negative one in the same parameter.
        {RIEN, L"IDClient", clFixed(VG_I8, int64_t{2147483647}), 0, 1, nullptr},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{-3}), 0, 1, L"1"},
        // Values of one, three and one digit in a row: the text's length changes each time.
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{5}), 0, 1, L"5"},
        {RIEN, L"IDClient", clFixed(VG_I8, int64_t{299}), 0, 1, L"299"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{8}), 0, 1, L"8", L"9"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{45}), 0, 0, L"45"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{46}), 0, 0, L"46", L"47"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{47}), 0, 1, L"47"},
        {FILTRE, L"IDClient", clFixed(VG_I4, int32_t{48}), 0, 1, L"48"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{70}), 0, 1, nullptr},
        {SANS_FILTRE, L"IDClient", clFixed(VG_I4, int32_t{70}), 0, 1, L"70"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{71}), 0, 1, L"71"},
        {FILTRE_REPRIS, L"IDClient", clFixed(VG_I4, int32_t{50}), 0, 1, L"50"},
        {SANS_FILTRE, L"Note", clFixed(VG_I4, int32_t{510}), 0, 1, L"51"},
        {RIEN, L"Note", clNull, 0, 1, L"7"},
        {RIEN, L"Note", clFixed(VG_I4, int32_t{520}), 0, 1, L"52"},
        {RIEN, L"Note", clNull, 0, 0, L"294"},
        {RIEN, L"Solde", clFixed(VG_R8, 9.0), 0, 1, L"6"},
        {RIEN, L"Solde", clFixed(VG_R8, 10.5), 0, 1, L"7", nullptr, L"6"},
        {RIEN, L"Nom", clTextA("Nom15"), 0, 1, L"286"},
        {RIEN, L"Nom", clTextA("O'Brien"), 0, 1, nullptr},
        {RIEN, L"Nom", clTextA("Nom1"), 1, 1, L"300"},
        // Nothing equals the empty text: the seek goes on after it, at the first name.
        {RIEN, L"Nom", clTextA(""), 0, 1, L"300"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{53}), 0, 1, L"53"},
        {MODIFIE, L"IDClient", clFixed(VG_I4, int32_t{53}), 0, 1, L"53"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{54}), 0, 1, L"54"},
        {AJOUTE, L"IDClient", clFixed(VG_I4, int32_t{301}), 0, 1, L"301"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{55}), 0, 1, L"55"},
        {DEBUT_TRANSACTION, L"IDClient", clFixed(VG_I4, int32_t{56}), 0, 1, L"56"},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{57}), 0, 1, L"57", L"58"},
        {VALIDE, L"IDClient", clFixed(VG_I4, int32_t{58}), 0, 1, L"58"},
        {RIEN, L"IDClient", clNull, 0, 1, nullptr},
        {RIEN, L"IDClient", clFixed(VG_I4, int32_t{59}), 0, 1, L"59"},
        {RIEN, L"IDClient", clAvecReste(60), 0, 1, L"60", L"61"},
        {RIEN, L"IDClient", clAvecReste(62), 0, 0, L"62", nullptr, L"61"},
    };
    tavrin::CConnectionDescription* piHote = m_pclHote->piHost();
    for (const auto& st : aSeeks) {
        SCOPED_TRACE(testing::Message() << "seek on " << std::string(st.pszItem, st.pszItem + wcslen(st.pszItem))
                                        << " for " << (st.pszTrouve ? "found" : "nothing"));
        switch (st.eAvant) {
            case FILTRE:
                ASSERT_EQ(m_piTable->bQFiltre(&m_clContexte, L"IDClient", &clFiltreMin, 1, &clFiltreMax, 1, nullptr,
                                              m_piError),
                          1)
                    << sErreur(m_piError);
                bFiltre = true;
                break;
            case SANS_FILTRE:
                ASSERT_EQ(m_piTable->bQDesactiveFiltre(&m_clContexte, L"IDClient", 0, m_piError), 1)
                    << sErreur(m_piError);
                bFiltre = false;
                break;
            case FILTRE_REPRIS:
                ASSERT_EQ(m_piTable->bQActiveFiltre(&m_clContexte, L"IDClient", 0, m_piError), 1)
                    << sErreur(m_piError);
                bFiltre = true;
                break;
            case MODIFIE:
            case AJOUTE: {
                CNAKQRecord* pclRecord = nullptr;
                ASSERT_EQ(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
                const CAny clNote = clFixed(VG_I4, int32_t{-1});
                pclRecord->vSetItemValue(m_piNote, &clNote, 0);
                if (st.eAvant == AJOUTE) {
                    const CAny clId = clFixed(VG_I4, int32_t{301});
                    const CAny clNom = clTextA("Nom0");
                    pclRecord->vSetItemValue(m_piId, &clId, 0);
                    pclRecord->vSetItemValue(m_piNom, &clNom, 0);
                }
                ASSERT_EQ(m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
                const int bFait = st.eAvant == AJOUTE
                                      ? m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError)
                                      : m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
                ASSERT_EQ(bFait, 1) << sErreur(m_piError);
                break;
            }
            case DEBUT_TRANSACTION:
                ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"", m_piError), 1) << sErreur(m_piError);
                break;
            case VALIDE:
                ASSERT_EQ(m_piDriver->bTransactionCommit(piHote, L"", m_piError), 1) << sErreur(m_piError);
                break;
            case RIEN:
                break;
        }
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, st.pszItem, &st.clValeur, st.bGenerique, 1, SANS_BLOCAGE,
                                         &eObtenu, st.bAvant, 0, m_piError),
                  1)
            << sErreur(m_piError);
        std::string sTexte = sDernierTexte(sPid);
        EXPECT_NE(sTexte.find("SELECT "), std::string::npos) << sTexte;
        EXPECT_EQ(bEnDehors(st.pszItem), st.pszTrouve == nullptr ? 1 : 0) << sTexte;
        if (st.pszTrouve != nullptr) {
            EXPECT_EQ(sItem(m_piId), st.pszTrouve);
            if (st.eAvant == MODIFIE || st.eAvant == AJOUTE) {
                EXPECT_EQ(sItem(m_piNote), L"-1");
            }
        }
        EXPECT_EQ(sTexte, sTexteNeuf(st.pszItem, st.clValeur, st.bGenerique, st.bAvant, SUIVANT, false));
        const wchar_t* pszSuite = st.pszSuivant != nullptr ? st.pszSuivant : st.pszPrecedent;
        if (pszSuite == nullptr) continue;
        const eNA_PARSEDIRECTION eSuite = st.pszSuivant != nullptr ? SUIVANT : PRECEDENT;
        ASSERT_EQ(bLit(st.pszItem, eSuite), 1) << sErreur(m_piError);
        EXPECT_EQ(sItem(m_piId), pszSuite);
        sTexte = sDernierTexte(sPid);
        EXPECT_EQ(sTexte, sTexteNeuf(st.pszItem, st.clValeur, st.bGenerique, st.bAvant, eSuite, true));
    }
}

// A seek's SELECT is limited to a window by its browse item, not by the item sought: none on the real
// Solde, one on the unique IDClient, whichever of the two the seek's value is on. Each pair twice in
// a row, the second time sending the SELECT kept from the first.
TEST_F(TableRead, SeekWindowFollowsTheBrowsedItem) {
    pgntest::CWitnessSession clTemoin;
    ASSERT_EQ(clTemoin.sError(), "");
    const std::string sPid = sSessionPid(m_pclHote->piHost());
    CNADataAccess* pclAccess = static_cast<CNATable*>(m_piTable)->_pclFindDataAccess(&m_clContexte);
    ASSERT_NE(pclAccess, nullptr);
    pclAccess->nRelease();
    struct {
        const wchar_t* pszParcours;
        const wchar_t* pszCherche;
        CAny clValeur;
        bool bLimite;
    } const aCas[] = {
        {L"IDClient", L"IDClient", clFixed(VG_I4, int32_t{42}), true},
        {L"IDClient", L"IDClient", clFixed(VG_I4, int32_t{43}), true},
        {L"Solde", L"Solde", clFixed(VG_R8, 9.0), false},
        {L"Solde", L"Solde", clFixed(VG_R8, 10.5), false},
        {L"Solde", L"IDClient", clFixed(VG_I4, int32_t{42}), false},
        {L"Solde", L"IDClient", clFixed(VG_I4, int32_t{43}), false},
        {L"IDClient", L"Solde", clFixed(VG_R8, 9.0), true},
        {L"IDClient", L"Solde", clFixed(VG_R8, 10.5), true},
        {L"IDClient", L"IDClient", clFixed(VG_I4, int32_t{44}), true},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(testing::Message() << "browse " << std::wstring(st.pszParcours) << ", seek on "
                                        << std::wstring(st.pszCherche));
        CNAError clErreur;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        ASSERT_EQ(pclAccess->bQRecherche(st.pszParcours, st.pszCherche, &st.clValeur, 0, 1, SANS_BLOCAGE, &eObtenu,
                                         1, NA_WPF_NONE, &clErreur),
                  1);
        const std::string sTexte = sLastText(clTemoin, sPid);
        EXPECT_NE(sTexte.find(" WHERE "), std::string::npos) << sTexte;
        EXPECT_EQ(sTexte.find(" LIMIT ") != std::string::npos, st.bLimite) << sTexte;
    }
}

// The server's refusal reaches the runtime as the verb's error: the file went away under the browse.
TEST_F(TableRead, ServerFailureIsTheVerbsError) {
    ASSERT_EQ(bLit(L"IDClient", PREMIER), 1) << sErreur(m_piError);
    Run(L"DROP TABLE read_client");
    EXPECT_EQ(bLit(L"Nom", PREMIER), 0);
    EXPECT_NE(sErreur(m_piError).find(L"read_client"), std::wstring::npos) << sErreur(m_piError);
    long n = -1;
    EXPECT_EQ(m_piTable->bQNbEnr(&m_clContexte, &n, COMPTE, 0, m_piError), 0);
    EXPECT_NE(sErreur(m_piError), L"(no error)");
}

}  // namespace
