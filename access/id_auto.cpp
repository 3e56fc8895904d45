/*
 * Gets automatic identifiers by running a SELECT MAX query on the column, with one added for the
 * next value or as it is for the current maximum. Both getters take the same path: they format the
 * table and column names, build the text, run it through pclRun, fetch one value into the caller's
 * variant and release the query. They part on an empty result: the next value becomes 1, while a
 * maximum without a row is an error. The query pointer lives in a member during the call, so the
 * close methods and the destructor can release it too.
 */
#include "access/id_auto.h"

#include "access/data_access.h"
#include "access/neighbour_calls.h"
#include "driver/connection_description.h"
#include "driver/na_error.h"
#include "interfaces/INAItemDescription.h"
#include "statement/internal_parse.h"
#include "statement/na_column.h"
#include "values/any.h"

namespace {
constexpr int kSourceIdAuto = 14;

// The column's item name, as the runtime knows it.
const wchar_t* pszColumnName(CNAColumn* pclColumn) {
    INAItemDescription* piItem = pclColumn != nullptr ? pclColumn->piGetItemDesc() : nullptr;
    const wchar_t* psz = piItem != nullptr ? piItem->pszGetName() : nullptr;
    return psz != nullptr ? psz : L"";
}

// Takes the pointer by reference and nulls it, so a second call, such as the destructor's after a
// getter has already released the query, does nothing.
void Release(CNAInternalParse*& pcl) {
    if (pcl != nullptr) pcl->dwRelease();
    pcl = nullptr;
}

// Runs the kept query again, or builds and runs a new one; null when it cannot be made.
template <class FBuild>
CNAInternalParse* pclRun(CNAInternalParse*& pclKept, CNADataAccess* pclDataAccess, CNAError* pclError,
                         FBuild fBuild) {
    if (pclKept != nullptr) {
        pclKept->bReExecute(pclError);
        return pclKept;
    }
    CXYStringConcat<wchar_t> clText(1024);
    if (!fBuild(&clText)) return nullptr;
    pclKept = CNAInternalParse::s_pclGetNAInternalParse(clText.pszGet(), pclError,
                                                        pclDataAccess->pclGetConnectionNoRef());
    // This reference is the one Release gives back; a query that could not be made stays null and
    // takes none.
    if (pclKept != nullptr) pclKept->dwAddRef();
    return pclKept;
}
}  // namespace

CNAIDAuto::~CNAIDAuto() {
    Release(m_pclNextValue);
    Release(m_pclMaxCurrentValue);
}

void CNAIDAuto::_CloseInternalParseNextValue() {
    Release(m_pclNextValue);
}
void CNAIDAuto::_CloseInternalParseMaxCurrentValue() {
    Release(m_pclMaxCurrentValue);
}

int CNAIDAuto::s_bGetTableAndColumn(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CTString* pcsTable,
                                    CTString* pcsColumn, CNAError* pclError) {
    if (pclDataAccess == nullptr || pclColumn == nullptr) return 0;
    // A table source has its formatted names at hand. A query source goes through the item
    // description to the column and table behind the item, which the connection then formats.
    if (!pclDataAccess->bSourceIsQuery()) {
        pcsColumn->Set(pclColumn->pszGetFormatedOriginalName());
        pcsTable->Set(pclDataAccess->pszGetFormatedTableName());
        return 1;
    }
    INAItemDescription* piItem = pclColumn->piGetItemDesc();
    CNAConnectionDescription* pclConnection = pclDataAccess->pclGetConnectionNoRef();
    if (piItem == nullptr || pclConnection == nullptr) return 0;
    return pclConnection->bFormatItemName(pclError, piItem->pszGetNameInSource(), pcsColumn) &&
           pclConnection->bFormatTableName(pclError, piItem->pszGetSourceName(), pcsTable);
}

// For a column ID of a table CLIENT the text is SELECT MAX(ID)+1 FROM CLIENT with bNext set, and
// SELECT MAX(ID) FROM CLIENT without it. The addition is left to the database. On a failure to get
// the names nothing has been added to the text.
int CNAIDAuto::_bBuildQueryGetMax(CXYStringConcat<wchar_t>* pclText, CNADataAccess* pclDataAccess,
                                  CNAColumn* pclColumn, int bNext, CNAError* pclError) {
    if (pclText == nullptr) return 0;
    CTString csItem;
    CTString csTable;
    if (!s_bGetTableAndColumn(pclDataAccess, pclColumn, &csTable, &csItem, pclError)) return 0;
    pclText->Add(L"SELECT MAX(");
    pclText->Add(csItem.pszGet());
    pclText->Add(L")");
    if (bNext) pclText->Add(L"+1");
    pclText->Add(L" FROM ");
    pclText->Add(csTable.pszGet());
    return 1;
}

