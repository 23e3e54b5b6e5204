/*
 * Turns wishes about AI aircraft into queued simulator commands and takes aircraft out again. A
 * hexid above g_staticHexidLimit marks a live aircraft, any other a static one, and this picks the
 * create queue to search. The control methods queue events, lights or engine commands under the
 * object id. Removal follows simState: a waiting aircraft is only marked, a creation still queued
 * is withdrawn, and an existing object goes to g_pendingRemovals once its stand has been given up.
 */
#include "liveai/aiAircraft.h"

#include <algorithm>

#include "airportdata/stands.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/status.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/liveAircraft.h"
#include "simlink/ids.h"
#include "simlink/simClient.h"

std::vector<AiAircraft> g_staticParkedAircraft;
// Raised together with an aircraft's removePending, so one flag tells that marked records exist.
bool g_waitingRemovalMarked = false;
std::deque<uint32_t> g_pendingRemovals;
std::deque<AiCreateRequest> g_staticCreateQueue;
std::atomic<uint32_t> g_selectedObjectId{0};
std::atomic<bool> g_staticParkingBusy{false};

namespace {
constexpr uint32_t s_flapsValues[4] = {0, 3072, 10240, 16383};
constexpr uint32_t s_throttleValues[5] = {0, 4914, 8191, 11468, 16383};
constexpr int32_t s_uncreatableLimit = 20;

// Only AI objects get events: an id at or below the user's object id is never one of ours.
bool lf_isAiObject(uint32_t objectId) { return objectId > g_userObjectId.load(); }

void lf_queueEvent(uint32_t objectId, uint32_t eventId, uint32_t data) {
    if (lf_isAiObject(objectId)) gf_queueClientEvent(objectId, eventId, data);
}

// A creation decided but not yet with the simulator is taken back; true when one was found.
bool lf_withdrawQueuedCreation(const AiAircraft& aircraft) {
    bool found = false;
    // A live creation can stand as a bare hexid in g_createIds, as a full request in
    // g_liveCreateQueue, or in both, so both are searched; a static one is looked for in its queue
    // alone.
    if (aircraft.hexid > g_staticHexidLimit) {
        auto id = std::find(g_createIds.begin(), g_createIds.end(), aircraft.hexid);
        if (id != g_createIds.end()) {
            g_createIds.erase(id);
            found = true;
        }
    }
    auto& queue = aircraft.hexid > g_staticHexidLimit ? g_liveCreateQueue : g_staticCreateQueue;
    const auto before = queue.size();
    std::erase_if(queue, [&](const AiCreateRequest& request) {
        return request.hexid == static_cast<int>(aircraft.hexid) && request.callsign == aircraft.callsign;
    });
    return found || queue.size() != before;
}

void lf_clearSelection() {
    g_selectedObjectId = 0;
    gf_setDisplayText(MainWindow::callsignObjectIdText, {}, g_optionPanel);
    if (!CALLSIGN_2_OBJECTID.current.empty()) {
        CALLSIGN_2_OBJECTID.current = std::string();
        CALLSIGN_2_OBJECTID.showInControl();
    }
}

void lf_enableParkingControls(bool enabled) {
    parking_percentage.enable(enabled);
    INITIAL_LOAD_ONLY.enable(enabled);
    PARK_FAKE.enable(enabled);
    PARK_SOFT.enable(enabled);
    CUSTOM_MAX_PARK.enable(enabled);
    MAX_FIT_FL.enable(enabled);
    WEEK.enable(enabled);
    FLUSH_STATIC_BUTTON.enable(enabled);
    REREAD_BUTTON.enable(enabled);
}
}  // namespace

AiAircraft::AiAircraft(AircraftInfo info, int32_t standNumber, double latitude, double longitude, double heading,
                       bool cargo)
    : AircraftInfo(std::move(info)),
      standLatitude(latitude),
      standLongitude(longitude),
      standHeading(heading),
      standId(standNumber),
      cargoStand(cargo) {}

void AiAircraft::setSpoilers(bool deployed) const {
    if (category == g_catRotorcraft) return;
    lf_queueEvent(objectId, EVT_SPOILERS_SET, deployed ? 16383u : 0u);
}

// The index must be 0 to 3, the range of s_flapsValues. An unchanged index sends nothing, so
// callers may repeat a setting freely.
void AiAircraft::setFlaps(int32_t index) {
    if (index == flapsIndex || category == g_catRotorcraft) return;
    lf_queueEvent(objectId, EVT_FLAPS_SET, s_flapsValues[index]);
    flapsIndex = index;
}

void AiAircraft::setGear(bool down) const {
    if (category == g_catRotorcraft) return;
    lf_queueEvent(objectId, EVT_GEAR_SET, down ? 1u : 0u);
}

void AiAircraft::setThrottle(int32_t index) {
    if (index == throttleIndex) return;
    // g_noThrottle is recorded but not sent, and it is no index into the table. Recording it makes
    // the next real setting differ, so that one goes out.
    if (index != g_noThrottle) lf_queueEvent(objectId, EVT_THROTTLE_SET, s_throttleValues[index]);
    throttleIndex = index;
}

void AiAircraft::setLights(const AiLights& lights) const {
    if (lf_isAiObject(objectId)) gf_queueLights(objectId, lights);
}

void AiAircraft::startEngines() const {
    if (lf_isAiObject(objectId)) gf_queueEngineStart(objectId);
}

void AiAircraft::stopEngines() const {
    if (lf_isAiObject(objectId)) gf_queueEngineShutdown(objectId);
}

