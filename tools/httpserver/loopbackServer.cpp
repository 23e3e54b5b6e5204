/*
 * Answers HTTP requests from the files of one folder, with one thread accepting clients and one
 * more thread for each connection. A connection thread reads the request head, decodes the path,
 * records it, looks up the behaviour set for it and sends the matching answer before closing the
 * socket. The behaviours, the recorded paths and the connection list are shared under one mutex. A
 * pipe serves as the stop signal: the threads poll it beside their sockets, so a byte written to
 * it ends their waits. Start must succeed before the base URL names the real port.
 */
#include "loopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace httpserver {

namespace {

// Loops because send may take only part of the data: if 1000 of 4096 bytes go out, the next round
// starts 1000 further on with 3096 left. MSG_NOSIGNAL turns a client that hung up into an error
// return; without it SIGPIPE would by default end the whole process.
bool sendAll(int socket, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool sendText(int socket, const std::string& text) { return sendAll(socket, text.data(), text.size()); }

// The -1 for other characters lets decodePath copy a malformed escape such as "%zz" unchanged.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "/release/setup%20x.zip?x=1" -> "release/setup x.zip"; empty when the path is not acceptable.
std::string decodePath(const std::string& target)
{
    // Escapes are decoded before the checks below, so "%2e%2e" is refused like ".." and a leading
    // "%2F" is stripped like "/". The stripping matters because joining an absolute path to m_root
    // would replace the root.
    std::string path;
    const std::string raw = target.substr(0, target.find_first_of("?#"));
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            path += raw[i];
        }
    }
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    // Compares whole segments, so a name like "a..b" passes while "x/../y" is refused.
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..") return {};
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return {};
    return path;
}

// A code without its own case is answered as 405, so a new code needs a case here.
std::string statusLine(int code)
{
    switch (code) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 400: return "HTTP/1.1 400 Bad Request\r\n";
    case 404: return "HTTP/1.1 404 Not Found\r\n";
    default: return "HTTP/1.1 405 Method Not Allowed\r\n";
    }
}

// The length is that of the body a GET would receive; HEAD announces it too but sends no body.
std::string headers(int code, size_t length)
{
    return statusLine(code) + "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

}  // namespace

LoopbackServer::LoopbackServer(std::filesystem::path root, uint16_t port) : m_root(std::move(root)), m_port(port) {}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined here
// if stop was not called before.
LoopbackServer::~LoopbackServer() { stop(); }

