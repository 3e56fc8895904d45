/*
 * Carries out the SQL calls of a runtime that names connections and statements by number. A
 * numbered method opens a host call, turns the number into a held object, hands the work to the
 * statement, the connection or an overload that takes the connection itself, and ends the call
 * with the result and its errors. A statement with a result set stays in m_htStatements under its
 * serial number, so the reading calls have to fall between bExecute and bFreeStmt. The table and
 * database lists run catalogue queries through the internal bExecute and gather the rows into one
 * text separated by tabs and line ends.
 */
#include "driver/driver_sql.h"

#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/host_call.h"
#include "driver/na_error.h"
#include "statement/statement_sql.h"
#include "toolkit/string_array.h"
#include "toolkit/string_concat.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/xy_string.h"
#include "values/any.h"

// Shared by the instances of the class and raised before use, so the first generated name ends in
// 1. It keeps the keys built by _pclGetNewConnection apart from one another.
int CNADriverSQL::m_gnCnxNameGenerator = 0;

namespace {

// Source-file number of the raise sites of this class.
constexpr int knFichier = 51;
// Raised when a table or query lock is asked for by number while the connection has no open
// transaction.
constexpr unsigned knErrNoTransaction = 29;
// "Impossible de valider la transaction."
constexpr unsigned knErrCommit = 61;

// Begin, commit and rollback pass this same text to the connection; keeping it in one constant
// keeps the three calls in step.
constexpr const wchar_t* kpszTransaction = L"SQLTransaction";

// List flags of the runtime.
constexpr unsigned knListTables = 0x1;
constexpr unsigned knListViews = 0x2;
constexpr unsigned knListSystem = 0x4;
constexpr unsigned knListSorted = 0x10;
// Changes the form of a line, not the choice of what is listed: table lines become name, schema
// and type instead of schema.name, and link lines gain two rule codes at the end.
constexpr unsigned knListDetailed = 0x20;

// A list as the runtime reads it: a wide dynamic text without the NULL and second flags.
void __SetListText(CAny* pclList, const wchar_t* psz, intptr_t nLength) {
    // A caller that wants no list may pass null; the text is then dropped without an error.
    if (pclList == nullptr) return;
    pclList->SetType(VG_DSTRW, 0);
    // The length comes in characters but SetValue below takes bytes, hence the multiplication: 5
    // characters make 10 bytes where wchar_t has 2. The type is set first, so that the value is
    // written into a wide text.
    pclList->EffaceFlags();
    (*pclList)->SetValue(psz, static_cast<uint64_t>(nLength) * sizeof(wchar_t));
}

// For texts that end at their first zero character. A builder that knows its own length uses the
// overload above, which spares the count.
void __SetListText(CAny* pclList, const wchar_t* psz) {
    __SetListText(pclList, psz, static_cast<intptr_t>(wcslen(psz)));
}

// A whole text appended to a query (the builder takes a length; it adds nothing for -1).
int __bAjoute(CTStringConcatAW* pclQuery, const wchar_t* psz) {
    return pclQuery->Add(psz, static_cast<long>(wcslen(psz))) ? 1 : 0;
}

// Holds one reference on a statement for the length of a runtime call.
class CHeldStatement {
public:
    // Takes over a reference the caller already has, such as the one from _pclGetStatement, and
    // adds none. Passing a pointer on which no reference was taken would release one that belongs
    // to somebody else.
    explicit CHeldStatement(CNAStatementSQL* pcl) : m_pcl(pcl) {}
    ~CHeldStatement() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    // A copy would give the same reference back twice, so copying is ruled out.
    CHeldStatement(const CHeldStatement&) = delete;
    CHeldStatement& operator=(const CHeldStatement&) = delete;
    CNAStatementSQL* operator->() const { return m_pcl; }
    // Lends the pointer without a reference; it must not be kept beyond the life of this holder.
    CNAStatementSQL* pt() const { return m_pcl; }
    explicit operator bool() const { return m_pcl != nullptr; }

private:
    CNAStatementSQL* m_pcl;
};

// Holds the reference that a lookup by number took on a connection; it goes back through the
// driver, which closes a connection the runtime has already closed when this was the last use.
class CHeldConnection {
public:
    CHeldConnection(CNADriver* pclDriver, CNAConnectionDescription* pcl)
        : m_pclDriver(pclDriver), m_pcl(pcl) {}
    ~CHeldConnection() {
        // An unknown connection number gives a null pointer here, and there is then nothing to
        // give back.
        if (m_pcl == nullptr) return;
        // Going through the driver matters: a plain nRelease would lower the count but skip the
        // closing work described above. It is the fallback when there is no driver to ask.
        if (m_pclDriver != nullptr)
            m_pclDriver->nReleaseConnection(m_pcl);
        else
            m_pcl->nRelease();
    }
    CHeldConnection(const CHeldConnection&) = delete;
    CHeldConnection& operator=(const CHeldConnection&) = delete;
    CNAConnectionDescription* operator->() const { return m_pcl; }
    CNAConnectionDescription* pt() const { return m_pcl; }
    explicit operator bool() const { return m_pcl != nullptr; }

private:
    CNADriver* m_pclDriver;
    CNAConnectionDescription* m_pcl;
};

// The server answers the commit of a transaction it has given up (after an error in it) by rolling the
// transaction back, and says so in the command's tag alone, with no error: a program that asked for a
// commit (COMMIT, END, PREPARE TRANSACTION) must not take that for one. A text whose statement that got
// the tag asks for a rollback itself has what it asked; a word in a comment or a quoted text asks nothing.
int __bNotRolledBackInstead(CNAStatementSQL* pclStatement, CNAConnectionDescription* pclConnection,
                            const wchar_t* pszSQL, CNAError* pclError) {
    // The SQL text is needed as well as the statement, because the same tag is a success for a
    // text that asked for ROLLBACK and a failure for one that asked for COMMIT.
    if (!pclStatement->_bRolledBackUnasked(pszSQL)) return 1;
    // The server reported nothing, so the error is made here. The 0 returned below makes bExecute
    // release the statement and fail, although bExecuteDirect itself succeeded.
    CNAError::g_AddErrorIE(pclError, NA_ERRORTYPE_GENERIC, knFichier, 4, pclConnection, nullptr, nullptr,
                           knErrCommit);
    if (pclError != nullptr)
        pclError->AddUserMessageNoFormat(L"Le serveur a annulé la transaction au lieu de la valider.");
    return 0;
}

}  // namespace

CNADriverSQL::CNADriverSQL(CNADriver* pclDriver) : m_pclDriver(pclDriver) {}

CNADriverSQL::~CNADriverSQL() {
    // Statements whose numbers the runtime did not free leave the table here, together with the
    // driver object that gave them out.
    m_htStatements.SupprimeTout();
}

