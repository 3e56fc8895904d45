// Item and table descriptions as the runtime hands them, reduced to what the SQL builders read: a
// name, a database name, a type, a size, key flags; every other answer is empty. Counting is kept
// so that the tests see every reference given back.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "statement/item_type.h"
#include "toolkit/xy_string.h"

namespace pgntest {

// An item whose answers come from public fields that a test may change at any time after creation.
// Name, type and size are fixed by the constructor; the key flags and the null flag start from
// defaults. Whatever is not backed by a field answers 0 or null.
class CFausseRubrique : public INAItemDescription {
public:
    CFausseRubrique(const std::wstring& sNom, eNA_ITEMTYPE eType, int nTaille) : m_sNom(sNom), m_eType(eType), m_nTaille(nTaille) {}
    virtual ~CFausseRubrique() = default;

    int nGetVersion() override { return 12; }
    int nGetCompatSince() override { return 0; }
    int nGetNAVersion() override { return 0; }
    int nGetNACompatSince() override { return 0; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override { ++m_nRef; }
    // Returns the count after the decrement and never deletes, even at 0. The memory belongs to
    // the table's unique_ptr, so a test can still read m_nRef once the code under test has
    // finished.
    int nExternalRelease() override { return --m_nRef; }
    // The pointer stays valid only as long as the item lives and m_sNom is not changed.
    const wchar_t* pszGetName() const override { return m_sNom.c_str(); }
    int nGetDimension() const override { return 0; }
    // One more than the logical size: an item created with nTaille 10 answers 11 here and 10 from
    // nGetLogicalSize.
    int nGetItemSize() const override { return m_nTaille + 1; }
    int nGetLogicalSize(int nElement) const override { return m_nTaille; }
    int nGetTotalSize() const override { return 0; }
    eNA_ITEMTYPE eNAGetItemType() const override { return m_eType; }
    int nGetPhysicalIndice() const override { return 0; }
    // Stays 0 even when m_bPrimaire, m_bUnique or m_bDoublons is set; those flags are seen only
    // through their own three methods.
    int bIsKey() const override { return 0; }
    int bMemo() const override { return 0; }
    int bMemoText() const override { return 0; }
    int bMemoBinary() const override { return 0; }
    int bNumerical() const override { return 0; }
    int bLiteral() const override { return 0; }
    int nGetKeyIndice() const override { return 0; }
    int nGetNumComponents() const override { return 0; }
    int bPrimary() const override { return m_bPrimaire; }
    int bUnique() const override { return m_bUnique; }
    int bDuplicates() const override { return m_bDoublons; }
    int bIsComposedKey() const override { return 0; }
    int bGetAscendant(int) const override { return 0; }
    int bGetDescendant(int) const override { return 0; }
    int bGetIgnoreCase(int nComponent) const override { return 0; }
    int bGetIgnorePunctuation(int) const override { return 0; }
    int bGetIgnoreAccent(int) const override { return 0; }
    // Null for every index, in keeping with nGetNumComponents answering 0.
    INAItemDescription* piGetItemComponent(int) const override { return nullptr; }
    int nGetOffset(int) const override { return 0; }
    void EmptySlot137() override {}
    CAny* pclGetDefaultValue(int) const override { return nullptr; }
    const wchar_t* pszGetExtendedInfo() const override { return nullptr; }
    const wchar_t* pszGetCaption() const override { return nullptr; }
    const wchar_t* pszGetDBType() const override { return nullptr; }
    const wchar_t* pszGetXBaseIndexPath() const override { return nullptr; }
    const wchar_t* pszGetXBaseKeyExpression() const override { return nullptr; }
    int nGetIntegerPart() const override { return 0; }
    int nGetDecimalPart() const override { return 0; }
    const wchar_t* pszGetNameInSource() const override { return nullptr; }
    const wchar_t* pszGetSourceName() const override { return nullptr; }
    unsigned nGetKeySize() const override { return 0; }
    // The size given is dropped: nGetKeySize goes on answering 0.
    void SetKeySize(unsigned) override {}
    unsigned nGetComponentKeySize(int) const override { return 0; }
    void SetComponentKeySize(unsigned, int) override {}
    int bUpdatable() const override { return 0; }
    void SetUpdatable(int) override {}
    // The description pointer passed for output is left untouched, so a caller has to initialise
    // it before the call.
    INAItemDescription* piGetPrimaryLink(INAContext*, INADataSourceDescription**) const override { return nullptr; }
    INAItemDescription* piGetForeignLink(unsigned, INAContext*, INADataSourceDescription**) const override { return nullptr; }
    int nGetNumForeignLink() const override { return 0; }
    const wchar_t* pszGetUnicodeLocale() const override { return nullptr; }
    int vbConstraintNullAllowed() const override { return m_bNull; }
    IEnumerationVM* vpiGetEnumerationVM() const override { return nullptr; }
    ICombinaisonVM* vpiGetCombinaisonVM() const override { return nullptr; }
    // Answers 0 and writes to neither output parameter.
    int vbGetDefaultExpression(unsigned, CXYString<wchar_t>&, int&) const override { return 0; }
    int vbIsComputedColumnAll() const override { return 0; }
    const wchar_t* vpszGetComputedColumnExpression() const override { return nullptr; }
    int vbComputedColumnPersist() const override { return 0; }
    int vbIsComputedColumnExpressionUnicode() const override { return 0; }

    std::wstring m_sNom;
    eNA_ITEMTYPE m_eType;
    int m_nTaille;
    // The key flags are independent of each other, and nothing here checks that a combination
    // makes sense.
    int m_bPrimaire = 0;
    int m_bUnique = 0;
    int m_bDoublons = 0;
    // Items accept NULL unless a test sets this to 0.
    int m_bNull = 1;
    // Starts at 1 for the creator, so balanced use by the code under test brings it back to 1.
    int m_nRef = 1;
};

// A table that owns its items and finds them by name only. A test adds items with Rubrique, then
// hands the table to the code under test, which reaches them through piNAGetItem. It must outlive
// every item pointer it has given out.
class CFausseTable : public INADataSourceDescription {
public:
    CFausseTable(const std::wstring& sNom, const std::wstring& sNomBase) : m_sNom(sNom), m_sNomBase(sNomBase) {}
    virtual ~CFausseTable() = default;

