// The option controls through the off-screen window as the user works them: clicks on check
// boxes and buttons, typing and Enter in the edit fields. Checked: the values in force, what
// parameters.xml keeps, the status line and the log, the controls' states, and the requests
// handed to the run thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/parametersXml.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFileStrings.h"
#include "liveries/liveryTables.h"
#include "parking/parkAirports.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "refdata/airportList.h"
#include "shell/controlHooks.h"
#include "shell/editFields.h"
#include "shell/guiRequests.h"
#include "shell/optionHandlers.h"
#include "shell/mainLoop.h"
#include "shell/session.h"
#include "support/tempDir.h"
#include "testWindow.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Pairs a request with a readable name, so a failed comparison prints names and not a row of
// booleans.
struct RequestFlag {
    const char* name;
    std::atomic<bool>* flag;
};
// SetUp, TearDown and requestsSet all walk this table. A new request flag has to be added here, or
// it leaks between tests and goes unseen in the comparisons; the order here is also the order of
// the names requestsSet returns.
const RequestFlag g_requestFlags[] = {
    {"block callsign", &g_blockCallsignRequest},   {"object id", &g_objectIdRequest},
    {"flush static", &g_flushStaticRequest},       {"re-read", &g_rereadParkAirportsRequest},
    {"clear unmatched", &g_clearUnmatchedRequest}, {"parking adjust", &g_parkingAdjustRequest},
    {"lights event", &g_lightsEventRequest},       {"live limit", &g_liveLimitRequest},
    {"auto range", &g_autoRangeRequest},
};

// The current folder (the program folder) moved for one test, put back also when it fails.
class CurrentFolder {
public:
    // The old folder is stored by the initialiser before the body changes it; the other way round
    // the new folder would be remembered.
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(m_previous); }
    // A copy would put the folder back a second time at its own end, so copying is ruled out.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_previous;
};

// One call of the exit handler as the tests record it, in place of a real end of the program.
struct ExitRequest {
    ExitReason reason;
    int countdown;
};

// The controls and settings are global and live longer than a test, so both SetUp and TearDown
// bring them back to one known state. Tests can then start from defaults, empty and disabled
// fields and no pending requests.
class OptionHandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gf_testMainWindow(); }

    void SetUp() override
    {
        // A fresh file before each test, so keptAtAll can show that a value was not written at
        // all.
        lf_emptyParameters();
        gf_openLogAt(m_folder / "Log.txt");
        lf_resetSettings();
        // Cleared after the settings are reset, so a test sees the requests that its own steps
        // raise.
        for (const RequestFlag& request : g_requestFlags) *request.flag = false;
        g_staticParkingActive = false;
        g_apfParametersChanged = false;
        // The announced waiting time is counted from this, so with 0 a parking change announces 15
        // seconds.
        g_secondCounter = 0;
        // An error on display holds back passing status texts, so one left by another test would
        // make the status checks fail.
        gf_clearError();
        gf_clearStatus();
        m_exits.clear();
        // Requests to end or restart land in m_exits and the test program goes on. The lambda
        // holds this, so TearDown has to remove it before the object is gone.
        gf_setExitHandler([this](ExitReason reason, int countdown) { m_exits.push_back({reason, countdown}); });
        // Handles what the reset posted, so no old message is carried out in the middle of a test.
        ASSERT_TRUE(pumpMessages());
    }
    void TearDown() override
    {
        gf_setExitHandler(nullptr);
        // The restart tests leave a reason behind, which would still be set for whoever runs next.
        g_exitReason = ExitReason::NOT_YET_SET;
        setTopMost(window(), false);
        lf_resetSettings();
        for (const RequestFlag& request : g_requestFlags) *request.flag = false;
        g_staticParkingActive = false;
        gf_clearError();
        gf_clearStatus();
        (void)lf_takeLiveryResetRequest();
        // The log lies in m_folder, which is removed after TearDown, so the file has to be closed
        // first.
        gf_closeLog();
        fs::remove(g_parametersPath);
    }

    // Every setting of the window back to its default, every check box enabled (as created; a run
    // disables the parking ones while it calculates), every field empty and disabled, the buttons
    // disabled; nothing saved.
    static void lf_resetSettings()
    {
        const ParameterLists& lists = gf_parameterLists();
        for (CheckBoxParameter* checkBox : lists.checkBoxes) {
            checkBox->current = checkBox->defaultValue;
            // Assigning current does not touch the control; showCheck makes the box follow it.
            checkBox->showCheck();
            checkBox->enable(true);
        }
        for (IntEditParameter* field : lists.intEdits) {
            field->current = field->defaultValue;
            // The text and the value are set directly, with no Enter, so the reset does not run
            // the field's handler and nothing is saved or requested.
            setWindowText(field->hwnd, "");
            field->enable(false);
        }
        for (TextParameter* field : lists.texts) {
            field->current = field->defaultValue;
            setWindowText(field->hwnd, "");
            field->enable(false);
        }
        // These two are emptied by name and not through their defaults, because the tests expect
        // no path and no callsign in them at the start.
        for (TextParameter* field : {&ALL_INSTALL_PATH, &CALLSIGN_2_OBJECTID}) {
            field->current = std::string();
            setWindowText(field->hwnd, "");
            field->enable(false);
        }
        // A float field has no place in the lists walked above, so it gets the same three steps on
        // its own.
        MAX_FIT_FL.current = MAX_FIT_FL.defaultValue;
        setWindowText(MAX_FIT_FL.hwnd, "");
        MAX_FIT_FL.enable(false);
        MSFS_INSTALL_PATH.current = std::string();
        MSFS_2024_INSTALL_PATH.current = std::string();
        for (PushButton* button : {&UNBLOCK_BUTTON, &REREAD_BUTTON, &FLUSH_STATIC_BUTTON}) button->enable(false);
        // The range in force exists in several places: the parameter, the radius in miles and
        // metres, and the remembered manual range. They are reset together, so that they agree.
        gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
        g_manualLateralRange = LATERAL_RANGE.defaultValue;
        g_autoRangeTen = false;
        g_userMaxLive = MAX_LIVE.defaultValue;
    }

    static Hwnd window() { return MainWindow::mainHwnd.load(); }
    // Reads the shown text, so a status that was dropped under an error is seen as missing here.
    static std::string status() { return gf_displayText(MainWindow::statusText); }
    static std::string fieldText(const ParameterControl& field) { return getWindowText(field.hwnd); }

    // The user clicks a control and the window handles what that posted.
    static void click(const ParameterControl& control)
    {
        offscreen::click(control.hwnd);
        // ASSERT in a helper leaves the helper and not the test, which goes on to its own checks.
        ASSERT_TRUE(pumpMessages());
    }
    // The user replaces the field's text and presses Enter.
    static void enter(const ParameterControl& field, const std::string& text)
    {
        // Fields start disabled, so the helper enables the one it types in; it stays enabled for
        // the rest of the test.
        field.enable(true);
        // Typed characters are added to what the field holds. Emptying it first also makes an
        // empty text mean Enter in an empty field.
        setWindowText(field.hwnd, "");
        offscreen::type(field.hwnd, text);
        offscreen::pressEnter(field.hwnd);
        ASSERT_TRUE(pumpMessages());
    }

    // A parameters.xml without settings: a save then adds only its own one.
    static void lf_emptyParameters() { writeFile(g_parametersPath, "<parameters>\n</parameters>\n"); }
    // An absent file reads as empty text, so the searches below answer no instead of failing.
    static std::string parametersFile() { return fs::exists(g_parametersPath) ? readFile(g_parametersPath) : ""; }
    // Matches name and value as one piece, so the value must belong to that very setting and have
    // been written in the same attribute order.
    static bool saved(const std::string& key, const std::string& value)
    {
        return parametersFile().find(qel::format("name=\"{}\" value=\"{}\"", key, value)) != std::string::npos;
    }
    // The closing quote is part of the search, so asking for MAX_FIT does not match an entry named
    // MAX_FIT_FL.
    static bool keptAtAll(const std::string& key)
    {
        return parametersFile().find(qel::format("name=\"{}\"", key)) != std::string::npos;
    }
    std::string log() const
    {
        // Lines may still wait in memory, so the log is written out before the file is read.
        gf_flushLog();
        return readFile(m_folder / "Log.txt");
    }
    // The line end is part of the search, so text after the match is not accepted: a line ending
    // in 100 does not count for one ending in 10. What stands before the text on its line is not
    // checked.
    bool logged(const std::string& line) const { return log().find(line + "\r\n") != std::string::npos; }

    // The names of the request flags that are set.
    static std::vector<std::string> requestsSet()
    {
        std::vector<std::string> names;
        for (const RequestFlag& request : g_requestFlags)
            if (request.flag->load()) names.push_back(request.name);
        return names;
    }
    // A list of one, so comparing it with requestsSet also proves that no other request in the
    // table is set.
    static std::vector<std::string> only(const char* name) { return {name}; }

    TempDir m_folder;
    // Each entry is a request to end or restart, in the order they came.
    std::vector<ExitRequest> m_exits;
};

