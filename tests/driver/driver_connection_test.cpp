// The driver's table of connections: the identification key (with the password as a digest), the
// sharing of one connection by equal descriptions, the runtime's opens and closes, and the verbs
// that refuse a connection they do not know.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection_fixture.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "values/any.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// A connection that counts the live instances and the closes of its session.
class CConnexionComptee : public CTestConnexion {
public:
    // The constructor and destructor keep ms_nVivantes, so a connection that outlives its test, or
    // one released too late, shows up as a count other than 0.
    CConnexionComptee(const wchar_t* pszId, INAConnectionDescription* pi) : CTestConnexion(pszId, pi) {
        ++ms_nVivantes;
    }
    ~CConnexionComptee() override { --ms_nVivantes; }
    // Counts the request and then leaves the closing to the base. The count belongs to the
    // instance, so it can be read only while the connection lives.
    int bClose(CNAError* pclError) override {
        ++m_nFermetures;
        return CTestConnexion::bClose(pclError);
    }
    int m_nFermetures = 0;
    static int ms_nVivantes;
};
int CConnexionComptee::ms_nVivantes = 0;

// The generic driver with the test connection as its back end's.
class CDriverTest : public CNADriver {
public:
    CNAConnectionDescription* _pclAllocConnectionDescription(const wchar_t* pszId,
                                                             INAConnectionDescription* pi) override {
        auto* pcl = new CConnexionComptee(pszId, pi);
        pcl->m_bOpenAnswer = m_bOpenAnswer;
        // The vector takes no reference. Its size stays a true count of the connections made, but
        // an entry may be followed only while its connection is alive.
        m_vecCreees.push_back(pcl);
        return pcl;
    }
    int m_bOpenAnswer = 1;
    std::vector<CConnexionComptee*> m_vecCreees;
};

// Releases the handed-out error at the end of the scope, also when an ASSERT leaves the test
// early.
struct CHandedOut {
    INAError* pi = nullptr;
    ~CHandedOut() {
        if (pi) pi->Release();
    }
};

class DriverConnection : public ::testing::Test {
protected:
    void SetUp() override {
        m_hote->Name(L"Compta").Server(L"db1").User(L"u").Password(L"secret").ExtendedInfo(L"x=1");
    }
    // Googletest calls TearDown before it destroys the fixture's members. The driver could still
    // hold connections then, which is why each test ends with DropDriver.
    void TearDown() override { EXPECT_EQ(CConnexionComptee::ms_nVivantes, 0); }

    std::wstring sKey(INAConnectionDescription* pi) {
        CTString cl;
        // The key is read into a local string, so it is copied into the std::wstring on return,
        // before that string goes.
        EXPECT_EQ(m_pclDriver->bBuildCnxIdentification(&cl, pi), 1);
        return cl.pszGet();
    }

    CDescriptionHote m_hote;
    // Destroyed before the test's end checks: the driver releases what it still holds.
    std::unique_ptr<CDriverTest> m_pclDriver = std::make_unique<CDriverTest>();
    // Bound through m_pclDriver, so it must stay declared after it; once DropDriver has run, it
    // may no longer be used.
    INADriver& m_i = *m_pclDriver;

    void DropDriver() { m_pclDriver.reset(); }
};

