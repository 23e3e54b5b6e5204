/*
 * Walks a list of folders for .BGL scenery files and gives each one that passes the filters to a
 * worker thread, which parses it, looks for archived airport files and writes generated ones. The
 * scan thread walks, starts tasks and collects their futures; the tasks answer through the scan
 * log, g_sceneryFilesRead and the exceptions their futures carry. gf_scanAirports resets the
 * shared counters and flags, runs the folders one after another, then takes the log and writes it.
 * The learning folder is refilled last, and only when the run was not stopped, because it works on
 * the files the tasks have left.
 */
#include "airportdata/airportScan.h"
#include "platform/threadName.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "airportdata/apfLocation.h"
#include "airportdata/archiveLinks.h"
#include "airportdata/bglReader.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/workers.h"
#include "refdata/airportList.h"
#include "refdata/packageFolders.h"
#include "refdata/scanLog.h"

namespace fs = std::filesystem;

std::atomic<int32_t> g_offlineLearningCount{0};
std::atomic<int32_t> g_sceneryFilesRead{0};
const std::string g_offlineLearningContact = "airports@corvane.example";
std::function<void(const std::filesystem::path& file)> g_beforeAirportTask;
std::atomic<bool> g_airportsScanStopped{false};

namespace {

// Matched as plain parts of the path, so "aircraft" also excludes a package named
// "my-aircraft-pack".
const char* const g_excludedFolderTexts[] = {
    "fs-base",   "tutorials",         "aircraft",   "bushtrip",      "discovery",
    "point-of-interest", "simobjects", "vcockpits", "aig-aitraffic", "justflight-aicraft",
    "fsltl",     "gsx-pro",           "gsx-world",  "landingchallenge",
};
// Searched for in the file's whole path, so a folder named "statics" keeps out the files below it
// too.
const char* const g_excludedFileTexts[] = {"statics", "AFCAD Updates", "_heliports"};
constexpr size_t g_maxFolderPathBytes = 250;

// The status line's progress, at most twice a second (the walk passes thousands of entries).
class ScanProgress {
public:
    void show()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(500)) return;
        m_shown = true;
        m_last = now;
        gf_setStatus(qel::format("Scanning for addon airports ... {} scenery files read", g_sceneryFilesRead.load()),
                     false);
    }

private:
    std::chrono::steady_clock::time_point m_last{};
    // Lets the first call through whatever the clock reads: a steady clock may start near zero,
    // and m_last alone could then hold the first line back.
    bool m_shown = false;
};

// One airport of a file: the archive lookup, the lines of its reading, and the generated file when
// no link was written, or when the scenery holds more stands than a third party's archived file.
void lf_writeBglAirport(BglAirport& airport, const fs::path& path)
{
    // Stays 0 when the lookup sets no count, so an airport with a single stand already counts as
    // having more than the archive.
    int archivedCount = 0;
    const bool linked = lf_archivedApfInfo(airport.data, archivedCount, path);
    for (std::string& line : airport.scanLogLines) gf_addScanLogLine(std::move(line));
    const int stands = static_cast<int>(airport.data.stands.size());
    if (stands > archivedCount)
        gf_addScanLogLine(qel::format("{}{} has {} parkpos while archived one has {}", g_warningPrefix,
                                      airport.data.icao, stands, archivedCount));
    // With a link and 40 stands against 30 archived, a file is generated as well, unless the
    // publisher is "simaddon". Without a link one is generated whatever the counts are.
    if (!linked || (stands > archivedCount && airport.data.publisher != "simaddon"))
        lf_writeGeneratedApf(airport.data, airport.helipads);
}

std::string lf_readWholeFile(std::ifstream& file)
{
    file.seekg(0, std::ios::end);
    // A failed stream gives -1 here, so a file whose size cannot be read ends as an empty text,
    // like an empty file.
    const std::streamoff end = file.tellg();
    file.seekg(0);
    std::string bytes;
    if (end > 0) {
        bytes.resize(static_cast<size_t>(end));
        file.read(bytes.data(), end);
        // Cuts the text to what was really read; a short read would otherwise leave zero bytes at
        // the end for the parser.
        bytes.resize(static_cast<size_t>(file.gcount()));
    }
    return bytes;
}

