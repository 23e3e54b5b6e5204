/*
 * Brings a run from its first step to the main loop, on the thread that calls it. Each long wait
 * ends early when an exit is requested, and the steps check gf_runGoesOn before they start
 * anything that would outlive it. The order matters: the user position must be known before it is
 * sent to RealTraffic and used as the traffic reader's centre, and the first static parking pass
 * follows the wait for traffic. A standard exception from any step, the main loop included,
 * becomes a shown error and an exit request.
 */
#include "shell/session.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "core/weekSlot.h"
#include "platform/window.h"
#include "realtraffic/display.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/udpReader.h"
#include "parking/parkAirportChoice.h"
#include "parking/parkAirports.h"
#include "refdata/airportList.h"
#include "liveai/aiCycle.h"
#include "liveai/flightPlans.h"
#include "shell/autoRange.h"
#include "shell/editFields.h"
#include "shell/mainLoop.h"
#include "simlink/commandQueues.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

using namespace std::chrono_literals;

std::function<void(std::chrono::milliseconds)> g_sessionSleep;

namespace {

// At 100 ms a wait, this is 15 seconds at most.
constexpr int g_trafficWaits = 150;

void lf_sleep(std::chrono::milliseconds duration)
{
    if (g_sessionSleep) g_sessionSleep(duration);
    else std::this_thread::sleep_until(std::chrono::steady_clock::now() + duration);
}


// Several programs side by side (the tests) cannot share RealTraffic's fixed ports: a variable may
// name another port, 0 for any free one.
uint16_t lf_readerPort(const char* variable, uint16_t fixed)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fixed;
    char* end = nullptr;
    const unsigned long port = std::strtoul(text, &end, 10);
    // The whole text must be a number: "12x" stops at the x and "70000" exceeds the range, so both
    // give the fixed port and a warning, while "0" is accepted.
    if (*end != '\0' || port > 65535) {
        gf_logWarning(qel::format("{}={} is no port; {} is used", variable, text, fixed));
        return fixed;
    }
    return static_cast<uint16_t>(port);
}

bool lf_inNullBox(const UserAircraftData& user) { return gf_inNullBox(user.latitude, user.longitude); }

// Steps 1 to 21; "stop" returns. Every standard exception outside the main loop ends the run here.
void lf_startSteps()
{
    lf_placeWindowInOrder();
    gf_reserveCommandQueues();
    g_simRequestError = false;
    gf_reserveAiContainers();
    gf_createFlightPlanFolder();
    // Resets the lamps, so that a restarted run does not show the connections of the one before.
    gf_setRtLampOn(false);
    MainWindow::simConnected = false;
    gf_invalidatePanel(g_headerPanel);
    gf_readParkAirports();
    REREAD_BUTTON.enable(true);
    const std::string destination = DESTINATION.current.get();
    if (!destination.empty()) {
        // A destination kept from the last run heads the park airport list again.
        if (const std::optional<Airport> airport = gf_findAirport(destination)) {
            lf_setDestination(airport->code, airport->lat, airport->lon);
        }
    }
    gf_startSimClient();
    if (!lf_waitForFlight()) return;
    gf_flushLog();
    // The server is opened only for a RealTraffic on this PC with Aerowinx off; otherwise the lamp
    // goes on without it.
    if (g_rtLocal.load() && !AEROWINX.current.load()) gf_openRealTrafficServer(PORT_NUMBER.current.get());
    else gf_setRtLampOn(true);
    // The range is calculated now, so the field for a manual one is locked.
    if (AUTO_RANGE.current.load()) {
        gf_autoRange();
        LATERAL_RANGE.enable(false);
    }
    if (!gf_runGoesOn()) return;
    MainWindow::rtIdle = false;
    gf_invalidatePanel(g_headerPanel);
    gf_flushLog();
    if (AEROWINX.current.load()) {
        g_rtProfessional = false;
    } else {
        gf_connectRealTraffic();
        if (g_rtProfessional.load()) gf_sendSimTime(g_simUtcSeconds.load());
    }
    if (!gf_runGoesOn()) return;
    // The readers queue nothing until the main loop takes reports.
    gf_setAcceptReports(false);
    gf_startWeatherReader(lf_readerPort("CORVANE_WEATHER_PORT", g_weatherPort));
    lf_sleep(2000ms);
    // An exit meanwhile has stopped the readers already: a reader started now would run on.
    if (!gf_runGoesOn()) return;
    gf_startTrafficReader(lf_readerPort("CORVANE_TRAFFIC_PORT", g_trafficPort));
    gf_sendUserPosition(g_userSnapshot);
    g_trafficReader.setRadiusCentre(g_userSnapshot.latitude, g_userSnapshot.longitude);
    if (g_readerError.load()) {
        gf_showError("Reader error");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    lf_waitForTraffic();
    // Taken again because the waits above may have run past the slot found during set-up.
    g_weekSlot = gf_dayAndSlot();
    gf_updateStaticParking(true);
    gf_flushLog();
    mainLoop();
}

} // namespace

bool lf_waitForFlight()
{
    while (!g_simRunning.load()) {
        lf_sleep(100ms);
        if (!gf_runGoesOn()) break;
    }
    if (!gf_runGoesOn()) return false;
    gf_requestUserOnGroundEverySecond();
    // Cleared so that the coordinates of an earlier run are not tested as the new position.
    g_userSnapshot = UserAircraftData{};
    do {
        if (g_userPositionKnown.load() && !lf_inNullBox(g_userSnapshot)) break;
        g_userSnapshot = gf_requestUserPosition();
        lf_sleep(500ms);
    } while (gf_runGoesOn());
    if (!gf_runGoesOn()) return false;
    gf_requestUserAircraftInfo();
    while (lf_inNullBox(g_userSnapshot)) {
        g_userSnapshot = gf_requestUserPosition();
        lf_sleep(200ms);
        if (!gf_runGoesOn()) break;
    }
    return gf_runGoesOn();
}

// Returns 0 when traffic was already there.
int lf_waitForTraffic()
{
    int waits = 0;
    // An exit during the wait need not wait for traffic.
    while (waits < g_trafficWaits && std::trunc(g_lastTrafficTime.load()) == 0 && gf_runGoesOn()) {
        lf_sleep(100ms);
        ++waits;
    }
    // Whole seconds count: a time of 0.4 still means no traffic.
    if (std::trunc(g_lastTrafficTime.load()) == 0) gf_log("No traffic in this region?");
    return waits;
}

void lf_placeWindowInOrder()
{
    setTopMost(MainWindow::mainHwnd.load(), ALWAYS_ON_TOP.current.load());
}

// Exceptions of other types pass through to the handler of the start-up thread.
void lf_startSession()
{
    try {
        lf_startSteps();
    } catch (const std::exception& error) {
        // Shown as the error it is: a passing text would hide behind nothing and vanish.
        gf_showError(error.what());
        // The link is closed before the exit is requested, and only if it was connected.
        if (g_rtConnected.load()) {
            gf_closeRealTrafficLink();
            gf_setRtLampOn(false);
        }
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
}
