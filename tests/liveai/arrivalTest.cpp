// Arrival and parking on the record: the stand choice with its removals, the path onto the stand and
// the parked state with learning, the cargo stand, push back and pull out.
#include <gtest/gtest.h>

#include <cmath>

#include "airportdata/stands.h"
#include "airportdata/standUse.h"
#include "core/geodesy.h"
#include "liveai/arrival.h"
#include "liveai/liveTestSupport.h"
#include "liveai/trackTestSupport.h"
#include "liveai/track.h"
#include "realtraffic/reportQueue.h"
#include "refdata/wingspans.h"
#include "simlink/ids.h"

namespace {

constexpr double DEG = g_degToRad;
// gf_destinationPoint takes its distance in feet, while radii and wingspans here are in nautical
// miles.
constexpr double FEET_PER_NM = 6076.11549;


// Sets up the hooks for stand search and learning, and offers helpers that bring an aircraft to a
// stand. Tests start a manoeuvre with lf_advanceTrack, run it with stepUntilPhase, and then check
// the aircraft, the stand and what was learned.
class ArrivalTest : public LiveTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so that the hooks and the week slot set below are not
        // overwritten by it.
        LiveTest::SetUp();
        g_standUseHooks.nearestFreeStand = gf_nearestFreeTestStand;
        // Records what would be learned for a stand. The lambda holds the fixture's address, so it
        // may be called only while the test object lives.
        g_standUseHooks.addRealOption = [this](int32_t stand, const StandAircraft& a, bool, WeekSlot slot, bool) {
            learned.push_back({stand, a.callsign, slot});
            return true;
        };
        g_weekSlot = gf_makeWeekSlot(3, 17);
    }

    // A taxiing aircraft that stopped at (lat, lon): its last point is stationary there.
    LiveAircraft& taxiedTo(uint32_t hexid, const std::string& callsign, double lat, double lon) {
        // Starts 0.0001 degrees, about 11 m, south of the stop.
        LiveAircraft& live = gf_addTestLive(hexid, callsign, g_simReady, lat - 0.0001, lon);
        live.phase = live.previousPhase = g_phaseTaxi;
        live.onGround = true;
        live.pushSpeedKt = 5;
        live.turnRate = live.turnRateWork = 0.05 * DEG;
        // The first point is due now, so the next lf_advanceTrack moves on at once. The last two
        // share one position, and the final one marks the standstill.
        live.track.assign({gf_trackPoint(lat - 0.0001, lon, 0, 3, g_aiTick.load()), gf_trackPoint(lat, lon, 0, 3, g_aiTick + 300),
                           gf_trackPoint(lat, lon, 0, 0, g_aiTick + 600, 0, true)});
        return live;
    }

    // Steps one aircraft as the cycle does until its phase is `phase` or `limit` steps passed.
    int32_t stepUntilPhase(LiveAircraft& live, int32_t phase, int32_t limit) {
        const int32_t start = g_aiTick.load();
        for (; g_aiTick.load() - start < limit && live.phase != phase; g_aiTick.fetch_add(1)) {
            // Track changes come before the movement, so that this step already moves by the new
            // point.
            if (g_aiTick.load() >= live.track.front().dueTick) lf_advanceTrack(live);
            // The aircraft may have been given up while its track advanced; it is then not moved
            // any more.
            if (live.simState != g_simReady) break;
            if (!live.track.front().stationary) {
                // The target speed is taken over at once, without gradual acceleration.
                live.position.airspeed = live.targetAirspeed;
                live.moveOneFrame();
                // Starts from 0, so it becomes negative only if the aircraft moved backwards at
                // some time.
                minAirspeed = std::min(minAirspeed, live.targetAirspeed);
            }
        }
        return g_aiTick.load() - start;
    }

    // One call of the learning hook: which callsign was seen on which stand, and in which week
    // slot.
    struct Learned {
        int32_t stand;
        std::string callsign;
        WeekSlot slot;
    };
    std::vector<Learned> learned;
    double minAirspeed = 0;
};

