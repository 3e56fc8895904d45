/*
 * Turns libpq's published declarations into plain strings and numbers, which a test compares with
 * the driver's own. PGN_HAVE_LIBPQ_FE chooses between two sets of the same functions: one reads
 * the header, the other answers false and empty maps.
 */
#include "libpq_reference.h"

#ifdef PGN_HAVE_LIBPQ_FE

#include <libpq-fe.h>

#include <cstddef>
#include <typeinfo>

#include "postgresql/libpq_functions.h"

namespace pgntest {

bool bHaveLibpqHeader() {
    return true;
}

std::map<std::string, std::string> mapLibpqSignatures() {
    // Only the type of each declaration is taken: nothing refers to the library's code.
#define PGN_SIGNATURE(ret, fn, params) {#fn, typeid(decltype(&::fn)).name()},
    return {PGN_LIBPQ_FUNCTIONS(PGN_SIGNATURE)};
#undef PGN_SIGNATURE
}

std::map<std::string, size_t> mapLibpqConninfoLayout() {
    return {{"size", sizeof(PQconninfoOption)},
            {"keyword", offsetof(PQconninfoOption, keyword)},
            {"val", offsetof(PQconninfoOption, val)}};
}

std::map<std::string, int> mapLibpqConstants() {
#define PGN_CONSTANT(name) {#name, static_cast<int>(name)},
    return {PGN_TEST_LIBPQ_CONSTANTS(PGN_CONSTANT)};
#undef PGN_CONSTANT
}

}  // namespace pgntest

#else

namespace pgntest {

// Callers must ask this before using the maps: here they are empty, and a lookup with at() would
// throw.
bool bHaveLibpqHeader() {
    return false;
}

std::map<std::string, std::string> mapLibpqSignatures() {
    return {};
}

std::map<std::string, int> mapLibpqConstants() {
    return {};
}

std::map<std::string, size_t> mapLibpqConninfoLayout() {
    return {};
}

}  // namespace pgntest

#endif
