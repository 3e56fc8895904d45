// The record model of a data access: its columns, the current and original record values, the
// columns with special roles and the default browse order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "access/na_access_types.h"
#include "access/record_id.h"
#include "access/record_server_texts.h"
#include "statement/kq_record.h"
#include "statement/kq_record_refusals.h"
#include "toolkit/interf.h"
#include "toolkit/string_concat.h"
#include "toolkit/tableau.h"

class CNADataAccess;
class CNAConnectionDescription;
class CNAColumn;
class CNAKQRecord;
class CNAConvertVariant;
class CNAPosition;
class CNAError;
class CAny;
class INADataSourceDescription;
class CNADataSourceDescription;
class INAItemDescription;
class CNAItemDescription;
class CColumnNullValueExcluded;
class CSQLParserInfo;

// The memo values of one record, by memo index (null entries for memos without value).
class CNARecordMemo : public CZTUnknown {
public:
    CNARecordMemo();
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CNARecordMemo();

    uint32_t dwRelease() override { return CZTUnknown::dwRelease(); }

    int nGetCount() const;
    CNAConvertVariant* pclGetNoRef(int nIndex) const;
    // Stores the variant at the index (one reference taken), padding with null entries.
    void _SetAt(int nIndex, CNAConvertVariant* pclVariant);

    int bCopyMemoValue(int nIndex, const CNAConvertVariant* pclVariant, CNAError* pclError);
    int bCopyRecordMemo(const CNARecordMemo* pclSource, CNAError* pclError);

    static int g_bEqualsNARecordMemo(const CNARecordMemo* pclA, const CNARecordMemo* pclB);

private:
    CRefArray<CNAConvertVariant>* m_ptabMemo;
};

// One record in memory: its buffer in the runtime's layout, its memo values, its id and its state.
class CNARecordValue : public CInterf {
public:
    enum eCOPYFLAGS : int32_t {
        COPY_RECORD = 0x1,
        COPY_MEMO = 0x2,
        COPY_ID = 0x4,
        COPY_BUFFER_AND_ID = 0x5,
        COPY_ALL = 0xFF,
        COPY_EVERYTHING = -1,
    };

    CNARecordValue() = default;
    ~CNARecordValue() override;

    // Inline: each row read is kept twice this way, most often by its block alone.
    int bCopyRecordValue(const CNARecordValue* pclSource, eCOPYFLAGS eFlags, CNAError* pclError) {
        if (pclSource == nullptr) return 0;
        m_eState = pclSource->m_eState;
        const auto dwFlags = static_cast<uint32_t>(eFlags);
        // The server's texts describe the block's values: they go where the block goes.
        if ((dwFlags & COPY_RECORD) != 0) m_clServerTexts.CopyFrom(pclSource->m_clServerTexts);
        if (_bCopyBlockOnly(pclSource, dwFlags)) return 1;
        return _bCopyRecordValueParts(pclSource, dwFlags, pclError);
    }
    CNARecordValue* pclGetClone(eCOPYFLAGS eFlags, CNAError* pclError) const;
    // The whole copy of another value (every part) taken into this one, held by its owner alone, when
    // that leaves exactly what a new value given the same copy would hold: a buffer of the same
    // layout held by this value alone, no memo on either side, and either no id on both sides or on
    // this side an id of the record's values bound to its own block and held by it alone (the one a
    // new value would make). Only the block's bytes and the state are written then. False, nothing
    // done, otherwise.
    bool bTakeWholeCopyAsNew(const CNARecordValue* pclSource);
    int bCopyNAKQRecord(const CNAKQRecord* pclRecord, CNAError* pclError);
    // Another value's buffer and the server's texts that go with it.
    int bCopyNAKQRecordAndTexts(const CNARecordValue* pclSource, CNAError* pclError) {
        if (!bCopyNAKQRecord(pclSource->m_pclRecord, pclError)) return 0;
        m_clServerTexts.CopyFrom(pclSource->m_clServerTexts);
        return 1;
    }
    int bCopyRecordID(CNARecordId* pclId, CNAError* pclError);
    int bShareRecordID(CNARecordId* pclId);
    int bShareMemoValue(int nIndex, CNAConvertVariant* pclVariant, CNAError* pclError);
    int bCopyMemoValue(int nIndex, CNAConvertVariant* pclVariant, CNAError* pclError);
    int bShareTabMemoValue(CNARecordMemo* pclMemo);
    int bCopyTabMemoValue(const CNARecordMemo* pclSource, CNAError* pclError);
    CNAConvertVariant* pclGetMemoValue(int nIndex) const;
    CNAConvertVariant* pclGetMemoValueNoRef(int nIndex) const;
    // Inline: each row read is compared with the one read before it.
    int bEquals(const CNARecordValue* pclOther, int bWithMemo) const {
        if (pclOther == nullptr) return 0;
        if (m_pclRecord == nullptr || !m_pclRecord->bEquals(pclOther->m_pclRecord)) return 0;
        if (bWithMemo && !CNARecordMemo::g_bEqualsNARecordMemo(m_pclMemo, pclOther->m_pclMemo)) return 0;
        // Rows that read alike through the items are still two rows where the server tells them apart.
        if (!(m_clServerTexts == pclOther->m_clServerTexts)) return 0;
        return 1;
    }
    int bGetItemValue(CAny* pclValue, INAItemDescription* piItem) const;
    int bGetMemoValue(CAny* pclValue, int nIndex) const;

