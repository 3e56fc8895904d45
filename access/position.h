// Saved positions of a browse and the condition of the runtime's seek on an item.
#pragma once

#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/tstring.h"
#include "values/any.h"

class CNADataAccess;
class CNAStatement;
class CNAFilter;
class CNAFilterSave;
class CNARecord;
class CNAColumn;
class CNAError;
class INAItemDescription;

// The runtime's seek on an item: the item, the value sought and option bits.
class CNAUserSearch {
public:
    static constexpr uint32_t OPTION_EXACT = 0x1;  // set: exact seek; clear: generic (prefix) seek

    CNAUserSearch() = default;
    CNAUserSearch(const CNAUserSearch&) = delete;
    CNAUserSearch& operator=(const CNAUserSearch&) = delete;
    virtual ~CNAUserSearch();

    void CancelUserSearch();
    void SetUserSearch(INAItemDescription* piItem, const CAny* pclValue, unsigned dwOptions);
    void Copy(CNAUserSearch* pclOther);
    // Every row a browse reads asks it: without an item sought the answer is at hand.
    int bGetQTrouve(CNARecord* pclRecord, CNAError* pclError) {
        return m_piItem == nullptr ? 1 : _bSoughtValueFound(pclRecord, pclError);
    }

    INAItemDescription* piGetItemNoRef() const { return m_piItem; }
    const CAny* pclGetValue() const { return &m_clValue; }
    uint32_t dwGetOptions() const { return m_dwOptions; }

private:
    int _bSoughtValueFound(CNARecord* pclRecord, CNAError* pclError);

    CAny m_clValue;
    uint32_t m_dwOptions = 0;
    INAItemDescription* m_piItem = nullptr;
};

class CNAPosition : public CInterf {
public:
    CNAPosition();
    ~CNAPosition() override;

    void SetStatement(CNAStatement* pclStatement);
    CNAStatement* pclGetStatement() const;
    CNAStatement* pclGetStatementNoRef() const { return m_pclStatement; }
    int bKeepFilter(CNAFilter* pclFilter);
    int bSetParameters(int nRowId, int nRecordSaveId, CNAUserSearch* pclSearch, int nDuplicateIndex);
    void SetRecordSaveID_VerrueQAjouteQLit(CNADataAccess* pclDataAccess, int nRecordSaveId);
    void InvalidateRowID() { m_nRowId = -1; }
    void SetItem(const wchar_t* pszItem) { m_csItem.Set(pszItem); }

    int nGetRowId() const { return m_nRowId; }
    int nGetRecordSaveId() const { return m_nRecordSaveId; }
    int nGetAddReadRecordSaveId() const { return m_nAddReadRecordSaveId; }
    CNADataAccess* pclGetDataAccessNoRef() const { return m_pclDataAccess; }
    CNAUserSearch* pclGetUserSearch() { return &m_clUserSearch; }
    CNAFilterSave* pclGetFilterSave() const { return m_pclFilterSave; }
    const wchar_t* pszGetItem() const { return m_csItem.pszGet(); }
    int bParametersSet() const { return m_bParametersSet; }
    int nGetDuplicateIndex() const { return m_nDuplicateIndex; }
    // Set by the statement when the saved row was deleted; read when returning to the position.
    int bDeleted() const { return m_bDeleted; }
    void SetDeleted(int bDeleted) { m_bDeleted = bDeleted; }

protected:
    // For the back ends' positions, which carry parameters of their own.
    void SetParametersSet(int bSet) { m_bParametersSet = bSet; }

private:
    int m_nRowId = -1;
    int m_nRecordSaveId = -1;
    int m_nAddReadRecordSaveId = -1;
    CNADataAccess* m_pclDataAccess = nullptr;
    CNAUserSearch m_clUserSearch;
    CNAFilterSave* m_pclFilterSave;
    CTString m_csItem;
    int m_bParametersSet = 0;
    CNAStatement* m_pclStatement = nullptr;
    int m_nDuplicateIndex = 0;
    int m_bDeleted = 0;
};

// Compares two columns by name as logical names; 0 when equal.
int fnCmpCol(CNAColumn* const* ppclA, CNAColumn* const* ppclB);
