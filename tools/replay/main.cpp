// corvane-replay: plays RealTraffic on this machine for Corvane.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "replayPeer.h"

namespace {

// The defaults named here are set elsewhere: QNH, version and level in main, the others in the
// option structs. Change both together.
constexpr const char* g_usage = R"(Usage: corvane-replay [options] RECORDING

Plays RealTraffic for Corvane on this machine:
  - sends the traffic datagrams of RECORDING (one per line: send time in seconds, a blank, the
    datagram) to UDP port 49005 at their send times,
  - sends a weather JSON to UDP port 49004 every 10 seconds,
  - connects to Corvane's TCP server (retrying until it listens), answers "Qs999=version" and
    records every line Corvane sends.

Options:
  --speed N            play N times faster than recorded (default 1)
  --loop               start again after the last datagram (until interrupted)
  --stamp-now          replace each datagram's timestamp by the time of sending
  --traffic-port P     UDP port of the traffic datagrams (default 49005)
  --weather-port P     UDP port of the weather datagrams (default 49004)
  --weather-every S    seconds between weather datagrams, 0 for none (default 10)
  --qnh V              the QNH value of the weather JSON (default 1013)
  --rt-port P          Corvane's TCP port (default 10747)
  --no-tcp             do not play the TCP client
  --version V          version in the reply to "Qs999=version" (default 9.0.1)
  --level L            edition level in the reply, 2 = professional (default 2)
  --lines FILE         write every line received from Corvane to FILE (default: standard output)
  --help               this text
)";

// Lets the signal handler reach the player; null until main has made one.
replay::TrafficPlayer* s_player = nullptr;

// Just asks the player to stop. run() then returns in main, which ends the TCP client and prints
// the count as after a normal end.
void lf_onSignal(int) {
    if (s_player) s_player->stop();
}

// Takes the whole text or ends the program with code 2: "49005x" fails at the "x", an empty text
// because nothing was read, 70000 by its range. 0 passes.
uint16_t lf_port(const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 65535) {
        std::cerr << "not a port: " << text << "\n";
        std::exit(2);
    }
    return uint16_t(v);
}

}  // namespace

// Exit codes: 2 for a wrong command line, 1 for a recording that cannot be loaded, 0 otherwise,
// also after an interrupt.
int main(int argc, char** argv) {
    replay::PlayerOptions player;
    replay::ClientOptions client;
    bool tcp = true;
    std::string qnh = "1013", version = "9.0.1", level = "2", linesPath, recordingPath;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i on to the value, so the loop does not take it for an option of its own.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << g_usage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << g_usage;
            // Text that is no number gives 0, which run() plays as speed 1.
            return 0;
        } else if (a == "--speed") player.speed = std::strtod(value(), nullptr);
        else if (a == "--loop") player.loop = true;
        else if (a == "--stamp-now") player.stampNow = true;
        else if (a == "--traffic-port") player.trafficPort = lf_port(value());
        else if (a == "--weather-port") player.weatherPort = lf_port(value());
        else if (a == "--weather-every") player.weatherInterval = std::strtod(value(), nullptr);
        else if (a == "--qnh") qnh = value();
        else if (a == "--rt-port") client.port = lf_port(value());
        else if (a == "--no-tcp") tcp = false;
        else if (a == "--version") version = value();
        else if (a == "--level") level = value();
        else if (a == "--lines") linesPath = value();
        else if (!a.empty() && a[0] == '-') {
            std::cerr << "unknown option " << a << "\n" << g_usage;
            return 2;
        } else recordingPath = std::string(a);
    }
    // If several recordings are named, the last one counts.
    if (recordingPath.empty()) {
        std::cerr << g_usage;
        return 2;
    }
    std::vector<replay::RecordedDatagram> recording;
    std::string error;
    if (!replay::loadRecording(recordingPath, recording, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    // Values are pasted in as given. QNH and level stand without quotes, so they must be valid
    // JSON by themselves: 1013 gives {"ICAO":"EHAM","QNH":1013}.
    player.weatherJson = R"({"ICAO":"EHAM","QNH":)" + qnh + "}";
    client.versionReply = R"({"version":")" + version + R"(","level":)" + level + "}";

    std::ofstream linesFile;
    // Appends, so the lines of earlier runs stay in the file.
    if (!linesPath.empty()) linesFile.open(linesPath, std::ios::app);
    std::ostream& lines = linesPath.empty() ? std::cout : linesFile;
    std::mutex linesMutex;
    replay::RtClient rt(client);
    // Called on the client's thread, so it is set before start(). What it captures is declared
    // before rt and therefore outlives it. The flush after each line lets others follow the output
    // while it grows.
    rt.onLine = [&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines << line << std::endl;
    };
    if (tcp) rt.start();

    replay::TrafficPlayer play(player);
    // Set before the handlers are installed, so that a signal finds the player.
    s_player = &play;
    std::signal(SIGINT, lf_onSignal);
    std::signal(SIGTERM, lf_onSignal);
    uint64_t sent = play.run(recording);
    // Also fine with --no-tcp: without a thread there is nothing to join.
    rt.stop();
    // Goes to the error stream because standard output may carry the received lines.
    std::cerr << "sent " << sent << " traffic datagrams\n";
    return 0;
}