    // Returns the item without adding a reference, for the test to adjust its fields. Calling it
    // again with the same name destroys the earlier item, and pointers to that one no longer hold.
    CFausseRubrique* Rubrique(const std::wstring& sNom, eNA_ITEMTYPE eType, int nTaille) {
        auto& p = m_mapRubriques[sNom];
        p = std::make_unique<CFausseRubrique>(sNom, eType, nTaille);
        return p.get();
    }

    int nGetVersion() override { return 12; }
    int nGetCompatSince() override { return 0; }
    int nGetNAVersion() override { return 0; }
    int nGetNACompatSince() override { return 0; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override { ++m_nRef; }
    // Counts only, as for the items: the table is never deleted here and its lifetime stays with
    // whoever created it.
    int nExternalRelease() override { return --m_nRef; }
    const wchar_t* pszGetLogicalName() const override { return m_sNom.c_str(); }
    // The database name, also given by pszGetDBTableName, while pszGetLogicalName gives the other
    // one. For CFausseTable(L"A", L"B") the logical name is A and the two others are B.
    const wchar_t* pszGetPhysicalName() const override { return m_sNomBase.c_str(); }
    const wchar_t* pszGetDefaultDirectory() const override { return nullptr; }
    int nGetDiskRecordSize() const override { return 0; }
    void EmptySlot44() override {}
    // Stays 0 however many items were added, and the lookup by index gives null: code that walks
    // the items by number finds none.
    int nGetNumItems() const override { return 0; }
    int nGetNumKeys() const override { return 0; }
    int nGetNumMemos() const override { return 0; }
    int nGetNumItemPhysicallyInFic() const override { return 0; }
    INAItemDescription* piNAGetItem(const wchar_t* pszName) const override;
    INAItemDescription* piNAGetItem(unsigned) const override { return nullptr; }
    INAItemDescription* piNAGetKey(unsigned) const override { return nullptr; }
    INAItemDescription* piNAGetMemo(unsigned) const override { return nullptr; }
    int eGetNASubDataType() const override { return 0; }
    const wchar_t* pszGetDBTableName() const override { return m_sNomBase.c_str(); }
    INAItemDescription* piGetBestParseItemDesc() override { return nullptr; }
    const wchar_t* pszGetExtendedInfo() const override { return nullptr; }
    const wchar_t* pszGetType() const override { return nullptr; }
    const wchar_t* pszGetOwner() const override { return nullptr; }
    const wchar_t* pszGetDefaultDatabase() const override { return nullptr; }
    const wchar_t* pszGetExtension() const override { return nullptr; }
    const wchar_t* pszGetCaption() const override { return nullptr; }
    int bGetNullSupported() const override { return 0; }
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

    std::wstring m_sNom;
    std::wstring m_sNomBase;
    // Owns the items. Names are compared exactly, case included.
    std::map<std::wstring, std::unique_ptr<CFausseRubrique>> m_mapRubriques;
    int m_nRef = 1;
};

// Inline because the body stands in a header: without it, two sources including this header would
// define the method twice at link time.
inline INAItemDescription* CFausseTable::piNAGetItem(const wchar_t* pszName) const {
    // A null name is looked up as the empty one, since building a wstring from a null pointer is
    // undefined.
    auto it = m_mapRubriques.find(pszName ? pszName : L"");
    // An unknown name gives null and touches no count.
    if (it == m_mapRubriques.end()) return nullptr;
    // The caller receives a reference and owes one nExternalRelease: the count goes from 1 to 2
    // here and back to 1 when it is returned. A const method can do this because the constness of
    // the map does not extend to what its unique_ptr points to.
    it->second->ExternalAddRef();
    return it->second.get();
}

}  // namespace pgntest
