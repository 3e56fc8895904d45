// The PostgreSQL data access: record counts of a table need no browse, and the sequences behind
// serial columns carry the automatic identifiers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/data_access.h"

class CPSQLDataAccess : public CNADataAccess {
public:
    CPSQLDataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclConnection,
                    CNAError* pclError);
    ~CPSQLDataAccess() override;

    // A table counts without a browse; a query answers as the generic data access.
    int bNbEnrNeedParse(int* pbNeed, const wchar_t* pszItem) override;
    // Values drawn from the column's sequence (never a value set) until the next identifier it
    // gives is at least nValue; an empty text when nothing is left to draw.
    int _bGetQueryRestartSequenceIdAuto(CTString* pcsQuery, CNAColumn* pclColumn, int64_t nValue,
                                        int64_t nTaken, CNAError* pclError) override;
    // The column takes the current value of its sequence.
    int _bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn, CNAError* pclError) override;
    // From 9.5 on, when the table (a plain or partitioned one, without rules) has a unique index on
    // the column alone that the server takes as an arbiter: not partial, not on an expression,
    // checked at once, valid; and when nothing but that arbiter can keep an add's row out: no BEFORE
    // INSERT row trigger on the table or its partitions, no foreign partition. Asked of the server
    // once while the table is open.
    int _bIdentifierArbiter(CNAColumn* pclColumn, CNAError* pclError) override;
    void _Close() override;
    // A table without a key over every row that the record's values fill (no unique key whose columns
    // cannot be NULL, among the record's columns; or rows in child tables that the parent's keys do not
    // cover) tells its records apart by the place of their rows: the table's oid and the row's tid.
    eNA_RECORDIDTYPE eEvaluateRecordIdType() override;
    // The row's version (xmin) goes with its place, so that a place another row took since (after the
    // row changed and its page was pruned) names nothing; so does a fingerprint of the row's values as
    // the server writes them, since rows of one statement share their version and a table rewrite
    // (VACUUM FULL, CLUSTER) moves them: the place then holds another row of that version. A row added
    // to a partitioned table cannot give its version back: its place and fingerprint name it until it
    // is read or modified.
    const wchar_t* pszGetRowPlaceColumns(int bAdd = 0) const override;
    int _bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst,
                       CNAError* pclError) override;
    int bRowPlaceKnown(const CNARecordId* pclId) const override;
    // The row of the place, or of a place the record's row had earlier in a transaction that may have
    // rolled back since: of all the versions a modify left, one at most is live and seen.
    int _bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId, CNAError* pclError) override;
    void _RowPlaceMoved(const CNARecordId* pclBefore, const CNARecordId* pclAfter) override;

    // The server's lookup of the sequence behind the column, as an SQL expression:
    // pg_get_serial_sequence('<quoted table>', '<column>').
    int _bGetSequenceLookup(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError);
    // The sequence's name as the server gives it, quoted as an identifier; 0 with error 59 when the
    // column has none.
    int _bGetSequenceNameEscaped(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError);
    // The sequence's current value in this session; -1 when it cannot be read.
    int64_t _nGetSequenceCurrentVal(CNAColumn* pclColumn, CNAError* pclError);

private:
    // The place columns of a read or a modify, and of an add, made for the table once it is open.
    void _MakeRowPlaceColumns() const;
    // The server's answer for the identifier's arbiter: -1 not asked yet, else 0 or 1, and the column
    // it is for.
    int32_t m_nIdentifierArbiter = -1;
    const CNAColumn* m_pclArbiterColumn = nullptr;
    mutable std::wstring m_sRowPlaceColumns;
    mutable std::wstring m_sRowPlaceColumnsAdd;
    // The server's expression of a row's fingerprint, empty when the table's name cannot be written.
    mutable std::wstring m_sFingerprint;
    // The places a modify inside a transaction left behind, by the place of the row it wrote: until the
    // transaction ends the row is at the newest, and a rollback to the start or to a savepoint brings
    // an earlier one back.
    std::unordered_map<std::string, std::vector<std::string>> m_mPlacesBefore;
};