TEST_F(DriverConnection, KeyNamesEveryFieldAndOnlyADigestOfThePassword) {
    // The key has eight fields in a fixed order, and a field without a value is written as NULL
    // and not left out. The password is present only as 64 hexadecimal digits.
    EXPECT_EQ(
        sKey(m_hote.pi()),
        L"Connection=Compta;Provider=NULL;ExtendedInformation=x=1;Data source=db1;Database=NULL;user id=u;"
        L"password=2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411;access=RW");

    CDescriptionHote vide;
    // Read access ends the key in "access=R", where the first description, which sets no access,
    // ends in "access=RW". A missing password gives NULL and no digest.
    vide->Access(static_cast<eNA_ACCESS>(NA_ACCESSMODE_READ));
    EXPECT_EQ(
        sKey(vide.pi()),
        L"Connection=NULL;Provider=NULL;ExtendedInformation=NULL;Data source=NULL;Database=NULL;user id=NULL;"
        L"password=NULL;access=R");

    // A password of accented letters is digested from its UTF-8 bytes.
    CDescriptionHote accent;
    // Three letters make five UTF-8 bytes, c3 a9 74 c3 a9, because each accented letter takes two.
    // Digesting the wide characters would give another key.
    accent->Password(L"\u00e9t\u00e9");
    const std::wstring s = sKey(accent.pi());
    EXPECT_EQ(s.find(L"\u00e9t\u00e9"), std::wstring::npos);
    // The closing semicolon is part of the search, so the digest must end exactly there.
    EXPECT_NE(s.find(L"password=bd072c9f02494f5588fdfe298f1b1b4c9af7a0685aeafdf856fb1d73d0e89e65;"),
              std::wstring::npos)
        << s;
    DropDriver();
}

// Only descriptions equal to the letter share a connection: a user, a database or a password that
// differs in case alone (or in an accent) is another login on the server, never the same session.
TEST_F(DriverConnection, EqualDescriptionsShareOneConnectionAnyDifferenceSeparates) {
    CHandedOut out;
    // A separate description object with the same field values as m_hote: sharing must follow the
    // values, not the object. Each of the others below changes a single field.
    CDescriptionHote pareille;
    pareille->Name(L"Compta").Server(L"db1").User(L"u").Password(L"secret").ExtendedInfo(L"x=1");
    CDescriptionHote autreUtilisateur;
    autreUtilisateur->Name(L"Compta").Server(L"db1").User(L"U").Password(L"secret").ExtendedInfo(L"x=1");
    // Differs in the extended information alone, X=1 against x=1; the database is varied by
    // autreBaseParDefaut.
    CDescriptionHote autreBase;
    autreBase->Name(L"Compta").Server(L"db1").User(L"u").Password(L"secret").ExtendedInfo(L"X=1");
    CDescriptionHote autreAccent;
    autreAccent->Name(L"Compt\u00e0").Server(L"db1").User(L"u").Password(L"secret").ExtendedInfo(L"x=1");
    CDescriptionHote autreMotDePasse;
    autreMotDePasse->Name(L"Compta").Server(L"db1").User(L"u").Password(L"Secret").ExtendedInfo(L"x=1");
    CDescriptionHote autreBaseParDefaut;
    autreBaseParDefaut->Name(L"Compta").Server(L"db1").User(L"u").Password(L"secret").ExtendedInfo(L"x=1");
    autreBaseParDefaut->DataBase(L"ventes");

    ASSERT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 1);
    ASSERT_EQ(m_i.bOpenConnection(pareille.pi(), out.pi), 1);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 1u);
    unsigned nAttendues = 1;
    for (CDescriptionHote* pcl :
         {&autreUtilisateur, &autreBase, &autreAccent, &autreMotDePasse, &autreBaseParDefaut}) {
        ASSERT_EQ(m_i.bOpenConnection(pcl->pi(), out.pi), 1);
        EXPECT_EQ(m_pclDriver->dwGetNbConnection(), ++nAttendues);
    }
    // Seven opens made six connections: one shared by the two equal descriptions and one for each
    // of the five that differ.
    EXPECT_EQ(m_pclDriver->m_vecCreees.size(), 6u);
    EXPECT_EQ(out.pi, nullptr);
    DropDriver();
}

