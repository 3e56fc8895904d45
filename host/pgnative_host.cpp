// pgnative-host: plays the TAVRIN runtime's part. It loads a native-access plug-in by path, drives
// the runtime's start-up order, obtains the driver, and tears everything down, printing each step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/runtime/connection_description.h"
#include "host/runtime/context.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADriver.h"
#include "interfaces/INAError.h"
#include "interfaces/INATable.h"
#include "interfaces/vm_values.h"
#include "statement/kq_record.h"

namespace {

// Answers 2, which main returns as the exit code, so a wrong command line can be told from a run
// that failed (1).
int Usage() {
    std::fprintf(
        stderr,
        "usage: pgnative-host [--plugin PATH] [--server HOST] [--port N] [--database NAME] [--user NAME]\n"
        "                     [--password TEXT]\n"
        "Without --password, the password is taken from PGPASSWORD when it is set.\n"
        "With a server, the driver opens a connection to it, creates the table pgnative_host_demo "
        "(replacing\n"
        "it), adds records, modifies one, deletes one, reads them back and closes the connection.\n");
    return 2;
}

// Each byte becomes one wide character without any decoding: the length is kept and ASCII text
// maps to itself.
std::wstring sWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// What the runtime shows of an error it received.
void PrintError(const char* pszStep, INAError* piError) {
    // A step can fail without leaving an error object; the step's name is then all there is to
    // show.
    if (piError == nullptr) {
        std::printf("%s: no error object\n", pszStep);
        return;
    }
    std::printf("%s: error %u, level %d\n%ls\n", pszStep, piError->dwGetErrorId(),
                static_cast<int>(piError->eGetErrorLevel()), piError->pszGetError());
}

// An empty text or a port of 0 means "not given": nRunConnection leaves that setting of the
// connection alone, and main opens no connection at all while sServer is empty.
struct STConnexion {
    std::string sServer, sDatabase, sUser, sPassword;
    int nPort = 0;
};

// The runtime's file for the demonstration: an automatic identifier, a name, a quantity and a price,
// laid out one after the other in the runtime's record.
struct STFichier {
    // The constructor creates these five objects and the destructor gives them back; CScenario
    // uses the items to address the fields of a record, so they have to outlive it.
    tavrin::CRuntimeDataSourceDescription* pclFichier = nullptr;
    tavrin::CRuntimeItemDescription* pclId = nullptr;
    tavrin::CRuntimeItemDescription* pclNom = nullptr;
    tavrin::CRuntimeItemDescription* pclQuantite = nullptr;
    tavrin::CRuntimeItemDescription* pclPrix = nullptr;

