// The statement engine's cursor logic on results it is given, without a server: rows deleted or
// modified by the same context, the refresh causes, writes seen by another browse of the context,
// the record-not-found failures, and the next result window kept in a record cache. A scripted
// direct SQL statement answers each text the engine executes with the rows the test gives, in
// order, and keeps the texts, so that the windows the engine asks for can be checked.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "access/record.h"
#include "access/record_cache.h"
#include "access/record_id.h"
#include "scripted_statement.h"
#include "statement/convert_variant.h"
#include "statement_table_fixture.h"
#include "value_helpers.h"

namespace {

using pgntest::CScriptedDriverScope;
using pgntest::CScriptRow;
using pgntest::CStatementTable;
using pgntest::STScriptAnswer;
using STKey = tavrin::CRuntimeItemDescription::STKey;

constexpr auto FIRST = static_cast<eNA_PARSEDIRECTION>(0);
constexpr auto LAST = static_cast<eNA_PARSEDIRECTION>(1);
constexpr auto NEXT = static_cast<eNA_PARSEDIRECTION>(2);
constexpr auto PREVIOUS = static_cast<eNA_PARSEDIRECTION>(3);
constexpr auto NO_LOCK = static_cast<eNA_LOCKTYPE>(0);
constexpr auto NO_FLAGS = static_cast<NA_WRITEPARSEFLAGS>(0);

// The rows of the table "client" (Id, Nom): Id 1 to n, Nom "a", "b" ...
std::vector<CScriptRow> vRows(int nFrom, int nTo) {
    std::vector<CScriptRow> v;
    for (int i = nFrom; i <= nTo; ++i) v.push_back({std::to_string(i), std::string(1, static_cast<char>('a' + i - 1))});
    return v;
}

class StatementCursor : public ::testing::Test {
protected:
    // A table of an identifier (the primary key) and a name with duplicates, read in windows of the
    // given size (0: one result holds every row).
    void Open(int nWindow) {
        STKey stPrimary;
        stPrimary.bKey = stPrimary.bUnique = stPrimary.bPrimary = true;
        STKey stDuplicates;
        stDuplicates.bKey = stDuplicates.bDuplicates = true;
        const std::wstring sExtended = L"ZT Cache Size=" + std::to_wstring(nWindow);
        m_sExtended = sExtended;
        m_pclTable = std::make_unique<CStatementTable>(
            std::initializer_list<pgntest::STGoldenItem>{{L"Id", NA_IT_I4, 4, stPrimary},
                                                         {L"Nom", NA_IT_TEXTE, 11, stDuplicates}},
            CStatementTable::STHost{m_sExtended.c_str(), 4, -1});
        ASSERT_TRUE(m_pclTable->bReady());
        m_clScope.clScript().fnAnswer = [this](const std::string&) {
            if (m_qAnswers.empty()) return STScriptAnswer{};
            STScriptAnswer st = m_qAnswers.front();
            m_qAnswers.pop_front();
            return st;
        };
    }
    void Answer(std::vector<CScriptRow> vRows, uint64_t nAffected = 1) {
        m_qAnswers.push_back({std::move(vRows), nAffected});
    }
    CNADataAccess* pclAccess() { return m_pclTable->pclAccess(); }
    // The browse statement of an item (the data access keeps it).
    CNAStatement* pclStatement(const wchar_t* pszItem) {
        CNAStatement* pcl = pclAccess()->_pclFindStatement(pszItem);
        if (pcl != nullptr) pcl->nRelease();
        return pcl;
    }
    // A move inside the result the statement holds (a new browse through the data access would run
    // the query again); the identifier then read, -1 out of range.
    int nMove(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection) {
        CNAStatement* pcl = pclStatement(pszItem);
        m_clError.Reset();
        if (!pcl->bFetch(eDirection, 1, 1, nullptr, &m_clError)) return -3;
        return nId(pszItem);
    }
    // A browse step of the runtime on an item.
    int bRead(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection) {
        eNA_LOCKTYPE eOut = NO_LOCK;
        m_clError.Reset();
        return pclAccess()->bQLitxxx(pszItem, eDirection, 1, NO_LOCK, &eOut, NO_FLAGS, &m_clError);
    }
    // The identifier of the current record, -1 out of range.
    int nId(const wchar_t* pszItem = L"Id") {
        CNAStatement* pcl = pclStatement(pszItem);
        if (pcl == nullptr || pcl->bOutOfRange()) return -1;
        CAny cl;
        if (!m_pclTable->pclRecord()->pclGetColumnNoRef(L"Id")->bGetCurrentValue(&cl, 0, nullptr)) return -2;
        int32_t n = 0;
        memcpy(&n, cl.pbyGetZone(), sizeof n);
        return n;
    }
    std::string sName() {
        CAny cl;
        if (!m_pclTable->pclRecord()->pclGetColumnNoRef(L"Nom")->bGetCurrentValue(&cl, 0, nullptr)) return "(failed)";
        const char* psz = nullptr;
        cl->nGetPCASTR(&psz);
        return psz != nullptr ? psz : "";
    }
    // The identifiers met by moving in one direction until out of range.
    std::vector<int> vWalk(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection) {
        std::vector<int> v;
        for (int n = 0; n < 20; ++n) {
            if (!bRead(pszItem, eDirection)) {
                ADD_FAILURE() << "read failed";
                break;
            }
            if (pclStatement(pszItem)->bOutOfRange()) break;
            v.push_back(nId(pszItem));
        }
        return v;
    }
    const std::vector<std::string>& vSent() { return m_clScope.clScript().vSent; }

