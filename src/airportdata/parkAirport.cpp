/*
 * Keeps the one shared park airport behind a mutex, together with a counter of its changes. The
 * functions that change it do so under the lock and raise the counter before letting go. A reader
 * can therefore poll the counter without locking and copy the view only when the number differs
 * from the one it kept.
 */
#include "airportdata/parkAirport.h"

#include <mutex>

namespace {
std::mutex s_parkAirportMutex;
ParkAirportView s_parkAirport;
// Raised under the mutex after every change.
std::atomic<uint64_t> s_version{0};

void lf_changed() { s_version.fetch_add(1, std::memory_order_release); }
}  // namespace

std::atomic<bool> g_staticParkingActive{false};

ParkAirportView gf_parkAirportView() {
    std::lock_guard lock(s_parkAirportMutex);
    return s_parkAirport;
}

ParkAirportView gf_parkAirportView(uint64_t& version) {
    std::lock_guard lock(s_parkAirportMutex);
    // Relaxed is enough here: the counter is raised only with this mutex held, so the number and
    // the copy belong together.
    version = s_version.load(std::memory_order_relaxed);
    return s_parkAirport;
}

uint64_t gf_parkAirportVersion() { return s_version.load(std::memory_order_acquire); }

void gf_setParkAirport(const std::string& icao, const std::string& iata, double latitude, double longitude,
                       double elevationFt) {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.icao = icao;
    s_parkAirport.iata = iata;
    s_parkAirport.latitude = latitude;
    s_parkAirport.longitude = longitude;
    s_parkAirport.elevationFt = elevationFt;
    lf_changed();
}

void gf_setParkElevation(double elevationFt) {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.parkElevationFt = elevationFt;
    lf_changed();
}

void gf_clearParkElevation() {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.parkElevationFt.reset();
    lf_changed();
}

void gf_resetParkAirport() {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport = ParkAirportView{};
    lf_changed();
}

// The callback runs with the mutex held and must not call back into the locking functions here,
// since std::mutex is not recursive. The counter rises even if the callback changes nothing.
void gf_updateParkAirport(const std::function<void(ParkAirportView&)>& change) {
    std::lock_guard lock(s_parkAirportMutex);
    change(s_parkAirport);
    lf_changed();
}
