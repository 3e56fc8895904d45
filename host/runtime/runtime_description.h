// The runtime's own descriptions of files and items (its analysis), as it hands them to the driver:
// the driver compares them with the database's description, completes its items from them and
// reads their keys. Built by code: a test or the host program describes a file item by item.
//
// Both count the references the driver takes (ExternalAddRef / nExternalRelease); the maker holds
// the first one, and the object goes when the last is given back.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/vm_enumeration.h"

namespace tavrin {

class CRuntimeItemDescription final : public INAItemDescription {
public:
    // The runtime's key properties of an item.
    struct STKey {
        bool bKey = false;
        bool bPrimary = false;
        bool bUnique = false;
        bool bDuplicates = false;
        bool bComposed = false;
        bool bDescending = false;
        bool bIgnoreCase = false;
        bool bIgnorePunctuation = false;
        bool bIgnoreAccent = false;
    };

    // One reference, the maker's.
    CRuntimeItemDescription(const wchar_t* pszName, eNA_ITEMTYPE eType, int nSize);

    // --- What the maker sets ---
    void SetKey(const STKey& stKey, int nKeyIndex);
    void SetSource(const wchar_t* pszSourceName, const wchar_t* pszNameInSource);
    void SetParts(int nIntegerPart, int nDecimalPart);
    // The enumeration or combination object of the program's item: the description holds one
    // reference on it and hands it to whoever converts the item's slot.
    void SetEnumeration(IEnumerationVM* pi);
    void SetCombination(ICombinaisonVM* pi);
    void SetCaption(const wchar_t* psz) { m_sCaption = psz; }
    void SetExtendedInfo(const wchar_t* psz) { m_sExtendedInfo = psz; }
    // The column type as the database names it, kept from a description read from the database.
    void SetDBType(const wchar_t* psz) { m_sDBType = psz != nullptr ? psz : L""; }
    void SetDimension(int n) { m_nDimension = n; }
    void SetNullAllowed(bool b) { m_bNullAllowed = b; }
    // The version of the runtime's item interface (the NULL constraint is known from 9 on).
    void SetVersion(int n) { m_nVersion = n; }
    void SetOffset(int n) { m_nOffset = n; }
    void SetPhysicalIndice(int n) { m_nPhysicalIndex = n; }
    // A component of a composite key; the item takes a reference on it.
    void AddComponent(CRuntimeItemDescription* pclComponent);
    int nGetRefCount() const { return m_nRefs.load(); }

    // --- INAVersion ---
    int nGetVersion() override { return m_nVersion; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return -1; }
    int nGetNACompatSince() override { return -1; }
    void NAVersion_EmptySlot_3() override {}