bool LoopbackServer::start()
{
    // Made first because the threads poll its read end. The failure returns below leave it open;
    // stop closes it.
    if (::pipe(m_wake) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        m_error = std::strerror(errno);
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    // With port 0 the system picks the port at bind, so the real number is read back for baseUrl.
    // The thread starts only after this, when the listener and port have their final values.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LoopbackServer::stop()
{
    // The exchange lets only the first call do the work; a later one, such as the destructor's,
    // returns at once.
    if (m_stopping.exchange(true)) return;
    if (m_wake[1] >= 0) {
        // Nobody reads this byte, so the pipe stays readable and the one write wakes all the
        // threads that poll it.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
    // Joined before the connections are collected, since this thread is the one that adds to the
    // list.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<Connection> connections;
    {
        // The list is moved out under the lock and joined without it, because a connection thread
        // may still need the mutex to finish. The descriptors are closed only after the joins, as
        // the threads poll them until then.
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (Connection& connection : connections) connection.thread.join();
    if (m_listener >= 0) ::close(m_listener);
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    m_listener = -1;
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

void LoopbackServer::setBehaviour(const std::string& path, Behaviour behaviour)
{
    // The key is compared with the decoded path, so a file is named "setup x.zip" here, not
    // "setup%20x.zip".
    std::lock_guard lock(m_mutex);
    m_behaviours[path] = behaviour;
}

void LoopbackServer::clearBehaviours()
{
    std::lock_guard lock(m_mutex);
    m_behaviours.clear();
}

std::vector<std::string> LoopbackServer::requestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

size_t LoopbackServer::connectionThreads() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

// Takes the mutex itself, so it must not be called with m_mutex held. A path without an entry is
// served normally.
Behaviour LoopbackServer::behaviourOf(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_behaviours.find(path);
    return found == m_behaviours.end() ? Behaviour::Serve : found->second;
}

void LoopbackServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the listener, so a stop wins over a client that is waiting at the same
        // moment.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Held to the end of the round, covering the cleanup and the new entry. Joining under it
        // cannot deadlock: done is set only after serveConnection has returned, when that thread
        // needs the mutex no more.
        std::lock_guard lock(m_mutex);
        // A long-running server (the demo) would otherwise keep one thread per request ever served.
        std::erase_if(m_connections, [](Connection& connection) {
            if (!connection.done->load()) return false;
            connection.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_connections.push_back({std::thread([this, client, done] {
                                     serveConnection(client);
                                     done->store(true);
                                 }),
                                 done});
    }
}

// Holds a stalled connection open until the client closes it or the server stops.
void LoopbackServer::waitForHangUp(int client) const
{
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        // What the client sends meanwhile is read and dropped; a result of 0 means it closed the
        // connection.
        if (fds[0].revents != 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) return;
    }
}

bool LoopbackServer::waitWhileHeld(int client, const std::string& path) const
{
    char buffer[256];
    while (behaviourOf(path) == Behaviour::Hold) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Waits 10 ms at a time because setBehaviour does not write to the pipe; the change is
        // noticed when the loop reads the behaviour again.
        if (::poll(fds, 2, 10) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) return false;
        if (fds[0].revents != 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) return false;
    }
    return true;
}

void LoopbackServer::serveConnection(int client)
{
    std::string request;
    char buffer[1024];
    // Reading ends at the blank line after the headers, at the size limit, after 5 seconds without
    // data, or on a stop. Whatever has arrived is then parsed, and an empty method gives 400.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents != 0) break;
        const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
        if (received <= 0) break;
        request.append(buffer, static_cast<size_t>(received));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target, version;
    line >> method >> target >> version;
    const std::string path = decodePath(target);
    {
        // Recorded before the answer goes out, so a client that has its answer finds its path in
        // requestedPaths. Refused paths are recorded as empty text.
        std::lock_guard lock(m_mutex);
        m_requested.push_back(path);
    }
    const std::filesystem::path file = m_root / path;
    // With an error code the file test returns false on a failure and the client gets 404; an
    // exception leaving this thread would end the process.
    std::error_code error;
    const Behaviour behaviour = behaviourOf(path);
    if (method != "GET" && method != "HEAD") {
        sendText(client, headers(method.empty() ? 400 : 405, 0));
    } else if (behaviour == Behaviour::Redirect) {
        const std::string body = "moved\n";
        // Chosen before the file test, so a redirected path needs no file behind it.
        sendText(client, "HTTP/1.1 302 Found\r\nLocation: /moved/" + path + "\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    } else if (path.empty() || behaviour == Behaviour::NotFound || !std::filesystem::is_regular_file(file, error)) {
        const std::string body = "not found\n";
        sendText(client, headers(404, body.size()) + (method == "GET" ? body : ""));
    } else {
        std::ifstream stream(file, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (behaviour == Behaviour::Unsized) {
            // Without a length, the closing of the connection is what tells the client that the
            // body is complete.
            sendText(client, statusLine(200) + "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
            if (method == "GET") sendAll(client, body.data(), body.size());
        } else if (!sendText(client, headers(200, body.size())) || method == "HEAD") {
        } else if (behaviour == Behaviour::Stall) {
            // At most 16 bytes and at most a quarter of the file: 1000 bytes give 16, 40 give 10,
            // 3 give none. A file that is not empty is thus never complete at this point.
            sendAll(client, body.data(), std::min<size_t>(body.size() / 4, 16));
            waitForHangUp(client);
        } else if (behaviour == Behaviour::Hold) {
            const size_t head = std::min<size_t>(body.size() / 4, 16);
            sendAll(client, body.data(), head);
            if (waitWhileHeld(client, path)) sendAll(client, body.data() + head, body.size() - head);
        } else if (behaviour == Behaviour::Cut) {
            // For 1000 bytes the headers have announced 1000, 500 are sent and the close below
            // leaves the client short.
            sendAll(client, body.data(), body.size() / 2);
        } else {
            sendAll(client, body.data(), body.size());
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

}  // namespace httpserver
