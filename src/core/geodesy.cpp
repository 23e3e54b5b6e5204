/*
 * Great-circle calculations on a spherical earth, plus helpers for angles and unset positions.
 * Positions are in degrees, while bearings and angle differences are in radians. Distances come
 * out in nautical miles but go into gf_destinationPoint in feet.
 */
#include "core/geodesy.h"

#include <algorithm>
#include <cmath>

double gf_distanceNm(const LatLon& a, const LatLon& b)
{
    const double latA = a.latitude * g_degToRad;
    const double latB = b.latitude * g_degToRad;
    const double sinLat = std::sin((latA - latB) / 2.0);
    const double sinLon = std::sin((a.longitude - b.longitude) * g_degToRad / 2.0);
    double h = sinLat * sinLat + std::cos(latA) * std::cos(latB) * sinLon * sinLon;
    // Rounding can push h just above 1 for near-antipodal points, where asin would give NaN.
    h = std::clamp(h, 0.0, 1.0);
    // Haversine formula: h is the squared sine of half the central angle, hence the diameter as
    // factor.
    return g_earthDiameterNm * std::asin(std::sqrt(h));
}

double gf_initialBearing(const LatLon& from, const LatLon& to)
{
    const double latFrom = from.latitude * g_degToRad;
    const double latTo = to.latitude * g_degToRad;
    const double deltaLon = (to.longitude - from.longitude) * g_degToRad;
    double theta = std::atan2(std::sin(deltaLon) * std::cos(latTo),
                              std::cos(latFrom) * std::sin(latTo) - std::sin(latFrom) * std::cos(latTo) * std::cos(deltaLon));
    // atan2 gives -pi to pi; due west, -pi/2, becomes 3 pi/2.
    if (theta < 0.0) theta += g_twoPi;
    return theta;
}

LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFt)
{
    const double delta = distanceFt * g_radiansPerFoot;
    const double lat1 = start.latitude * g_degToRad;
    const double lon1 = start.longitude * g_degToRad;
    const double lat2 = std::asin(std::sin(lat1) * std::cos(delta) + std::cos(lat1) * std::sin(delta) * std::cos(bearing));
    double lon2 = lon1 + std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(lat1),
                                    std::cos(delta) - std::sin(lat1) * std::sin(lat2));
    // Keeps the longitude within half a turn across the date line: 181 degrees becomes -179.
    if (lon2 > std::numbers::pi) lon2 -= g_twoPi;
    else if (lon2 < -std::numbers::pi) lon2 += g_twoPi;
    return {lat2 * g_radToDeg, lon2 * g_radToDeg};
}

double gf_angleDiff(double a, double b)
{
    if (a < b) {
        double d = b - a;
        // Takes the short way round: from 0.1 to 6.2 the difference 6.1 becomes about -0.18. Only
        // one turn is removed, so both angles must come from the same turn.
        if (d > std::numbers::pi) d -= g_twoPi;
        return d;
    }
    if (a > b) return -gf_angleDiff(b, a);
    return 0.0;
}

bool gf_positionIsSet(double latitude, double longitude)
{
    // The edges belong to the box, so 0/0 counts as not set.
    const bool inBox = latitude >= 0.0 && latitude <= 0.0009 && longitude >= 0.0 && longitude <= 0.05;
    return !inBox;
}
