// The plug-in's description of one item (column) of a file or of a query result: name and texts,
// type and sizes in the runtime's record, key properties, default value, precision and the
// properties of computed columns. Data-source descriptions hold their items and keys as these.
#pragma once

#include <cstdint>

#include "interfaces/INAItemDescription.h"
#include "statement/item_type.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"
#include "values/any.h"

class CNAConnectionDescription;
class CNADataSourceDescription;
class CNAError;
class IInfoRubrique;

class CNAItemDescription : public INAItemDescription {
public:
    // Key flags.
    static constexpr uint16_t KEY_PRIMARY = 0x8000;
    static constexpr uint16_t KEY_UNIQUE = 0x4000;
    static constexpr uint16_t KEY_DUPLICATES = 0x2000;
    static constexpr uint16_t KEY_COMPOSED = 0x1000;
    static constexpr uint16_t KEY_ASCENDING = 0x0800;
    static constexpr uint16_t KEY_DESCENDING = 0x0400;
    static constexpr uint16_t KEY_IGNORECASE = 0x0080;
    static constexpr uint16_t KEY_IGNOREPUNCTUATION = 0x0040;
    static constexpr uint16_t KEY_IGNOREACCENT = 0x0020;
    static constexpr uint16_t KEY_ANY = KEY_PRIMARY | KEY_UNIQUE | KEY_DUPLICATES | KEY_COMPOSED;

    // Column flags.
    static constexpr uint32_t COL_AUTOINCREMENT = 0x01;
    static constexpr uint32_t COL_NOTNULL = 0x02;
    static constexpr uint32_t COL_NOTUPDATABLE = 0x04;
    static constexpr uint32_t COL_SPACEPADDING = 0x08;
    static constexpr uint32_t COL_VARIABLESCALE = 0x10;
    static constexpr uint32_t COL_COMPUTEDPERSISTED = 0x20;

    // How a clone differs from its original (bits).
    enum eCLONEDESC : int {
        CLONEDESC_COPY = 0,
        // Items that are not keys (memos aside) become keys with duplicates.
        CLONEDESC_KEYDUPLICATES = 1,
        // Dates and date-times become texts.
        CLONEDESC_DATEASTEXT = 2,
    };

