#include "shell/startUp.h"
#include "platform/threadName.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/exceptions.h"
#include "core/files.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/parametersXml.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/weekSlot.h"
#include "core/workers.h"
#include "airportdata/airportScan.h"
#include "liveries/liveryScan.h"
#include "realtraffic/udpReader.h"
#include "refdata/airportList.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"
#include "refdata/packageFolders.h"
#include "refdata/updater.h"
#include "shell/controlHooks.h"
#include "shell/exitPath.h"
#include "shell/mainWindowProc.h"
#include "shell/session.h"

namespace fs = std::filesystem;

std::jthread g_startUpThread;
std::atomic<bool> g_referenceDataRead{false};
std::atomic<bool> g_runThreadActive{false};

namespace {

const fs::path g_airports{"airports"};
const fs::path g_learned = g_airports / "learned";
const fs::path g_learned2024 = g_airports / "learned2024";
const fs::path g_mySimaddon = g_airports / "my_simaddon";
const fs::path g_myThirdparty = g_airports / "my_thirdparty";
const fs::path g_myThirdparty2024 = g_airports / "my_thirdparty2024";
const fs::path g_regcodesAigFolder = fs::path("input") / "regcodesAIG";
const fs::path g_dbaseFile = fs::path("input") / "dbase.xml";

// Created when missing, in this order.
const std::vector<fs::path>& lf_foldersToCreate()
{
    static const std::vector<fs::path> folders{
        "output",
        fs::path("output") / "info",
        fs::path("output") / "errors",
        g_airports,
        g_learned,
        g_learned2024,
        g_learned / "stock",
        g_learned2024 / "stock",
        g_learned / "simaddon",
        g_learned2024 / "simaddon",
        g_learned / "thirdparty",
        g_learned2024 / "thirdparty",
    };
    return folders;
}

bool lf_msfs2020() { return MSFS_2020.current.load(); }

StringParameter& lf_selectedInstallPath() { return lf_msfs2020() ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH; }

// A sub-tree of the archive left by an older version: removed whole, a failure raised as the
// user error of its step.
void lf_removeTreeAs(const fs::path& folder, const ErrorEntry& error)
{
    try {
        gf_removeFolderTree(folder);
    } catch (const fs::filesystem_error& failure) {
        throw gf_userError(error, failure.what());
    }
}

// A process killed during a save leaves the temporary files of its rewrites beside the program's files,
// and its flight plans, which only its exit would have removed. At the first start of the next process
// both go; a restart finds its own run's plans removed by its exit already.
void lf_removeWhatAnEarlierProcessLeft()
{
    try {
        gf_removeFolderTree(gf_flightPlanFolderPath());
    } catch (const fs::filesystem_error& failure) {
        gf_log(qel::format("flight plans of an earlier run not removed: {}", failure.what()));
    }
    const struct {
        fs::path folder;
        bool belowToo;
    } rewritten[] = {
        {g_dataFolder, false}, {".", false}, {g_inputFolder, false},
        {g_outputFolder, true}, {g_airportsFolder, true},
    };
    for (const auto& place : rewritten) gf_removeEarlierTemporaryFiles(place.folder, place.belowToo);
}

void lf_firstControlGroup()
{
    CUSTOM_MAX_PARK.enable(true);
    parking_percentage.current = 30;
    parking_percentage.showInControl();
    AUTO_RANGE.enable(true);
    LATERAL_RANGE.enable(!AUTO_RANGE.current.load());
    COLLISION_USER_AIR.enable(true);
    COLLISION_LIVE_PARKED_GND.enable(true);
    GUID_CHANGES.enable(true);
    LEARN_SOFT.enable(false);
    BLOCK_CALLSIGN.enable(true);
    AUTO_RANGE_ABOVE_HEIGHT.enable(AUTO_RANGE.current.load());
    MAX_LIVE.enable(true);
    UNBLOCK_BUTTON.enable(!BLOCK_CALLSIGN.current.empty());
    CALLSIGN_2_OBJECTID.enable(false);
}

void lf_secondControlGroup()
{
    LIG_PRIORITIZE.enable(true);
    parking_percentage.enable(false);
    gf_clearControlText(parking_percentage.controlId);
    MAX_FIT_FL.current = static_cast<float>(MAX_FIT.current.load()) * 0.5f + 0.5f;
    MAX_FIT_FL.enable(false);
    gf_clearControlText(MAX_FIT_FL.controlId);
    SCAN_LIVERIES.enable(true);
    LIG_AUTOMATIC.enable(true);
    MSFS_2020.enable(true);
    CALLSIGN_OBJECTIDS.enable(lf_msfs2020());
    for (ParameterControl* control : std::initializer_list<ParameterControl*>{
             &SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT, &DESTINATION, &AIRPORT_RANGE,
             &AIRPORT_HEIGHT})
        control->enable(true);
    g_manualLateralRange = LATERAL_RANGE.current.load();
    for (ParameterControl* control :
         std::initializer_list<ParameterControl*>{&INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK})
        control->enable(true);
    FLUSH_STATIC_BUTTON.enable(false);
    NAV_LIGHTS_WHILE_PARKED.enable(true);
    MATCHING_DEPTH.enable(true);
    COLLISION_USER_GND.enable(true);
}

// A check box setting switched on or off (a scan asked for, or done): saved, shown, the panel repainted.
void lf_switchSetting(CheckBoxParameter& setting, bool on)
{
    setting.current = on;
    setting.save();
    setting.showCheck();
    gf_invalidatePanel(g_optionPanel);
}

// The folders the airports scan writes anew (for MSFS 2024 the simaddon folder is the package's).
void lf_emptyScannedFolders()
{
    if (lf_msfs2020()) gf_removeFilesInFolder(g_mySimaddon);
    gf_removeFilesInFolder(lf_msfs2020() ? g_myThirdparty : g_myThirdparty2024);
}

// Steps 2 to 8 of the thread; every exception ends in the central reporter.
void lf_startUpWork()
{
    try {
        gf_logFlushed("Start-up thread started");
        if (!fs::is_directory(g_docsFolder))
            throw gf_userError(userErrors::wrongFolder, g_productName, g_productName);
        lf_setUp();
        if (!fs::exists(g_regcodesFolder)) fs::create_directory(g_regcodesFolder);
        gf_resetWorkerThrottle();
        if (!fs::exists(g_liveriesScannedPath) && !SCAN_LIVERIES.current.load()) {
            gf_setStatus(qel::format("File {} is gone, rescan liveries", g_liveriesScannedPath.string()), true);
            lf_switchSetting(SCAN_LIVERIES, true);
        }
        lf_scanLiveriesStep(SCAN_LIVERIES.current.load());
        if (gf_runGoesOn()) {
            if (SCAN_AIRPORTS.current.load()) {
                MainWindow::simaddonAirportCount = 0;
                MainWindow::thirdPartyAirportCount = 0;
                gf_invalidatePanel(g_headerPanel);
                lf_scanAirportsStep();
            }
            lf_countAirportFolders();
            if (gf_runGoesOn()) lf_startSession();
            else gf_requestExit(ExitReason::USER_CLOSED_SIM, 1);
        }
    } catch (...) {
        handleException("lf_startUpCORV");
    }
    // What the start-up found is in Log.txt now, also while the program then waits.
    gf_flushLog();
}

} // namespace

