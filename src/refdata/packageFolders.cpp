#include "refdata/packageFolders.h"

#include <system_error>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/textFile.h"
#include "core/textFileStrings.h"

namespace fs = std::filesystem;

namespace {

// The Steam2 place has the same package family for both simulators.
const std::string g_flightDashboardPackage = "Microsoft.FlightDashboard_8wekyb3d8bbwe";
const std::string g_userCfgName = "UserCfg.opt";
const std::string g_installedPackagesKey = "InstalledPackagesPath";

std::string lf_storePackageName()
{
    return MSFS_2020.current ? "Microsoft.FlightSimulator_8wekyb3d8bbwe" : "Microsoft.Limitless_8wekyb3d8bbwe";
}

std::string lf_steamFolderName()
{
    return MSFS_2020.current ? "Microsoft Flight Simulator" : "Microsoft Flight Simulator 2024";
}

std::string lf_officialFolderName()
{
    return MSFS_2020.current ? "Official" : "Official2024";
}

// A folder below an application-data folder that the system could not tell would otherwise lie
// below the current folder: such a place counts as missing, without asking the file system.
fs::path lf_below(const fs::path& base, const fs::path& sub)
{
    return base.empty() ? fs::path{} : base / sub;
}

// A path read from UserCfg.opt may hold a NUL character; the system would test only the part before
// it, so such a path would pass for a folder it does not name. It names none.
bool lf_existsQuietly(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && path.native().find('\0') == fs::path::string_type::npos && fs::exists(path, error);
}

struct UserCfgPlace {
    const char* kind;
    fs::path path;  // empty when its application-data folder is unknown
};

std::vector<UserCfgPlace> lf_userCfgPlaces()
{
    const fs::path local = gf_specialFolderPath(CSIDL_LOCAL_APPDATA);
    const fs::path roaming = gf_specialFolderPath(CSIDL_APPDATA);
    return {
        {"Store", lf_below(local, fs::path("Packages") / lf_storePackageName() / "LocalCache" / g_userCfgName)},
        {"Steam1", lf_below(roaming, fs::path(lf_steamFolderName()) / g_userCfgName)},
        {"Steam2", lf_below(local, fs::path("Packages") / g_flightDashboardPackage / "LocalCache" / g_userCfgName)},
        {"Boxed", lf_below(local, fs::path("MSFSPackages") / g_userCfgName)},
    };
}

}  // namespace

std::filesystem::path gf_findPackagesPath()
{
    fs::path packages = lf_steamPackagesPath();
    if (lf_isPackagesFolder(packages)) return packages;
    packages = lf_installedPackagesPath();
    if (lf_isPackagesFolder(packages)) return packages;
    return {};
}

std::string gf_simInstallSetting()
{
    return MSFS_2020.current ? MSFS_INSTALL_PATH.get() : MSFS_2024_INSTALL_PATH.get();
}

std::filesystem::path gf_simInstallPath(const std::filesystem::path& sub)
{
    return fs::path(gf_simInstallSetting()) / sub;
}

std::filesystem::path gf_findUserCfgOpt()
{
    const std::vector<UserCfgPlace> places = lf_userCfgPlaces();
    for (const UserCfgPlace& place : places) {
        if (gf_pathExists(place.path)) return place.path;
        gf_log(qel::format("MSFS detection, no {}:{}", place.kind, place.path.string()));
    }
    return places.back().path;
}

std::filesystem::path lf_steamPackagesPath()
{
    const fs::path packages = lf_below(gf_specialFolderPath(CSIDL_APPDATA), fs::path(lf_steamFolderName()) / "Packages");
    if (!gf_pathExists(packages)) return {};
    gf_log(qel::format("Steam packages:{}", packages.string()));
    return packages;
}

std::string lf_installedPackagesLine(const std::string& line)
{
    return gf_quotedText(line);
}

std::filesystem::path lf_installedPackagesPath()
{
    const fs::path cfg = gf_findUserCfgOpt();
    if (!gf_pathExists(cfg)) {
        gf_log("No UserCfg.opt found?");
        return {};
    }
    fs::path result;
    TextFile file{cfg, {}};
    if (const auto lines = file.readLines()) {
        for (const std::string& line : *lines) {
            if (line.find(g_installedPackagesKey) == std::string::npos) continue;
            // Only the first line with the key counts, whatever its value gives.
            const fs::path value = lf_installedPackagesLine(line);
            if (lf_existsQuietly(value)) result = value;
            break;
        }
    }
    gf_log(qel::format("UserCfg.opt: InstalledPackagesPath={}", result.empty() ? std::string("???") : result.string()));
    return result;
}

bool lf_isPackagesFolder(const std::filesystem::path& folder)
{
    return lf_existsQuietly(folder) && lf_existsQuietly(folder / "Community") &&
           lf_existsQuietly(folder / lf_officialFolderName());
}
