// The check boxes and push buttons of the main window. A check box does not toggle itself: a
// click turns its state over, the setting takes it and is saved, then the option's follow-up
// runs. Everything here runs on the GUI thread, one handler at a time.
#include "shell/optionHandlers.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "liveries/liveryTables.h"
#include "shell/controlHooks.h"
#include "shell/editFields.h"
#include "shell/guiRequests.h"
#include "shell/mainWindowProc.h"
#include "shell/mainLoop.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int g_restartSeconds = 3;
constexpr int32_t g_adjustStepSeconds = 15;   // the run carries a parking adjustment out at this step

void lf_status(const std::string& text) { gf_setStatus(text, false); }

// The follow-up of one check box: `on` is the state it has now.
using FollowUp = void (*)(bool on);

// A text when switched on and one when switched off; an empty one clears the status line.
template <const char* onText, const char* offText>
void lf_statusFollowUp(bool on)
{
    lf_status(on ? onText : offText);
}

constexpr char g_noText[] = "";
constexpr char g_scanLiveriesText[] =
    "Your liveries will be scanned at the next start of Corvane, recommended after you have add/removed AI "
    "aircraft models/liveries";
constexpr char g_scanAirportsText[] =
    "Your airports will be scanned at the next start of Corvane, recommended after you have add/removed airports";
constexpr char g_lfolderScanText[] = "The liveries defined by your lfolder parameters will be scanned";
constexpr char g_prioritizeText[] = "Liveries in lower lfolders that are already available will be skipped";
constexpr char g_stubText[] = "Exclude FSLTL-liveries titles ending with _STUB from scan";
constexpr char g_noCollisionAirText[] = "Be aware, no collision avoidance with user aircraft in the air";
constexpr char g_noCollisionGroundText[] = "Be aware, no collision avoidance with user aircraft on the ground";
constexpr char g_noCollisionParkedText[] =
    "Be aware, no collision avoidance with live aircraft vs parked static on the ground";
constexpr char g_noGuidChangesText[] =
    "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..";
constexpr char g_aerowinxText[] =
    "Aerowinx mode is only for users of the Aerowinx simulator: start Corvane again to use it";

void lf_noFollowUp(bool) {}

void lf_parkingOption(bool) { lf_parkingSettingChanged(); }

void lf_markParkingSettings()
{
    if (g_staticParkingActive.load()) g_apfParametersChanged = true;
}

void lf_initialLoadOnly(bool on)
{
    lf_status(on ? "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes" : "");
    lf_markParkingSettings();
}

void lf_learnSoft(bool) { lf_markParkingSettings(); }

void lf_alwaysOnTop(bool on)
{
    lf_status(on ? qel::format("{}'s window will remain visible", g_productName) : std::string());
    setTopMost(MainWindow::mainHwnd.load(), on);
}

// The parked aircraft's lights belong to the run thread's lists: it sends them.
void lf_lightsEvent(bool) { g_lightsEventRequest.exchange(true); }

void lf_autoRange(bool on)
{
    g_apfParametersChanged = true;
    LATERAL_RANGE.enable(!on);
    AUTO_RANGE_ABOVE_HEIGHT.enable(on);
    if (on) {
        g_manualLateralRange = LATERAL_RANGE.current.load();
        // The automatic range reads the run's user position and park list: the run computes it.
        g_autoRangeRequest.exchange(true);
        return;
    }
    g_autoRangeTen = false;
    // The setting and both radius copies take the same clamped value.
    gf_setTrafficRadius(g_manualLateralRange.load());
    LATERAL_RANGE.showInControl();
    gf_clearStatus();
}

void lf_switchSimulator(bool msfs2020)
{
    std::error_code error;
    if (fs::remove(g_liveriesScannedPath, error); error)
        // The livery scan at the next start writes it anew.
        gf_log(qel::format("{} could not be deleted: {}", g_liveriesScannedPath.string(), error.message()));
    // The run's aircraft view the tables: they are emptied when the run has ended.
    gf_requestLiveryReset();
    for (CheckBoxParameter* scan : {&SCAN_AIRPORTS, &SCAN_LIVERIES}) {
        scan->current = true;
        scan->save();
        scan->showCheck();
    }
    gf_setStatus(qel::format("Switching Simulator to {}", msfs2020 ? "MSFS 2020" : "MSFS 2024"), true);
    ALL_INSTALL_PATH.current = std::string();
    ALL_INSTALL_PATH.showInControl();
    gf_requestExit(ExitReason::RESTART_IPP, g_restartSeconds);
}

struct CheckBoxRow {
    CheckBoxParameter* checkBox;
    FollowUp followUp;
};

