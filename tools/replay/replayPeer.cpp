/*
 * Plays the two sides of RealTraffic: a UDP sender that works through a recording by its send
 * times, and a TCP client that collects the lines a server sends. TrafficPlayer::run works on the
 * caller's thread and can be ended by stop() from elsewhere. RtClient runs loop() on a thread of
 * its own, which connects, hands the socket to serve() and connects again. Its lines and
 * connection count are shared under m_mutex, and m_wake breaks its waits when it has to stop or
 * drop the connection.
 */
#include "replayPeer.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace replay {

// Replaces the content of out. Blank lines and lines with "#" in front are skipped but still
// counted, so the number in an error is that of the file. On failure out keeps the datagrams read
// before the bad line.
bool parseRecording(std::istream& in, std::vector<RecordedDatagram>& out, std::string& error) {
    out.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        RecordedDatagram d;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), d.sendTime);
        // "12.5 abc" gives 12.5 and "abc". A line with a number alone is refused, and so is one
        // with a blank in front, which from_chars does not skip.
        if (ec != std::errc() || ptr == line.data() + line.size() || (*ptr != ' ' && *ptr != '\t')) {
            error = "line " + std::to_string(number) + ": no send time before the datagram";
            return false;
        }
        d.text = line.substr(std::size_t(ptr - line.data()) + 1);
        out.push_back(std::move(d));
    }
    return true;
}

bool loadRecording(const std::filesystem::path& path, std::vector<RecordedDatagram>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    return parseRecording(in, out, error);
}

// Replaces the 15th comma-separated field, the one after 14 commas, by seconds with two decimals.
// A datagram with fewer commas comes back unchanged; if the field is the last one, nothing is
// added after it.
std::string gf_restampDatagram(const std::string& datagram, double seconds) {
    std::size_t start = 0;
    for (int i = 0; i < 14; ++i) {
        start = datagram.find(',', start);
        if (start == std::string::npos) return datagram;
        ++start;
    }
    std::size_t end = datagram.find(',', start);
    char stamp[32];
    auto [ptr, ec] = std::to_chars(stamp, stamp + sizeof stamp, seconds, std::chars_format::fixed, 2);
    return datagram.substr(0, start) + std::string(stamp, ptr) +
           (end == std::string::npos ? std::string() : datagram.substr(end));
}

TrafficPlayer::TrafficPlayer(PlayerOptions options) : m_options(std::move(options)) {
    platform::openUdpSocket(m_socket);
}

void TrafficPlayer::stop() { m_stop.raise(); }

// Sleeps until the time point; false when stopped meanwhile.
bool TrafficPlayer::pause(std::chrono::steady_clock::time_point until) {
    // Rounds down to whole milliseconds, so a datagram can leave up to a millisecond early.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // A time already past still checks for a stop, so a player that runs behind can be ended too.
    if (left.count() <= 0) return !m_stop.raised();
    return !m_stop.waitFor(int(left.count()));
}