    CScriptedDriverScope m_clScope;
    std::wstring m_sExtended;
    std::unique_ptr<CStatementTable> m_pclTable;
    std::deque<STScriptAnswer> m_qAnswers;
    CNAError m_clError;
};

// A row deleted by the same context stays in the result but later moves skip it, in both
// directions, and the count known from the browse leaves it out.
TEST_F(StatementCursor, DeletedRowsAreSkippedAndCounted) {
    Open(0);
    Answer(vRows(1, 5));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    ASSERT_EQ(nMove(L"Id", NEXT), 2);
    CNAStatement* pcl = pclStatement(L"Id");
    EXPECT_EQ(pcl->bSaveDeletedRecord(-1), 1);
    EXPECT_EQ(pcl->bCurrentRowDeleted(), 1);
    EXPECT_EQ(pcl->bSaveDeletedRecord(3), 1);
    // A row past the result changes nothing.
    EXPECT_EQ(pcl->bSaveDeletedRecord(9), 1);
    EXPECT_EQ(pcl->nGetDeletedRows(), 2u);
    EXPECT_EQ(pcl->nGetRecordSaveEntry(1), -2);
    EXPECT_EQ(pcl->nGetRecordSaveEntry(3), -2);
    EXPECT_EQ(pcl->nGetRecordSaveEntry(2), -1);

    std::vector<int> v;
    for (int n = nMove(L"Id", NEXT); n > 0; n = nMove(L"Id", NEXT)) v.push_back(n);
    EXPECT_EQ(v, (std::vector<int>{3, 5}));
    v = {nMove(L"Id", LAST)};
    for (int n = nMove(L"Id", PREVIOUS); n > 0; n = nMove(L"Id", PREVIOUS)) v.push_back(n);
    EXPECT_EQ(v, (std::vector<int>{5, 3, 1}));
    // Two rows moved over from the first: the deleted one does not count.
    EXPECT_EQ(nMove(L"Id", FIRST), 1);
    EXPECT_EQ(pcl->bFetch(NEXT, 1, 2, nullptr, &m_clError), 1);
    EXPECT_EQ(nId(), 5);
    int64_t nCount = -1;
    EXPECT_EQ(pcl->bGetNbEnrCurrentParse(&nCount, 0, 0), 1);
    EXPECT_EQ(nCount, 3);
    // All of it from one result: one text sent.
    EXPECT_EQ(vSent().size(), 1u);
}

// A row modified by the same context and read again comes from its kept copy, not from the result
// that still holds the old values.
TEST_F(StatementCursor, AModifiedRowIsReadFromItsKeptCopy) {
    Open(0);
    Answer(vRows(1, 4));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    ASSERT_EQ(nMove(L"Id", NEXT), 2);
    ASSERT_EQ(nMove(L"Id", NEXT), 3);
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", pgntest::clTextA("zz")));
    CNAStatement* pcl = pclStatement(L"Id");
    const int nSave = pclAccess()->nKeepCurrentRecordSave(&m_clError);
    ASSERT_NE(nSave, -1);
    ASSERT_EQ(pcl->bKeepModifiedRecordSave(2, nSave), 1);
    pclAccess()->nReleaseRecordSave(nSave);
    EXPECT_EQ(pcl->nGetRecordSaveEntry(2), nSave);

    ASSERT_EQ(nMove(L"Id", FIRST), 1);
    EXPECT_EQ(sName(), "a");
    ASSERT_EQ(nMove(L"Id", NEXT), 2);
    ASSERT_EQ(nMove(L"Id", NEXT), 3);
    EXPECT_EQ(sName(), "zz");
    ASSERT_EQ(nMove(L"Id", NEXT), 4);
    EXPECT_EQ(sName(), "d");
    ASSERT_EQ(nMove(L"Id", PREVIOUS), 3);
    EXPECT_EQ(sName(), "zz");
}

// A stale result (cause 1) is not made merely relocatable (cause 2) by a later write; while stale,
// a delete marks nothing in the old result; a new browse from the first record clears the cause.
TEST_F(StatementCursor, RefreshCauses) {
    Open(0);
    Answer(vRows(1, 3));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    CNAStatement* pcl = pclStatement(L"Id");
    EXPECT_EQ(pcl->eParseNeedUpdate(), CNAStatement::PNU_NONE);
    pcl->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, -1);
    EXPECT_EQ(pcl->eParseNeedUpdate(), CNAStatement::PNU_RELOCATE);
    pcl->SetParseNeedUpdate(CNAStatement::PNU_REFRESH, -1);
    pcl->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, -1);
    EXPECT_EQ(pcl->eParseNeedUpdate(), CNAStatement::PNU_REFRESH);
    EXPECT_EQ(pcl->bSaveDeletedRecord(-1), 1);
    EXPECT_EQ(pcl->nGetDeletedRows(), 0u);
    EXPECT_EQ(pcl->bCurrentRowDeleted(), 0);
    Answer(vRows(1, 3));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    EXPECT_EQ(pcl->eParseNeedUpdate(), CNAStatement::PNU_NONE);
    EXPECT_EQ(nId(), 1);
}