// --- Counts ----------------------------------------------------------------------------------------------

// A count already at 0 stays there: a release too many must not destroy an object still held.
int CNADriverSQL::nExternalRelease() {
    // The object has two counts, external and internal, and goes away when both are at 0. With
    // external 1 and internal 1, this call returns 0 but keeps the object; the later nRelease then
    // deletes it.
    if (m_nExternalRef == 0) return 0;
    // The new count is copied to a local because the object may be deleted on the next line, after
    // which no member can be read.
    const int nCount = static_cast<int>(--m_nExternalRef);
    if (nCount == 0 && m_nInternalRef == 0) delete this;
    return nCount;
}

int CNADriverSQL::nRelease() {
    // Mirror of nExternalRelease: whichever of the two counts reaches 0 last does the delete, so
    // both methods have to test the other count.
    if (m_nInternalRef == 0) return 0;
    const int nCount = static_cast<int>(--m_nInternalRef);
    if (nCount == 0 && m_nExternalRef == 0) delete this;
    return nCount;
}

int CNADriverSQL::bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) {
    return m_pclDriver != nullptr ? m_pclDriver->bSetVMAndLibShop(piLibShop, piVMData) : 0;
}

// --- Numbers ---------------------------------------------------------------------------------------------

CNAConnectionDescription* CNADriverSQL::_pclGetConnection(int nConnection) {
    // The pointer comes with a reference taken by the lookup, which is why callers wrap it in
    // CHeldConnection at once. Without a driver the answer is the same as for an unknown number.
    return m_pclDriver != nullptr ? m_pclDriver->pclGetConnectionByID(nConnection) : nullptr;
}

// The table lookup hands out a reference that the caller must release; CHeldStatement does so.
// Number 0 stands for no statement, as bExecute gives it for a text without a result set, and is
// answered without a search.
CNAStatementSQL* CNADriverSQL::_pclGetStatement(int nStatement) {
    if (nStatement == 0) return nullptr;
    return m_htStatements.pRecherche(nStatement);
}

CNAConnectionDescription* CNADriverSQL::_pclGetNewConnection(INAConnectionDescription* piDescription) {
    if (m_pclDriver == nullptr) return nullptr;
    CTString clKey;
    // The description alone gives the same key for two equal descriptions. The counter makes the
    // key unique, so a program that opens the same database twice gets two separate connections:
    // the first key ends in ";SQLConnecte1", the second in ";SQLConnecte2".
    m_pclDriver->bBuildCnxIdentification(&clKey, piDescription);
    ++m_gnCnxNameGenerator;
    clKey.AddPrintf(L";SQLConnecte%d", m_gnCnxNameGenerator);
    return m_pclDriver->_pclAddConnection(clKey.pszGet(), piDescription);
}

// --- Connections -----------------------------------------------------------------------------------------

int CNADriverSQL::bOpenConnection(int* pnConnection, INAConnectionDescription* piDescription,
                                  INAError*& rpiError) {
    // The number is set to 0 before anything can fail, so a failed opening leaves the caller with
    // 0 and not with an old number.
    CNAHostCall clCall(rpiError, true);
    if (pnConnection != nullptr) *pnConnection = 0;
    // The connection belongs to the driver's table, which holds it; this call takes no reference.
    CNAConnectionDescription* pclConnection = _pclGetNewConnection(piDescription);
    if (pclConnection == nullptr) return clCall.nEnd(0);
    // Marked before the opening starts, so that the flag is already in place while
    // _bOpenConnection works on the connection.
    pclConnection->m_bOpenedBySQLDriver = 1;
    if (!m_pclDriver->_bOpenConnection(pclConnection, clCall.pclGetError())) return clCall.nEnd(0);
    if (pnConnection != nullptr) *pnConnection = pclConnection->nGetSerial();
    return 1;
}

// Returns 1 even when the number is unknown or there is no driver: closing reports no failure. A
// call that still holds the connection keeps its reference, and CHeldConnection deals with the
// late release.
int CNADriverSQL::bCloseConnection(int nConnection, INAError*&) {
    CNAHostCallGuard clGuard;
    if (m_pclDriver != nullptr) m_pclDriver->_CloseConnectionById(nConnection);
    return 1;
}

// --- Statements --------------------------------------------------------------------------------------------

int CNADriverSQL::bExecute(CNAError* pclError, CNAStatementSQL** ppclStatement,
                           CNAConnectionDescription* pclConnection, const wchar_t* pszSQL,
                           CTabValParser* pclParameters, uint32_t nFlags) {
    *ppclStatement = nullptr;
    // On success with a result set, *ppclStatement carries the reference taken below and the
    // caller must release it. A null statement with a return of 1 means the text ran but has no
    // rows to read, as with an UPDATE; callers must test for it before fetching.
    CNAStatementSQL* pclStatement = pclAllocStatementSQL(pclConnection, pclError);
    if (pclStatement == nullptr) return 0;
    pclStatement->AddRef();
    // The runtime walks these rows forward once: they need not all be in memory at once.
    pclStatement->EnableRowByRow();
    // The order of the two tests counts: the tag of the command can be judged only once the text
    // has run, and || skips the second test when the execution has failed and already filled the
    // error.
    if (!pclStatement->bExecuteDirect(pszSQL, pclParameters, static_cast<NA_WRITEPARSEFLAGS>(nFlags),
                                      pclError) ||
        !__bNotRolledBackInstead(pclStatement, pclConnection, pszSQL, pclError)) {
        pclStatement->nRelease();
        return 0;
    }
    // Without a result set nothing remains to be read, so the reference is given back at once and
    // the caller sees null.
    if (pclStatement->bHasRowSet())
        *ppclStatement = pclStatement;
    else
        pclStatement->nRelease();
    return 1;
}

// Runs a text of the program and files the resulting statement under its serial number, which is
// what the runtime passes to the reading calls. A text without a result set gives number 0 and
// still succeeds.
int CNADriverSQL::bExecute(int* pnStatement, int nConnection, const wchar_t* pszSQL,
                           CTabValParser* pclParameters, unsigned nFlags, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return clCall.nEnd(0);
    // Texts that come from the program are noted on the connection before they run. The catalogue
    // queries of this class go straight to the internal bExecute and so are not noted as the
    // program's own.
    clConnection->NoteProgramStatement(pszSQL);
    CNAStatementSQL* pclStatement = nullptr;
    if (!bExecute(clCall.pclGetError(), &pclStatement, clConnection.pt(), pszSQL, pclParameters, nFlags))
        return clCall.nEnd(0);
    if (pclStatement == nullptr) {
        if (pnStatement != nullptr) *pnStatement = 0;
        return 1;
    }
    // The serial is read while the reference from the execution is still held. After the release
    // below, the statement lives on through the table alone, and if the add failed it may already
    // be gone.
    const int nSerial = pclStatement->nGetSerial();
    const bool bAdded = m_htStatements.bAjoute(nSerial, pclStatement);
    pclStatement->nRelease();
    if (!bAdded) {
        // A failed add is reported as lack of memory. The text has already run on the server at
        // this point; what is lost is access to its rows.
        clCall.pclGetError()->_pclGetLastXError()->SetErrorNoMemory();
        return clCall.nEnd(0);
    }
    if (pnStatement != nullptr) *pnStatement = nSerial;
    return 1;
}

