// The driver's catalogue verbs and its descriptions of database tables: each reaches the SQL driver
// on the runtime's connection, opened first, answers what the SQL driver answers, and gives back
// every reference it took on the connection and on the descriptions.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "access/data_access.h"
#include "connection_fixture.h"
#include "lock_probe.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/driver_sql.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/vm_values.h"
#include "statement/item_type.h"
#include "statement/statement_sql.h"
#include "toolkit/string_concat.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// A value without text can answer a null pointer, which must not reach the std::wstring
// constructor; it is read as an empty text.
std::wstring sTexte(const CAny& clValeur) {
    CTString cl;
    CAny::nGetString(&cl, clValeur, nullptr, 0);
    return cl.pszGet() != nullptr ? cl.pszGet() : L"";
}

// The length is passed in bytes and without the terminator: "TEXT\t7" has 6 characters, so 6 *
// sizeof(wchar_t). The type is set first because SetValue then works on the value of that type.
void __SetTexte(CAny* pcl, const wchar_t* psz) {
    pcl->SetType(VG_DSTRW, 0);
    pcl->EffaceFlags();
    (*pcl)->SetValue(psz, static_cast<uint64_t>(wcslen(psz)) * sizeof(wchar_t));
}

// A statement of the back end: it runs nothing and has one column, so that the description asks
// for its rows.
class CStatementCatalogue final : public CNAStatementSQL {
public:
    CStatementCatalogue() : CNAStatementSQL(nullptr) {}
    int bExecuteDirect(const wchar_t*, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) override {
        m_nNbColumn = 1;
        return 1;
    }
};

// The back end's SQL driver: its lists write down how they were asked and answer fixed texts.
class CDriverSQLCatalogue final : public CNADriverSQL {
public:
    using CNADriverSQL::bGetTableList;
    using CNADriverSQL::CNADriverSQL;

    CNAStatementSQL* pclAllocStatementSQL(CNAConnectionDescription*, CNAError*) override {
        return new CStatementCatalogue;
    }
    // The journal entry is made before the answer is written, so a test can check both how the
    // list was asked and what came back.
    int bGetTableList(CAny* pclListe, CNAConnectionDescription* pclConnexion, const wchar_t* pszFiltre,
                      unsigned nFlags, CNAError*) override {
        _Note(L"tables", pclConnexion, pszFiltre, nFlags);
        __SetTexte(pclListe, L"public.client\r\npublic.facture");
        return 1;
    }
    int bGetLinkList(CAny* pclListe, CNAConnectionDescription* pclConnexion, const wchar_t* pszTable,
                     INADataSourceDescription* piSource, unsigned nFlags, CNAError*) override {
        _Note(L"links", pclConnexion, pszTable, nFlags);
        // The source is written only when one was passed, which shows that the runtime's
        // description reached the SQL driver along with the table name.
        if (piSource != nullptr) m_sJournal += std::wstring(L" source=") + piSource->pszGetDBTableName();
        __SetTexte(pclListe, L"fk\tpublic.client\tid\t0,N\tpublic.facture\tclient\t0,1");
        return 1;
    }
    // This list goes into a string buffer and not into a CAny, as the driver's own verb for
    // databases answers a plain string.
    int _bGetDatabaseList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnexion,
                          unsigned nFlags, CNAError*) override {
        _Note(L"databases", pclConnexion, nullptr, nFlags);
        pclOut->Add(L"compta\r\npaie");
        return 1;
    }
    // The SQL driver gets the connection's number here and not the connection, so the journal
    // holds the number alone, with no open or closed state.
    int bGetColumnTypeList(CAny* pclListe, int nConnexion, unsigned, INAError*&) override {
        m_sJournal = L"types " + std::to_wstring(nConnexion);
        __SetTexte(pclListe, L"TEXT\t7");
        return 1;
    }

    std::wstring m_sJournal;

