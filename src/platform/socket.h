#pragma once
// BSD sockets in place of Winsock, behind a thin RAII wrapper.
//
// Every failure comes back as the Winsock error number of the same condition (10048 for an
// address in use, 10054 for a reset connection, ...), so the program's socket messages read the
// same on every platform through gf_winsockErrorText.
//
// Waking a blocked thread: every blocking call takes an optional WakeSignal and waits with poll on
// the socket and the signal together. Raising the signal from another thread makes the call return
// at once with `woken` set. The socket itself is never closed under a waiting thread: its owner
// closes it, exactly once, when the call has returned (closing a descriptor that another thread
// polls would let the number be reused under it).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Winsock numbers used by the program's own logic.
inline constexpr int32_t g_wsaInterrupted = 10004;   // WSAEINTR
inline constexpr int32_t g_wsaBadHandle = 10009;     // WSAEBADF
inline constexpr int32_t g_wsaInvalid = 10022;       // WSAEINVAL
inline constexpr int32_t g_wsaWouldBlock = 10035;    // WSAEWOULDBLOCK
inline constexpr int32_t g_wsaNotSocket = 10038;     // WSAENOTSOCK
inline constexpr int32_t g_wsaNoBuffers = 10055;     // WSAENOBUFS
inline constexpr int32_t g_wsaTimedOut = 10060;      // WSAETIMEDOUT
inline constexpr int32_t g_wsaRefused = 10061;       // WSAECONNREFUSED

// The Winsock number of an errno value; a value without a Winsock counterpart is returned as it is.
int32_t winsockCodeOf(int errnoValue);
// The Winsock number of a getaddrinfo result (EAI_*).
int32_t winsockCodeOfAddrInfo(int gaiResult);
// True for failures that go away by themselves (no buffers, interrupted, an ICMP error queued on a
// UDP socket): a receive loop pauses and retries; anything else means the socket is unusable.
bool isTransientSocketError(int32_t winsockCode);

// An event descriptor that wakes waits. Thread safe; raise() may be called any number of times.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise() noexcept;
    void clear() noexcept;
    bool raised() const noexcept;
    // Waits up to timeoutMs for the signal; true when it is raised. Serves as a pause that a stop cuts short.
    bool waitFor(int timeoutMs) const noexcept;
    int fd() const noexcept { return m_fd; }

private:
    int m_fd = -1;
};

// Owns one socket descriptor; closes it once, in close() or the destructor.
class Socket {
public:
    Socket() noexcept = default;
    explicit Socket(int fd) noexcept : m_fd(fd) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : m_fd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const noexcept { return m_fd >= 0; }
    int fd() const noexcept { return m_fd; }
    int release() noexcept;
    void close() noexcept;

private:
    int m_fd = -1;
};

// IPv4 addresses in host byte order.
inline constexpr uint32_t g_loopbackAddress = 0x7F000001;  // 127.0.0.1
inline constexpr uint32_t g_anyAddress = 0;

// Each returns 0 or the Winsock error number.
int32_t openUdpSocket(Socket& out);
int32_t openTcpSocket(Socket& out);
int32_t bindIpv4(const Socket& socket, uint32_t address, uint16_t port);
int32_t setBlocking(const Socket& socket, bool blocking);
int32_t setReuseAddress(const Socket& socket);
int32_t setNoDelay(const Socket& socket);
int32_t listenMax(const Socket& socket);
// The port the socket is bound to (0 when it is not bound); lets tests bind port 0.
uint16_t localPort(const Socket& socket);

// Resolves a port text to the loopback address (numeric service only). Returns 0 or the
// Winsock number of the getaddrinfo failure.
int32_t resolveLoopbackPort(std::string_view portText, uint16_t& port);

struct IoResult {
    int64_t bytes = 0;     // bytes received or sent; for a datagram its full length, even when cut
    int32_t error = 0;     // Winsock number, 0 when none
    bool woken = false;    // the wake signal ended the wait
    bool timedOut = false; // the time limit ended the wait
};

// Waits until the socket is readable, the signal is raised, or timeoutMs passes (-1: no limit).
IoResult waitReadable(const Socket& socket, const WakeSignal* wake, int timeoutMs);

// One datagram into buffer. A datagram longer than the buffer is cut; bytes then gives its full
// length, so the caller can tell.
IoResult receiveDatagram(const Socket& socket, std::span<char> buffer, const WakeSignal* wake);
// One receive on a stream socket; bytes 0 means the peer closed the connection.
IoResult receiveSome(const Socket& socket, std::span<char> buffer, const WakeSignal* wake, int timeoutMs);
// Sends all of data, repeating partial sends, never raising SIGPIPE.
IoResult sendAll(const Socket& socket, std::string_view data);
// One datagram to address:port.
IoResult sendDatagram(const Socket& socket, uint32_t address, uint16_t port, std::string_view data);

struct AcceptResult {
    Socket client;
    int32_t error = 0;
    bool woken = false;
};
AcceptResult acceptClient(const Socket& listener, const WakeSignal* wake);

// Connects a new TCP socket to address:port (the replay peer and tests).
int32_t connectTcp(Socket& out, uint32_t address, uint16_t port);

}  // namespace platform
