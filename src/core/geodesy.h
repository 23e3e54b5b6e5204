#pragma once
// Great-circle geometry on a sphere on which one minute of arc is one nautical mile. Positions in
// degrees, headings and bearings in radians [0, 2π) clockwise from true north, distances in nm.
#include <numbers>

struct LatLon {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
};

inline constexpr double g_degToRad = 0.017453292519943295;
inline constexpr double g_radToDeg = 57.29577951308232;
inline constexpr double g_earthDiameterNm = 6875.493541569878;    // 2R, R = 10800 / π
inline constexpr double g_radiansPerFoot = 4.787404208238998e-8;  // 1 / (R × 6076.11549)
inline constexpr double g_feetPerNm = 6076.11549;                  // as the radians per foot take it
inline constexpr double g_metresPerDegreeLat = 111132.95;         // local curve coordinates
inline constexpr double g_twoPi = 2.0 * std::numbers::pi;

// Haversine distance in nm.
double gf_distanceNm(const LatLon& a, const LatLon& b);
// True when the difference of latitude alone shows that a and b lie farther apart than `nm`: no great
// circle is shorter than it (60 nm per degree), so a caller can skip the trigonometry. False when it
// cannot tell, and for a latitude beyond a pole, which gf_distanceNm measures over the pole.
inline bool gf_latitudeShowsFarther(const LatLon& a, const LatLon& b, double nm)
{
    constexpr double nmPerDegree = 60.0;
    constexpr double marginNm = 1e-6;  // far above the rounding of the distance
    const bool onGlobe = a.latitude >= -90.0 && a.latitude <= 90.0 && b.latitude >= -90.0 && b.latitude <= 90.0;
    const double dLat = a.latitude - b.latitude;
    return onGlobe && (dLat < 0 ? -dLat : dLat) * nmPerDegree > nm + marginNm;
}
// Initial great-circle bearing in [0, 2π).
double gf_initialBearing(const LatLon& from, const LatLon& to);
// The point `distanceFt` feet along the great circle leaving `start` on `bearing` (radians).
LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFt);
// The signed turn from a to b in radians; in [-π, π] for inputs in [0, 2π).
double gf_angleDiff(double a, double b);
// False inside the null-position box (latitude 0..0.0009, longitude 0..0.05, inclusive), where the
// simulator puts the user aircraft before a flight is loaded.
bool gf_positionIsSet(double latitude, double longitude);
inline bool gf_positionIsSet(const LatLon& position) { return gf_positionIsSet(position.latitude, position.longitude); }