private:
    // Each call replaces the journal, so it tells of the last request only. The open state is read
    // at the time of the call, which proves that the connection was opened before the SQL driver
    // was asked. A table list without filter and with flags 0x21 gives "tables open (none) 33".
    void _Note(const wchar_t* pszVerbe, CNAConnectionDescription* pclConnexion, const wchar_t* pszNom,
               unsigned nFlags) {
        m_sJournal = pszVerbe;
        m_sJournal += pclConnexion != nullptr && pclConnexion->bIsOpen() ? L" open" : L" closed";
        m_sJournal += L" " + std::wstring(pszNom != nullptr ? pszNom : L"(none)");
        m_sJournal += L" " + std::to_wstring(nFlags);
    }
};

// A description read from the database: the table "client" has one item, "panne" fails to read,
// every other name has no item (error 30 from the import).
class CDescriptionCatalogue final : public CNADataSourceDescription {
public:
    // The constructor and destructor keep the count of living descriptions, which the tests
    // compare with 0 to find a reference that was not given back.
    explicit CDescriptionCatalogue(CNAConnectionDescription* pcl) : CNADataSourceDescription(pcl) {
        ++ms_nVivantes;
    }
    ~CDescriptionCatalogue() override { --ms_nVivantes; }

    // The text is not interpreted, since the statement runs nothing; the table's name decides what
    // the import finds.
    int _bGetQueryShowColumns(CXYStringConcat<wchar_t>* pclQuery, CNAError*) override {
        pclQuery->Add(L"columns");
        return 1;
    }
    int _bInitItemFromQueryShowColumns(CNAStatementSQL*, int, CNAError* pclError) override {
        const std::wstring sNom = pszGetDBTableName();
        if (sNom == L"panne") {
            // Error 23 is what the "panne" case expects to read back. It tells a read that failed
            // from a table that is absent, which is reported with 30.
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, 99, 1, nullptr, nullptr, nullptr, 23,
                                   L"PostgreSQL");
            return 0;
        }
        // An unknown table is not a failure at this step: the method answers 1 and adds no item,
        // and the lack of items is what the import reports.
        if (sNom != L"client") return 1;
        auto* pclItem = new CNAItemDescription;
        // The method's own reference covers bInit and _AddItem. If bInit fails, the item is not
        // added and the nRelease below gives back the only reference taken here.
        pclItem->AddRef();
        const int b =
            pclItem->bInit(L"nom", L"client", L"nom", 1, 20, NA_IT_TEXTE, 0, -1, 0, 0, 0, nullptr, nullptr);
        if (b) _AddItem(pclItem);
        pclItem->nRelease();
        return b;
    }
    int _bGetQueryShowIndex(CXYStringConcat<wchar_t>* pclQuery, CNAError*) override {
        pclQuery->Add(L"index");
        return 1;
    }
    int _bInitKeysFromQueryShowIndex(CNAStatementSQL*, CNAError*) override { return 1; }

    static int ms_nVivantes;
};
int CDescriptionCatalogue::ms_nVivantes = 0;

class CDriverCatalogue final : public CNADriver {
public:
    // The answer to an open is copied into the connection when it is made. Changing the driver's
    // m_bOpenAnswer later has no effect on a connection that exists already, so a test must then
    // change the connection itself.
    CNAConnectionDescription* _pclAllocConnectionDescription(const wchar_t* pszId,
                                                             INAConnectionDescription* pi) override {
        auto* pcl = new CTestConnexion(pszId, pi);
        pcl->m_bOpenAnswer = m_bOpenAnswer;
        return pcl;
    }
    CNADriverSQL* _pclAllocDriverSQL() override {
        // Records whether the driver lock was held at the moment the SQL driver was made; the
        // probe reports a free lock, hence the negation.
        m_bVerrouPendantCreation = !pgntest::bLockIsFree();
        // m_bAvecDriverSQL is read here, at creation, so a test has to clear it before the SQL
        // driver is first asked for.
        return m_bAvecDriverSQL ? new CDriverSQLCatalogue(this) : nullptr;
    }
    CNADataSourceDescription* pclAllocDataSourceDescription(CNAConnectionDescription* pcl) const override {
        return new CDescriptionCatalogue(pcl);
    }
    // The cast holds because _pclAllocDriverSQL makes no other type. With m_bAvecDriverSQL cleared
    // there is nothing to point to, so tests on such a driver do not use this method.
    CDriverSQLCatalogue* pclSQL() { return static_cast<CDriverSQLCatalogue*>(pclGetDriverSQL()); }