void lf_countAirportFolders()
{
    // The scan writes plain airport and link files there, one airport each.
    MainWindow::thirdPartyAirportCount = gf_countAirportFiles(lf_msfs2020() ? g_myThirdparty : g_myThirdparty2024);
    MainWindow::simaddonAirportCount = gf_countAirportFiles(lf_msfs2020() ? g_mySimaddon : g_simaddon2024Folder);
    gf_invalidatePanel(g_headerPanel);
}

fs::path gf_realTrafficJarPath()
{
    return gf_specialFolderPath(CSIDL_APPDATA) / g_realTrafficFolderName / "RealTraffic.jar";
}

void lf_trimCommunitySuffix(StringParameter& setting)
{
    const std::string value = setting.current.get();
    if (value.size() < 10) return;
    const std::string_view tail = std::string_view(value).substr(value.size() - 10);
    // The folder as Windows writes it, and as typed on this platform.
    if (tail != "\\Community" && tail != "/Community") return;
    setting.set(value.substr(0, value.size() - 10));
}

void lf_clearArchiveThirdparty()
{
    try {
        if (!fs::is_directory(g_thirdpartyArchiveFolder)) return;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(g_thirdpartyArchiveFolder))
            if (!entry.is_directory()) files.push_back(entry.path());
        for (const fs::path& file : files)
            if (!fs::remove(file)) gf_log(qel::format("{} could not be removed", g_thirdpartyArchiveFolder.string()));
        // The sub-folders are empty now; a tree of them goes whole.
        std::vector<fs::path> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(g_thirdpartyArchiveFolder))
            folders.push_back(entry.path());
        for (const fs::path& folder : folders) gf_removeFolderTree(folder);
    } catch (const fs::filesystem_error& error) {
        throw gf_userError(userErrors::thirdpartyArchiveNotCleared, error.what());
    }
}

