// The start of a run against the simulated simulator, stepped by the waits themselves: the flight
// and position waits, a close while waiting, the wait for the first traffic.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <memory>
#include <numeric>
#include <vector>

#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "platform/simulator.h"
#include "realtraffic/display.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/udpReader.h"
#include "realtraffic/weatherReader.h"
#include "shell/exitPath.h"
#include "shell/mainWindowProc.h"
#include "shell/session.h"
#include "shellFixture.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

using namespace std::chrono_literals;

namespace {

// A stepped version of the run start's waits: the replaced sleep notes its duration, advances the
// simulator by it and then calls m_script with the 1-based number of that sleep. A test can so
// make a flight, a position or a close arrive at an exact point of a wait, and afterwards read
// from m_sleeps how long the code meant to sleep.
class RunStart : public ShellFolder {
protected:
    void SetUp() override
    {
        ShellFolder::SetUp();
        MSFS_2020.current = true;
        g_simClientTimes = SimClientTimes{20ms, 50ms};
        simc::SimulatorConfig config;
        config.kind = simc::SimulatorKind::Msfs2020;
        m_sim = std::make_shared<simc::Simulator>(config);
        m_sim->setUserAircraft("Corvane test aircraft", "A320");
        m_sim->placeUserOnStand(52.3068, 4.7590, 0);
        // Installed before the client starts, since the two checks below expect the client to have
        // connected to this simulator and its work to be finished before a test begins.
        simc::Simulator::install(m_sim);
        gf_startSimClient();
        ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }));
        ASSERT_TRUE(m_sim->waitIdle());
        // Each sleep of the start runs the simulator for that long, then the test's script.
        g_sessionSleep = [this](std::chrono::milliseconds duration) {
            m_sleeps.push_back(duration);
            // 30 frames per slept second, rounded down: 100 ms runs 3 frames, 200 ms 6, 500 ms 15
            // and 2000 ms 60. A sleep below 34 ms would run none.
            m_sim->runFrames(static_cast<int>(duration.count() * 30 / 1000));
            m_sim->waitIdle();
            // The current sleep is already in m_sleeps, so the first call gets 1 and
            // m_sleeps.back() is the sleep in progress.
            if (m_script) m_script(static_cast<int>(m_sleeps.size()));
        };
    }
    void TearDown() override
    {
        // The hook holds this fixture's pointer, so it goes first. The client is stopped before
        // its simulator is uninstalled.
        g_sessionSleep = nullptr;
        gf_stopSimClient();
        gf_resetSimLinkState();
        simc::Simulator::uninstall();
        g_simClientTimes = SimClientTimes{};
        g_lastTrafficTime = 0;
        ShellFolder::TearDown();
    }
    int sleepsOf(std::chrono::milliseconds duration) const
    {
        return static_cast<int>(std::count(m_sleeps.begin(), m_sleeps.end(), duration));
    }
    // Milliseconds slept from sleep number `from` (1-based) on.
    int64_t sleptFrom(std::size_t from) const
    {
        // With five sleeps, from = 4 adds sleeps 4 and 5; a from beyond the last sleep gives 0.
        int64_t total = 0;
        for (std::size_t i = from; i <= m_sleeps.size(); ++i) total += m_sleeps[i - 1].count();
        return total;
    }

    std::shared_ptr<simc::Simulator> m_sim;
    std::vector<std::chrono::milliseconds> m_sleeps;
    std::function<void(int sleep)> m_script;
};

// Sleep 5 starts the flight, so exactly five sleeps of 100 ms belong to the flight wait. The
// position comes at sleep 9, so at least sleeps 6 to 9 must be those of the position wait, 500 or
// 200 ms long.
TEST_F(RunStart, WaitsForTheFlightThenForAPositionOutsideTheNullBox)
{
    m_sim->setUserPositionUnknown();
    m_script = [this](int sleep) {
        if (sleep == 5) {  // the simulator leaves its menu
            m_sim->startFlight();
            // The sleep returns only when the flag has come through the client. Without this the
            // flight wait could look too early and sleep a sixth time, and the exact count of 5
            // would fail.
            waitFor([] { return g_simRunning.load(); });
        }
        if (sleep == 9) m_sim->placeUserOnStand(52.3068, 4.7590, 0);   // the flight is loaded
    };
    EXPECT_TRUE(lf_waitForFlight());
    EXPECT_EQ(sleepsOf(100ms), 5) << "nothing but the flight wait until it runs";
    EXPECT_GE(sleepsOf(500ms) + sleepsOf(200ms), 4) << "(0, 0) is no position";
    EXPECT_TRUE(g_userPositionKnown.load());
    const UserAircraftData user = gf_userAircraft();
    EXPECT_NEAR(user.latitude, 52.3068, 1e-6);
    // Waiting long for a position must not be booked as failing requests.
    EXPECT_EQ(logText().find("SimConnect request ac gnd/air fails"), std::string::npos);
    EXPECT_EQ(g_simRequestFailures.load(), 0);
}

