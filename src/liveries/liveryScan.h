#pragma once
// The livery scan: at every start-up either the scan of the AI packages' aircraft.cfg files
// (automatic: aig-aitraffic-oci, fsltl-traffic-base and justflight-aircraft-traffic-fleet in the
// simulator's Community folder, else Community itself; manual: the user's folders lfolder0..9, in
// priority order) or the read of output/LiveriesScanned.xml, then the livery tables. One worker
// task per aircraft.cfg, at most g_maxWorkers running and g_maxWorkers results waiting; results
// are merged in the order the tasks were started.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "liveries/liveryData.h"

// The start-up's entry. With doScan the folders (automatic mode adds the packages it finds) are
// scanned, the records corrected from the data base, filtered by folder priority when prioritize
// is set, reported, written to the cache and handed to the tables; without, the cache is read.
// True after a finished scan or cache read; false when an exit or close stopped the scan (then no
// cache, no report and no record is left, and SCAN_LIVERIES is to stay on). Raises
// UserErrorException 53 "no liveries found", the cache reader's 51, 52 and 53, and the
// file-system errors of the automatic folder search and of testing a scan folder.
bool gf_scanLiveries(bool doScan, bool automatic, bool prioritize, std::vector<std::string> folders);

// What the folder loop counts.
struct ScanCounters {
    int32_t priority = 0;  // of the folder being walked: 1 for the first existing one, at most 10
    size_t size = 0;       // g_liveries after the last folder
    size_t sum = 0;        // records all folders added
};

// Checks one scan folder, walks it with the next priority and logs what it added.
void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder);
// The walk of one folder with the task throttle; every started task is collected into g_liveries
// before it returns (also after an iterator error or an exit).
void lf_searchAircraftCfgFiles(int32_t priority, const std::filesystem::path& folder);
// The AI traffic packages directly in the Community folder, in name order.
void lf_findAutomaticFolders(const std::filesystem::path& community, std::vector<std::string>& found);
// Refills g_dontUseTitles (AIG-regcodes, then input/my_regcodes) and their index.
void lf_prepareDontUseTitles();
// Airline, type and cargo flag of a record with a registration that the data base knows.
void lf_updateFromDbase(LiveryData& record);

// The aircraft.cfg files collected in the current scan (the status line shows it).
size_t gf_aircraftCfgFilesRead();

// Called on the walking thread before each task starts (tests stop a scan mid-walk with it).
extern std::function<void(const std::filesystem::path& file)> g_beforeLiveryTask;
