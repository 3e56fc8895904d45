// The data access as a query source (the runtime's queries and the driver's internal ones), the
// description read from the database, and the creation and drop of tables with their indexes.
#include "access/data_access.h"

#include <ctime>
#include <cwchar>
#include <new>

#include "access/data_access_internal.h"
#include "access/neighbour_calls.h"
#include "access/record.h"
#include "access/table_cache.h"
#include "driver/connection_description.h"
#include "driver/data_source_description.h"
#include "sql/sql_parser_info.h"
#include "statement/na_column.h"
#include "toolkit/cstring.h"
#include "utilities/system_random.h"

using namespace da;

// A source that is not a query may be written to without condition; a query needs the MAY_MODIFY
// bit, which _bSetQuery stores from the caller's mode.
int CNADataAccess::bRequeteAutoriseModifierFichier() const {
    return !m_bSourceIsQuery || (m_dwQueryMode & NAQM::MAY_MODIFY) != 0;
}
int CNADataAccess::bRequeteAPreparer() const {
    return m_bSourceIsQuery && (m_dwQueryMode & NAQM::PREPARE) != 0;
}
int CNADataAccess::bQueryResultsetLimited() const {
    // Without a parsed query there is nothing to ask about limits, so internal queries answer 0
    // here, as do queries run without correction.
    if (!m_bSourceIsQuery || bRequeteSansCorrection() || m_pclSourceQuery == nullptr) return 0;
    return m_pclSourceQuery->bQueryResultsetLimited(m_pclConnection);
}
int CNADataAccess::bSourceIsQueryOnMultipleTables() const {
    return m_bSourceIsQuery && m_pclSourceQuery != nullptr && m_pclSourceQuery->nGetFichierFromNbr() > 1;
}
eNAQUERYTYPE CNADataAccess::eSourceQueryType() const {
    // Type 0 stands in when no parsed query is held, which is also the case for a query given only
    // as SQL text.
    if (m_pclSourceQuery == nullptr) return eQT(0);
    return CNACommand::eConvertTypeQuery(static_cast<eTYPEREQUETE>(m_pclSourceQuery->nGetQueryType()));
}
int CNADataAccess::bSameQuery(ISQLParserInformation* piQuery) const {
    // Two missing queries are not the same query: the answer is 0 as soon as either side is null.
    // A query that is there but has a null text is compared as an empty text.
    if (m_pclSourceQuery == nullptr || piQuery == nullptr) return 0;
    const wchar_t* pszHeld = m_pclSourceQuery->pszGetRequete();
    const wchar_t* pszGiven = piQuery->pszGetRequete();
    return STR_nCompareW(pszHeld != nullptr ? pszHeld : L"", pszGiven != nullptr ? pszGiven : L"", 1) == 0
               ? 1
               : 0;
}
int CNADataAccess::bQPrepareRequeteCalled() const {
    return m_bSourceIsQuery && m_pclSourceQuery != nullptr ? m_pclSourceQuery->bQPrepareRequeteCalled() : 0;
}

void CNADataAccess::_SetExecutionStatement(CNAStatement* pclStatement) {
    // The new statement gains its reference before the old one loses its own: when both are the
    // same object, releasing first could destroy it while it is still being set.
    if (pclStatement != nullptr) pclStatement->AddRef();
    if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
    m_pclExecutionStatement = pclStatement;
}

void CNADataAccess::_RAZPrepare() {
    m_dwQueryMode &= ~NAQM::PREPARE;
}

void CNADataAccess::_FreeQueryParserInfo() {
    if (m_pclSourceQuery != nullptr) m_pclSourceQuery->nRelease();
    // The pointer is cleared because the other methods test it for null to know whether a parsed
    // query is held.
    m_pclSourceQuery = nullptr;
}

int CNADataAccess::bExecuteQuery(int* pbHasItems, const wchar_t* pszQuery, ISQLParserInformation* piQuery,
                                 eNA_QUERYMODE eMode, const INAQueryExecution* piExecution,
                                 CNAError* pclError) {
    // There is no SQL text of its own here (nullptr): the text comes from piQuery, through the
    // CSQLParserInfo that _bSetQuery wraps around it.
    return _bExecuteQuery(pbHasItems, pszQuery, eMode, nullptr, piQuery, piExecution, pclError);
}

// Runs SQL text with no parser information, which makes _bSetQuery add AS_WRITTEN to the mode. The
// caller receives the statement only when the query gives items, with a reference it must release;
// success with *ppclOut null means there is nothing to read.
int CNADataAccess::bExecuteQueryInternal(CNAStatement** ppclOut, const wchar_t* pszName,
                                         const wchar_t* pszSQL, CNAError* pclError) {
    // Cleared before anything can fail, so a caller that tests the pointer never meets an old
    // value.
    if (ppclOut != nullptr) *ppclOut = nullptr;
    int bHasItems = 0;
    if (!_bExecuteQuery(&bHasItems, pszName, static_cast<eNA_QUERYMODE>(NAQM::INTERNAL), pszSQL, nullptr,
                        nullptr, pclError))
        return 0;
    if (bHasItems && ppclOut != nullptr && m_pclCurrentStatement != nullptr) {
        m_pclCurrentStatement->AddRef();
        *ppclOut = m_pclCurrentStatement;
    }
    return 1;
}

