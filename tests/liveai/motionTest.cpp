// Motion on the record: the climb-out after rotation, the flare, the approach and the go-around, the
// landing roll's turn-off and the ground turn on a curve.
#include <gtest/gtest.h>

#include <cmath>

#include "airportdata/parkAirport.h"
#include "core/geodesy.h"
#include "liveai/liveTestSupport.h"
#include "liveai/trackTestSupport.h"
#include "liveai/track.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/weatherReader.h"
#include "simlink/ids.h"

namespace {

using MotionTest = LiveTest;

// Headings and pitches in the record are radians; the tests write them in degrees times this
// factor.
constexpr double DEG = g_degToRad;


// A record in flight with round performance values, which the expected numbers below build on.
// Pitch is negative with the nose up, so the climb pitch of -12 degrees is steeper than the
// rotation's -8.
LiveAircraft& lf_flying(double altitude, int32_t phase) {
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady, 47.0, 8.0, altitude);
    // Both are set alike, so the record does not look as if it had just changed its phase.
    live.phase = live.previousPhase = phase;
    live.onGround = false;
    live.staticCgHeightFt = 10;
    live.staticPitch = 0.5 * DEG;
    live.rotationPitch = -8 * DEG;
    live.climbPitch = -12 * DEG;
    live.rotationTicks = 200;
    live.climbTicks = 300;
    live.flareTicks = 400;
    live.maxClimbStepFt = 0.5;
    return live;
}

// The climb rate grows in stages as climbCounter runs down from 0 to -300. The gear goes up once
// on the way, and the phase ends only when the height above ground allows it.
TEST_F(MotionTest, ClimbOutStagesGearUpAndPhaseFourOnlyAboveEightHundredFeet) {
    LiveAircraft& live = lf_flying(1000, g_phaseTakeOff);
    live.climbCounter = 1;  // the rotation is over
    live.altitudeStep = 1.0;
    live.position.pitch = -12 * DEG;  // at the climb pitch
    live.agl = 500;
    std::vector<double> climbed;
    // The counter starts at 1 and drops by one per move, so entry i belongs to c = -i and 301
    // moves end exactly on the first full step.
    for (int i = 0; i < 301; ++i) {
        const double before = live.position.altitude;
        live.moveOneFrame();
        climbed.push_back(live.position.altitude - before);
    }
    EXPECT_NEAR(climbed[0], 0.0, 1e-9);     // c = 0: no climb yet
    EXPECT_NEAR(climbed[1], 0.1, 1e-9);     // c = -1
    EXPECT_NEAR(climbed[99], 0.1, 1e-9);    // c = -99
    EXPECT_NEAR(climbed[100], 0.2, 1e-9);   // c = -100
    EXPECT_NEAR(climbed[199], 0.2, 1e-9);
    EXPECT_NEAR(climbed[200], 0.5, 1e-9);
    EXPECT_NEAR(climbed[299], 0.5, 1e-9);
    EXPECT_NEAR(climbed[300], 1.0, 1e-9);   // c = -300: the first full step
    const auto gear = gf_queuedEvents(EVT_GEAR_SET);
    // Exactly one event over all 301 moves, so the gear command is not repeated at every step.
    ASSERT_EQ(gear.size(), 1u);
    EXPECT_EQ(gear[0].data, 0u);
    live.moveOneFrame();
    EXPECT_EQ(live.phase, g_phaseTakeOff);  // below 800 ft above ground it stays in the climb-out
    // The limit itself is enough: at exactly 800 ft the next move changes the phase.
    live.agl = 800;
    live.moveOneFrame();
    EXPECT_EQ(live.phase, g_phaseAirborne);
    // Back at its starting value, no longer counting the climb-out.
    EXPECT_EQ(live.climbCounter, 1);
    const auto throttle = gf_queuedEvents(EVT_THROTTLE_SET);
    ASSERT_FALSE(throttle.empty());
    EXPECT_EQ(throttle.back().data, 11468u);
}

