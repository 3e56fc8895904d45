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

}  // namespace file_system
