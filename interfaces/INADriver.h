// The driver as the runtime holds it (obtained from piQueryInterface). The runtime calls by slot
// position: the order below is the binary contract and never changes.
#pragma once

#include "interfaces/INAVersion.h"
#include "interfaces/na_types.h"

// Declares the calls through which the runtime works with a database driver: connections,
// contexts, tables, transactions, locks and SQL queries. No state is held here, as the methods are
// pure virtual and an implementing class supplies them. A call about a connection receives its
// INAConnectionDescription again, not a number, and table work is tied to an INAContext. A failed
// operation hands its INAError out through rpiError, and the runtime then owns that object.
// piGetInterface(1) leads to INADriverSQL, where numbers replace these descriptions.
class CAny;
// The interface uses only a pointer to CXYString<wchar_t>, so this declaration is enough; code
// that reads or fills the list needs the template's definition.
template <class T>
class CXYString;
class ILibShop;
class IVMData;
class IKQForNA;
class INAConnectionDescription;
class INAContext;
class INACopyCtx;
class INADataSourceDescription;
class INAError;
class INAQueryExecution;
class INAQueryParametersValue;
class INATable;
class ISQLParserInformation;

// The slots of INAVersion come before these, so a virtual added to that base would shift each
// position below as surely as one inserted here.
class INADriver : public INAVersion {
public:
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    // 1: the SQL driver (INADriverSQL) with a runtime reference; any other number: null.
    virtual INAVersion* piGetInterface(int nInterface) = 0;
    // No handle comes back: the description itself is what bCloseConnection and the other
    // connection calls receive later.
    virtual int bOpenConnection(INAConnectionDescription* piConnexion, INAError*& rpiError) = 0;
    virtual int bCloseConnection(INAConnectionDescription* piConnexion, INAError*& rpiError) = 0;
    // Source and target have the same type, so swapping them still compiles; the source comes
    // first.
    virtual int bCopyContext(INACopyCtx* piCopy, INAContext* piSource, INAContext* piCible, unsigned nFlags,
                             INAError*& rpiError) = 0;
    virtual int bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) = 0;
    // The table is the return value, with no separate success flag, so the reason for a failure
    // can only travel through rpiError.
    virtual INATable* piGetTable(INAConnectionDescription* piConnexion, INADataSourceDescription* piSource,
                                 INAError*& rpiError) = 0;
    virtual int bGetTableList(CAny* pclListe, INAConnectionDescription* piConnexion, unsigned nFlags,
                              INAError*& rpiError) = 0;
    virtual INADataSourceDescription* piGetTableDesc(const wchar_t* pszTable,
                                                     INAConnectionDescription* piConnexion,
                                                     INAError*& rpiError) = 0;
    // An INAContext is not kept beyond a call, so anything remembered for a context has to be
    // found again by its dwGetContextID, not by the pointer.
    virtual int bCloseContext(INAContext* piContext, INAError*& rpiError) = 0;
    // Begin, commit and rollback share the connection and pszNom as their only link; no
    // transaction number is handed out, unlike INADriverSQL::bTrsBegin.
    virtual int bTransactionBegin(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                  INAError*& rpiError) = 0;
    virtual int bTransactionCommit(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                   INAError*& rpiError) = 0;
    virtual int bTransactionRollBack(INAConnectionDescription* piConnexion, const wchar_t* pszNom,
                                     INAError*& rpiError) = 0;
    virtual int bSQLBloqueTable(INAConnectionDescription* piConnexion, const wchar_t* pszTable,
                                INAError*& rpiError) = 0;
    virtual int bSQLBloqueRequete(INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                                  INAError*& rpiError) = 0;
    virtual int bSQLFormatColonne(INAConnectionDescription* piConnexion, CAny* pclResultat,
                                  INAError*& rpiError) = 0;
    virtual int bQConnexionDiagnose(CAny* pclResultat, INAConnectionDescription* piConnexion,
                                    const wchar_t* pszTexte, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bGetProviderList(CAny* pclListe, INAError*& rpiError) = 0;
    // The answer goes into *pbExiste and the return value stays free for the outcome of the call,
    // so a caller must not read one as the other.
    virtual int bTableExists(int* pbExiste, const wchar_t* pszTable, INAConnectionDescription* piConnexion,
                             INAError*& rpiError) = 0;
    virtual int bGetLinkList(CAny* pclListe, const wchar_t* pszTable, INADataSourceDescription* piSource,
                             INAConnectionDescription* piConnexion, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bGetListeSource(CAny* pclListe, int n, INAError*& rpiError) = 0;
    virtual int bSetQueryParameters(INAContext* piContext, INAConnectionDescription* piConnexion,
                                    INAQueryParametersValue* piParametres, INAError*& rpiError) = 0;
    virtual int bSetVMAndLibShop(ILibShop* piLibShop, IVMData* piVMData) = 0;
    virtual int bFiltreAuto(INAContext* piContext, INAConnectionDescription* piConnexion, int nValeur,
                            const wchar_t* pszTable, INADataSourceDescription* piSource,
                            const wchar_t* pszTable2, INADataSourceDescription* piSource2,
                            INAError*& rpiError) = 0;
    virtual int SetNextLogicalName(INAContext* piContext, const wchar_t* pszNom, INAError*& rpiError) = 0;
    virtual int bQExecuteRequeteSQL(INATable** ppiTable, INAContext* piContext, const wchar_t* pszRequete,
                                    INAConnectionDescription* piConnexion, ISQLParserInformation* piRequete,
                                    unsigned nFlags, const INAQueryExecution* piExecution,
                                    INAError*& rpiError) = 0;
    virtual int bFreeDataSource(INAContext* piContext, const wchar_t* pszRequete,
                                INAConnectionDescription* piConnexion, INAError*& rpiError) = 0;
    virtual int bValidConnection(INAConnectionDescription* piConnexion) = 0;
    // Mappers obtained from this engine live only as long as it does, so a pointer kept from
    // piGetMappeurTexte must not outlive the engine.
    virtual int bSetKQ(IKQForNA* piKQ) = 0;
    virtual int bSupprimeFichier(INAContext* piContext, INAConnectionDescription* piConnexion,
                                 const wchar_t* pszTable, INADataSourceDescription* piSource,
                                 INAError*& rpiError) = 0;
    virtual int bGetDatabaseList(CXYString<wchar_t>* pclListe, INAConnectionDescription* piConnexion,
                                 unsigned nFlags, INAError*& rpiError) = 0;

protected:
    // Protected and non-virtual: deleting through an INADriver pointer does not compile, which
    // leaves the lifetime to the reference calls, and the destructor takes no slot in the table.
    ~INADriver() = default;
};
