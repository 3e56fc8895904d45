/*
 * Holds the values of one record read: a reference-counted buffer with the fixed-size block, an
 * optional array of memo variants, and an optional identity. Copying works part by part and reuses
 * what the destination already holds, so a buffer of equal length is overwritten in place and only
 * a differing one is cloned. The order matters: an identity of type 1 refers to the value's own
 * block and memo array, so these must be in place before the identity is copied. The Share methods
 * take a reference to the caller's object, where the Copy methods duplicate contents.
 */
#include "access/record.h"

#include <new>

#include "access/neighbour_calls.h"
#include "statement/convert_variant.h"
#include "statement/kq_record.h"
#include "statement/na_variant.h"
#include "values/any.h"

namespace {
using naccess::SetNoMemory;

// A record buffer is counted by its owners: internal references here, external ones by the
// runtime; it goes when both are gone.
void AddRefKQ(CNAKQRecord* pcl) {
    if (pcl != nullptr) ++pcl->m_nInternalRefCount;
}
// Dropping the last internal reference destroys the buffer only if the runtime holds no external
// one; with one external reference left, the count goes from 1 to 0 and the buffer stays. The
// internal count never goes below zero.
void ReleaseKQ(CNAKQRecord* pcl) {
    if (pcl == nullptr) return;
    if (pcl->m_nInternalRefCount > 0) --pcl->m_nInternalRefCount;
    if (pcl->m_nInternalRefCount == 0 && pcl->m_nExternalRefCount == 0) CNAKQRecord::s_Supprime(pcl);
}
}  // namespace

// ---- Memo values -----------------------------------------------------------------------------------------

CNARecordMemo::CNARecordMemo() : m_ptabMemo(new CRefArray<CNAConvertVariant>(1, 30)) {}

CNARecordMemo::~CNARecordMemo() {
    delete m_ptabMemo;
}

int CNARecordMemo::nGetCount() const {
    return m_ptabMemo->nGetNbElement();
}

// Null stands both for an index out of range and for an entry that is empty. The reference stays
// with the array, so a caller that keeps the variant must take its own.
CNAConvertVariant* CNARecordMemo::pclGetNoRef(int nIndex) const {
    if (nIndex < 0 || nIndex >= nGetCount()) return nullptr;
    return (*m_ptabMemo)[nIndex];
}

// Grows the array with null entries until the index exists: with 2 entries and index 4, three
// nulls are appended, then the last is replaced. The array holds its own reference on the variant;
// a null variant empties the entry.
void CNARecordMemo::_SetAt(int nIndex, CNAConvertVariant* pclVariant) {
    if (nIndex < 0) return;
    CNAConvertVariant* pclNull = nullptr;
    while (nGetCount() <= nIndex)
        if (!m_ptabMemo->Ajoute(&pclNull)) return;
    CNAConvertVariant* pclOld = (*m_ptabMemo)[nIndex];
    // The new reference is taken before the old one is dropped: storing the variant already held
    // there must not let its count reach zero in between.
    if (pclVariant != nullptr) pclVariant->AddRef();
    m_ptabMemo->SetAt(&pclVariant, nIndex);
    if (pclOld != nullptr) pclOld->nRelease();
}

// Where both sides have a variant, the existing object is overwritten, so whoever else holds that
// variant sees the new value too. A failed clone returns 0 and leaves the entry as it was.
int CNARecordMemo::bCopyMemoValue(int nIndex, const CNAConvertVariant* pclVariant, CNAError* pclError) {
    if (nIndex < 0) return 0;
    if (nIndex < nGetCount()) {
        CNAConvertVariant* pclEntry = (*m_ptabMemo)[nIndex];
        if (pclEntry != nullptr && pclVariant != nullptr) return pclEntry->bCopyVariant(pclVariant, pclError);
        // An empty entry, or a null source: the entry takes a clone (or becomes empty).
    }
    if (pclVariant == nullptr) {
        _SetAt(nIndex, nullptr);
        return 1;
    }
    CNAConvertVariant* pclClone = pclVariant->pclGetCloneVariant(pclError);
    if (pclClone == nullptr) return 0;
    _SetAt(nIndex, pclClone);
    return 1;
}

int CNARecordMemo::bCopyRecordMemo(const CNARecordMemo* pclSource, CNAError* pclError) {
    const int nSource = pclSource != nullptr ? pclSource->nGetCount() : 0;
    for (int i = 0; i < nSource; ++i)
        if (!bCopyMemoValue(i, pclSource->pclGetNoRef(i), pclError)) break;
    // Entries beyond the source's count are set to null rather than removed. With 5 entries here
    // and 3 in the source, entries 3 and 4 become null and the count stays 5.
    for (int i = nSource; i < nGetCount(); ++i) {
        CNAConvertVariant* pcl = (*m_ptabMemo)[i];
        if (pcl != nullptr) pcl->SetNull();
    }
    return 1;
}