    bool m_bAvecDriverSQL = true;
    int m_bOpenAnswer = 1;
    bool m_bVerrouPendantCreation = false;
};

// Owns the error object a verb hands out through its reference parameter and releases it when the
// test ends, even if an ASSERT leaves early. Reset also nulls the pointer, so that a later null
// check speaks of the next call only.
struct CHandedOut {
    INAError* pi = nullptr;
    ~CHandedOut() { Reset(); }
    void Reset() {
        if (pi) pi->Release();
        pi = nullptr;
    }
};

class DriverCatalogue : public ::testing::Test {
protected:
    // The previous driver is saved before the test's own takes its place in s_pclDriver, and
    // TearDown puts it back.
    void SetUp() override {
        m_pclAvant = CNADriver::s_pclDriver;
        m_pclDriver = new CDriverCatalogue;
        m_pclDriver->ExternalAddRef();
        // The descriptions read the database through the module's driver.
        CNADriver::s_pclDriver = m_pclDriver;
        m_hote->Name(L"Compta").Server(L"db1");
    }
    // The error goes first, then the test's reference on its driver, and only then is the module's
    // driver restored. The count is checked last, when anything the driver still held has had its
    // chance to go.
    void TearDown() override {
        m_clOut.Reset();
        m_pclDriver->nExternalRelease();
        CNADriver::s_pclDriver = m_pclAvant;
        EXPECT_EQ(CDescriptionCatalogue::ms_nVivantes, 0);
    }
    // The references on the runtime's connection, 0 when the driver has none.
    int nReferences() {
        // _pclFindConnection takes a reference of its own, and nRelease answers the count after
        // giving it back. One runtime open therefore reads as 2: the table's reference and the
        // runtime's.
        CNAConnectionDescription* pcl = m_pclDriver->_pclFindConnection(m_hote.pi());
        if (pcl == nullptr) return 0;
        return pcl->nRelease();
    }
    // Answers a borrowed pointer: the lookup's reference is given back at once and the driver's
    // table keeps the connection alive. The pointer is good only until the connection leaves the
    // table, and null when there is none.
    CTestConnexion* pclConnexion() {
        CNAConnectionDescription* pcl = m_pclDriver->_pclFindConnection(m_hote.pi());
        if (pcl != nullptr) pcl->nRelease();
        return static_cast<CTestConnexion*>(pcl);
    }

    CNADriver* m_pclAvant = nullptr;
    CDriverCatalogue* m_pclDriver = nullptr;
    CDescriptionHote m_hote;
    CHandedOut m_clOut;
};

TEST_F(DriverCatalogue, InterfaceOneIsTheSQLDriverWithOneRuntimeReferencePerAsk) {
    INADriver& i = *m_pclDriver;
    // These numbers stand for both sides of the valid 1, a negative and a large value; each must
    // answer null.
    for (int n : {0, 2, -1, 1000}) EXPECT_EQ(i.piGetInterface(n), nullptr) << n;
    INAVersion* pi = i.piGetInterface(1);
    ASSERT_NE(pi, nullptr);
    // Made under the driver lock, although the runtime's ask takes none.
    EXPECT_TRUE(m_pclDriver->m_bVerrouPendantCreation);
    // Both sides are brought to INAVersion*, so the comparison is between addresses of the same
    // base.
    EXPECT_EQ(pi, static_cast<INAVersion*>(m_pclDriver->pclSQL()));
    EXPECT_EQ(i.piGetInterface(1), pi);
    // Two asks were made so far, one at the first piGetInterface(1) and one in the line above, so
    // the runtime holds 2. The releases below take it to 1 and then 0, while the driver's internal
    // count stays at 1.
    EXPECT_EQ(m_pclDriver->pclSQL()->nGetExternalRef(), 2);
    // The runtime's releases leave the driver's own reference: the same SQL driver comes back.
    EXPECT_EQ(m_pclDriver->pclSQL()->nExternalRelease(), 1);
    EXPECT_EQ(m_pclDriver->pclSQL()->nExternalRelease(), 0);
    EXPECT_EQ(m_pclDriver->pclSQL()->nGetRef(), 1);
    EXPECT_EQ(i.piGetInterface(1), pi);
    // Gives back the reference of the third ask, so that the test leaves no runtime reference
    // behind.
    m_pclDriver->pclSQL()->nExternalRelease();
}

