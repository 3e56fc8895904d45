/*
 * Turns an item's type into the text of its SQL column through a table of reference-counted
 * entries keyed by item type. _Init loads the table through bSetType, and bFormat looks an entry
 * up and lets it write its own text, so a type looked up before it was set gets no text.
 */
#include "driver/map_convert_type.h"

#include <algorithm>
#include <new>

#include "interfaces/INAItemDescription.h"

void CNATypeInfo::Format(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut) const {
    if (pclOut == nullptr) return;
    // A text without a template, or a call without an item, is taken over as it stands, so any %d
    // in it stays unfilled.
    if (!m_bFormatted || piItem == nullptr) {
        pclOut->nAffecteConversion(m_clType.pszGet(), -1);
        return;
    }
    // The template must hold as many %d as its case passes: two for a decimal, one for the others.
    // A decimal with 10 integer and 2 decimal digits passes 12 and 2, giving NUMERIC(12,2).
    switch (piItem->eNAGetItemType()) {
        case NA_IT_DECIMAL: {
            const int nDecimales = piItem->nGetDecimalPart();
            pclOut->printf(m_clType.pszGet(), piItem->nGetIntegerPart() + nDecimales, nDecimales);
            break;
        }
        case NA_IT_HEURE:
            // A size of 9 passes 2; sizes of 7 or less pass 0, never a negative number.
            pclOut->printf(m_clType.pszGet(), std::max(piItem->nGetItemSize() - 7, 0));
            break;
        default:
            pclOut->printf(m_clType.pszGet(), piItem->nGetLogicalSize(0));
            break;
    }
}

CNAMapConvertType::~CNAMapConvertType() {
    SupprimeTout();
}

void CNAMapConvertType::_Init() {
    static const struct {
        eNA_ITEMTYPE eType;
        const wchar_t* pszType;
        int bFormatted;
    } s_astGenerique[] = {
        {NA_IT_IDAUTO, L"NUMERIC(19,0)", 0},
        {NA_IT_IDAUTO4, L"INTEGER", 0},
        {NA_IT_I1, L"SMALLINT", 0},
        {NA_IT_I2, L"SMALLINT", 0},
        {NA_IT_I4, L"INTEGER", 0},
        {NA_IT_I8, L"NUMERIC(19,0)", 0},
        {NA_IT_UI1, L"SMALLINT", 0},
        {NA_IT_UI2, L"SMALLINT", 0},
        {NA_IT_UI4, L"INTEGER", 0},
        {NA_IT_UI8, L"NUMERIC(20,0)", 0},
        {NA_IT_BOOLEEN, L"SMALLINT", 0},
        {NA_IT_MONETAIRE, L"NUMERIC(24,6)", 0},
        {NA_IT_DECIMAL, L"NUMERIC(%d,%d)", 1},
        {NA_IT_R4, L"REAL", 0},
        {NA_IT_R8, L"FLOAT", 0},
        {NA_IT_REELTURBO, L"FLOAT", 0},
        {NA_IT_CHAR, L"CHARACTER", 0},
        {NA_IT_IMAGE, L"CHARACTER(%d)", 1},
        {NA_IT_TEXTE, L"VARCHAR(%d)", 1},
        {NA_IT_MEMOTEXTE, L"TEXT", 0},
        {NA_IT_UNICODE, L"NVARCHAR(%d)", 1},
        {NA_IT_MEMOUNICODE, L"NTEXT", 0},
        {NA_IT_BINAIRE, L"VARBINARY(%d)", 1},
        {NA_IT_DATE6, L"DATE", 0},
        {NA_IT_DATE8, L"DATE", 0},
        {NA_IT_HEURE, L"TIME", 0},
        {NA_IT_DATETIME, L"TIMESTAMP", 0},
        {NA_IT_TIMELENGHT, L"NUMERIC(19,0)", 0},
        {NA_IT_ENUMERATION, L"INTEGER", 0},
        {NA_IT_COMBINAISON, L"VARBINARY(%d)", 1},
    };
    for (const auto& st : s_astGenerique) bSetType(st.eType, st.pszType, st.bFormatted);
}

bool CNAMapConvertType::bSetType(eNA_ITEMTYPE eType, const wchar_t* pszType, int bFormatted) {
    // The new entry is allocated before the old one is removed, so running out of memory here
    // leaves the old entry in place.
    auto* pclInfo = new (std::nothrow) CNATypeInfo(pszType, bFormatted);
    if (pclInfo == nullptr) return false;
    bSupprime(eType);
    if (!bAjoute(eType, pclInfo)) {
        // The table did not take the entry, so it is dropped here.
        CInterf::g_Drop(pclInfo);
        return false;
    }
    return true;
}

int CNAMapConvertType::bFormat(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut) const {
    if (piItem == nullptr) return 0;
    CNATypeInfo* pclInfo = pRecherche(piItem->eNAGetItemType());
    if (pclInfo == nullptr) return 0;
    pclInfo->Format(piItem, pclOut);
    // Gives back the reference that the lookup took; the table keeps its own.
    pclInfo->nRelease();
    return 1;
}
