#pragma once
// For each airport found in an add-on's scenery: a link file when the download server keeps an
// archived airport file for it, and the generated airport file from the scenery's stands. Both go
// to the simulator add-on folder (publisher "simaddon") or the third party folder (any other):
//   airports/my_simaddon/EGLL.txt      archive/simaddon/EGLL.xml
//   airports/my_thirdparty/EGLL.txt    archive/thirdparty/Some%20Pub/EGLL.xml
//   airports/my_thirdparty/EGLL.xml    generated (full form, stands sorted by id)
// Called by the airports scan's tasks, several at a time.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "airportdata/apfData.h"

// Set when a scan wrote a link file or a generated airport file; cleared when a scan starts.
extern std::atomic<bool> g_scanProducedApf;
// Held for the whole of one archive lookup (publisher search, list search, link file).
extern std::mutex g_archiveLookupMutex;

// Fills bglPath, publisher, manufacturer and creator from the scenery file's path and writes the
// link file when the server keeps an archived file for the airport; true when a link file was
// written. archivedCount: the stand count of the archived third party file, else 0.
bool lf_archivedApfInfo(ApfData& data, int& archivedCount, const std::filesystem::path& bglPath);
// The link files; false (with a scan log line) when the airport is not archived or the link file
// could not be written.
bool lf_linkSimaddonApf(const std::string& icao);
bool lf_linkThirdpartyApf(const std::string& publisher, const std::string& icao, int& archivedCount);
// The server paths of the link files.
std::string gf_simaddonArchivePath(const std::string& icao);
std::string gf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao);

// Writes the airport's generated file (nothing for an airport without stands); the stands are
// sorted by id. A folder that cannot be created raises the filesystem error.
void lf_writeGeneratedApf(ApfData& data, int helipads);
