/*
 * Checks what addTrackPoint does with a new report, depending on the phase the aircraft is in. A
 * report may be appended, changed before it is appended, used only to learn something, or lead to
 * the removal of the aircraft. The tests put an aircraft into a phase by setting its fields
 * directly, add points, and then read the track, the state and the stand.
 */
#include <gtest/gtest.h>

#include "liveai/liveTestSupport.h"
#include "realtraffic/reportQueue.h"

namespace {
using AdmissionTest = LiveTest;

TrackPoint pointAt(double lat, double lon, double gs, int32_t due, double altitude = 0.0) {
    TrackPoint p;
    p.lat = lat;
    p.lon = lon;
    p.gs = gs;
    p.dueTick = due;
    p.altitude = altitude;
    // The airborne flag follows from the altitude, so a point built without one counts as on the
    // ground.
    p.airborne = altitude != 0.0;
    return p;
}

TEST_F(AdmissionTest, NewAircraftCollectsPointsInDueOrder) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simWaiting);
    live.phase = g_phaseNew;
    live.addTrackPoint(pointAt(52.05, 4.0, 10, 300));  // due before the last point (400): one step after it
    ASSERT_EQ(live.track.size(), 3u);
    EXPECT_EQ(live.track.back().dueTick, 401);
}

TEST_F(AdmissionTest, StandingStillNearTheLastPoint) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simWaiting);
    const TrackPoint last = live.track.back();
    // The step of 0.0001 degrees and the speed of 3 both count as no movement: the point is stored
    // with the old position and speed 0.
    live.addTrackPoint(pointAt(last.lat + 0.0001, last.lon, 3, 900));  // within 0.00015 degrees
    ASSERT_EQ(live.track.size(), 3u);
    EXPECT_TRUE(live.track.back().stationary);
    EXPECT_EQ(live.track.back().lat, last.lat);
    EXPECT_EQ(live.track.back().gs, 0.0);
    // Standing still in the air is refused.
    live.addTrackPoint(pointAt(last.lat, last.lon, 0, 1000, 3000.0));
    EXPECT_EQ(live.track.size(), 3u);
}

TEST_F(AdmissionTest, PushBackOnlyLearnsTheTurn) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    live.phase = g_phasePushBack;
    live.pushBackStep = 2;
    live.position.heading = 0.0;
    TrackPoint p = pointAt(52.1, 4.0, 5, 900);
    // The nose points to 0 and the report moves towards 30 degrees, so the turn is to the right.
    // The track keeps its two points, because the push back follows its own path.
    p.track = 30.0;
    live.addTrackPoint(p);
    EXPECT_EQ(live.track.size(), 2u);
    EXPECT_TRUE(live.pushTurnKnown);
    EXPECT_TRUE(live.pushTurnRight);
}

TEST_F(AdmissionTest, TooLongATrackRemovesTheAircraft) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    live.phase = g_phaseTaxi;
    while (live.track.size() <= 200) live.track.push_back(live.track.back());
    // The loop above leaves 201 points, one more than 200, and the next report then gives the
    // aircraft up.
    live.addTrackPoint(pointAt(52.5, 4.0, 10, 90000));
    EXPECT_EQ(live.simState, g_simRemoving);
}

TEST_F(AdmissionTest, ParkedAircraftLeavesItsStandWhenReportsMoveAway) {
    // The stand starts occupied, so that its release further down can be seen.
    gf_addTestStand("A1", 52.0, 4.0).occupied = true;
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    // A parked aircraft has a single point, which makes an appended report visible as a second
    // one.
    live.track.resize(1);
    live.phase = g_phaseParked;
    live.previousPhase = g_phaseNew;
    live.standId = 1;
    live.standLatitude = 52.0;
    live.standLongitude = 4.0;
    live.onGround = true;
    // At the stand: only watched.
    live.addTrackPoint(pointAt(52.0, 4.0, 0, 900));
    EXPECT_EQ(live.track.size(), 1u);
    EXPECT_TRUE(live.reportAtStand);
    // 150 m away (beyond 85 m, within 200 m): it leaves, the stand is free.
    live.addTrackPoint(pointAt(52.00135, 4.0, 5, 1000));
    EXPECT_EQ(live.track.size(), 2u);
    EXPECT_TRUE(live.leftStand);
    EXPECT_FALSE(g_stands[0].occupied);
    // Far away (beyond 200 m) the aircraft is removed.
    live.addTrackPoint(pointAt(52.01, 4.0, 5, 1100));
    EXPECT_EQ(live.simState, g_simRemoving);
}

TEST_F(AdmissionTest, FastGroundReportsStartTheTakeOffRoll) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    live.phase = g_phaseTaxi;
    // The last point is fast as well, so the new report at 80 follows another fast one.
    live.track.back().gs = 60.0;
    live.addTrackPoint(pointAt(52.03, 4.0, 80, 900));
    EXPECT_TRUE(live.takeoffStarted);
    // The roll also brings its own limits for being late or early against the track.
    EXPECT_EQ(live.lateLimitTicks, 5000);
    EXPECT_EQ(live.earlyLimitTicks, 3000);
    EXPECT_EQ(gf_queuedEvents().size() > 0, true);
}
}  // namespace
