// Rows whose values the program's items read otherwise than the server keeps them: instants of a
// zone's repeated daylight-saving hour (two instants read as one local time), timestamps that differ
// only below the millisecond, infinite dates and time stamps (read as the calendar's ends) and
// durations past the millisecond. What is built from a record read (the next result window, a return
// to a saved position, the row a modify or a delete writes) names the row it was read from; what is
// built from a value (a seek, a filter's ends) finds every row that reads as that value. Every answer
// is compared with what a session of the client library reads of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/exports.h"
#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "host/runtime/sql_parse.h"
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
using pgntest::sTexte;
using pgntest::sWide;

// The count the runtime asks for under the browse's filter.
constexpr unsigned COMPTE = 0x10;
constexpr unsigned SOUS_FILTRE = 0x4000;

// A database of its own whose sessions run in the zone its settings give.
constexpr const char* kpszBase = "pgn_server_values";

// A table of the database opened in a context on a connection of its own, through its own verbs or
// through a translated query of its items.
struct STFile {
    std::unique_ptr<pgntest::CTestConnection> pclHote;
    tavrin::CContext clContexte;
    tavrin::CRuntimeDataSourceDescription* pclFichier = nullptr;
    INATable* piTable = nullptr;
    // The description the file's records hold their items by: the table's, or the query's own.
    INADataSourceDescription* piSource = nullptr;
    explicit STFile(uintptr_t dwContext) : clContexte(dwContext, 1) {}
};

struct STQuery {
    std::vector<std::wstring> vItems;
    std::wstring sAlias;
    bool bWhere = false;
    bool bDistinct = false;
    std::wstring sOrderBy;
};
// How the records of a table are reached.
enum class eROAD { TABLE, QUERY };

