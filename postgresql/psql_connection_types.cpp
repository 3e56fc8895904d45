// What the PostgreSQL connection knows of types: column types to item types, item types to the
// type names of CREATE TABLE, binary and boolean literals, and bytea texts back to bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "driver/item_description.h"
#include "driver/map_convert_type.h"
#include "driver/na_error.h"
#include "driver/server_wait.h"
#include "postgresql/psql_connection.h"
#include "toolkit/string_concat_aw.h"
#include "values/any.h"
#include "values/date_time.h"

namespace {

// What a hexadecimal bytea text of no byte decodes to: never allocated, never freed.
unsigned char g_byVideBytea = 0;

bool __bTexteHexa(const char* psz) {
    return psz != nullptr && psz[0] == '\\' && psz[1] == 'x';
}

// Host value types written as bytea literals: binary, buffer, memo image, the two UUID sizes.
bool __bTypeBinaire(unsigned short wHostType) {
    switch (wHostType & 0xFF) {
        case 28:
        case 29:
        case 30:
        case 154:
        case 155:
            return true;
        default:
            return false;
    }
}

// Room for the longest text the server writes of a float8, whatever its extra_float_digits: the
// seventeen digits of the shortest exact form with sign, point and a three-digit exponent
// ("-1.7976931348623157e+308"); "-Infinity" and "NaN" are shorter.
constexpr unsigned knTexteReel = 24;
// A binary item holds its bytes behind their 16-bit length.
constexpr unsigned knLongueurBinaire = 2;
// The texts of the fixed-size types held as they come, at their longest: "(x,y)", "[(x,y),(x,y)]",
// "(x,y),(x,y)", and a row's place "(4294967295,65535)".
constexpr unsigned knTextePoint = 2 * knTexteReel + 3;
constexpr unsigned knTexteSegment = 4 * knTexteReel + 9;
constexpr unsigned knTexteRectangle = 4 * knTexteReel + 7;
constexpr unsigned knTextePlaceLigne = 18;

}  // namespace

bool CPSQLConnection::s_bServerTextAsBytes(int nTypeId) {
    switch (nTypeId) {
        case 22:
        case 27:
        case 600:
        case 601:
        case 603:
        case 1560:
        case 1562:
            return true;
        default:
            return false;
    }
}

eNA_SERVERVALUE CPSQLConnection::s_eServerValue(int nTypeId) {
    switch (nTypeId) {
        case 18:
            return NA_SV_CHAR_BYTE;
        case 28:
        case 29:
            return NA_SV_UNSIGNED4;
        // The reg* types described as 4-byte numbers; the newer ones are text memos, which read and
        // write their names as they are.
        case 24:
        case 2202:
        case 2203:
        case 2204:
        case 2205:
        case 2206:
            return NA_SV_OBJECT_NUMBER;
        case 1186:
            return NA_SV_INTERVAL;
        case 1083:
            return NA_SV_TIME_OF_DAY;
        case 1266:
            return NA_SV_ZONED_TIME;
        default:
            return NA_SV_PLAIN;
    }
}

const wchar_t* CPSQLConnection::pszSelectConversion(eNA_SERVERVALUE eServerValue,
                                                    eNA_ITEMTYPE eItemType) const {
    if (!bServerValueInItem(eServerValue, eItemType)) return nullptr;
    // The name a reg* value is written as depends on the session's search path, and no client can
    // turn it into the number; the oid is the value itself, and orders as the column does.
    if (eServerValue == NA_SV_OBJECT_NUMBER) return L"::oid";
    if (eServerValue == NA_SV_ZONED_TIME) return L")::pg_catalog.time";
    return nullptr;
}

const wchar_t* CPSQLConnection::pszSelectConversionBefore(eNA_SERVERVALUE eServerValue,
                                                          eNA_ITEMTYPE eItemType) const {
    // A time with its zone names an instant, which the runtime's time (it has no zone) holds as the
    // time it is in the session's zone: the server places it on today's date in its own zone and reads
    // it back in the session's, as it places a time written without a zone in the session's zone on
    // today's date. Compared and ordered so, a seek by the value read finds its row whatever the zone
    // the row was written in.
    return eServerValue == NA_SV_ZONED_TIME && bServerValueInItem(eServerValue, eItemType)
               ? L"(CURRENT_DATE OPERATOR(pg_catalog.+) "
               : nullptr;
}

