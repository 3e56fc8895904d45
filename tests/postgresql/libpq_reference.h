// What the client library's published header says, read in a translation unit of its own (the
// header and the driver's declarations of the same types cannot meet in one). Empty where the
// header is not installed.
#pragma once

#include <cstddef>
#include <map>
#include <string>

// The enumeration values the driver declares for itself.
#define PGN_TEST_LIBPQ_CONSTANTS(X) \
    X(CONNECTION_OK)                \
    X(CONNECTION_BAD)               \
    X(PGRES_EMPTY_QUERY)            \
    X(PGRES_COMMAND_OK)             \
    X(PGRES_TUPLES_OK)              \
    X(PGRES_COPY_OUT)               \
    X(PGRES_COPY_IN)                \
    X(PGRES_BAD_RESPONSE)           \
    X(PGRES_NONFATAL_ERROR)         \
    X(PGRES_FATAL_ERROR)            \
    X(PGRES_COPY_BOTH)              \
    X(PGRES_SINGLE_TUPLE)           \
    X(PQTRANS_IDLE)                 \
    X(PQTRANS_ACTIVE)               \
    X(PQTRANS_INTRANS)              \
    X(PQTRANS_INERROR)              \
    X(PQTRANS_UNKNOWN)              \
    X(PG_DIAG_CONSTRAINT_NAME)

namespace pgntest {

bool bHaveLibpqHeader();
// Function name -> the type name (typeid) of a pointer to the published function.
std::map<std::string, std::string> mapLibpqSignatures();
// Constant name -> its published value.
std::map<std::string, int> mapLibpqConstants();
// The published layout of the entries PQconndefaults answers: "size", and the offset of each field
// the driver reads ("keyword", "val").
std::map<std::string, size_t> mapLibpqConninfoLayout();

}  // namespace pgntest
