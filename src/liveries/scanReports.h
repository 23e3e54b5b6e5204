#pragma once
// The report lists of a livery scan, one per report file in output/errors and output/info,
// their adders (callable from the scan's worker threads), the removal of the previous files,
// the writing with its summary in the log, and the clearing at the end of a scan.
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <vector>

// A report list filled by many worker threads; each append takes only its own mutex.
struct LockedReport {
    std::mutex mutex;
    std::list<std::string> lines;

    void add(std::string line);
    std::size_t size();
};

extern LockedReport g_reportInvalidAirlineCodes;      // errors/InvalidAirlineCodes.txt
extern LockedReport g_reportInvalidAircraftCodes;     // errors/InvalidAircraftCodes.txt
extern LockedReport g_reportInvalidAircraftCfgFiles;  // errors/InvalidAircraftCfgFiles.txt
extern LockedReport g_reportIncompleteSections;       // errors/IncompleFltsimSections.txt
extern LockedReport g_reportNoFltsimSection;          // info/AircraftCfgWithNoFltsimSection.txt
extern std::mutex g_reportFixesMutex;
extern std::vector<std::string> g_reportFixes;        // errors/Fixes.txt, in the order added
// Start-up thread only.
extern std::vector<std::string> g_reportDbaseUpdates;       // info/AirlineModelConversions.txt
extern std::list<std::string> g_reportSkippedOnPriority;    // info/LiveriesSkippedOnPriority.txt

void lf_reportFix(std::string line);
void lf_reportInvalidCfgFile(std::string line);
void lf_reportIncompleteSection(std::string line);
// "{:12} in {} " and the section's header line.
void lf_reportInvalidAirlineCode(const std::string& code, const std::string& cfgPath, const std::string& header);
// "{:16} in {}".
void lf_reportInvalidAircraftCode(const std::string& model, const std::string& cfgPath);
void lf_reportNoFltsimSection(std::string cfgPath);

// Removes the previous report files, the livery cache and the (then empty) errors folder.
// A failure stops the removal with the log line "problems with removing previous files: {}".
void lf_removePreviousReports();
// Writes every non-empty list to its file and the Errors/Information summary to the log.
void lf_writeScanReports();
// Empties every report list, the scan's title set and the don't-use titles.
void lf_clearScanReports();

// Writes each line and a line end, replacing the file; false (nothing written) when the file
// cannot be opened.
bool lf_writeLines(const std::list<std::string>& lines, const std::filesystem::path& path);

// "s" unless the count is 1: the plural ending of the report and summary lines.
const char* lf_plural(std::size_t count);
