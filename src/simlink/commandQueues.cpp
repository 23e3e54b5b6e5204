// The command queues, the position double buffer and the frame flush that sends them.
#include "simlink/commandQueues.h"

#include <utility>

#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "simlink/ids.h"
#include "simlink/simClient.h"

std::mutex g_simConnectMutex;
std::vector<AiCreateRequest> g_createQueue;
std::vector<ClientEventCommand> g_clientEventQueue;
std::vector<uint32_t> g_removeQueue;
std::vector<AiPositionUpdate> g_positionBuffers[2];
std::vector<AiPositionUpdate>* g_positionFill = &g_positionBuffers[0];
std::vector<AiPositionUpdate>* g_positionSend = &g_positionBuffers[1];
std::vector<PendingCreation> g_pendingCreations;

namespace {

constexpr std::size_t QUEUE_RESERVE = 256;
// At 50 frames a second one frame lasts 20 ms; above that rate gf_handOverPositions waits for the
// mutex instead of dropping its batch.
constexpr float WAIT_FOR_FLUSH_ABOVE_FPS = 50.0f;

// Takes no lock, so the caller must already hold g_simConnectMutex. Functions that append several
// events under one lock use it, because std::mutex is not recursive and calling
// gf_queueClientEvent there would lock it twice.
void lf_append(uint32_t objectId, uint32_t eventId, uint32_t data) {
    g_clientEventQueue.push_back(ClientEventCommand{objectId, eventId, data});
}

void lf_sendClientEvent(const ClientEventCommand& command) {
    const bool flaps = command.eventId == EVT_FLAPS_SET;
    // The flaps of an AI object only move while the simulator's AI does not hold them.
    if (flaps) simc::aiReleaseControl(g_hSimConnect, command.objectId, REQ_RELEASE_CONTROL);
    simc::Result r = simc::transmitClientEvent(g_hSimConnect, command.objectId, command.eventId, command.data,
                                               GROUP_AI, 0);
    // A failed event only sets the status text: it is not counted through gf_simRequestFailed, and
    // the flush goes on with the next command. For flaps, the return also leaves out the second
    // release below.
    if (!simc::succeeded(r)) {
        gf_setStatus(qel::format("SimConnect TransmitClientEvent: {} fails", command.eventId), true);
        return;
    }
    if (flaps) simc::aiReleaseControl(g_hSimConnect, command.objectId, REQ_RELEASE_CONTROL);
}

// Exchanges the two pointers, so no record is copied. Needs g_simConnectMutex, because the flush
// reads g_positionSend under it. A batch that was handed over but not yet sent comes back as the
// fill buffer and is discarded by the clear, so an older position never follows a newer one.
void lf_swapPositionBuffers() {
    std::swap(g_positionFill, g_positionSend);
    g_positionFill->clear();
}

}  // namespace

void gf_queueCreateAi(const AiCreateRequest& request) {
    std::lock_guard lock(g_simConnectMutex);
    g_createQueue.push_back(request);
}

void gf_queueRemoveAi(uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    g_removeQueue.push_back(objectId);
}

void gf_queueClientEvent(uint32_t objectId, uint32_t eventId, uint32_t data) {
    std::lock_guard lock(g_simConnectMutex);
    lf_append(objectId, eventId, data);
}

void gf_queueEngineStart(uint32_t objectId) {
    gf_queueClientEvent(objectId, EVT_ENGINE_AUTO_START, 0);
}

void gf_queueEngineShutdown(uint32_t objectId) {
    gf_queueClientEvent(objectId, EVT_ENGINE_AUTO_SHUTDOWN, 0);
}

// All seven events go in under one lock, so a flush sends either the whole set or none of it in a
// given frame.
void gf_queueLights(uint32_t objectId, const AiLights& lights) {
    std::lock_guard lock(g_simConnectMutex);
    lf_append(objectId, EVT_NAV_LIGHTS_SET, static_cast<uint32_t>(lights.nav));
    lf_append(objectId, EVT_BEACON_LIGHTS_SET, static_cast<uint32_t>(lights.beacon));
    lf_append(objectId, EVT_LANDING_LIGHTS_SET, static_cast<uint32_t>(lights.landing));
    lf_append(objectId, EVT_TAXI_LIGHTS_SET, static_cast<uint32_t>(lights.taxi));
    lf_append(objectId, EVT_STROBES_SET, static_cast<uint32_t>(lights.strobes));
    lf_append(objectId, EVT_LOGO_LIGHTS_SET, static_cast<uint32_t>(lights.logo));
    lf_append(objectId, EVT_CABIN_LIGHTS_SET, static_cast<uint32_t>(lights.cabin));
}

