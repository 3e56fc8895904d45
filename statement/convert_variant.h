// The value object of every column, parameter and result cell: one value of a runtime host type and
// where it lives (its own runtime value, a slot of a record buffer, borrowed data or an owned
// buffer), with the conversions between runtime values, server text and that storage.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"
#include "statement/na_variant.h"

class CDateTime;
class CVGBIN;
class CNAKQRecord;
class INAItemDescription;

// Where a converting variant's value lives.
enum eNAVARTYPE : int32_t {
    NA_VARTYPE_NONE = 0,      // nowhere; the variant is empty
    NA_VARTYPE_VALUE = 1,     // the runtime value
    NA_VARTYPE_UNREAD = 2,    // only the type is known (a memo not fetched yet)
    NA_VARTYPE_BOUND = 3,     // a slot of a record buffer given by the caller
    NA_VARTYPE_BORROWED = 4,  // data given by the caller and only referenced
    NA_VARTYPE_OWNED = 5,     // a zero-filled buffer allocated by the variant
};

class CNAConvertVariant : public CNAVariant {
public:
    // Database-form states.
    enum : int32_t { DBFORM_NONE = 0, DBFORM_IN_PLACE = 1, DBFORM_CONVERTED = 2 };

    explicit CNAConvertVariant(CNAConnectionDescription* pclConnection);
    ~CNAConvertVariant() override;

    // --- Slots of the base -------------------------------------------------------------------------
    int vbChangeVGType(unsigned short wType, int bKeepLength, CNAError* pclError) override;
    int vbGetValue(CAny* pclTarget) const override;
    int vbIsEmpty() const override;
    const void* vpGetData() const override;
    uint64_t vnGetSize() const override;
    CNAConnectionDescription* pclGetCnx() override;
    // Back to the state of a variant just made for the same connection (reference count aside).
    void ResetAsNew();

    // --- Slots of its own ------------------------------------------------------------------------
    virtual int _bConvertDataToKQ(CNAError* pclError);
    virtual int _bConvertDataToDB(CNAError* pclError);
    virtual int _bInitBufferDB_Ptr(CNAError* pclError);
    virtual int _bInitBufferDB_Any(CNAError* pclError);
    virtual int _bInitTypeBind(CNAError* pclError);

    // --- Set-up ------------------------------------------------------------------------------------
    void _SetVarType(eNAVARTYPE eKind);
    void ResetVariant() { _SetVarType(NA_VARTYPE_NONE); }
    void InitTypeVariantAny(unsigned short wType, uint64_t nSize);
    int bInitTypeVariant(eNAVARTYPE eKind, unsigned char* pbyData, uint64_t nSize, unsigned short wType,
                         CNAError* pclError);
    int _bInitBufferKQ(unsigned char* pbyData, uint64_t nSize, CNAError* pclError);
    int bInitTypeVariantBuffer(unsigned short wType, uint64_t nSize, CNAError* pclError);
    void SetItemDesc(INAItemDescription* piHost, INAItemDescription* piDatabase);
    // A value of the type the variant already holds for these same items, taken without typing the
    // variant afresh: the state ResetAsNew, InitTypeVariantAny(wType, nSize), SetItemDesc and
    // bSetValue would leave. -1 when the variant holds anything else (or the value is NULL or of
    // another type): nothing was done and the caller takes the general road. pclGivenUp: pclSource
    // itself when the caller no longer needs it; the variant then takes it over without a copy.
    int nRefillValue(INAItemDescription* piHost, INAItemDescription* piDatabase, unsigned short wType,
                     uint64_t nSize, const CAny* pclSource, CNAError* pclError, CAny* pclGivenUp = nullptr);
    // nRefillValue's road for a value the caller writes itself: the variant's own value, its other
    // state already as nRefillValue leaves it, for the caller to write a value of the type it holds
    // (wType's, marks clear) that is not NULL. nullptr when nRefillValue would answer -1 for such a
    // value: nothing was done.
    CAny* pclValueToRefill(INAItemDescription* piHost, INAItemDescription* piDatabase, unsigned short wType,
                           uint64_t nSize);
    // The copy of pclSource's runtime value taken again without typing the variant afresh: the state
    // ResetAsNew, InitTypeVariantAny(VG_VIDE, 0) and bCopyVariant(pclSource) would leave, when both
    // hold a runtime value of one type for the same items (a host item among them) over the same
    // connection. False when anything else is held: nothing was done.
    bool bRetakeCopy(const CNAConvertVariant* pclSource);