TEST_F(DriverCatalogue, ListsOpenTheConnectionAndAnswerTheSQLDriversText) {
    INADriver& i = *m_pclDriver;
    tavrin::CRuntimeDataSourceDescription* piSource =
        new tavrin::CRuntimeDataSourceDescription(L"Facture", L"public.facture");
    // The journal shows flags in decimal: the calls below pass 0x21, 0x10 and 0x20, which read as
    // 33, 16 and 32.
    const struct {
        const wchar_t* pszVerbe;
        const wchar_t* pszJournal;
        const wchar_t* pszListe;
    } astCas[] = {
        {L"tables", L"tables open (none) 33", L"public.client\r\npublic.facture"},
        {L"databases", L"databases open (none) 16", L"compta\r\npaie"},
        {L"links", L"links open public.facture 32 source=public.facture",
         L"fk\tpublic.client\tid\t0,N\tpublic.facture\tclient\t0,1"},
    };
    for (const auto& st : astCas) {
        const std::wstring sVerbe = st.pszVerbe;
        // First on a connection the runtime never opened: the list opens it for its own use and
        // it goes with the list. Then on the runtime's open connection, which stays as it was.
        for (const bool bOuverteParLeRuntime : {false, true}) {
            if (bOuverteParLeRuntime) {
                ASSERT_EQ(i.bOpenConnection(m_hote.pi(), m_clOut.pi), 1);
            }
            // In the first round there is no connection yet and this is 0, so the same check after
            // the call proves that the list's own connection is gone. In the second round it is
            // the count with the runtime's open.
            const int nAvant = nReferences();
            m_clOut.Reset();
            std::wstring sListe;
            // Starts at neither 0 nor 1, so a branch that makes no call cannot pass for a success
            // or a failure.
            int b = -1;
            if (sVerbe == L"tables") {
                CAny clListe;
                b = i.bGetTableList(&clListe, m_hote.pi(), 0x21, m_clOut.pi);
                sListe = sTexte(clListe);
            } else if (sVerbe == L"databases") {
                CXYString<wchar_t> clListe;
                b = i.bGetDatabaseList(&clListe, m_hote.pi(), 0x10, m_clOut.pi);
                sListe = clListe.pszGet() != nullptr ? clListe.pszGet() : L"";
            } else {
                CAny clListe;
                b = i.bGetLinkList(&clListe, L"public.facture", piSource, m_hote.pi(), 0x20, m_clOut.pi);
                sListe = sTexte(clListe);
            }
            EXPECT_EQ(b, 1) << sVerbe;
            EXPECT_EQ(m_clOut.pi, nullptr) << sVerbe;
            EXPECT_EQ(m_pclDriver->pclSQL()->m_sJournal, st.pszJournal);
            EXPECT_EQ(sListe, st.pszListe);
            EXPECT_EQ(nReferences(), nAvant) << sVerbe << " " << bOuverteParLeRuntime;
            // Closes the runtime's open again, so that the next verb starts with an empty table
            // and its first round really has to open a connection.
            if (bOuverteParLeRuntime) {
                ASSERT_EQ(i.bCloseConnection(m_hote.pi(), m_clOut.pi), 1);
            }
            EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u) << sVerbe << " " << bOuverteParLeRuntime;
        }
    }
    piSource->nExternalRelease();
}

