#include "realtraffic/realTrafficLink.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/runState.h"
#include "core/status.h"
#include "core/errors.h"
#include "core/timeText.h"
#include "platform/socket.h"
#include "realtraffic/display.h"
#include "realtraffic/udpReader.h"

std::atomic<bool> g_rtConnected{false};

namespace {

constexpr std::size_t g_replyChunk = 8192;
// A blocked accept or reply must leave within this time once the close has woken it.
constexpr auto g_closeWait = std::chrono::seconds(2);

// The link's state. s_mutex guards the sockets, s_blocked and s_closing; it is held for sends and
// handle changes, never across a wait.
std::mutex s_mutex;
std::condition_variable s_leftWait;
platform::Socket s_listenSocket;
platform::Socket s_clientSocket;
platform::WakeSignal s_wake;  // raised by the close: ends every wait on the link's sockets
int s_blocked = 0;            // threads waiting in the accept or the reply
bool s_closing = false;
uint16_t s_port = 0;
RealTrafficHooks s_hooks;

// An exit or restart is under way: no wait for a re-connection.
bool lf_exitRequested() { return g_exitReason.load() != ExitReason::NOT_YET_SET; }

// Marks a wait on one of the link's sockets; the close waits for it to end before closing.
class BlockedWait {
public:
    explicit BlockedWait(std::unique_lock<std::mutex>& lock) : m_lock(lock) {
        ++s_blocked;
        m_lock.unlock();
    }
    ~BlockedWait() {
        m_lock.lock();
        --s_blocked;
        s_leftWait.notify_all();
    }

private:
    std::unique_lock<std::mutex>& m_lock;
};

std::string lf_lineEnd(std::string_view text) { return std::string(text) + "\r\n"; }

// The edition level as an integer is 2. A number with decimals counts by its whole part; one beyond
// the integers (1e300) is no level, never an undefined conversion. Any other kind of value is a
// reply of the wrong kind.
bool lf_levelIsProfessional(const nlohmann::json& level) {
    if (level.is_number_unsigned()) return level.get<uint64_t>() == 2;
    if (level.is_number_integer()) return level.get<int64_t>() == 2;
    if (level.is_number_float()) return std::trunc(level.get<double>()) == 2.0;
    throw std::runtime_error("the level is not a number: " + level.dump());
}

}  // namespace

void gf_setRealTrafficHooks(RealTrafficHooks hooks) { s_hooks = std::move(hooks); }

void gf_openRealTrafficServer(std::string_view portText) {
    // Winsock start-up has no counterpart here (code 0 cannot occur).
    uint16_t port = 0;
    if (int32_t e = platform::resolveLoopbackPort(portText, port))
        throw gf_sysError(sysErrors::getaddrinfoFailed, e);
    platform::Socket s;
    if (int32_t e = platform::openTcpSocket(s)) throw gf_sysError(sysErrors::socketFailed, gf_winsockErrorText(e));
    if (int32_t e = platform::setBlocking(s, true))
        throw gf_sysError(sysErrors::ioctlsocketFailed, gf_winsockErrorText(e));
    if (platform::setReuseAddress(s)) throw gf_sysError(sysErrors::reuseAddressFailed);
    // Loopback only: the server exists for RealTraffic on this PC, and it tells the user's position
    // to whoever connects.
    if (int32_t e = platform::bindIpv4(s, platform::g_loopbackAddress, port))
        throw gf_sysError(sysErrors::bindFailed, portText, gf_winsockErrorText(e));
    if (int32_t e = platform::listenMax(s)) throw gf_sysError(sysErrors::listenFailed, gf_winsockErrorText(e));

    std::lock_guard lock(s_mutex);
    s_listenSocket = std::move(s);
    s_port = platform::localPort(s_listenSocket);
    s_wake.clear();
}

uint16_t gf_realTrafficServerPort() {
    std::lock_guard lock(s_mutex);
    return s_port;
}

bool waitForClient() {
    if (g_rtConnected.load()) return false;
    platform::AcceptResult accepted;
    {
        std::unique_lock lock(s_mutex);
        if (!s_listenSocket.valid() || s_closing) return false;
        BlockedWait wait(lock);
        accepted = platform::acceptClient(s_listenSocket, &s_wake);
    }
    if (!accepted.client.valid()) return false;
    if (int32_t e = platform::setNoDelay(accepted.client)) {
        try {
            throw gf_sysError(sysErrors::acceptSetsockoptFailed, gf_utcClockText(), gf_winsockErrorText(e));
        } catch (const qel::SysErrorException& ex) {
            gf_log(qel::format("waitForClient interrupted: {}", ex.what()));
        }
        // The accepted socket closes here: a client without the option is not taken on.
        return false;
    }
    {
        std::lock_guard lock(s_mutex);
        if (s_closing || !s_listenSocket.valid()) return false;
        s_clientSocket = std::move(accepted.client);
    }
    g_rtConnected.exchange(true);
    return true;
}

bool sendDataPacket(std::string_view line) {
    std::lock_guard lock(s_mutex);
    if (!s_clientSocket.valid()) {
        g_rtConnected.exchange(false);
        return false;
    }
    platform::IoResult r = platform::sendAll(s_clientSocket, line);
    if (r.error == 0) return true;
    gf_log(qel::format("sendDataPacket to RealTraffic failed: {}", gf_winsockErrorText(r.error)));
    g_rtConnected.exchange(false);
    s_clientSocket.close();
    gf_log("RealTraffic client socket closed");
    return false;
}

