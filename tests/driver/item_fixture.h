// An item description for tests of the connection's type services: a type, a size and the digits
// of a decimal, with every other slot empty.
#pragma once

#include "interfaces/INAItemDescription.h"
#include "statement/item_type.h"

namespace pgntest {

// Answers an item description's queries from values fixed at construction, so code that reads a
// column's type, size and digits can run without a real analysis behind it. The constructor
// arguments and the two name pointers sit in public fields that the getters read on each call, so
// a test may change a field between two calls. Slots without a field return zero or null, and the
// setters discard their argument. The reference count is a plain number with no effect on
// lifetime: whoever created the object destroys it.
class CTestItem : public INAItemDescription {
public:
    // The last three arguments matter only to types that have a logical size or digits. For
    // example, (eType, 8, 0, 10, 2) gives a size of 8, a logical size of 0, then 10 from
    // nGetIntegerPart and 2 from nGetDecimalPart.
    CTestItem(eNA_ITEMTYPE eType, int nSize, int nLogicalSize = 0, int nInteger = 0, int nDecimal = 0)
        : m_eType(eType),
          m_nSize(nSize),
          m_nLogicalSize(nLogicalSize),
          m_nInteger(nInteger),
          m_nDecimal(nDecimal) {}
    virtual ~CTestItem() = default;

    int nGetVersion() override { return 10; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override { ++m_nRef; }
    // Returns the count after the decrement and deletes nothing at zero, so an instance on the
    // stack can be handed to code that counts references. From the initial 1, one add and two
    // releases give 2, 1, 0.
    int nExternalRelease() override { return --m_nRef; }
    const wchar_t* pszGetName() const override { return m_pszName; }
    // The empty braces value-initialise the return type: 0 for the integers and flags here, null
    // for the pointers further down.
    int nGetDimension() const override { return {}; }
    int nGetItemSize() const override { return m_nSize; }
    // The same size is returned whatever the element asked for, with no range check.
    int nGetLogicalSize(int /*nElement*/) const override { return m_nLogicalSize; }
    int nGetTotalSize() const override { return {}; }
    eNA_ITEMTYPE eNAGetItemType() const override { return m_eType; }
    int nGetPhysicalIndice() const override { return {}; }
    int bIsKey() const override { return {}; }
    int bMemo() const override { return {}; }
    int bMemoText() const override { return {}; }
    int bMemoBinary() const override { return {}; }
    int bNumerical() const override { return {}; }
    int bLiteral() const override { return {}; }
    int nGetKeyIndice() const override { return {}; }
    int nGetNumComponents() const override { return {}; }
    int bPrimary() const override { return {}; }
    int bUnique() const override { return {}; }
    int bDuplicates() const override { return {}; }
    int bIsComposedKey() const override { return {}; }
    int bGetAscendant(int /*nComponent*/) const override { return {}; }
    int bGetDescendant(int /*nComponent*/) const override { return {}; }
    int bGetIgnoreCase(int /*nComponent*/) const override { return {}; }
    int bGetIgnorePunctuation(int /*nComponent*/) const override { return {}; }
    int bGetIgnoreAccent(int /*nComponent*/) const override { return {}; }
    // Null agrees with nGetNumComponents, which reports zero components.
    INAItemDescription* piGetItemComponent(int /*n*/) const override { return {}; }
    int nGetOffset(int /*nElement*/) const override { return {}; }
    void EmptySlot137() override {}
    CAny* pclGetDefaultValue(int /*n*/) const override { return {}; }
    const wchar_t* pszGetExtendedInfo() const override { return {}; }
    const wchar_t* pszGetCaption() const override { return {}; }
    const wchar_t* pszGetDBType() const override { return {}; }
    const wchar_t* pszGetXBaseIndexPath() const override { return {}; }
    const wchar_t* pszGetXBaseKeyExpression() const override { return {}; }
    int nGetIntegerPart() const override { return m_nInteger; }
    int nGetDecimalPart() const override { return m_nDecimal; }
    const wchar_t* pszGetNameInSource() const override { return {}; }
    const wchar_t* pszGetSourceName() const override { return m_pszSource; }
    unsigned nGetKeySize() const override { return {}; }
    // The size is dropped, so nGetKeySize still returns 0 after this call.
    void SetKeySize(unsigned /*nSize*/) override {}
    unsigned nGetComponentKeySize(int /*nComponent*/) const override { return {}; }
    void SetComponentKeySize(unsigned /*nSize*/, int /*nComponent*/) override {}
    int bUpdatable() const override { return {}; }
    void SetUpdatable(int /*bUpdatable*/) override {}
    // Returns null without writing through ppiSource, so the caller's variable keeps its earlier
    // value.
    INAItemDescription* piGetPrimaryLink(INAContext* /*piContext*/,
                                         INADataSourceDescription** /*ppiSource*/) const override {
        return {};
    }
    INAItemDescription* piGetForeignLink(unsigned /*n*/, INAContext* /*piContext*/,
                                         INADataSourceDescription** /*ppiSource*/) const override {
        return {};
    }
    int nGetNumForeignLink() const override { return {}; }
    const wchar_t* pszGetUnicodeLocale() const override { return {}; }
    int vbConstraintNullAllowed() const override { return {}; }
    IEnumerationVM* vpiGetEnumerationVM() const override { return {}; }
    ICombinaisonVM* vpiGetCombinaisonVM() const override { return {}; }
    // Returns 0 and leaves both output references untouched; a caller that reads them anyway sees
    // what it put there itself.
    int vbGetDefaultExpression(unsigned /*nUnused*/, CXYString<wchar_t>& /*rclExpression*/,
                               int& /*rnFlag*/) const override {
        return {};
    }
    int vbIsComputedColumnAll() const override { return {}; }
    const wchar_t* vpszGetComputedColumnExpression() const override { return {}; }
    int vbComputedColumnPersist() const override { return {}; }
    int vbIsComputedColumnExpressionUnicode() const override { return {}; }

    eNA_ITEMTYPE m_eType;
    int m_nSize;
    int m_nLogicalSize;
    int m_nInteger;
    int m_nDecimal;
    // Only the pointer is held. A test that replaces it must keep the new text alive for as long
    // as the item is used.
    const wchar_t* m_pszName = L"nom";
    const wchar_t* m_pszSource = L"CLIENT";
    // Starts at 1, standing for the creator's own reference.
    int m_nRef = 1;
};

}  // namespace pgntest
