#include "airportdata/parkAirport.h"

#include <mutex>

namespace {
std::mutex s_parkAirportMutex;
ParkAirportView s_parkAirport;
}  // namespace

std::atomic<bool> g_staticParkingActive{false};

ParkAirportView gf_parkAirportView() {
    std::lock_guard lock(s_parkAirportMutex);
    return s_parkAirport;
}

void gf_setParkAirport(const std::string& icao, const std::string& iata, double latitude, double longitude,
                       double elevationFt) {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.icao = icao;
    s_parkAirport.iata = iata;
    s_parkAirport.latitude = latitude;
    s_parkAirport.longitude = longitude;
    s_parkAirport.elevationFt = elevationFt;
}

void gf_setParkElevation(double elevationFt) {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.parkElevationFt = elevationFt;
}

void gf_clearParkElevation() {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport.parkElevationFt.reset();
}

void gf_resetParkAirport() {
    std::lock_guard lock(s_parkAirportMutex);
    s_parkAirport = ParkAirportView{};
}

void gf_updateParkAirport(const std::function<void(ParkAirportView&)>& change) {
    std::lock_guard lock(s_parkAirportMutex);
    change(s_parkAirport);
}
