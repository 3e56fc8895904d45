// A direct SQL statement that answers from a script instead of a server, for the tests of the
// statement engine's cursor logic: each text the engine executes is kept, and the script says which
// rows (texts, or NULL) it answers and how many rows a write changed. The rows go through the same
// value conversion as the server's, so the engine walks them exactly as it walks a real result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/na_error.h"
#include "postgresql/psql_driver.h"
#include "postgresql/psql_driver_sql.h"
#include "statement/convert_variant.h"
#include "statement/statement_sql.h"

namespace pgntest {

using CScriptRow = std::vector<std::optional<std::string>>;

// What the script answers to one executed text.
struct STScriptAnswer {
    std::vector<CScriptRow> vRows;  // the result's rows, each with its columns in record order
    uint64_t nAffected = 1;         // rows a write changed
};

struct CScript {
    // Every text executed, in order.
    std::vector<std::string> vSent;
    // The answer to a text; without it every text answers no row and one changed row.
    std::function<STScriptAnswer(const std::string&)> fnAnswer;

    // The texts sent since the given count.
    std::vector<std::string> vSentSince(size_t n) const {
        return std::vector<std::string>(vSent.begin() + static_cast<std::ptrdiff_t>(std::min(n, vSent.size())),
                                        vSent.end());
    }
};

class CScriptedStatementSQL : public CNAStatementSQL {
public:
    CScriptedStatementSQL(CNAConnectionDescription* pclConnection, CScript* pclScript)
        : CNAStatementSQL(pclConnection), m_pclScript(pclScript) {}

    using CNAStatementSQL::_bExecuteDirect;
    using CNAStatementSQL::bGetValue;

    int _bExecuteDirect(const char* pszSQL, CTabValParser*, NA_WRITEPARSEFLAGS, CNAError*) override {
        const std::string s = pszSQL != nullptr ? pszSQL : "";
        m_pclScript->vSent.push_back(s);
        m_stAnswer = m_pclScript->fnAnswer ? m_pclScript->fnAnswer(s) : STScriptAnswer{};
        m_llNbRow = static_cast<int64_t>(m_stAnswer.vRows.size());
        m_llCurrentRow = -1;
        m_nNbColumn = m_stAnswer.vRows.empty() ? 0 : static_cast<int32_t>(m_stAnswer.vRows[0].size());
        m_bEOD = 1;
        m_bResultOpen = 1;
        return 1;
    }
    int bFetch(unsigned, CNAError*) override {
        if (m_llCurrentRow + 1 < m_llNbRow) {
            ++m_llCurrentRow;
            m_bEOD = 0;
        } else {
            m_bEOD = 1;
        }
        return 1;
    }
    int bDataSeek(int64_t llRow, CNAError*) override {
        m_llCurrentRow = llRow - 1;
        return 1;
    }
    int bGetAffected_rows(uint64_t* pllRows, CNAError*) override {
        *pllRows = m_stAnswer.nAffected;
        return 1;
    }
    int bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned, CNAError* pclError) override {
        if (m_llCurrentRow < 0 || m_llCurrentRow >= m_llNbRow) return 0;
        const CScriptRow& row = m_stAnswer.vRows[static_cast<size_t>(m_llCurrentRow)];
        if (nColumn >= row.size() || !row[nColumn].has_value()) {
            pclValue->SetNull();
            return 1;
        }
        const std::string& s = *row[nColumn];
        return pclValue->bSetValueDB(s.c_str(), s.size(), 65001, pclError);
    }
    int _bInitTabNAColumn(CNAError*) override { return 1; }

private:
    CScript* m_pclScript;
    STScriptAnswer m_stAnswer;
};

class CScriptedDriverSQL : public CPSQLDriverSQL {
public:
    CScriptedDriverSQL(CNADriver* pclDriver, CScript* pclScript) : CPSQLDriverSQL(pclDriver), m_pclScript(pclScript) {}
    CNAStatementSQL* pclAllocStatementSQL(CNAConnectionDescription* pclConnection, CNAError*) override {
        return new CScriptedStatementSQL(pclConnection, m_pclScript);
    }

private:
    CScript* m_pclScript;
};

// The PostgreSQL driver whose direct SQL statements answer from the script.
class CScriptedDriver : public CPSQLDriver {
public:
    explicit CScriptedDriver(CScript* pclScript) : m_pclScript(pclScript) {}
    CNADriverSQL* _pclAllocDriverSQL() override { return new CScriptedDriverSQL(this, m_pclScript); }

private:
    CScript* m_pclScript;
};

// Installs a scripted driver as the module's driver for the life of the object.
class CScriptedDriverScope {
public:
    CScriptedDriverScope() {
        m_pclPrevious = CNADriver::s_pclDriver;
        m_pclDriver = new CScriptedDriver(&m_clScript);
        m_pclDriver->ExternalAddRef();
        CNADriver::s_pclDriver = m_pclDriver;
    }
    ~CScriptedDriverScope() {
        if (CNADriver::s_pclDriver == m_pclDriver) CNADriver::s_pclDriver = m_pclPrevious;
        m_pclDriver->nExternalRelease();
    }
    CScriptedDriverScope(const CScriptedDriverScope&) = delete;
    CScriptedDriverScope& operator=(const CScriptedDriverScope&) = delete;

    CScript& clScript() { return m_clScript; }

private:
    CScript m_clScript;
    CScriptedDriver* m_pclDriver = nullptr;
    CNADriver* m_pclPrevious = nullptr;
};

}  // namespace pgntest