// Takes the number out of the table and returns 1 even when it was not there, so freeing twice
// does no harm. A reading call that holds the statement at that moment keeps it alive through its
// own reference.
int CNADriverSQL::bFreeStmt(int, int nStatement, unsigned, INAError*&) {
    CNAHostCallGuard clGuard;
    m_htStatements.bSupprime(nStatement);
    return 1;
}

// --- Results
// ------------------------------------------------------------------------------------------------- A
// statement number that is not in the table (0, never handed out, or freed) answers as 0 does.

int CNADriverSQL::bGetColumnNbr(int* pnCount, int, int nStatement, unsigned, INAError*&) {
    // The count is 0 unless a statement is found, and the call returns 1 in both cases: a caller
    // cannot tell an unknown number from a statement without columns.
    if (pnCount != nullptr) *pnCount = 0;
    if (nStatement == 0) return 1;
    CNAHostCallGuard clGuard;
    // Declared after the guard and so destroyed before it: the lookup, the use and the release of
    // the reference all happen while the guard exists.
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (clStatement && pnCount != nullptr) *pnCount = clStatement->nGetColumnNbr();
    return 1;
}

// The runtime counts columns from 1 and the statement from 0, so column 1 is passed on as 0. The
// value and BLOB readers below shift the number in the same way.
int CNADriverSQL::bGetColumnName(CAny* pclName, int, int nStatement, unsigned nColumn, unsigned nFlags,
                                 INAError*& rpiError) {
    CNAHostCall clCall(rpiError, nStatement != 0);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement) return clCall.nEnd(0);
    return clCall.nEnd(clStatement->bGetColumnName(pclName, nColumn - 1, nFlags, clCall.pclGetError()));
}

// Returns 1 when a row is ready to be read. The 0 has several meanings: end of the data, failure,
// or an unknown number. A failed fetch goes through nEnd with its error, while the end of the data
// does not.
int CNADriverSQL::bFetch(int, int nStatement, unsigned nFlags, INAError*& rpiError) {
    if (nStatement == 0) return 0;
    CNAHostCall clCall(rpiError, true);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement) return 0;
    if (!clStatement->bFetch(nFlags, clCall.pclGetError())) return clCall.nEnd(0);
    // The end of the data is not a failure: no error goes out.
    return clStatement->bEOD() ? 0 : 1;
}

// Reads the current row as one text of nCount columns joined by pszSeparator, so a bFetch that
// returned 1 has to come first.
int CNADriverSQL::bGetRow(CAny* pclRow, int, int nStatement, const wchar_t* pszSeparator, int nCount,
                          unsigned nFlags, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, nStatement != 0);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement) return clCall.nEnd(0);
    return clCall.nEnd(clStatement->bGetRow(pclRow, pszSeparator, nCount, nFlags, clCall.pclGetError()));
}

int CNADriverSQL::bGetValue(CAny* pclValue, int, int nStatement, unsigned nColumn, unsigned nFlags,
                            INAError*& rpiError) {
    CNAHostCall clCall(rpiError, nStatement != 0);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement) return clCall.nEnd(0);
    return clCall.nEnd(clStatement->bGetValue(pclValue, nColumn - 1, nFlags, clCall.pclGetError()));
}

int CNADriverSQL::bGetBLOBValue(CAny* pclValue, int, int nStatement, unsigned nColumn, unsigned nFlags,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, nStatement != 0);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement) return clCall.nEnd(0);
    return clCall.nEnd(clStatement->bGetBLOBValue(pclValue, nColumn - 1, nFlags, clCall.pclGetError()));
}

// Describes the result set of an executed statement, not a table looked up by name as the overload
// further down does. The caller receives an external reference and has to give it back.
INADataSourceDescription* CNADriverSQL::piGetTableDesc(int, int nStatement, unsigned, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, nStatement != 0);
    CHeldStatement clStatement(_pclGetStatement(nStatement));
    if (!clStatement || m_pclDriver == nullptr) return clCall.ptEnd<INADataSourceDescription>(nullptr);
    CNADataSourceDescription* pclDescription =
        m_pclDriver->pclAllocDataSourceDescription(clStatement->pclGetConnexionNoRef());
    if (pclDescription == nullptr) return clCall.ptEnd<INADataSourceDescription>(nullptr);
    if (!pclDescription->bInitDataSourceDescriptionFromStatement(clStatement.pt(), clCall.pclGetError())) {
        // This method has taken no reference on the description so far, so one is taken just to be
        // given back: the object then goes away through its normal release and not through a
        // direct delete.
        pclDescription->AddRef();
        pclDescription->nRelease();
        return clCall.ptEnd<INADataSourceDescription>(nullptr);
    }
    // Taken only once the description is complete, since it is the reference that goes out to the
    // runtime.
    pclDescription->ExternalAddRef();
    return pclDescription;
}

// --- Connection operations ---------------------------------------------------------------------------------

INADataSourceDescription* CNADriverSQL::piGetTableDesc(int nConnection, const wchar_t* pszTable, unsigned,
                                                       INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return nullptr;
    // The lookup by number succeeded, so m_pclDriver cannot be null here: without a driver
    // _pclGetConnection returns null and the line above has already left.
    return clCall.ptEnd(m_pclDriver->_piGetTableDesc(pszTable, clConnection.pt(), clCall.pclGetError()));
}

// The first parameter is not filled in: a transaction has no number of its own here and belongs to
// the connection, which is what the commit and the rollback are given.
int CNADriverSQL::bTrsBegin(int*, int nConnection, unsigned, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return clCall.nEnd(0);
    return clCall.nEnd(clConnection->bTransactionBegin(clCall.pclGetError(), kpszTransaction));
}

int CNADriverSQL::bTrsCommit(int nConnection, int, unsigned, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return clCall.nEnd(0);
    return clCall.nEnd(clConnection->bTransactionCommit(clCall.pclGetError(), kpszTransaction));
}

int CNADriverSQL::bTrsRollBack(int nConnection, int, unsigned, INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return clCall.nEnd(0);
    return clCall.nEnd(clConnection->bTransactionRollBack(clCall.pclGetError(), kpszTransaction));
}