    STFichier() {
        pclFichier = new tavrin::CRuntimeDataSourceDescription(L"HostDemo", L"pgnative_host_demo");
        // The 8 bytes match the int64_t that bLit reads the identifier into; Quantite (4) and Prix
        // (8) likewise match the int32_t and double of STArticle.
        pclId = new tavrin::CRuntimeItemDescription(L"IDDemo", static_cast<eNA_ITEMTYPE>(1), 8);
        pclId->SetKey({.bKey = true, .bPrimary = true, .bUnique = true}, 0);
        pclNom = new tavrin::CRuntimeItemDescription(L"Nom", static_cast<eNA_ITEMTYPE>(2), 31);
        pclQuantite = new tavrin::CRuntimeItemDescription(L"Quantite", static_cast<eNA_ITEMTYPE>(5), 4);
        pclPrix = new tavrin::CRuntimeItemDescription(L"Prix", static_cast<eNA_ITEMTYPE>(7), 8);
        int nOffset = 0;
        int nPhysique = 0;
        // The order of this list is the layout: the items get physical indices 0 to 3, and each
        // starts where the one before it ends, without alignment padding. An item added to the
        // struct has to be added here and in the destructor's list.
        for (tavrin::CRuntimeItemDescription* pcl : {pclId, pclNom, pclQuantite, pclPrix}) {
            pcl->SetPhysicalIndice(nPhysique++);
            pcl->SetOffset(nOffset);
            nOffset += pcl->nGetItemSize();
            pclFichier->AddItem(pcl);
        }
    }
    ~STFichier() {
        for (tavrin::CRuntimeItemDescription* pcl : {pclId, pclNom, pclQuantite, pclPrix})
            pcl->nExternalRelease();
        pclFichier->nExternalRelease();
    }
    // A copy would release the same five objects a second time.
    STFichier(const STFichier&) = delete;
    STFichier& operator=(const STFichier&) = delete;
};

// One record of the demonstration as the program sees it.
struct STArticle {
    // Stays 0 in a record to be added: bRemplit does not write it, and the value shown afterwards
    // is the one bLit reads back from the table's record.
    int64_t llId = 0;
    std::string sNom;
    int32_t nQuantite = 0;
    double dPrix = 0;
};

// The verbs a program runs on a file, each printed with what it answered.
class CScenario {
public:
    // Keeps a bare pointer to the table and a reference to the file description, and owns neither:
    // nRunConnection releases the table, and stFichier has to live as long as the scenario.
    CScenario(INATable* piTable, const STFichier& stFichier) : m_piTable(piTable), m_stFichier(stFichier) {}
    // Only the error object is given back here. The table is not touched, because nRunConnection
    // has already released it when this runs.
    ~CScenario() {
        if (m_piError != nullptr) m_piError->Release();
    }
    CScenario(const CScenario&) = delete;
    CScenario& operator=(const CScenario&) = delete;

    // The verb is called while the arguments are evaluated, so it has finished before the body
    // reads m_piError. The answer comes back as a bool so that steps can be chained and stop at
    // the first failure.
    bool bStep(const char* pszVerb, int bResult) {
        std::printf("%s -> %d\n", pszVerb, bResult);
        if (!bResult) PrintError(pszVerb, m_piError);
        return bResult != 0;
    }
    bool bCount() {
        long nNombre = -1;
        // Mode 0x10 asks for the records themselves to be counted (without it the answer is 0).
        if (!bStep("bQNbEnr", m_piTable->bQNbEnr(&m_clContexte, &nNombre, 0x10, 0, m_piError))) return false;
        std::printf("  %ld records\n", nNombre);
        return true;
    }