// A record deleted through one browse is seen by the other browse of the context that stands on it:
// its row is marked and its next move skips it. A browse that stands elsewhere becomes stale.
TEST_F(StatementCursor, AWriteIsSeenByTheOtherBrowsesOfTheContext) {
    Open(0);
    Answer(vRows(1, 4));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    ASSERT_EQ(bRead(L"Id", NEXT), 1);
    ASSERT_EQ(nId(), 2);
    // The browse by name, on the same record.
    Answer(vRows(1, 4));
    ASSERT_EQ(bRead(L"Nom", FIRST), 1);
    ASSERT_EQ(bRead(L"Nom", NEXT), 1);
    ASSERT_EQ(nId(L"Nom"), 2);

    const size_t nBefore = vSent().size();
    Answer({}, 1);
    ASSERT_EQ(pclAccess()->bQSupprime(0, NO_LOCK, &m_clError), 1) << m_clError.nGetUserErrorCode();
    ASSERT_EQ(vSent().size(), nBefore + 1);
    EXPECT_EQ(vSent().back().rfind("DELETE FROM \"client\" WHERE ", 0), 0u) << vSent().back();
    CNAStatement* pclById = pclStatement(L"Id");
    EXPECT_EQ(pclById->nGetRecordSaveEntry(1), -2);
    EXPECT_EQ(pclById->eParseNeedUpdate(), CNAStatement::PNU_NONE);
    EXPECT_EQ(nMove(L"Id", NEXT), 3);
    EXPECT_EQ(nMove(L"Id", PREVIOUS), 1);
    EXPECT_EQ(vSent().size(), nBefore + 1);

    // The browse by name moves to record 4 and deletes it: record 1, where the browse by identifier
    // stands, is not the deleted one, so that browse must be read again before it moves.
    ASSERT_EQ(bRead(L"Nom", NEXT), 1);
    ASSERT_EQ(bRead(L"Nom", NEXT), 1);
    ASSERT_EQ(nId(L"Nom"), 4);
    Answer({}, 1);
    ASSERT_EQ(pclAccess()->bQSupprime(0, NO_LOCK, &m_clError), 1);
    EXPECT_EQ(pclStatement(L"Id")->eParseNeedUpdate(), CNAStatement::PNU_REFRESH);
}

