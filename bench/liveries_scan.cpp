// The livery scan of a generated package tree of 20,000 fltsim sections (5,000 aircraft.cfg files
// in the three AI packages, all encodings), warm: gf_scanLiveries with a scan, from the walk
// through the cache write and the livery tables, on as many workers as the machine has hardware
// threads (and on 8). Target: under 1.5 s in Release on 8 hardware threads.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "core/folders.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/workers.h"
#include "datagen.h"
#include "liveries/liveryData.h"
#include "liveries/liveryScan.h"
#include "liveries/liveryTables.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"
#include "packageTree.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"
#include "support/tempDir.h"

namespace {

constexpr int32_t g_sections = 20000;

class ScanSetUp {
public:
    ScanSetUp()
    {
        std::filesystem::current_path(m_dir.path());
        for (const auto& folder : {g_infoFolder, g_errorsFolder, g_regcodesFolder}) std::filesystem::create_directories(folder);
        gf_openLogAt(m_dir / "Log.txt");
        const datagen::DataSource source = datagen::loadSource(datagen::defaultSourceFolder());
        writeFile(g_dbaseTempPath, datagen::dbaseXml(source));
        gf_readDbaseFile(g_dbaseTempPath);
        writeFile(g_fixesPath, datagen::fixesXml(source));
        gf_readFixesFile(g_fixesPath);
        g_aigRegcodesDownload = [](const std::filesystem::path&) { return false; };
        packagetree::Options options;
        options.out = m_dir / "packages";
        options.sections = g_sections;
        options.perFile = 4;
        m_tree = packagetree::writeTree(options);
        MSFS_2020.current = true;
        MSFS_INSTALL_PATH.current = m_tree.packages.string();
        g_parametersPath = m_dir / "parameters.xml";
        gf_resetWorkerThrottle();
    }

    static void reset()
    {
        g_liveries.clear();
        lf_clearScanReports();
        lf_clearLiveryTables();
        lf_clearRegcodes();
        g_liveriesProcessed = false;
    }

    const packagetree::Tree& tree() const { return m_tree; }

private:
    TempDir m_dir;
    packagetree::Tree m_tree;
};

double lf_processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ScanSetUp& lf_setUp()
{
    static ScanSetUp setUp;
    return setUp;
}

void BM_ScanGeneratedTree(benchmark::State& state)
{
    ScanSetUp& setUp = lf_setUp();
    g_maxWorkers = state.range(0) > 0 ? static_cast<int32_t>(state.range(0))
                                      : gf_workerLimit(std::thread::hardware_concurrency());
    ScanSetUp::reset();
    gf_scanLiveries(true, true, false, {});  // warm: the file system's caches hold the tree
    const double cpuBefore = lf_processCpuSeconds();
    for (auto _ : state) {
        ScanSetUp::reset();
        benchmark::DoNotOptimize(gf_scanLiveries(true, true, false, {}));
    }
    // All threads' processor time per scan: beside the wall time it tells waiting from working.
    state.counters["process_cpu_ms"] = (lf_processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    state.counters["sections"] = g_sections;
    state.counters["files"] = setUp.tree().files;
    state.counters["liveries"] = static_cast<double>(MainWindow::liveryCount.load());
    state.counters["workers"] = g_maxWorkers.load();
    state.counters["hardware_threads"] = std::thread::hardware_concurrency();
}
// 8 workers (the target's machine), and as many as this machine has hardware threads (0).
BENCHMARK(BM_ScanGeneratedTree)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
