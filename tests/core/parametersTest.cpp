/*
 * Checks the parameter objects apart from their file: how each kind appears as a control in an
 * offscreen window, what it logs, which defaults it holds and how a text behaves when two threads
 * use it. For the control tests the fixture supplies a parent window; the parameters create their
 * controls in it, and the expectations query the window layer through the stored `hwnd`. The other
 * tests use local objects or the global settings, and the one that changes a global setting
 * restores its default at the end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/log.h"
#include "core/parameters.h"
#include "core/settings.h"
#include "platform/window.h"
#include "support/tempDir.h"

namespace {

using namespace platform;

LResult testEditProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    return defWindowProc(window, message, wParam, lParam);
}

LResult parentProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    return defWindowProc(window, message, wParam, lParam);
}

class ParameterControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the registration, so that each test registers the class and creates its
        // windows from the same starting state.
        resetWindowLayer();
        gf_selectWindowBackend(WindowBackend::offscreen);
        ASSERT_TRUE(registerClass(WindowClass{"ParameterControlsTest", parentProc, createSolidBrush(rgb(153, 204, 255))}));
        m_parent = createWindow("ParameterControlsTest", "test", 0, 0, 880, 516, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_parent
        // without a null check.
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override { resetWindowLayer(); }

    Hwnd m_parent = nullptr;
};

TEST_F(ParameterControls, CreatedAtTheirPlacesWithTheirStates)
{
    CheckBoxParameter checked{"CHECKED", true, 0x8101, 147};
    CheckBoxParameter unchecked{"UNCHECKED", false, 0x8102, 175};
    IntEditParameter range{"RANGE", 40, 2, 100, 0x8103, 231};
    PushButton button{"Unblock", 0x8104, 257};

    checked.createControl(m_parent, 652);
    unchecked.createControl(m_parent, 5);
    range.createEditControl(m_parent, 217, 34, testEditProc);
    button.createControl(m_parent, 323, 70);

    // The box is 12 by 12 and sits 2 below its row: row 147 gives top 149 and bottom 161, x 652
    // gives right 664.
    EXPECT_EQ(clientRect(checked.hwnd), (Rect{652, 149, 664, 161}));
    EXPECT_TRUE(isChecked(checked.hwnd));
    EXPECT_FALSE(isChecked(unchecked.hwnd));
    EXPECT_TRUE(isWindowEnabled(checked.hwnd));
    EXPECT_EQ(checked.savedWndProc, nullptr);
    EXPECT_EQ(kindOf(checked.hwnd), ControlKind::checkBox);
    EXPECT_EQ(controlIdOf(checked.hwnd), 0x8101);

    EXPECT_EQ(clientRect(range.hwnd), (Rect{217, 231, 251, 247}));
    EXPECT_FALSE(isWindowEnabled(range.hwnd));
    EXPECT_EQ(getWindowText(range.hwnd), "");
    EXPECT_EQ(range.savedWndProc, &defaultEditProc);
    // setWindowProc returns the procedure it replaces, so getting testEditProc back shows that
    // creation had installed it.
    EXPECT_EQ(setWindowProc(range.hwnd, testEditProc), &testEditProc);

    EXPECT_EQ(clientRect(button.hwnd), (Rect{323, 257, 393, 277}));
    EXPECT_EQ(getWindowText(button.hwnd), "Unblock");
    EXPECT_FALSE(isWindowEnabled(button.hwnd));

    // The check state follows `current` only when asked.
    unchecked.current = true;
    EXPECT_FALSE(isChecked(unchecked.hwnd));
    unchecked.showCheck();
    EXPECT_TRUE(isChecked(unchecked.hwnd));

    // -7 lies below the minimum of 2 and is still shown as it is: showing a value does not clamp
    // it.
    range.current = -7;
    range.showInControl();
    EXPECT_EQ(getWindowText(range.hwnd), "-7");
}

TEST_F(ParameterControls, ShownValuesAndControlsThatDoNotExist)
{
    FloatEditParameter maxFit{"MAX_FIT_FL", 24.0f, 0.5f, 24.0f, 0x8105, 371};
    TextParameter callsign{"BLOCK_CALLSIGN", "", 0x8106, 259};
    maxFit.createEditControl(m_parent, 566, 24, testEditProc);
    callsign.createEditControl(m_parent, 217, 100, testEditProc);

    maxFit.showInControl();
    EXPECT_EQ(getWindowText(maxFit.hwnd), "24");
    maxFit.current = 0.5f;
    maxFit.showInControl();
    EXPECT_EQ(getWindowText(maxFit.hwnd), "0.5");

    callsign.current = "KLM12";
    callsign.showInControl();
    EXPECT_EQ(getWindowText(callsign.hwnd), "KLM12");

    // A text that cannot reach the system leaves the field as it is.
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    // The byte 0xFF never occurs in valid UTF-8, so this text cannot be converted.
    callsign.current = std::string("bad \xff text");
    callsign.showInControl();
    gf_closeLog();
    EXPECT_EQ(getWindowText(callsign.hwnd), "KLM12");
    EXPECT_FALSE(readFile(dir / "Log.txt").empty());

    // No control yet: nothing happens.
    CheckBoxParameter none{"NONE", true, 0x8107, 119};
    none.showCheck();
    none.enable(true);
    EXPECT_EQ(none.hwnd, nullptr);
}

TEST(Parameters, FreshObjectsHoldTheirDefaults)
{
    IntParameter outside{"OUTSIDE", 500, 0, 100};
    EXPECT_EQ(outside.current, 500);  // not checked against the range until read
    // The wide argument must be compared before it is narrowed: 2^40 cut to 32 bits is 0, which
    // lies in the range and would come back instead of 100.
    EXPECT_EQ(outside.clamp(int64_t{1} << 40), 100);
    EXPECT_EQ(outside.clamp(-3), 0);
    StringParameter port{"PORT", "10747"};
    EXPECT_EQ(port.get(), "10747");
    EXPECT_TRUE(port.current == "10747");
    EXPECT_EQ(qel::format("{}", port.current), "10747");

    // The table: a few rows whose mistakes would show up far away.
    EXPECT_EQ(LATERAL_RANGE.controlId, 0x8032);
    EXPECT_EQ(LATERAL_RANGE.rowY, 231);
    EXPECT_EQ(AIRPORT_HEIGHT.maximum, 45000);
    EXPECT_EQ(MAX_FIT_FL.current, 24.0f);
    EXPECT_EQ(FLUSH_STATIC_BUTTON.name, "Flush static");
    EXPECT_EQ(META_AUTHOR.get(), "Corvane");
    EXPECT_EQ(g_lateralRangeKey, "LATERAL_RANGE");
    EXPECT_EQ(g_parkingPercentageKey, "parking_percentage");
    EXPECT_EQ(g_liveryFolders[9]->name, "lfolder9");
}

TEST(Parameters, LogLines)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    BoolParameter flag{"FLAG", false};
    IntParameter number{"NUMBER", -12, -100, 100};
    StringParameter empty{"EMPTY", ""};
    flag.log();
    number.log();
    empty.log();
    gf_closeLog();
    // One search text covers all three lines, so their order and line ends count, and an empty
    // value must still write its line.
    EXPECT_NE(readFile(dir / "Log.txt").find("FLAG=false\r\nNUMBER=-12\r\nEMPTY=\r\n"), std::string::npos);
}

TEST(Parameters, TrafficRadiusFollowsLateralRange)
{
    struct Row {
        const char* name;
        int32_t radius, expectedNm, expectedMetres;
    };
    // A nautical mile is 1852 metres: 25 gives 46300. 500 is first clamped to 100 and gives
    // 185200; 1 is raised to 2 and gives 3704.
    const Row rows[] = {{"inside", 25, 25, 46300}, {"above", 500, 100, 185200}, {"below", 1, 2, 3704}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gf_setTrafficRadius(row.radius);
        EXPECT_EQ(LATERAL_RANGE.current, row.expectedNm);
        EXPECT_EQ(g_trafficRadiusNm.load(), row.expectedNm);
        EXPECT_EQ(g_trafficRadiusMetres.load(), row.expectedMetres);
    }
    gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
}

TEST(Parameters, TextsAreCopiedWhole)
{
    StringParameter text{"TEXT", ""};
    // Equal lengths but different letters: a copy taken in the middle of an assignment would mix
    // them and equal neither.
    const std::string a(4096, 'a'), b(4096, 'b');
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            text.current = (i % 2) ? a : b;
        stop = true;
    });
    while (!stop) {
        const std::string seen = text.get();
        // Empty is accepted because the reader may run before the first assignment.
        ASSERT_TRUE(seen.empty() || seen == a || seen == b);
    }
    writer.join();
}

}  // namespace
