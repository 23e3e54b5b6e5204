// The exit path: FinalExit's order, the restart with its countdown, the one exit of two requests,
// a close during a countdown, a failure inside the exit, the central reporter, and the main loop
// handing over its aircraft.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "liveai/aiAircraft.h"
#include "liveai/flightPlans.h"
#include "liveai/liveAircraft.h"
#include "realtraffic/reportQueue.h"
#include "shell/exitPath.h"
#include "simlink/notifications.h"
#include "shell/mainLoop.h"
#include "shell/mainWindowProc.h"
#include "shellFixture.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

using namespace std::chrono_literals;

namespace {

// Runs the real exit path with its two outward effects replaced: sleeps are recorded instead of
// waited for, and window messages are collected instead of posted. A 45 second countdown thus
// takes almost no time. The exit runs on its own thread, so the recorded lists are guarded by
// m_mutex.
class ExitPath : public ShellFolder {
protected:
    void SetUp() override
    {
        ShellFolder::SetUp();
        // Taken before any exit starts; the exit thread has ended once g_activeThreads is back at
        // this number.
        m_baseThreads = g_activeThreads.load();
        gf_installExitPath();
        g_exitPathHooks.sleep = [this](std::chrono::milliseconds duration) {
            std::function<void(std::chrono::milliseconds)> observer;
            {
                std::lock_guard lock(m_mutex);
                m_sleeps.push_back(duration);
                // The observer is copied under the lock but called after it is released. An
                // observer may request a close or read the display, and std::mutex is not
                // recursive, so a way back into these hooks while holding it would deadlock.
                observer = m_onSleep;
            }
            if (observer) observer(duration);
        };
        g_exitPathHooks.post = [this](uint32_t message) {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(message);
        };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so threads still running have to end before it is torn
        // down.
        waitFor([this] { return g_activeThreads.load() == m_baseThreads; });
        // A restart can clear both scan flags; they are global and would carry over into the next
        // test.
        SCAN_LIVERIES.current = true;
        SCAN_AIRPORTS.current = true;
        ShellFolder::TearDown();
    }
    // Waits until the exit thread posted its message and ended.
    std::vector<uint32_t> posted()
    {
        EXPECT_TRUE(waitFor([this] {
            std::lock_guard lock(m_mutex);
            // Both conditions are needed: the message alone may arrive while the exit thread is
            // still finishing, and the thread count alone is also at its base before the exit has
            // begun.
            return !m_posted.empty() && g_activeThreads.load() == m_baseThreads;
        }));
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    int countSleeps(std::chrono::milliseconds duration)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_sleeps.begin(), m_sleeps.end(), duration));
    }

    std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_sleeps;
    std::vector<uint32_t> m_posted;
    // Called on the thread that sleeps. Tests set it before requesting the exit and clear it after
    // posted() has returned, when no exit thread can be calling it.
    std::function<void(std::chrono::milliseconds)> m_onSleep;
    int32_t m_baseThreads = 0;
};

TEST_F(ExitPath, CloseLogsItEmptiesTheDestinationAndBlockAndQuits)
{
    // Both settings get a value first, so that the empty values found in the saved parameters
    // prove that the exit cleared them.
    DESTINATION.set("EHAM");
    BLOCK_CALLSIGN.set("KLM1");
    gf_requestClose();
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM});
    const std::string log = logText();
    EXPECT_NE(log.find("Exiting: USER CLOSED SIM"), std::string::npos);
    EXPECT_NE(log.find("User closed Corvane"), std::string::npos);
    EXPECT_NE(parametersText().find("name=\"DESTINATION\" value=\"\""), std::string::npos);
    EXPECT_NE(parametersText().find("name=\"BLOCK_CALLSIGN\" value=\"\""), std::string::npos);
    EXPECT_TRUE(g_closing.load());
    EXPECT_FALSE(g_exiting.load());
    EXPECT_FALSE(g_restarting.load());
    EXPECT_EQ(countSleeps(5000ms), 0) << "only a system error keeps its error 5 s longer";
    EXPECT_EQ(countSleeps(500ms), 1);
}

