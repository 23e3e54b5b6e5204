#pragma once
// Helpers of the RealTraffic link tests: a log in a temporary folder, waits with a deadline, and a
// UDP sender on loopback.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/log.h"
#include "platform/socket.h"
#include "support/tempDir.h"

namespace rttest {

// Waits until pred holds, polling every 50 microseconds; false after the time limit.
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// Log.txt in a temporary folder; newText() gives what was logged since the last call.
class LogCapture {
public:
    LogCapture() { gf_openLogAt(m_dir / "Log.txt"); }
    ~LogCapture() { gf_closeLog(); }
    std::string newText() {
        gf_flushLog();
        std::string all = readFile(m_dir / "Log.txt");
        std::string fresh = all.substr(std::min(m_seen, all.size()));
        m_seen = all.size();
        return fresh;
    }

private:
    TempDir m_dir;
    std::size_t m_seen = 0;
};

class UdpSender {
public:
    UdpSender() { platform::openUdpSocket(m_socket); }
    void send(uint16_t port, const std::string& text) {
        platform::sendDatagram(m_socket, platform::g_loopbackAddress, port, text);
    }

private:
    platform::Socket m_socket;
};

}  // namespace rttest