int CPSQLConnection::s_bServerValueToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                            const CAny* pclValue, eNA_SERVERVALUE eServerValue,
                                            CNAConnectionDescription* pclConnection, const wchar_t* pszTable,
                                            const wchar_t* pszItem) {
    if (pclOut == nullptr) return 0;
    pclOut->Vide();
    if (pclValue == nullptr || pclValue->bEstNull()) return pclOut->Add(L"NULL", 4) ? 1 : 0;
    const uint16_t nType = pclValue->nGetType();
    wchar_t sz[64];
    if (eServerValue == NA_SV_INTERVAL || bTimeOfDayServerValue(eServerValue)) {
        CAny clDate(*pclValue);
        if (nType != VG_DATETIME) {
            const int nStatut = clDate.nCastTo(VG_DATETIME, nullptr, 0);
            if (!VG_bSucces(nStatut) || clDate.nGetType() != VG_DATETIME) {
                if (pclError != nullptr)
                    pclError->SetAnyError(nStatut, nType, VG_DATETIME, knFichier, 22, pclConnection, pszTable,
                                          pszItem);
                return 0;
            }
        }
        // The counts the item holds, as the server reads a duration whatever its interval style: days
        // past a month's and hours of a whole day stay as they are, and compare equal to the value
        // read.
        CDateTimeBase clDuree{};
        memcpy(&clDuree, clDate.pbyGetZone(), sizeof clDuree);
        if (eServerValue != NA_SV_INTERVAL) {
            // The time of day alone: the column holds no date (the item's, empty or not, has no place
            // there), and a time with its zone takes the session's, the zone the item's time is in.
            swprintf(sz, sizeof sz / sizeof sz[0], L"'%02d:%02d:%02d.%03d'", clDuree.nGetHeure(),
                     clDuree.nGetMinute(), clDuree.nGetSeconde(), clDuree.nGetMilli());
            return pclOut->Add(sz, static_cast<long>(wcslen(sz))) ? 1 : 0;
        }
        swprintf(sz, sizeof sz / sizeof sz[0], L"'%d years %d mons %d days %02d:%02d:%02d.%03d'",
                 clDuree.nGetAnnee(), clDuree.nGetMois(), clDuree.nGetJour(), clDuree.nGetHeure(),
                 clDuree.nGetMinute(), clDuree.nGetSeconde(), clDuree.nGetMilli());
        return pclOut->Add(sz, static_cast<long>(wcslen(sz))) ? 1 : 0;
    }
    CAny clNombre(*pclValue);
    const int nStatut = clNombre.nCastTo(VG_I8, nullptr, 0);
    int64_t n = 0;
    if (!VG_bSucces(nStatut) || !VG_bSucces(clNombre.nGetINT_64(&n))) {
        if (pclError != nullptr)
            pclError->SetAnyError(nStatut, nType, VG_I8, knFichier, 22, pclConnection, pszTable, pszItem);
        return 0;
    }
    // A byte is written from its signed or its unsigned reading, 32 bits from either too: what a
    // signed item holds of an unsigned value, and what an unsigned item holds, are the same bits.
    const bool bOctet = eServerValue == NA_SV_CHAR_BYTE;
    const int64_t nMin = bOctet ? INT8_MIN : INT32_MIN;
    const int64_t nMax = bOctet ? UINT8_MAX : UINT32_MAX;
    if (n < nMin || n > nMax) {
        swprintf(sz, sizeof sz / sizeof sz[0], L"%lld", static_cast<long long>(n));
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 23, pclConnection, pszTable,
                               pszItem, 54);
        if (pclError != nullptr) pclError->AddUserMessageNoFormat(sz);
        return 0;
    }
    if (bOctet) {
        // The server turns an integer into its "char" as a signed byte, from every version on.
        swprintf(sz, sizeof sz / sizeof sz[0], L"CAST(%d AS \"char\")",
                 static_cast<int>(static_cast<int8_t>(n)));
    } else {
        // Quoted: neither xid nor cid converts from an integer, and every reg* type reads a number
        // as the object of that number.
        swprintf(sz, sizeof sz / sizeof sz[0], L"'%u'", static_cast<unsigned>(static_cast<uint32_t>(n)));
    }
    return pclOut->Add(sz, static_cast<long>(wcslen(sz))) ? 1 : 0;
}

