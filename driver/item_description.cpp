/*
 * Describes one column or key of a data source: its type, size, key flags, default value and, for
 * a key made of several columns, its components. bInit or pclGetCloneItemDescription fills an
 * object, and the bChangeType and bCompleteDescription methods later realign it with another
 * description. The default value has to follow the type, so code that changes the type normally
 * ends in _ConvertDefaultTo. External and internal references are counted apart, and the object
 * deletes itself when a release leaves both counts at 0. The static rules relate digits, types and
 * storage sizes, and bTypeMatch uses them to decide whether another column's values fit into this
 * one.
 */
#include "driver/item_description.h"

#include <algorithm>

#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "interfaces/sql_parser.h"
#include "interfaces/vm_enumeration.h"
#include "interfaces/vm_values.h"
#include "statement/item_type.h"
#include "toolkit/xy_string.h"

namespace {

bool __bParmi(eNA_ITEMTYPE eType, std::initializer_list<int> lst) {
    return std::find(lst.begin(), lst.end(), static_cast<int>(eType)) != lst.end();
}

// The types whose values the runtime counts in digits.
bool __bEntier(eNA_ITEMTYPE eType) {
    // The currency and duration types belong here too, so bTypeMatch compares them by digits and
    // decimals like the integers. Reals, booleans and decimals are left out, and bNumerical adds
    // them itself.
    return __bParmi(eType, {NA_IT_IDAUTO, NA_IT_I2, NA_IT_I1, NA_IT_I4, NA_IT_UI2, NA_IT_UI1, NA_IT_MONETAIRE,
                            NA_IT_I8, NA_IT_UI8, NA_IT_UI4, NA_IT_TIMELENGHT, NA_IT_IDAUTO4});
}

}  // namespace

CNAItemDescription::CNAItemDescription() : m_eType(NA_IT_EMPTY) {}

CNAItemDescription::~CNAItemDescription() {
    // Gives back the references taken in bAddComponent, bInit and pclGetCloneItemDescription: one
    // for each component, one for the enumeration and one for the combination.
    _ReleaseComponents();
    if (m_piEnumeration != nullptr) m_piEnumeration->Release();
    if (m_piCombinaison != nullptr) m_piCombinaison->Release();
}

void CNAItemDescription::_ReleaseComponents() {
    // Goes from the last entry to the first so that removing one does not shift those still to
    // visit. The entry leaves the table before its release, because nRelease may destroy the
    // component and the table must not keep a dangling pointer.
    for (int i = m_tabComponents.nGetNbElement() - 1; i >= 0; --i) {
        CNAItemDescription* pclComponent = m_tabComponents[i];
        m_tabComponents.Supprime(i, 1);
        if (pclComponent != nullptr) pclComponent->nRelease();
    }
}

// --- Counts -------------------------------------------------------------------------------------------

// A count already at 0 stays there: a release too many must not destroy an object someone else
// still holds.
int CNAItemDescription::nExternalRelease() {
    if (m_nExternalRef == 0) return 0;
    // The count is kept in a local because the object may be gone when it is returned. Reaching 0
    // here destroys the object only if no internal reference remains; nRelease is the mirror case.
    const int nCount = static_cast<int>(--m_nExternalRef);
    if (nCount == 0 && m_nInternalRef == 0) delete this;
    return nCount;
}

int CNAItemDescription::nRelease() {
    if (m_nInternalRef == 0) return 0;
    const int nCount = static_cast<int>(--m_nInternalRef);
    if (nCount == 0 && m_nExternalRef == 0) delete this;
    return nCount;
}

// --- Sizes and properties -----------------------------------------------------------------------------

int CNAItemDescription::nGetLogicalSize(int nElement) const {
    // The size without terminator or length overhead: of one element, or of the whole array when
    // nElement is -1. Any other nElement gives the same answer, since all elements have one size.
    // A text of item size 11 and dimension 3 gives 10 for one element and 30 for -1.
    const int nSize = nGetItemSize();
    const int nDimension = nGetDimension();
    int nLogical;
    switch (m_eType) {
        case NA_IT_TEXTE:
            nLogical = nSize - 1;
            break;
        case NA_IT_UNICODE:
            // Two bytes a character after a two-byte terminator; for all elements the terminators
            // count once per element before the halving.
            if (nElement == -1) return std::max(0, ((nSize - 2) * nDimension) / 2);
            return std::max(0, (nSize - 2) / 2);
        case NA_IT_BINAIRE:
            // A plain binary item carries two extra bytes, as s_nGetKQSize adds them. A composed
            // key has none: its size is the plain sum that bAddComponent builds up.
            nLogical = bIsComposedKey() ? nSize : nSize - 2;
            break;
        default:
            nLogical = nSize;
            break;
    }
    // Clamped before the multiplication: a text of item size 0 would otherwise count as -1 for
    // each element.
    nLogical = std::max(0, nLogical);
    return nElement == -1 ? nLogical * nDimension : nLogical;
}

int CNAItemDescription::bNumerical() const {
    return __bEntier(m_eType) ||
           __bParmi(m_eType, {NA_IT_R4, NA_IT_R8, NA_IT_REELTURBO, NA_IT_BOOLEEN, NA_IT_DECIMAL});
}

int CNAItemDescription::bLiteral() const {
    // Only the 8-bit text type answers yes; Unicode and memo texts do not.
    return m_eType == NA_IT_TEXTE;
}