// An UPDATE that changed no row is refused as a record that changed under the browse: code 13 of the
// record-changed kind, with the record's values. So is a stale browse whose record the complete cache
// no longer holds, which then stays broken and out of range.
TEST_F(StatementCursor, ARecordThatVanishedIsTheRecordChangedError) {
    Open(0);
    Answer(vRows(1, 3));
    ASSERT_EQ(bRead(L"Id", FIRST), 1);
    ASSERT_TRUE(m_pclTable->bSet(L"Nom", pgntest::clTextA("neuf")));
    Answer({}, 0);
    EXPECT_EQ(pclAccess()->bQModifie(0, NO_FLAGS, NO_LOCK, &m_clError), 0);
    EXPECT_EQ(vSent().back().rfind("UPDATE \"client\" SET \"Nom\" = 'neuf' WHERE ", 0), 0u) << vSent().back();
    EXPECT_EQ(m_clError.nGetUserErrorCode(), 13u);
    EXPECT_EQ(m_clError.eGetErrorType(), NA_ERRORTYPE_RECORDCHANGED);
    EXPECT_NE(std::wstring(m_clError.StringDump().pszGet()).find(L"Valeurs de l'enregistrement"), std::wstring::npos);

    // The whole result in the statement's cache, then a kept record it does not hold.
    CNAStatement* pcl = pclStatement(L"Id");
    pcl->EnableCache(1);
    ASSERT_EQ(nMove(L"Id", LAST), 3);
    ASSERT_EQ(pcl->bCacheCompleted(), 1);
    ASSERT_TRUE(m_pclTable->bSet(L"Id", pgntest::clFixed(VG_I4, int32_t{99})));
    ASSERT_TRUE(m_pclTable->bKeepAsRead());
    const int nGone = pclAccess()->nKeepOriginalRecordSave(nullptr, &m_clError);
    ASSERT_NE(nGone, -1);
    pcl->SetParseNeedUpdate(CNAStatement::PNU_RELOCATE, nGone);
    pclAccess()->nReleaseRecordSave(nGone);
    CNAError clError;
    EXPECT_EQ(pcl->bUpdateParsePositionInRecordCache(&clError), 0);
    EXPECT_EQ(clError.nGetUserErrorCode(), 13u);
    EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_RECORDCHANGED);
    EXPECT_EQ(pcl->bParseBroken(), 1);
    EXPECT_EQ(pcl->bOutOfRange(), 1);
    EXPECT_EQ(pcl->bFound(), 0);
}

