/*
 * Stubs without state: arguments stay unread and callers get 0.
 */
#include "toolkit/alloc_accounting.h"

int Alloc_bDump(const wchar_t* /*pszNom*/, int /*nFlags*/) {
    return 0;
}

int Alloc_bMarque() {
    return 0;
}

int Alloc_nTailleTotale() {
    return 0;
}