const std::array<CheckBoxRow, 24>& lf_checkBoxRows()
{
    static const std::array<CheckBoxRow, 24> rows{{
        {&MSFS_2020, lf_switchSimulator},
        {&SCAN_LIVERIES, lf_statusFollowUp<g_scanLiveriesText, g_noText>},
        {&SCAN_AIRPORTS, lf_statusFollowUp<g_scanAirportsText, g_noText>},
        {&LIG_AUTOMATIC, lf_statusFollowUp<g_noText, g_lfolderScanText>},
        {&LIG_PRIORITIZE, lf_statusFollowUp<g_prioritizeText, g_noText>},
        {&SUPPRESS_STUB, lf_statusFollowUp<g_stubText, g_noText>},
        {&PARK_SOFT, lf_parkingOption},
        {&PARK_FAKE, lf_parkingOption},
        {&WEEK, lf_parkingOption},
        {&INITIAL_LOAD_ONLY, lf_initialLoadOnly},
        {&LEARN_SOFT, lf_learnSoft},
        {&COLLISION_USER_AIR, lf_statusFollowUp<g_noText, g_noCollisionAirText>},
        {&COLLISION_USER_GND, lf_statusFollowUp<g_noText, g_noCollisionGroundText>},
        {&COLLISION_LIVE_PARKED_GND, lf_statusFollowUp<g_noText, g_noCollisionParkedText>},
        {&GUID_CHANGES, lf_statusFollowUp<g_noText, g_noGuidChangesText>},
        {&AEROWINX, lf_statusFollowUp<g_aerowinxText, g_noText>},
        {&ALWAYS_ON_TOP, lf_alwaysOnTop},
        {&NAV_LIGHTS_WHILE_PARKED, lf_lightsEvent},
        {&AUTO_RANGE, lf_autoRange},
        {&LOG, lf_noFollowUp},
        {&LIGHT_AIRCRAFT, lf_noFollowUp},
        {&HELICOPTERS, lf_noFollowUp},
        {&HIGH_PERF_AIRCRAFT, lf_noFollowUp},
        {&CALLSIGN_OBJECTIDS, lf_noFollowUp},
    }};
    return rows;
}

void lf_clickCheckBox(const CheckBoxRow& row)
{
    CheckBoxParameter& checkBox = *row.checkBox;
    const bool on = !isChecked(checkBox.hwnd);
    setCheck(checkBox.hwnd, on);
    checkBox.current = on;
    checkBox.save();
    row.followUp(on);
}

void lf_clickUnblock()
{
    if (BLOCK_CALLSIGN.current.empty()) lf_status("Nothing to block or unblock...");
    else lf_unblockCallsign();
}

void lf_clickReread()
{
    g_rereadParkAirportsRequest.exchange(true);
    // The run thread enables both again when it has read the list.
    REREAD_BUTTON.enable(false);
    DESTINATION.enable(false);
}

void lf_clickFlushStatic()
{
    lf_status("All static parked aircraft will be removed ...");
    g_flushStaticRequest.exchange(true);
    FLUSH_STATIC_BUTTON.enable(false);
}

void lf_applyClick(uint16_t controlId)
{
    for (const CheckBoxRow& row : lf_checkBoxRows())
        if (row.checkBox->controlId == controlId && row.checkBox->hwnd != nullptr) {
            lf_clickCheckBox(row);
            return;
        }
    if (controlId == UNBLOCK_BUTTON.controlId) lf_clickUnblock();
    else if (controlId == REREAD_BUTTON.controlId) lf_clickReread();
    else if (controlId == FLUSH_STATIC_BUTTON.controlId) lf_clickFlushStatic();
}

// The path without the separators that end it ("D:/MSFS/Community/" names Community); a root
// keeps its one separator.
std::string lf_withoutTrailingSeparators(std::string path)
{
    auto isSeparator = [](char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); };
    while (path.size() > 1 && isSeparator(path.back())) path.pop_back();
    return path;
}

// An existence test that tells a failing test from a missing path.
bool lf_exists(const fs::path& path, bool directory, std::error_code& error)
{
    const fs::file_status status = fs::status(path, error);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) error.clear();
    if (error) return false;
    return directory ? fs::is_directory(status) : fs::exists(status);
}

} // namespace

void lf_onCommand(WParam wParam)
{
    if (hiWord(wParam) == BN_CLICKED) lf_applyClick(loWord(wParam));
    // Labels follow the options (highlighted, greyed): every command repaints the panel.
    invalidateRect(MainWindow::mainHwnd.load(), &g_optionPanel, true);
}

void lf_parkingSettingChanged()
{
    if (!g_staticParkingActive.load()) return;
    g_apfParametersChanged = true;
    if (INITIAL_LOAD_ONLY.current.load()) {
        gf_clearStatus();
        return;
    }
    const int32_t n = g_secondCounter.load();
    const int32_t wait = g_adjustStepSeconds * (n / g_adjustStepSeconds + 1) - n;
    lf_status(qel::format("{} will respond in {} second{} ...", g_productName, wait, wait == 1 ? "" : "s"));
    g_parkingAdjustRequest.exchange(true);
}

void lf_newSimPath(StringParameter& installPath, const std::string& typedPath)
{
    gf_clearError();
    gf_clearStatus();
    if (typedPath.empty()) {
        if (!installPath.current.empty()) installPath.set(std::string());
        return;
    }
    const fs::path path = lf_withoutTrailingSeparators(typedPath);
    std::error_code error;
    const bool exists = lf_exists(path, false, error);
    bool community = false;
    if (!error && exists && path.filename() != "Community") community = lf_exists(path / "Community", true, error);
    if (error) {
        gf_setStatus(qel::format("This install path cannot be tested: {} ({})", typedPath, error.message()), true);
        return;
    }
    if (!exists) {
        gf_setStatus(qel::format("This install path does not exist: {}", typedPath), true);
        return;
    }
    if (path.filename() == "Community") {
        installPath.set(path.parent_path().string());
    } else if (community) {
        installPath.set(path.string());
    } else {
        gf_setStatus("This path exists but is not a path to Community ...", true);
        return;
    }
    lf_restartForNewPath();
}

void lf_restartForNewPath()
{
    gf_setStatus(qel::format("Community path found, {} will restart ...", g_productName), true);
    gf_requestExit(ExitReason::RESTART_IPP, g_restartSeconds);
}