    CNAKQRecord* pclGetNAKQRecord() const { return m_pclRecord; }
    CNARecordMemo* pclGetTabMemoNoRef() const { return m_pclMemo; }
    CNARecordId* pclGetRecordIdNoRef() const { return m_pclId; }
    eNA_RECORDIDTYPE eGetRecordIdType() const;
    eNA_RECORDSTATE eGetState() const { return m_eState; }
    void SetState(eNA_RECORDSTATE eState) { m_eState = eState; }

    // The server's own texts of values the items hold otherwise, as the row was read (see
    // access/record_server_texts.h).
    const CNARecordServerTexts& clGetServerTexts() const { return m_clServerTexts; }
    CNARecordServerTexts& clGetServerTexts() { return m_clServerTexts; }

    // The record buffer's block and its length (null and 0 without buffer).
    const unsigned char* pbyGetBlock() const;
    size_t nGetBlockLength() const;

private:
    void _ReleaseRecord();
    // The whole copy when only the blocks differ: both blocks of one length, no memo on either side,
    // no id or one made of the values on both sides, bound to this value's block. False, nothing
    // done, otherwise.
    bool _bCopyBlockOnly(const CNARecordValue* pclSource, uint32_t dwFlags) {
        constexpr uint32_t knWhole = COPY_RECORD | COPY_MEMO | COPY_ID;
        const CNAKQRecord* pclRecord = pclSource->m_pclRecord;
        if ((dwFlags & knWhole) != knWhole || pclRecord == nullptr || m_pclRecord == nullptr ||
            pclRecord == m_pclRecord || pclSource->m_pclMemo != nullptr || m_pclMemo != nullptr ||
            pclRecord->nGetBlockLength() != m_pclRecord->nGetBlockLength())
            return false;
        // An id made of the record's values stays bound to this value's own block, which the copy
        // keeps: it has nothing to follow. Any other id is copied the general way.
        const CNARecordId* pclId = pclSource->m_pclId;
        if (pclId != nullptr) {
            if (m_pclId == nullptr || pclId->eGetRecordIdType() != NA_RECORDID_RECORDVALUES ||
                m_pclId->eGetRecordIdType() != NA_RECORDID_RECORDVALUES)
                return false;
            const auto* pclOwn = static_cast<const CNARecordId_RecordValues*>(m_pclId);
            if (pclOwn->pbyGetBlock() != m_pclRecord->pbyGetBlock() ||
                pclOwn->nGetBlockLength() != m_pclRecord->nGetBlockLength() ||
                pclOwn->pclGetMemoNoRef() != nullptr)
                return false;
        }
        m_pclRecord->Copy(pclRecord);
        return true;
    }
    // The copy part by part, as the flags ask.
    int _bCopyRecordValueParts(const CNARecordValue* pclSource, uint32_t dwFlags, CNAError* pclError);

    CNAKQRecord* m_pclRecord = nullptr;
    CNARecordMemo* m_pclMemo = nullptr;
    CNARecordId* m_pclId = nullptr;
    eNA_RECORDSTATE m_eState = NA_RECORDSTATE_NORMAL;
    CNARecordServerTexts m_clServerTexts;
};

class CNARecord : public CInterf {
public:
    explicit CNARecord(CNADataAccess* pclDataAccess);
    ~CNARecord() override;

    virtual CNAColumn* pclGetColumnNoRef(const wchar_t* pszName) const;
    virtual int bInitRecord(INADataSourceDescription* piDescription, CNADataSourceDescription* pclDataSource,
                            CNAConnectionDescription* pclConnection, CNAError* pclError);
    virtual void SetDeleted();
    virtual CNAColumn* _pclAllocColumn(CNAError* pclError, INAItemDescription* piItem);

