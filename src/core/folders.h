#pragma once
// The program's folders and file names. Relative paths are below the current folder, which is
// the program folder; the data folder lies in the user's roaming application data.
#include <filesystem>

extern const std::filesystem::path g_docsFolder;              // "docs"
extern const std::filesystem::path g_inputFolder;             // "input"
extern const std::filesystem::path g_regcodesFolder;          // input/my_regcodes
extern const std::filesystem::path g_outputFolder;            // "output"
extern const std::filesystem::path g_infoFolder;              // output/info
extern const std::filesystem::path g_errorsFolder;            // output/errors
extern const std::filesystem::path g_liveriesScannedPath;     // output/LiveriesScanned.xml
extern const std::filesystem::path g_airportsFolder;          // "airports"
extern const std::filesystem::path g_archiveFolder;           // airports/archive
extern const std::filesystem::path g_stockArchiveFolder;      // airports/archive/stock
extern const std::filesystem::path g_simaddonArchiveFolder;   // airports/archive/simaddon
extern const std::filesystem::path g_thirdpartyArchiveFolder; // airports/archive/thirdparty
extern const std::filesystem::path g_parkAirportsPath;        // airports/my_park_airports.txt
extern const std::filesystem::path g_callsignObjectIdsPath;   // "Callsign2ObjectId.txt"
extern const std::filesystem::path g_airportListFile;         // "airports_msfs.xml" (in input)
extern const std::filesystem::path g_excludedFolderName;      // "fs-base"
extern const std::filesystem::path g_realTrafficFolderName;   // "InsideSystems"
extern const std::filesystem::path g_installNewVersionPath;   // "install_new_version.exe"
extern const std::filesystem::path g_simaddon2024Folder;      // airports/my_simaddon2024

// Set once at program start by gf_initDataFolder; empty until then.
extern std::filesystem::path g_dataFolder;        // <roaming app data>/Corvane
extern std::filesystem::path g_parametersPath;    // <data folder>/parameters.xml
// Assigned when the flight plan folder is prepared at the start of each run.
extern std::filesystem::path g_flightPlanFolder;  // <data folder>/orig_dest

// Sets g_dataFolder and g_parametersPath below the roaming application data folder, every
// character of it kept. An empty folder (the system could not tell it) sets nothing and
// returns false: the caller reports it, rather than using a folder below the current one.
bool gf_initDataFolder(const std::filesystem::path& roamingAppData);

// The folder for the AI flight plans below the data folder ("orig_dest").
std::filesystem::path gf_flightPlanFolderPath();