// Three routes meet here. A prepared query goes straight to execution; a corrected SELECT has
// already been run by _bInitQuery through its first read; any other query gets a command from
// _bInitQuery, which is executed and then described by _bInitQueryParse.
int CNADataAccess::_bExecuteQuery(int* pbHasItems, const wchar_t* pszName, eNA_QUERYMODE eMode,
                                  const wchar_t* pszSQL, ISQLParserInformation* piQuery,
                                  const INAQueryExecution* piExecution, CNAError* pclError) {
    int bHasItems = 0;
    const uint32_t dwMode = static_cast<uint32_t>(eMode);
    // A call that itself asks for PREPARE always starts anew. Otherwise an earlier preparation is
    // reused, and _bInitQuery is skipped: going through it would reset the data access and drop
    // the execution statement.
    const int bPrepared =
        (dwMode & NAQM::PREPARE) != 0 ? 0 : (m_bSourceIsQuery ? bQPrepareRequeteCalled() : 0);
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    CNACommand* pclCommand = nullptr;
    CTString csBrowseItem;
    if (bPrepared) {
        // This run executes, it does not prepare. The command stays null and the browse item
        // empty, which leads to the execution branch below.
        m_dwQueryMode &= ~NAQM::PREPARE;
    } else if (!_bInitQuery(&pclCommand, &csBrowseItem, pszName, eMode, pszSQL, piQuery, piExecution,
                            pclError)) {
        return 0;
    }
    // A query run as written is the program's own SQL, whatever it does.
    if ((m_dwQueryMode & NAQM::AS_WRITTEN) != 0) m_pclConnection->NoteProgramStatement(pszSQL);
    int b = 1;
    // A browse item left by _bInitQuery means that the read has taken place, and executing here
    // would run the query a second time. An empty one means that nothing has been sent yet.
    if ((m_dwQueryMode & NAQM::AS_WRITTEN) != 0 || csBrowseItem.nTaille() == 0) {
        CNAStatement* pclStatement = nullptr;
        b = _bExecuteQuery(&pclStatement, pclCommand, csBrowseItem.pszGet(), bPrepared, eMode, pclError);
        if (b) b = _bInitQueryParse(&bHasItems, pclStatement, csBrowseItem.pszGet(), eMode, pclError);
        // Gives back the reference that the execution overload handed out; it is null when that
        // call failed.
        if (pclStatement != nullptr) pclStatement->nRelease();
    } else {
        bHasItems = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
    }
    // Balances the AddRef made by _bInitQuery. The pointer is null on the prepared and
    // already-read routes.
    if (pclCommand != nullptr) pclCommand->nRelease();
    if (pbHasItems != nullptr) *pbHasItems = bHasItems;
    return b;
}

// Makes this data access a query source, or with bIsQuery 0 takes it back to a plain source with
// mode 0. All earlier state is reset on the way, so whatever must outlive the reset is set aside
// first.
int CNADataAccess::_bSetQuery(int bIsQuery, const wchar_t* pszName, ISQLParserInformation* piQuery,
                              eNA_QUERYMODE eMode, CNAError* pclError) {
    CSQLParserInfo* pclKeep = nullptr;
    // Running the same parsed query again keeps its wrapper instead of building another. The extra
    // reference carries it through _ResetDataAccess below.
    if (bIsQuery && piQuery != nullptr && m_pclSourceQuery != nullptr &&
        m_pclSourceQuery->piGetInfoNoRef() == piQuery) {
        pclKeep = m_pclSourceQuery;
        pclKeep->AddRef();
    }
    m_bSourceIsQuery = bIsQuery;
    _ResetDataAccess();
    uint32_t dwMode = static_cast<uint32_t>(eMode);
    if (bIsQuery && piQuery != nullptr) {
        const int nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetConnectionCodePage() : -2;
        const wchar_t* pszText = piQuery->pszGetRequete();
        // A text sent as written must be expressible in the connection's code page, or the server
        // would receive other characters than the program's. The check is passed over for 65001
        // and for -2, the value also used when there is no connection.
        if ((dwMode & NAQM::AS_WRITTEN) != 0 && nCodePage != -2 && nCodePage != 65001 && pszText != nullptr &&
            !bAnsiCompatible(pszText, static_cast<UINT>(nCodePage))) {
            CNAError::g_AddErrorIE(
                pclError, kTypeNone, kSource, 26, m_pclConnection, nullptr, nullptr, 77,
                pszName != nullptr ? pszName : L"", nCodePage, m_pclConnection->pszGetLogicalConnectionName(),
                m_pclConnection->pszGetDefaultDataBase(), m_pclConnection->pszGetDataBase());
            // The refused text goes into the debug message, so that the characters at fault can be
            // looked up.
            if (pclError != nullptr) pclError->AddDebugMessageNoFormatFirst(pszText);
            if (pclKeep != nullptr) pclKeep->nRelease();
            return 0;
        }
        if (pclKeep != nullptr) {
            // The reference taken before the reset becomes the member's own. Clearing pclKeep
            // stops the release further down from giving it back.
            m_pclSourceQuery = pclKeep;
            pclKeep = nullptr;
        } else {
            // The bind variables belong to the table, so a data access without one wraps the query
            // with no values.
            INAQueryParametersValue* piValues =
                m_pclTable != nullptr ? m_pclTable->piGetQueryBindVariableNoRef() : nullptr;
            m_pclSourceQuery = new (std::nothrow) CSQLParserInfo(piQuery, piValues, 0);
            if (m_pclSourceQuery == nullptr) {
                naccess::SetNoMemory(pclError);
                return 0;
            }
            m_pclSourceQuery->AddRef();
        }
    } else if (bIsQuery) {
        // With no parser information the text cannot be corrected, so it is forced to run as
        // written whatever mode the caller gave.
        dwMode |= NAQM::AS_WRITTEN;
    }
    if (pclKeep != nullptr) pclKeep->nRelease();
    if (bIsQuery) {
        m_dwQueryMode = dwMode;
        if ((dwMode & NAQM::AS_WRITTEN) == 0 && m_pclSourceQuery != nullptr) {
            // The search runs on an upper-case copy, so that "a join b" is found as well as "a
            // JOIN b" while the query's own text keeps its case. An as-written query is not
            // searched.
            CTString csText(m_pclSourceQuery->pszGetRequete());
            csText.Majuscule();
            if (csText.nPos(L" JOIN ", 0) > 0) m_dwQueryMode |= NAQM::HAS_JOIN;
        }
    } else {
        m_dwQueryMode = 0;
    }
    // A statement prepared for the former query must not be executed for the new one.
    _SetExecutionStatement(nullptr);
    return 1;
}