    CNAItemDescription();
    CNAItemDescription(const CNAItemDescription&) = delete;
    CNAItemDescription& operator=(const CNAItemDescription&) = delete;

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 12; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INAItemDescription -----------------------------------------------------------------------
    void ExternalAddRef() override { ++m_nExternalRef; }
    int nExternalRelease() override;
    const wchar_t* pszGetName() const override { return m_clName.pszGet(); }
    int nGetDimension() const override { return static_cast<int>(m_nDimension); }
    int nGetItemSize() const override { return static_cast<int>(m_nItemSize); }
    int nGetLogicalSize(int nElement) const override;
    int nGetTotalSize() const override { return static_cast<int>(m_nDimension * m_nItemSize); }
    eNA_ITEMTYPE eNAGetItemType() const override { return m_eType; }
    int nGetPhysicalIndice() const override { return m_nPhysicalIndex; }
    int bIsKey() const override { return (m_wKeyFlags & KEY_ANY) != 0; }
    int bMemo() const override { return g_bIsMemo(m_eType); }
    int bMemoText() const override { return g_bIsMemoText(m_eType); }
    int bMemoBinary() const override { return g_bIsMemoBinary(m_eType); }
    int bNumerical() const override;
    int bLiteral() const override;
    int nGetKeyIndice() const override { return m_nKeyIndex; }
    int nGetNumComponents() const override { return m_tabComponents.nGetNbElement(); }
    int bPrimary() const override { return (m_wKeyFlags & KEY_PRIMARY) != 0; }
    int bUnique() const override { return (m_wKeyFlags & (KEY_UNIQUE | KEY_PRIMARY)) != 0; }
    int bDuplicates() const override { return (m_wKeyFlags & KEY_DUPLICATES) != 0; }
    int bIsComposedKey() const override { return (m_wKeyFlags & KEY_COMPOSED) != 0; }
    int bGetAscendant(int nComponent) const override;
    int bGetDescendant(int nComponent) const override;
    int bGetIgnoreCase(int nComponent) const override;
    int bGetIgnorePunctuation(int nComponent) const override;
    int bGetIgnoreAccent(int nComponent) const override;
    INAItemDescription* piGetItemComponent(int n) const override;
    int nGetOffset(int nElement) const override { return m_nOffset + nElement * nGetItemSize(); }
    void EmptySlot137() override {}
    CAny* pclGetDefaultValue(int n) const override;
    const wchar_t* pszGetExtendedInfo() const override { return m_clExtendedInfo.pszGet(); }
    const wchar_t* pszGetCaption() const override { return m_clCaption.pszGet(); }
    const wchar_t* pszGetDBType() const override { return m_clDBType.pszGet(); }
    const wchar_t* pszGetXBaseIndexPath() const override { return nullptr; }
    const wchar_t* pszGetXBaseKeyExpression() const override { return nullptr; }
    int nGetIntegerPart() const override { return m_nIntegerPart; }
    int nGetDecimalPart() const override { return m_nDecimalPart; }
    const wchar_t* pszGetNameInSource() const override { return m_clNameInSource.pszGet(); }
    const wchar_t* pszGetSourceName() const override { return m_clSourceName.pszGet(); }
    unsigned nGetKeySize() const override { return 0; }
    void SetKeySize(unsigned) override {}
    unsigned nGetComponentKeySize(int) const override { return 0; }
    void SetComponentKeySize(unsigned, int) override {}
    int bUpdatable() const override { return (m_dwColumnFlags & COL_NOTUPDATABLE) == 0; }
    void SetUpdatable(int bUpdatable) override;
    INAItemDescription* piGetPrimaryLink(INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    INAItemDescription* piGetForeignLink(unsigned, INAContext*, INADataSourceDescription**) const override {
        return nullptr;
    }
    int nGetNumForeignLink() const override { return 0; }
    const wchar_t* pszGetUnicodeLocale() const override { return nullptr; }
    int vbConstraintNullAllowed() const override { return bNullable(); }
    IEnumerationVM* vpiGetEnumerationVM() const override { return m_piEnumeration; }
    ICombinaisonVM* vpiGetCombinaisonVM() const override { return m_piCombinaison; }
    int vbGetDefaultExpression(unsigned nUnused, CXYString<wchar_t>& rclExpression,
                               int& rnFlag) const override;
    int vbIsComputedColumnAll() const override { return m_clComputedExpression.pszGet()[0] != 0; }
    const wchar_t* vpszGetComputedColumnExpression() const override {
        return m_clComputedExpression.pszGet();
    }
    int vbComputedColumnPersist() const override;
    int vbIsComputedColumnExpressionUnicode() const override { return 0; }

    // --- Slots of the object itself ---------------------------------------------------------------
    virtual ~CNAItemDescription();
    // Record index of sub-item n (the sub-item base + n).
    virtual int nGetSubItemRecordIndice(int n) const { return m_nSubItemBase + n; }
    virtual void SetIntegerPart(int n) { m_nIntegerPart = n; }
    virtual void SetDecimalPart(int n) { m_nDecimalPart = n; }
    // A copy made through the driver's factory for the description pclTarget; null when the
    // factory gives nothing.
    virtual CNAItemDescription* pclGetCloneItemDescription(CNADataSourceDescription* pclTarget,
                                                           eCLONEDESC eFlags, CNAError* pclError) const;

    // --- Counts -------------------------------------------------------------------------------------
    void AddRef() { ++m_nInternalRef; }
    int nRelease();
    int nGetRef() const { return static_cast<int>(m_nInternalRef); }
    int nGetExternalRef() const { return static_cast<int>(m_nExternalRef); }

    // --- Building -----------------------------------------------------------------------------------
    int bInit(const wchar_t* pszName, const wchar_t* pszSourceName, const wchar_t* pszNameInSource,
              unsigned nDimension, unsigned nSize, eNA_ITEMTYPE eType, unsigned nPhysicalIndex, int nKeyIndex,
              unsigned short wKeyFlags, int nIntegerPart, int nDecimalPart, IEnumerationVM* piEnumeration,
              ICombinaisonVM* piCombinaison);
    int bSetName(const wchar_t* pszName);
    int bSetKey(int nKeyIndex, unsigned short wKeyFlags);
    int bSetKeyIndice(int nKeyIndex);
    unsigned short wGetKeyFlags() const { return m_wKeyFlags; }
    // Nonzero: descending; zero: ascending.
    void SetSensTri(int nSensTri);
    void SetIgnoreCase(int bIgnore);
    int bAddComponent(CNAItemDescription* pclComponent);
    CNAItemDescription* pclGetComponentNoRef(int n) const;
    static int bIsComponentOf(INAItemDescription* piComposite, INAItemDescription* piItem);

    int bChangeType(INAItemDescription* piSource, int bKeepAutoId);
    int bChangeType(CNAItemDescription* pclSource, int bKeepAutoId);
    int bChangeTypeMemo(eNA_ITEMTYPE eType);
    int bCompleteDescription(INAItemDescription* piSource, int bUniqueAllowed, unsigned nKeyIndex);
    int bCompleteDescriptionCalcul(IInfoRubrique* piInfo);

    static void s_Type2Ansi(eNA_ITEMTYPE* peType, unsigned* pnSize);
    static int g_bIsMemo(eNA_ITEMTYPE eType);
    static int g_bIsMemoText(eNA_ITEMTYPE eType);
    static int g_bIsMemoBinary(eNA_ITEMTYPE eType);

    // --- Column properties --------------------------------------------------------------------------
    void SetComputedColumnExpression(const CXYString<wchar_t>& clExpression, int bPersisted);
    int bAutoIncrement() const { return (m_dwColumnFlags & COL_AUTOINCREMENT) != 0; }
    void SetAutoIncrement();
    void SetSpacePadding() { m_dwColumnFlags |= COL_SPACEPADDING; }
    int bSpacePadding() const { return (m_dwColumnFlags & COL_SPACEPADDING) != 0; }
    void SetVariableScale() { m_dwColumnFlags |= COL_VARIABLESCALE; }
    int bGetVariableScale() const { return (m_dwColumnFlags & COL_VARIABLESCALE) != 0; }
    int bNullable() const { return (m_dwColumnFlags & COL_NOTNULL) == 0; }
    void SetNullable(int bNullable);
    void SetNotUpdatable() { SetUpdatable(0); }
    uint32_t dwGetColumnFlags() const { return m_dwColumnFlags; }

    int nGetPrecision() const { return m_nIntegerPart + m_nDecimalPart; }
    int nGetScale() const { return m_nDecimalPart; }
    // The runtime's value type of the item type.
    uint16_t eGetItemVGType() const;

    // The database's type: its code, its text, and the item type when the connection knows the code.
    uint32_t dwGetDBTypeCode() const { return m_dwDBTypeCode; }
    void SetDBTypeCode(uint32_t dwCode) { m_dwDBTypeCode = dwCode; }
    void SetDBType(const wchar_t* pszType) { m_clDBType = pszType; }
    eNA_ITEMTYPE eNAGetDBType(CNAConnectionDescription* pclConnection) const;
    // Whether the database can sort the column's values (an ORDER BY on it is accepted): what the
    // database's catalogue says of its type; an item it did not describe counts as sortable.
    bool bDBSortable() const { return m_bDBSortable; }
    void SetDBSortable(bool b) { m_bDBSortable = b; }
    // An identity column the database always generates: a value given for it is taken only when the
    // INSERT says it overrides the database's.
    bool bIdentityAlways() const { return m_bIdentityAlways; }
    void SetIdentityAlways(bool b) { m_bIdentityAlways = b; }
    // Whether the item's bytes are the database's text of a value whose type has no value class of
    // its own (a geometric type, a bit string...), held in a binary item: written back, they are that
    // text, never bytes.
    bool bServerTextAsBytes() const { return m_bServerTextAsBytes; }
    void SetServerTextAsBytes(bool b) { m_bServerTextAsBytes = b; }
    // How the database's values of the item reach it and go back, where their text is not the item
    // type's own (a one-byte character in a number item, a duration in a date-time item...).
    eNA_SERVERVALUE eGetServerValue() const { return m_eServerValue; }
    void SetServerValue(eNA_SERVERVALUE e) { m_eServerValue = e; }
    // The server's own number of the column's type (a domain's base type), 0 when not known.
    uint32_t nGetServerTypeId() const { return m_nServerTypeId; }
    void SetServerTypeId(uint32_t n) { m_nServerTypeId = n; }
    // The column's type modifier as the server keeps it (a numeric's precision and scale, a time's
    // fraction digits...), -1 for none or not known.
    int32_t nGetServerTypeMod() const { return m_nServerTypeMod; }
    void SetServerTypeMod(int32_t n) { m_nServerTypeMod = n; }
    // Whether the database matches a pattern (LIKE) against the column's values themselves: a type
    // without LIKE of its own (an enumeration, jsonb, an array...) is matched through its text. True
    // where not known.
    bool bServerLikeOnValues() const { return m_bServerLikeOnValues; }
    void SetServerLikeOnValues(bool b) { m_bServerLikeOnValues = b; }

    // Position of the column in the database's result (-1: none).
    int nGetPhysicalIndiceDB() const { return m_nPhysicalIndexDB; }
    void SetPhysicalIndiceDB(int n) { m_nPhysicalIndexDB = n; }
    void SetPhysicalIndice(int n) { m_nPhysicalIndex = n; }
    void SetOffset(int n) { m_nOffset = n; }
    int nGetSubItemBase() const { return m_nSubItemBase; }
    void SetSubItemBase(int n) { m_nSubItemBase = n; }

    void SetExtendedInfo(const wchar_t* psz) { m_clExtendedInfo = psz; }
    void SetCaption(const wchar_t* psz) { m_clCaption = psz; }
    void SetSourceName(const wchar_t* psz) { m_clSourceName = psz; }
    void SetNameInSource(const wchar_t* psz) { m_clNameInSource = psz; }
    // Physical name of the table that a query's item comes from.
    const wchar_t* pszGetSourcePhysicalName() const { return m_clSourcePhysicalName.pszGet(); }
    void SetSourcePhysicalName(const wchar_t* psz) { m_clSourcePhysicalName = psz; }
    // Nonzero for an item of a query that is an expression (1: a calculated expression).
    int nGetExpressionFlag() const { return m_nExpressionFlag; }
    void SetExpressionFlag(int n) { m_nExpressionFlag = n; }

    // The default value (0 on success of the conversion to the item's value type), or an SQL
    // default expression; each empties the other.
    int SetDefaultValue(const CAny* pclValue, int n);
    void SetDefaultExpression(const wchar_t* pszExpression);
    const wchar_t* pszGetDefaultExpression() const { return m_clDefaultExpression.pszGet(); }

    // --- Type rules -------------------------------------------------------------------------------
    static void s_GetTypeFromFormat(int nIntegerDigits, int nDecimals, eNA_ITEMTYPE* peType,
                                    unsigned* pnSize);
    static int s_bGetDecimalInfo(unsigned short wHostType, int* pnDigits, int* pnDecimals);
    static int s_nGetKQSize(eNA_ITEMTYPE eType, uint32_t nSize, int nDecimals);
    // Bytes of the smallest two's-complement integer that holds every value of nPrecision digits
    // (0 to 38); 0 outside.
    static int s_nGetBytesForPrecision(int nPrecision);
    // Whether this item can hold the values of piOther.
    int bTypeMatch(const INAItemDescription* piOther, int bUnicodeAsText, int bLenientDates) const;

private:
    void _ConvertDefaultToType();
    void _ConvertDefaultTo(uint16_t wType);
    void _ReleaseComponents();

    CTString m_clName;
    CTString m_clExtendedInfo;
    CTString m_clCaption;
    CTString m_clDBType;
    uint32_t m_dwDBTypeCode = 0;
    uint32_t m_nDimension = 0;
    uint32_t m_nItemSize = 0;
    int32_t m_nKeyIndex = 0;
    eNA_ITEMTYPE m_eType;
    int32_t m_nPhysicalIndex = 0;
    int32_t m_nPhysicalIndexDB = -1;
    uint16_t m_wKeyFlags = 0;
    uint32_t m_nInternalRef = 0;
    uint32_t m_nExternalRef = 0;
    int32_t m_nOffset = -1;
    int32_t m_nSubItemBase = -1;
    mutable CAny m_clDefaultValue;
    CTString m_clDefaultExpression;
    int32_t m_nIntegerPart = 0;
    int32_t m_nDecimalPart = 0;
    CTString m_clSourceName;
    CTString m_clNameInSource;
    CTString m_clSourcePhysicalName;
    IEnumerationVM* m_piEnumeration = nullptr;
    ICombinaisonVM* m_piCombinaison = nullptr;
    CTString m_clComputedExpression;
    int32_t m_nExpressionFlag = 0;
    uint32_t m_dwColumnFlags = 0;
    CTTableau<CNAItemDescription*> m_tabComponents{1, 30};
    bool m_bDBSortable = true;
    bool m_bIdentityAlways = false;
    bool m_bServerTextAsBytes = false;
    eNA_SERVERVALUE m_eServerValue = NA_SV_PLAIN;
    uint32_t m_nServerTypeId = 0;
    int32_t m_nServerTypeMod = -1;
    bool m_bServerLikeOnValues = true;
};

// Arrays of item descriptions (the keys, memos and items of a data-source description) hold runtime
// references: the runtime may keep an item after its description is gone.
template <>
struct CRefCountTraits<CNAItemDescription> {
    static void AddRef(CNAItemDescription* pcl) {
        if (pcl) pcl->ExternalAddRef();
    }
    static void Release(CNAItemDescription* pcl) {
        if (pcl) pcl->nExternalRelease();
    }
};
