// The plug-in's table object: one per data file and connection (and one per executed query), handed
// to the runtime as INATable. It keeps no browse state: every runtime context that works on the
// table has its own data access, and each verb finds that data access and forwards to it under the
// driver-wide lock.
#pragma once

#include <cstdint>

#include "interfaces/INATable.h"
#include "toolkit/hash_table.h"
#include "toolkit/tstring.h"

class CNAConnectionDescription;
class CNAContext;
class CNADataAccess;
class CNAError;
class CNARecordServerTexts;
class CNAStatement;
class CNATransaction;
class INAConnectionDescription;
class INAQueryExecution;
class INAQueryParametersValue;

// The query kind of a command (SELECT, UPDATE, INSERT ...).
enum eNAQUERYTYPE : int;

// Each table remembers the data access it last found for a runtime context, with the two identifiers
// that context answered and this number as it was then. The entry holds no reference and is used
// only while the number has not moved: it moves (under the driver lock) whenever a context gains or
// loses a data access and whenever the driver gains or loses a context, so that an entry never
// answers what the full lookup would not, nor designates a data access that may have gone (a
// context identifier or a data identifier used again after its first owner left included).
extern uint64_t gnDataAccessGeneration;
inline void g_DataAccessesChanged() {
    ++gnDataAccessGeneration;
}

class CNATable : public INATable {
public:
    // Counts 0; the connection gets one internal reference, the description (when given) one runtime
    // reference.
    CNATable(const wchar_t* pszIdentification, INADataSourceDescription* piSource,
             CNAConnectionDescription* pclConnexion);
    CNATable(const CNATable&) = delete;
    CNATable& operator=(const CNATable&) = delete;

