/*
 * Checks the simulated aircraft on three levels: the events one aircraft sends, its removal with
 * the release of its stand, and the cycle step that turns reports and decided hexids into creation
 * requests. Results are read from global queues and lists, which the tests fill by hand and the
 * functions under test change. A request passes from g_createIds to g_liveCreateQueue and on to
 * g_createQueue; removals pass from g_pendingRemovals to g_removeQueue. The value of g_aiTick
 * decides which paced work a cycle step does, so the cycle tests set it before they call
 * gf_aiCycleTick.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "airportdata/stands.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/liveTestSupport.h"
#include "simlink/ids.h"
#include "simlink/simClient.h"
#include "realtraffic/reportQueue.h"
#include "airportdata/standUse.h"

namespace {
using AiAircraftTest = LiveTest;

TEST_F(AiAircraftTest, FlapsAndThrottleOnlyOnChange) {
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady);
    live.setFlaps(0);   // index 4 at construction differs
    live.setFlaps(0);
    live.setThrottle(5);  // stores "none", sends nothing
    // A repeated index sends nothing, whether or not its first use sent an event.
    live.setThrottle(5);
    // The step from the stored "none" to index 4 is a change, so exactly one event with 16383 goes
    // out.
    live.setThrottle(4);
    live.setThrottle(4);
    const auto flaps = gf_queuedEvents(EVT_FLAPS_SET);
    const auto throttle = gf_queuedEvents(EVT_THROTTLE_SET);
    ASSERT_EQ(flaps.size(), 1u);
    EXPECT_EQ(flaps[0].data, 0u);
    ASSERT_EQ(throttle.size(), 1u);
    EXPECT_EQ(throttle[0].data, 16383u);
}

TEST_F(AiAircraftTest, RotorcraftGetsOnlyThrottle) {
    LiveAircraft& live = gf_addTestLive(20001, "HELI1", g_simReady);
    // The category is set by hand; it alone makes the spoiler, flap and gear calls below send
    // nothing.
    live.category = g_catRotorcraft;
    live.setSpoilers(true);
    live.setFlaps(1);
    live.setGear(true);
    live.setThrottle(2);
    const auto events = gf_queuedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, EVT_THROTTLE_SET);
    EXPECT_EQ(events[0].data, 8191u);
}

TEST_F(AiAircraftTest, NoEventForTheUsersObjectOrBelow) {
    g_userObjectId = 7;
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady);
    // The aircraft carries the user's own object id, so an event for it would change the aircraft
    // the user flies.
    live.objectId = 7;
    live.setGear(true);
    live.setFlaps(1);
    live.setLights(AiLights{1, 1, 1, 1, 1, 1, 1});
    // Shutting down sends several events in one call, and the same id check has to hold for them
    // too.
    live.shutDownAtStand();
    EXPECT_TRUE(gf_queuedEvents().empty());
}

TEST_F(AiAircraftTest, ParkedLightsCabinByCargoStand) {
    RANDOM.current = false;
    AiAircraft parked(AircraftInfo{}, 1, 52.0, 4.0, 0.0, false);
    // The object gets an id other than the user's, so that its events are sent.
    parked.objectId = 200;
    parked.shutDownAtStand();
    parked.cargoStand = true;
    // The second shutdown differs from the first only in the cargo flag. Both cabin events stay in
    // the queue in the order of the calls, which is why index 1 belongs to the cargo stand.
    parked.shutDownAtStand();
    const auto cabins = gf_queuedEvents(EVT_CABIN_LIGHTS_SET);
    ASSERT_EQ(cabins.size(), 2u);
    EXPECT_EQ(cabins[0].data, 1u);  // RANDOM off: always lit
    EXPECT_EQ(cabins[1].data, 0u);  // a cargo stand stays dark
    EXPECT_EQ(gf_queuedEvents(EVT_ENGINE_AUTO_SHUTDOWN).size(), 2u);
}

// One starting state of an aircraft and what gf_removeAiAircraft must leave behind.
struct RemovalRow {
    const char* name;
    int32_t simState;
    // 0 stands for an aircraft whose simulator object is not known yet.
    uint32_t objectId;
    // Whether its creation request still lies in g_liveCreateQueue and can be taken back.
    bool queuedRequest;
    int32_t stateAfter;
    // Expected removePending: set where no simulator object exists or is on its way, so that the
    // entry can simply be dropped.
    bool pendingAfter;
    // Expected number of objects queued for removal from the simulator.
    std::size_t removals;
};

TEST_F(AiAircraftTest, RemovalByState) {
    const RemovalRow rows[] = {
        {"waiting is only marked", g_simWaiting, 0, false, g_simWaiting, true, 0},
        {"queued request is withdrawn", g_simQueued, 0, true, g_simRemoving, true, 0},
        {"sent but unknown waits for its object", g_simQueued, 0, false, g_simRemoving, false, 0},
        {"in the simulator", g_simReady, 150, false, g_simRemoving, false, 1},
        {"being re-created only turns final", g_simRecreate, 150, false, g_simRemoving, false, 0},
        {"already removing does nothing", g_simRemoving, 150, false, g_simRemoving, false, 0},
    };
    for (const RemovalRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the global lists, so they are emptied first; this also makes the new
        // stand number 0 in g_stands.
        gf_resetLiveTestState();
        Stand& stand = gf_addTestStand("A1", 52.0, 4.0);
        stand.occupied = true;
        LiveAircraft& live = gf_addTestLive(20001, "KLM1", row.simState);
        live.objectId = row.objectId;
        live.standId = stand.number;
        // Only the row with a queued request puts one in; the queue must be empty afterwards in
        // every row.
        if (row.queuedRequest) g_liveCreateQueue.push_back(gf_liveCreateRequest(live));
        gf_removeAiAircraft(live);
        EXPECT_EQ(live.simState, row.stateAfter);
        EXPECT_EQ(live.removePending, row.pendingAfter);
        // Just the ready aircraft queues its object. In the row that was sent but is still
        // unknown, there is no id that could be queued.
        EXPECT_EQ(g_pendingRemovals.size(), row.removals);
        EXPECT_TRUE(g_liveCreateQueue.empty());
        // A waiting aircraft holds nothing yet; one already being removed freed its stand before.
        EXPECT_EQ(g_stands[0].occupied, row.simState == g_simWaiting || row.simState == g_simRemoving);
    }
}

TEST_F(AiAircraftTest, RemovalWithdrawsADecidedHexid) {
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simQueued);
    // The creation is decided but no request has been built from it yet. Without the withdrawal,
    // the next cycle steps could still ask for an aircraft that is being removed.
    g_createIds = {20001};
    gf_removeAiAircraft(live);
    EXPECT_TRUE(g_createIds.empty());
    EXPECT_TRUE(live.removePending);
    // The removal only marks the entry; this later update takes it out of g_liveAircraft.
    lf_updateAiAircraft();
    EXPECT_TRUE(g_liveAircraft.empty());
}

TEST_F(AiAircraftTest, StandStaysOccupiedOnlyWhileAnotherLiveIsParkedOnItOrBoundForIt) {
    // The removed aircraft is parked on the stand; the other one carries the stand's number in this phase.
    const struct {
        const char* name;
        int32_t otherPhase;
        bool occupiedAfter;
    } rows[] = {
        {"parked there too", g_phaseParked, true},
        {"bound for it after landing", g_phaseToStand, true},
        {"a departure that left it, taxiing", g_phaseTaxi, false},
        {"a departure that left it, flying", g_phaseAirborne, false},
        {"pushed back from it", g_phasePushBack, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        g_liveAircraft.clear();
        Stand& stand = gf_addTestStand("A1", 52.0, 4.0);
        stand.occupied = true;
        // Both aircraft carry stand number 1. What decides about the stand is the phase of the one
        // that stays.
        LiveAircraft& parked = gf_addTestLive(20001, "KLM1", g_simReady);
        parked.standId = 1;
        parked.phase = g_phaseParked;
        LiveAircraft& other = gf_addTestLive(20002, "KLM2", g_simReady);
        other.standId = 1;
        other.phase = row.otherPhase;
        gf_removeAiAircraft(g_liveAircraft[0]);
        EXPECT_EQ(g_stands[0].occupied, row.occupiedAfter);
        // With the second one gone too, nobody holds the stand, whatever the phase was.
        gf_removeAiAircraft(g_liveAircraft[1]);
        EXPECT_FALSE(g_stands[0].occupied);
    }
}

TEST_F(AiAircraftTest, RemovingTheSelectedAircraftClearsTheSelection) {
    LiveAircraft& selected = gf_addTestLive(20001, "KLM1", g_simReady);
    LiveAircraft& other = gf_addTestLive(20002, "KLM2", g_simReady);
    // The selection is held twice, as an object id and as a callsign setting, and both must be
    // cleared together.
    g_selectedObjectId = selected.objectId;
    CALLSIGN_2_OBJECTID.current = std::string("KLM1");
    gf_removeAiAircraft(other);
    // Removing another aircraft must leave the selection alone.
    EXPECT_EQ(g_selectedObjectId.load(), selected.objectId);
    gf_removeAiAircraft(selected);
    EXPECT_EQ(g_selectedObjectId.load(), 0u);
    EXPECT_TRUE(CALLSIGN_2_OBJECTID.current.empty());
}

TEST_F(AiAircraftTest, CancelStaticCreationDropsEveryRequestOfTheCallsign) {
    // Two entries share the callsign KLM1* and one has another. Each exists twice, as a parked
    // aircraft and as its creation request, and both lists must lose the same entries.
    for (uint32_t hexid : {1u, 2u, 3u}) {
        AircraftInfo info;
        info.hexid = hexid;
        info.callsign = hexid == 3 ? "OTHER*" : "KLM1*";
        g_staticParkedAircraft.emplace_back(std::move(info), 1, 52.0, 4.0, 0.0, false).simState = g_simQueued;
        AiCreateRequest request;
        request.callsign = hexid == 3 ? "OTHER*" : "KLM1*";
        request.hexid = static_cast<int>(hexid);
        g_staticCreateQueue.push_back(request);
    }
    EXPECT_TRUE(gf_cancelStaticCreation("KLM1*"));
    ASSERT_EQ(g_staticCreateQueue.size(), 1u);
    EXPECT_EQ(g_staticCreateQueue[0].callsign, "OTHER*");
    ASSERT_EQ(g_staticParkedAircraft.size(), 1u);
    EXPECT_EQ(g_staticParkedAircraft[0].hexid, 3u);
    // Nothing with this callsign is left, so the second call reports that it cancelled nothing.
    EXPECT_FALSE(gf_cancelStaticCreation("KLM1*"));
}
}  // namespace

namespace {
using AiCycleTest = LiveTest;

TEST_F(AiCycleTest, RequestsOnlyForAircraftWaitingForTheirCreation) {
    g_simRequestError = true;
    gf_addTestLive(20001, "KLM1", g_simQueued, 52.0, 4.0, 12000.0);
    // Its first point is due long after the few steps run here, so it stays in the waiting state.
    gf_addTestLive(20002, "KLM2", g_simWaiting, 52.0, 4.0, 12000.0).track[0].dueTick = 90000;
    gf_addTestLive(20003, "KLM3", g_simQueued, 52.0, 4.0, 12000.0);
    // 20099 belongs to no aircraft in the list; such an id is used up without a request.
    g_createIds = {20001, 20002, 20003, 20099};
    g_aiTick = 1;  // no pacing step
    // One step for each of the four ids.
    for (int i = 0; i < 4; ++i) gf_aiCycleTick();
    // Last decided first; the waiting one and the unknown hexid give no request.
    ASSERT_EQ(g_liveCreateQueue.size(), 2u);
    EXPECT_EQ(g_liveCreateQueue[0].hexid, 20003);
    EXPECT_EQ(g_liveCreateQueue[1].hexid, 20001);
    // The request takes its start altitude from the aircraft's data.
    EXPECT_DOUBLE_EQ(g_liveCreateQueue[0].initPosition.altitude, 12000.0);
}

TEST_F(AiCycleTest, ThreeReportsQueuedTwoTakenPerStep) {
    g_simRequestError = true;
    g_aiTick = 1;
    // Three different hexids, so each report that is taken in gives a new aircraft and the list
    // size counts the intake.
    for (uint32_t i = 0; i < 3; ++i) {
        FlightRecord report = gf_testReport(30001 + i, "KLM" + std::to_string(i), "B738", 52.0, 4.0, 0, 0, 0, 1000, 5000);
        gf_handOverReport(report);
    }
    gf_aiCycleTick();
    EXPECT_EQ(g_liveAircraft.size(), 2u);
    gf_aiCycleTick();
    EXPECT_EQ(g_liveAircraft.size(), 3u);
}

// The step's clock for the intake budget: each reading advances it by s_clockStepNs.
int64_t s_clockNs = 0;
// With 0 the clock stands still, so no time budget is ever used up and only the queue length
// decides.
int64_t s_clockStepNs = 0;
int64_t advancingClock() { return s_clockNs += s_clockStepNs; }

TEST_F(AiCycleTest, BacklogIsTakenInFasterWithinTheStepBudget) {
    struct Row {
        const char* name;
        std::size_t queued;
        int64_t clockStepNs;
        std::size_t taken;
    };
    // The intake is one report for each 1000 queued, rounded up, and at least two: 2001 gives 3
    // and 20000 gives 20. A clock that runs on stops it early: at 1 ms a reading after three of
    // the five, at 2 ms after the minimum of two.
    const Row rows[] = {
        {"short queue, two a step", 2000, 0, 2},
        {"just longer, three", 2001, 0, 3},
        {"backlog of 5000 drains in 1000 steps", 5000, 0, 5},
        {"the full queue", 20000, 0, 20},
        {"budget spent after the third", 5000, 1'000'000, 3},
        {"budget spent at once, still two", 5000, 2'000'000, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gf_resetLiveTestState();
        g_simRequestError = true;
        g_aiTick = 1;
        s_clockNs = 0;
        s_clockStepNs = row.clockStepNs;
        // Replaces the real clock, so that the budget does not depend on the speed of the machine.
        gf_setAiStepClock(advancingClock);
        FlightRecord report = gf_testReport(30001, "KLM1", "B738", 52.0, 4.0, 0, 0, 0, 1000, 5000);
        for (std::size_t i = 0; i < row.queued; ++i) {
            // Handed over as a copy, so the pattern stays intact for the next round whatever the
            // call does with its argument.
            FlightRecord copy = report;
            gf_handOverReport(copy);
        }
        gf_aiCycleTick();
        std::lock_guard lock(g_reportQueueMutex);
        // What is missing from the queue after one step was taken in. All the reports carry one
        // hexid, so the number of aircraft would not show it.
        EXPECT_EQ(row.queued - g_flightReports.size(), row.taken);
    }
}
}  // namespace

namespace {
using AiCyclePacingTest = LiveTest;

TEST_F(AiCyclePacingTest, LiveCreationFirstThenStatics) {
    g_simRequestError = true;
    AiCreateRequest live;
    live.callsign = "KLM1";
    live.hexid = 20001;
    AiCreateRequest parked;
    parked.callsign = "KLM2*";
    parked.hexid = 2;
    // One live and one static request wait at the same time; the order in which they reach
    // g_createQueue shows which goes first.
    g_liveCreateQueue.push_back(live);
    g_staticCreateQueue.push_back(parked);
    g_pendingRemovals = {300, 301};
    g_aiTick = 50;
    gf_aiCycleTick();  // step 50: one removal, the live creation
    {
        // The lock ends with this block, before the cycle steps below go on filling the same
        // queues.
        std::lock_guard lock(g_simConnectMutex);
        ASSERT_EQ(g_createQueue.size(), 1u);
        EXPECT_EQ(g_createQueue[0].callsign, "KLM1");
        EXPECT_EQ(g_removeQueue, (std::vector<uint32_t>{300}));
    }
    while (g_aiTick.load() < 100) gf_aiCycleTick();  // 60 .. 90: the other removal only
    gf_aiCycleTick();                                // step 100: the static now
    std::lock_guard lock(g_simConnectMutex);
    ASSERT_EQ(g_createQueue.size(), 2u);
    // The static request comes second, although it was queued before step 50.
    EXPECT_EQ(g_createQueue[1].callsign, "KLM2*");
    EXPECT_EQ(g_removeQueue, (std::vector<uint32_t>{300, 301}));
}

TEST_F(AiCyclePacingTest, StandingAircraftKeepsItsPlaceAndIsStillSent) {
    g_simRequestError = true;
    LiveAircraft& live = gf_addTestLive(20001, "KLM1", g_simReady);
    // Due long after this step, so the standing point stays the current one.
    live.track[0].dueTick = 90000;
    live.track[0].stationary = true;
    // A step and a target speed are left over from moving. Applied, they would shift the aircraft
    // and give it a speed.
    live.latStep = 0.001;
    live.targetAirspeed = 20.0;
    g_aiTick = 1;
    gf_aiCycleTick();
    EXPECT_DOUBLE_EQ(live.position.latitude, 52.0);
    EXPECT_DOUBLE_EQ(live.position.airspeed, 0.0);
    std::lock_guard lock(g_simConnectMutex);
    // A position is sent even without movement.
    ASSERT_EQ(g_positionSend->size(), 1u);
    EXPECT_EQ((*g_positionSend)[0].objectId, live.objectId);
}

TEST_F(AiCyclePacingTest, ResetEmptiesTheLiveTraffic) {
    // Every list gets at least one entry first, so that an empty list afterwards proves it was
    // cleared.
    gf_addTestLive(20001, "KLM1", g_simReady);
    g_createIds = {1};
    g_pendingRemovals = {5};
    g_unmatchedAircraft = {"x"};
    g_staticParkedList.resize(2);
    gf_addTestStand("A1", 52.0, 4.0);
    bool staticPartReset = false;
    // Static parking is reset through a hook; the flag shows that it was called.
    g_standUseHooks.resetStaticParking = [&] { staticPartReset = true; };
    gf_resetLiveTraffic();
    EXPECT_TRUE(g_liveAircraft.empty() && g_createIds.empty() && g_pendingRemovals.empty());
    EXPECT_TRUE(g_unmatchedAircraft.empty() && g_staticParkedList.empty() && g_stands.empty());
    EXPECT_TRUE(staticPartReset);
}
}  // namespace