// Flies down to a field at 0 ft and checks at which height each flare stage begins, and that the
// pitch stops at its limit.
TEST_F(MotionTest, FlareStagesByHeightAndTheNoseNeverAboveFourDegrees) {
    gf_setParkAirport("EHAM", "AMS", 47.0, 8.0, 0.0);
    LiveAircraft& live = lf_flying(60, g_phaseAirborne);
    live.approaching = true;
    // In feet per step: at 6000 steps per minute this is a descent of 1200 ft/min.
    live.altitudeStep = -0.2;
    live.pitchStep = 0;
    live.position.pitch = -1 * DEG;
    const double cg = live.staticCgHeightFt;
    int32_t lastStage = 0;
    double lowestPitch = 0;
    // The step count only guards against a flare that never reaches the ground; even at the final
    // rate the last 13 ft take about 520 steps.
    for (int i = 0; i < 5000 && live.position.altitude > 0; ++i) {
        // Set before the move, since the stage is chosen by the height above ground.
        live.agl = live.position.altitude;  // flat ground at the field's elevation
        live.moveOneFrame();
        if (live.flareStage != lastStage) {
            SCOPED_TRACE(live.flareStage);
            EXPECT_EQ(live.flareStage, lastStage + 1);
            // Indexed by stage, with entry 0 as a filler. With the centre of gravity at 10 ft the
            // stages begin at 40, 30, 20 and 13 ft.
            const double thresholds[] = {0, cg + 30, cg + 20, cg + 10, cg + 3};
            EXPECT_LE(live.agl, thresholds[live.flareStage]);
            // One move descends 0.2 ft at most, so a stage that begins more than a foot below its
            // threshold came late.
            EXPECT_GT(live.agl, thresholds[live.flareStage] - 1);
            lastStage = live.flareStage;
        }
        lowestPitch = std::min(lowestPitch, live.position.pitch);
    }
    EXPECT_EQ(lastStage, 4);
    EXPECT_DOUBLE_EQ(live.altitudeStep, -0.025);
    // The same rate in feet per minute: -0.025 times 6000 is -150, so step and track point agree.
    EXPECT_DOUBLE_EQ(live.track.front().vs, -150);
    // Nose up is negative, so the lowest value is the highest nose.
    EXPECT_GE(lowestPitch, -4 * DEG - 1e-12);
    EXPECT_NEAR(lowestPitch, -4 * DEG, 1e-9);  // it reached the cap and stopped there
}

// The aircraft starts 3 nm south of the field and descends towards it, which begins the approach;
// a climb on the next segment then breaks it off.
TEST_F(MotionTest, ApproachBeginsWithinTenMilesAndAGoAroundFollowsAClimb) {
    gf_setParkAirport("EHAM", "AMS", 47.05, 8.0, 0.0);
    // Equal to the due tick of the first point, so that point counts as reached when the track
    // advances.
    g_aiTick = 1000;
    LiveAircraft& live = lf_flying(2000, g_phaseAirborne);
    live.agl = 2000;
    // With no stand assigned, the start of the approach is expected to queue the aircraft for the
    // search, as checked below.
    live.standId = 0;
    live.track.assign({gf_trackPoint(47.0, 8.0, 2000, 150, 1000, -700), gf_trackPoint(47.01, 8.0, 1800, 150, 1300, -700),
                       gf_trackPoint(47.02, 8.0, 1600, 150, 1600, -700)});
    lf_advanceTrack(live);
    EXPECT_TRUE(live.approaching);
    EXPECT_EQ(live.earlyLimitTicks, 3000);
    EXPECT_EQ(live.lateLimitTicks, 3000);
    ASSERT_FALSE(gf_queuedEvents(EVT_THROTTLE_SET).empty());
    EXPECT_EQ(gf_queuedEvents(EVT_THROTTLE_SET).back().data, 4914u);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 16383u);
    EXPECT_EQ(gf_queuedEvents(EVT_GEAR_SET).back().data, 1u);
    ASSERT_FALSE(g_coupledSearchQueue.empty());
    EXPECT_EQ(g_coupledSearchQueue.back(), live.hexid);

    // Climbing at 700 ft/min on the approach: one go-around.
    live.track.front().vs = 700;
    live.track.push_back(gf_trackPoint(47.03, 8.0, 1800, 150, 1900, 700));
    // Time jumps to the due tick of the front point, so the climbing segment begins without flying
    // the one before.
    g_aiTick = live.track.front().dueTick;
    lf_advanceTrack(live);
    EXPECT_FALSE(live.approaching);
    EXPECT_TRUE(live.goAround);
    EXPECT_EQ(gf_queuedEvents(EVT_THROTTLE_SET).back().data, 16383u);
    EXPECT_EQ(gf_queuedEvents(EVT_GEAR_SET).back().data, 0u);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 0u);
}

