// The main window in this process, drawn off screen: its controls, its picture, its
// position rules and its close.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/format.h"

#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "platform/windowBackend.h"
#include "airportdata/apfReader.h"
#include "shell/controlHooks.h"
#include "shell/entry.h"
#include "shell/exitPath.h"
#include "shell/mainWindowProc.h"
#include "shell/startUp.h"
#include "support/tempDir.h"
#include "testWindow.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// One main window for the whole test program: the parameter objects keep the handles of
// the controls it made.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs once before the first test and keeps the address of the folder object that
    // gf_testMainWindow returns. The window and its controls are then shared by all tests here, so
    // a test that moves, enables or types something has to put it back.
    static void SetUpTestSuite() { s_appData = &gf_testMainWindow(); }
    void SetUp() override
    {
        // A position written by an earlier test must not be read by the next one, so both the file
        // and the values in memory go back to the start.
        fs::remove(g_parametersPath);
        MAIN_WINDOW_X.current = MAIN_WINDOW_X.defaultValue;
        MAIN_WINDOW_Y.current = MAIN_WINDOW_Y.defaultValue;
        // Runs started by earlier tests of this program leave the parking controls as static parking
        // left them; each test here starts from the window as it is made (those enabled, the two
        // buttons waiting for the start-up).
        for (ParameterControl* control :
             std::initializer_list<ParameterControl*>{&parking_percentage, &INITIAL_LOAD_ONLY, &PARK_FAKE, &PARK_SOFT,
                                                      &CUSTOM_MAX_PARK, &MAX_FIT_FL, &WEEK})
            control->enable(true);
        // EveryControlInOrderAtItsPlace expects each push button to be disabled, and another test
        // may have left these two enabled.
        FLUSH_STATIC_BUTTON.enable(false);
        REREAD_BUTTON.enable(false);
    }
    // Reads the handle anew at each call. While a test has set mainHwnd to null this returns null
    // too, so such a test needs its own copy of the handle.
    static Hwnd window() { return MainWindow::mainHwnd.load(); }
    // A missing file gives an empty text, so a search in it finds nothing instead of failing on
    // the read.
    static std::string parametersFile() { return fs::exists(g_parametersPath) ? readFile(g_parametersPath) : ""; }
    // Builds the attribute pair as it stands in the saved file: entry("MAIN_WINDOW_X", 400) gives
    // name="MAIN_WINDOW_X" value="400". Attribute order and the single space between them must
    // match the writer, or the searches find nothing.
    static std::string entry(const char* key, int value)
    {
        return qel::format("name=\"{}\" value=\"{}\"", key, value);
    }

    static inline TempDir* s_appData = nullptr;
};

