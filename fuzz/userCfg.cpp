// Fuzz target: UserCfg.opt of the simulator, whose InstalledPackagesPath line names the packages
// folder. The application-data folders point into the scratch folder, the input is the Boxed
// UserCfg.opt there, and the scratch folder holds a packages folder "MSFS" (with "Community",
// "Official" and "Official2024") and a plain folder "D" for relative paths to name.
// Invariants: no exception; a found path holds no NUL, exists, and is the quoted text (or the whole
// line) of the first line of the file that holds "InstalledPackagesPath"; the value of any line is
// part of that line; the packages folder found is that path and holds "Community" and the official
// folder of the selected simulator.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/settings.h"
#include "core/textFile.h"
#include "fuzzSupport.h"
#include "refdata/packageFolders.h"

namespace fs = std::filesystem;

namespace {

const std::string g_key = "InstalledPackagesPath";

fs::path lf_userCfgPath()
{
    return fuzz::scratchFolder() / "AppData" / "Local" / "MSFSPackages" / "UserCfg.opt";
}

void lf_makeProfile()
{
    const fs::path& scratch = fuzz::scratchFolder();
    setenv("LOCALAPPDATA", (scratch / "AppData" / "Local").c_str(), 1);
    setenv("APPDATA", (scratch / "AppData" / "Roaming").c_str(), 1);
    for (const char* sub : {"MSFS/Community", "MSFS/Official", "MSFS/Official2024", "D"})
        fs::create_directories(scratch / sub);
}

// The file's lines as the program reads them (the same text-file reader), empty when none.
std::vector<std::string> lf_lines()
{
    TextFile file{lf_userCfgPath(), {}};
    std::optional<std::vector<std::string>> lines = file.readLines();
    return lines ? std::move(*lines) : std::vector<std::string>{};
}

void lf_checkPath(const fs::path& found, const std::vector<std::string>& lines)
{
    const std::string text = found.string();
    FUZZ_CHECK_MSG(text.find('\0') == std::string::npos, text);
    std::error_code error;
    FUZZ_CHECK_MSG(fs::exists(found, error), text);
    const std::string* keyLine = nullptr;
    for (const std::string& line : lines)
        if (line.find(g_key) != std::string::npos) {
            keyLine = &line;
            break;
        }
    FUZZ_CHECK_MSG(keyLine != nullptr, "a path without an InstalledPackagesPath line: " + text);
    const size_t quote = keyLine->find('"');
    if (quote == std::string::npos) {
        FUZZ_CHECK_MSG(text == *keyLine, text);
    } else {
        FUZZ_CHECK_MSG(text.find('"') == std::string::npos, text);
        FUZZ_CHECK_MSG(keyLine->compare(quote, text.size() + 2, '"' + text + '"') == 0, text + " / " + *keyLine);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (lf_makeProfile(), true);
    (void)ready;
    fuzz::writeInput(lf_userCfgPath(), data, size);
    // The first byte's low bit selects the simulator, so both official folders are tried.
    MSFS_2020.current = size > 0 && (data[0] & 1) != 0;
    const std::vector<std::string> lines = lf_lines();
    try {
        for (const std::string& line : lines) {
            const std::string value = lf_installedPackagesLine(line);
            FUZZ_CHECK_MSG(line.find(value) != std::string::npos, value);
        }
        const fs::path installed = lf_installedPackagesPath();
        fuzz::note(qel::format("installed packages path \"{}\"", installed.string()));
        if (!installed.empty()) lf_checkPath(installed, lines);
        const fs::path packages = gf_findPackagesPath();
        fuzz::note(qel::format("packages folder \"{}\"", packages.string()));
        if (!packages.empty()) {
            FUZZ_CHECK_MSG(packages == installed, packages.string());
            FUZZ_CHECK(lf_isPackagesFolder(packages));
            std::error_code error;
            FUZZ_CHECK(fs::is_directory(packages / "Community", error));
            FUZZ_CHECK(fs::is_directory(packages / (MSFS_2020.current ? "Official" : "Official2024"), error));
        }
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    return 0;
}
