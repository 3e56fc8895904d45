// A file holding an enumeration item and a combination item, as the runtime drives it on the test
// server: the runtime's conversion objects turn the program's values into the items' slot bytes, the
// driver writes those bytes, and every read hands them back as the program's values again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "interfaces/INATable.h"
#include "interfaces/vm_enumeration.h"
#include "statement/kq_record.h"
#include "tests/statement/value_helpers.h"
#include "toolkit/xerror.h"
#include "values/any.h"

namespace {

using namespace pgntest::verbs;

using pgntest::clFixed;
using pgntest::sErreur;

// The program's enumeration of colours: members 1 (red), 2 (green) and 3 (blue), held in the slot as
// their number; its values are 4-byte integers.
class CCouleurs final : public IEnumerationVM {
public:
    void AddRef() override { ++m_nRefs; }
    void Release() override { --m_nRefs; }
    bool bValeurVersOctets(const CAny* pcl, void* p, CXError*) override {
        CAny clEntier(*pcl);
        if (!VG_bSucces(clEntier.__nCastTo(VG_I4, nullptr, 1))) return false;
        int32_t n = 0;
        std::memcpy(&n, clEntier.pbyGetZone(), sizeof n);
        if (n < 1 || n > 3) return false;
        std::memcpy(p, &n, sizeof n);
        return true;
    }
    bool bOctetsVersValeur(const void* p, CAny* pcl, CXError* pclError) override {
        int32_t n = 0;
        std::memcpy(&n, p, sizeof n);
        if (n < 1 || n > 3) {
            pclError->SetErrorLevel(CXError::EL_FATAL);
            return false;
        }
        pcl->SetType(VG_I4, 0);
        (*pcl)->SetValue(&n);
        return true;
    }
    int m_nRefs = 0;
};

// The program's combination of delivery options: up to 16 options, one bit each, its values the
// bytes of that bit set.
class COptions final : public ICombinaisonVM {
public:
    void AddRef() override { ++m_nRefs; }
    void Release() override { --m_nRefs; }
    bool bValeurVersOctets(const CAny* pcl, void* p, uint32_t nTaille, CXError*) override {
        CAny clOctets(*pcl);
        if (!VG_bSucces(clOctets.__nCastTo(VG_BIN, nullptr, 1))) return false;
        unsigned long n = 0;
        void* pOctets = nullptr;
        if (clOctets->nGetUtilDataSize(&n) != VG_OK || n > nTaille) return false;
        std::memset(p, 0, nTaille);
        if (n > 0 && clOctets->nGetDataAdr(&pOctets) == VG_OK) std::memcpy(p, pOctets, n);
        return true;
    }
    bool bOctetsVersValeur(const void* p, uint32_t nTaille, CAny* pcl, CXError*) override {
        pcl->SetType(VG_BIN, 0);
        (*pcl)->SetValue(p, nTaille);
        return true;
    }
    int m_nRefs = 0;
};

CAny clOctets(std::vector<unsigned char> v) {
    CAny cl;
    cl.SetType(VG_BIN, 0);
    cl->SetValue(v.data(), v.size());
    return cl;
}

// The value as the test reads it: an integer as its digits, bytes in hexadecimal.
std::wstring sValeur(const CAny& cl) {
    if (cl.nGetType() == VG_I4) {
        int32_t n = 0;
        std::memcpy(&n, cl.pbyGetZone(), sizeof n);
        return L"i" + std::to_wstring(n);
    }
    if (cl.nGetType() == VG_BIN) {
        unsigned long n = 0;
        void* p = nullptr;
        cl->nGetUtilDataSize(&n);
        cl->nGetDataAdr(&p);
        std::wstring s = L"x";
        for (uint64_t i = 0; i < n; ++i) {
            wchar_t sz[4];
            swprintf(sz, 4, L"%02x", static_cast<const unsigned char*>(p)[i]);
            s += sz;
        }
        return s;
    }
    return L"type " + std::to_wstring(cl.nGetType());
}

class TableEnumeration : public pgntest::CDriverRoadTest {
protected:
    void SetUp() override {
        CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OpenSQL(m_clHote.piHost());
        Run(L"DROP TABLE IF EXISTS enum_colis");
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(L"Colis", L"enum_colis");
        m_piId = pclAddItem(L"IDColis", NA_IT_I4, 4, {.bKey = true, .bPrimary = true, .bUnique = true});
        m_piCouleur = pclAddItem(L"Couleur", NA_IT_ENUMERATION, 4, {.bKey = true, .bDuplicates = true});
        m_piOptions = pclAddItem(L"Options", NA_IT_COMBINAISON, 2);
        m_piCouleur->SetEnumeration(&m_clCouleurs);
        m_piOptions->SetCombination(&m_clOptions);

        ASSERT_NO_FATAL_FAILURE(OpenTable(m_clHote.piHost(), &m_piTable));
        ASSERT_EQ(m_piTable->bQCreation(&m_clContexte, L"", m_piError), 1) << sErreur(m_piError);
    }
    void TearDown() override {
        CloseTable(m_clHote.piHost(), m_piTable, &m_clContexte);
        if (m_nSQL >= 0) Run(L"DROP TABLE IF EXISTS enum_colis");
        CDriverRoadTest::TearDown();
    }

