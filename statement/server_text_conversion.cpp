// The converting variant's text setters: server text and runtime texts into the variant's storage,
// by its host type and, for dates and times, its host item's type.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/any_data.h"
#include "statement/convert_variant.h"
#include "statement/variant_connection.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/unicode.h"
#include "values/date_time.h"

namespace {

constexpr unsigned CP_UTF8_CODE = 65001;
constexpr int FILE_CONVERT_VARIANT = 12;
constexpr int SITE_DATE_FORMAT = 4;

bool bIsNumberType(unsigned n) {
    return (n >= 3 && n <= 12) || n == 14;
}

bool bIsDateTimeType(unsigned n) {
    return n == 24 || n == 25 || n == 26 || n == 128 || n == 129;
}

uint64_t nTextLength(const char* psz, uint64_t nLength) {
    if (psz == nullptr) return 0;
    return nLength == static_cast<uint64_t>(-1) ? strlen(psz) : nLength;
}

uint64_t nTextLength(const wchar_t* psz, uint64_t nLength) {
    if (psz == nullptr) return 0;
    return nLength == static_cast<uint64_t>(-1) ? wcslen(psz) : nLength;
}

// UTF-16 units into a possibly unaligned buffer.
void CopyUnits(unsigned char* pby, const uint16_t* pUnits, size_t n) {
    if (n > 0) memcpy(pby, pUnits, n * 2);
}

// The date and time parts a server text carries.
struct STDateTimeText {
    bool bDate = false;
    bool bTime = false;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    // Fraction digits as given (at most 6 kept), and whether they count for the time item.
    std::string sFraction;
};

int nDigits(const char* p, size_t n) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return v;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

void ReadDate(STDateTimeText& st, const char* p, bool bDashes) {
    st.bDate = true;
    st.nYear = nDigits(p, 4);
    st.nMonth = nDigits(p + (bDashes ? 5 : 4), 2);
    st.nDay = nDigits(p + (bDashes ? 8 : 6), 2);
}

void ReadTime(STDateTimeText& st, const char* p, bool bColons, bool bSeconds) {
    st.bTime = true;
    st.nHour = nDigits(p, 2);
    st.nMinute = nDigits(p + (bColons ? 3 : 2), 2);
    if (bSeconds) st.nSecond = nDigits(p + (bColons ? 6 : 4), 2);
}

// Recognises the text by its length and punctuation; false for any other form.
bool bParseDateTimeText(const char* p, size_t n, STDateTimeText& st) {
    switch (n) {
        case 4:
            ReadTime(st, p, false, false);
            return true;
        case 5:
            if (p[2] != ':') return false;
            ReadTime(st, p, true, false);
            return true;
        case 6:
            ReadTime(st, p, false, true);
            return true;
        case 8:
            if (p[2] == ':')
                ReadTime(st, p, true, true);
            else
                ReadDate(st, p, false);
            return true;
        case 10:
            if (p[4] != '-' || p[7] != '-') return false;
            ReadDate(st, p, true);
            return true;
        case 11:
        case 12:
            ReadTime(st, p, true, true);
            st.sFraction.assign(p + 9, n - 9);
            return true;
        case 14:
            ReadDate(st, p, false);
            ReadTime(st, p + 8, false, true);
            return true;
        case 17:
            ReadDate(st, p, false);
            ReadTime(st, p + 9, true, true);
            return true;
        case 19:
            ReadDate(st, p, true);
            ReadTime(st, p + 11, true, true);
            return true;
        default:
            // Every fraction length from one to six digits: the server drops trailing zeros.
            if (n < 21 || n > 26) return false;
            ReadDate(st, p, true);
            ReadTime(st, p + 11, true, true);
            if (p[19] == '.') st.sFraction.assign(p + 20, n - 20);
            return true;
    }
}

int nMilliseconds(const std::string& sFraction) {
    std::string s = sFraction.substr(0, 3);
    s.resize(3, '0');
    return nDigits(s.c_str(), 3);
}

}  // namespace

int CNAConvertVariant::_bSetNumberFromText(const wchar_t* pszText) {
    // The runtime writes a whole value area: it goes to a local one, then what the storage holds.
    const uint16_t wType = m_clValue.nGetType();
    unsigned char aby[VG_TAILLE_ZONE] = {};
    CAny::__s_nCastTo(aby, pszText, wType, nullptr);
    uint64_t nSize = 0;
    m_clValue->nGetSize(&nSize);
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD)
        memcpy(m_clValue.pbyGetZone(), aby, static_cast<size_t>(std::min<uint64_t>(nSize, VG_TAILLE_ZONE)));
    else if (m_pbyData != nullptr)
        memcpy(m_pbyData, aby, static_cast<size_t>(std::min(nSize, m_nCapacity)));
    return 1;
}