int CNAItemDescription::bGetAscendant(int) const {
    // Ascending is the default direction: a key with neither direction flag answers yes. An item
    // that is no key answers no here, while bGetDescendant looks at the flag alone.
    return bIsKey() && (m_wKeyFlags & KEY_DESCENDING) == 0;
}

int CNAItemDescription::bGetDescendant(int) const {
    return (m_wKeyFlags & KEY_DESCENDING) != 0;
}

int CNAItemDescription::bGetIgnoreCase(int) const {
    return (m_wKeyFlags & KEY_IGNORECASE) != 0;
}

int CNAItemDescription::bGetIgnorePunctuation(int) const {
    return (m_wKeyFlags & KEY_IGNOREPUNCTUATION) != 0;
}

int CNAItemDescription::bGetIgnoreAccent(int) const {
    return (m_wKeyFlags & KEY_IGNOREACCENT) != 0;
}

INAItemDescription* CNAItemDescription::piGetItemComponent(int n) const {
    // The runtime counts components from 1 and the table from 0. The caller receives an external
    // reference and must release it, as bIsComponentOf does; a number out of range gives null.
    CNAItemDescription* pclComponent = pclGetComponentNoRef(n - 1);
    if (pclComponent != nullptr) pclComponent->ExternalAddRef();
    return pclComponent;
}

CNAItemDescription* CNAItemDescription::pclGetComponentNoRef(int n) const {
    // The pointer is only borrowed: it stays valid as long as this item holds the component, so a
    // caller that keeps it must take its own reference.
    if (n < 0 || n >= m_tabComponents.nGetNbElement()) return nullptr;
    return m_tabComponents[n];
}

CAny* CNAItemDescription::pclGetDefaultValue(int) const {
    // Hands out the item's own value, not a copy, even from a const item: writing through the
    // pointer changes the default. SetDefaultValue therefore has to accept this same address as
    // its source.
    return &m_clDefaultValue;
}

void CNAItemDescription::SetUpdatable(int bUpdatable) {
    if (bUpdatable)
        m_dwColumnFlags &= ~COL_NOTUPDATABLE;
    else
        m_dwColumnFlags |= COL_NOTUPDATABLE;
}

void CNAItemDescription::SetNullable(int bNullable) {
    if (bNullable)
        m_dwColumnFlags &= ~COL_NOTNULL;
    else
        m_dwColumnFlags |= COL_NOTNULL;
}

int CNAItemDescription::vbGetDefaultExpression(unsigned, CXYString<wchar_t>& rclExpression,
                                               int& rnFlag) const {
    // An empty text means that no default expression is set; both outputs are then left untouched.
    if (m_clDefaultExpression.pszGet()[0] == 0) return 0;
    rclExpression.nAffecteConversion(m_clDefaultExpression.pszGet(), -1);
    rnFlag = 0;
    return 1;
}

int CNAItemDescription::vbComputedColumnPersist() const {
    return vbIsComputedColumnAll() && (m_dwColumnFlags & COL_COMPUTEDPERSISTED) != 0;
}

uint16_t CNAItemDescription::eGetItemVGType() const {
    // The value type the default is kept in. bInit, SetDefaultValue and _ConvertDefaultToType all
    // align the default with it.
    return ConverteItemToVGType(m_eType, 0);
}

// --- Building -----------------------------------------------------------------------------------------

int CNAItemDescription::bInit(const wchar_t* pszName, const wchar_t* pszSourceName,
                              const wchar_t* pszNameInSource, unsigned nDimension, unsigned nSize,
                              eNA_ITEMTYPE eType, unsigned nPhysicalIndex, int nKeyIndex,
                              unsigned short wKeyFlags, int nIntegerPart, int nDecimalPart,
                              IEnumerationVM* piEnumeration, ICombinaisonVM* piCombinaison) {
    // An item without a type becomes an empty text: size 1 is the terminator alone, so
    // nGetLogicalSize gives 0.
    if (eType == NA_IT_EMPTY) {
        eType = NA_IT_TEXTE;
        nSize = 1;
    }
    m_clName = pszName;
    m_clSourceName = pszSourceName;
    m_clNameInSource = pszNameInSource;
    m_nItemSize = nSize;
    m_wKeyFlags = wKeyFlags;
    m_nKeyIndex = nKeyIndex;
    m_nDimension = nDimension;
    m_eType = eType;
    m_nPhysicalIndex = static_cast<int32_t>(nPhysicalIndex);

    // The comparison matters when the same object is passed again: releasing it first could drop
    // its last reference before AddRef is reached. The same holds for the combination below.
    if (piEnumeration != m_piEnumeration) {
        if (m_piEnumeration != nullptr) m_piEnumeration->Release();
        m_piEnumeration = piEnumeration;
        if (m_piEnumeration != nullptr) m_piEnumeration->AddRef();
    }
    if (piCombinaison != m_piCombinaison) {
        if (m_piCombinaison != nullptr) m_piCombinaison->Release();
        m_piCombinaison = piCombinaison;
        if (m_piCombinaison != nullptr) m_piCombinaison->AddRef();
    }

    if (eType == NA_IT_DATETIME || eType == NA_IT_HEURE) {
        // For dates with time and for times only the decimal part means something, so the integer
        // part is left alone.
        m_nDecimalPart = nDecimalPart;
    } else if (eType == NA_IT_DECIMAL) {
        // The format only decides whether the decimal type can be kept. 0 and 0, a negative part,
        // or 30 and 10 (40 digits, over the limit of 38) turn the item into an 8-byte real. With 8
        // and 2 the rule would suggest the currency type, but the item stays a decimal with the
        // size given by the caller.
        eNA_ITEMTYPE eFormat = NA_IT_EMPTY;
        unsigned nFormatSize = 0;
        s_GetTypeFromFormat(nIntegerPart, nDecimalPart, &eFormat, &nFormatSize);
        if (eFormat == NA_IT_R8) {
            m_eType = NA_IT_R8;
            m_nItemSize = 8;
        } else {
            m_nIntegerPart = nIntegerPart;
            m_nDecimalPart = nDecimalPart;
        }
    }
    // Comes after the type is settled. A memo has a fixed slot of 8 bytes whatever size was
    // passed, the same value s_nGetKQSize gives.
    if (bMemo()) m_nItemSize = 8;
    // An assignment, not an addition: column flags set before bInit are lost for an automatic
    // identifier. For other types the flags stay as they were.
    if (m_eType == NA_IT_IDAUTO || m_eType == NA_IT_IDAUTO4)
        m_dwColumnFlags = COL_AUTOINCREMENT | COL_NOTNULL;

    // The default starts as a NULL that already has the item's value type, so a later type change
    // only has to retype it.
    m_clDefaultValue.SetType(eGetItemVGType(), 0);
    m_clDefaultValue.SetNull(true);
    return 1;
}

