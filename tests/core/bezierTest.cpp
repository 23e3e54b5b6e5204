/*
 * Checks the point and heading that gf_bezierPoint computes on a curve given in metres north and
 * east of an origin. One quarter turn with a known shape serves all cases: the first test compares
 * positions and headings along it, the second spoils one part at a time and expects a refusal that
 * leaves the outputs alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/bezier.h"

namespace {

constexpr double g_nan = std::numeric_limits<double>::quiet_NaN();

// A quarter turn: start heading north, end heading east, 100 m north and 100 m east of the start.
GroundCurve lf_quarterTurn()
{
    GroundCurve curve;
    curve.originLat = 50.0;
    curve.originLon = 8.0;
    curve.tStart = 0.0;
    curve.endNorth = 100.0;
    curve.endEast = 100.0;
    curve.tEnd = 1.0;
    // The control point lies due north of the start and due west of the end. The curve leaves
    // towards it and arrives from it, which makes the headings north and east.
    curve.controlEast = 0.0;
    curve.controlNorth = 100.0;
    return curve;
}

}  // namespace

TEST(Bezier, PointsAndHeadings)
{
    const GroundCurve curve = lf_quarterTurn();
    // A degree of longitude shrinks with the cosine of the latitude, so metres east are divided by
    // it. At the midpoint the weights are 1/4, 1/2 and 1/4: north is 50 + 25 = 75 m, east is 25 m,
    // and the direction is halfway between north and east.
    const double cosLat = std::cos(50.0 * std::numbers::pi / 180.0);
    struct Row { const char* name; double x, lat, lon, heading; };
    const Row rows[] = {
        {"start is the origin heading north", 0.0, 50.0, 8.0, 0.0},
        {"end point heading east", 1.0, 50.0 + 100.0 / 111132.95, 8.0 + 100.0 / (111132.95 * cosLat), std::numbers::pi / 2},
        {"midpoint heading north-east", 0.5, 50.0 + 75.0 / 111132.95, 8.0 + 25.0 / (111132.95 * cosLat), std::numbers::pi / 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LatLon position;
        double heading = -1;
        ASSERT_TRUE(gf_bezierPoint(curve, row.x, position, heading));
        EXPECT_NEAR(position.latitude, row.lat, 1e-12);
        EXPECT_NEAR(position.longitude, row.lon, 1e-12);
        EXPECT_NEAR(heading, row.heading, 1e-12);
    }

    // A curve turning west gives a heading in [0, 2π), not a negative one.
    GroundCurve west = curve;
    west.endEast = -100.0;
    LatLon position;
    double heading = 0;
    ASSERT_TRUE(gf_bezierPoint(west, 1.0, position, heading));
    EXPECT_NEAR(heading, 3 * std::numbers::pi / 2, 1e-12);
}

TEST(Bezier, NoPointOutsideTheCurve)
{
    struct Row { const char* name; double tStart, tEnd, controlEast, x; };
    // NaN compares false with everything, so the range test has to be one that NaN fails. An empty
    // range has no point either, even for the x that equals both its ends.
    const Row rows[] = {
        {"beyond the end", 0.0, 1.0, 0.0, 1.0001},
        {"before the start", 0.0, 1.0, 0.0, -0.1},
        {"no curve", 0.0, 1.0, g_nan, 0.5},
        {"empty range, x on it", 1.0, 1.0, 0.0, 1.0},
        {"reversed range", 1.0, 0.0, 0.0, 0.5},
        {"NaN range", g_nan, g_nan, 0.0, 0.5},
        {"NaN parameter", 0.0, 1.0, 0.0, g_nan},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GroundCurve curve = lf_quarterTurn();
        curve.tStart = row.tStart;
        curve.tEnd = row.tEnd;
        curve.controlEast = row.controlEast;
        LatLon position{1.0, 2.0};
        double heading = 3.0;
        EXPECT_FALSE(gf_bezierPoint(curve, row.x, position, heading));
        EXPECT_EQ(position.latitude, 1.0);  // outputs untouched
        EXPECT_EQ(position.longitude, 2.0);
        EXPECT_EQ(heading, 3.0);
    }
}
