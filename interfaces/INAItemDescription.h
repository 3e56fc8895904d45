// One item (column) of a file or of a query result, as the runtime and the plug-in hand it to each
// other. The runtime calls these slots by position: never reorder, insert or remove one.
#pragma once

#include "interfaces/INAVersion.h"

class CAny;
class INAContext;
class INADataSourceDescription;
class IEnumerationVM;
class ICombinaisonVM;
template <class T>
class CXYString;

// The driver's item types (defined with the statement layer's values).
enum eNA_ITEMTYPE : int;

class INAItemDescription : public INAVersion {
public:
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    virtual const wchar_t* pszGetName() const = 0;
    virtual int nGetDimension() const = 0;
    virtual int nGetItemSize() const = 0;
    // Size of the value without its terminator or length prefix; element -1 asks for all elements.
    virtual int nGetLogicalSize(int nElement) const = 0;
    virtual int nGetTotalSize() const = 0;
    virtual eNA_ITEMTYPE eNAGetItemType() const = 0;
    virtual int nGetPhysicalIndice() const = 0;
    virtual int bIsKey() const = 0;
    virtual int bMemo() const = 0;
    virtual int bMemoText() const = 0;
    virtual int bMemoBinary() const = 0;
    virtual int bNumerical() const = 0;
    virtual int bLiteral() const = 0;
    virtual int nGetKeyIndice() const = 0;
    virtual int nGetNumComponents() const = 0;
    virtual int bPrimary() const = 0;
    virtual int bUnique() const = 0;
    virtual int bDuplicates() const = 0;
    virtual int bIsComposedKey() const = 0;
    virtual int bGetAscendant(int nComponent) const = 0;
    virtual int bGetDescendant(int nComponent) const = 0;
    virtual int bGetIgnoreCase(int nComponent) const = 0;
    virtual int bGetIgnorePunctuation(int nComponent) const = 0;
    virtual int bGetIgnoreAccent(int nComponent) const = 0;
    // Component n (from 1) of a composite key, with one runtime reference; null when there is none.
    virtual INAItemDescription* piGetItemComponent(int n) const = 0;
    virtual int nGetOffset(int nElement) const = 0;
    virtual void EmptySlot137() = 0;
    // The default value object itself (not a copy).
    virtual CAny* pclGetDefaultValue(int n) const = 0;
    virtual const wchar_t* pszGetExtendedInfo() const = 0;
    virtual const wchar_t* pszGetCaption() const = 0;
    virtual const wchar_t* pszGetDBType() const = 0;
    virtual const wchar_t* pszGetXBaseIndexPath() const = 0;
    virtual const wchar_t* pszGetXBaseKeyExpression() const = 0;
    virtual int nGetIntegerPart() const = 0;
    virtual int nGetDecimalPart() const = 0;
    virtual const wchar_t* pszGetNameInSource() const = 0;
    virtual const wchar_t* pszGetSourceName() const = 0;
    virtual unsigned nGetKeySize() const = 0;
    virtual void SetKeySize(unsigned nSize) = 0;
    virtual unsigned nGetComponentKeySize(int nComponent) const = 0;
    virtual void SetComponentKeySize(unsigned nSize, int nComponent) = 0;
    virtual int bUpdatable() const = 0;
    virtual void SetUpdatable(int bUpdatable) = 0;
    virtual INAItemDescription* piGetPrimaryLink(INAContext* piContext,
                                                 INADataSourceDescription** ppiSource) const = 0;
    virtual INAItemDescription* piGetForeignLink(unsigned n, INAContext* piContext,
                                                 INADataSourceDescription** ppiSource) const = 0;
    virtual int nGetNumForeignLink() const = 0;
    virtual const wchar_t* pszGetUnicodeLocale() const = 0;
    virtual int vbConstraintNullAllowed() const = 0;
    virtual IEnumerationVM* vpiGetEnumerationVM() const = 0;
    virtual ICombinaisonVM* vpiGetCombinaisonVM() const = 0;
    virtual int vbGetDefaultExpression(unsigned nUnused, CXYString<wchar_t>& rclExpression,
                                       int& rnFlag) const = 0;
    virtual int vbIsComputedColumnAll() const = 0;
    virtual const wchar_t* vpszGetComputedColumnExpression() const = 0;
    virtual int vbComputedColumnPersist() const = 0;
    virtual int vbIsComputedColumnExpressionUnicode() const = 0;

protected:
    ~INAItemDescription() = default;
};