// Enter reads the number, clamps it to the field's range, and then saves and announces it if it
// changed. "500" becomes 100 and " 12nm" becomes 12, because reading skips the space and stops at
// the n. 99999999999 does not fit a 32-bit int whose top is 2147483647, so the old value stays and
// just a warning goes to the log.
TEST_F(OptionHandlersTest, IntegerFieldsApplyTheirTextAtEnter)
{
    struct Case {
        const char* name;
        IntEditParameter* field;
        int32_t before;
        const char* typed;
        int32_t after;
        const char* status;       // status line afterwards
        bool logged;              // the status text is in Log.txt
        // Null demands that the name is absent from the file, which is how the rows show that the
        // percentage is applied but not stored.
        const char* savedValue;   // kept in parameters.xml, or null for nothing kept
    } cases[] = {
        {"above the range: the maximum", &LATERAL_RANGE, 40, "500", 100, "The new LATERAL_RANGE is 100", false, "100"},
        {"not a number: the old value stays", &LATERAL_RANGE, 40, "abc", 40, "invalid input: abc", true, nullptr},
        {"emptied: the default", &LATERAL_RANGE, 60, "", 40, "The new LATERAL_RANGE is 40", false, "40"},
        {"digits up to the first other character", &LATERAL_RANGE, 40, " 12nm", 12, "The new LATERAL_RANGE is 12", false, "12"},
        {"beyond int: only a warning line", &LATERAL_RANGE, 40, "99999999999", 40, "", false, nullptr},
        {"emptied percentage: 0, never kept", &parking_percentage, 50, "", 0, "The new parking_percentage is 0", false, nullptr},
        {"typed percentage: never kept", &parking_percentage, 30, "45", 45, "The new parking_percentage is 45", false, nullptr},
        {"same value", &MATCHING_DEPTH, 3, "3", 3, "Same MATCHING_DEPTH value 3, no changes made", true, nullptr},
        {"below the range: the minimum", &AIRPORT_RANGE, 10, "-5", 8, "The new AIRPORT_RANGE is 8", false, "8"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        lf_emptyParameters();
        row.field->current = row.before;
        // An earlier text makes a cleared status visible: in the row beyond int the expected
        // status is empty, not this text.
        gf_setStatus("an old text", false);
        enter(*row.field, row.typed);
        EXPECT_EQ(row.field->current.load(), row.after);
        EXPECT_EQ(status(), row.status);
        // An empty status is skipped, since logged("") would look for a bare line end and match
        // nearly any log.
        if (*row.status != '\0') {
            EXPECT_EQ(logged(row.status), row.logged);
        }
        // Holds for rejected input too: after "abc" the field shows 40 again and not what was
        // typed.
        EXPECT_EQ(fieldText(*row.field), std::to_string(row.after)) << "the field shows the value in force";
        if (row.savedValue != nullptr) EXPECT_TRUE(saved(row.field->name, row.savedValue));
        else EXPECT_FALSE(keptAtAll(row.field->name));
    }
    // The whole warning, with its space at the end, since logged wants the line end directly after
    // the text.
    EXPECT_TRUE(logged("===> procesTbInt exception stoi, h=99999999999 "));
}

TEST_F(OptionHandlersTest, IntegerFieldFollowUps)
{
    enter(LATERAL_RANGE, "500");
    // 100 nautical miles of 1852 metres are 185200 metres; both copies of the radius must follow
    // the clamped value and not the typed 500.
    EXPECT_EQ(g_trafficRadiusNm.load(), 100.0);
    EXPECT_EQ(g_trafficRadiusMetres.load(), 185200);
    EXPECT_TRUE(g_apfParametersChanged.load());
    EXPECT_TRUE(requestsSet().empty());

    // Set directly so the next entry is a rise from 2 to 4. A deeper match can find models for
    // aircraft that had none, so those are cleared; going down to 1 asks for nothing.
    MATCHING_DEPTH.current = 2;
    enter(MATCHING_DEPTH, "4");
    EXPECT_EQ(requestsSet(), only("clear unmatched")) << "a higher depth";
    g_clearUnmatchedRequest = false;
    enter(MATCHING_DEPTH, "1");
    EXPECT_TRUE(requestsSet().empty()) << "a lower depth";

    // Without static parking the typed limit is also remembered as the user's own. With it, the 30
    // goes to the airport file's settings and the remembered 20 stays.
    enter(MAX_LIVE, "20");
    EXPECT_EQ(g_userMaxLive.load(), 20) << "no static parking: the user's own limit";
    EXPECT_EQ(requestsSet(), only("live limit")) << "the run applies it to its aircraft";
    // Requests stay set until somebody clears them. No run thread does so here, hence the test
    // clears each one before the next check.
    g_liveLimitRequest = false;
    g_staticParkingActive = true;
    g_apfParametersChanged = false;
    enter(MAX_LIVE, "30");
    EXPECT_EQ(g_userMaxLive.load(), 20) << "the airport file's limit is not the user's";
    EXPECT_TRUE(g_apfParametersChanged.load());
    EXPECT_EQ(requestsSet(), only("live limit"));
    g_liveLimitRequest = false;

    // 31 is one second past a step of fifteen, and the next step at 45 is 14 seconds away.
    g_secondCounter = 31;
    enter(CUSTOM_MAX_PARK, "80");
    EXPECT_EQ(status(), "Corvane will respond in 14 seconds ...");
    EXPECT_EQ(requestsSet(), only("parking adjust"));
}

// A typed time is doubled, rounded and halved: 3.3 gives 6.6, then 7, so 3.5 hours, and MAX_FIT is
// saved as 7 - 1 = 6. The range goes from 0.5 to 24 hours, that is from 0 to 47 for MAX_FIT, so
// 0.1 ends at 0.5 and 0.
TEST_F(OptionHandlersTest, MaxFitFieldSnapsToTheHalfHourOnlyWithStaticParking)
{
    struct Case {
        const char* name;
        float before;
        const char* typed;
        float after;
        int32_t maxFit;   // -1: MAX_FIT not saved
        const char* status;   // status line; an applied value announces the adjustment instead
    } cases[] = {
        {"3.3 hours: MAX_FIT round(6.6) - 1", 24.0f, "3.3", 3.5f, 6, "Corvane will respond in 15 seconds ..."},
        {"emptied: the defaults", 3.5f, "", 24.0f, 47, "Corvane will respond in 15 seconds ..."},
        {"above the range: 24 hours", 3.5f, "100", 24.0f, 47, "Corvane will respond in 15 seconds ..."},
        {"below the range: half an hour", 3.5f, "0.1", 0.5f, 0, "Corvane will respond in 15 seconds ..."},
        {"same value", 3.5f, "3.5", 3.5f, -1, "Same MAX_FIT_FL value 3.5, no changes made"},
        {"nan is no number", 3.5f, "nan", 3.5f, -1, ""},
        {"inf is no number", 3.5f, "-inf", 3.5f, -1, ""},
        {"beyond float", 3.5f, "1e39", 3.5f, -1, ""},
        {"not a number", 3.5f, "abc", 3.5f, -1, ""},
    };
    // The field has an effect while static parking is active; the last part of the test switches
    // that off and shows the same entry being ignored.
    g_staticParkingActive = true;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        lf_emptyParameters();
        MAX_FIT_FL.current = row.before;
        // Cleared for every row, because a row with an unchanged value must leave both flags down
        // and a flag from the row before would hide that.
        g_apfParametersChanged = false;
        g_parkingAdjustRequest = false;
        enter(MAX_FIT_FL, row.typed);
        EXPECT_EQ(MAX_FIT_FL.current.load(), row.after);
        // The field shows the snapped value in force, so 3.3 turns into the text for 3.5 and
        // rejected input is replaced by the old value.
        EXPECT_EQ(fieldText(MAX_FIT_FL), gf_floatText(row.after));
        // A maxFit of -1 marks the rows where nothing may change. 0 is a real result, for half an
        // hour, so the test is >= 0.
        const bool applied = row.maxFit >= 0;
        if (applied) {
            EXPECT_EQ(MAX_FIT.current.load(), row.maxFit);
            EXPECT_TRUE(saved("MAX_FIT", std::to_string(row.maxFit)));
        } else {
            EXPECT_FALSE(keptAtAll("MAX_FIT"));
        }
        EXPECT_EQ(g_apfParametersChanged.load(), applied) << "a parking setting changed";
        EXPECT_EQ(g_parkingAdjustRequest.load(), applied);
        // The hours themselves are not stored; what the file keeps is MAX_FIT, counted in half
        // hours.
        EXPECT_FALSE(keptAtAll("MAX_FIT_FL"));
        EXPECT_EQ(status(), row.status);
    }
    // The value's own text, before a parking change replaces it.
    MAX_FIT_FL.current = 24.0f;
    // Calls the handler's inner step directly with a text set in the field. Through Enter the
    // announcement of the adjustment would already have replaced this status.
    setWindowText(MAX_FIT_FL.hwnd, "3.3");
    EXPECT_TRUE(procesTbFloat(MAX_FIT_FL));
    EXPECT_EQ(status(), "The new MAX_FIT_FL is 3.5");
    // stof accepts nan and inf as numbers, so they need a check of their own and get their own
    // message. 1e39 is above the largest float of about 3.4e38, and abc holds no number at all;
    // for both stof itself throws.
    EXPECT_TRUE(logged("procesTbFloat exception stof: not a finite number, h=nan "));
    EXPECT_TRUE(logged("procesTbFloat exception stof: not a finite number, h=-inf "));
    EXPECT_TRUE(logged("procesTbFloat exception stof, h=1e39 "));
    EXPECT_TRUE(logged("procesTbFloat exception stof, h=abc "));

    // With static parking off, 10 hours would be a valid entry, yet neither value moves and
    // nothing is written.
    g_staticParkingActive = false;
    MAX_FIT.current = 6;
    MAX_FIT_FL.current = 3.5f;
    lf_emptyParameters();
    enter(MAX_FIT_FL, "10");
    EXPECT_EQ(MAX_FIT_FL.current.load(), 3.5f) << "no airport file: nothing changes";
    EXPECT_EQ(MAX_FIT.current.load(), 6);
    EXPECT_FALSE(keptAtAll("MAX_FIT"));
}

