#include "shell/mainLoop.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "airportdata/parkAirport.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "core/weekSlot.h"
#include "liveries/matching.h"
#include "parking/adjustment.h"
#include "parking/parkAirportChoice.h"
#include "platform/timer.h"
#include "realtraffic/display.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/udpReader.h"
#include "shell/autoRange.h"
#include "shell/counters.h"
#include "shell/exitPath.h"
#include "shell/guiRequests.h"
#include "simlink/commandQueues.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

using namespace std::chrono_literals;

std::atomic<int32_t> g_secondCounter{0};
bool g_flightStopped = false;
int32_t g_idleCountdown = 100;
bool g_parkingAdjustAnnounced = false;

namespace {

constexpr auto g_step = 10ms;
constexpr int32_t g_idleSteps = 100;
constexpr int32_t g_secondsPerDay = 86400;

// The timer resolution at 1 ms for the loop's life, however it ends.
struct FineTimerPeriod {
    FineTimerPeriod() { platform::gf_beginTimerPeriod(1); }
    ~FineTimerPeriod() { platform::gf_endTimerPeriod(1); }
    FineTimerPeriod(const FineTimerPeriod&) = delete;
    FineTimerPeriod& operator=(const FineTimerPeriod&) = delete;
};

void lf_setAcceptReports(bool accept)
{
    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = accept;
}

// The user aircraft as the run sees it.
UserAircraftData lf_user() { return gf_userAircraft(); }

bool lf_standsLoaded()
{
    std::lock_guard lock(g_standsMutex);
    return !g_stands.empty();
}

// The two phases of a pending parking adjustment, one at each 15-second step.
void lf_parkingAdjustPhase()
{
    if (!g_parkingAdjustRequest.load()) return;
    if (!g_parkingAdjustAnnounced) {
        g_parkingAdjustAnnounced = true;
        g_trafficReader.startCollectingCallsigns();
        return;
    }
    g_parkingAdjustAnnounced = false;
    gf_clearError();
    gf_clearStatus();
    if (gf_parkAirportView().isSet() && lf_standsLoaded()) gf_adjustStaticParking();
    g_parkingAdjustRequest.exchange(false);
}

} // namespace

SecondWork gf_secondWorkDue(int32_t n)
{
    SecondWork due;
    due.fifteen = n % 15 == 0;
    if (due.fifteen) {
        due.thirty = n % 30 == 0;
        due.sixty = n % 60 == 0;
        due.twentyMinutes = n % 1200 == 0;
        due.day = n % g_secondsPerDay == 0;
        return due;
    }
    due.staticParkingUpdate = n % 16 == 0;
    due.readerLamps = n % 59 == 0;
    due.twinCheck = n % 61 == 0;
    due.callsignObjectIds = n % 62 == 0;
    return due;
}

int32_t gf_minutesToNextAdjustment(int32_t n)
{
    return 20 - ((n / 60) % 20);
}

void gf_resetMainLoopState()
{
    g_flightStopped = false;
    g_parkingAdjustRequest.exchange(false);
    g_secondCounter = 0;
    g_parkingAdjustAnnounced = false;
    g_idleCountdown = g_idleSteps;
}

void lf_flightNotRunningTick()
{
    if (!g_flightStopped) {
        lf_setAcceptReports(false);
        g_flightStopped = true;
        g_idleCountdown = g_idleSteps;
        {
            // Nothing goes to the simulator while no flight runs.
            std::lock_guard lock(g_simConnectMutex);
            g_positionBuffers[0].clear();
            g_positionBuffers[1].clear();
        }
        gf_logFlushed(qel::format("{} Flight not running", gf_utcClockText()));
    }
    --g_idleCountdown;
    if (g_idleCountdown % g_idleSteps == 0) {
        lf_handleGuiRequests();
        gf_sendUserPosition(lf_user());
    }
    if (g_idleCountdown <= 0) {
        g_idleCountdown = g_idleSteps;
        gf_updateCounters();
        g_weekSlot = gf_dayAndSlot();
    }
}

void lf_perSecondWork()
{
    if (g_flightStopped) {
        g_flightStopped = false;
        gf_log(qel::format("{} Flight resumed", gf_utcClockText()));
        lf_setAcceptReports(true);
    }
    gf_statusSecondTick();
    gf_updateCounters();
    g_weekSlot = gf_dayAndSlot();
    g_secondCounter.fetch_add(1);
}

void lf_fifteenSecondWork(int32_t n)
{
    const UserAircraftData user = lf_user();
    g_trafficReader.setRadiusCentre(user.latitude, user.longitude);
    if (g_rtProfessional.load()) gf_sendSimTime(g_simUtcSeconds.load());
    lf_handleGuiRequests();
    lf_parkingAdjustPhase();
    if (gf_readerLamp(true) == g_lampQuiet || gf_readerLamp(false) == g_lampQuiet) gf_updateReaderLamps();
    if (gf_secondWorkDue(n).thirty) lf_thirtySecondWork(n);
}

void lf_thirtySecondWork(int32_t n)
{
    const SecondWork due = gf_secondWorkDue(n);
    if (AUTO_RANGE.current.load()) gf_autoRange();
    if (g_readerError.load()) {
        gf_showError("1001: RT error");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    gf_flushLog();
    if (!due.sixty) return;
    MainWindow::nextAdjustmentMinutes = gf_minutesToNextAdjustment(n);
    gf_invalidatePanel(g_optionPanel);
    if (!due.twentyMinutes) return;
    if (g_staticParkingActive.load() && !INITIAL_LOAD_ONLY.current.load() && !g_parkingAdjustRequest.load())
        g_parkingAdjustRequest.exchange(true);
    if (!due.day) return;
    g_secondCounter = 0;
    gf_logMatchingSummary();
}

void lf_mainLoopTick()
{
    if (!g_simRunning.load()) {
        lf_flightNotRunningTick();
        return;
    }
    bool tick = true;
    if (!g_secondTick.compare_exchange_strong(tick, false)) return;
    lf_perSecondWork();
    const int32_t n = g_secondCounter.load();
    const SecondWork due = gf_secondWorkDue(n);
    if (due.fifteen) {
        lf_fifteenSecondWork(n);
        return;
    }
    if (due.staticParkingUpdate && !g_parkingAdjustAnnounced) gf_updateStaticParking(false);
    if (due.readerLamps) gf_updateReaderLamps();
}

void mainLoop()
{
    if (!gf_mainLoopStarts()) return;
    try {
        gf_updateReaderLamps();
        gf_flushLog();
        g_secondCounter = 0;
        auto deadline = std::chrono::steady_clock::now() + g_step;
        g_weekSlot = gf_dayAndSlot();
        lf_setAcceptReports(true);
        CALLSIGN_2_OBJECTID.enable(true);
        const FineTimerPeriod fineTimer;
        for (;;) {
            lf_mainLoopTick();
            // Every step: a loop whose ticks stopped (the simulator went) must still end.
            if (!gf_runGoesOn()) break;
            const auto remaining = deadline - std::chrono::steady_clock::now();
            if (std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count() > 0)
                std::this_thread::sleep_until(deadline);
            if (g_secondTick.load()) {
                deadline = std::chrono::steady_clock::now() + g_step;
                if (!gf_runGoesOn()) break;
            } else {
                deadline += g_step;
            }
        }
    } catch (...) {
        handleException("mainLoop");
        // Whatever ended the loop, the run cannot go on without it: no reports are queued for an
        // AI cycle that no longer runs, and the run ends (its error stays shown).
        lf_setAcceptReports(false);
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    gf_mainLoopEnds();
}