void gf_queueNavLights(uint32_t objectId, uint32_t value) {
    gf_queueClientEvent(objectId, EVT_NAV_LIGHTS_SET, value);
}

void gf_queueCabinLights(uint32_t objectId, uint32_t value) {
    gf_queueClientEvent(objectId, EVT_CABIN_LIGHTS_SET, value);
}

// Tries the mutex first, and the frame rate decides only when another thread holds it. At 30
// frames a second the batch is cleared and false returned; at 60 the call blocks until the mutex
// is free and then swaps.
bool gf_handOverPositions() {
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (g_simFrameRate.load() <= WAIT_FOR_FLUSH_ABOVE_FPS) {
            // Clearing without the mutex relies on the flush touching only g_positionSend. The
            // batch has to go, or the next step would append newer positions behind these.
            g_positionFill->clear();
            return false;
        }
        lock.lock();
    }
    lf_swapPositionBuffers();
    return true;
}

// Reserving up front avoids reallocation, also while the mutex is held, until a container passes
// 256 entries; beyond that it grows as usual.
void gf_reserveCommandQueues() {
    std::lock_guard lock(g_simConnectMutex);
    g_positionBuffers[0].reserve(QUEUE_RESERVE);
    g_positionBuffers[1].reserve(QUEUE_RESERVE);
    g_createQueue.reserve(QUEUE_RESERVE);
    g_removeQueue.reserve(QUEUE_RESERVE);
    g_pendingCreations.reserve(QUEUE_RESERVE);
    g_justAddedIds.reserve(QUEUE_RESERVE);
}

void gf_resetCommandQueues() {
    std::lock_guard lock(g_simConnectMutex);
    g_positionBuffers[0].clear();
    g_positionBuffers[1].clear();
    // Both pointers are set together because fill and send must always name different buffers.
    g_positionFill = &g_positionBuffers[0];
    g_positionSend = &g_positionBuffers[1];
    g_createQueue.clear();
    g_removeQueue.clear();
    g_clientEventQueue.clear();
    g_pendingCreations.clear();
}

// Sends in a fixed order under one lock: positions, client events, creations, removals. The
// helpers called from here run with g_simConnectMutex held and so must not take it themselves.
void lf_flushCommandQueues() {
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;  // a producer is appending: everything waits for the next frame
    // After a request error the waiting commands are discarded rather than kept, so they neither
    // pile up nor go out late. g_pendingCreations stays as it is.
    if (g_simRequestError.load()) {
        g_positionSend->clear();
        g_clientEventQueue.clear();
        g_createQueue.clear();
        g_removeQueue.clear();
        return;
    }
    const uint32_t userId = g_userObjectId.load();
    for (const AiPositionUpdate& update : *g_positionSend) {
        // Skips the user's own object and lower ids. With a user id of 1, updates for 0 and 1 are
        // passed over and one for 2 is sent.
        if (update.objectId <= userId) continue;
        simc::setDataOnSimObject(g_hSimConnect, DEF_AI_POSITION, update.objectId, 0, 0, sizeof(AiPositionData),
                                 &update.position);
    }
    // Without this the same batch would be sent again on each frame until the next hand-over.
    g_positionSend->clear();
    for (const ClientEventCommand& command : g_clientEventQueue) lf_sendClientEvent(command);
    g_clientEventQueue.clear();
    for (const AiCreateRequest& request : g_createQueue) lf_createAiInSim(request);
    // Requests that failed are dropped here too; nothing is retried.
    g_createQueue.clear();
    for (uint32_t objectId : g_removeQueue) lf_removeAiInSim(objectId);
    g_removeQueue.clear();
}

// Expects g_simConnectMutex to be held, as the flush does. Only an accepted call leaves a pending
// entry.
void lf_createAiInSim(const AiCreateRequest& request) {
    // Own NUL-terminated copies: the call needs terminated texts.
    const std::string title = request.liveryTitle;
    const std::string tail = request.callsign;
    simc::Result r = simc::aiCreateNonAtcAircraft(g_hSimConnect, title.c_str(), tail.c_str(), request.initPosition,
                                                  REQ_CREATE_AI);
    if (!simc::succeeded(r)) {
        gf_log(qel::format("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}",
                           request.hexid, title, tail));
        gf_simRequestFailed();
        return;
    }
    uint32_t packetId = 0;
    // Must directly follow the create call, since it reports the last packet sent on the
    // connection. The held mutex keeps other threads' requests from coming in between.
    if (!simc::succeeded(simc::getLastSentPacketId(g_hSimConnect, packetId))) {
        gf_logWarning("GetLastSentPacketID");
        // The creation was still sent, so it is recorded with id 0 and can be found by callsign.
        packetId = 0;
    }
    g_pendingCreations.push_back(PendingCreation{packetId, static_cast<uint32_t>(request.hexid), request.callsign});
}