int CNAConvertVariant::_bSetBooleanFromText(bool b) {
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        const int32_t n = b ? 1 : 0;
        memcpy(m_clValue.pbyGetZone(), &n, sizeof n);
    } else if (m_pbyData != nullptr && m_nCapacity > 0) {
        m_pbyData[0] = b ? 1 : 0;
    }
    return 1;
}

bool CNAConvertVariant::s_bTextToBool(const char* psz) {
    return !(psz == nullptr || psz[0] == 0 || psz[0] == '0' || psz[0] == 'F' || psz[0] == 'f');
}

bool CNAConvertVariant::s_bTextToBool(const wchar_t* psz) {
    return !(psz == nullptr || psz[0] == 0 || psz[0] == L'0' || psz[0] == L'F' || psz[0] == L'f');
}

int CNAConvertVariant::_bSetValueDB_AndConvertToDate(const char* pszText, uint64_t nLength, unsigned int) {
    unsigned char* pbyStorage = nullptr;
    size_t nStorage = 0;
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        uint64_t nSize = 0;
        m_clValue->nGetSize(&nSize);
        pbyStorage = m_clValue.pbyGetZone();
        nStorage = static_cast<size_t>(std::min<uint64_t>(nSize, VG_TAILLE_ZONE));
    } else {
        pbyStorage = m_pbyData;
        nStorage = pbyStorage != nullptr ? static_cast<size_t>(m_nCapacity) : 0;
    }
    if (pbyStorage == nullptr || nStorage == 0) return 1;
    memset(pbyStorage, 0, nStorage);
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    STDateTimeText st;
    if (!bParseDateTimeText(pszText != nullptr ? pszText : "", n, st)) return 1;
    switch (eNAGetItemTypeAnalyse()) {
        case NA_IT_DATE8: {
            if (!st.bDate) return 1;
            char sz[16] = {};
            snprintf(sz, sizeof sz, "%04d%02d%02d", st.nYear % 10000, st.nMonth % 100, st.nDay % 100);
            memcpy(pbyStorage, sz, std::min<size_t>(8, nStorage - 1));
            break;
        }
        case NA_IT_DATETIME: {
            if (nStorage < sizeof(CDateTimeBase)) return 1;
            CDateTimeBase clDate{};
            const int nMilli = st.sFraction.empty() ? 0 : nMilliseconds(st.sFraction);
            clDate.Set(st.bDate ? st.nYear : 0, st.bDate ? st.nMonth : 0, st.bDate ? st.nDay : 0,
                       st.bTime ? st.nHour : 0, st.bTime ? st.nMinute : 0, st.bTime ? st.nSecond : 0, nMilli);
            memcpy(pbyStorage, &clDate, sizeof clDate);
            break;
        }
        case NA_IT_HEURE: {
            std::string s;
            char sz[16] = {};
            snprintf(sz, sizeof sz, "%02d%02d%02d", st.nHour % 100, st.nMinute % 100, st.nSecond % 100);
            s = st.bTime ? sz : "";
            // A single fraction digit of a full date-time text is not kept.
            const bool bFullText = n >= 21;
            if (!st.sFraction.empty() && (!bFullText || st.sFraction.size() >= 2))
                s += st.sFraction.substr(0, 3);
            const size_t nMax = std::min<size_t>(9, nStorage - 1);
            s.resize(nMax, '0');
            memcpy(pbyStorage, s.data(), nMax);
            break;
        }
        default:
            break;
    }
    if (m_eVarType == NA_VARTYPE_VALUE) m_clValue.EffaceFlags();
    return 1;
}