int CPSQLConnection::bConvertItemType(eNA_ITEMTYPE* peItemType, unsigned* pnSize, int nTypeId,
                                      int nTypeModifier, int nIntegerDigits, int nDecimals) {
    const int m = nTypeModifier;
    switch (nTypeId) {
        case 16:
            *peItemType = NA_IT_BOOLEEN, *pnSize = 1;
            break;
        case 17:
        case 22:
        case 1560:
        case 1562:
            if (m < 0)
                *peItemType = NA_IT_MEMOBINAIRE, *pnSize = 8;
            else
                *peItemType = NA_IT_BINAIRE, *pnSize = static_cast<unsigned>(m) + 2;
            break;
        case 18:
            *peItemType = NA_IT_I1, *pnSize = 1;
            break;
        case 19:
            *peItemType = NA_IT_TEXTE, *pnSize = 64;
            break;
        case 20:
            *peItemType = NA_IT_I8, *pnSize = 8;
            break;
        case 27:
            // A row's place is two numbers, "(block,line)": no integer holds it.
            *peItemType = NA_IT_BINAIRE, *pnSize = knTextePlaceLigne + knLongueurBinaire;
            break;
        case 21:
            *peItemType = NA_IT_I2, *pnSize = 2;
            break;
        case 23:
        case 24:
        case 28:
        case 29:
        case 2202:
        case 2203:
        case 2204:
        case 2205:
        case 2206:
            *peItemType = NA_IT_I4, *pnSize = 4;
            break;
        case 26:
            *peItemType = NA_IT_UI4, *pnSize = 4;
            break;
        // The value held is the server's text, not the type's binary form: room for its longest.
        case 600:
            *peItemType = NA_IT_BINAIRE, *pnSize = knTextePoint + knLongueurBinaire;
            break;
        case 601:
            *peItemType = NA_IT_BINAIRE, *pnSize = knTexteSegment + knLongueurBinaire;
            break;
        case 603:
            *peItemType = NA_IT_BINAIRE, *pnSize = knTexteRectangle + knLongueurBinaire;
            break;
        case 700:
            *peItemType = NA_IT_R4, *pnSize = 4;
            break;
        case 701:
            *peItemType = NA_IT_R8, *pnSize = 8;
            break;
        case 702:
        case 703:
        case 704:
        case 1114:
        case 1184:
        case 1186:
            *peItemType = NA_IT_DATETIME, *pnSize = 8;
            break;
        case 790:
            *peItemType = NA_IT_MONETAIRE, *pnSize = 10;
            break;
        case 1042:
        case 1043:
            if (m == -1) {
                // A text without declared length: a memo, whose Unicode form is settled here.
                *peItemType = m_bUnicode ? NA_IT_MEMOUNICODE : NA_IT_MEMOTEXTE;
                return 1;
            }
            if (m_bUnicode) {
                // The declared length counts characters, and a character past the Basic Multilingual
                // Plane takes two UTF-16 units: room for twice as many units, and the terminator. One
                // character too is any character, never a byte of the code page.
                const unsigned nCharacters = m > 4 ? static_cast<unsigned>(m - 4) : 1;
                *peItemType = NA_IT_UNICODE, *pnSize = 4 * nCharacters + 2;
                return 1;
            }
            if (m == 5) {
                *peItemType = NA_IT_CHAR, *pnSize = 1;
            } else {
                *peItemType = NA_IT_TEXTE, *pnSize = static_cast<unsigned>(m - 3);
            }
            break;
        case 1082:
            *peItemType = NA_IT_DATE8, *pnSize = 9;
            break;
        case 1083:
        case 1266:
            *peItemType = NA_IT_HEURE, *pnSize = 9;
            break;
        case 1700:
            CNAItemDescription::s_GetTypeFromFormat(nIntegerDigits, nDecimals, peItemType, pnSize);
            break;
        case 2950:
            *peItemType = NA_IT_UUID128, *pnSize = 16;
            break;
        default:
            *peItemType = NA_IT_MEMOTEXTE, *pnSize = 8;
            break;
    }
    if (m_bUnicode) {
        if (*peItemType == NA_IT_TEXTE) {
            *peItemType = NA_IT_UNICODE;
            *pnSize *= 2;
        } else if (*peItemType == NA_IT_MEMOTEXTE) {
            *peItemType = NA_IT_MEMOUNICODE;
        }
    }
    return 1;
}