int CNAItemDescription::bSetName(const wchar_t* pszName) {
    m_clName = pszName;
    return 1;
}

int CNAItemDescription::bSetKey(int nKeyIndex, unsigned short wKeyFlags) {
    m_nKeyIndex = nKeyIndex;
    m_wKeyFlags = wKeyFlags;
    return 1;
}

int CNAItemDescription::bSetKeyIndice(int nKeyIndex) {
    m_nKeyIndex = nKeyIndex;
    return 1;
}

void CNAItemDescription::SetSensTri(int nSensTri) {
    // Nonzero means descending. The opposite bit is cleared in the same step so that a key never
    // carries both directions.
    if (nSensTri) {
        m_wKeyFlags = static_cast<uint16_t>((m_wKeyFlags | KEY_DESCENDING) & ~KEY_ASCENDING);
    } else {
        m_wKeyFlags = static_cast<uint16_t>((m_wKeyFlags | KEY_ASCENDING) & ~KEY_DESCENDING);
    }
}

void CNAItemDescription::SetIgnoreCase(int bIgnore) {
    if (bIgnore)
        m_wKeyFlags |= KEY_IGNORECASE;
    else
        m_wKeyFlags = static_cast<uint16_t>(m_wKeyFlags & ~KEY_IGNORECASE);
}

int CNAItemDescription::bAddComponent(CNAItemDescription* pclComponent) {
    if (pclComponent == nullptr) return 0;
    // The reference is taken only once the table has accepted the component; on failure there is
    // nothing to give back.
    if (!m_tabComponents.Ajoute(&pclComponent)) return 0;
    pclComponent->AddRef();
    if (bIsComposedKey()) {
        // A composed key grows by the useful bytes of each component, without terminators. A text
        // of size 11 adds 10. A Unicode item of size 22 has 10 characters, doubled back to 20
        // bytes. The size is never reduced again, so adding the same component twice counts it
        // twice.
        uint32_t nAdded = static_cast<uint32_t>(pclComponent->nGetLogicalSize(-1));
        if (pclComponent->eNAGetItemType() == NA_IT_UNICODE) nAdded *= 2;
        m_nItemSize += nAdded;
    }
    return 1;
}

int CNAItemDescription::bIsComponentOf(INAItemDescription* piComposite, INAItemDescription* piItem) {
    if (piComposite == nullptr || piItem == nullptr) return 0;
    // Components are compared by identity, not by name, and are numbered from 1.
    // piGetItemComponent gives a reference for each, so it is released before the result is used,
    // on the found path as well.
    const int nCount = piComposite->nGetNumComponents();
    for (int i = 1; i <= nCount; ++i) {
        INAItemDescription* piComponent = piComposite->piGetItemComponent(i);
        if (piComponent == nullptr) continue;
        const bool bFound = piComponent == piItem;
        piComponent->nExternalRelease();
        if (bFound) return 1;
    }
    return 0;
}

// --- Type changes -------------------------------------------------------------------------------------

// Brings the default value to the item's value type; a value that does not convert becomes the empty
// value of that type. A NULL default stays NULL.
void CNAItemDescription::_ConvertDefaultToType() {
    _ConvertDefaultTo(eGetItemVGType());
}

void CNAItemDescription::_ConvertDefaultTo(uint16_t wType) {
    // A default that already has the wanted type is not touched, so repeated calls cost nothing
    // and lose nothing.
    if (m_clDefaultValue.nGetType() == wType) return;
    // NULL and empty values have nothing to convert: they are rebuilt in the new type, with the
    // NULL state read beforehand because the reset would lose it.
    if (m_clDefaultValue.bEstNull() || m_clDefaultValue.nGetType() == VG_VIDE) {
        const bool bNull = m_clDefaultValue.bEstNull();
        m_clDefaultValue = CAny();
        m_clDefaultValue.SetType(wType, 0);
        m_clDefaultValue.SetNull(bNull);
        return;
    }
    // A text default such as "abc" on an item that becomes an integer cannot be cast. It is
    // replaced by the new type's empty value, so the default never keeps a type that disagrees
    // with the item.
    if (!VG_bSucces(m_clDefaultValue.nCastTo(wType, nullptr, 0))) {
        m_clDefaultValue = CAny();
        m_clDefaultValue.SetType(wType, 0);
    }
}

