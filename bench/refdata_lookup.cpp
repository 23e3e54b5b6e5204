// Registration lookups run for every livery match and stand option: a hash map keyed by the plain
// registration, at most three keys per registration. Measured over a data base of 100000 records.
#include <benchmark/benchmark.h>

#include "core/format.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"

namespace {

void lf_fillDbase()
{
    if (!g_dbRecords.empty()) return;
    for (int i = 0; i < 100000; ++i)
        g_dbRecords.emplace(qel::format("D-A{:04}", i), DbRecord{"DLH", "A320", "", false});
    g_largeTypes.insert("A320");
    g_halfWingspans.emplace("A320", 35.8 * 0.5 / 1852);
}

void BM_typeOfRegThroughVariants(benchmark::State& state)
{
    lf_fillDbase();
    int i = 0;
    for (auto _ : state) {
        // "DA1234" is found under its third key, "D-A1234": the worst case of a hit.
        benchmark::DoNotOptimize(gf_typeOfReg(qel::format("DA{:04}", i++ % 100000)));
    }
}
BENCHMARK(BM_typeOfRegThroughVariants);

void BM_halfWingspanFallback(benchmark::State& state)
{
    lf_fillDbase();
    for (auto _ : state) benchmark::DoNotOptimize(gf_halfWingspan("B738"));
}
BENCHMARK(BM_halfWingspanFallback);

}  // namespace