int CNAConvertVariant::_bSetValue(const char* pszText, uint64_t nLength, unsigned int nCodePage) {
    const unsigned nType = m_clValue.nGetType();
    const bool bAnsiTarget = any_data::bIsAnsiText(nType, true);
    const unsigned nAnsiCP = static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection));
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    const bool bFromUTF8 = nCodePage == CP_UTF8_CODE && nAnsiCP != CP_UTF8_CODE;
    if (m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD) {
        if (bAnsiTarget) {
            if (bFromUTF8 && n > 0) {
                std::string s(n * 2 + 4, '\0');
                const size_t nOut =
                    UTF8ToMultiByte(nAnsiCP, pszText, n, s.data(), s.size(), 0, nullptr, nullptr);
                any_data::SetAnsiText(&m_clValue, s.data(), nOut);
            } else {
                any_data::SetAnsiText(&m_clValue, pszText, n);
            }
        } else {
            CXYString<wchar_t> clWide;
            if (n > 0) clWide.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nCodePage), 0);
            any_data::SetWideText(&m_clValue, clWide.pszGet(), static_cast<size_t>(clWide.nGetLongueur()));
        }
        m_clValue.EffaceFlags();
        return 1;
    }
    if (m_pbyData == nullptr) return 1;
    const size_t nCapacity = static_cast<size_t>(m_nCapacity);
    if (n == 0) {
        memset(m_pbyData, 0, nCapacity);
        m_nLength = 0;
        return 1;
    }
    if (bAnsiTarget) {
        if (nCapacity == 0) return 1;
        if (bFromUTF8) {
            std::string s(nCapacity, '\0');
            const size_t nOut =
                UTF8ToMultiByte(nAnsiCP, pszText, n, s.data(), nCapacity - 1, 0, nullptr, nullptr);
            memset(m_pbyData, 0, nCapacity);
            memcpy(m_pbyData, s.data(), nOut);
            m_nLength = nOut;
            return nOut > 0 ? 1 : 0;
        }
        if (nType == VG_CARA) {
            memset(m_pbyData, 0, nCapacity);
            m_pbyData[0] = static_cast<unsigned char>(pszText[0]);
            m_nLength = 1;
            return 1;
        }
        const size_t nCopy = std::min(n, nCapacity - 1);
        memcpy(m_pbyData, pszText, nCopy);
        memset(m_pbyData + nCopy, 0, nCapacity - nCopy);
        m_nLength = nCopy;
        return 1;
    }
    const size_t nUnitsMax = nCapacity / 2 > 0 ? nCapacity / 2 - 1 : 0;
    std::vector<uint16_t> aUnits(nUnitsMax + 1);
    const int nUnits = nUnitsMax > 0 ? MultiByteToUTF16(nCodePage, 0, pszText, static_cast<int>(n),
                                                        aUnits.data(), static_cast<int>(nUnitsMax))
                                     : 0;
    const size_t nWritten = nUnits > 0 ? static_cast<size_t>(nUnits) : 0;
    memset(m_pbyData, 0, nCapacity);
    CopyUnits(m_pbyData, aUnits.data(), nWritten);
    m_nLength = nWritten > 0 ? 2 * nWritten : (nCapacity >= 2 ? nCapacity - 2 : 0);
    return 1;
}