int CNADriverSQL::bSQLBloqueTable(int nConnection, const wchar_t* pszTable, unsigned nFlags,
                                  INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return 0;
    // A lock taken by a statement lasts until its transaction ends, so without an open transaction
    // it would be gone as soon as it was taken. The request is refused with an error and nothing
    // is sent.
    if (!clConnection->_bTransactionOpened()) {
        CNAError::g_AddErrorIE(clCall.pclGetError(), NA_ERRORTYPE_GENERIC, knFichier, 3, clConnection.pt(),
                               pszTable, nullptr, knErrNoTransaction);
        return clCall.nEnd(0);
    }
    return clCall.nEnd(bSQLBloqueTable(clCall.pclGetError(), clConnection.pt(), pszTable, nFlags));
}

// Same rule as for a table lock: an open transaction is required. The text is noted only after
// that check, so a refused request leaves no trace as a program statement.
int CNADriverSQL::bSQLBloqueRequete(int nConnection, const wchar_t* pszSQL, unsigned nFlags,
                                    INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return 0;
    if (!clConnection->_bTransactionOpened()) {
        CNAError::g_AddErrorIE(clCall.pclGetError(), NA_ERRORTYPE_GENERIC, knFichier, 2, clConnection.pt(),
                               nullptr, nullptr, knErrNoTransaction);
        return clCall.nEnd(0);
    }
    clConnection->NoteProgramStatement(pszSQL);
    return clCall.nEnd(bSQLBloqueRequete(clConnection.pt(), pszSQL, nFlags, clCall.pclGetError()));
}

// Does not test for a transaction; that check is in the overload taking a connection number. Code
// that calls this one directly has to see to the transaction itself.
int CNADriverSQL::bSQLBloqueTable(CNAError* pclError, CNAConnectionDescription* pclConnection,
                                  const wchar_t* pszTable, unsigned) {
    if (!pclConnection->bOpen(pclError)) return 0;
    return pclConnection->bSQLBloque(pclError, pszTable);
}

// Opens the connection if needed and passes the text on. As with the table lock above, the
// transaction check belongs to the numbered overload.
int CNADriverSQL::bSQLBloqueRequete(CNAConnectionDescription* pclConnection, const wchar_t* pszSQL, unsigned,
                                    CNAError* pclError) {
    if (!pclConnection->bOpen(pclError)) return 0;
    return pclConnection->bSQLBloqueRequete(pclError, pszSQL);
}

int CNADriverSQL::bGetTableList(CAny* pclList, int nConnection, const wchar_t* pszFilter, unsigned nFlags,
                                INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return 0;
    return clCall.nEnd(bGetTableList(pclList, clConnection.pt(), pszFilter, nFlags, clCall.pclGetError()));
}

int CNADriverSQL::bGetColumnList(CAny* pclList, int nConnection, const wchar_t* pszTable, unsigned nFlags,
                                 INAError*& rpiError) {
    CNAHostCall clCall(rpiError, true);
    CHeldConnection clConnection(m_pclDriver, _pclGetConnection(nConnection));
    if (!clConnection) return clCall.nEnd(0);
    return clCall.nEnd(bGetColumnList(pclList, clConnection.pt(), pszTable, nFlags, clCall.pclGetError()));
}

// Gives an empty list and success whatever the connection number, without looking the connection
// up.
int CNADriverSQL::bGetColumnTypeList(CAny* pclList, int, unsigned, INAError*&) {
    CNAHostCallGuard clGuard;
    __SetListText(pclList, L"");
    return 1;
}

// --- Catalogue lists
// -------------------------------------------------------------------------------------------

int CNADriverSQL::_bGetList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                            const wchar_t* pszSQL, unsigned nColumns, unsigned nFetchFlags,
                            const wchar_t* pszRowSeparator, CNAError* pclError) {
    // Emptied before the query runs, so after a failed execution the output is empty and holds
    // nothing from an earlier use. If a later fetch or row read fails, the rows gathered until
    // then stay in it and the return value tells the failure.
    pclOut->Vide();
    CNAStatementSQL* pclStatement = nullptr;
    if (!bExecute(pclError, &pclStatement, pclConnection, pszSQL, nullptr, 0)) return 0;
    // A query without result columns has no rows to collect.
    if (pclStatement == nullptr) return 1;
    int bResult = 1;
    CXYStringConcat<wchar_t> clRow;
    for (bool bFirst = true;; bFirst = false) {
        // The end of the data shows up as a successful fetch with bEOD set, so both have to be
        // tested. Leaving through bEOD keeps bResult at 1, while leaving through the first test
        // returns the failure.
        bResult = pclStatement->bFetch(nFetchFlags, pclError);
        if (bResult != 1) break;
        if (pclStatement->bEOD()) break;
        clRow.Vide();
        if (!pclStatement->bGetRow(&clRow, L"\t", static_cast<int>(nColumns), 0, pclError)) {
            bResult = 0;
            break;
        }
        // The separator goes before a row and not after it, so the text has none at its end. Two
        // rows "a" and "b" with L"\r\n" give "a\r\nb".
        if (!bFirst && pszRowSeparator != nullptr && pszRowSeparator[0] != 0) pclOut->Add(pszRowSeparator);
        pclOut->Add(clRow);
    }
    // Reached from each exit of the loop; this gives back the reference that bExecute handed over.
    pclStatement->nRelease();
    return bResult;
}

// Same collection with one row per line, stored in a runtime value. The list is set even when the
// collection fails, so the caller has to look at the result and not at the text.
int CNADriverSQL::_bGetList(CAny* pclOut, CNAConnectionDescription* pclConnection, const wchar_t* pszSQL,
                            unsigned nColumns, unsigned nFetchFlags, CNAError* pclError) {
    CXYStringConcat<wchar_t> clText(1024);
    const int bResult = _bGetList(&clText, pclConnection, pszSQL, nColumns, nFetchFlags, L"\r\n", pclError);
    __SetListText(pclOut, clText.pszGet(), clText.nGetLongueur());
    return bResult;
}

// Writes the condition on TABLE_TYPE, without the word WHERE. For flags 0x3 it gives
// "TABLE_TYPE='BASE TABLE' OR TABLE_TYPE='VIEW'". With no type flag and no extra filter nothing is
// added, and the caller has to check for an empty text.
void CNADriverSQL::_GetTableList_GetFilter(CXYStringConcat<wchar_t>* pclFilter, const wchar_t* pszFilter,
                                           unsigned nFlags) {
    if (nFlags & knListTables) {
        pclFilter->Vide();
        pclFilter->Add(L"TABLE_TYPE='BASE TABLE'");
    }
    if (nFlags & knListSystem) {
        // The OR depends on the length and not on the flags, so whichever type comes first gets
        // none before it. This counts on the caller passing an empty builder.
        if (pclFilter->nGetLongueur() != 0) pclFilter->Add(L" OR ");
        pclFilter->Add(L"TABLE_TYPE='SYSTEM TABLE'");
    }
    if (nFlags & knListViews) {
        if (pclFilter->nGetLongueur() != 0) pclFilter->Add(L" OR ");
        pclFilter->Add(L"TABLE_TYPE='VIEW'");
    }
    // The extra filter is appended after a blank with no connecting word, so it has to bring its
    // own, such as AND.
    if (pszFilter != nullptr && pszFilter[0] != 0) {
        pclFilter->Add(L" ");
        pclFilter->Add(pszFilter);
    }
}

