#pragma once
// The weather reader: one JSON object per datagram from RealTraffic, of which only "QNH" is used,
// for example {"ICAO":"EHAM","QNH":1013.25,"METAR":"..."}. The value may be an integer, a number
// with decimals or a string holding an integer; values above 1080 are hundredths of an inch of
// mercury. A plausible QNH (930..1080 hPa) is published to the AI motion and the main window.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "realtraffic/udpReader.h"

// The QNH the AI motion uses, hPa; 1013 at start and after the reset of the live traffic.
extern std::atomic<int32_t> g_qnhHpa;

class WeatherReader : public UdpReader {
public:
    WeatherReader() : UdpReader("QNH Reader", false) {}
    // Stops and joins a thread still running, while the reader is whole (onStopped is its own).
    ~WeatherReader() override;

    void processDatagram() override;
    void onStopped() override;

    std::atomic<int32_t> qnh{0};  // last published, hPa; 1013 after gf_resetReaders (another thread)
    // Datagrams processed, for tests that wait for the reader.
    std::atomic<uint32_t> processedCount{0};
};

extern WeatherReader g_weatherReader;

// The QNH rules on one datagram text (the reader's processDatagram calls it with `datagram`).
void lf_processWeather(WeatherReader& reader, std::string_view text);
