// Item and data-source descriptions as the runtime hands them to the record buffer and the value
// classes: plain fields, counted references (checked back to zero by the tests), no behaviour.
#pragma once

#include <string>
#include <vector>

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/vm_enumeration.h"
#include "statement/item_type.h"
#include "values/any.h"

namespace pgntest {

// Stands in for the descriptions of a record's columns and of the table that holds them, so tests
// can build a record layout by hand. Items answer from public fields, which a test sets through
// the constructor or assigns afterwards; questions the tests do not vary get constant answers. A
// source lists items it does not own and hands them out by position, taking a reference on the
// item for its caller. The reference count is plain bookkeeping: no object is ever destroyed by a
// release, so both kinds can live on the stack as long as they outlast whatever still points at
// them.
class CFakeItem : public INAItemDescription {
public:
    // Offset, size and physical index are stored as given, with no check that items overlap or fit
    // a record, so the layout is the test's responsibility. The name is copied, so the caller's
    // buffer need not outlive the call.
    CFakeItem(const wchar_t* pszName, eNA_ITEMTYPE eType, int nOffset, int nSize, int nPhysical,
              int nDimension = 1)
        : m_sName(pszName),
          m_eType(eType),
          m_nOffset(nOffset),
          m_nSize(nSize),
          m_nPhysical(nPhysical),
          m_nDimension(nDimension) {}
    virtual ~CFakeItem() = default;

    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return 1; }
    int nGetNACompatSince() override { return 1; }
    void NAVersion_EmptySlot_3() override {}