// The run takes up parking changes at every fifteenth second, so the wait is 15 minus the
// remainder of the counter by 15: 31 leaves 1 and gives 14, 44 leaves 14 and gives 1. On a step
// itself, as at 0 or 45, the full 15 are announced, not 0.
TEST_F(OptionHandlersTest, ParkingSettingAnnouncesTheNextFifteenSecondStep)
{
    struct Case {
        int32_t second;
        const char* status;
    } cases[] = {
        {31, "Corvane will respond in 14 seconds ..."},
        {44, "Corvane will respond in 1 second ..."},
        {45, "Corvane will respond in 15 seconds ..."},
        {0, "Corvane will respond in 15 seconds ..."},
    };
    g_staticParkingActive = true;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.second);
        g_secondCounter = row.second;
        g_parkingAdjustRequest = false;
        g_apfParametersChanged = false;
        lf_parkingSettingChanged();
        EXPECT_EQ(status(), row.status);
        // The announcement changes from second to second and is kept out of the log.
        EXPECT_FALSE(logged(row.status));
        EXPECT_TRUE(g_parkingAdjustRequest.load());
        EXPECT_TRUE(g_apfParametersChanged.load());
    }

    g_parkingAdjustRequest = false;
    // With aircraft generated just once there is no adjustment to wait for, yet the change still
    // has to mark the airport file's settings as altered.
    INITIAL_LOAD_ONLY.current = true;
    gf_setStatus("an old text", false);
    lf_parkingSettingChanged();
    EXPECT_EQ(status(), "") << "Initial Load Only: no adjustment, the status cleared";
    EXPECT_FALSE(g_parkingAdjustRequest.load());
    EXPECT_TRUE(g_apfParametersChanged.load());

    g_staticParkingActive = false;
    g_apfParametersChanged = false;
    INITIAL_LOAD_ONLY.current = false;
    // The option itself changes as usual; static parking decides whether it has any further
    // effect.
    click(WEEK);
    EXPECT_TRUE(WEEK.current.load());
    EXPECT_TRUE(requestsSet().empty()) << "no static parking: nothing to adjust";
    EXPECT_FALSE(g_apfParametersChanged.load());
}

