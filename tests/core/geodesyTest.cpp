/*
 * Checks the spherical navigation functions row by row against values that can be worked out by
 * hand. Positions are latitude and longitude in degrees, bearings and turns are in radians,
 * distances in nautical miles or, for the destination point, in feet. Many rows sit where such
 * formulas tend to break: the date line, the poles and antipodal points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geodesy.h"

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(Geodesy, Distance)
{
    struct Row { const char* name; LatLon a, b; double expected, tolerance; };
    // One degree of a great circle is 60 nautical miles, so half the globe is 180 * 60 = 10800.
    // Near antipodes a tiny rounding error moves the arc far more, hence the wider tolerance.
    const Row rows[] = {
        {"same point", {52.3, 4.76}, {52.3, 4.76}, 0.0, 0.0},
        {"one degree along the equator", {0, 0}, {0, 1}, 60.0, 1e-9},
        {"one degree of latitude", {10, 20}, {11, 20}, 60.0, 1e-9},
        {"across the date line", {0, 179.5}, {0, -179.5}, 60.0, 1e-9},
        {"pole to pole", {90, 0}, {-90, 0}, 10800.0, 1e-6},
        {"antipodal on the equator", {0, 0}, {0, 180}, 10800.0, 1e-6},
        {"near-antipodal", {45.0, 10.0}, {-45.0, -170.0 + 1e-12}, 10800.0, 1e-3},
        {"across the pole", {89, 0}, {89, 180}, 120.0, 1e-6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double d = gf_distanceNm(row.a, row.b);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_NEAR(d, row.expected, row.tolerance);
    }
}

TEST(Geodesy, DistanceNeverNaNNearAntipodes)
{
    // Rounding pushes the haversine term just above 1 for some of these pairs.
    for (int i = 0; i < 2000; ++i) {
        // Runs from -89 to about 88.9 degrees of latitude, and the second longitude reaches
        // 359.82, so values beyond 180 have to work too.
        const double lat = -89.0 + i * 0.089;
        const double lon = -180.0 + i * 0.18;
        const double d = gf_distanceNm({lat, lon}, {-lat, lon + 180.0});
        ASSERT_FALSE(std::isnan(d)) << lat << " " << lon;
        ASSERT_NEAR(d, 10800.0, 1e-3);
    }
}

TEST(Geodesy, InitialBearing)
{
    struct Row { const char* name; LatLon from, to; double expected; };
    const Row rows[] = {
        {"north", {0, 0}, {1, 0}, 0.0},
        {"east", {0, 0}, {0, 1}, pi / 2},
        {"south", {0, 0}, {-1, 0}, pi},
        {"west, no negative bearing", {0, 0}, {0, -1}, 3 * pi / 2},
        {"east across the date line", {0, 179.5}, {0, -179.5}, pi / 2},
        {"west across the date line", {0, -179.5}, {0, 179.5}, 3 * pi / 2},
        {"from the north pole", {90, 0}, {0, 0}, pi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double bearing = gf_initialBearing(row.from, row.to);
        EXPECT_NEAR(bearing, row.expected, 1e-9);
        EXPECT_GE(bearing, 0.0);
        EXPECT_LT(bearing, 2 * pi);
    }
}

TEST(Geodesy, DestinationPoint)
{
    struct Row { const char* name; LatLon start; double bearing, feet; LatLon expected; };
    // A degree is 60 * 6076.11549 feet. Going one degree east from 179.99 gives 180.99, which must
    // come back as 180.99 - 360 = -179.01.
    const Row rows[] = {
        {"one nautical mile north", {0, 0}, 0.0, 6076.11549, {1.0 / 60.0, 0}},
        {"one degree east", {0, 0}, pi / 2, 60 * 6076.11549, {0, 1}},
        {"east over the date line wraps", {0, 179.99}, pi / 2, 60 * 6076.11549, {0, -179.01}},
        {"west over the date line wraps", {0, -179.99}, 3 * pi / 2, 60 * 6076.11549, {0, 179.01}},
        {"nothing moved", {47.5, 8.5}, 1.0, 0.0, {47.5, 8.5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LatLon p = gf_destinationPoint(row.start, row.bearing, row.feet);
        EXPECT_NEAR(p.latitude, row.expected.latitude, 1e-9);
        EXPECT_NEAR(p.longitude, row.expected.longitude, 1e-9);
    }
    // Out and back over a pole lands on the other meridian.
    const LatLon over = gf_destinationPoint({89, 0}, 0.0, 120 * 6076.11549);
    // 120 nautical miles are 2 degrees, one up to the pole and one down the other side. The
    // longitude may be 180 or -180, the same meridian.
    EXPECT_NEAR(over.latitude, 89.0, 1e-9);
    EXPECT_NEAR(std::fabs(over.longitude), 180.0, 1e-9);
}

TEST(Geodesy, AngleDiff)
{
    struct Row { const char* name; double a, b, expected; };
    // The result is b - a brought within half a turn, positive to the right: 6.2 - 0.1 = 6.1
    // exceeds pi, so 2 * pi comes off and about -0.18 is left.
    const Row rows[] = {
        {"small turn left across 0", 0.1, 6.2, 6.1 - 2 * pi},
        {"small turn right across 0", 6.2, 0.1, 2 * pi - 6.1},
        {"equal", 1.0, 1.0, 0.0},
        {"plain right", 1.0, 2.0, 1.0},
        {"plain left", 2.0, 1.0, -1.0},
        {"exactly half a turn", 0.0, pi, pi},
        {"half a turn the other way", pi, 0.0, -pi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(gf_angleDiff(row.a, row.b), row.expected, 1e-12);
    }
}

TEST(Geodesy, NullPositionBox)
{
    struct Row { const char* name; double lat, lon; bool set; };
    // A position counts as unset from 0 to 0.0009 latitude and 0 to 0.05 longitude, edges
    // included; leaving that box on one axis is enough.
    const Row rows[] = {
        {"origin", 0, 0, false},
        {"upper corner inclusive", 0.0009, 0.05, false},
        {"latitude just above", 0.00091, 0, true},
        {"longitude just above", 0, 0.0501, true},
        {"negative latitude", -0.0001, 0, true},
        {"negative longitude", 0, -0.0001, true},
        {"a real airport", 52.3, 4.76, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_positionIsSet(row.lat, row.lon), row.set);
        EXPECT_EQ(gf_positionIsSet(LatLon{row.lat, row.lon}), row.set);
    }
}