TEST_F(ExitPath, RestartsCountDownAndOnlyTheSimulatorSwitchKeepsTheScans)
{
    struct Case {
        ExitReason reason;
        int countdown;
        bool scansKept;
    } cases[] = {
        {ExitReason::RESTART, 45, false},
        {ExitReason::RESTART_IPP, 3, true},
        {ExitReason::RESTART, 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.countdown);
        {
            // Without clearing, posted() would find the previous row's message and return before
            // this row's exit had run, and the sleeps of all rows would add up.
            std::lock_guard lock(m_mutex);
            m_sleeps.clear();
            m_posted.clear();
        }
        SCAN_LIVERIES.current = true;
        SCAN_AIRPORTS.current = true;
        std::vector<std::string> shown;
        // Samples the status text at each one-second sleep, which gives the texts in the order a
        // user would see them.
        m_onSleep = [&](std::chrono::milliseconds duration) {
            if (duration == 1000ms) shown.push_back(gf_displayText(MainWindow::statusText));
        };
        // The log keeps the lines of earlier rows, so only the difference tells what this row
        // wrote.
        const std::size_t linesBefore = countOf(logText(), "Restarting after");
        gf_requestExit(row.reason, row.countdown);
        EXPECT_EQ(posted(), std::vector<uint32_t>{WM_START_RUN});
        m_onSleep = nullptr;
        // One second of the exit's own (step 9) plus one per second counted down.
        EXPECT_EQ(countSleeps(1000ms), 1 + row.countdown);
        if (row.countdown == 45) {
            // Index 0 is the exit's own second, before the countdown; 1 to 45 are the countdown
            // from 45 down to 1, which makes 46 samples. The last one also checks the singular
            // "second".
            ASSERT_EQ(shown.size(), 46u);
            EXPECT_EQ(shown[1], "Restarting after 45 seconds");
            EXPECT_EQ(shown.back(), "Restarting after 1 second");
        }
        // The countdown is logged once, not once per second, and a countdown of 0 logs nothing.
        EXPECT_EQ(countOf(logText(), "Restarting after") - linesBefore, row.countdown > 0 ? 1u : 0u);
        EXPECT_EQ(SCAN_LIVERIES.current.load(), row.scansKept);
        EXPECT_EQ(SCAN_AIRPORTS.current.load(), row.scansKept);
        // After a restart the reason and the exiting flag are back at their starting values, so
        // the next row's request is accepted as a new exit; g_restarting stays set for the run to
        // come.
        EXPECT_EQ(g_exitReason.load(), ExitReason::NOT_YET_SET);
        EXPECT_FALSE(g_exiting.load());
        EXPECT_FALSE(g_closing.load());
        EXPECT_TRUE(g_restarting.load());
    }
    EXPECT_NE(logText().find("Prepare for a restart ..."), std::string::npos);
}

TEST_F(ExitPath, TwoRequestsAtOnceGiveOneExit)
{
    // Either thread may win the race. Both reasons end the program, so the expected message does
    // not depend on the order, and a single "Exiting: " line shows that the loser started no
    // second exit.
    std::thread other([] { gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0); });
    gf_requestClose();
    other.join();
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM});
    EXPECT_EQ(countOf(logText(), "Exiting: "), 1u);
}

TEST_F(ExitPath, CloseDuringTheCountdownQuitsInsteadOfRestarting)
{
    int countdownSleeps = 0;
    m_onSleep = [&](std::chrono::milliseconds duration) {
        // The first one-second sleep is the exit's own, so the third falls in the countdown's
        // second step, with 44 seconds shown. The close is requested from inside the sleep, while
        // the restart is still in progress.
        if (duration == 1000ms && ++countdownSleeps == 3) gf_requestClose();
    };
    gf_requestExit(ExitReason::RESTART, 45);
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM}) << "no new run beside the quit";
    m_onSleep = nullptr;
    // A loose bound: the full countdown would give 46 such sleeps, and the exact step at which it
    // notices the close is left open.
    EXPECT_LT(countSleeps(1000ms), 10) << "the countdown stopped";
    EXPECT_EQ(countOf(logText(), "Exiting: "), 1u) << "no second exit";
    EXPECT_NE(logText().find("User closed Corvane"), std::string::npos);
}

TEST_F(ExitPath, AFailureInsideTheExitIsShownAndStillQuits)
{
    // The cast forces in the bare number 9 to make the exit fail, and FinalExit is called
    // directly, so this runs on the test's own thread.
    g_exitReason = static_cast<ExitReason>(9);
    g_exiting = false;
    FinalExit(0);
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM});
    // rfind with position 0 can only match at the start, so this is a starts-with test; the rest
    // of the message is left open.
    EXPECT_EQ(gf_displayText(MainWindow::errorText).rfind("FinalExit: ", 0), 0u)
        << gf_displayText(MainWindow::errorText);
}

