// Datagrams parsed per second by the traffic reader's parse path (split and field rules, up to the
// hand-over into the intake queue), without the socket. The datagrams come from a generated recording of
// a few hundred aircraft around Amsterdam (airborne, on the ground at the park airport, outside the
// radius), with about one in a hundred broken. Goal: at least 2,000,000 datagrams per second on one core.
//
// Beside it the floor: a minimal parse of the same datagrams (one pass that splits at the commas and
// converts the fields the path reads with from_chars, nothing else). BM_ParsePathOverMinimal runs the two
// in alternating batches, so that both see the same machine, and reports the path's time as a multiple of
// the floor's. Goal: at most 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include <emmintrin.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/settings.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "replayGen.h"
#include "support/tempDir.h"

namespace {

std::vector<std::string> lf_makeDatagrams() {
    // The demo airport with its runways and stands, and generated flights.
    std::ifstream demo(sourceDir() / "tools/replay/recordings/demo.flights");
    std::stringstream text;
    for (std::string line; std::getline(demo, line);)
        if (!line.starts_with("arrival") && !line.starts_with("departure") && !line.starts_with("overflight"))
            text << line << '\n';
    const char* stands[] = {"D4", "E7", "G3", "F5"};
    for (int i = 0; i < 300; ++i) {
        const int hexid = 4000000 + i;
        const std::string cs = qel::format("TST{}", 100 + i);
        switch (i % 5) {
        case 0:
            text << qel::format("arrival {} B738 PH-T{:03} {} at={} runway=18R stand={} from=EGLL\n", cs, i, hexid,
                                i % 120, stands[i % 4]);
            break;
        case 1:
            text << qel::format("departure {} A320 PH-T{:03} {} at={} stand={} runway=24 to=LFPG\n", cs, i, hexid,
                                i % 120, stands[i % 4]);
            break;
        case 2:  // far outside the radius
            text << qel::format("overflight {} A346 D-T{:03} {} at={} lat={} lon={} heading=45 alt=36000 gs=480 "
                                "duration=300\n",
                                cs, i, hexid, i % 120, 48.0 + (i % 10) * 0.1, 11.0);
            break;
        default:
            text << qel::format("overflight {} B77W PH-T{:03} {} at={} lat={} lon={} heading={} alt={} gs=420 "
                                "duration=300\n",
                                cs, i, hexid, i % 120, 52.0 + (i % 9) * 0.08, 4.3 + (i % 7) * 0.1, (i * 37) % 360,
                                8000 + (i % 20) * 1000);
            break;
        }
    }
    replaygen::Description d;
    std::string error;
    if (!replaygen::parseDescription(text, d, error)) throw std::runtime_error(error);
    std::vector<std::string> datagrams;
    for (auto& [t, line] : replaygen::gf_generate(d)) datagrams.push_back(line);
    // About one in a hundred broken: a latitude that is no number.
    for (std::size_t i = 50; i < datagrams.size(); i += 100) {
        std::string& b = datagrams[i];
        const std::size_t second = b.find(',', b.find(',') + 1);
        b.insert(second + 1, "x");
    }
    return datagrams;
}

const std::vector<std::string>& lf_datagrams() {
    static const std::vector<std::string> datagrams = lf_makeDatagrams();
    return datagrams;
}

void lf_setUpReader() {
    gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
    gf_setParkElevation(-11);
    g_trafficRadiusNm = 40;
    g_trafficReader.setRadiusCentre(52.308601, 4.76389);
    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = true;
    g_flightReports.clear();
}

// The floor: the fields the path reads, split and converted in one pass (the commas found sixteen bytes
// at a time, as the path finds them); what they give is summed so that the optimiser keeps it all.
constexpr uint32_t lf_fieldBits(std::initializer_list<int> fields) {
    uint32_t bits = 0;
    for (int f : fields) bits |= 1u << f;
    return bits;
}
constexpr uint32_t g_doubleFields = lf_fieldBits({2, 3, 4, 5, 7, 8, 14, 20, 23, 25});

double lf_minimalParse(std::string_view text) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    double sum = 0;
    std::size_t field = 0;
    const char* start = begin;
    const auto take = [&](const char* end) {
        if (field < 32 && (g_doubleFields >> field & 1u)) {
            double v = 0;
            std::from_chars(start, end, v);
            sum += v;
        } else if (field == 1) {
            uint32_t v = 0;
            std::from_chars(start, end, v);
            sum += v;
        }
        ++field;
        start = end + 1;
    };
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
        auto commas = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
        for (; commas != 0; commas &= commas - 1) take(begin + i + static_cast<std::size_t>(__builtin_ctz(commas)));
    }
    for (; i < size; ++i)
        if (begin[i] == ',') take(begin + i);
    // The checksum, the last field.
    uint32_t checksum = 0;
    std::from_chars(start, begin + size, checksum);
    return sum + checksum + static_cast<double>(field);
}

void lf_clearQueue() {
    std::lock_guard lock(g_reportQueueMutex);
    g_flightReports.clear();
}

void BM_ParseTrafficDatagram(benchmark::State& state) {
    const std::vector<std::string>& datagrams = lf_datagrams();
    lf_setUpReader();
    std::size_t i = 0;
    for (auto _ : state) {
        g_trafficReader.datagram = datagrams[i];
        g_trafficReader.processDatagram();
        if (++i == datagrams.size()) i = 0;
        if ((i & 4095) == 0) {
            // The AI cycle would take them; keep the queue from filling.
            state.PauseTiming();
            lf_clearQueue();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["datagrams"] = double(datagrams.size());
    state.counters["goal_per_s"] = 2000000;
}
BENCHMARK(BM_ParseTrafficDatagram);

void BM_MinimalParse(benchmark::State& state) {
    const std::vector<std::string>& datagrams = lf_datagrams();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lf_minimalParse(datagrams[i]));
        if (++i == datagrams.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MinimalParse);

// The path and the floor over the same batch of datagrams in turn, each batch timed on its own.
void BM_ParsePathOverMinimal(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kBatch = 1024;
    const std::vector<std::string>& datagrams = lf_datagrams();
    lf_setUpReader();
    Clock::duration pathTime{}, floorTime{};
    std::size_t start = 0;
    std::size_t done = 0;
    double sink = 0;
    for (auto _ : state) {
        const std::size_t count = std::min(kBatch, datagrams.size() - start);
        const auto t0 = Clock::now();
        for (std::size_t k = start; k < start + count; ++k) {
            g_trafficReader.datagram = datagrams[k];
            g_trafficReader.processDatagram();
        }
        const auto t1 = Clock::now();
        for (std::size_t k = start; k < start + count; ++k) sink += lf_minimalParse(datagrams[k]);
        const auto t2 = Clock::now();
        pathTime += t1 - t0;
        floorTime += t2 - t1;
        done += count;
        start = start + count == datagrams.size() ? 0 : start + count;
        state.PauseTiming();
        lf_clearQueue();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    const double path = std::chrono::duration<double>(pathTime).count();
    const double floor = std::chrono::duration<double>(floorTime).count();
    state.counters["path_over_minimal"] = floor > 0 ? path / floor : 0;
    state.counters["goal_at_most"] = 1.5;
    state.counters["path_ns"] = done ? path * 1e9 / double(done) : 0;
    state.counters["minimal_ns"] = done ? floor * 1e9 / double(done) : 0;
}
BENCHMARK(BM_ParsePathOverMinimal);

}  // namespace