    // --- INAVersion -------------------------------------------------------------------------------
    int nGetVersion() override { return 11; }
    int nGetCompatSince() override { return 8; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    // --- INATable ---------------------------------------------------------------------------------
    void ExternalAddRef() override;
    int nExternalRelease() override;
    int bIsOpened(INAContext* piContext) const override;
    INADataSourceDescription* piGetDataSourceDescription(INAError*& rpiError) override;
    int bNbEnrNeedParse(INAContext* piContext, int* pbNeedParse, const wchar_t* pszItem,
                        INAError*& rpiError) override;
    void FreeMemory(INAContext* /*piContext*/, void** /*ppMemoire*/) const override {}
    int bQReindexe(INAContext* piContext, unsigned nFlags, IGaugeControl* piJauge,
                   INAError*& rpiError) override;
    int bQCreationSiInexistant(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                               INAError*& rpiError) override;
    int bQCreation(INAContext* piContext, const wchar_t* pszTexte, INAError*& rpiError) override;
    int bQOuvre(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                INAError*& rpiError) override;
    int bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) override;
    int bQFerme(INAContext* piContext, INAError*& rpiError) override;
    int bQAjoute(INAContext* piContext, unsigned nFlags, eNA_LOCKTYPE eLock, INAError*& rpiError) override;
    int bQEcrit(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                INAError*& rpiError) override;
    int bQRaye(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) override;
    int bQSupprime(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) override;
    int bQModifie(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                  INAError*& rpiError) override;
    int bQRecherche(INAContext* piContext, const wchar_t* pszItem, const CAny* pclValeur, int bGenerique,
                    int bLecture, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu, int bAvant, unsigned nFlags,
                    INAError*& rpiError) override;
    int bQLibere(INAContext* piContext, INAError*& rpiError) override;
    int bQLit(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
              INAError*& rpiError) override;
    int bQLitxxx(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, int n,
                 eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu, unsigned nFlags,
                 INAError*& rpiError) override;
    int bSkipRecord(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, long nNombre,
                    int n, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu, unsigned nFlags,
                    INAError*& rpiError) override;
    int bQBloqueFichier(INAContext* piContext, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                        INAError*& rpiError) override;
    int bQDebloqueFichier(INAContext* piContext, INAError*& rpiError) override;
    int bQBloqueNumEnr(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                       INAError*& rpiError) override;
    int bQDebloqueNumEnr(INAContext* piContext, long nEnr, INAError*& rpiError) override;
    int bQEnDehors(INAContext* piContext, const wchar_t* pszItem, int* pbEnDehors,
                   INAError*& rpiError) override;
    int bEvalQTrouve(INAContext* piContext, const wchar_t* pszItem, int* pbTrouve, int* pbDedans,
                     INAError*& rpiError) override;
    int bSetNextOperation(INAContext* piContext, eNA_OPERATION eOperation, INAError*& rpiError) override;
    int64_t llGetRecNum(INAContext* piContext) override;
    int bGetRecNumState(INAContext* piContext, long nEnr, unsigned* pnEtat, INAError*& rpiError) override;
    int bQFiltre(INAContext* piContext, ISQLParserInformation* piCondition, wchar_t* pszItem,
                 INAError*& rpiError) override;
    int bQFiltre(INAContext* piContext, const wchar_t* pszItem, const CAny* pclMin, int nMin,
                 const CAny* pclMax, int nMax, ISQLParserInformation* piCondition,
                 INAError*& rpiError) override;
    int bQActiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned n,
                       INAError*& rpiError) override;
    int bQDesactiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned n,
                          INAError*& rpiError) override;
    int bQRetourPosition(INAContext* piContext, int nPosition, wchar_t* pszItem, int n, unsigned nGenre,
                         INAError*& rpiError) override;
    int bQLiberePosition(INAContext* piContext, int nPosition, INAError*& rpiError) override;
    int bQSauvePosition(INAContext* piContext, const wchar_t* pszItem, int* pnPosition, unsigned nGenre,
                        INAError*& rpiError) override;
    int bQVersion(INAContext* piContext, int* pnVersion, INAError*& rpiError) override;
    int bQNbEnr(INAContext* piContext, long* pnNombre, unsigned n, unsigned nFlags,
                INAError*& rpiError) override;
    int bQPositionCourante(INAContext* piContext, const wchar_t* pszItem, int* pnPosition,
                           eNA_PRECISION ePrecision, unsigned n, INAError*& rpiError) override;
    int bQPositionne(INAContext* piContext, const wchar_t* pszItem, unsigned nPosition,
                     eNA_PRECISION ePrecision, unsigned nFlags, INAError*& rpiError) override;
    int bGetBLOB(INAContext* piContext, unsigned nMemo, CAny* pclValeur, INAError*& rpiError) override;
    int bSetBLOB(INAContext* piContext, unsigned nMemo, const CAny* pclValeur, INAError*& rpiError) override;
    int bGetRecord(INAContext* piContext, CNAKQRecord** ppclRecord, INAError*& rpiError) override;
    int bSetRecord(INAContext* piContext, CNAKQRecord* pclRecord, INAError*& rpiError) override;
    int bQAttacheMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                      INAError*& rpiError) override;
    int bExtraitMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                     INAError*& rpiError) override;
    int bQAnnuleRecherche(INAContext* piContext, const wchar_t* pszItem, INAError*& rpiError) override;
    int bQChangeCle(INAContext* piContext, const wchar_t* pszItem, unsigned nFlags,
                    INAError*& rpiError) override;
    int bQConstruitValCle(INAContext* piContext, CAny* pclValeurs, const wchar_t* pszItem, unsigned n,
                          CAny** ppclCle, INAError*& rpiError) override;
    int bQInterditModif(INAContext* piContext, INAError*& rpiError) override;
    int bQFinInterditModif(INAContext* piContext, INAError*& rpiError) override;
    int bCalculateKeyValue(INAContext* piContext, const wchar_t* pszItem, void** ppCle, const void* pValeur,
                           unsigned* pnTaille, unsigned short nType, int n, INAError*& rpiError) override;
    int bFreeCache(INAContext* piContext, INAError*& rpiError) override;
    int bCompareTablePosition(INAContext* piContext, int nPosition1, int nPosition2, int* pnResultat,
                              INAError*& rpiError) override;
    int bTableVirtualMoveSupported() override { return 0; }
    int bTableVirtualMove(INAContext* /*piContext*/, const wchar_t* /*pszItem*/, long* /*pnDeplacement*/,
                          unsigned /*nFlags*/, int /*n*/, INAError*& /*rpiError*/) override {
        return 0;
    }
    int bSupprimeTout(INAContext* piContext, INAError*& rpiError) override;
    void EmptySlot574() override {}
    void EmptySlot575() override {}
    void EmptySlot577() override {}
    void EmptySlot578() override {}
    void EmptySlot579() override {}
    void EmptySlot580() override {}
    void EmptySlot581() override {}
    void EmptySlot582() override {}
    void EmptySlot584() override {}
    void EmptySlot585() override {}
    void EmptySlot586() override {}
    void EmptySlot587() override {}
    void EmptySlot588() override {}
    void EmptySlot589() override {}

    // --- Entries of the object itself, after the interface's ----------------------------------------
    // Deletes the file's data through the context's data access (made for the call when missing).
    virtual int bSupprimeFichier(INAContext* piContext, INAError*& rpiError);
    // Closes the context's use of the table: its data access closes and leaves; 1 when it had none.
    virtual int bQFerme(INAContext* piContext, CNAError* pclError);
    virtual ~CNATable();

    // --- Driver side ------------------------------------------------------------------------------
    // Internal count, changed only under the driver lock. nRelease destroys the object when the
    // count leaves 1 while the runtime holds none.
    void AddRef() { ++m_nRefCount; }
    int nRelease() {
        const uint32_t nAvant = m_nRefCount;
        if (nAvant == 0) return 0;
        m_nRefCount = nAvant - 1;
        if (nAvant == 1 && m_nExternalRefCount == 0) {
            delete this;
            return 0;
        }
        return static_cast<int>(nAvant - 1);
    }
    uint32_t nGetRefCount() const { return m_nRefCount; }
    uint32_t nGetExternalRefCount() const { return m_nExternalRefCount; }

    const wchar_t* pszGetIdentification() const { return m_clIdentification.pszGet(); }
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnexion; }
    INADataSourceDescription* piGetDataSourceNoRef() const { return m_piSource; }
    // The description's names, or the empty text without description.
    const wchar_t* pszGetLogicalName() const;
    const wchar_t* pszGetDBTableName() const;

    // The context's data access with a reference, or null; never made here.
    CNADataAccess* _pclFindDataAccess(INAContext* piContext) const;
    // The same, made when missing (*pbCree 1 when made by this call).
    CNADataAccess* _pclGetDataAccess(INAContext* piContext, int* pbCree, CNAError* pclError);
    void __AddDataAccess(CNADataAccess* pclDataAccess);
    // Out of the table's set only (its context has let it go).
    void _ForgetDataAccess(CNADataAccess* pclDataAccess);
    // Out of the context and out of the table (and out of the lookup cache).
    void _RemoveDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess);
    uint32_t dwGetNbDataAccess() const { return m_clDataAccess.dwGetNumElement(); }

    CNAContext* _pclGetContext(INAContext* piContext, int* pbCree, CNAError* pclError);
    CNAContext* _pclFindContext(INAContext* piContext) const;
    int _nReleaseContext(INAContext* piContext, CNAContext* pclContext);

    // Deletes the file's data for the context; the driver's own delete calls it too.
    int bSupprimeFichier(INAContext* piContext, CNAError* pclError);

    // Notices of the driver to every data access of the table.
    void SetTransactionTermined();
    void CancelRecordLock(INAConnectionDescription* piConnexion, CNATransaction* pclTransaction);
    // CNADriver::bFindServerTextsOfRecord among the table's data accesses.
    bool bFindServerTextsOfRecord(const CNAKQRecord* pclRecord, CNARecordServerTexts* pclTexts);
    void NotifyDataAccessOperation(CNADataAccess* pclSource, eNAQUERYTYPE eType, CNAStatement* pclStatement,
                                   unsigned nFlags, CNAError* pclError);
    CNADataAccess* pclFindDataAccessByContext(uintptr_t dwContextID);
    int bFiltreAuto(INAContext* piContext, int nValeur, const wchar_t* pszNom, const wchar_t* pszNom2,
                    INADataSourceDescription* piSource, CNAError* pclError);
    int bFiltreAuto(INAContext* piContext, int nValeur, const wchar_t* pszNom);

    // Runs a runtime query on the table made for it; *pbResultat 1 when it has a result to browse.
    int bExecuteQuery(int* pbResultat, INAContext* piContext, const wchar_t* pszRequete,
                      ISQLParserInformation* piRequete, unsigned nMode, const INAQueryExecution* piExecution,
                      CNAError* pclError);
    // Whether the context's data access holds another query than this one.
    int bNeedCloseQuery(INAContext* piContext, ISQLParserInformation* piRequete, CNAError* pclError);

    void _SetDataSource(INADataSourceDescription* piSource);
    void SetQueryBindVariable(INAQueryParametersValue* piBind);
    INAQueryParametersValue* piGetQueryBindVariableNoRef() const { return m_piQueryBindVariable; }

    // The check of the runtime's SQL-engine module (once per driver); 0 with error 16 when too old.
    int _bCheckSQLEngine(ISQLParserInformation* piRequete, CNAError* pclError);

