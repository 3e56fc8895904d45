// The columns of a data access's current record: values in and out of the record buffer, what
// counts as defined, modified or equal, composite keys built from their components, and memos with
// their attached files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement_table_fixture.h"
#include "value_helpers.h"

namespace {

using pgntest::clFixed;
using pgntest::clTextA;
using pgntest::CStatementTable;
using STKey = tavrin::CRuntimeItemDescription::STKey;

std::string sFileContent(const std::string& sPath) {
    std::string s;
    if (FILE* pf = std::fopen(sPath.c_str(), "rb")) {
        char sz[256];
        for (size_t n = std::fread(sz, 1, sizeof sz, pf); n > 0; n = std::fread(sz, 1, sizeof sz, pf)) s.append(sz, n);
        std::fclose(pf);
    }
    return s;
}

std::wstring sText(const CAny& cl) {
    CAny clText(cl);
    if (!VG_bSucces(clText.__nCastTo(VG_DSTRW, nullptr, 1))) return L"(no text)";
    const wchar_t* psz = nullptr;
    clText->nGetPCWSTR(&psz);
    return psz != nullptr ? psz : L"";
}

class Column : public ::testing::Test {
protected:
    Column() {
        STKey stPrimary;
        stPrimary.bKey = stPrimary.bUnique = stPrimary.bPrimary = true;
        STKey stComposite;
        stComposite.bKey = stComposite.bDuplicates = stComposite.bComposed = true;
        m_pclTable = std::make_unique<CStatementTable>(
            std::initializer_list<pgntest::STGoldenItem>{{L"Id", NA_IT_I4, 4, stPrimary},
                                                         {L"Nom", NA_IT_TEXTE, 11, {}},
                                                         {L"Jour", NA_IT_DATE8, 9, {}},
                                                         {L"Note", NA_IT_MEMOTEXTE, 8, {}},
                                                         {L"NomJour", NA_IT_TEXTE, 18, stComposite, true,
                                                          {L"Nom", L"Jour"}}});
    }
    void SetUp() override { ASSERT_TRUE(m_pclTable->bReady()); }
    CNAColumn* pcl(const wchar_t* pszItem) { return m_pclTable->pclRecord()->pclGetColumnNoRef(pszItem); }
    std::wstring sValue(const wchar_t* pszItem) {
        CAny cl;
        CNAError clError;
        if (!pcl(pszItem)->bGetCurrentValue(&cl, 0, &clError)) return L"(failed)";
        return cl.bEstNull() ? L"NULL" : sText(cl);
    }
    std::string sTemp(const char* pszName) const {
        return ::testing::TempDir() + "pgn_column_" + std::to_string(getpid()) + "_" + pszName;
    }

