// Restarts one after another in one process, each ending a run whose statics are being created: the
// simulator keeps none of our objects, and the heap in use stays where it was.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "airportdata/parkAirport.h"
#include "airportdata/stands.h"
#include "airportdata/standUse.h"
#include "core/runState.h"
#include "realtraffic/reportQueue.h"
#include "core/settings.h"
#include "liveries/liveryTables.h"
#include "platform/simulator.h"
#include "shell/exitPath.h"
#include "shell/mainLoop.h"
#include "shell/mainWindowProc.h"
#include "shell/session.h"
#include "shell/startUp.h"
#include "shellFixture.h"
#include "simlink/simClient.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator replaces malloc's; it counts its own bytes in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace std::chrono_literals;

namespace {

// Bytes the allocator has handed out and not got back.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

constexpr const char* kTitle = "FSLTL B738 KLM";

class RestartLoop : public ShellFolder {
protected:
    void SetUp() override
    {
        ShellFolder::SetUp();
        MSFS_2020.current = true;
        simc::SimulatorConfig config;
        config.kind = simc::SimulatorKind::Msfs2020;
        m_sim = std::make_shared<simc::Simulator>(config);
        m_sim->setInstalledTitles({kTitle});
        m_sim->setUserAircraft("Corvane test aircraft", "A320");
        m_sim->placeUserOnStand(52.3068, 4.7590, 0);
        m_sim->setTraceMoves(false);
        m_sim->startFlight();
        simc::Simulator::install(m_sim);
        m_sim->startRealTime();
        gf_installExitPath();
        g_exitPathHooks.post = [this](uint32_t message) {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(message);
        };
        g_paxTable["KLM"]["B738"].push_back(gf_keepTitle(kTitle));
    }
    void TearDown() override
    {
        gf_stopSimClient();
        gf_resetSimLinkState();
        m_sim->stopRealTime();
        simc::Simulator::uninstall();
        g_paxTable.clear();
        ShellFolder::TearDown();
    }
    std::size_t postedCount()
    {
        std::lock_guard lock(m_mutex);
        return m_posted.size();
    }
    // The heap in use by the program: the stand-in's own records of the run (its trace and the calls
    // it was sent, kept for tests) are dropped first.
    std::size_t programHeapInUse()
    {
        m_sim->clearTrace();
        m_sim->clearCallLog();
        return heapInUse();
    }
    std::size_t ourObjects() const
    {
        std::size_t n = 0;
        for (const simc::SimObject& object : m_sim->aiObjects()) n += object.atcId.starts_with("KLM");
        return n;
    }
    // What a run at the park airport begins with: its stands and a plan of statics.
    static void parkAtEham()
    {
        gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
        {
            std::lock_guard lock(g_standsMutex);
            for (int i = 0; i < 4; ++i)
                g_stands.emplace_back("G" + std::to_string(i + 1), std::vector<StandOption>{},
                                      StandPosition{52.3060 - i * 0.0012, 4.7730 + i * 0.002, 2.0}, 30.0, false, false,
                                      false);
            gf_numberStands(g_stands);
        }
        for (int stand = 1; stand <= 4; ++stand) {
            StaticParkedEntry entry;
            entry.airline = "KLM";
            entry.type = "B738";
            entry.standNumber = stand;
            entry.csPrefix = "KLM93" + std::to_string(stand);
            entry.staysNext = true;
            g_staticParkedList.push_back(entry);
        }
    }