// Starts one task on its own detached thread. Its worker slot is counted in here, before the
// thread exists, and counted out when the task's body ends; when the thread cannot be started the
// task is destroyed with its slot, which then counts it out.
void lf_startTask(const fs::path& path, std::deque<std::future<void>>& pending)
{
    WorkerSlot slot;
    std::packaged_task<void()> task([path, slot = std::move(slot)]() mutable {
        // Taken out of the closure into a local, so the slot is given back when the body returns
        // or throws, before the future becomes ready. Left in the closure, it would last as long
        // as the task object.
        WorkerSlot mine = std::move(slot);
        platform::gf_setThreadName("scenery-scan");
        try {
            lf_toParkingPositions(path);
        } catch (...) {
            // Counted on failure too: the number tells how many files are finished, not how many
            // were read well.
            ++g_sceneryFilesRead;
            throw;
        }
        ++g_sceneryFilesRead;
    });
    // Has to be taken before the task is moved into the thread. A future of a packaged task does
    // not wait in its destructor, so the walk must call get() on each one to know that the
    // thread's work is over.
    std::future<void> future = task.get_future();
    std::thread(std::move(task)).detach();
    pending.push_back(std::move(future));
}

bool lf_passesFileFilter(const fs::directory_entry& entry)
{
    // The cheap tests on type and name come first; the airport section test, the only one about
    // the file's contents, runs last and for few files.
    if (!entry.is_regular_file()) return false;
    const fs::path& path = entry.path();
    if (!lf_isBglExtension(path.extension().string())) return false;
    const std::string text = path.string();
    for (const char* excluded : g_excludedFileTexts)
        if (text.find(excluded) != std::string::npos) return false;
    return lf_hasAirportSection(path);
}

void lf_appendSimulatorFolders(std::vector<std::string>& folders)
{
    // Without an install setting only the caller's own folders are scanned. The folders are
    // appended to the caller's list, so a second scan with the same list would hold them twice.
    if (gf_simInstallSetting().empty()) return;
    if (MSFS_2020.current) folders.push_back(gf_simInstallPath(g_officialFolderName).string());
    folders.push_back(gf_simInstallPath(g_communityFolderName).string());
}

void lf_removeFolderTree(const fs::path& folder)
{
    if (gf_pathExists(folder)) fs::remove_all(folder);
}

// Copies the third-party airport files that still need learning into the current simulator's
// learning folder, and deletes that folder again when nothing was copied.
void lf_fillOfflineLearningFolder()
{
    const fs::path source = gf_thirdpartyFolder();
    const std::vector<std::string> icaos = gf_listXmlFiles(source);
    // Both simulators' folders go before the early return, so copies of an earlier scan do not
    // survive even when there is no third-party file now.
    lf_removeFolderTree(g_airportsFolder / "TBLO");
    lf_removeFolderTree(g_airportsFolder / "TBLO2024");
    if (icaos.empty()) return;
    const fs::path target = gf_tbloFolder();
    fs::create_directories(target);
    int32_t count = 0;
    for (const std::string& icao : icaos) {
        const fs::path src = source / gf_apfXmlName(icao);
        if (icao == "KMCI" && gf_apfPublisher(src) == "TropicalSim") {
            gf_removeIfExists(src);
            continue;
        }
        // The first test downloads the airport's stock file, so this loop costs one download per
        // airport. A note that is not empty means an unknown publisher or a file that does not
        // load; both are left out.
        if (!lf_suitableForOfflineLearning(icao) || !gf_apfUnknownPublisherNote(src).empty()) continue;
        const fs::path destination = target / gf_apfXmlName(icao);
        std::error_code error;
        // The error code form keeps one failed copy from ending the loop: it is logged, not
        // counted, and its source file stays.
        if (fs::copy_file(src, destination, fs::copy_options::overwrite_existing, error) && !error) {
            gf_log(qel::format("{} copied to {}", icao, destination.string()));
            ++count;
            // Lookups try the link before the XML file of the same folder, so the XML file is
            // dropped once its copy exists.
            if (gf_pathExists(source / gf_apfLinkName(icao))) gf_removeIfExists(src);
        } else {
            gf_logWarning(qel::format("\"{}\" failed to copy \"{}\"", src.string(), destination.string()));
        }
    }
    if (count > 0) {
        g_offlineLearningCount += count;
        gf_log("\n");
        gf_logWarning(qel::format(
            "Please zip the folder \"{}\" and mail it to \"{}\", so that its airports can be learned off line\\n",
            target.string(), g_offlineLearningContact));
        return;
    }
    gf_log("All your third party airports are done, no off line learning needed.");
    // The target folder was created before the loop and is now empty. It is "TBLO" for MSFS 2020
    // and "TBLO2024" otherwise.
    lf_removeFolderTree(g_airportsFolder / "TBLO");
    if (!MSFS_2020.current) lf_removeFolderTree(g_airportsFolder / "TBLO2024");
}

}  // namespace

