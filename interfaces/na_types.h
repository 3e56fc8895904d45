// The small argument types of the runtime's record verbs, as they cross the binary boundary with the
// table interface. Each is a 32-bit value that the plug-in passes on to the data access unchanged;
// only the values the plug-in itself reads are named.
#pragma once

// Access asked by an open (defined with the connection description's interface).
enum eNA_ACCESS : int;

// Lock mode of a context's tables; a new context starts with mode 1.
enum _eNA_QMODE : int {
    NA_QMODE_DEFAULT = 1,
};

// Record lock requested by a verb, and the lock obtained.
enum eNA_LOCKTYPE : int {};

// Precision of a fractional position in a browse.
enum eNA_PRECISION : int {};

// The runtime's hint of the operation that follows.
enum eNA_OPERATION : int {};

// Kind of a saved position (bit set of the runtime).
enum eNAPOSITION : int {};
