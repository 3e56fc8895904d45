// A plain libpq session of its own on the test server, to see what the driver's sessions left there
// and what they are doing. It lives in a translation unit of its own: the client library's header and
// the driver's declarations of the same types cannot meet in one.
#pragma once

#include <string>

namespace pgntest {

class CWitnessSession {
public:
    // Connects with the settings scripts/test.sh exports.
    CWitnessSession();
    ~CWitnessSession();
    CWitnessSession(const CWitnessSession&) = delete;
    CWitnessSession& operator=(const CWitnessSession&) = delete;

    // Empty when connected, else libpq's message.
    std::string sError() const;
    // The rows of a query as "a|b;" each (NULL as empty), or "ERROR: " and the server's message.
    std::string sRows(const std::string& sSQL);

private:
    void* m_pConn;
};

}  // namespace pgntest
