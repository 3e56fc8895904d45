// Start and stop of the toolkit shared by the whole module (message service, frame, captions). Both
// are idempotent: a second start without a stop, or a stop without a start, does nothing.
#pragma once

class CMainCommun39 {
public:
    static int bInitLibraryCommon(void* hModule);
    static int bTermLibraryCommon();

    static bool bIsStarted() { return gbInitLibraryDone; }
    static void* hGetModule() { return ghModule; }

private:
    static bool gbInitLibraryDone;
    static void* ghModule;
};