    // --- INAItemDescription ---
    void ExternalAddRef() override { m_nRefs.fetch_add(1); }
    int nExternalRelease() override;
    const wchar_t* pszGetName() const override { return m_sName.c_str(); }
    int nGetDimension() const override { return m_nDimension; }
    int nGetItemSize() const override { return m_nSize; }
    int nGetLogicalSize(int nElement) const override;
    int nGetTotalSize() const override { return m_nSize * m_nDimension; }
    eNA_ITEMTYPE eNAGetItemType() const override { return m_eType; }
    int nGetPhysicalIndice() const override { return m_nPhysicalIndex; }
    int bIsKey() const override { return m_stKey.bKey; }
    int bMemo() const override;
    int bMemoText() const override;
    int bMemoBinary() const override;
    int bNumerical() const override;
    int bLiteral() const override;
    int nGetKeyIndice() const override { return m_nKeyIndex; }
    int nGetNumComponents() const override { return static_cast<int>(m_vComponents.size()); }
    int bPrimary() const override { return m_stKey.bKey && m_stKey.bPrimary; }
    int bUnique() const override { return m_stKey.bKey && (m_stKey.bUnique || m_stKey.bPrimary); }
    int bDuplicates() const override { return m_stKey.bKey && m_stKey.bDuplicates; }
    int bIsComposedKey() const override { return m_stKey.bKey && m_stKey.bComposed; }
    int bGetAscendant(int) const override { return m_stKey.bKey && !m_stKey.bDescending; }
    int bGetDescendant(int) const override { return m_stKey.bKey && m_stKey.bDescending; }
    int bGetIgnoreCase(int) const override { return m_stKey.bIgnoreCase; }
    int bGetIgnorePunctuation(int) const override { return m_stKey.bIgnorePunctuation; }
    int bGetIgnoreAccent(int) const override { return m_stKey.bIgnoreAccent; }
    INAItemDescription* piGetItemComponent(int n) const override;
    int nGetOffset(int nElement) const override { return m_nOffset + nElement * m_nSize; }
    void EmptySlot137() override {}
    // The runtime's defaults live in its own values; this analysis declares none.
    CAny* pclGetDefaultValue(int) const override { return nullptr; }
    const wchar_t* pszGetExtendedInfo() const override { return m_sExtendedInfo.c_str(); }
    const wchar_t* pszGetCaption() const override { return m_sCaption.c_str(); }
    const wchar_t* pszGetDBType() const override { return m_sDBType.c_str(); }
    const wchar_t* pszGetXBaseIndexPath() const override { return nullptr; }
    const wchar_t* pszGetXBaseKeyExpression() const override { return nullptr; }
    int nGetIntegerPart() const override { return m_nIntegerPart; }
    int nGetDecimalPart() const override { return m_nDecimalPart; }
    const wchar_t* pszGetNameInSource() const override { return m_sNameInSource.c_str(); }
    const wchar_t* pszGetSourceName() const override { return m_sSourceName.c_str(); }
    unsigned nGetKeySize() const override { return 0; }
    void SetKeySize(unsigned) override {}
    unsigned nGetComponentKeySize(int) const override { return 0; }
    void SetComponentKeySize(unsigned, int) override {}
    int bUpdatable() const override { return m_bUpdatable; }
    void SetUpdatable(int b) override { m_bUpdatable = b != 0; }
    INAItemDescription* piGetPrimaryLink(INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    INAItemDescription* piGetForeignLink(unsigned, INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    int nGetNumForeignLink() const override { return 0; }
    const wchar_t* pszGetUnicodeLocale() const override { return nullptr; }
    int vbConstraintNullAllowed() const override { return m_bNullAllowed; }
    IEnumerationVM* vpiGetEnumerationVM() const override { return m_piEnumeration; }
    ICombinaisonVM* vpiGetCombinaisonVM() const override { return m_piCombination; }
    int vbGetDefaultExpression(unsigned, CXYString<wchar_t>&, int&) const override { return 0; }
    int vbIsComputedColumnAll() const override { return 0; }
    const wchar_t* vpszGetComputedColumnExpression() const override { return L""; }
    int vbComputedColumnPersist() const override { return 0; }
    int vbIsComputedColumnExpressionUnicode() const override { return 0; }

private:
    ~CRuntimeItemDescription();

    // The plug-in takes and gives back references from the threads of every context.
    std::atomic<int> m_nRefs{1};
    std::wstring m_sName;
    std::wstring m_sSourceName;
    std::wstring m_sNameInSource;
    std::wstring m_sCaption;
    std::wstring m_sExtendedInfo;
    std::wstring m_sDBType;
    eNA_ITEMTYPE m_eType;
    int m_nSize;
    int m_nDimension = 1;
    int m_nIntegerPart = 0;
    int m_nDecimalPart = 0;
    IEnumerationVM* m_piEnumeration = nullptr;
    ICombinaisonVM* m_piCombination = nullptr;
    int m_nKeyIndex = -1;
    int m_nOffset = 0;
    int m_nPhysicalIndex = -1;
    int m_nVersion = 12;
    bool m_bNullAllowed = true;
    bool m_bUpdatable = true;
    STKey m_stKey;
    std::vector<CRuntimeItemDescription*> m_vComponents;
};

class CRuntimeDataSourceDescription final : public INADataSourceDescription {
public:
    // One reference, the maker's.
    CRuntimeDataSourceDescription(const wchar_t* pszLogicalName, const wchar_t* pszDBTableName);

    // Appends an item (the description takes a reference on it); a key goes to the keys as well.
    void AddItem(CRuntimeItemDescription* pclItem);
    int nGetRefCount() const { return m_nRefs.load(); }

    // --- INAVersion ---
    int nGetVersion() override { return 6; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return -1; }
    int nGetNACompatSince() override { return -1; }
    void NAVersion_EmptySlot_3() override {}

    // --- INADataSourceDescription ---
    void ExternalAddRef() override { m_nRefs.fetch_add(1); }
    int nExternalRelease() override;
    const wchar_t* pszGetLogicalName() const override { return m_sLogicalName.c_str(); }
    const wchar_t* pszGetPhysicalName() const override { return m_sDBTableName.c_str(); }
    const wchar_t* pszGetDefaultDirectory() const override { return L""; }
    int nGetDiskRecordSize() const override;
    void EmptySlot44() override {}
    int nGetNumItems() const override { return static_cast<int>(m_vItems.size()); }
    int nGetNumKeys() const override { return static_cast<int>(m_vKeys.size()); }
    int nGetNumMemos() const override;
    int nGetNumItemPhysicallyInFic() const override { return nGetNumItems(); }
    // Names compare as the runtime compares logical names: case and accents ignored.
    INAItemDescription* piNAGetItem(const wchar_t* pszName) const override;
    INAItemDescription* piNAGetItem(unsigned n) const override;
    INAItemDescription* piNAGetKey(unsigned n) const override;
    INAItemDescription* piNAGetMemo(unsigned n) const override;
    int eGetNASubDataType() const override { return 0; }
    const wchar_t* pszGetDBTableName() const override { return m_sDBTableName.c_str(); }
    INAItemDescription* piGetBestParseItemDesc() override;
    const wchar_t* pszGetExtendedInfo() const override { return L""; }
    const wchar_t* pszGetType() const override { return L""; }
    const wchar_t* pszGetOwner() const override { return L""; }
    const wchar_t* pszGetDefaultDatabase() const override { return L""; }
    const wchar_t* pszGetExtension() const override { return nullptr; }
    const wchar_t* pszGetCaption() const override { return nullptr; }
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

private:
    ~CRuntimeDataSourceDescription();

    // The plug-in takes and gives back references from the threads of every context.
    std::atomic<int> m_nRefs{1};
    std::wstring m_sLogicalName;
    std::wstring m_sDBTableName;
    std::vector<CRuntimeItemDescription*> m_vItems;
    std::vector<CRuntimeItemDescription*> m_vKeys;
};

}  // namespace tavrin
