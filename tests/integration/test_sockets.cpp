#include "test_sockets.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstring>
#include <string>

namespace pgntest {

namespace {

#ifdef _WIN32
using tSocket = SOCKET;
const tSocket kInvalid = INVALID_SOCKET;
void __Close(tSocket n) {
    closesocket(n);
}
int __nPoll(pollfd* ptab, unsigned n, int nMilliseconds) {
    return WSAPoll(ptab, n, nMilliseconds);
}
// Winsock is started once for the test program.
struct STWinsock {
    STWinsock() {
        WSADATA st;
        WSAStartup(MAKEWORD(2, 2), &st);
    }
} const g_stWinsock;
#else
using tSocket = int;
constexpr tSocket kInvalid = -1;
void __Close(tSocket n) {
    close(n);
}
int __nPoll(pollfd* ptab, unsigned n, int nMilliseconds) {
    return poll(ptab, n, nMilliseconds);
}
#endif

tSocket __Of(intptr_t n) {
    return static_cast<tSocket>(n);
}

// A socket listening on a free port of 127.0.0.1, and that port.
tSocket __Listen(int* pnPort) {
    tSocket n = socket(AF_INET, SOCK_STREAM, 0);
    if (n == kInvalid) return kInvalid;
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    st.sin_port = 0;
    socklen_t nLength = sizeof st;
    if (bind(n, reinterpret_cast<sockaddr*>(&st), sizeof st) != 0 || listen(n, 8) != 0 ||
        getsockname(n, reinterpret_cast<sockaddr*>(&st), &nLength) != 0) {
        __Close(n);
        return kInvalid;
    }
    *pnPort = ntohs(st.sin_port);
    return n;
}

tSocket __Connect(const std::string& sHost, int nPort) {
    addrinfo stHints{};
    stHints.ai_family = AF_INET;
    stHints.ai_socktype = SOCK_STREAM;
    addrinfo* pstFound = nullptr;
    if (getaddrinfo(sHost.c_str(), std::to_string(nPort).c_str(), &stHints, &pstFound) != 0) return kInvalid;
    tSocket n = socket(AF_INET, SOCK_STREAM, 0);
    if (n != kInvalid && connect(n, pstFound->ai_addr, static_cast<socklen_t>(pstFound->ai_addrlen)) != 0) {
        __Close(n);
        n = kInvalid;
    }
    freeaddrinfo(pstFound);
    return n;
}

// Passes what one side has to the other, each block read shown to fnSeen first; false when that
// side ended.
template <class F>
bool __bPass(tSocket nFrom, tSocket nTo, F fnSeen) {
    char ab[16384];
    const auto n = recv(nFrom, ab, sizeof ab, 0);
    if (n <= 0) return false;
    fnSeen(ab, static_cast<size_t>(n));
    for (decltype(recv(nFrom, ab, 0, 0)) nSent = 0; nSent < n;) {
        const auto nPart = send(nTo, ab + nSent, static_cast<int>(n - nSent), 0);
        if (nPart <= 0) return false;
        nSent += nPart;
    }
    return true;
}

}  // namespace

// --- The silent listener ---------------------------------------------------------------------------

CSilentListener::CSilentListener() : m_nSocket(static_cast<intptr_t>(__Listen(&m_nPort))) {
    if (__Of(m_nSocket) == kInvalid) m_nPort = 0;
}

CSilentListener::~CSilentListener() {
    Close();
}

void CSilentListener::Close() {
    if (__Of(m_nSocket) == kInvalid) return;
    __Close(__Of(m_nSocket));
    m_nSocket = static_cast<intptr_t>(kInvalid);
}

// --- The relay -------------------------------------------------------------------------------------

namespace {

// Exactly n bytes from the socket; false when it ended first.
bool __bReceive(tSocket n, char* p, size_t nBytes) {
    while (nBytes > 0) {
        const auto nRead = recv(n, p, static_cast<int>(nBytes), 0);
        if (nRead <= 0) return false;
        p += nRead;
        nBytes -= static_cast<size_t>(nRead);
    }
    return true;
}

uint32_t __nBigEndian(const char* p) {
    const auto* pby = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{pby[0]} << 24) | (uint32_t{pby[1]} << 16) | (uint32_t{pby[2]} << 8) | pby[3];
}

// A client's start-up message, its length included; a request for encryption (TLS or GSSAPI) before
// it is answered with a no.
bool __bReadStart(tSocket n, std::string* psStart) {
    for (;;) {
        char abyLength[4];
        if (!__bReceive(n, abyLength, 4)) return false;
        const uint32_t nLength = __nBigEndian(abyLength);
        if (nLength < 8 || nLength > 100000) return false;
        psStart->assign(abyLength, 4);
        psStart->resize(nLength);
        if (!__bReceive(n, psStart->data() + 4, nLength - 4)) return false;
        // 80877103 asks for TLS, 80877104 for GSSAPI encryption.
        const uint32_t nCode = __nBigEndian(psStart->data() + 4);
        if (nCode != 80877103 && nCode != 80877104) return true;
        if (send(n, "N", 1, 0) != 1) return false;
    }
}

// Whether the start-up message's parameters (name and value pairs after the protocol version) name
// the server options.
bool __bStartHasOptions(const std::string& sStart) {
    for (size_t i = 8; i < sStart.size() && sStart[i] != 0;) {
        const std::string sName(sStart.c_str() + i);
        if (sName == "options") return true;
        i += sName.size() + 1;
        if (i < sStart.size()) i += std::strlen(sStart.c_str() + i) + 1;
    }
    return false;
}

// An error message of the protocol that ends a session's start.
std::string __sFatal(const char* pszCode, const char* pszMessage) {
    std::string sFields =
        std::string("SFATAL") + '\0' + 'C' + pszCode + '\0' + 'M' + pszMessage + '\0' + '\0';
    const auto nLength = static_cast<uint32_t>(sFields.size() + 4);
    std::string s = "E";
    for (int nShift = 24; nShift >= 0; nShift -= 8) s += static_cast<char>((nLength >> nShift) & 0xFF);
    return s + sFields;
}

// Reads the messages a client sends, from the bytes as they come: the start-up message first (its
// length, no type), then a type byte and a length each.
class CClientMessages {
public:
    struct STCounts {
        int nRoundTrips = 0;
        int nInserts = 0;
    };
    // The round trips, and the texts that run an INSERT, the bytes complete.
    STCounts stRead(const char* p, size_t n) {
        STCounts st;
        for (size_t i = 0; i < n; ++i) {
            const auto by = static_cast<unsigned char>(p[i]);
            if (m_nSkip > 0) {
                if (m_cText != 0 && m_sText.size() < knTextKept) m_sText += static_cast<char>(by);
                if (--m_nSkip == 0) st.nInserts += _nInsert();
                continue;
            }
            if (!m_bStarted && m_nHeader == 0) m_cType = 0;
            if (m_bStarted && m_nHeader == 0 && m_cType == 0) {
                m_cType = static_cast<char>(by);
                // A simple query, or the synchronisation that ends an extended exchange.
                if (m_cType == 'Q' || m_cType == 'S') ++st.nRoundTrips;
                continue;
            }
            m_nLength = (m_nLength << 8) | by;
            if (++m_nHeader < 4) continue;
            // The length counts itself, never the type.
            m_nSkip = m_nLength > 4 ? m_nLength - 4 : 0;
            // A simple query's text, or the one a parse names.
            m_cText = m_cType == 'Q' || m_cType == 'P' ? m_cType : 0;
            m_sText.clear();
            m_nHeader = 0;
            m_nLength = 0;
            m_cType = 0;
            m_bStarted = true;
            if (m_nSkip == 0) st.nInserts += _nInsert();
        }
        return st;
    }

private:
    // The beginning of a text is all the count needs: a savepoint made in the same message comes
    // before the INSERT.
    static constexpr size_t knTextKept = 512;