int CNAItemDescription::bChangeType(INAItemDescription* piSource, int bKeepAutoId) {
    if (piSource == nullptr) return 0;
    m_nDimension = static_cast<uint32_t>(piSource->nGetDimension());
    m_nItemSize = static_cast<uint32_t>(piSource->nGetItemSize());
    m_eType = piSource->eNAGetItemType();
    m_clDBType = piSource->pszGetDBType();
    // The runtime's interface is not asked for these server-side details, so they fall back to
    // neutral values instead of keeping those of the old type. The overload below copies them when
    // the source is one of the driver's own descriptions.
    m_dwDBTypeCode = 0;
    m_bServerTextAsBytes = false;
    m_eServerValue = NA_SV_PLAIN;
    m_nServerTypeId = 0;
    m_nServerTypeMod = -1;
    m_bServerLikeOnValues = true;
    // A column that only receives values must not generate its own: the automatic identifiers
    // become plain integers of the same width, 8 bytes for NA_IT_IDAUTO and 4 for NA_IT_IDAUTO4.
    if (!bKeepAutoId && (m_eType == NA_IT_IDAUTO || m_eType == NA_IT_IDAUTO4)) {
        m_eType = m_eType == NA_IT_IDAUTO ? NA_IT_I8 : NA_IT_I4;
        m_nIntegerPart = 0;
        m_nDecimalPart = 0;
    } else if (m_eType == NA_IT_DECIMAL) {
        m_nIntegerPart = piSource->nGetIntegerPart();
        m_nDecimalPart = piSource->nGetDecimalPart();
    } else if (m_eType == NA_IT_HEURE || m_eType == NA_IT_DATETIME) {
        m_nDecimalPart = piSource->nGetDecimalPart();
    } else {
        m_nIntegerPart = 0;
        m_nDecimalPart = 0;
    }
    // Must come last, since the value type is derived from the m_eType just set.
    _ConvertDefaultToType();
    return 1;
}

int CNAItemDescription::bChangeType(CNAItemDescription* pclSource, int bKeepAutoId) {
    // The cast selects the interface overload; without it this method would call itself endlessly.
    // That overload resets the server-side fields, so they are copied after it.
    if (!bChangeType(static_cast<INAItemDescription*>(pclSource), bKeepAutoId)) return 0;
    m_dwDBTypeCode = pclSource->m_dwDBTypeCode;
    m_bServerTextAsBytes = pclSource->m_bServerTextAsBytes;
    m_eServerValue = pclSource->m_eServerValue;
    m_nServerTypeId = pclSource->m_nServerTypeId;
    m_nServerTypeMod = pclSource->m_nServerTypeMod;
    m_bServerLikeOnValues = pclSource->m_bServerLikeOnValues;
    return 1;
}

int CNAItemDescription::bChangeTypeMemo(eNA_ITEMTYPE eType) {
    // Changes only the type and the default; the item size and the server type details stay as
    // they are, so the caller must pass a type for which they still hold.
    m_eType = eType;
    _ConvertDefaultToType();
    return 1;
}

int CNAItemDescription::bCompleteDescription(INAItemDescription* piSource, int bUniqueAllowed,
                                             unsigned nKeyIndex) {
    // bUniqueAllowed also serves as the flag that keeps automatic identifiers: without it they
    // become plain integers, and a unique key becomes one with duplicates below. The source is an
    // interface pointer here, so the server type details end up at their neutral values even if
    // the object behind it is one of the driver's own.
    if (!bChangeType(piSource, bUniqueAllowed)) return 0;
    m_clExtendedInfo = piSource->pszGetExtendedInfo();
    m_clCaption = piSource->pszGetCaption();
    if (piSource->bIsKey()) {
        // The flags are rebuilt from the source's answers and replace the old ones. If the source
        // is no key this block is skipped, and the item keeps its own key flags and index.
        uint16_t wFlags = 0;
        if (piSource->bGetAscendant(-1)) wFlags |= KEY_ASCENDING;
        if (piSource->bGetDescendant(-1)) wFlags |= KEY_DESCENDING;
        if (piSource->bGetIgnoreCase(-1)) wFlags |= KEY_IGNORECASE;
        if (piSource->bGetIgnorePunctuation(-1)) wFlags |= KEY_IGNOREPUNCTUATION;
        if (piSource->bGetIgnoreAccent(-1)) wFlags |= KEY_IGNOREACCENT;
        wFlags |= (bUniqueAllowed && piSource->bUnique()) ? KEY_UNIQUE : KEY_DUPLICATES;
        if (piSource->bPrimary()) wFlags |= KEY_PRIMARY;
        m_wKeyFlags = wFlags;
        m_nKeyIndex = static_cast<int32_t>(nKeyIndex);
    }
    m_clNameInSource = piSource->pszGetNameInSource();
    m_clSourceName = piSource->pszGetSourceName();
    return 1;
}

void CNAItemDescription::s_Type2Ansi(eNA_ITEMTYPE* peType, unsigned* pnSize) {
    // The size is in bytes, so it is halved with the character width: 22 becomes 11. A memo keeps
    // its size, since its slot does not depend on the text.
    if (*peType == NA_IT_UNICODE) {
        *peType = NA_IT_TEXTE;
        *pnSize /= 2;
    } else if (*peType == NA_IT_MEMOUNICODE) {
        *peType = NA_IT_MEMOTEXTE;
    }
}

