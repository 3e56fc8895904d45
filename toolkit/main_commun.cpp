/*
 * Start builds the message index, and stop forgets the message loader last, after the captions and
 * the frame; one flag guards both.
 */
#include "toolkit/main_commun.h"

#include "toolkit/execution_frame.h"
#include "toolkit/messages.h"
#include "values/query_dump_captions.h"

bool CMainCommun39::gbInitLibraryDone = false;
void* CMainCommun39::ghModule = nullptr;

int CMainCommun39::bInitLibraryCommon(void* hModule) {
    if (gbInitLibraryDone) return 1;
    ghModule = hModule;
    DLLRES_bInit();
    gbInitLibraryDone = true;
    return 1;
}

int CMainCommun39::bTermLibraryCommon() {
    if (!gbInitLibraryDone) return 1;
    // ghModule is kept, so hGetModule still answers after a stop.
    gbInitLibraryDone = false;
    CZTVariant::FreeQueryDumpRessources();
    CBaseExecutionDLL::s_TermineDLL();
    DLLRES_Term();
    return 1;
}
