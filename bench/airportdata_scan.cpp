// The airports scan of a packages folder of 5,000 generated scenery files (30 parkings per airport,
// every fifth file without an airport section, a sixth of them official airports), warm (the tree is
// written once and synced, one scan runs before the timed ones), through the off-line learning step,
// with a download fake that serves a stock file for every tenth airport. Workers: 8 (the target's
// machine), and the machine's hardware threads as the start-up sets them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "airportdata/airportScan.h"
#include "airportdata/apfLocation.h"
#include "bglGen.h"
#include "core/settings.h"
#include "core/workers.h"
#include "refdata/airportList.h"
#include "refdata/dbase.h"
#include "refdata/scanLog.h"
#include "support/tempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int g_files = 5000;
constexpr int g_parkings = 30;

const std::string g_stockFile =
    "<?xml version=\"1.0\"?>\n<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n<parameters>\n<parameter name=\"Qf_real\" value=\"10\"/>\n"
    "<parameter name=\"WEEK\" value=\"2\"/>\n</parameters>\n<parkpositions>\n</parkpositions>\n";

struct ScanFolder {
    TempDir dir;
    fs::path previous = fs::current_path();
    int airports = 0;

    ScanFolder()
    {
        fs::current_path(dir.path());
        bglgen::TreeOptions options;
        options.files = g_files;
        options.parkings = g_parkings;
        for (const bglgen::TreeFile& f : bglgen::writeSceneryTree(dir / "MSFS", options)) airports += f.scanned ? 1 : 0;
        fs::create_directories("output/info");
        MSFS_2020.current = true;
        MSFS_INSTALL_PATH.current = (dir / "MSFS").string();
        g_publisherGroups = {{"Some Pub", "some-pub"}, {"Orbx", "orbx"}, {"TropicalSim", "tropicalsim"},
                             {"Aerosoft", "aerosoft"}, {"FlyTampa", "flytampa"}, {"iniBuilds", "inibuilds"}};
        g_thirdPartyAirports2020 = {{"Orbx", {"EHAM40", "NZQN20"}}};
        g_simaddonAirports = {"KJFK"};
        gf_setApfDownloader([](const std::string& url, const fs::path& file) {
            // Every tenth airport by the last letter of its code has an archived stock file.
            const size_t dot = url.rfind(".xml");
            if (dot == std::string::npos || dot < 1 || (url[dot - 1] - 'A') % 10 != 0) return false;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << g_stockFile;
            return static_cast<bool>(out);
        });
        // Warm: the tree on disk (its writing would otherwise be flushed by the scan's first file
        // syncs) and one scan run before the timed ones.
        ::sync();
        std::vector<std::string> folders;
        gf_scanAirports(folders);
        ::sync();
    }
    ~ScanFolder()
    {
        gf_setApfDownloader({});
        fs::current_path(previous);
    }
};

void BM_ScanAirports(benchmark::State& state)
{
    static ScanFolder folder;
    const unsigned hardware = std::thread::hardware_concurrency();
    g_maxWorkers = gf_workerLimit(state.range(0) > 0 ? static_cast<unsigned>(state.range(0)) : hardware);
    g_runningWorkers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As the start-up does before the scan: the add-on folders are emptied.
        fs::remove_all(gf_thirdpartyFolder());
        fs::remove_all(gf_simaddonFolder());
        state.ResumeTiming();
        std::vector<std::string> folders;
        benchmark::DoNotOptimize(gf_scanAirports(folders));
    }
    state.counters["files"] = g_files;
    state.counters["airports"] = folder.airports;
    state.counters["threads"] = g_maxWorkers.load();
    state.counters["offline"] = g_offlineLearningCount.load();
}
BENCHMARK(BM_ScanAirports)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
