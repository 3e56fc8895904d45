// The description of a direct statement's result: one item per result column.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/data_source_description.h"
#include "statement/item_type.h"
#include "statement/na_column.h"
#include "statement/statement_sql.h"

namespace {

// One result column as the test describes it. nKeyFlags is copied to m_nValue11; the columns where
// it is nonzero are the ones expected as keys.
struct STColonne {
    const wchar_t* pszName;
    eNA_ITEMTYPE eType;
    uint32_t nSize;
    uint32_t nServerType;
    int16_t nKeyFlags;
};

// A result whose columns are given by the test, as a back end describes them.
class CColumnsStatement final : public CNAStatementSQL {
public:
    explicit CColumnsStatement(std::vector<STColonne> v) : CNAStatementSQL(nullptr), m_v(std::move(v)) {
        // Set at construction, before the column array exists; it must equal the length of the
        // array that _bInitTabNAColumn allocates from the same vector.
        m_nNbColumn = static_cast<int32_t>(m_v.size());
    }
    int _bInitTabNAColumn(CNAError*) override {
        m_pclTabColumn = new CNAColumnSQL[m_v.size()];
        for (size_t i = 0; i < m_v.size(); ++i) {
            m_pclTabColumn[i].m_clName = m_v[i].pszName;
            m_pclTabColumn[i].m_eItemType = m_v[i].eType;
            m_pclTabColumn[i].m_nSize = m_v[i].nSize;
            m_pclTabColumn[i].m_nServerType = m_v[i].nServerType;
            m_pclTabColumn[i].m_nValue11 = m_v[i].nKeyFlags;
        }
        return 1;
    }

private:
    std::vector<STColonne> m_v;
};

// The four columns cover a repeated name, two missing names, and key flags on the first and last
// columns only.
TEST(StatementDescription, OneItemPerColumn) {
    auto* pclStatement = new CColumnsStatement({{L"a", NA_IT_I4, 4, 23, 0x4000},
                                                {L"a", NA_IT_TEXTE, 21, 1043, 0},
                                                {L"", NA_IT_R8, 8, 701, 0},
                                                {L"", NA_IT_I4, 4, 23, 0x2000}});
    // The test's own reference, given back on the last line, after the description has been
    // released.
    pclStatement->AddRef();
    auto* pclDesc = new CNADataSourceDescription(nullptr);
    pclDesc->ExternalAddRef();
    ASSERT_EQ(pclDesc->bInitDataSourceDescriptionFromStatement(pclStatement, nullptr), 1);

    // The expected name is the statement's address in decimal. The cast to the base class matters,
    // since a base subobject may lie at another address than the whole object.
    const std::wstring sNom =
        std::to_wstring(reinterpret_cast<uintptr_t>(static_cast<CNAStatementSQL*>(pclStatement)));
    EXPECT_EQ(std::wstring(pclDesc->pszGetLogicalName()), sNom);
    EXPECT_EQ(std::wstring(pclDesc->pszGetDBTableName()), sNom);
    ASSERT_EQ(pclDesc->nGetNumItems(), 4);
    // A repeated name gets a suffix starting at 2, so the second "a" becomes "a2". Both unnamed
    // columns start from "Expr1000"; the second one collides and gets the same suffix, giving
    // "Expr10002" and not "Expr1001".
    const wchar_t* apszNoms[] = {L"a", L"a2", L"Expr1000", L"Expr10002"};
    for (int i = 0; i < 4; ++i) {
        CNAItemDescription* pcl = pclDesc->pclGetItemNoRef(i);
        EXPECT_STREQ(pcl->pszGetName(), apszNoms[i]) << i;
        EXPECT_EQ(pcl->nGetPhysicalIndice(), i);
        EXPECT_EQ(pcl->nGetRef(), 0) << "only the description holds it";
    }
    CNAItemDescription* pclTexte = pclDesc->pclGetItemNoRef(1);
    // The item was renamed to "a2", but its name in the source stays the column's own.
    EXPECT_STREQ(pclTexte->pszGetNameInSource(), L"a");
    EXPECT_EQ(std::wstring(pclTexte->pszGetSourceName()), sNom);
    EXPECT_EQ(pclTexte->dwGetDBTypeCode(), 1043u);
    EXPECT_EQ(pclTexte->eNAGetItemType(), NA_IT_TEXTE);

    // Columns 0 and 3 carry key flags. Key indices run 0, 1 without gaps and are not column
    // positions: key 1 is column 3, hence its name "Expr10002".
    ASSERT_EQ(pclDesc->nGetNumKeys(), 2);
    EXPECT_EQ(pclDesc->pclGetKeyNoRef(0)->nGetKeyIndice(), 0);
    EXPECT_EQ(pclDesc->pclGetKeyNoRef(1)->nGetKeyIndice(), 1);
    EXPECT_STREQ(pclDesc->pclGetKeyNoRef(1)->pszGetName(), L"Expr10002");
    // The record size is the plain sum of the column sizes, 37, with no padding between them.
    EXPECT_EQ(pclDesc->nGetDiskRecordSize(), 4 + 21 + 8 + 4);

    pclDesc->nExternalRelease();
    pclStatement->nRelease();
}

}  // namespace