class ServerValueRows : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        // The runtime announces its SQL engine module, whose parse results the queries carry.
        if (!IsSkipped()) bDLLCompatible(28, 37, nullptr);
    }
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clServeur;
        clServeur.stResult(std::string("DROP DATABASE IF EXISTS ") + kpszBase + " WITH (FORCE)");
        ASSERT_EQ(clServeur.stResult(std::string("CREATE DATABASE ") + kpszBase).sError, "");
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession().stResult(std::string("DROP DATABASE IF EXISTS ") + kpszBase +
                                            " WITH (FORCE)");
    }
    void TearDown() override {
        for (STFile* pst : {&m_stCopie, &m_stFichier}) Close(*pst);
        m_pclTemoin.reset();
        pgntest::CDriverRoadTest::TearDown();
    }

    // The database's sessions run in that zone from their start; the witness is one of them.
    void Zone(const std::string& sZone) {
        m_pclTemoin.reset();
        ASSERT_EQ(pgntest::CWitnessSession()
                      .stResult(std::string("ALTER DATABASE ") + kpszBase + " SET TimeZone = '" + sZone + "'")
                      .sError,
                  "");
        m_pclTemoin = std::make_unique<pgntest::CWitnessSession>(
            std::vector<std::pair<std::string, std::string>>{{"dbname", kpszBase}});
        ASSERT_EQ(m_pclTemoin->sError(), "");
        ASSERT_EQ(m_pclTemoin->sRows("SHOW TimeZone"), sZone + ";");
    }
    void Witness(const std::vector<std::string>& vSQL) {
        if (m_pclTemoin == nullptr) {
            ASSERT_NO_FATAL_FAILURE(Zone("UTC"));
        }
        for (const std::string& s : vSQL) ASSERT_EQ(m_pclTemoin->stResult(s).sError, "") << s;
    }
    std::string sWitness(const std::string& sSelect) { return m_pclTemoin->sRows(sSelect); }
    std::vector<int> vWitnessInts(const std::string& sSelect) {
        std::vector<int> v;
        const pgntest::STWitnessResult st = m_pclTemoin->stResult(sSelect);
        EXPECT_EQ(st.sError, "") << sSelect;
        for (const auto& vLigne : st.vRows) v.push_back(std::stoi(*vLigne[0]));
        return v;
    }

    // The table as the server describes it, in results of that many rows, on a connection of its own
    // to the database; through a query, "SELECT <its items> FROM <table>" translated. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void Open(STFile& st, const std::string& sTable, int nWindow) {
        ASSERT_NO_FATAL_FAILURE(Open(st, sTable, nWindow, m_eRoad));
    }
    void Open(STFile& st, const std::string& sTable, int nWindow, eROAD eRoad, const STQuery& stShape = {}) {
        Close(st);
        st.pclHote = std::make_unique<pgntest::CTestConnection>(
            L"Initial Catalog=" + sWide(kpszBase) + L";ZT Cache Size=" + std::to_wstring(nWindow) + L";");
        ASSERT_EQ(m_piDriver->bOpenConnection(st.pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        INADataSourceDescription* piDriver =
            m_piDriver->piGetTableDesc(sWide(sTable).c_str(), st.pclHote->piHost(), m_piError);
        ASSERT_NE(piDriver, nullptr) << sErreur(m_piError);
        st.pclFichier = pgntest::pclLayout(piDriver, sWide(sTable), {});
        piDriver->nExternalRelease();
        if (eRoad == eROAD::QUERY) {
            ASSERT_NO_FATAL_FAILURE(RunQuery(st, sWide(sTable), stShape));
        } else {
            st.piTable = m_piDriver->piGetTable(st.pclHote->piHost(), st.pclFichier, m_piError);
            ASSERT_NE(st.piTable, nullptr) << sErreur(m_piError);
            ASSERT_EQ(st.piTable->bQOuvre(&st.clContexte, ACCES_LE, L"", m_piError), 1) << sErreur(m_piError);
        }
        st.piSource = st.piTable->piGetDataSourceDescription(m_piError);
        ASSERT_NE(st.piSource, nullptr) << sErreur(m_piError);
    }
    void RunQuery(STFile& st, const std::wstring& sTable, const STQuery& stShape) {
        std::vector<std::wstring> vColonnes;
        for (int i = 0; i < st.pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* pi = st.pclFichier->piNAGetItem(static_cast<unsigned>(i));
            vColonnes.emplace_back(pi->pszGetName());
            pi->nExternalRelease();
        }
        const std::vector<std::wstring> vItems = stShape.vItems.empty() ? vColonnes : stShape.vItems;
        const auto sColonne = [](const std::wstring& s) { return s.substr(0, s.find(L" AS ")); };
        const auto sNom = [](const std::wstring& s) {
            const size_t n = s.find(L" AS ");
            return n == std::wstring::npos ? s : s.substr(n + 4);
        };
        const std::wstring sTete = stShape.bDistinct ? L"SELECT DISTINCT " : L"SELECT ";
        std::wstring sListe;
        for (const std::wstring& s : vItems) sListe += (sListe.empty() ? L"" : L", ") + s;
        auto* q = new tavrin::CRequeteSQL(
            sTete + sListe + L" FROM " + sTable + (stShape.sAlias.empty() ? L"" : L" " + stShape.sAlias) +
                (stShape.bWhere ? L" WHERE n>0" : L"") +
                (stShape.sOrderBy.empty() ? L"" : L" ORDER BY " + stShape.sOrderBy),
            static_cast<eTYPEREQUETE>(1));
        q->Description(sTable, st.pclFichier);
        for (const std::wstring& s : vColonnes) {
            INAItemDescription* pi = st.pclFichier->piNAGetItem(s.c_str());
            q->DescriptionRubrique(sTable, s, pi);
            pi->nExternalRelease();
        }
        q->From(sTable, stShape.sAlias, q->nPosition(L"FROM"));
        if (stShape.bWhere) {
            const int64_t W = q->nPosition(L"WHERE");
            auto* pclSup = new tavrin::CExpressionSQL(13, q->stPosition(L"n>0", W));
            pclSup->Operande((new tavrin::CExpressionSQL(47, q->stPosition(L"n", W)))->Colonne(L"", L"n"));
            pclSup->Operande((new tavrin::CExpressionSQL(48, q->stPosition(L"0", W)))
                                 ->Valeur(tavrin::STValeurSQL::Entier(0)));
            q->Where(pclSup, L"WHERE", L"0");
        }
        int64_t nDepuis = static_cast<int64_t>(sTete.size());
        for (const std::wstring& s : vItems) {
            nDepuis = q->nPosition(s, nDepuis);
            q->Rubrique(L"", sNom(s), sTable, sColonne(s), nDepuis)->m_sNomOrigine = sColonne(s);
            nDepuis += static_cast<int64_t>(s.size());
        }
        if (!stShape.sOrderBy.empty()) {
            const bool bDesc = stShape.sOrderBy.find(L" DESC") != std::wstring::npos;
            const std::wstring sPar = stShape.sOrderBy.substr(0, stShape.sOrderBy.find(L' '));
            int32_t nIndice = 0;
            for (size_t i = 0; i < vItems.size(); ++i)
                if (sNom(vItems[i]) == sPar) nIndice = static_cast<int32_t>(i);
            q->OrderBy(nIndice, bDesc ? SENSTRI_DESCENDANT : SENSTRI_ASCENDANT, stShape.sOrderBy,
                       q->nPosition(L"ORDER BY"));
        }
        const int bRan = m_piDriver->bQExecuteRequeteSQL(&st.piTable, &st.clContexte, L"REQ_SERVER_VALUES",
                                                         st.pclHote->piHost(), q, 0, nullptr, m_piError);
        q->Release();
        ASSERT_EQ(bRan, 1) << sErreur(m_piError);
        ASSERT_NE(st.piTable, nullptr);
    }
    void Close(STFile& st) {
        if (st.pclHote == nullptr) return;
        if (st.piSource != nullptr) st.piSource->nExternalRelease();
        st.piSource = nullptr;
        CloseAfterRollBack(st.pclHote->piHost(), st.piTable, &st.clContexte);
        st.piTable = nullptr;
        st.pclHote.reset();
        if (st.pclFichier != nullptr) st.pclFichier->nExternalRelease();
        st.pclFichier = nullptr;
    }

    INAItemDescription* piItem(STFile& st, const wchar_t* pszItem) {
        INAItemDescription* pi = st.piSource->piNAGetItem(pszItem);
        // The file's description holds the item for as long as the test uses it.
        if (pi != nullptr) pi->nExternalRelease();
        return pi;
    }
    bool bStep(const wchar_t* pszItem, eNA_PARSEDIRECTION e, STFile* pst = nullptr) {
        STFile& st = pst != nullptr ? *pst : m_stFichier;
        return bBrowseStep(st.piTable, &st.clContexte, pszItem, e);
    }
    // The current record's value of an item, as the program holds it.
    CAny clValue(const wchar_t* pszItem, STFile* pst = nullptr) {
        STFile& st = pst != nullptr ? *pst : m_stFichier;
        CAny cl;
        CNAKQRecord* pclRecord = nullptr;
        if (!st.piTable->bGetRecord(&st.clContexte, &pclRecord, m_piError) || pclRecord == nullptr) {
            ADD_FAILURE() << "no record: " << sErreur(m_piError);
            return cl;
        }
        INAItemDescription* pi = piItem(st, pszItem);
        if (pclRecord->vbItemValueDefined(pi, 0))
            pclRecord->vGetItemValue(&cl, pi, 0);
        else
            cl.SetNull();
        st.piTable->bSetRecord(&st.clContexte, pclRecord, m_piError);
        return cl;
    }
    int nInt(const wchar_t* pszItem, STFile* pst = nullptr) {
        const CAny cl = clValue(pszItem, pst);
        return cl.bEstNull() ? -1 : std::stoi(sTexte(cl));
    }
    bool bSet(const wchar_t* pszItem, const CAny& clNew) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_stFichier.piTable->bGetRecord(&m_stFichier.clContexte, &pclRecord, m_piError) ||
            pclRecord == nullptr)
            return false;
        pclRecord->vSetItemValue(piItem(m_stFichier, pszItem), &clNew, 0);
        return m_stFichier.piTable->bSetRecord(&m_stFichier.clContexte, pclRecord, m_piError) != 0;
    }
    int bModify() {
        return m_stFichier.piTable->bQModifie(&m_stFichier.clContexte, 0, 0, SANS_BLOCAGE, m_piError);
    }
    int bDelete() {
        return m_stFichier.piTable->bQSupprime(&m_stFichier.clContexte, 0, SANS_BLOCAGE, m_piError);
    }

    // The values of an int item a browse on another item meets from its first (or last) record on.
    std::vector<int> vBrowse(const wchar_t* pszItem, const wchar_t* pszInt, bool bForward, size_t nGuard,
                             STFile* pst = nullptr) {
        std::vector<int> v;
        for (bool b = bStep(pszItem, bForward ? PREMIER : DERNIER, pst); b && v.size() < nGuard;
             b = bStep(pszItem, bForward ? SUIVANT : PRECEDENT, pst))
            v.push_back(nInt(pszInt, pst));
        return v;
    }
    // The record of the browse on the item whose int item holds n, read from the first on.
    bool bReach(const wchar_t* pszItem, const wchar_t* pszInt, int n) {
        for (bool b = bStep(pszItem, PREMIER); b; b = bStep(pszItem, SUIVANT))
            if (nInt(pszInt) == n) return true;
        return false;
    }
    // The records an exact seek on the value finds, as their int item: the one it stands on, then the
    // next ones as long as they are found.
    std::vector<int> vSeek(const wchar_t* pszItem, const CAny& clSought, const wchar_t* pszInt) {
        std::vector<int> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        if (!m_stFichier.piTable->bQRecherche(&m_stFichier.clContexte, pszItem, &clSought, 0, 1, SANS_BLOCAGE,
                                              &eObtenu, 1, 0, m_piError)) {
            ADD_FAILURE() << "seek: " << sErreur(m_piError);
            return v;
        }
        for (int nGuard = 0; nGuard < 20; ++nGuard) {
            int bTrouve = 0;
            int bDedans = 0;
            EXPECT_EQ(m_stFichier.piTable->bEvalQTrouve(&m_stFichier.clContexte, pszItem, &bTrouve, &bDedans,
                                                        m_piError),
                      1)
                << sErreur(m_piError);
            if (!bDedans || !bTrouve) break;
            v.push_back(nInt(pszInt));
            if (!bStep(pszItem, SUIVANT)) break;
        }
        return v;
    }
    // The records of the filter [value, value] on the item, as their int item, forwards and backwards,
    // and the count under it.
    struct STFiltered {
        std::vector<int> vForward;
        std::vector<int> vBackward;
        long nCount = -1;
    };
    STFiltered stFilter(const wchar_t* pszItem, const CAny& clBound, const wchar_t* pszInt) {
        STFiltered st;
        INATable* pi = m_stFichier.piTable;
        EXPECT_EQ(
            pi->bQFiltre(&m_stFichier.clContexte, pszItem, &clBound, 1, &clBound, 1, nullptr, m_piError), 1)
            << sErreur(m_piError);
        st.vForward = vBrowse(pszItem, pszInt, true, 20);
        st.vBackward = vBrowse(pszItem, pszInt, false, 20);
        EXPECT_EQ(pi->bQNbEnr(&m_stFichier.clContexte, &st.nCount, COMPTE, SOUS_FILTRE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(pi->bQDesactiveFiltre(&m_stFichier.clContexte, pszItem, 0, m_piError), 1)
            << sErreur(m_piError);
        return st;
    }
    // From a position saved on the record of the browse whose int item holds n, after a move to the
    // far end: the record it returns to, then the one "next" (or "previous") gives.
    std::pair<int, int> stAfterReturn(const wchar_t* pszItem, const wchar_t* pszInt, int n, bool bNext) {
        if (!bReach(pszItem, pszInt, n)) return {-1, -1};
        INATable* pi = m_stFichier.piTable;
        int nPosition = 0;
        EXPECT_EQ(pi->bQSauvePosition(&m_stFichier.clContexte, pszItem, &nPosition, 0, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_TRUE(bStep(pszItem, bNext ? DERNIER : PREMIER));
        wchar_t szItem[256] = {};
        EXPECT_EQ(pi->bQRetourPosition(&m_stFichier.clContexte, nPosition, szItem, 1, 0, m_piError), 1)
            << sErreur(m_piError);
        std::pair<int, int> st{nInt(pszInt), -1};
        if (bStep(pszItem, bNext ? SUIVANT : PRECEDENT)) st.second = nInt(pszInt);
        EXPECT_EQ(pi->bQLiberePosition(&m_stFichier.clContexte, nPosition, m_piError), 1);
        return st;
    }

    std::unique_ptr<pgntest::CWitnessSession> m_pclTemoin;
    STFile m_stFichier{1};
    STFile m_stCopie{2};
    // How the tables under test are opened (the tables a copy goes to are always opened as tables).
    eROAD m_eRoad = eROAD::TABLE;
};

// The same cases through the table's verbs and through a translated query of all its items.
class ServerValueRowsOnEitherRoad : public ServerValueRows, public testing::WithParamInterface<eROAD> {
protected:
    void SetUp() override {
        ServerValueRows::SetUp();
        m_eRoad = GetParam();
    }
};
INSTANTIATE_TEST_SUITE_P(Roads, ServerValueRowsOnEitherRoad, testing::Values(eROAD::TABLE, eROAD::QUERY),
                         [](const testing::TestParamInfo<eROAD>& st) {
                             return st.param == eROAD::TABLE ? "Table" : "TranslatedQuery";
                         });

std::vector<int> vRange(int nFrom, int nTo) {
    std::vector<int> v;
    for (int n = nFrom; nFrom <= nTo ? n <= nTo : n >= nTo; n += nFrom <= nTo ? 1 : -1) v.push_back(n);
    return v;
}

// Zones whose clocks go back an hour, and the instant of the table's first row, an hour before the
// local hour that repeats: rows 61 to 120 are its first instants, rows 121 to 180 its second ones.
struct STRepeatedHour {
    const char* pszZone;
    const char* pszFirst;
};
const STRepeatedHour kastZones[] = {
    {"America/New_York", "2024-11-03 04:00Z"},
    {"Europe/Paris", "2024-10-26 23:00Z"},
};

// A time stamp with zone reads as its local time, which the repeated hour gives two instants: the
// browses read each row once, the writes go to the record's own row, a copy keeps its instant, and a
// seek or a filter by a local time finds both instants that read as it.
TEST_P(ServerValueRowsOnEitherRoad, TheRepeatedHourOfDaylightSaving) {
    for (const STRepeatedHour& stZone : kastZones) {
        SCOPED_TRACE(stZone.pszZone);
        ASSERT_NO_FATAL_FAILURE(Zone(stZone.pszZone));
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP TABLE IF EXISTS ev, ev_copy", "CREATE TABLE ev (t timestamptz PRIMARY KEY, n int)",
                     std::string("INSERT INTO ev SELECT '") + stZone.pszFirst +
                         "'::timestamptz + (i - 1) * interval '1 minute', i FROM generate_series(1, 240) i",
                     "CREATE TABLE ev_copy (t timestamptz PRIMARY KEY, n int)"}));
        // The local time each row reads as, in the session's zone.
        const pgntest::STWitnessResult stLocal =
            m_pclTemoin->stResult("SELECT n, to_char(t, 'YYYYMMDDHH24MISSMS') FROM ev ORDER BY t");
        ASSERT_EQ(stLocal.vRows.size(), 240u);
        std::map<std::wstring, std::vector<int>> mAlike;
        for (const auto& v : stLocal.vRows) mAlike[sWide(*v[1])].push_back(std::stoi(*v[0]));
        ASSERT_EQ(mAlike.size(), 180u);
        const std::string sAvant = sWitness("SELECT t, n FROM ev ORDER BY t");

        for (const int nWindow : {7, 10}) {
            SCOPED_TRACE(testing::Message() << "windows of " << nWindow);
            ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "ev", nWindow));
            EXPECT_EQ(vBrowse(L"t", L"n", true, 500), vRange(1, 240));
            EXPECT_EQ(vBrowse(L"t", L"n", false, 500), vRange(240, 1));
        }

        // Every record's value read finds the rows that read alike, and the filter on it the same.
        std::vector<std::pair<int, CAny>> vLus;
        for (bool b = bStep(L"t", PREMIER); b && vLus.size() < 300; b = bStep(L"t", SUIVANT))
            vLus.emplace_back(nInt(L"n"), clValue(L"t"));
        ASSERT_EQ(vLus.size(), 240u);
        for (const auto& [n, cl] : vLus) {
            SCOPED_TRACE(testing::Message() << "n " << n << " read as " << sTexte(cl));
            const std::vector<int>& vAttendus = mAlike[sTexte(cl)];
            EXPECT_EQ(vSeek(L"t", cl, L"n"), vAttendus);
            if (vAttendus.size() < 2 && n % 30 != 0) continue;
            const STFiltered st = stFilter(L"t", cl, L"n");
            EXPECT_EQ(st.vForward, vAttendus);
            EXPECT_EQ(st.vBackward, std::vector<int>(vAttendus.rbegin(), vAttendus.rend()));
            EXPECT_EQ(st.nCount, static_cast<long>(vAttendus.size()));
        }

        // A return to a position saved on either instant, or beside them, goes on to its neighbours.
        for (const int n : {60, 61, 91, 120, 121, 151, 180}) {
            SCOPED_TRACE(testing::Message() << "position on n " << n);
            EXPECT_EQ(stAfterReturn(L"t", L"n", n, true), std::make_pair(n, n + 1));
            EXPECT_EQ(stAfterReturn(L"t", L"n", n, false), std::make_pair(n, n - 1));
        }

        // The first instant's record copied into another table keeps its instant.
        ASSERT_TRUE(bReach(L"t", L"n", 90));
        ASSERT_NO_FATAL_FAILURE(Open(m_stCopie, "ev_copy", 7, eROAD::TABLE));
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_EQ(m_stFichier.piTable->bGetRecord(&m_stFichier.clContexte, &pclRecord, m_piError), 1);
        ASSERT_EQ(m_stCopie.piTable->bSetRecord(&m_stCopie.clContexte, pclRecord, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(m_stCopie.piTable->bQAjoute(&m_stCopie.clContexte, 0, SANS_BLOCAGE, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT c.n, c.t = e.t FROM ev_copy c JOIN ev e USING (n)"), "90|t;");
        Close(m_stCopie);
        // Added back under another key, a record of either instant keeps it, where the time is no key.
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP TABLE IF EXISTS evk", "CREATE TABLE evk (id int PRIMARY KEY, t timestamptz)",
                     "INSERT INTO evk SELECT n, t FROM ev WHERE n IN (91, 151)"}));
        ASSERT_NO_FATAL_FAILURE(Open(m_stCopie, "evk", 7));
        for (const int nId : {91, 151}) {
            eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
            const CAny clId = pgntest::clInt(nId);
            ASSERT_EQ(m_stCopie.piTable->bQRecherche(&m_stCopie.clContexte, L"id", &clId, 0, 1, SANS_BLOCAGE,
                                                     &eObtenu, 1, 0, m_piError),
                      1)
                << sErreur(m_piError);
            CNAKQRecord* pclEvk = nullptr;
            ASSERT_EQ(m_stCopie.piTable->bGetRecord(&m_stCopie.clContexte, &pclEvk, m_piError), 1);
            const CAny clNew = pgntest::clInt(nId + 1000);
            pclEvk->vSetItemValue(piItem(m_stCopie, L"id"), &clNew, 0);
            ASSERT_EQ(m_stCopie.piTable->bSetRecord(&m_stCopie.clContexte, pclEvk, m_piError), 1);
            EXPECT_EQ(m_stCopie.piTable->bQAjoute(&m_stCopie.clContexte, 0, SANS_BLOCAGE, m_piError), 1)
                << sErreur(m_piError);
        }
        EXPECT_EQ(
            sWitness("SELECT a.id, a.t = b.t FROM evk a JOIN evk b ON b.id = a.id + 1000 ORDER BY a.id"),
            "91|t;151|t;");
        // A query browses on any of its items, a time stamp that is no key too.
        if (m_eRoad == eROAD::QUERY) {
            EXPECT_EQ(vBrowse(L"t", L"id", true, 20, &m_stCopie), std::vector<int>({91, 1091, 151, 1151}));
            EXPECT_EQ(vBrowse(L"t", L"id", false, 20, &m_stCopie), std::vector<int>({1151, 151, 1091, 91}));
        }
        Close(m_stCopie);

        // A modify of the first instant's record changes that row alone; a delete of the second
        // instant's record deletes that row alone.
        ASSERT_TRUE(bReach(L"t", L"n", 91));
        ASSERT_TRUE(bSet(L"n", pgntest::clInt(10091)));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
        EXPECT_EQ(sWitness("SELECT t, CASE n WHEN 10091 THEN 91 ELSE n END FROM ev ORDER BY t"), sAvant);
        ASSERT_TRUE(bReach(L"t", L"n", 151));
        EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
        EXPECT_EQ(vWitnessInts("SELECT n FROM ev WHERE n IN (91, 151, 10091) ORDER BY t"),
                  std::vector<int>{10091});
        EXPECT_EQ(sWitness("SELECT count(*) FROM ev"), "239;");
        Close(m_stFichier);
    }
}

