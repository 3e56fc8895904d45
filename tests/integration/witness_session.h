// A plain libpq session of its own on the test server, to see what the driver's sessions left there
// and what they are doing. It lives in a translation unit of its own: the client library's header and
// the driver's declarations of the same types cannot meet in one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pgntest {

// A result as the client library reads it: its column names and its rows, every value as the
// server's text (UTF-8 on the test server) or null.
struct STWitnessResult {
    std::string sError;  // empty when the query succeeded
    std::vector<std::string> vColumns;
    std::vector<std::vector<std::optional<std::string>>> vRows;  // no value for NULL
};

class CWitnessSession {
public:
    // Connects with the settings scripts/test.sh exports.
    CWitnessSession();
    // Connects with these settings (libpq's keywords and values), the others taken as above.
    explicit CWitnessSession(const std::vector<std::pair<std::string, std::string>>& vSettings);
    ~CWitnessSession();
    CWitnessSession(const CWitnessSession&) = delete;
    CWitnessSession& operator=(const CWitnessSession&) = delete;

    // Empty when connected, else libpq's message.
    std::string sError() const;
    // The rows of a query as "a|b;" each (NULL as empty), or "ERROR: " and the server's message.
    std::string sRows(const std::string& sSQL);
    // The whole result of a query, NULLs told from empty texts.
    STWitnessResult stResult(const std::string& sSQL);
    // A column of the server's activity row for a session's process ("state", "wait_event_type"...),
    // empty when NULL or when no such session runs.
    std::string sActivity(int nPid, const char* pszColumn);

private:
    void* m_pConn;
};

}  // namespace pgntest
