// Sockets a test places between the driver and the server, to make an open wait or fail when it
// wants: a port that takes connections and never answers, and a relay that holds the first
// connections it takes until the test lets them go.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pgntest {

// A socket listening on 127.0.0.1 that never accepts: a connection to it is made by the system and
// then never hears a word. Closing it resets the connections still waiting.
class CSilentListener {
public:
    CSilentListener();
    ~CSilentListener();
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;

    // 0 when the socket could not be made.
    int nPort() const { return m_nPort; }
    void Close();

private:
    // The port first: the socket's making writes it.
    int m_nPort = 0;
    intptr_t m_nSocket;
};

// A relay on 127.0.0.1 in front of a server. A holding relay keeps each connection it takes
// without a word until Release(), which closes those; every later connection (every one, for a
// relay that does not hold) is relayed to the server. The relay counts the round trips its clients
// ask for: the messages of the protocol after which the client waits for the server (a query, or
// the end of an extended-protocol exchange), and the INSERT statements among the texts they send (a
// query's, or the text an extended exchange parses); for those counts the clients must not ask for
// encryption, whose messages it cannot read.
//
// A relay that refuses server options stands for a connection pooler that takes no "options" in a
// session's start: it answers a request for encryption with a no, and a start-up message that holds
// options with the error such a pooler gives ("unsupported startup parameter: options"), then ends
// the connection; any other start-up goes to the server, unencrypted.
class CRelay {
public:
    CRelay(const std::string& sHost, int nServerPort, bool bHold, bool bRefuseOptions = false);
    ~CRelay();
    CRelay(const CRelay&) = delete;
    CRelay& operator=(const CRelay&) = delete;

    // 0 when the socket could not be made.
    int nPort() const { return m_nPort; }
    // Connections held so far.
    int nHeld() const { return m_nHeld.load(); }
    void Release();
    // Start-up messages refused so far.
    int nRefused() const { return m_nRefused.load(); }
    // Round trips asked so far, by every client.
    int64_t nRoundTrips() const { return m_nRoundTrips.load(); }
    // Texts sent so far, by every client, that run an INSERT: those that start with it, and those
    // that run it after another statement of the same message (a savepoint made first).
    int64_t nInserts() const { return m_nInserts.load(); }

private:
    void _Accept();
    void _Relay(intptr_t nClient);

    std::string m_sHost;
    int m_nServerPort;
    int m_nPort = 0;
    intptr_t m_nSocket;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bReleased{false};
    std::atomic<int> m_nHeld{0};
    bool m_bRefuseOptions;
    std::atomic<int> m_nRefused{0};
    std::atomic<int64_t> m_nRoundTrips{0};
    std::atomic<int64_t> m_nInserts{0};
    std::mutex m_clLock;
    std::vector<intptr_t> m_vecHeld;
    std::vector<std::thread> m_vecThreads;
    std::thread m_clAccept;
};

}  // namespace pgntest