// A full window continues with the next one, asked from the last row of the record cache; the cache
// then holds both windows, so that moving back needs no query.
TEST_F(StatementCursor, TheNextWindowContinuesTheRecordCache) {
    Open(3);
    // The browse opened as the data access opens it, with a record cache from the start.
    CNAStatement* pcl = pclAccess()->_pclInitStatement(L"Id");
    ASSERT_NE(pcl, nullptr);
    pcl->nRelease();
    CNACommand* pclCommand = m_pclTable->pclCommand();
    int64_t nTarget = 0;
    ASSERT_EQ(pclAccess()->bBuildSelect(pclCommand, pcl, L"Id", 1, NO_FLAGS, &nTarget, &m_clError), 1);
    pcl->_SetQuery(pclCommand);
    pclCommand->nRelease();
    Answer(vRows(1, 3));
    ASSERT_EQ(pcl->bExecute(NO_FLAGS, CNAStatement::NA_ST_DIRECT, &m_clError), 1);
    EXPECT_EQ(pcl->nGetWindowLimit(), 3);
    pcl->EnableCache(1);
    ASSERT_EQ(nMove(L"Id", FIRST), 1);
    Answer(vRows(4, 5));
    const size_t nBefore = vSent().size();
    std::vector<int> v;
    for (int n = nMove(L"Id", NEXT); n > 0; n = nMove(L"Id", NEXT)) v.push_back(n);
    EXPECT_EQ(v, (std::vector<int>{2, 3, 4, 5}));
    ASSERT_EQ(vSent().size(), nBefore + 1);
    EXPECT_NE(vSent().back().find("WHERE \"Id\">3"), std::string::npos) << vSent().back();
    ASSERT_NE(pcl->pclGetRecordCacheNoRef(), nullptr);
    EXPECT_EQ(pcl->pclGetRecordCacheNoRef()->nGetCount(), 5);
    EXPECT_EQ(pcl->bCacheCompleted(), 1);
    // Back to the first row from the cache alone.
    v = {nMove(L"Id", LAST)};
    for (int n = nMove(L"Id", PREVIOUS); n > 0; n = nMove(L"Id", PREVIOUS)) v.push_back(n);
    EXPECT_EQ(v, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(vSent().size(), nBefore + 1);
}

// A modify or a delete that nothing shows to name one row (a table whose description holds no key
// over every row and gives no place of its rows, a query) first counts the rows its values name: more
// than one refuses it with error 84 before its text is sent; one lets it go. A key of the table sends
// the write alone (the other tests here).
TEST_F(StatementCursor, AWriteWhoseValuesMayNameSeveralRowsIsCountedFirst) {
    STKey stDuplicates;
    stDuplicates.bKey = stDuplicates.bDuplicates = true;
    struct {
        bool bQuery;
        size_t nRows;  // the rows the values name
    } const aCases[] = {{false, 2}, {false, 1}, {true, 2}, {true, 0}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nRows) + (c.bQuery ? " query" : " table"));
        CStatementTable t({{L"Nom", NA_IT_TEXTE, 11, stDuplicates, true, {}, L"client", L"Nom"},
                           {L"Ville", NA_IT_TEXTE, 11, {}, true, {}, L"client", L"Ville"}},
                          {}, c.bQuery ? L"REQ_CLIENT" : L"client");
        ASSERT_TRUE(t.bReady());
        if (c.bQuery) {
            t.pclAccess()->SetSourceIsQuery();
            ASSERT_TRUE(t.pclAccess()->_bInitCurrentRecord(&m_clError));
        }
        m_clScope.clScript().vSent.clear();
        m_clScope.clScript().fnAnswer = [&c](const std::string& s) {
            STScriptAnswer st;
            if (s.rfind("SELECT 1 FROM ", 0) == 0) st.vRows.assign(c.nRows, CScriptRow{"1"});
            return st;
        };
        ASSERT_TRUE(t.bSet(L"Nom", pgntest::clTextA("Martin")));
        ASSERT_TRUE(t.bKeepAsRead());
        ASSERT_TRUE(t.bSet(L"Ville", pgntest::clTextA("Lyon")));
        CNAError clModify;
        EXPECT_EQ(t.pclAccess()->bQModifie(0, NO_FLAGS, NO_LOCK, &clModify), c.nRows > 1 ? 0 : 1);
        CNAError clDelete;
        EXPECT_EQ(t.pclAccess()->bQSupprime(0, NO_LOCK, &clDelete), c.nRows > 1 ? 0 : 1);
        const std::string sRead = " FROM \"client\" WHERE \"Nom\"='Martin' AND \"Ville\" IS NULL";
        const std::string sWritten = " FROM \"client\" WHERE \"Nom\"='Martin' AND \"Ville\"='Lyon'";
        if (c.nRows > 1) {
            EXPECT_EQ(clModify.nGetUserErrorCode(), 84u);
            EXPECT_EQ(clModify.eGetErrorType(), NA_ERRORTYPE_UNSUPPORTED);
            EXPECT_EQ(clDelete.nGetUserErrorCode(), 84u);
            EXPECT_EQ(vSent(), (std::vector<std::string>{"SELECT 1" + sRead + " LIMIT 2",
                                                         "SELECT 1" + sRead + " LIMIT 2"}));
        } else {
            EXPECT_EQ(vSent(), (std::vector<std::string>{
                                   "SELECT 1" + sRead + " LIMIT 2",
                                   "UPDATE \"client\" SET \"Ville\" = 'Lyon' WHERE \"Nom\"='Martin' AND "
                                   "\"Ville\" IS NULL",
                                   "SELECT 1" + sWritten + " LIMIT 2", "DELETE" + sWritten}));
        }
    }
}

