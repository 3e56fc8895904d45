// The PostgreSQL data access: record counts of a table need no browse, and the sequences behind
// serial columns carry the automatic identifiers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/data_access.h"
#include "values/any.h"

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
    // A row is named by the table's oid, its tid, its version (xmin) and the table's file: no session
    // setting, column grant or column added without a rewrite changes any of them. The version, since a
    // place freed after a row changed and its page was pruned is taken by another row (of a later
    // transaction); the table's file, since a rewrite (VACUUM FULL, CLUSTER, an ALTER TABLE that
    // rewrites, another transaction's TRUNCATE) moves rows keeping their version, and gives the table a
    // new file. Inside a transaction one more column says so; a read of the table's one file tells there,
    // once per statement, whether the transaction may have made that file.
    const wchar_t* pszGetRowPlaceColumns(int nUse = PLACE_READ) const override;
    // The row's tid, after the table's oid where the rows lie in more than one table (partitions,
    // inheriting tables), whose tids repeat from one to the next.
    const wchar_t* pszGetRowPlaceOrder(int bAscending) const override;
    int _bTakeRowPlace(CNARecordId* pclId, CNAStatementSQL* pclResult, unsigned nFirst, int bAdd,
                       CNAError* pclError) override;
    int bRowPlaceKnown(const CNARecordId* pclId) const override;
    // The row of the place the record's row has now; inside a transaction, or of a place the row had
    // earlier in it (one at most is live and seen): the program's own SQL may have rolled back to a
    // savepoint. After the program's own SQL inside the transaction that read it, a row at the place of a
    // row that transaction wrote, in a file not known to be older than the transaction (a read there did
    // not find it older: the table held in ACCESS EXCLUSIVE mode and its catalogue row written, or no
    // right to ask), must also hold every value the record held there, each compared as its item holds it.
    int _bAddRowPlaceCondition(CNACommand* pclCommand, const CNARecordId* pclId, CNAStatement* pclValues,
                               CNAError* pclError) override;
    bool bRowPlaceChecked() const override { return m_bPlaceChecked; }
    int _bAddRowPlaceRefusal(CNACommand* pclCommand, const CNARecordId* pclId, CNAStatement* pclValues,
                             CNAError* pclError) override;
    void _RowPlaceMoved(const CNARecordValue* pclBefore, const CNARecordId* pclAfter) override;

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
    // The version of the row at a place (the table's oid, the tid), read inside the transaction that
    // added it.
    bool _bReadVersionAgain(std::string_view svTable, std::string_view svRow, std::string* psVersion);
    // The values of a record as the condition of a row's values compares them, by column of the record:
    // each as read, a long memo by its digest alone (its value left empty).
    struct STHeldValues {
        std::vector<CAny> vValues;
        std::vector<std::wstring> vDigests;
    };
    // The values pclValues holds (the record's original, its values as last read or written).
    bool _bHeldValues(const CNARecordValue* pclValues, STHeldValues* pst) const;
    // The condition that the row holds every value held (no WHERE keyword); svZones: the zones of the
    // place's row, for the times the record holds without theirs.
    int _bAddHeldValuesCondition(CNACommand* pclCommand, const STHeldValues& st, std::string_view svZones,
                                 CNAError* pclError);
    // The column a place read inside a transaction adds for the zones of the times the record holds without
    // theirs (their zones in seconds, 'n' for none, joined by blanks); empty where it holds none.
    std::wstring _sZonesColumn() const;
    // Takes in the ends of transaction levels since the last look: a commit lets the earlier places
    // go, a rollback gives the rows their places of before the level.
    void _FollowLevelEnds();
    // The place the row of a place a record holds has now; *ppValues the values the record held there when
    // a rollback took the row back to it (null when none did, or they were not kept).
    std::string _sPlaceNow(std::string sPlace, std::shared_ptr<const STHeldValues>* ppValues = nullptr,
                           bool* pbMoved = nullptr) const;
    // The server's answer for the identifier's arbiter: -1 not asked yet, else 0 or 1, and the column
    // it is for.
    int32_t m_nIdentifierArbiter = -1;
    const CNAColumn* m_pclArbiterColumn = nullptr;
    // By use: out of a transaction and inside one.
    enum : int { PLACE_OUT, PLACE_IN, PLACE_FORMS };
    mutable std::wstring m_asRowPlaceColumns[PLACE_USES][PLACE_FORMS];
    // The server's expression of the table's file.
    mutable std::wstring m_sFileNode;
    // "<oid> <file>" of the table's file last seen by a statement inside a transaction that said it older
    // than that transaction, or by a write out of any transaction (empty for none). No later transaction
    // can have made it: a file a transaction makes never takes the number of a file in use.
    std::string m_sFileBefore;
    // A read found that tables inherit from the table since it was described: its rows lie in several
    // files.
    bool m_bGainedChildren = false;
    // A place a row had before a modify inside a transaction, the transaction level the modify ran at (1
    // for the server transaction, 2 for its first savepoint...), and the record's values then, kept where
    // the row may need to be told from another at that place (in a file the transaction may have made).
    // nSavepoints: the savepoints the program's own SQL may have made by the time the row left the place.
    struct STPlaceBefore {
        std::string sPlace;
        int nLevel;
        std::shared_ptr<const STHeldValues> pValues;
        uint64_t nSavepoints = 0;
    };
    // The places modifies inside the running transaction left behind, by the place of the row they
    // wrote (oldest first): a rollback of a level brings back the place before the level's first one.
    std::unordered_map<std::string, std::vector<STPlaceBefore>> m_mPlacesBefore;
    // Places records may still hold that a rollback took their rows back from, and the place the row
    // went back to, with the record's values there.
    std::unordered_map<std::string, STPlaceBefore> m_mPlaceNow;
    // The ends of transaction levels of the connection taken in so far.
    uint64_t m_nLevelEndsSeen = 0;
    // The last condition of a place checked what the record holds; the condition wanted is the refusal.
    bool m_bPlaceChecked = false;
    bool m_bRefusalWanted = false;
};