    int bUpdateChangedTypeInCurrentRecord(INADataSourceDescription* piDescription, CNAError* pclError);
    int bAddColumn(INAItemDescription* piItem, CNAItemDescription* pclDataSourceItem, CNAError* pclError);

    CNAColumn* pclGetColumnNoRef(INAItemDescription* piItem) const;
    CNAColumn* pclGetColumnNoRef(int nIndex) const;
    // The column of an index known to be within the columns (0 to nGetNbColumn() - 1), inline: every
    // value of every row read asks for its column.
    CNAColumn* pclGetColumnAtNoRef(int nIndex) const { return (*m_ptabColumns)[nIndex]; }
    CNAColumn* pclGetColumnOrderNoRef(int nIndex) const;
    int nGetNbColumn() const { return m_ptabColumns->nGetNbElement(); }
    int nGetNbColumnOrder() const;
    const CNARefArray<CNAColumn>* pclGetTabColumnMemo() const { return m_ptabMemoColumns; }
    const CNARefArray<CNAColumn>* pclGetTabColumnOrder() const { return m_ptabOrderColumns; }
    const CNARefArray<CNAColumn>* pclGetTabUniqueComposedKeys() const { return m_ptabUniqueComposedKeys; }
    CNAColumn* pclGetColumnIDAutoNoRef() const { return m_pclIDAuto; }
    CNAColumn* pclGetUniqueKeyNoRef() const { return m_pclUniqueKey; }
    CNAColumn* pclGetNAColumnIdentityNoRef() const;
    CNAColumn* pclGetUniqueKeyNotNullNoRef(CNAError* pclError) const;
    int bComposedKeyUniqueNotNullAdded(const CNARefArray<CNAColumn>* ptabColumns, int n,
                                       CColumnNullValueExcluded* pclExcluded, CNAError* pclError) const;

    CNAKQRecord* pclGetNAKQRecord() const {
        return m_pclCurrent != nullptr ? m_pclCurrent->pclGetNAKQRecord() : nullptr;
    }
    int bSetNAKQRecord(CNAKQRecord* pclRecord, CNAError* pclError);
    void OnNAKQRecordChanged(CNAError* pclError);

    CNARecordValue* pclGetCurrentValueNoRef() const { return m_pclCurrent; }
    CNARecordValue* pclGetOriginalValueNoRef() const { return m_pclOriginal; }
    // Inline: every row read is kept as the record's original this way.
    int bCopyCurrentRecordToOriginalRecord(CNAError* pclError) {
        m_bOriginalKept = 1;
        if (g_bKQRefusedValuesHeld()) _ForgetRefusedValues();
        if (m_pclOriginal == nullptr || m_pclCurrent == nullptr) return 0;
        return m_pclOriginal->bCopyRecordValue(m_pclCurrent, CNARecordValue::COPY_ALL, pclError);
    }
    // The current value just read, in the normal state, kept as the original as well. Inline: the
    // fetch takes it for every row a browse reads.
    int bKeepCurrentAsRead(CNAError* pclError) {
        if (m_pclCurrent != nullptr) m_pclCurrent->SetState(NA_RECORDSTATE_NORMAL);
        return bCopyCurrentRecordToOriginalRecord(pclError);
    }
    int bCopyOriginalRecordToCurrentRecord(CNAError* pclError);
    int bCopyToCurrentRecord(const CNARecordValue* pclValue, CNAError* pclError);
    int bEquals(const CNARecordValue* pclValue, int bWithMemo) const;
    // The server's own text of the row the current value of the column was read from, where the
    // record keeps one (access/record_server_texts.h) and the program has not given the item another
    // value since; false otherwise.
    bool bGetServerText(const CNAColumn* pclColumn, std::wstring* psText) const;
    // What names the row the column's current value was read from: its server text (SV_TEXT, in
    // *psText), the item's value itself where the item holds the server's value as it is and the
    // program left it as read (SV_ITEM: no text was kept for it), or nothing known (SV_NONE: the value
    // is the program's).
    enum eSERVERVALUE : int { SV_NONE = 0, SV_TEXT = 1, SV_ITEM = 2 };
    eSERVERVALUE eGetServerValue(const CNAColumn* pclColumn, std::wstring* psText) const;
    // Whether the column is a key of its own or a part of a composite key.
    bool bKeyOrPart(const CNAColumn* pclColumn) const;
    // Whether a row read keeps the server's text of some column of the record
    // (CNAConnectionDescription::bKeepsServerText).
    bool bKeepsServerTexts() const;
    // Whether the current or the original value keeps any server text.
    bool bHoldsServerTexts() const {
        return (m_pclCurrent != nullptr && !m_pclCurrent->clGetServerTexts().bEmpty()) ||
               (m_pclOriginal != nullptr && !m_pclOriginal->clGetServerTexts().bEmpty());
    }
    int bShareCurrentRecordMemoValue(CNAColumn* pclColumn, CNAConvertVariant* pclVariant, CNAError* pclError);
    void CurrentRecordToString(CXYStringConcat<wchar_t>* pclText, CNAError* pclError) const;