// A null memo counts as one without entries, so null and empty compare equal. The loop runs to the
// longer count and gives a null variant for what the shorter side lacks: counts 2 and 3 compare
// index 2 as null against the third entry.
int CNARecordMemo::g_bEqualsNARecordMemo(const CNARecordMemo* pclA, const CNARecordMemo* pclB) {
    if (pclA == pclB) return 1;
    const int nA = pclA != nullptr ? pclA->nGetCount() : 0;
    const int nB = pclB != nullptr ? pclB->nGetCount() : 0;
    const int n = nA > nB ? nA : nB;
    for (int i = 0; i < n; ++i) {
        const CNAConvertVariant* pclVA = pclA != nullptr ? pclA->pclGetNoRef(i) : nullptr;
        const CNAConvertVariant* pclVB = pclB != nullptr ? pclB->pclGetNoRef(i) : nullptr;
        if (!CNAVariant::g_bEqualsNAVariant(pclVA, pclVB)) return 0;
    }
    return 1;
}

// ---- Record values ---------------------------------------------------------------------------------------

CNARecordValue::~CNARecordValue() {
    _ReleaseRecord();
    if (m_pclMemo != nullptr) m_pclMemo->dwRelease();
    if (m_pclId != nullptr) m_pclId->dwRelease();
}

// The pointer is cleared as well, because bCopyNAKQRecord calls this on a value that lives on and
// may then take another buffer.
void CNARecordValue::_ReleaseRecord() {
    ReleaseKQ(m_pclRecord);
    m_pclRecord = nullptr;
}

const unsigned char* CNARecordValue::pbyGetBlock() const {
    return m_pclRecord != nullptr ? m_pclRecord->pbyGetBlock() : nullptr;
}

size_t CNARecordValue::nGetBlockLength() const {
    return m_pclRecord != nullptr ? m_pclRecord->nGetBlockLength() : 0;
}

eNA_RECORDIDTYPE CNARecordValue::eGetRecordIdType() const {
    return m_pclId != nullptr ? m_pclId->eGetRecordIdType() : NA_RECORDID_NONE;
}

// The identity comes last because bCopyRecordID compares and binds it against this value's block
// and memo, which the first two steps may replace. The first failure stops the copy, and parts
// already copied stay copied.
int CNARecordValue::_bCopyRecordValueParts(const CNARecordValue* pclSource, uint32_t dwFlags,
                                           CNAError* pclError) {
    if ((dwFlags & COPY_RECORD) != 0 && !bCopyNAKQRecord(pclSource->m_pclRecord, pclError)) return 0;
    if ((dwFlags & COPY_MEMO) != 0 && !bCopyTabMemoValue(pclSource->m_pclMemo, pclError)) return 0;
    if ((dwFlags & COPY_ID) != 0 && !bCopyRecordID(pclSource->m_pclId, pclError)) return 0;
    return 1;
}

CNARecordValue* CNARecordValue::pclGetClone(eCOPYFLAGS eFlags, CNAError* pclError) const {
    auto* pcl = new (std::nothrow) CNARecordValue();
    if (pcl == nullptr) {
        SetNoMemory(pclError);
        return nullptr;
    }
    if (!pcl->bCopyRecordValue(this, eFlags, pclError)) {
        delete pcl;
        return nullptr;
    }
    return pcl;
}

