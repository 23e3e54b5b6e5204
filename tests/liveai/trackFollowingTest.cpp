// Track following on the record: the set-up of a segment when a point falls due, the track end with
// its synthetic points and the removal when they are spent.
#include <gtest/gtest.h>

#include <cmath>

#include "airportdata/stands.h"
#include "core/geodesy.h"
#include "core/runState.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "liveai/liveTestSupport.h"
#include "liveai/trackTestSupport.h"
#include "liveai/track.h"
#include "realtraffic/reportQueue.h"

namespace {

using TrackFollowingTest = LiveTest;


// An aircraft in the simulator whose track is exactly these points, standing on the first.
LiveAircraft& lf_liveWithTrack(std::vector<TrackPoint> points, int32_t phase) {
    // The aircraft is placed on the first point, so the first segment starts without a jump.
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady, points[0].lat, points[0].lon, points[0].altitude);
    live.track.assign(points.begin(), points.end());
    // Both phases are set alike so that the first step sees no change of phase.
    live.phase = live.previousPhase = phase;
    live.onGround = points[0].altitude == 0;
    live.turnRate = live.turnRateWork = 0.05 * g_degToRad;
    live.pushSpeedKt = 5;
    return live;
}

// Steps the aircraft alone as the cycle does until `until`; returns the step of its removal or -1.
int32_t lf_fly(LiveAircraft& live, int32_t until) {
    // The tick goes up only after a full step, so on removal the returned value is the step in
    // which it happened.
    for (; g_aiTick.load() < until; g_aiTick.fetch_add(1)) {
        // A due point is handled before the move, so the move already uses the steps of the new
        // segment.
        if (!live.track.empty() && g_aiTick.load() >= live.track.front().dueTick) lf_advanceTrack(live);
        // Must come before front() is read below, as a removed aircraft may have no points left.
        if (live.simState != g_simReady || live.removePending) return g_aiTick.load();
        if (!live.track.front().stationary) live.moveOneFrame();
    }
    return -1;
}

// A step is 10 ms: 1.2 nm at 240 kt take 18 s, or 1800 steps, which would end at 2800.
TEST_F(TrackFollowingTest, SegmentReachesTheNextPointAtItsDueStep) {
    g_aiTick = 1000;
    LiveAircraft& live = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 5000, 240, 1000), gf_trackPoint(47.02, 8.0, 5000, 240, 1300),
                                           gf_trackPoint(47.04, 8.0, 5000, 240, 1600)},
                                          g_phaseAirborne);
    lf_advanceTrack(live);
    // 1.2 nm at 240 kt take 1800 steps; the late limit keeps it to 1300 + 1000.
    ASSERT_EQ(live.track.size(), 2u);
    EXPECT_EQ(live.track.front().dueTick, 2300);
    // Moves in steps 1000 to 2299, 1300 in all, and stops before the point at 2300 is itself taken
    // off.
    lf_fly(live, 2300);
    EXPECT_NEAR(live.position.latitude, 47.02, 1e-9);
}

// The points are only 5 steps apart, so the minimum of 25 applies and the due step becomes 1025
// instead of 1005. Both limits come down by 100, from 3000 to 2900.
TEST_F(TrackFollowingTest, ShortSegmentTakesTwentyFiveStepsAndStationaryNextRelaxesTheLimits) {
    g_aiTick = 1000;
    LiveAircraft& live = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 0, 0, 1000), gf_trackPoint(47.0, 8.0, 0, 0, 1005)},
                                          g_phaseTaxi);
    live.earlyLimitTicks = live.lateLimitTicks = 3000;
    lf_advanceTrack(live);
    ASSERT_EQ(live.track.size(), 1u);
    EXPECT_TRUE(live.track.front().stationary);  // same place: it stands
    EXPECT_EQ(live.track.front().dueTick, 1025);
    EXPECT_EQ(live.earlyLimitTicks, 2900);
    EXPECT_EQ(live.lateLimitTicks, 2900);
    EXPECT_DOUBLE_EQ(live.latStep, 0);
}

// The single point is used up at once, and the aircraft then stands on synthetic points although
// its last speed was 10 kt. Ten points in 3000 steps make about 300 steps, or 3 s, for each.
TEST_F(TrackFollowingTest, TaxiStopStandsForTenSyntheticPointsThenGoes) {
    g_aiTick = 1000;
    LiveAircraft& live = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 0, 10, 1000)}, g_phaseTaxi);
    const double lat = live.position.latitude;
    // 10000 is only a ceiling; if no removal came by then, the -1 would fail the lower bound
    // below.
    const int32_t removed = lf_fly(live, 10000);
    EXPECT_GE(removed, 1000 + 3000);
    EXPECT_LE(removed, 1000 + 3015);
    EXPECT_DOUBLE_EQ(live.position.latitude, lat);
    EXPECT_EQ(live.syntheticPoints, -1);
}

