/*
 * Drives the status line through its public functions and checks three outlets: the display texts
 * in MainWindow, the log file and the panels reported for repainting. Passing texts expire by
 * ticks, while an error stays and blocks them until it is cleared. The state is global, so the
 * fixture resets it before and after each test; the last test has no fixture and checks which
 * members the reset leaves alone.
 */
#include "core/status.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/mainWindow.h"
#include "support/tempDir.h"

namespace {

// Panels handed to the hook, in the order of the calls. SetUp empties it, so counts and indexes
// start anew in each test.
std::vector<platform::Rect> g_invalidated;
void recordInvalidation(const platform::Rect& rect)
{
    g_invalidated.push_back(rect);
}

// A fresh status line and log per test; the hook records what gets repainted.
class StatusLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindow::resetDisplayState();
        g_invalidated.clear();
        gf_setInvalidateHook(recordInvalidation);
        gf_openLogAt(m_dir / "Log.txt");
    }
    void TearDown() override
    {
        // m_dir is destroyed after TearDown, so the log is closed while its folder object still
        // exists.
        gf_closeLog();
        gf_setInvalidateHook(nullptr);
        MainWindow::resetDisplayState();
    }
    std::string log()
    {
        // Flushed first, so that the file read back holds what has been logged so far.
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }
    static std::string statusText() { return gf_displayText(MainWindow::statusText); }
    static void tick(int count)
    {
        // Calls the once-a-second step directly, so no test has to wait for real time.
        for (int i = 0; i < count; ++i) gf_statusSecondTick();
    }

    TempDir m_dir;
};

TEST_F(StatusLine, PassingTextIsShownLoggedOnRequestAndRepaintsTheStatusLine)
{
    gf_setStatus("RealTraffic detected at this PC", true);
    gf_setStatus("quiet text", false);
    EXPECT_EQ(statusText(), "quiet text");
    EXPECT_NE(log().find("RealTraffic detected at this PC"), std::string::npos);
    EXPECT_EQ(log().find("quiet text"), std::string::npos);
    // Both calls repaint, so the second argument decides about logging alone. The assertion stops
    // the test before element 0 of a short list is read.
    ASSERT_EQ(g_invalidated.size(), 2u);
    EXPECT_EQ(g_invalidated[0], g_statusPanel);
}

TEST_F(StatusLine, EmptyTextClearsWithoutLogging)
{
    gf_setStatus("something", false);
    // Above zero although no tick has run yet, because 0 stands for no text on show.
    EXPECT_GT(MainWindow::statusShownAt.load(), 0);
    const std::string before = log();
    gf_clearStatus();
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(MainWindow::statusShownAt.load(), 0);
    EXPECT_EQ(log(), before);
}

TEST_F(StatusLine, ErrorIsStickyAndSilencesPassingTexts)
{
    gf_setStatus("passing", false);
    gf_showError("41: Corvane must be run from the Corvane folder!");
    EXPECT_EQ(statusText(), "") << "the error replaces the passing text";
    EXPECT_NE(log().find("Error 41: Corvane must be run from the Corvane folder!"), std::string::npos);

    // Logging is requested here, yet the text must not reach the log either: a call made during an
    // error is dropped as a whole.
    gf_setStatus("dropped while the error shows", true);
    gf_clearStatus();
    // 30 ticks are more than the 25 a passing text lasts, so the error has no such time limit.
    tick(30);
    EXPECT_EQ(statusText(), "");
    // The shown text lacks the word Error that the log line puts in front of the number.
    EXPECT_EQ(gf_displayText(MainWindow::errorText), "41: Corvane must be run from the Corvane folder!");
    EXPECT_EQ(log().find("dropped while the error shows"), std::string::npos);

    gf_clearError();
    gf_setStatus("back again", false);
    EXPECT_EQ(statusText(), "back again");
}

TEST_F(StatusLine, PassingTextClearsAfterTwentyFiveTicks)
{
    // A text set at tick 10 is gone at 10 + 25 = 35. One set at tick 0 is gone at 26, as if set at
    // tick 1, since a shown text needs a statusShownAt above zero.
    struct Case {
        const char* name;
        int ticksBefore;   // once-a-second ticks before the text is set
        int clearedAt;     // tick count at which it is gone
    } cases[] = {
        {"set at tick 10", 10, 35},
        {"set before the first tick", 0, 26},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Also takes statusSeconds back to 0; otherwise the second row would start at 35 and miss
        // its expected 26.
        MainWindow::resetDisplayState();
        tick(row.ticksBefore);
        gf_setStatus("passing", false);
        // Stops one tick short: 35 - 10 - 1 = 24 ticks leave the text standing, and the next one
        // removes it.
        tick(row.clearedAt - row.ticksBefore - 1);
        EXPECT_EQ(statusText(), "passing");
        tick(1);
        EXPECT_EQ(statusText(), "");
        EXPECT_EQ(MainWindow::statusSeconds.load(), row.clearedAt);
    }
}

TEST_F(StatusLine, CallsFromManyThreadsKeepOneConsistentText)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) gf_setStatus("thread " + std::to_string(t), false);
        });
    for (auto& thread : threads) thread.join();
    // Which thread writes last is open, so just the common start is checked; rfind from position 0
    // can match nowhere but at the beginning.
    EXPECT_EQ(statusText().rfind("thread ", 0), 0u);
}

TEST(MainWindowState, InitialValuesAndRestartResetKeepTheListedMembers)
{
    EXPECT_TRUE(MainWindow::ready.load());
    MainWindow::resetDisplayState();
    EXPECT_EQ(MainWindow::liveryCount.load(), -1);
    EXPECT_EQ(MainWindow::parkingPanelY.load(), 399);
    EXPECT_EQ(MainWindow::trafficLamp.load(), 3);
    EXPECT_TRUE(MainWindow::rtIdle.load());
    EXPECT_TRUE(MainWindow::userAircraftKnown.load());
    EXPECT_FLOAT_EQ(MainWindow::staticAverageFit.load(), -1.0f);

    // These values differ from the initial ones, so that kept and reset members can be told apart
    // below.
    MainWindow::liveryCount = 1234;
    MainWindow::standCount = 55;
    MainWindow::reservedStandFound = true;
    MainWindow::nextAdjustmentMinutes = 7;
    gf_setDisplayText(MainWindow::callsignObjectIdText, "oid 42", g_optionPanel);
    gf_setDisplayText(MainWindow::publisherText, "Orbx", g_parkingPanel);
    MainWindow::resetDisplayState();
    EXPECT_EQ(MainWindow::liveryCount.load(), 1234);
    EXPECT_TRUE(MainWindow::reservedStandFound.load());
    EXPECT_EQ(MainWindow::nextAdjustmentMinutes.load(), 7);
    EXPECT_EQ(gf_displayText(MainWindow::callsignObjectIdText), "oid 42");
    EXPECT_EQ(MainWindow::standCount.load(), 0);
    EXPECT_EQ(gf_displayText(MainWindow::publisherText), "");
    // The reset does not touch these two, so they are put back by hand for tests that run later in
    // the same process.
    MainWindow::liveryCount = -1;
    gf_setDisplayText(MainWindow::callsignObjectIdText, "", g_optionPanel);
}

} // namespace
