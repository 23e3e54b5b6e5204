#include "realtraffic/udpReader.h"
#include "platform/threadName.h"

#include <cstring>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/errors.h"
#include "core/runState.h"
#include "core/status.h"
#include "core/timeText.h"
#include "realtraffic/display.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/weatherReader.h"

std::atomic<bool> g_rtLocal{false};
std::atomic<bool> g_readerError{false};

namespace {
// A failing receive that may recover is retried after this pause (a stop cuts it short).
constexpr int g_retryPauseMs = 20;
}  // namespace

UdpReader::~UdpReader() {
    // The readers stop their threads in their own destructors, while onStopped is still theirs; this
    // is only the last guard against a thread outliving its reader.
    if (thread.joinable()) {
        stopRequested = true;
        wake.raise();
        thread.join();
    }
}

void lf_openReaderSocket(UdpReader& reader) {
    // Winsock start-up has no counterpart here: BSD sockets need none.
    if (int32_t e = platform::openUdpSocket(reader.readerSocket))
        throw gf_sysError(sysErrors::readerSocketFailed, gf_winsockErrorText(e));
}

void lf_bindReaderSocket(UdpReader& reader, uint16_t port) {
    reader.bindAddress = g_rtLocal.load() ? platform::g_loopbackAddress : platform::g_anyAddress;
    reader.bindPort = port;
    if (int32_t e = platform::bindIpv4(reader.readerSocket, reader.bindAddress, port))
        throw gf_sysError(sysErrors::readerBindFailed, gf_winsockErrorText(e));
    reader.boundPort = platform::localPort(reader.readerSocket);
}

void lf_takeDatagram(UdpReader& reader, int64_t n, bool rtLocal) {
    if (n < 1) return;
    if (n >= int64_t(g_readerBufferSize)) {
        gf_log(qel::format("buffer overrun: {} bytes", n));
        return;
    }
    reader.buffer[n] = '\0';
    reader.datagram = std::string_view(reader.buffer.data(), std::strlen(reader.buffer.data()));
    reader.datagramCount.fetch_add(1);
    if (rtLocal) {
        reader.processDatagram();
    } else if (reader.datagram != reader.lastDatagram) {
        // RealTraffic on another PC sends every datagram to each of its targets; a repeat adds nothing.
        reader.lastDatagram = reader.datagram;
        reader.processDatagram();
    }
}

void lf_receiveLoop(UdpReader& reader) {
    const bool rtLocal = g_rtLocal.load();
    while (!reader.stopRequested.load()) {
        platform::IoResult r = platform::receiveDatagram(reader.readerSocket, reader.buffer, &reader.wake);
        if (r.woken) {
            // Raised only together with stopRequested; a stale raise is cleared and the loop goes on.
            if (!reader.stopRequested.load()) reader.wake.clear();
            continue;
        }
        if (r.error) {
            if (!platform::isTransientSocketError(r.error))
                throw qel::SysErrorException(
                    33, qel::format("receive failed with error: {}", gf_winsockErrorText(r.error)));
            reader.wake.waitFor(g_retryPauseMs);
            continue;
        }
        lf_takeDatagram(reader, r.bytes, rtLocal);
    }
    reader.readerSocket.close();
    reader.onStopped();
}

void lf_readerThread(UdpReader& reader, uint16_t port) {
    ActiveThreadCount counted;
    platform::gf_setThreadName(reader.isTraffic ? "traffic-reader" : "qnh-reader");
    try {
        lf_openReaderSocket(reader);
        lf_bindReaderSocket(reader, port);
        if (reader.isTraffic) {
            gf_setReaderLamp(true, g_lampArriving);
            gf_setReaderLamp(false, g_lampArriving);
        } else {
            gf_setReaderLamp(false, g_lampArriving);
        }
        gf_logIndented(qel::format("{} connected", reader.name));
        reader.running = true;
        lf_receiveLoop(reader);
    } catch (const std::exception& e) {
        gf_logIndented(qel::format("{} disconnected", reader.name));
        gf_reportReaderError(reader.isTraffic, e.what());
    }
    // The reader's thread owns its socket: whatever ended the loop, it closes it here, once.
    reader.readerSocket.close();
    reader.running = false;
    reader.boundPort = 0;
    reader.threadEnded = true;
}

bool gf_startReader(UdpReader& reader, uint16_t port) {
    if (reader.thread.joinable()) {
        if (!reader.threadEnded.load()) {
            gf_logWarning(qel::format("{} is already running", reader.name));
            return false;
        }
        // A thread that ended by itself (an error): only its join is left.
        reader.thread.join();
    }
    reader.stopRequested = false;
    reader.wake.clear();
    reader.threadEnded = false;
    reader.thread = std::thread(lf_readerThread, std::ref(reader), port);
    return true;
}

bool gf_startWeatherReader(uint16_t port) { return gf_startReader(g_weatherReader, port); }
bool gf_startTrafficReader(uint16_t port) { return gf_startReader(g_trafficReader, port); }

void gf_stopReader(UdpReader& reader) {
    reader.stopRequested = true;
    reader.wake.raise();
    if (reader.thread.joinable() && reader.thread.get_id() != std::this_thread::get_id()) reader.thread.join();
}

void gf_stopReaders() {
    gf_stopReader(g_weatherReader);
    gf_stopReader(g_trafficReader);
}

namespace {

void lf_updateLamp(UdpReader& reader) {
    uint32_t count = reader.datagramCount.load();
    bool quiet = count == reader.lampCount;
    reader.lampCount = count;
    if (quiet) {
        gf_setReaderLamp(reader.isTraffic, g_lampQuiet);
        reader.lit = false;
    } else if (!reader.lit) {
        reader.lit = true;
        gf_setReaderLamp(reader.isTraffic, g_lampArriving);
    }
}

}  // namespace

void gf_updateReaderLamps() {
    if (!gf_rtLampOn()) return;
    lf_updateLamp(g_weatherReader);
    lf_updateLamp(g_trafficReader);
}

void gf_resetReaders() {
    g_lastTrafficTime.store(0.0);
    {
        std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
        g_trafficReader.seenCallsigns.clear();
    }
    // stopRequested is not cleared here: gf_startReader clears it for every new thread, and a reset
    // on the run thread (a lost RealTraffic) while the exit thread stops the readers must not cancel
    // that stop, or the stop's join would wait for ever.
    g_weatherReader.datagramCount = 0;
    g_weatherReader.lampCount = 0;
    g_weatherReader.qnh = 1013;
    g_trafficReader.lit = true;
    g_weatherReader.lit = true;
}

void gf_reportReaderError(bool traffic, std::string_view message) {
    gf_setStatus(qel::format("The {} has stopped with an error: {}", traffic ? "TrafficReader " : "WeatherReader", message),
                 true);
    g_readerError.exchange(true);
}
