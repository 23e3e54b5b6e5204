#pragma once
// The plain records that carry one live flight from the traffic reader to the AI traffic.
// FlightIdent is also the head of every aircraft record, so its text forms name an aircraft in
// every AI log line.
#include <cstdint>
#include <optional>
#include <string>

struct FlightIdent {
    std::string airline;       // ICAO airline code
    std::string type;          // ICAO aircraft type designator
    std::string origin;        // as reported
    std::string destination;   // as reported
    std::string callsign;
    std::string coupledCallsign1;
    std::string coupledCallsign2;
    std::string registration;  // at most 12 characters from a traffic datagram
    bool coupledSearched = false;

    // "{:3} {:4}" of airline and type: "KLM B738".
    std::string airlineTypeText() const;
    // "AMS->LHR"; eight blanks when both ends are unknown.
    std::string routeText() const;
    // "{:8}" of the callsign.
    std::string callsignText() const;
    // callsign, registration, route, airline and type in columns: the aircraft in log lines.
    std::string text() const;
    // callsign, registration and airline/type, without the route.
    std::string shortText() const;
    // airline/type, a blank, the registration: the key of an aircraft without a livery.
    std::string matchKey() const;

    // Not empty, not "@@@@@@@@", at most 8 characters.
    bool hasValidCallsign() const;
    // Three upper-case letters followed by a digit give the airline; otherwise nothing changes.
    bool airlineFromCallsign();
};

struct TrackPoint {
    double lat = 0.0;                // degrees
    double lon = 0.0;                // degrees
    std::optional<double> roll;      // radians, simulator sign convention; absent on the ground
    std::optional<double> heading;   // radians, true, in (0, 2 pi]
    double altitude = 0.0;           // feet; exactly 0 is "on the ground"
    double gs = 0.0;                 // knots
    double track = 0.0;              // degrees
    double vs = 0.0;                 // feet per minute
    double tas = 0.0;                // knots
    int32_t dueTick = 0;             // AI step at which the point is flown
    bool airborne = false;
    bool stationary = false;
    bool trueHeadingFromAdsb = false;
};

struct FlightRecord : FlightIdent {
    TrackPoint point;
    double timestamp = 0.0;  // seconds since 1970, UTC
    uint32_t hexid = 0;      // transponder address; up to 10000 only for statically parked aircraft
    uint32_t checksum = 0;   // carried along, not verified
};
