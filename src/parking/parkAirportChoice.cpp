#include "parking/parkAirportChoice.h"

#include <exception>
#include <mutex>

#include "airportdata/apfData.h"
#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "airportdata/qualityFactors.h"
#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "parking/adjustment.h"
#include "parking/learnedSave.h"
#include "parking/liveTrafficCalls.h"
#include "parking/parkAirports.h"
#include "parking/plan.h"
#include "parking/standLearning.h"
#include "realtraffic/trafficReader.h"
#include "refdata/airportList.h"
#include "simlink/hooks.h"
#include "simlink/userAircraft.h"

bool g_parkAirportChosen = false;

namespace {

// Soft learning is allowed where the real options describe the traffic poorly or the airport is small.
constexpr int32_t g_softLearningQfRealBelow = 45;
constexpr size_t g_softLearningStandsBelow = 20;

LatLon g_lastUpdatePosition{};

bool lf_inReach(double distanceNm, double heightAboveGroundFt)
{
    return distanceNm <= AIRPORT_RANGE.current && heightAboveGroundFt <= AIRPORT_HEIGHT.current;
}

std::string lf_parkAirportText(const ParkAirportView& view)
{
    return gf_airportText(Airport{view.icao, view.iata, view.latitude, view.longitude, 0.0f});
}

void lf_clearStands()
{
    std::lock_guard lock(g_standsMutex);
    g_stands.clear();
}

// The list's distances follow the user aircraft; with a destination set the list keeps its order.
void lf_measureParkAirports(const LatLon& position)
{
    std::lock_guard lock(g_parkAirportsMutex);
    if (g_parkAirports.empty())
        return;
    if (position.latitude != g_lastUpdatePosition.latitude || position.longitude != g_lastUpdatePosition.longitude) {
        g_lastUpdatePosition = position;
        if (DESTINATION.current.empty()) {
            for (ParkAirport& airport : g_parkAirports)
                airport.distance = gf_distanceNm(position, {airport.latitude, airport.longitude});
            g_parkAirports.sort([](const ParkAirport& a, const ParkAirport& b) { return a.distance < b.distance; });
        }
        return;
    }
    ParkAirport& head = g_parkAirports.front();
    head.distance = gf_distanceNm(position, {head.latitude, head.longitude});
}

// The user's stand at the newly loaded airport becomes the list head's reserved stand; an airport not
// yet at the head is moved or added there (never listed twice).
void lf_rememberUserStandAtLoad(const std::string& icao, const ParkAirportView& view)
{
    const UserAircraftData user = gf_userAircraft();
    const std::string userStand = lf_userStand(user.latitude, user.longitude);
    std::lock_guard lock(g_parkAirportsMutex);
    auto listed = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                               [&](const ParkAirport& airport) { return airport.icao == icao; });
    if (listed == g_parkAirports.end()) {
        g_parkAirports.push_front(ParkAirport{icao, userStand, view.latitude, view.longitude, 0.0});
        gf_saveParkAirportEntry();
        return;
    }
    if (listed != g_parkAirports.begin())
        g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
    ParkAirport& head = g_parkAirports.front();
    if (!userStand.empty() && userStand != head.reservedStand) {
        head.reservedStand = userStand;
        gf_saveParkAirportEntry();
    }
}

void lf_takeReservedStand(const std::string& icao)
{
    std::string reserved;
    {
        std::lock_guard lock(g_parkAirportsMutex);
        if (!g_parkAirports.empty() && g_parkAirports.front().icao == icao)
            reserved = g_parkAirports.front().reservedStand;
    }
    g_reservedStand.clear();
    if (reserved.empty())
        return;
    if (gf_findStandById(g_stands, reserved) != nullptr) {
        g_reservedStand = reserved;
        MainWindow::reservedStandFound = true;
    } else {
        MainWindow::reservedStandFound = false;
    }
    gf_invalidatePanel(g_parkingPanel);
}

void lf_allowSoftLearning()
{
    const int32_t qfReal = gf_qfReal(g_parkQualityFactors);
    if (qfReal < g_softLearningQfRealBelow || g_stands.size() < g_softLearningStandsBelow) {
        g_softLearningAllowed = true;
        gf_enableControl(LEARN_SOFT, true);
        return;
    }
    g_softLearningAllowed = false;
    if (LEARN_SOFT.current) {
        // Switched off for this airport only (not saved); the learned file records the change.
        LEARN_SOFT.current = false;
        gf_showInControl(LEARN_SOFT);
        gf_enableControl(LEARN_SOFT, false);
        g_apfParametersChanged = true;
    }
}

}  // namespace

void gf_resetParkAirportChoice()
{
    g_parkAirportChosen = false;
    g_lastUpdatePosition = {};
}

void gf_updateStaticParking(bool showStatus)
{
    if (lf_parkingControlsBusy() && g_staticParkedList.empty()) {
        lf_setParkingControlsBusy(false);
        gf_clearStatus();
        gf_countStaticParked(true);
        lf_showLiveParkedAverage();
    }
    if (g_parkAirportChosen) {
        gf_clearStatus();
        g_parkAirportChosen = false;
        const std::string error = lf_loadParkAirportStands();
        if (!error.empty()) {
            gf_setStatus(error, true);
            lf_endStaticParking();
        } else {
            lf_calculateStaticParking();
        }
        return;
    }
    const UserAircraftData user = gf_userAircraft();
    if (gf_inNullBox(user.latitude, user.longitude))
        return;
    const LatLon position{user.latitude, user.longitude};
    lf_measureParkAirports(position);
    if (gf_parkAirportView().isSet())
        lf_checkParkAirportInSight(position, user.heightAboveGround);
    else
        lf_chooseParkAirport(position, user.heightAboveGround, showStatus);
}

