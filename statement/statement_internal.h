// Names of the record verbs' enumeration values as the statement engine's sources use them, and
// the raise-site numbers of the statement engine.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>

#include "interfaces/sql_parser.h"
#include "sql/na_command.h"
#include "statement/statement.h"

namespace stmt {

inline constexpr eNA_PARSEDIRECTION PD_FIRST = static_cast<eNA_PARSEDIRECTION>(0);
inline constexpr eNA_PARSEDIRECTION PD_LAST = static_cast<eNA_PARSEDIRECTION>(1);
inline constexpr eNA_PARSEDIRECTION PD_NEXT = static_cast<eNA_PARSEDIRECTION>(2);
inline constexpr eNA_PARSEDIRECTION PD_PREVIOUS = static_cast<eNA_PARSEDIRECTION>(3);
inline constexpr eNA_PARSEDIRECTION PD_CURRENT = static_cast<eNA_PARSEDIRECTION>(4);

inline constexpr eNAQUERYTYPE QT_NONE = static_cast<eNAQUERYTYPE>(0);
inline constexpr eNAQUERYTYPE QT_SELECT = static_cast<eNAQUERYTYPE>(1);
inline constexpr eNAQUERYTYPE QT_UPDATE = static_cast<eNAQUERYTYPE>(2);
inline constexpr eNAQUERYTYPE QT_INSERT = static_cast<eNAQUERYTYPE>(3);
inline constexpr eNAQUERYTYPE QT_DELETE = static_cast<eNAQUERYTYPE>(4);
inline constexpr eNAQUERYTYPE QT_DELETEALL = static_cast<eNAQUERYTYPE>(5);
inline constexpr eNAQUERYTYPE QT_CREATE = static_cast<eNAQUERYTYPE>(6);
inline constexpr eNAQUERYTYPE QT_OTHER = static_cast<eNAQUERYTYPE>(8);
inline constexpr eNAQUERYTYPE QT_DROPTABLE = static_cast<eNAQUERYTYPE>(9);

inline NA_WRITEPARSEFLAGS Flags(uint32_t n) {
    return static_cast<NA_WRITEPARSEFLAGS>(n);
}
inline bool bHas(NA_WRITEPARSEFLAGS eFlags, uint32_t nBits) {
    return (static_cast<uint32_t>(eFlags) & nBits) != 0;
}

// Browse and write option bits read by the statement engine.
inline constexpr uint32_t WPF_RECORD_CHANGED = 0x40;
inline constexpr uint32_t WPF_AUTOID_AS_IS = 0x100;
inline constexpr uint32_t WPF_AUTOID_COMPUTE = 0x200;
inline constexpr uint32_t WPF_AUTOID_KEEP = 0x400;
inline constexpr uint32_t WPF_AUTOID_WRITTEN = 0x700;
inline constexpr uint32_t WPF_DISTINCT = 0x800;
inline constexpr uint32_t WPF_SKIP = 0x2000;
inline constexpr uint32_t WPF_CACHE_COUNT = 0x4000;
inline constexpr uint32_t WPF_REQUESTED_VALUE = 0x10000;
inline constexpr uint32_t WPF_QUERY_ORDERBY = 0x20000;
inline constexpr uint32_t WPF_NO_COMPLETION = 0x100000;

// The command's query kind, through the runtime's query types that the command converts: a DELETE
// of every row is a DELETE there.
inline void SetCommandQueryKind(CNACommand* pclCommand, eNAQUERYTYPE eType) {
    eTYPEREQUETE eHost = TYPEREQUETE_AUTRE;
    switch (static_cast<int>(eType)) {
        case 1:
            eHost = TYPEREQUETE_SELECT;
            break;
        case 2:
            eHost = TYPEREQUETE_UPDATE;
            break;
        case 3:
            eHost = TYPEREQUETE_INSERT;
            break;
        case 4:
        case 5:
            eHost = TYPEREQUETE_DELETE;
            break;
        case 6:
            eHost = TYPEREQUETE_CREATE_TABLE;
            break;
        case 9:
            eHost = TYPEREQUETE_DROP_TABLE;
            break;
        default:
            break;
    }
    pclCommand->SetQueryType(eHost);
}

// Source number of the statement engine in the debug texts of its errors.
inline constexpr int SOURCE_STATEMENT = 4;

// Error codes of the driver's error table raised here.
inline constexpr unsigned ERR_QUERY_TYPE_UNKNOWN = 2;
inline constexpr unsigned ERR_ITEM_UNKNOWN = 6;
inline constexpr unsigned ERR_NO_BROWSE = 7;
inline constexpr unsigned ERR_UNSUPPORTED = 8;
inline constexpr unsigned ERR_POSITION_INVALID = 11;
inline constexpr unsigned ERR_RECORD_NOT_FOUND = 13;
inline constexpr unsigned ERR_NO_CORRECTION_WHERE = 41;
inline constexpr unsigned ERR_ROWS_ALIKE = 84;

// Message number of the record dump's caption.
inline constexpr unsigned MSG_RECORD_VALUES = 28591;

// A text kept from an earlier build against a C string (null matches nothing): what a kept part of
// a command was made from, compared before the part is used again.
inline bool bSameText(const std::wstring& s, const wchar_t* psz) {
    // The first characters told apart here, and two empty texts, need no call of the C library.
    if (psz == nullptr || s.c_str()[0] != psz[0]) return false;
    return psz[0] == 0 || std::wcscmp(s.c_str() + 1, psz + 1) == 0;
}

}  // namespace stmt
