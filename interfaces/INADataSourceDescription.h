// A data source (table, query result, direct SQL result) as the runtime and the plug-in hand it to
// each other. The runtime calls the first forty slots by position: never reorder, insert or remove
// one.
#pragma once

#include "interfaces/INAVersion.h"
#include "interfaces/msvc_layout.h"

class INAItemDescription;

class INADataSourceDescription : public INAVersion {
public:
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    virtual const wchar_t* pszGetLogicalName() const = 0;
    virtual const wchar_t* pszGetPhysicalName() const = 0;
    virtual const wchar_t* pszGetDefaultDirectory() const = 0;
    virtual int nGetDiskRecordSize() const = 0;
    virtual void EmptySlot44() = 0;
    virtual int nGetNumItems() const = 0;
    virtual int nGetNumKeys() const = 0;
    virtual int nGetNumMemos() const = 0;
    virtual int nGetNumItemPhysicallyInFic() const = 0;
    // Lookups answer with one runtime reference taken, or null. Overloads in Microsoft's slot order
    // under PGN_MSVC_LAYOUT (interfaces/msvc_layout.h).
#if !PGN_MSVC_LAYOUT
    virtual INAItemDescription* piNAGetItem(const wchar_t* pszName) const = 0;
#endif
    virtual INAItemDescription* piNAGetItem(unsigned n) const = 0;
#if PGN_MSVC_LAYOUT
    virtual INAItemDescription* piNAGetItem(const wchar_t* pszName) const = 0;
#endif
    virtual INAItemDescription* piNAGetKey(unsigned n) const = 0;
    virtual INAItemDescription* piNAGetMemo(unsigned n) const = 0;
    virtual int eGetNASubDataType() const = 0;
    virtual const wchar_t* pszGetDBTableName() const = 0;
    virtual INAItemDescription* piGetBestParseItemDesc() = 0;
    virtual const wchar_t* pszGetExtendedInfo() const = 0;
    virtual const wchar_t* pszGetType() const = 0;
    virtual const wchar_t* pszGetOwner() const = 0;
    virtual const wchar_t* pszGetDefaultDatabase() const = 0;
    virtual const wchar_t* pszGetExtension() const = 0;
    virtual const wchar_t* pszGetCaption() const = 0;
    virtual int bGetNullSupported() const = 0;
    virtual void EmptySlot136() = 0;
    virtual void EmptySlot137() = 0;
    virtual void EmptySlot138() = 0;
    virtual void EmptySlot139() = 0;
    virtual void EmptySlot140() = 0;
    virtual void EmptySlot141() = 0;
    virtual void EmptySlot142() = 0;
    virtual void EmptySlot143() = 0;
    virtual void EmptySlot144() = 0;
    virtual void EmptySlot145() = 0;

protected:
    ~INADataSourceDescription() = default;
};
