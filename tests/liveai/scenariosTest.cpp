// End-to-end scenarios of the live traffic on the harness: generated traffic through the traffic
// reader, the AI cycle, the simulator link and the simulated simulator, checked on the simulator's
// trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <utility>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/harness.h"
#include "liveai/liveTestSupport.h"
#include "liveai/simNotifications.h"
#include "realtraffic/reportQueue.h"
#include "simlink/ids.h"
#include "core/geodesy.h"
#include "simlink/hooks.h"
#include "liveai/staticParked.h"
#include "liveai/liveTrafficHooks.h"
#include "realtraffic/trafficReader.h"
#include <cstdio>

namespace {

constexpr const char* kAirport = "start 1767225600\nairport EHAM 52.308601 4.76389 -11\n";
const std::vector<HarnessLivery> kLiveries{{"KLM", "B738", "Boeing 737-800 KLM"},
                                          {"DLH", "A320", "Airbus A320 Lufthansa"},
                                          {"BAW", "B77W", "Boeing 777-300ER BA"}};

std::optional<simc::TraceEntry> firstOf(const std::vector<simc::TraceEntry>& entries, const std::string& kind,
                                        const std::string& text = {}) {
    for (const simc::TraceEntry& entry : entries)
        if (entry.kind == kind && (text.empty() || entry.text == text)) return entry;
    return std::nullopt;
}

using Scenarios = LiveHarness;

TEST_F(Scenarios, Airborne) {
    HarnessScenario s;
    s.name = "airborne";
    s.flights = std::string(kAirport) +
                "overflight KLM1571 B738 PH-BXA 4840257 at=0 lat=52.40 lon=4.60 heading=90 alt=12000 gs=300 "
                "duration=20 from=EHAM to=LFPG\n";
    s.liveries = kLiveries;
    s.steps = 12500;  // the reports end at 5000; eight synthetic points 8 s apart follow
    uint32_t objectId = 0;
    int readyStep = -1;
    uint64_t appliedBefore = 0;
    bool everyFrame = true;
    bool readyBefore = false;
    std::optional<int> planGoneAt;
    std::filesystem::path planPath;
    s.msfs2020 = true;
    s.atStep = [&](int step) {
        if (objectId == 0) {
            for (const simc::SimObject& o : m_sim->aiObjects())
                if (o.atcId == "KLM1571") objectId = o.id;
        }
        if (objectId == 0) return;
        const auto object = m_sim->object(objectId);
        const LiveAircraft* live = gf_findLive(4840257);
        const bool ready = live != nullptr && live->simState == g_simReady;
        if (ready && readyStep < 0) readyStep = step;
        const bool wasReady = std::exchange(readyBefore, ready);
        if (object) {
            // Positions only once the object is ready, then on every frame.
            if (readyStep < 0) EXPECT_EQ(object->positionsApplied, 0u) << "step " << step;
            else if (step > readyStep + 1 && ready && wasReady && object->positionsApplied != appliedBefore + 1)
                everyFrame = false;
            appliedBefore = object->positionsApplied;
            if (planPath.empty() && !object->flightPlan.empty()) planPath = object->flightPlan;
        } else if (!planGoneAt && !planPath.empty() && !std::filesystem::exists(planPath)) {
            planGoneAt = step;
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));

    const auto trace = this->trace();
    const auto created = firstOf(trace, "created", "Boeing 737-800 KLM | KLM1571");
    ASSERT_TRUE(created);
    EXPECT_EQ(traceOf("created").size(), 1u);
    const int createdStep = stepOfFrame(created->frame);
    EXPECT_GE(createdStep, 3000 - 100);  // the first point falls due at step 3000
    EXPECT_LE(createdStep, 3000 - 50 + 1);
    EXPECT_NEAR(created->latitude, 52.40, 1e-5);
    EXPECT_NEAR(created->longitude, 4.60, 1e-5);
    EXPECT_NEAR(created->altitude, 12000, 1);
    ASSERT_NE(objectId, 0u);
    EXPECT_TRUE(firstOf(trace, "released"));
    // Two light toggles 50 steps apart, then the ready set 100 steps later.
    std::vector<int> toggles;
    std::optional<int> engines;
    for (const simc::TraceEntry& e : trace) {
        if (e.kind != "event" || e.object != objectId) continue;
        if (e.text == "ALL_LIGHTS_TOGGLE") toggles.push_back(stepOfFrame(e.frame));
        if (e.text == "ENGINE_AUTO_START" && !engines) engines = stepOfFrame(e.frame);
    }
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[1] - toggles[0], 50);
    ASSERT_TRUE(engines);
    // The toggles go out at once (traced in the frame before their step's), the ready set with the frame
    // flush after the 200th count: 150 counts and that one frame apart.
    EXPECT_EQ(*engines - toggles[0], 151);
    EXPECT_GE(readyStep, 0);
    EXPECT_TRUE(everyFrame);
    // The MSFS 2020 plan: the file, the call, and no file after the object went.
    const auto plan = firstOf(trace, "flightPlan");
    ASSERT_TRUE(plan);
    EXPECT_EQ(std::filesystem::path(plan->text).filename(), qel::format("{}.pln", objectId));
    const auto removed = firstOf(trace, "removed");
    ASSERT_TRUE(removed) << "the spent track removes the aircraft";
    EXPECT_TRUE(planGoneAt);
    EXPECT_TRUE(g_liveAircraft.empty());
}