// Time stamps a quarter of a millisecond apart read alike four by four: a browse on their unique key
// reads each row once, whichever the direction and the window, and a return to a position on any of
// three keyless rows that read alike goes on to its neighbours.
TEST_P(ServerValueRowsOnEitherRoad, RowsThatReadAlikeBelowTheItemsPrecision) {
    ASSERT_NO_FATAL_FAILURE(Witness(
        {"DROP TABLE IF EXISTS fine, alike", "CREATE TABLE fine (at timestamp(6) UNIQUE, n int)",
         "INSERT INTO fine SELECT '2024-01-01'::timestamp + (i - 1) * interval '250 microseconds', i FROM "
         "generate_series(1, 2000) i",
         "CREATE TABLE alike (at timestamp(6), n int)", "CREATE INDEX alike_at ON alike (at)",
         // Added out of their order: the place tells rows alike apart, not their values.
         "INSERT INTO alike VALUES ('2024-01-01 00:00:00.0003', 3), ('2023-12-31 23:59:59', 0), "
         "('2024-01-01 00:00:00.0001', 1), ('2024-01-01 00:00:00.002', 4), ('2024-01-01 00:00:00.0002', "
         "2)"}));
    for (const int nWindow : {3, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "windows of " << nWindow);
        ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "fine", nWindow));
        EXPECT_EQ(vBrowse(L"at", L"n", true, 3000), vRange(1, 2000));
        EXPECT_EQ(vBrowse(L"at", L"n", false, 3000), vRange(2000, 1));
    }
    // The records of a key with duplicates, in the server's order of the key and then of the place.
    ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "alike", 2));
    const std::vector<int> vOrdre = vWitnessInts("SELECT n FROM alike ORDER BY at, ctid");
    EXPECT_EQ(vBrowse(L"at", L"n", true, 20), vOrdre);
    EXPECT_EQ(vBrowse(L"at", L"n", false, 20), std::vector<int>(vOrdre.rbegin(), vOrdre.rend()));
    for (size_t i = 0; i < vOrdre.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "position on n " << vOrdre[i]);
        EXPECT_EQ(stAfterReturn(L"at", L"n", vOrdre[i], true),
                  std::make_pair(vOrdre[i], i + 1 < vOrdre.size() ? vOrdre[i + 1] : -1));
        EXPECT_EQ(stAfterReturn(L"at", L"n", vOrdre[i], false),
                  std::make_pair(vOrdre[i], i > 0 ? vOrdre[i - 1] : -1));
    }
}

