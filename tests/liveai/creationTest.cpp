/*
 * Runs lf_creationStep on a waiting aircraft and sorts what it did into four outcomes. A helper
 * builds the aircraft with a two-point track, the test changes whatever the case is about, and
 * stepAt sets the clock, takes one step and reads the effect from the record. The step also reads
 * global state such as the user's position, the settings, the queues and the stands, so these must
 * be in place before stepAt is called. The parking tests add an airport with two stands and a fake
 * stand choice, so the decision itself is tested apart from the search for a stand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/intake.h"
#include "liveai/liveTestSupport.h"
#include "realtraffic/reportQueue.h"
#include "refdata/dbase.h"
#include "simlink/hooks.h"
#include "simlink/userAircraft.h"

namespace {
using CreationTest = LiveTest;

// The view refers to a literal, which lives as long as the program, so it cannot dangle in a
// record.
constexpr std::string_view kTitle = "Boeing 737-800 Test";

// A waiting aircraft with two points due at 1000 and 1300, airborne or on the ground.
LiveAircraft& waiting(uint32_t hexid, const std::string& callsign, double altitude, double lat = 52.0) {
    // The altitude alone decides between an airborne aircraft at 250 and a ground one at 10, which
    // counts as taxiing.
    LiveAircraft& live = gf_addTestLive(hexid, callsign, g_simWaiting, lat, 4.0, altitude);
    live.phase = g_phaseNew;
    live.track[0].dueTick = 1000;
    live.track[1].dueTick = 1300;
    live.track[0].gs = live.track[1].gs = altitude > 0 ? 250.0 : 10.0;
    // The position is blanked because an aircraft still waiting has never been moved; the test of
    // the user's path then has to work from the track.
    live.position = AiPositionData{};
    live.liveryTitle = kTitle;
    return live;
}

// FrontDropped means the front track point was given up and the aircraft stays a candidate, while
// Dropped means the record itself is to go.
enum class Outcome { Waits, FrontDropped, Dropped, Decided };

// The order of the tests matters. A decided aircraft that parks is left with a single track point,
// so comparing the track length before looking at simState would report it as FrontDropped.
Outcome stepAt(LiveAircraft& live, int32_t tick) {
    g_aiTick = tick;
    const std::size_t before = live.track.size();
    lf_creationStep(live);
    if (live.removePending) return Outcome::Dropped;
    if (live.simState == g_simQueued) return Outcome::Decided;
    return live.track.size() < before ? Outcome::FrontDropped : Outcome::Waits;
}

struct CheckRow {
    const char* name;
    double altitude;
    // Runs after the aircraft is built and the clock is set to 900, so a row can override either.
    std::function<void(LiveAircraft&)> setUp;
    Outcome outcome;
};

TEST_F(CreationTest, ChecksInOrder) {
    const CheckRow rows[] = {
        {"airborne is considered 1 s before its point", 10000.0, [](LiveAircraft&) { g_aiTick = 899; }, Outcome::Waits},
        {"created in the air", 10000.0, [](LiveAircraft&) {}, Outcome::Decided},
        {"a single point is never created", 10000.0, [](LiveAircraft& l) { l.track.pop_back(); }, Outcome::Dropped},
        {"removed ghost callsign", 10000.0,
         [](LiveAircraft& l) {
             // The list of removed ghosts holds the callsign with its trailing underscore, so both
             // must be written the same way.
             l.callsign = "KLM1_";
             g_removedGhosts.push_back("KLM1_");
         },
         Outcome::Dropped},
        {"mixed ground and air points", 10000.0, [](LiveAircraft& l) { l.track[1].altitude = 0, l.track[1].airborne = false; },
         Outcome::FrontDropped},
        {"too many live requests waiting", 10000.0, [](LiveAircraft&) { g_liveCreateQueue.resize(11); },
         Outcome::FrontDropped},
        {"blocked callsign", 10000.0, [](LiveAircraft&) { BLOCK_CALLSIGN.current = std::string("KLM1"); },
         Outcome::Dropped},
        {"no valid callsign", 10000.0, [](LiveAircraft& l) { l.callsign = "@@@@@@@@"; }, Outcome::Dropped},
        {"known to have no livery", 10000.0, [](LiveAircraft& l) { g_unmatchedAircraft.insert(l.matchKey()); },
         Outcome::Dropped},
        {"ghost while its original lives", 10000.0,
         [](LiveAircraft& l) {
             // The original is 60 nm north of the ghost, so the refusal rests on the callsign
             // without its underscore and not on nearness.
             l.callsign = "KLM9_";
             gf_addTestLive(40001, "KLM9", g_simReady, 53.0, 4.0, 10000.0);
         },
         Outcome::Dropped},
        {"no livery at all", 10000.0, [](LiveAircraft& l) { l.liveryTitle = {}; }, Outcome::Dropped},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows leave blocked callsigns, filled queues and unmatched types behind, and any of these
        // could decide the next row.
        gf_resetLiveTestState();
        // Twelve degrees of latitude are 720 nm, which keeps the checks against the user out of
        // every row.
        g_userSnapshot.latitude = 40.0;  // far away
        LiveAircraft& live = waiting(30001, "KLM1", row.altitude);
        g_aiTick = 900;
        row.setUp(live);
        // Passing the current tick back keeps the value a row may have set, such as 899 in the
        // first one.
        EXPECT_EQ(stepAt(live, g_aiTick.load()), row.outcome);
    }
}

// The front point is due at 1000 and a tick is 10 ms, so 3 s before it is tick 700. At 699 nothing
// may change, because the same record is stepped again.
TEST_F(CreationTest, TaxiingAircraftIsConsidered3sBeforeItsPoint) {
    g_userSnapshot.latitude = 40.0;
    LiveAircraft& live = waiting(30001, "KLM1", 0.0);
    EXPECT_EQ(stepAt(live, 699), Outcome::Waits);
    EXPECT_EQ(stepAt(live, 700), Outcome::Decided);
    EXPECT_EQ(live.phase, g_phaseTaxi);
    ASSERT_EQ(g_createIds.size(), 1u);
    // A decision also queues the hexid for the search for its coupled callsigns, once.
    EXPECT_EQ(g_coupledSearchQueue.size(), 1u);
    EXPECT_DOUBLE_EQ(live.position.pitch, 0.010471975511965976);
}

TEST_F(CreationTest, UserOnTheGroundHoldsACloseGroundAircraft) {
    g_userOnGround = true;
    COLLISION_USER_GND.current = true;
    g_userSnapshot.latitude = 52.0009;  // 100 m north of the front point
    g_userSnapshot.longitude = 4.0;
    LiveAircraft& near = waiting(30001, "KLM1", 0.0);
    // A close aircraft is held by giving up its front point and is not refused for good.
    EXPECT_EQ(stepAt(near, 1000), Outcome::FrontDropped);
    g_userSnapshot.latitude = 52.0018;  // 200 m
    LiveAircraft& far = waiting(30002, "KLM2", 0.0);
    EXPECT_EQ(stepAt(far, 1000), Outcome::Decided);
}

TEST_F(CreationTest, PathTestOfANeverMovedAircraftUsesItsTrack) {
    COLLISION_USER_AIR.current = true;
    g_userSnapshot.altitude = 10000.0;
    // The user 3 nm east of the front point; the aircraft's track leads north (not toward the user):
    // the course from front to second point passes 3 nm from the user.
    g_userSnapshot.latitude = 52.0;
    // At latitude 52 a degree of longitude is 60 x 0.6157 = 36.9 nm, so 3 nm is 0.081 degrees.
    g_userSnapshot.longitude = 4.0 + 3.0 / 60.0 / 0.6157;
    LiveAircraft& north = waiting(30001, "KLM1", 10000.0);
    EXPECT_FALSE(north.crossesUserPath());
    // Leading east toward the user: held back.
    LiveAircraft& east = waiting(30002, "KLM2", 10000.0);
    // The second point on the same latitude turns the course due east, straight at the user 3 nm
    // away.
    east.track[1].lat = 52.0;
    east.track[1].lon = 4.01;
    EXPECT_TRUE(east.crossesUserPath());
    EXPECT_EQ(stepAt(east, 1000), Outcome::FrontDropped);
    // Other checks also end in FrontDropped; this flag shows that the user was the cause.
    EXPECT_TRUE(east.heldForUser);
}

TEST_F(CreationTest, LiveLimitCountsEveryRecordOnItsWayIn) {
    MAX_LIVE.current = 2;
    g_userSnapshot.latitude = 52.0;
    g_userSnapshot.longitude = 4.0;
    // The queued aircraft counts toward the limit of 2 although the simulator does not have it
    // yet. It sits at the user's own position, so it is never the farthest.
    gf_addTestLive(40001, "AAA1", g_simQueued, 52.0, 4.0, 10000.0);    // decided, not yet in the simulator
    gf_addTestLive(40002, "AAA2", g_simReady, 52.0, 4.05, 10000.0);    // 1.8 nm away
    LiveAircraft& newcomer = waiting(30001, "KLM1", 10000.0, 52.05);   // 3 nm away
    // At 3 nm the newcomer is farther than both others, so it gives way itself.
    EXPECT_EQ(stepAt(newcomer, 1000), Outcome::Dropped);
    // A nearer newcomer replaces the farther one in the simulator.
    g_liveAircraft[1].position.latitude = 52.2;  // 12 nm away
    LiveAircraft& nearer = waiting(30002, "KLM2", 10000.0, 52.05);
    EXPECT_EQ(stepAt(nearer, 1000), Outcome::Decided);
    EXPECT_EQ(g_liveAircraft[1].simState, g_simRemoving);
}

TEST_F(CreationTest, ReferenceDataCompletesTheIdentity) {
    g_userSnapshot.latitude = 40.0;
    // The record names both KLM and MPH, and it is MPH that becomes the airline. The registration
    // fills in for the empty callsign.
    g_dbRecords["PHBXA"] = DbRecord{"KLM", "B738", "MPH", true};
    LiveAircraft& live = waiting(30001, "", 10000.0);
    live.registration = "PHBXA";
    // The helper has already given the aircraft an airline, which would hide the one from the
    // record.
    live.airline.clear();
    EXPECT_EQ(stepAt(live, 1000), Outcome::Decided);
    EXPECT_EQ(live.airline, "MPH");
    EXPECT_EQ(live.callsign, "PHBXA");
    EXPECT_TRUE(live.cargo);
    LiveAircraft& privateFlight = waiting(30002, "N123AB", 10000.0);
    privateFlight.airline.clear();
    EXPECT_EQ(stepAt(privateFlight, 1000), Outcome::Decided);
    EXPECT_EQ(privateFlight.airline, "PVT");
}

TEST_F(CreationTest, CancelLiveCreationAlsoWithdrawsADecidedHexid) {
    g_userSnapshot.latitude = 40.0;
    LiveAircraft& live = waiting(30001, "KLM1", 10000.0);
    ASSERT_EQ(stepAt(live, 1000), Outcome::Decided);
    // This takes the record out of the list, so the reference live must not be used afterwards.
    // The second call finds nothing and answers false.
    EXPECT_TRUE(gf_cancelLiveCreation("KLM1"));
    EXPECT_TRUE(g_createIds.empty());
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_FALSE(gf_cancelLiveCreation("KLM1"));
}

// The parking decision at the park airport, with fakes of static parking's stand choice.
class ParkingDecisionTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        gf_setParkAirport("EHAM", "AMS", 52.0, 4.0, 0.0);
        gf_addTestStand("A1", 52.0, 4.0, 90.0);
        gf_addTestStand("A2", 52.001, 4.0, 90.0);
        // The fake reads chosen at each call, so a test can switch stands between two steps. It
        // captures this and is valid only as long as the fixture.
        g_standUseHooks.nearestFreeStand = [this](double, double, const StandAircraft&, double, bool) {
            return chosen;
        };
        g_userSnapshot.latitude = 40.0;
    }
    LiveAircraft& standing(uint32_t hexid, const std::string& callsign) {
        LiveAircraft& live = waiting(hexid, callsign, 0.0);
        // Copying the front point puts both reports at one place. The copy also takes over the due
        // tick of 1000, which is why 1300 is set again.
        live.track[1] = live.track[0];
        live.track[1].dueTick = 1300;
        live.track[1].stationary = true;
        live.track[0].gs = live.track[1].gs = 0.0;
        return live;
    }
    int32_t chosen = 1;
};

TEST_F(ParkingDecisionTest, ParksOnAFreeStand) {
    LiveAircraft& live = standing(30001, "KLM1");
    EXPECT_EQ(stepAt(live, 1000), Outcome::Decided);
    EXPECT_EQ(live.phase, g_phaseParked);
    EXPECT_EQ(live.standId, 1);
    EXPECT_TRUE(g_stands[0].occupied);
    // A parked aircraft keeps one point, and its heading comes from the stand, converted to
    // radians.
    ASSERT_EQ(live.track.size(), 1u);
    EXPECT_DOUBLE_EQ(live.position.heading, 90.0 * 0.017453292519943295);
}

// The fake offers stand 1 both times, so the refusal comes from the creation step itself.
TEST_F(ParkingDecisionTest, NeverAtTheReservedOrTheUsersStand) {
    g_reservedStand = "A1";
    LiveAircraft& reserved = standing(30001, "KLM1");
    EXPECT_EQ(stepAt(reserved, 1000), Outcome::Dropped);
    // Without this the second refusal could still be due to the reservation.
    g_reservedStand.clear();
    g_simLinkHooks.userStand = [](double, double) { return std::string("A1"); };
    LiveAircraft& users = standing(30002, "KLM2");
    EXPECT_EQ(stepAt(users, 1000), Outcome::Dropped);
    EXPECT_FALSE(g_stands[0].occupied);
}

// How a static goes depends on how far it got. One in the simulator is marked and its object id is
// put up for removal, while a queued one loses its request and its record at once.
TEST_F(ParkingDecisionTest, AStaticOnTheStandMakesPlace) {
    AircraftInfo info;
    info.hexid = 5;
    info.callsign = "KLM1234*";
    info.type = "B738";
    g_staticParkedAircraft.emplace_back(info, 1, 52.0, 4.0, 0.0, false).simState = g_simReady;
    g_staticParkedAircraft.back().objectId = 300;
    info.hexid = 6;
    info.callsign = "KLM55*";
    g_staticParkedAircraft.emplace_back(info, 2, 52.001, 4.0, 0.0, false).simState = g_simQueued;
    AiCreateRequest request;
    request.callsign = "KLM55*";
    request.hexid = 6;
    // The request carries the hexid and callsign of the second static, so that it can be found and
    // withdrawn.
    g_staticCreateQueue.push_back(request);
    LiveAircraft& first = standing(30001, "KLM1");
    EXPECT_EQ(stepAt(first, 1000), Outcome::Decided);
    EXPECT_EQ(g_staticParkedAircraft[0].simState, g_simRemoving);
    ASSERT_EQ(g_pendingRemovals.size(), 1u);
    EXPECT_EQ(g_pendingRemovals[0], 300u);
    // A queued static on the next stand has its creation withdrawn.
    chosen = 2;
    LiveAircraft& second = standing(30002, "KLM2");
    EXPECT_EQ(stepAt(second, 1000), Outcome::Decided);
    EXPECT_TRUE(g_staticCreateQueue.empty());
    // The one record left is the first static, still waiting for its removal.
    EXPECT_EQ(g_staticParkedAircraft.size(), 1u);
}

TEST_F(ParkingDecisionTest, ParkedLiveOnTheStand) {
    LiveAircraft& parked = gf_addTestLive(40001, "KLM1", g_simReady);
    parked.phase = g_phaseParked;
    parked.standId = 1;
    // While this is set, an aircraft with another callsign cannot take the stand. The same
    // callsign can, as it is taken for the same flight.
    parked.reportAtStand = true;
    LiveAircraft& ghost = standing(30001, "KLM1_");
    EXPECT_EQ(stepAt(ghost, 1000), Outcome::Dropped);      // the ghost is refused
    LiveAircraft& other = standing(30002, "DLH1");
    EXPECT_EQ(stepAt(other, 1000), Outcome::Dropped);      // it still reports from its stand
    EXPECT_EQ(g_liveAircraft[0].simState, g_simReady);
    LiveAircraft& same = standing(30003, "KLM1");
    EXPECT_EQ(stepAt(same, 1000), Outcome::Decided);       // the same callsign replaces it
    EXPECT_EQ(g_liveAircraft[0].simState, g_simRemoving);
}
}  // namespace