// Stands of the parked scenarios: the generator's stands and the park airport's, at the same places.
constexpr const char* kStands =
    "stand G3 52.3060 4.7730 120\n"
    "stand G4 52.3048 4.7750 120\n"
    "stand R1 52.3036 4.7770 120\n"
    "stand U1 52.3024 4.7790 120\n";

void parkAtEham() {
    gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
    gf_addTestStand("G3", 52.3060, 4.7730, 120);
    gf_addTestStand("G4", 52.3048, 4.7750, 120);
    gf_addTestStand("R1", 52.3036, 4.7770, 120);
    gf_addTestStand("U1", 52.3024, 4.7790, 120);
    g_standUseHooks.nearestFreeStand = gf_nearestFreeTestStand;
}

StaticParkedEntry planEntry(int32_t stand, const std::string& callsign) {
    StaticParkedEntry entry;
    entry.airline = "KLM";
    entry.type = "B738";
    entry.standNumber = stand;
    entry.csPrefix = callsign;
    entry.staysNext = true;
    return entry;
}

bool createdWithCallsign(const std::vector<simc::TraceEntry>& trace, const std::string& callsign) {
    return std::any_of(trace.begin(), trace.end(), [&](const simc::TraceEntry& e) {
        return e.kind == "created" && e.text.ends_with(" | " + callsign);
    });
}

