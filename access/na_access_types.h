// Argument types of the record verbs as the data access receives them, and the bit names that the
// data access and its record model read in them.
//
// The runtime's verb argument types are defined once at the runtime boundary (interfaces/); the
// browse direction belongs to the statements and the query kind to the commands. They are named here
// opaquely with the same underlying types, so that this subsystem compiles whichever of those
// headers a translation unit includes first.
#pragma once

#include <cstdint>

enum eNA_ACCESS : int32_t;
enum _eNA_QMODE : int32_t;
enum eNA_LOCKTYPE : int32_t;
enum eNA_PRECISION : int32_t;
enum eNA_OPERATION : int32_t;
enum eNAPOSITION : int32_t;
enum eNA_PARSEDIRECTION : int32_t;
enum eNAQUERYTYPE : int32_t;

// The option bits of the record verbs, and the query mode of a query source (bit names below).
enum NA_WRITEPARSEFLAGS : uint32_t { NA_WPF_NONE = 0 };
enum eNA_QUERYMODE : uint32_t { NA_QM_NONE = 0 };

// State of a record value: ordinary, or deleted (the only other state the driver sets).
enum eNA_RECORDSTATE : int32_t {
    NA_RECORDSTATE_NORMAL = 0,
    NA_RECORDSTATE_DELETED = 128,
};

// Bits of the browse and write flags that the data access reads.
namespace NAWP {
inline constexpr uint32_t MARK_READ = 0x40;              // after an add or modify the record counts as read
inline constexpr uint32_t IDAUTO_GIVEN = 0x100;          // the program gave the automatic identifier
inline constexpr uint32_t IDAUTO_BY_DRIVER = 0x200;      // the driver computes it even where the server would
inline constexpr uint32_t IDAUTO_SET_BY_DRIVER = 0x400;  // value set by the driver (retry after a duplicate)
inline constexpr uint32_t NO_UUID = 0x500;               // either given or set: no UUID is generated
inline constexpr uint32_t NO_IDAUTO_RECOVERY = 0x700;    // no duplicate-identifier recovery
inline constexpr uint32_t TABLE_CACHE = 0x2000;          // read through the table cache
inline constexpr uint32_t KEEP_FILTER = 0x4000;          // the browse's filter is kept and counted
inline constexpr uint32_t FILTER_TAKEOVER = 0x8000;      // a new browse item takes the previous filter
inline constexpr uint32_t NO_RECORD_CACHE = 0x10000;     // read without record cache
inline constexpr uint32_t DEFAULT_ITEM = 0x20000;        // browse on the default item
inline constexpr uint32_t REPOSITIONING = 0x40000;       // internal repositioning read
inline constexpr uint32_t NO_RECORD_CACHE_2 = 0x100000;  // read without record cache (second form)
inline constexpr uint32_t DROP_IF_EXISTS = 0x1000000;    // a DROP before a creation: no table is no failure
}  // namespace NAWP

inline NA_WRITEPARSEFLAGS NAWP_Add(NA_WRITEPARSEFLAGS eFlags, uint32_t dwBits) {
    return static_cast<NA_WRITEPARSEFLAGS>(static_cast<uint32_t>(eFlags) | dwBits);
}
inline NA_WRITEPARSEFLAGS NAWP_Remove(NA_WRITEPARSEFLAGS eFlags, uint32_t dwBits) {
    return static_cast<NA_WRITEPARSEFLAGS>(static_cast<uint32_t>(eFlags) & ~dwBits);
}
inline bool NAWP_Has(NA_WRITEPARSEFLAGS eFlags, uint32_t dwBits) {
    return (static_cast<uint32_t>(eFlags) & dwBits) != 0;
}

// Bits of the query mode of a query source.
namespace NAQM {
inline constexpr uint32_t AS_WRITTEN = 0x4;        // run without correction
inline constexpr uint32_t MAY_MODIFY = 0x8;        // the query may modify the file
inline constexpr uint32_t PREPARE = 0x10;          // to be prepared
inline constexpr uint32_t NO_RECORD_CACHE = 0x80;  // result read without record cache
inline constexpr uint32_t HAS_JOIN = 0x80000000u;  // the text holds " JOIN ": no record limit
inline constexpr uint32_t INTERNAL = 132;          // the driver's own queries: as written, no cache
}  // namespace NAQM

// Browse directions and query kinds by value, for the code of this subsystem.
namespace NADIR {
inline constexpr int32_t FIRST = 0;
inline constexpr int32_t LAST = 1;
inline constexpr int32_t NEXT = 2;
inline constexpr int32_t PREVIOUS = 3;
inline constexpr int32_t CURRENT = 4;
}  // namespace NADIR

namespace NAQT {
inline constexpr int32_t SELECT = 1;
inline constexpr int32_t UPDATE = 2;
inline constexpr int32_t INSERT = 3;
inline constexpr int32_t DELETE_ONE = 4;
inline constexpr int32_t DELETE_ALL = 5;
inline constexpr int32_t CREATE_TABLE = 6;
inline constexpr int32_t DROP_TABLE = 9;
}  // namespace NAQT