// The table follows the order in which childrenOf returns the controls, so a new control needs its
// row at the same position. The count of 40 in the start-up thread test has to grow with it.
TEST_F(MainWindowTest, EveryControlInOrderAtItsPlace)
{
    enum Kind { cb, ed, pb };
    // The rows carry no height, because it is fixed for each kind in the switch below. Check boxes
    // have a fixed width as well, so their width column is 0 and is not read.
    struct Row {
        const ParameterControl* parameter;
        Kind kind;
        int32_t x;
        int32_t rowY;
        int32_t width;
    } rows[] = {
        {&MSFS_2020, cb, 5, 119, 0},        {&ALL_INSTALL_PATH, ed, 111, 119, 1200},
        {&SCAN_LIVERIES, cb, 5, 147, 0},    {&LIG_AUTOMATIC, cb, 217, 147, 0},
        {&LIG_PRIORITIZE, cb, 323, 147, 0}, {&SUPPRESS_STUB, cb, 430, 147, 0},
        {&LOG, cb, 652, 147, 0},            {&ALWAYS_ON_TOP, cb, 748, 147, 0},
        {&SCAN_AIRPORTS, cb, 5, 175, 0},    {&NAV_LIGHTS_WHILE_PARKED, cb, 652, 175, 0},
        {&LEARN_SOFT, cb, 748, 175, 0},     {&MATCHING_DEPTH, ed, 217, 203, 24},
        {&LIGHT_AIRCRAFT, cb, 323, 203, 0}, {&HELICOPTERS, cb, 430, 203, 0},
        {&HIGH_PERF_AIRCRAFT, cb, 536, 203, 0}, {&AEROWINX, cb, 652, 203, 0},
        {&GUID_CHANGES, cb, 748, 203, 0},   {&LATERAL_RANGE, ed, 217, 231, 34},
        {&AUTO_RANGE, cb, 323, 231, 0},     {&AUTO_RANGE_ABOVE_HEIGHT, ed, 455, 231, 34},
        {&CALLSIGN_OBJECTIDS, cb, 748, 231, 0}, {&COLLISION_USER_GND, cb, 217, 287, 0},
        {&COLLISION_USER_AIR, cb, 323, 287, 0}, {&COLLISION_LIVE_PARKED_GND, cb, 430, 287, 0},
        {&BLOCK_CALLSIGN, ed, 217, 259, 100}, {&UNBLOCK_BUTTON, pb, 323, 257, 70},
        {&CALLSIGN_2_OBJECTID, ed, 475, 259, 100}, {&CUSTOM_MAX_PARK, ed, 353, 315, 34},
        {&MAX_LIVE, ed, 601, 315, 34},      {&DESTINATION, ed, 217, 343, 50},
        {&AIRPORT_RANGE, ed, 353, 343, 34}, {&AIRPORT_HEIGHT, ed, 566, 343, 50},
        {&PARK_FAKE, cb, 5, 371, 0},        {&WEEK, cb, 71, 371, 0},
        {&PARK_SOFT, cb, 151, 371, 0},      {&parking_percentage, ed, 323, 371, 34},
        {&INITIAL_LOAD_ONLY, cb, 430, 371, 0}, {&MAX_FIT_FL, ed, 566, 371, 24},
        {&REREAD_BUTTON, pb, 758, 341, 90}, {&FLUSH_STATIC_BUTTON, pb, 758, 369, 90},
    };
    const std::vector<Hwnd> children = childrenOf(window());
    // Stops the test when the counts differ, since the loop indexes children by the row number and
    // would otherwise run past its end.
    ASSERT_EQ(children.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(qel::format("control {} (id {:#x})", i + 1, row.parameter->controlId));
        Hwnd control = children[i];
        // Ties three things together for each row: the window's child, the handle kept in the
        // parameter object and the control id, through which commands find their option.
        EXPECT_EQ(control, row.parameter->hwnd);
        EXPECT_EQ(controlIdOf(control), row.parameter->controlId);
        EXPECT_EQ(row.parameter->rowY, row.rowY);
        switch (row.kind) {
        case cb:
            EXPECT_EQ(kindOf(control), ControlKind::checkBox);
            // A check box is a square of 12 pixels set 2 below its row. MSFS_2020 at x 5 and row
            // 119 gives left 5, top 121, right 17, bottom 133.
            EXPECT_EQ(clientRect(control), (Rect{row.x, row.rowY + 2, row.x + 12, row.rowY + 14}));
            EXPECT_TRUE(isWindowEnabled(control));
            EXPECT_EQ(isChecked(control), static_cast<const CheckBoxParameter*>(row.parameter)->current.load());
            break;
        case ed:
            EXPECT_EQ(kindOf(control), ControlKind::edit);
            // An edit field is 16 high and starts on its row: MATCHING_DEPTH at 217, 203 with
            // width 24 ends at 241, 219.
            EXPECT_EQ(clientRect(control), (Rect{row.x, row.rowY, row.x + row.width, row.rowY + 16}));
            // A saved procedure shows that the field's own one was replaced at creation; the
            // replacement is what catches Enter.
            EXPECT_NE(row.parameter->savedWndProc, nullptr);
            break;
        case pb:
            EXPECT_EQ(kindOf(control), ControlKind::pushButton);
            // A button is 20 high: REREAD_BUTTON at 758, 341 with width 90 ends at 848, 361.
            EXPECT_EQ(clientRect(control), (Rect{row.x, row.rowY, row.x + row.width, row.rowY + 20}));
            EXPECT_FALSE(isWindowEnabled(control)) << "buttons wait for the start-up";
            break;
        }
    }
    EXPECT_EQ(getWindowText(FLUSH_STATIC_BUTTON.hwnd), "Flush static");
}

