// The static parking plan at a large airport: 500 stands with a full learned week (every day four
// aircraft per stand, six half-hours each), stands overlapping in pairs so that the wanted count
// (every stand) is out of reach and every fit offset 0..47 is searched.
#include <benchmark/benchmark.h>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/settings.h"
#include "largeAirport.h"
#include "liveai/aiAircraft.h"
#include "parking/adjustment.h"
#include "parking/plan.h"

namespace {

constexpr int32_t g_standCount = 500;

std::vector<Stand> lf_largeAirport() { return gf_benchLargeAirport(g_standCount, true); }

void BM_FirstCalculation(benchmark::State& state)
{
    const std::vector<Stand> airport = lf_largeAirport();
    RANDOM.current = false;
    parking_percentage.current = 100;
    MAX_FIT.current = 47;
    g_weekSlot = gf_makeWeekSlot(3, 24);
    size_t planned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_stands = airport;
        state.ResumeTiming();
        lf_calculateStaticParking();
        planned = g_staticParkedList.size();
        benchmark::DoNotOptimize(planned);
    }
    state.counters["planned"] = static_cast<double>(planned);
    state.counters["fitReached"] = g_realFitReached;
}

// 150 static aircraft from the first plan standing in the simulator, half an hour later.
void BM_Adjustment(benchmark::State& state)
{
    const std::vector<Stand> airport = lf_largeAirport();
    RANDOM.current = false;
    parking_percentage.current = 30;
    MAX_FIT.current = 47;
    g_weekSlot = gf_makeWeekSlot(3, 24);
    g_stands = airport;
    lf_calculateStaticParking();
    const std::vector<AiAircraft> statics = gf_benchStaticsFromPlan(g_staticParkedList.size());
    g_weekSlot = gf_makeWeekSlot(3, 25);
    for (auto _ : state) {
        state.PauseTiming();
        g_stands = airport;
        g_staticParkedAircraft = statics;
        g_pendingRemovals.clear();
        state.ResumeTiming();
        gf_adjustStaticParking();
        benchmark::DoNotOptimize(g_staticParkedList.size());
    }
    state.counters["statics"] = static_cast<double>(statics.size());
    state.counters["removals"] = static_cast<double>(g_staticRemovals.size());
    state.counters["added"] = static_cast<double>(g_staticParkedList.size());
}

}  // namespace

BENCHMARK(BM_FirstCalculation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Adjustment)->Unit(benchmark::kMillisecond);