// Infinite keys read as the ends of the item's calendar: the record read from one is modified,
// deleted and sought as its own row, and a seek or a filter on the calendar's ends finds it.
TEST_P(ServerValueRowsOnEitherRoad, InfiniteKeysAreTheirOwnRows) {
    for (const char* pszType : {"date", "timestamp", "timestamptz"}) {
        SCOPED_TRACE(pszType);
        ASSERT_NO_FATAL_FAILURE(
            Witness({"DROP TABLE IF EXISTS idk",
                     std::string("CREATE TABLE idk (d ") + pszType + " PRIMARY KEY, note int)",
                     "INSERT INTO idk VALUES ('infinity', 1), ('-infinity', 2), ('2024-01-01', 3)"}));
        ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "idk", 7));
        for (const int nNote : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "note " << nNote);
            ASSERT_TRUE(bReach(L"d", L"note", nNote));
            const CAny clLu = clValue(L"d");
            EXPECT_EQ(vSeek(L"d", clLu, L"note"), std::vector<int>{nNote});
            const STFiltered st = stFilter(L"d", clLu, L"note");
            EXPECT_EQ(st.vForward, std::vector<int>{nNote});
            EXPECT_EQ(st.nCount, 1);
            ASSERT_TRUE(bReach(L"d", L"note", nNote));
            ASSERT_TRUE(bSet(L"note", pgntest::clInt(nNote + 10)));
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            EXPECT_EQ(vWitnessInts("SELECT note FROM idk ORDER BY note"),
                      nNote == 1   ? std::vector<int>({2, 3, 11})
                      : nNote == 2 ? std::vector<int>({3, 11, 12})
                                   : std::vector<int>({11, 12, 13}));
        }
        const std::string sAvant = sWitness("SELECT d, note FROM idk ORDER BY d");
        EXPECT_EQ(sAvant.substr(0, 10), "-infinity|");
        for (const int nNote : {11, 12, 13}) {
            SCOPED_TRACE(testing::Message() << "delete of note " << nNote);
            ASSERT_TRUE(bReach(L"d", L"note", nNote));
            EXPECT_EQ(bDelete(), 1) << sErreur(m_piError);
            EXPECT_EQ(sWitness("SELECT count(*) FROM idk WHERE note = " + std::to_string(nNote)), "0;");
        }
        EXPECT_EQ(sWitness("SELECT count(*) FROM idk"), "0;");
        Close(m_stFichier);
    }
    // Beside a real last millisecond of the calendar, infinity reads alike: a seek on that value finds
    // both, and each record read is written as its own row.
    ASSERT_NO_FATAL_FAILURE(
        Witness({"DROP TABLE IF EXISTS idk", "CREATE TABLE idk (d timestamp PRIMARY KEY, note int)",
                 "INSERT INTO idk VALUES ('9999-12-31 23:59:59.999', 1), ('infinity', 2)"}));
    ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "idk", 7));
    ASSERT_TRUE(bReach(L"d", L"note", 2));
    EXPECT_EQ(vSeek(L"d", clValue(L"d"), L"note"), std::vector<int>({1, 2}));
    for (const int nNote : {2, 1}) {
        ASSERT_TRUE(bReach(L"d", L"note", nNote));
        ASSERT_TRUE(bSet(L"note", pgntest::clInt(nNote + 10)));
        EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
    }
    EXPECT_EQ(sWitness("SELECT d, note FROM idk ORDER BY d"), "9999-12-31 23:59:59.999|11;infinity|12;");
}

