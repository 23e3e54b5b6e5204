/*
 * Drives the window layer on its offscreen backend and checks message order, controls, painting
 * and close signals without a real display. Most tests post, click or invalidate, then dispatch
 * with pumpMessages or runMessageLoop; testProc records what arrives in g_seen, and the test
 * compares that record with what it expects. A test can hook into the dispatch through
 * g_seen.onMessage. The fixture resets the layer and g_seen before each test, so nothing recorded
 * carries over.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/offscreen.h"
#include "platform/signals.h"

using namespace platform;

namespace {

// Values from WM_APP up are left to applications, so this cannot collide with a system message.
// WM_TEST + 1 is used as well.
constexpr uint32_t WM_TEST = WM_APP + 7;

// What the test window's procedure saw.
struct Seen {
    std::vector<uint32_t> messages;
    std::vector<WParam> testValues;   // wParam of every WM_TEST
    std::vector<WParam> commands;
    std::vector<Rect> paints;
    int creates = 0;
    // Returned for WM_CREATE; -1 makes createWindow give up and return null.
    LResult createResult = 0;
    // Runs on the dispatching thread before the message is handled, and cannot change the result
    // that testProc returns.
    std::function<void(Hwnd, uint32_t, WParam)> onMessage;
};
Seen g_seen;

LResult testProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    g_seen.messages.push_back(message);
    if (g_seen.onMessage) g_seen.onMessage(window, message, wParam);
    switch (message) {
    case WM_CREATE:
        ++g_seen.creates;
        return g_seen.createResult;
    case WM_TEST:
        g_seen.testValues.push_back(wParam);
        return 0;
    case WM_COMMAND:
        g_seen.commands.push_back(wParam);
        return 0;
    case WM_PAINT: {
        PaintStruct paint;
        // The begin and end pair is what makes the window valid again; without it the paint would
        // keep coming back.
        beginPaint(window, paint);
        g_seen.paints.push_back(paint.paintRect);
        endPaint(window, paint);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // wParam carries the control's device context for these two messages, so the colour is set
        // on it directly.
        setBackgroundColour(reinterpret_cast<Hdc>(wParam), rgb(153, 204, 255));
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        gf_selectWindowBackend(WindowBackend::offscreen);
        // Also drops the previous test's hook, whose captured references point at locals that no
        // longer exist.
        g_seen = {};
        ASSERT_TRUE(registerClass({"Test", testProc, createSolidBrush(rgb(0, 0, 0))}));
    }
    void TearDown() override { resetWindowLayer(); }

    Hwnd makeWindow(int32_t width = 200, int32_t height = 100)
    {
        Hwnd window = createWindow("Test", "Test", 10, 20, width, height, nullptr);
        showWindow(window);
        return window;
    }
};

TEST_F(WindowLayer, CreateSendsWmCreateInsideTheCallAndMinusOneRefusesTheWindow)
{
    Hwnd window = makeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_seen.creates, 1);
    // Position and size become edges: 10 + 200 = 210 and 20 + 100 = 120. The client area has the
    // same size, so the window has no frame.
    EXPECT_EQ(getWindowRect(window), (Rect{10, 20, 210, 120}));
    EXPECT_EQ(clientRect(window), (Rect{0, 0, 200, 100}));

    g_seen.createResult = -1;
    EXPECT_EQ(createWindow("Test", "Refused", 0, 0, 10, 10, nullptr), nullptr);
    EXPECT_EQ(createWindow("NoSuchClass", "x", 0, 0, 10, 10, nullptr), nullptr);
}

TEST_F(WindowLayer, PostsFromOtherThreadsArriveInOrderAndTheLoopReturnsTheQuitCode)
{
    Hwnd window = makeWindow();
    // The posts may start before the loop runs, and the queue keeps them. Unlike in Win32, where a
    // quit goes to the calling thread's own queue, postQuitMessage here ends the loop of the GUI
    // thread from another thread.
    std::thread poster([&] {
        for (WParam i = 0; i < 500; ++i) EXPECT_TRUE(postMessage(window, WM_TEST, i, 0));
        postQuitMessage(7);
        // Nothing after the quit message is dispatched.
        postMessage(window, WM_TEST, 9999, 0);
    });
    const int code = runMessageLoop();
    poster.join();
    EXPECT_EQ(code, 7);
    ASSERT_EQ(g_seen.testValues.size(), 500u);
    for (WParam i = 0; i < 500; ++i) ASSERT_EQ(g_seen.testValues[i], i);
    // A post without a window is refused and reported as false.
    EXPECT_FALSE(postMessage(nullptr, WM_TEST, 0, 0));
}

TEST_F(WindowLayer, OtherThreadsNeverWaitForTheGuiThread)
{
    // The GUI thread is busy in a window procedure (it waits for the other thread); posts
    // and control calls from that thread must still return, and reads see the new state.
    Hwnd window = makeWindow();
    Hwnd box = createCheckBox(window, 0x8016, {5, 121, 17, 133});
    Hwnd edit = createEdit(window, 0x8014, {111, 119, 300, 135});
    // The hook joins the other thread inside the window procedure, so if any of these calls waited
    // for the GUI thread, the join would never return and the test would hang.
    g_seen.onMessage = [&](Hwnd, uint32_t message, WParam) {
        if (message != WM_TEST) return;
        std::thread other([&] {
            setCheck(box, true);
            setWindowText(edit, "C:\\MSFS");
            enableWindow(edit, false);
            setTopMost(window, true);
            invalidateRect(window, nullptr, true);
            postMessage(window, WM_TEST + 1, 0, 0);
            postQuitMessage(0);
        });
        other.join();
        // Checked before control returns to the loop, so the new state has to be readable without
        // any message being dispatched first.
        EXPECT_TRUE(isChecked(box));
        EXPECT_EQ(getWindowText(edit), "C:\\MSFS");
        EXPECT_FALSE(isWindowEnabled(edit));
        EXPECT_TRUE(isTopMost(window));
    };
    postMessage(window, WM_TEST, 1, 0);
    EXPECT_EQ(runMessageLoop(), 0);
    // This message was posted ahead of the quit, so it still has to be dispatched.
    EXPECT_NE(std::find(g_seen.messages.begin(), g_seen.messages.end(), WM_TEST + 1), g_seen.messages.end());
}

TEST_F(WindowLayer, CheckBoxClickOnlyReportsAndDisabledControlsStayQuiet)
{
    Hwnd window = makeWindow();
    Hwnd box = createCheckBox(window, 0x8016, {5, 121, 17, 133});
    Hwnd button = createPushButton(window, 0x803d, "Unblock", {323, 257, 393, 277});
    enableWindow(button, false);
    offscreen::click(box);
    offscreen::click(button);   // disabled: no command
    pumpMessages();
    // Only the check box reports. Its wParam holds the control id in the low word and the
    // notification in the high word, and BN_CLICKED is 0, so the whole value is 0x8016.
    ASSERT_EQ(g_seen.commands.size(), 1u);
    EXPECT_EQ(loWord(g_seen.commands[0]), 0x8016);
    EXPECT_EQ(hiWord(g_seen.commands[0]), BN_CLICKED);
    EXPECT_FALSE(isChecked(box)) << "the window, not the click, sets the state";

    enableWindow(button, true);
    offscreen::click(button);
    pumpMessages();
    ASSERT_EQ(g_seen.commands.size(), 2u);
    EXPECT_EQ(loWord(g_seen.commands[1]), 0x803d);
    EXPECT_EQ(controlById(window, 0x803d), button);
    EXPECT_EQ(getWindowText(button), "Unblock");
}

// An edit procedure in place of the field's own, as the main window installs them.
WndProc g_savedEditProc = nullptr;
// At namespace scope because enterProc is a plain function and cannot capture anything from the
// test.
std::vector<std::pair<uint32_t, WParam>> g_editSeen;
// Enter arrives twice, as a key press and then as the character '\r', and both are swallowed so
// that neither reaches the field's own procedure. Each message is recorded before this filter.
LResult enterProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    g_editSeen.emplace_back(message, wParam);
    if ((message == WM_KEYDOWN && wParam == VK_RETURN) || (message == WM_CHAR && wParam == '\r')) return 0;
    return callWindowProc(g_savedEditProc, window, message, wParam, lParam);
}

TEST_F(WindowLayer, ReplacedEditProcedureSeesEnterAndPassesTheRestOn)
{
    Hwnd window = makeWindow();
    Hwnd edit = createEdit(window, 0x8032, {217, 231, 251, 247});
    g_editSeen.clear();
    // The returned procedure must be saved before any input is dispatched, because enterProc
    // forwards to it.
    g_savedEditProc = setWindowProc(edit, enterProc);
    EXPECT_EQ(g_savedEditProc, &defaultEditProc);

    offscreen::type(edit, "45");
    offscreen::pressEnter(edit);
    pumpMessages();
    EXPECT_EQ(getWindowText(edit), "45") << "Enter is not inserted";
    // Typing yields only characters, while Enter yields a key press and a character.
    const std::vector<std::pair<uint32_t, WParam>> expected{
        {WM_CHAR, '4'}, {WM_CHAR, '5'}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}};
    EXPECT_EQ(g_editSeen, expected);

    // A disabled field takes no input.
    enableWindow(edit, false);
    offscreen::type(edit, "9");
    pumpMessages();
    EXPECT_EQ(getWindowText(edit), "45");
}

TEST_F(WindowLayer, InvalidationFromAnyThreadGivesOnePaintOfTheUnitedRectangleAfterQueuedMessages)
{
    Hwnd window = makeWindow();
    pumpMessages();   // the first paint of a new window
    // Creating, showing and first painting the window already left entries, and the exact counts
    // below must not include them.
    g_seen.paints.clear();
    g_seen.messages.clear();
    std::thread other([&] {
        // United, the two rectangles give {0, 28, 880, 476}, and clipping to the client area
        // leaves {0, 28, 200, 100}. The post sits between the two invalidations, yet the paint
        // waits until the queue is empty.
        const Rect a{0, 28, 880, 112};
        const Rect b{0, 448, 100, 476};
        invalidateRect(window, &a, true);
        postMessage(window, WM_TEST, 1, 0);
        invalidateRect(window, &b, true);
    });
    other.join();
    pumpMessages();
    ASSERT_EQ(g_seen.paints.size(), 1u);
    // Clipped to the 200 x 100 client area.
    EXPECT_EQ(g_seen.paints[0], (Rect{0, 28, 200, 100}));
    ASSERT_EQ(g_seen.messages.size(), 2u);
    EXPECT_EQ(g_seen.messages[0], WM_TEST) << "posted messages come before the paint";
    EXPECT_EQ(g_seen.messages[1], WM_PAINT);

    pumpMessages();
    EXPECT_EQ(g_seen.paints.size(), 1u) << "a painted window is valid again";
}

// Draws fixed shapes that the pixel table in the next test probes, so change the coordinates in
// both places together. The text is drawn last because that test expects it as the final draw
// record.
LResult drawingProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (message != WM_PAINT) return defWindowProc(window, message, wParam, lParam);
    PaintStruct paint;
    Hdc hdc = beginPaint(window, paint);
    fillRect(hdc, {10, 10, 20, 20}, createSolidBrush(rgb(255, 0, 0)));
    selectPen(hdc, createPen(rgb(255, 255, 255)));
    const Point line[2] = {{0, 50}, {100, 50}};
    polyline(hdc, line, 2);
    const Point corner[3] = {{150, 10}, {150, 40}, {180, 40}};
    polyline(hdc, corner, 3);
    // With an opaque background the box behind the text could count as ink even if no glyph were
    // drawn.
    setBackgroundMode(hdc, BackgroundMode::transparent);
    setTextColour(hdc, rgb(255, 255, 0));
    textOut(hdc, 5, 70, "Sim");
    endPaint(window, paint);
    return 0;
}

TEST_F(WindowLayer, PaintingErasesWithTheClassBackgroundAndDrawsExactPixels)
{
    ASSERT_TRUE(registerClass({"Drawing", drawingProc, createSolidBrush(rgb(0, 0, 255))}));
    Hwnd window = createWindow("Drawing", "Drawing", 0, 0, 200, 100, nullptr);
    showWindow(window);
    // Paints during the call, so the pixels can be read without running a message loop.
    ASSERT_TRUE(updateWindow(window));

    struct Case {
        const char* name;
        Point at;
        Colour expected;
    } cases[] = {
        {"class background", {100, 90}, rgb(0, 0, 255)},
        {"brush inside", {10, 10}, rgb(255, 0, 0)},
        {"brush right edge excluded", {20, 15}, rgb(0, 0, 255)},
        {"line first point", {0, 50}, rgb(255, 255, 255)},
        {"line last point left out", {100, 50}, rgb(0, 0, 255)},
        {"line one pixel wide", {50, 51}, rgb(0, 0, 255)},
        {"polyline corner", {150, 40}, rgb(255, 255, 255)},
        {"polyline second piece", {179, 40}, rgb(255, 255, 255)},
    };
    // Right and bottom edges are exclusive: the brush covers 10 to 19, and the line from x 0 to
    // 100 colours 0 to 99. The corner polyline therefore ends at 179, and its middle point is
    // drawn because the second piece starts there.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(offscreen::pixelAt(window, row.at.x, row.at.y), row.expected);
    }
    const auto records = offscreen::drawRecords(window);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().kind, offscreen::DrawRecord::Kind::fill) << "the erase comes first";
    EXPECT_EQ(records.back().kind, offscreen::DrawRecord::Kind::text);
    EXPECT_EQ(records.back().text, "Sim");
    EXPECT_EQ(records.back().at, (Point{5, 70}));
    // The text put yellow ink somewhere right of and below its point.
    bool ink = false;
    // Scans rows 70 to 84 and columns 5 to 29, clear of the other shapes, so a pixel that is not
    // blue comes from the text. No exact glyph pixel is assumed.
    for (int y = 70; y < 85 && !ink; ++y)
        for (int x = 5; x < 30 && !ink; ++x) ink = offscreen::pixelAt(window, x, y) != rgb(0, 0, 255);
    EXPECT_TRUE(ink);
}

TEST_F(WindowLayer, ControlsTakeTheirBackgroundFromTheParent)
{
    Hwnd window = makeWindow();
    Hwnd edit = createEdit(window, 1, {10, 10, 60, 26});
    enableWindow(edit, false);
    updateWindow(window);
    // testProc answers the edit and the static colour message alike, yet the colour shows only
    // while the field is disabled; once enabled it reads white.
    EXPECT_EQ(offscreen::pixelAt(window, 30, 18), rgb(153, 204, 255)) << "a disabled field shows the panel colour";
    enableWindow(edit, true);
    // No update or pump comes between enabling the field and this read, so the pixel has to
    // reflect the new state at once.
    EXPECT_EQ(offscreen::pixelAt(window, 30, 18), rgb(255, 255, 255));
}

TEST_F(WindowLayer, CloseSignalSendsWmCloseToTheRegisteredWindow)
{
    Hwnd window = makeWindow();
    // Has to come before the raise, since the default action of SIGTERM ends the process.
    gf_installCloseSignals(window);
    g_seen.onMessage = [](Hwnd w, uint32_t message, WParam) {
        if (message == WM_CLOSE) postQuitMessage(3);
        (void)w;
    };
    std::thread other([] { std::raise(SIGTERM); });
    // The signal has already been raised when the loop starts, so the loop must pick up a close
    // that came before its first wait.
    other.join();
    EXPECT_EQ(runMessageLoop(), 3);
    gf_removeCloseSignals();
    EXPECT_EQ(std::count(g_seen.messages.begin(), g_seen.messages.end(), WM_CLOSE), 1);
}

// A signal that comes while the loop waits wakes it: the loop does not find it by waking on a
// timer (which costs an idle program a wake every 100 ms).
TEST_F(WindowLayer, CloseSignalWakesTheWaitingLoop)
{
    Hwnd window = makeWindow();
    gf_installCloseSignals(window);
    // Compared with the count after the loop, so timeouts from earlier waits do not matter.
    const int64_t timedOutBefore = offscreen::waitsTimedOut();
    // Atomic because the loop's thread sets it while the other thread polls it.
    std::atomic<bool> looping{false};
    // Once the loop has dispatched the message below it is idle and about to wait; the signal
    // may come just before that wait or in it, and either way the wait must end by the wake.
    postMessage(window, WM_TEST, 1, 0);
    // Setting the hook after the post is fine, because nothing is dispatched until the loop runs.
    g_seen.onMessage = [&looping](Hwnd, uint32_t message, WParam) {
        if (message == WM_TEST) looping = true;
        if (message == WM_CLOSE) postQuitMessage(4);
    };
    std::thread other([&looping] {
        while (!looping.load()) std::this_thread::yield();
        std::raise(SIGTERM);
    });
    EXPECT_EQ(runMessageLoop(), 4);
    other.join();
    gf_removeCloseSignals();
    EXPECT_EQ(offscreen::waitsTimedOut(), timedOutBefore) << "the loop found the signal only after a wait ran out";
}

} // namespace