    std::unique_ptr<CStatementTable> m_pclTable;
};

TEST_F(Column, ValuesGoIntoTheRecordAndAFailedConversionKeepsTheOldOne) {
    CNAError clError;
    const CAny cl42 = clTextA("42");
    ASSERT_EQ(pcl(L"Id")->bSetValue(&cl42, 0, &clError), 1);
    EXPECT_EQ(sValue(L"Id"), L"42");
    EXPECT_EQ(pcl(L"Id")->bValueDefined(&clError), 1);
    EXPECT_EQ(pcl(L"Id")->pclGetNAValue()->bIsNull(), 0);

    // "abc" is no number: the column refuses it with the conversion error and keeps 42.
    const CAny clBad = clTextA("abc");
    EXPECT_EQ(pcl(L"Id")->bSetValue(&clBad, 0, &clError), 0);
    EXPECT_NE(clError.eGetErrorLevel(), NA_ERRORLEVEL_NONE);
    EXPECT_EQ(sValue(L"Id"), L"42");
    EXPECT_EQ(pcl(L"Id")->bValueDefined(nullptr), 1);

    // NULL: the item is no longer defined and the value reads NULL.
    ASSERT_EQ(pcl(L"Id")->bSetValueNULL(&clError), 1);
    EXPECT_EQ(sValue(L"Id"), L"NULL");
    EXPECT_EQ(pcl(L"Id")->bValueDefined(&clError), 0);
    EXPECT_EQ(pcl(L"Id")->pclGetNAValue()->bIsNull(), 1);
}

// A parameter's variant that the same column typed before takes the next value without being
// typed again (each added row), copied or given up: it must end exactly as a variant typed afresh
// for that value.
TEST_F(Column, VariantRefilledByItsColumnEndsAsOneTypedAfresh) {
    struct STVariant {
        CNAConvertVariant* p = new CNAConvertVariant(nullptr);
        STVariant() { p->AddRef(); }
        ~STVariant() { p->nRelease(); }
    };
    CNAError clError;
    const struct {
        const wchar_t* pszItem;
        const char* apszValues[3];
    } aCases[] = {{L"Id", {"42", "-7", "0"}},
                  {L"Nom", {"Martin", "", "O'Brien"}},
                  {L"Jour", {"20240229", "19991231", "00010101"}},
                  {L"Note", {"a longer text than the slot", "x", ""}}};
    for (const auto& stCase : aCases) {
        CNAColumn* pclColumn = pcl(stCase.pszItem);
        STVariant stReused;
        STVariant stGiven;
        ASSERT_EQ(pclColumn->bInitVariant_NV_Any(stReused.p, 0), 1);
        ASSERT_EQ(pclColumn->bInitVariant_NV_Any(stGiven.p, 0), 1);
        const uint16_t wType = stReused.p->pclGetValue()->nGetType();
        for (const char* pszValue : stCase.apszValues) {
            CAny clValue = clTextA(pszValue);
            ASSERT_TRUE(VG_bSucces(clValue.nCastTo(wType, nullptr, 0))) << pszValue;
            STVariant stFresh;
            ASSERT_EQ(pclColumn->bInitVariant_NV_Any(stFresh.p, 0), 1);
            ASSERT_EQ(stFresh.p->bSetValue(&clValue, &clError), 1);
            // What the command's last use may leave behind.
            for (CNAConvertVariant* p : {stReused.p, stGiven.p}) {
                ASSERT_EQ(p->bInitBufferDB(&clError), 1);
                p->SetChangeMarker(3);
            }
            ASSERT_EQ(pclColumn->nRefillVariant_NV_Any(stReused.p, &clValue, &clError), 1) << pszValue;
            CAny clGivenUp = clValue;
            ASSERT_EQ(pclColumn->nRefillVariant_NV_Any(stGiven.p, &clGivenUp, &clError, &clGivenUp), 1);
            for (const CNAConvertVariant* p : {stReused.p, stGiven.p}) {
                const CNAConvertVariant& clR = *p;
                const CNAConvertVariant& clF = *stFresh.p;
                EXPECT_EQ(clR.eGetVarType(), clF.eGetVarType());
                EXPECT_EQ(clR.piGetHostItem(), clF.piGetHostItem());
                EXPECT_EQ(clR.piGetDatabaseItem(), clF.piGetDatabaseItem());
                EXPECT_EQ(clR.nGetCapacity(), clF.nGetCapacity());
                EXPECT_EQ(clR.nGetSize(), clF.nGetSize());
                EXPECT_EQ(clR.nGetChangeMarker(), clF.nGetChangeMarker());
                EXPECT_EQ(clR.nGetDBFormState(), clF.nGetDBFormState());
                EXPECT_EQ(clR.pbyGetDataPtr(), clF.pbyGetDataPtr());
                EXPECT_EQ(clR.pclGetValue()->nGetType(), clF.pclGetValue()->nGetType());
                EXPECT_EQ(clR.pclGetValue()->bEstNull(), clF.pclGetValue()->bEstNull());
                EXPECT_EQ(sText(*clR.pclGetValue()), sText(*clF.pclGetValue())) << pszValue;
                EXPECT_EQ(clR.bEqualsNAVariant(&clF), 1) << pszValue;
            }
        }
    }

    // Anything else is left to the general road, untouched: a NULL, a value of another type, a
    // variant typed by another column (even of the same type), a variant never typed.
    STVariant stNom;
    ASSERT_EQ(pcl(L"Nom")->bInitVariant_NV_Any(stNom.p, 0), 1);
    CAny clNull = *stNom.p->pclGetValue();
    clNull.SetNull(true);
    const CAny clNumber = clFixed(VG_I4, int32_t{5});
    const CAny clText = clTextA("Martin");
    stNom.p->SetChangeMarker(3);
    EXPECT_EQ(pcl(L"Nom")->nRefillVariant_NV_Any(stNom.p, &clNull, &clError), -1);
    EXPECT_EQ(pcl(L"Nom")->nRefillVariant_NV_Any(stNom.p, &clNumber, &clError), -1);
    EXPECT_EQ(pcl(L"Id")->nRefillVariant_NV_Any(stNom.p, &clNumber, &clError), -1);
    EXPECT_EQ(pcl(L"NomJour")->nRefillVariant_NV_Any(stNom.p, &clText, &clError), -1);
    EXPECT_EQ(stNom.p->nGetChangeMarker(), 3);
    STVariant stUntyped;
    EXPECT_EQ(pcl(L"Nom")->nRefillVariant_NV_Any(stUntyped.p, &clText, &clError), -1);
}

// What was read is the original value: a column is modified when its bytes or its defined flag
// differ from it. An empty date counts as NULL; an empty text does not.
TEST_F(Column, ModifiedDefinedAndNullEquivalent) {
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("Dupont")));
    ASSERT_TRUE(m_pclTable->bSet(L"Jour", clTextA("20240229", VG_DATEA)));
    ASSERT_TRUE(m_pclTable->bKeepAsRead());
    EXPECT_EQ(pcl(L"Nom")->bValueModified(nullptr), 0);
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("Durand")));
    EXPECT_EQ(pcl(L"Nom")->bValueModified(nullptr), 1);
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("Dupont")));
    EXPECT_EQ(pcl(L"Nom")->bValueModified(nullptr), 0);
    ASSERT_EQ(pcl(L"Nom")->bSetValueNULL(nullptr), 1);
    EXPECT_EQ(pcl(L"Nom")->bValueModified(nullptr), 1);

    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("")));
    EXPECT_EQ(pcl(L"Nom")->bNullOrEquivalent(static_cast<CNAError*>(nullptr)), 0);
    ASSERT_TRUE(m_pclTable->bSet(L"Jour", clTextA("", VG_DATEA)));
    EXPECT_EQ(pcl(L"Jour")->bNullOrEquivalent(static_cast<CNAError*>(nullptr)), 1);
    EXPECT_EQ(pcl(L"Jour")->bValueDefined(nullptr), 0);
}

