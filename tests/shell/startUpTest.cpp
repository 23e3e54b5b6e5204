// The start-up thread's steps in a program folder of their own: folders, settings, update checks,
// reference data, install path, RealTraffic detection, the scan steps and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "airportdata/airportScan.h"
#include "bglGen.h"
#include "core/exceptions.h"
#include "core/files.h"
#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/workers.h"
#include "realtraffic/udpReader.h"
#include "shell/startUp.h"
#include "shellFixture.h"

namespace fs = std::filesystem;

namespace {

// Adds to the program folder two ways of looking at a start-up: which files it asked the server
// for, and which user error it raised.
class StartUp : public ShellFolder {
protected:
    bool asked(const std::string& path) const
    {
        const auto paths = requested();
        // Compares whole paths, so the folder part has to be given too.
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
    // The code of the user error that the call raises, 0 when none.
    template <typename Call>
    static std::string userErrorOf(Call call)
    {
        // Gives the error's text, which begins with its number, as in "150: No install path
        // detected", or empty text when the call returns normally. Other exceptions pass through
        // and fail the test.
        try {
            call();
        } catch (const qel::UserErrorException& error) {
            return error.what();
        }
        return {};
    }
};

TEST_F(StartUp, FreshStartMakesItsFoldersAndRemovesWhatOlderVersionsLeft)
{
    // An older version's data, with deeper trees than one level.
    writeFile("airports/archive/stock/EHAM.xml", "x");
    writeFile("airports/archive/stock/old/deeper/EGLL.xml", "x");
    writeFile("airports/archive/simaddon/EDDF.xml", "x");
    writeFile("airports/archive/thirdparty/Orbx/EGLC/EGLC.xml", "x");
    writeFile("airports/archive/readme.txt", "x");
    writeFile("input/regcodesAIG/sub/AIG.xml", "x");
    writeFile("input/AIG-regcodes.xml", "x");
    writeFile("input/dbase.xml", "x");
    lf_setUp();
    for (const char* created :
         {"output", "output/info", "output/errors", "airports", "airports/learned", "airports/learned2024",
          "airports/learned/stock", "airports/learned2024/stock", "airports/learned/simaddon",
          "airports/learned2024/simaddon", "airports/learned/thirdparty", "airports/learned2024/thirdparty",
          "airports/my_simaddon", "airports/my_thirdparty", "airports/my_thirdparty2024"}) {
        SCOPED_TRACE(created);
        EXPECT_TRUE(fs::is_directory(created));
    }
    for (const char* gone : {"airports/archive", "input/regcodesAIG", "input/AIG-regcodes.xml"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(fs::exists(gone));
    }
    EXPECT_FALSE(fs::exists("input/dbase.xml"));
    const std::string log = logText();
    EXPECT_NE(log.find("RealTraffic not detected at this PC"), std::string::npos);
    EXPECT_NE(log.find("PROGRAM_INSTALL_PATH=" + folder().string()), std::string::npos);
    EXPECT_TRUE(g_referenceDataRead.load());
    EXPECT_TRUE(asked("release/version.json")) << "a start of the program checks for a new version";
    EXPECT_TRUE(asked("dbase/dbase.zip"));
    // The path that SetUp wrote into parameters.xml as MSFS_INSTALL_PATH arrives here.
    EXPECT_EQ(ALL_INSTALL_PATH.current.get(), (folder() / "sim").string());
    // Halfway between MAX_FIT and 1: a MAX_FIT of 0.6 gives 0.8, and 1 stays 1.
    EXPECT_FLOAT_EQ(MAX_FIT_FL.current.load(), MAX_FIT.current.load() * 0.5f + 0.5f);
    EXPECT_EQ(parking_percentage.current.load(), 30);
}

// What a process killed during its saves leaves: its rewrites' temporary files beside parameters.xml and
// the program's other files, and its flight plans. The first start of the next process removes them;
// a restart in the same process leaves its own run's plans to the exit path.
TEST_F(StartUp, FirstStartRemovesWhatAKilledProcessLeftAndARestartKeepsItsOwnPlans)
{
    const std::string earlier = ".1-0.tmp";  // process 1 is never this one
    const fs::path plans = g_dataFolder / "orig_dest";
    // One leftover for each place that is cleaned, including a folder several levels down. The
    // plan 4096.pln goes although it is no temporary file.
    const std::vector<fs::path> leftovers = {
        g_dataFolder / ("parameters.xml" + earlier), plans / "4096.pln", plans / ("4096.pln" + earlier),
        fs::path("airports") / "learned" / "thirdparty" / "Orbx" / ("EGLC.xml" + earlier),
        fs::path("airports") / ("my_park_airports.txt" + earlier), fs::path("output") / ("LiveriesScanned.xml" + earlier),
        fs::path("input") / ("temp.xml" + earlier), fs::path("Callsign2ObjectId.txt" + earlier)};
    // Each misses one condition: the first does not end in .tmp, the second has no process and
    // counter part before it, and the third has the full pattern but lies in the simulator's
    // folder, which is not the program's to clean.
    const std::vector<fs::path> untouched = {g_dataFolder / "parameters.xml.bad", fs::path("airports") / "notes.tmp",
                                             fs::path("sim") / ("a.cfg" + earlier)};
    for (const auto& files : {leftovers, untouched})
        for (const fs::path& file : files) writeFile(file, "x");

    lf_setUp();
    for (const fs::path& file : leftovers) {
        SCOPED_TRACE(file.string());
        EXPECT_FALSE(fs::exists(file));
    }
    for (const fs::path& file : untouched) {
        SCOPED_TRACE(file.string());
        EXPECT_TRUE(fs::exists(file));
    }

    writeFile(plans / "8192.pln", "x");
    // The same call as above, told apart only by this flag: now the plan belongs to the running
    // process and must stay.
    g_restarting = true;
    lf_setUp();
    EXPECT_TRUE(fs::exists(plans / "8192.pln"));
}

TEST_F(StartUp, RealTrafficOnThisPcIsDetectedByItsJar)
{
    // roaming is the folder SetUp names in APPDATA, where the detection looks for the jar.
    writeFile(folder() / "roaming" / "InsideSystems" / "RealTraffic.jar", "jar");
    lf_setUp();
    EXPECT_NE(logText().find("RealTraffic detected at this PC"), std::string::npos);
    EXPECT_TRUE(g_rtLocal.load());
    // TearDown does not reset this global, so a later test would otherwise start with RealTraffic
    // detected.
    g_rtLocal = false;
}

TEST_F(StartUp, RestartAsksForNoSecondVersionOrDataBase)
{
    lf_setUp();
    const std::size_t firstRequests = requested().size();
    g_restarting = true;
    lf_setUp();
    const auto paths = requested();
    // The server's list runs on through both starts. Cutting off the first start's entries leaves
    // what the restart asked for.
    const std::vector<std::string> second(paths.begin() + static_cast<std::ptrdiff_t>(firstRequests), paths.end());
    EXPECT_EQ(std::count(second.begin(), second.end(), "release/version.json"), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), "dbase/dbase.zip"), 0);
    EXPECT_TRUE(second.empty()) << "MSFS 2020 with its package folder: nothing to fetch";
}

TEST_F(StartUp, NoInstallPathAnywhereIsError150)
{
    // Replaces the file SetUp wrote: the version stays, the install path is missing.
    writeFile(g_parametersPath, "<?xml version=\"1.0\"?>\n<parameters>\n"
                                "<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\"/>\n</parameters>\n");
    EXPECT_EQ(userErrorOf(lf_setUp),
              "150: No install path detected, type full path to your Community folder above, and press Enter");
}

TEST_F(StartUp, ManualLiveryScanWithoutFoldersIsError48)
{
    LIG_AUTOMATIC.current = false;
    // The current values are emptied for all livery folders, since with the automatic choice off
    // one filled folder would give the scan something to work on.
    for (StringParameter* folder : g_liveryFolders) folder->current = "";
    EXPECT_EQ(userErrorOf([] { lf_scanLiveriesStep(true); }),
              "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
    EXPECT_EQ(logText().find("liveries scan ends"), std::string::npos) << "no scan";
    LIG_AUTOMATIC.current = true;
}

TEST_F(StartUp, WithoutDocsOnlyError41IsShownAndNoFolderMade)
{
    // The check for docs must come before anything is read or made; the missing output folder and
    // parameters.xml below show that order.
    fs::remove("docs");
    fs::remove(g_parametersPath);
    // Called instead of lf_setUp because this outer function catches the user error and displays
    // it, while lf_setUp lets it out to the caller.
    lf_startUpCORV();
    EXPECT_EQ(gf_displayText(MainWindow::errorText), "41: Corvane must be run from the Corvane folder!");
    EXPECT_FALSE(fs::exists("output"));
    EXPECT_FALSE(fs::exists("airports"));
    EXPECT_FALSE(fs::exists(g_parametersPath)) << "parameters.xml not read";
    EXPECT_EQ(g_exitReason.load(), ExitReason::NOT_YET_SET) << "a user error ends only the thread";
}

// Only a last folder with a separator before it is cut, and only once: C:\Community\X\Community
// keeps its first Community, \Community becomes empty, and a bare Community stays as it is.
TEST_F(StartUp, CommunitySuffixIsTrimmedAndSavedOnlyWhenPresent)
{
    struct Case {
        const char* value;
        const char* expected;
        bool saved;
    } cases[] = {
        {"C:\\X\\Community", "C:\\X", true},
        {"C:\\Community\\Y", "C:\\Community\\Y", false},
        {"C:\\Community\\X\\Community", "C:\\Community\\X", true},
        {"\\Community", "", true},
        {"/home/me/MSFS/Community", "/home/me/MSFS", true},
        {"Community", "Community", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        // With the file gone beforehand, its existence after the call shows whether the value was
        // saved.
        fs::remove(g_parametersPath);
        MSFS_INSTALL_PATH.current = row.value;
        lf_trimCommunitySuffix(MSFS_INSTALL_PATH);
        EXPECT_EQ(MSFS_INSTALL_PATH.current.get(), row.expected);
        EXPECT_EQ(fs::exists(g_parametersPath), row.saved);
    }
    MSFS_INSTALL_PATH.current = "";
}

// A close at any moment of the airports scan stops it: false, "stopped" in the log, SCAN_AIRPORTS
// kept on and saved so, what it wrote removed, and the off-line learning folder of the last whole
// scan kept. The first row is the whole scan the others are measured against.
TEST_F(StartUp, AirportsScanStoppedByACloseAtAnyMomentIsScannedAgain)
{
    // Makes the folders that the scan reads and writes.
    lf_setUp();
    bglgen::TreeOptions options;
    options.files = 12;
    options.parkings = 4;
    int readable = 0;
    for (const bglgen::TreeFile& file : bglgen::writeSceneryTree(folder() / "sim", options))
        readable += file.scanned ? 1 : 0;
    // The number of readable files is also the task number of the row "at the last file". It must
    // exceed 3 so that the row "in the walk" stops earlier than that one.
    ASSERT_GT(readable, 3);
    const int32_t workers = g_maxWorkers.exchange(2);
    struct Row {
        const char* name;
        int closeAtTask;  // the task before whose start the window is closed; 0: before the scan, -1: never
        // The same checks run for a closed window and for an exit; only the flag that is raised
        // differs.
        std::atomic<bool>* flag;
    };
    const Row rows[] = {
        {"no close", -1, &g_closing},
        {"before the scan", 0, &g_closing},
        {"at the first file", 1, &g_closing},
        {"in the walk", 3, &g_closing},
        {"at the last file", readable, &g_closing},
        {"an exit in the walk", 2, &g_exiting},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts alike, whatever the row before left: a learning file of the last whole
        // scan, an airport file of an earlier scan, and the setting on, both in memory and saved.
        gf_removeFolderTree("airports/TBLO");
        writeFile("airports/TBLO/OLD1.xml", "the last whole scan's");
        writeFile("airports/my_thirdparty/ZZZZ.xml", "an earlier scan's");
        SCAN_AIRPORTS.current = true;
        SCAN_AIRPORTS.save();
        // The log grows over the rows; from this position on it holds this row's lines only.
        const std::size_t logBefore = logText().size();
        int started = 0;
        g_beforeAirportTask = [&](const fs::path&) {
            // The task that raises the flag is itself counted, so a close at task 3 ends with
            // started at 3. The values 0 and -1 never match, as the count begins at 1.
            if (++started == row.closeAtTask) *row.flag = true;
        };
        if (row.closeAtTask == 0) *row.flag = true;
        lf_scanAirportsStep();
        g_beforeAirportTask = nullptr;
        const bool stopped = row.closeAtTask >= 0;
        *row.flag = false;
        // Counts the files on disk anew, so that the displayed numbers can be compared with what
        // the scan left.
        lf_countAirportFolders();

        EXPECT_EQ(started, stopped ? row.closeAtTask : readable);
        // When the step returns, stopped or not, its workers must have ended; one still running
        // could write files after the clean-up.
        EXPECT_EQ(g_runningWorkers.load(), 0);
        EXPECT_EQ(g_airportsScanStopped.load(), stopped);
        EXPECT_EQ(SCAN_AIRPORTS.current.load(), stopped);
        const bool savedOff = parametersText().find("\"SCAN_AIRPORTS\" value=\"false\"") != std::string::npos;
        EXPECT_EQ(savedOff, !stopped) << parametersText();
        const std::string log = logText().substr(logBefore);
        EXPECT_EQ(log.find("Airports scan successful") != std::string::npos, !stopped) << log;
        EXPECT_EQ(log.find("Airports scan stopped: the program exits") != std::string::npos, stopped) << log;
        // A stopped scan has written nothing, but must not report that as a search without result.
        EXPECT_EQ(log.find("Scan has not found any add-on airports"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists("airports/my_thirdparty/ZZZZ.xml"));
        const int written = gf_countAirportFiles("airports/my_thirdparty") + gf_countAirportFiles("airports/my_simaddon");
        // Compares two truths: a stopped scan leaves no file at all, a whole one at least one.
        EXPECT_EQ(written == 0, stopped) << written;
        EXPECT_EQ(MainWindow::thirdPartyAirportCount + MainWindow::simaddonAirportCount, written);
        // The old learning folder is given up only after a whole scan, so a stopped one loses
        // nothing that was learned.
        EXPECT_EQ(fs::exists("airports/TBLO/OLD1.xml"), stopped);
    }
    g_maxWorkers = workers;
}

} // namespace
