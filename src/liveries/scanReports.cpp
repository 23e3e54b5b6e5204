/*
 * Gathers the findings of a livery scan in shared lists and turns them into text files and log
 * lines at the end. Worker threads append through the adders, each list behind a mutex.
 * lf_writeScanReports then copies each locked list and does the sorting and file work without
 * holding the lock. Writing leaves the lists filled, so lf_clearScanReports must follow, or the
 * next scan would report the old lines again. Previous files have to be removed before the new
 * ones are written.
 */
#include "liveries/scanReports.h"

#include <exception>
#include <utility>

#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/textFile.h"
#include "liveries/liveryData.h"
#include "liveries/regcodes.h"

LockedReport g_reportInvalidAirlineCodes;
LockedReport g_reportInvalidAircraftCodes;
LockedReport g_reportInvalidAircraftCfgFiles;
LockedReport g_reportIncompleteSections;
LockedReport g_reportNoFltsimSection;
// Guards g_reportFixes, a plain vector; whoever touches that list must take this lock first.
std::mutex g_reportFixesMutex;
std::vector<std::string> g_reportFixes;
// This list and the next have no mutex, so worker threads must not append to them.
std::vector<std::string> g_reportDbaseUpdates;
std::list<std::string> g_reportSkippedOnPriority;

// The line is taken by value and moved in, so a caller handing over a temporary pays for no copy
// under the lock.
void LockedReport::add(std::string line)
{
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
}

// A momentary count: while workers still append, it can be out of date as soon as it is returned.
std::size_t LockedReport::size()
{
    std::lock_guard lock(mutex);
    return lines.size();
}

void lf_reportFix(std::string line)
{
    std::lock_guard lock(g_reportFixesMutex);
    g_reportFixes.push_back(std::move(line));
}

void lf_reportInvalidCfgFile(std::string line) { g_reportInvalidAircraftCfgFiles.add(std::move(line)); }
void lf_reportIncompleteSection(std::string line) { g_reportIncompleteSections.add(std::move(line)); }
void lf_reportNoFltsimSection(std::string cfgPath) { g_reportNoFltsimSection.add(std::move(cfgPath)); }

// The code leads the line, so the sorting in lf_writeReport brings all places with the same code
// together.
void lf_reportInvalidAirlineCode(const std::string& code, const std::string& cfgPath, const std::string& header)
{
    g_reportInvalidAirlineCodes.add(qel::format("{:12} in {} ", code, cfgPath) + header);
}

void lf_reportInvalidAircraftCode(const std::string& model, const std::string& cfgPath)
{
    g_reportInvalidAircraftCodes.add(qel::format("{:16} in {}", model, cfgPath));
}

namespace {

// These names serve both the removal of old files and the writing of new ones, which keeps the two
// in step.
const char* const g_invalidAirlineCodesFile = "InvalidAirlineCodes.txt";
const char* const g_invalidAircraftCodesFile = "InvalidAircraftCodes.txt";
const char* const g_fixesFile = "Fixes.txt";
const char* const g_invalidAircraftCfgFilesFile = "InvalidAircraftCfgFiles.txt";
const char* const g_incompleteSectionsFile = "IncompleFltsimSections.txt";
const char* const g_noFltsimSectionFile = "AircraftCfgWithNoFltsimSection.txt";
const char* const g_dbaseUpdatesFile = "AirlineModelConversions.txt";
const char* const g_skippedOnPriorityFile = "LiveriesSkippedOnPriority.txt";
// Used here only for the removal. lf_readInlineRegcodes writes the file under its own literal, so
// a new name must be set in both places.
const char* const g_inlineRegcodesFile = "InlineRegcodes.txt";

// The summary line points to the file only when the file was written; otherwise it says so.
void lf_logReport(bool written, const std::string& summary, const std::filesystem::path& path)
{
    if (written) {
        gf_log(qel::format("{}, see {}", summary, path.string()));
    } else {
        gf_log(summary);
        gf_logWarning(qel::format("report file {} could not be written", path.string()));
    }
}

// Returns a copy and leaves the report filled. The lock covers only the copying, so adders do not
// wait for the sort.
std::list<std::string> lf_takeLines(LockedReport& report, bool sorted)
{
    std::list<std::string> lines;
    {
        std::lock_guard lock(report.mutex);
        lines = report.lines;
    }
    if (sorted) lines.sort();
    return lines;
}

// Sorts (when asked), writes into the errors or info folder and logs "<count> <what>".
void lf_writeReport(LockedReport& report, bool sorted, const std::filesystem::path& folder, const char* file,
                    const std::string& what)
{
    std::list<std::string> lines = lf_takeLines(report, sorted);
    // An empty list makes neither a file nor a folder, so a scan without findings leaves no errors
    // folder behind.
    if (lines.empty()) return;
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / file;
    // The file is written while the arguments are evaluated; lf_logReport then receives the result
    // and words the log line accordingly.
    lf_logReport(lf_writeLines(lines, path), qel::format("{} {}", lines.size(), what), path);
}

}  // namespace

bool lf_writeLines(const std::list<std::string>& lines, const std::filesystem::path& path)
{
    return gf_writeLines(std::vector<std::string>(lines.begin(), lines.end()), path);
}

// Zero takes the plural too: "0 regcodes", "1 regcode", "2 regcodes".
const char* lf_plural(std::size_t count) { return count == 1 ? "" : "s"; }

