/*
 * Carries out IPv4 UDP and TCP work with Linux socket calls and turns each errno into a Winsock
 * number before it reaches the caller. Receives and accepts first wait in one poll helper that
 * watches the socket and an optional eventfd together; the receives then read with MSG_DONTWAIT,
 * so the thread sleeps in poll, where a raised signal can reach it. A server opens a socket, sets
 * its options, binds, listens and then accepts. The shared rule for results is that error, woken
 * and timedOut are looked at before bytes means anything.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

// An errno without a case passes through unchanged. Linux errno values are far below 10000, so
// such a number can't be confused with a Winsock one.
int32_t winsockCodeOf(int errnoValue) {
    switch (errnoValue) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    // Winsock has one number for both limits, so the per-process and the system-wide shortage of
    // descriptors look the same to the caller.
    case EMFILE: case ENFILE: return 10024;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two constants differ; where they are equal, as on Linux, a second
    // case label with the same value would not compile.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // A send on a connection the peer has closed: Winsock reports a reset there.
    case EPIPE:
    case ECONNRESET: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return errnoValue;
    }
}

// For EAI_SYSTEM the real cause is in errno, so call this straight after getaddrinfo, before
// anything else can overwrite errno. An unlisted result counts as a non-recoverable failure,
// 11003.
int32_t winsockCodeOfAddrInfo(int gaiResult) {
    switch (gaiResult) {
    case 0: return 0;
    case EAI_AGAIN: return 11002;      // WSATRY_AGAIN
    case EAI_BADFLAGS: return 10022;   // WSAEINVAL
    case EAI_FAIL: return 11003;       // WSANO_RECOVERY
    case EAI_FAMILY: return 10047;     // WSAEAFNOSUPPORT
    case EAI_MEMORY: return 8;         // WSA_NOT_ENOUGH_MEMORY
    case EAI_NONAME: return 11001;     // WSAHOST_NOT_FOUND
    case EAI_SERVICE: return 10109;    // WSATYPE_NOT_FOUND
    case EAI_SOCKTYPE: return 10044;   // WSAESOCKTNOSUPPORT
    case EAI_SYSTEM: return winsockCodeOf(errno);
    default: return 11003;
    }
}

// Fits datagram sockets, where a reset or refusal only reports the fate of an earlier send. On a
// TCP stream 10054 means that the connection is gone, and retrying can't bring it back.
bool isTransientSocketError(int32_t code) {
    switch (code) {
    case g_wsaInterrupted:
    case g_wsaWouldBlock:
    case g_wsaNoBuffers:
    case g_wsaRefused:   // a port-unreachable answer to an earlier send of this socket
    case 10054:          // the same, as Winsock reports it on UDP
    case 10050:          // network down: loopback comes back with the interface
    case 10051:
    case 10065:
        return true;
    default:
        return false;
    }
}

namespace {

// Reads errno, so it has to run before any other call that may change it, including a close during
// cleanup.
int32_t lastError() { return winsockCodeOf(errno); }

// Takes address and port in host byte order and swaps both here; callers must not swap them first.
// Port 80 (0x0050) is stored as the bytes 00 50.
sockaddr_in ipv4(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Waits for events on the socket and the wake signal; woken wins over readiness so that a stop
// is never delayed by a busy stream.
IoResult waitFor(const Socket& socket, short events, const WakeSignal* wake, int timeoutMs) {
    IoResult r;
    // poll skips entries with a negative descriptor, so a missing signal, or one whose eventfd
    // could not be created, simply adds nothing to the wait.
    pollfd fds[2] = {{socket.fd(), events, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, wake ? 2 : 1, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = lastError();
            return r;
        }
        if (wake && (fds[1].revents & POLLIN)) {
            r.woken = true;
            return r;
        }
        if (n == 0) {
            r.timedOut = true;
            return r;
        }
        if (fds[0].revents & POLLNVAL) {
            r.error = g_wsaNotSocket;
            return r;
        }
        // POLLERR and POLLHUP also end up here with no flag set: the caller's next recv, send or
        // accept then fetches the actual error or the end of the stream.
        return r;
    }
}

}  // namespace

// Non-blocking, so that clear() on a signal nobody raised returns at once instead of waiting for a
// raise.
WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (m_fd >= 0) ::close(m_fd);
}

void WakeSignal::raise() noexcept {
    uint64_t one = 1;
    // A full counter is still raised; nothing to handle.
    [[maybe_unused]] auto n = ::write(m_fd, &one, sizeof one);
}

// A single read sets the counter back to zero however often it was raised: after three raises it
// holds 3, and one clear() empties it. Until then the signal stays readable, so each wait on it
// returns immediately, in every thread.
void WakeSignal::clear() noexcept {
    uint64_t value = 0;
    [[maybe_unused]] auto n = ::read(m_fd, &value, sizeof value);
}

bool WakeSignal::raised() const noexcept {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// An error from poll other than an interruption gives false, the same answer as a timeout.
bool WakeSignal::waitFor(int timeoutMs) const noexcept {
    pollfd p{m_fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && (p.revents & POLLIN);
    }
}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this check a self-move would close the descriptor and leave the object empty.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int Socket::release() noexcept {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Gives up the number before closing it, so a second close() or the destructor finds -1 and does
// nothing.
void Socket::close() noexcept {
    int fd = release();
    if (fd >= 0) ::close(fd);
}

int32_t openUdpSocket(Socket& out) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return lastError();
    // The move assignment closes whatever descriptor out held before. When opening fails, out is
    // left as it was.
    out = Socket(fd);
    return 0;
}

int32_t openTcpSocket(Socket& out) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return lastError();
    out = Socket(fd);
    return 0;
}

int32_t bindIpv4(const Socket& socket, uint32_t address, uint16_t port) {
    sockaddr_in a = ipv4(address, port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return lastError();
    return 0;
}

int32_t setBlocking(const Socket& socket, bool blocking) {
    // Reads the present flags first, because F_SETFL replaces the whole set and other status flags
    // would be lost.
    int flags = ::fcntl(socket.fd(), F_GETFL);
    if (flags < 0) return lastError();
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(socket.fd(), F_SETFL, flags) != 0) return lastError();
    return 0;
}

// Has to come before bindIpv4, since the option is consulted when the address is bound.
int32_t setReuseAddress(const Socket& socket) {
    int on = 1;
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return lastError();
    return 0;
}

// Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged.
int32_t setNoDelay(const Socket& socket) {
    int on = 1;
    if (::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return lastError();
    return 0;
}

int32_t listenMax(const Socket& socket) {
    if (::listen(socket.fd(), SOMAXCONN) != 0) return lastError();
    return 0;
}

uint16_t localPort(const Socket& socket) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

// port is written only on success. The hints limit the answer to IPv4, which is what makes the
// cast of the first entry to sockaddr_in valid.
int32_t resolveLoopbackPort(std::string_view portText, uint16_t& port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // No AI_PASSIVE: without a host name the result is the loopback address.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    std::string service(portText);
    // Without a service the call finds nothing to resolve (as Winsock reports it).
    if (service.empty()) return winsockCodeOfAddrInfo(EAI_NONAME);
    int r = ::getaddrinfo(nullptr, service.c_str(), &hints, &list);
    if (r != 0) return winsockCodeOfAddrInfo(r);
    // The C library takes any number and keeps its low 16 bits (70000 would listen on 4464): a
    // number beyond the port range is no service.
    if (std::strtoul(service.c_str(), nullptr, 10) > 65535) {
        ::freeaddrinfo(list);
        // Text such as "70000" reaches this point after a successful lookup, so the list is freed
        // before the caller gets 10109.
        return winsockCodeOfAddrInfo(EAI_SERVICE);
    }
    port = ntohs(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_port);
    ::freeaddrinfo(list);
    return 0;
}

IoResult waitReadable(const Socket& socket, const WakeSignal* wake, int timeoutMs) {
    return waitFor(socket, POLLIN, wake, timeoutMs);
}

IoResult receiveDatagram(const Socket& socket, std::span<char> buffer, const WakeSignal* wake) {
    IoResult r = waitFor(socket, POLLIN, wake, -1);
    if (r.error || r.woken || r.timedOut) return r;
    // MSG_TRUNC makes recv return the datagram's real length: 2000 bytes arriving in a 1500-byte
    // buffer give bytes 2000 with 1500 stored. Compare bytes with the buffer size before using it
    // as a length.
    ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n < 0) {
        r.error = lastError();
        // The caller sees no error and bytes 0, exactly as for an empty datagram, and can just
        // receive again.
        if (r.error == g_wsaWouldBlock) r.error = 0;  // taken by nobody else; treat as an empty wake-up
    } else {
        r.bytes = n;
    }
    return r;
}

IoResult receiveSome(const Socket& socket, std::span<char> buffer, const WakeSignal* wake, int timeoutMs) {
    IoResult r = waitFor(socket, POLLIN, wake, timeoutMs);
    if (r.error || r.woken || r.timedOut) return r;
    ssize_t n;
    do {
        n = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // Unlike receiveDatagram, 10035 stays an error here, because bytes 0 without an error would
    // read as a connection closed by the peer.
    if (n < 0) r.error = lastError();
    else r.bytes = n;
    return r;
}

IoResult sendAll(const Socket& socket, std::string_view data) {
    IoResult r;
    while (r.bytes < static_cast<int64_t>(data.size())) {
        // Continues where the last send stopped: if 600 of 1000 bytes were taken, the next call
        // offers the 400 from offset 600. On an error, bytes still tells how much had been handed
        // over before it.
        ssize_t n = ::send(socket.fd(), data.data() + r.bytes, data.size() - r.bytes, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Reached when the socket is non-blocking and its send buffer is full. With no
                // signal and no time limit given, an error is the only result that needs checking.
                IoResult w = waitFor(socket, POLLOUT, nullptr, -1);
                if (w.error) {
                    r.error = w.error;
                    return r;
                }
                continue;
            }
            r.error = lastError();
            return r;
        }
        r.bytes += n;
    }
    return r;
}

// A datagram is sent whole or not at all, so there is no loop over partial sends. A full buffer on
// a non-blocking socket comes back as 10035.
IoResult sendDatagram(const Socket& socket, uint32_t address, uint16_t port, std::string_view data) {
    IoResult r;
    sockaddr_in a = ipv4(address, port);
    ssize_t n;
    do {
        n = ::sendto(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a),
                     sizeof a);
    } while (n < 0 && errno == EINTR);
    if (n < 0) r.error = lastError();
    else r.bytes = n;
    return r;
}

AcceptResult acceptClient(const Socket& listener, const WakeSignal* wake) {
    AcceptResult result;
    for (;;) {
        IoResult w = waitFor(listener, POLLIN, wake, -1);
        if (w.error || w.woken) {
            result.error = w.error;
            result.woken = w.woken;
            return result;
        }
        int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            // The client socket blocks; waits go through poll anyway.
            result.client = Socket(fd);
            if (int32_t e = setBlocking(result.client, true)) {
                // Closed here so that an error never arrives together with a usable client socket.
                result.client.close();
                result.error = e;
            }
            return result;
        }
        // A connection that went away between poll and accept: wait for the next one.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) continue;
        result.error = lastError();
        return result;
    }
}

int32_t connectTcp(Socket& out, uint32_t address, uint16_t port) {
    // Connects through a local socket, so a failure closes the new descriptor on return and leaves
    // out untouched; out takes it over only once connected.
    Socket s;
    if (int32_t e = openTcpSocket(s)) return e;
    sockaddr_in a = ipv4(address, port);
    int r;
    do {
        r = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } while (r != 0 && errno == EINTR);
    if (r != 0) return lastError();
    out = std::move(s);
    return 0;
}

}  // namespace platform