    // --- Item information ----------------------------------------------------------------------------
    eNA_ITEMTYPE eNAGetItemType() const;
    eNA_ITEMTYPE eNAGetItemTypeAnalyse() const;
    eNA_ITEMTYPE eNAGetItemTypeDatabase() const;
    eNA_ITEMTYPE eNAGetItemTypeDatabaseEx() const;
    eNA_ITEMTYPE eNAGetDBType() const;
    unsigned short eGetVGTypeDB() const;
    int bIsMemo() const;
    int bIsMemoBinaire() const;
    int bUnicodeDB() const;
    const wchar_t* pszGetTableName() const;
    const wchar_t* pszGetItemName() const;
    int bGetDecimalInfo(int* pnPrecision, int* pnScale) const;
    INAItemDescription* piGetHostItem() const { return m_piHostItem; }
    INAItemDescription* piGetDatabaseItem() const { return m_piDatabaseItem; }

    // --- Access ------------------------------------------------------------------------------------
    eNAVARTYPE eGetVarType() const { return m_eVarType; }
    unsigned short wGetVGType() const { return m_clValue.nGetType(); }
    int bIsNull() const { return m_clValue.bEstNull() ? 1 : 0; }
    const void* pGetData() const;
    uint64_t nGetSize() const;
    uint64_t nGetUtilDataSize() const;
    uint64_t nGetCapacity() const { return m_nCapacity; }
    unsigned char* pbyGetDataPtr() const { return m_pbyData; }
    int bGetValue(CAny* pclOut) const;
    int32_t nGetChangeMarker() const { return m_nChanged; }
    void SetChangeMarker(int32_t n) { m_nChanged = n; }
    int32_t nGetDBFormState() const { return m_nDBFormState; }
    uint64_t* pnGetDBLengthIndicator() { return &m_nDBLengthIndicator; }

    // --- Writing runtime values ----------------------------------------------------------------------
    // Answers 0 after a failed conversion (error 53).
    int bSetValue(const CAny* pclSource, CNAError* pclError);
    // Keeps the host type, empties the value and marks it NULL (a bound slot is zeroed).
    void SetNull();
    int bSetValue(const unsigned char* pbyData, uint64_t nLength, CNAError* pclError);
    int bSetValueBinaryString(const unsigned char* pbyData, uint64_t nLength);
    // Whether bSetValueBinaryString keeps all of so many bytes (a slot, if any, with room for them).
    bool bBinaryStringFits(uint64_t nLength) const;
    // The bytes of a value the server sent (pszText, its text as received; length -1: up to the
    // terminating zero) into a binary slot: a value longer than the slot holds is the conversion error
    // naming the item and that text, the slot unchanged, never a value cut with success.
    int bSetServerBinaryString(const unsigned char* pbyData, uint64_t nLength, const char* pszText,
                               uint64_t nTextLength, unsigned int nCodePage, CNAError* pclError);
    int bSetValue(CVGBIN* pclBinary, CNAError* pclError);
    // 8-bit text in the connection's code page; wide text. Length -1: up to the terminating zero.
    int bSetValue(const char* pszText, uint64_t nLength, CNAError* pclError);
    int bSetValue(const wchar_t* pszText, uint64_t nLength, CNAError* pclError);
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
    int bSetValue(const CDateTime* pclDateTime, CNAError* pclError);
    int bSetValue(const SYSTEMTIME* pstTime, CNAError* pclError);