TEST_F(DriverConnection, EachCloseGivesBackOneOpenAndTheLastEndsTheSession) {
    CHandedOut out;
    ASSERT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 1);
    ASSERT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 1);
    ASSERT_EQ(m_pclDriver->m_vecCreees.size(), 1u);
    CConnexionComptee* pcl = m_pclDriver->m_vecCreees[0];
    EXPECT_EQ(pcl->nGetRefCount(), 3);  // the table's and two runtime opens
    EXPECT_EQ(pcl->m_nOpens, 2);

    EXPECT_EQ(m_i.bCloseConnection(m_hote.pi(), out.pi), 1);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 1u);
    // The first close takes the count from 3 to 2 and must not touch the session, as another
    // runtime open still uses it.
    EXPECT_EQ(pcl->m_nFermetures, 0);
    EXPECT_EQ(pcl->bGetCloseRequested(), 0);

    // This close gives back the last open, and the connection is destroyed within the call; pcl
    // must not be followed after it.
    EXPECT_EQ(m_i.bCloseConnection(m_hote.pi(), out.pi), 1);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);
    EXPECT_EQ(CConnexionComptee::ms_nVivantes, 0);

    // Closing what is not open changes nothing and reports nothing.
    EXPECT_EQ(m_i.bCloseConnection(m_hote.pi(), out.pi), 1);
    EXPECT_EQ(out.pi, nullptr);
    DropDriver();
}

TEST_F(DriverConnection, CloseWithoutOpenNeverDropsTheTablesReference) {
    // A connection the driver made for a transaction verb, never opened by the runtime.
    CNAConnectionDescription* pcl = m_pclDriver->_pclGetConnection(m_hote.pi());
    ASSERT_NE(pcl, nullptr);
    // A connection made this way starts marked for closing, as the test of nReleaseConnection
    // shows. Clearing the mark lets it stay in the table when the last user goes.
    pcl->SetCloseRequested(0);
    CHandedOut out;
    EXPECT_EQ(m_i.bCloseConnection(m_hote.pi(), out.pi), 1);
    EXPECT_EQ(m_i.bCloseConnection(m_hote.pi(), out.pi), 1);
    // The two references are the table's and the one _pclGetConnection gave this test. Neither
    // belongs to a runtime open, so two closes must leave both in place.
    EXPECT_EQ(pcl->nGetRefCount(), 2);
    // Answers 1, the table's own reference, since the mark was cleared; with the mark set the same
    // release would remove the connection and answer 0.
    EXPECT_EQ(m_pclDriver->nReleaseConnection(pcl), 1);
    DropDriver();
}

TEST_F(DriverConnection, FailedOpenLeavesTheTableAtOnceWithANonFatalError) {
    m_pclDriver->m_bOpenAnswer = 0;
    CHandedOut out;
    EXPECT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 0);
    ASSERT_NE(out.pi, nullptr);
    EXPECT_EQ(out.pi->eGetErrorLevel(), NA_ERRORLEVEL_NONFATAL);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);
    // The failed connection is destroyed within the call and does not wait for the driver to go.
    EXPECT_EQ(CConnexionComptee::ms_nVivantes, 0);

    // The next open builds a new connection.
    m_pclDriver->m_bOpenAnswer = 1;
    EXPECT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 1);
    // The vector still counts the failed connection although it is gone, so 2 means that the
    // second open made a new one.
    EXPECT_EQ(m_pclDriver->m_vecCreees.size(), 2u);
    DropDriver();
}

TEST_F(DriverConnection, ReleaseAboveTheLastTwoNeverCloses) {
    CNAConnectionDescription* pcl = m_pclDriver->_pclGetConnection(m_hote.pi());
    ASSERT_NE(pcl, nullptr);
    // Stands for a second user: the count is now the table's reference, the lookup's and this one.
    pcl->AddRef();
    EXPECT_EQ(pcl->nGetRefCount(), 3);
    EXPECT_EQ(pcl->bGetCloseRequested(), 1);
    // Going from 3 to 2 leaves a user besides the table, so the connection stays although it is
    // marked for closing.
    EXPECT_EQ(m_pclDriver->nReleaseConnection(pcl), 2);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 1u);
    // Only the table's own reference is left after this one: a connection marked for closing goes.
    EXPECT_EQ(m_pclDriver->nReleaseConnection(pcl), 0);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);
    DropDriver();
}

