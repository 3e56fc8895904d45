// The PostgreSQL data access: record counts of a table need no browse, and the sequences behind
// serial columns carry the automatic identifiers.
#pragma once

#include <cstdint>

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
    // row changed and its page was pruned) names nothing. A row added to a partitioned table cannot
    // give it back: its place alone is kept until it is read or modified.
    const wchar_t* pszGetRowPlaceColumns(int bAdd = 0) const override;
    int _bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst,
                       CNAError* pclError) override;
    int bRowPlaceKnown(const CNARecordId* pclId) const override;
    int _bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId, CNAError* pclError) override;

    // The server's lookup of the sequence behind the column, as an SQL expression:
    // pg_get_serial_sequence('<quoted table>', '<column>').
    int _bGetSequenceLookup(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError);
    // The sequence's name as the server gives it, quoted as an identifier; 0 with error 59 when the
    // column has none.
    int _bGetSequenceNameEscaped(CTString* pcsOut, CNAColumn* pclColumn, CNAError* pclError);
    // The sequence's current value in this session; -1 when it cannot be read.
    int64_t _nGetSequenceCurrentVal(CNAColumn* pclColumn, CNAError* pclError);

private:
    // The server's answer for the identifier's arbiter: -1 not asked yet, else 0 or 1, and the column
    // it is for.
    int32_t m_nIdentifierArbiter = -1;
    const CNAColumn* m_pclArbiterColumn = nullptr;
};