bool lf_isExcludedFolder(const std::string& path, size_t scanFolderLength)
{
    // The length limit looks at the whole path, unlike the texts below, which are searched only
    // behind the scan folder.
    if (path.size() >= g_maxFolderPathBytes) return true;
    // Where the scan folder itself lies ("C:/aircraft-sim/MSFS") says nothing about its packages.
    const std::string_view below = std::string_view(path).substr(std::min(scanFolderLength, path.size()));
    // With the scan folder "C:/aircraft-sim/MSFS" (20 bytes), "C:/aircraft-sim/MSFS/tutorials-a"
    // is searched as "/tutorials-a" and excluded for "tutorials", not for "aircraft".
    for (const char* excluded : g_excludedFolderTexts)
        if (below.find(excluded) != std::string_view::npos) return true;
    return false;
}

bool lf_isBglExtension(const std::string& extension)
{
    return extension == ".BGL" || extension == ".bgl";
}

void lf_toParkingPositions(const fs::path& path)
{
    // The task's lines stay together in the scan log, also those of a failure.
    ScanLogBatch batch;
    const std::string pathText = path.string();
    try {
        std::ifstream file(path, std::ios::binary);
        // A file that cannot be opened is passed over without an error; the task still counts it
        // as finished.
        if (!file) return;
        const std::string bytes = lf_readWholeFile(file);
        file.close();
        BglParse parse = gf_parseBgl(bytes, pathText, g_airportNames);
        for (BglAirport& airport : parse.airports) lf_writeBglAirport(airport, path);
        // Thrown only after the loop above, so the airports the parser did deliver are written
        // even when the file is damaged further on.
        if (parse.error) throw std::runtime_error(*parse.error);
    } catch (const std::exception&) {
        gf_logWarning(qel::format("Exception in lf_toParkingPositions: {}", pathText));
        // Goes on into the task's future; the scan thread logs it when it collects that future.
        throw;
    }
}

