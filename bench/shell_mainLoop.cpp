// One main-loop step of a busy traffic run at the program's sizes: 1000 live aircraft on the ground
// in the simulator (100 parked at stands of the park airport, 900 standing on taxiways) and 500
// statically parked ones on the other stands of a 600-stand airport. The program runs a step every
// 10 ms, so each timed step here starts with the caches evicted.
//
// Steps: between ticks (99 of the 100 steps a second); the tick whose second counter is 30 (the
// every-second, 15- and 30-second work); the busiest ticks: 61 (the twin check of every live
// aircraft against every static) and the one that carries out the 20-minute parking adjustment
// (all statics staying, or all replaced).
// Goal (Release): every step under 1 ms; the figure is reported as "goal_us" beside the time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "coldCaches.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "core/weekSlot.h"
#include "largeAirport.h"
#include "liveai/aiAircraft.h"
#include "liveai/aiCycle.h"
#include "liveai/liveAircraft.h"
#include "parking/adjustment.h"
#include "parking/parkingHooks.h"
#include "parking/plan.h"
#include "shell/guiRequests.h"
#include "shell/mainLoop.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

namespace {

constexpr int g_liveCount = 1000;
constexpr int g_liveParkedCount = 100;
constexpr int g_staticCount = 500;
constexpr int g_standCount = g_staticCount + g_liveParkedCount;
constexpr double g_goalMicroseconds = 1000.0;
// Wednesday 23 December 2026, 12:05 UTC: half-hour 24 of day 3, when the first plan is made.
constexpr int64_t g_wednesdayNoon = 1798027500;
int64_t s_now = g_wednesdayNoon;

struct RunState {
    std::vector<Stand> stands;
    std::vector<LiveAircraft> live;
    std::vector<AiAircraft> statics;
};

// The airport, its first plan at Wednesday noon turned into the statics, and the live traffic.
RunState lf_buildRun()
{
    RunState run;
    run.stands = gf_benchLargeAirport(g_standCount, false);
    RANDOM.current = false;
    parking_percentage.current = 100;
    MAX_FIT.current = 47;
    gf_setSystemClock([] { return s_now; });
    g_weekSlot = gf_dayAndSlot();
    g_stands = run.stands;
    lf_calculateStaticParking();
    // The statics stand on the first stands; the live parked aircraft on the last ones.
    std::erase_if(g_staticParkedList, [](const StaticParkedEntry& entry) { return entry.standNumber > g_staticCount; });
    run.statics = gf_benchStaticsFromPlan(g_staticCount);
    for (size_t i = 0; i < run.statics.size(); ++i)
        run.statics[i].hexid = 1 + static_cast<uint32_t>(i);
    g_staticParkedList.clear();
    for (int i = 0; i < g_liveCount; ++i) {
        LiveAircraft live;
        live.hexid = 20000 + static_cast<uint32_t>(i);
        live.callsign = "LIVE" + std::to_string(i);
        live.registration = "PH-" + std::to_string(1000 + i);
        live.airline = "KLM";
        live.type = "B738";
        live.objectId = 1000 + static_cast<uint32_t>(i);
        live.simState = g_simReady;
        live.onGround = true;
        live.position.latitude = 51.40 + i * 1e-5;
        live.position.longitude = -0.49;
        if (i < g_liveParkedCount) {
            live.phase = g_phaseParked;
            live.standId = g_staticCount + 1 + i;
            live.reportAtStand = true;  // never parked too long
        } else {
            live.phase = g_phaseTaxi;
        }
        // Standing still: the once-a-second collision test has seen these positions.
        live.parkedCheckLatitude = live.position.latitude;
        live.parkedCheckLongitude = live.position.longitude;
        run.live.push_back(std::move(live));
    }
    return run;
}

void lf_restore(const RunState& run)
{
    gf_resetLiveTraffic();
    gf_resetMainLoopState();
    gf_reserveAiContainers();
    gf_installParkingHooks();
    g_simRunning = true;
    AUTO_RANGE.current = true;
    COLLISION_LIVE_PARKED_GND.current = true;
    INITIAL_LOAD_ONLY.current = false;
    g_userOnGround = true;
    g_userSnapshot.latitude = 51.41;
    g_userSnapshot.longitude = -0.49;
    // No simulator behind the link: its requests are refused at once, as after request errors.
    g_simRequestError = true;
    gf_setParkAirport("EGLL", "LHR", 51.41, -0.49, 83);
    g_staticParkingActive = true;
    g_stands = run.stands;
    g_liveAircraft = run.live;
    g_staticParkedAircraft = run.statics;
    s_now = g_wednesdayNoon;
}

// Times one step per iteration, each after the caches were evicted; the state is built again
// before each step that changes it.
template <typename Prepare>
void lf_timeSteps(benchmark::State& state, const RunState& run, bool restoreEachStep, Prepare prepare)
{
    lf_restore(run);
    for (auto _ : state) {
        if (restoreEachStep)
            lf_restore(run);
        prepare();
        gf_evictCaches();
        const auto start = std::chrono::steady_clock::now();
        lf_mainLoopTick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    state.counters["static"] = static_cast<double>(g_staticParkedAircraft.size());
    state.counters["goal_us"] = g_goalMicroseconds;
    state.counters["removals"] = static_cast<double>(g_staticRemovals.size());
    state.counters["planned"] = static_cast<double>(g_staticParkedList.size());
    g_simRunning = false;
    gf_resetLiveTraffic();
}

const RunState& lf_run()
{
    static const RunState s_run = lf_buildRun();
    return s_run;
}

void BM_MainLoopIdleStep(benchmark::State& state)
{
    lf_timeSteps(state, lf_run(), false, [] { g_secondTick = false; });
}

void BM_MainLoopStepAt30(benchmark::State& state)
{
    lf_timeSteps(state, lf_run(), false, [] {
        g_secondCounter = 29;
        g_secondTick = true;
    });
}

void BM_MainLoopStepAt61TwinCheck(benchmark::State& state)
{
    // No live aircraft has a twin: every static is looked at for each of them, and nothing changes.
    lf_timeSteps(state, lf_run(), false, [] {
        g_secondCounter = 60;
        g_secondTick = true;
    });
}

// Carried out at 1230 (announced at 1215), in the half-hour the plan was made (arg 0: every static
// stays, its plan entry is dropped) or in the next one (arg 1: the schedule moved on, every static is
// replaced).
void BM_MainLoopStepParkingAdjustment(benchmark::State& state)
{
    const int64_t now = g_wednesdayNoon + 1800 * state.range(0);
    lf_timeSteps(state, lf_run(), true, [now] {
        s_now = now;
        g_parkingAdjustRequest = true;
        g_parkingAdjustAnnounced = true;
        g_secondCounter = 1229;
        g_secondTick = true;
    });
}

}  // namespace

BENCHMARK(BM_MainLoopIdleStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopStepAt30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopStepAt61TwinCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopStepParkingAdjustment)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
