/*
 * Checks how the simulator's packages folder is found from UserCfg.opt, the Steam folder and the
 * environment. A fixture builds a fake user profile in the ProgramFolder and points LOCALAPPDATA
 * and APPDATA at it, so the real profile is not consulted for these places. The tests create the
 * files of a case, select the simulator through MSFS_2020.current, call the function and compare
 * both the path and the detection lines in the log. As the log grows within a test, the table
 * tests note the number of lines before the call and compare only those added. Environment and
 * selection are put back when a test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "programFolder.h"
#include "refdata/packageFolders.h"

namespace fs = std::filesystem;

namespace {

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
public:
    // Passing no value removes the variable for the lifetime of the object, which differs from
    // setting it to an empty text.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        // The old value is copied before setenv runs, since the pointer from getenv may become
        // invalid through that call. If the variable did not exist, m_old stays empty and the
        // destructor removes the variable again.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }
    // A copy would restore the old value a second time, and possibly while the original is still
    // in use.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed in
    // this code do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// The places of UserCfg.opt as a Windows user profile has them, relative to its AppData folder.
const std::string g_store2020 = "Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/UserCfg.opt";
// Store and Steam1 have a place for each simulator. The two places further down, Steam2 and Boxed,
// are the same for both.
const std::string g_store2024 = "Local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/UserCfg.opt";
const std::string g_steam2020 = "Roaming/Microsoft Flight Simulator/UserCfg.opt";
const std::string g_steam2024 = "Roaming/Microsoft Flight Simulator 2024/UserCfg.opt";
const std::string g_steam2 = "Local/Packages/Microsoft.FlightDashboard_8wekyb3d8bbwe/LocalCache/UserCfg.opt";
const std::string g_boxed = "Local/MSFSPackages/UserCfg.opt";

// A fake user profile: LOCALAPPDATA and APPDATA point into the program folder's "AppData".
class PackageFolders : public ::testing::Test {
protected:
    // The selection is a global setting changed by most tests here, so the value saved at
    // construction is written back.
    void TearDown() override { MSFS_2020.current = m_msfs2020; }

    fs::path appData(const std::string& relative = {}) const
    {
        // Joining a path with an empty text would add a separator at its end, hence the separate
        // case for the folder itself.
        return relative.empty() ? folder.path() / "AppData" : folder.path() / "AppData" / relative;
    }
    // A folder with "Community" and the official folders named.
    fs::path packagesFolder(const std::string& name, const std::vector<std::string>& official) const
    {
        // Community is created in each case, so a folder made here can only lack the official one.
        // With an empty list it holds nothing else.
        const fs::path p = folder.path() / name;
        fs::create_directories(p / "Community");
        for (const std::string& o : official) fs::create_directories(p / o);
        return p;
    }
    void writeUserCfg(const std::string& place, const std::string& content) const { writeFile(appData(place), content); }

    // The detection lines of the log, without line ends.
    std::vector<std::string> detectionLines() const
    {
        // Reads the whole log again on each call and returns the lines in the order they were
        // written. Callers who want the lines of one step must skip those counted earlier.
        std::vector<std::string> lines;
        const std::string text = folder.logText();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a line end is still taken; start then passes the end of the text
            // and the loop stops.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // No prefix is the beginning of another, so a line is added at most once.
            for (const char* prefix : {"MSFS detection", "Steam packages", "No UserCfg", "UserCfg.opt:"})
                if (line.starts_with(prefix)) lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    // Builds the line expected for a place that was tried and not found, as "MSFS detection, no
    // Store:" followed by the full path.
    std::string noLine(const char* kind, const std::string& place) const
    {
        return std::string("MSFS detection, no ") + kind + ":" + appData(place).string();
    }

    // Must be declared before the two environment members, whose initializers call folder.path().
    // Members are destroyed in reverse order, so the variables are restored before the folder
    // object goes.
    ProgramFolder folder;
    ScopedEnv local{"LOCALAPPDATA", (folder.path() / "AppData" / "Local").string()};
    ScopedEnv roaming{"APPDATA", (folder.path() / "AppData" / "Roaming").string()};
    // Taken when the fixture is constructed, before a test body can change the setting.
    bool m_msfs2020 = MSFS_2020.current;
};

}  // namespace

TEST_F(PackageFolders, UserCfgPlacesAreTriedInOrder)
{
    struct Row {
        const char* name;
        bool msfs2020;
        std::vector<std::string> present;
        std::string expected;               // the place found (Boxed when none is)
        std::vector<std::string> noLines;   // kinds logged as missing, in order
    };
    // The rows show the order Store, Steam1, Steam2, Boxed: the first existing place ends the
    // search, and each place tried before it leaves one line. With Steam2 present under 2024 the
    // lines are therefore Store and Steam1. A file of the simulator that is not selected counts as
    // missing. When nothing exists, the Boxed path is still returned, although Boxed is logged as
    // missing as well.
    const std::vector<Row> rows = {
        {"nothing installed", true, {}, g_boxed, {"Store", "Steam1", "Steam2", "Boxed"}},
        {"Store 2020", true, {g_store2020}, g_store2020, {}},
        {"Store 2024", false, {g_store2024}, g_store2024, {}},
        {"Store of 2020 while 2024 is selected", false, {g_store2020}, g_boxed, {"Store", "Steam1", "Steam2", "Boxed"}},
        {"Steam1 2020", true, {g_steam2020}, g_steam2020, {"Store"}},
        {"Steam1 2024", false, {g_steam2024}, g_steam2024, {"Store"}},
        {"Steam1 of 2024 while 2020 is selected", true, {g_steam2024, g_boxed}, g_boxed, {"Store", "Steam1", "Steam2"}},
        {"Steam2 serves both simulators", false, {g_steam2}, g_steam2, {"Store", "Steam1"}},
        {"Boxed", true, {g_boxed}, g_boxed, {"Store", "Steam1", "Steam2"}},
        {"Store before Boxed", true, {g_boxed, g_store2020}, g_store2020, {}},
        {"Steam1 before Steam2", false, {g_steam2, g_steam2024}, g_steam2024, {"Store"}},
    };
    // Ties each kind to its path, so that a row lists only the kinds and the selected simulator
    // decides which path its line must show.
    const std::vector<std::pair<std::string, std::string>> kindPlaces2020 = {
        {"Store", g_store2020}, {"Steam1", g_steam2020}, {"Steam2", g_steam2}, {"Boxed", g_boxed}};
    const std::vector<std::pair<std::string, std::string>> kindPlaces2024 = {
        {"Store", g_store2024}, {"Steam1", g_steam2024}, {"Steam2", g_steam2}, {"Boxed", g_boxed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the files of the row before; a Store file left behind would be found ahead of
        // all later places.
        fs::remove_all(appData());
        // Empty files are enough, because this search depends on their existence and not on their
        // content.
        for (const std::string& place : row.present) writeUserCfg(place, "");
        MSFS_2020.current = row.msfs2020;
        const size_t before = detectionLines().size();

        EXPECT_EQ(gf_findUserCfgOpt(), appData(row.expected));

        std::vector<std::string> expectedLines;
        for (const std::string& kind : row.noLines)
            for (const auto& [k, place] : row.msfs2020 ? kindPlaces2020 : kindPlaces2024)
                if (k == kind) expectedLines.push_back(noLine(kind.c_str(), place));
        const std::vector<std::string> all = detectionLines();
        // Only the lines added by this row are compared, and as a whole vector, so a surplus line
        // or another order fails too.
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), expectedLines);
    }
}

TEST_F(PackageFolders, InstalledPackagesPathLine)
{
    const fs::path msfs = packagesFolder("My MSFS", {"Official"});
    const fs::path other = packagesFolder("Other", {"Official"});
    const fs::path missing = folder.path() / "Gone";
    // This folder has the key as its own name. A line without quotes that holds its path therefore
    // contains the key and is accepted as a path, which needs the folder to exist.
    fs::create_directories(msfs / "InstalledPackagesPath");
    struct Row {
        const char* name;
        std::string content;
        fs::path expected;  // empty: "???"
    };
    const std::string key = "InstalledPackagesPath ";
    // The path is the text between the first two quotes of the first line containing the key, and
    // it counts only if the folder exists. With a single quote, or with the key in front of an
    // unquoted path, nothing valid remains and the result is empty. In the NUL row the length 11
    // is given explicitly, since the string constructor would otherwise stop at the NUL. The row
    // with InstalledPackages lacks the Path part of the key and so does not count as a line with
    // it.
    const std::vector<Row> rows = {
        {"quoted folder with blanks", key + "\"" + msfs.string() + "\"\n", msfs},
        {"text after the quotes, Windows line ends",
         "Version 1.0\r\n" + key + "\"" + msfs.string() + "\" ; comment\r\nOther \"x\"\r\n", msfs},
        {"first line with the key wins", key + "\"" + msfs.string() + "\"\n" + key + "\"" + other.string() + "\"\n", msfs},
        {"first line names a missing folder: later lines are not read",
         key + "\"" + missing.string() + "\"\n" + key + "\"" + msfs.string() + "\"\n", {}},
        {"one quote only", key + "\"" + msfs.string() + "\n", {}},
        {"two adjacent quotes", key + "\"\"\n", {}},
        {"a NUL after an existing folder names no folder",
         key + "\"" + msfs.string() + std::string("\0/elsewhere", 11) + "\"\n", {}},
        {"no quote: the whole line is the path", (msfs / "InstalledPackagesPath").string() + "\n",
         msfs / "InstalledPackagesPath"},
        {"no quote and a key in front", key + msfs.string() + "\n", {}},
        {"no line with the key", "Graphics {\nInstalledPackages \"" + msfs.string() + "\"\n}\n", {}},
        {"empty file", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Boxed has one place for both simulators, so the test need not select one. Each row
        // overwrites the file of the row before.
        writeUserCfg(g_boxed, row.content);
        const size_t before = detectionLines().size();

        EXPECT_EQ(lf_installedPackagesPath(), row.expected);

        const std::vector<std::string> all = detectionLines();
        // Asserted before back() is called, which is undefined on an empty vector.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), "UserCfg.opt: InstalledPackagesPath=" + (row.expected.empty() ? std::string("???")
                                                                                           : row.expected.string()));
        EXPECT_EQ(all.size() - before, 4u);  // three places missing before Boxed, then the result
    }
}

TEST_F(PackageFolders, NoUserCfgAnywhere)
{
    MSFS_2020.current = true;
    // The fixture creates no AppData folder by itself, so all four places fail. The search then
    // ends with its own line instead of an InstalledPackagesPath line, and the path is empty.
    EXPECT_EQ(gf_findPackagesPath(), fs::path());
    EXPECT_EQ(detectionLines(), (std::vector<std::string>{
                                    noLine("Store", g_store2020), noLine("Steam1", g_steam2020),
                                    noLine("Steam2", g_steam2), noLine("Boxed", g_boxed), "No UserCfg.opt found?"}));
}

TEST_F(PackageFolders, PackagesFolderChoice)
{
    struct Row {
        const char* name;
        bool msfs2020;
        std::vector<std::string> steamOfficial;  // official folders of a Steam packages folder; none: no such folder
        bool steamFolder;
        std::string cfgPlace;                     // empty: no UserCfg.opt
        std::vector<std::string> cfgOfficial;     // official folders of the folder UserCfg.opt names
        std::string expected;                     // "steam", "cfg" or ""
    };
    // The Steam packages folder is looked at first and wins if it has the official folder of the
    // selected simulator, Official for 2020 and Official2024 for 2024. Otherwise the folder named
    // in UserCfg.opt is taken, provided it holds both Community and that official folder. In the
    // last two rows one of these is missing and the result is empty.
    const std::vector<Row> rows = {
        {"Steam packages folder of 2020", true, {"Official"}, true, "", {}, "steam"},
        {"Steam wins over a Store installation", true, {"Official"}, true, g_store2020, {"Official"}, "steam"},
        {"Steam folder without Official2024 under 2024: UserCfg.opt decides", false, {"Official"}, true, g_store2024,
         {"Official2024"}, "cfg"},
        {"Steam folder of 2024 under 2024", false, {"Official2024"}, true, g_store2024, {"Official2024"}, "steam"},
        {"Store installation of 2020", true, {}, false, g_store2020, {"Official"}, "cfg"},
        {"Boxed installation of 2024", false, {}, false, g_boxed, {"Official2024"}, "cfg"},
        {"named folder without the official folder", false, {}, false, g_boxed, {"Official"}, ""},
        {"named folder without Community", true, {}, false, g_boxed, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both trees are removed so that official folders from an earlier row cannot satisfy a
        // later one.
        fs::remove_all(appData());
        fs::remove_all(folder.path() / "Named");
        MSFS_2020.current = row.msfs2020;
        // The simulators have separate Steam folders, so the path follows the selection of the
        // row.
        const fs::path steam =
            appData(std::string("Roaming/") + (row.msfs2020 ? "Microsoft Flight Simulator" : "Microsoft Flight Simulator 2024") +
                    "/Packages");
        if (row.steamFolder) {
            fs::create_directories(steam);
            for (const std::string& o : row.steamOfficial) fs::create_directories(steam / o);
            fs::create_directories(steam / "Community");
        }
        fs::path named = folder.path() / "Named";
        fs::create_directories(named);
        // Community is left out only when no official folder is listed, which makes the case of
        // the last row.
        if (!row.cfgOfficial.empty()) fs::create_directories(named / "Community");
        for (const std::string& o : row.cfgOfficial) fs::create_directories(named / o);
        if (!row.cfgPlace.empty()) writeUserCfg(row.cfgPlace, "InstalledPackagesPath \"" + named.string() + "\"\n");
        const size_t before = detectionLines().size();

        // The marker of the row is turned into a real path here, because both folders depend on
        // the temporary program folder.
        const fs::path expected = row.expected == "steam" ? steam : row.expected == "cfg" ? named : fs::path();
        EXPECT_EQ(gf_findPackagesPath(), expected);

        const std::vector<std::string> all = detectionLines();
        const std::vector<std::string> lines(all.begin() + before, all.end());
        ASSERT_FALSE(lines.empty());
        // The Steam line is written whenever that folder exists, even if it is then passed over
        // for lacking Official2024. That is why it is compared with steamFolder and not with the
        // expected result.
        const bool steamLogged = lines.front() == "Steam packages:" + steam.string();
        EXPECT_EQ(steamLogged, row.steamFolder);
        if (row.expected == "steam") {
            // A single line proves that no UserCfg.opt was searched for once the Steam folder was
            // accepted.
            EXPECT_EQ(lines.size(), 1u);
        } else {
            // The named folder is logged before its contents are judged, so this line is the last
            // one also in the rows where the final path is empty.
            EXPECT_EQ(lines.back(), "UserCfg.opt: InstalledPackagesPath=" + named.string());
        }
    }
}

TEST_F(PackageFolders, NamedFolderThatDoesNotExist)
{
    MSFS_2020.current = true;
    // Neither D nor MSFS below it is created. The Store place is found at once, so no line about a
    // missing place precedes the result.
    writeUserCfg(g_store2020, "InstalledPackagesPath \"" + (folder.path() / "D" / "MSFS").string() + "\"\n");
    EXPECT_EQ(gf_findPackagesPath(), fs::path());
    EXPECT_EQ(detectionLines(), std::vector<std::string>{"UserCfg.opt: InstalledPackagesPath=???"});
}

TEST_F(PackageFolders, UnknownApplicationDataFoldersAreNotLookedForBelowTheCurrentFolder)
{
    // The program folder holds what a relative Boxed and Steam place would find.
    const fs::path named = packagesFolder("Named", {"Official"});
    writeFile(folder.path() / "MSFSPackages" / "UserCfg.opt", "InstalledPackagesPath \"" + named.string() + "\"\n");
    fs::create_directories(folder.path() / "Microsoft Flight Simulator" / "Packages" / "Community");
    fs::create_directories(folder.path() / "Microsoft Flight Simulator" / "Packages" / "Official");
    MSFS_2020.current = true;
    // These objects hide the values set by the fixture. They are destroyed at the end of the test
    // body, before the fixture's own, so each variable first returns to the fake profile and then
    // to its original state. The XDG variables and HOME, which name the user's folders on Linux,
    // are removed as well.
    ScopedEnv noLocal{"LOCALAPPDATA", std::nullopt};
    ScopedEnv noRoaming{"APPDATA", std::nullopt};
    ScopedEnv noXdgData{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv noXdgConfig{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv noHome{"HOME", std::nullopt};

    EXPECT_EQ(gf_findPackagesPath(), fs::path());
    const std::vector<std::string> lines = detectionLines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is checked; which lines come before it is left open here.
    EXPECT_EQ(lines.back(), "No UserCfg.opt found?");
}

TEST_F(PackageFolders, UnreadableStateOfAPlaceIsThrown)
{
    // A symbolic link loop: the state of anything below it cannot be read (also not by root).
    fs::create_directories(appData("Local"));
    // The first link may point to a name that does not exist yet; the second one closes the
    // circle. The Store place lies below Local/Packages, so the first place tried already runs
    // into the loop.
    fs::create_symlink(appData("Local/Loop2"), appData("Local/Packages"));
    fs::create_symlink(appData("Local/Packages"), appData("Local/Loop2"));
    MSFS_2020.current = true;
    try {
        gf_findUserCfgOpt();
        FAIL() << "no filesystem error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("exists"), std::string::npos) << e.what();
        // The path in the exception must be the Store place of 2020, which shows that the search
        // stopped there and did not treat the error as a missing file.
        EXPECT_EQ(e.path1(), appData(g_store2020));
    }
}

TEST_F(PackageFolders, InstallPathOfTheSelectedSimulator)
{
    // Saved by hand, since the fixture restores only the selection of the simulator.
    const std::string old2020 = MSFS_INSTALL_PATH.get();
    const std::string old2024 = MSFS_2024_INSTALL_PATH.get();
    MSFS_INSTALL_PATH.current = "/games/MSFS";
    MSFS_2024_INSTALL_PATH.current = "/games/MSFS 2024";
    MSFS_2020.current = true;
    // The two install paths differ, so a result built from the wrong setting would show in the
    // comparison. Both checks are EXPECT, not ASSERT, so a failure still reaches the lines that
    // restore the settings.
    EXPECT_EQ(gf_simInstallPath("Community"), fs::path("/games/MSFS/Community"));
    MSFS_2020.current = false;
    EXPECT_EQ(gf_simInstallPath("Official2024"), fs::path("/games/MSFS 2024/Official2024"));
    MSFS_INSTALL_PATH.current = old2020;
    MSFS_2024_INSTALL_PATH.current = old2024;
}