    int bAjoute(int32_t nId, int32_t nCouleur, std::vector<unsigned char> vOptions) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr) return 0;
        const CAny clId = clFixed(VG_I4, nId), clCouleur = clFixed(VG_I4, nCouleur),
                   clOpt = clOctets(vOptions);
        pclRecord->vSetItemValue(m_piId, &clId, 0);
        pclRecord->vSetItemValue(m_piCouleur, &clCouleur, 0);
        pclRecord->vSetItemValue(m_piOptions, &clOpt, 0);
        if (!m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError)) return 0;
        return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError);
    }
    int bLit(const wchar_t* pszItem, eNA_PARSEDIRECTION eSens) {
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, pszItem, eSens, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    // The current record as the program reads it: "id|colour|options".
    std::wstring sEnregistrement() {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record)";
        std::wstring s;
        for (tavrin::CRuntimeItemDescription* pi : {m_piId, m_piCouleur, m_piOptions}) {
            CAny cl;
            pclRecord->vGetItemValue(&cl, pi, 0);
            s += (s.empty() ? L"" : L"|") + sValeur(cl);
        }
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return s;
    }

    pgntest::CTestConnection m_clHote;
    CCouleurs m_clCouleurs;
    COptions m_clOptions;
    tavrin::CRuntimeItemDescription* m_piId = nullptr;
    tavrin::CRuntimeItemDescription* m_piCouleur = nullptr;
    tavrin::CRuntimeItemDescription* m_piOptions = nullptr;
    INATable* m_piTable = nullptr;
    tavrin::CContext m_clContexte{1, 1};
};

// Written through the conversion objects, stored as the slot's bytes, and read back as the values
// the program gave, by every read that fills the record: a browse on each key, both ways, a seek on
// the enumeration, and the record read again after a modify.
TEST_F(TableEnumeration, ItemsReadBackAsTheProgramsValues) {
    ASSERT_EQ(bAjoute(1, 2, {0x05, 0x00}), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute(2, 3, {0x00, 0x80}), 1) << sErreur(m_piError);
    ASSERT_EQ(bAjoute(3, 1, {0xFF, 0x03}), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(m_nSQL,
                    L"SELECT \"IDColis\", \"Couleur\", encode(\"Options\", 'hex') FROM enum_colis "
                    L"ORDER BY 1"),
              L"1|2|0500;2|3|0080;3|1|ff03;");

    ASSERT_EQ(bLit(L"IDColis", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i1|i2|x0500");
    ASSERT_EQ(bLit(L"IDColis", SUIVANT), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i2|i3|x0080");
    ASSERT_EQ(bLit(L"Couleur", PREMIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i3|i1|xff03");
    ASSERT_EQ(bLit(L"Couleur", DERNIER), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i2|i3|x0080");

    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    const CAny clVert = clFixed(VG_I4, int32_t{2});
    ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, L"Couleur", &clVert, 0, 1, SANS_BLOCAGE, &eObtenu, 1, 0,
                                     m_piError),
              1)
        << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i1|i2|x0500");

    // The program changes the colour of the record it stands on.
    CNAKQRecord* pclRecord = nullptr;
    ASSERT_EQ(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError), 1) << sErreur(m_piError);
    const CAny clBleu = clFixed(VG_I4, int32_t{3});
    pclRecord->vSetItemValue(m_piCouleur, &clBleu, 0);
    ASSERT_EQ(m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError), 1) << sErreur(m_piError);
    ASSERT_EQ(m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sRows(m_nSQL, L"SELECT \"Couleur\" FROM enum_colis WHERE \"IDColis\" = 1"), L"3;");
    ASSERT_EQ(m_piTable->bQLit(&m_clContexte, 0, SANS_BLOCAGE, &eObtenu, m_piError), 1) << sErreur(m_piError);
    EXPECT_EQ(sEnregistrement(), L"i1|i3|x0500");
}

}  // namespace