// On a server that gives nothing back from a write (no RETURNING), a record told apart by its row's
// place keeps none after its modify or its add: the place it had names the row as it was, or another
// row. Its next write goes by its values, counted first. The table's file, part of the place, is the
// server's function from 9.0 on, the catalogue's before.
TEST_F(StatementCursor, AWriteThatGivesNoPlaceBackLeavesTheRecordWithoutOne) {
    struct {
        int nMajor;
        const char* pszFile;
    } const aVersions[] = {
        {15, "pg_catalog.pg_relation_filenode(tableoid)"},
        {8, "(SELECT c.relfilenode FROM pg_catalog.pg_class c WHERE c.oid = \"client\".tableoid)"},
    };
    for (const auto& stVersion : aVersions) {
        SCOPED_TRACE(stVersion.nMajor);
        STKey stDuplicates;
        stDuplicates.bKey = stDuplicates.bDuplicates = true;
        CStatementTable t({{L"Nom", NA_IT_TEXTE, 11, stDuplicates}, {L"Ville", NA_IT_TEXTE, 11, {}}});
        ASSERT_TRUE(t.bReady());
        t.pclConnection()->m_nServerMajor = stVersion.nMajor;
        CNADataSourceDescription* pclDatabase = t.pclAccess()->pclGetImportedDataSourceDesc();
        ASSERT_NE(pclDatabase, nullptr);
        pclDatabase->SetRowsHaveServerPlace(true);
        pclDatabase->nExternalRelease();
        ASSERT_TRUE(t.pclAccess()->_bInitCurrentRecord(&m_clError));
        ASSERT_TRUE(t.pclRecord()->bNamedByRowPlace());
        t.pclConnection()->m_bReturning = 0;
        m_clScope.clScript().fnAnswer = [](const std::string& s) {
            STScriptAnswer st;
            if (s.rfind("SELECT 1 FROM ", 0) == 0) st.vRows.assign(1, CScriptRow{"1"});
            return st;
        };
        // The record as read from its row, with the row's place.
        const auto Read = [&t](const char* pszNom) {
            ASSERT_TRUE(t.bSet(L"Nom", pgntest::clTextA(pszNom)));
            CNARecordId* pclId = t.pclRecord()->pclGetCurrentValueNoRef()->pclGetRecordIdNoRef();
            ASSERT_NE(pclId, nullptr);
            const std::string sPlace = "42 (0,7) 9 16384";
            static_cast<CNARecordId_RowId*>(pclId)->pclGetRowIdNoRef()->bSetValue(
                reinterpret_cast<const unsigned char*>(sPlace.data()), sPlace.size(), nullptr);
            ASSERT_TRUE(t.bKeepAsRead());
        };
        const std::string sPlace = " WHERE tableoid = 42 AND ctid = '(0,7)' AND xmin = '9' AND " +
                                   std::string(stVersion.pszFile) + " = 16384";

        ASSERT_NO_FATAL_FAILURE(Read("Martin"));
        m_clScope.clScript().vSent.clear();
        ASSERT_TRUE(t.bSet(L"Ville", pgntest::clTextA("Lyon")));
        ASSERT_EQ(t.pclAccess()->bQModifie(0, NO_FLAGS, NO_LOCK, &m_clError), 1);
        ASSERT_EQ(t.pclAccess()->bQSupprime(0, NO_LOCK, &m_clError), 1);
        const std::string sLyon = " FROM \"client\" WHERE \"Nom\"='Martin' AND \"Ville\"='Lyon'";
        EXPECT_EQ(vSent(), (std::vector<std::string>{"UPDATE \"client\" SET \"Ville\" = 'Lyon'" + sPlace,
                                                     "SELECT 1" + sLyon + " LIMIT 2", "DELETE" + sLyon}));

        ASSERT_NO_FATAL_FAILURE(Read("Martin"));
        ASSERT_TRUE(t.bSet(L"Nom", pgntest::clTextA("Durand")));
        m_clScope.clScript().vSent.clear();
        ASSERT_EQ(t.pclAccess()->bQAjoute(NO_FLAGS, NO_LOCK, &m_clError), 1);
        ASSERT_TRUE(t.bSet(L"Ville", pgntest::clTextA("Nice")));
        ASSERT_EQ(t.pclAccess()->bQModifie(0, NO_FLAGS, NO_LOCK, &m_clError), 1);
        const std::string sAdded = " WHERE \"Nom\"='Durand' AND \"Ville\"='Lyon'";
        EXPECT_EQ(vSent(), (std::vector<std::string>{
                               "INSERT INTO \"client\" (\"Nom\",\"Ville\") VALUES ( 'Durand' , 'Lyon' )",
                               "SELECT 1 FROM \"client\"" + sAdded + " LIMIT 2",
                               "UPDATE \"client\" SET \"Ville\" = 'Nice'" + sAdded}));
    }
}

}  // namespace
