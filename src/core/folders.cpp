/*
 * Holds the program's fixed relative paths and the data folder paths that are filled in at run
 * time. gf_initDataFolder has to succeed before the data folder paths are used. The fixed paths
 * are built during static initialisation, so static objects of other source files cannot count on
 * them being ready.
 */
#include "core/folders.h"

const std::filesystem::path g_docsFolder{"docs"};
const std::filesystem::path g_inputFolder{"input"};
// Objects in one source file are initialised from top to bottom, so a folder must stand above
// every path joined from it.
const std::filesystem::path g_regcodesFolder{g_inputFolder / "my_regcodes"};
const std::filesystem::path g_outputFolder{"output"};
const std::filesystem::path g_infoFolder{g_outputFolder / "info"};
const std::filesystem::path g_errorsFolder{g_outputFolder / "errors"};
const std::filesystem::path g_liveriesScannedPath{g_outputFolder / "LiveriesScanned.xml"};
const std::filesystem::path g_airportsFolder{"airports"};
const std::filesystem::path g_archiveFolder{g_airportsFolder / "archive"};
const std::filesystem::path g_stockArchiveFolder{g_archiveFolder / "stock"};
const std::filesystem::path g_simaddonArchiveFolder{g_archiveFolder / "simaddon"};
const std::filesystem::path g_thirdpartyArchiveFolder{g_archiveFolder / "thirdparty"};
const std::filesystem::path g_parkAirportsPath{g_airportsFolder / "my_park_airports.txt"};
const std::filesystem::path g_callsignObjectIdsPath{"Callsign2ObjectId.txt"};
const std::filesystem::path g_airportListFile{"airports_msfs.xml"};
const std::filesystem::path g_excludedFolderName{"fs-base"};
const std::filesystem::path g_realTrafficFolderName{"InsideSystems"};
const std::filesystem::path g_installNewVersionPath{"install_new_version.exe"};
const std::filesystem::path g_simaddon2024Folder{g_airportsFolder / "my_simaddon2024"};

std::filesystem::path g_dataFolder;
std::filesystem::path g_parametersPath;
std::filesystem::path g_flightPlanFolder;

bool gf_initDataFolder(const std::filesystem::path& roamingAppData)
{
    if (roamingAppData.empty())
        return false;
    // Joined as paths, never through a narrow text, so a user name outside ASCII survives.
    g_dataFolder = roamingAppData / "Corvane";
    g_parametersPath = g_dataFolder / "parameters.xml";
    return true;
}

std::filesystem::path gf_flightPlanFolderPath()
{
    // Computed afresh on each call, without assigning g_flightPlanFolder; while g_dataFolder is
    // still empty the result is the relative path "orig_dest".
    return g_dataFolder / "orig_dest";
}
