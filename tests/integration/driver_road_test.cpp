// The driver's main road as the runtime walks it on the test server: the module's driver opens a
// connection from the runtime's connection description, a table from the runtime's file
// description, and the record verbs run on it; the rows are checked on the server through SQL.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"

namespace {

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

constexpr auto TEXTE = static_cast<eNA_ITEMTYPE>(2);
constexpr auto I4 = static_cast<eNA_ITEMTYPE>(5);
constexpr auto ACCES_LE = static_cast<eNA_ACCESS>(0);

std::wstring sTexte(const CAny& cl) {
    CXYString<wchar_t> clTexte;
    cl.__nFillString(clTexte, nullptr);
    return clTexte.pszGet();
}

std::wstring sErreur(INAError* pi) {
    return pi != nullptr ? pi->pszGetError() : L"(no error)";
}

class DriverRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgntest::bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_pclSQL = CNADriver::s_pclDriver->pclGetDriverSQL();
        ASSERT_NE(m_pclSQL, nullptr);
        m_pclFichier = new CRuntimeDataSourceDescription(L"RoadClient", L"road_client");
        auto* pclId = m_pclId = new CRuntimeItemDescription(L"IDClient", I4, 4);
        pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
        pclId->SetPhysicalIndice(0);
        pclId->SetOffset(0);
        auto* pclNom = m_pclNom = new CRuntimeItemDescription(L"Nom", TEXTE, 31);
        pclNom->SetPhysicalIndice(1);
        pclNom->SetOffset(4);
        for (CRuntimeItemDescription* pcl : {pclId, pclNom}) {
            m_pclFichier->AddItem(pcl);
            pcl->nExternalRelease();
        }
    }
    void TearDown() override {
        if (m_piError != nullptr) m_piError->Release();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_clDriver.Stop();
    }

    void Run(int nConnection, const wchar_t* pszSQL) {
        int nStatement = -1;
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError);
    }
    // The rows of the table on the server, "id|nom;" each, in key order.
    std::wstring sRows(int nConnection) {
        int nStatement = 0;
        if (!m_pclSQL->bExecute(&nStatement, nConnection, L"SELECT idclient, nom FROM road_client ORDER BY 1",
                                nullptr, 0, m_piError))
            return L"(SELECT failed: " + sErreur(m_piError) + L")";
        std::wstring s;
        CAny clLigne;
        while (m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError)) {
            m_pclSQL->bGetRow(&clLigne, nConnection, nStatement, L"|", 0, 0, m_piError);
            s += sTexte(clLigne) + L";";
        }
        m_pclSQL->bFreeStmt(nConnection, nStatement, 0, m_piError);
        return s;
    }
    // The runtime fills the table's current record, then hands it back.
    void SetRecord(INATable* piTable, INAContext* piContexte, int nId, const char* pszNom) {
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_EQ(piTable->bGetRecord(piContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
        ASSERT_NE(pclRecord, nullptr);
        const CAny clId = pgntest::clInt(nId);
        const CAny clNom = pgntest::clTextA(pszNom);
        pclRecord->vSetItemValue(m_pclId, &clId, 0);
        pclRecord->vSetItemValue(m_pclNom, &clNom, 0);
        ASSERT_EQ(piTable->bSetRecord(piContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
    }
    // The current record as "id|nom".
    std::wstring sRecord(INATable* piTable, INAContext* piContexte) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(piContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record: " + sErreur(m_piError) + L")";
        CAny clId;
        CAny clNom;
        pclRecord->vGetItemValue(&clId, m_pclId, 0);
        pclRecord->vGetItemValue(&clNom, m_pclNom, 0);
        piTable->bSetRecord(piContexte, pclRecord, m_piError);
        return sTexte(clId) + L"|" + sTexte(clNom);
    }

    pgntest::CTestDriver m_clDriver;
    CNADriverSQL* m_pclSQL = nullptr;
    CRuntimeItemDescription* m_pclId = nullptr;
    CRuntimeItemDescription* m_pclNom = nullptr;
    INADriver* m_piDriver = nullptr;
    CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    INAError* m_piError = nullptr;
};

// The record verbs through the table the runtime holds: each step on the rows of the server.
TEST_F(DriverRoad, AddReadSeekModifyDeleteAndCountOnTheServer) {
    pgntest::CTestConnection clHote;
    int nSQL = 0;
    ASSERT_EQ(m_pclSQL->bOpenConnection(&nSQL, clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(nSQL, L"DROP TABLE IF EXISTS road_client");

    ASSERT_EQ(m_piDriver->bOpenConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    INATable* piTable = m_piDriver->piGetTable(clHote.piHost(), m_pclFichier, m_piError);
    ASSERT_NE(piTable, nullptr) << sErreur(m_piError);
    tavrin::CContext clContexte(1, 1);
    const auto eSansBlocage = static_cast<eNA_LOCKTYPE>(0);

    ASSERT_EQ(piTable->bQCreationSiInexistant(&clContexte, ACCES_LE, L"", m_piError), 1)
        << sErreur(m_piError);
    EXPECT_EQ(sRows(nSQL), L"") << "the table exists and is empty";

    for (const auto& [nId, pszNom] : {std::pair{1, "Alpha"}, std::pair{2, "Beta"}, std::pair{3, "Gamma"}}) {
        SetRecord(piTable, &clContexte, nId, pszNom);
        ASSERT_EQ(piTable->bQAjoute(&clContexte, 0, eSansBlocage, m_piError), 1) << sErreur(m_piError);
    }
    EXPECT_EQ(sRows(nSQL), L"1|Alpha;2|Beta;3|Gamma;");
    int64_t llNombre = -1;
    ASSERT_EQ(piTable->bQNbEnr(&clContexte, &llNombre, 0, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(llNombre, 3);

    // Browse on the key: first, next, last, previous.
    struct STPas {
        int nSens;
        const wchar_t* pszAttendu;
    };
    for (const STPas& st :
         {STPas{0, L"1|Alpha"}, STPas{2, L"2|Beta"}, STPas{1, L"3|Gamma"}, STPas{3, L"2|Beta"}}) {
        ASSERT_EQ(piTable->bQLitxxx(&clContexte, L"IDClient", static_cast<eNA_PARSEDIRECTION>(st.nSens), 1,
                                    eSansBlocage, nullptr, 0, m_piError),
                  1)
            << st.nSens << ": " << sErreur(m_piError);
        EXPECT_EQ(sRecord(piTable, &clContexte), st.pszAttendu) << "direction " << st.nSens;
    }

    // Seek on the key, then change the record found and delete another one.
    const CAny clDeux = pgntest::clInt(2);
    ASSERT_EQ(
        piTable->bQRecherche(&clContexte, L"IDClient", &clDeux, 0, 1, eSansBlocage, nullptr, 1, 0, m_piError),
        1)
        << sErreur(m_piError);
    EXPECT_EQ(sRecord(piTable, &clContexte), L"2|Beta");
    SetRecord(piTable, &clContexte, 2, "Beta bis");
    ASSERT_EQ(piTable->bQModifie(&clContexte, 0, 0, eSansBlocage, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(nSQL), L"1|Alpha;2|Beta bis;3|Gamma;");

    ASSERT_EQ(piTable->bQLitxxx(&clContexte, L"IDClient", static_cast<eNA_PARSEDIRECTION>(0), 1, eSansBlocage,
                                nullptr, 0, m_piError),
              1)
        << sErreur(m_piError);
    ASSERT_EQ(piTable->bQSupprime(&clContexte, 0, eSansBlocage, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(nSQL), L"2|Beta bis;3|Gamma;");
    ASSERT_EQ(piTable->bQNbEnr(&clContexte, &llNombre, 0, 0, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(llNombre, 2);

    EXPECT_EQ(piTable->bQFerme(&clContexte, m_piError), 1) << sErreur(m_piError);
    piTable->nExternalRelease();
    EXPECT_EQ(m_piDriver->bCloseConnection(clHote.piHost(), m_piError), 1) << sErreur(m_piError);
    Run(nSQL, L"DROP TABLE road_client");
    EXPECT_EQ(m_pclSQL->bCloseConnection(nSQL, m_piError), 1);
}

}  // namespace