int CNAItemDescription::g_bIsMemo(eNA_ITEMTYPE eType) {
    return eType == NA_IT_MEMOTEXTE || eType == NA_IT_MEMOBINAIRE || eType == NA_IT_MEMOUNICODE;
}

int CNAItemDescription::g_bIsMemoText(eNA_ITEMTYPE eType) {
    return eType == NA_IT_MEMOTEXTE || eType == NA_IT_MEMOUNICODE;
}

int CNAItemDescription::g_bIsMemoBinary(eNA_ITEMTYPE eType) {
    return eType == NA_IT_MEMOBINAIRE;
}

// --- Column properties ------------------------------------------------------------------------------

void CNAItemDescription::SetComputedColumnExpression(const CXYString<wchar_t>& clExpression, int bPersisted) {
    // A computed column cannot be written, so it is marked as not updatable here. The persisted
    // flag is set or cleared each time, so that none is left over from an earlier expression.
    m_clComputedExpression = clExpression.pszGet();
    SetUpdatable(0);
    if (bPersisted)
        m_dwColumnFlags |= COL_COMPUTEDPERSISTED;
    else
        m_dwColumnFlags &= ~COL_COMPUTEDPERSISTED;
}

void CNAItemDescription::SetAutoIncrement() {
    // Only the 4-byte and 8-byte integers have an automatic identifier type, and signed and
    // unsigned ones share it. Any other type keeps its own and gets the flag alone.
    m_dwColumnFlags |= COL_AUTOINCREMENT;
    if (m_eType == NA_IT_I4 || m_eType == NA_IT_UI4)
        m_eType = NA_IT_IDAUTO4;
    else if (m_eType == NA_IT_I8 || m_eType == NA_IT_UI8)
        m_eType = NA_IT_IDAUTO;
}

int CNAItemDescription::SetDefaultValue(const CAny* pclValue, int) {
    // The source may be the item's own value obtained from pclGetDefaultValue, in which case there
    // is nothing to copy. A null source keeps the current value and only brings it to the item's
    // type.
    if (pclValue != nullptr && pclValue != &m_clDefaultValue) m_clDefaultValue = *pclValue;
    // A default is either a value or an expression: setting one clears the other, here and in
    // SetDefaultExpression.
    m_clDefaultExpression.Vide();
    const uint16_t wType = eGetItemVGType();
    // Answers 0 when no cast was needed, otherwise the code of the cast, to be tested with
    // VG_bSucces. Unlike _ConvertDefaultTo, a failed cast does not reset the value to an empty one
    // here.
    if (m_clDefaultValue.nGetType() == wType) return 0;
    return m_clDefaultValue.nCastTo(wType, nullptr, 0);
}

void CNAItemDescription::SetDefaultExpression(const wchar_t* pszExpression) {
    m_clDefaultValue = CAny();
    m_clDefaultExpression = pszExpression;
}

// --- Type rules -----------------------------------------------------------------------------------------

int CNAItemDescription::s_nGetBytesForPrecision(int nPrecision) {
    // A decimal item's slot holds the runtime's byte form of its precision, of this many bytes.
    return VM_nDecimalTailleOctets(nPrecision);
}

void CNAItemDescription::s_GetTypeFromFormat(int i, int d, eNA_ITEMTYPE* peType, unsigned* pnSize) {
    // Picks the first type that holds i integer digits and d decimals, so the order of the tests
    // counts. With no decimals, 2 digits take one byte (99 fits, 999 would not), 4 digits two
    // bytes and 9 digits four. 8 and 2 give the currency type, although a decimal would hold them
    // too; 12 and 2 give a decimal of precision 14. Whatever fits nowhere stays an 8-byte real.
    eNA_ITEMTYPE eType = NA_IT_R8;
    unsigned nSize = 8;
    if (i < 0 || d < 0 || (i == 0 && d == 0)) {
        // a real
    } else if (d == 0 && i <= 2) {
        eType = NA_IT_I1;
        nSize = 1;
    } else if (d == 0 && i <= 4) {
        eType = NA_IT_I2;
        nSize = 2;
    } else if (d == 0 && i <= 9) {
        eType = NA_IT_I4;
        nSize = 4;
    } else if (d == 0 && i <= 19) {
        eType = NA_IT_I8;
        nSize = 8;
    } else if (i <= 10 && d <= 6) {
        eType = NA_IT_MONETAIRE;
        nSize = 10;
    } else if (i <= 38 && d <= 38 && i + d <= 38) {
        eType = NA_IT_DECIMAL;
        nSize = static_cast<unsigned>(s_nGetBytesForPrecision(i + d));
    }
    if (peType != nullptr) *peType = eType;
    if (pnSize != nullptr) *pnSize = nSize;
}

