/*
 * Takes static parking from choosing an airport through loading its stands and planning them to
 * leaving it again. gf_updateStaticParking drives this: one update picks the airport and raises
 * g_parkAirportChosen, a later one loads the stands, and after that the updates check whether to
 * leave. Where the server must be asked, the step hands an ApfFetch to s_fetchTask and returns,
 * and gf_takeParkAirportFetch later goes on where the direct path would have. Both load paths end
 * in lf_finishStandsLoad, which either starts the plan or has lf_endStaticParking clear the
 * airport's state.
 */
#include "parking/parkAirportChoice.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "airportdata/apfData.h"
#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "airportdata/qualityFactors.h"
#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/backgroundTask.h"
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
#include "refdata/download.h"
#include "simlink/hooks.h"
#include "simlink/userAircraft.h"

bool g_parkAirportChosen = false;

namespace {

// Soft learning is allowed where the real options describe the traffic poorly or the airport is small.
constexpr int32_t g_softLearningQfRealBelow = 45;
constexpr size_t g_softLearningStandsBelow = 20;

LatLon g_lastUpdatePosition{};

// The server work of the choice and of the load runs on a worker; the loop takes its answer at a
// later step. Until then the update waits, as it would have waited for the network.
enum class FetchFor { Choice, Load };
// One request with its answer. The loop fills in the request before the start and reads the answer
// only after finished(), so the fields need no lock. Loop and worker each hold a shared_ptr, so a
// worker that outlasts lf_stopFetch still writes to existing memory.
struct ApfFetch {
    FetchFor purpose = FetchFor::Choice;
    std::string icao;
    bool showStatus = false;
    std::string serverPath;     // a link file's server path; empty: the archived stock file, if any
    // Written by the worker before it finishes.
    bool serverHasFile = false;
    std::string path;           // the server path downloaded; empty when the server has none
    std::string downloadError;
};
BackgroundTask s_fetchTask;
std::shared_ptr<ApfFetch> s_fetch;
// An exit does not wait longer for a transfer, which gives up within about a second when asked.
constexpr std::chrono::milliseconds g_fetchStopWait{3000};

// A Choice only asks whether the server has the stock file. A Load prefers the server path it was
// given and falls back to the stock path; with neither, path stays empty, which
// gf_takeParkAirportFetch reports as not found.
void lf_runFetch(ApfFetch& fetch, const std::atomic<bool>& abort)
{
    gf_setThreadDownloadAbort(&abort);
    if (fetch.purpose == FetchFor::Choice) {
        fetch.serverHasFile = lf_serverHasStockApf(fetch.icao);
        return;
    }
    std::string path = fetch.serverPath;
    if (path.empty() && lf_serverHasStockApf(fetch.icao))
        path = gf_stockApfServerPath(fetch.icao);
    fetch.path = path;
    if (!path.empty())
        fetch.downloadError = lf_downloadApf(path, gf_parkApfDownloadPath());
}

// s_fetch is set only when the task really started, so a refused start leaves nothing pending and
// the caller does the same work directly. The lambda copies the pointer before it is moved away.
bool lf_startFetch(std::shared_ptr<ApfFetch> fetch)
{
    const bool started = s_fetchTask.start([fetch](const std::atomic<bool>& abort) { lf_runFetch(*fetch, abort); });
    if (started)
        s_fetch = std::move(fetch);
    return started;
}

// The wait is bounded, so the worker may still be running when this returns with s_fetch already
// empty. That is why gf_updateStaticParking asks s_fetchTask.running() as well.
void lf_stopFetch()
{
    s_fetchTask.stop(g_fetchStopWait);
    s_fetch.reset();
}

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
    // The pass over the whole list is made only after the position changed; for an aircraft
    // standing still just the head is measured below.
    if (position.latitude != g_lastUpdatePosition.latitude || position.longitude != g_lastUpdatePosition.longitude) {
        g_lastUpdatePosition = position;
        if (DESTINATION.current.empty()) {
            for (ParkAirport& airport : g_parkAirports)
                airport.distance = gf_distanceNm(position, {airport.latitude, airport.longitude});
            // After the sort the head is the nearest airport, and the head is what the choice in
            // the air and the in-sight check look at.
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
    // With the user on no stand the stored reservation is kept, and an unchanged stand spares the
    // file write.
    if (!userStand.empty() && userStand != head.reservedStand) {
        head.reservedStand = userStand;
        gf_saveParkAirportEntry();
    }
}

void lf_takeReservedStand(const std::string& icao)
{
    std::string reserved;
    {
        // The reservation counts only if this airport heads the list. It is copied out so that the
        // list lock is released before the stands are searched.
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
    // Either condition is enough. A real quality factor of 60 with 19 stands allows soft learning,
    // the same 60 with 20 stands does not, and exactly 45 with exactly 20 stands is refused too.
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
    lf_stopFetch();
    g_parkAirportChosen = false;
    // With the position back at zero, the first measured position of the next run counts as a
    // move.
    g_lastUpdatePosition = {};
}

void gf_updateStaticParking(bool showStatus)
{
    // A fetch under way, or one left to end on its own that still writes the files a new one would:
    // the update comes again at a later step.
    if (gf_parkAirportFetchPending() || s_fetchTask.running())
        return;
    if (lf_parkingControlsBusy() && g_staticParkedList.empty()) {
        lf_setParkingControlsBusy(false);
        gf_clearStatus();
        gf_countStaticParked(true);
        lf_showLiveParkedAverage();
    }
    // The flag is lowered before the load starts, so one choice leads to one load. While a worker
    // fetches the file, the pending check above holds further updates back. A false from
    // lf_startStandsFetch means the load is done here, within this update.
    if (g_parkAirportChosen) {
        gf_clearStatus();
        g_parkAirportChosen = false;
        if (!lf_startStandsFetch())
            lf_finishStandsLoad(lf_loadParkAirportStands());
        return;
    }
    const UserAircraftData user = gf_userAircraft();
    if (gf_inNullBox(user.latitude, user.longitude))
        return;
    const LatLon position{user.latitude, user.longitude};
    // Measuring comes first because it may reorder the list, and both branches below can depend on
    // its head.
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
        // A local file settles the choice at once. Otherwise the server has to be asked, and
        // gf_takeParkAirportFetch calls lf_chooseOnTheGround with the answer.
        if (gf_localApfAvailable(airport->code)) {
            lf_chooseOnTheGround(airport->code, true, showStatus);
            return;
        }
        auto fetch = std::make_shared<ApfFetch>();
        fetch->purpose = FetchFor::Choice;
        fetch->icao = airport->code;
        fetch->showStatus = showStatus;
        if (!lf_startFetch(fetch))
            lf_chooseOnTheGround(airport->code, lf_serverHasStockApf(airport->code), showStatus);
        return;
    }
    std::optional<ParkAirport> head = gf_parkAirportHead();
    if (!head)
        return;
    const double distance = gf_distanceNm(position, {head->latitude, head->longitude});
    // The reach is tested first because lf_setParkAirport already switches the park airport; the
    // short circuit keeps it from running for a head too far away. Its false for an unknown code
    // leaves the flag down.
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
    // A tie goes to the head. With the park airport at 8 nm and the head at 5 nm, both in reach,
    // this update only leaves the old airport; a later one finds none set and can choose the head.
    // With the head at 9 nm the park airport would stay.
    if (lf_inReach(headDistance, heightAboveGroundFt) && headDistance <= distance) {
        gf_log(qel::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                           gf_currentTime(), head->icao, headDistance, lf_parkAirportText(park)));
        gf_leaveParkAirport();
    }
}

void lf_chooseOnTheGround(const std::string& icao, bool fileFound, bool showStatus)
{
    if (!fileFound) {
        gf_setStatus(qel::format("User aircraft on the ground at {}, no airport file found", icao), true);
        return;
    }
    gf_log(qel::format("User aircraft on the ground at {}", icao));
    lf_setParkAirport(icao);
    g_parkAirportChosen = true;
    lf_startLiveCallsignCollection(showStatus);
}

bool lf_startStandsFetch()
{
    const std::string icao = gf_parkAirportView().icao;
    std::string path;
    try {
        path = gf_findLocalApfPath(icao);
    } catch (const std::exception&) {
        return false;  // the load reports it
    }
    // Both a server path and an empty result go on to the worker; for the empty one lf_runFetch
    // looks for the stock file.
    if (!path.empty() && gf_isLocalApfPath(path))
        return false;
    // Cleared before the transfer, since it may last several updates and stands still held would
    // remain visible for that time.
    lf_clearStands();
    auto fetch = std::make_shared<ApfFetch>();
    fetch->purpose = FetchFor::Load;
    fetch->icao = icao;
    fetch->serverPath = path;
    return lf_startFetch(fetch);
}

void lf_finishStandsLoad(const std::string& error)
{
    if (!error.empty()) {
        gf_setStatus(error, true);
        lf_endStaticParking();
    } else {
        lf_calculateStaticParking();
    }
}

void gf_stopParkAirportFetch()
{
    lf_stopFetch();
}

bool gf_parkAirportFetchPending()
{
    return s_fetch != nullptr;
}

bool gf_parkAirportFetchAnswered()
{
    return s_fetch != nullptr && s_fetchTask.finished();
}

void gf_takeParkAirportFetch()
{
    if (!gf_parkAirportFetchAnswered())
        return;
    // Moving the pointer out empties s_fetch, so nothing is pending any more when the steps below
    // run, while the local pointer keeps the answer alive until they are done.
    const std::shared_ptr<ApfFetch> fetch = std::move(s_fetch);
    s_fetchTask.stop(g_fetchStopWait);  // finished: joins at once
    if (fetch->purpose == FetchFor::Choice) {
        lf_chooseOnTheGround(fetch->icao, fetch->serverHasFile, fetch->showStatus);
        return;
    }
    if (fetch->path.empty()) {
        lf_finishStandsLoad(qel::format("{} not found", fetch->icao));
        return;
    }
    lf_finishStandsLoad(lf_readParkAirportStands(fetch->path, fetch->downloadError, true));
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
    std::string path;
    try {
        path = gf_findApfPath(park.icao);
    } catch (const std::exception& failure) {
        // A failing file system: reported like a broken file.
        std::string error = failure.what();
        if (error.empty())
            error = qel::format("{} could not be loaded", park.icao);
        // The non-empty error makes the reader skip gf_readApf, so the empty path is never opened,
        // but airportFileLoaded is still set to false there.
        return lf_readParkAirportStands({}, error);
    }
    if (path.empty())
        return qel::format("{} not found", park.icao);
    return lf_readParkAirportStands(path, {}, false);
}

std::string lf_readParkAirportStands(const std::string& path, const std::string& failed, bool downloaded)
{
    const ParkAirportView park = gf_parkAirportView();
    std::string error = failed;
    if (!path.empty())
        g_parkApfInfo = ApfInfo{};
    try {
        if (error.empty())
            error = gf_readApf(path, g_parkApfInfo, g_parkQualityFactors, downloaded);
    } catch (const std::exception& failure) {
        // A broken file (no altitude, a stand id twice) or a failing file system: the stands read so
        // far are dropped and the run goes on without static parking here.
        error = failure.what();
        if (error.empty())
            error = qel::format("{} could not be loaded", park.icao);
        lf_clearStands();
    }
    // The order matters: gf_readApf has filled the quality factors and stands by which soft
    // learning is judged, and the user's stand must be at the list head before
    // lf_takeReservedStand reads the reservation from there.
    if (error.empty()) {
        lf_allowSoftLearning();
        if (g_userPositionKnown)
            lf_rememberUserStandAtLoad(park.icao, park);
        {
            // shrink_to_fit may move the stands in memory, so it needs the same lock as clearing
            // them.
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
    // An answer for the airport left comes too late to be of use.
    lf_stopFetch();
    // The parked aircraft go while the park airport is still set, because lf_endStaticParking
    // forgets it together with its stands.
    g_staticParkedList.clear();
    lf_removeParkedAtAirport();
    lf_endStaticParking();
    // This follows lf_endStaticParking, so a save made there runs while MAX_LIVE still holds the
    // airport's value.
    if (MAX_LIVE.current != g_userMaxLive) {
        // An airport's learned file may have changed MAX_LIVE; the user's own value comes back.
        MAX_LIVE.current = g_userMaxLive.load();
        gf_showInControl(MAX_LIVE);
        lf_enforceMaxLive();
    }
}

void lf_endStaticParking()
{
    // The save has to come first, as the lines below wipe the airport, the stands and the flags it
    // belongs to. Unless static parking is active nothing is written, even with changes noted.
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
    // The exchange reads and zeroes the counter in one step, so a count added from elsewhere
    // cannot vanish between the two. The panel is redrawn only if there was a number to take away.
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