TEST_F(RunStart, ACloseWhileWaitingEndsTheWaitWithinHalfASecond)
{
    struct Case {
        const char* wait;
        bool flight;
        bool position;
    } cases[] = {
        {"for the flight", false, false},
        {"for the position", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.wait);
        // Sleep numbers start at 1 again for the second row; otherwise its script would never see
        // sleep 3.
        m_sleeps.clear();
        g_closing = false;
        if (row.flight) m_sim->startFlight();
        else m_sim->stopFlight();
        m_sim->waitIdle();
        if (!row.position) m_sim->setUserPositionUnknown();
        std::size_t closedAt = 0;
        m_script = [&](int sleep) {
            if (sleep == 3) {
                g_closing = true;
                closedAt = static_cast<std::size_t>(sleep);
            }
        };
        // A wait that returned before its third sleep would leave closedAt at 0, which the next
        // check catches before the sum is taken.
        EXPECT_FALSE(lf_waitForFlight());
        ASSERT_GT(closedAt, 0u);
        // Only sleeps begun after the close count: with the close in sleep 3 the sum starts at
        // sleep 4, so one more sleep of 500 ms is allowed and nothing on top of it.
        EXPECT_LE(sleptFrom(closedAt + 1), 500) << "back within 0.5 s of the close";
    }
    g_closing = false;
}

TEST_F(RunStart, TrafficAfterOnePointTwoSecondsEndsTheWaitAfterTwelveSleeps)
{
    g_lastTrafficTime = 0;
    m_script = [](int sleep) {
        // Set from inside the twelfth sleep, after 12 x 100 ms = 1.2 s. The wait may notice it at
        // once or after one more sleep, hence 12 or 13 below.
        if (sleep == 12) g_lastTrafficTime = 1767225600.5;
    };
    const int sleeps = lf_waitForTraffic();
    EXPECT_GE(sleeps, 12);
    EXPECT_LE(sleeps, 13);
    EXPECT_EQ(logText().find("No traffic in this region?"), std::string::npos);
}

TEST_F(RunStart, NoTrafficWaitsFifteenSecondsAndSaysSo)
{
    g_lastTrafficTime = 0;
    m_script = nullptr;
    // 150 sleeps of 100 ms make the 15 seconds; the replaced sleep runs 3 frames for each instead
    // of letting that time pass.
    EXPECT_EQ(lf_waitForTraffic(), 150);
    EXPECT_NE(logText().find("No traffic in this region?"), std::string::npos);
}

} // namespace

namespace {

// For /proc/self/fd the count includes the descriptor that the iteration itself holds open. It is
// in the earlier and the later figure alike, so comparing the two still works.
std::size_t entriesIn(const char* folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST_F(RunStart, FiftyRestartsLeaveNoThreadDescriptorOrConnection)
{
    gf_installExitPath();
    std::mutex mutex;
    std::vector<uint32_t> posted;
    // The exit path neither pauses nor reaches a window here: its messages are collected in
    // posted, under a mutex because they can come from another thread than the test's.
    g_exitPathHooks.sleep = [](std::chrono::milliseconds) {};
    g_exitPathHooks.post = [&](uint32_t message) {
        std::lock_guard lock(mutex);
        posted.push_back(message);
    };
    auto postedCount = [&] {
        std::lock_guard lock(mutex);
        return posted.size();
    };
    // Settled first: the link of the fixture is connected.
    gf_startWeatherReader(0);
    gf_startTrafficReader(0);
    ASSERT_TRUE(waitFor([] { return g_weatherReader.running.load() && g_trafficReader.running.load(); }));
    // The baselines are taken with the link and both readers running, and the end of the test
    // restores just that state before comparing.
    const std::size_t descriptors = entriesIn("/proc/self/fd");
    const std::size_t threads = entriesIn("/proc/self/task");
    const int32_t counted = g_activeThreads.load();
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        // The first run uses the client of SetUp and the readers started above; later runs must
        // start all three anew.
        if (run > 1) {
            // What the next run starts again: the link and the two readers.
            gf_startSimClient();
            ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }));
            ASSERT_TRUE(gf_startWeatherReader(0));
            ASSERT_TRUE(gf_startTrafficReader(0));
            ASSERT_TRUE(waitFor([] { return g_weatherReader.running.load() && g_trafficReader.running.load(); }));
        }
        gf_requestExit(ExitReason::RESTART_IPP, 0);
        ASSERT_TRUE(waitFor([&] { return postedCount() == static_cast<std::size_t>(run); }));
        // Three threads fewer than the baseline: the simulator link, the weather reader and the
        // traffic reader. Waiting for this before the next start keeps the runs from overlapping.
        ASSERT_TRUE(waitFor([&] { return g_activeThreads.load() == counted - 3; })) << g_activeThreads.load();
        EXPECT_EQ(m_sim->openConnections(), 0u);
    }
    // The state of the first run, all threads of the runs gone: the link and the readers again.
    gf_startSimClient();
    ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }));
    ASSERT_TRUE(gf_startWeatherReader(0));
    ASSERT_TRUE(gf_startTrafficReader(0));
    ASSERT_TRUE(waitFor([] { return g_weatherReader.running.load() && g_trafficReader.running.load(); }));
    // Polled, as the kernel may list an ended thread a moment longer than the program's own count
    // does.
    EXPECT_TRUE(waitFor([&] { return entriesIn("/proc/self/task") == threads; })) << entriesIn("/proc/self/task");
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);
    EXPECT_EQ(g_activeThreads.load(), counted);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_START_RUN), 50);
    gf_stopReaders();
    g_restarting = false;
}

} // namespace