    // The columns whose values the server writes itself on an add or a modify (generated columns), in
    // column order: learnt from the columns' items of the database, after these are known.
    const std::vector<CNAColumn*>& vGetServerWrittenColumns() const { return m_vServerWritten; }
    void LearnServerWrittenColumns();
    // The records are told apart by the server's place of their row (row-id ids) rather than by their
    // values.
    bool bNamedByRowPlace() const {
        return m_pclOriginal != nullptr && m_pclOriginal->eGetRecordIdType() == NA_RECORDID_ROWID;
    }
    // The two record values take new ids of the kind the data access decides now (its description of
    // the table became known after the record was made).
    int bRenewRecordIds(CNAError* pclError);
    // Changes whenever the server-written columns or the kind of ids change: what a write asks the
    // server to give back was made from the state of that number.
    uint64_t nGetServerValuesGeneration() const { return m_nServerValuesGeneration; }

    int bIsOriginalKept() const { return m_bOriginalKept; }
    void SetOriginalKept(int b) { m_bOriginalKept = b; }
    int nGetDuplicateIndex() const { return m_nDuplicateIndex; }
    void SetDuplicateIndex(int n) { m_nDuplicateIndex = n; }

    CSQLParserInfo* pclGetSourceQueryNoRef() const;
    int bSourceIsQuery() const;
    const wchar_t* pszGetTableName() const;
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
    CNADataAccess* pclGetDataAccessNoRef() const { return m_pclDataAccess; }

    int bGetPosition(CNAPosition*) { return 1; }
    void DeleteAllColumn();

private:
    int _bAllocRecordsBuffer(INADataSourceDescription* piDescription, CNAError* pclError);
    void _FreeRecordsBuffer();
    void _InitCompositeKey();
    void _InitOrderBy();
    void _AddColumnOrder(CNAColumn* pclColumn);

    // What giving a record back needs of each column, learnt once: its kind, its defined bit and its
    // slot. Dropped whenever the columns or the record layout change; an entry whose column forgot its
    // slot kind since is learnt again.
    struct SColumnPlan {
        CNAColumn* pclColumn;  // one reference held; null for an empty place
        uint32_t nGeneration;  // the column's slot generation when learnt
        int32_t eKind;
        uint32_t nFlagByte;  // UINT32_MAX: no item, never defined
        uint32_t nFlagMask;
        size_t nOffset;
        size_t nSize;
        int32_t nItemSize;
    };
    void _LearnColumnPlan();
    void _LearnColumnPlanEntry(SColumnPlan* pst, CNAColumn* pclColumn);
    // The values the runtime gave that the current record's items refused are no longer the
    // program's: the record now holds a record read or restored.
    void _ForgetRefusedValues();
    void _ForgetColumnPlan();
    std::vector<SColumnPlan> m_vColumnPlan;
    bool m_bColumnPlanLearnt = false;
    std::vector<CNAColumn*> m_vServerWritten;
    bool _bTextOfSlot(const CNARecordServerTexts& clTexts, const CNAColumn* pclColumn,
                      std::wstring* psText) const;
    uint64_t m_nServerValuesGeneration = 0;
    void _NextServerValuesGeneration();

    CNADataAccess* m_pclDataAccess;
    CNAConnectionDescription* m_pclConnection = nullptr;
    CNARefArray<CNAColumn>* m_ptabColumns;
    CNAColumn* m_pclIDAuto = nullptr;
    CNAColumn* m_pclUniqueKey = nullptr;
    CNAKQRecord* m_pclRecord = nullptr;
    CNARecordValue* m_pclOriginal = nullptr;
    CNARecordValue* m_pclCurrent = nullptr;
    int m_bOriginalKept = 0;
    int m_nDuplicateIndex = 0;
    CNARefArray<CNAColumn>* m_ptabOrderColumns;
    CNARefArray<CNAColumn>* m_ptabMemoColumns;
    CNARefArray<CNAColumn>* m_ptabUniqueComposedKeys;
};
