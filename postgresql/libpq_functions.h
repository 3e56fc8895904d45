// The client-library functions the driver binds, in binding order, as one list that the loader
// expands into its pointers, stubs and binding table. The list names the types of the library's
// published interface (PGconn, PGresult, Oid, ConnStatusType, ExecStatusType, PGTransactionStatusType,
// PQconninfoOption, size_t); it is expanded where they are declared.
#pragma once

// The bound functions in binding order: X(return type, name, parameter list).
#define PGN_LIBPQ_FUNCTIONS(X)                                                                  \
    X(PGconn*, PQconnectdb, (const char*))                                                      \
    X(void, PQfinish, (PGconn*))                                                                \
    X(ConnStatusType, PQstatus, (const PGconn*))                                                \
    X(int, PQserverVersion, (const PGconn*))                                                    \
    X(int, PQlibVersion, (void))                                                                \
    X(char*, PQerrorMessage, (const PGconn*))                                                   \
    X(PGresult*, PQexec, (PGconn*, const char*))                                                \
    X(ExecStatusType, PQresultStatus, (const PGresult*))                                        \
    X(char*, PQresultErrorField, (const PGresult*, int))                                        \
    X(char*, PQresultErrorMessage, (const PGresult*))                                           \
    X(void, PQclear, (PGresult*))                                                               \
    X(PGresult*, PQexecParams,                                                                  \
      (PGconn*, const char*, int, const Oid*, const char* const*, const int*, const int*, int)) \
    X(int, PQnfields, (const PGresult*))                                                        \
    X(int, PQntuples, (const PGresult*))                                                        \
    X(char*, PQfname, (const PGresult*, int))                                                   \
    X(int, PQfformat, (const PGresult*, int))                                                   \
    X(Oid, PQftype, (const PGresult*, int))                                                     \
    X(int, PQfmod, (const PGresult*, int))                                                      \
    X(int, PQfsize, (const PGresult*, int))                                                     \
    X(char*, PQgetvalue, (const PGresult*, int, int))                                           \
    X(int, PQgetisnull, (const PGresult*, int, int))                                            \
    X(unsigned char*, PQescapeByteaConn, (PGconn*, const unsigned char*, size_t, size_t*))      \
    X(unsigned char*, PQunescapeBytea, (const unsigned char*, size_t*))                         \
    X(void, PQfreemem, (void*))                                                                 \
    X(char*, PQcmdTuples, (PGresult*))                                                          \
    X(char*, PQcmdStatus, (PGresult*))                                                          \
    X(int, PQsetClientEncoding, (PGconn*, const char*))                                         \
    X(int, PQclientEncoding, (const PGconn*))                                                   \
    X(const char*, PQparameterStatus, (const PGconn*, const char*))                             \
    X(PGresult*, PQgetResult, (PGconn*))                                                        \
    X(int, PQputCopyEnd, (PGconn*, const char*))                                                \
    X(int, PQgetCopyData, (PGconn*, char**, int))                                               \
    X(PGTransactionStatusType, PQtransactionStatus, (const PGconn*))                            \
    X(int, PQgetlength, (const PGresult*, int, int))                                            \
    X(int, PQsendQuery, (PGconn*, const char*))                                                 \
    X(int, PQsetSingleRowMode, (PGconn*))                                                       \
    X(PQconninfoOption*, PQconndefaults, (void))                                                \
    X(void, PQconninfoFree, (PQconninfoOption*))

// The functions the driver does without, each at the call sites that check for its stub: the two
// versions (the server says its own with SHOW; the library's stays unknown), the session's
// transaction status (then unknown), and what serves only speed and memory (value lengths and the
// row-by-row reading of a result). A library that lacks any other function of the list above is
// refused when it is loaded.
#define PGN_LIBPQ_OPTIONAL_FUNCTIONS(X) \
    X(PQserverVersion)                  \
    X(PQlibVersion)                     \
    X(PQtransactionStatus)              \
    X(PQgetlength)                      \
    X(PQsendQuery)                      \
    X(PQsetSingleRowMode)
