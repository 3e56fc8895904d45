// The PostgreSQL client library (libpq), opened at run time and never linked. The library is loaded
// once per process, the first time a PostgreSQL connection opens, and the functions listed in
// postgresql/libpq_functions.h are bound by name into process-wide pointers (__PQconnectdb ...).
// Every other part of the back end calls libpq only through those pointers. A library lacking one of
// them is refused, except for the few the driver does without (PGN_LIBPQ_OPTIONAL_FUNCTIONS): value
// lengths and the row-by-row reading of a result serve only its speed and memory (without them the
// results come whole), and the two versions and the transaction status have answers of their own.
//
// A function the loaded library lacks keeps a stub (DefaultError_PQconnectdb ...) that throws a
// CTString holding the function's name. Every call site runs its call through
// CNAFunctionLoader::g_bCallProtected (or catches the same two cases itself), which turns what the
// stubs throw into error 37 naming the function, and anything else into error 23.
//
// The loader has no lock of its own: loading happens inside a connection open, under the driver's
// global mutex. The working-directory switch around a load attempt is process-wide.
#pragma once

#include <cxxabi.h>

#include <cstddef>

#include "driver/na_error.h"
#include "postgresql/libpq_functions.h"
#include "toolkit/tstring.h"

class CNAConnectionDescription;

// --- The client library's types, as its published interface declares them --------------------------
// Declared here rather than taken from the library's header, so that building the plug-in needs no
// PostgreSQL development files. The names and layouts are those of that header.

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef unsigned int Oid;

typedef enum {
    CONNECTION_OK,
    CONNECTION_BAD,
} ConnStatusType;

typedef enum {
    PGRES_EMPTY_QUERY = 0,
    PGRES_COMMAND_OK,
    PGRES_TUPLES_OK,
    PGRES_COPY_OUT,
    PGRES_COPY_IN,
    PGRES_BAD_RESPONSE,
    PGRES_NONFATAL_ERROR,
    PGRES_FATAL_ERROR,
    PGRES_COPY_BOTH,
    PGRES_SINGLE_TUPLE,
} ExecStatusType;

typedef enum {
    PQTRANS_IDLE,
    PQTRANS_ACTIVE,
    PQTRANS_INTRANS,
    PQTRANS_INERROR,
    PQTRANS_UNKNOWN,
} PGTransactionStatusType;

// One keyword of libpq's connection options with its default value (PQconndefaults): what the
// environment (PGOPTIONS, PGSERVICE...) gives, or null. The array ends with a null keyword.
typedef struct _PQconninfoOption {
    char* keyword;
    char* envvar;
    char* compiled;
    char* val;
    char* label;
    char* dispchar;
    int dispsize;
} PQconninfoOption;

// The field of PQresultErrorField that names the constraint an error broke.
constexpr int PG_DIAG_CONSTRAINT_NAME = 'n';

// For each function: its pointer type PFN_<name>, the process-wide pointer __<name> (the stub until
// bound) and the stub DefaultError_<name>, which ignores its arguments and throws the name.
#define PGN_LIBPQ_DECLARE(ret, name, params) \
    using PFN_##name = ret(*) params;        \
    extern PFN_##name __##name;              \
    [[noreturn]] ret DefaultError_##name params;
PGN_LIBPQ_FUNCTIONS(PGN_LIBPQ_DECLARE)
#undef PGN_LIBPQ_DECLARE

class CNAFunctionLoader {
public:
    // Source-file number of the loader's raise sites.
    static constexpr int knFichier = 9;

    CNAFunctionLoader() = default;
    CNAFunctionLoader(const CNAFunctionLoader&) = delete;
    CNAFunctionLoader& operator=(const CNAFunctionLoader&) = delete;
    virtual ~CNAFunctionLoader();
    // Closes the library when one is held. The pointers go back to their stubs: nothing bound from
    // a closed library may be called.
    virtual void _Term();
    // "libpq.so".
    virtual const wchar_t* _vpszGetLibraryName();

