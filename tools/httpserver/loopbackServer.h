#pragma once
// A small HTTP/1.1 server on the loopback address that serves the files of one folder, for the
// tests and the demo in place of the maker's download server. Per path it can also answer 404,
// stall (send the headers and a few bytes, then nothing until the client gives up), cut the
// transfer (announce the whole length, send half, close) or redirect. Only GET and HEAD; one request per
// connection; paths with ".." are refused.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httpserver {

// Redirect answers 302 with a Location of the same path below "moved/"; Unsized sends the file
// without a Content-Length, ending it by closing the connection. Hold sends the headers and a few
// bytes, then holds the rest for as long as the path's behaviour stays Hold (set it to Serve to
// let held transfers finish).
enum class Behaviour { Serve, NotFound, Stall, Cut, Redirect, Unsized, Hold };

class LoopbackServer {
public:
    // port 0 takes a free port.
    explicit LoopbackServer(std::filesystem::path root, uint16_t port = 0);
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds 127.0.0.1 and starts serving; false (with the reason in error()) when it cannot bind.
    bool start();
    // Stops accepting, wakes stalled connections and joins every thread.
    void stop();

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;
    const std::string& error() const { return m_error; }

    // path as in the URL below the base, without the leading "/": "release/version.json".
    void setBehaviour(const std::string& path, Behaviour behaviour);
    void clearBehaviours();
    // Every path asked for, in order of arrival.
    std::vector<std::string> requestedPaths() const;
    // Connection threads not joined yet; finished ones are joined as the next client arrives.
    size_t connectionThreads() const;

private:
    void acceptLoop();
    void serveConnection(int client);
    Behaviour behaviourOf(const std::string& path) const;
    void waitForHangUp(int client) const;
    // False when the client hung up or the server stops while the path is held.
    bool waitWhileHeld(int client, const std::string& path) const;

    std::filesystem::path m_root;
    uint16_t m_port;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::string m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;  // guards the fields below
    std::map<std::string, Behaviour> m_behaviours;
    std::vector<std::string> m_requested;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> m_connections;
};

}  // namespace httpserver
