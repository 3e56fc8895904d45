// What the byte stream of CDiskFile shares between its POSIX body (platform/posix/disk_file_stream.cpp)
// and its Win32 body (platform/windows/disk_file_stream.cpp): the message numbers, and the few
// system services the shared code asks of whichever body is built.
#pragma once

#include <cstddef>

#include "utilities/disk_file.h"

namespace disk_file_stream {

inline constexpr unsigned knMsgCache = 28001;
inline constexpr unsigned knMsgOuvreOuCree = 28002;
inline constexpr unsigned knMsgLecture = 28003;
inline constexpr unsigned knMsgTaille = 28004;
inline constexpr unsigned knMsgPosition = 28005;
inline constexpr unsigned knMsgEcriture = 28008;
inline constexpr unsigned knMsgOuvre = 28139;
inline constexpr unsigned knMsgCree = 28140;
inline constexpr unsigned knMsgBloque = 28145;
inline constexpr unsigned knMsgDebloque = 28146;

inline constexpr size_t knBlocCopie = 0x10000;

// The calling thread's last system error: errno under POSIX, the last-error value under Win32.
unsigned nErreurSysteme();
void PoseErreurSysteme(unsigned nSysteme);

// Whether an open failed only because another process holds the file.
bool bRefusParPartage(unsigned nSysteme);

// The pause between two attempts at an open: 0 gives the processor to another thread and no more.
void AttendAvantEssai(unsigned nMillisecondes);

// The open flag of the files a copy reads from or writes to.
IXStream::eFLAG eFlagCopie();

// Removes what a failed copy left of its target file.
void EffaceCopieManquee(const wchar_t* pszNom);

// Whether two open streams are one file, whatever the names they were opened by (the same device
// and inode, the same volume and file index): a copy of a file onto itself would destroy it or read
// its own growth without end.
bool bMemeFichier(const CDiskFile& clA, const CDiskFile& clB);
// The system error of such a refused copy.
unsigned nErreurMemeFichier();

}  // namespace disk_file_stream