int CNAConvertVariant::bSetValue(const char* pszText, uint64_t nLength, CNAError* pclError) {
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    const uint64_t n = nTextLength(pszText, nLength);
    if (s_bIsTextType(m_clValue.nGetType()))
        return _bSetValue(pszText, n,
                          static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection)));
    CAny clTemp;
    clTemp.SetType(VG_DSTRA, 0);
    clTemp->SetValue(pszText, n);
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValue(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    const unsigned nType = m_clValue.nGetType();
    const unsigned nAnsiCP = static_cast<unsigned>(variant_connection::nGetAnsiCodePage(m_pclConnection));
    const bool bAnsiTarget = any_data::bIsAnsiText(nType, true);
    const bool bWideTarget = any_data::bIsWideText(nType, true);
    auto ThroughValue = [&]() {
        CAny clTemp;
        clTemp.SetType(VG_DSTRW, 0);
        clTemp->SetValue(pszText, n * sizeof(wchar_t));
        return bSetValue(&clTemp, pclError);
    };
    if (m_eVarType == NA_VARTYPE_VALUE) {
        if (bAnsiTarget) {
            CXYString<char> clAnsi;
            if (n > 0) clAnsi.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nAnsiCP), 0);
            any_data::SetAnsiText(&m_clValue, clAnsi.pszGet(), static_cast<size_t>(clAnsi.nGetLongueur()));
            m_clValue.EffaceFlags();
            return 1;
        }
        if (bWideTarget) {
            any_data::SetWideText(&m_clValue, pszText, n);
            m_clValue.EffaceFlags();
            return 1;
        }
        return ThroughValue();
    }
    if (m_eVarType != NA_VARTYPE_BOUND && m_eVarType != NA_VARTYPE_OWNED) return ThroughValue();
    if (!bAnsiTarget && !bWideTarget) return ThroughValue();
    if (m_pbyData == nullptr) return 1;
    const size_t nCapacity = static_cast<size_t>(m_nCapacity);
    if (n == 0) {
        memset(m_pbyData, 0, nCapacity);
        m_nLength = 0;
        return 1;
    }
    memset(m_pbyData, 0, nCapacity);
    if (nType == VG_CARW) {
        uint16_t aUnit[2] = {};
        if (WideCharToUTF16(pszText, 1, aUnit, 2) > 0 && nCapacity >= 2) CopyUnits(m_pbyData, aUnit, 1);
        m_nLength = 2;
        return 1;
    }
    if (nType == VG_CARA) {
        char sz[8] = {};
        if (WideCharToMultiByte(nAnsiCP, 0, pszText, 1, sz, sizeof sz, nullptr, nullptr) > 0 &&
            nCapacity >= 1)
            m_pbyData[0] = static_cast<unsigned char>(sz[0]);
        m_nLength = 1;
        return 1;
    }
    if (bWideTarget) {
        const size_t nUnitsMax = nCapacity / 2 > 0 ? nCapacity / 2 - 1 : 0;
        std::vector<uint16_t> aUnits(nUnitsMax + 1);
        const int nUnits = nUnitsMax > 0 ? WideCharToUTF16(pszText, static_cast<int>(n), aUnits.data(),
                                                           static_cast<int>(nUnitsMax))
                                         : 0;
        const size_t nWritten = nUnits > 0 ? static_cast<size_t>(nUnits) : 0;
        CopyUnits(m_pbyData, aUnits.data(), nWritten);
        m_nLength = 2 * nWritten;
        return 1;
    }
    if (nCapacity == 0) return 1;
    const int nBytes =
        WideCharToMultiByte(nAnsiCP, 0, pszText, static_cast<int>(n), reinterpret_cast<char*>(m_pbyData),
                            static_cast<int>(nCapacity - 1), nullptr, nullptr);
    m_pbyData[nCapacity - 1] = 0;
    m_nLength = nBytes > 0 ? static_cast<uint64_t>(nBytes) : nCapacity - 1;
    return 1;
}

int CNAConvertVariant::bSetValueDB(const char* pszText, uint64_t nLength, unsigned int nServerCodePage,
                                   CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    const uint64_t n = nTextLength(pszText, nLength);
    if (n == 0) return bSetValue(static_cast<const unsigned char*>(nullptr), 0, pclError);
    _UnreadToValue();
    m_nChanged = 0;
    m_clValue.SetNull(false);
    const unsigned nType = m_clValue.nGetType();
    const bool bValue = m_eVarType == NA_VARTYPE_VALUE;
    if ((nType >= 16 && nType <= 23) || nType == VG_CARW || nType == VG_PSTRW || nType == VG_TEXTEA_134)
        return _bSetValue(pszText, n, nServerCodePage);
    if (bIsNumberType(nType)) {
        CXYString<wchar_t> clWide;
        clWide.__nConversion(pszText, static_cast<int>(n), 0, static_cast<int>(nServerCodePage), 0);
        return _bSetNumberFromText(clWide.pszGet());
    }
    switch (nType) {
        case VG_BOOL:
            return _bSetBooleanFromText(s_bTextToBool(std::string(pszText, static_cast<size_t>(n)).c_str()));
        case VG_BIN:
            if (bValue) {
                m_clValue->SetValue(pszText, n);
                m_clValue.EffaceFlags();
                return 1;
            }
            return bSetValueBinaryString(reinterpret_cast<const unsigned char*>(pszText), n);
        case VG_UUID_128:
        case VG_UUID_256:
            if (bValue) {
                m_clValue = CAny();
                m_clValue.SetType(VG_BIN, 0);
                m_clValue->SetValue(pszText, n);
                return 1;
            }
            if (m_pbyData != nullptr) {
                const size_t nCopy = static_cast<size_t>(std::min(n, m_nCapacity));
                memcpy(m_pbyData, pszText, nCopy);
                memset(m_pbyData + nCopy, 0, static_cast<size_t>(m_nCapacity) - nCopy);
                m_nLength = nCopy;
            }
            return 1;
        default:
            break;
    }
    if (bIsDateTimeType(nType)) return _bSetValueDB_AndConvertToDate(pszText, n, nServerCodePage);
    CAny clTemp;
    clTemp.SetType(VG_PSTRA, 0);
    clTemp->SetValue(pszText, n);
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValueFromDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    if (pszText == nullptr) {
        SetNull();
        return 1;
    }
    m_clValue.SetNull(false);
    const size_t n = static_cast<size_t>(nTextLength(pszText, nLength));
    const std::wstring sText(pszText, n);
    const unsigned nType = m_clValue.nGetType();
    const bool bValue = m_eVarType == NA_VARTYPE_VALUE || m_eVarType == NA_VARTYPE_UNREAD;
    if (nType == VG_BOOL) return _bSetBooleanFromText(s_bTextToBool(sText.c_str()));
    if (bIsNumberType(nType)) return _bSetNumberFromText(sText.c_str());
    if ((nType >= 16 && nType <= 19) || (nType >= 21 && nType <= 23) || nType == VG_CARW || nType == VG_PSTRW)
        return bSetValue(sText.c_str(), n, pclError);
    if ((nType >= 24 && nType <= 26) || nType == VG_DATEA || nType == VG_TIMEA) {
        std::string s(n * 2 + 1, '\0');
        const int nBytes = n > 0 ? WideCharToMultiByte(1252, 0, sText.c_str(), static_cast<int>(n), s.data(),
                                                       static_cast<int>(s.size()), nullptr, nullptr)
                                 : 0;
        s.resize(nBytes > 0 ? static_cast<size_t>(nBytes) : 0);
        return _bSetValueDB_AndConvertToDate(s.c_str(), s.size(), 1252);
    }
    if (nType == VG_BIN) {
        const auto* pby = reinterpret_cast<const unsigned char*>(sText.c_str());
        const size_t nBytes = std::min(n, n * sizeof(wchar_t));
        if (bValue) {
            m_clValue->SetValue(pby, nBytes);
            return 1;
        }
        return bSetValueBinaryString(pby, nBytes);
    }
    CAny clTemp;
    clTemp.SetType(VG_PSTRW, 0);
    if (n > 0) clTemp->SetValue(sText.c_str(), n * sizeof(wchar_t));
    return bSetValue(&clTemp, pclError);
}