// Overwrites an existing value so that it stands as a fresh clone of the source would, without
// allocating a new value, buffer or id. All conditions are tested before the first write, so false
// leaves this value untouched and the caller can still make a real clone. Values with memos or
// with a row identifier are refused.
bool CNARecordValue::bTakeWholeCopyAsNew(const CNARecordValue* pclSource) {
    if (pclSource == nullptr || nGetRefCount() != 1) return false;
    const CNAKQRecord* pclRecord = pclSource->m_pclRecord;
    // A new value holds its own clone of the buffer, counted once; the runtime holds none of it.
    if (pclRecord == nullptr || m_pclRecord == nullptr || pclRecord == m_pclRecord ||
        m_pclRecord->m_nInternalRefCount != 1 || m_pclRecord->m_nExternalRefCount != 0 ||
        pclRecord->pbyGetBlock() == nullptr || m_pclRecord->pbyGetBlock() == nullptr ||
        pclRecord->nGetBlockLength() != m_pclRecord->nGetBlockLength() ||
        pclRecord->nGetFlagFieldSize() != m_pclRecord->nGetFlagFieldSize() ||
        pclRecord->nGetPhysicalItemCount() != m_pclRecord->nGetPhysicalItemCount())
        return false;
    if (pclSource->m_pclMemo != nullptr || m_pclMemo != nullptr) return false;
    if (pclSource->m_pclId == nullptr) {
        // A new value given no id has none: an id kept from an earlier row would be a stale one.
        if (m_pclId != nullptr) return false;
    } else {
        if (pclSource->m_pclId->eGetRecordIdType() != NA_RECORDID_RECORDVALUES || m_pclId == nullptr ||
            m_pclId->eGetRecordIdType() != NA_RECORDID_RECORDVALUES || m_pclId->nGetRefCount() != 1)
            return false;
        // The id must already designate this value's own block, over its full length and with no
        // memo. The copy below then needs no new binding, since it changes the block's bytes and
        // not which block the id refers to.
        const auto* pclOwn = static_cast<const CNARecordId_RecordValues*>(m_pclId);
        if (pclOwn->pbyGetBlock() != m_pclRecord->pbyGetBlock() ||
            pclOwn->nGetBlockLength() != m_pclRecord->nGetBlockLength() || pclOwn->pclGetMemoNoRef() != nullptr)
            return false;
    }
    m_eState = pclSource->m_eState;
    m_pclRecord->Copy(pclRecord);
    // The texts are matched against the bytes of their slots, so they must follow the block they
    // were read with; texts of the earlier row are replaced, or cleared if the source has none.
    m_clServerTexts.CopyFrom(pclSource->m_clServerTexts);
    return true;
}

// A null source counts as success and leaves the present buffer alone. With equal block lengths
// the bytes are copied into the existing buffer, so a type 1 id bound to it stays bound;
// otherwise, or when there is no buffer yet, a clone is taken and counted once.
int CNARecordValue::bCopyNAKQRecord(const CNAKQRecord* pclRecord, CNAError* pclError) {
    // The runtime may hand back the very buffer it was given: nothing to copy.
    if (pclRecord == nullptr || pclRecord == m_pclRecord) return 1;
    if (m_pclRecord != nullptr) {
        if (m_pclRecord->nGetBlockLength() == pclRecord->nGetBlockLength()) {
            m_pclRecord->Copy(pclRecord);
            return 1;
        }
        // A buffer of another layout (the description changed): take a copy of the new one.
        _ReleaseRecord();
    }
    CNAKQRecord* pclClone = pclRecord->pclGetClone();
    if (pclClone == nullptr) {
        SetNoMemory(pclError);
        return 0;
    }
    m_pclRecord = pclClone;
    AddRefKQ(m_pclRecord);
    // A type-1 id designates this value's own block: follow the new one.
    if (m_pclId != nullptr && m_pclId->eGetRecordIdType() == NA_RECORDID_RECORDVALUES)
        m_pclId->bCopy(this, nullptr, pclError);
    return 1;
}

// A null source keeps the present id, unlike bShareRecordID, where null removes it. Ids of the
// same type are copied into the object already held; a differing type, say 1 here and 3 in the
// source, replaces that object with a clone made for this value.
int CNARecordValue::bCopyRecordID(CNARecordId* pclId, CNAError* pclError) {
    if (pclId == nullptr) return 1;
    if (m_pclId != nullptr && m_pclId->eGetRecordIdType() == pclId->eGetRecordIdType()) {
        // An id made of the record's values is bound to this value's own buffer: bound already, the copy
        // would bind it again to the same.
        if (pclId->eGetRecordIdType() == NA_RECORDID_RECORDVALUES) {
            // The memo pointer is compared along with the block: if the value has taken another
            // memo array since the id was bound, the id must be bound again even though the block
            // is the same.
            const auto* pclOwn = static_cast<const CNARecordId_RecordValues*>(m_pclId);
            if (pclOwn->pbyGetBlock() == pbyGetBlock() && pclOwn->nGetBlockLength() == nGetBlockLength() &&
                pclOwn->pclGetMemoNoRef() == m_pclMemo)
                return 1;
        }
        return m_pclId->bCopy(this, pclId, pclError);
    }
    CNARecordId* pclClone = pclId->pclGetClone(this, pclError);
    if (pclClone == nullptr) {
        SetNoMemory(pclError);
        return 0;
    }
    // The clone arrives without a reference, so this value takes the first. The former id is
    // released only now, which leaves it in place when cloning fails.
    pclClone->dwAddRef();
    if (m_pclId != nullptr) m_pclId->dwRelease();
    m_pclId = pclClone;
    return 1;
}

// Both holders then use one id object, and a later bCopyRecordID of the same type calls bCopy on
// that shared object. Taking the new reference first allows passing the id already held.
int CNARecordValue::bShareRecordID(CNARecordId* pclId) {
    if (pclId != nullptr) pclId->dwAddRef();
    if (m_pclId != nullptr) m_pclId->dwRelease();
    m_pclId = pclId;
    return 1;
}

