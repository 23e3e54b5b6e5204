#include "liveries/liveryScan.h"
#include "platform/threadName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/workers.h"
#include "liveries/aircraftCfg.h"
#include "liveries/fltsimSections.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"
#include "refdata/dbase.h"
#include "core/textFileStrings.h"
#include "refdata/packageFolders.h"

std::function<void(const std::filesystem::path& file)> g_beforeLiveryTask;

namespace {

namespace fs = std::filesystem;

constexpr int32_t g_maxPriority = 10;
constexpr size_t g_maxPathLength = 250;
constexpr auto g_progressInterval = std::chrono::milliseconds(500);

// Folders whose aircraft.cfg files are no AI liveries (sceneries, flyable add-ons, converted twins).
constexpr std::string_view g_excludedPathWords[] = {"airport",  "lvfr",     "mkstudios", "simwings", "fsdreamteam",
                                                    "navigraph", "flytampa", "inibuilds", "_CVT_"};

// Start-up thread only.
size_t g_filesRead = 0;
std::string g_progressText;  // "Scanning [prioritized ]for liveries ... "
std::chrono::steady_clock::time_point g_lastProgress;

using TaskResult = std::future<std::list<LiveryData>>;

// One aircraft.cfg waiting for a worker thread, already counted in the throttle.
struct Job {
    int32_t priority = 0;
    fs::path file;
    std::promise<std::list<LiveryData>> promise;
    WorkerSlot slot;
};

// The worker threads of one walk: as many as results may wait, started when the walk starts and
// ended when it has collected everything (thousands of short-lived threads would cost more than
// the files they read). A job is counted in before it is queued and counts itself out before it
// hands its result over, so at most g_maxWorkers jobs run and none is counted once every result
// is taken; no exception leaves a thread.
class TaskPool {
public:
    explicit TaskPool(size_t threads)
    {
        for (size_t i = 0; i < threads; ++i) {
            try {
                m_threads.emplace_back([this] {
                    platform::gf_setThreadName("livery-scan");
                    run();
                });
            } catch (const std::system_error&) {
                if (m_threads.empty()) throw;  // with none the jobs would never run
                break;                         // fewer threads only make the walk slower
            }
        }
    }
    ~TaskPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    TaskResult submit(int32_t priority, const fs::path& file)
    {
        Job job;  // counted in here
        job.priority = priority;
        job.file = file;
        TaskResult result = job.promise.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return result;
    }

private:
    void run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            lf_runJob(job);
        }
    }

    static void lf_runJob(Job& job)
    {
        try {
            std::list<LiveryData> records = lf_isIvaoPath(job.file.string())
                                                ? lf_searchIvaoLiveriesInFile(job.priority, job.file)
                                                : lf_searchLiveriesinFile(job.priority, job.file);
            job.slot.release();
            job.promise.set_value(std::move(records));
        } catch (...) {
            job.slot.release();
            job.promise.set_exception(std::current_exception());
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

bool lf_isNotFound(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// An entry the walk does not descend into: a path too long for the system, or a package whose path below
// the scan folder names an airport scenery, a converted twin or a maker of non-AI aircraft. The words are
// looked for below the scan folder only: where the folder itself lies (a drive or user folder named
// "Airports") says nothing about its packages, and testing the whole text there skipped every package.
bool lf_isExcludedPath(const std::string& text, size_t scanFolderLength)
{
    if (text.size() >= g_maxPathLength) return true;
    const std::string_view below = std::string_view(text).substr(std::min(scanFolderLength, text.size()));
    return std::any_of(std::begin(g_excludedPathWords), std::end(g_excludedPathWords),
                       [&](std::string_view word) { return below.find(word) != std::string_view::npos; });
}

// aircraft.cfg in any case; aircraft.cfg.bak and livery.cfg are not.
bool lf_isAircraftCfg(const fs::path& path)
{
    return lf_upperCase(path.extension().string()) == ".CFG" && lf_upperCase(path.stem().string()) == "AIRCRAFT";
}

void lf_showProgress()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - g_lastProgress < g_progressInterval) return;
    g_lastProgress = now;
    gf_setStatus(g_progressText + qel::format("{} aircraft.cfg files read", g_filesRead), false);
}

// Takes one task's records to the end of the folder's list (a lost one is logged) and ends its
// thread.
void lf_collect(TaskResult& task, const char* where, std::list<LiveryData>& found)
{
    try {
        std::list<LiveryData> records = task.get();
        found.splice(found.end(), records);
    } catch (const std::exception& e) {
        gf_logWarning(qel::format("liveries search aborted, futs {}, {}", where, e.what()));
    } catch (...) {
        gf_logWarning(qel::format("liveries search aborted, futs {}, {}", where, "unknown exception"));
    }
    ++g_filesRead;
    lf_showProgress();
}

// A stopped scan leaves nothing behind for the scan after the restart to trip over.
void lf_abandonScan()
{
    g_liveries.clear();
    lf_clearScanReports();
    lf_clearDontUseTitleIndex();
    gf_clearStatus();
    gf_log("Liveries scan stopped: the program exits");
}


bool lf_scanOrRead(bool doScan, bool automatic, bool prioritize, std::vector<std::string> folders);

}  // namespace