    void ExternalAddRef() override { ++m_nRefs; }
    // Returns the remaining count and never deletes, even at zero. One release too many therefore
    // shows as a negative count instead of a double free. The count is a plain int, so it suits
    // use from one thread only.
    int nExternalRelease() override { return --m_nRefs; }
    // The pointer leads into the item's own string, so it stays valid only until m_sName is
    // changed or the item goes away.
    const wchar_t* pszGetName() const override { return m_sName.c_str(); }
    int nGetDimension() const override { return m_nDimension; }
    int nGetItemSize() const override { return m_nSize; }
    int nGetLogicalSize(int) const override { return m_nSize; }
    // Size of one element times the number of elements: a 4-byte item of dimension 3 gives 12.
    int nGetTotalSize() const override { return m_nSize * m_nDimension; }
    eNA_ITEMTYPE eNAGetItemType() const override { return m_eType; }
    int nGetPhysicalIndice() const override { return m_nPhysical; }
    int bIsKey() const override { return 0; }
    // True for exactly the types that bMemoText or bMemoBinary accepts; a memo type added to one
    // of those has to be added here too.
    int bMemo() const override {
        return m_eType == NA_IT_MEMOTEXTE || m_eType == NA_IT_MEMOBINAIRE || m_eType == NA_IT_MEMOUNICODE;
    }
    int bMemoText() const override { return m_eType == NA_IT_MEMOTEXTE || m_eType == NA_IT_MEMOUNICODE; }
    int bMemoBinary() const override { return m_eType == NA_IT_MEMOBINAIRE; }
    int bNumerical() const override { return 0; }
    int bLiteral() const override { return 0; }
    int nGetKeyIndice() const override { return -1; }
    int nGetNumComponents() const override { return 0; }
    int bPrimary() const override { return m_bPrimary; }
    int bUnique() const override { return m_bUnique; }
    int bDuplicates() const override { return 0; }
    int bIsComposedKey() const override { return m_bComposedKey; }
    int bGetAscendant(int) const override { return 1; }
    int bGetDescendant(int) const override { return 0; }
    int bGetIgnoreCase(int) const override { return 0; }
    int bGetIgnorePunctuation(int) const override { return 0; }
    int bGetIgnoreAccent(int) const override { return 0; }
    INAItemDescription* piGetItemComponent(int) const override { return nullptr; }
    // The argument is ignored, so each element of an array item reports the offset of the first
    // one.
    int nGetOffset(int) const override { return m_nOffset; }
    void EmptySlot137() override {}
    // Positions count from 1: with two defaults, 1 and 2 give the first and second, while 0, 3 or
    // a negative number gives null. The n >= 1 test comes first so that a negative n is never cast
    // to a huge size_t. The cast drops the const that this const method puts on the vector; the
    // result points into that vector, so adding defaults later can leave it dangling.
    CAny* pclGetDefaultValue(int n) const override {
        return n >= 1 && static_cast<size_t>(n) <= m_aDefaults.size() ? const_cast<CAny*>(&m_aDefaults[n - 1])
                                                                      : nullptr;
    }
    const wchar_t* pszGetExtendedInfo() const override { return L""; }
    const wchar_t* pszGetCaption() const override { return L""; }
    const wchar_t* pszGetDBType() const override { return L""; }
    const wchar_t* pszGetXBaseIndexPath() const override { return L""; }
    const wchar_t* pszGetXBaseKeyExpression() const override { return L""; }
    int nGetIntegerPart() const override { return m_nIntegerPart; }
    int nGetDecimalPart() const override { return m_nDecimalPart; }
    // Empty until a test sets it; there is no fallback to m_sName.
    const wchar_t* pszGetNameInSource() const override { return m_sNameInSource.c_str(); }
    const wchar_t* pszGetSourceName() const override { return m_sSourceName.c_str(); }
    unsigned nGetKeySize() const override { return 0; }
    void SetKeySize(unsigned) override {}
    unsigned nGetComponentKeySize(int) const override { return 0; }
    void SetComponentKeySize(unsigned, int) override {}
    int bUpdatable() const override { return 1; }
    void SetUpdatable(int) override {}
    INAItemDescription* piGetPrimaryLink(INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    INAItemDescription* piGetForeignLink(unsigned, INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    int nGetNumForeignLink() const override { return 0; }
    const wchar_t* pszGetUnicodeLocale() const override { return L""; }
    int vbConstraintNullAllowed() const override { return m_bNullAllowed; }
    // Handed out without taking a reference, and the item does not release it either, so the test
    // keeps the object alive.
    IEnumerationVM* vpiGetEnumerationVM() const override { return m_piEnumeration; }
    ICombinaisonVM* vpiGetCombinaisonVM() const override { return m_piCombinaison; }
    // Answers 0 and leaves both output arguments untouched.
    int vbGetDefaultExpression(unsigned, CXYString<wchar_t>&, int&) const override { return 0; }
    int vbIsComputedColumnAll() const override { return 0; }
    const wchar_t* vpszGetComputedColumnExpression() const override { return L""; }
    int vbComputedColumnPersist() const override { return 0; }
    int vbIsComputedColumnExpressionUnicode() const override { return 0; }

    std::wstring m_sName;
    std::wstring m_sNameInSource;
    std::wstring m_sSourceName;
    eNA_ITEMTYPE m_eType;
    int m_nOffset;
    int m_nSize;
    int m_nPhysical;
    int m_nDimension;
    // Digits before and after the point of a decimal item. The constructor does not take them, so
    // a decimal item needs them assigned before use: 8 and 2 describe values up to 99999999.99.
    int m_nIntegerPart = 0;
    int m_nDecimalPart = 0;
    int m_bPrimary = 0;
    int m_bUnique = 0;
    int m_bComposedKey = 0;
    int m_bNullAllowed = 1;
    // Starts at 0, not 1: it counts only references taken by others. Tests read it directly and
    // compare it before and after an operation.
    int m_nRefs = 0;
    std::vector<CAny> m_aDefaults;
    IEnumerationVM* m_piEnumeration = nullptr;
    ICombinaisonVM* m_piCombinaison = nullptr;
};

// Describes a table over a list of borrowed items, with fixed names and no keys or memos reported.
// Only the items keep a real reference count; the source's own is not tracked.
class CFakeSource : public INADataSourceDescription {
public:
    // The record size and physical item count are kept as passed, not worked out from the list, so
    // they must be made to agree with the items by hand.
    CFakeSource(std::vector<CFakeItem*> apItems, int nDiskSize, int nPhysical)
        : m_apItems(std::move(apItems)), m_nDiskSize(nDiskSize), m_nPhysical(nPhysical) {}
    virtual ~CFakeSource() = default;

    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return 1; }
    int nGetNACompatSince() override { return 1; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override {}
    // Always reports one reference left, so a caller that watches for zero never sees the source
    // as finished.
    int nExternalRelease() override { return 1; }
    const wchar_t* pszGetLogicalName() const override { return L"T"; }
    const wchar_t* pszGetPhysicalName() const override { return L"T"; }
    const wchar_t* pszGetDefaultDirectory() const override { return L""; }
    int nGetDiskRecordSize() const override { return m_nDiskSize; }
    void EmptySlot44() override {}
    int nGetNumItems() const override { return static_cast<int>(m_apItems.size()); }
    int nGetNumKeys() const override { return 0; }
    int nGetNumMemos() const override { return 0; }
    int nGetNumItemPhysicallyInFic() const override { return m_nPhysical; }
    // Lookup by name finds nothing, whatever the list holds; only the overload by position returns
    // items.
    INAItemDescription* piNAGetItem(const wchar_t*) const override { return nullptr; }
    // Positions count from 0, and one past the end gives null with no reference taken. Otherwise
    // the reference is added before the pointer is returned, so the caller owes one
    // nExternalRelease per successful call; a missed one leaves the item's m_nRefs above zero.
    INAItemDescription* piNAGetItem(unsigned n) const override {
        if (n >= m_apItems.size()) return nullptr;
        m_apItems[n]->ExternalAddRef();
        return m_apItems[n];
    }
    INAItemDescription* piNAGetKey(unsigned) const override { return nullptr; }
    INAItemDescription* piNAGetMemo(unsigned) const override { return nullptr; }
    int eGetNASubDataType() const override { return 0; }
    const wchar_t* pszGetDBTableName() const override { return L"T"; }
    INAItemDescription* piGetBestParseItemDesc() override { return nullptr; }
    const wchar_t* pszGetExtendedInfo() const override { return L""; }
    const wchar_t* pszGetType() const override { return L""; }
    const wchar_t* pszGetOwner() const override { return L""; }
    const wchar_t* pszGetDefaultDatabase() const override { return L""; }
    const wchar_t* pszGetExtension() const override { return L""; }
    const wchar_t* pszGetCaption() const override { return L""; }
    int bGetNullSupported() const override { return 1; }
    void EmptySlot136() override {}
    void EmptySlot137() override {}
    void EmptySlot138() override {}
    void EmptySlot139() override {}
    void EmptySlot140() override {}
    void EmptySlot141() override {}
    void EmptySlot142() override {}
    void EmptySlot143() override {}
    void EmptySlot144() override {}
    void EmptySlot145() override {}

    // Not owned: the destructor neither deletes nor releases these items, so they must outlive the
    // source.
    std::vector<CFakeItem*> m_apItems;
    int m_nDiskSize;
    int m_nPhysical;
};

}  // namespace pgntest
