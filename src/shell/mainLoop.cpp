/*
 * Drives a traffic run in steps of about 10 ms on one thread until the run ends or a step throws.
 * Each step either does the idle work, when no flight runs, or one AI cycle; a pending second tick
 * is then consumed and counted in g_secondCounter. That count picks the slower work through
 * gf_secondWorkDue, with the 15-second branch nesting the 30-second, minute, twenty-minute and
 * daily steps. Other threads ask for work through atomic flags, which are cleared here after the
 * work is done. A parking adjustment takes two 15-second steps, with g_parkingAdjustAnnounced
 * holding back other parking updates between them.
 */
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
#include "liveai/aiAircraft.h"
#include "liveai/aiCycle.h"
#include "liveai/collisions.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/liveAircraft.h"
#include "liveai/simNotifications.h"
#include "liveai/staticParked.h"
#include "liveries/matching.h"
#include "parking/adjustment.h"
#include "parking/parkAirportChoice.h"
#include "parking/standChoice.h"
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
    // A copy would end the timer period a second time in its destructor, so the begin and end
    // calls would no longer pair.
    FineTimerPeriod(const FineTimerPeriod&) = delete;
    FineTimerPeriod& operator=(const FineTimerPeriod&) = delete;
};

// The user aircraft as the run sees it.
const UserAircraftData& lf_user() { return g_userSnapshot; }

// One live aircraft of the coupled-callsign queue a second: its coupled callsigns from the learned
// options, then the statically parked aircraft that turns out to be this flight goes.
void lf_coupledCallsignSearch()
{
    // With no live aircraft the queue is left as it is, so its entries wait instead of being
    // dropped.
    if (g_coupledSearchQueue.empty() || g_liveAircraft.empty()) return;
    if (LiveAircraft* live = gf_findLive(g_coupledSearchQueue.front())) {
        // A callsign search is done once per aircraft; an aircraft queued again skips it but still
        // gets the check for a replaced parked aircraft.
        if (!live->coupledSearched) {
            StandAircraft view = live->standView();
            lf_searchForCoupledCsAroundThisTime(g_weekSlot.load(), view);
            // The search writes its results into the stand view, so they are carried back to the
            // live aircraft here.
            live->coupledCallsign1 = view.coupledCallsign1;
            live->coupledCallsign2 = view.coupledCallsign2;
            live->coupledSearched = true;
        }
        if (!live->callsign.empty()) gf_removeReplacedParked(*live);
    }
    // The entry goes even when its aircraft is no longer found, otherwise it would block the queue
    // for good.
    g_coupledSearchQueue.pop_front();
}

void lf_userCollisions()
{
    // Ground and air avoidance exclude each other: on the ground the air check is skipped even
    // when the ground option is off.
    if (g_userOnGround.load()) {
        if (COLLISION_USER_GND.current.load()) gf_collisionAvoidanceGround();
        return;
    }
    if (!COLLISION_USER_AIR.current.load()) return;
    // At most one removal a second.
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i)
        if (gf_collisionAvoidanceAir(g_liveAircraft[i])) return;
}

void lf_blockCallsign()
{
    const std::string blocked = BLOCK_CALLSIGN.current.get();
    if (!blocked.empty()) {
        for (LiveAircraft& live : g_liveAircraft) {
            if (live.callsign == blocked && live.simState == g_simReady) {
                gf_removeAiAircraft(live);
                // The walk stops at the first match, so it does not depend on the list staying
                // unchanged by the removal.
                break;
            }
        }
    }
    // The request counts as done even when no aircraft matched; another attempt needs a new
    // request.
    g_blockCallsignRequest.exchange(false);
}

bool lf_standsLoaded()
{
    // The lock covers just this test, so the answer is a snapshot and the stands are not held for
    // the caller.
    std::lock_guard lock(g_standsMutex);
    return !g_stands.empty();
}

