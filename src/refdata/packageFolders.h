#pragma once
// The folder under which the selected simulator keeps its packages: the one that holds
// "Community" and "Official" (MSFS 2020) or "Official2024" (MSFS 2024). Steam installations
// keep it in the roaming application data; the others name it in UserCfg.opt, whose line
//   InstalledPackagesPath "D:\MSFS"
// gives the folder between its first two double quotes. UserCfg.opt lies in one of four places,
// tried in this order (MSFS 2020 names; MSFS 2024 uses Microsoft.Limitless_8wekyb3d8bbwe and
// "Microsoft Flight Simulator 2024"):
//   Store   <local app data>/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/UserCfg.opt
//   Steam1  <roaming app data>/Microsoft Flight Simulator/UserCfg.opt
//   Steam2  <local app data>/Packages/Microsoft.FlightDashboard_8wekyb3d8bbwe/LocalCache/UserCfg.opt
//   Boxed   <local app data>/MSFSPackages/UserCfg.opt
// The application-data folders are those of gf_specialFolderPath (core/textFile.h). Nothing is
// kept between calls: every call searches again.
#include <filesystem>
#include <string>

// The package folders below the packages folder (package folders, livery scan, airports scan).
inline const std::string g_communityFolderName = "Community";
inline const std::string g_officialFolderName = "Official";
inline const std::string g_official2024FolderName = "Official2024";

// The packages folder of the selected simulator (MSFS_2020), empty when none is found: the Steam
// packages folder when it is a packages folder, else the InstalledPackagesPath of UserCfg.opt
// when that is one. A failing existence test of UserCfg.opt or of the Steam packages folder
// (neither there nor missing) throws the filesystem error "exists".
std::filesystem::path gf_findPackagesPath();

// The install path setting of the selected simulator (MSFS_INSTALL_PATH or
// MSFS_2024_INSTALL_PATH) joined with `sub`.
// The simulator's install folder as the settings give it (MSFS_INSTALL_PATH or MSFS_2024_INSTALL_PATH by
// MSFS_2020); empty when not set.
std::string gf_simInstallSetting();
std::filesystem::path gf_simInstallPath(const std::filesystem::path& sub);

// The first of the four places of UserCfg.opt that exists; each missing one is logged as
// "MSFS detection, no <kind>:<path>". When none exists, the Boxed place (which does not).
std::filesystem::path gf_findUserCfgOpt();

// <roaming app data>/<Steam folder>/Packages when it exists (logged "Steam packages:<path>"),
// else empty.
std::filesystem::path lf_steamPackagesPath();

// The existing folder that UserCfg.opt names on its first InstalledPackagesPath line; empty when
// there is no UserCfg.opt ("No UserCfg.opt found?"), no such line, or the folder does not exist.
// Logs "UserCfg.opt: InstalledPackagesPath=<path>" ("???" for an empty result).
std::filesystem::path lf_installedPackagesPath();

// The value of an InstalledPackagesPath line: the text between its first two double quotes;
// empty with one quote only or two adjacent ones; the whole line without any quote.
std::string lf_installedPackagesLine(const std::string& line);

// Not empty, existing, and holding "Community" and the official folder of the selected simulator.
bool lf_isPackagesFolder(const std::filesystem::path& folder);
