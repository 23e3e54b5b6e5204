#pragma once
// A simulated simulator, the link's thread connected to it, a log in a temporary folder, and the
// exit requests and notifications the link makes, for the link's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "platform/simulator.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"
#include "simlink/notifications.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"
#include "support/tempDir.h"

// Polls a condition every millisecond (at most two seconds).
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct ExitRequest {
    ExitReason reason;
    int countdown;
};

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override { prepare(simc::SimulatorConfig{}, false); }

    // Link state, log, hooks and a simulator of the given kind (not yet connected).
    void prepare(simc::SimulatorConfig config, bool msfs2020) {
        gf_stopSimClient();
        gf_resetSimLinkState();
        g_simRequestError.store(false);
        g_exiting.store(false);
        g_closing.store(false);
        g_exitReason.store(ExitReason::NOT_YET_SET);  // as the restart reset leaves it
        MSFS_2020.current.store(msfs2020);
        {
            std::lock_guard lock(g_simNotificationMutex);
            g_simNotifications.clear();
        }
        {
            std::lock_guard lock(g_statusMutex);
            MainWindow::statusText.clear();
            MainWindow::errorText.clear();
            MainWindow::simulatorText.clear();
            MainWindow::userAircraftText.clear();
        }
        gf_closeLog();
        gf_openLogAt(m_dir / "Log.txt");
        gf_setExitHandler([this](ExitReason reason, int countdown) {
            std::lock_guard lock(m_exitMutex);
            m_exits.push_back({reason, countdown});
        });
        g_simLinkHooks = SimLinkHooks{};
        // Short waits keep the retry and the closed-simulator tests fast and free of load timing.
        g_simClientTimes = SimClientTimes{std::chrono::milliseconds(20), std::chrono::milliseconds(50)};
        m_sim = std::make_shared<simc::Simulator>(config);
        m_sim->setInstalledTitles({"Airbus A320 Lufthansa", "Boeing 737-800 Ryanair"});
        m_sim->placeUserOnStand(50.0333, 8.5706, 1.0);
        m_sim->setZuluTime(2025, 22, 3600);
        simc::Simulator::install(m_sim);
    }

    void TearDown() override {
        gf_stopSimClient();
        g_simDispatchWakeups = nullptr;
        gf_resetSimLinkState();
        simc::Simulator::uninstall();
        gf_setExitHandler(nullptr);
        g_simLinkHooks = SimLinkHooks{};
        g_simClientTimes = SimClientTimes{};
        gf_closeLog();
    }

    // Starts the link's thread and waits until the OPEN message was handled.
    void connect() {
        gf_startSimClient();
        ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }));
        ASSERT_TRUE(m_sim->waitIdle());
    }

    // Runs frames one at a time, each fully dispatched before the next.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            m_sim->runFrames(1);
            ASSERT_TRUE(m_sim->waitIdle());
        }
    }

    // A flight runs and the user position is known (as the start of a run waits for it).
    void flightRunning() {
        m_sim->startFlight();
        ASSERT_TRUE(m_sim->waitIdle());
        gf_requestUserOnGroundEverySecond();
        gf_requestUserPosition();
        frames(31);
        ASSERT_TRUE(g_userPositionKnown.load());
    }

    std::string log() {
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }

    std::vector<ExitRequest> exits() {
        std::lock_guard lock(m_exitMutex);
        return m_exits;
    }

    std::vector<SimNotification> notifications() {
        std::lock_guard lock(g_simNotificationMutex);
        return g_simNotifications;
    }

    std::string errorText() { return gf_displayText(MainWindow::errorText); }

    TempDir m_dir;
    std::shared_ptr<simc::Simulator> m_sim;
    std::mutex m_exitMutex;
    std::vector<ExitRequest> m_exits;
};
