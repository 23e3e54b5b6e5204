#include "core/bezier.h"

#include <cmath>

bool gf_bezierPoint(const GroundCurve& curve, double x, LatLon& position, double& heading)
{
    if (std::isnan(curve.controlEast) || std::isnan(curve.controlNorth)) return false;
    // An empty range would divide by zero below.
    if (!(curve.tEnd > curve.tStart)) return false;
    // A NaN parameter lies on no curve: refused like one beyond its ends, not turned into a NaN position.
    if (!(x >= curve.tStart && x <= curve.tEnd)) return false;

    const double t = (x - curve.tStart) / (curve.tEnd - curve.tStart);
    const double u = 1.0 - t;
    const double east = 2.0 * u * t * curve.controlEast + t * t * curve.endEast;
    const double north = 2.0 * u * t * curve.controlNorth + t * t * curve.endNorth;
    const double dEast = 2.0 * u * curve.controlEast + 2.0 * t * (curve.endEast - curve.controlEast);
    const double dNorth = 2.0 * u * curve.controlNorth + 2.0 * t * (curve.endNorth - curve.controlNorth);

    double h = std::atan2(dEast, dNorth);
    if (h < 0.0) h += g_twoPi;
    else if (h >= g_twoPi) h -= g_twoPi;
    heading = h;

    if (std::isnan(east) || std::isnan(north)) {
        position = {north, east};
    } else {
        position.latitude = curve.originLat + north / g_metresPerDegreeLat;
        position.longitude = curve.originLon + east / (g_metresPerDegreeLat * std::cos(curve.originLat * g_degToRad));
    }
    return true;
}