// A generic comparison takes the value as a beginning; an exact one wants the whole value.
TEST_F(Column, SameValueExactOrByPrefix) {
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("dx")));
    const struct {
        const char* pszOther;
        unsigned nOptions;
        int bSame;
    } aCases[] = {
        {"dx", 0, 1}, {"d", 0, 0}, {"d", 0x1000, 1}, {"dx", 0x1000, 1}, {"dxy", 0x1000, 0}, {"e", 0x1000, 0},
    };
    for (const auto& c : aCases) {
        const CAny clOther = clTextA(c.pszOther);
        EXPECT_EQ(pcl(L"Nom")->bSameValue(&clOther, c.nOptions, nullptr), c.bSame)
            << c.pszOther << " " << c.nOptions;
    }
    // An undefined column equals only NULL.
    ASSERT_EQ(pcl(L"Nom")->bSetValueNULL(nullptr), 1);
    CAny clNull = clTextA("");
    clNull.SetNull();
    EXPECT_EQ(pcl(L"Nom")->bSameValue(&clNull, 0, nullptr), 1);
    const CAny clDx = clTextA("dx");
    EXPECT_EQ(pcl(L"Nom")->bSameValue(&clDx, 0, nullptr), 0);
}

// A composite key's value is its components side by side, each in its own width; it is modified
// when one of them is.
TEST_F(Column, CompositeKeyIsMadeOfItsComponents) {
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", clTextA("Li")));
    ASSERT_TRUE(m_pclTable->bSet(L"Jour", clTextA("20240229", VG_DATEA)));
    ASSERT_TRUE(m_pclTable->bKeepAsRead());
    CAny clKey;
    ASSERT_EQ(pcl(L"NomJour")->bGetCurrentValue(&clKey, 0, nullptr), 1);
    ASSERT_EQ(clKey.nGetType(), VG_BIN);
    CAny clBytes(clKey);
    const void* p = nullptr;
    ASSERT_TRUE(VG_bSucces(clBytes->nGetDataAdr(const_cast<void**>(&p))));
    // Ten characters of the name (the text item's size less its final zero), then the date.
    EXPECT_EQ(std::string(static_cast<const char*>(p), 18), std::string("Li\0\0\0\0\0\0\0\0" "20240229", 18));
    EXPECT_EQ(pcl(L"NomJour")->bValueModified(nullptr), 0);
    ASSERT_TRUE(m_pclTable->bSet(L"Jour", clTextA("20240301", VG_DATEA)));
    EXPECT_EQ(pcl(L"NomJour")->bValueModified(nullptr), 1);
}