// Leaves one of two results. A SELECT to correct (kind 1 or 2) is described, given a record and
// read once, and yields a browse item with a null command. Any other query yields a command
// carrying a reference for the caller, and leaves the browse item empty.
int CNADataAccess::_bInitQuery(CNACommand** ppclCommand, CTString* pcsBrowseItem, const wchar_t* pszName,
                               eNA_QUERYMODE eMode, const wchar_t* pszSQL, ISQLParserInformation* piQuery,
                               const INAQueryExecution* piExecution, CNAError* pclError) {
    *ppclCommand = nullptr;
    if (!_bSetQuery(1, pszName, piQuery, eMode, pclError)) return 0;
    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclConnection);
    if (pclDescription == nullptr) {
        naccess::SetNoMemory(pclError);
        return 0;
    }
    pclDescription->SetLogicalName(pszName != nullptr ? pszName : L"");
    pclDescription->SetDBName(pszName != nullptr ? pszName : L"");
    _SetDataSource(pclDescription);
    // A query known only by its SQL text has kind 0 and so takes the command route below.
    const int32_t nKind = m_pclSourceQuery != nullptr ? m_pclSourceQuery->nGetQueryType() : 0;
    if (!bRequeteSansCorrection() && (nKind == 1 || nKind == 2)) {
        // The items' columns are known before the first SELECT is written: its select list converts
        // some of them, and the order it completes leaves out those the server cannot sort.
        const int bComplete = pclDescription->bCompleteDescription(m_pclSourceQuery, pclError) &&
                              pclDescription->bCompleteFromCatalogue(m_pclSourceQuery, pclError);
        // The record is built from the description, hence only once that is complete. If either
        // fails, nothing is read and 0 is returned at the end of this branch.
        const int bRecord = bComplete && _bInitCurrentRecord(pclError);
        uint32_t dwFlags = 0x20000;
        CTString csOutput;
        auto* piExec = const_cast<INAQueryExecution*>(piExecution);
        const wchar_t* pszWanted = piExec != nullptr ? piExec->pszGetRubriqueParcours() : nullptr;
        // The item asked for by the execution is used only if the query really outputs it; a name
        // outside the result could not be browsed on.
        if (piExec != nullptr && !bEmpty(pszWanted) &&
            m_pclSourceQuery->piEnumRubriqueOUT(pszWanted) != nullptr) {
            csOutput.Set(pszWanted);
            // The item's origin shows in the flags. With reading flags of 0, a requested item
            // gives 0x4000, a chosen one 0x24000, and a run without execution object 0x20000.
            dwFlags = piExec->dwGetFlagsLecture() + 0x4000;
        } else {
            const wchar_t* pszBest = m_pclSourceQuery->pszGetBestParseItem();
            // The query's own choice comes first, then the one drawn from this data access, and at
            // last an empty name.
            if (bEmpty(pszBest)) pszBest = pszGetBestParseItemName();
            csOutput.Set(pszBest != nullptr ? pszBest : L"");
            dwFlags = piExec != nullptr ? piExec->dwGetFlagsLecture() + 0x24000 : 0x20000;
        }
        int b = bComplete && bRecord;
        if (bRecord) {
            m_bOpened = 1;
            m_csQueryBrowseItem.Set(csOutput.pszGet());
            eNA_LOCKTYPE eOut = eLock(0);
            // This first read is what executes the query; the caller sends nothing more for it.
            b = bQLitxxx(csOutput.pszGet(), eDir(NADIR::FIRST), 1, eLock(1), &eOut,
                         static_cast<NA_WRITEPARSEFLAGS>(dwFlags), pclError);
            if (b) {
                CNAItemDescription* pclItem = pclDescription->pclNAGetItemNoRef(csOutput.pszGet(), 3);
                // When an expression was asked for under another name than its item bears, the
                // statement is filed again under the item's name. Later look-ups by
                // m_csQueryBrowseItem would otherwise miss the statement opened by the read.
                if (pclItem != nullptr && pclItem->nGetExpressionFlag() != 0 &&
                    !bSameName(pclItem->pszGetName(), csOutput.pszGet())) {
                    m_csQueryBrowseItem.Set(pclItem->pszGetName());
                    _bChangeStatementKey(pclItem->pszGetName(), csOutput.pszGet(), nullptr);
                }
            }
        } else {
            m_csQueryBrowseItem.Set(csOutput.pszGet());
        }
        pcsBrowseItem->Set(m_csQueryBrowseItem.pszGet());
        // Set on failure too, together with the browse item.
        m_bQueryBrowsePending = 1;
        return b;
    }
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    if (m_pclSourceQuery != nullptr) pclCommand->SetQueryType(static_cast<eTYPEREQUETE>(nKind));
    // The mode passed on is m_dwQueryMode and not eMode, since _bSetQuery may have added bits such
    // as HAS_JOIN to it.
    const int b = m_pclSourceQuery != nullptr
                      ? pclCommand->bFormatCondition(m_pclSourceQuery, nullptr, 1,
                                                     static_cast<int>(m_dwQueryMode), pclError)
                      : pclCommand->bSetInternalQuery(pszSQL != nullptr ? pszSQL : L"", -1);
    if (!b) {
        pclCommand->nRelease();
        return 0;
    }
    *ppclCommand = pclCommand;
    return 1;
}