std::string lf_receiveReply(int timeoutMs) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reply;
    std::vector<char> chunk(g_replyChunk);
    for (;;) {
        int remaining = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count());
        if (remaining <= 0) {
            gf_log("receive: no complete reply from RealTraffic in time");
            break;
        }
        platform::IoResult r;
        {
            std::unique_lock lock(s_mutex);
            if (!s_clientSocket.valid() || s_closing) break;
            BlockedWait wait(lock);
            r = platform::receiveSome(s_clientSocket, chunk, &s_wake, remaining);
        }
        if (r.woken) break;
        if (r.timedOut) continue;
        if (r.error) {
            gf_log(qel::format("receive: {}", gf_winsockErrorText(r.error)));
            break;
        }
        if (r.bytes == 0) break;
        std::string_view got(chunk.data(), std::size_t(r.bytes));
        got = got.substr(0, got.find('\0'));
        reply.append(got);
        // A reply that does not start as an object will not become one; one that parses is complete.
        auto first = reply.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && reply[first] != '{') break;
        if (nlohmann::json::accept(reply)) break;
    }
    return reply;
}

void lf_readVersionReply(const std::string& reply) {
    std::string version = "?";
    bool professional = false;
    if (reply.empty()) {
        gf_setStatus("No RealTraffic version received?", true);
    } else {
        try {
            nlohmann::json j = nlohmann::json::parse(reply);
            if (!j.is_object()) throw std::runtime_error("not a JSON object");
            auto v = j.find("version");
            std::string readVersion = (v == j.end() || v->is_null()) ? "?" : v->get<std::string>();
            auto level = j.find("level");
            professional = (level == j.end() || level->is_null()) ? true : lf_levelIsProfessional(*level);
            version = readVersion;
        } catch (const std::exception& e) {
            // A reply we cannot read is taken as the standard edition; the run goes on.
            professional = false;
            version = "?";
            gf_log(qel::format("RealTraffic version reply not understood ({}): {}", e.what(), reply));
        }
    }
    g_rtProfessional = professional;
    gf_setRtEditionText(qel::format("RT{} edition: {}", professional ? " prof" : " stnd", version));
}

void gf_connectRealTraffic() {
    if (!g_rtLocal.load()) return;
    gf_setStatus("Waiting for RealTraffic to connect to Corvane ...", true);
    gf_resetReaders();
    while (waitForClient()) {
        if (!sendDataPacket(lf_lineEnd("Qs999=version"))) {
            // Gone before it could answer: not connected; wait for the next connection.
            gf_log("RealTraffic went away during the version query, waiting again ...");
            if (lf_exitRequested()) break;
            continue;
        }
        lf_readVersionReply(lf_receiveReply());
        gf_setRtLampOn(true);
        gf_log("RealTraffic connected");
        break;
    }
    gf_clearStatus();
}

void gf_sendSimTime(int64_t seconds) {
    // A time whose milliseconds do not fit in 64 bits is no simulator time (and would overflow).
    constexpr int64_t latest = std::numeric_limits<int64_t>::max() / 1000;
    if (g_rtConnected.load() && seconds > 0 && seconds <= latest)
        sendDataPacket(lf_lineEnd(qel::format("Qs123={}", seconds * 1000)));
}

std::string gf_userPositionLine(const UserAircraftData& u) {
    return qel::format("Qs121={};{};{:.6f};{};{};{:.6f};{:.6f}\r\n", std::llround(u.pitch * 100000),
                       std::llround(u.bank * 100000), u.heading, std::llround(u.altitude * 1000),
                       std::llround(u.groundSpeed * 1000), u.latitude * g_degToRad, u.longitude * g_degToRad);
}

void gf_sendUserPosition(const UserAircraftData& user) {
    if (!g_rtLocal.load()) return;
    if (!gf_positionIsSet({user.latitude, user.longitude})) return;
    if (g_rtConnected.load()) {
        if (sendDataPacket(gf_userPositionLine(user))) return;
        // RealTraffic is gone: its traffic goes, and the removals reach the simulator before the main
        // loop stands still in the re-connect wait.
        gf_setRtLampOn(false);
        if (s_hooks.removeLiveAircraft) s_hooks.removeLiveAircraft();
        if (s_hooks.sendQueuedRemovals) s_hooks.sendQueuedRemovals();
        gf_resetReaders();
        gf_setStatus(qel::format("{} RealTraffic gone? Wait for RealTraffic to re-connect ...", gf_utcClockText()),
                     true);
    } else if (!lf_exitRequested() && waitForClient()) {
        gf_setRtLampOn(true);
        gf_setStatus(qel::format("{} RealTraffic re-connected", gf_utcClockText()), true);
        gf_clearStatus();
    }
}

void gf_closeRealTrafficLink() {
    std::unique_lock lock(s_mutex);
    if (g_rtConnected.load() && s_clientSocket.valid()) platform::sendAll(s_clientSocket, "exit\r\n");
    s_closing = true;
    s_wake.raise();
    s_leftWait.wait_for(lock, g_closeWait, [] { return s_blocked == 0; });
    s_listenSocket.close();
    s_clientSocket.close();
    s_port = 0;
    g_rtConnected.exchange(false);
    s_closing = false;
    s_wake.clear();
}
