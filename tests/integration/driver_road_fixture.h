// The driver's road as the runtime walks it on the test server, shared by the tests that drive
// INADriver and INATable: the module's driver, its SQL driver with a connection of its own to set up
// and check the server's side, and the runtime's description of one file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "driver/connection_description.h"
#include "driver/driver.h"
#include "driver/driver_sql.h"
#include "driver/na_error.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "values/any.h"

namespace pgntest {

// The values the runtime passes for the verbs' access, lock and direction arguments.
namespace verbs {
inline constexpr auto ACCES_LE = static_cast<eNA_ACCESS>(0);
inline constexpr auto SANS_BLOCAGE = static_cast<eNA_LOCKTYPE>(0);
inline constexpr auto PREMIER = static_cast<eNA_PARSEDIRECTION>(0);
inline constexpr auto DERNIER = static_cast<eNA_PARSEDIRECTION>(1);
inline constexpr auto SUIVANT = static_cast<eNA_PARSEDIRECTION>(2);
inline constexpr auto PRECEDENT = static_cast<eNA_PARSEDIRECTION>(3);
}  // namespace verbs

// A runtime connection of its own name, the file's table opened on it in a context of its own, and
// the server process of the driver's session for it.
struct STTableSession {
    STTableSession(const std::wstring& sName, uintptr_t dwContext, const std::wstring& sExtended = L"",
                   int nPort = -1)
        : clHote(sExtended, nullptr, nPort), clContexte(dwContext, 1) {
        clHote.piHost()->Name(sName.c_str());
    }
    // A session of the login's role.
    STTableSession(const std::wstring& sName, uintptr_t dwContext, const STTestLogin& stLogin)
        : clHote(stLogin), clContexte(dwContext, 1) {
        clHote.piHost()->Name(sName.c_str());
    }
    CTestConnection clHote;
    tavrin::CContext clContexte;
    INATable* piTable = nullptr;
    int nPid = 0;
};

// The server process of the driver's session for a runtime connection; 0 when it cannot be read.
inline int nSessionPid(tavrin::CConnectionDescription* piHost, CNAError* pclError = nullptr) {
    CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(piHost);
    if (pcl == nullptr) return 0;
    CTString clPid;
    const int bPid = pcl->bGetRequestedValueString(pclError, &clPid, 0, L"SELECT pg_backend_pid()");
    pcl->nRelease();
    return bPid ? static_cast<int>(wcstol(clPid.pszGet(), nullptr, 10)) : 0;
}

// Whether the driver believes a transaction runs on a runtime connection.
inline bool bDriverInTransaction(tavrin::CConnectionDescription* piHost) {
    CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(piHost);
    if (pcl == nullptr) return false;
    const bool b = pcl->_bTransactionOpened() != 0;
    pcl->nRelease();
    return b;
}

class CDriverRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bHasServer()) GTEST_SKIP() << "run the integration tests through scripts/test.sh";
        m_clDriver.Start();
        m_piDriver = CNADriver::s_pclDriver;
        m_pclSQL = CNADriver::s_pclDriver->pclGetDriverSQL();
        ASSERT_NE(m_pclSQL, nullptr);
    }
    void TearDown() override {
        if (m_nSQL >= 0 && m_pclSQL != nullptr) m_pclSQL->bCloseConnection(m_nSQL, m_piError);
        if (m_piError != nullptr) m_piError->Release();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_clDriver.Stop();
    }

    // The SQL driver's own connection on the server, opened once.
    void OpenSQL(tavrin::CConnectionDescription* piHost) {
        if (m_nSQL >= 0) return;
        int n = 0;
        ASSERT_EQ(m_pclSQL->bOpenConnection(&n, piHost, m_piError), 1) << sErreur(m_piError);
        m_nSQL = n;
    }
    void Run(int nConnection, const wchar_t* pszSQL) {
        int nStatement = -1;
        ASSERT_EQ(m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError), 1)
            << sErreur(m_piError) << L" in " << pszSQL;
    }
    void Run(const wchar_t* pszSQL) { Run(m_nSQL, pszSQL); }
    void Run(const std::wstring& sSQL) { Run(m_nSQL, sSQL.c_str()); }

    // The rows a SELECT answers, "a|b|c;" each.
    std::wstring sRows(int nConnection, const wchar_t* pszSelect) {
        int nStatement = 0;
        if (!m_pclSQL->bExecute(&nStatement, nConnection, pszSelect, nullptr, 0, m_piError))
            return L"(SELECT failed: " + sErreur(m_piError) + L")";
        std::wstring s;
        CAny clLigne;
        while (m_pclSQL->bFetch(nConnection, nStatement, 0, m_piError)) {
            m_pclSQL->bGetRow(&clLigne, nConnection, nStatement, L"|", 0, 0, m_piError);
            s += sTexte(clLigne) + L";";
        }
        m_pclSQL->bFreeStmt(nConnection, nStatement, 0, m_piError);
        return s;
    }

    // A new file description of that name, empty, the one before it given back: pclAddItem fills it.
    void NewFile(const std::wstring& sName) {
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = new tavrin::CRuntimeDataSourceDescription(sName.c_str(), sName.c_str());
        m_nOffset = 0;
        m_nItems = 0;
        m_nKeys = 0;
    }

    // Adds an item to the file's description at the next offset and physical index; a key when
    // stKey says so. The description keeps the item.
    tavrin::CRuntimeItemDescription* pclAddItem(const wchar_t* pszName, eNA_ITEMTYPE eType, int nSize,
                                                const tavrin::CRuntimeItemDescription::STKey& stKey = {}) {
        auto* pcl = new tavrin::CRuntimeItemDescription(pszName, eType, nSize);
        if (stKey.bKey) pcl->SetKey(stKey, m_nKeys++);
        pcl->SetPhysicalIndice(m_nItems++);
        pcl->SetOffset(m_nOffset);
        m_nOffset += nSize;
        m_pclFichier->AddItem(pcl);
        pcl->nExternalRelease();
        return pcl;
    }

    // The driver's connection opened on piHost and the file of the description got from it, as the
    // runtime does before its first verb on a file. Call through ASSERT_NO_FATAL_FAILURE.
    void OpenTable(tavrin::CConnectionDescription* piHost, INATable** ppiTable) {
        ASSERT_EQ(m_piDriver->bOpenConnection(piHost, m_piError), 1) << sErreur(m_piError);
        *ppiTable = m_piDriver->piGetTable(piHost, m_pclFichier, m_piError);
        ASSERT_NE(*ppiTable, nullptr) << sErreur(m_piError);
    }

    // A table of the database as the driver describes it, laid out as a program lays it out (an item
    // named in vSizes given that size) into the file, got on the connection and opened in the context.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void OpenLaidOut(INAConnectionDescription* piHost, const std::wstring& sTable,
                     tavrin::CContext* pclContexte, INATable** ppiTable,
                     const std::vector<std::pair<std::wstring, int>>& vSizes = {}) {
        INADataSourceDescription* piDriver = m_piDriver->piGetTableDesc(sTable.c_str(), piHost, m_piError);
        ASSERT_NE(piDriver, nullptr) << sErreur(m_piError);
        m_pclFichier = pclLayout(piDriver, sTable, vSizes);
        piDriver->nExternalRelease();
        *ppiTable = m_piDriver->piGetTable(piHost, m_pclFichier, m_piError);
        ASSERT_NE(*ppiTable, nullptr) << sErreur(m_piError);
        ASSERT_EQ((*ppiTable)->bQOuvre(pclContexte, verbs::ACCES_LE, L"", m_piError), 1)
            << sErreur(m_piError);
    }

    // The file made on the server by the driver from the description, in a context of its own that
    // is closed again. Call through ASSERT_NO_FATAL_FAILURE.
    void CreateFile(INATable* piTable) {
        tavrin::CContext clCreation(9, 9);
        ASSERT_EQ(piTable->bQCreation(&clCreation, L"", m_piError), 1) << sErreur(m_piError);
        ASSERT_EQ(piTable->bQFerme(&clCreation, m_piError), 1) << sErreur(m_piError);
    }

    // The file closed in its context and given back, then the driver's connection closed.
    void CloseTable(tavrin::CConnectionDescription* piHost, INATable* piTable,
                    tavrin::CContext* pclContexte) {
        if (piTable != nullptr) {
            piTable->bQFerme(pclContexte, m_piError);
            piTable->nExternalRelease();
        }
        if (m_piDriver != nullptr) m_piDriver->bCloseConnection(piHost, m_piError);
    }

    // The session's connection opened, its table got and opened (made first when bCreate), and the
    // process of its session read. Call through ASSERT_NO_FATAL_FAILURE.
    void OpenSession(STTableSession& st, bool bCreate = false) {
        ASSERT_NO_FATAL_FAILURE(OpenTable(st.clHote.piHost(), &st.piTable));
        const int bOk = bCreate ? st.piTable->bQCreation(&st.clContexte, L"", m_piError)
                                : st.piTable->bQOuvre(&st.clContexte, verbs::ACCES_LE, L"", m_piError);
        ASSERT_EQ(bOk, 1) << sErreur(m_piError);
        CNAError clErreur;
        st.nPid = nSessionPid(st.clHote.piHost(), &clErreur);
        ASSERT_GT(st.nPid, 0) << sDump(clErreur);
    }
    // A session opened by OpenSession ended (see CloseAfterRollBack). Nothing when its table was never
    // got.
    void CloseSession(STTableSession& st) {
        if (st.piTable == nullptr) return;
        CloseAfterRollBack(st.clHote.piHost(), st.piTable, &st.clContexte);
        st.piTable = nullptr;
    }
    // A transaction a failed check left running (it would keep its locks and the table) rolled back,
    // the table closed and given back, the connection closed.
    void CloseAfterRollBack(tavrin::CConnectionDescription* piHost, INATable* piTable,
                            tavrin::CContext* pclContexte) {
        for (int i = 0; i < 5 && bDriverInTransaction(piHost); ++i)
            m_piDriver->bTransactionRollBack(piHost, nullptr, m_piError);
        CloseTable(piHost, piTable, pclContexte);
    }
    // The program's own SQL on the driver's connection of a runtime connection: its answer, and the
    // numbers of the SQL connection and of the statement, for its rows.
    int bProgramSQL(INAConnectionDescription* piHost, const wchar_t* pszSQL, int* pnConnection = nullptr,
                    int* pnStatement = nullptr) {
        CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(piHost);
        if (pcl == nullptr) return 0;
        const int nConnection = pcl->nGetSerial();
        pcl->nRelease();
        int nStatement = -1;
        const int b = m_pclSQL->bExecute(&nStatement, nConnection, pszSQL, nullptr, 0, m_piError);
        if (pnConnection != nullptr) *pnConnection = nConnection;
        if (pnStatement != nullptr) *pnStatement = nStatement;
        return b;
    }

    // One browse step of a file opened in a context, on an item ("" for the file's own order): false
    // past either end, and on a read that failed (the test's failure then).
    bool bBrowseStep(INATable* piTable, tavrin::CContext* pclContexte, const wchar_t* pszItem,
                     eNA_PARSEDIRECTION eSens) {
        eNA_LOCKTYPE eObtenu = verbs::SANS_BLOCAGE;
        if (piTable->bQLitxxx(pclContexte, pszItem, eSens, 1, verbs::SANS_BLOCAGE, &eObtenu, 0, m_piError) !=
            1) {
            ADD_FAILURE() << "read: " << sErreur(m_piError);
            return false;
        }
        int bDehors = 1;
        EXPECT_EQ(piTable->bQEnDehors(pclContexte, pszItem, &bDehors, m_piError), 1) << sErreur(m_piError);
        return bDehors == 0;
    }

    // The text of an item of the context's current record, "NULL" when the item holds none.
    std::wstring sItem(INATable* piTable, tavrin::CContext* pclContexte, INAItemDescription* piItem) {
        CNAKQRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(pclContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return L"(no record)";
        std::wstring s = L"NULL";
        if (pclRecord->vbItemValueDefined(piItem, 0)) {
            CAny cl;
            pclRecord->vGetItemValue(&cl, piItem, 0);
            s = sTexte(cl);
        }
        // Handing the record back gives its reference back.
        piTable->bSetRecord(pclContexte, pclRecord, m_piError);
        return s;
    }

    // The key index of the next key a test adds on its own.
    int nNextKey() { return m_nKeys++; }

    CTestDriver m_clDriver;
    CNADriverSQL* m_pclSQL = nullptr;
    INADriver* m_piDriver = nullptr;
    int m_nSQL = -1;
    tavrin::CRuntimeDataSourceDescription* m_pclFichier = nullptr;
    INAError* m_piError = nullptr;

private:
    int m_nOffset = 0;
    int m_nItems = 0;
    int m_nKeys = 0;
};

}  // namespace pgntest