void lf_prepareDataFolders()
{
    for (const fs::path& folder : lf_foldersToCreate())
        if (!fs::exists(folder)) fs::create_directory(folder);
    for (const fs::path& folder : {g_mySimaddon, g_myThirdparty, g_myThirdparty2024})
        if (!fs::is_directory(folder)) fs::create_directory(folder);
    if (fs::exists(g_archiveFolder)) {
        // Every sub-folder goes with its whole tree: older versions left deeper trees than one level,
        // and one sub-folder that is not empty must not stop every start-up.
        lf_removeTreeAs(g_stockArchiveFolder, userErrors::folderNotEmptied);
        lf_removeTreeAs(g_simaddonArchiveFolder, userErrors::folderNotEmptied);
        if (fs::exists(g_thirdpartyArchiveFolder)) {
            lf_clearArchiveThirdparty();
            fs::remove(g_thirdpartyArchiveFolder);
        }
        gf_removeFolderTree(g_archiveFolder);
    }
    if (fs::exists(g_regcodesAigFolder)) lf_removeTreeAs(g_regcodesAigFolder, userErrors::folderNotEmptied);
    for (const fs::path& file : {fs::path("input") / g_aigRegcodesFileName, g_dbaseFile})
        if (fs::exists(file)) fs::remove(file);
}

void lf_setUp()
{
    if (!g_restarting.load()) lf_removeWhatAnEarlierProcessLeft();
    gf_initParameters();
    lf_trimCommunitySuffix(lf_selectedInstallPath());
    lf_prepareDataFolders();
    g_userMaxLive = MAX_LIVE.current.load();
    if (!g_restarting.load()) gf_checkNewProgramVersion();
    if (gf_mySimaddon2024Missing()) gf_updateMySimaddon();
    if (!g_restarting.load() && !lf_msfs2020()) gf_updateMySimaddon();
    lf_firstControlGroup();
    PROGRAM_INSTALL_PATH.current = fs::current_path().string();
    PROGRAM_INSTALL_PATH.save();
    g_weekSlot = gf_dayAndSlot();
    if (!g_referenceDataRead.load()) {
        gf_readDbase();
        gf_readFixes();
        g_referenceDataRead = true;
    }
    StringParameter& installPath = lf_selectedInstallPath();
    ALL_INSTALL_PATH.current = installPath.current.get();
    ALL_INSTALL_PATH.enable(true);
    ALL_INSTALL_PATH.showInControl();
    if (ALL_INSTALL_PATH.current.empty()) {
        const fs::path found = gf_findPackagesPath();
        if (found.empty()) throw gf_userError(userErrors::noInstallPath);
        installPath.set(found.string());
        ALL_INSTALL_PATH.current = found.string();
        ALL_INSTALL_PATH.showInControl();
    }
    gf_invalidatePanel(g_optionPanel);
    const bool rtLocal = fs::exists(gf_realTrafficJarPath());
    g_rtLocal = rtLocal;
    gf_setStatus(qel::format("RealTraffic {}detected at this PC", rtLocal ? "" : "not "), true);
    lf_secondControlGroup();
    gf_readAirports();
    gf_flushLog();
}