void lf_removeAiInSim(uint32_t objectId) {
    // Same limit as for positions: the user's aircraft is never removed, and the refusal is logged
    // without counting as a failed request.
    if (objectId <= g_userObjectId.load()) {
        gf_log(qel::format("{}!Simconnect call to remove AI ac with objectId {}", gf_utcClockText(), objectId));
        return;
    }
    if (!simc::succeeded(simc::aiRemoveObject(g_hSimConnect, objectId, REQ_REMOVE_AI))) {
        gf_log(qel::format("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_utcClockText(), objectId));
        gf_simRequestFailed();
    }
}

// Takes the mutex itself, so it must not be called from within the flush. The release goes out at
// once while the three freeze events wait for the next flush, which puts the release first.
void lf_releaseAndFreezeAi(uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    simc::aiReleaseControl(g_hSimConnect, objectId, REQ_RELEASE_CONTROL);
    lf_append(objectId, EVT_FREEZE_LATITUDE_LONGITUDE_SET, 1);
    lf_append(objectId, EVT_FREEZE_ALTITUDE_SET, 1);
    lf_append(objectId, EVT_FREEZE_ATTITUDE_SET, 1);
}

// The index holds only until the list changes, because lf_takePending reorders it.
std::optional<std::size_t> lf_findPendingByCallsign(const std::string& callsign) {
    for (std::size_t i = 0; i < g_pendingCreations.size(); ++i)
        if (g_pendingCreations[i].callsign == callsign) return i;
    return std::nullopt;
}

// The index must be below the list's size; it is not checked. Taking index 1 from A, B, C, D
// returns B and leaves A, D, C.
PendingCreation lf_takePending(std::size_t index) {
    PendingCreation taken = std::move(g_pendingCreations[index]);
    // The last entry needs no replacement, and the test avoids moving it onto itself.
    if (index + 1 != g_pendingCreations.size()) g_pendingCreations[index] = std::move(g_pendingCreations.back());
    g_pendingCreations.pop_back();
    return taken;
}

// --- requests of other threads ---

bool lf_request(const char* warning, const std::function<simc::Result()>& call) {
    if (g_simRequestError.load()) return false;
    simc::Result r;
    {
        // The lock covers the call alone, so logging and counting a failure do not hold up the
        // flush.
        std::lock_guard lock(g_simConnectMutex);
        r = call();
    }
    if (simc::succeeded(r)) return true;
    gf_logWarning(warning);
    gf_simRequestFailed();
    return false;
}

bool gf_requestAiInRange() {
    return lf_request("SimConnect request ac within range fails", [] {
        // A negative radius becomes 0 before the cast, which would otherwise turn -1 into
        // 4294967295.
        return simc::requestDataOnSimObjectType(g_hSimConnect, REQ_AI_IN_RANGE, DEF_AI_GROUND,
                                                static_cast<uint32_t>(std::max(0, g_trafficRadiusMetres.load())),
                                                simc::ObjectType::Aircraft);
    });
}

bool gf_requestStaticCg(uint32_t objectId) {
    // Capturing by reference is enough because lf_request runs the call before it returns.
    return lf_request("SimConnect request StaticCG fails", [&] {
        return simc::requestDataOnSimObject(g_hSimConnect, REQ_STATIC_CG, DEF_STATIC_CG, objectId, simc::Period::Once);
    });
}

bool gf_requestUserOnGroundEverySecond() {
    return lf_request("SimConnect request ac gnd/air fails", [] {
        return simc::requestDataOnSimObject(g_hSimConnect, REQ_USER_ON_GROUND, DEF_ON_GROUND, simc::USER_OBJECT,
                                            simc::Period::Second);
    });
}

// Unlike lf_request, this and the two functions below do not look at g_simRequestError, so they
// send even after a request error.
bool gf_transmitClientEventNow(uint32_t objectId, uint32_t eventId, uint32_t data) {
    std::lock_guard lock(g_simConnectMutex);
    return simc::succeeded(simc::transmitClientEvent(g_hSimConnect, objectId, eventId, data, GROUP_AI, 0));
}

bool gf_setControlsOnObject(uint32_t objectId, const ControlsData& controls) {
    std::lock_guard lock(g_simConnectMutex);
    return simc::succeeded(
        simc::setDataOnSimObject(g_hSimConnect, DEF_CONTROLS, objectId, 0, 0, sizeof(ControlsData), &controls));
}

bool gf_setAiFlightPlan(uint32_t objectId, const std::string& planPath) {
    std::lock_guard lock(g_simConnectMutex);
    return simc::succeeded(simc::aiSetAircraftFlightPlan(g_hSimConnect, objectId, planPath.c_str(), REQ_FLIGHT_PLAN));
}
