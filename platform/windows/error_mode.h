// System calls that may show a dialog for a missing drive or medium run without it.
#pragma once

#include "platform/win32_types.h"

// Sets the process's error mode so that the system fails such a call instead of asking the user;
// the previous mode comes back when the object goes, and the call's last-error value survives
// that restoration.
class CModeErreurSansDialogue {
public:
    CModeErreurSansDialogue() : m_nAvant(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~CModeErreurSansDialogue() {
        const DWORD nErreur = GetLastError();
        SetErrorMode(m_nAvant);
        SetLastError(nErreur);
    }
    CModeErreurSansDialogue(const CModeErreurSansDialogue&) = delete;
    CModeErreurSansDialogue& operator=(const CModeErreurSansDialogue&) = delete;

private:
    UINT m_nAvant;
};
