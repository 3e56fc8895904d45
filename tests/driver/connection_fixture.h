// A connection of the generic layer for tests: the back end's part (open, close, type names) is
// a flag and nothing more, the dialect is the one the test sets. Its runtime description is the
// stand-in runtime's.
#pragma once

#include <gtest/gtest.h>

#include "driver/connection_description.h"
#include "host/runtime/connection_description.h"

namespace pgntest {

class CTestConnexion : public CNAConnectionDescription {
public:
    using CNAConnectionDescription::CNAConnectionDescription;

    int bOpen(CNAError*) override {
        ++m_nOpens;
        m_bOuverte = m_bOpenAnswer;
        return m_bOpenAnswer;
    }
    int bIsOpen() const override { return m_bOuverte; }
    int bClose(CNAError*) override {
        m_bOuverte = 0;
        return 1;
    }
    void _InitKQ2NativeType() override { ++m_nInitTypes; }

    // The dialect texts the PostgreSQL back end sets.
    void SetPostgreSQL(int nServerMajor = 15, int nServerMinor = 0) {
        m_eDataSource = NA_DATASOURCE_POSTGRESQL;
        m_clOpenQuote.Set(L"\"");
        m_nOpenQuoteLen = 1;
        m_clCloseQuote.Set(L"\"");
        m_nCloseQuoteLen = 1;
        m_nServerMajor = nServerMajor;
        m_nServerMinor = nServerMinor;
    }

    int m_bOpenAnswer = 1;
    int m_bOuverte = 0;
    int m_nOpens = 0;
    int m_nInitTypes = 0;
};

// A runtime description the test fills; released at the end of the test.
class CDescriptionHote {
public:
    CDescriptionHote() : m_pi(new tavrin::CConnectionDescription) {}
    ~CDescriptionHote() { m_pi->nExternalRelease(); }
    CDescriptionHote(const CDescriptionHote&) = delete;
    CDescriptionHote& operator=(const CDescriptionHote&) = delete;
    tavrin::CConnectionDescription* operator->() const { return m_pi; }
    tavrin::CConnectionDescription* pi() const { return m_pi; }

private:
    tavrin::CConnectionDescription* m_pi;
};

}  // namespace pgntest