TEST_F(ExitPath, TheReporterShowsEachKindAndEndsTheProgramOnlyForSystemFailures)
{
    std::vector<ExitReason> requests;
    // Replaces the real exit handler by a recorder, so rows that end the program only leave an
    // entry in requests.
    gf_setExitHandler([&](ExitReason reason, int) { requests.push_back(reason); });
    struct Case {
        const char* kind;
        // Each row throws its own type, since the reporter tells the kinds apart by type. User
        // error 81 is shown with its number, while 99 shows its text alone.
        std::function<void()> raise;
        std::string shown;
        bool exits;
    } cases[] = {
        {"user error", [] { throw qel::UserErrorException(81, "too many"); }, "81: too many", false},
        {"user error 99", [] { throw qel::UserErrorException(99, "New version"); }, "New version", false},
        {"format error", [] { throw fmt::format_error("bad spec"); }, "format error: bad spec", false},
        {"allocation", [] { throw std::bad_alloc(); }, "mainLoop: std::bad_alloc", true},
        {"out of range", [] { throw std::out_of_range("at"); }, "mainLoop: at", true},
        {"system error", [] { throw qel::SysErrorException(40, "disk"); }, "mainLoop: sys error 40: disk", true},
        {"other standard", [] { throw std::logic_error("logic"); }, "mainLoop: logic", true},
        {"anything else", [] { throw 7; }, "Unknown exception", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        requests.clear();
        g_exitReason = ExitReason::NOT_YET_SET;
        // Clears the text of the previous row, which could otherwise pass for this row's result.
        gf_clearError();
        try {
            row.raise();
        } catch (...) {
            // Gets only the name of the place and takes the exception from the one being handled,
            // so it has to be called inside a catch block.
            handleException("mainLoop");
        }
        EXPECT_EQ(gf_displayText(MainWindow::errorText), row.shown);
        EXPECT_EQ(requests.size(), row.exits ? 1u : 0u);
        // EXPECT does not stop the test, so the check for an empty list keeps requests[0] valid
        // when the count above was wrong.
        if (row.exits && !requests.empty()) {
            EXPECT_EQ(requests[0], ExitReason::SYSTEM_ERROR);
        }
    }
    g_exitReason = ExitReason::NOT_YET_SET;
}

TEST_F(ExitPath, MainLoopWithoutTicksStillEndsAtAnExitAndHandsOverItsAircraft)
{
    g_simRunning = true;
    g_secondTick = false;
    // The future returned by std::async waits in its destructor, so a loop that does not end would
    // hang the test here instead of leaving a thread behind.
    auto loop = std::async(std::launch::async, [] { mainLoop(); });
    EXPECT_EQ(loop.wait_for(50ms), std::future_status::timeout) << "the loop runs";
    gf_requestClose();
    EXPECT_EQ(loop.wait_for(1s), std::future_status::ready) << "ended within a second without a tick";
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM});
    const std::string log = logText();
    // Neither side of the handover may have run into its timeout: not the loop removing its
    // aircraft, and not the exit waiting for the loop.
    EXPECT_EQ(log.find("did not remove its aircraft in time"), std::string::npos);
    EXPECT_EQ(log.find("did not come for the main loop"), std::string::npos);
    g_simRunning = false;
}


TEST_F(ExitPath, AnErrorInTheMainLoopEndsTheRunWithItsErrorShown)
{
    // Twenty liveries the simulator cannot create: the run's user error 81 in the middle of a step.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 20; ++i) list.push_back("Uncreatable " + std::to_string(i));
        return list;
    }();
    for (int i = 0; i < 20; ++i) {
        LiveAircraft live;
        live.hexid = 20000 + static_cast<uint32_t>(i);
        live.callsign = "TST" + std::to_string(i);
        live.liveryTitle = titles[static_cast<std::size_t>(i)];
        live.simState = g_simQueued;
        g_liveAircraft.push_back(live);
        // The notification's code is the hexid given above (20000 to 20019), which ties each
        // failure to its queued aircraft. Every title is different, so twenty distinct titles
        // fail.
        gf_postSimNotification({.code = live.hexid, .kind = SimNotificationKind::CreationFailed});
    }
    g_simRunning = false;  // the idle step handles the notifications
    auto loop = std::async(std::launch::async, [] { mainLoop(); });
    ASSERT_EQ(loop.wait_for(10s), std::future_status::ready) << "no dead loop";
    EXPECT_EQ(posted(), std::vector<uint32_t>{WM_END_PROGRAM}) << "the run ends";
    EXPECT_EQ(gf_displayText(MainWindow::errorText).rfind("81: ", 0), 0u) << "its error stays shown";
    EXPECT_NE(logText().find("Exiting: SYSTEM ERROR"), std::string::npos);
    {
        // The flag belongs to the report queue and is read under the queue's mutex.
        std::lock_guard lock(g_reportQueueMutex);
        EXPECT_FALSE(g_acceptReports) << "no reports for a loop that no longer runs";
    }
    // Both records are global; left filled, they would count towards the failures of a later test.
    g_uncreatableTitles.clear();
    g_creationFailures.clear();
}

} // namespace