// The memo array is created on first use, even for a null variant, and this value holds one
// reference on it. The entry takes its own reference on the variant; the caller keeps its own.
int CNARecordValue::bShareMemoValue(int nIndex, CNAConvertVariant* pclVariant, CNAError* pclError) {
    if (nIndex < 0) return 0;
    if (m_pclMemo == nullptr) {
        m_pclMemo = new (std::nothrow) CNARecordMemo();
        if (m_pclMemo == nullptr) {
            SetNoMemory(pclError);
            return 0;
        }
        m_pclMemo->dwAddRef();
    }
    m_pclMemo->_SetAt(nIndex, pclVariant);
    return 1;
}

// Puts a new clone in the entry instead of overwriting the variant there, so other holders of the
// former variant keep their value.
int CNARecordValue::bCopyMemoValue(int nIndex, CNAConvertVariant* pclVariant, CNAError* pclError) {
    if (pclVariant == nullptr) return bShareMemoValue(nIndex, nullptr, pclError);
    CNAConvertVariant* pclClone = pclVariant->pclGetCloneVariant(pclError);
    if (pclClone == nullptr) {
        SetNoMemory(pclError);
        return 0;
    }
    // This temporary reference keeps the clone alive during the call. Afterwards the entry's
    // reference is the one that remains, or, if no memo array could be created, the release below
    // frees the clone.
    pclClone->AddRef();
    const int b = bShareMemoValue(nIndex, pclClone, pclError);
    pclClone->nRelease();
    return b;
}

// A memo without entries is treated as none, so the value ends with a null pointer instead of an
// empty array.
int CNARecordValue::bShareTabMemoValue(CNARecordMemo* pclMemo) {
    if (pclMemo != nullptr && pclMemo->nGetCount() == 0) pclMemo = nullptr;
    if (pclMemo != nullptr) pclMemo->dwAddRef();
    if (m_pclMemo != nullptr) m_pclMemo->dwRelease();
    m_pclMemo = pclMemo;
    return 1;
}

int CNARecordValue::bCopyTabMemoValue(const CNARecordMemo* pclSource, CNAError* pclError) {
    const bool bSourceEmpty = pclSource == nullptr || pclSource->nGetCount() == 0;
    // With nothing to copy, an empty array is dropped and a missing one is left missing. An array
    // with entries is kept and goes on to bCopyRecordMemo, which sets its variants to null: 3
    // entries stay 3 entries.
    if (bSourceEmpty) {
        if (m_pclMemo != nullptr && m_pclMemo->nGetCount() == 0) {
            m_pclMemo->dwRelease();
            m_pclMemo = nullptr;
        }
        if (m_pclMemo == nullptr) return 1;
    }
    if (m_pclMemo == nullptr) {
        m_pclMemo = new (std::nothrow) CNARecordMemo();
        if (m_pclMemo == nullptr) {
            SetNoMemory(pclError);
            return 0;
        }
        m_pclMemo->dwAddRef();
    }
    return m_pclMemo->bCopyRecordMemo(pclSource, pclError);
}

// The caller receives a reference of its own and must release it; null means an empty entry, an
// index out of range or no memo at all.
CNAConvertVariant* CNARecordValue::pclGetMemoValue(int nIndex) const {
    CNAConvertVariant* pcl = pclGetMemoValueNoRef(nIndex);
    if (pcl != nullptr) pcl->AddRef();
    return pcl;
}

CNAConvertVariant* CNARecordValue::pclGetMemoValueNoRef(int nIndex) const {
    return m_pclMemo != nullptr ? m_pclMemo->pclGetNoRef(nIndex) : nullptr;
}

// A missing buffer, a null item or an undefined value yields null with a result of 1; 0 is
// returned only when there is no destination.
int CNARecordValue::bGetItemValue(CAny* pclValue, INAItemDescription* piItem) const {
    if (pclValue == nullptr) return 0;
    if (m_pclRecord != nullptr && piItem != nullptr && m_pclRecord->vbItemValueDefined(piItem, 0))
        m_pclRecord->vGetItemValue(pclValue, piItem, -1);
    else
        pclValue->SetNull(true);
    return 1;
}

// An absent memo value reads as null and succeeds, as for an item; otherwise the result is that of
// the variant's own conversion.
int CNARecordValue::bGetMemoValue(CAny* pclValue, int nIndex) const {
    if (pclValue == nullptr) return 0;
    const CNAConvertVariant* pcl = pclGetMemoValueNoRef(nIndex);
    if (pcl == nullptr) {
        pclValue->SetNull(true);
        return 1;
    }
    return pcl->bGetValue(pclValue);
}
