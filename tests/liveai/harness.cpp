/*
 * Plays a scenario against the simulated simulator in steps of 10 ms. run() prepares the
 * simulator, the liveries and the hooks, connects, waits until the user's position is known and
 * then starts the loop. Each step passes on the datagrams that are due, runs one AI cycle and one
 * simulator frame, and does the once-a-second work if a tick arrived. The live traffic's own
 * globals carry the state, so SetUp and TearDown both reset them.
 */
#include "liveai/harness.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "airportdata/standUse.h"
#include "core/folders.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "liveai/collisions.h"
#include "liveai/liveTestSupport.h"
#include "liveai/liveTrafficHooks.h"
#include "liveai/staticParked.h"
#include "liveries/liveryTables.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/udpReader.h"
#include "replayGen.h"

namespace {
// All tables are emptied first, so a scenario can match only its own liveries. Those not installed
// are listed too, which lets a match name a title the simulator lacks.
void lf_installLiveries(const std::vector<HarnessLivery>& liveries) {
    g_airlineTable.clear();
    g_paxTable.clear();
    g_cargoTable.clear();
    for (auto& table : g_modelTables) table.clear();
    for (const HarnessLivery& livery : liveries)
        g_paxTable[livery.airline][livery.type].push_back(gf_keepTitle(livery.title));
    MATCHING_DEPTH.current = 4;
}

// The datagram through the reader's own path, as its thread hands a received one on.
void lf_receive(const std::string& datagram) {
    // The datagram has to fit in the reader's buffer, since its full length is copied.
    std::memcpy(g_trafficReader.buffer.data(), datagram.data(), datagram.size());
    lf_takeDatagram(g_trafficReader, static_cast<int64_t>(datagram.size()), true);
}
}  // namespace

void LiveHarness::SetUp() {
    SimLinkTest::SetUp();
    gf_loadTestTypes();
    gf_resetLiveTestState();
    g_userObjectId = INITIAL_USER_OBJECT_ID;
    g_flightPlanFolder = m_dir / "orig_dest";
    std::filesystem::create_directories(g_flightPlanFolder);
    g_rtLocal = false;  // no RealTraffic on this PC: the user position goes nowhere
    // The radius is held in two units that must agree: 40 nm is 74,080 m.
    g_trafficRadiusNm = 40.0;
    g_trafficRadiusMetres = 40 * 1852;
}

void LiveHarness::TearDown() {
    // The trace is written before the base class's TearDown, while the simulator it comes from is
    // still there. A test that never called run() has no scenario name and writes nothing.
    if (const char* dir = std::getenv("CORVANE_TRACE_DIR"); dir != nullptr && *dir != '\0' && !m_scenarioName.empty()) {
        std::filesystem::create_directories(dir);
        m_sim->writeTraceJsonLines(std::filesystem::path(dir) / (m_scenarioName + ".jsonl"));
    }
    gf_stopSimClient();
    gf_resetLiveTestState();
    g_flightPlanFolder.clear();
    SimLinkTest::TearDown();
}

std::vector<simc::TraceEntry> LiveHarness::traceOf(const std::string& kind) const {
    std::vector<simc::TraceEntry> entries;
    for (const simc::TraceEntry& entry : m_sim->trace())
        if (entry.kind == kind) entries.push_back(entry);
    return entries;
}

void LiveHarness::perSecondWork() {
    // The count runs on across all scenarios in the process, so the work of every 15th and 61st
    // second is not tied to a scenario's start.
    static int s_seconds = 0;
    const int n = ++s_seconds;
    // One coupled-callsign search a second, then the replacement test of that aircraft.
    if (!g_coupledSearchQueue.empty() && !g_liveAircraft.empty()) {
        const uint32_t hexid = g_coupledSearchQueue.front();
        // The hexid is taken off before the lookup, so one whose aircraft has gone does not block
        // the queue.
        g_coupledSearchQueue.pop_front();
        if (LiveAircraft* live = gf_findLive(hexid)) {
            if (!live->coupledSearched) {
                // The search fills a stand view, so its results have to be copied back into the
                // record.
                StandAircraft view = live->standView();
                gf_hookSearchForCoupledCs(g_weekSlot.load(), view);
                live->coupledCallsign1 = view.coupledCallsign1;
                live->coupledCallsign2 = view.coupledCallsign2;
                live->coupledSearched = true;
            }
            gf_removeReplacedParked(*live);
        }
    }
    if (g_userOnGround.load()) {
        if (COLLISION_USER_GND.current) gf_collisionAvoidanceGround();
    } else if (COLLISION_USER_AIR.current) {
        // Stops at the first removal, so at most one aircraft a second goes this way.
        for (LiveAircraft& live : g_liveAircraft)
            if (gf_collisionAvoidanceAir(live)) break;
    }
    gf_collisionAvoidanceLiveParked();
    if (n % 15 == 0) {
        if (!g_reservedStand.empty()) gf_clearReservedStand();
    } else if (n % 61 == 0 && !g_staticParkedAircraft.empty()) {
        gf_removeParkedTwins();
    }
}