// A memo attached from a file is defined and modified before anything is read; reading it loads the
// file; a file that cannot be read is the read's failure. Extracting writes the value into a file.
TEST_F(Column, MemoAttachedFromAFileAndExtractedToOne) {
    CNAColumn* pclNote = pcl(L"Note");
    ASSERT_NE(pclNote, nullptr);
    ASSERT_EQ(pclNote->bSetValueNULL(nullptr), 1);
    EXPECT_EQ(pclNote->bValueDefined(nullptr), 0);
    const std::string sIn = sTemp("in.txt");
    { std::ofstream(sIn, std::ios::binary) << "memo text"; }
    const std::wstring swIn(sIn.begin(), sIn.end());
    ASSERT_EQ(pclNote->bQAttacheMemo(swIn.c_str()), 1);
    EXPECT_EQ(pclNote->bValueDefined(nullptr), 1);
    EXPECT_EQ(pclNote->nGetMemoState(), CNAColumn::MEMO_MODIFIED);
    EXPECT_EQ(pclNote->bValueModified(nullptr), 1);
    CAny clMemo;
    ASSERT_EQ(pclNote->bGetCurrentValue(&clMemo, 0, nullptr), 1);
    CAny clBytes(clMemo);
    const void* p = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(VG_bSucces(clBytes->nGetDataAdr(const_cast<void**>(&p))));
    ASSERT_TRUE(VG_bSucces(clBytes->nGetDataSize(&n)));
    EXPECT_EQ(std::string(static_cast<const char*>(p), n), "memo text");

    const std::string sOut = sTemp("out.txt");
    const std::wstring swOut(sOut.begin(), sOut.end());
    CNAError clError;
    ASSERT_EQ(pclNote->bQExtraitMemo(swOut.c_str(), &clError), 1);
    EXPECT_EQ(sFileContent(sOut), "memo text");
    std::remove(sIn.c_str());
    std::remove(sOut.c_str());

    // Another file, which is gone by the time the value is read.
    const std::wstring swGone = swIn + L".gone";
    ASSERT_EQ(pclNote->bQAttacheMemo(swGone.c_str()), 1);
    EXPECT_EQ(pclNote->bGetCurrentValue(&clMemo, 0, &clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 15u);

    // A value set directly drops the attached file and the modified state.
    const CAny clDirect = clTextA("direct", VG_DSTRA);
    ASSERT_EQ(pclNote->bSetValue(&clDirect, 0, nullptr), 1);
    EXPECT_EQ(std::wstring(pclNote->pszGetAttachedMemo()), L"");
    EXPECT_EQ(pclNote->nGetMemoState(), CNAColumn::MEMO_UNCHANGED);
    EXPECT_EQ(sValue(L"Note"), L"direct");
}

}  // namespace