    // The file's bytes as the value; an unread value becomes a held one.
    int bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary);
    // A held value marked not read yet (its type kept, NULL until it is fetched).
    void SetUnreadYet();

    // --- Server text ---------------------------------------------------------------------------------
    int bSetValueDB(const char* pszText, uint64_t nLength, unsigned int nServerCodePage, CNAError* pclError);
    // 0 with error 53 when nothing of a text that is not empty can be written (no room, a text the
    // code page cannot take).
    int _bSetValue(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                   CNAError* pclError = nullptr);
    // Error 53 naming this value's item and a server text (in that code page) it could not take.
    void RaiseServerTextError(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                              CNAError* pclError);
    int bSetValueFromDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError);
    int bSetValueDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError);
    // A date or time text written by the host item's slot encoding; 0 with error 53 for a text that
    // is no date or time the runtime can hold (the storage is then left as it was).
    int _bSetValueDB_AndConvertToDate(const char* pszText, uint64_t nLength, unsigned int nCodePage,
                                      CNAError* pclError = nullptr);
    static bool s_bTextToBool(const char* psz);
    static bool s_bTextToBool(const wchar_t* psz);
    int _bSetValueDateToString(const CAny* pclValue, CNAError* pclError);

    // --- Database form -----------------------------------------------------------------------------
    int bInitBufferDB(CNAError* pclError);
    int nGetTypeBind(CNAError* pclError);
    int bGetBufferDB(unsigned char** ppbyData, uint64_t* pnLength, uint64_t** ppnIndicator,
                     CNAError* pclError);
    int _bAllocBufferDB(uint64_t nSize, CNAError* pclError);
    int bSetValueDB(const unsigned char* pbyData, uint64_t nLength, CNAError* pclError);
    int bSetValueDB(const CAny* pclValue, CNAError* pclError);
    int bConvertDataToDB(CNAError* pclError);

    // --- Record transfer, copy, comparison ---------------------------------------------------------
    int bConvertDataToKQ(CNAKQRecord* pclRecord, CNAError* pclError);
    int bCopyVariant(const CNAConvertVariant* pclSource, CNAError* pclError);
    CNAConvertVariant* pclGetCloneVariant(CNAError* pclError) const;
    int nCmp(const CNAConvertVariant* pclOther) const;
    int bEqualsNAVariant(const CNAConvertVariant* pclOther) const;
    int bEqualsNAVariant(const CAny* pclOther) const { return CNAVariant::bEqualsNAVariant(pclOther); }
    // Pads a non-NULL text with blanks up to nEnd characters (-1: the default end).
    void CompleteSpaces(int64_t nEnd = -1);

    // Whether a host type is one of the text types (8-bit or wide, the date and time texts included).
    static bool s_bIsTextType(unsigned nType);

private:
    // The refill's conditions on what the variant holds, and the state it leaves beside the value.
    bool _bRefillable(INAItemDescription* piHost, INAItemDescription* piDatabase, uint16_t wTenu) const;
    void _ResetForRefill(uint64_t nSize);
    // Writes the common server texts straight into a bound slot, with the state the general path leaves.
    friend class CNAFastValue;

    void _UnreadToValue();
    // A server text into a number of the variant's storage; 0 with error 53 for a text that is not a
    // number of the value's type.
    int _bSetNumberFromText(const wchar_t* pszText, CNAError* pclError);
    // Whether the value is a signed 4-byte item's over a database type whose values are unsigned
    // 4-byte numbers (an xid, a cid, an object's number), which the item holds as their 32 bits.
    bool _bUnsigned4InSigned() const;
    // Error 53 for a server text that cannot become the value.
    void _RaiseServerTextError(const wchar_t* pszText, CNAError* pclError);
    // A boolean into the variant's storage.
    int _bSetBooleanFromText(bool b);
    int _bSetRawIntoBuffer(const void* pData, uint64_t nLength);
    void _RaiseConversionError(const CAny* pclSource, CNAError* pclError);

    CNAConnectionDescription* m_pclConnection = nullptr;
    INAItemDescription* m_piDatabaseItem = nullptr;
    INAItemDescription* m_piHostItem = nullptr;
    eNAVARTYPE m_eVarType = NA_VARTYPE_NONE;
    unsigned char* m_pbyData = nullptr;
    uint64_t m_nLength = 0;
    uint64_t m_nCapacity = 0;
    unsigned char* m_pbyBufferDB = nullptr;
    uint64_t m_nBufferDBLength = 0;
    int32_t m_nChanged = 0;
    uint64_t m_nDBLengthIndicator = 0;
    int32_t m_nBindType = 0;
    int32_t m_nDBFormState = DBFORM_NONE;
    const wchar_t* m_pszDateFormat = nullptr;
};