namespace {

TEST_F(RunStart, AerowinxKeepsTheRealTrafficServerClosedButTheReadersStart)
{
    setenv("CORVANE_TRAFFIC_PORT", "0", 1);
    setenv("CORVANE_WEATHER_PORT", "0", 1);
    // These settings are globals that the fixture's TearDown leaves alone, so the test puts them
    // back itself at its end.
    g_rtLocal = true;
    AEROWINX.current = true;
    g_rtProfessional = true;
    m_sim->startFlight();
    // The run starts its own client, as after a restart's reset: no flight known yet.
    gf_stopSimClient();
    gf_resetSimLinkState();
    gf_installExitPath();
    std::atomic<int> posts{0};
    g_exitPathHooks.sleep = [](std::chrono::milliseconds) {};
    g_exitPathHooks.post = [&](uint32_t) { ++posts; };
    bool readersSeen = false;
    bool serverClosed = false;
    bool lampOn = false;
    m_script = [&](int) {
        // The first sleep of the wait for traffic: the start is past RealTraffic and the readers.
        if (readersSeen || m_sleeps.size() < 2 || m_sleeps[m_sleeps.size() - 2] != 2000ms) return;
        readersSeen = waitFor([] { return g_weatherReader.running.load() && g_trafficReader.running.load(); });
        // Noted here and checked after lf_startSession returns, because by then the close
        // requested below may have changed them.
        serverClosed = gf_realTrafficServerPort() == 0;
        lampOn = gf_rtLampOn();
        gf_requestClose();
    };
    lf_startSession();
    EXPECT_TRUE(readersSeen) << "both readers run";
    EXPECT_TRUE(serverClosed) << "no TCP server for RealTraffic";
    EXPECT_TRUE(lampOn);
    EXPECT_FALSE(g_rtProfessional.load());
    EXPECT_EQ(logText().find("Waiting for RealTraffic"), std::string::npos) << "no handshake";
    EXPECT_TRUE(waitFor([&] { return posts.load() == 1; }));
    g_rtLocal = false;
    AEROWINX.current = false;
    unsetenv("CORVANE_TRAFFIC_PORT");
    unsetenv("CORVANE_WEATHER_PORT");
}

} // namespace

namespace {

TEST_F(RunStart, AnExitBetweenTheTwoReaderStartsLeavesNoReaderRunning)
{
    setenv("CORVANE_TRAFFIC_PORT", "0", 1);
    setenv("CORVANE_WEATHER_PORT", "0", 1);
    m_sim->startFlight();
    gf_stopSimClient();
    gf_resetSimLinkState();
    gf_installExitPath();
    g_exitPathHooks.sleep = [](std::chrono::milliseconds) {};
    g_exitPathHooks.post = [](uint32_t) {};
    bool exited = false;
    m_script = [&](int) {
        // The sleep between the weather and the traffic reader: the exit stops the readers here.
        if (exited || m_sleeps.back() != 2000ms) return;
        exited = true;
        // The flag is set before the readers are stopped, so the start finds it when it goes on
        // and must not begin another reader that nobody would stop.
        g_exiting = true;
        gf_stopReaders();
    };
    lf_startSession();
    ASSERT_TRUE(exited);
    // A thread object stays joinable until it is joined, even when its function has ended, so this
    // also catches a reader that started and quit at once.
    EXPECT_FALSE(g_trafficReader.thread.joinable()) << "a traffic reader started after the exit stopped the readers";
    // Ends a reader that is still there when the expectation above has failed.
    gf_stopReaders();
    g_exiting = false;
    unsetenv("CORVANE_TRAFFIC_PORT");
    unsetenv("CORVANE_WEATHER_PORT");
}

} // namespace