void lf_scanAirportFolder(const fs::path& folder)
{
    gf_addScanLogLine("Scanning for addon airports in " + folder.string());
    const size_t folderLength = folder.string().size();
    std::deque<std::future<void>> pending;
    std::string started;
    ScanProgress progress;
    try {
        // Linked folders are walked like real ones, and a folder that may not be entered is
        // skipped instead of ending the walk.
        const auto options = fs::directory_options::follow_directory_symlink |
                             fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator entry(folder, options), end; entry != end; ++entry) {
            // Two levels of catching: a failure at one entry is logged here and the walk goes on
            // with the next, while a failure of the iterator itself ends the walk in the outer
            // handler.
            try {
                progress.show();
                if (lf_isExcludedFolder(entry->path().string(), folderLength)) {
                    // Keeps the iterator from going down into the excluded folder, which saves
                    // visiting everything below it.
                    entry.disable_recursion_pending();
                    continue;
                }
                if (!lf_passesFileFilter(*entry)) continue;
                if (!gf_runGoesOn()) break;
                gf_waitForWorkerSlot();
                if (g_beforeAirportTask) g_beforeAirportTask(entry->path());
                // Asked again because the wait for a free slot can be long and the hook may itself
                // have closed the program.
                if (!gf_runGoesOn()) break;
                lf_startTask(entry->path(), pending);
                started = entry->path().string();
                // With 4 workers the fifth future makes the walk wait for the oldest one, which
                // bounds the list. A worker setting of 0 or less counts as 1.
                if (pending.size() > static_cast<size_t>(std::max<int32_t>(1, g_maxWorkers.load()))) {
                    std::future<void> oldest = std::move(pending.front());
                    pending.pop_front();
                    try {
                        oldest.get();
                    } catch (const std::exception& error) {
                        // The last value is the file started most recently, not the one that
                        // failed; the failing file is named in the warning of
                        // lf_toParkingPositions.
                        gf_addScanLogLine(qel::format("{} airports search aborted, futs inner, \n{}\n{}\n{}",
                                                      g_warningPrefix, error.what(), pending.size(), started));
                    }
                }
            } catch (const std::exception& error) {
                gf_addScanLogLine(qel::format("{} airports search in folder {} aborted, cause: {}", g_warningPrefix,
                                              folder.string(), error.what()));
            }
        }
    } catch (const std::exception& error) {
        gf_addScanLogLine(qel::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                      g_warningPrefix, folder.string(), error.what()));
    }
    // Also after a walk error: no task may outlive the walk, whose caller next writes the scan log
    // and empties the airport names the tasks read.
    while (!pending.empty()) {
        std::future<void> oldest = std::move(pending.front());
        pending.pop_front();
        try {
            oldest.get();
        } catch (const std::exception& error) {
            gf_addScanLogLine(qel::format("{} airports search in {} aborted, futs outer error: {}", g_warningPrefix,
                                          folder.string(), error.what()));
        }
    }
    progress.show();
}

void lf_scanUserAirportFolder(const std::string& folder)
{
    if (folder.empty()) return;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A missing folder may arrive with an error code set; it is let through to get its own status
    // line below. Other errors leave gf_scanAirports as an exception, before the log is written.
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("status", fs::path(folder), error);
    if (!fs::exists(status)) {
        gf_setStatus(folder + " does not exist, skipped!", true);
    } else if (fs::is_directory(status)) {
        lf_scanAirportFolder(folder);
    } else {
        gf_setStatus(folder + " is not a folder name, skipped!", true);
    }
}

bool gf_scanAirports(std::vector<std::string>& folders)
{
    // A scan that writes nothing must not report the success of an earlier one.
    g_scanProducedApf = false;
    g_airportsScanStopped = false;
    const fs::path logPath = gf_scanLogPath();
    std::error_code error;
    if (fs::exists(logPath, error)) {
        fs::remove(logPath, error);
        // An old log that cannot be removed is only reported; the scan goes on.
        if (error) gf_log("problems with removing previous files (maybe still open?)");
    }
    g_offlineLearningCount = 0;
    g_sceneryFilesRead = 0;
    {
        const std::lock_guard<std::mutex> lock(g_scanLogMutex);
        g_scanLog.reserve(2048);
    }
    lf_appendSimulatorFolders(folders);
    for (const std::string& folder : folders) lf_scanUserAirportFolder(folder);
    // A close at any moment of the walks stops the scan: a walk that broke off leaves no mark of
    // the files it passed over.
    const bool stopped = !gf_runGoesOn();
    // The state was read once, so the flag, the log line and the return value agree even if the
    // program is closed meanwhile.
    g_airportsScanStopped = stopped;
    if (stopped) gf_addScanLogLine(std::string(g_warningPrefix) + "scan stopped: the program exits");

    std::vector<std::string> lines;
    {
        const std::lock_guard<std::mutex> lock(g_scanLogMutex);
        // Takes the lines and leaves the shared list empty for the next scan; the slow writing
        // then happens without the lock.
        lines.swap(g_scanLog);
    }
    fs::create_directories(logPath.parent_path(), error);
    gf_writeLines(lines, logPath);
    gf_log(logPath.string() + " written");
    gf_clearStatus();

    if (stopped) {
        // What the stopped walks wrote is a part of the scenery at most: it is not taken for the
        // airports that need learning, and the last whole scan's learning folder stays.
        gf_log("Airports scan stopped: the program exits");
        return false;
    }
    lf_fillOfflineLearningFolder();
    if (g_scanProducedApf) gf_log("Airports scan successful");
    return g_scanProducedApf;
}