// Picks the statement, then prepares it, executes what was prepared, or executes the new command.
// On success the caller owns a reference through *ppclOut; on failure that reference is released
// here and *ppclOut stays null.
int CNADataAccess::_bExecuteQuery(CNAStatement** ppclOut, CNACommand* pclCommand, const wchar_t* pszItem,
                                  int bPrepared, eNA_QUERYMODE eMode, CNAError* pclError) {
    *ppclOut = nullptr;
    CNAStatement* pclStatement = nullptr;
    // A corrected query with a browse item uses the statement filed under that item, created if
    // there is none yet. Everything else, a prepared query included, uses the query statement.
    if (!bRequeteSansCorrection() && !bEmpty(pszItem)) {
        pclStatement = _pclFindStatement(pszItem);
        if (pclStatement == nullptr) pclStatement = _pclInitStatement(pszItem);
        m_pclCurrentStatement = pclStatement;
    } else {
        pclStatement = _pclGetQueryStatement();
    }
    if (pclStatement == nullptr) return 0;
    int b = 0;
    if ((static_cast<uint32_t>(eMode) & NAQM::PREPARE) != 0) {
        // The statement is remembered before it is prepared, and stays held until
        // _SetExecutionStatement is given another one or null.
        _SetExecutionStatement(pclStatement);
        b = pclStatement->bPrepare(pclCommand, 1, pclError);
    } else {
        // The flags come from the stored mode, which outlives the preparation: NO_RECORD_CACHE set
        // then still gives 0x110000 here, and 0 is passed without it.
        const auto eFlags =
            static_cast<NA_WRITEPARSEFLAGS>((m_dwQueryMode & NAQM::NO_RECORD_CACHE) != 0 ? 0x110000u : 0u);
        if (bPrepared)
            b = pclStatement->bExecutePreparedQuery(eFlags, 1, pclError);
        else
            b = pclStatement->bExecuteDirectNewCommand(pclCommand, eFlags, CNAStatement::NA_ST_PREPARE,
                                                       pclError);
    }
    if (!b) {
        pclStatement->nRelease();
        return 0;
    }
    *ppclOut = pclStatement;
    return 1;
}

// Learns the result's columns, builds the record that receives them and starts the browse.
// *pbHasItems tells whether the query returns columns, not whether it returns rows.
int CNADataAccess::_bInitQueryParse(int* pbHasItems, CNAStatement* pclStatement, const wchar_t* pszItem,
                                    eNA_QUERYMODE eMode, CNAError* pclError) {
    if (pclStatement == nullptr) return 0;
    const bool bPrepareMode = (static_cast<uint32_t>(eMode) & NAQM::PREPARE) != 0;
    int bResult = 1;
    // Executing a prepared query skips this part: its description was read when it was prepared,
    // and is only counted again in the last branch.
    if (bPrepareMode || !m_bSourceIsQuery || !bQPrepareRequeteCalled()) {
        auto* pclDescription = static_cast<CNADataSourceDescription*>(m_piDescription);
        if (pclDescription == nullptr) return 0;
        bResult = pclStatement->bGetQueryStructure(pclDescription, pclError);
        if (bResult && pclDescription->nGetNumItems() > 0) {
            *pbHasItems = 1;
            SetImportedDataSourceDesc(pclDescription);
            // The description goes on as a clone, except for an as-written query on a connection
            // that the SQL driver did not open. When the clone cannot be made, the description in
            // place is kept.
            if (!(bRequeteSansCorrection() && !m_pclConnection->bGetOpenedBySQLDriver())) {
                CNADataSourceDescription* pclClone = pclDescription->pclGetCloneDataSourceDescription(
                    static_cast<CNAItemDescription::eCLONEDESC>(0), pclError);
                if (pclClone != nullptr) _SetDataSource(pclClone);
            }
            // The description is taken from m_piDescription again, because the clone may have
            // replaced the one pclDescription points at.
            if (!bRequeteSansCorrection() && !static_cast<CNADataSourceDescription*>(m_piDescription)
                                                  ->bCompleteDescription(m_pclSourceQuery, pclError))
                return 0;
            // The order matters: the record is made from the final description, and the statement
            // must have it before the columns are bound or any row is read.
            if (!_bInitCurrentRecord(pclError)) return 0;
            pclStatement->SetCurrentRecord(m_pclCurrentRecord);
            m_bCompatible = 1;
            if (bRequeteSansCorrection() && pclStatement->pclGetCommandNoRef() != nullptr) {
                for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
                    CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
                    // A composed key is made of other columns, which are bound themselves, so it
                    // gets no place of its own in the result.
                    if (pclColumn != nullptr && !pclColumn->bIsComposedKey())
                        pclStatement->pclGetCommandNoRef()->AddDefine(pclColumn);
                }
            }
        } else {
            *pbHasItems = 0;
        }
    } else {
        *pbHasItems = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
    }
    // A preparation stops here with its statement left open for the later execution; closing it or
    // starting the browse belongs to that run.
    if (bPrepareMode) return bResult;
    if ((!bEmpty(pszItem) || bRequeteSansCorrection()) && *pbHasItems == 1) {
        m_bOpened = 1;
        return _bInitParcoursRequete(pclStatement, pclError);
    }
    // Nothing is left to browse, as for a query that returns no columns or one whose structure
    // could not be read: the statement is closed at once and the result so far is returned.
    pclStatement->Close();
    return bResult;
}

