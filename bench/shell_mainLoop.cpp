// One main-loop step of a busy traffic run, 300 live aircraft (parked at their stands, so that the
// AI cycle keeps all of them) and 200 statically parked ones in the simulator: the step between
// ticks (99 of the 100 steps a second) and the step of a tick whose second counter is 30 (the
// every-second, 15- and 30-second work: collisions, twins, requests, automatic range, log flush).
#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/aiCycle.h"
#include "liveai/liveAircraft.h"
#include "shell/mainLoop.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

namespace {

constexpr int g_liveCount = 300;
constexpr int g_staticCount = 200;

void lf_prepare()
{
    gf_resetLiveTraffic();
    gf_resetMainLoopState();
    gf_reserveAiContainers();
    g_simRunning = true;
    AUTO_RANGE.current = true;
    COLLISION_LIVE_PARKED_GND.current = true;
    g_userOnGround = true;
    g_userSnapshot.latitude = 52.3;
    g_userSnapshot.longitude = 4.76;
    // No simulator behind the link: its requests are refused at once, as after request errors.
    g_simRequestError = true;
    for (int i = 0; i < g_liveCount; ++i) {
        LiveAircraft live;
        live.hexid = 20000 + static_cast<uint32_t>(i);
        live.callsign = "LIVE" + std::to_string(i);
        live.objectId = 100 + static_cast<uint32_t>(i);
        live.simState = g_simReady;
        live.phase = g_phaseParked;
        live.onGround = true;
        live.position.latitude = 52.30 + i * 1e-4;
        live.position.longitude = 4.76;
        g_liveAircraft.push_back(live);
    }
    for (int i = 0; i < g_staticCount; ++i) {
        AiAircraft parked;
        parked.hexid = 1 + static_cast<uint32_t>(i);
        parked.callsign = "STAT" + std::to_string(i) + "*";
        parked.objectId = 1000 + static_cast<uint32_t>(i);
        parked.simState = g_simReady;
        g_staticParkedAircraft.push_back(parked);
    }
}

void lf_finish(benchmark::State& state)
{
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    state.counters["static"] = static_cast<double>(g_staticParkedAircraft.size());
    g_simRunning = false;
    gf_resetLiveTraffic();
}

void BM_MainLoopIdleStep(benchmark::State& state)
{
    lf_prepare();
    for (auto _ : state) {
        g_secondTick = false;
        lf_mainLoopTick();
    }
    lf_finish(state);
}

void BM_MainLoopStepAt30(benchmark::State& state)
{
    lf_prepare();
    for (auto _ : state) {
        g_secondCounter = 29;
        g_secondTick = true;
        lf_mainLoopTick();
    }
    lf_finish(state);
}

} // namespace

BENCHMARK(BM_MainLoopIdleStep);
BENCHMARK(BM_MainLoopStepAt30);