    // The runtime writes the program's values into the table's record in its own slot encoding
    // (texts zero-terminated, numbers as they lie in memory) and hands the record back.
    bool bRemplit(const STArticle& st) {
        CNAKQRecord* pclRecord = nullptr;
        if (!bStep("bGetRecord", m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError))) return false;
        // The size includes the terminating zero: "Pomme" has 5 characters and is passed as 6
        // bytes. The identifier is not written, so the record keeps the one it holds, which the
        // modification in bRun relies on.
        pclRecord->vSetItemValue(m_stFichier.pclNom, st.sNom.c_str(), st.sNom.size() + 1, 0);
        pclRecord->vSetItemValue(m_stFichier.pclQuantite, &st.nQuantite, sizeof st.nQuantite, 0);
        pclRecord->vSetItemValue(m_stFichier.pclPrix, &st.dPrix, sizeof st.dPrix, 0);
        return bStep("bSetRecord", m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError));
    }
    // What the table's record holds now.
    bool bLit(STArticle* pst) {
        CNAKQRecord* pclRecord = nullptr;
        // Not run through bStep: reading back only serves the display, so a failure prints nothing
        // and leaves *pst as it was.
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError)) return false;
        // One byte more than the 31 declared for Nom, and zeroed, so a text that fills all 31
        // bytes still ends with a zero.
        char szNom[32] = {};
        pclRecord->vGetItemValue(&pst->llId, m_stFichier.pclId, 0);
        pclRecord->vGetItemValue(szNom, m_stFichier.pclNom, 0);
        pclRecord->vGetItemValue(&pst->nQuantite, m_stFichier.pclQuantite, 0);
        pclRecord->vGetItemValue(&pst->dPrix, m_stFichier.pclPrix, 0);
        pst->sNom = szNom;
        // Giving the record back drops the reference bGetRecord took.
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        return true;
    }
    static void Print(const char* pszWhat, const STArticle& st) {
        std::printf("  %s: IDDemo=%lld Nom=%s Quantite=%d Prix=%.2f\n", pszWhat,
                    static_cast<long long>(st.llId), st.sNom.c_str(), st.nQuantite, st.dPrix);
    }
    bool bAjoute(const STArticle& st) {
        if (!bRemplit(st) || !bStep("bQAjoute", m_piTable->bQAjoute(&m_clContexte, 0, eLock(0), m_piError)))
            return false;
        // Filled from the table's record rather than copied from st, so the line printed shows the
        // identifier too. A failed read only drops that line; the addition still counts as done.
        STArticle stLu;
        if (bLit(&stLu)) Print("added", stLu);
        return true;
    }
    // Reads the file in the order of its identifier, as a program's read-first / read-next loop.
    bool bRelit() {
        const auto ePremier = static_cast<eNA_PARSEDIRECTION>(0);
        const auto eSuivant = static_cast<eNA_PARSEDIRECTION>(2);
        eNA_LOCKTYPE eObtenu = eLock(0);
        int nLus = 0;
        int bResult =
            m_piTable->bQLitxxx(&m_clContexte, L"IDDemo", ePremier, 1, eLock(0), &eObtenu, 0, m_piError);
        if (!bStep("bQLitxxx(first)", bResult)) return false;
        for (;;) {
            // Starts at 1 so that the loop ends if the verb succeeds without writing an answer.
            // The test comes before the read, so an empty file gives 0 records.
            int bDehors = 1;
            if (!bStep("bQEnDehors", m_piTable->bQEnDehors(&m_clContexte, L"IDDemo", &bDehors, m_piError)))
                return false;
            if (bDehors) break;
            STArticle st;
            if (bLit(&st)) Print("read", st);
            // Bounds the loop should the end never be reported: the 101st record is still printed
            // and counted, then the reading stops.
            if (++nLus > 100) break;
            bResult =
                m_piTable->bQLitxxx(&m_clContexte, L"IDDemo", eSuivant, 1, eLock(0), &eObtenu, 0, m_piError);
            // Successful moves are not printed, to keep the listing short; a failed one goes
            // through bStep, which prints the error and answers false.
            if (!bResult) return bStep("bQLitxxx(next)", bResult);
        }
        std::printf("  %d records read\n", nLus);
        return true;
    }

    bool bRun() {
        if (!bStep("bQCreation", m_piTable->bQCreation(&m_clContexte, L"", m_piError))) return false;
        bool bOk = bAjoute({0, "Pomme", 3, 1.50}) && bAjoute({0, "Poire", 5, 2.25});
        // The record just added is the context's current record: the program changes its quantity.
        if (bOk) {
            STArticle st;
            // The whole record is read first because bRemplit writes name, quantity and price
            // together: Poire goes from 5 to 9 and keeps its price of 2.25.
            bOk = bLit(&st);
            st.nQuantite = 9;
            bOk = bOk && bRemplit(st) &&
                  bStep("bQModifie", m_piTable->bQModifie(&m_clContexte, 0, 0, eLock(0), m_piError));
            if (bOk && bLit(&st)) Print("modified", st);
        }
        // A third record, deleted again right after it was added.
        if (bOk) bOk = bAjoute({0, "Prune", 7, 0.80});
        // No record is named: the verb acts on the context's current record, which is Prune, just
        // added. Pomme and Poire are left for the count and the reading.
        if (bOk) bOk = bStep("bQSupprime", m_piTable->bQSupprime(&m_clContexte, 0, eLock(0), m_piError));
        if (bOk) bOk = bCount();
        if (bOk) bOk = bRelit();
        // bQFerme stands before bOk so that the table is closed even after a failed step; with the
        // operands swapped, the short-circuit would skip it.
        return bStep("bQFerme", m_piTable->bQFerme(&m_clContexte, m_piError)) && bOk;
    }