TEST_F(DriverCatalogue, ListsFailWhenTheConnectionDoesNotOpenOrThereIsNoSQLDriver) {
    CDriverCatalogue clSansDriverSQL;
    clSansDriverSQL.m_bAvecDriverSQL = false;
    // Each driver fails for one reason only: the fixture's driver has an SQL driver but cannot
    // open, the local one can open but has no SQL driver.
    m_pclDriver->m_bOpenAnswer = 0;
    for (CDriverCatalogue* pclDriver : {m_pclDriver, &clSansDriverSQL}) {
        INADriver& i = *pclDriver;
        const bool bSansDriverSQL = pclDriver == &clSansDriverSQL;
        CAny clListe;
        CXYString<wchar_t> clBases;
        // Drops the error of the previous driver's round, so that the check after the first list
        // shows an error made by this driver.
        m_clOut.Reset();
        EXPECT_EQ(i.bGetTableList(&clListe, m_hote.pi(), 0x1, m_clOut.pi), 0) << bSansDriverSQL;
        EXPECT_NE(m_clOut.pi, nullptr) << "a failure hands out an error object";
        EXPECT_EQ(i.bGetDatabaseList(&clBases, m_hote.pi(), 0, m_clOut.pi), 0) << bSansDriverSQL;
        EXPECT_EQ(i.bGetLinkList(&clListe, L"t", nullptr, m_hote.pi(), 0, m_clOut.pi), 0) << bSansDriverSQL;
        if (bSansDriverSQL) {
            EXPECT_EQ(i.piGetInterface(1), nullptr);
        } else {
            // An empty journal means that no list was asked after the open failed, since each of
            // them writes an entry.
            EXPECT_EQ(m_pclDriver->pclSQL()->m_sJournal, L"") << "the SQL driver is not reached";
        }
        // Nothing of the failed attempts stays behind.
        EXPECT_EQ(pclDriver->dwGetNbConnection(), 0u);
        // A null runtime description fails at once.
        EXPECT_EQ(i.bGetTableList(&clListe, nullptr, 0x1, m_clOut.pi), 0);
    }
}

TEST_F(DriverCatalogue, ColumnTypesComeFromTheSQLDriverOnTheKnownConnectionOnly) {
    INADriver& i = *m_pclDriver;
    CAny clListe;
    // No connection yet: number 0, and none is made.
    EXPECT_EQ(i.bSQLFormatColonne(m_hote.pi(), &clListe, m_clOut.pi), 1);
    // With no known connection the number passed is 0 and the list is still answered, unlike the
    // other lists, which open a connection for themselves.
    EXPECT_EQ(m_pclDriver->pclSQL()->m_sJournal, L"types 0");
    EXPECT_EQ(sTexte(clListe), L"TEXT\t7");
    EXPECT_EQ(m_pclDriver->dwGetNbConnection(), 0u);

    ASSERT_EQ(i.bOpenConnection(m_hote.pi(), m_clOut.pi), 1);
    const int nAvant = nReferences();
    EXPECT_EQ(i.bSQLFormatColonne(m_hote.pi(), &clListe, m_clOut.pi), 1);
    // Now the SQL driver receives the serial number of the runtime's open connection.
    EXPECT_EQ(m_pclDriver->pclSQL()->m_sJournal, L"types " + std::to_wstring(pclConnexion()->nGetSerial()));
    EXPECT_EQ(nReferences(), nAvant);
    EXPECT_EQ(m_clOut.pi, nullptr);

    // The generic driver without SQL driver answers the empty list.
    CNADriver clGenerique;
    // Gives the value another type beforehand, so that VG_PSTRW below can only come from the verb,
    // even though the text is empty.
    clListe.SetType(VG_UI4);
    EXPECT_EQ(static_cast<INADriver&>(clGenerique).bSQLFormatColonne(m_hote.pi(), &clListe, m_clOut.pi), 1);
    EXPECT_EQ(clListe.wGetType(), VG_PSTRW);
    EXPECT_EQ(sTexte(clListe), L"");
}