int CNAItemDescription::s_bGetDecimalInfo(unsigned short wHostType, int* pnDigits, int* pnDecimals) {
    // The digits are those of the largest value of the width: 255 has 3, 65535 has 5 and
    // 4294967295 has 10. Signed and unsigned types of these widths share a count. For a type with
    // no fixed digits the answer is 0 and the outputs are not written; either output may be null.
    int nDigits = 0;
    int nDecimals = 0;
    switch (wHostType) {
        case VG_BOOL:
            nDigits = 1;
            break;
        case VG_UI1:
        case VG_I1:
            nDigits = 3;
            break;
        case VG_UI2:
        case VG_I2:
            nDigits = 5;
            break;
        case VG_UI4:
        case VG_I4:
        case VG_UIX:
            nDigits = 10;
            break;
        case VG_UI8:
        case VG_I8:
        case VG_DUREE:
            nDigits = 19;
            break;
        case VG_CY:
            nDigits = 33;
            nDecimals = 5;
            break;
        default:
            return 0;
    }
    if (pnDigits != nullptr) *pnDigits = nDigits;
    if (pnDecimals != nullptr) *pnDecimals = nDecimals;
    return 1;
}

int CNAItemDescription::s_nGetKQSize(eNA_ITEMTYPE eType, uint32_t nSize, int nDecimals) {
    // nSize counts characters or bytes without overhead, and the result is the storage size. A
    // text of 10 gives 11, which nGetLogicalSize turns back into 10. Types of fixed width ignore
    // nSize, and an unlisted type gives 0.
    const int n = static_cast<int>(nSize);
    switch (eType) {
        case NA_IT_IDAUTO:
        case NA_IT_R8:
        case NA_IT_MEMOTEXTE:
        case NA_IT_MEMOBINAIRE:
        case NA_IT_I8:
        case NA_IT_UI8:
        case NA_IT_DATETIME:
        case NA_IT_TIMELENGHT:
        case NA_IT_MEMOUNICODE:
            return 8;
        case NA_IT_TEXTE:
            return n + 1;
        case NA_IT_I2:
        case NA_IT_UI2:
            return 2;
        case NA_IT_I1:
        case NA_IT_UI1:
        case NA_IT_CHAR:
        case NA_IT_BOOLEEN:
            return 1;
        case NA_IT_I4:
        case NA_IT_R4:
        case NA_IT_UI4:
        case NA_IT_IDAUTO4:
            return 4;
        case NA_IT_HEURE:
            // A time takes 5 bytes plus one for each decimal, up to a ceiling of 10: 0 decimals
            // give 5, 3 give 8, and 5 or more give 10.
            if (nDecimals < 1) return 5;
            if (nDecimals <= 5) return nDecimals + 5;
            return 10;
        case NA_IT_DATE8:
            return 9;
        case NA_IT_MONETAIRE:
            return 10;
        // size + 1 wide characters of the build's width
        case NA_IT_IMAGE:
        case NA_IT_UNICODE:
            return static_cast<int>(sizeof(wchar_t)) * (n + 1);
        case NA_IT_BINAIRE:
            return n + 2;
        case NA_IT_DECIMAL:
            return nDecimals == 0 ? 18 : s_nGetBytesForPrecision(nDecimals);
        case NA_IT_UUID128:
        case NA_IT_UUID128_AUTO:
            return 16;
        case NA_IT_UUID256:
        case NA_IT_UUID256_AUTO:
            return 32;
        default:
            return 0;
    }
}

namespace {

bool __bDigitsOf(eNA_ITEMTYPE eType, int* pnDigits, int* pnDecimals) {
    *pnDigits = 0;
    *pnDecimals = 0;
    // A type without digits, such as a text, answers false, which makes the digit comparison in
    // bTypeMatch refuse it.
    return CNAItemDescription::s_bGetDecimalInfo(ConverteItemToVGType(eType, 0), pnDigits, pnDecimals) &&
           *pnDigits > 0;
}

}  // namespace

