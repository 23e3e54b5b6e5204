// The airport list holds up to 44000 airports and is scanned linearly: by the closest-airport
// search of the park airport choice (every 16 seconds while on the ground) and by the lookup of a
// typed destination code. Measured over 44000 airports spread evenly over the globe.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/format.h"
#include "refdata/airportList.h"

namespace {

void lf_fillAirports()
{
    if (!g_airports.empty()) return;
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Airport> airports;
    for (int i = 0; i < 44000; ++i) {
        // Uniform on the sphere: latitude from the arcsine of a uniform sine.
        const double lat = std::asin(2.0 * unit(random) - 1.0) * 57.29577951308232;
        const double lon = 360.0 * unit(random) - 180.0;
        airports.push_back({qel::format("X{:05}", i), "", lat, lon, 0.0f});
    }
    airports.push_back({"EDDF", "FRA", 50.033333, 8.570556, 364.0f});
    airports.push_back({"EDFE", "", 49.961, 8.6436, 364.0f});
    gf_takeAirports(std::move(airports));
}

void BM_closestAirportAtAnAirport(benchmark::State& state)
{
    lf_fillAirports();
    for (auto _ : state) benchmark::DoNotOptimize(gf_closestAirport({50.03, 8.57}));
}
BENCHMARK(BM_closestAirportAtAnAirport)->Unit(benchmark::kMicrosecond);

void BM_findAirportLastCode(benchmark::State& state)
{
    lf_fillAirports();
    const std::string code = g_airports.back().code;
    for (auto _ : state) benchmark::DoNotOptimize(gf_findAirport(code));
}
BENCHMARK(BM_findAirportLastCode)->Unit(benchmark::kMicrosecond);

}  // namespace