TEST_F(OptionHandlersTest, BlockCallsignFieldAndUnblockButton)
{
    // A rejected text is quoted as it was typed, in small letters, while an accepted one is shown
    // in capitals. The field is emptied and no request goes out.
    enter(BLOCK_CALLSIGN, "abc");
    EXPECT_EQ(status(), "callsign \"abc\" is not valid");
    EXPECT_TRUE(logged("callsign \"abc\" is not valid"));
    EXPECT_EQ(fieldText(BLOCK_CALLSIGN), "");
    EXPECT_TRUE(requestsSet().empty());

    enter(BLOCK_CALLSIGN, "klm123456");
    EXPECT_EQ(status(), "callsign \"klm123456\" is not valid") << "more than 8 characters";

    // An accepted callsign takes effect in five places: the setting, the field, the file, the
    // unblock button and the request to the run. The log tells of it as well.
    enter(BLOCK_CALLSIGN, "klm1234");
    EXPECT_EQ(BLOCK_CALLSIGN.get(), "KLM1234");
    EXPECT_EQ(fieldText(BLOCK_CALLSIGN), "KLM1234");
    EXPECT_TRUE(saved("BLOCK_CALLSIGN", "KLM1234"));
    EXPECT_TRUE(isWindowEnabled(UNBLOCK_BUTTON.hwnd));
    EXPECT_TRUE(logged("live aircraft with callsign \"KLM1234\" will be blocked"));
    EXPECT_EQ(requestsSet(), only("block callsign"));
    g_blockCallsignRequest = false;

    // Spaces are cut off and letters raised before the comparison, so this counts as the same
    // callsign and sends no second request.
    enter(BLOCK_CALLSIGN, " Klm1234 ");
    EXPECT_EQ(status(), "callsign \"KLM1234\" was already set ...");
    EXPECT_TRUE(requestsSet().empty());

    // Emptying the field lifts the block. The message still names KLM1234, so the old callsign has
    // to be read before it is cleared, and the file keeps an entry with an empty value.
    enter(BLOCK_CALLSIGN, "");
    EXPECT_EQ(BLOCK_CALLSIGN.get(), "");
    EXPECT_TRUE(saved("BLOCK_CALLSIGN", ""));
    EXPECT_FALSE(isWindowEnabled(UNBLOCK_BUTTON.hwnd));
    EXPECT_EQ(status(), "no more blocking of live aircraft \"KLM1234\"");
    EXPECT_TRUE(logged("no more blocking of live aircraft \"KLM1234\""));
    EXPECT_EQ(requestsSet(), only("block callsign"));
    g_blockCallsignRequest = false;

    enter(BLOCK_CALLSIGN, "");
    EXPECT_TRUE(requestsSet().empty()) << "nothing blocked: nothing to unblock";

    // The button: with a callsign it unblocks, without one it says so.
    enter(BLOCK_CALLSIGN, "DLH400");
    g_blockCallsignRequest = false;
    click(UNBLOCK_BUTTON);
    EXPECT_EQ(BLOCK_CALLSIGN.get(), "");
    EXPECT_EQ(requestsSet(), only("block callsign"));
    // Lifting the block disabled the button. It is enabled by hand to reach the answer for an
    // empty callsign.
    UNBLOCK_BUTTON.enable(true);
    g_blockCallsignRequest = false;
    click(UNBLOCK_BUTTON);
    EXPECT_EQ(status(), "Nothing to block or unblock...");
    EXPECT_TRUE(requestsSet().empty());
}