size_t gf_aircraftCfgFilesRead() { return g_filesRead; }

void lf_searchAircraftCfgFiles(int32_t priority, const fs::path& folder)
{
    std::deque<TaskResult> pending;
    std::list<LiveryData> found;
    const size_t maxPending = static_cast<size_t>(std::max<int32_t>(1, g_maxWorkers.load()));
    std::optional<TaskPool> pool;
    try {
        pool.emplace(maxPending);
    } catch (const std::exception& e) {
        gf_logWarning(qel::format("liveries search in folder {} aborted, cause: {}", folder.string(), e.what()));
        return;
    }
    try {
        const auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
        const size_t folderLength = folder.string().size();
        for (fs::recursive_directory_iterator it(folder, options), end; it != end; ++it) {
            if (!gf_runGoesOn()) break;
            const fs::directory_entry& entry = *it;
            const std::string text = entry.path().string();
            try {
                if (lf_isExcludedPath(text, folderLength)) it.disable_recursion_pending();
                std::error_code error;
                const fs::file_status status = entry.status(error);
                if (error && !lf_isNotFound(error)) throw fs::filesystem_error("status", entry.path(), error);
                if (!fs::is_regular_file(status) || !lf_isAircraftCfg(entry.path())) continue;
                gf_waitForWorkerSlot();
                if (g_beforeLiveryTask) g_beforeLiveryTask(entry.path());
                if (!gf_runGoesOn()) break;
                pending.push_back(pool->submit(priority, entry.path()));
                if (pending.size() > maxPending) {
                    lf_collect(pending.front(), "inner", found);
                    pending.pop_front();
                }
            } catch (const std::exception& e) {
                gf_logWarning(qel::format("liveries search in {} aborted, cause: {}", text, e.what()));
            }
        }
    } catch (const std::exception& e) {
        gf_logWarning(qel::format("liveries search in folder {} aborted because of iterator problem: {}",
                                  folder.string(), e.what()));
    }
    while (!pending.empty()) {
        lf_collect(pending.front(), "outer", found);
        pending.pop_front();
    }
    // Each task's list is in order; a stable sort of them in start order and one merge give what
    // merging each into g_liveries as it came would give, without walking g_liveries per file.
    found.sort();
    g_liveries.merge(found);
}

void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder)
{
    if (folder.empty()) return;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error && !lf_isNotFound(error)) throw fs::filesystem_error("status", fs::path(folder), error);
    if (!fs::exists(status)) {
        gf_log(folder + " does not exist, skipped!");
        return;
    }
    if (!fs::is_directory(status)) {
        gf_log(folder + " is not a folder name, skipped!");
        return;
    }
    if (counters.priority < g_maxPriority) ++counters.priority;
    if (!gf_runGoesOn()) return;
    lf_searchAircraftCfgFiles(counters.priority, folder);

    const size_t added = g_liveries.size() - counters.size;
    if (g_liveries.empty()) {
        gf_log(qel::format("No liveries {}", "found in " + folder));
        return;
    }
    gf_log(qel::format("{} liverie{} {}", added, g_liveries.size() >= 2 ? "s" : "", "found in " + folder));
    counters.sum += added;
    counters.size = g_liveries.size();
}

void lf_findAutomaticFolders(const fs::path& community, std::vector<std::string>& found)
{
    // Windows lists a folder in name order; so do we, so that the priorities do not depend on
    // the file system.
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(community)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string text = entry.string();
        const bool aig = gf_contains(text, "aig-aitraffic-oci") && !gf_contains(text, "_CVT_");
        if (aig || gf_contains(text, "fsltl-traffic-base") || gf_contains(text, "justflight-aircraft-traffic-fleet")) {
            gf_log(qel::format("Automatic scan found: \"{}\"", text));
            found.push_back(text);
        }
    }
}

