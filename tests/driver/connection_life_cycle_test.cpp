// The life of a connection: the close rule, transactions begun, nested, committed and rolled back
// through the connection, one-off statements on the server, versions and the client library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_fixture.h"
#include "driver/na_error.h"
#include "driver/transaction.h"
#include "interfaces/vm_values.h"
#include "values/any.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// The statements a connection sends to its server, recorded instead of run.
class CConnexionEnregistree : public CTestConnexion {
public:
    using CTestConnexion::CTestConnexion;
    // Records the text, then answers m_bExecAnswer. A failure also moves the reported server state
    // to m_eServeurApresEchec, so code that asks eGetServerTransaction after a failed statement
    // sees what the failure did. A null text is recorded as "(null)" because a std::wstring cannot
    // be built from a null pointer.
    int bExecuteQueryNoResult(CNAError*, const wchar_t* pszSQL) override {
        m_vecSQL.push_back(pszSQL ? pszSQL : L"(null)");
        if (!m_bExecAnswer) m_eServeur = m_eServeurApresEchec;
        return m_bExecAnswer;
    }
    // The state is the one the test last set: a recorded BEGIN or ROLLBACK does not change it, so
    // a test that depends on it has to set it before each step.
    eSERVERTRANSACTION eGetServerTransaction() override { return m_eServeur; }
    void _CancelRecordLock(CNATransaction*) override { ++m_nCancelLocks; }
    // The first row's value: the text set by the test, NULL when there is none.
    int bGetRequestedValue(CNAError*, CAny* pclValue, int, const wchar_t* pszSQL) override {
        m_vecSQL.push_back(pszSQL);
        // The value is filled before the answer is given, so a call that fails still leaves a text
        // in pclValue. RequestedValueAsText relies on this to show that the caller ignores it.
        pclValue->SetType(VG_PSTRW, 0);
        if (m_pszValue)
            pclValue->clGetIntern().SetValue(m_pszValue, wcslen(m_pszValue) * sizeof(wchar_t));
        else
            pclValue->SetNull();
        return m_bExecAnswer;
    }
    // Borrowed, not copied: the text must live until the last request that reads it. Null stands
    // for an SQL NULL.
    const wchar_t* m_pszValue = nullptr;
    std::vector<std::wstring> m_vecSQL;
    // Shared by bExecuteQueryNoResult and bGetRequestedValue: setting it to 0 makes both fail.
    int m_bExecAnswer = 1;
    int m_nCancelLocks = 0;
    // What the server says of its transaction, and what it says after a statement failed.
    eSERVERTRANSACTION m_eServeur = NA_SERVERTRANSACTION_UNKNOWN;
    eSERVERTRANSACTION m_eServeurApresEchec = NA_SERVERTRANSACTION_UNKNOWN;
};

// The connection is built on the runtime description held by m_hote. TearDown deletes the
// connection before the fixture's members are destroyed, so the description outlives it.
class LifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        m_pcl = new CConnexionEnregistree(L"id", m_hote.pi());
        m_pcl->SetPostgreSQL();
    }
    // The pointer is not reset, so a test that calls this by hand must call SetUp next, or the
    // framework's own TearDown would delete the connection twice.
    void TearDown() override { delete m_pcl; }
    CDescriptionHote m_hote;
    CConnexionEnregistree* m_pcl = nullptr;
};

TEST_F(LifeCycle, CommitWithoutBeginFailsWithTheName) {
    for (int bRollback : {0, 1}) {
        CNAError clErreur;
        EXPECT_EQ(bRollback ? m_pcl->bTransactionRollBack(&clErreur, L"T1")
                            : m_pcl->bTransactionCommit(&clErreur, L"T1"),
                  0);
        EXPECT_EQ(clErreur.dwGetErrorId(), 9u);
        EXPECT_EQ(clErreur.eGetErrorType(), NA_ERRORTYPE_GENERIC);
        EXPECT_NE(std::wstring(clErreur.pszGetError())
                      .find(L"La transaction <T1> n'est pas une transaction valide."),
                  std::wstring::npos);
    }
    // Both the error and the name may be null: the call still answers 0, and none of the refused
    // calls has sent a statement.
    EXPECT_EQ(m_pcl->bTransactionCommit(nullptr, nullptr), 0);
    EXPECT_TRUE(m_pcl->m_vecSQL.empty());
}