// The ground points carry altitude 0 although the field lies at 400 ft, so the descent has to aim
// at the park airport's elevation, and the pressure setting must not shift it.
TEST_F(MotionTest, TouchdownSegmentDescendsToTheFieldWithLowQnh) {
    struct Row {
        int32_t qnh;
        bool park;
    } rows[] = {{1013, true}, {1013, false}, {1000, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.qnh << (row.park ? " with" : " without") << " park airport");
        // Clears what the previous row left behind; above all the row without a park airport would
        // otherwise still find one. Tick and pressure are set after it.
        gf_resetLiveTestState();
        if (row.park) gf_setParkAirport("EHAM", "AMS", 47.05, 8.0, 400.0);
        g_qnhHpa = row.qnh;
        g_aiTick = 1000;
        LiveAircraft& live = lf_flying(1400, g_phaseAirborne);
        live.approaching = true;
        live.agl = 1000;
        live.track.assign({gf_trackPoint(47.0, 8.0, 1400, 140, 1000, -700), gf_trackPoint(47.005, 8.0, 0, 140, 1300),
                           gf_trackPoint(47.01, 8.0, 0, 120, 1600)});
        lf_advanceTrack(live);
        // Timed at the approach speed; down to the field over the segment, else at -601 ft/min.
        const int32_t n = live.track.front().dueTick - 1000;
        // The 0.005 degrees of latitude are 0.3 nm, which at 140 kt take 7.71 s or 771 steps, in
        // place of the 300 that the reports' own times would give.
        EXPECT_NEAR(n, 771, 1);
        // With the field known, 1000 ft over 771 steps are about -1.297 ft per step. Without it
        // the fixed rate gives about -0.1.
        EXPECT_NEAR(live.altitudeStep, row.park ? (400.0 - 1400.0) / n : -601.0 / 6000, 1e-9);
        EXPECT_EQ(gf_queuedEvents(EVT_GEAR_SET).back().data, 1u);
    }
    // The pressure is global, so the standard value is put back for the tests that follow.
    g_qnhHpa = 1013;
}

// The headings lie on both sides of north: from 359 to 2 degrees is a turn of 3 degrees, not 357,
// and must not end the landing roll.
TEST_F(MotionTest, LandingRollOnARunwayNearNorthTurnsOffOnlyWhenTheAircraftTurns) {
    LiveAircraft& live = lf_flying(0, g_phaseTaxi);
    live.onGround = true;
    live.landed = true;
    live.touchdownHeading = 359 * DEG;
    live.position.heading = 2 * DEG;
    live.track.assign({gf_trackPoint(47.0, 8.0, 0, 120, 100), gf_trackPoint(47.01, 8.0, 0, 100, 400)});
    live.landingRollStep();
    EXPECT_TRUE(live.landed);
    // Slower but still straight: the flaps are partly retracted while the roll goes on, so speed
    // alone does not count as the turn-off.
    live.track.front().gs = 80;
    live.landingRollStep();
    EXPECT_TRUE(live.landed);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 3072u);
    // Now 21 degrees away from the touchdown heading, which does count as leaving the runway.
    live.position.heading = 20 * DEG;
    live.landingRollStep();
    EXPECT_FALSE(live.landed);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 0u);
    EXPECT_EQ(gf_queuedEvents(EVT_TAXI_LIGHTS_SET).back().data, 1u);
    EXPECT_EQ(gf_queuedEvents(EVT_LANDING_LIGHTS_SET).back().data, 0u);
}

// Moves an aircraft through a right-angled corner on the ground and checks that the curve ends on
// the point after it, facing along the next leg.
TEST_F(MotionTest, GroundCurveRoundsTheCornerAndEndsOnTheNextHeading) {
    g_aiTick = 1000;
    LiveAircraft& live = lf_flying(0, g_phaseTaxi);
    live.onGround = true;
    live.turnRate = live.turnRateWork = 0.1 * DEG;
    // North 111 m, then east: a 90 degree corner at the next point.
    live.track.assign({gf_trackPoint(47.0, 8.0, 0, 15, 1000), gf_trackPoint(47.001, 8.0, 0, 15, 1300),
                       gf_trackPoint(47.001, 8.0015, 0, 15, 1600), gf_trackPoint(47.001, 8.003, 0, 15, 1900)});
    lf_advanceTrack(live);
    ASSERT_TRUE(live.curveActive());
    EXPECT_NEAR(live.curveTurnDeg, 90, 0.01);
    // The curve itself turns the nose, so no separate heading turn may run beside it.
    EXPECT_FALSE(live.headingTurn);
    // Of the four points the first was reached and the second is the corner, so the track now
    // begins with the end of the curve.
    ASSERT_EQ(live.track.size(), 2u);  // the corner point was taken into the curve
    // Read before moving, as the loop runs up to this tick, one move per tick.
    const int32_t due = live.track.front().dueTick;
    for (g_aiTick = 1000; g_aiTick.load() < due; g_aiTick.fetch_add(1)) live.moveOneFrame();
    // 1e-6 degrees of latitude are about 0.11 m, much tighter than the 2 degrees allowed for the
    // heading.
    EXPECT_NEAR(live.position.latitude, 47.001, 1e-6);
    EXPECT_NEAR(live.position.longitude, 8.0015, 1e-6);
    EXPECT_NEAR(live.position.heading, 90 * DEG, 2 * DEG);
}

}  // namespace
