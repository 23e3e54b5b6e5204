#include "shell/exitPath.h"
#include "platform/threadName.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/exceptions.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/intake.h"
#include "liveai/liveTrafficHooks.h"
#include "liveai/staticParked.h"
#include "liveries/matching.h"
#include "parking/parkAirportChoice.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/udpReader.h"
#include "shell/guiRequests.h"
#include "shell/mainLoop.h"
#include "shell/mainWindowProc.h"
#include "shell/startUp.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

using namespace std::chrono_literals;

ExitPathHooks g_exitPathHooks;

namespace {

constexpr int g_threadWaits = 61;
constexpr auto g_threadWait = 100ms;
// How long creations still in flight at the end of a run are waited for (each goes as soon as the
// simulator reports its object), and the step of that wait.
constexpr auto g_creationsWait = 5s;
constexpr auto g_creationsWaitStep = 10ms;
// How long the two sides of the aircraft removal wait for each other at most: the loop's removal
// includes the wait for creations in flight.
constexpr auto g_handOverWait = g_creationsWait + 5s;

void lf_defaultSleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + duration);
}

void lf_defaultPost(uint32_t message)
{
    if (platform::Hwnd window = MainWindow::mainHwnd.load()) platform::postMessage(window, message, 0, 0);
}

void lf_sleep(std::chrono::milliseconds duration)
{
    if (g_exitPathHooks.sleep) g_exitPathHooks.sleep(duration);
    else lf_defaultSleep(duration);
}

void lf_post(uint32_t message)
{
    if (g_exitPathHooks.post) g_exitPathHooks.post(message);
    else lf_defaultPost(message);
}

// The hand-over between the exit and the run thread's main loop.
struct RemovalHandOver {
    std::mutex mutex;
    std::condition_variable changed;
    bool loopActive = false;    // the main loop runs (or is finishing its part)
    bool removalPhase = false;  // the exit has stopped the readers: the aircraft may go now
    bool removalDone = false;   // the loop has removed them
};
RemovalHandOver g_handOver;

// Steps 6 to 8: the live aircraft, the static ones and every queued removal to the simulator.
// Run thread, at the end of its main loop.
void lf_removeRunAircraft()
{
    constexpr int waitSteps = static_cast<int>(g_creationsWait / g_creationsWaitStep);
    int waited = 0;
    try {
        // The simulator link still runs: it sends the removals and reports the objects still coming.
        gf_removeEveryAiObject([&] {
            // A simulator that went reports nothing more.
            if (waited++ >= waitSteps || !MainWindow::simConnected.load()) return false;
            lf_sleep(g_creationsWaitStep);
            return true;
        });
    } catch (...) {
        handleException("lf_removeRunAircraft");
    }
    if (gf_creationsInFlight())
        gf_logWarning(qel::format("creations not reported by the simulator within {} s are left behind",
                                  std::chrono::duration_cast<std::chrono::seconds>(g_creationsWait).count()));
    gf_sendQueuedRemovals();
    g_hexidLiveries.clear();
}

// Step 15: the static parked aircraft go and what was learned at the park airport is saved. The run
// thread does it at the end of its main loop; the exit itself only where no loop ran, once the run
// thread has ended.
void lf_leaveParkAirport()
{
    if (gf_parkAirportView().isSet()) gf_leaveParkAirport();
}

// The exit's side of the hand-over: tells the loop that the aircraft may go and waits for it.
void lf_handOverRemoval()
{
    std::unique_lock lock(g_handOver.mutex);
    g_handOver.removalPhase = true;
    g_handOver.changed.notify_all();
    // No main loop: either it ended and removed its aircraft already, or the run is still starting
    // and has none in the simulator.
    if (!g_handOver.loopActive) return;
    if (!g_handOver.changed.wait_for(lock, g_handOverWait, [] { return g_handOver.removalDone; }))
        gf_logWarning("the main loop did not remove its aircraft in time");
}

void lf_resetHandOver()
{
    std::lock_guard lock(g_handOver.mutex);
    g_handOver.loopActive = false;
    g_handOver.removalPhase = false;
    g_handOver.removalDone = false;
}

// Step 17: the run state back to that of a first start, for the next run.
void lf_resetForRestart(ExitReason reason)
{
    gf_clearError();
    gf_clearStatus();
    gf_resetReaders();
    if (reason == ExitReason::RESTART) {
        for (CheckBoxParameter* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
            scan->current = false;
            scan->save();
        }
    }
    g_secondTick.exchange(false);
    g_readerError.exchange(false);
    g_rtProfessional = false;
    g_userSnapshot = UserAircraftData{};
    gf_resetMainLoopState();
    g_blockCallsignRequest.exchange(false);
    g_objectIdRequest.exchange(false);
    gf_setTrafficRadius(LATERAL_RANGE.clamp(LATERAL_RANGE.current.load()));
    // The client was joined above; its connection, queues and user aircraft go now.
    gf_resetSimLinkState();
    gf_resetLiveTraffic();
    MainWindow::resetDisplayState();
}

// Step 14 for an exit that does not restart.
void lf_savesOfAQuit()
{
    g_restarting = false;
    DESTINATION.set("");
    BLOCK_CALLSIGN.set("");
    gf_logMatchingSummary();
    gf_logUnmatchedTypes();
}