TEST_F(OptionHandlersTest, DestinationFieldTakesKnownAirportsOnly)
{
    TempDir program;
    // Declared after the temporary folder and so destroyed before it: the program leaves the
    // folder before the folder is deleted. The airport files written below land in it and not in
    // the real program folder.
    CurrentFolder inProgram(program.path());
    fs::create_directories(g_airportsFolder);
    {
        // The list is shared with other code under this mutex, so the test takes it as well, in a
        // block of its own that releases it before any handler runs.
        std::lock_guard lock(g_parkAirportsMutex);
        g_parkAirports = {{"EDDF", "", 50.0333, 8.5706, 0.0}};
    }
    gf_clearAirports();
    // Both airports are known, but EDDF alone is in the list of park airports. EHAM thus tests
    // adding a new one and EDDF, at the end, moving a listed one.
    gf_takeAirports({{"EHAM", "AMS", 52.308601, 4.76389, -11.0f}, {"EDDF", "FRA", 50.0333, 8.5706, 364.0f}});
    // Enabled first, so the checks can see that a destination disables the button and an empty one
    // enables it again.
    REREAD_BUTTON.enable(true);

    enter(DESTINATION, "eham");
    EXPECT_EQ(DESTINATION.get(), "EHAM");
    EXPECT_EQ(fieldText(DESTINATION), "EHAM");
    EXPECT_TRUE(saved("DESTINATION", "EHAM"));
    EXPECT_EQ(status(), "New destination: EHAM");
    EXPECT_TRUE(logged("New destination: EHAM"));
    EXPECT_FALSE(isWindowEnabled(REREAD_BUTTON.hwnd));
    // The head is optional and is dereferenced on the following lines, so an empty list has to
    // stop the test here.
    ASSERT_TRUE(gf_parkAirportHead().has_value());
    EXPECT_EQ(gf_parkAirportHead()->icao, "EHAM") << "the first park airport";
    // The position comes from the airport list, as the user typed no more than the code.
    EXPECT_EQ(gf_parkAirportHead()->latitude, 52.308601);
    EXPECT_NE(readFile(g_parkAirportsPath).find("EHAM"), std::string::npos) << "a new park airport is saved";

    // The rows run with EHAM in force. EHA and EHAMX fail on their length, ZZZZ has the right
    // length but is in no list, and Eham equals the current destination once it is in capitals.
    struct Case {
        const char* typed;
        const char* status;
    } rejected[] = {
        {"EHA", "destination \"EHA\" is not valid"},
        {"EHAMX", "destination \"EHAMX\" is not valid"},
        {"zzzz", "destination \"ZZZZ\" is unknown ..."},
        {"Eham", "destination \"EHAM\" was already set ..."},
    };
    for (const Case& row : rejected) {
        SCOPED_TRACE(row.typed);
        enter(DESTINATION, row.typed);
        EXPECT_EQ(status(), row.status);
        EXPECT_TRUE(logged(row.status));
        EXPECT_EQ(DESTINATION.get(), "EHAM");
        EXPECT_EQ(fieldText(DESTINATION), "EHAM") << "the destination in force comes back";
    }

    enter(DESTINATION, "");
    EXPECT_EQ(DESTINATION.get(), "");
    // After emptying, memory and file differ on purpose: the setting is empty while the file still
    // holds EHAM.
    EXPECT_TRUE(saved("DESTINATION", "EHAM")) << "emptying is not written";
    EXPECT_TRUE(isWindowEnabled(REREAD_BUTTON.hwnd));
    EXPECT_TRUE(logged("destination set to empty"));

    // A listed airport moves to the front; the file stays as it is.
    fs::remove(g_parkAirportsPath);
    // The file was removed just before, so its absence afterwards shows that changing the order
    // alone does not write it.
    enter(DESTINATION, "EDDF");
    EXPECT_EQ(gf_parkAirportHead()->icao, "EDDF");
    EXPECT_FALSE(fs::exists(g_parkAirportsPath));
    // The airport list and the park airports are global and are emptied again for the tests that
    // follow.
    gf_clearAirports();
    {
        std::lock_guard lock(g_parkAirportsMutex);
        g_parkAirports.clear();
    }
}

TEST_F(OptionHandlersTest, ObjectIdFieldAsksTheRunForTheObject)
{
    // The letters are raised as in the other callsign fields, but the value is meant for this run
    // alone and is not saved.
    enter(CALLSIGN_2_OBJECTID, "klm12");
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "KLM12");
    EXPECT_EQ(fieldText(CALLSIGN_2_OBJECTID), "KLM12");
    EXPECT_FALSE(keptAtAll("CALLSIGN_2_OBJECTID"));
    EXPECT_EQ(requestsSet(), only("object id"));
    g_objectIdRequest = false;
    // Clearing the field takes effect at once in the setting and gives the run nothing to look up.
    enter(CALLSIGN_2_OBJECTID, "");
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "");
    EXPECT_TRUE(requestsSet().empty());
}

