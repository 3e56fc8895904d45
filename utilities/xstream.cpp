/*
 * Supplies the default behaviour of the stream base: many operations answer success while doing
 * nothing, and a concrete stream overrides those it supports. The real work here is built on the
 * virtual bRead, bWrite, bSeek and oGetOffset. Transfers at an offset seek first, formatted texts
 * pass through a local buffer of 1024 characters, and both bReadLine overloads share one template.
 * That template reads ahead in chunks and seeks back over what does not belong to the line, so
 * reading lines needs a stream whose relative seek works.
 */
#include "utilities/xstream.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win32_text.h"
#include "toolkit/error_table.h"
#include "toolkit/xerror.h"

IXStream::IXStream() : m_pclError(new CXError(&gstMyModuleInfo39)) {
    // The stream holds one reference on its error object from here until the destructor releases
    // it.
    m_pclError->dwAddRef();
}

IXStream::~IXStream() {
    CZTUnknown::_Release(m_pclError);
}

bool IXStream::bOpen(const wchar_t*, eACCESS, eSHARE, eCREATE, eFLAG, int*) {
    return true;
}

bool IXStream::bReopen(eACCESS, eSHARE, eCREATE, eFLAG) {
    return true;
}

// Comparing positions first spares sequential writes a seek. The default oGetOffset answers -1, so
// a stream that does not override it seeks for each offset from 0 up. When the seek fails, nothing
// is written and pnDone keeps its old value.
bool IXStream::bWrite(int64_t nOffset, const void* p, unsigned n, unsigned* pnDone) {
    if (nOffset != oGetOffset() && !bSeek(nOffset, SEEK_DEBUT)) return false;
    return bWrite(p, n, pnDone);
}

bool IXStream::bRead(int64_t nOffset, void* p, unsigned n, unsigned* pnDone) {
    if (nOffset != oGetOffset() && !bSeek(nOffset, SEEK_DEBUT)) return false;
    return bRead(p, n, pnDone);
}

bool IXStream::bWrite(const void*, unsigned, unsigned*) {
    return true;
}

bool IXStream::bRead(void*, unsigned, unsigned*) {
    return true;
}

bool IXStream::bSeek(int64_t, eSEEK) {
    return true;
}

int64_t IXStream::oGetSize() {
    return 0;
}

int64_t IXStream::oGetSizeFast() {
    return 0;
}

bool IXStream::bFlush() {
    return true;
}

bool IXStream::bSetSize(int64_t, eGROW) {
    return true;
}

bool IXStream::bIncreaseSize(int64_t) {
    return true;
}

bool IXStream::bWriteString(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    // bWriteStringList is virtual, so a stream that overrides it changes this variadic form as
    // well.
    const bool b = bWriteStringList(pszFormat, args);
    va_end(args);
    return b;
}

bool IXStream::bWriteStringList(const char* pszFormat, va_list args) {
    char szTexte[1024];
    // vsnprintf returns the length the whole text would have had, not what it stored: for 1500
    // characters n is 1500 while the buffer holds 1023 and a zero, hence the cap below.
    int n = vsnprintf(szTexte, sizeof(szTexte), pszFormat, args);
    if (n < 0) return false;
    if (n > 1023) n = 1023;
    return bWrite(szTexte, static_cast<unsigned>(n), nullptr);
}

bool IXStream::bWriteString(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const bool b = bWriteStringList(pszFormat, args);
    va_end(args);
    return b;
}

bool IXStream::bWriteStringList(const wchar_t* pszFormat, va_list args) {
    wchar_t szTexte[1024];
    // Terminated beforehand, so that a formatting call that stores nothing leaves an empty text
    // for wcslen.
    szTexte[0] = 0;
    vsnwprintfWin(szTexte, 1024, pszFormat, args);
    // A text cut by the buffer keeps what fitted.
    szTexte[1023] = 0;
    const size_t n = wcslen(szTexte);
    // bWrite counts bytes: 3 characters make 12 bytes where wchar_t takes 4. The terminator is not
    // written.
    return bWrite(szTexte, static_cast<unsigned>(n * sizeof(wchar_t)), nullptr);
}

