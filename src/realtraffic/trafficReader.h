#pragma once
// The traffic reader: one RealTraffic traffic datagram per aircraft position, for example
//
//   RTTFC,4840257,52.30910,4.76140,0,0,0,183.5,5.2,KLM1234,B738,PH-BXA,EGLL,EHAM,1767225600.50,,,adsb_icao,,,-1,,,-1,,183.0,,,A3,12345
//
// Fields used (0-based): 1 hexid, 2 latitude, 3 longitude, 4 altitude ft, 5 vertical speed ft/min,
// 7 track deg, 8 ground speed kt, 9 callsign, 10 ICAO type, 11 registration, 12 origin,
// 13 destination, 14 timestamp (s or ms since 1970), 15 flag, 17 data source, 20 TAS kt, 23 bank deg,
// 25 true heading deg, 28 emitter category, last: checksum. At least 29 fields.
//
// processLine checks the fields in a fixed order, applies the area, kind, ground and identity
// filters and hands an accepted FlightRecord to the intake queue, due 30 seconds later. A datagram
// that fails a rule is dropped without a log line.
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>
#include "core/flightRecord.h"
#include "airportdata/parkAirport.h"
#include "core/geodesy.h"
#include "realtraffic/radiusBound.h"
#include "realtraffic/udpReader.h"

// How processLine left a datagram; tests and the reader's counters read it.
enum class TrafficVerdict {
    Accepted,        // handed to the intake queue
    NotAccepted,     // valid, but the intake does not take reports now
    Vehicle,         // contains " VEH"
    TooFewFields,
    FieldError,      // code gives the field error
    Flagged,         // no registration and flag "F"
    OutsideRadius,
    KindOfAircraft,  // emitter category or type filter
    LowHexid,        // 10000 or less
    TooHigh,         // height filter near the park airport at the 10 nm range
    TowCallsign,
    BlockedCallsign, // "ERARMTR0"
    NoIdentity,      // neither registration nor callsign
    GroundAway,      // on the ground, not at the park airport
    Failed,          // an unexpected exception, logged
};

struct TrafficOutcome {
    TrafficVerdict verdict = TrafficVerdict::Accepted;
    int32_t code = 0;  // field error code (640..750) for FieldError
};

// The fields of one datagram: each "," ends a field; the text after the last comma is a field only when
// not empty; a text without a comma is one field. Kept as the places of the commas, found sixteen bytes
// at a time and written as small numbers into storage that the split keeps; a field is made into a view
// of the text only when the rules ask for it.
class DatagramFields {
public:
    // `text` must outlive the fields. Returns whether it holds a blank anywhere.
    bool split(std::string_view text);

    std::size_t size() const { return m_count; }
    std::string_view operator[](std::size_t i) const {
        const int32_t from = m_bounds[i] + 1;
        return {m_text + from, static_cast<std::size_t>(m_bounds[i + 1] - from)};
    }
    std::string_view back() const { return (*this)[m_count - 1]; }

private:
    const char* m_text = nullptr;
    std::size_t m_count = 0;
    std::vector<int32_t> m_bounds;  // -1, then the end of every field (a comma or the end of the text)
};

class TrafficReader : public UdpReader {
public:
    TrafficReader();
    // Stops and joins a thread still running, while the reader is whole (onStopped is its own).
    ~TrafficReader() override;

    void processDatagram() override;
    void onStopped() override;

    // The datagram in `datagram` through the rules; returns how it ended.
    TrafficOutcome processLine();

    // Written by the main-loop thread, read as one value here.
    void setRadiusCentre(double lat, double lon);
    LatLon radiusCentre() const;

    DatagramFields fields;                   // of the datagram in buffer
    std::mutex seenCallsignsMutex;           // every access to seenCallsigns holds it
    std::set<std::string> seenCallsigns;
    std::atomic<bool> collectCallsigns{false};

    // Static parking, while it chooses a park airport: empties the set and starts the collection.
    void startCollectingCallsigns();
    // The parking plan and its adjustment: stops the collection and takes the set, leaving it empty.
    std::set<std::string> takeSeenCallsigns();

    // Datagrams that reached processDatagram, and the outcome of the last one.
    std::atomic<uint32_t> processedCount{0};
    std::atomic<int32_t> lastVerdict{0};
    std::atomic<int32_t> lastCode{0};

    // The reader's own copies of what other threads set, each taken again (as one value, under its
    // owner's lock) only when it changed: the traffic radius around its centre, the park airport and
    // the 5 nm around it.
    const RadiusBound& trafficRadius();
    const ParkAirportView& parkAirport();
    const RadiusBound& groundCircle();  // after parkAirport()

    // The record the rules fill in place, one a datagram; an accepted one goes into the intake queue
    // as it is, and a free one of the queue takes its place. The last traffic time is not its timestamp
    // (which every datagram resets) but g_lastTrafficTime (core/timeText.h), set only when a timestamp
    // parsed.
    std::unique_ptr<FlightRecord> report = std::make_unique<FlightRecord>();

private:
    mutable std::mutex m_centreMutex;
    LatLon m_radiusCentre;
    std::atomic<uint64_t> m_centreVersion{0};  // raised under m_centreMutex with every new centre

    // Touched by the reader's thread only.
    RadiusBound m_trafficRadius;
    uint64_t m_trafficRadiusVersion = ~uint64_t{0};
    ParkAirportView m_parkAirport;
    RadiusBound m_groundCircle;
    uint64_t m_parkAirportVersion = ~uint64_t{0};
};

extern TrafficReader g_trafficReader;

// The split of DatagramFields as views. Returns whether the text holds a blank anywhere.
bool lf_splitFields(std::string_view text, std::vector<std::string_view>& fields);

// The number readers of the datagram: the leading number of the field, nothing before it; false
// when there is none. A non-finite value is no number. Inline: a datagram reads up to twelve numbers.
[[gnu::always_inline]] inline bool lf_leadingDouble(std::string_view field, double& value) {
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::general);
    return ec == std::errc() && std::isfinite(value);
}
[[gnu::always_inline]] inline bool lf_leadingU32(std::string_view field, uint32_t& value) {
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
    return ec == std::errc();
}
