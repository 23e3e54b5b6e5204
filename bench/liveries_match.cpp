// Matching 10,000 aircraft against a catalogue of 20,000 liveries: 100 airlines (one of them the
// generic "ZZZ") x 50 types, 40 of them per airline, x 5 liveries, one registration each; types in all six categories and
// in groups of five similar types. The aircraft mix registrations, owned and missing types and
// unknown airlines, so every step of the ladder runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "core/random.h"
#include "core/settings.h"
#include "liveries/liveryData.h"
#include "liveries/liveryTables.h"
#include "liveries/matching.h"
#include "liveries/regcodes.h"
#include "liveries/similarTypes.h"
#include "refdata/dbase.h"

namespace {

constexpr int g_airlines = 100;
// Keep this a multiple of five: the similar-type groups are cut in strides of five, so 52 would
// add T052 to T054, which have no liveries.
constexpr int g_types = 50;
constexpr int g_liveriesPerPair = 5;
constexpr int g_aircraftCount = 10000;

std::string lf_airline(int i) { return i == 0 ? "ZZZ" : qel::format("A{:02}", i); }
std::string lf_type(int i) { return qel::format("T{:03}", i); }
// Each airline owns 40 of the 50 types, so similar types and generic liveries get asked for.
bool lf_owns(int airline, int type) { return (type + airline) % 5 != 0; }

// The cuts at 10, 15, 35 and 45 are multiples of five, so each group of similar types shares one
// category except the last, where T045 to T047 are category 4 and T048 and T049 are category 5.
int32_t lf_category(int type)
{
    if (type < 10) return 0;
    if (type < 15) return 1;
    if (type < 35) return 2;
    if (type < 45) return 3;
    if (type < 48) return 4;
    return 5;
}

void lf_buildCatalogue()
{
    for (int t = 0; t < g_types; ++t) {
        const std::string type = lf_type(t);
        switch (lf_category(t)) {
        case 1: g_buzjetTypes.insert(type); break;
        case 2: g_largeTypes.insert(type); break;
        case 3: g_heavyTypes.insert(type); break;
        case 4: g_highPerformanceTypes.insert(type); break;
        case 5: g_rotorcraftTypes.insert(type); break;
        // Category 0, the types T000 to T009, goes into none of the sets.
        default: break;
        }
    }
    for (int first = 0; first < g_types; first += 5) {
        std::vector<std::string> group;
        for (int t = first; t < first + 5; ++t) group.push_back(lf_type(t));
        g_similarTypeGroups.push_back(group);
    }
    // Runs on across airlines and types, so each registration is unique: 100 x 40 x 5 liveries
    // give R-00000 to R-19999. The literal 20000 in lf_aircraft has to match this total.
    int count = 0;
    for (int a = 0; a < g_airlines; ++a) {
        for (int t = 0; t < g_types; ++t) {
            const int liveries = lf_owns(a, t) ? g_liveriesPerPair : 0;
            for (int n = 0; n < liveries; ++n, ++count) {
                g_liveries.emplace_back(0, lf_airline(a), lf_type(t), n == 4, qel::format("Livery {} {} {}", a, t, n),
                                        qel::format("R-{:05}", count), false);
            }
        }
    }
    g_liveries.sort();
    lf_buildAirlineTable();
    lf_buildMatchTables();
    lf_readInlineRegcodes();
    lf_buildModelTables();
    for (int t = 0; t < g_types; ++t) {
        // A category may have no list, in which case the pointer is null and the type is skipped.
        if (std::vector<std::string>* list = gf_categoryTypeList(lf_category(t))) list->push_back(lf_type(t));
    }
    gf_buildSimilarModels();
    for (int i = 0; i < 20; ++i) gf_addSpecialTitle(qel::format("Livery {} {} 0", i + 1, i));
}

struct Aircraft {
    std::string airline;
    std::string type;
    std::string registration;
    int32_t category;
    bool cargo;
};

std::vector<Aircraft> lf_aircraft()
{
    std::vector<Aircraft> aircraft;
    aircraft.reserve(g_aircraftCount);
    for (int i = 0; i < g_aircraftCount; ++i) {
        const int t = (i * 7) % g_types;
        // Starts at 1, so no aircraft asks for the generic airline by name.
        const int a = 1 + (i * 13) % (g_airlines - 1);
        std::string airline = i % 10 == 9 ? "UNK" : lf_airline(a);
        // The number is picked without regard to airline and type. Aircraft 3 is an A40 T021 with
        // R00009, while livery R-00009 belongs to ZZZ and T002.
        std::string registration = i % 3 == 0 ? qel::format("R{:05}", (i * 3) % 20000) : "";  // no hyphen
        aircraft.push_back({std::move(airline), lf_type(t), std::move(registration), lf_category(t), i % 8 == 0});
    }
    return aircraft;
}

void BM_matchTenThousandAircraft(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count. The
    // static builds the catalogue on the first call only, as a second build would append another
    // 20,000 liveries to the global list.
    static const bool built = (lf_buildCatalogue(), true);
    (void)built;
    LOG.current = false;
    MATCHING_DEPTH.current = 4;
    RANDOM.current = true;
    const std::vector<Aircraft> aircraft = lf_aircraft();
    int64_t matched = 0;
    for (auto _ : state) {
        for (const Aircraft& one : aircraft) {
            // A fresh request for each aircraft, so that no title from an earlier match is counted
            // again. Filling it is part of the measured time.
            LiveryAircraft request;
            request.airline = one.airline;
            request.type = one.type;
            request.registration = one.registration;
            request.category = one.category;
            request.cargo = one.cargo;
            gf_matchLivery(request);
            matched += request.liveryTitle.empty() ? 0 : 1;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * g_aircraftCount);
    // The sum covers all passes, so dividing by their number gives the matches in one pass, at
    // most 10,000.
    state.counters["matched"] = benchmark::Counter(static_cast<double>(matched) / state.iterations());
}

}  // namespace

// One iteration is a full pass, so 10 ms here means 1 us per aircraft.
BENCHMARK(BM_matchTenThousandAircraft)->Unit(benchmark::kMillisecond);