TEST_F(LifeCycle, BeginOpensThenNestsInsteadOfASecondServerTransaction) {
    EXPECT_EQ(m_pcl->bTransactionBegin(nullptr, L"T1"), 1);
    EXPECT_EQ(m_pcl->m_nOpens, 1);
    EXPECT_EQ(m_pcl->_bTransactionOpened(), 1);
    EXPECT_EQ(m_pcl->bTransactionBegin(nullptr, L"T2"), 1);
    // Without a name the innermost level is the one committed: T2 is released and T1 stays open,
    // as the check two lines below shows.
    EXPECT_EQ(m_pcl->bTransactionCommit(nullptr, nullptr), 1);
    EXPECT_EQ(m_pcl->m_nCancelLocks, 1);
    EXPECT_EQ(m_pcl->_bTransactionOpened(), 1);
    // The name is matched without regard to case: "t1" ends the transaction begun as "T1".
    EXPECT_EQ(m_pcl->bTransactionRollBack(nullptr, L"t1"), 1);
    EXPECT_EQ(m_pcl->m_nCancelLocks, 2);
    EXPECT_EQ(m_pcl->_bTransactionOpened(), 0);
    // Nesting runs inside the one server transaction, as a savepoint of it.
    EXPECT_EQ(m_pcl->m_vecSQL,
              (std::vector<std::wstring>{L"BEGIN", L"SAVEPOINT \"pgnative_level_2\"",
                                         L"RELEASE SAVEPOINT \"pgnative_level_2\"", L"ROLLBACK"}));
    // An ended transaction stays attached to the connection, inactive and held by a single
    // reference, until _CloseTransactions lets it go.
    ASSERT_NE(m_pcl->pclGetTransactionNoRef(), nullptr);
    EXPECT_EQ(m_pcl->pclGetTransactionNoRef()->nGetRefCount(), 1);
    m_pcl->_CloseTransactions();
    EXPECT_EQ(m_pcl->pclGetTransactionNoRef(), nullptr);
}

