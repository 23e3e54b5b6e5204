#pragma once
// The replay peer: plays RealTraffic on this machine so the program can run without it.
//  - TrafficPlayer sends traffic datagrams from a recording to UDP 49005, each at its send time
//    (real time or faster, looping on request), and a weather JSON to UDP 49004 every 10 s.
//  - RtClient plays RealTraffic's TCP client: connects (retrying), answers "Qs999=version" with a
//    version/level JSON and records every line it receives.
//
// A recording is a text file with one datagram per line, preceded by its send time in seconds:
//   12.0 RTTFC,4840257,52.36140,4.71140,3500,-700,1,183.0,160.0,KLM1234,B738,...
// Blank lines and lines starting with '#' are skipped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace replay {

struct RecordedDatagram {
    double sendTime = 0.0;  // seconds from the start of the recording
    std::string text;
};

// False with a message naming the line when a line has no send time.
bool parseRecording(std::istream& in, std::vector<RecordedDatagram>& out, std::string& error);
bool loadRecording(const std::filesystem::path& path, std::vector<RecordedDatagram>& out, std::string& error);

struct PlayerOptions {
    uint16_t trafficPort = 49005;
    uint16_t weatherPort = 49004;
    double speed = 1.0;            // 2: twice as fast as recorded
    bool loop = false;             // start again after the last datagram
    double weatherInterval = 10.0; // seconds of real time; 0: no weather
    std::string weatherJson = R"({"ICAO":"EHAM","QNH":1013})";
    bool stampNow = false;         // replace the timestamp field by the time of sending
};

class TrafficPlayer {
public:
    explicit TrafficPlayer(PlayerOptions options);
    // Plays until the end (or, looping, until stop()); returns the datagrams sent.
    uint64_t run(const std::vector<RecordedDatagram>& recording);
    void stop();

private:
    bool pause(std::chrono::steady_clock::time_point until);
    PlayerOptions m_options;
    platform::Socket m_socket;
    platform::WakeSignal m_stop;
};

// The datagram with its timestamp field (14) replaced.
std::string gf_restampDatagram(const std::string& datagram, double seconds);

struct ClientOptions {
    uint16_t port = 10747;
    std::string versionReply = R"({"version":"9.0.1","level":2})";
    bool answerVersion = true;  // false: stay silent after "Qs999=version"
    bool reconnect = true;      // connect again when the connection ends
    int retryMs = 100;          // pause between connection attempts
};

class RtClient {
public:
    explicit RtClient(ClientOptions options);
    ~RtClient();
    RtClient(const RtClient&) = delete;
    RtClient& operator=(const RtClient&) = delete;

    void start();
    void stop();
    // Closes the current connection, as RealTraffic does when it goes away; with reconnect set it
    // connects again after the retry pause.
    void dropConnection();

    // Every line received, without its CR LF.
    std::vector<std::string> lines() const;
    int connections() const;
    bool waitForLines(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForConnections(int count, std::chrono::milliseconds limit) const;
    // Called on the client's thread for every line (e.g. to write it to a file).
    std::function<void(const std::string&)> onLine;

private:
    void loop();
    void serve(platform::Socket& socket);
    ClientOptions m_options;
    platform::WakeSignal m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    int m_connections = 0;
    std::thread m_thread;
};

}  // namespace replay
