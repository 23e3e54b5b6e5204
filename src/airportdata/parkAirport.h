#pragma once
// The park airport as other threads see it: the traffic reader's ground and height filters read it on
// their own thread while the static parking and the airport file reader change it on the run thread.
// Every field is read and written together under one lock, so a reader never mixes an old and a new
// airport (code from one, position or elevation from the other).
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct ParkAirportView {
    std::string icao;      // empty: no park airport
    std::string iata;      // may be empty
    double latitude{};     // degrees
    double longitude{};    // degrees
    double elevationFt{};  // feet, the park airport's elevation as chosen from the airport list
    // Elevation in feet read from the park airport's airport file (its "altitude" parameter); absent
    // while no airport file is loaded. The traffic reader's ground filter uses it when known.
    std::optional<double> parkElevationFt;

    bool isSet() const { return !icao.empty(); }
};

// A consistent copy of the whole view.
ParkAirportView gf_parkAirportView();
// The same, with the number of changes it belongs to.
ParkAirportView gf_parkAirportView(uint64_t& version);
// The number of changes of the view so far: a reader that keeps a copy (the traffic reader, for every
// datagram) takes a new one only when it moved on.
uint64_t gf_parkAirportVersion();

// Sets code, IATA code, position and chosen elevation together; keeps the file elevation as it is.
void gf_setParkAirport(const std::string& icao, const std::string& iata, double latitude, double longitude,
                       double elevationFt);

// The airport file reader stores the file's elevation (feet) and marks it known.
void gf_setParkElevation(double elevationFt);
// Static parking ends: the file elevation is no longer known.
void gf_clearParkElevation();

// Reset of the live traffic: codes empty, position and elevation 0, file elevation absent.
void gf_resetParkAirport();

// Any other change made atomically with respect to readers of the view.
void gf_updateParkAirport(const std::function<void(ParkAirportView&)>& change);

// Set when the park airport's airport file has been loaded, cleared when static parking there ends.
extern std::atomic<bool> g_staticParkingActive;
