// The driver's object for one runtime context: the data accesses of the context's tables, keyed by
// the data identifier the runtime context answers, with the context's default lock mode and the
// logical name announced for the next table.
#pragma once

#include <cstdint>

#include "interfaces/na_types.h"
#include "toolkit/hash_table.h"
#include "toolkit/interf.h"
#include "toolkit/tstring.h"

class CNAConnectionDescription;
class CNADataAccess;
class CNAError;
class INAContext;
class INADataSourceDescription;

class CNAContext : public CInterf {
public:
    // No identifier yet (-1), default mode 1, no next logical name, no data access.
    CNAContext();
    ~CNAContext() override;

    virtual int nGetVersion() { return 2; }
    virtual int nGetCompatSince() { return 2; }
    // A new data access (no reference taken) from the current driver's factory.
    virtual CNADataAccess* _pclAllocDataAccess(INADataSourceDescription* piSource,
                                               CNAConnectionDescription* pclConnexion, CNAError* pclError);

    // The data access of the runtime context's data identifier, with one reference, or null.
    CNADataAccess* pclFindDataAccess(INAContext* piContext);
    // Found or made (*pbCree 1 when made by this call), with one reference; null when it cannot be
    // made (the error then says memory ran out).
    CNADataAccess* pclGetDataAccess(INAContext* piContext, CNAConnectionDescription* pclConnexion,
                                    INADataSourceDescription* piSource, int* pbCree, CNAError* pclError);
    // Stored under the runtime context's data identifier (or the given key) with the context's own
    // reference; the data access learns its context.
    void _AddDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess);
    void __AddDataAccess(uintptr_t dwKey, CNADataAccess* pclDataAccess);
    // The entry of the runtime context's data identifier leaves, its reference released.
    void RemoveDataAccess(INAContext* piContext, CNADataAccess* pclDataAccess);

    // The entry that holds this data access leaves (its table is ending).
    void _ForgetDataAccess(CNADataAccess* pclDataAccess);

    // Every data access of that logical name takes the mode (AND of their answers, 1 when none);
    // the mode becomes the context's default in any case.
    int bQMode(const wchar_t* pszLogicalName, _eNA_QMODE eMode);
    void _SetDefaultMode(_eNA_QMODE eMode) { m_eDefaultMode = eMode; }
    _eNA_QMODE eGetDefaultMode() const { return m_eDefaultMode; }

    // Every data access leaves the context; those open are closed first.
    void CloseAllDataAccess();

    // The first data access of this context on that connection whose database table name (or alias
    // name) is that name, as a logical name; one reference, or null.
    CNADataAccess* pclFindDataAccessByDBTableName(CNAConnectionDescription* pclConnexion,
                                                  const wchar_t* pszNom);
    CNADataAccess* pclFindDataAccessByAliasName(CNAConnectionDescription* pclConnexion,
                                                const wchar_t* pszNom);

    // The runtime's context identifier under which the driver holds this object (-1 before).
    int64_t llGetContextID() const { return m_llContextID; }
    uintptr_t dwGetContextID() const { return static_cast<uintptr_t>(m_llContextID); }
    uintptr_t dwGetID() const { return dwGetContextID(); }
    void SetContextID(uintptr_t dwContextID) { m_llContextID = static_cast<int64_t>(dwContextID); }

    void SetNextLogicalName(const wchar_t* pszNom) { m_clNextLogicalName = pszNom; }
    const wchar_t* pszGetNextLogicalName() const { return m_clNextLogicalName.pszGet(); }

    uint32_t dwGetNbDataAccess() const { return m_clDataAccess.dwGetNumElement(); }

private:
    CNADataAccess* _pclFindDataAccessByName(CNAConnectionDescription* pclConnexion, const wchar_t* pszNom,
                                            const wchar_t* (*pfnNom)(const CNADataAccess*));

    int64_t m_llContextID = -1;
    _eNA_QMODE m_eDefaultMode = NA_QMODE_DEFAULT;
    CTString m_clNextLogicalName;
    CNARefHashTable<uintptr_t, CNADataAccess*> m_clDataAccess;  // 7 elements at first
};