// Durations past the millisecond read cut to it: a seek or a filter by the value read finds every
// row that reads alike, and the count under the filter is theirs.
TEST_P(ServerValueRowsOnEitherRoad, IntervalsBelowTheMillisecond) {
    ASSERT_NO_FATAL_FAILURE(
        Witness({"DROP TABLE IF EXISTS iv", "CREATE TABLE iv (id int PRIMARY KEY, d interval)",
                 "CREATE INDEX iv_d ON iv (d)",
                 "INSERT INTO iv VALUES (1, '00:00:00.0005'), (2, '23:59:59.9995'), (3, '00:00:00'), "
                 "(4, '23:59:59.999'), (5, '00:00:00.001'), (6, '1 day 00:00:00.0004')"}));
    ASSERT_NO_FATAL_FAILURE(Open(m_stFichier, "iv", 3));
    const pgntest::STWitnessResult stCut =
        m_pclTemoin->stResult("SELECT id, date_trunc('milliseconds', d)::text FROM iv ORDER BY d, id");
    std::map<std::string, std::vector<int>> mAlike;
    std::map<int, std::string> mCut;
    for (const auto& v : stCut.vRows) {
        mAlike[*v[1]].push_back(std::stoi(*v[0]));
        mCut[std::stoi(*v[0])] = *v[1];
    }
    for (int nId = 1; nId <= 6; ++nId) {
        SCOPED_TRACE(testing::Message() << "id " << nId);
        ASSERT_TRUE(bReach(L"id", L"id", nId));
        const CAny clLu = clValue(L"d");
        const std::vector<int>& vAttendus = mAlike[mCut[nId]];
        EXPECT_EQ(vSeek(L"d", clLu, L"id"), vAttendus);
        const STFiltered st = stFilter(L"d", clLu, L"id");
        EXPECT_EQ(st.vForward, vAttendus);
        EXPECT_EQ(st.nCount, static_cast<long>(vAttendus.size()));
    }
}

}  // namespace

