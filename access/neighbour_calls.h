// The few calls of the data access subsystem into its neighbours' objects that are gathered in one
// place: reference counts of connections, the driver's factories and the connection's dialect answers.
#pragma once

#include <cstdint>

class CNAError;
class CNAColumn;
class CNAConnectionDescription;
class CSQLParserInfo;
class INAItemDescription;
class CNAFilter;
class CAny;
class CNAFilterSave;

namespace naccess {
// The toolkit's out-of-memory error on the error object (nothing without one).
void SetNoMemory(CNAError* pclError);
// One reference on a connection, given back through the driver (which ends a connection whose close
// was asked once its last holder lets it go).
void AddRefConnection(CNAConnectionDescription* pclConnection);
void ReleaseConnection(CNAConnectionDescription* pclConnection);
// The most ORDER BY expressions the connection accepts.
int nGetOrderByMaxExpressionNbr(CNAConnectionDescription* pclConnection);
// The column index of the n-th ORDER BY entry of an analysed query (from 0): -1 for an entry that
// sorts on no output item, ORDER_BY_END after the last entry.
constexpr int ORDER_BY_END = -2;
int nGetOrderByColumnIndex(CSQLParserInfo* pclQuery, int n);
// A position's copy of a filter (a reference and the active state of the moment): made on first use,
// replaced by later ones; nothing is kept when the copy cannot be made.
void KeepFilter(CNAFilterSave** ppclSave, CNAFilter* pclFilter);
// Destroys a copy made by KeepFilter (null accepted).
void DeleteFilterSave(CNAFilterSave* pclSave);
// A new 128-bit (or 256-bit) UUID as a non-NULL value of its host type; false when none is made.
bool bNewUUID(CAny* pclValue, bool b256);
// A non-NULL signed 64-bit value.
void SetInt64(CAny* pclValue, int64_t n);
// Equality of two runtime values through the runtime's operators; false when they cannot be compared.
bool bValuesEqual(const CAny* pclA, const CAny* pclB, int* pbEqual);
}  // namespace naccess
