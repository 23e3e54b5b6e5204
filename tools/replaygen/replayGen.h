#pragma once
// The recording generator: turns a small description of flights at one airport into a recording for
// the replay peer (one traffic datagram per line with its send time), with a report every 2 s per
// aircraft and realistic speeds, altitudes and headings.
//
// Description (one item per line, '#' starts a comment):
//   start 1767225600                        timestamp of the recording's second 0 (default)
//   interval 2                              seconds between two reports of one aircraft (default)
//   airport EHAM 52.3086 4.7639 -11         code, latitude, longitude, elevation in feet
//   runway 18R 52.3622 4.7119 183.2 3800    name, threshold latitude, longitude, heading deg, length m
//   stand G3 52.3105 4.7713 270             id, latitude, longitude, heading deg of a parked aircraft
//   arrival KLM1234 B738 PH-BXA 4840257 at=0 runway=18R stand=G3 from=EGLL
//       approaches from 10 nm, lands, rolls out, taxies to the stand and stays there
//   departure KLM1571 E190 PH-EXA 4840300 at=30 stand=G5 runway=18R to=LFPG
//       waits at the stand, pushes back, taxies to the runway, takes off and climbs to 8000 ft
//   overflight DLH400 A346 D-AIHA 3950001 at=0 lat=52.0 lon=4.2 heading=45 alt=36000 gs=480 duration=600
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/geodesy.h"

namespace replaygen {

struct Runway {
    std::string name;
    LatLon threshold;
    double headingDeg = 0.0;
    double lengthM = 0.0;
};

struct Stand {
    std::string id;
    LatLon position;
    double headingDeg = 0.0;
};

struct Airport {
    std::string icao;
    LatLon position;
    double elevationFt = 0.0;
    std::vector<Runway> runways;
    std::vector<Stand> stands;
};

enum class Kind { Arrival, Departure, Overflight };

struct Flight {
    Kind kind = Kind::Arrival;
    std::string callsign, type, registration;
    uint32_t hexid = 0;
    double startS = 0.0;
    std::string runway, stand, origin, destination;
    // overflights
    LatLon from;
    double headingDeg = 0.0, altitudeFt = 0.0, groundSpeedKt = 0.0, durationS = 0.0;
    // departures: metres of the take-off run to the lift-off
    double takeoffRunM = 1800.0;
};

struct Description {
    double startEpoch = 1767225600.0;  // 2026-01-01 00:00 UTC
    double intervalS = 2.0;
    Airport airport;
    std::vector<Flight> flights;
};

// False with a message naming the line for an item it does not understand.
bool parseDescription(std::istream& in, Description& out, std::string& error);

// One report of a flight.
struct Report {
    double t = 0.0;  // seconds from the recording's start
    LatLon position;
    double altitudeFt = 0.0;  // 0 on the ground
    double groundSpeedKt = 0.0;
    double trackDeg = 0.0;
    double headingDeg = 0.0;
    double verticalSpeedFpm = 0.0;
    bool onGround = false;
};

// The reports of one flight, one per interval. Throws std::runtime_error for an unknown runway or stand.
std::vector<Report> gf_flyFlight(const Description& description, const Flight& flight);
// The traffic datagram of one report.
std::string gf_datagram(const Description& description, const Flight& flight, const Report& report);
// Every flight's datagrams with their send times, in time order.
std::vector<std::pair<double, std::string>> gf_generate(const Description& description);
// "<seconds> <datagram>" lines.
void gf_writeRecording(std::ostream& out, const std::vector<std::pair<double, std::string>>& lines);

}  // namespace replaygen