// The driver's idea of the transaction follows the server's: a transaction the server no longer has
// (the session was lost, the program's own SQL ended it) and one a failed statement spoiled.
TEST_F(LifeCycle, TransactionFollowsWhatTheServerSays) {
    // In PostgreSQL, ROLLBACK TO undoes the work but keeps the savepoint defined, hence the
    // RELEASE after it. Both travel in one text, which is why they are joined by a semicolon and
    // not by the " | " that the loop puts between separate statements.
    const std::wstring sBack2 =
        L"ROLLBACK TO SAVEPOINT \"pgnative_level_2\"; RELEASE SAVEPOINT \"pgnative_level_2\"";
    enum eVERBE { BEGIN, COMMIT, ROLLBACK };
    // nNiveaux is the number of levels begun beforehand, eServeur what the server reports when the
    // verb is called, and sServeur the statements that verb sends, empty for none. nNiveauxActifs
    // counts the levels still active afterwards. An nErreur of 0 means that the error is not
    // checked, not that the call succeeds: the last row expects a failure and has 0.
    const struct {
        const wchar_t* pszCas;
        int nNiveaux;
        eSERVERTRANSACTION eServeur;
        int bExecAnswer;
        eVERBE eVerbe;
        int bResultat;
        std::wstring sServeur;
        int nNiveauxActifs;
        unsigned nErreur;
    } astCas[] = {
        {L"gone: a commit fails and sends nothing", 2, NA_SERVERTRANSACTION_NONE, 1, COMMIT, 0, L"", 0, 61},
        {L"gone: a rollback has nothing left to do", 2, NA_SERVERTRANSACTION_NONE, 1, ROLLBACK, 1, L"", 0, 0},
        {L"gone: a begin starts a new transaction", 2, NA_SERVERTRANSACTION_NONE, 1, BEGIN, 1, L"BEGIN", 1,
         0},
        {L"failed inner level: its commit rolls it back", 2, NA_SERVERTRANSACTION_FAILED, 1, COMMIT, 0,
         sBack2, 1, 61},
        {L"failed transaction: its commit rolls it back", 1, NA_SERVERTRANSACTION_FAILED, 1, COMMIT, 0,
         L"ROLLBACK", 0, 61},
        {L"failed inner level: a rollback is plain", 2, NA_SERVERTRANSACTION_FAILED, 1, ROLLBACK, 1, sBack2,
         1, 0},
        {L"running: an inner commit that fails with the session leaves nothing active", 2,
         NA_SERVERTRANSACTION_RUNNING, 0, COMMIT, 0, L"RELEASE SAVEPOINT \"pgnative_level_2\"", 0, 0},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.pszCas);
        // Each case needs a fresh connection, so the fixture is cycled by hand; the framework's
        // own TearDown releases the last one.
        TearDown();
        SetUp();
        // The server must report a running transaction while the levels are set up. With NONE, the
        // second begin would start a new transaction instead of nesting, as the third row shows.
        m_pcl->m_eServeur = NA_SERVERTRANSACTION_RUNNING;
        ASSERT_EQ(m_pcl->bTransactionBegin(nullptr, L"T1"), 1);
        if (st.nNiveaux > 1) {
            ASSERT_EQ(m_pcl->bTransactionBegin(nullptr, L"T2"), 1);
        }
        // Drops the BEGIN and SAVEPOINT of the setup, so that the comparison covers the tested
        // verb alone.
        m_pcl->m_vecSQL.clear();
        m_pcl->m_eServeur = st.eServeur;
        m_pcl->m_bExecAnswer = st.bExecAnswer;
        // Takes effect just in the row whose bExecAnswer is 0: the RELEASE fails, the server then
        // reports NONE, and the outer level becomes inactive along with the inner one.
        m_pcl->m_eServeurApresEchec = NA_SERVERTRANSACTION_NONE;
        CNAError clErreur;
        const int b = st.eVerbe == BEGIN    ? m_pcl->bTransactionBegin(&clErreur, L"T3")
                      : st.eVerbe == COMMIT ? m_pcl->bTransactionCommit(&clErreur, nullptr)
                                            : m_pcl->bTransactionRollBack(&clErreur, nullptr);
        EXPECT_EQ(b, st.bResultat);
        std::wstring sSQL;
        for (const auto& s : m_pcl->m_vecSQL) sSQL += (sSQL.empty() ? L"" : L" | ") + s;
        EXPECT_EQ(sSQL, st.sServeur);
        // Walks from the connection's transaction inwards and stops at the first inactive level,
        // so an active level below an inactive one would not be counted.
        int nActifs = 0;
        for (CNATransaction* pcl = m_pcl->pclGetTransactionNoRef(); pcl != nullptr && pcl->bIsActive();
             pcl = pcl->pclGetInternalTransactionNoRef())
            ++nActifs;
        EXPECT_EQ(nActifs, st.nNiveauxActifs);
        if (st.nErreur != 0) {
            EXPECT_EQ(clErreur.dwGetErrorId(), st.nErreur);
            EXPECT_NE(std::wstring(clErreur.pszGetError()).find(L"Impossible de valider la transaction."),
                      std::wstring::npos)
                << clErreur.pszGetError();
        }
    }
}

// The connection is opened before anything is sent: when that fails, no BEGIN goes out and no
// transaction object is left behind.
TEST_F(LifeCycle, BeginFailsWhenTheConnectionCannotOpen) {
    m_pcl->m_bOpenAnswer = 0;
    EXPECT_EQ(m_pcl->bTransactionBegin(nullptr, L"T"), 0);
    EXPECT_EQ(m_pcl->pclGetTransactionNoRef(), nullptr);
    EXPECT_TRUE(m_pcl->m_vecSQL.empty());
}

// Automatic closing needs two things at once: a close requested, which is the initial state, and
// no open transaction. A request made inside the transaction is remembered and takes effect at the
// commit.
TEST_F(LifeCycle, CloseRuleWaitsForTheTransaction) {
    EXPECT_EQ(m_pcl->bGetCloseRequested(), 1);
    EXPECT_EQ(m_pcl->bAutoCloseEnabled(), 1);
    m_pcl->SetCloseRequested(0);
    EXPECT_EQ(m_pcl->bAutoCloseEnabled(), 0);
    ASSERT_EQ(m_pcl->bTransactionBegin(nullptr, L"T"), 1);
    m_pcl->SetCloseRequested(1);
    EXPECT_EQ(m_pcl->bAutoCloseEnabled(), 0);
    ASSERT_EQ(m_pcl->bTransactionCommit(nullptr, L"T"), 1);
    EXPECT_EQ(m_pcl->bAutoCloseEnabled(), 1);
    // Resume and activation only reach a running transaction.
    EXPECT_EQ(m_pcl->bResumeCurrentTransaction(nullptr), 1);
    // The transaction is already committed here, so there is nothing to reach, and both calls
    // still succeed.
    EXPECT_EQ(m_pcl->bActiveCurrentTransaction(nullptr, 0), 1);
}