TEST_F(MainWindowTest, PictureShowsBandsLabelsAndControls)
{
    // A null rectangle marks the whole window, with its background, for painting. The pump on the
    // next line then draws it, and without that the pixels could come from an earlier paint.
    invalidateRect(window(), nullptr, true);
    ASSERT_TRUE(pumpMessages());
    EXPECT_EQ(MainWindow::paintDc, nullptr) << "no context outlives its paint";
    const fs::path png = s_appData->path() / "mainWindow.png";
    ASSERT_TRUE(offscreen::writePng(window(), png));
    // A loose lower bound that tells a real picture from an empty file; the pixels below check the
    // content.
    EXPECT_GT(fs::file_size(png), 1000u);
    // The points are chosen against the control table. The LOG box has its border at 652, 149,
    // which is its x and its row 147 plus 2, and its inside one pixel further on. The Re-read
    // point lies 4 right of and 3 below the button's corner at 758, 341. Moving a control means
    // moving its points.
    struct Case {
        const char* name;
        int32_t x, y;
        Colour colour;
    } cases[] = {
        {"black class background below the status line", 440, 500, rgb(0, 0, 0)},
        {"header panel", 200, 50, rgb(0, 0, 0)},
        {"simulator lamp red while not connected", 410, 40, rgb(255, 0, 0)},
        {"white panel border", 10, 392, rgb(255, 255, 255)},
        {"black separator", 100, 168, rgb(0, 0, 0)},
        {"separator vertical", 642, 200, rgb(0, 0, 0)},
        {"option panel", 600, 300, rgb(153, 204, 255)},
        {"status line", 870, 470, rgb(50, 205, 50)},
        {"LOG check box border", 652, 149, rgb(51, 51, 51)},
        {"LOG check box inside", 653, 150, rgb(255, 255, 255)},
        {"disabled MATCHING_DEPTH field takes the panel colour", 230, 211, rgb(153, 204, 255)},
        {"MATCHING_DEPTH field border", 217, 203, rgb(122, 122, 122)},
        {"Re-read button face", 762, 344, rgb(225, 225, 225)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(offscreen::pixelAt(window(), row.x, row.y), row.colour);
    }
    // Option labels stand on their control's row.
    bool found = false;
    // The label starts 20 pixels right of its check box, 748 plus 20 giving 768, at the height of
    // the row itself and not of the box 2 pixels below.
    for (const auto& record : offscreen::drawRecords(window()))
        if (record.kind == offscreen::DrawRecord::Kind::text && record.text == "Stay on top")
            found = record.at == Point{768, ALWAYS_ON_TOP.rowY};
    EXPECT_TRUE(found);
}

// A device context that only keeps what a handler sets on it.
struct RecordingContext final : PaintContext {
    void fill(const Rect&, Colour) override {}
    void lines(const std::vector<Point>&, Colour, int32_t) override {}
    void text(Point, std::string_view, Colour, bool, Colour) override {}
    Point extent(std::string_view) override { return {}; }
};

TEST_F(MainWindowTest, ControlColourMessagesAndResultsOfTheMessageTable)
{
    // Edit fields and static controls must get the same answer, so one body checks both messages.
    for (uint32_t message : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
        SCOPED_TRACE(message);
        RecordingContext control;
        // The mode and colour start with values other than the expected ones, so a handler that
        // sets nothing fails the checks below.
        control.backgroundMode = BackgroundMode::transparent;
        control.backgroundColour = rgb(1, 2, 3);
        // The pointer is converted to Hdc before it becomes an integer, because the receiver turns
        // the integer back into an Hdc and not into a RecordingContext.
        const LResult result = sendMessage(window(), message, reinterpret_cast<WParam>(static_cast<Hdc>(&control)), 0);
        // The result is used as the address of a brush on the next line, so a zero has to stop the
        // test here.
        ASSERT_NE(result, 0);
        const Brush& brush = *reinterpret_cast<const Brush*>(result);
        EXPECT_TRUE(brush.valid);
        EXPECT_EQ(brush.colour, stockDcBrush().colour) << "the stock DC brush";
        EXPECT_EQ(control.backgroundMode, BackgroundMode::opaque);
        EXPECT_EQ(control.backgroundColour, rgb(153, 204, 255));
    }
    // Every call records the window, whatever the message (here a command of no control).
    const Hwnd main = window();
    // Clearing the handle makes it visible that the next message puts it back. The local copy is
    // needed meanwhile, as window() would return null.
    MainWindow::mainHwnd = nullptr;
    EXPECT_EQ(sendMessage(main, WM_COMMAND, makeWParam(0, BN_CLICKED), 0), 0);
    EXPECT_EQ(MainWindow::mainHwnd.load(), main);
    EXPECT_EQ(sendMessage(main, WM_KEYDOWN, VK_TAB, 0), 0) << "not in the table: the default procedure";
}

TEST_F(MainWindowTest, StatusTextFromAnotherThreadIsPaintedOnTheNextPump)
{
    // The status code reports the changed rectangle through this hook, and the hook marks it for
    // painting. Nothing is drawn on the other thread; the drawing waits for the pump in this one.
    gf_setInvalidateHook([](const Rect& rect) { invalidateRect(MainWindow::mainHwnd.load(), &rect, true); });
    std::thread other([] { gf_showError("150: No install path detected"); });
    other.join();
    // Cleared after the join, so that the records searched below come from the pump that follows.
    offscreen::clearDrawRecords(window());
    ASSERT_TRUE(pumpMessages());
    // The same point is green in the picture test; an error turns the status area red, and
    // clearing the error brings the green back.
    EXPECT_EQ(offscreen::pixelAt(window(), 870, 470), rgb(255, 0, 0));
    bool drawn = false;
    for (const auto& record : offscreen::drawRecords(window()))
        drawn = drawn || (record.text == "150: No install path detected" && record.at == Point{3, 455});
    EXPECT_TRUE(drawn);
    gf_clearError();
    ASSERT_TRUE(pumpMessages());
    EXPECT_EQ(offscreen::pixelAt(window(), 870, 470), rgb(50, 205, 50));
    // The hook is global and would stay in force for the tests that run after this one.
    gf_setInvalidateHook(nullptr);
}

TEST_F(MainWindowTest, EnterInAnEditFieldIsTakenByTheWindow)
{
    LATERAL_RANGE.enable(true);
    setWindowText(LATERAL_RANGE.hwnd, "");  // an earlier run may have shown its range there
    // The \r stands for Enter. The field must end with "12" alone, which shows that the key was
    // handled and not added to the text.
    offscreen::type(LATERAL_RANGE.hwnd, "12\r");
    ASSERT_TRUE(pumpMessages());
    EXPECT_EQ(getWindowText(LATERAL_RANGE.hwnd), "12");
    setWindowText(LATERAL_RANGE.hwnd, "");
    LATERAL_RANGE.enable(false);
    // Enter put 12 in force as the traffic radius, so the default has to be restored as well as
    // the field's text.
    gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
    gf_clearStatus();
}

TEST_F(MainWindowTest, AirportFileSettingsReachTheirControlsThroughTheHooks)
{
    gf_installControlHooks();
    const ApfControlHooks& hooks = gf_apfControlHooks();
    // The value is set directly, as a file reader would do it, and the control does not show it
    // until showInControl is called.
    LATERAL_RANGE.current = 25;
    hooks.showInControl(LATERAL_RANGE);
    WEEK.current = true;
    hooks.showInControl(WEEK);
    hooks.enableControl(FLUSH_STATIC_BUTTON, true);
    // A number other than the 25 above, so the manual range cannot be confused with the range in
    // force.
    hooks.setManualLateralRange(33);
    EXPECT_EQ(getWindowText(LATERAL_RANGE.hwnd), "25");
    EXPECT_TRUE(isChecked(WEEK.hwnd));
    EXPECT_TRUE(isWindowEnabled(FLUSH_STATIC_BUTTON.hwnd));
    EXPECT_EQ(hooks.manualLateralRange(), 33);

    LATERAL_RANGE.current = LATERAL_RANGE.defaultValue;
    WEEK.current = false;
    WEEK.showCheck();
    setWindowText(LATERAL_RANGE.hwnd, "");
    FLUSH_STATIC_BUTTON.enable(false);
    // Empty hooks take the place of the installed ones, so later tests do not reach the controls
    // through them.
    gf_setApfControlHooks({});
}

// Covers three outcomes for each coordinate: a stored value inside the bounds is taken, a missing
// one gives the default without saving, and one that lands on a bound counts as unknown, so the
// default is used and written back. With -32000 for X, 400 is saved while the absent Y becomes 20
// unsaved.
TEST_F(MainWindowTest, WindowPositionFromTheFileWithBoundsAsUnknown)
{
    struct Case {
        const char* name;
        const char* file;   // parameters.xml, or null for none
        int32_t x, y;
        bool savedX, savedY;
    } cases[] = {
        {"no file: defaults", nullptr, 400, 20, false, false},
        {"stored values", "<parameter name=\"MAIN_WINDOW_X\" value=\"-50\"/><parameter name=\"MAIN_WINDOW_Y\" value=\"600\"/>",
         -50, 600, false, false},
        {"-32000 clamps to a bound: default saved", "<parameter name=\"MAIN_WINDOW_X\" value=\"-32000\"/>", 400, 20, true, false},
        {"upper bound: default saved", "<parameter name=\"MAIN_WINDOW_Y\" value=\"30000\"/>", 400, 20, false, true},
        {"missing entries: defaults", "<parameter name=\"LOG\" value=\"true\"/>", 400, 20, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(g_parametersPath);
        if (row.file != nullptr) writeFile(g_parametersPath, std::string("<parameters>") + row.file + "</parameters>");
        // 1 is neither a default nor a value in the table, so an untouched coordinate can be told
        // from one that was read.
        MAIN_WINDOW_X.current = 1;
        MAIN_WINDOW_Y.current = 1;
        lf_readWindowPosition();
        if (row.file == nullptr) {
            EXPECT_EQ(MAIN_WINDOW_X.current.load(), 1) << "no file: the current values place the window";
            EXPECT_FALSE(fs::exists(g_parametersPath));
            continue;
        }
        EXPECT_EQ(MAIN_WINDOW_X.current.load(), row.x);
        EXPECT_EQ(MAIN_WINDOW_Y.current.load(), row.y);
        // Compares the search result with the flag, so an unexpected save fails as well as a
        // missing one. In the stored values row the file holds -50, and the search for 400 must
        // find nothing.
        EXPECT_EQ(parametersFile().find(entry("MAIN_WINDOW_X", 400)) != std::string::npos, row.savedX);
        EXPECT_EQ(parametersFile().find(entry("MAIN_WINDOW_Y", 20)) != std::string::npos, row.savedY);
    }
}

// Each coordinate is judged alone: a window at -32000, 100 keeps the old X of 400 but takes the
// new Y of 100. Windows puts a minimised window at -32000, which would be useless as a place for
// the next start.
TEST_F(MainWindowTest, WindowPositionSavedFromTheWindowKeepsTheOldOneAtABound)
{
    struct Case {
        const char* name;
        int32_t left, top;
        int32_t x, y;
    } cases[] = {
        {"partly off screen", -50, 30, -50, 30},
        {"minimised window at -32000", -32000, 100, 400, 100},
        {"both past the bounds", 35000, -31000, 400, 20},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Set again for each row, because the value kept at a bound is the one in force before the
        // save.
        MAIN_WINDOW_X.current = 400;
        MAIN_WINDOW_Y.current = 20;
        offscreen::moveWindow(window(), row.left, row.top);
        lf_saveWindowPosition(window());
        EXPECT_EQ(MAIN_WINDOW_X.current.load(), row.x);
        EXPECT_EQ(MAIN_WINDOW_Y.current.load(), row.y);
        EXPECT_NE(parametersFile().find(entry("MAIN_WINDOW_X", row.x)), std::string::npos);
        EXPECT_NE(parametersFile().find(entry("MAIN_WINDOW_Y", row.y)), std::string::npos);
    }
    offscreen::moveWindow(window(), 400, 20);
}

TEST_F(MainWindowTest, EachStartMessageStartsANewStartUpThreadCountedFromItsStart)
{
    // Without a docs folder the start-up stops at its first check and shows that error, for
    // which it waits here on the status mutex: the threads live while they are looked at.
    TempDir folder;
    const fs::path previous = fs::current_path();
    // The docs folder is looked up from the current folder, so an empty one makes the first check
    // of the start-up fail.
    fs::current_path(folder.path());
    const int32_t before = g_activeThreads.load();
    {
        std::lock_guard lock(g_statusMutex);
        EXPECT_EQ(sendMessage(window(), WM_START_RUN, 0, 0), 0);
        // The count has to be up when the message returns, not when the new thread gets to run; an
        // exit in between would otherwise miss the thread.
        EXPECT_EQ(g_activeThreads.load(), before + 1) << "an end of the program now must wait for it";
        EXPECT_EQ(sendMessage(window(), WM_START_RUN, 0, 0), 0);
        EXPECT_EQ(g_activeThreads.load(), before + 2);
        EXPECT_FALSE(g_startUpThread.joinable()) << "detached at once";
    }
    // The lock is gone at the end of the block above, so the threads can finish. The deadline
    // turns a stuck thread into a failed check instead of a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_activeThreads.load() != before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_activeThreads.load(), before);
    // Moved back after the wait, since the threads use the current folder while they run.
    fs::current_path(previous);
    // rfind with position 0 looks at the start of the text alone, so this checks that the error
    // begins with "41: ".
    EXPECT_EQ(gf_displayText(MainWindow::errorText).rfind("41: ", 0), 0u);
    EXPECT_EQ(childrenOf(window()).size(), 40u) << "the window keeps its controls";
    gf_clearError();
}

TEST_F(MainWindowTest, CloseButtonEndsTheProgramThroughTheEndMessage)
{
    gf_installExitPath();
    // The exit path waits through this hook; doing nothing here removes the waiting from the test.
    g_exitPathHooks.sleep = [](std::chrono::milliseconds) {};
    // A place other than the default, so the saved 123 can come from the window alone.
    offscreen::moveWindow(window(), 123, 45);
    offscreen::closeButton(window());
    // Differs from the expected 0, so the check below fails if the loop never hands over an exit
    // code.
    int code = -1;
    // The exit path runs on a thread of its own and ends by posting the end message.
    bool running = true;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         running && std::chrono::steady_clock::now() < end;)
        if ((running = pumpMessages(&code))) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(running) << "the loop ends";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "Close window button clicked, closing Corvane ...");
    EXPECT_NE(parametersFile().find(entry("MAIN_WINDOW_X", 123)), std::string::npos);
    EXPECT_TRUE(isWindowVisible(window())) << "the window is not destroyed by the close";
    // The exit leaves global marks behind. They are cleared together with the handler and the
    // hooks, so that tests which run later in this program do not find it closing.
    g_exiting = false;
    g_closing = false;
    g_exitReason = ExitReason::NOT_YET_SET;
    gf_setExitHandler(nullptr);
    gf_resetExitPathHooks();
    gf_clearStatus();
}

} // namespace