// Makes the statement the current one and marks its browse as started. An as-written query also
// gets its key and its cache here. Every exit leaves m_bQueryBrowsePending set, the failing one
// included.
int CNADataAccess::_bInitParcoursRequete(CNAStatement* pclStatement, CNAError* pclError) {
    m_pclCurrentStatement = pclStatement;
    pclStatement->SetParseStarted();
    int b = 1;
    if (bRequeteSansCorrection()) {
        const wchar_t* pszBest = pszGetBestParseItemName();
        // An as-written query ran before its columns were known, so its statement could not be
        // filed under an item. Now that the best item is known, the key is changed to it unless it
        // matches already, case included.
        if (pszBest != nullptr && wcscmp(pszBest, pclStatement->pszGetParseItemName()) != 0) {
            // The old name is copied, since the pointer comes from the very statement whose key is
            // about to change.
            CTString csOld(pclStatement->pszGetParseItemName());
            if (!_bChangeStatementKey(pszBest, csOld.pszGet(), pclStatement)) {
                m_bQueryBrowsePending = 1;
                return 0;
            }
        }
        // The cache is enabled on the statement before the table cache is created from it, and the
        // statement is attached only if that creation succeeded.
        pclStatement->EnableCache(1);
        b = _bCreateNewTableCache(pclStatement, pclError);
        if (b) m_pclTableCache->bSetStatementParse(pclStatement);
    }
    m_bQueryBrowsePending = 1;
    return b;
}

// Gives the database's name for the source an item comes from: the physical name when the query
// knows one, else the source name itself. With no source name *pcsName is left as it was, so the
// caller should pass it empty.
void CNADataAccess::_GetDBSourceName(INAItemDescription* piItem, CTString* pcsName, int bQuote,
                                     CNAError* pclError) {
    if (piItem == nullptr || pcsName == nullptr) return;
    const wchar_t* pszSource = piItem->pszGetSourceName();
    if (bEmpty(pszSource)) return;
    const wchar_t* pszPhysical =
        m_pclSourceQuery != nullptr ? m_pclSourceQuery->pszGetPhysicalName(pszSource) : nullptr;
    const wchar_t* pszName = !bEmpty(pszPhysical) ? pszPhysical : pszSource;
    if (bQuote && m_pclConnection != nullptr)
        m_pclConnection->bFormatTableName(pclError, pszName, pcsName);
    else
        pcsName->Set(pszName);
}

void CNADataAccess::_GetQueryTableName(CTString* pcsName, int bQuote, CNAError* pclError) {
    // A single name makes sense only for a query on exactly one table. With none or several,
    // *pcsName is left untouched.
    if (pcsName == nullptr || m_pclSourceQuery == nullptr || m_pclSourceQuery->nGetFichierFromNbr() != 1)
        return;
    IInfoFrom* piFrom = m_pclSourceQuery->piGetFichierFromNoRef(0);
    if (piFrom == nullptr) return;
    const wchar_t* pszPhysical = m_pclSourceQuery->pszGetPhysicalName(piFrom->pszGetNomTable());
    CTString csName;
    // The physical name wins; otherwise the query supplies the table name for its first FROM
    // entry, and if that is empty too nothing is written.
    if (!bEmpty(pszPhysical))
        csName.Set(pszPhysical);
    else
        csName = m_pclSourceQuery->csGetFichierFrom_DBTableName(0);
    if (csName.nTaille() == 0) return;
    if (bQuote && m_pclConnection != nullptr)
        m_pclConnection->bFormatTableName(pclError, csName.pszGet(), pcsName);
    else
        pcsName->Set(csName.pszGet());
}

void CNADataAccess::_GetQueryTableAlias(CTString* pcsAlias, CNAError* pclError) {
    if (pcsAlias == nullptr || m_pclConnection == nullptr || m_pclSourceQuery == nullptr ||
        m_pclSourceQuery->nGetFichierFromNbr() != 1)
        return;
    IInfoFrom* piFrom = m_pclSourceQuery->piGetFichierFromNoRef(0);
    const wchar_t* pszAlias =
        piFrom != nullptr ? m_pclSourceQuery->pszGetFromAlias(piFrom->pszGetNomTable()) : nullptr;
    // An alias is always formatted by the connection, with no unquoted form as the two methods
    // above offer. Without an alias *pcsAlias keeps its content.
    if (!bEmpty(pszAlias)) m_pclConnection->bFormatTableName(pclError, pszAlias, pcsAlias);
}