TEST_F(ArrivalTest, StoppedTaxiChoosesAStandHoldsItAndParksOnItsHeading) {
    g_aiTick = 1000;
    // The stand lies 0.0001 degrees north of the stop, about 11 m and so inside the 20 m searched.
    Stand& stand = gf_addTestStand("B7", 47.0002, 8.0, 90.0, 30.0);
    LiveAircraft& live = taxiedTo(20001, "KLM1", 47.0001, 8.0);
    lf_advanceTrack(live);  // the stop is near: searched within 20 m
    ASSERT_EQ(live.phase, g_phaseToStand);
    EXPECT_EQ(live.standId, stand.number);
    EXPECT_TRUE(g_stands[0].occupied);  // held while it taxies onto it
    ASSERT_EQ(live.track.size(), 2u);
    EXPECT_GE(live.track[0].dueTick - 1000, 100);  // at push speed, at least 100 steps
    EXPECT_EQ(live.track[1].dueTick, live.track[0].dueTick + 50);
    EXPECT_TRUE(live.track[1].stationary);

    // The limit keeps a path that does not end from hanging the test; the phase is checked
    // afterwards for that reason.
    stepUntilPhase(live, g_phaseParked, 20000);
    ASSERT_EQ(live.phase, g_phaseParked);
    // Parked within 2 m of the stand's centre.
    EXPECT_LE(gf_distanceNm({live.position.latitude, live.position.longitude}, {47.0002, 8.0}), 2.0 / 1852);
    EXPECT_NEAR(live.position.heading, 90 * DEG, 0.6 * DEG);
    EXPECT_EQ(gf_queuedEvents(EVT_ENGINE_AUTO_SHUTDOWN).size(), 1u);
    EXPECT_EQ(gf_queuedEvents(EVT_THROTTLE_SET).back().data, 0u);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 0u);
    // Parking teaches the stand once, not again with each step spent there.
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0].stand, stand.number);
    EXPECT_EQ(learned[0].slot, gf_makeWeekSlot(3, 17));
    EXPECT_EQ(live.parkedSlot, gf_makeWeekSlot(3, 17));
    ASSERT_EQ(g_learnedHalfHours.size(), 1u);
    // The half hour is noted for the hexid as well; 17 is the second part of the week slot set in
    // SetUp.
    EXPECT_EQ(g_learnedHalfHours[0], std::make_pair(20001u, 17));
}

TEST_F(ArrivalTest, SecondArrivalBoundForTheSameStandGetsAnother) {
    g_aiTick = 1000;
    gf_addTestStand("B7", 47.0002, 8.0, 90.0, 30.0);
    // B8 is about 8 m east of B7 and also within 20 m of the stop. Both aircraft stop at the same
    // place, so only the hold on the first stand sends the second one elsewhere.
    gf_addTestStand("B8", 47.0002, 8.0001, 90.0, 30.0);
    LiveAircraft& first = taxiedTo(20001, "KLM1", 47.0001, 8.0);
    LiveAircraft& second = taxiedTo(20002, "KLM2", 47.0001, 8.0);
    lf_advanceTrack(first);
    lf_advanceTrack(second);
    ASSERT_EQ(first.phase, g_phaseToStand);
    ASSERT_EQ(second.phase, g_phaseToStand);
    EXPECT_NE(first.standId, second.standId);
}

TEST_F(ArrivalTest, EndingFarFromTheStandFreesIt) {
    g_aiTick = 1000;
    Stand& stand = gf_addTestStand("B7", 47.0002, 8.0, 90.0, 30.0);
    LiveAircraft& live = taxiedTo(20001, "KLM1", 47.0001, 8.0);
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phaseToStand);
    // 0.0002 degrees south of the stand, about 22 m.
    live.position.latitude = 47.0;  // somewhere else when the path ends
    // No movement is left that could carry it back to the stand.
    live.latStep = live.lonStep = 0;
    live.track.resize(1);
    // Called directly, in place of running the path to its end. Too far away, the aircraft must
    // not park but goes back to taxiing and gives up its hold.
    live.arriveAtStand();
    EXPECT_EQ(live.phase, g_phaseTaxi);
    EXPECT_FALSE(stand.occupied);
    EXPECT_EQ(live.standId, 0);
}

TEST_F(ArrivalTest, AReportFarFromTheStandOnTheWayFreesIt) {
    g_aiTick = 1000;
    Stand& stand = gf_addTestStand("B7", 47.0002, 8.0, 90.0, 30.0);
    LiveAircraft& live = taxiedTo(20001, "KLM1", 47.0001, 8.0);
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phaseToStand);
    // About 1.1 km north of the stand: the reports show that the aircraft did not go there.
    TrackPoint away = gf_trackPoint(47.01, 8.0, 0, 10, g_aiTick + 3000);
    live.addTrackPoint(away);
    // The path to the stand is given up as soon as the report comes in, without waiting for its
    // end.
    EXPECT_EQ(live.phase, g_phaseTaxi);
    EXPECT_FALSE(stand.occupied);
    EXPECT_EQ(live.standId, 0);
}