int CNADriverSQL::bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError) {
    // With no type asked for, the condition would be empty and the query would list everything;
    // the answer is an empty list and success instead, without a trip to the server.
    if ((nFlags & (knListTables | knListViews | knListSystem)) == 0) {
        __SetListText(pclList, L"");
        return 1;
    }
    CXYStringConcat<wchar_t> clFilter;
    _GetTableList_GetFilter(&clFilter, pszFilter, nFlags);
    const int bResult = _bGetTableList(pclList, pclConnection, clFilter.pszGet(), nFlags, pclError);
    // The query already orders by schema and name. This second sort works on the finished lines,
    // which matters in the detailed form: those lines begin with the table name, so the list ends
    // up ordered by name first.
    if (nFlags & knListSorted) {
        CXYString<wchar_t> clText;
        pclList->__nFillString(clText, nullptr);
        CTString clSorted;
        CTStringArray::g_bTrieCroissantI(&clSorted, clText.pszGet(), L"\r\n");
        __SetListText(pclList, clSorted.pszGet());
    }
    return bResult;
}

// Runs the query and rewrites its rows in the runtime's form. The row "client, public, BASE TABLE"
// becomes "public.client", or with the detailed flag "client", "public" and "TABLE" separated by
// tabs.
int CNADriverSQL::_bGetTableList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                 const wchar_t* pszFilter, unsigned nFlags, CNAError* pclError) {
    CXYStringConcat<wchar_t> clQuery(1024);
    // The order of the three columns is tied to the extraction below, which reads name, schema and
    // type at positions 0, 1 and 2.
    clQuery.Add(L"SELECT TABLE_NAME, TABLE_SCHEMA, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES");
    if (pszFilter != nullptr && pszFilter[0] != 0) {
        clQuery.Add(L" WHERE ");
        clQuery.Add(pszFilter);
    }
    clQuery.Add(L" ORDER BY TABLE_SCHEMA, TABLE_NAME");

    CXYStringConcat<wchar_t> clRows(1024);
    int bResult = _bGetList(&clRows, pclConnection, clQuery.pszGet(), 3, 0, L"\r\n", pclError);
    CXYStringConcat<wchar_t> clList(1024);
    if (bResult) {
        // Each row is name, tab, schema, tab, type.
        CTString clAll(clRows.pszGet());
        CTString clLine, clName, clSchema, clType;
        // The first test ends the loop for an empty result before anything is cut out of it;
        // otherwise the loop runs until there is no line number i.
        for (long i = 0; clAll.pszGet()[0] != 0 && clAll.bExtraitChaine(i, L"\r\n", &clLine); ++i) {
            clLine.bExtraitChaine(0L, L"\t", &clName);
            clLine.bExtraitChaine(1L, L"\t", &clSchema);
            clLine.bExtraitChaine(2L, L"\t", &clType);
            if (i > 0) clList.Add(L"\r\n");
            if (nFlags & knListDetailed) {
                clList.Add(clName.pszGet());
                clList.Add(L"\t");
                clList.Add(clSchema.pszGet());
                clList.Add(L"\t");
                // The standard catalogue says BASE TABLE where the runtime's list says TABLE.
                // Other types, such as VIEW, pass through unchanged.
                clList.Add(clType.bEstEgalI(L"BASE TABLE") ? L"TABLE" : clType.pszGet());
            } else {
                clList.Add(clSchema.pszGet());
                clList.Add(L".");
                clList.Add(clName.pszGet());
            }
        }
    }
    __SetListText(pclList, clList.pszGet(), clList.nGetLongueur());
    return bResult;
}

// Takes the names from the table's description instead of querying the catalogue. When the
// description cannot be had the list is set to NULL, which sets a failure apart from a table whose
// list is merely empty.
int CNADriverSQL::bGetColumnList(CAny* pclList, CNAConnectionDescription* pclConnection,
                                 const wchar_t* pszTable, unsigned, CNAError* pclError) {
    CNADataSourceDescription* pclDescription =
        m_pclDriver != nullptr ? m_pclDriver->_pclGetTableDesc(pszTable, pclConnection, pclError) : nullptr;
    if (pclDescription == nullptr) {
        if (pclList != nullptr) pclList->SetNull(true);
        return 0;
    }
    CXYStringConcat<wchar_t> clList(1024);
    for (int i = 0; i < pclDescription->nGetNumItems(); ++i) {
        CNAItemDescription* pclItem = pclDescription->pclGetItemNoRef(i);
        if (pclItem == nullptr) continue;
        // Composed keys are items of the description as well, though not columns. The loop stops
        // at the first one, so it relies on the plain columns standing before them.
        if (pclItem->bIsComposedKey()) break;
        if (i > 0) clList.Add(L"\r\n");
        clList.Add(pclItem->pszGetName());
    }
    // Gives back the reference obtained from _pclGetTableDesc. The names have been copied into
    // clList by then, so none is read from the description afterwards.
    pclDescription->nRelease();
    __SetListText(pclList, clList.pszGet(), clList.nGetLongueur());
    return 1;
}

// --- Links of a table (servers that describe them in their CREATE TABLE text) ---------------------------