TEST_F(OptionHandlersTest, InstallPathFieldFindsTheCommunityFolder)
{
    // Two folders are made: one that holds Community and one that exists without it, so a missing
    // path and an unsuitable one can be told apart.
    TempDir sim;
    fs::create_directories(sim / "MSFS/Community");
    fs::create_directories(sim / "Other");
    const std::string msfs = (sim / "MSFS").string();
    struct Case {
        const char* name;
        std::string typed;
        // The stored path is the folder above Community, whichever of the first three forms was
        // typed.
        std::string stored;   // MSFS_INSTALL_PATH afterwards
        bool restart;
        std::string status;
    } cases[] = {
        {"the Community folder", msfs + "/Community", msfs, true, "Community path found, Corvane will restart ..."},
        {"a folder that holds Community", msfs, msfs, true, "Community path found, Corvane will restart ..."},
        {"a trailing separator", msfs + "/Community//", msfs, true, "Community path found, Corvane will restart ..."},
        {"a missing path", msfs + "/Missing", "kept", false, "This install path does not exist: " + msfs + "/Missing"},
        {"a folder without Community", (sim / "Other").string(), "kept", false,
         "This path exists but is not a path to Community ..."},
    };
    // Chooses which of the two install paths the field writes to; the end of the test repeats the
    // entry with it off.
    MSFS_2020.current = true;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A marker that no row types, so a rejected path shows up as "kept" unchanged.
        MSFS_INSTALL_PATH.current = std::string("kept");
        // Cleared for each row together with the reason, so the single request expected below
        // belongs to this row.
        m_exits.clear();
        g_exitReason = ExitReason::NOT_YET_SET;
        // Shown again before each entry. It has to go first when a path is typed, because the
        // status text would be dropped while an error is on display.
        gf_showError("150: No install path detected");
        enter(ALL_INSTALL_PATH, row.typed);
        EXPECT_EQ(gf_displayText(MainWindow::errorText), "") << "a typed path clears the error";
        EXPECT_EQ(MSFS_INSTALL_PATH.get(), row.stored);
        EXPECT_EQ(status(), row.status);
        EXPECT_TRUE(logged(row.status));
        if (row.restart) {
            EXPECT_TRUE(saved("MSFS_INSTALL_PATH", row.stored));
            // Guards the index below and proves that one entry asks for one restart, not several.
            ASSERT_EQ(m_exits.size(), 1u);
            EXPECT_EQ(m_exits[0].reason, ExitReason::RESTART_IPP);
            EXPECT_EQ(m_exits[0].countdown, 3);
        } else {
            EXPECT_TRUE(m_exits.empty());
        }
    }
    // An empty entry is an accepted value: it clears the stored path in memory and in the file.
    enter(ALL_INSTALL_PATH, "");
    EXPECT_EQ(MSFS_INSTALL_PATH.get(), "");
    EXPECT_TRUE(saved("MSFS_INSTALL_PATH", ""));

    MSFS_2020.current = false;
    g_exitReason = ExitReason::NOT_YET_SET;
    enter(ALL_INSTALL_PATH, msfs);
    // The same text now lands in the path of the other simulator.
    EXPECT_EQ(MSFS_2024_INSTALL_PATH.get(), msfs) << "the install path of the chosen simulator";
}

