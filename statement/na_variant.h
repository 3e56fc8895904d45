// The driver's reference-counted holder of one runtime value, and the value services that do not
// depend on database buffers. Operations that use "the variant's data" go through the virtual
// vpGetData/vnGetSize, so that a converting variant answers with its current storage.
#pragma once

#include <cstdint>

#include "statement/item_type.h"
#include "toolkit/interf.h"
#include "values/any.h"
#include "values/money.h"

class CNAError;
class CNAConnectionDescription;
class CNAConvertVariant;
class CTString;

class CNAVariant : public CInterf {
public:
    // An empty value (host type 0, not NULL).
    CNAVariant() = default;
    ~CNAVariant() override;

    // --- Virtual slots after the base's ---------------------------------------------------------
    // Converts the held value in place; 1 when the runtime's code is below 100.
    virtual int vbChangeVGType(unsigned short wType, int n, CNAError* pclError);
    virtual int vbGetValue(CAny* pclTarget) const;
    virtual int vbIsEmpty() const;
    virtual const void* vpGetData() const;
    virtual uint64_t vnGetSize() const;
    virtual CNAConnectionDescription* pclGetCnx();

    // --- Value access ------------------------------------------------------------------------------
    CAny* pclGetValue() { return &m_clValue; }
    const CAny* pclGetValue() const { return &m_clValue; }
    int bGetValue(const CAny** ppclValue) const {
        *ppclValue = &m_clValue;
        return 1;
    }
    int bGetValue(CAny** ppclValue) {
        *ppclValue = &m_clValue;
        return 1;
    }
    // The value duplicated into another runtime value (nothing when it is the held one).
    int bGetValue(CAny* pclTarget) const;
    const void* pGetData() const;
    uint64_t nGetSize() const;
    uint64_t nGetUtilDataSize() const;
    eNA_ITEMTYPE eNAGetItemTypeValue() const;

    // --- Setting -----------------------------------------------------------------------------------
    int bSetValue(const CAny* pclSource, CNAError* pclError);
    // Bytes into the value of its current host type.
    int bSetValue(const unsigned char* pbyData, uint64_t nLength, CNAError* pclError);
    int bSetValue(bool b, CNAError* pclError);
    int bSetValue(unsigned char n, CNAError* pclError);
    int bSetValue(char n, CNAError* pclError);
    int bSetValue(unsigned short n, CNAError* pclError);
    int bSetValue(short n, CNAError* pclError);
    int bSetValue(unsigned int n, CNAError* pclError);
    int bSetValue(int n, CNAError* pclError);
    int bSetValue(uint64_t n, CNAError* pclError);
    int bSetValue(int64_t n, CNAError* pclError);
    int bSetValue(float f, CNAError* pclError);
    int bSetValue(double d, CNAError* pclError);
    int bSetValue(const CMoney& m, CNAError* pclError);

    int bChangeItemType(eNA_ITEMTYPE eType, int n, CNAError* pclError);
    // A null source keeps the host type and makes the value NULL.
    int bCopyVariant(const CNAVariant* pclSource, CNAError* pclError);
    // A new variant of the driver's factory holding a copy; the caller owns the first reference.
    CNAVariant* pclGetCloneVariant(CNAError* pclError) const;

    // --- Comparison --------------------------------------------------------------------------------
    int bEqualsNAVariant(const CAny* pclOther) const;
    int bEqualsNAVariant(const CNAVariant* pclOther) const;
    static int g_bEqualsNAVariant(const CNAConvertVariant* pclA, const CNAConvertVariant* pclB);
    int nCmp(const CAny* pclOther) const;
    int nCmp(const CNAVariant* pclOther) const;

    // --- Emptiness tests ---------------------------------------------------------------------------
    int bIsEmptyString() const;
    // Counts the 8-bit and wide date and time texts as texts too.
    int bIsEmptyStringEx() const;
    int bIsNumeric0() const;
    // Whether the value may stand for NULL in the runtime's record engine.
    int bCouldBeNullOnKQ() const;

    // --- Other services ----------------------------------------------------------------------------
    // Sum of the data's little-endian 32-bit words, then of the remaining bytes, modulo 2^32.
    uint32_t nChecksum32() const;
    int bGetDecimalInfo(int* pnPrecision, int* pnScale) const;
    void GetString(CXYString<wchar_t>* pclOut, const wchar_t* pszFormat, int nOption) const;
    void GetString(CTString* pclOut, const wchar_t* pszFormat, int nOption) const;

    // --- Memo values in files ----------------------------------------------------------------------
    // The file's bytes as a binary value (bBinary non-zero) or as an 8-bit text taken as it is.
    int bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary);
    // The value's data bytes into the file, created or truncated.
    int bStoreFile(const wchar_t* pszPath, CNAError* pclError);
    static int gbLoadFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError, int bBinary);
    static int gbStoreFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError);

    // Host type groups used by the value classes of the driver.
    static bool s_bIsAnsiTextType(unsigned nType);
    static bool s_bIsWideTextType(unsigned nType);

protected:
    // The held value with a new type and the raw bytes of a typed setter.
    int _bSetTyped(uint16_t wType, const void* pData, size_t nSize);

    CAny m_clValue;
};
