#include "witness_session.h"

#include <libpq-fe.h>

namespace pgntest {

CWitnessSession::CWitnessSession() : m_pConn(PQconnectdb("")) {}

CWitnessSession::~CWitnessSession() {
    PQfinish(static_cast<PGconn*>(m_pConn));
}

std::string CWitnessSession::sError() const {
    auto* pConn = static_cast<PGconn*>(m_pConn);
    return PQstatus(pConn) == CONNECTION_OK ? std::string() : std::string(PQerrorMessage(pConn));
}

std::string CWitnessSession::sRows(const std::string& sSQL) {
    PGresult* pRes = PQexec(static_cast<PGconn*>(m_pConn), sSQL.c_str());
    std::string s;
    if (PQresultStatus(pRes) == PGRES_TUPLES_OK) {
        for (int nLigne = 0; nLigne < PQntuples(pRes); ++nLigne) {
            for (int nColonne = 0; nColonne < PQnfields(pRes); ++nColonne) {
                if (nColonne > 0) s += '|';
                s += PQgetvalue(pRes, nLigne, nColonne);
            }
            s += ';';
        }
    } else if (PQresultStatus(pRes) != PGRES_COMMAND_OK) {
        s = std::string("ERROR: ") + PQresultErrorMessage(pRes);
    }
    PQclear(pRes);
    return s;
}

STWitnessResult CWitnessSession::stResult(const std::string& sSQL) {
    STWitnessResult st;
    PGresult* pRes = PQexec(static_cast<PGconn*>(m_pConn), sSQL.c_str());
    if (PQresultStatus(pRes) == PGRES_TUPLES_OK) {
        for (int nColonne = 0; nColonne < PQnfields(pRes); ++nColonne)
            st.vColumns.emplace_back(PQfname(pRes, nColonne));
        for (int nLigne = 0; nLigne < PQntuples(pRes); ++nLigne) {
            auto& vLigne = st.vRows.emplace_back();
            for (int nColonne = 0; nColonne < PQnfields(pRes); ++nColonne) {
                if (PQgetisnull(pRes, nLigne, nColonne))
                    vLigne.emplace_back();
                else
                    vLigne.emplace_back(PQgetvalue(pRes, nLigne, nColonne));
            }
        }
    } else if (PQresultStatus(pRes) != PGRES_COMMAND_OK) {
        st.sError = PQresultErrorMessage(pRes);
    }
    PQclear(pRes);
    return st;
}

}  // namespace pgntest