int CNAIDAuto::_bBuildQueryGetNextValue(CXYStringConcat<wchar_t>* pclText, CNADataAccess* pclDataAccess,
                                        CNAColumn* pclColumn, CNAError* pclError) {
    return _bBuildQueryGetMax(pclText, pclDataAccess, pclColumn, 1, pclError);
}

int CNAIDAuto::_bBuildQueryGetMaxCurrentValue(CXYStringConcat<wchar_t>* pclText, CNADataAccess* pclDataAccess,
                                              CNAColumn* pclColumn, CNAError* pclError) {
    return _bBuildQueryGetMax(pclText, pclDataAccess, pclColumn, 0, pclError);
}

void CNAIDAuto::_PrefixMessageErreur(CNAError* pclError, CNADataAccess* pclDataAccess, CNAColumn* pclColumn) {
    if (pclError == nullptr) return;
    pclError->AddUserMessageFirst(28576, pclDataAccess != nullptr ? pclDataAccess->pszGetLogicalName() : L"",
                                  pszColumnName(pclColumn));
}

int CNAIDAuto::bGetNextValue(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CNAError* pclError,
                             CAny* pclValue) {
    if (pclDataAccess == nullptr || pclColumn == nullptr || pclValue == nullptr) return 0;
    // The text comes from a virtual method, so a derived class can replace the query and keep the
    // fetch and the handling of an empty table.
    CNAInternalParse* pclQuery =
        pclRun(m_pclNextValue, pclDataAccess, pclError, [&](CXYStringConcat<wchar_t>* pclText) {
            return _bBuildQueryGetNextValue(pclText, pclDataAccess, pclColumn, pclError);
        });
    int bOutside = 0;
    const int b = pclQuery != nullptr &&
                  pclQuery->bFetchData(static_cast<eNA_PARSEDIRECTION>(0), &bOutside, pclValue, 1, pclError);
    // Released on success and on failure alike, so the next call builds its text from its own data
    // access and column.
    Release(m_pclNextValue);
    if (!b) {
        _PrefixMessageErreur(pclError, pclDataAccess, pclColumn);
        return 0;
    }
    // MAX over no rows gives one row holding NULL, and NULL+1 is still NULL, so an empty table
    // normally shows as a null value; a fetch that finds no row is treated the same way.
    if (bOutside || pclValue->bEstNull()) {
        // An empty table: the first identifier.
        naccess::SetInt64(pclValue, 1);
        pclValue->SetFlag400(false);
    }
    return 1;
}

// A null value from an empty table is returned as a success here, so the caller has to test for
// it.
int CNAIDAuto::bGetMaxCurrentValue(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CNAError* pclError,
                                   CAny* pclValue) {
    if (pclDataAccess == nullptr || pclColumn == nullptr || pclValue == nullptr) return 0;
    CNAInternalParse* pclQuery =
        pclRun(m_pclMaxCurrentValue, pclDataAccess, pclError, [&](CXYStringConcat<wchar_t>* pclText) {
            return _bBuildQueryGetMaxCurrentValue(pclText, pclDataAccess, pclColumn, pclError);
        });
    int bOutside = 0;
    int b = pclQuery != nullptr &&
            pclQuery->bFetchData(static_cast<eNA_PARSEDIRECTION>(0), &bOutside, pclValue, 1, pclError);
    Release(m_pclMaxCurrentValue);
    // Only a fetch that worked but found no row adds this error; a failed fetch returns 0 without
    // it.
    if (b && bOutside) {
        CNAError::g_AddErrorIE(pclError, static_cast<eNA_ERRORTYPE>(0), kSourceIdAuto, 1,
                               pclDataAccess->pclGetConnectionNoRef(), pclDataAccess->pszGetLogicalName(),
                               pszColumnName(pclColumn), 59, pclDataAccess->pszGetLogicalName(),
                               pszColumnName(pclColumn));
        b = 0;
    }
    return b;
}
