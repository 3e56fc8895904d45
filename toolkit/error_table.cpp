/*
 * Pairs the driver's user error codes with what an error record needs: a message number, a detail
 * identifier and a level. The module description publishes that table together with its entry
 * count, module number, file name, version and message lookup function. A lookup receives the
 * description rather than the table, so the search below works on whatever table and count the
 * description carries.
 */
#include "toolkit/error_table.h"

#include <iterator>

#include "toolkit/message_table.h"

namespace {

constexpr int32_t knNonFatal = 2;
constexpr int32_t knFatal = 3;

// Most entries show their own code as detail identifier and are fatal.
constexpr STErrorDef stFatal(uint32_t nCode, uint32_t nMessage) {
    // The code fills two fields: stFatal(1, 25624) gives {1, 25624, 1, 3}. Entries whose detail
    // identifier is the message number, such as 17, or whose level is 2, such as 21, are written
    // out in full.
    return {nCode, nMessage, nCode, knFatal};
}

}  // namespace

// In the order the error records search it: the first entry of a code wins.
const STErrorDef gstErrorDef39[] = {
    stFatal(1, 25624),           stFatal(2, 25016),           stFatal(4, 25625),
    stFatal(5, 25017),           stFatal(6, 25626),           stFatal(12, 28546),
    stFatal(34, 28885),          stFatal(42, 25524),          stFatal(43, 28575),
    stFatal(44, 25574),          stFatal(45, 25602),          stFatal(7, 28432),
    stFatal(8, 28437),           stFatal(9, 28536),           stFatal(10, 28537),
    stFatal(11, 28538),          stFatal(13, 28540),          stFatal(14, 28542),
    stFatal(15, 28541),          stFatal(16, 28543),          {17, 28544, 28544, knFatal},
    {18, 28563, 28563, knFatal}, {19, 28417, 28417, knFatal}, {20, 28565, 28565, knFatal},
    {21, 28576, 21, knNonFatal}, {73, 25860, 73, knNonFatal}, stFatal(22, 28585),
    stFatal(80, 25878),          stFatal(67, 25861),          stFatal(68, 25862),
    stFatal(69, 25863),          stFatal(70, 25864),          stFatal(71, 25865),
    stFatal(72, 25866),          stFatal(23, 28586),          stFatal(24, 28587),
    stFatal(25, 28588),          stFatal(26, 28589),          stFatal(27, 28590),
    stFatal(28, 28591),          stFatal(29, 28624),          stFatal(30, 28636),
    stFatal(29, 28624),          stFatal(32, 28876),          stFatal(33, 28884),
    stFatal(35, 28910),          stFatal(37, 28994),          stFatal(38, 25003),
    stFatal(39, 25004),          stFatal(40, 25008),          stFatal(41, 25199),
    stFatal(46, 25607),          stFatal(47, 25609),          stFatal(48, 25613),
    stFatal(49, 25615),          stFatal(52, 25616),          stFatal(74, 25868),
    stFatal(53, 25621),          stFatal(54, 25628),          stFatal(55, 25667),
    stFatal(56, 25681),          stFatal(81, 28566),          stFatal(58, 25854),
    stFatal(59, 25867),          stFatal(78, 25575),          stFatal(79, 25877),
    stFatal(50, 28583),          stFatal(51, 28584),          stFatal(57, 25833),
    stFatal(77, 25873),          stFatal(82, 25880),          stFatal(83, 25881),
    stFatal(60, 25293),          stFatal(61, 25294),          stFatal(62, 25295),
    stFatal(63, 25296),          stFatal(64, 25297),          stFatal(65, 25298),
    stFatal(66, 25292),          stFatal(75, 25871),          stFatal(76, 25872),
    stFatal(84, 25882),          stFatal(85, 25883),          stFatal(1000, 8050),
};

// The entry count comes from the array itself, so a new entry needs no second edit. The file name
// follows the pointer width of the build.
const _stMyModuleInfo gstMyModuleInfo39 = {
    gstErrorDef39,
    static_cast<int64_t>(std::size(gstErrorDef39)),
    39,
#if INTPTR_MAX == INT64_MAX
    L"pgnative64.so",
#else
    L"pgnative.so",
#endif
    L"24.0.15.0",
    bGetResAnsi39,
};

// Linear search from the front: code 21 gives 28576 and code 1000, the last entry, gives 8050.
// Code 29 stands twice with the same message, so either entry would give 28624.
uint32_t nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstInfo, uint32_t nUserErrorCode) {
    if (pstInfo == nullptr || pstInfo->pstErrorDef == nullptr) return 0;
    for (int64_t i = 0; i < pstInfo->nNbErrorDef; ++i) {
        if (pstInfo->pstErrorDef[i].nUserErrorCode == nUserErrorCode)
            return pstInfo->pstErrorDef[i].nRessourceId;
    }
    // No entry of this table has message 0, so 0 clearly means that the code was not found, as
    // with code 3.
    return 0;
}