TEST_F(ArrivalTest, NeighbourWithExactlyFittingWingspansStaysACloserOneGoes) {
    g_aiTick = 1000;
    gf_addTestStand("B7", 47.0002, 8.0, 90.0, 30.0);
    gf_addTestStand("B8", 47.0002, 8.0003, 90.0, 30.0);
    gf_addTestStand("B9", 47.0002, 7.9997, 90.0, 30.0);
    // The stand numbers of B8 and B9, which lie on either side at about the same distance.
    g_stands[0].neighbours = {2, 3};
    const double d = gf_distanceNm({47.0002, 8.0003}, {47.0002, 8.0});  // neighbour to chosen stand
    g_halfWingspans["B738"] = d / 2;  // two B738 exactly fill the distance
    // Two B738 need d/2 + d/2 = d, which just fits. A B738 beside a B77W needs d/2 + d = 1.5 d,
    // more than there is.
    g_halfWingspans["B77W"] = d;      // with a B77W they overlap
    LiveAircraft& fits = gf_addTestLive(30001, "FIT1", g_simReady, 47.0002, 8.0003);
    fits.phase = g_phaseParked;
    fits.standId = 2;
    LiveAircraft& wide = gf_addTestLive(30002, "WIDE1", g_simReady, 47.0002, 7.9997);
    wide.phase = g_phaseParked;
    wide.standId = 3;
    wide.type = "B77W";
    LiveAircraft& live = taxiedTo(20001, "KLM1", 47.0001, 8.0);
    // Choosing the stand also checks the neighbours, so the one that does not fit goes before the
    // arrival gets there.
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phaseToStand);
    EXPECT_EQ(g_liveAircraft[0].simState, g_simReady);     // FIT1 stays
    EXPECT_EQ(g_liveAircraft[1].simState, g_simRemoving);  // WIDE1 goes
}

TEST_F(ArrivalTest, CargoAircraftMakesAPassengerStandACargoStandAndTeachesNothing) {
    g_aiTick = 1000;
    gf_addTestStand("C1", 47.0002, 8.0, 90.0, 30.0);
    LiveAircraft& live = taxiedTo(20001, "FDX1", 47.0001, 8.0);
    // The aircraft is marked as cargo, while the stand was added as an ordinary one.
    live.cargo = true;
    lf_advanceTrack(live);
    stepUntilPhase(live, g_phaseParked, 20000);
    ASSERT_EQ(live.phase, g_phaseParked);
    EXPECT_TRUE(g_stands[0].cargo);
    // The change is flagged apart from the new kind, so that it can be told from a stand that was
    // cargo from the start.
    EXPECT_TRUE(g_stands[0].cargoChange);
    // The same way of parking as for a passenger aircraft, but the learning hook is not called.
    EXPECT_TRUE(learned.empty());
}

// A parked aircraft whose reports show it leaving: the last point decides backwards or forwards.
LiveAircraft& lf_parkedLeaving(double lastLat, double headingDeg, bool turnKnown, bool right) {
    // The heading comes in degrees; the stand takes it as it is, while the aircraft's fields need
    // radians.
    Stand& stand = gf_addTestStand("D1", 47.0, 8.0, headingDeg, 30.0);
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady, 47.0, 8.0);
    live.phase = live.previousPhase = g_phaseParked;
    live.onGround = true;
    live.pushSpeedKt = 5;
    live.turnRate = live.turnRateWork = 0.1 * DEG;
    live.halfWingspanNm = 17.9 / 1852;
    live.standId = stand.number;
    live.standLatitude = 47.0;
    live.standLongitude = 8.0;
    live.standHeading = headingDeg * DEG;
    live.position.heading = headingDeg * DEG;
    // Set as if reports had already moved away, so the next advance starts the departure.
    live.leftStand = true;
    live.pushTurnKnown = turnKnown;
    live.pushTurnRight = right;
    // The standing point is due now and gives way at once; the last one shows where the aircraft
    // is really going.
    live.track.assign({gf_trackPoint(47.0, 8.0, 0, 0, g_aiTick.load(), 0, true), gf_trackPoint(lastLat, 8.0, 0, 10, g_aiTick + 3000)});
    return live;
}

