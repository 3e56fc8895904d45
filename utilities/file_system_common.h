// What the file-system operations both systems build alike (utilities/file_system_common.cpp) ask
// of the system's layer that is built (platform/posix/file_system.cpp or
// platform/windows/file_system.cpp).
#pragma once

#include "utilities/disk_file.h"

namespace file_system {

// The start of an enumeration on either system: the error object cleared, an enumeration still open
// in the data closed, the attribute masks kept.
void DebuteParcours(CDiskFile::_stXFINDDATA* pstData, int nRequired, int nExcluded, CXError* pclError);

// Whether a name is a link to somewhere else (a symbolic link; on Windows also a junction), or
// cannot be examined: the deleting walks never enter it, since what a link leads to is not part
// of the tree.
bool bLienOuInconnu(const wchar_t* pszName);

// Sets the system's error for an argument out of its range (EINVAL, ERROR_INVALID_PARAMETER).
void PoseParametreInvalide();

// Whether two names reach one file (the same device and file number), the last component of each
// taken as it is (a link is not followed); false when either cannot be examined.
bool bMemeFichier(const wchar_t* pszA, const wchar_t* pszB);

// The end of a move the system answered as done. When the two names were two links of one file the
// system did nothing (rename's rule for that case) and the old name is still there: it is dropped so
// that only the new name is left. The old name goes through a spare name beside it first, since a
// second spelling of the very same entry ("./", another case on Windows) is one file too and must
// come back under the new name rather than be deleted. False, with the system's error, when that
// fails.
bool bFinDeplacement(const wchar_t* pszNewName, const wchar_t* pszOldName);

}  // namespace file_system
