// The runtime's conversion services of enumeration and combination items. An item description holds
// one reference on each object it is given; the record buffer asks them to turn a runtime value into
// the item's slot bytes and back.
#pragma once

#include <cstdint>

class CAny;
class CXError;

class IEnumerationVM {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The value as the enumeration's 4-byte slot; false when the value is not one of its members.
    virtual bool bValeurVersOctets(const CAny* pclValeur, void* pDestination, CXError* pclErreur) = 0;
    // The 4-byte slot as a runtime value; false (and pclErreur filled) when the slot names no member.
    virtual bool bOctetsVersValeur(const void* pSource, CAny* pclValeur, CXError* pclErreur) = 0;

protected:
    ~IEnumerationVM() = default;
};

class ICombinaisonVM {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The value as nTaille slot bytes; false when the value does not fit the combination.
    virtual bool bValeurVersOctets(const CAny* pclValeur, void* pDestination, uint32_t nTaille,
                                   CXError* pclErreur) = 0;
    virtual bool bOctetsVersValeur(const void* pSource, uint32_t nTaille, CAny* pclValeur,
                                   CXError* pclErreur) = 0;

protected:
    ~ICombinaisonVM() = default;
};
