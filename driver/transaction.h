// A named transaction of one connection, with the chain of its inner transactions: each may hold one
// inner transaction, which may hold another. Commits and rollbacks address a transaction by name or,
// without a name, the innermost active one.
//
// Only the outermost level is a server transaction (BEGIN, COMMIT, ROLLBACK). Every inner level is a
// savepoint of it, named after its depth: committing an inner level releases the savepoint (its work
// stays part of the outer transaction, which may still roll it back), rolling it back returns to the
// savepoint and releases it (the outer transaction goes on). Ending a level ends every level inside
// it, as the server does with the savepoints made after it.
#pragma once

#include "toolkit/interf.h"
#include "toolkit/tstring.h"

class CNAConnectionDescription;
class CNAError;

class CNATransaction : public CInterf {
public:
    // Inactive, unnamed, without inner transaction; the connection owns it (no reference held).
    explicit CNATransaction(CNAConnectionDescription* pclConnexion);
    // The inner transaction is released.
    ~CNATransaction() override;

    virtual int bDetach(CNAError* /*pclError*/) { return 1; }
    virtual int bSetActive(CNAError* /*pclError*/, int /*bActive*/) { return 1; }
    virtual int bResume(CNAError* /*pclError*/) { return 1; }
    // The server's BEGIN, COMMIT and ROLLBACK through the connection.
    virtual int _bNABegin(CNAError* pclError);
    virtual int _bNACommit(CNAError* pclError);
    virtual int _bNARollBack(CNAError* pclError);

    // Names the transaction and begins it; answers whether the server transaction (or savepoint)
    // began.
    int bBegin(CNAError* pclError, const wchar_t* pszNom, int bInternal);
    int _bBegin(CNAError* pclError);
    int _bCommit(CNAError* pclError);
    int _bRollBack(CNAError* pclError);

    // By name (case ignored), or without a name the innermost active transaction.
    int bCommit(CNAError* pclError, const wchar_t* pszNom);
    int bRollBack(CNAError* pclError, const wchar_t* pszNom);
    // This transaction and its whole active inner chain, by one rollback of this level.
    int bRollBackAll(CNAError* pclError);
    // Every level from this one inwards becomes inactive without a word to the server: the server
    // ended them already.
    void Forget();

    // Whether the inner transaction is active (0 without one).
    int _bInternalTransactionOpened() const;
    // Begins an inner transaction of this one (made by the connection on first need, then reused).
    int _bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszNom);
    // Begins an inner transaction below the innermost active one.
    int bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszNom);

    int bIsActive() const { return m_bActive; }
    int bIsInternal() const { return m_bInternal; }
    // 1 for the server transaction, 2 for its first inner level, and so on.
    int nGetLevel() const { return m_nLevel; }
    const wchar_t* pszGetName() const { return m_clNom.pszGet(); }
    CNATransaction* pclGetInternalTransactionNoRef() const { return m_pclInterne; }
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnexion; }

private:
    // The inner transaction, when it exists and is active.
    CNATransaction* _pclActiveInternal() const;
    // When a statement inside this level failed, the server takes no commit: the level is rolled
    // back instead and the commit fails. Answers 1 when that happened.
    int _bRolledBackInsteadOfCommit(CNAError* pclError);
    // Tells the connection how this level ended, when it is known.
    void _LevelEnded(bool bDone, bool bCommit);

    CNAConnectionDescription* m_pclConnexion;
    CTString m_clNom;
    CNATransaction* m_pclInterne = nullptr;
    int m_bActive = 0;
    int m_bInternal = 0;
    int m_nLevel = 1;
};
