// Reading an airport file with 500 stands of 20 options each and merging a learned file that
// adds to every stand half new and half already known options, beside a plain pugixml load of the same
// two files. Goal: the read and merge within 3 times the plain load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "support/tempDir.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The allocator keeps the memory it is given back (fixed mmap and trim thresholds for the whole
// program), so that neither figure depends on which benchmark ran before: with glibc's thresholds
// left to adjust themselves, a plain load that runs before any large buffer was freed has its file
// buffer and tree pages faulted in afresh on every load and measures about four times slower.
[[maybe_unused]] const bool g_steadyAllocator = [] {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    return true;
}();

constexpr int g_standCount = 500;
constexpr int g_optionsPerStand = 20;

const std::string g_meta =
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n";

std::string lf_options(int stand, int firstOption)
{
    std::string text;
    for (int o = firstOption; o < firstOption + g_optionsPerStand; ++o)
        text += qel::format("<opt reg=\"G-{:04}\" airl=\"BAW\" type=\"A320\" day=\"{}\" hh=\"{},{},{}\" cs=\"BAW{}:BAW{}\"/>\n",
                            stand * 100 + o, o % 7 + 1, o % 46, o % 46 + 1, o % 46 + 2, o, o + 1);
    return text;
}

std::string lf_file(bool learned)
{
    std::string text = "<?xml version=\"1.0\"?>\n" + g_meta + "<parameters>\n"
                       "<parameter name=\"airport_name\" value=\"Benchmark\"/>\n"
                       "<parameter name=\"publisher\" value=\"Bench\"/>\n"
                       "<parameter name=\"altitude\" value=\"100\"/>\n</parameters>\n<parkpositions>\n";
    for (int s = 0; s < g_standCount; ++s) {
        if (learned) {
            text += qel::format("<parkpos id=\"S{}\" radius_change=\"true\" radius=\"40.0\">\n", s);
            text += lf_options(s, g_optionsPerStand / 2);  // half known, half new
        } else {
            text += qel::format("<parkpos id=\"S{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"90.0\" "
                                "radius=\"30.0\" cargo=\"false\" ramp=\"false\">\n",
                                s, 51.0 + (s / 25) * 0.0006, (s % 25) * 0.0009);
            text += lf_options(s, 0);
        }
        text += "</parkpos>\n";
    }
    return text + "</parkpositions>\n";
}

void BM_ReadAndMergeAirportFile(benchmark::State& state)
{
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    writeFile("airports/my_simaddon/BNCH.xml", lf_file(false));
    writeFile("airports/learned/simaddon/BNCH.xml", lf_file(true));
    gf_setParkAirport("BNCH", "", 51.0, 0.0, 100);
    size_t options = 0;
    for (auto _ : state) {
        g_stands.clear();
        ApfInfo info;
        uint64_t factors = 0;
        const std::string error = gf_readApf("airports/my_simaddon/BNCH.xml", info, factors);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        options = 0;
        for (const Stand& stand : g_stands)
            options += stand.options.size();
        benchmark::DoNotOptimize(factors);
    }
    state.counters["stands"] = static_cast<double>(g_stands.size());
    state.counters["options"] = static_cast<double>(options);
    g_stands.clear();
    gf_resetParkAirport();
    std::filesystem::current_path(previous);
}

void BM_PlainPugixmlLoadOfBothFiles(benchmark::State& state)
{
    TempDir dir;
    writeFile(dir.path() / "BNCH.xml", lf_file(false));
    writeFile(dir.path() / "learned.xml", lf_file(true));
    for (auto _ : state) {
        pugi::xml_document archived, learned;
        benchmark::DoNotOptimize(archived.load_file((dir.path() / "BNCH.xml").c_str()));
        benchmark::DoNotOptimize(learned.load_file((dir.path() / "learned.xml").c_str()));
    }
}

}  // namespace

BENCHMARK(BM_ReadAndMergeAirportFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPugixmlLoadOfBothFiles)->Unit(benchmark::kMillisecond);