void lf_chooseParkAirport(const LatLon& position, double heightAboveGroundFt, bool showStatus)
{
    if (g_userOnGround) {
        const std::optional<Airport> airport = gf_closestAirport(position);
        if (!airport) {
            gf_setStatus("User aircraft on the ground, no airport in sight", true);
            return;
        }
        if (!gf_apfAvailable(airport->code)) {
            gf_setStatus(qel::format("User aircraft on the ground at {}, no airport file found", airport->code), true);
            return;
        }
        gf_log(qel::format("User aircraft on the ground at {}", airport->code));
        lf_setParkAirport(airport->code);
        g_parkAirportChosen = true;
        lf_startLiveCallsignCollection(showStatus);
        return;
    }
    std::optional<ParkAirport> head = gf_parkAirportHead();
    if (!head)
        return;
    const double distance = gf_distanceNm(position, {head->latitude, head->longitude});
    if (lf_inReach(distance, heightAboveGroundFt) && lf_setParkAirport(head->icao)) {
        g_parkAirportChosen = true;
        // Locking the controls clears the status line: the in-sight text is shown after it.
        lf_startLiveCallsignCollection(false);
        gf_setStatus(qel::format("{} in sight at {:.1F} nm", head->icao, distance), true);
    }
}

void lf_checkParkAirportInSight(const LatLon& position, double heightAboveGroundFt)
{
    if (g_userOnGround)
        return;
    const ParkAirportView park = gf_parkAirportView();
    const double distance = gf_distanceNm(position, {park.latitude, park.longitude});
    if (!lf_inReach(distance, heightAboveGroundFt)) {
        gf_log(qel::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_currentTime(),
                           lf_parkAirportText(park), distance));
        gf_leaveParkAirport();
        return;
    }
    const std::optional<ParkAirport> head = gf_parkAirportHead();
    if (!head || head->icao == park.icao)
        return;
    const double headDistance = gf_distanceNm(position, {head->latitude, head->longitude});
    if (lf_inReach(headDistance, heightAboveGroundFt) && headDistance <= distance) {
        gf_log(qel::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                           gf_currentTime(), head->icao, headDistance, lf_parkAirportText(park)));
        gf_leaveParkAirport();
    }
}

bool lf_setParkAirport(const std::string& icao)
{
    const std::optional<Airport> airport = gf_findAirport(icao);
    if (!airport)
        return false;
    gf_setParkAirport(airport->code, airport->iata, airport->lat, airport->lon, airport->alt);
    gf_log(qel::format("The park airport is {}", gf_airportText(*airport)));
    return true;
}

void lf_startLiveCallsignCollection(bool showStatus)
{
    lf_setParkingControlsBusy(true);
    g_trafficReader.startCollectingCallsigns();
    if (showStatus)
        gf_setStatus("Calculating static parked aircraft ...", false);
}

std::string lf_loadParkAirportStands()
{
    lf_clearStands();
    const ParkAirportView park = gf_parkAirportView();
    std::string error;
    try {
        const std::string path = gf_findApfPath(park.icao);
        if (path.empty())
            return qel::format("{} not found", park.icao);
        g_parkApfInfo = ApfInfo{};
        error = gf_readApf(path, g_parkApfInfo, g_parkQualityFactors);
    } catch (const std::exception& failure) {
        // A broken file (no altitude, a stand id twice) or a failing file system: the stands read so
        // far are dropped and the run goes on without static parking here.
        error = failure.what();
        if (error.empty())
            error = qel::format("{} could not be loaded", park.icao);
        lf_clearStands();
    }
    if (error.empty()) {
        lf_allowSoftLearning();
        if (g_userPositionKnown)
            lf_rememberUserStandAtLoad(park.icao, park);
        {
            std::lock_guard lock(g_standsMutex);
            g_stands.shrink_to_fit();
        }
        lf_takeReservedStand(park.icao);
    }
    MainWindow::airportFileLoaded = error.empty();
    gf_setDisplayText(MainWindow::airportNameText, g_parkApfInfo.name, g_parkingPanel);
    g_apfUpdates = 0;
    return error;
}

void gf_leaveParkAirport()
{
    g_staticParkedList.clear();
    lf_removeParkedAtAirport();
    lf_endStaticParking();
    if (MAX_LIVE.current != g_userMaxLive) {
        // An airport's learned file may have changed MAX_LIVE; the user's own value comes back.
        MAX_LIVE.current = g_userMaxLive.load();
        gf_showInControl(MAX_LIVE);
        lf_enforceMaxLive();
    }
}

void lf_endStaticParking()
{
    if (g_staticParkingActive && (g_apfParametersChanged || g_apfUpdates > 0)) {
        lf_saveParkAirportFile();
        g_apfUpdates = 0;
    }
    g_apfHandmade = false;
    g_rtTrafficWeek = 0;
    g_staticParkingActive = false;
    gf_enableControl(FLUSH_STATIC_BUTTON, false);
    gf_enableControl(parking_percentage, false);
    gf_setParkAirport("", "", 0.0, 0.0, 0.0);
    gf_clearParkElevation();
    if (MainWindow::learnedUpdates.exchange(0) != 0)
        gf_invalidatePanel(g_parkingPanel);
    g_staticRemovals.clear();
    g_staticParkedList.clear();
    lf_clearStands();
    MainWindow::airportFileLoaded = false;
    MainWindow::handmadeAirport = false;
    gf_setDisplayText(MainWindow::airportNameText, "", g_parkingPanel);
    gf_setDisplayText(MainWindow::publisherText, "", g_parkingPanel);
}