TEST_F(DriverCatalogue, DescriptionsOfDatabaseTablesAndTheirExistence) {
    INADriver& i = *m_pclDriver;
    ASSERT_EQ(i.bOpenConnection(m_hote.pi(), m_clOut.pi), 1);
    const int nAvant = nReferences();
    // A known table: a description with its item and the runtime's single reference.
    INADataSourceDescription* piSource = i.piGetTableDesc(L"client", m_hote.pi(), m_clOut.pi);
    // On failure the message prints the error's text, guarded because a null answer might come
    // without an error object.
    ASSERT_NE(piSource, nullptr) << (m_clOut.pi ? m_clOut.pi->pszGetError() : L"");
    EXPECT_EQ(m_clOut.pi, nullptr);
    EXPECT_EQ(piSource->nGetNumItems(), 1);
    EXPECT_EQ(std::wstring(piSource->pszGetDBTableName()), L"client");
    EXPECT_TRUE(pclConnexion()->bIsOpen());
    // An answer of 0 means that the runtime's reference was the last one; the living count below
    // confirms that the description was destroyed.
    EXPECT_EQ(piSource->nExternalRelease(), 0);
    EXPECT_EQ(CDescriptionCatalogue::ms_nVivantes, 0);

    // A table that does not exist: no description, error 30 naming it.
    EXPECT_EQ(i.piGetTableDesc(L"absente", m_hote.pi(), m_clOut.pi), nullptr);
    ASSERT_NE(m_clOut.pi, nullptr);
    EXPECT_EQ(m_clOut.pi->dwGetErrorId(), 30u);
    EXPECT_NE(std::wstring(m_clOut.pi->pszGetError()).find(L"absente"), std::wstring::npos);

    // bResultat says whether the question could be answered and bExiste is the answer. For
    // "absente" the import's error 30 becomes a plain "no" with result 1 and no error, whereas
    // "panne" has no answer and hands out its error 23.
    const struct {
        const wchar_t* pszTable;
        int bResultat;
        int bExiste;
        unsigned nErreur;  // 0: no error handed out
    } astCas[] = {
        {L"client", 1, 1, 0},
        {L"absente", 1, 0, 0},
        {L"panne", 0, 0, 23},
    };
    for (const auto& st : astCas) {
        m_clOut.Reset();
        // The -1 shows that the verb writes the output in every case, including the failing one,
        // where 0 is expected.
        int bExiste = -1;
        EXPECT_EQ(i.bTableExists(&bExiste, st.pszTable, m_hote.pi(), m_clOut.pi), st.bResultat)
            << st.pszTable;
        EXPECT_EQ(bExiste, st.bExiste) << st.pszTable;
        if (st.nErreur == 0) {
            EXPECT_EQ(m_clOut.pi, nullptr) << st.pszTable;
        } else {
            ASSERT_NE(m_clOut.pi, nullptr) << st.pszTable;
            EXPECT_EQ(m_clOut.pi->dwGetErrorId(), st.nErreur);
        }
        EXPECT_EQ(CDescriptionCatalogue::ms_nVivantes, 0) << st.pszTable;
    }
    // Compares with the count taken before the first description: neither the found table, the
    // absent one nor the failed read may keep a reference on the connection.
    EXPECT_EQ(nReferences(), nAvant);

    // A connection that cannot open answers no description and no existence.
    m_clOut.Reset();
    pclConnexion()->m_bOpenAnswer = 0;
    // Marks the existing connection as closed, so the verb has to open it again, and the answer
    // set in the line above refuses that.
    pclConnexion()->m_bOuverte = 0;
    int bExiste = -1;
    EXPECT_EQ(i.bTableExists(&bExiste, L"client", m_hote.pi(), m_clOut.pi), 0);
    EXPECT_EQ(bExiste, 0);
}

TEST(DriverFactories, GenericDescriptionsAndDataAccessesHoldTheirConnectionWhileTheyLive) {
    CDescriptionHote clHote;
    auto* pclConnexion = new CTestConnexion(L"cle", clHote.pi());
    // The test's own reference keeps the connection alive after both objects are gone, so that its
    // count can still be read.
    pclConnexion->AddRef();
    CNADriver clDriver;

    CNADataSourceDescription* pclSource = clDriver.pclAllocDataSourceDescription(pclConnexion);
    ASSERT_NE(pclSource, nullptr);
    pclSource->AddRef();
    CNADataAccess* pclAccess = clDriver.pclAllocDataAccess(pclSource, pclConnexion, nullptr);
    ASSERT_NE(pclAccess, nullptr);
    pclAccess->AddRef();
    // Only "more than 1" is asked for: the test does not fix how many references the two objects
    // take, just that they give all of them back, which the exact count below proves.
    EXPECT_GT(pclConnexion->nGetRefCount(), 1);
    pclAccess->nRelease();
    pclSource->nRelease();
    EXPECT_EQ(pclConnexion->nGetRefCount(), 1);
    pclConnexion->nRelease();
}

}  // namespace
