// The runner of one internal query (the automatic-identifier emulation reads the table's largest
// identifier through it): a private data access on the connection runs the text as a query source,
// and the rows are fetched through its statement. A runner lives for one use.
#pragma once

#include "toolkit/interf.h"

enum eNA_PARSEDIRECTION : int;

template <class T>
class CXYStringConcat;

class CAny;
class CNAColumn;
class CNAConnectionDescription;
class CNADataAccess;
class CNAError;
class CNAStatement;

class CNAInternalParse : public CZTUnknown {
public:
    explicit CNAInternalParse(CNAConnectionDescription* pclConnection);
    // Releases the statement and the private data access.
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CNAInternalParse();
    uint32_t dwRelease() override;

    // A new runner (count 0) that has run the text, or null (the runner released) on failure.
    static CNAInternalParse* s_pclGetNAInternalParse(const wchar_t* pszSQL, CNAError* pclError,
                                                     CNAConnectionDescription* pclConnection);
    // Runs the text, fetches every row into the builder and releases the runner; 1 when the runner
    // could be made.
    static int s_bDoInternalParse(const wchar_t* pszSQL, CNAError* pclError,
                                  CNAConnectionDescription* pclConnection, CXYStringConcat<wchar_t>* pclOut,
                                  const wchar_t* pszRowSeparator, const wchar_t* pszColumnSeparator,
                                  CNAError* pclErrorFetch);

    int bReExecute(CNAError* pclError);
    // One row in the direction; *pbOutside 1 when the move left the rows.
    int bFetch(eNA_PARSEDIRECTION eDirection, int* pbOutside, CNAError* pclError);
    int bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutside, CAny* pclValues, int nCount,
                   CNAError* pclError);
    // One row appended as text: the row separator first unless the builder is empty, the columns
    // joined by the column separator, a NULL or unreadable-as-text column adding nothing.
    int bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOutside, CXYStringConcat<wchar_t>* pclOut,
                   const wchar_t* pszRowSeparator, const wchar_t* pszColumnSeparator, CNAError* pclError);
    // Every row, from the first; 1 even after a failure.
    int bFetchAll(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszRowSeparator,
                  const wchar_t* pszColumnSeparator, CNAError* pclError);

    int nGetColumnNbr() const;
    CNAColumn* pclGetColumnNoRef(int n) const;
    CNAColumn* pclGetColumnNoRef(const wchar_t* pszName) const;

private:
    int _bAllocate(CNAError* pclError);
    int _bExecute(const wchar_t* pszSQL, CNAError* pclError);

    CNAConnectionDescription* m_pclConnection = nullptr;
    CNADataAccess* m_pclDataAccess = nullptr;
    CNAStatement* m_pclStatement = nullptr;
};