void AiAircraft::shutDownAtStand() {
    setThrottle(0);
    setFlaps(0);
    stopEngines();
    // Nine cabins in ten are lit with RANDOM on; a freighter's stand stays dark.
    const int cabin = cargoStand ? 0 : (gf_randomIndex(10) <= 8 ? 1 : 0);
    setLights(AiLights{NAV_LIGHTS_WHILE_PARKED.current ? 1 : 0, 0, 0, 0, 0, 1, cabin});
}

// Counts failures, not distinct liveries: one title failing twice takes two of the 20 places. The
// lists are filled before the throw, so they include the failure that reached the limit.
void AiAircraft::recordCreationFailure() const {
    gf_setStatus(qel::format("{} \"{}\" could not be created by your Sim!", callsign, liveryTitle), true);
    g_uncreatableTitles.push_back(liveryTitle);
    g_creationFailures.push_front(type + " " + airline);
    if (g_uncreatableTitles.size() >= static_cast<std::size_t>(s_uncreatableLimit)) {
        const std::string message =
            qel::format("there are too many liveries that could not be created by {}!", "MSFS");
        gf_log(qel::format("\n{}Error 81, {}\n", "===> ", message));
        throw qel::UserErrorException(81, qel::format("{}, see Log.txt", message));
    }
}

// Frees the stand only if no live aircraft other than exceptHexid still holds it. The exception is
// needed because a caller may still be recorded as parked there while it gives the stand up.
void gf_freeStand(int32_t standNumber, uint32_t exceptHexid) {
    if (standNumber == 0) return;
    // Only live aircraft occupy stands, so a static's stand usually has nothing to free, and the
    // adjustment frees one for every static it replaces.
    Stand* stand = gf_findStandByNumber(g_stands, standNumber);
    if (stand == nullptr || !stand->occupied) return;
    // A departure keeps the number of the stand it left; only one parked on it, or bound for it after
    // landing, still holds it. The stand is tested first: it shares a cache line with the states.
    for (const LiveAircraft& other : g_liveAircraft)
        if (other.standId == standNumber && other.hexid != exceptHexid && other.simState != g_simRemoving &&
            !other.removePending && (other.phase == g_phaseParked || other.phase == g_phaseToStand))
            return;
    stand->occupied = false;
}

void gf_removeAiAircraft(AiAircraft& aircraft) {
    // A waiting aircraft keeps its state and its stand for now; the two marks only record that it
    // is to go.
    if (aircraft.simState == g_simWaiting) {
        aircraft.removePending = true;
        g_waitingRemovalMarked = true;
        return;
    }
    if (aircraft.simState == g_simRemoving) return;  // its removal is under way
    const bool live = aircraft.hexid > g_staticHexidLimit;
    // Runs before simState changes, so the aircraft's own hexid is passed to keep it from counting
    // as a holder. Statics are not in g_liveAircraft and need no exception, hence 0.
    gf_freeStand(aircraft.standId, live ? aircraft.hexid : 0);
    if (aircraft.simState == g_simRecreate) {
        // Its object is already queued for removal (for the re-creation): the removal just stays final.
        aircraft.simState = g_simRemoving;
        return;
    }
    // The state is tested first, so the queues are searched only for a queued creation. If nothing
    // is found there, the removal goes on below by object id.
    if (aircraft.simState == g_simQueued && lf_withdrawQueuedCreation(aircraft)) {
        // Nothing reached the simulator: the record goes without a removal command.
        aircraft.simState = g_simRemoving;
        aircraft.removePending = true;
        g_waitingRemovalMarked = true;
        return;
    }
    aircraft.simState = g_simRemoving;
    // The selection must not go on naming an object that is about to disappear.
    if (aircraft.objectId != 0 && aircraft.objectId == g_selectedObjectId.load()) lf_clearSelection();
    if (aircraft.objectId != 0)
        g_pendingRemovals.push_back(aircraft.objectId);
    else
        gf_logWarning(qel::format("removing act {} with objectId=0 ?", aircraft.text()));
}

// Drops every queued request with this callsign, and for each the parked record with the same
// hexid. The other requests pass through kept, which preserves their order. True when at least one
// was dropped.
bool gf_cancelStaticCreation(const std::string& callsign) {
    bool dropped = false;
    std::deque<AiCreateRequest> kept;
    while (!g_staticCreateQueue.empty()) {
        AiCreateRequest request = std::move(g_staticCreateQueue.front());
        g_staticCreateQueue.pop_front();
        if (request.callsign != callsign) {
            kept.push_back(std::move(request));
            continue;
        }
        dropped = true;
        auto parked = std::find_if(g_staticParkedAircraft.begin(), g_staticParkedAircraft.end(),
                                   [&](const AiAircraft& a) { return a.hexid == static_cast<uint32_t>(request.hexid); });
        if (parked != g_staticParkedAircraft.end()) {
            // The last record fills the gap, so the order changes: removing B from A, B, C, D
            // leaves A, D, C. Indexes and references into the vector do not survive this. The test
            // avoids moving the last record onto itself.
            if (parked != g_staticParkedAircraft.end() - 1) *parked = std::move(g_staticParkedAircraft.back());
            g_staticParkedAircraft.pop_back();
        }
    }
    g_staticCreateQueue = std::move(kept);
    return dropped;
}

// Starts a busy period: g_staticParkingBusy stays true and the parking controls stay disabled
// until gf_enableParkingControls is called, so each path that calls this has to reach that one.
void gf_disableParkingControls() {
    g_staticParkingBusy = true;
    lf_enableParkingControls(false);
    gf_clearStatus();
    gf_invalidatePanel(g_optionPanel);
}

void gf_enableParkingControls() {
    g_staticParkingBusy = false;
    MainWindow::nextAdjustmentMinutes = 19;
    gf_invalidatePanel(g_optionPanel);
    lf_enableParkingControls(true);
    gf_clearStatus();
    gf_invalidatePanel(g_optionPanel);
}