private:
    // _pclFindDataAccess for a caller that holds the driver lock already.
    CNADataAccess* _pclFindDataAccessLocked(INAContext* piContext) const;
    // The same for a caller that only reads the data access under the lock and calls nothing that
    // could close or end anything (outside the plug-in, the runtime's name comparison at most): the
    // last answer that still serves comes without a reference, as nothing can let the data access go
    // meanwhile (*pbHeld false); a lookup that missed answers with one (*pbHeld true).
    CNADataAccess* _pclPeekDataAccessLocked(INAContext* piContext, bool* pbHeld) const;
    // Whether the lookup's last answer serves the context's ids at the generation.
    bool _bLastDataAccessServes(uint64_t nGeneration, uintptr_t dwContextID, uintptr_t dwDataID) const;
    // Its lookup when the last answer does not serve (and the answer kept for the next call).
    CNADataAccess* _pclFindDataAccessMissed(INAContext* piContext, uint64_t nGeneration,
                                            uintptr_t dwContextID, uintptr_t dwDataID) const;
    // The forwarding frame of the record verbs: the stack error and the lock, the context's data
    // access (error 19 when the context has not opened the table), the call, the hand-out.
    template <class F>
    int _nForward(INAContext* piContext, INAError*& rpiError, F fnCall);
    // The same frame for the verbs the runtime calls around every record it reads, which fail only
    // for want of something: no error object is built while the call succeeds. fnQuick answers 1
    // (done), 0 (failed without a word: an empty error is handed out, as the full frame hands out
    // its unused one) or -1 (not done, nothing changed: fnCall then runs in the full frame).
    // bReadsOnly: fnQuick only reads the data access and calls nothing that could close or end
    // anything, so it runs on the lookup's last answer without taking and giving back a reference.
    template <bool bReadsOnly, class FQuick, class F>
    int _nForwardQuick(INAContext* piContext, INAError*& rpiError, FQuick fnQuick, F fnCall);
    // Builds error 19 for this table into pclError.
    void _SetNotOpenedError(CNAError* pclError) const;
    // Error 8 (unsupported) handed out at once, without the lock.
    int _nRefuse(int nSite, INAError*& rpiError);
    // Open, create and create-when-missing share their steps.
    template <class F>
    int _nOuvre(INAContext* piContext, bool bCreate, INAError*& rpiError, F fnCall);
    // The connection the table's verbs run on, with a reference for the caller: the driver's own
    // for the table's key. A connection an open took out of the driver's table meanwhile is
    // replaced (its data accesses closed with it), so that the table's verbs and the connection's
    // transactions share one session. Null without memory, with the error set.
    CNAConnectionDescription* _pclConnexionCourante(CNAError* pclError);

    uint32_t m_nRefCount = 0;
    uint32_t m_nExternalRefCount = 0;
    CNAConnectionDescription* m_pclConnexion;
    INADataSourceDescription* m_piSource = nullptr;
    CTString m_clIdentification;
    CNARefHashTable<CNADataAccess*, CNADataAccess*> m_clDataAccess;  // 7 elements at first
    INAQueryParametersValue* m_piQueryBindVariable = nullptr;
    // The lookup's last answer, valid while gnDataAccessGeneration is m_nLastGeneration.
    mutable CNADataAccess* m_pclLastDataAccess = nullptr;
    mutable uintptr_t m_dwLastContextID = 0;
    mutable uintptr_t m_dwLastDataID = 0;
    mutable uint64_t m_nLastGeneration = 0;
};

// The driver's tables count table objects through their internal count.
template <>
struct CRefCountTraits<CNATable> {
    static void AddRef(CNATable* pcl) { pcl->AddRef(); }
    static void Release(CNATable* pcl) { pcl->nRelease(); }
};