void lf_prepareDontUseTitles()
{
    g_dontUseTitles.clear();
    const fs::path aigPath = g_inputFolder / "temp.xml";
    if (g_aigRegcodesDownload && g_aigRegcodesDownload(aigPath)) {
        lf_readAigDontUseTitles(aigPath);
        gf_removeIfExists(aigPath);
    } else {
        gf_logWarning("reading AIG-regcodes failed?");
    }
    if (gf_countFiles(g_regcodesFolder) > 0) lf_readDontUseTitleFiles();
    lf_indexDontUseTitles();
}

void lf_updateFromDbase(LiveryData& record)
{
    if (record.atcId.empty()) return;
    const DbRecord* const found = gf_dbRecordOfReg(record.atcId);
    if (!found) return;
    if (record.cargo != found->cargo) {
        g_reportDbaseUpdates.push_back(
            qel::format("{:80} {} cargo {} => {}", record.title, record.atcId, record.cargo, found->cargo));
        record.cargo = found->cargo;
    }
    // A record without airline (a private aircraft) or type tells nothing about them: the
    // livery keeps its own rather than become one of no airline or no type.
    const std::string& expected = found->operatorCode.empty() ? found->airline : found->operatorCode;
    if (!expected.empty() && record.airline != expected) {
        g_reportDbaseUpdates.push_back(
            qel::format("{:80} {} airl {} => {}", record.title, record.atcId, record.airline, expected));
        record.airline = expected;
    }
    if (!found->type.empty() && record.model != found->type) {
        g_reportDbaseUpdates.push_back(
            qel::format("{:80} {} model {} => {}", record.title, record.atcId, record.model, found->type));
        record.model = found->type;
    }
}

bool gf_scanLiveries(bool doScan, bool automatic, bool prioritize, std::vector<std::string> folders)
{
    try {
        return lf_scanOrRead(doScan, automatic, prioritize, std::move(folders));
    } catch (...) {
        // A scan that raised is repeated at the next start-up: it must not find this one's titles
        // claimed or its report lines waiting.
        g_liveries.clear();
        lf_clearScanReports();
        lf_clearDontUseTitleIndex();
        throw;
    }
}

namespace {

bool lf_scanOrRead(bool doScan, bool automatic, bool prioritize, std::vector<std::string> folders)
{
    if (!doScan) {
        lf_readLiveriesScanned();
        lf_processScannedLiveries();
        g_liveries.clear();
        return true;
    }

    g_progressText = std::string("Scanning ") + (prioritize && !automatic ? "prioritized " : "") + "for liveries ... ";
    g_filesRead = 0;
    g_lastProgress = {};
    g_liveries.clear();
    lf_removePreviousReports();
    lf_prepareDontUseTitles();

    if (automatic && !gf_simInstallSetting().empty()) {
        const fs::path community = gf_simInstallPath(g_communityFolderName);
        std::vector<std::string> found;
        lf_findAutomaticFolders(community, found);
        if (found.empty()) {
            gf_log(qel::format("Automatic scan found folder: \"{}\"", community.string()));
            folders.push_back(community.string());
        } else {
            folders.insert(folders.end(), found.begin(), found.end());
        }
    }

    ScanCounters counters;
    for (const std::string& folder : folders) {
        if (!gf_runGoesOn()) break;
        lf_scanLiveryFolder(counters, folder);
    }
    if (!gf_runGoesOn()) {
        lf_abandonScan();
        return false;
    }

    if (g_liveries.empty()) {
        MainWindow::liveryCount = 0;
        gf_invalidatePanel(g_headerPanel);
        lf_clearScanReports();
        lf_clearDontUseTitleIndex();
        gf_clearStatus();
        throw gf_userError(userErrors::noLiveriesFound);
    }
    if (folders.size() > 1) gf_log(qel::format("{} in total", counters.sum));

    for (LiveryData& record : g_liveries) lf_updateFromDbase(record);
    if (prioritize) lf_removeLowPriorityLiveries();
    lf_writeScanReports();

    // Records the order does not tell apart but the cargo flag does are grouped by it, so every
    // repeat stands beside its first (the order of the cache reader).
    g_liveries.sort([](const LiveryData& a, const LiveryData& b) { return a < b || (!(b < a) && a.cargo < b.cargo); });
    g_liveries.unique();

    lf_clearScanReports();
    lf_clearDontUseTitleIndex();
    gf_clearStatus();
    lf_writeLiveriesScanned();
    lf_processScannedLiveries();
    g_liveries.clear();
    return true;
}

}  // namespace