TEST_F(Scenarios, Parked) {
    HarnessScenario s;
    s.name = "parked";
    s.flights = std::string(kAirport) + "runway 18R 52.3628 4.7117 183 3800\n" + kStands +
                "departure KLM1 B738 PH-BXA 4840001 at=0 stand=G3 runway=18R to=LFPG\n"
                "departure KLM2 B738 PH-BXB 4840002 at=0 stand=G4 runway=18R to=LFPG\n"
                "departure KLM3 B738 PH-BXC 4840003 at=0 stand=R1 runway=18R to=LFPG\n"
                "departure KLM4 B738 PH-BXD 4840004 at=0 stand=U1 runway=18R to=LFPG\n";
    s.liveries = kLiveries;
    s.userLatitude = 52.3000;  // beside the apron, 0.3 nm from the nearest stand
    s.userLongitude = 4.7800;
    s.steps = 3400;
    s.setUp = [] {
        parkAtEham();
        COLLISION_USER_GND.current = false;
        g_reservedStand = "R1";
        g_simLinkHooks.userStand = [](double, double) { return std::string("U1"); };
        g_staticParkedList = {planEntry(1, "KLM900")};
    };
    uint32_t staticAtG3 = 0;
    uint32_t klm1Object = 0;
    s.atStep = [&](int step) {
        if (const LiveAircraft* klm1 = gf_findLive(4840001); klm1 && klm1->objectId != 0) klm1Object = klm1->objectId;
        if (step == 2000) {
            ASSERT_EQ(g_staticParkedAircraft.size(), 1u);
            EXPECT_EQ(g_staticParkedAircraft[0].callsign, "KLM900*");
            EXPECT_EQ(g_staticParkedAircraft[0].simState, g_simReady);
            staticAtG3 = g_staticParkedAircraft[0].objectId;
        }
        if (step == 2899) {
            // A static on G4 whose creation is still queued when the live flight there is decided.
            g_staticParkedList = {planEntry(2, "KLM901")};
            gf_createNextStaticParked();
            ASSERT_EQ(g_staticCreateQueue.size(), 1u);
        }
        if (step == 2901) {
            const LiveAircraft* klm1 = gf_findLive(4840001);
            const LiveAircraft* klm2 = gf_findLive(4840002);
            ASSERT_TRUE(klm1 && klm2);
            EXPECT_EQ(klm1->phase, g_phaseParked);
            EXPECT_EQ(klm1->standId, 1);
            EXPECT_EQ(klm2->standId, 2);
            EXPECT_TRUE(g_stands[0].occupied && g_stands[1].occupied);
            EXPECT_FALSE(g_stands[2].occupied || g_stands[3].occupied);
            EXPECT_FALSE(gf_findLive(4840003));  // the reserved stand
            EXPECT_FALSE(gf_findLive(4840004));  // the user's stand
            EXPECT_TRUE(g_staticCreateQueue.empty());
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    const auto trace = this->trace();
    ASSERT_NE(staticAtG3, 0u);
    const auto removedStatic = std::find_if(trace.begin(), trace.end(), [&](const simc::TraceEntry& e) {
        return e.kind == "removed" && e.object == staticAtG3;
    });
    EXPECT_NE(removedStatic, trace.end());
    EXPECT_FALSE(createdWithCallsign(trace, "KLM901*"));
    EXPECT_FALSE(createdWithCallsign(trace, "KLM3"));
    EXPECT_FALSE(createdWithCallsign(trace, "KLM4"));
    ASSERT_TRUE(createdWithCallsign(trace, "KLM1"));
    ASSERT_NE(klm1Object, 0u);
    // Parked configuration when made ready: engines off, no engine start.
    const auto has = [&](const char* name) {
        return std::any_of(trace.begin(), trace.end(), [&](const simc::TraceEntry& e) {
            return e.kind == "event" && e.object == klm1Object && e.text == name;
        });
    };
    EXPECT_TRUE(has("ENGINE_AUTO_SHUTDOWN"));
    EXPECT_FALSE(has("ENGINE_AUTO_START"));
}


// "overflight <callsign> <type> <reg> <hexid> at=<s> ..." from a start point toward a heading.
std::string overflight(const std::string& callsign, const std::string& type, uint32_t hexid, double at, LatLon from,
                       double headingDeg, double altitude, double gs, double duration) {
    return qel::format("overflight {} {} {} {} at={} lat={:.6f} lon={:.6f} heading={:.4f} alt={} gs={} duration={}\n",
                       callsign, type, "PH-" + callsign.substr(callsign.size() - 3), hexid, at, from.latitude,
                       from.longitude, headingDeg, altitude, gs, duration);
}

constexpr LatLon kUser{52.5, 4.5};
constexpr double kFeetPerNm = 6076.11549;

TEST_F(Scenarios, Collision) {
    // One flight straight at the user, one whose line passes 701 ft north of it; both at the user's level.
    const LatLon headOnStart = gf_destinationPoint(kUser, 270 * g_degToRad, 8 * kFeetPerNm);
    const LatLon abeam = gf_destinationPoint(kUser, 0.0, 701.0);
    const LatLon passStart = gf_destinationPoint(abeam, 270 * g_degToRad, 6.5 * kFeetPerNm);
    HarnessScenario s;
    s.name = "collision";
    s.flights = std::string(kAirport) +
                overflight("KLM101", "B738", 4840101, 0, headOnStart, gf_initialBearing(headOnStart, kUser) * g_radToDeg,
                           5900, 480, 80) +
                overflight("KLM102", "B738", 4840102, 0, passStart, gf_initialBearing(passStart, abeam) * g_radToDeg,
                           5900, 480, 80);
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.userAirborne = true;
    s.userAltitudeFt = 5000;
    s.steps = 7400;
    s.setUp = [] { COLLISION_USER_AIR.current = true; };
    std::optional<int> within4nm;
    std::optional<int> removedAt;
    bool passingSeen = false;
    s.atStep = [&](int step) {
        if (const LiveAircraft* live = gf_findLive(4840101)) {
            if (!within4nm && live->objectId != 0 &&
                gf_distanceNm(kUser, {live->position.latitude, live->position.longitude}) <= 4.0)
                within4nm = step;
            if (!removedAt && live->simState == g_simRemoving) removedAt = step;
        }
        if (const LiveAircraft* live = gf_findLive(4840102); live && live->simState == g_simReady &&
                                                            gf_distanceNm(kUser, {live->position.latitude, live->position.longitude}) < 1.0)
            passingSeen = true;
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_TRUE(within4nm);
    ASSERT_TRUE(removedAt);
    const auto removed = traceOf("removed");
    ASSERT_FALSE(removed.empty());
    EXPECT_LE(stepOfFrame(removed.front().frame) - *within4nm, 110);
    EXPECT_TRUE(passingSeen);
    const LiveAircraft* passing = gf_findLive(4840102);
    ASSERT_TRUE(passing);
    EXPECT_EQ(passing->simState, g_simReady);
}


std::size_t ourObjects(const simc::Simulator& sim) {
    std::size_t n = 0;
    for (const simc::SimObject& o : sim.aiObjects()) n += o.atcId.starts_with("KLM") ? 1 : 0;
    return n;
}

TEST_F(Scenarios, LiveLimit) {
    // Slow flights circling nowhere: each stays at about its distance from the user while it flies.
    const auto at = [](double nm) { return gf_destinationPoint(kUser, 0.0, nm * kFeetPerNm); };
    HarnessScenario s;
    s.name = "live-limit";
    s.flights = std::string(kAirport) + overflight("KLM201", "B738", 4840201, 0, at(10), 90, 12000, 120, 60) +
                overflight("KLM202", "B738", 4840202, 0, at(20), 90, 12000, 120, 60) +
                // Nearer than the farthest by far more than 0.1 nm: the farthest gives way.
                overflight("KLM203", "B738", 4840203, 5, at(15), 90, 12000, 120, 60) +
                // As far as the farthest left (not 0.1 nm nearer): dropped.
                overflight("KLM204", "B738", 4840204, 10, at(15.02), 90, 12000, 120, 60);
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.steps = 4400;
    s.setUp = [] { MAX_LIVE.current = 2; };
    std::size_t most = 0;
    s.atStep = [&](int) { most = std::max(most, ourObjects(*m_sim)); };
    ASSERT_NO_FATAL_FAILURE(run(s));
    const auto trace = this->trace();
    EXPECT_TRUE(createdWithCallsign(trace, "KLM201"));
    EXPECT_TRUE(createdWithCallsign(trace, "KLM202"));
    EXPECT_TRUE(createdWithCallsign(trace, "KLM203"));
    EXPECT_FALSE(createdWithCallsign(trace, "KLM204"));
    const auto removed = traceOf("removed");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].text, "KLM202");
    EXPECT_LE(most, 2u);
}

TEST_F(Scenarios, LiveLimitWithSixDueAtOnce) {
    HarnessScenario s;
    s.name = "live-limit-six";
    for (int i = 0; i < 6; ++i)
        s.flights += overflight(qel::format("KLM30{}", i), "B738", 4840300 + i, 0,
                                gf_destinationPoint(kUser, i * 1.0, (8 + i) * kFeetPerNm), 90, 12000, 200, 40);
    s.flights = std::string(kAirport) + s.flights;
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.steps = 3600;
    s.setUp = [] { MAX_LIVE.current = 3; };
    std::size_t most = 0;
    s.atStep = [&](int) { most = std::max(most, ourObjects(*m_sim)); };
    ASSERT_NO_FATAL_FAILURE(run(s));
    EXPECT_EQ(traceOf("created").size(), 3u);
    EXPECT_EQ(most, 3u);
}

TEST_F(Scenarios, BusyAreaKeepsCreatingAircraft) {
    // 1000 aircraft reporting every 2 s bring five reports a step: the intake queue holds thousands.
    HarnessScenario s;
    s.name = "busy-area";
    s.flights = kAirport;
    for (int i = 0; i < 1000; ++i)
        s.flights += overflight(qel::format("KLM{}", 1000 + i), "B738", 4850000 + static_cast<uint32_t>(i), i % 2,
                                gf_destinationPoint(kUser, i * 0.36 * g_degToRad, (10 + i % 20) * kFeetPerNm), 90,
                                12000 + 100 * (i % 30), 150, 240);
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.steps = 15000;
    // The budget of the step never runs out here: the test decides nothing by the machine's speed.
    s.setUp = [] { gf_setAiStepClock([] { return int64_t{0}; }); };
    const uint64_t droppedBefore = gf_droppedReportCount();
    ASSERT_NO_FATAL_FAILURE(run(s));
    // Creations go to the simulator at two a second from the first due step on, and every aircraft created
    // stays: its reports keep coming in before they fall due, so its track never runs out.
    EXPECT_GE(traceOf("created").size(), 200u);
    EXPECT_TRUE(traceOf("removed").empty());
    EXPECT_EQ(ourObjects(*m_sim), traceOf("created").size());
    EXPECT_EQ(gf_droppedReportCount(), droppedBefore);
}

TEST_F(Scenarios, CreationFailure) {
    HarnessScenario s;
    s.name = "creation-failure";
    s.flights = std::string(kAirport) + "runway 18R 52.3628 4.7117 183 3800\n" + kStands +
                "departure DLH1 A320 D-AIAA 4840401 at=0 stand=G3 runway=18R to=EDDF\n"
                "departure DLH2 A320 D-AIAB 4840402 at=40 stand=G4 runway=18R to=EDDF\n";
    s.liveries = {{"DLH", "A320", "Airbus A320 Lufthansa (not installed)", false}};
    s.userLatitude = 52.3000;
    s.userLongitude = 4.7800;
    s.steps = 7200;
    s.setUp = [] {
        parkAtEham();
        COLLISION_USER_GND.current = false;
    };
    bool standTaken = false;
    bool recordGone = false;
    s.atStep = [&](int) {
        standTaken = standTaken || g_stands[0].occupied;
        if (!g_uncreatableTitles.empty() && !recordGone) {
            // A later report of the flight may make a new waiting record; the failed one is gone.
            const LiveAircraft* again = gf_findLive(4840401);
            recordGone = again == nullptr || (again->simState == g_simWaiting && again->standId == 0);
            EXPECT_FALSE(g_stands[0].occupied);
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    EXPECT_TRUE(standTaken);
    EXPECT_TRUE(recordGone);
    ASSERT_EQ(g_uncreatableTitles.size(), 1u);
    EXPECT_EQ(gf_displayText(MainWindow::statusText),
              "DLH1 \"Airbus A320 Lufthansa (not installed)\" could not be created by your Sim!");
    // The title is never asked for again: the second flight finds no livery.
    EXPECT_EQ(traceOf("createFailed").size(), 1u);
    EXPECT_TRUE(g_unmatchedAircraft.contains("DLH A320 D-AIAB"));
    EXPECT_EQ(gf_creationFailureList(), (std::vector<std::string>{"  A320 DLH"}));
}


TEST_F(Scenarios, Lifecycle) {
    const LatLon north = gf_destinationPoint(kUser, 0.0, 12 * kFeetPerNm);
    const LatLon east = gf_destinationPoint(kUser, 90 * g_degToRad, 14 * kFeetPerNm);
    const LatLon west = gf_destinationPoint(kUser, 270 * g_degToRad, 16 * kFeetPerNm);
    // KLM403 flies 34 s, then reports as KLM499 from where it got to (same hexid).
    const LatLon renamedAt = gf_destinationPoint(west, 0.0, 200.0 * 36 / 3600 * kFeetPerNm);
    HarnessScenario s;
    s.name = "lifecycle";
    s.flights = std::string(kAirport) + kStands + overflight("KLM401", "B738", 4840401, 0, north, 0, 12000, 200, 60) +
                overflight("KLM401_", "B738", 4840411, 0, gf_destinationPoint(north, 90 * g_degToRad, 3 * kFeetPerNm),
                           0, 12000, 200, 60) +
                overflight("KLM402", "B738", 4840402, 0, gf_destinationPoint(kUser, 180 * g_degToRad, 12 * kFeetPerNm),
                           180, 12000, 200, 60) +
                overflight("KLM403", "B738", 4840403, 0, west, 0, 12000, 200, 34) +
                overflight("KLM499", "B738", 4840403, 36, renamedAt, 0, 12000, 200, 30) +
                overflight("KLM404", "B738", 4840404, 0, east, 90, 12000, 200, 60);
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.steps = 5200;
    s.setUp = [] {
        parkAtEham();
        GUID_CHANGES.current = true;
        BLOCK_CALLSIGN.current = std::string("KLM402");
        g_staticParkedList = {planEntry(1, "KLM900"), planEntry(2, "")};
    };
    struct Decided {
        int step;
        std::size_t index;
    };
    std::map<uint32_t, Decided> decided;
    std::vector<uint32_t> removalOrder;
    uint32_t removedBySimulator = 0;
    std::optional<bool> goneAfterSimulatorRemoval;
    s.atStep = [&](int step) {
        for (std::size_t i = 0; i < g_liveAircraft.size(); ++i)
            if (g_liveAircraft[i].simState == g_simQueued && !decided.contains(g_liveAircraft[i].hexid))
                decided[g_liveAircraft[i].hexid] = {step, i};
        if (step == 3400) {
            const LiveAircraft* live = gf_findLive(4840404);
            ASSERT_TRUE(live && live->simState == g_simReady);
            removedBySimulator = live->objectId;
            ASSERT_TRUE(m_sim->removeAiObject(removedBySimulator));
        }
        if (step == 3402) {
            const LiveAircraft* again = gf_findLive(4840404);
            goneAfterSimulatorRemoval = again == nullptr || (again->objectId == 0 && again->simState == g_simWaiting);
        }
        if (step == 4500) {
            // Everything of ours goes: the removals leave one per 10 steps in their queue's order.
            gf_removeAllLiveAircraft();
            gf_removeStaticParked();
            removalOrder.assign(g_pendingRemovals.begin(), g_pendingRemovals.end());
            gf_setAcceptReports(false);
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    const auto trace = this->trace();
    // The ghost while its original lives, and the blocked callsign, never appear.
    EXPECT_TRUE(createdWithCallsign(trace, "KLM401"));
    EXPECT_FALSE(createdWithCallsign(trace, "KLM401_"));
    EXPECT_FALSE(createdWithCallsign(trace, "KLM402"));
    // The new callsign with GUID_CHANGES: removed and created again with the same livery.
    ASSERT_TRUE(createdWithCallsign(trace, "KLM403"));
    ASSERT_TRUE(createdWithCallsign(trace, "KLM499"));
    const auto first = firstOf(trace, "created", "Boeing 737-800 KLM | KLM403");
    const auto again = firstOf(trace, "created", "Boeing 737-800 KLM | KLM499");
    const auto removedFirst = std::find_if(trace.begin(), trace.end(), [&](const simc::TraceEntry& e) {
        return e.kind == "removed" && e.object == first->object;
    });
    ASSERT_NE(removedFirst, trace.end());
    EXPECT_GT(again->frame, removedFirst->frame);
    // The simulator's own removal ends the record.
    EXPECT_NE(removedBySimulator, 0u);
    EXPECT_TRUE(goneAfterSimulatorRemoval.value_or(false));
    // Statics of the plan carry "*" tails.
    EXPECT_TRUE(createdWithCallsign(trace, "KLM900*"));
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const simc::TraceEntry& e) {
        return e.kind == "created" && e.text.find(" | KLM") != std::string::npos && e.text.ends_with("*") &&
               !e.text.ends_with("KLM900*");
    }));
    // Creations at least 50 steps apart; of those decided in one step, the last decided goes first.
    std::vector<uint64_t> createFrames;
    std::vector<std::string> createdOrder;
    for (const simc::TraceEntry& e : trace)
        if (e.kind == "created") createFrames.push_back(e.frame), createdOrder.push_back(e.text.substr(e.text.find(" | ") + 3));
    for (std::size_t i = 1; i < createFrames.size(); ++i) EXPECT_GE(createFrames[i] - createFrames[i - 1], 50u);
    ASSERT_TRUE(decided.contains(4840401) && decided.contains(4840404));
    ASSERT_EQ(decided[4840401].step, decided[4840404].step);
    const auto position = [&](const std::string& callsign) {
        return std::find(createdOrder.begin(), createdOrder.end(), callsign) - createdOrder.begin();
    };
    EXPECT_LT(position("KLM404"), position("KLM401"));
    // Removals at least 10 steps apart, in the order queued; nothing of ours is left.
    ASSERT_GE(removalOrder.size(), 4u);
    std::vector<uint32_t> removedObjects;
    std::vector<uint64_t> removedFrames;
    for (const simc::TraceEntry& e : trace)
        if (e.kind == "removed" && stepOfFrame(e.frame) >= 4500) removedObjects.push_back(e.object), removedFrames.push_back(e.frame);
    EXPECT_EQ(removedObjects, removalOrder);
    for (std::size_t i = 1; i < removedFrames.size(); ++i) EXPECT_GE(removedFrames[i] - removedFrames[i - 1], 10u);
    EXPECT_TRUE(m_sim->aiObjects().empty());
    // No client event ever reached the user's aircraft.
    const uint32_t user = m_sim->user().id;
    EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), [&](const simc::TraceEntry& e) {
        return e.kind == "event" && e.object == user;
    }));
}

}  // namespace

