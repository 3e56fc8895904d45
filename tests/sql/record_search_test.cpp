// Seeks positioned on a record: the condition names the record's columns and compares them with
// what the record holds now, which is how an UPDATE or a DELETE designates the row last read.
#include <gtest/gtest.h>

#include <string>

#include "access/record.h"
#include "driver/driver.h"
#include "driver/na_error.h"
#include "host/runtime/runtime_description.h"
#include "sql/na_recherche.h"
#include "sql_fixtures.h"
#include "statement/item_type.h"
#include "statement/kq_record.h"
#include "values/any.h"

namespace {

using tavrin::CRuntimeDataSourceDescription;
using tavrin::CRuntimeItemDescription;

class RecordSearch : public ::testing::Test {
protected:
    void SetUp() override {
        m_pclAvant = CNADriver::s_pclDriver;
        m_pclDriver = new CNADriver;
        m_pclDriver->ExternalAddRef();
        CNADriver::s_pclDriver = m_pclDriver;
        m_pclConnexion = new pgntest::CConnexionLitterale;
        m_pclConnexion->AddRef();

        m_pclFichier = new CRuntimeDataSourceDescription(L"Client", L"client");
        m_pclId = new CRuntimeItemDescription(L"IDClient", NA_IT_I4, 4);
        m_pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
        m_pclVille = new CRuntimeItemDescription(L"Ville", NA_IT_TEXTE, 21);
        m_pclVille->SetKey({.bKey = true, .bDuplicates = true}, 1);
        int nOffset = 0;
        int nPhysique = 0;
        for (CRuntimeItemDescription* pcl : {m_pclId, m_pclVille}) {
            pcl->SetPhysicalIndice(nPhysique++);
            pcl->SetOffset(nOffset);
            nOffset += pcl->nGetItemSize();
            m_pclFichier->AddItem(pcl);
        }
        m_pclRecord = new CNARecord(nullptr);
        m_pclRecord->AddRef();
        ASSERT_EQ(m_pclRecord->bInitRecord(m_pclFichier, nullptr, m_pclConnexion, nullptr), 1);
    }
    void TearDown() override {
        if (m_pclRecord) m_pclRecord->nRelease();
        m_pclId->nExternalRelease();
        m_pclVille->nExternalRelease();
        m_pclFichier->nExternalRelease();
        m_pclConnexion->nRelease();
        CNADriver::s_pclDriver = m_pclAvant;
        m_pclDriver->nExternalRelease();
    }

    void Remplit(int32_t nId, const char* pszVille) {
        CNAKQRecord* pcl = m_pclRecord->pclGetNAKQRecord();
        CAny clId;
        clId.SetType(VG_I4, 0);
        clId->SetValue(&nId);
        pcl->SetItemValue(m_pclId, &clId, 0);
        CAny clVille;
        clVille.SetType(VG_DSTRA, 0);
        clVille->SetValue(pszVille, std::strlen(pszVille));
        pcl->SetItemValue(m_pclVille, &clVille, 0);
    }
    // The WHERE text of a seek positioned on the record by the item.
    std::wstring sCondition(INAItemDescription* piItem) {
        auto* pclRecherche = new CNARecherche(m_pclConnexion);
        pclRecherche->AddRef();
        auto* pclCommande = new CNACommand(m_pclConnexion);
        pclCommande->AddRef();
        std::wstring s = L"(failed)";
        CNAError clErreur;
        if (pclRecherche->bRechercheEnreg(m_pclRecord, piItem, static_cast<eNA_PARSEDIRECTION>(0), 1, nullptr,
                                          &clErreur) &&
            pclRecherche->bGetSQL(pclCommande, nullptr, m_pclRecord, &clErreur)) {
            const wchar_t* psz = pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
            s = psz != nullptr ? psz : L"(not written)";
        }
        pclCommande->nRelease();
        pclRecherche->nRelease();
        return s;
    }

    CNADriver* m_pclAvant = nullptr;
    CNADriver* m_pclDriver = nullptr;
    pgntest::CConnexionLitterale* m_pclConnexion = nullptr;
    CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    CRuntimeItemDescription* m_pclId = nullptr;
    CRuntimeItemDescription* m_pclVille = nullptr;
    CNARecord* m_pclRecord = nullptr;
};

// The unique item designates the row by the value the record holds; an item that may repeat gives
// way to the record's unique key; a later change of the record changes the condition.
TEST_F(RecordSearch, PositionedOnTheRecordComparesWithItsCurrentValues) {
    Remplit(7, "Lyon");
    EXPECT_EQ(sCondition(m_pclId), L"\"IDClient\"=7");
    EXPECT_EQ(sCondition(m_pclVille), L"\"IDClient\"=7");
    Remplit(12, "Nantes");
    EXPECT_EQ(sCondition(m_pclId), L"\"IDClient\"=12");
}

}  // namespace