private:
    static eNA_LOCKTYPE eLock(int n) { return static_cast<eNA_LOCKTYPE>(n); }

    INATable* m_piTable;
    const STFichier& m_stFichier;
    // One context serves every verb: it carries the current record from an addition to the
    // modification or deletion that follows, so a fresh context per call would lose it.
    tavrin::CContext m_clContexte{1, 1};
    INAError* m_piError = nullptr;
};

// Opens a connection on the server, opens a file of its own in it and closes it, as a program's first and
// last connection verbs.
int nRunConnection(INADriver* piDriver, const STConnexion& st) {
    // Released only at the end of the function, since opening, piGetTable and closing all take
    // this same description.
    auto* piHote = new tavrin::CConnectionDescription;
    piHote->Name(L"pgnative-host").Server(sWide(st.sServer).c_str());
    if (!st.sDatabase.empty()) piHote->DataBase(sWide(st.sDatabase).c_str());
    if (!st.sUser.empty()) piHote->User(sWide(st.sUser).c_str());
    if (!st.sPassword.empty()) piHote->Password(sWide(st.sPassword).c_str());
    if (st.nPort != 0) piHote->Port(st.nPort);
    INAError* piError = nullptr;
    int nResult = 0;
    const int bOuverte = piDriver->bOpenConnection(piHote, piError);
    std::printf("bOpenConnection(%s) -> %d\n", st.sServer.c_str(), bOuverte);
    if (!bOuverte) {
        PrintError("bOpenConnection", piError);
        nResult = 1;
    } else {
        STFichier stFichier;
        INATable* piTable = piDriver->piGetTable(piHote, stFichier.pclFichier, piError);
        std::printf("piGetTable(%ls) -> %s\n", stFichier.pclFichier->pszGetLogicalName(),
                    piTable != nullptr ? "table" : "null");
        if (piTable == nullptr) {
            PrintError("piGetTable", piError);
            nResult = 1;
        } else {
            CScenario clScenario(piTable, stFichier);
            if (!clScenario.bRun()) nResult = 1;
            // The table goes before its connection is closed, and stFichier, declared outside this
            // block, outlives both.
            piTable->nExternalRelease();
        }
        // Reached only when the connection was opened, whether the scenario succeeded or not. The
        // answer is printed but does not change the result.
        std::printf("bCloseConnection -> %d\n", piDriver->bCloseConnection(piHote, piError));
    }
    if (piError != nullptr) piError->Release();
    piHote->nExternalRelease();
    return nResult;
}

}  // namespace