int CNAItemDescription::bTypeMatch(const INAItemDescription* piOther, int bUnicodeAsText,
                                   int bLenientDates) const {
    // Answers whether the other item's values fit into this one, so the test is not symmetric. t
    // and s are this item's type and size, u and z the other's; they are local copies that the
    // Unicode step below may rewrite.
    if (piOther == nullptr) return 0;
    eNA_ITEMTYPE t = m_eType;
    int s = nGetItemSize();
    eNA_ITEMTYPE u = piOther->eNAGetItemType();
    int z = piOther->nGetItemSize();

    // Puts both sides on 8-bit types and sizes so that the later rules need no Unicode cases. This
    // item as Unicode of size 22 becomes a text of 11, which accepts a text of size 11 but not one
    // of 12. Pairs that are already decided return at once: a Unicode memo never fits into a sized
    // Unicode item, while a sized Unicode item always fits into the memo.
    if (bUnicodeAsText) {
        if (t == NA_IT_UNICODE) {
            s /= 2;
            if (u == NA_IT_UNICODE) return z / 2 <= s;
            if (u == NA_IT_MEMOUNICODE) return 0;
            t = NA_IT_TEXTE;
        } else if (t == NA_IT_MEMOUNICODE) {
            if (u == NA_IT_UNICODE) return 1;
            if (u == NA_IT_MEMOUNICODE) u = NA_IT_MEMOTEXTE;
            t = NA_IT_MEMOTEXTE;
        } else if (u == NA_IT_UNICODE) {
            if (t == NA_IT_TEXTE) return z / 2 <= s;
            u = NA_IT_TEXTE;
            z /= 2;
        } else if (u == NA_IT_MEMOUNICODE) {
            if (t == NA_IT_MEMOTEXTE) return 1;
            u = NA_IT_MEMOTEXTE;
        }
    }

    // Between equal types only those with a length or a precision can still fail. For decimals
    // both parts must fit separately: 10 and 2 accept 8 and 2, but not 6 and 3, although that has
    // fewer digits in all.
    if (t == u) {
        switch (t) {
            case NA_IT_TEXTE:
            case NA_IT_HEURE:
            case NA_IT_BINAIRE:
            case NA_IT_UNICODE:
                return z <= s;
            case NA_IT_DATETIME:
                return bLenientDates ? 1 : piOther->nGetDecimalPart() <= m_nDecimalPart;
            case NA_IT_DECIMAL:
                return piOther->nGetDecimalPart() <= m_nDecimalPart &&
                       piOther->nGetIntegerPart() <= m_nIntegerPart;
            default:
                return 1;
        }
    }

    // A 4-byte integer (10 digits) accepts a 2-byte one (5 digits), but not the other way round.
    // If either side has no digit count, there is no match.
    if (__bEntier(t)) {
        int nThisDigits, nThisDecimals, nOtherDigits, nOtherDecimals;
        if (!__bDigitsOf(t, &nThisDigits, &nThisDecimals) || !__bDigitsOf(u, &nOtherDigits, &nOtherDecimals))
            return 0;
        return nThisDigits >= nOtherDigits && nThisDecimals >= nOtherDecimals;
    }
    // Different types that lose nothing are accepted as they are: a date fits into a date with
    // time. The reverse drops the time and needs bLenientDates.
    switch (t) {
        case NA_IT_R8:
            return u == NA_IT_R4;
        case NA_IT_DATE8:
            if (u == NA_IT_DATE6) return 1;
            return u == NA_IT_DATETIME && bLenientDates;
        case NA_IT_DATE6:
        case NA_IT_HEURE:
            return u == NA_IT_DATETIME && bLenientDates;
        case NA_IT_MEMOTEXTE:
            return u == NA_IT_TEXTE || u == NA_IT_IMAGE;
        case NA_IT_MEMOBINAIRE4:
        case NA_IT_MEMOBINAIRE:
            return u == NA_IT_BINAIRE;
        case NA_IT_DATETIME:
            return u == NA_IT_DATE6 || u == NA_IT_HEURE || u == NA_IT_DATE8;
        case NA_IT_UNICODE:
            return u == NA_IT_TEXTE && z <= 2 * s;
        case NA_IT_MEMOUNICODE:
            return u == NA_IT_TEXTE || u == NA_IT_MEMOTEXTE || u == NA_IT_IMAGE || u == NA_IT_UNICODE;
        case NA_IT_DECIMAL: {
            int nOtherDigits, nOtherDecimals;
            if (!__bDigitsOf(u, &nOtherDigits, &nOtherDecimals)) return 0;
            return m_nIntegerPart + m_nDecimalPart >= nOtherDigits && m_nDecimalPart >= nOtherDecimals;
        }
        default:
            return 0;
    }
}

int CNAItemDescription::bCompleteDescriptionCalcul(IInfoRubrique* piInfo) {
    if (piInfo == nullptr) return 0;
    // A computed item has no source column: its own name stands in as the name in the source, and
    // the source name is emptied.
    m_clNameInSource = m_clName;
    m_clSourceName.Vide();
    m_nExpressionFlag = piInfo->nGetExpression();

    const int t = piInfo->nGetTypeKQ();
    // For these two type codes the item keeps the type and size it already has.
    if (t == 0 || t == 41) return 1;

    // The results of the runtime's 8-bit text functions stay texts, in 8-bit form.
    int nOperateur = 0;
    if (IExpOpExpression* piExpression = piInfo->piGetExpression(); piExpression != nullptr) {
        nOperateur = static_cast<int>(piExpression->eGetOperateur());
        // The expression comes with a reference, so it is released once its operator has been
        // read; an item without an expression leaves the operator at 0.
        piExpression->Release();
    }
    if (nOperateur == 95 || nOperateur == 96) {
        // Remembered before the type is rewritten, since the test below could no longer tell that
        // it was Unicode.
        const bool bUnicode = m_eType == NA_IT_UNICODE || m_eType == NA_IT_MEMOUNICODE;
        if (m_eType == NA_IT_UNICODE) {
            m_eType = NA_IT_TEXTE;
            m_nItemSize /= 2;
        } else if (m_eType == NA_IT_MEMOUNICODE) {
            m_eType = NA_IT_MEMOTEXTE;
        }
        // VG_PSTRW is named directly instead of being derived from the new 8-bit type, so the
        // default is held as a wide string here.
        if (bUnicode) _ConvertDefaultTo(VG_PSTRW);
        return 1;
    }

    // The item already has the kind of text or binary that the expression yields, so its known
    // size is kept; going on would overwrite it with 8.
    if ((m_eType == NA_IT_TEXTE && t == 29) || (m_eType == NA_IT_UNICODE && t == 40) ||
        (t == 30 && m_eType == NA_IT_BINAIRE))
        return 1;

    // The size is stored unsigned, so a negative answer is raised to 0 first; it would otherwise
    // turn into a huge size.
    m_nItemSize =
        (t == 29 || t == 30 || t == 40) ? 8u : static_cast<uint32_t>(std::max(0, piInfo->nGetTaille()));
    const eNA_ITEMTYPE eNouveau = CNADataSourceDescription::g_eGetNAItemType(t);
    // Digits left over from a former decimal would be meaningless for the new type. They are
    // cleared while m_eType still holds the old one.
    if (m_eType == NA_IT_DECIMAL && eNouveau != NA_IT_DECIMAL) {
        m_nIntegerPart = 0;
        m_nDecimalPart = 0;
    }
    m_eType = eNouveau;
    _ConvertDefaultToType();
    return 1;
}