namespace {

// The value of m_eDataSource for which bGetLinkList reads the links of a table. For other values
// that method returns 1 and leaves the list as it was.
constexpr int knDataSourceCreateTableText = 5;

// Position of a word of the text from nStart, case ignored; -1 when absent.
long __nFindWord(const CTString& clText, const wchar_t* pszWord, long nStart) {
    return clText.nUpPos(pszWord, nStart);
}

bool __bIsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// An identifier as the server writes it, without its quotes.
CTString __clUnquote(const CTString& clName) {
    // The blanks around the name go first, then the quotes wherever they stand, not just at the
    // ends: a target written as `db`.`t` becomes db.t.
    CTString cl(clName);
    cl.Trim();
    cl.Remplace(L"`", L"");
    cl.Remplace(L"\"", L"");
    return cl;
}

// The text between the parentheses that follow nStart, columns unquoted and joined by ",". nEnd
// receives the position after the closing parenthesis; false when there is no such list.
bool __bColumnList(const CTString& clText, long nStart, CTString* pclColumns, long* pnEnd) {
    const long nOpen = clText.nPos(L'(', nStart);
    if (nOpen < 0) return false;
    const long nClose = clText.nPos(L')', nOpen);
    if (nClose < 0) return false;
    // Leaves both parentheses out: for "(a,b)" with nOpen 0 and nClose 4, three characters are
    // taken from position 1, which gives "a,b".
    const CTString clInside = clText.clMilieu(nOpen + 1, nClose - nOpen - 1);
    pclColumns->Vide();
    CTString clColumn;
    for (long i = 0; clInside.bExtraitChaine(i, L",", &clColumn); ++i) {
        if (i > 0) pclColumns->Add(L',');
        // Each column is trimmed on its own, so "`a`, `b`" comes out as "a,b" without the blank.
        // _bGetNomCleComposee compares these pieces with component names, and a blank left in
        // would spoil the match.
        pclColumns->Add(__clUnquote(clColumn).pszGet());
    }
    *pnEnd = nClose + 1;
    return true;
}

// The code of a referential rule following "ON UPDATE " or "ON DELETE " in the clause.
const wchar_t* __pszRuleCode(const CTString& clClause, const wchar_t* pszOn) {
    const long nPos = __nFindWord(clClause, pszOn, 0);
    // An absent clause gets the same code as a rule that matches none of the tests below, so the
    // caller can write the result without a check.
    if (nPos < 0) return L"2021";
    // pszOn ends with a blank and its length is skipped, so the rule starts right there: "ON
    // DELETE CASCADE" leaves "CASCADE". Only the start is compared, since another clause or a
    // comma may follow.
    CTString clRule = clClause.clMilieu(nPos + static_cast<long>(wcslen(pszOn)));
    clRule.Trim();
    if (clRule.bCommenceParI(L"CASCADE")) return L"2022";
    if (clRule.bCommenceParI(L"SET NULL")) return L"2023";
    if (clRule.bCommenceParI(L"NO ACTION")) return L"2020";
    return L"2021";
}

}  // namespace

// Replaces a list of several columns by the name of the composed key made of exactly those columns
// in that order. A single column, a table without a description or a list that matches no key
// leaves the text unchanged, and the result is 1 in these cases too.
int CNADriverSQL::_bGetNomCleComposee(CTString* pclColumns, const wchar_t* pszTable,
                                      INADataSourceDescription* piDescription,
                                      CNAConnectionDescription* pclConnection, CNAError* pclError) {
    if (pclColumns->nPos(L',') < 0) return 1;
    CNADataSourceDescription* pclOwn = nullptr;
    // A description is looked up only when the caller gave none, as for the target table of a
    // link. pclOwn remembers that this method holds the reference; a description passed in is not
    // released here.
    if (piDescription == nullptr && m_pclDriver != nullptr) {
        pclOwn = m_pclDriver->_pclGetTableDesc(pszTable, pclConnection, pclError);
        piDescription = pclOwn;
    }
    if (piDescription == nullptr) return 1;
    const int nItems = piDescription->nGetNumItems();
    for (int i = 0; i < nItems; ++i) {
        INAItemDescription* piItem = piDescription->piNAGetItem(static_cast<unsigned>(i));
        if (piItem == nullptr) continue;
        bool bMatch = piItem->bIsComposedKey() != 0;
        const int nComponents = piItem->nGetNumComponents();
        CTString clColumn;
        for (int n = 0; bMatch && n < nComponents; ++n) {
            // Components are numbered from 1 and the pieces of the column text from 0. For "A,B"
            // the component 1 is compared with piece 0, "A", and the component 2 with piece 1,
            // "B".
            INAItemDescription* piComponent = piItem->piGetItemComponent(n + 1);
            bMatch = piComponent != nullptr &&
                     pclColumns->bExtraitChaine(static_cast<long>(n), L",", &clColumn) &&
                     clColumn.bEstEgalI(piComponent->pszGetName());
            if (piComponent != nullptr) piComponent->nExternalRelease();
        }
        // There must be no further column after the last component. A key on A alone does not
        // match "A,B", because piece 1 exists. The same test turns down a composed key that
        // reports no components.
        if (bMatch && !pclColumns->bExtraitChaine(static_cast<long>(nComponents), L",", &clColumn)) {
            pclColumns->Set(piItem->pszGetName());
            piItem->nExternalRelease();
            break;
        }
        piItem->nExternalRelease();
    }
    // Released after the loop, once the items taken from the description have been given back.
    if (pclOwn != nullptr) pclOwn->nRelease();
    return 1;
}

// Turns the foreign keys of a CREATE TABLE text into one line per link. In table child,
// "CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `t` (`id`) ON DELETE CASCADE" gives fk, t, id,
// "0,N", child, a and "0,1", separated by tabs; the detailed flag adds 2021 for the absent update
// rule and 2022 for the delete rule.
int CNADriverSQL::_bExtraitLink_FromShowCreateTable(CXYStringConcat<wchar_t>* pclOut,
                                                    const wchar_t* pszCreate, const wchar_t* pszTable,
                                                    INADataSourceDescription* piDescription,
                                                    CNAConnectionDescription* pclConnection, unsigned nFlags,
                                                    CNAError* pclError) {
    const CTString clText(pszCreate);
    long nPos = 0;
    bool bFirst = true;
    for (;;) {
        const long nConstraint = __nFindWord(clText, L"CONSTRAINT", nPos);
        if (nConstraint < 0) break;
        // The clause runs to the next constraint or to the end of its line.
        long nEnd = clText.nPos(L'\n', nConstraint);
        // The search starts 10 characters on, the length of CONSTRAINT, or it would find the
        // current word again.
        const long nNext = __nFindWord(clText, L"CONSTRAINT", nConstraint + 10);
        if (nNext >= 0 && (nEnd < 0 || nNext < nEnd)) nEnd = nNext;
        if (nEnd < 0) nEnd = clText.nTaille();
        // Moved forward before the tests below, since several of them use continue: a clause that
        // is skipped must not be found again, or the loop would not end.
        nPos = nEnd;
        const CTString clClause = clText.clMilieu(nConstraint, nEnd - nConstraint);

        const long nForeign = __nFindWord(clClause, L"FOREIGN KEY", 0);
        const long nReferences = __nFindWord(clClause, L"REFERENCES", 0);
        // Other constraints, such as a CHECK, have no FOREIGN KEY and are passed over. An absent
        // REFERENCES is covered as well, because -1 is below the position of FOREIGN KEY.
        if (nForeign < 0 || nReferences < nForeign) continue;
        // The name lies between the two words. In "CONSTRAINT `fk` FOREIGN KEY", FOREIGN KEY is at
        // 16, so 6 characters from position 10 are cut out and stripped down to fk.
        const CTString clName = __clUnquote(clClause.clMilieu(10, nForeign - 10));
        CTString clColumns, clTargetColumns;
        long nAfter = 0;
        if (!__bColumnList(clClause, nForeign, &clColumns, &nAfter)) continue;
        // Skips REFERENCES, 10 characters long as well. The target name then runs up to the
        // opening parenthesis of its column list.
        long nStartTable = nReferences + 10;
        while (nStartTable < clClause.nTaille() && __bIsBlank(clClause.cGetChar(nStartTable))) ++nStartTable;
        const long nOpen = clClause.nPos(L'(', nStartTable);
        if (nOpen < 0) continue;
        const CTString clTarget = __clUnquote(clClause.clMilieu(nStartTable, nOpen - nStartTable));
        if (!__bColumnList(clClause, nOpen, &clTargetColumns, &nAfter)) continue;
        // nAfter now comes from the second column list, so the rules are looked for after the
        // target's closing parenthesis. The first call also set it, and its value is overwritten
        // here.
        const CTString clRules = clClause.clMilieu(nAfter);

        // The target has no description at hand, so null is passed and the method looks one up by
        // name; the table itself uses the description given by the caller.
        _bGetNomCleComposee(&clTargetColumns, clTarget.pszGet(), nullptr, pclConnection, pclError);
        _bGetNomCleComposee(&clColumns, pszTable, piDescription, pclConnection, pclError);

        if (!bFirst) pclOut->Add(L"\r\n");
        bFirst = false;
        // The referenced table comes before the table that holds the foreign key, with "0,N" after
        // the first and "0,1" after the second. s_bConcatConstraint writes its columns in the same
        // order, and the two have to stay alike.
        for (const wchar_t* psz : {clName.pszGet(), L"\t", clTarget.pszGet(), L"\t", clTargetColumns.pszGet(),
                                   L"\t0,N\t", pszTable, L"\t", clColumns.pszGet(), L"\t0,1"})
            pclOut->Add(psz);
        if (nFlags & knListDetailed) {
            pclOut->Add(L"\t");
            pclOut->Add(__pszRuleCode(clRules, L"ON UPDATE "));
            pclOut->Add(L"\t");
            pclOut->Add(__pszRuleCode(clRules, L"ON DELETE "));
        }
    }
    return 1;
}