// Runs a command that yields one value and fetches the value at index 0. The write statement is
// reset whether or not this worked, since creations and drops use it as well.
int CNADataAccess::_bGetRequestedValue(CAny* pclValue, CNACommand* pclCommand, CNAError* pclError) {
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    int b = pclStatement->bExecuteDirectNewCommand(pclCommand, NA_WPF_NONE, CNAStatement::NA_ST_PREPARE,
                                                   pclError);
    if (b) b = pclStatement->bGetResultValue(pclValue, 0, pclError);
    pclStatement->ResetStatement();
    return b;
}

// ---- Descriptions from the database and creation
// -----------------------------------------------------------

CNADataSourceDescription* CNADataAccess::pclGetDataSourceDescriptionFromDB(const wchar_t* pszName,
                                                                           int nOption, CNAError* pclError) {
    // Without a connection the result is null and pclError is left unfilled, so the caller must
    // test the pointer and not the error alone.
    if (m_pclConnection == nullptr) return nullptr;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return nullptr;
    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclConnection);
    if (pclDescription == nullptr) {
        naccess::SetNoMemory(pclError);
        return nullptr;
    }
    // This external reference goes to the caller, who ends it with nExternalRelease as
    // bFichierExiste does. On failure it is given back here.
    pclDescription->ExternalAddRef();
    if (!pclDescription->bInitDataSourceDescriptionFromDB(pszName, nOption, pclError)) {
        pclDescription->nExternalRelease();
        return nullptr;
    }
    return pclDescription;
}

// Any failure to read the description counts as "not there", a connection that cannot be opened
// included. The return value equals *pbExists, and the reason is in pclError.
int CNADataAccess::bFichierExiste(int* pbExists, int* pbCompatible, CNAError* pclError) {
    CNADataSourceDescription* pclFound = pclGetDataSourceDescriptionFromDB(pszGetDBTableName(), 1, pclError);
    if (pclFound != nullptr) {
        SetImportedDataSourceDesc(pclFound);
        if (pbExists != nullptr) *pbExists = 1;
        // Compatibility is judged against the description this data access already holds; with
        // none held the answer is 0.
        if (pbCompatible != nullptr)
            *pbCompatible =
                m_piDescription != nullptr && pclFound->bAreDescriptionCompatible(m_piDescription, pclError);
        pclFound->nExternalRelease();
        return 1;
    }
    if (pbExists != nullptr) *pbExists = 0;
    if (pbCompatible != nullptr) *pbCompatible = 0;
    if (pclError != nullptr) {
        // An error without a type gets type 11, and one already reported keeps its own. At any
        // level but 1 the user message is added to it and the work ends; at level 1, or with no
        // error object, the driver's error 12 is raised below.
        if (static_cast<int32_t>(pclError->eGetErrorType()) == 0)
            pclError->SetErrorType(static_cast<eNA_ERRORTYPE>(11));
        if (static_cast<int32_t>(pclError->eGetErrorLevel()) != 1) {
            pclError->AddUserMessageFirst(28541, pszGetLogicalName(), L"");
            return 0;
        }
    }
    CNAError::g_AddErrorIE(pclError, kTypeNone, kSource, 12, m_pclConnection, pszGetLogicalName(), nullptr,
                           15, pszGetLogicalName(), L"");
    return 0;
}