namespace {

// What is under way at the moment a run ends during a burst of creations: three live flights due at
// once and three statics planned, created one every 50 steps.
struct CloseMoment {
    const char* name;
    int steps;  // AI steps run before the close
    // Holds at the close: the row probes the case it is named after.
    std::function<bool()> underWay;
};
void PrintTo(const CloseMoment& moment, std::ostream* out) { *out << moment.name; }

bool anyLive(const std::function<bool(const LiveAircraft&)>& test) {
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), test);
}

bool anyStatic(const std::function<bool(const AiAircraft&)>& test) {
    return std::any_of(g_staticParkedAircraft.begin(), g_staticParkedAircraft.end(), test);
}

bool staticCounting() {
    return std::any_of(g_newSimObjects.begin(), g_newSimObjects.end(), [](const SimNotification& entry) {
        return entry.kind == SimNotificationKind::StaticCreated && entry.counter >= 0;
    });
}

class CloseDuringCreations : public LiveHarness, public ::testing::WithParamInterface<CloseMoment> {};

TEST_P(CloseDuringCreations, LeavesNoObjectOfOurs) {
    const CloseMoment& moment = GetParam();
    HarnessScenario s;
    s.name = std::string("close-") + moment.name;
    for (int i = 0; i < 3; ++i)
        s.flights += overflight(qel::format("KLM51{}", i), "B738", 4840510 + i, 0,
                                gf_destinationPoint(kUser, i * 1.0, (8 + i) * kFeetPerNm), 90, 12000, 200, 60);
    s.flights = std::string(kAirport) + kStands + s.flights;
    s.liveries = kLiveries;
    s.userLatitude = kUser.latitude;
    s.userLongitude = kUser.longitude;
    s.steps = moment.steps;
    s.setUp = [] {
        parkAtEham();
        g_staticParkedList = {planEntry(1, "KLM920"), planEntry(2, "KLM921"), planEntry(3, "KLM922")};
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    EXPECT_TRUE(moment.underWay()) << "the moment probes what it is named after";
    // The end of the run: no AI step follows, the simulator link runs on (one frame per wait step).
    int waits = 0;
    gf_removeEveryAiObject([&] {
        if (++waits > 500) return false;
        m_sim->runFrames(1);
        return m_sim->waitIdle();
    });
    EXPECT_FALSE(gf_creationsInFlight());
    // The second the exit gives the client to send what was queued last.
    m_sim->runFrames(100);
    ASSERT_TRUE(m_sim->waitIdle());
    std::size_t created = 0;
    for (const simc::TraceEntry& e : trace()) created += e.kind == "created";
    EXPECT_EQ(ourObjects(*m_sim), 0u) << "of " << created << " created";
}

bool queuedIn(const std::deque<AiCreateRequest>& queue, uint32_t hexid) {
    return std::any_of(queue.begin(), queue.end(),
                       [&](const AiCreateRequest& request) { return static_cast<uint32_t>(request.hexid) == hexid; });
}

// The statics fall due at once and are created from step 51 on; the live flights' first points fall
// due at step 2900.
const CloseMoment kCloseMoments[] = {
    {"static_creation_queued", 1, [] { return !g_staticCreateQueue.empty(); }},
    {"static_sent_not_reported", 55,
     [] {
         return !staticCounting() && anyStatic([](const AiAircraft& a) {
             return a.simState == g_simQueued && !queuedIn(g_staticCreateQueue, a.hexid);
         });
     }},
    {"static_counting_its_steps", 100, staticCounting},
    {"statics_ready_beside_one_counting", 300,
     [] { return staticCounting() && anyStatic([](const AiAircraft& a) { return a.simState == g_simReady; }); }},
    {"live_creation_queued", 2902, [] { return !g_liveCreateQueue.empty(); }},
    {"live_sent_not_reported", 2955,
     [] {
         return anyLive([](const LiveAircraft& l) {
             return l.simState == g_simQueued && l.objectId == 0 && !queuedIn(g_liveCreateQueue, l.hexid);
         });
     }},
    {"live_counting_its_steps", 3030,
     [] { return anyLive([](const LiveAircraft& l) { return l.simState == g_simQueued && l.objectId != 0; }); }},
    {"all_ready", 3300,
     [] {
         return std::all_of(g_liveAircraft.begin(), g_liveAircraft.end(),
                            [](const LiveAircraft& l) { return l.simState == g_simReady; }) &&
                g_liveAircraft.size() == 3;
     }},
};

INSTANTIATE_TEST_SUITE_P(Burst, CloseDuringCreations, ::testing::ValuesIn(kCloseMoments),
                         [](const ::testing::TestParamInfo<CloseMoment>& info) { return std::string(info.param.name); });

}  // namespace