// The two phases of a pending parking adjustment, one at each 15-second step.
void lf_parkingAdjustPhase()
{
    // The request flag stays set through both phases. A request raised by the twenty-minute step
    // at n = 1200 comes after that second's phase call, so it is announced at 1215 and carried out
    // at 1230.
    if (!g_parkingAdjustRequest.load()) return;
    if (!g_parkingAdjustAnnounced) {
        g_parkingAdjustAnnounced = true;
        gf_disableParkingControls();
        g_trafficReader.startCollectingCallsigns();
        return;
    }
    g_parkingAdjustAnnounced = false;
    gf_clearError();
    gf_clearStatus();
    // Without a park airport or loaded stands the adjustment is skipped, yet the request is still
    // cleared below.
    if (gf_parkAirportView().isSet() && lf_standsLoaded()) gf_adjustStaticParking();
    g_parkingAdjustRequest.exchange(false);
}

} // namespace

SecondWork gf_secondWorkDue(int32_t n)
{
    SecondWork due;
    // Multiples of 15 take the first branch and leave the other four flags false: n = 240 is also
    // a multiple of 16 but brings no static parking update. Outside that branch flags can
    // coincide, as at n = 976 = 16 * 61.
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
    // The result runs from 20 down to 1: n = 60 gives 19, n = 1140 gives 1 and n = 1200 gives 20
    // again.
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
    // Runs once per stop; lf_perSecondWork resets the flag and accepts reports again at the first
    // tick after the flight resumes.
    if (!g_flightStopped) {
        gf_setAcceptReports(false);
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
    gf_processSimNotifications();
    --g_idleCountdown;
    // Counting down from 100, the remainder is zero only when the countdown reaches 0, so this
    // runs once in 100 steps. The reset below must come after this test.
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
        gf_setAcceptReports(true);
    }
    gf_statusSecondTick();
    gf_updateCounters();
    // Renewed before lf_coupledCallsignSearch, which searches around this slot.
    g_weekSlot = gf_dayAndSlot();
    g_secondCounter.fetch_add(1);
    lf_coupledCallsignSearch();
    if (g_objectIdRequest.load()) {
        gf_showCallsignObjectId();
        g_objectIdRequest.exchange(false);
    }
    if (g_flushStaticRequest.load()) {
        gf_removeStaticParked();
        g_flushStaticRequest.exchange(false);
        // With this option on, the twenty-minute step no longer requests an adjustment after the
        // flush.
        if (!INITIAL_LOAD_ONLY.current.load()) {
            // For the rest of the run only: parameters.xml keeps the user's value.
            INITIAL_LOAD_ONLY.current = true;
            INITIAL_LOAD_ONLY.showCheck();
        }
    }
    lf_userCollisions();
    gf_collisionAvoidanceLiveParked();
    if (g_blockCallsignRequest.load()) lf_blockCallsign();
}

void lf_fifteenSecondWork(int32_t n)
{
    // A copy, so that latitude and longitude come from the same reading.
    const UserAircraftData user = lf_user();
    g_trafficReader.setRadiusCentre(user.latitude, user.longitude);
    if (g_rtProfessional.load()) gf_sendSimTime(g_simUtcSeconds.load());
    if (!g_reservedStand.empty()) gf_clearReservedStand();
    lf_handleGuiRequests();
    lf_parkingAdjustPhase();
    // A quiet lamp is looked at again every 15 seconds; otherwise the 59-second step is enough.
    if (gf_readerLamp(true) == g_lampQuiet || gf_readerLamp(false) == g_lampQuiet) gf_updateReaderLamps();
    if (gf_secondWorkDue(n).thirty) lf_thirtySecondWork(n);
}