namespace {

// A query that renames its items, orders its records its own way or reads them distinct names each
// row by its table's column all the same: the next window, a return to a position and a write.
TEST_F(ServerValueRows, AQueryOfItsOwnShapeNamesRowsByTheirColumns) {
    ASSERT_NO_FATAL_FAILURE(Witness({"DROP TABLE IF EXISTS rk", "CREATE TABLE rk (id int PRIMARY KEY, n int)",
                                     "INSERT INTO rk SELECT i, i FROM generate_series(1, 20) i"}));
    ASSERT_NO_FATAL_FAILURE(
        Open(m_stFichier, "rk", 7, eROAD::QUERY, {{L"id AS k", L"n"}, L"", false, false, L"k"}));
    EXPECT_EQ(vBrowse(L"k", L"n", true, 500), vRange(1, 20));
    EXPECT_EQ(vBrowse(L"k", L"n", false, 500), vRange(20, 1));
    EXPECT_EQ(vSeek(L"k", pgntest::clInt(12), L"n"), std::vector<int>({12}));
    EXPECT_EQ(stFilter(L"k", pgntest::clInt(12), L"n").vForward, std::vector<int>{12});
    ASSERT_TRUE(bReach(L"k", L"n", 3));
    ASSERT_TRUE(bSet(L"n", pgntest::clInt(103)));
    EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
    EXPECT_EQ(sWitness("SELECT id FROM rk WHERE n <> id"), "3;");

    for (const STRepeatedHour& stZone : kastZones) {
        SCOPED_TRACE(stZone.pszZone);
        ASSERT_NO_FATAL_FAILURE(Zone(stZone.pszZone));
        ASSERT_NO_FATAL_FAILURE(Witness(
            {"DROP TABLE IF EXISTS ev", "CREATE TABLE ev (t timestamptz PRIMARY KEY, n int)",
             std::string("INSERT INTO ev SELECT '") + stZone.pszFirst +
                 "'::timestamptz + (i - 1) * interval '1 minute', i FROM generate_series(1, 240) i"}));
        const std::string sAvant = sWitness("SELECT t, n FROM ev ORDER BY t");
        // A return to a position on either instant of the repeated hour goes on to its neighbours.
        const auto ReturnsToNeighbours = [this](const wchar_t* pszItem) {
            for (const int n : {61, 91, 121, 151}) {
                EXPECT_EQ(stAfterReturn(pszItem, L"n", n, true), std::make_pair(n, n + 1));
                EXPECT_EQ(stAfterReturn(pszItem, L"n", n, false), std::make_pair(n, n - 1));
            }
        };
        {
            SCOPED_TRACE("renamed");
            ASSERT_NO_FATAL_FAILURE(
                Open(m_stFichier, "ev", 7, eROAD::QUERY, {{L"n", L"t AS w"}, L"", false, false, L"w"}));
            EXPECT_EQ(vBrowse(L"w", L"n", true, 500), vRange(1, 240));
            EXPECT_EQ(vBrowse(L"w", L"n", false, 500), vRange(240, 1));
            ReturnsToNeighbours(L"w");
            ASSERT_TRUE(bReach(L"w", L"n", 91));
            ASSERT_TRUE(bSet(L"n", pgntest::clInt(10091)));
            EXPECT_EQ(bModify(), 1) << sErreur(m_piError);
            EXPECT_EQ(sWitness("SELECT t, CASE n WHEN 10091 THEN 91 ELSE n END FROM ev ORDER BY t"), sAvant);
            ASSERT_NO_FATAL_FAILURE(Witness({"UPDATE ev SET n = 91 WHERE n = 10091"}));
        }
        {
            SCOPED_TRACE("in the query's descending order, on an alias of the table");
            ASSERT_NO_FATAL_FAILURE(
                Open(m_stFichier, "ev", 10, eROAD::QUERY, {{}, L"e", false, false, L"t DESC"}));
            EXPECT_EQ(vBrowse(L"t", L"n", true, 500), vRange(240, 1));
            EXPECT_EQ(vBrowse(L"t", L"n", false, 500), vRange(1, 240));
        }
        {
            SCOPED_TRACE("distinct");
            ASSERT_NO_FATAL_FAILURE(
                Open(m_stFichier, "ev", 7, eROAD::QUERY, {{L"t", L"n"}, L"", false, true, L"t"}));
            EXPECT_EQ(vBrowse(L"t", L"n", true, 500), vRange(1, 240));
            EXPECT_EQ(vBrowse(L"t", L"n", false, 500), vRange(240, 1));
            ReturnsToNeighbours(L"t");
        }
        Close(m_stFichier);
    }
}

}  // namespace
