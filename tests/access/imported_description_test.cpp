// The description a data access imports from a result: it is kept with a runtime reference, its
// read-only items make the own items read-only, and for a query it renames unnamed own items and
// retypes the query's computed items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/data_access.h"
#include "driver/data_source_description.h"
#include "driver/item_description.h"
#include "statement/item_type.h"

namespace {

struct STItem {
    const wchar_t* pszNom;
    eNA_ITEMTYPE eType;
    int bModifiable;
    int nExpression;  // the flag of a computed item of a query
};

// A description of the items, with the maker's runtime reference.
CNADataSourceDescription* pclDescription(const std::vector<STItem>& tabItems) {
    auto* pcl = new CNADataSourceDescription(nullptr);
    pcl->ExternalAddRef();
    unsigned n = 0;
    for (const STItem& st : tabItems) {
        auto* pclItem = new CNAItemDescription;
        pclItem->AddRef();
        const unsigned nTaille = st.eType == NA_IT_TEXTE ? 20 : st.eType == NA_IT_R8 ? 8 : 4;
        EXPECT_TRUE(pclItem->bInit(st.pszNom, L"t", st.pszNom, 1, nTaille, st.eType, n++, -1, 0, 0, 0,
                                   nullptr, nullptr));
        if (!st.bModifiable) pclItem->SetUpdatable(0);
        pclItem->SetExpressionFlag(st.nExpression);
        pcl->_AddItem(pclItem);
        pclItem->nRelease();
    }
    return pcl;
}

int nRuntimeReferences(CNADataSourceDescription* pcl) {
    pcl->ExternalAddRef();
    return pcl->nExternalRelease();
}

// A data access whose source the test declares a query or a table.
class CDataAccessImport final : public CNADataAccess {
public:
    CDataAccessImport(INADataSourceDescription* pi, int bRequete) : CNADataAccess(pi, nullptr, nullptr) {
        m_bSourceIsQuery = bRequete;
    }
};

TEST(ImportedDescription, ReadOnlyItemsOfATableSourceBecomeReadOnly) {
    CNADataSourceDescription* pclPropre = pclDescription({
        {L"id", NA_IT_I4, 1, 0},
        {L"nom", NA_IT_TEXTE, 1, 0},
        {L"total", NA_IT_I4, 1, 0},
    });
    CNADataSourceDescription* pclImportee = pclDescription({
        {L"ID", NA_IT_I4, 0, 0},  // names compare as the description compares them
        {L"total", NA_IT_R8, 1, 0},
        {L"absente", NA_IT_I4, 0, 0},
    });
    auto* pclAcces = new CDataAccessImport(pclPropre, 0);
    pclAcces->AddRef();
    pclAcces->SetImportedDataSourceDesc(pclImportee);
    EXPECT_EQ(nRuntimeReferences(pclImportee), 2);

    const struct {
        int nItem;
        int bModifiable;
        eNA_ITEMTYPE eType;
    } astAttendus[] = {{0, 0, NA_IT_I4}, {1, 1, NA_IT_TEXTE}, {2, 1, NA_IT_I4}};
    for (const auto& st : astAttendus) {
        CNAItemDescription* pclItem = pclPropre->pclGetItemNoRef(st.nItem);
        ASSERT_NE(pclItem, nullptr);
        EXPECT_EQ(pclItem->bUpdatable(), st.bModifiable) << st.nItem;
        EXPECT_EQ(pclItem->eNAGetItemType(), st.eType) << st.nItem << " a table keeps its types";
    }
    EXPECT_EQ(pclPropre->nGetNumItems(), 3) << "an imported item without own item adds nothing";

    // Another import gives the first one back; the data access's end gives the second one back.
    CNADataSourceDescription* pclSeconde = pclDescription({{L"id", NA_IT_I4, 1, 0}});
    pclAcces->SetImportedDataSourceDesc(pclSeconde);
    EXPECT_EQ(nRuntimeReferences(pclImportee), 1);
    EXPECT_EQ(nRuntimeReferences(pclSeconde), 2);
    // Setting the same one again keeps it alive.
    pclAcces->SetImportedDataSourceDesc(pclSeconde);
    EXPECT_EQ(nRuntimeReferences(pclSeconde), 2);
    pclAcces->nRelease();
    EXPECT_EQ(nRuntimeReferences(pclSeconde), 1);

    for (CNADataSourceDescription* pcl : {pclPropre, pclImportee, pclSeconde})
        EXPECT_EQ(pcl->nExternalRelease(), 0);
}

TEST(ImportedDescription, AQueryRenamesItsUnnamedItemsAndRetypesItsComputedOnes) {
    CNADataSourceDescription* pclPropre = pclDescription({
        {L"Expr1000", NA_IT_I4, 1, 0},  // named by the driver: the result knows the real name
        {L"total", NA_IT_I4, 1, 1},     // computed by the query: the result's type wins
        {L"nb", NA_IT_I4, 1, 0},        // a plain column keeps its type
    });
    CNADataSourceDescription* pclImportee = pclDescription({
        {L"ville", NA_IT_TEXTE, 1, 0},
        {L"total", NA_IT_R8, 1, 0},
        {L"nb", NA_IT_R8, 1, 0},
    });
    auto* pclAcces = new CDataAccessImport(pclPropre, 1);
    pclAcces->AddRef();
    pclAcces->SetImportedDataSourceDesc(pclImportee);

    const struct {
        int nItem;
        const wchar_t* pszNom;
        eNA_ITEMTYPE eType;
    } astAttendus[] = {{0, L"ville", NA_IT_I4}, {1, L"total", NA_IT_R8}, {2, L"nb", NA_IT_I4}};
    for (const auto& st : astAttendus) {
        CNAItemDescription* pclItem = pclPropre->pclGetItemNoRef(st.nItem);
        ASSERT_NE(pclItem, nullptr);
        EXPECT_EQ(std::wstring(pclItem->pszGetName()), st.pszNom) << st.nItem;
        EXPECT_EQ(pclItem->eNAGetItemType(), st.eType) << st.nItem;
    }
    pclAcces->nRelease();
    for (CNADataSourceDescription* pcl : {pclPropre, pclImportee}) EXPECT_EQ(pcl->nExternalRelease(), 0);
}

}  // namespace