TEST_F(TrackFollowingTest, AirGrantsByUserDistanceAndCategoryOption) {
    struct Row {
        const char* name;
        double userLat;  // user at (userLat, 8.0); 0 lat and lon: unknown
        bool lightOption;
        int32_t category;
        bool autoTen;
        bool granted;
    } rows[] = {
        {"near the user", 47.1, true, 2, false, true},
        {"at the edge of the radius", 47.0 + 39.6 / 60, true, 2, false, false},
        {"user position unknown", 0.0, true, 2, false, true},
        {"automatic range at 10 nm", 47.1, true, 2, true, false},
        {"light aircraft switched off", 47.1, false, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh state, and the reset comes first so that it cannot undo the
        // values set below.
        gf_resetLiveTestState();
        g_aiTick = 1000;
        g_trafficRadiusNm = 40.0;
        g_autoRangeTen = row.autoTen;
        LIGHT_AIRCRAFT.current = row.lightOption;
        g_userSnapshot.latitude = row.userLat;
        g_userSnapshot.longitude = row.userLat == 0.0 ? 0.0 : 8.0;
        LiveAircraft& live = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 5000, 240, 1000)}, g_phaseAirborne);
        live.category = row.category;
        lf_advanceTrack(live);
        // A refusal may show as a changed simState or as a pending removal, so a grant needs both
        // to be clear.
        EXPECT_EQ(live.simState == g_simReady && !live.removePending, row.granted);
        if (row.granted) {
            EXPECT_EQ(live.syntheticPoints, 8);
            ASSERT_EQ(live.track.size(), 1u);
            // 8 s along the heading at 228 kt, timed at the mean speed of 234 kt on synthetic points.
            EXPECT_NEAR(live.track.front().dueTick, 1000 + 779, 1);
            // The first synthetic point has 95 % of the last speed: 228 kt. The distance of 8 s at
            // 228 kt, flown at 234 kt, takes 7.79 s, hence the 779 steps.
            EXPECT_NEAR(live.track.front().gs, 240 * 0.95, 1e-9);
        }
    }
    g_autoRangeTen = false;
    // The last row leaves the option off, which would carry over into later tests.
    LIGHT_AIRCRAFT.current = LIGHT_AIRCRAFT.defaultValue;
}

// With no further reports the aircraft stays in the simulator, but its stand is free for others
// again.
TEST_F(TrackFollowingTest, ParkedWithoutReportsKeepsItsPlaceForAWeekAndReleasesTheStand) {
    Stand& stand = gf_addTestStand("A1", 47.0, 8.0);
    stand.occupied = true;
    g_aiTick = 1000;
    LiveAircraft& live = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 0, 0, 1000)}, g_phaseParked);
    live.track.front().stationary = true;
    live.standId = stand.number;
    live.reportAtStand = true;
    lf_advanceTrack(live);
    ASSERT_EQ(live.track.size(), 1u);
    // One week in steps of 10 ms: 604800 s times 100.
    EXPECT_EQ(live.track.front().dueTick, 1000 + 60480000);
    EXPECT_TRUE(live.track.front().stationary);
    EXPECT_FALSE(g_stands[0].occupied);
    EXPECT_FALSE(live.reportAtStand);
    EXPECT_EQ(live.simState, g_simReady);
}

// Both aircraft get the same three points. The aeroplane loses the reached point and the
// stationary one in a single call, leaving one; the rotorcraft loses only the first and keeps the
// stationary one in front.
TEST_F(TrackFollowingTest, AirborneAeroplaneSkipsStationaryPointsARotorcraftHovers) {
    g_aiTick = 1000;
    TrackPoint still = gf_trackPoint(47.01, 8.0, 3000, 0, 1300);
    still.stationary = true;
    LiveAircraft& plane = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 3000, 120, 1000), still,
                                            gf_trackPoint(47.02, 8.0, 3000, 120, 1600)},
                                           g_phaseAirborne);
    lf_advanceTrack(plane);
    ASSERT_EQ(plane.track.size(), 1u);
    EXPECT_DOUBLE_EQ(plane.track.front().lat, 47.02);

    // The reference to the aeroplane must not be used after this reset; the rotorcraft is built
    // anew with the same hexid.
    gf_resetLiveTestState();
    g_aiTick = 1000;
    LiveAircraft& heli = lf_liveWithTrack({gf_trackPoint(47.0, 8.0, 3000, 120, 1000), still,
                                           gf_trackPoint(47.02, 8.0, 3000, 120, 1600)},
                                          g_phaseAirborne);
    // Has to be set before the track is advanced, as the choice to skip or hover is made there.
    heli.category = g_catRotorcraft;
    lf_advanceTrack(heli);
    ASSERT_EQ(heli.track.size(), 2u);
    EXPECT_TRUE(heli.track.front().stationary);
}

}  // namespace