// The files go before the folder, because filesystem::remove throws on a folder that is not empty.
// The first exception ends the loop, so later files in the list then stay; the scan itself is not
// stopped.
void lf_removePreviousReports()
{
    try {
        for (const std::filesystem::path& path :
             {g_infoFolder / g_noFltsimSectionFile, g_infoFolder / g_skippedOnPriorityFile, g_liveriesScannedPath,
              g_errorsFolder / g_inlineRegcodesFile, g_errorsFolder / g_invalidAirlineCodesFile,
              g_errorsFolder / g_invalidAircraftCodesFile, g_errorsFolder / g_fixesFile,
              g_errorsFolder / g_invalidAircraftCfgFilesFile, g_errorsFolder / g_incompleteSectionsFile}) {
            gf_removeIfExists(path);
        }
        // Only an empty folder goes: a file the user left there keeps it, which is logged below.
        if (std::filesystem::exists(g_errorsFolder)) std::filesystem::remove(g_errorsFolder);
    } catch (const std::exception& e) {
        gf_log(qel::format("problems with removing previous files: {}", e.what()));
    }
}

// Meant for after the workers have finished: the counts for the heading and the lines for the
// files are read at different moments and agree only when nothing is added in between. Errors come
// first, then information.
void lf_writeScanReports()
{
    try {
        // The count is needed before any file is written, because the heading depends on all the
        // error lists together.
        std::size_t fixes = 0;
        {
            std::lock_guard lock(g_reportFixesMutex);
            fixes = g_reportFixes.size();
        }
        const std::size_t airlines = g_reportInvalidAirlineCodes.size();
        const std::size_t models = g_reportInvalidAircraftCodes.size();
        // Only the five lists of the errors folder count. Liveries skipped on priority or files
        // without a [fltsim] section still give "No errors".
        const bool noErrors = airlines == 0 && models == 0 && fixes == 0 &&
                              g_reportInvalidAircraftCfgFiles.size() == 0 && g_reportIncompleteSections.size() == 0;
        gf_log(noErrors ? "\nNo errors" : "\nErrors:");

        lf_writeReport(g_reportInvalidAirlineCodes, true, g_errorsFolder, g_invalidAirlineCodesFile,
                       std::string("invalid airline code") + lf_plural(airlines));
        lf_writeReport(g_reportInvalidAircraftCodes, true, g_errorsFolder, g_invalidAircraftCodesFile,
                       std::string("invalid model code") + lf_plural(models));
        if (fixes > 0) {
            std::vector<std::string> lines;
            {
                std::lock_guard lock(g_reportFixesMutex);
                // Copied under the lock and written after it, like lf_takeLines does, but never
                // sorted: the order in which the fixes were added is kept.
                lines = g_reportFixes;
            }
            std::filesystem::create_directories(g_errorsFolder);
            const std::filesystem::path path = g_errorsFolder / g_fixesFile;
            lf_logReport(gf_writeLines(lines, path), qel::format("{} code fixes", lines.size()), path);
        }
        lf_writeReport(g_reportInvalidAircraftCfgFiles, true, g_errorsFolder, g_invalidAircraftCfgFilesFile,
                       "invalid aircraft.cfg files");
        lf_writeReport(g_reportIncompleteSections, true, g_errorsFolder, g_incompleteSectionsFile,
                       "incomplete [fltsim.x] sections");

        gf_log("\nInformation:");
        lf_writeReport(g_reportNoFltsimSection, true, g_infoFolder, g_noFltsimSectionFile, "empty aircraft.cfg files");
        if (!g_reportDbaseUpdates.empty()) {
            const std::filesystem::path path = g_infoFolder / g_dbaseUpdatesFile;
            lf_logReport(gf_writeLines(g_reportDbaseUpdates, path),
                         qel::format("{} liveries updated with real live data from dbase", g_reportDbaseUpdates.size()),
                         path);
        }
        if (!g_reportSkippedOnPriority.empty()) {
            const std::size_t count = g_reportSkippedOnPriority.size();
            // Sorted in place without a lock, as this list belongs to the start-up thread.
            g_reportSkippedOnPriority.sort();
            const std::filesystem::path path = g_infoFolder / g_skippedOnPriorityFile;
            lf_logReport(lf_writeLines(g_reportSkippedOnPriority, path),
                         qel::format("{} liverie{} skipped on priority", count, count >= 2 ? "s" : ""), path);
        }
    } catch (const std::exception&) {
        // A folder that cannot be made ends the writing; the scan goes on with its liveries.
    }
}

// Call it only after lf_writeScanReports, and when the scan no longer needs the don't-use titles:
// they are emptied here and must be read again for another scan.
void lf_clearScanReports()
{
    // Pointers, because a LockedReport holds a mutex and cannot be copied.
    for (LockedReport* report : {&g_reportInvalidAirlineCodes, &g_reportInvalidAircraftCodes,
                                 &g_reportInvalidAircraftCfgFiles, &g_reportIncompleteSections,
                                 &g_reportNoFltsimSection}) {
        // One lock at a time, freed at the end of each round, so no two report mutexes are ever
        // held together.
        std::lock_guard lock(report->mutex);
        report->lines.clear();
    }
    {
        std::lock_guard lock(g_reportFixesMutex);
        g_reportFixes.clear();
    }
    g_reportDbaseUpdates.clear();
    g_reportSkippedOnPriority.clear();
    {
        std::lock_guard lock(g_liveryTitleMutex);
        g_liveryTitleSet.clear();
    }
    g_dontUseTitles.clear();
}