void lf_thirtySecondWork(int32_t n)
{
    const SecondWork due = gf_secondWorkDue(n);
    if (g_clearUnmatchedRequest.load()) {
        g_unmatchedAircraft.clear();
        g_clearUnmatchedRequest.exchange(false);
    }
    if (AUTO_RANGE.current.load()) gf_autoRange();
    if (g_readerError.load()) {
        gf_showError("1001: RT error");
        // This only requests the exit: the rest of this step, starting with the log flush, still
        // runs.
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    gf_flushLog();
    // The early returns work because each longer interval is a multiple of the one before: 30, 60,
    // 1200 and 86400 seconds.
    if (!due.sixty) return;
    MainWindow::nextAdjustmentMinutes = gf_minutesToNextAdjustment(n);
    gf_invalidatePanel(g_optionPanel);
    if (!due.twentyMinutes) return;
    gf_logUnmatchedTypes();
    if (g_staticParkingActive.load() && !INITIAL_LOAD_ONLY.current.load() && !g_parkingAdjustRequest.load())
        g_parkingAdjustRequest.exchange(true);
    if (!due.day) return;
    // The next tick counts as 1. The callers work on their own copy of n, so the reset does not
    // disturb the step in progress.
    g_secondCounter = 0;
    gf_logMatchingSummary();
    g_hexidLiveries.clear();
}

void lf_mainLoopTick()
{
    if (!g_simRunning.load()) {
        lf_flightNotRunningTick();
        return;
    }
    gf_aiCycleTick();
    // The park airport's file from the server, once the worker has it (the update waited for it).
    if (gf_parkAirportFetchAnswered() && !g_parkingAdjustAnnounced) gf_takeParkAirportFetch();
    bool tick = true;
    // Test and reset are one atomic operation, so a tick is consumed once; a tick raised again
    // before this point is not counted twice.
    if (!g_secondTick.compare_exchange_strong(tick, false)) return;
    lf_perSecondWork();
    // Read after lf_perSecondWork has counted the tick, so the first tick of a run is n = 1.
    const int32_t n = g_secondCounter.load();
    const SecondWork due = gf_secondWorkDue(n);
    if (due.fifteen) {
        lf_fifteenSecondWork(n);
        return;
    }
    // Held back between the two adjustment phases, so the parking is not updated while callsigns
    // are being collected.
    if (due.staticParkingUpdate && !g_parkingAdjustAnnounced) gf_updateStaticParking(false);
    if (due.readerLamps) gf_updateReaderLamps();
    if (due.twinCheck && !g_staticParkedAircraft.empty()) gf_removeParkedTwins();
    if (due.callsignObjectIds && CALLSIGN_OBJECTIDS.current.load() && MSFS_2020.current.load())
        gf_writeCallsignObjectIds();
}

void mainLoop()
{
    // A refused start returns before anything is set up, so the closing calls at the end are
    // skipped too.
    if (!gf_mainLoopStarts()) return;
    try {
        gf_updateReaderLamps();
        gf_flushLog();
        g_secondCounter = 0;
        auto deadline = std::chrono::steady_clock::now() + g_step;
        g_weekSlot = gf_dayAndSlot();
        gf_setAcceptReports(true);
        CALLSIGN_2_OBJECTID.enable(true);
        const FineTimerPeriod fineTimer;
        for (;;) {
            lf_mainLoopTick();
            // Every step: a loop whose ticks stopped (the simulator went) must still end.
            if (!gf_runGoesOn()) break;
            const auto remaining = deadline - std::chrono::steady_clock::now();
            // The cast drops fractions: with 0.6 ms left the count is 0 and the next step starts
            // without sleeping.
            if (std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count() > 0)
                std::this_thread::sleep_until(deadline);
            // A pending tick restarts the schedule from now and drops any lag. Otherwise the
            // deadline moves on by exactly 10 ms, so a step ending 15 ms late is made up by short
            // steps that run without sleeping.
            if (g_secondTick.load()) {
                deadline = std::chrono::steady_clock::now() + g_step;
                // Asked again after the sleep, so that an exit requested meanwhile is not followed
                // by another second's work.
                if (!gf_runGoesOn()) break;
            } else {
                deadline += g_step;
            }
        }
    } catch (...) {
        handleException("mainLoop");
        // Whatever ended the loop, the run cannot go on without it: no reports are queued for an
        // AI cycle that no longer runs, and the run ends (its error stays shown).
        gf_setAcceptReports(false);
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    // Both the normal end and a caught error pass here, so the fetch is stopped before the loop is
    // reported as ended.
    gf_stopParkAirportFetch();
    gf_mainLoopEnds();
}