int CNADataAccess::bQCreation(const wchar_t*, int bReplace, CNAError* pclError) {
    _SetAliasNameFromContext();
    // bReplace becomes the drop flag: 1 drops the old table first, 0 goes straight to the CREATE.
    // The source counts as open only when the table is made and its record is built.
    if (_bQCreation(bReplace, 1, pclError) && _bInitCurrentRecord(pclError)) {
        m_bOpened = 1;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bSupprimeFichier(CNAError* pclError) {
    _SetAliasNameFromContext();
    // A drop with no creation after it, so a missing table is reported as a failure. m_bOpened
    // changes only on success.
    if (_bQCreation(1, 0, pclError)) {
        m_bOpened = 0;
        return 1;
    }
    if (pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return 0;
}

int CNADataAccess::bQCreationSiInexistant(eNA_ACCESS eAccess, const wchar_t* pszText, CNAError* pclError) {
    _SetAliasNameFromContext();
    int bExists = 0;
    int bCompatible = 0;
    int b = 0;
    // An existing table is opened even when it is not compatible; the answer is only noted in
    // m_bCompatible.
    if (bFichierExiste(&bExists, &bCompatible, pclError) && bExists) {
        m_bCompatible = bCompatible ? 1 : 0;
        b = bQOuvre(eAccess, pszText, pclError);
    } else {
        m_bCompatible = 0;
        // The failed look-up has filled pclError, and that error must not remain beside a
        // successful creation.
        if (pclError != nullptr) pclError->Reset();
        // The 0 forbids a drop: the look-up may have failed for another reason than a missing
        // table, and an existing one must not be lost for it.
        b = bQCreation(pszText, 0, pclError);
    }
    if (!b && pclError != nullptr) pclError->SetErrorLevel(static_cast<eNAERRORLEVEL>(2));
    return b;
}

// Checks each part of the table name, and with bColumns each column name too. A drop alone passes
// 0, because its statement names no columns.
int CNADataAccess::_bNamesKeptWhole(int bColumns, CNAError* pclError) {
    if (m_pclConnection == nullptr) return 1;
    CTString aclParts[3];
    CNAConnectionDescription::DecomposeTableName(&aclParts[0], &aclParts[1], &aclParts[2],
                                                 pszGetDBTableName());
    for (CTString& clPart : aclParts) {
        // The quotes are taken off in place first: they are not part of the name the server stores
        // and must not count in its length.
        m_pclConnection->UnFormatItemName(clPart.pszGet(), &clPart);
        if (!m_pclConnection->bNameKeptWhole(pclError, clPart.pszGet(), kSource, 40)) return 0;
    }
    if (!bColumns || m_pclCurrentRecord == nullptr) return 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        const CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        // A composed key is no column of the table. Its name serves for its index, and
        // _bGetUniqueIndexName looks after the length where it joins the table's name to it.
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        if (!m_pclConnection->bNameKeptWhole(pclError, pclColumn->pszGetOriginalName(), kSource, 41))
            return 0;
    }
    return 1;
}

// Drops, creates or does both, in that order, and adds the indexes after the table. Everything
// that can be refused locally (connection, record, names) is checked before the first statement is
// sent, so an old table is not dropped for a creation that could not start.
int CNADataAccess::_bQCreation(int bDrop, int bCreate, CNAError* pclError) {
    _Close();
    if (m_pclConnection == nullptr) return 0;
    if (!m_pclConnection->bIsOpen() && !m_pclConnection->bOpen(pclError)) return 0;
    if (!_bInitCurrentRecord(pclError)) return 0;
    // The server would cut a longer name to what it keeps, and drop and make another table than
    // the program's: such a name is refused before anything is sent.
    if (!_bNamesKeptWhole(bCreate, pclError)) return 0;
    CNAStatement* pclStatement = _pclGetWriteStatement();
    if (pclStatement == nullptr) return 0;
    CStatementRef clStatement(pclStatement);
    // A DROP the server refused is reported: a drop alone fails with the server's reason. Before a
    // creation a missing table is none of the server's business: asked to drop it, the server fails,
    // and inside a transaction that failure would doom the creation and all that follows. Any other
    // refusal lets the CREATE decide, and when it fails the DROP's reason goes with its error.
    CNAError clDropError;
    const NA_WRITEPARSEFLAGS eDrop = bCreate && m_pclConnection->bSupportDropIfExists()
                                         ? NAWP_Add(NA_WPF_NONE, NAWP::DROP_IF_EXISTS)
                                         : NA_WPF_NONE;
    if (bDrop && !_bOperation(pclStatement, eQT(NAQT::DROP_TABLE), eDrop, nullptr, pclError)) {
        // A drop alone stops at any refusal. Before a creation only an error of type 1 stops the
        // work; with any other type, or with no error object, the CREATE is still tried.
        if (!bCreate || (pclError != nullptr && static_cast<int32_t>(pclError->eGetErrorType()) == 1)) {
            pclStatement->ResetStatement();
            return 0;
        }
        // Copied now, because the Reset before the CREATE wipes pclError.
        if (pclError != nullptr) clDropError.LightCopy(pclError);
    }
    int b = 1;
    if (bCreate) {
        if (pclError != nullptr) pclError->Reset();
        m_bCompatible = 0;
        b = _bOperation(pclStatement, eQT(NAQT::CREATE_TABLE), NA_WPF_NONE, nullptr, pclError);
        if (!b && pclError != nullptr) pclError->AddSubError(clDropError.pclGetXError());
        if (b && !_bCreateIndex(pclStatement, static_cast<unsigned>(m_nIndexCreationMode), pclError)) {
            // A table without its indexes would not enforce its unique keys, and a later "create if
            // missing" would take it as it is: the table made here goes again. Inside a transaction
            // the failed index already doomed it, and this DROP fails quietly.
            CNAError clIgnored;
            // The error of this DROP goes to an object of its own, so that pclError still tells
            // why the index failed.
            _bOperation(pclStatement, eQT(NAQT::DROP_TABLE), NA_WPF_NONE, nullptr, &clIgnored);
            b = 0;
        }
        if (b) b = bCheckCompatibilityWithDatabase(pclError);
    }
    pclStatement->ResetStatement();
    return b;
}

int CNADataAccess::_bGetGeneratedIndexName(CNAColumn*, CTString* pcsName) {
    // Index names live in the table's schema: the time and a counter alone would meet the same
    // name made by another process in the same second. Random bits drawn for each name set them
    // apart (a forked process included).
    unsigned char aby[8] = {};
    // Eight bytes become sixteen hexadecimal digits, high half first: 0xA7 is written "a7". The
    // seventeenth place in szMark holds the closing zero.
    CZTSystemRandom::GenerateBuffer(aby, static_cast<int>(sizeof(aby)));
    constexpr wchar_t kszHex[] = L"0123456789abcdef";
    wchar_t szMark[2 * sizeof(aby) + 1] = {};
    for (size_t i = 0; i < sizeof(aby); ++i) {
        szMark[2 * i] = kszHex[aby[i] >> 4];
        szMark[2 * i + 1] = kszHex[aby[i] & 0xF];
    }
    static int s_nIndexCounter = 0;
    // The parts join up as time, digits, counter: "ZTIDX1000_", sixteen digits, then "_3". With a
    // ten-digit time and a one-digit counter that makes 34 characters, all letters, digits or
    // underscores, so the name goes into the SQL without quoting.
    pcsName->printf(L"ZTIDX%u_", static_cast<unsigned>(time(nullptr)));
    pcsName->Add(szMark);
    pcsName->AddPrintf(L"_%d", s_nIndexCounter);
    ++s_nIndexCounter;
    return 1;
}

// A single-column key always gets a generated name. A composed key is named after the table and
// itself when index names are shared across the database, and otherwise bears its own formatted
// name, which need not differ from those of other tables.
int CNADataAccess::_bGetUniqueIndexName(CNAColumn* pclColumn, CTString* pcsName, CNAError* pclError) {
    if (pclColumn == nullptr || pcsName == nullptr) return 0;
    if (!pclColumn->bIsComposedKey()) return _bGetGeneratedIndexName(pclColumn, pcsName);
    if (m_pclConnection != nullptr && m_pclConnection->bIndexNamesCommonOnDatabase()) {
        // The index lives in the table's schema: it is named after the table's own name, without the
        // schema's (nor the quotes of a quoted part).
        CTString csName;
        // Only the third part, the table's own name, is asked for. Table "sales.orders" with key
        // "byday" gives "orders_byday".
        CNAConnectionDescription::DecomposeTableName(nullptr, nullptr, &csName, pszGetDBTableName());
        m_pclConnection->UnFormatItemName(csName.pszGet(), &csName);
        csName.Add(L"_");
        csName.Add(pclColumn->pszGetName());
        // The server cuts a longer name to what it keeps, where two keys of a long table name would
        // meet: such a key's index gets a generated name instead.
        const int nMax = m_pclConnection->nGetMaxNameBytes();
        // The length is counted in the server's bytes, not in characters. With a limit of 63, a
        // 50-byte table name and a 20-byte key make 50 + 1 + 20 = 71, so a generated name is used.
        // A limit of 0 or less means no check.
        if (nMax > 0 && m_pclConnection->nServerNameBytes(csName.pszGet()) > static_cast<size_t>(nMax))
            return _bGetGeneratedIndexName(pclColumn, pcsName);
        return m_pclConnection->bFormatItemName(pclError, csName.pszGet(), pcsName);
    }
    pcsName->Set(pclColumn->pszGetFormatedName());
    return 1;
}

// Sends one CREATE INDEX for each key that nMode selects: bit 0x1 for unique single columns, bit
// 0x2 for single columns with duplicates and for composed keys. With 3 all are made, with 0 none.
// No record or no statement counts as success with nothing to do.
int CNADataAccess::_bCreateIndex(CNAStatement* pclStatement, unsigned nMode, CNAError* pclError) {
    if (m_pclCurrentRecord == nullptr || pclStatement == nullptr) return 1;
    CNACommand* pclCommand = pclAllocCommand(pclError);
    if (pclCommand == nullptr) return 0;
    pclCommand->AddRef();
    int bResult = 1;
    for (int i = 0; i < m_pclCurrentRecord->nGetNbColumn(); ++i) {
        CNAColumn* pclColumn = m_pclCurrentRecord->pclGetColumnNoRef(i);
        INAItemDescription* piItem = pclColumn != nullptr ? pclColumn->piGetItemDesc() : nullptr;
        if (piItem == nullptr) continue;
        CTString csList;
        if (pclColumn->bIsComposedKey()) {
            // A composed key follows bit 0x2 alone, even when it is unique: mode 1 leaves it out,
            // mode 2 creates it as UNIQUE.
            if ((nMode & 0x2) == 0) continue;
            const CNARefArray<CNAColumn>* ptabComponents = pclColumn->pclGetTabComponent();
            for (int c = 0; ptabComponents != nullptr && c < ptabComponents->nGetNbElement(); ++c) {
                if (c > 0) csList.Add(L",");
                // The components keep the key's order, which decides what the index can sort on:
                // "day" then "no" gives "day,no".
                csList.Add((*ptabComponents)[c]->pszGetFormatedName());
            }
        } else if ((piItem->bDuplicates() && (nMode & 0x2) != 0) ||
                   (piItem->bUnique() && (nMode & 0x1) != 0)) {
            csList.Set(pclColumn->pszGetFormatedName());
        } else {
            continue;
        }
        CTString csName;
        if (!_bGetUniqueIndexName(pclColumn, &csName, pclError)) {
            bResult = 0;
            break;
        }
        // One command serves all the indexes, so the text of the former one is cleared before the
        // next is written.
        pclCommand->ResetCommand(0);
        pclCommand->bComplete(L"CREATE ");
        // For a unique key on two columns the pieces give CREATE UNIQUE INDEX orders_byday ON
        // orders ( day,no ). Without UNIQUE two blanks remain before INDEX, which SQL ignores.
        if (piItem->bUnique()) pclCommand->bComplete(L"UNIQUE");
        pclCommand->bComplete(L" INDEX ");
        pclCommand->bComplete(csName.pszGet());
        pclCommand->bComplete(L" ON ");
        pclCommand->bComplete(m_csTableName.pszGet());
        pclCommand->bComplete(L" ( ");
        pclCommand->bComplete(csList.pszGet());
        pclCommand->bComplete(L" ) ");
        // The first index the server refuses fails the creation with its error.
        if (!pclStatement->bExecuteDirectNewCommand(pclCommand, NA_WPF_NONE, CNAStatement::NA_ST_DIRECT,
                                                    pclError)) {
            bResult = 0;
            // The loop is left rather than the method, so that the command is still released
            // below. Indexes already made stay; _bQCreation drops the whole table when 0 comes
            // back.
            break;
        }
    }
    pclCommand->nRelease();
    return bResult;
}
