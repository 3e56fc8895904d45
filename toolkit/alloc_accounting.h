// Allocation-accounting entry points kept for the toolkit's users. This build keeps no accounting:
// each answers 0 and does nothing.
#pragma once

int Alloc_bDump(const wchar_t* pszNom, int nFlags);
int Alloc_bMarque();
int Alloc_nTailleTotale();