void LiveHarness::run(const HarnessScenario& scenario) {
    m_scenarioName = scenario.name;
    simc::SimulatorConfig config;
    config.kind = scenario.msfs2020 ? simc::SimulatorKind::Msfs2020 : simc::SimulatorKind::Msfs2024;
    config.frameRate = 100;
    prepare(config, scenario.msfs2020);
    m_sim->setTraceMoves(false);
    lf_installLiveries(scenario.liveries);
    std::vector<std::string> installed;
    for (const HarnessLivery& livery : scenario.liveries)
        if (livery.installed) installed.push_back(livery.title);
    m_sim->setInstalledTitles(installed);
    if (scenario.userAirborne) {
        // A path between two equal points holds the user in place in the air.
        const simc::PathPoint at{scenario.userLatitude, scenario.userLongitude, scenario.userAltitudeFt};
        m_sim->flyUserAlong({at, at}, 1.0);
    } else {
        m_sim->placeUserOnStand(scenario.userLatitude, scenario.userLongitude, scenario.userHeading);
    }
    gf_installLiveTrafficHooks();
    // Runs after the default hooks are installed, so a scenario can replace them.
    if (scenario.setUp) scenario.setUp();
    ASSERT_NO_FATAL_FAILURE(connect());
    // A flight runs and the user's position is known (the start of a run waits for it).
    m_sim->startFlight();
    ASSERT_TRUE(m_sim->waitIdle());
    gf_requestUserOnGroundEverySecond();
    gf_requestUserPosition();
    for (int frame = 0; frame < 300 && !g_userPositionKnown.load(); ++frame) ASSERT_NO_FATAL_FAILURE(frames(1));
    ASSERT_TRUE(g_userPositionKnown.load());
    // Discards a tick left over from the wait above, which would otherwise trigger the
    // once-a-second work in step 0.
    g_secondTick = false;
    g_userSnapshot = gf_userAircraft();
    g_trafficReader.setRadiusCentre(scenario.userLatitude, scenario.userLongitude);
    gf_setAcceptReports(true);

    replaygen::Description description;
    std::string error;
    std::istringstream in(scenario.flights);
    ASSERT_TRUE(replaygen::parseDescription(in, description, error)) << error;
    const auto datagrams = replaygen::gf_generate(description);

    // Tick and frame are noted directly before the loop, because frameOfStep and stepOfFrame count
    // from them.
    m_firstTick = g_aiTick.load();
    m_firstFrame = m_sim->frameNumber();
    std::size_t next = 0;
    for (m_step = 0; m_step < scenario.steps; ++m_step) {
        if (scenario.atStep) scenario.atStep(m_step);
        // A failed ASSERT in atStep only leaves that callback, so the run has to be stopped here.
        if (::testing::Test::HasFatalFailure()) return;
        // Step 250 is 2.5 s, and the datagrams with a send time up to 2.5 are handed on. The list
        // must be in time order, as the loop stops at the first later one.
        const double now = m_step / 100.0;
        while (next < datagrams.size() && datagrams[next].first <= now) lf_receive(datagrams[next++].second);
        gf_aiCycleTick();
        m_sim->runFrames(1);
        ASSERT_TRUE(m_sim->waitIdle());
        // Reading and clearing in one operation handles each tick once.
        if (g_secondTick.exchange(false)) perSecondWork();
    }
}