void lf_scanLiveriesStep(bool scan)
{
    const bool automatic = LIG_AUTOMATIC.current.load();
    const bool prioritize = LIG_PRIORITIZE.current.load();
    if (scan) {
        gf_setStatus(qel::format("Scanning {}for liveries ...", prioritize && !automatic ? "prioritized " : ""), false);
        gf_log(qel::format("\n++++++++++++++++++++++++ liveries scan {} starts ++++++++++++++++++++++++++++++++",
                           automatic ? "automatic" : "manual"));
    } else {
        gf_log("\n++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++");
    }
    std::vector<std::string> folders;
    folders.reserve(10);
    if (scan && !automatic) {
        for (const StringParameter* folder : g_liveryFolders) {
            std::string value = folder->current.get();
            if (!value.empty()) folders.push_back(std::move(value));
        }
        if (folders.empty()) throw gf_userError(userErrors::noLiveryFolders);
    }
    // A scan stopped by an exit or a close leaves SCAN_LIVERIES on: the next start scans again.
    const bool done = gf_scanLiveries(scan, automatic, prioritize, std::move(folders));
    if (scan && done) lf_switchSetting(SCAN_LIVERIES, false);
    gf_log("-------------------------- liveries scan ends   --------------------------------\n");
}

void lf_scanAirportsStep()
{
    gf_setStatus("Scanning for addon airports ...", false);
    gf_log("\n++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++");
    gf_readAirportNames();
    lf_emptyScannedFolders();
    std::vector<std::string> folders;
    folders.reserve(10);
    const bool produced = gf_scanAirports(folders);
    if (g_airportsScanStopped.load()) {
        // Stopped by an exit or a close: SCAN_AIRPORTS stays on, so the next start scans again, and
        // the part written goes, so that no run takes it for the add-on airports installed.
        lf_emptyScannedFolders();
    } else {
        if (!produced) gf_setStatus("Warning: Scan has not found any add-on airports", true);
        lf_switchSetting(SCAN_AIRPORTS, false);
    }
    g_airportNames.clear();
    gf_log("-------------------------- airports scan ends    ----------------------------\n");
}

void lf_startUpCORV()
{
    ActiveThreadCount counted;
    lf_startUpWork();
}

void gf_startStartUpThread()
{
    // Counted before it exists: an end of the program right after WM_APP+1 must already
    // see it and wait for it, or it would run on while the process is torn down.
    g_activeThreads.fetch_add(1);
    g_runThreadActive = true;
    struct Uncount {
        ~Uncount()
        {
            g_activeThreads.fetch_sub(1);
            g_runThreadActive = false;
        }
    };
    try {
        // The previous start-up thread was detached when it started: nothing to join.
        g_startUpThread = std::jthread([] {
            Uncount counted;
            platform::gf_setThreadName("main-loop");
            lf_startUpWork();
        });
    } catch (const std::system_error& error) {
        g_activeThreads.fetch_sub(1);
        g_runThreadActive = false;
        gf_showError(qel::format("The start-up thread cannot be started: {}", error.what()));
        return;
    }
    g_startUpThread.detach();
}