eNA_ITEMTYPE CNAItemDescription::eNAGetDBType(CNAConnectionDescription* pclConnection) const {
    // Code 0 means that no server type was recorded. With a null connection the code is taken as
    // known, because there is no one to ask.
    if (m_dwDBTypeCode == 0) return NA_IT_EMPTY;
    if (pclConnection != nullptr && pclConnection->bDBTypeUnkwnownByDB(static_cast<int>(m_dwDBTypeCode)))
        return NA_IT_EMPTY;
    return m_eType;
}

CNAItemDescription* CNAItemDescription::pclGetCloneItemDescription(CNADataSourceDescription* pclTarget,
                                                                   eCLONEDESC eFlags,
                                                                   CNAError* pclError) const {
    // Allocated through the driver object, so the back end can supply its own class of item.
    // Without a driver, or when the allocation gives null, the answer is null. No reference is
    // added to the clone here.
    CNAItemDescription* pclClone =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
    if (pclClone == nullptr) return nullptr;
    pclClone->m_clName = m_clName;
    pclClone->m_clExtendedInfo = m_clExtendedInfo;
    pclClone->m_clCaption = m_clCaption;
    pclClone->m_clDBType = m_clDBType;
    pclClone->m_dwDBTypeCode = m_dwDBTypeCode;
    pclClone->m_bDBSortable = m_bDBSortable;
    pclClone->m_bIdentityAlways = m_bIdentityAlways;
    pclClone->m_bServerTextAsBytes = m_bServerTextAsBytes;
    pclClone->m_eServerValue = m_eServerValue;
    pclClone->m_nServerTypeId = m_nServerTypeId;
    pclClone->m_nServerTypeMod = m_nServerTypeMod;
    pclClone->m_bServerLikeOnValues = m_bServerLikeOnValues;
    pclClone->m_nDimension = m_nDimension;
    pclClone->m_nItemSize = m_nItemSize;
    // The clone is numbered as the next key of the target, not by its index in the source; with no
    // target the index is 0.
    pclClone->m_nKeyIndex = pclTarget != nullptr ? pclTarget->nGetNumKeys() : 0;
    pclClone->m_wKeyFlags = m_wKeyFlags;
    // The shared objects are assigned directly and then counted, because the clone's destructor
    // releases them as well.
    pclClone->m_piEnumeration = m_piEnumeration;
    if (m_piEnumeration != nullptr) m_piEnumeration->AddRef();
    pclClone->m_piCombinaison = m_piCombinaison;
    if (m_piCombinaison != nullptr) m_piCombinaison->AddRef();
    // Marks an item without key flags as an ascending key with duplicates when the caller asks for
    // it; the two text memo types are excluded. It has to follow the plain copy of the flags,
    // which would undo it.
    if ((eFlags & CLONEDESC_KEYDUPLICATES) && m_wKeyFlags == 0 && m_eType != NA_IT_MEMOTEXTE &&
        m_eType != NA_IT_MEMOUNICODE)
        pclClone->m_wKeyFlags = KEY_DUPLICATES | KEY_ASCENDING;

    pclClone->m_eType = m_eType;
    pclClone->m_nPhysicalIndex = m_nPhysicalIndex;
    pclClone->m_nPhysicalIndexDB = m_nPhysicalIndexDB;
    pclClone->m_nOffset = m_nOffset;
    pclClone->m_nSubItemBase = m_nSubItemBase;
    pclClone->m_clDefaultValue = m_clDefaultValue;
    pclClone->m_nIntegerPart = m_nIntegerPart;
    pclClone->m_nDecimalPart = m_nDecimalPart;
    pclClone->m_clSourceName = m_clSourceName;
    pclClone->m_clNameInSource = m_clNameInSource;
    pclClone->m_clSourcePhysicalName = m_clSourcePhysicalName;
    pclClone->m_nExpressionFlag = m_nExpressionFlag;
    pclClone->m_dwColumnFlags = m_dwColumnFlags;

    // Must follow the copies of the type and the default, which would overwrite it. The old date
    // default is dropped and an empty 8-bit string takes its place. Only the type and the default
    // change: the size copied above remains.
    if ((eFlags & CLONEDESC_DATEASTEXT) && (m_eType == NA_IT_DATE8 || m_eType == NA_IT_DATETIME)) {
        pclClone->m_eType = NA_IT_TEXTE;
        pclClone->m_clDefaultValue = CAny();
        pclClone->m_clDefaultValue.SetType(VG_PSTRA, 0);
    }

    // The components are the target's items of the same names. The copied size already counts
    // them: they are attached without growing it again.
    for (int i = 0; i < m_tabComponents.nGetNbElement() && pclTarget != nullptr; ++i) {
        // The lookup is by name in the target, so the component columns must already be there when
        // a composed key is cloned; one that is not found is left out. With no target the loop
        // does not run at all.
        CNAItemDescription* pclComponent =
            pclTarget->pclNAGetCorrespondingItem(m_tabComponents[i]->pszGetName(), pclError);
        if (pclComponent == nullptr) continue;
        // The clone's internal reference is taken before the lookup's external one is released: in
        // the other order both counts could reach 0 and destroy the component.
        if (pclClone->m_tabComponents.Ajoute(&pclComponent)) pclComponent->AddRef();
        pclComponent->nExternalRelease();
    }
    return pclClone;
}