// Waits for the other threads (step 16), and for the run thread in any case before a restart: a
// new run must never start beside the old one. A close while waiting turns the restart into a quit.
void lf_waitForThreads(bool restart)
{
    for (int waits = 0; g_activeThreads.load() > 1 && waits < g_threadWaits; ++waits) lf_sleep(g_threadWait);
    if (!restart) return;
    bool said = false;
    while (g_runThreadActive.load() && !g_closing.load()) {
        if (!said) gf_logWarning("the run thread has not ended yet; the restart waits for it");
        said = true;
        lf_sleep(g_threadWait);
    }
}

} // namespace

void gf_resetExitPathHooks()
{
    g_exitPathHooks = {};
}

void handleException(std::string_view function)
{
    if (!std::current_exception()) return;
    try {
        throw;
    } catch (const qel::UserErrorException& error) {
        gf_showError(error.what());
    } catch (const fmt::format_error& error) {
        gf_showError(qel::format("format error: {}", error.what()));
    } catch (const std::exception& error) {
        // Out of memory, out of range, runtime errors and the rest: the program cannot go on.
        gf_showError(qel::format("{}: {}", function, error.what()));
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    } catch (...) {
        gf_showError("Unknown exception");
    }
}

void lf_restartCountdown(int seconds)
{
    if (seconds <= 0) return;
    gf_logFlushed(qel::format("Restarting after {} seconds\n\n\n\n\n", seconds));
    for (int remaining = seconds; remaining >= 1; --remaining) {
        // This exit holds g_exiting until the new run is asked for, so only a close can stop it.
        if (g_closing.load()) return;
        gf_setStatus(qel::format("Restarting after {} second{}", remaining, remaining == 1 ? "" : "s"), false);
        lf_sleep(1000ms);
    }
}

void FinalExit(int countdownSeconds)
{
    ActiveThreadCount counted;
    g_exiting.exchange(true);
    bool posted = false;
    try {
        const ExitReason reason = g_exitReason.load();
        const std::string_view name = gf_exitReasonName(reason);
        if (name.empty())
            throw std::out_of_range(qel::format("no exit reason {}", static_cast<int32_t>(reason)));
        gf_logFlushed(qel::format("Exiting: {}", name));
        if (reason == ExitReason::RESTART) gf_setStatus("Prepare for a restart ...", true);
        gf_stopReaders();
        lf_sleep(500ms);
        lf_handOverRemoval();
        lf_sleep(1000ms);
        gf_closeRealTrafficLink();
        if (reason == ExitReason::SYSTEM_ERROR) {
            lf_sleep(5000ms);
        } else if (reason == ExitReason::USER_CLOSED_SIM) {
            gf_log(qel::format("User closed {}", g_productName));
            g_closing.exchange(true);
        }
        // Joined, not only asked: its connection and queues are reset below, never under its feet.
        gf_stopSimClient();
        gf_removeFlightPlanFolder();
        bool restart = reason == ExitReason::RESTART || reason == ExitReason::RESTART_IPP;
        if (restart) g_restarting = true;
        else lf_savesOfAQuit();
        lf_waitForThreads(restart);
        if (!g_runThreadActive.load()) lf_leaveParkAirport();
        else gf_logWarning("the run thread still runs: its park airport is left as it is");
        if (restart && !g_closing.load()) {
            lf_resetForRestart(reason);
            lf_restartCountdown(countdownSeconds);
        }
        if (restart && g_closing.load()) {
            // The window was closed during the restart: the program ends instead.
            gf_log(qel::format("User closed {}", g_productName));
            lf_savesOfAQuit();
            restart = false;
        }
        if (!restart) g_removedGhosts.clear();
        lf_resetHandOver();
        // A quit keeps its reason: nothing may ask for another exit while the window goes.
        if (restart) g_exitReason = ExitReason::NOT_YET_SET;
        g_exiting.exchange(false);
        posted = true;
        lf_post(restart ? WM_START_RUN : WM_END_PROGRAM);
    } catch (...) {
        handleException("FinalExit");
    }
    // Whatever failed, the program still reaches its end.
    if (!posted) lf_post(WM_END_PROGRAM);
    gf_flushLog();
}

void gf_requestClose()
{
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    // Dropped when another exit runs (or a restart counts down): that one ends in a quit now.
    if (g_exitReason.load() != ExitReason::USER_CLOSED_SIM) g_closing.exchange(true);
}

void gf_installExitPath()
{
    gf_setExitHandler([](ExitReason /*reason*/, int countdownSeconds) {
        // Raises the system's thread error to the caller when no thread can be started.
        std::thread([countdownSeconds] {
            platform::gf_setThreadName("exit");
            FinalExit(countdownSeconds);
        }).detach();
    });
}

bool gf_mainLoopStarts()
{
    std::lock_guard lock(g_handOver.mutex);
    if (g_handOver.removalPhase) return false;
    g_handOver.loopActive = true;
    return true;
}

void gf_mainLoopEnds()
{
    std::unique_lock lock(g_handOver.mutex);
    if (!g_handOver.loopActive) return;
    // Every way out of the loop comes with an exit (seen, or requested by the loop's error report).
    if (!g_handOver.changed.wait_for(lock, g_handOverWait, [] { return g_handOver.removalPhase; }))
        gf_logWarning("the exit did not come for the main loop's aircraft");
    lock.unlock();
    lf_removeRunAircraft();
    lf_leaveParkAirport();
    lock.lock();
    g_handOver.removalDone = true;
    g_handOver.loopActive = false;
    g_handOver.changed.notify_all();
}
