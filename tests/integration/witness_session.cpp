#include "witness_session.h"

#include <libpq-fe.h>

namespace pgntest {

CWitnessSession::CWitnessSession() : m_pConn(PQconnectdb("")) {}

namespace {

void* pConnect(const std::vector<std::pair<std::string, std::string>>& vSettings) {
    std::vector<const char*> vKeywords;
    std::vector<const char*> vValues;
    for (const auto& st : vSettings) {
        vKeywords.push_back(st.first.c_str());
        vValues.push_back(st.second.c_str());
    }
    vKeywords.push_back(nullptr);
    vValues.push_back(nullptr);
    return PQconnectdbParams(vKeywords.data(), vValues.data(), 0);
}

}  // namespace

CWitnessSession::CWitnessSession(const std::vector<std::pair<std::string, std::string>>& vSettings)
    : m_pConn(pConnect(vSettings)) {}

CWitnessSession::~CWitnessSession() {
    PQfinish(static_cast<PGconn*>(m_pConn));
}

std::string CWitnessSession::sError() const {
    auto* pConn = static_cast<PGconn*>(m_pConn);
    return PQstatus(pConn) == CONNECTION_OK ? std::string() : std::string(PQerrorMessage(pConn));
}

std::string CWitnessSession::sRows(const std::string& sSQL) {
    const STWitnessResult st = stResult(sSQL);
    if (!st.sError.empty()) return "ERROR: " + st.sError;
    std::string s;
    for (const auto& vLigne : st.vRows) {
        for (size_t nColonne = 0; nColonne < vLigne.size(); ++nColonne) {
            if (nColonne > 0) s += '|';
            s += vLigne[nColonne].value_or("");
        }
        s += ';';
    }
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
        // A result that is neither rows nor a command's status and says nothing is named by its kind.
        if (st.sError.empty()) st.sError = PQresStatus(PQresultStatus(pRes));
    }
    PQclear(pRes);
    return st;
}

std::string CWitnessSession::sActivity(int nPid, const char* pszColumn) {
    std::string s = sRows(std::string("SELECT ") + pszColumn +
                          " FROM pg_stat_activity WHERE pid = " + std::to_string(nPid));
    if (!s.empty() && s.back() == ';') s.pop_back();
    return s;
}

}  // namespace pgntest