    // 1 when the text of the message just read runs an INSERT.
    int _nInsert() {
        const char cText = m_cText;
        m_cText = 0;
        if (cText == 0) return 0;
        std::string s = m_sText;
        // A parse's text follows the statement's name.
        if (cText == 'P') {
            const size_t nName = s.find('\0');
            s = nName == std::string::npos ? std::string() : s.substr(nName + 1);
        }
        s = s.substr(0, s.find('\0'));
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t nStart = s.find_first_not_of(" \t\r\n");
        return (nStart != std::string::npos && s.compare(nStart, 6, "INSERT") == 0) ||
                       s.find("; INSERT") != std::string::npos
                   ? 1
                   : 0;
    }

    bool m_bStarted = false;
    char m_cType = 0;
    int m_nHeader = 0;
    uint32_t m_nLength = 0;
    uint32_t m_nSkip = 0;
    // The type of the message whose text is being read, 0 when its body is not kept.
    char m_cText = 0;
    std::string m_sText;
};

}  // namespace

CRelay::CRelay(const std::string& sHost, int nServerPort, bool bHold, bool bRefuseOptions)
    : m_sHost(sHost),
      m_nServerPort(nServerPort),
      m_nSocket(static_cast<intptr_t>(__Listen(&m_nPort))),
      m_bReleased(!bHold),
      m_bRefuseOptions(bRefuseOptions) {
    if (__Of(m_nSocket) == kInvalid) {
        m_nPort = 0;
        return;
    }
    m_clAccept = std::thread([this] { _Accept(); });
}

