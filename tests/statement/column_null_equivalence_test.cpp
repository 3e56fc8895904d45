// A defined slot that stands for NULL: the column answers from the slot's bytes where it can, and
// that answer must be the one the value read back from the slot gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement_table_fixture.h"

namespace {

using pgntest::CStatementTable;

struct STSlot {
    const wchar_t* pszItem;
    // The slot's bytes (the item's size is taken whole, zero after the text).
    const char* pszBytes;
    size_t nBytes;
    bool bDefined;
};

// The answer of the general rule: the value read from the slot, judged.
int bByValue(CNAColumn* pclColumn, bool bDefined) {
    if (!bDefined) return 1;
    CAny clValue;
    CNAError clError;
    if (!pclColumn->bGetCurrentValue(&clValue, 0, &clError)) return 1;
    return pclColumn->bNullOrEquivalent(&clValue);
}

TEST(ColumnNullEquivalence, TheSlotsBytesGiveTheAnswerOfTheValue) {
    CStatementTable t({{L"Code", NA_IT_I4, 4, {}},
                       {L"Nom", NA_IT_TEXTE, 11, {}},
                       {L"Prix", NA_IT_DECIMAL, 18, {}},
                       {L"Jour", NA_IT_DATE8, 9, {}},
                       {L"Quand", NA_IT_DATETIME, 8, {}},
                       {L"Heure", NA_IT_HEURE, 10, {}},
                       {L"Debut", NA_IT_DATE8, 9, {}, false}});
    ASSERT_TRUE(t.bReady()) << t.sInitError();
    CNAKQRecord* pclKQ = t.pclRecord()->pclGetNAKQRecord();
    ASSERT_NE(pclKQ, nullptr);
    static const char kZero8[8] = {};
    static const char kDateTime[8] = {29, 2, static_cast<char>(0xE8), 7, 0, 0, 0, 0};
    const STSlot astSlots[] = {
        {L"Code", "\0\0\0\0", 4, true},
        {L"Code", "\x2a\0\0\0", 4, false},
        {L"Nom", "", 0, true},
        {L"Nom", "abc", 3, true},
        {L"Prix", "", 0, true},
        {L"Jour", "20240229", 8, true},
        {L"Jour", "2024", 4, true},
        {L"Jour", "00000000", 8, true},
        {L"Jour", "", 0, true},
        {L"Jour", "2024-02-", 8, true},
        // Eight bytes that are not all digits, and a slot filled to its last byte.
        {L"Jour", "2024:229", 8, true},
        {L"Jour", "202402291", 9, true},
        {L"Jour", "000000000", 9, true},
        {L"Jour", "20240229", 8, false},
        // A date that may not be NULL: its empty text is a value.
        {L"Debut", "", 0, true},
        {L"Debut", "19991231", 8, true},
        {L"Quand", kZero8, 8, true},
        {L"Quand", kDateTime, 8, true},
        {L"Heure", "", 0, true},
        {L"Heure", "120000000", 9, true},
    };
    for (const STSlot& st : astSlots) {
        CNAColumn* pclColumn = t.pclRecord()->pclGetColumnNoRef(st.pszItem);
        ASSERT_NE(pclColumn, nullptr);
        const INAItemDescription* piItem = pclColumn->piGetItemDesc();
        unsigned char* pbySlot = pclKQ->pbyGetItemValue(piItem, 0);
        ASSERT_NE(pbySlot, nullptr);
        memset(pbySlot, 0, static_cast<size_t>(piItem->nGetItemSize()));
        memcpy(pbySlot, st.pszBytes, st.nBytes);
        pclKQ->SetItemValueDefined(piItem, st.bDefined ? 1 : 0, 0);
        const std::string sBytes(st.pszBytes, st.nBytes);
        CNAError clError;
        const int bExpected = bByValue(pclColumn, st.bDefined);
        EXPECT_EQ(pclColumn->bNullOrEquivalent(&clError), bExpected)
            << std::string(st.pszItem, st.pszItem + wcslen(st.pszItem)) << " <" << sBytes << ">";
        EXPECT_EQ(pclColumn->bValueDefined(&clError), bExpected ? 0 : 1);
        // The record given back by the runtime carries the same answer into the column's value.
        t.pclRecord()->OnNAKQRecordChanged(&clError);
        EXPECT_EQ(pclColumn->pclGetNAValue()->bIsNull(), bExpected);
    }
}

}  // namespace