int CPSQLConnection::bConvertResultItemType(eNA_ITEMTYPE* peItemType, unsigned* pnSize, int nTypeId,
                                            int nTypeModifier, int nIntegerDigits, int nDecimals) {
    if (s_eServerValue(nTypeId) != NA_SV_OBJECT_NUMBER)
        return bConvertItemType(peItemType, pnSize, nTypeId, nTypeModifier, nIntegerDigits, nDecimals);
    // A name has no bound length (a qualified, quoted table; a function with its arguments).
    *peItemType = m_bUnicode ? NA_IT_MEMOUNICODE : NA_IT_MEMOTEXTE;
    *pnSize = 8;
    return 1;
}

void CPSQLConnection::_InitKQ2NativeType() {
    struct STEntree {
        eNA_ITEMTYPE eType;
        const wchar_t* pszNom;
    };
    static const STEntree astEntrees[] = {
        {NA_IT_IDAUTO, L"SERIAL8"},    {NA_IT_IDAUTO4, L"SERIAL4"},   {NA_IT_I8, L"BIGINT"},
        {NA_IT_BOOLEEN, L"BOOLEAN"},   {NA_IT_R8, L"FLOAT8"},         {NA_IT_REELTURBO, L"FLOAT8"},
        {NA_IT_TIMELENGHT, L"BIGINT"}, {NA_IT_MEMOBINAIRE, L"BYTEA"}, {NA_IT_MEMOBINAIRE4, L"BYTEA"},
        {NA_IT_BINAIRE, L"BYTEA"},     {NA_IT_MEMOUNICODE, L"TEXT"},  {NA_IT_UUID128, L"UUID"},
        {NA_IT_UUID128_AUTO, L"UUID"}, {NA_IT_UUID256, L"BYTEA"},     {NA_IT_UUID256_AUTO, L"BYTEA"},
        // A combination's slot is bytes; the generic VARBINARY is no PostgreSQL type.
        {NA_IT_COMBINAISON, L"BYTEA"},
    };
    CNAMapConvertType* pclMap = pclGetMapConvertTypeNoRef();
    if (pclMap == nullptr) return;
    for (const STEntree& st : astEntrees) pclMap->bSetType(st.eType, st.pszNom, 0);
    // The server has no unsigned integers: an unsigned item's column is the next wider signed one,
    // which holds the item's largest value.
    pclMap->bSetType(NA_IT_UI2, L"INTEGER", 0);
    pclMap->bSetType(NA_IT_UI4, L"BIGINT", 0);
    pclMap->bSetType(NA_IT_UNICODE, L"VARCHAR(%d)", 1);
    // JSONB exists from 9.4 on.
    const bool bJSONB = m_nServerMajor > 9 || (m_nServerMajor == 9 && m_nServerMinor > 3);
    pclMap->bSetType(NA_IT_JSON, bJSONB ? L"JSONB" : L"JSON", 0);
}