// Returns the number of traffic datagrams sent, also when stopped halfway; weather is not counted.
uint64_t TrafficPlayer::run(const std::vector<RecordedDatagram>& recording) {
    using clock = std::chrono::steady_clock;
    uint64_t sent = 0;
    const double speed = m_options.speed > 0 ? m_options.speed : 1.0;
    // Adds two seconds between the last datagram of one pass and the start of the next.
    const double duration = recording.empty() ? 0.0 : recording.back().sendTime + 2.0;
    auto start = clock::now();
    auto nextWeather = start;
    double offset = 0.0;  // recording seconds of the earlier passes
    // Reckons from the start, so delays do not add up. With speed 2 and a last send time of 60, a
    // datagram at 10 in the second pass is due (10 + 62) / 2 = 36 seconds after the start.
    auto at = [&](double recordingSeconds) {
        return start + std::chrono::duration_cast<clock::duration>(
                           std::chrono::duration<double>((recordingSeconds + offset) / speed));
    };
    // Sends the weather due up to the next datagram, the first at the start. Its interval is in
    // real seconds, not scaled by speed. False means stopped.
    auto sendWeatherUntil = [&](clock::time_point until) {
        while (m_options.weatherInterval > 0 && nextWeather <= until) {
            if (!pause(nextWeather)) return false;
            platform::sendDatagram(m_socket, platform::g_loopbackAddress, m_options.weatherPort, m_options.weatherJson);
            nextWeather += std::chrono::duration_cast<clock::duration>(
                std::chrono::duration<double>(m_options.weatherInterval));
        }
        return true;
    };
    // An empty recording ends after one pass even with loop set, since it has nothing to wait for
    // and would spin.
    do {
        for (const auto& d : recording) {
            auto due = at(d.sendTime);
            if (!sendWeatherUntil(due) || !pause(due)) return sent;
            std::string text = d.text;
            if (m_options.stampNow) {
                // Taken after the wait, so it is the time of sending. It needs the system clock,
                // as the steady clock has no tie to the date.
                double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
                text = gf_restampDatagram(text, now);
            }
            platform::sendDatagram(m_socket, platform::g_loopbackAddress, m_options.trafficPort, text);
            ++sent;
        }
        offset += duration;
    } while (m_options.loop && !m_stop.raised() && !recording.empty());
    return sent;
}

RtClient::RtClient(ClientOptions options) : m_options(std::move(options)) {}

RtClient::~RtClient() { stop(); }

// Resets what stop() left behind, so a stopped client can start again. Must not be called while
// the thread runs: assigning to a joinable std::thread ends the program.
void RtClient::start() {
    m_stop = false;
    m_wake.clear();
    m_thread = std::thread([this] { loop(); });
}

// The flag is set before the wake-up, so the woken thread sees it. Further calls do nothing more,
// which lets the destructor call it too. Not to be called from onLine, as the thread would join
// itself.
void RtClient::stop() {
    m_stop = true;
    m_wake.raise();
    if (m_thread.joinable()) m_thread.join();
}

void RtClient::dropConnection() {
    m_drop = true;
    m_wake.raise();
}

// Returns a copy, since the thread may add lines at any time.
std::vector<std::string> RtClient::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

int RtClient::connections() const {
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Counts all lines since the object was made, over all connections. False when the limit passes
// first.
bool RtClient::waitForLines(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
}

bool RtClient::waitForConnections(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_connections >= count; });
}

// Returns when woken, on an error or when the other side closes. A line may be spread over reads:
// "ab\r" and then "\ncd\r\n" give "ab" and "cd". An unfinished rest is lost with the connection.
void RtClient::serve(platform::Socket& socket) {
    std::string pending;
    std::vector<char> buffer(4096);
    for (;;) {
        platform::IoResult r = platform::receiveSome(socket, buffer, &m_wake, -1);
        if (r.woken || r.error || r.bytes == 0) return;
        pending.append(buffer.data(), std::size_t(r.bytes));
        std::size_t end;
        while ((end = pending.find("\r\n")) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            {
                // The lock covers the list alone and is free again before onLine runs, so that
                // callback may call lines().
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
            }
            m_changed.notify_all();
            if (onLine) onLine(line);
            if (line == "Qs999=version" && m_options.answerVersion) platform::sendAll(socket, m_options.versionReply);
        }
    }
}

void RtClient::loop() {
    while (!m_stop) {
        platform::Socket socket;
        if (platform::connectTcp(socket, platform::g_loopbackAddress, m_options.port) != 0) {
            m_wake.waitFor(m_options.retryMs);
            // Stays raised while a stop or drop is pending, so a drop asked for before there is a
            // connection ends the next one.
            if (!m_stop && !m_drop) m_wake.clear();
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        m_changed.notify_all();
        serve(socket);
        socket.close();
        if (m_stop || !m_options.reconnect) break;
        // Takes the request and its wake-up back together; a wake-up left raised would end the
        // next connection too.
        if (m_drop.exchange(false)) m_wake.clear();
        // RealTraffic comes back a moment later, not at once.
        m_wake.waitFor(m_options.retryMs);
    }
}

}  // namespace replay
