// Rules of motion in the air and on the ground: descent and climb steps, attitude steps, the
// climb-out and the flare, the configurations, ground turns, curves, splits and throttle.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geodesy.h"
#include "liveai/airRules.h"
#include "liveai/groundRules.h"

namespace {

constexpr double DEG = g_degToRad;

TEST(TouchdownDescent, ByQnhAndPark) {
    struct Row {
        const char* name;
        int32_t qnh;
        bool park;
        // Feet per step. Down to the elevation it is the height difference over the steps, (400 -
        // 1400) / 500 = -2; otherwise it is a rate in ft/min over 6000 steps a minute, so -601
        // gives about -0.1002.
        double expectedStep;
        std::optional<double> expectedVs;
    } rows[] = {
        {"QNH 1013 with a park airport: down to its elevation", 1013, true, (400.0 - 1400.0) / 500, std::nullopt},
        {"QNH 1000 with a park airport", 1000, true, (400.0 - 1400.0) / 500, std::nullopt},
        {"QNH 1013 without park airport: -601", 1013, false, -601.0 / 6000, -601.0},
        {"QNH 1014 with park airport: the approach rate", 1014, true, -700.0 / 6000, -700.0},
        {"QNH 1020 without park airport: the approach rate", 1020, false, -700.0 / 6000, -700.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // After the park flag come the elevation 400, the height 1400, the 500 steps left and the
        // approach rate -700. In the rows with a QNH above 1013 the approach rate is used with or
        // without a park airport.
        const DescentStep d = gf_touchdownDescent(row.qnh, row.park, 400, 1400, 500, -700);
        EXPECT_DOUBLE_EQ(d.altitudeStep, row.expectedStep);
        EXPECT_EQ(d.vs, row.expectedVs);
    }
}

TEST(ApproachDescentRate, NearGroundAndQnhCorrected) {
    // At 100 ft a fixed -600 replaces the mean of the two rates. At 500 ft the mean holds, (-800 -
    // 700) / 2 = -750, and the pressure correction is added to it.
    EXPECT_DOUBLE_EQ(gf_approachDescentRate(100, -800, -800, 1013), -600);
    EXPECT_DOUBLE_EQ(gf_approachDescentRate(500, -800, -700, 1013), -750);
    EXPECT_DOUBLE_EQ(gf_approachDescentRate(500, -800, -700, 1023), -810);  // 10 hPa: 60 ft/min more
    EXPECT_DOUBLE_EQ(gf_approachDescentRate(500, -100, -100, 1013), -601);  // never shallower
}

TEST(AltitudeSteps, CruiseClimbsLowDownAndCapsTheClimb) {
    // The step is target minus current height over the number of steps: (5000 - 6000) / 1000 = -1.
    // On the next line the quotient would be 4, and the last argument caps it.
    EXPECT_DOUBLE_EQ(gf_cruiseAltitudeStep(5000, 6000, 1000, 3000, 1.5), -1);
    EXPECT_DOUBLE_EQ(gf_cruiseAltitudeStep(5000, 1000, 1000, 3000, 1.5), 1.5);  // capped
    // The plain quotient would be (500 - 900) / 1000 = -0.4. With 800 or 1000 as the fourth
    // argument a climb of 0.2 takes its place.
    EXPECT_DOUBLE_EQ(gf_cruiseAltitudeStep(500, 900, 1000, 800, 1.5), 0.2);    // low: never descends
    EXPECT_DOUBLE_EQ(gf_cruiseAltitudeStep(500, 900, 1000, 1000, 1.5), 0.2);   // 1000 ft is still low
    EXPECT_DOUBLE_EQ(gf_climbAltitudeStep(1000, 500, 1000, 1.5), 0.5);
    EXPECT_DOUBLE_EQ(gf_climbAltitudeStep(400, 500, 1000, 1.5), 0);
}

TEST(AttitudeSteps, PitchAndBankLimitedPerCategory) {
    // Level flight: target -3 degrees; from 0 in 10 steps the large category's 0.0075 deg cap holds.
    EXPECT_NEAR(gf_airPitchStep(0, 0, 10, 2), -0.0075 * DEG, 1e-12);
    EXPECT_NEAR(gf_airPitchStep(0, 0, 100000, 2), -3 * DEG / 100000, 1e-12);
    // Climb limited to 2400 ft/min: target -3 - 4 x 2.2 degrees.
    EXPECT_NEAR(gf_airPitchStep(6000, 0, 100000, 2), -(3 + 4 * 2.2) * DEG / 100000, 1e-12);
    // Descent of 1200 (half counted): target -3 + 2.2 degrees.
    EXPECT_NEAR(gf_airPitchStep(-1200, 0, 100000, 2), (-3 + 2.2) * DEG / 100000, 1e-12);
    // A right turn (positive) banks negative, limited to 30 degrees for large and 0.02 deg per step.
    EXPECT_NEAR(gf_bankStepForTurn(1.0, 100000, 0, 2), -30 * DEG / 100000, 1e-12);
    // Ten steps are too few to reach the bank, so the cap decides: 0.015 degree for category 3,
    // positive because the turn is to the left.
    EXPECT_NEAR(gf_bankStepForTurn(-1.0, 10, 0, 3), 0.015 * DEG, 1e-12);
}

TEST(ClimbOut, OneStepNoneThenTenthFifthHalfAndGearUpOnTheFirstFullStep) {
    int none = 0, tenth = 0, fifth = 0, half = 0, gearUps = 0, firstFull = 0;
    // The counter runs down from 0. It goes on to -400, past the first full step, to show that the
    // gear is raised once and not again.
    for (int32_t c = 0; c >= -400; --c) {
        const ClimbOutStep s = gf_climbOutStep(c);
        // Shares are compared exactly, which works as long as the function returns these same
        // literals; a computed share could slip past the branches and make the counts fail.
        if (s.altitudeShare == 0) ++none;
        else if (s.altitudeShare == 0.1) ++tenth;
        else if (s.altitudeShare == 0.2) ++fifth;
        else if (s.altitudeShare == 0.5) ++half;
        else if (s.altitudeShare == 1.0 && firstFull == 0) firstFull = c;
        if (s.gearUp) {
            ++gearUps;
            EXPECT_EQ(c, -300);
        }
    }
    // 1 + 99 + 100 + 100 = 300, just the steps from 0 to -299 before the first full one, so no
    // later step falls back to one of the smaller shares.
    EXPECT_EQ(none, 1);
    EXPECT_EQ(tenth, 99);
    EXPECT_EQ(fifth, 100);
    EXPECT_EQ(half, 100);
    EXPECT_EQ(firstFull, -300);
    EXPECT_EQ(gearUps, 1);
}

TEST(Flare, StagesByHeightAndTheirSettings) {
    const double cg = 10;
    struct Row {
        const char* name;
        int32_t stage;
        // Either height starts the flare at 40. After that agl decides: in the row "1 waits" h is
        // 0 and the stage still holds at an agl of 31.
        double h, agl;
        int32_t expected;
    } rows[] = {
        {"high: no flare", 0, 60, 60, 0},
        {"field height starts it", 0, 40, 60, 1},
        {"or the height above ground", 0, 60, 40, 1},
        {"1 waits", 1, 0, 31, 1},
        {"1 to 2", 1, 0, 30, 2},
        {"2 to 3", 2, 0, 20, 3},
        {"3 to 4", 3, 0, 13, 4},
        {"4 stays", 4, 0, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_flareNextStage(row.stage, row.h, row.agl, cg), row.expected);
    }
    // At 6000 steps a minute -0.1 ft is 600 ft/min and -0.05 ft is 300, so the four values checked
    // form a falling row of 600, 450, 300 and 150 ft/min.
    EXPECT_DOUBLE_EQ(gf_flareStageSetting(1).altitudeStep, -0.1);
    EXPECT_DOUBLE_EQ(gf_flareStageSetting(2).vs, -450);
    EXPECT_DOUBLE_EQ(gf_flareStageSetting(3).altitudeStep, -0.05);
    EXPECT_DOUBLE_EQ(gf_flareStageSetting(4).vs, -150);
    EXPECT_DOUBLE_EQ(g_flarePitchLimitRad, -4 * DEG);
}

TEST(Configuration, CruiseThrottleGearFlapsAndTheApproachDecision) {
    EXPECT_EQ(gf_cruiseThrottle(-300, 3, 2), 2);
    EXPECT_EQ(gf_cruiseThrottle(-300, 3, 5), 4);
    EXPECT_EQ(gf_cruiseThrottle(500, 4, 2), 3);
    EXPECT_EQ(gf_cruiseThrottle(0, 3, 2), std::nullopt);

    EXPECT_TRUE(gf_cruiseGearFlaps(2400, 0, 2).gearUp);
    EXPECT_EQ(gf_cruiseGearFlaps(2400, 0, 2).flaps, 0);
    // The last argument is the flap setting in use: at 2100 with flaps 1 already out nothing is to
    // change, so the next result is empty.
    EXPECT_EQ(gf_cruiseGearFlaps(2100, 0, 0).flaps, 1);
    EXPECT_EQ(gf_cruiseGearFlaps(2100, 0, 1).flaps, std::nullopt);
    EXPECT_EQ(gf_cruiseGearFlaps(1500, 0, 1).flaps, 2);
    EXPECT_EQ(gf_cruiseGearFlaps(1500, 500, 1).flaps, std::nullopt);  // climbing: no flaps out

    struct Row {
        const char* name;
        double vs;
        bool approaching, parkNear, goAround;
        ApproachAction expected;
    } rows[] = {
        {"descending near the park airport: the approach begins", -300, false, true, false,
         ApproachAction::BeginApproach},
        {"descending far away: nothing", -300, false, false, false, ApproachAction::None},
        {"descending while approaching: nothing", -300, true, true, false, ApproachAction::None},
        {"level, approaching near: nothing", 0, true, true, false, ApproachAction::None},
        {"level, approaching without the park airport near: go around", 0, true, false, false,
         ApproachAction::GoAround},
        {"climbing fast: go around", 700, true, true, false, ApproachAction::GoAround},
        {"climbing fast once more: already sent", 700, false, true, true, ApproachAction::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_approachAction(row.vs, row.approaching, row.parkNear, row.goAround), row.expected);
    }
    EXPECT_DOUBLE_EQ(gf_approachHeightFt(2), 2050);
    EXPECT_DOUBLE_EQ(gf_approachHeightFt(0), 625);
}

TEST(GroundTurn, ShortWayByAtMostTheRemainingAngle) {
    struct Row {
        const char* name;
        // A difference of 0.4 degree is inside the dead band, while one of 1 degree is turned.
        // Across north the sum wraps, so 359 + 2 gives 1 and not 361.
        double heading, target, rate, expected;  // degrees
    } rows[] = {
        {"inside the dead band", 90, 90.4, 2, 90},
        {"turns right by the rate", 90, 120, 2, 92},
        {"turns left by the rate", 90, 60, 2, 88},
        {"over north to the right", 359, 20, 2, 1},
        {"over north to the left", 1, 340, 2, 359},
        {"near north inside the dead band", 359.8, 0.1, 2, 359.8},
        {"never past the target", 90, 91, 5, 91},
        {"never past the target over north", 358, 1, 5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double h = gf_turnToward(row.heading * DEG, row.target * DEG, row.rate * DEG) / DEG;
        EXPECT_NEAR(h, row.expected, 1e-9);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 360);
    }
    // A rate far above the dead band settles on the target instead of swinging around it.
    double h = 80 * DEG;
    // The heading goes 83, 86, 89, then turns only the remaining 1 degree to 90; the other six
    // rounds stay there.
    for (int i = 0; i < 10; ++i) h = gf_turnToward(h, 90 * DEG, 3 * DEG);
    EXPECT_NEAR(h / DEG, 90, 1e-9);
}

TEST(GroundTurn, PlanMidpointCurveOrSplit) {
    struct Row {
        const char* name;
        // Fields a row leaves out keep their defaults, and designated initializers must follow the
        // order of declaration. Some rows differ in one value that crosses a limit, such as 0.03
        // to 0.02 nm or 161 to 160 degrees.
        GroundTurnInput in;
        GroundTurnPlan expected;
    } rows[] = {
        {"small turn", {.turnDeg = 3, .distanceNm = 0.1}, GroundTurnPlan::Split},
        {"curve", {.turnDeg = 30, .distanceNm = 0.1, .frontGs = 15, .reportedSpacing = 300}, GroundTurnPlan::Curve},
        {"sharp, slow, long, wide: midpoint first",
         {.turnDeg = 90, .distanceNm = 0.03, .frontGs = 15, .reportedSpacing = 600}, GroundTurnPlan::Midpoint},
        {"sharp but short: curve", {.turnDeg = 90, .distanceNm = 0.02, .frontGs = 15, .reportedSpacing = 600},
         GroundTurnPlan::Curve},
        {"sharp but fast: curve", {.turnDeg = 90, .distanceNm = 0.03, .frontGs = 44, .reportedSpacing = 600},
         GroundTurnPlan::Curve},
        {"turn above 160: no curve", {.turnDeg = 161, .distanceNm = 0.02, .frontGs = 15, .reportedSpacing = 300},
         GroundTurnPlan::Split},
        {"at 160 still a curve", {.turnDeg = 160, .distanceNm = 0.02, .frontGs = 15, .reportedSpacing = 300},
         GroundTurnPlan::Curve},
        {"back to the front point: no curve",
         {.turnDeg = 90, .distanceNm = 0.02, .frontGs = 15, .reportedSpacing = 300, .frontDiffersFromNext2 = false},
         GroundTurnPlan::Split},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_groundTurnPlan(row.in), row.expected);
    }
}

TEST(GroundCurve, StartsAtTheOriginBendsTowardTheControlAndEndsAtTheEnd) {
    const LatLon origin{47.0, 8.0}, control{47.001, 8.0}, end{47.001, 8.0015};
    const GroundCurve c = gf_makeGroundCurve(origin, control, end);
    EXPECT_DOUBLE_EQ(c.controlEast, 0);
    // This is 0.001 degree of latitude times 111132.95 m per degree. East distances are shortened
    // by the cosine of the origin's latitude, about 0.682 at 47 degrees, so the end lies some
    // 113.7 m east.
    EXPECT_NEAR(c.controlNorth, 111.13295, 1e-9);
    EXPECT_NEAR(c.endEast, std::cos(47 * DEG) * 111132.95 * 0.0015, 1e-9);
    LatLon p;
    double heading = 0;
    ASSERT_TRUE(gf_bezierPoint(c, 0, p, heading));
    EXPECT_NEAR(p.latitude, 47.0, 1e-12);
    EXPECT_NEAR(heading, 0, 1e-9);  // leaving toward the control point, north
    // At this fraction the point is still about 0.2 mm west of the end, or 3e-9 degree of
    // longitude, which the tolerance of 1e-8 allows.
    ASSERT_TRUE(gf_bezierPoint(c, 0.999999, p, heading));
    EXPECT_NEAR(p.latitude, 47.001, 1e-8);
    EXPECT_NEAR(p.longitude, 8.0015, 1e-8);
    EXPECT_NEAR(heading, 90 * DEG, 1e-4);  // arriving eastward
}

TEST(SpeedSplit, MoreThanFiveKnotsOverAtLeastOneHundredMetres) {
    EXPECT_TRUE(gf_needsSpeedSplit(10, 20, 100.0 / 1852));
    EXPECT_FALSE(gf_needsSpeedSplit(10, 20, 99.0 / 1852));
    EXPECT_FALSE(gf_needsSpeedSplit(10, 15, 1));
    EXPECT_FALSE(gf_needsSpeedSplit(0, 0, 1));
    EXPECT_TRUE(gf_needsSpeedSplit(0, 6, 1));
}

TEST(FitTurnRate, SharpTurnsFasterGentleTurnsSlower) {
    const double rate = 0.05 * DEG;  // rad per step; a 90 degree turn takes k = round(90/rate/100) steps
    // The rate is in radians while the turn is in degrees: 90 / 0.000873 / 100 rounds to 1031
    // steps. Passing ten times as many steps below makes r = 10.
    const double k90 = std::round(90 / rate / 100);
    FittedTurnRate f = gf_fitTurnRate(rate, 90, static_cast<int32_t>(k90 * 10), 0.05);
    EXPECT_DOUBLE_EQ(f.rate, rate * 3);  // min(r = 10, 90 / 30)
    EXPECT_TRUE(f.raiseLimits);
    f = gf_fitTurnRate(rate, 60, 100000, 0.05);
    EXPECT_DOUBLE_EQ(f.rate, rate * 2);
    EXPECT_FALSE(f.raiseLimits);
    const double k20 = std::max(1.0, std::round(20 / rate / 100));
    f = gf_fitTurnRate(rate, 20, static_cast<int32_t>(k20), 0.05);  // r = 1 < 1.2
    EXPECT_DOUBLE_EQ(f.rate, rate);
    f = gf_fitTurnRate(rate, 20, static_cast<int32_t>(k20 * 4), 0.05);  // r = 4: min(4, 2, 30 m / 92.6 m x 4)
    // The third value, 4 x 30 / 92.6 or about 1.3, is the smallest, so this gentle turn gets its
    // rate divided by 1.3.
    EXPECT_NEAR(f.rate, rate / std::min({4.0, 2.0, 4 * 30.0 / 1852 / 0.05}), 1e-15);
    EXPECT_DOUBLE_EQ(gf_fitTurnRate(rate, 0, 1000, 0.05).rate, rate);
    EXPECT_DOUBLE_EQ(gf_fitTurnRate(rate, 30, 1000, 0).rate, rate);
}

TEST(GroundThrottle, TaxiIdleTakeOffRunByTheFirstSpeeds) {
    EXPECT_EQ(gf_groundThrottle(false, 2, 20, 20), 0);
    EXPECT_EQ(gf_groundThrottle(false, 5, 20, 20), 4);
    EXPECT_EQ(gf_groundThrottle(true, 5, 0, 0), 4);
    // One of the two speeds is enough, and the second has to be 5 kt higher for the same setting:
    // 25 or 30 gives 4, 20 or 25 gives 2, 15 or 20 gives 1.
    EXPECT_EQ(gf_groundThrottle(true, 2, 25, 10), 4);
    EXPECT_EQ(gf_groundThrottle(true, 2, 10, 30), 4);
    EXPECT_EQ(gf_groundThrottle(true, 2, 20, 10), 2);
    EXPECT_EQ(gf_groundThrottle(true, 2, 10, 25), 2);
    EXPECT_EQ(gf_groundThrottle(true, 2, 15, 10), 1);
    EXPECT_EQ(gf_groundThrottle(true, 2, 10, 20), 1);
    EXPECT_EQ(gf_groundThrottle(true, 2, 10, 10), 0);
}

TEST(RunwayTurnOff, WrappedDifferenceAcrossNorth) {
    struct Row {
        // Turned off means more than about 15 degrees from the touchdown heading: 75.1 against 60
        // is, 74.9 is not. The difference is wrapped first, so 11.1 against 356 counts as 15.1 and
        // not 344.9.
        double heading, touchdown;  // degrees
        bool turnedOff;
    } rows[] = {
        {2, 358, false}, {358, 2, false}, {359, 1, false}, {0, 359.9, false},
        {10, 356, false}, {11.1, 356, true}, {90, 60, true}, {75.1, 60, true}, {74.9, 60, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.heading << " after touchdown at " << row.touchdown);
        EXPECT_EQ(gf_turnedOffRunway(row.heading * DEG, row.touchdown * DEG), row.turnedOff);
    }
}

}  // namespace