int CNAConvertVariant::bSetValueDB(const wchar_t* pszText, uint64_t nLength, CNAError* pclError) {
    if (m_nDBFormState == DBFORM_NONE && !bInitBufferDB(pclError)) return 0;
    return bSetValueFromDB(pszText, nLength, pclError);
}

int CNAConvertVariant::_bSetValueDateToString(const CAny* pclValue, CNAError* pclError) {
    CAny clDate(*pclValue);
    if (clDate.nGetType() != VG_DATETIME) {
        const int nStatus = clDate.__nCastTo(VG_DATETIME, nullptr, 1);
        if (!VG_bSucces(nStatus) || clDate.nGetType() != VG_DATETIME) {
            if (pclError != nullptr)
                pclError->SetAnyError(nStatus, pclValue->nGetType(), VG_DATETIME, FILE_CONVERT_VARIANT,
                                      SITE_DATE_FORMAT, m_pclConnection, pszGetTableName(), pszGetItemName());
            return 0;
        }
    }
    CDateTimeBase cl{};
    memcpy(&cl, clDate.pbyGetZone(), sizeof cl);
    const int y = cl.nGetAnnee(), mo = cl.nGetMois(), d = cl.nGetJour();
    const int h = cl.nGetHeure(), mi = cl.nGetMinute(), s = cl.nGetSeconde(), cs = cl.nGetMilli() / 10;
    const std::wstring sFormat = m_pszDateFormat != nullptr ? m_pszDateFormat : L"";
    wchar_t sz[64] = {};
    if (sFormat == L"DD-MM-YYYY HH24:MI:SS")
        swprintf(sz, 64, L"%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
    else if (sFormat == L"AAAA-MM-JJ HH:MM:SS.CCC")
        swprintf(sz, 64, L"%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, cs);
    else if (sFormat == L"AAAAMMJJ HH:MM:SS.CCC")
        swprintf(sz, 64, L"%04d%02d%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, cs);
    else if (sFormat == L"YYYYMMDDHH24MISS")
        swprintf(sz, 64, L"%04d%02d%02d%02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDD HH24MISS")
        swprintf(sz, 64, L"%04d%02d%02d %02d%02d%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDD HH24:MI:SS")
        swprintf(sz, 64, L"%04d%02d%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (sFormat == L"YYYYMMDDHH24MISSFF")
        swprintf(sz, 64, L"%04d%02d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s, cs);
    else
        swprintf(sz, 64, L"%04d%02d%02d%02d%02d%02d%03d", y, mo, d, h, mi, s, cs);
    return bSetValue(sz, static_cast<uint64_t>(-1), pclError);
}