int CPSQLConnection::_bEscapeString(CNAError* pclError, CTStringConcatAW* pclOut, unsigned short wHostType,
                                    unsigned char* pbyData, unsigned long nLength) {
    if (!__bTypeBinaire(wHostType))
        return CNAConnectionDescription::_bEscapeString(pclError, pclOut, wHostType, pbyData, nLength);
    unsigned char* pbyEscape = nullptr;
    size_t nEscape = 0;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 8, [&] {
            CNAConnectionUse clUse(this);
            pbyEscape = __PQescapeByteaConn(m_pstConn, pbyData, nLength, &nEscape);
        }))
        return 0;
    if (pbyEscape == nullptr) {
        bInitError(pclError, knFichier, 6);
        return 0;
    }
    pclOut->Vide();
    pclOut->Add(L"'", 1);
    // The escaped length counts the terminating NUL.
    const long nTexte = nEscape > 0 ? static_cast<long>(nEscape - 1) : 0;
    pclOut->Add(reinterpret_cast<const char*>(pbyEscape), nTexte,
                static_cast<unsigned>(m_nConnectionCodePage));
    pclOut->Add(L"'", 1);
    return CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 9, [&] { __PQfreemem(pbyEscape); });
}

int CPSQLConnection::_bBoolToString(CNAError*, CTStringConcatAW* pclOut, int bValue) {
    pclOut->Vide();
    pclOut->Add(bValue ? L"'t'" : L"'f'", 3);
    return 1;
}

int CPSQLConnection::_nGetHexaCaractValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int CPSQLConnection::bUnescapeBytea(CNAError* pclError, const char* pszText, int64_t* pnLength,
                                    unsigned char** ppbyBytes, const wchar_t* pszTableName,
                                    const wchar_t* pszItemName) {
    *ppbyBytes = nullptr;
    *pnLength = 0;
    if (m_nClientVersionMajor <= 8 && __bTexteHexa(pszText)) {
        // A client library before 9.0 does not know the hexadecimal output of newer servers.
        const size_t nTexte = strlen(pszText);
        if (nTexte == 2) {
            *ppbyBytes = &g_byVideBytea;
            return 1;
        }
        if (nTexte % 2 != 0) {
            CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 18, this, pszTableName,
                                   pszItemName, 1000, pszItemName != nullptr ? pszItemName : L"");
            return 0;
        }
        const size_t nOctets = (nTexte - 2) / 2;
        auto* pby = static_cast<unsigned char*>(malloc(nOctets));
        if (pby == nullptr) {
            if (pclError != nullptr) pclError->_pclGetLastXError()->SetErrorNoMemory();
            return 0;
        }
        for (size_t i = 0; i < nOctets; ++i) {
            const int nHaut = _nGetHexaCaractValue(pszText[2 + 2 * i]);
            const int nBas = _nGetHexaCaractValue(pszText[3 + 2 * i]);
            if (nHaut < 0 || nBas < 0) {
                free(pby);
                CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 19, this, pszTableName,
                                       pszItemName, 1000, pszItemName != nullptr ? pszItemName : L"");
                return 0;
            }
            pby[i] = static_cast<unsigned char>(nHaut * 16 + nBas);
        }
        *ppbyBytes = pby;
        *pnLength = static_cast<int64_t>(nOctets);
        return 1;
    }
    size_t nOctets = 0;
    unsigned char* pby = nullptr;
    if (!CNAFunctionLoader::g_bCallProtected(pclError, this, knFichier, 20, [&] {
            pby = __PQunescapeBytea(reinterpret_cast<const unsigned char*>(pszText), &nOctets);
        }))
        return 0;
    if (pby == nullptr) {
        // libpq answers null only when it could not allocate the bytes.
        CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 20, this, pszTableName, pszItemName, 12);
        return 0;
    }
    *ppbyBytes = pby;
    *pnLength = static_cast<int64_t>(nOctets);
    return 1;
}

void CPSQLConnection::FreeUnescapeBytea(const char* pszText, unsigned char* pbyBytes) {
    if (m_nClientVersionMajor > 8 || !__bTexteHexa(pszText)) {
        if (pbyBytes != nullptr)
            CNAFunctionLoader::g_bCallProtected(nullptr, this, knFichier, 0, [&] { __PQfreemem(pbyBytes); });
        return;
    }
    if (pbyBytes != &g_byVideBytea) free(pbyBytes);
}