// Exit codes: 0 when everything asked for worked, 1 when the plug-in does not load, gives no
// driver or a connection step fails, 2 for a wrong command line.
int main(int argc, char** argv) {
    std::string sPlugin = PGN_DEFAULT_PLUGIN;
    STConnexion stConnexion;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last has no value to take: it matches no branch below and ends in
        // the usage text, as an unknown option does.
        const bool bValeur = i + 1 < argc;
        if (std::strcmp(argv[i], "--plugin") == 0 && bValeur) {
            sPlugin = argv[++i];
        } else if (std::strcmp(argv[i], "--server") == 0 && bValeur) {
            stConnexion.sServer = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && bValeur) {
            // A text that is not a number gives 0, which counts as no port given.
            stConnexion.nPort = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--database") == 0 && bValeur) {
            stConnexion.sDatabase = argv[++i];
        } else if (std::strcmp(argv[i], "--user") == 0 && bValeur) {
            stConnexion.sUser = argv[++i];
        } else if (std::strcmp(argv[i], "--password") == 0 && bValeur) {
            stConnexion.sPassword = argv[++i];
        } else {
            return Usage();
        }
    }

    // The command line wins over the environment; an empty --password counts as none and also
    // falls back to PGPASSWORD.
    if (stConnexion.sPassword.empty() && std::getenv("PGPASSWORD") != nullptr)
        stConnexion.sPassword = std::getenv("PGPASSWORD");

    tavrin::CPluginModule clPlugin;
    std::printf("load %s\n", sPlugin.c_str());
    if (!clPlugin.bLoad(sPlugin)) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", clPlugin.sGetError().c_str());
        return 1;
    }

    std::printf("CheckVersion -> %d\n", clPlugin.pfCheckVersion());
    std::printf("bExternalInitLibrary -> %d\n", clPlugin.pfbExternalInitLibrary(clPlugin.hGetModule()));

    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    const intptr_t nStarted = clPlugin.pfExecution(EXECUTION_START, &stBlock);
    std::printf("Execution(start) -> %ld\n", static_cast<long>(nStarted));
    // This export is optional and so tested before use, as are the two initialisers further down;
    // the other entry points are called without a test.
    if (clPlugin.pfCommandeComposante) {
        const int64_t nInstalled = clPlugin.pfCommandeComposante(
            COMMANDE_COMPOSANTE_SET_LOADER, reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM));
        std::printf("CommandeComposante(2, message loader) -> %lld\n", static_cast<long long>(nInstalled));
    }
    for (const auto& [nType, pszName] : {std::pair{7, "record engine"}, std::pair{28, "SQL engine"}}) {
        int nRequired = 0;
        // The answer is only printed: a refusal does not stop the run.
        const int nAccepted = clPlugin.pfbDLLCompatible(nType, 37, &nRequired);
        std::printf("bDLLCompatible(%s, 37) -> %d (requires %d)\n", pszName, nAccepted, nRequired);
    }
    // The runtime's virtual machine (this runtime module) goes to the plug-in before the driver.
    void* hVM = tavrin::hGetModuleHandle();
    for (const auto& [pfnInit, pszName] : {std::pair{clPlugin.pfbInitVGCalcFromVM, "bInitVGCalcFromVM"},
                                           std::pair{clPlugin.pfbInitVGConvFromVM, "bInitVGConvFromVM"}}) {
        if (pfnInit)
            std::printf("%s(VM, %d, %d) -> %d\n", pszName, VM_VERSION_VALEURS, VM_VERSION_VALEURS,
                        pfnInit(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS));
        else
            std::printf("%s: not exported\n", pszName);
    }

    int nResult = 0;
    // The driver is asked for only after a successful start; a failed start and a null driver then
    // share the same error path.
    INADriver* piDriver = nStarted ? clPlugin.pfpiQueryInterface() : nullptr;
    if (piDriver == nullptr) {
        std::fprintf(stderr, "the plug-in gave no driver\n");
        nResult = 1;
    } else {
        std::printf("piQueryInterface -> driver version %d (compatible since %d)\n", piDriver->nGetVersion(),
                    piDriver->nGetCompatSince());
        if (!stConnexion.sServer.empty()) nResult = nRunConnection(piDriver, stConnexion);
        // The driver has to go before the stop and the unloading, since its code lies in the
        // plug-in's module.
        std::printf("driver released -> %d\n", piDriver->nExternalRelease());
    }

    // Sent even when the start failed or no driver came, so each run goes through the same
    // teardown: stop, library termination, unloading.
    std::printf("Execution(stop) -> %ld\n", static_cast<long>(clPlugin.pfExecution(EXECUTION_STOP, nullptr)));
    clPlugin.pfExternalTermLibrary();
    std::printf("ExternalTermLibrary done\n");
    // Comes last because no entry point of the plug-in can be called once its module is gone.
    clPlugin.Unload();
    std::printf("unloaded\n");
    return nResult;
}
