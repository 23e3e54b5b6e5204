/*
 * Places live aircraft at measured distances around a user at a fixed spot, calls one avoidance or
 * limit function, and reads the result from each aircraft's simState. The tests share global
 * lists, settings and the user snapshot, so a table row that adds aircraft first clears what the
 * row before left. Most cases come in pairs just inside and just outside a limit, which pins the
 * limit without repeating its constant. A second group checks how a callsign is turned into an
 * object id and how a list line is laid out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geodesy.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "liveai/collisions.h"
#include "liveai/liveTestSupport.h"
#include "simlink/userAircraft.h"
#include "core/format.h"
#include "core/mainWindow.h"

namespace {
using CollisionsTest = LiveTest;

constexpr double kFeetPerNm = 6076.11549;
constexpr LatLon kUser{52.0, 4.0};

// A live aircraft in the simulator `nm` from the user on `bearingDeg`, whose heading line passes
// `offsetFt` beside the user.
LiveAircraft& around(uint32_t hexid, double nm, double bearingDeg, double offsetFt, double altitude, bool onGround) {
    // gf_destinationPoint gets the bearing in radians and the distance in feet, hence both
    // conversions.
    const LatLon at = gf_destinationPoint(kUser, bearingDeg * g_degToRad, nm * kFeetPerNm);
    LiveAircraft& live = gf_addTestLive(hexid, "KLM" + std::to_string(hexid % 100), g_simReady, at.latitude,
                                        at.longitude, altitude);
    live.onGround = onGround;
    // Heading toward the user (as the test measures it, from the user's side), turned so the line
    // misses it by the offset.
    const double back = gf_initialBearing(kUser, at) + std::numbers::pi;
    // The asin turns the heading by the angle whose line passes offsetFt from the user, so
    // offsetFt must not exceed the distance. For 650 ft at 3.9 nm (23,697 ft) that is 1.57
    // degrees: an aircraft due west heads 91.57 instead of 90. Adding a full turn before fmod
    // keeps the result from going negative.
    live.position.heading = std::fmod(back + std::asin(offsetFt / (nm * kFeetPerNm)) + g_twoPi, g_twoPi);
    return live;
}

// Fills only the snapshot, with the heading stored in radians. Altitude and height above ground
// are separate arguments because the ground test varies one and holds the other.
void userAt(double altitude, double agl, double headingDeg = 90.0) {
    g_userSnapshot.latitude = kUser.latitude;
    g_userSnapshot.longitude = kUser.longitude;
    g_userSnapshot.altitude = altitude;
    g_userSnapshot.heightAboveGround = agl;
    g_userSnapshot.heading = headingDeg * g_degToRad;
}

// The aircraft flies in from 3.9 nm west. The first row is inside both limits and each later row
// breaks just one of them, so the sideways limit lies between 650 and 701 ft and the vertical one
// between 900 and 1000 ft.
TEST_F(CollisionsTest, AirborneAircraftOnTheUsersPath) {
    userAt(5000, 5000);
    const struct {
        const char* name;
        double offsetFt;
        double altitude;
        bool removed;
    } rows[] = {
        {"650 ft beside, 900 ft above", 650, 5900, true},
        {"701 ft beside", 701, 5900, false},
        {"1000 ft above", 650, 6000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_liveAircraft.clear();
        LiveAircraft& live = around(30001, 3.9, 270, row.offsetFt, row.altitude, false);
        EXPECT_EQ(gf_collisionAvoidanceAir(live), row.removed);
        EXPECT_EQ(live.simState, row.removed ? g_simRemoving : g_simReady);
    }
}

// With the user heading 090, bearings 90 and 270 put the aircraft on the line ahead and behind,
// and both count. The last row differs from the first only in height above ground, so 500 ft alone
// ends the check.
TEST_F(CollisionsTest, GroundAircraftOnTheUsersRunwayLine) {
    const struct {
        const char* name;
        double userAgl;
        double bearingDeg;
        bool removed;
    } rows[] = {
        {"0.8 nm ahead, user at 400 ft", 400, 90, true},
        {"0.8 nm behind, user at 400 ft", 400, 270, true},
        {"user at 500 ft", 500, 90, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_liveAircraft.clear();
        // The altitude stays 400 ft in every row, so a different answer can come only from the
        // height above ground or the side.
        userAt(400, row.userAgl, 90);
        LiveAircraft& live = around(30001, 0.8, row.bearingDeg, 0, 0, true);
        EXPECT_EQ(gf_collisionAvoidanceAir(live), row.removed);
    }
}

TEST_F(CollisionsTest, UserOnTheGroundWithItsWingspanUnknown) {
    userAt(0, 0);
    g_userHalfWingspan = -1.0;  // not known yet: the live aircraft's own half wingspan counts alone
    // 17.9 m in nm. With the factor 1.1 the reach is 19.7 m, and the two aircraft stand at 20.1 m
    // and 19.3 m.
    const double half = 17.9 / 1852;
    LiveAircraft& outside = around(30001, half * 1.1 * 1.02, 0, 0, 0, true);
    gf_collisionAvoidanceGround();
    EXPECT_EQ(outside.simState, g_simReady);
    LiveAircraft& inside = around(30002, half * 1.1 * 0.98, 0, 0, 0, true);
    gf_collisionAvoidanceGround();
    EXPECT_EQ(inside.simState, g_simRemoving);
}

// A taxiing live aircraft removes a static whose stand is within both half wingspans (x 1.1), whichever
// way it lies (north and south of it, latitude alone tells most apart); one standing where it was last
// checked is not looked at again.
TEST_F(CollisionsTest, TaxiingAircraftAndTheStaticsBesideIt) {
    COLLISION_LIVE_PARKED_GND.current = true;
    // 37 m times 1.1 is 40.7 m, so the rows put the stand at 39.9 m or 41.5 m.
    const double reach = (20.0 + 17.0) / 1852 * 1.1;  // both half wingspans, nm
    const struct {
        const char* name;
        double nm;
        double bearingDeg;
        bool checkedHere;  // standing where it was last checked
        bool removed;
    } rows[] = {
        {"north, just inside", reach * 0.98, 0, false, true},
        {"north, just outside", reach * 1.02, 0, false, false},
        {"south, just inside", reach * 0.98, 180, false, true},
        {"east, just inside", reach * 0.98, 90, false, true},
        {"east, just outside", reach * 1.02, 90, false, false},
        {"inside, but standing where it was checked", reach * 0.98, 0, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_liveAircraft.clear();
        // The statics must go as well as the live aircraft, or a stand from an earlier row would
        // still lie beside the new one.
        g_staticParkedAircraft.clear();
        LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady, kUser.latitude, kUser.longitude, 0);
        live.phase = g_phaseTaxi;
        live.halfWingspanNm = 17.0 / 1852;
        // A last check at 0/0 differs from where the aircraft is now, so it counts as moved and
        // its surroundings are examined. With equal coordinates the static stays, even at 39.9 m.
        live.parkedCheckLatitude = row.checkedHere ? kUser.latitude : 0.0;
        live.parkedCheckLongitude = row.checkedHere ? kUser.longitude : 0.0;
        // The live aircraft stands at kUser in this test, so the bearing and distance are measured
        // from it and not from a user.
        const LatLon stand = gf_destinationPoint(kUser, row.bearingDeg * g_degToRad, row.nm * kFeetPerNm);
        AiAircraft& parked = g_staticParkedAircraft.emplace_back();
        parked.hexid = 1;
        parked.objectId = 500;
        parked.simState = g_simReady;
        parked.standLatitude = stand.latitude;
        parked.standLongitude = stand.longitude;
        parked.halfWingspanNm = 20.0 / 1852;
        gf_collisionAvoidanceLiveParked();
        EXPECT_EQ(parked.simState, row.removed ? g_simRemoving : g_simReady);
    }
}

TEST_F(CollisionsTest, TheLiveLimit) {
    userAt(5000, 5000);
    around(30001, 10.00, 0, 0, 5000, false);
    around(30002, 10.05, 90, 0, 5000, false);
    // Two aircraft are ready and one is allowed, so exactly one has to give way.
    MAX_LIVE.current = 1;
    gf_enforceMaxLive();
    // The second is not 0.1 nm farther than the first: the first in the list gives way.
    EXPECT_EQ(g_liveAircraft[0].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[1].simState, g_simReady);

    g_liveAircraft.clear();
    for (uint32_t i = 0; i < 3; ++i) around(30001 + i, 5.0 + i, 0, 0, 5000, false);
    // A limit of -1 means no limit, while 0 means no live aircraft at all. The same three aircraft
    // serve both cases, so the first loop also proves they are still ready when the limit drops to
    // 0.
    MAX_LIVE.current = -1;
    gf_enforceMaxLive();
    for (const LiveAircraft& live : g_liveAircraft) EXPECT_EQ(live.simState, g_simReady);
    MAX_LIVE.current = 0;
    gf_enforceMaxLive();
    for (const LiveAircraft& live : g_liveAircraft) EXPECT_EQ(live.simState, g_simRemoving);
}

// The answer is inverted: true means no place was made. The aircraft is 5.0 nm away, so against
// 4.95 it is only 0.05 nm farther and stays, and against 4.85 it is 0.15 nm farther and goes. The
// failing call has to come first, since it leaves the aircraft for the second.
TEST_F(CollisionsTest, FarthestRemovalAnswersTrueWhenNothingWasRemoved) {
    userAt(5000, 5000);
    around(30001, 5.0, 0, 0, 5000, false);
    EXPECT_TRUE(gf_removeFarthestLiveFailed(4.95));  // not more than 0.1 nm farther
    EXPECT_FALSE(gf_removeFarthestLiveFailed(4.85));
    EXPECT_EQ(g_liveAircraft[0].simState, g_simRemoving);
}
}  // namespace

namespace {
using CallsignLookupTest = LiveTest;

TEST_F(CallsignLookupTest, ObjectIdByExactCallsign) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    CALLSIGN_2_OBJECTID.current = std::string("klm1");  // another letter case is not found
    gf_showCallsignObjectId();
    // A failed lookup selects nothing and reports in the status text; a successful one writes to a
    // text of its own.
    EXPECT_EQ(g_selectedObjectId.load(), 0u);
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "callsign \"klm1\" is unknown");
    CALLSIGN_2_OBJECTID.current = std::string("KLM1");
    gf_showCallsignObjectId();
    EXPECT_EQ(g_selectedObjectId.load(), live.objectId);
    EXPECT_EQ(gf_displayText(MainWindow::callsignObjectIdText), qel::format("= {}", live.objectId));
}

// The leading Air or Gnd decides the order when the lines are sorted as plain text, as A comes
// before G. The callsign and its blanks fill ten columns, so the airlines line up. An aircraft
// without a stand ends with the blank after its object id.
TEST_F(CallsignLookupTest, ListLinesSortedAirFirst) {
    gf_addTestStand("A1", 52.0, 4.0);
    LiveAircraft& parked = gf_addTestLive(30001, "KLM2", g_simReady);
    parked.phase = g_phaseParked;
    parked.standId = 1;
    parked.type = "B738";
    LiveAircraft& flying = gf_addTestLive(30002, "DLH9", g_simReady, 52.1, 4.0, 9000.0);
    flying.airline = "DLH";
    EXPECT_EQ(lf_callsignObjectIdLine(parked), qel::format("Gnd KLM2      KLM B738: {} Parked at A1", parked.objectId));
    EXPECT_EQ(lf_callsignObjectIdLine(flying), qel::format("Air DLH9      DLH B738: {} ", flying.objectId));
}
}  // namespace