TEST_F(DriverConnection, UnknownConnectionsAreRefusedWithErrorFourteenAndNoneIsMade) {
    // Each verb's error text must hold its own pszSite, so the five refusals can be told apart
    // although they share error 14.
    const struct {
        const wchar_t* pszVerbe;
        const wchar_t* pszSite;
    } astCas[] = {
        {L"commit", L"IEZTPSQL=5.4"},     {L"rollback", L"IEZTPSQL=5.5"}, {L"lock table", L"IEZTPSQL=5.1"},
        {L"lock query", L"IEZTPSQL=5.2"}, {L"diagnose", L"IEZTPSQL=5.3"},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.pszVerbe);
        CHandedOut out;
        const std::wstring sVerbe = st.pszVerbe;
        CAny clResultat;
        // Stays -1 if a name in the table matches none of the branches below, which then fails the
        // check for 0.
        int b = -1;
        if (sVerbe == L"commit") b = m_i.bTransactionCommit(m_hote.pi(), L"T", out.pi);
        if (sVerbe == L"rollback") b = m_i.bTransactionRollBack(m_hote.pi(), nullptr, out.pi);
        if (sVerbe == L"lock table") b = m_i.bSQLBloqueTable(m_hote.pi(), L"CLIENT", out.pi);
        if (sVerbe == L"lock query") b = m_i.bSQLBloqueRequete(m_hote.pi(), nullptr, out.pi);
        if (sVerbe == L"diagnose") b = m_i.bQConnexionDiagnose(&clResultat, m_hote.pi(), L"", 0, out.pi);
        EXPECT_EQ(b, 0);
        ASSERT_NE(out.pi, nullptr);
        EXPECT_EQ(out.pi->dwGetErrorId(), 14u);
        const std::wstring sTexte = out.pi->pszGetError();
        EXPECT_NE(sTexte.find(L"<Compta>"), std::wstring::npos) << sTexte;
        EXPECT_NE(sTexte.find(st.pszSite), std::wstring::npos) << sTexte;
        // A refused verb must not make the connection it looked for, unlike an open or a list.
        EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);
    }
    DropDriver();
}

TEST_F(DriverConnection, LookupsBySerialAndByNameTakeAReference) {
    CHandedOut out;
    ASSERT_EQ(m_i.bOpenConnection(m_hote.pi(), out.pi), 1);
    CConnexionComptee* pcl = m_pclDriver->m_vecCreees[0];
    CNAConnectionDescription* pclParNumero = m_pclDriver->pclGetConnectionByID(pcl->nGetSerial());
    EXPECT_EQ(pclParNumero, pcl);
    // The lookup by name ignores case, L"COMPTA" finding L"Compta", whereas the identification key
    // tells them apart.
    CNAConnectionDescription* pclParNom = m_pclDriver->pclGetConnectionByName(L"COMPTA");
    EXPECT_EQ(pclParNom, pcl);
    // The table, the runtime's open and the two lookups hold one reference each, which makes 4.
    EXPECT_EQ(pcl->nGetRefCount(), 4);
    EXPECT_EQ(m_pclDriver->pclGetConnectionByID(pcl->nGetSerial() + 1000), nullptr);
    EXPECT_EQ(m_pclDriver->pclGetConnectionByName(L"Paie"), nullptr);
    // Both lookups are given back first, so that the close by number below finds just the table's
    // reference and the runtime's open and can end the connection.
    m_pclDriver->nReleaseConnection(pclParNumero);
    m_pclDriver->nReleaseConnection(pclParNom);

    // Closing by serial number is the runtime's close.
    EXPECT_EQ(m_pclDriver->_CloseConnectionById(pcl->nGetSerial()), 0);
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);
    // A number that is not in the table gives the same answer, 0, as the close that succeeded, so
    // the result does not tell the two apart.
    EXPECT_EQ(m_pclDriver->_CloseConnectionById(12345), 0);
    DropDriver();
}

}  // namespace