    std::shared_ptr<simc::Simulator> m_sim;
    std::mutex m_mutex;
    std::vector<uint32_t> m_posted;
};

TEST_F(RestartLoop, EveryRestartLeavesNoObjectAndTheHeapDoesNotGrow)
{
    constexpr int runs = 20;
    std::vector<std::size_t> heap;
    std::size_t created = 0;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        gf_startSimClient();
        ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1 && g_simRunning.load(); }));
        parkAtEham();
        std::thread loop(mainLoop);
        // The restart comes at another moment of the statics' creation in each run: queued, sent,
        // counting their steps before they are ready, ready.
        std::this_thread::sleep_for(300ms + (run % 6) * 250ms);
        gf_requestExit(ExitReason::RESTART_IPP, 0);
        ASSERT_TRUE(waitFor([&] { return postedCount() == static_cast<std::size_t>(run); }, 20s));
        loop.join();
        EXPECT_EQ(ourObjects(), 0u) << "after the countdown";
        for (const simc::TraceEntry& entry : m_sim->trace()) created += entry.kind == "created";
        heap.push_back(programHeapInUse());
    }
    EXPECT_GE(created, static_cast<std::size_t>(runs / 2)) << "the runs created statics";
    const std::string log = logText();
    EXPECT_EQ(log.find("did not remove its aircraft in time"), std::string::npos);
    EXPECT_EQ(log.find("left behind"), std::string::npos);
    // Restart 5 against restart 20: what a run leaves behind would show 15 times over.
    const auto grown = static_cast<std::ptrdiff_t>(heap[19]) - static_cast<std::ptrdiff_t>(heap[4]);
    EXPECT_LT(grown, 64 * 1024) << "heap after restart 5: " << heap[4] << ", after restart 20: " << heap[19];
    g_restarting = false;
}

// The whole run each time, as the window starts it after a restart: the start-up thread with its
// settings, tables and scans, the session with the replay peer's traffic, the main loop taking the
// reports, then the restart.
TEST_F(RestartLoop, WholeRunsOneAfterAnotherKeepTheHeapInUse)
{
    const uint16_t trafficPort = freePort(SOCK_DGRAM);
    const uint16_t weatherPort = freePort(SOCK_DGRAM);
    ASSERT_TRUE(trafficPort != 0 && weatherPort != 0);
    setenv("CORVANE_TRAFFIC_PORT", std::to_string(trafficPort).c_str(), 1);
    setenv("CORVANE_WEATHER_PORT", std::to_string(weatherPort).c_str(), 1);
    DemoTraffic traffic(trafficPort, weatherPort, 4.0);
    ASSERT_EQ(traffic.error(), "");
    // The session's waits are cut short; what they wait for comes from the simulator and the peer.
    g_sessionSleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(std::min(duration, 50ms)); };
    const int32_t threads = g_activeThreads.load();
    auto takesReports = [] {
        std::lock_guard lock(g_reportQueueMutex);
        return g_acceptReports;
    };
    constexpr int runs = 20;
    std::vector<std::size_t> heap;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        gf_startStartUpThread();
        // This run's traffic reader, then its main loop taking reports.
        ASSERT_TRUE(waitFor([&] { return countOf(logText(), "Traffic Reader connected") == static_cast<std::size_t>(run) && takesReports(); },
                            60s))
            << logText();
        std::this_thread::sleep_for(1s);
        gf_requestExit(ExitReason::RESTART_IPP, 0);
        ASSERT_TRUE(waitFor([&] { return postedCount() == static_cast<std::size_t>(run); }, 30s));
        ASSERT_TRUE(waitFor([&] { return !g_runThreadActive.load() && g_activeThreads.load() == threads; }, 30s))
            << g_runThreadActive.load() << " " << g_activeThreads.load() << " of " << threads << "\n" << logText();
        heap.push_back(programHeapInUse());
    }
    unsetenv("CORVANE_TRAFFIC_PORT");
    unsetenv("CORVANE_WEATHER_PORT");
    EXPECT_NE(logText().find("Traffic Reader connected"), std::string::npos);
    const auto grown = static_cast<std::ptrdiff_t>(heap[19]) - static_cast<std::ptrdiff_t>(heap[4]);
    EXPECT_LT(grown, 64 * 1024) << "heap after restart 5: " << heap[4] << ", after restart 20: " << heap[19];
    g_restarting = false;
}

} // namespace
