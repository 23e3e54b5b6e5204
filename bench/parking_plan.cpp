// The static parking plan at a large airport: 500 stands with a full learned week (every day four
// aircraft per stand, six half-hours each), stands overlapping in pairs so that the wanted count
// (every stand) is out of reach and every fit offset 0..47 is searched.
#include <benchmark/benchmark.h>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "parking/adjustment.h"
#include "parking/plan.h"

namespace {

constexpr int32_t g_standCount = 500;

std::vector<Stand> lf_largeAirport()
{
    std::vector<Stand> stands;
    stands.reserve(g_standCount);
    for (int32_t i = 0; i < g_standCount; ++i) {
        std::vector<StandOption> options;
        for (int32_t day = 1; day <= 7; ++day) {
            for (int32_t aircraft = 0; aircraft < 4; ++aircraft) {
                StandOption option;
                option.registration = qel::format("R{}-{}-{}", i, day, aircraft);
                option.airline = aircraft % 2 == 0 ? "BAW" : "EZY";
                option.type = aircraft % 2 == 0 ? "A320" : "A319";
                option.csPrefix = qel::format("{}{}", option.airline, i * 10 + aircraft);
                option.csSuffix = qel::format("{}{}", option.airline, i * 10 + aircraft + 5);
                option.day = day;
                option.learned = true;
                const int32_t first = (aircraft * 12 + i) % 48;
                for (int32_t h = 0; h < 6; ++h)
                    option.halfHours.set(static_cast<size_t>((first + h) % 48));
                options.push_back(std::move(option));
            }
        }
        // Pairs 15 m apart with 30 m radii overlap; pairs are 200 m apart.
        const double latitude = 51.4 + 0.002 * (i / 20);
        const double longitude = -0.5 + 0.003 * ((i % 20) / 2) + ((i % 2) != 0 ? 0.0002 : 0.0);
        stands.emplace_back(qel::format("S{}", i + 1), std::move(options), StandPosition{latitude, longitude, 0}, 30.0,
                            false, false, false);
    }
    gf_numberStands(stands);
    gf_buildNeighbours(stands);
    for (Stand& stand : stands)
        gf_numberOptions(stand);
    return stands;
}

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
    std::vector<AiAircraft> statics;
    for (const StaticParkedEntry& entry : g_staticParkedList) {
        AiAircraft aircraft;
        aircraft.callsign = (entry.staysNext ? entry.csPrefix : entry.csSuffix) + "*";
        aircraft.coupledCallsign1 = entry.csPrefix;
        aircraft.coupledCallsign2 = entry.csSuffix;
        aircraft.airline = entry.airline;
        aircraft.type = entry.type;
        aircraft.registration = entry.registration;
        aircraft.standId = entry.standNumber;
        const Stand& stand = g_stands[static_cast<size_t>(entry.standNumber) - 1];
        aircraft.standLatitude = stand.latitude;
        aircraft.standLongitude = stand.longitude;
        aircraft.parkedSlot = lf_searchedSlot(g_weekSlot, entry.fitOffset);
        aircraft.simState = 2;
        aircraft.objectId = 100 + static_cast<uint32_t>(statics.size());
        statics.push_back(std::move(aircraft));
    }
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