CRelay::~CRelay() {
    m_bStop = true;
    if (m_clAccept.joinable()) m_clAccept.join();
    if (__Of(m_nSocket) != kInvalid) __Close(__Of(m_nSocket));
    for (std::thread& cl : m_vecThreads) cl.join();
    Release();
}

void CRelay::Release() {
    std::lock_guard<std::mutex> clGuard(m_clLock);
    m_bReleased = true;
    for (intptr_t n : m_vecHeld) __Close(__Of(n));
    m_vecHeld.clear();
}

void CRelay::_Accept() {
    while (!m_bStop) {
        pollfd st{__Of(m_nSocket), POLLIN, 0};
        if (__nPoll(&st, 1, 50) <= 0) continue;
        const tSocket nClient = accept(__Of(m_nSocket), nullptr, nullptr);
        if (nClient == kInvalid) continue;
        std::lock_guard<std::mutex> clGuard(m_clLock);
        if (!m_bReleased) {
            m_vecHeld.push_back(static_cast<intptr_t>(nClient));
            ++m_nHeld;
            continue;
        }
        m_vecThreads.emplace_back([this, nClient] { _Relay(static_cast<intptr_t>(nClient)); });
    }
}

void CRelay::_Relay(intptr_t nClient) {
    std::string sStart;
    if (m_bRefuseOptions) {
        if (!__bReadStart(__Of(nClient), &sStart)) {
            __Close(__Of(nClient));
            return;
        }
        if (__bStartHasOptions(sStart)) {
            ++m_nRefused;
            const std::string sReply = __sFatal("08P01", "unsupported startup parameter: options");
            send(__Of(nClient), sReply.data(), static_cast<int>(sReply.size()), 0);
            __Close(__Of(nClient));
            return;
        }
    }
    const tSocket nServer = __Connect(m_sHost, m_nServerPort);
    if (nServer != kInvalid) {
        CClientMessages clMessages;
        const auto fnCount = [&](const char* p, size_t n) {
            const CClientMessages::STCounts st = clMessages.stRead(p, n);
            m_nRoundTrips += st.nRoundTrips;
            m_nInserts += st.nInserts;
        };
        // The start-up read here goes on as it came.
        if (!sStart.empty()) {
            fnCount(sStart.data(), sStart.size());
            if (send(nServer, sStart.data(), static_cast<int>(sStart.size()), 0) !=
                static_cast<int>(sStart.size()))
                sStart.clear();
        }
        pollfd tab[2] = {{__Of(nClient), POLLIN, 0}, {nServer, POLLIN, 0}};
        bool bOpen = true;
        while (bOpen && !m_bStop) {
            if (__nPoll(tab, 2, 50) <= 0) continue;
            if (tab[0].revents != 0) bOpen = __bPass(__Of(nClient), nServer, fnCount);
            if (bOpen && tab[1].revents != 0)
                bOpen = __bPass(nServer, __Of(nClient), [](const char*, size_t) {});
        }
        __Close(nServer);
    }
    __Close(__Of(nClient));
}

}  // namespace pgntest