TEST_F(ArrivalTest, PushBackEndsStraightTwoAndAHalfStandRadiiBehindWithTheNoseOnTheStand) {
    g_aiTick = 1000;
    LiveAircraft& live = lf_parkedLeaving(46.99, 0.0, false, false);  // reports south of a north-facing stand
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phasePushBack);
    // A negative speed moves the aircraft backwards while its nose stays forward.
    EXPECT_LT(live.targetAirspeed, 0);
    const double radiusNm = g_stands[0].radius;
    stepUntilPhase(live, g_phaseWaitAfterPush, 20000);
    ASSERT_EQ(live.phase, g_phaseWaitAfterPush);
    EXPECT_LT(minAirspeed, 0);
    // Straight behind means bearing 180 for a stand that faces 0. The radius is in nautical miles
    // and is converted to feet for the call.
    const LatLon behind = gf_destinationPoint({47.0, 8.0}, 180 * DEG, radiusNm * 2.5 * FEET_PER_NM);
    EXPECT_LE(gf_distanceNm({live.position.latitude, live.position.longitude}, behind), 1.0 / 1852);
    // Without a known turn the nose keeps the heading of the stand.
    EXPECT_NEAR(live.position.heading, 0.0, 0.6 * DEG);
    // The engines start once during the push back, and the flaps are set for departure by its end.
    EXPECT_EQ(gf_queuedEvents(EVT_ENGINE_AUTO_START).size(), 1u);
    EXPECT_EQ(gf_queuedEvents(EVT_FLAPS_SET).back().data, 3072u);
    EXPECT_DOUBLE_EQ(live.phaseOneDistance, 900);
}

TEST_F(ArrivalTest, PushBackWithAKnownTurnSwingsTheTailToThatSide) {
    g_aiTick = 1000;
    // The same reports as in the straight push back; only the known turn to the right is added.
    LiveAircraft& live = lf_parkedLeaving(46.99, 0.0, true, true);
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phasePushBack);
    // Copied before stepping, so the check uses the end point planned at the start.
    const LatLon b = {live.pushAltPoint.lat, live.pushAltPoint.lon};
    stepUntilPhase(live, g_phaseWaitAfterPush, 20000);
    ASSERT_EQ(live.phase, g_phaseWaitAfterPush);
    EXPECT_LE(gf_distanceNm({live.position.latitude, live.position.longitude}, b), 1.0 / 1852);
    // Pushed south, the tail swung west: the nose ends turned right of the stand heading.
    EXPECT_LT(live.position.longitude, 8.0);
    // Between 10 and 180 degrees, so a nose turned to the left, which would be near 360 or below
    // 0, does not pass.
    EXPECT_GT(live.position.heading, 10 * DEG);
    EXPECT_LT(live.position.heading, 180 * DEG);
}

TEST_F(ArrivalTest, PullOutGoesTwoHalfWingspansAheadOfTheStand) {
    g_aiTick = 1000;
    // The last report is north of a stand that faces north, so the aircraft can leave forwards and
    // needs no push back.
    LiveAircraft& live = lf_parkedLeaving(47.01, 0.0, false, false);  // reports ahead of the stand
    lf_advanceTrack(live);
    ASSERT_EQ(live.phase, g_phaseTaxi);
    ASSERT_EQ(live.track.size(), 1u);
    // Two half wingspans of 17.9 m put the point 35.8 m ahead of the stand.
    const LatLon ahead = gf_destinationPoint({47.0, 8.0}, 0.0, 2 * live.halfWingspanNm * FEET_PER_NM);
    EXPECT_NEAR(live.track[0].lat, ahead.latitude, 1e-12);
    EXPECT_NEAR(live.track[0].lon, ahead.longitude, 1e-12);
    // There is no push back during which the engines could start, so they and the taxi lights come
    // on as it pulls out.
    EXPECT_EQ(gf_queuedEvents(EVT_ENGINE_AUTO_START).size(), 1u);
    EXPECT_EQ(gf_queuedEvents(EVT_TAXI_LIGHTS_SET).back().data, 1u);
}

}  // namespace