    // Loads and binds the library unless it is loaded already (creating the loader when there is
    // none). pszConfiguredName is the connection's "ZT CLIENT LIBRARY" option: a file name searched
    // for, or a path whose folder alone is tried (a relative folder is taken from the working
    // directory of the call); null or empty means "libpq.so" (in load-only mode an empty name stays
    // empty). On success the loaded library's path goes to *pclClientLibrary (when given) and the
    // answer is 1; a load failure raises error 52 on pclError and answers 0. A library that lacks a
    // function the driver needs (one not in PGN_LIBPQ_OPTIONAL_FUNCTIONS) is closed again and the
    // answer is 0 with error 37 naming the first such function; an optional function it lacks keeps
    // its stub. With bLoadOnly, nothing is bound.
    static int g_bInitNative(CNAError* pclError, CTString* pclClientLibrary, const wchar_t* pszConfiguredName,
                             int bLoadOnly);
    // 1 when the loader exists and holds a library.
    static int g_bLoaded();
    // Unloads the library and destroys the loader (module tear-down).
    static void g_Term();
    // The handle of the loaded library, or null.
    static void* g_hGetNativeLibHandle();

    // Throws the function's name as a CTString: the stubs' way out.
    [[noreturn]] static void s_SetErrorOccured(const wchar_t* pszFunctionName);

    // The call protocol of every client-library call site. fnCall is run; answers 1 when it
    // returned. A stub's throw raises error 37 (%1 the function's name), any other exception error
    // 23 (%1 "PostgreSQL") followed by the driver's fatal-error hook; either is added to pclError
    // (type 0, with the connection, debug line of the caller's file and site; built and dropped
    // without an error object) and the answer is 0. What the call site does then is its own.
    template <class F>
    static int g_bCallProtected(CNAError* pclError, CNAConnectionDescription* pclConnexion, int nFichier,
                                int nSite, F&& fnCall) {
        try {
            fnCall();
            return 1;
        } catch (const CTString& clFunction) {
            g_OnMissingFunction(pclError, pclConnexion, nFichier, nSite, clFunction.pszGet());
        } catch (abi::__forced_unwind&) {
            // A cancelled thread must unwind to its end.
            throw;
        } catch (...) {
            g_OnFatalError(pclError, pclConnexion, nFichier, nSite);
        }
        return 0;
    }
    // The two halves of the protocol, for call sites that catch themselves.
    static void g_OnMissingFunction(CNAError* pclError, CNAConnectionDescription* pclConnexion, int nFichier,
                                    int nSite, const wchar_t* pszFunctionName);
    static void g_OnFatalError(CNAError* pclError, CNAConnectionDescription* pclConnexion, int nFichier,
                               int nSite);

    // Sets "libpq.so" when bOther is 0; leaves the text alone otherwise.
    void _GetLibraryName(CTString* pclName, int bOther);
    // The folder the library was loaded from (with its final separator); empty when it was found
    // through the system's search, or when nothing is loaded.
    const CTString& clGetFolder() const { return m_csFolder; }

    static CNAFunctionLoader* g_pclNAFunctionLoader;

protected:
    static int _g_bInitLoader();
    int _bInitNative(CNAError* pclError, CTString* pclClientLibrary, const wchar_t* pszConfiguredName,
                     int bLoadOnly);
    // A name with a folder is tried in that folder only. A bare file name is tried in the folder
    // of the running program, then through the system's library search.
    int _bLoadLibraryNative(unsigned* pnError, const wchar_t* pszName);
    // One attempt: the working directory is switched to the folder for its duration and restored
    // after it, whatever the outcome. On failure errno goes to *pnError and the loader's message
    // is kept for the error report.
    int _bLoadLibraryNative(unsigned* pnError, const wchar_t* pszFileName, const wchar_t* pszFolder);

private:
    // Binds every function of the library; answers the name of the first one missing that the
    // driver cannot do without, null when none is.
    const char* _pszBind();
    void _GetLoadedPath(CTString* pclPath) const;

    void* m_hLib = nullptr;
    CTString m_csFolder;
    // The system loader's message of the last failed attempt.
    CTString m_csLoadError;
};