// Gives the position of the rule in the table below, or -1 for null or a text that is not there.
// The comparison is exact, case included. An unknown rule is not a failure: the return value is 1
// all the same.
int CNADriverSQL::_bTextToeSQLForeignKeysRules(const wchar_t* pszRule, int* pnRule) {
    // The order is tied to apszCodes in s_bConcatConstraint, which takes these positions: SET NULL
    // is 2 here and gives "2023" there. A rule added to one table has to be added to the other at
    // the same place.
    static const wchar_t* const apszRules[] = {L"CASCADE", L"RESTRICT", L"SET NULL", L"NO ACTION",
                                               L"SET DEFAULT"};
    int nRule = -1;
    for (int i = 0; i < 5 && pszRule != nullptr; ++i) {
        if (wcscmp(pszRule, apszRules[i]) == 0) nRule = i;
    }
    if (pnRule != nullptr) *pnRule = nRule;
    return 1;
}

// Adds one link line to those already in pclOut, building the link's name from its two tables. For
// s.A with key id and s.B with key a_id it writes s.A_s.B, s.A, id, "0,N", s.B, a_id and "0,1",
// separated by tabs. Null owners, tables and keys count as empty.
int CNADriverSQL::s_bConcatConstraint(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSourceOwner,
                                      const wchar_t* pszSourceTable, const wchar_t* pszSourceKey,
                                      const wchar_t* pszTargetOwner, const wchar_t* pszTargetTable,
                                      const wchar_t* pszTargetKey, int nRule1, int nRule2, unsigned nFlags) {
    static const wchar_t* const apszCodes[] = {L"2022", L"2021", L"2023", L"2020", L"2023"};
    const auto fnTable = [pclOut](const wchar_t* pszOwner, const wchar_t* pszTable) {
        // The dot depends on the owner: without one the table name stands alone.
        if (pszOwner != nullptr && pszOwner[0] != 0) {
            pclOut->Add(pszOwner);
            pclOut->Add(L".");
        }
        pclOut->Add(pszTable != nullptr ? pszTable : L"");
    };
    const auto fnCode = [pclOut](int nRule) {
        // The tab is written even for a rule outside 0 to 4, such as the -1 of an unknown one, so
        // the column is left empty and the next one keeps its place.
        pclOut->Add(L"\t");
        if (nRule >= 0 && nRule < 5) pclOut->Add(apszCodes[nRule]);
    };
    if (pclOut->nGetLongueur() != 0) pclOut->Add(L"\r\n");
    fnTable(pszSourceOwner, pszSourceTable);
    pclOut->Add(L"_");
    fnTable(pszTargetOwner, pszTargetTable);
    pclOut->Add(L"\t");
    fnTable(pszSourceOwner, pszSourceTable);
    pclOut->Add(L"\t");
    pclOut->Add(pszSourceKey != nullptr ? pszSourceKey : L"");
    pclOut->Add(L"\t0,N\t");
    fnTable(pszTargetOwner, pszTargetTable);
    pclOut->Add(L"\t");
    pclOut->Add(pszTargetKey != nullptr ? pszTargetKey : L"");
    pclOut->Add(L"\t0,1");
    if (nFlags & knListDetailed) {
        fnCode(nRule1);
        fnCode(nRule2);
    }
    return 1;
}

// Reads the links from the server's own CREATE TABLE text, for the one data source that is handled
// here. For another source, or a null connection, it returns 1 without touching pclList.
int CNADriverSQL::bGetLinkList(CAny* pclList, CNAConnectionDescription* pclConnection,
                               const wchar_t* pszTable, INADataSourceDescription* piDescription,
                               unsigned nFlags, CNAError* pclError) {
    if (pclConnection == nullptr ||
        static_cast<int>(pclConnection->m_eDataSource) != knDataSourceCreateTableText)
        return 1;
    // The query uses the table's name in the database when a description is given, while the
    // finished lines carry pszTable, the name the caller knows.
    const wchar_t* pszName = piDescription != nullptr ? piDescription->pszGetDBTableName() : pszTable;
    CTString clFormatted;
    if (!pclConnection->bFormatTableName(pclError, pszName, &clFormatted)) return 0;
    CTString clQuery(L"SHOW CREATE TABLE ");
    clQuery.Add(clFormatted.pszGet());

    CNAStatementSQL* pclStatement = nullptr;
    if (!bExecute(pclError, &pclStatement, pclConnection, clQuery.pszGet(), nullptr, 0)) return 0;
    if (pclStatement == nullptr) return 1;
    CTString clCreate;
    int bResult = pclStatement->bFetch(0, pclError);
    // Three things are needed before the text is read: a successful fetch, a row, and a second
    // column. Columns count from 0 here, so index 1 is the second.
    if (bResult && !pclStatement->bEOD() && pclStatement->nGetColumnNbr() >= 2) {
        const wchar_t* pszColumn = pclStatement->_pszGetColumnName(1, pclError);
        // For a view the server answers with a column called "Create View" instead. The text then
        // stays empty and the list comes out empty, which is not an error.
        if (pszColumn != nullptr && CTString(pszColumn).bEstEgalI(L"Create Table")) {
            CAny clValue;
            bResult = pclStatement->bGetValue(&clValue, 1, 0, pclError);
            CXYString<wchar_t> clText;
            // A NULL value leaves the text empty, with the same outcome.
            if (bResult && !clValue.bEstNull()) clValue.__nFillString(clText, nullptr);
            clCreate.Set(clText);
        }
    }
    pclStatement->nRelease();
    // The test waits until the statement has been released, so that a failed fetch or read does
    // not keep the reference.
    if (!bResult) return 0;

    CXYStringConcat<wchar_t> clLinks(1024);
    _bExtraitLink_FromShowCreateTable(&clLinks, clCreate.pszGet(), pszTable, piDescription, pclConnection,
                                      nFlags, pclError);
    __SetListText(pclList, clLinks.pszGet(), clLinks.nGetLongueur());
    return 1;
}

