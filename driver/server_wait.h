// The locks around the client library's use of a connection's session.
//
// The driver-wide lock serialises the driver's shared state; it is not held while a call waits on the
// server, because the server may be waiting for another connection of this process: connection A's
// update blocked on a row that connection B holds would otherwise keep B's commit out of the driver,
// and both threads would hang. Each connection has a lock of its own that keeps its session to one
// call at a time. The rules that keep this free of deadlocks:
//
// - a thread never blocks on a connection lock while it holds the driver lock: it lets go of the
//   driver lock first (all its levels) and takes it back, to the same depth, after;
// - a thread may block on the driver lock while it holds a connection lock: nobody who holds the
//   driver lock waits for a connection lock or for the server.
//
// While the driver lock is let go, other threads change the driver's shared state. The waiting call
// therefore reads only what belongs to its own call (the SQL text and the bound values it was
// given, the session under the connection's lock), its caller holds a reference on every object it
// goes back to, and no caller waits on the server while it walks a container shared between
// threads. What belongs to one runtime context is used by one thread at a time.
//
// The session pointer of a connection is read and written only under the connection's lock.
#pragma once

#include <mutex>

class CNAConnectionDescription;

// Around one call that may wait on the server (a statement, a commit, a connect, a close): the driver
// lock is let go for its duration and the connection's lock held. Exceptions pass through; the
// driver lock is taken back before they reach a handler outside the scope.
class CNAServerWait {
public:
    explicit CNAServerWait(CNAConnectionDescription* pclConnexion);
    ~CNAServerWait();
    CNAServerWait(const CNAServerWait&) = delete;
    CNAServerWait& operator=(const CNAServerWait&) = delete;

private:
    std::recursive_mutex* m_pclLock;
    int m_nDriverDepth;
};

// Around a call that reads or sets the session without waiting on the server (its status, its last
// error, an escape): the driver lock stays held when the connection is free, and is let go only to
// wait for another thread's call on the same connection.
class CNAConnectionUse {
public:
    explicit CNAConnectionUse(CNAConnectionDescription* pclConnexion);
    ~CNAConnectionUse();
    CNAConnectionUse(const CNAConnectionUse&) = delete;
    CNAConnectionUse& operator=(const CNAConnectionUse&) = delete;

private:
    std::recursive_mutex* m_pclLock;
    int m_nDriverDepth = 0;
};

// Keeps the connection's session to this thread for a sequence of steps (an open, a transaction verb
// with its checks), with the driver lock held between the steps. The steps' own server waits still
// let go of the driver lock; other threads' calls on this connection wait for the whole sequence.
class CNAConnectionHold {
public:
    explicit CNAConnectionHold(CNAConnectionDescription* pclConnexion);
    ~CNAConnectionHold();
    CNAConnectionHold(const CNAConnectionHold&) = delete;
    CNAConnectionHold& operator=(const CNAConnectionHold&) = delete;

private:
    std::recursive_mutex* m_pclLock;
};