// Delivers one line without its line end; nRoom counts the terminator. With bit 0 of nFlags set,
// only CR LF ends a line. Otherwise CR LF or a lone CR does, and LF alone is looked for when the
// chunk holds no CR.
template <class C>
bool IXStream::_bReadLine(C* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags) {
    constexpr unsigned knBloc = 80;
    constexpr C cCR = static_cast<C>('\r'), cLF = static_cast<C>('\n');
    if (pbTruncated) *pbTruncated = 0;
    if (pszOut == nullptr || nRoom == 0) return false;
    pszOut[0] = 0;
    size_t nLongueur = 0;
    // One place more than a chunk, for the character fetched after a CR in the last place.
    C tabBloc[knBloc + 1];
    // Counts characters but seeks in bytes; zero succeeds without touching the stream.
    const auto nRecule = [this](size_t nCaracteres) {
        return nCaracteres == 0 || bSeek(-static_cast<int64_t>(nCaracteres * sizeof(C)), SEEK_COURANT);
    };
    while (true) {
        unsigned nLus = 0;
        if (!bRead(tabBloc, knBloc * sizeof(C), &nLus) || nLus < sizeof(C)) return false;
        // A partial last character is not a character: it is left in the stream.
        if (nLus % sizeof(C) != 0 && !bSeek(-static_cast<int64_t>(nLus % sizeof(C)), SEEK_COURANT))
            return false;
        size_t n = nLus / sizeof(C);
        // Fixed before n is adjusted: a full chunk that gives back its CR drops to 79 characters
        // and must not pass for the end of the stream.
        const bool bFinFichier = n < knBloc;
        size_t nFin = n;       // characters of the line in this chunk
        size_t nFinLigne = 0;  // characters of the line end
        bool bTrouve = false;
        if (nFlags & 1) {
            for (size_t i = 0; i < n; i++) {
                if (tabBloc[i] != cCR) continue;
                if (i + 1 < n) {
                    if (tabBloc[i + 1] == cLF) {
                        nFin = i;
                        nFinLigne = 2;
                        bTrouve = true;
                        break;
                    }
                    // In this mode a CR without LF belongs to the text.
                    continue;
                }
                if (bFinFichier) break;
                // A CR ending a full chunk: one more character tells whether LF follows.
                unsigned nEncore = 0;
                if (!bRead(&tabBloc[n], sizeof(C), &nEncore)) return false;
                if (nEncore == sizeof(C)) {
                    n++;
                    // With CR at index 79 and LF fetched into index 80, n is 81 and nFin is 79, so
                    // nothing is left to give back.
                    if (tabBloc[i + 1] == cLF) {
                        nFin = i;
                        nFinLigne = 2;
                        bTrouve = true;
                    } else {
                        // Not a line end: the extra character is read again with the next chunk.
                        if (!nRecule(1)) return false;
                        n--;
                    }
                } else if (nEncore != 0 && !bSeek(-static_cast<int64_t>(nEncore), SEEK_COURANT)) {
                    return false;
                }
                break;
            }
        } else {
            const C* pCR = nullptr;
            for (size_t i = 0; i < n; i++)
                if (tabBloc[i] == cCR) {
                    pCR = &tabBloc[i];
                    break;
                }
            if (pCR != nullptr) {
                const size_t i = static_cast<size_t>(pCR - tabBloc);
                if (i + 1 < n) {
                    nFin = i;
                    nFinLigne = tabBloc[i + 1] == cLF ? 2 : 1;
                    bTrouve = true;
                } else if (bFinFichier) {
                    // A lone CR at the very end of the file ends the last line; leaving it in the
                    // stream would hand a reader an endless run of empty lines.
                    nFin = i;
                    nFinLigne = 1;
                    bTrouve = true;
                } else {
                    // Undecided: the next chunk starts with this CR.
                    if (!nRecule(1)) return false;
                    n--;
                    nFin = i;
                }
            } else {
                for (size_t i = 0; i < n; i++)
                    if (tabBloc[i] == cLF) {
                        nFin = i;
                        nFinLigne = 1;
                        bTrouve = true;
                        break;
                    }
            }
        }
        if (nLongueur + nFin >= nRoom) {
            // The rest of the line stays for the next call. With nRoom 10, nothing copied yet and
            // 80 characters read, 9 are kept and the stream goes back 71. nLongueur stays below
            // nRoom, so the subtraction cannot wrap.
            const size_t nPris = nRoom - 1 - nLongueur;
            memcpy(pszOut + nLongueur, tabBloc, nPris * sizeof(C));
            pszOut[nRoom - 1] = 0;
            if (!nRecule(n - nPris)) return false;
            if (pbTruncated) *pbTruncated = 1;
            return true;
        }
        memcpy(pszOut + nLongueur, tabBloc, nFin * sizeof(C));
        nLongueur += nFin;
        pszOut[nLongueur] = 0;
        // Gives back what follows the line end: for "ab", CR, LF, "cd" n is 6, nFin 2 and
        // nFinLigne 2, so the stream goes back 2 characters.
        if (bTrouve) return nRecule(n - nFin - nFinLigne);
        if (bFinFichier) return true;
    }
}

bool IXStream::bReadLine(char* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags) {
    return _bReadLine(pszOut, nRoom, pbTruncated, nFlags);
}

bool IXStream::bReadLine(wchar_t* pszOut, size_t nRoom, int* pbTruncated, unsigned nFlags) {
    return _bReadLine(pszOut, nRoom, pbTruncated, nFlags);
}

bool IXStream::bExtract(IXStream*, int64_t) {
    return true;
}

bool IXStream::bLockFile(uint64_t, uint64_t) const {
    return true;
}

bool IXStream::bUnlockFile(uint64_t, uint64_t) const {
    return true;
}

bool IXStream::bLock(uint64_t, uint64_t) const {
    return true;
}

bool IXStream::bUnlock(uint64_t, uint64_t) const {
    return true;
}

const wchar_t* IXStream::pszGetName() const {
    return nullptr;
}

int64_t IXStream::oGetOffset() {
    // A negative answer means the position is not known; __nLisible in zt_buffer.cpp then leaves
    // its count unbounded.
    return -1;
}

bool IXStream::bIsOpen() const {
    return true;
}

CXError* IXStream::pclGetXError() const {
    // No reference is added: the caller borrows the pointer for as long as the stream keeps its
    // own.
    return m_pclError;
}

CXError* IXStream::_pclGetXError() const {
    return m_pclError;
}

bool IXStream::vbSetNameForError(const wchar_t*) {
    return true;
}

int IXStream::bGetVFSFileName(wchar_t*) {
    return 0;
}

bool IXStream::bLockFileEx(int, int) const {
    return true;
}

bool IXStream::bExtendFile(int64_t) {
    return true;
}

CDiskFile* IXStream::vpclCastDiskFile() {
    return nullptr;
}