TEST_F(LifeCycle, ServerStatementsOfTheConnection) {
    EXPECT_EQ(m_pcl->bSQLBloque(nullptr, L"\"public\".\"client\""), 1);
    EXPECT_EQ(m_pcl->bSQLBloque(nullptr, L""), 1);
    EXPECT_EQ(m_pcl->bSQLBloqueRequete(nullptr, L"SELECT * FROM t"), 1);
    // The cast picks the overload: a bare nullptr would fit the text version as well and be
    // ambiguous.
    EXPECT_EQ(m_pcl->bSQLBloque(nullptr, static_cast<ISQLParserInformation*>(nullptr)), 0);
    // The lock of a parsed query does not exist on the server, and the failure says so.
    CNAError clNonSupportee;
    EXPECT_EQ(m_pcl->bSQLBloque(&clNonSupportee, static_cast<ISQLParserInformation*>(nullptr)), 0);
    EXPECT_EQ(clNonSupportee.nGetUserErrorCode(), 8u);
    // A bare name is put between quotes, whereas the quoted name above goes out as given. The
    // length checks that a long name arrives uncut.
    const std::wstring sLong(3000, L'x');
    EXPECT_EQ(m_pcl->bSQLBloque(nullptr, sLong.c_str()), 1);
    // Six lock calls but four statements: the two refused ones sent nothing.
    ASSERT_EQ(m_pcl->m_vecSQL.size(), 4u);
    EXPECT_EQ(m_pcl->m_vecSQL[0], L"LOCK TABLE \"public\".\"client\"");
    EXPECT_EQ(m_pcl->m_vecSQL[1], L"LOCK TABLE ");
    EXPECT_EQ(m_pcl->m_vecSQL[2], L"SELECT * FROM t FOR UPDATE");
    EXPECT_EQ(m_pcl->m_vecSQL[3], L"LOCK TABLE \"" + sLong + L"\"");
    EXPECT_EQ(m_pcl->bOpenCreate(nullptr), 1);
    EXPECT_EQ(m_pcl->m_nOpens, 1);

    CNAError clErreur;
    EXPECT_EQ(m_pcl->bDiagnose(&clErreur, nullptr, L"CLIENT", 0), 0);
    EXPECT_EQ(clErreur.dwGetErrorId(), 8u);
    EXPECT_EQ(clErreur.eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
    EXPECT_EQ(std::wstring(clErreur.pszGetLogicalTableName()), L"CLIENT");
    EXPECT_EQ(m_pcl->bInitError(&clErreur, 1, 2), 0);
    EXPECT_EQ(m_pcl->eGetNAErrorType(23505), NA_ERRORTYPE_GENERIC);
}

TEST_F(LifeCycle, RequestedValueAsText) {
    CTString clTexte(L"old");
    m_pcl->m_pszValue = L"15.4";
    EXPECT_EQ(m_pcl->bGetRequestedValueString(nullptr, &clTexte, 0, L"SHOW SERVER_VERSION"), 1);
    EXPECT_EQ(std::wstring(clTexte.pszGet()), L"15.4");
    // A NULL counts as success but leaves the receiving text alone, so "15.4" is still there.
    m_pcl->m_pszValue = nullptr;
    EXPECT_EQ(m_pcl->bGetRequestedValueString(nullptr, &clTexte, 0, L"SHOW X"), 1);
    EXPECT_EQ(std::wstring(clTexte.pszGet()), L"15.4");
    // On failure the text is kept too, although the recorder has already put "new" in the value.
    m_pcl->m_bExecAnswer = 0;
    m_pcl->m_pszValue = L"new";
    EXPECT_EQ(m_pcl->bGetRequestedValueString(nullptr, &clTexte, 0, L"SHOW Y"), 0);
    EXPECT_EQ(std::wstring(clTexte.pszGet()), L"15.4");
}

TEST(ConnectionVersions, DecomposeKeepsWhatIsMissing) {
    struct Cas {
        const wchar_t* pszTexte;
        int nMajeur, nMineur, nRevision;
    } const aCas[] = {
        {L"12.4", 12, 4, 77}, {L"9.6.24", 9, 6, 24}, {L"15beta2", 15, 66, 77},
        {L"", 55, 66, 77},    {L"x.3", 55, 3, 77},
    };
    for (const Cas& c : aCas) {
        // Recognisable starting values show which parts were left untouched. "15beta2" sets the
        // major to 15 and keeps 66 and 77; "x.3" keeps 55 but still reads the minor 3. The call
        // answers 1 even for an empty text.
        int nMajeur = 55, nMineur = 66, nRevision = 77;
        const CTString clTexte(c.pszTexte);
        EXPECT_EQ(
            CNAConnectionDescription::g_bDecomposeVersion(nullptr, &clTexte, &nMajeur, &nMineur, &nRevision),
            1);
        EXPECT_EQ(nMajeur, c.nMajeur) << c.pszTexte;
        EXPECT_EQ(nMineur, c.nMineur) << c.pszTexte;
        EXPECT_EQ(nRevision, c.nRevision) << c.pszTexte;
    }
    CDescriptionHote hote;
    CTestConnexion cl(L"id", hote.pi());
    cl.m_clServerVersion.Set(L"16.1");
    EXPECT_EQ(cl._bDecomposeServerVersion(nullptr), 1);
    EXPECT_EQ(cl.nGetServerMajor(), 16);
    EXPECT_EQ(cl.nGetServerMinor(), 1);
    EXPECT_EQ(cl.nGetServerRevision(), 0);
}

TEST(ConnectionFiles, ProgramNameAndApplicationName) {
    CTString clChemin;
    ASSERT_EQ(CNAConnectionDescription::g_bGetModuleFileName(nullptr, &clChemin), 1);
    EXPECT_NE(std::wstring(clChemin.pszGet()).find(L"test_driver"), std::wstring::npos);
    CTString clNom;
    ASSERT_EQ(CNAConnectionDescription::g_bGetExeName(&clNom), 1);
    // The expected name is that of the test executable, so renaming the target breaks this test.
    EXPECT_EQ(std::wstring(clNom.pszGet()), L"test_driver");

    CDescriptionHote hote;
    CTestConnexion clSans(L"id", hote.pi());
    // With no "Application Name" in the extended information, the executable's name is used.
    EXPECT_EQ(std::wstring(clSans.pszGetApplicationName()), L"test_driver");
    CDescriptionHote hoteNomme;
    hoteNomme->ExtendedInfo(L"Application Name=compta");
    CTestConnexion clNomme(L"id", hoteNomme.pi());
    EXPECT_EQ(std::wstring(clNomme.pszGetApplicationName()), L"compta");
}

TEST(ConnectionFiles, ClientLibraryWanted) {
    // The library path is a static member shared by every connection, so it is saved here and put
    // back at the end. Keep the checks in between non-fatal: a failing ASSERT would return before
    // the restore and leave the altered path to later tests.
    const CTString clAvant(CNAConnectionDescription::m_csClientLibrary);
    CNAConnectionDescription::m_csClientLibrary.Set(L"/usr/lib/libpq.so.5");
    struct Cas {
        const wchar_t* pszOption;
        // An empty option accepts the loaded library. A full path is compared without regard to
        // case, and a bare file name with the file part alone. The same file name in another
        // directory is refused.
        int bOk;
    } const aCas[] = {
        {L"", 1},           {L"/USR/LIB/LIBPQ.SO.5", 1}, {L"libpq.so.5", 1}, {L"/opt/libpq.so.5", 0},
        {L"libpq.so.4", 0},
    };
    for (const Cas& c : aCas) {
        CDescriptionHote hote;
        hote->ExtendedInfo((std::wstring(L"ZT CLIENT LIBRARY=") + c.pszOption).c_str());
        CTestConnexion cl(L"id", hote.pi());
        CNAError clErreur;
        EXPECT_EQ(cl._bCheckClientLibraryWanted(&clErreur), c.bOk) << c.pszOption;
        if (!c.bOk) {
            EXPECT_EQ(clErreur.dwGetErrorId(), 74u);
            EXPECT_NE(std::wstring(clErreur.pszGetError()).find(L"<" + std::wstring(c.pszOption) + L">"),
                      std::wstring::npos);
        }
    }
    CNAConnectionDescription::m_csClientLibrary = clAvant;
}

}  // namespace