int CNADriverSQL::bGetDatabaseList(CXYString<wchar_t>* pclList, CNAConnectionDescription* pclConnection,
                                   unsigned nFlags, CNAError* pclError) {
    CXYStringConcat<wchar_t> clText(1024);
    const int bResult = _bGetDatabaseList(&clText, pclConnection, nFlags, pclError);
    // The text is passed with its length when there is one, and an empty result is handled apart
    // by clearing the output. This happens whatever the result, so the return value has to be
    // checked before the list is used.
    if (clText.nGetLongueur() == 0)
        pclList->Vide();
    else
        pclList->nAffecteConversion(clText.pszGet(), static_cast<int>(clText.nGetLongueur()));
    return bResult;
}

// Selects a single column, in line with the 1 that _bGetDatabaseList passes as the number of
// columns.
int CNADriverSQL::_bGetDatabaseListQuery(CTStringConcatAW* pclQuery, CNAConnectionDescription*, unsigned) {
    return __bAjoute(pclQuery, L"SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA ORDER BY SCHEMA_NAME");
}

// Writes the query for the tables of one schema. When the schema name cannot be turned into a
// literal it returns 0 and leaves pclQuery half written, so the caller must not run it.
int CNADriverSQL::_bGetDatabaseTableListQuery(CTStringConcatAW* pclQuery, const wchar_t* pszSchema,
                                              CNAConnectionDescription* pclConnection, unsigned nFlags,
                                              CNAError* pclError) {
    __bAjoute(pclQuery, L"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES");
    __bAjoute(pclQuery, L" WHERE ");
    CXYStringConcat<wchar_t> clFilter;
    _GetTableList_GetFilter(&clFilter, nullptr, nFlags);
    if (clFilter.nGetLongueur() != 0) {
        pclQuery->Add(clFilter.pszGet(), static_cast<long>(clFilter.nGetLongueur()));
        __bAjoute(pclQuery, L" AND ");
    }
    __bAjoute(pclQuery, L"TABLE_SCHEMA = ");
    // The schema name goes in as a text literal of the connection, never as SQL; the literal is
    // written apart, since writing one starts its builder afresh.
    const CTString clSchema(pszSchema);
    CTStringConcatAW clLitteral(pclConnection->m_nConnectionCodePage, pclConnection->m_nAnsiCodePage);
    // The length is given in bytes, so the number of characters is multiplied by the size of a
    // wide one.
    if (!pclConnection->_bEscapeString(
            pclError, &clLitteral, VG_PSTRW,
            reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(clSchema.pszGet())),
            static_cast<unsigned long>(clSchema.nTaille()) * sizeof(wchar_t)))
        return 0;
    __bAjoute(pclQuery, clLitteral.pszGetW());
    return __bAjoute(pclQuery, L" ORDER BY TABLE_NAME");
}

// Without a type flag the result is the schema names joined by tabs. With one it is a line per
// schema, its name followed by its tables: a schema s with tables a and b gives s, a and b
// separated by tabs. A schema without tables keeps its line, ending in a tab.
int CNADriverSQL::_bGetDatabaseList(CXYStringConcat<wchar_t>* pclOut, CNAConnectionDescription* pclConnection,
                                    unsigned nFlags, CNAError* pclError) {
    CTStringConcatAW clQuery(pclConnection->m_nConnectionCodePage, pclConnection->m_nAnsiCodePage);
    _bGetDatabaseListQuery(&clQuery, pclConnection, nFlags);
    if (!_bGetList(pclOut, pclConnection, clQuery.pszGetW(), 1, nFlags, L"\t", pclError)) return 0;

    if (nFlags & (knListTables | knListViews | knListSystem)) {
        CTStringArray tabSchemas;
        // With no schema the array stays empty, and the loop below writes nothing.
        if (pclOut->nGetLongueur() != 0) tabSchemas.Decoupe(pclOut->pszGet(), L"\t");
        if (nFlags & knListSorted) tabSchemas.TrieCroisssantI();
        // The names are in the array by now, so the same builder can be emptied and reused for the
        // lines. Emptying it before the split would lose them.
        pclOut->Vide();
        for (int i = 0; i < tabSchemas.nGetNbElement(); ++i) {
            const CTString* pclSchema = tabSchemas[i];
            // A new builder for each schema, so that no part of the previous query stays in front
            // of the next one. This runs one query per schema, and the first that fails ends the
            // whole list with 0.
            CTStringConcatAW clTablesQuery(pclConnection->m_nConnectionCodePage,
                                           pclConnection->m_nAnsiCodePage);
            if (!_bGetDatabaseTableListQuery(&clTablesQuery, pclSchema->pszGet(), pclConnection, nFlags,
                                             pclError))
                return 0;
            CXYStringConcat<wchar_t> clTables(1024);
            if (!_bGetList(&clTables, pclConnection, clTablesQuery.pszGetW(), 1, nFlags, L"\r\n", pclError))
                return 0;
            CTString clJoined(clTables.pszGet());
            // The tables were collected one per line, but a line end separates schemas in the
            // result, so it becomes a tab within the line of a schema.
            clJoined.Remplace(L"\r\n", L"\t");
            if (i > 0) pclOut->Add(L"\r\n");
            pclOut->Add(pclSchema->pszGet());
            pclOut->Add(L"\t");
            pclOut->Add(clJoined.pszGet());
        }
    } else if (nFlags & knListSorted) {
        CTString clSorted;
        CTStringArray::g_bTrieCroissantI(&clSorted, pclOut->pszGet(), L"\r\n");
        pclOut->Vide();
        pclOut->Add(clSorted.pszGet());
    }
    return 1;
}
