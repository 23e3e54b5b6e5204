#include "realtraffic/radiusBound.h"

#include <cmath>

namespace {

constexpr double g_estimatedUpToNm = 5000.0;
// The estimate is within 2e-5 of h relative (five factors of sines within 4e-6); the rounding of gf_distanceNm stays below 1e-15 absolute
// (the radians of a latitude near the pole are rounded to about 3e-16). Both margins are far wider.
constexpr double g_relativeMargin = 1e-4;
constexpr double g_absoluteMargin = 4e-15;

}  // namespace

void RadiusBound::set(const LatLon& centre, double radiusNm) {
    m_centre = centre;
    m_radiusNm = radiusNm;
    m_estimate = radiusNm > 0.0 && radiusNm <= g_estimatedUpToNm && centre.latitude >= -90.0 &&
                 centre.latitude <= 90.0 && centre.longitude >= -180.0 && centre.longitude <= 180.0;
    if (!m_estimate) return;
    m_cosCentre = std::cos(centre.latitude * g_degToRad);
    // d = 2R asin(sqrt(h)) <= radius exactly when h <= sin²(radius / 2R), radius / 2R being below π/2.
    const double s = std::sin(radiusNm / g_earthDiameterNm);
    const double limit = s * s;
    m_insideBelow = limit * (1.0 - g_relativeMargin) - g_absoluteMargin;
    m_outsideAbove = limit * (1.0 + g_relativeMargin) + g_absoluteMargin;
}

bool RadiusBound::containsExactly(const LatLon& position) const {
    return !(gf_latitudeShowsFarther(m_centre, position, m_radiusNm) || gf_distanceNm(m_centre, position) > m_radiusNm);
}
