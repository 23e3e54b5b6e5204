// The radius test of the traffic reader: positions just inside and just outside circles around the
// poles, across the antimeridian and in between, where a cheap estimate that is wrong by a little
// decides a report the wrong way.
#include "realtraffic/radiusBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "core/geodesy.h"

namespace {

struct Circle {
    const char* name;
    LatLon centre;
    double radiusNm;
};

const Circle g_circles[] = {
    {"Amsterdam, the traffic radius", {52.3086, 4.7639}, 40.0},
    {"Amsterdam, the park airport's 5 nm", {52.3086, 4.7639}, 5.0},
    {"near the north pole, the pole inside", {89.9, 30.0}, 40.0},
    {"on the north pole", {90.0, 0.0}, 100.0},
    {"near the south pole, the pole just outside", {-89.2, -120.0}, 45.0},
    {"on the antimeridian", {10.0, 180.0}, 40.0},
    {"west of the antimeridian", {-35.0, -179.8}, 60.0},
    {"the equator at the antimeridian, a small circle", {0.0, -179.99}, 2.0},
    {"a circle of a few hundred feet", {40.0, -73.8}, 0.05},
    {"a wide circle in the north", {60.0, 170.0}, 3000.0},
    {"radius zero: measured exactly", {52.0, 4.0}, 0.0},
    {"beyond the estimated radii: measured exactly", {52.0, 4.0}, 6000.0},
};

// What the reader decided before the estimate existed.
bool lf_exactlyInside(const Circle& c, const LatLon& p) {
    return !(gf_latitudeShowsFarther(c.centre, p, c.radiusNm) || gf_distanceNm(c.centre, p) > c.radiusNm);
}

LatLon lf_onGlobe(LatLon p) {
    p.latitude = std::clamp(p.latitude, -90.0, 90.0);
    p.longitude = std::clamp(p.longitude, -180.0, 180.0);
    return p;
}

}  // namespace

// Points at a fraction of the radius around the centre, on every bearing: those below 1 are inside,
// those above outside, also the ones a hair away from the edge.
TEST(RadiusBound, PointsJustInsideAndOutsideOnEveryBearing) {
    const double fractions[] = {0.0, 0.5, 0.9, 0.99, 0.999, 0.99995, 0.9999999, 0.999999999,
                                1.000000001, 1.0000001, 1.00005, 1.001, 1.01, 1.1, 2.0, 5.0};
    for (const Circle& c : g_circles) {
        SCOPED_TRACE(c.name);
        RadiusBound bound;
        bound.set(c.centre, c.radiusNm);
        for (int deg = 0; deg < 360; deg += 15) {
            for (double f : fractions) {
                const LatLon p = lf_onGlobe(
                    gf_destinationPoint(c.centre, deg * g_degToRad, c.radiusNm * f * g_feetPerNm));
                const bool expected = lf_exactlyInside(c, p);
                if (c.radiusNm > 0 && (f < 0.9999 || f > 1.0001)) {
                    ASSERT_EQ(expected, f < 1.0);  // the table itself
                }
                ASSERT_EQ(bound.contains(p), expected)
                    << qel::format("bearing {} fraction {} at {:.12f} {:.12f}, {} nm", deg, f, p.latitude,
                                   p.longitude, gf_distanceNm(c.centre, p));
            }
        }
    }
}

// A position whose distance is the radius itself is inside; one ulp of radius less, it is outside.
TEST(RadiusBound, ExactlyAtTheRadiusIsInside) {
    for (const Circle& c : g_circles) {
        SCOPED_TRACE(c.name);
        for (int deg = 5; deg < 360; deg += 40) {
            const LatLon p = lf_onGlobe(gf_destinationPoint(c.centre, deg * g_degToRad, c.radiusNm * g_feetPerNm));
            const double at = gf_distanceNm(c.centre, p);
            RadiusBound bound;
            bound.set(c.centre, at);
            EXPECT_TRUE(bound.contains(p)) << deg;
            bound.set(c.centre, std::nextafter(at, 0.0));
            EXPECT_EQ(bound.contains(p), lf_exactlyInside({c.name, c.centre, std::nextafter(at, 0.0)}, p)) << deg;
        }
    }
}

// A dense band of positions around the edge near the poles and the antimeridian, against the exact
// rule one by one: an estimate off by a millionth, or a margin too narrow for it, shows here.
TEST(RadiusBound, DenseBandAroundTheEdgeAgreesWithTheExactRule) {
    for (const Circle& c : g_circles) {
        SCOPED_TRACE(c.name);
        RadiusBound bound;
        bound.set(c.centre, c.radiusNm);
        int disagree = 0;
        for (int step = 0; step < 3600; ++step) {
            const double bearing = step * 0.1 * g_degToRad;
            // Within ±5e-5 of the radius, and every other one within ±5e-8.
            const double spread = step % 2 ? 5e-5 : 5e-8;
            const double f = 1.0 + ((step % 41) - 20) / 20.0 * spread;
            const LatLon p = lf_onGlobe(gf_destinationPoint(c.centre, bearing, c.radiusNm * f * g_feetPerNm));
            if (bound.contains(p) != lf_exactlyInside(c, p)) ++disagree;
        }
        EXPECT_EQ(disagree, 0);
    }
}

// Positions off the globe or not numbers are measured exactly, as before.
TEST(RadiusBound, PositionsOffTheGlobeAreMeasuredExactly) {
    const Circle c{"Amsterdam", {52.3086, 4.7639}, 40.0};
    RadiusBound bound;
    bound.set(c.centre, c.radiusNm);
    const LatLon positions[] = {{52.3, 364.76}, {52.3, -355.24}, {91.0, 4.7}, {std::nan(""), 4.7}, {52.3, std::nan("")}};
    for (const LatLon& p : positions) EXPECT_EQ(bound.contains(p), lf_exactlyInside(c, p)) << p.latitude << " " << p.longitude;
}
