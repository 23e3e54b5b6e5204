// One main-loop step of a busy traffic run: the idle step between ticks (most of the 100 steps a
// second) and the step of a tick whose second counter is 30 (the 15- and 30-second work).
#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "realtraffic/trafficReader.h"
#include "shell/mainLoop.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

namespace {

void lf_prepare()
{
    gf_resetMainLoopState();
    g_simRunning = true;
    AUTO_RANGE.current = true;
    g_userOnGround = true;
}

// A step without a tick: the AI cycle only.
void BM_MainLoopIdleStep(benchmark::State& state)
{
    lf_prepare();
    for (auto _ : state) {
        g_secondTick = false;
        lf_mainLoopTick();
    }
    g_simRunning = false;
}

// The step of tick n = 30: radius centre, GUI requests, adjustment phases, automatic range, log flush.
void BM_MainLoopStepAt30(benchmark::State& state)
{
    lf_prepare();
    for (auto _ : state) {
        g_secondCounter = 29;
        g_secondTick = true;
        lf_mainLoopTick();
    }
    g_simRunning = false;
}

} // namespace

BENCHMARK(BM_MainLoopIdleStep);
BENCHMARK(BM_MainLoopStepAt30);
