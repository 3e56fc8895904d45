// A PostgreSQL data access on a small table that the runtime describes, without a server: the module's
// driver, a connection that is never opened and the data access's current record, so that the
// statement engine builds its SQL texts exactly as it does on the driver's road.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/data_access.h"
#include "access/record.h"
#include "driver/data_source_description.h"
#include "driver/item_description.h"
#include "driver/na_error.h"
#include "host/runtime/connection_description.h"
#include "host/runtime/runtime_description.h"
#include "postgresql/psql_connection.h"
#include "postgresql/psql_data_access.h"
#include "postgresql/psql_driver.h"
#include "sql/na_command.h"
#include "statement/na_column.h"
#include "statement/statement.h"
#include "values/any.h"

namespace pgntest {

// The connection as a server of a chosen version answers it: only the RETURNING support depends on
// the version, the rest of the dialect is the PostgreSQL connection's own.
class CGoldenConnection : public CPSQLConnection {
public:
    using CPSQLConnection::CPSQLConnection;
    int bSupportInsertReturning() override { return m_bReturning; }
    int m_bReturning = 1;
};

// The PostgreSQL data access, which a test may make a query source on one table: its writes then
// go to the table behind the items, under the items' names in that table.
class CGoldenDataAccess : public CPSQLDataAccess {
public:
    using CPSQLDataAccess::CPSQLDataAccess;
    void SetSourceIsQuery() { m_bSourceIsQuery = 1; }
};

// One runtime item of the table: name, type, size and key.
struct STGoldenItem {
    const wchar_t* pszName;
    eNA_ITEMTYPE eType;
    int nSize;
    tavrin::CRuntimeItemDescription::STKey stKey;
    bool bNullAllowed = true;
    // Names of the components of a composite key.
    std::initializer_list<const wchar_t*> lstComponents = {};
    // The table and the column the item comes from when the source is a query (none: its own).
    const wchar_t* pszSourceTable = nullptr;
    const wchar_t* pszNameInSource = nullptr;
};

class CStatementTable {
public:
    // The table "Client" stored as "client" on a connection with the given extended information.
    // The runtime's connection description: its interface version (before 4 it gives no cache size)
    // and the cache size it gives.
    struct STHost {
        const wchar_t* pszExtended = L"";
        int nVersion = 4;
        int64_t nCacheSize = -1;
    };

    CStatementTable(std::initializer_list<STGoldenItem> lstItems, const STHost& stHost,
                    const wchar_t* pszDBTable = L"client") {
        if (CNADriver::s_pclDriver == nullptr) {
            m_pclDriver = new CPSQLDriver;
            m_pclDriver->ExternalAddRef();
            CNADriver::s_pclDriver = m_pclDriver;
        }
        m_piHost = new tavrin::CConnectionDescription;
        m_piHost->Server(L"golden").DataBase(L"ventes").ExtendedInfo(stHost.pszExtended);
        m_piHost->Version(stHost.nVersion).CacheSize(stHost.nCacheSize);
        m_pclConnection = new CGoldenConnection(L"golden", m_piHost);
        m_pclConnection->AddRef();

        m_pclFile = new tavrin::CRuntimeDataSourceDescription(L"Client", pszDBTable);
        int nOffset = 0;
        int nPhysical = 0;
        int nKey = 0;
        for (const STGoldenItem& st : lstItems) {
            auto* pclItem = new tavrin::CRuntimeItemDescription(st.pszName, st.eType, st.nSize);
            if (st.stKey.bKey) pclItem->SetKey(st.stKey, nKey++);
            pclItem->SetNullAllowed(st.bNullAllowed);
            if (st.pszSourceTable != nullptr) pclItem->SetSource(st.pszSourceTable, st.pszNameInSource);
            for (const wchar_t* pszComponent : st.lstComponents) {
                auto* pclComponent =
                    static_cast<tavrin::CRuntimeItemDescription*>(m_pclFile->piNAGetItem(pszComponent));
                if (pclComponent == nullptr) continue;
                pclItem->AddComponent(pclComponent);
                pclComponent->nExternalRelease();
            }
            // Every item has its place in the runtime's record, composite keys (listed last) too.
            pclItem->SetPhysicalIndice(nPhysical++);
            if (!st.stKey.bComposed) {
                pclItem->SetOffset(nOffset);
                nOffset += st.nSize;
            }
            m_pclFile->AddItem(pclItem);
            pclItem->nExternalRelease();
        }
        CNAError clError;
        m_pclAccess = new CGoldenDataAccess(m_pclFile, m_pclConnection, &clError);
        m_pclAccess->AddRef();
        // The table as the database describes it when the runtime opens it: its columns with the
        // same types, keys, NULL constraints and the database's own identifier.
        auto* pclDatabase = new CNADataSourceDescription(m_pclConnection);
        pclDatabase->ExternalAddRef();
        pclDatabase->SetLogicalName(L"Client");
        pclDatabase->SetDBName(pszDBTable);
        int nColumn = 0;
        for (const STGoldenItem& st : lstItems) {
            if (st.stKey.bComposed) {
                std::vector<CTString> vParts;
                for (const wchar_t* pszComponent : st.lstComponents) vParts.emplace_back(pszComponent);
                if (st.stKey.bPrimary || st.stKey.bUnique)
                    pclDatabase->_AddUniqueIndex(
                        (std::wstring(pszDBTable) + L"_" + st.pszName + L"_key").c_str(), std::move(vParts));
                continue;
            }
            uint16_t wKey = 0;
            if (st.stKey.bPrimary)
                wKey = CNAItemDescription::KEY_PRIMARY;
            else if (st.stKey.bUnique)
                wKey = CNAItemDescription::KEY_UNIQUE;
            else if (st.stKey.bDuplicates)
                wKey = CNAItemDescription::KEY_DUPLICATES;
            pclDatabase->bAddItem(st.pszName, L"", st.pszName, 1, static_cast<unsigned>(st.nSize), st.eType,
                                  nColumn, wKey != 0 ? nColumn : -1, wKey, 0, 0, &clError);
            CNAItemDescription* pclColumn = pclDatabase->pclGetItemNoRef(nColumn++);
            if (pclColumn != nullptr) pclColumn->SetNullable(st.bNullAllowed && !st.stKey.bPrimary);
            // The index behind a unique key, as the server names it.
            if (st.stKey.bPrimary || st.stKey.bUnique)
                pclDatabase->_AddUniqueIndex((std::wstring(pszDBTable) + L"_" + st.pszName + L"_key").c_str(),
                                             {CTString(st.pszName)});
        }
        m_pclAccess->SetImportedDataSourceDesc(pclDatabase);
        pclDatabase->nExternalRelease();
        m_bReady = m_pclAccess->_bInitCurrentRecord(&clError);
        m_sInitError = clError.StringDump().pszGet();
    }
    explicit CStatementTable(std::initializer_list<STGoldenItem> lstItems)
        : CStatementTable(lstItems, STHost{}) {}
    ~CStatementTable() {
        for (CNAStatement* pcl : m_vStatements) pcl->nRelease();
        m_pclAccess->nRelease();
        m_pclFile->nExternalRelease();
        if (CNADriver::s_pclDriver != nullptr)
            CNADriver::s_pclDriver->nReleaseConnection(m_pclConnection);
        else
            m_pclConnection->nRelease();
        m_piHost->nExternalRelease();
        if (m_pclDriver != nullptr) {
            m_pclDriver->nExternalRelease();
            if (CNADriver::s_pclDriver == m_pclDriver) CNADriver::s_pclDriver = nullptr;
        }
    }
    CStatementTable(const CStatementTable&) = delete;
    CStatementTable& operator=(const CStatementTable&) = delete;