// The rows with "old" on both sides are options that leave the status line alone, while an empty
// text means that the handler cleared it.
TEST_F(OptionHandlersTest, CheckBoxesTurnOverSaveAndSayWhatTheyDo)
{
    struct Case {
        CheckBoxParameter* checkBox;
        const char* onText;    // status after switching on
        const char* offText;   // after switching off
    } cases[] = {
        {&SCAN_LIVERIES,
         "Your liveries will be scanned at the next start of Corvane, recommended after you have add/removed AI "
         "aircraft models/liveries",
         ""},
        {&SCAN_AIRPORTS,
         "Your airports will be scanned at the next start of Corvane, recommended after you have add/removed airports",
         ""},
        {&LIG_AUTOMATIC, "", "The liveries defined by your lfolder parameters will be scanned"},
        {&LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped", ""},
        {&SUPPRESS_STUB, "Exclude FSLTL-liveries titles ending with _STUB from scan", ""},
        {&INITIAL_LOAD_ONLY, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes",
         ""},
        {&COLLISION_USER_AIR, "", "Be aware, no collision avoidance with user aircraft in the air"},
        {&COLLISION_USER_GND, "", "Be aware, no collision avoidance with user aircraft on the ground"},
        {&COLLISION_LIVE_PARKED_GND, "", "Be aware, no collision avoidance with live aircraft vs parked static on the ground"},
        {&GUID_CHANGES, "", "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
        {&AEROWINX, "Aerowinx mode is only for users of the Aerowinx simulator: start Corvane again to use it", ""},
        {&ALWAYS_ON_TOP, "Corvane's window will remain visible", ""},
        {&LOG, "old", "old"},
        {&HELICOPTERS, "old", "old"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.checkBox->name);
        lf_emptyParameters();
        // Starts with the opposite of the present state, so both directions are tested whatever
        // the default is, and the second click brings the box back.
        const bool first = !row.checkBox->current.load();
        for (bool on : {first, !first}) {
            gf_setStatus("old", false);
            click(*row.checkBox);
            EXPECT_EQ(row.checkBox->current.load(), on);
            EXPECT_EQ(isChecked(row.checkBox->hwnd), on);
            // Each click is saved at once, in both directions, so a setting survives without any
            // orderly end of the program.
            EXPECT_TRUE(saved(row.checkBox->name, on ? "true" : "false"));
            EXPECT_EQ(status(), on ? row.onText : row.offText);
            // As in the table of integer fields, an empty text would match any line end in the
            // log.
            if (!status().empty()) {
                EXPECT_FALSE(logged(status())) << "not logged";
            }
        }
        // Static parking is off, so even INITIAL_LOAD_ONLY, which belongs to parking, sends no
        // request here.
        EXPECT_TRUE(requestsSet().empty());
        EXPECT_TRUE(m_exits.empty());
    }
}

TEST_F(OptionHandlersTest, AlwaysOnTopKeepsThePlaceOfTheWindow)
{
    // Moved away from its usual place, so a handler that puts the window at fixed coordinates
    // while changing its order would be caught.
    offscreen::moveWindow(window(), 210, 65);
    const Rect before = getWindowRect(window());
    click(ALWAYS_ON_TOP);
    EXPECT_TRUE(isTopMost(window()));
    EXPECT_EQ(getWindowRect(window()), before);
    click(ALWAYS_ON_TOP);
    EXPECT_FALSE(isTopMost(window()));
    EXPECT_EQ(getWindowRect(window()), before);
    offscreen::moveWindow(window(), 400, 20);
}

TEST_F(OptionHandlersTest, TheRunStartPutsTheWindowOnTopAsTheSettingSays)
{
    offscreen::moveWindow(window(), 210, 65);
    const Rect before = getWindowRect(window());
    // Set without a click, so the window's order can come from lf_placeWindowInOrder alone, as at
    // the start of a run with a saved setting.
    ALWAYS_ON_TOP.current = true;
    lf_placeWindowInOrder();
    EXPECT_TRUE(isTopMost(window()));
    ALWAYS_ON_TOP.current = false;
    lf_placeWindowInOrder();
    EXPECT_FALSE(isTopMost(window()));
    EXPECT_EQ(getWindowRect(window()), before);
    offscreen::moveWindow(window(), 400, 20);
}

// Each of the five marks the airport file's settings as changed, but just PARK_SOFT, PARK_FAKE and
// WEEK ask for an adjustment. INITIAL_LOAD_ONLY asks for none because switching it on stops the
// renewal itself.
TEST_F(OptionHandlersTest, ParkingCheckBoxesMarkTheAirportFileWhileStaticParkingRuns)
{
    g_staticParkingActive = true;
    struct Case {
        CheckBoxParameter* checkBox;
        bool adjustment;
    } cases[] = {{&PARK_SOFT, true}, {&PARK_FAKE, true}, {&WEEK, true}, {&LEARN_SOFT, false}, {&INITIAL_LOAD_ONLY, false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.checkBox->name);
        g_apfParametersChanged = false;
        g_parkingAdjustRequest = false;
        click(*row.checkBox);
        EXPECT_TRUE(g_apfParametersChanged.load());
        EXPECT_EQ(g_parkingAdjustRequest.load(), row.adjustment);
        // A second click puts the option back, so the next row starts from the same settings.
        click(*row.checkBox);
    }
}

TEST_F(OptionHandlersTest, LightsAndAutomaticRangeGoToTheRunThread)
{
    click(NAV_LIGHTS_WHILE_PARKED);
    EXPECT_EQ(requestsSet(), only("lights event"));
    // The request is a flag and not a counter, so two quick clicks become one piece of work; the
    // run reads the setting as it then stands.
    click(NAV_LIGHTS_WHILE_PARKED);
    EXPECT_EQ(requestsSet(), only("lights event")) << "still one request until the run carries it out";
    g_lightsEventRequest = false;

    // The box is forced off, so the click below is sure to switch it on.
    AUTO_RANGE.current = false;
    AUTO_RANGE.showCheck();
    gf_setTrafficRadius(55);
    LATERAL_RANGE.enable(true);
    click(AUTO_RANGE);
    // Switching on remembers the range in force, 55, as the manual one, which is what switching
    // off restores later.
    EXPECT_EQ(g_manualLateralRange.load(), 55);
    EXPECT_EQ(requestsSet(), only("auto range"));
    // The two fields take turns: the manual range is locked while the automatic one rules, and the
    // height field opens in its place.
    EXPECT_FALSE(isWindowEnabled(LATERAL_RANGE.hwnd));
    EXPECT_TRUE(isWindowEnabled(AUTO_RANGE_ABOVE_HEIGHT.hwnd));
    EXPECT_TRUE(g_apfParametersChanged.load());
    EXPECT_EQ(LATERAL_RANGE.current.load(), 55) << "the run computes the automatic range";
    g_autoRangeRequest = false;

    // What the automatic range did meanwhile is undone by switching it off.
    gf_setTrafficRadius(10);
    // Together with the radius of 10 and the status text this plays the part of the run, which is
    // not there to change the range itself.
    g_autoRangeTen = true;
    gf_setStatus("range 10 nm", false);
    click(AUTO_RANGE);
    EXPECT_FALSE(g_autoRangeTen.load());
    EXPECT_EQ(LATERAL_RANGE.current.load(), 55);
    EXPECT_EQ(g_trafficRadiusNm.load(), 55.0);
    // 55 times 1852 gives 101860 metres, so the copy in metres goes back along with the one in
    // miles.
    EXPECT_EQ(g_trafficRadiusMetres.load(), 55 * 1852);
    EXPECT_EQ(fieldText(LATERAL_RANGE), "55");
    EXPECT_TRUE(isWindowEnabled(LATERAL_RANGE.hwnd));
    EXPECT_FALSE(isWindowEnabled(AUTO_RANGE_ABOVE_HEIGHT.hwnd));
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(keptAtAll("LATERAL_RANGE")) << "the manual range is not saved again";
    EXPECT_TRUE(requestsSet().empty());

    click(AUTO_RANGE);
    g_autoRangeRequest = false;
    // Written directly to hold a value that the field would not accept. Switching off clamps it to
    // 100 before use, which gives 100 times 1852 = 185200 metres.
    g_manualLateralRange = 500;
    click(AUTO_RANGE);
    EXPECT_EQ(LATERAL_RANGE.current.load(), 100) << "a remembered range out of the range is clamped";
    EXPECT_EQ(g_trafficRadiusMetres.load(), 185200) << "and both copies agree with it";
}

TEST_F(OptionHandlersTest, SwitchOfSimulatorRestartsWithFreshScans)
{
    TempDir folder;
    CurrentFolder inProgram(folder.path());
    // A stand-alone scan result in the temporary program folder; the switch has to delete it,
    // since it describes the other simulator's liveries.
    writeFile(g_liveriesScannedPath, "<liveries/>");
    ALL_INSTALL_PATH.current = std::string("/sim/MSFS");
    setWindowText(ALL_INSTALL_PATH.hwnd, "/sim/MSFS");
    // The test works from either simulator, so it notes the present one and derives the expected
    // value and message from it.
    const bool was2020 = MSFS_2020.current.load();

    click(MSFS_2020);
    EXPECT_EQ(MSFS_2020.current.load(), !was2020);
    EXPECT_TRUE(saved("MSFS_2020", was2020 ? "false" : "true"));
    EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
    // The tables may still be in use by the run at this moment, so the switch leaves a request
    // that the next start takes up. TearDown takes it back, or it would reach a later test.
    EXPECT_TRUE(gf_liveryResetRequested()) << "emptied by the next start, after the run has ended";
    // Both scans are switched on in memory, on screen and in the file; the restarted program would
    // otherwise go on without fresh data.
    for (CheckBoxParameter* scan : {&SCAN_AIRPORTS, &SCAN_LIVERIES}) {
        EXPECT_TRUE(scan->current.load());
        EXPECT_TRUE(isChecked(scan->hwnd));
        EXPECT_TRUE(saved(scan->name, "true"));
    }
    const std::string switching = was2020 ? "Switching Simulator to MSFS 2024" : "Switching Simulator to MSFS 2020";
    EXPECT_EQ(status(), switching);
    EXPECT_TRUE(logged(switching));
    EXPECT_EQ(ALL_INSTALL_PATH.get(), "");
    EXPECT_EQ(fieldText(ALL_INSTALL_PATH), "");
    // The shown path is cleared without being saved, as the install path of each simulator has an
    // entry of its own.
    EXPECT_FALSE(keptAtAll("ALL_INSTALL_PATH"));
    ASSERT_EQ(m_exits.size(), 1u);
    EXPECT_EQ(m_exits[0].reason, ExitReason::RESTART_IPP);
    EXPECT_EQ(m_exits[0].countdown, 3);
    EXPECT_TRUE(requestsSet().empty());
    MSFS_2020.current = was2020;
}

TEST_F(OptionHandlersTest, ButtonsHandTheirWorkToTheRun)
{
    // Both controls start enabled, so the click can be seen to lock them. The airport list must
    // not change under the run while it reads the file again.
    REREAD_BUTTON.enable(true);
    DESTINATION.enable(true);
    click(REREAD_BUTTON);
    EXPECT_EQ(requestsSet(), only("re-read"));
    EXPECT_FALSE(isWindowEnabled(REREAD_BUTTON.hwnd));
    EXPECT_FALSE(isWindowEnabled(DESTINATION.hwnd)) << "until the run has read the list";
    g_rereadParkAirportsRequest = false;

    FLUSH_STATIC_BUTTON.enable(true);
    // The handler just sets the request and the status; removing the aircraft is left to the run
    // thread. The button is disabled so the same work cannot be asked for twice.
    click(FLUSH_STATIC_BUTTON);
    EXPECT_EQ(requestsSet(), only("flush static"));
    EXPECT_EQ(status(), "All static parked aircraft will be removed ...");
    EXPECT_FALSE(isWindowEnabled(FLUSH_STATIC_BUTTON.hwnd));

    click(FLUSH_STATIC_BUTTON);
    EXPECT_EQ(requestsSet(), only("flush static")) << "a disabled button does nothing";
}

TEST_F(OptionHandlersTest, EveryCommandRepaintsTheOptionPanel)
{
    const bool logBefore = LOG.current.load();
    // Three different commands: an id that no control has, a text change in a field, and a real
    // click on LOG. The low half of the parameter holds the control id and the high half the
    // notification.
    for (WParam command : {makeWParam(0x7FFF, BN_CLICKED), makeWParam(LATERAL_RANGE.controlId, EN_CHANGE),
                           makeWParam(LOG.controlId, BN_CLICKED)}) {
        SCOPED_TRACE(command);
        // Emptied before each command, so a label found below was drawn because of this one.
        offscreen::clearDrawRecords(window());
        // Posted straight to the window, past the control, so the command is tested without what a
        // real click does to the control itself.
        postMessage(window(), WM_COMMAND, command, 0);
        ASSERT_TRUE(pumpMessages());
        bool labelsPainted = false;
        // This label belongs to the option panel's own painting, so finding it shows that the
        // panel was drawn and not just one control.
        for (const auto& record : offscreen::drawRecords(window()))
            labelsPainted = labelsPainted || record.text == "Max aircraft matching depth";
        EXPECT_TRUE(labelsPainted);
    }
    EXPECT_EQ(LOG.current.load(), !logBefore) << "the last one was a click";
}

TEST_F(OptionHandlersTest, EnterIsSwallowedAndOtherKeysReachTheField)
{
    LATERAL_RANGE.enable(true);
    // Sent and not typed, so the result of the field's procedure comes back directly and no other
    // message runs in between.
    EXPECT_EQ(sendMessage(LATERAL_RANGE.hwnd, WM_CHAR, 'x', 0), 0);
    EXPECT_EQ(fieldText(LATERAL_RANGE), "x") << "a character goes to the field's own procedure";
    // The field holds x, which is no number. Enter rejects it and writes back the value in force,
    // which is the default 40.
    EXPECT_EQ(sendMessage(LATERAL_RANGE.hwnd, WM_CHAR, '\r', 0), 0);
    EXPECT_EQ(fieldText(LATERAL_RANGE), "40") << "Enter applies the text and never reaches the field";
    EXPECT_EQ(status(), "invalid input: x");
}

TEST_F(OptionHandlersTest, PassingTextClearsAfterTwentyFiveTicksAndAnErrorStays)
{
    // The tick counter is given a known start of 10, so the text below is stamped with 10 and is
    // due at 10 + 25 = 35.
    MainWindow::statusSeconds = 10;
    enter(LATERAL_RANGE, "50");
    EXPECT_EQ(status(), "The new LATERAL_RANGE is 50");
    // Ticks 11 to 34 make 24, one short of the limit; the single tick after the loop is the 25th.
    for (int tick = 11; tick < 35; ++tick) gf_statusSecondTick();
    EXPECT_EQ(status(), "The new LATERAL_RANGE is 50") << "shown for 24 ticks";
    gf_statusSecondTick();
    EXPECT_EQ(status(), "") << "cleared at tick 35";

    // An error takes precedence: it has no time limit in this test, and a passing text that
    // arrives under it leaves no trace in the status or the log.
    gf_showError("150: No install path detected");
    enter(LATERAL_RANGE, "abc");
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(logged("invalid input: abc")) << "a passing text under an error is dropped with its log line";
    EXPECT_EQ(gf_displayText(MainWindow::errorText), "150: No install path detected");
    // Back to the start for later tests, whose texts are stamped from the same counter.
    MainWindow::statusSeconds = 0;
}

TEST_F(OptionHandlersTest, ClearControlTextEmptiesOneControlOnly)
{
    setWindowText(DESTINATION.hwnd, "EHAM");
    // A second filled field shows that the clearing goes by control id and does not touch its
    // neighbours.
    setWindowText(BLOCK_CALLSIGN.hwnd, "KLM1234");
    offscreen::clearDrawRecords(window());
    gf_clearControlText(DESTINATION.controlId);
    // No control has this id; the call must simply do nothing.
    gf_clearControlText(0x7FFF);
    ASSERT_TRUE(pumpMessages());
    EXPECT_EQ(fieldText(DESTINATION), "");
    EXPECT_EQ(fieldText(BLOCK_CALLSIGN), "KLM1234");
    // The records were emptied after the texts were set, so any drawing found here would come from
    // the clearing itself.
    EXPECT_TRUE(offscreen::drawRecords(window()).empty()) << "nothing repainted";
}

} // namespace
