// One place of interest in a host query's text: a clause, a table of the FROM clause, a JOIN
// condition, the value table... The host-query translation collects them, sorts them by start and
// rewrites each in turn; the same kinds tell the expression translation in which clause it stands.
#pragma once

#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/tstring.h"

class CNASqlElt : public CInterf {
public:
    enum eSQLELT : int32_t {
        SQLELT_SELECT_0 = 0,  // read as the select list
        SQLELT_SELECT = 1,
        SQLELT_FROM = 2,
        SQLELT_WHERE = 3,
        SQLELT_GROUPBY = 4,
        SQLELT_HAVING = 5,
        SQLELT_ORDERBY = 6,
        SQLELT_TABVAL = 7,
        SQLELT_JOIN = 8,
        SQLELT_INSERTUPDATE = 10,
    };

    CNASqlElt(eSQLELT eType, uint64_t nDebut, uint64_t nFin) : m_eType(eType), m_nDebut(nDebut), m_nFin(nFin) {}

    // Order of the elements: by ascending start.
    static int pfnCmpELT(const CNASqlElt* pclA, const CNASqlElt* pclB) {
        return pclA->m_nDebut < pclB->m_nDebut ? -1 : (pclA->m_nDebut > pclB->m_nDebut ? 1 : 0);
    }

    eSQLELT m_eType;
    uint64_t m_nDebut;
    uint64_t m_nFin;
    void* m_pReserve = nullptr;
    CTString m_clTexte;
};