    bool bReady() const { return m_bReady; }
    const std::wstring& sInitError() const { return m_sInitError; }
    CGoldenDataAccess* pclAccess() const { return m_pclAccess; }
    CGoldenConnection* pclConnection() const { return m_pclConnection; }
    CNARecord* pclRecord() const { return m_pclAccess->pclGetCurrentRecordNoRef(); }
    tavrin::CRuntimeDataSourceDescription* pclFile() const { return m_pclFile; }

    // A new statement of the data access, kept until the table goes.
    CNAStatement* pclStatement() {
        CNAStatement* pcl = m_pclAccess->pclAllocStatement();
        if (pcl == nullptr) return nullptr;
        pcl->AddRef();
        m_vStatements.push_back(pcl);
        return pcl;
    }
    // A new command of the connection, released with the reference the caller gives back.
    CNACommand* pclCommand() {
        CNAError clError;
        CNACommand* pcl = m_pclAccess->pclAllocCommand(&clError);
        if (pcl != nullptr) pcl->AddRef();
        return pcl;
    }

    // The current record's value of an item.
    bool bSet(const wchar_t* pszItem, const CAny& clValue) {
        CNAColumn* pclColumn = pclRecord()->pclGetColumnNoRef(pszItem);
        CNAError clError;
        return pclColumn != nullptr && pclColumn->bSetValue(&clValue, 0, &clError) == 1;
    }
    // The current values become the row as read.
    bool bKeepAsRead() {
        CNAError clError;
        return pclRecord()->bCopyCurrentRecordToOriginalRecord(&clError) == 1;
    }

private:
    CPSQLDriver* m_pclDriver = nullptr;
    tavrin::CConnectionDescription* m_piHost = nullptr;
    CGoldenConnection* m_pclConnection = nullptr;
    tavrin::CRuntimeDataSourceDescription* m_pclFile = nullptr;
    CGoldenDataAccess* m_pclAccess = nullptr;
    std::vector<CNAStatement*> m_vStatements;
    bool m_bReady = false;
    std::wstring m_sInitError;
};

// The text a command sends to the server, every parameter written in place.
inline std::wstring sSentText(CNACommand* pclCommand) {
    CNAError clError;
    const wchar_t* psz = pclCommand->pszGetFormatedSQLW(static_cast<CNACommand::ePARAMTYPECONV>(0), &clError);
    return psz != nullptr ? psz : L"(no text: " + std::wstring(clError.StringDump().pszGet()) + L")";
}

}  // namespace pgntest
