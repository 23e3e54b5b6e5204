#pragma once
// The two UDP readers of RealTraffic's streams: traffic (port 49005, one comma-separated line per
// aircraft position) and weather (port 49004, one JSON object). Each reader owns one socket and one
// thread; the thread receives datagrams, drops repeats when RealTraffic runs on another PC, counts
// them for the main window's lamps and hands each to its variant's processDatagram.
//
// Lifetime: the reader objects live for the whole program. A run starts each reader's thread; the
// exit path stops them with gf_stopReaders, which wakes the blocked receive and joins the thread, so
// the next run never finds an old thread still holding the port. Only the reader's own thread
// closes its socket, once, when its loop has ended.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/socket.h"

inline constexpr uint16_t g_trafficPort = 49005;
inline constexpr uint16_t g_weatherPort = 49004;
inline constexpr std::size_t g_readerBufferSize = 16384;

// Main-window lamp states of a reader.
inline constexpr int g_lampArriving = 1;
inline constexpr int g_lampQuiet = 2;
inline constexpr int g_lampStopped = 3;

class UdpReader {
public:
    UdpReader(const char* name, bool traffic) : name(name), isTraffic(traffic) {}
    virtual ~UdpReader();
    UdpReader(const UdpReader&) = delete;
    UdpReader& operator=(const UdpReader&) = delete;

    // Handles the datagram in `datagram`.
    virtual void processDatagram() = 0;
    // Called once when the receive loop has ended.
    virtual void onStopped() = 0;

    std::string_view datagram;                // points into buffer, up to the first NUL
    std::atomic<bool> stopRequested{false};
    std::atomic<uint32_t> datagramCount{0};   // datagrams taken in since the last reset, repeats included
    uint32_t lampCount = 0;                   // datagramCount at the last lamp update
    std::array<char, g_readerBufferSize> buffer{};
    std::string lastDatagram;                 // last datagram passed on (RealTraffic on another PC)
    platform::Socket readerSocket;            // touched by the reader's thread only
    uint32_t bindAddress = 0;                 // host byte order
    uint16_t bindPort = 0;

    const char* const name;                   // "Traffic Reader" or "QNH Reader"
    const bool isTraffic;

    // Lifecycle (see gf_startReader / gf_stopReader).
    platform::WakeSignal wake;
    std::thread thread;
    std::atomic<bool> running{false};         // socket bound, receiving
    std::atomic<bool> threadEnded{true};      // the thread has finished (or none was started)
    std::atomic<uint16_t> boundPort{0};       // the port bound (tests bind port 0)
    bool lit = true;                          // lamp bookkeeping of gf_updateReaderLamps
};

// RealTraffic runs on this PC: the readers bind to 127.0.0.1 and pass repeats on. Set by the start-up.
extern std::atomic<bool> g_rtLocal;
// A reader ended on an error; the start of a run and the main loop's 30-second check end the program.
extern std::atomic<bool> g_readerError;

// Starts the reader's thread on port (0: any free port). A thread left from an earlier run is joined
// first; a reader whose thread has not ended (also one still setting up its socket) is not started
// twice (false).
bool gf_startReader(UdpReader& reader, uint16_t port);
bool gf_startWeatherReader(uint16_t port = g_weatherPort);
bool gf_startTrafficReader(uint16_t port = g_trafficPort);
// Requests the stop, wakes the blocked receive and joins the thread.
void gf_stopReader(UdpReader& reader);
// The weather reader first, then the traffic reader.
void gf_stopReaders();

// Once-a-second work of the main loop: follows the counts with the lamps.
void gf_updateReaderLamps();
// Before the handshake, after the loss of RealTraffic and before a restart.
void gf_resetReaders();
// "The {} has stopped with an error: {}" on the status line and in the log; sets g_readerError.
void gf_reportReaderError(bool traffic, std::string_view message);

// Steps of the reader's thread, exposed for tests.
void lf_readerThread(UdpReader& reader, uint16_t port);
void lf_openReaderSocket(UdpReader& reader);
void lf_bindReaderSocket(UdpReader& reader, uint16_t port);
void lf_receiveLoop(UdpReader& reader);
// One received datagram of n bytes in buffer: the overrun check, the count, the repeat filter.
void lf_takeDatagram(UdpReader& reader, int64_t n, bool rtLocal);
