#pragma once
// Whether a position lies within a radius of a centre, decided as the haversine distance decides it
// (gf_distanceNm(centre, position) <= radius, with gf_latitudeShowsFarther in front), but without its
// trigonometry for nearly every position: the traffic reader asks it for every datagram (the traffic
// radius) and for every report on the ground (the park airport's 5 nm).
//
// The haversine term h = sin²(Δlat/2) + cos(lat1)·cos(lat2)·sin²(Δlon/2) is estimated with short
// polynomials (relative error below 2e-5) and compared with sin²(radius/2R) within a margin far wider
// than that error and the rounding of gf_distanceNm; only a position inside the margin, a few in
// ten thousand at the edge, is measured exactly. The longitude difference is brought into
// [-180, 180] first, so the antimeridian is no edge, and cos(lat2) is taken as the sine of the
// distance to the pole, exact in relative terms up to the poles.
#include <numbers>

#include "core/geodesy.h"

class RadiusBound {
public:
    // For a radius of 0 or less, beyond 5000 nm, not a number, or a centre that is not on the globe,
    // every position is measured exactly.
    void set(const LatLon& centre, double radiusNm);
    // Inline: the reader asks it once or twice for every datagram.
    [[gnu::always_inline]] bool contains(const LatLon& position) const;

    const LatLon& centre() const { return m_centre; }
    double radiusNm() const { return m_radiusNm; }

private:
    bool containsExactly(const LatLon& position) const;

    LatLon m_centre;
    double m_radiusNm = 0.0;
    double m_cosCentre = 0.0;
    double m_insideBelow = -1.0;  // h at or below: inside
    double m_outsideAbove = 2.0;  // h at or above: outside
    bool m_estimate = false;      // false: every position is measured exactly
};

namespace radiusBoundDetail {
inline constexpr double g_halfDegreeRad = std::numbers::pi / 360.0;

// sin x for |x| <= π/2 from its series up to x^9, relative error below 4e-6 there, in pairs of terms
// (Estrin), so that the three sines of a test take a few multiplications in turn rather than ten.
inline double sine(double x) {
    const double y = x * x;
    const double y2 = y * y;
    const double low = 1.0 - y * (1.0 / 6);
    const double mid = 1.0 / 120 - y * (1.0 / 5040);
    const double high = 1.0 / 362880;
    return x * (low + y2 * (mid + y2 * high));
}
}  // namespace radiusBoundDetail

[[gnu::always_inline]] inline bool RadiusBound::contains(const LatLon& position) const {
    using radiusBoundDetail::g_halfDegreeRad;
    using radiusBoundDetail::sine;
    const double lat = position.latitude;
    double dLon = position.longitude - m_centre.longitude;
    if (!m_estimate || !(lat >= -90.0 && lat <= 90.0 && dLon >= -360.0 && dLon <= 360.0))
        return containsExactly(position);
    // gf_latitudeShowsFarther for a centre and a position on the globe, written out to stay inline.
    const double dLat = lat - m_centre.latitude;
    if ((dLat < 0 ? -dLat : dLat) * 60.0 > m_radiusNm + 1e-6) return false;
    if (dLon > 180.0) dLon -= 360.0;
    else if (dLon < -180.0) dLon += 360.0;
    const double sinLat = sine(dLat * g_halfDegreeRad);
    const double sinLon = sine(dLon * g_halfDegreeRad);
    const double cosLat = sine((90.0 - (lat < 0 ? -lat : lat)) * (2.0 * g_halfDegreeRad));
    const double h = sinLat * sinLat + m_cosCentre * cosLat * sinLon * sinLon;
    if (h <= m_insideBelow) return true;
    if (h >= m_outsideAbove) return false;
    return containsExactly(position);
}
