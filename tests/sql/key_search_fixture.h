// A table of the runtime's description turned into a record of the generic layer, on a test
// connection whose literals are plain SQL, with the module driver bound so that columns, values and
// parameters come from its factories: what the key searches and filters need to write their text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/record.h"
#include "driver/description_driver.h"
#include "driver/na_error.h"
#include "driver/value_range.h"
#include "host/runtime/runtime_description.h"
#include "sql/na_command.h"
#include "sql/na_recherche.h"
#include "sql_fixtures.h"
#include "statement/na_column.h"
#include "values/any.h"

namespace pgntest {

// The runtime's items of the test table, as a test describes them.
struct STItemTest {
    const wchar_t* pszNom;
    eNA_ITEMTYPE eType;
    int nTaille;
    tavrin::CRuntimeItemDescription::STKey stCle;
    bool bNullAutorise;
    std::vector<const wchar_t*> vComposants;  // a composite key's components, by name
    int nEntier = 0;                          // digits of a decimal
    int nDecimal = 0;
};

class CTableTest {
public:
    explicit CTableTest(const std::vector<STItemTest>& vItems) {
        m_pclConnexion = new CConnexionLitterale;
        m_pclConnexion->AddRef();
        m_pclDescription = new tavrin::CRuntimeDataSourceDescription(L"Client", L"client");
        int nOffset = 0;
        int nPhysique = 0;
        std::vector<tavrin::CRuntimeItemDescription*> vFaits;
        for (size_t i = 0; i < vItems.size(); ++i) {
            const STItemTest& st = vItems[i];
            auto* pcl = new tavrin::CRuntimeItemDescription(st.pszNom, st.eType, st.nTaille);
            pcl->SetKey(st.stCle, st.stCle.bKey ? static_cast<int>(i) : -1);
            pcl->SetNullAllowed(st.bNullAutorise);
            if (st.eType == NA_IT_DECIMAL) pcl->SetParts(st.nEntier, st.nDecimal);
            if (!st.vComposants.empty()) {
                for (const wchar_t* psz : st.vComposants)
                    for (size_t j = 0; j < i; ++j)
                        if (std::wstring(vItems[j].pszNom) == psz) pcl->AddComponent(vFaits[j]);
            } else {
                // A composite key takes no room in the record.
                pcl->SetOffset(nOffset);
                nOffset += st.nTaille;
            }
            pcl->SetPhysicalIndice(nPhysique++);
            vFaits.push_back(pcl);
        }
        for (tavrin::CRuntimeItemDescription* pcl : vFaits) {
            m_pclDescription->AddItem(pcl);
            pcl->nExternalRelease();
        }
        m_pclRecord = new CNARecord(nullptr);
        m_pclRecord->AddRef();
        CNAError clErreur;
        EXPECT_TRUE(m_pclRecord->bInitRecord(m_pclDescription, nullptr, m_pclConnexion, &clErreur));
    }
    ~CTableTest() {
        m_pclRecord->nRelease();
        m_pclDescription->nExternalRelease();
        m_pclConnexion->nRelease();
    }
    CTableTest(const CTableTest&) = delete;
    CTableTest& operator=(const CTableTest&) = delete;

    INAItemDescription* piItem(const wchar_t* pszNom) const {
        INAItemDescription* pi = m_pclDescription->piNAGetItem(pszNom);
        if (pi) pi->nExternalRelease();  // the description keeps its own
        return pi;
    }
    CNAColumn* pclColonne(const wchar_t* pszNom) const { return m_pclRecord->pclGetColumnNoRef(pszNom); }
    // The current record's value of an item.
    void Valeur(const wchar_t* pszNom, const CAny& cl) {
        CNAError clErreur;
        ASSERT_TRUE(pclColonne(pszNom)->bSetValue(&cl, 0, &clErreur)) << pszNom;
    }

    // The WHERE text the search writes, with its parameters as literals.
    std::wstring sWhere(CNARecherche* pclRecherche, CNAFilter* pclFiltre = nullptr) {
        auto* pclCommande = new CNACommand(m_pclConnexion);
        pclCommande->AddRef();
        CNAError clErreur;
        std::wstring s = L"<failed>";
        if (pclRecherche->bGetSQL(pclCommande, pclFiltre, m_pclRecord, &clErreur)) {
            const wchar_t* psz = pclCommande->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_TOUT, &clErreur);
            s = psz ? psz : L"<no text>";
        }
        m_nParametres = pclRecherche->nGetNbParameter();
        pclCommande->nRelease();
        return s;
    }

    CDescriptionDriver m_clDriver;
    CConnexionLitterale* m_pclConnexion;
    tavrin::CRuntimeDataSourceDescription* m_pclDescription;
    CNARecord* m_pclRecord;
    int m_nParametres = 0;
};

inline CAny clTexte(const wchar_t* psz) {
    CAny cl;
    cl.SetType(VG_DSTRW);
    cl->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
    return cl;
}

inline CAny clEntier(int32_t n) {
    CAny cl;
    cl.SetType(VG_I4);
    cl->SetValue(&n);
    return cl;
}

// A composite value as the runtime gives it: the components' bytes back to back.
inline CAny clBinaire(const std::vector<unsigned char>& v) {
    CAny cl;
    cl.SetType(VG_BIN);
    cl->SetValue(v.data(), v.size());
    return cl;
}

}  // namespace pgntest
