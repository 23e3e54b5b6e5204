#pragma once
// Commands for AI objects that other threads queue and the simulator link's thread sends on the
// next simulator frame, all under g_simConnectMutex; positions go through a double buffer so the
// AI cycle fills one batch while the frame flush sends the other.
//
// g_simConnectMutex also guards every simulator call made outside the link's thread: the request
// helpers at the end of this header take it themselves (call them without holding it).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/simconnect.h"
#include "simlink/records.h"

extern std::mutex g_simConnectMutex;

// One client event for one AI object.
struct ClientEventCommand {
    uint32_t objectId;
    uint32_t eventId;  // EVT_BEACON_LIGHTS_SET .. EVT_THROTTLE_SET
    uint32_t data;
};

// Light switches for gf_queueLights, each 0 or 1.
struct AiLights {
    int nav;
    int beacon;
    int landing;
    int taxi;
    int strobes;
    int logo;
    int cabin;
};

// The creation of one AI object. The livery title is held as an owned copy, so a queued request
// never points into storage that may change before the frame sends it.
struct AiCreateRequest {
    simc::InitPosition initPosition;  // degrees, feet
    std::string callsign;             // sent as tail number; comes back as the object's ATC ID
    std::string liveryTitle;          // the container title
    int hexid = 0;                    // 10000 or less: a statically parked aircraft
};

// A position record and the object it is for.
struct AiPositionUpdate {
    AiPositionData position;
    uint32_t objectId;
};

// A creation that was sent and not yet recognised. Used on the link's thread only.
struct PendingCreation {
    uint32_t packetId;  // 0 when the packet id could not be read
    uint32_t hexid;
    std::string callsign;
};

extern std::vector<AiCreateRequest> g_createQueue;
extern std::vector<ClientEventCommand> g_clientEventQueue;
extern std::vector<uint32_t> g_removeQueue;
// The two position buffers; g_positionFill is filled by the AI cycle (without the lock),
// g_positionSend is sent by the frame flush (under the lock).
extern std::vector<AiPositionUpdate> g_positionBuffers[2];
extern std::vector<AiPositionUpdate>* g_positionFill;
extern std::vector<AiPositionUpdate>* g_positionSend;
extern std::vector<PendingCreation> g_pendingCreations;

// Producers: append under g_simConnectMutex (waiting for it).
void gf_queueCreateAi(const AiCreateRequest& request);
void gf_queueRemoveAi(uint32_t objectId);
void gf_queueClientEvent(uint32_t objectId, uint32_t eventId, uint32_t data);
void gf_queueEngineStart(uint32_t objectId);
void gf_queueEngineShutdown(uint32_t objectId);
void gf_queueLights(uint32_t objectId, const AiLights& lights);
void gf_queueNavLights(uint32_t objectId, uint32_t value);
void gf_queueCabinLights(uint32_t objectId, uint32_t value);

// The position hand-over at the end of an AI step: exchanges the buffers so the next frame sends
// the newest batch. When the flush holds the mutex and the frame rate is 50 or less the batch is
// dropped instead of waiting. Returns true when the batch was handed over.
bool gf_handOverPositions();

// Start of a run: room for 256 entries in the queues, buffers and pending list.
void gf_reserveCommandQueues();
// Exit path, after the link's thread was joined: everything emptied, buffers back to first/second.
void gf_resetCommandQueues();

// Requests made from other threads; each takes g_simConnectMutex, logs its warning and counts a
// failed request itself. Nothing is sent while g_simRequestError is set (false then).
bool gf_requestAiInRange();                   // the range list of AI aircraft (every 20 AI steps)
bool gf_requestStaticCg(uint32_t objectId);   // static CG of a new AI object
bool gf_requestUserOnGroundEverySecond();     // once per connection, at the start of a run
// The one form of such a request: nothing while g_simRequestError is set (false); otherwise the call
// under g_simConnectMutex, and a failure logged with its warning and counted (false).
bool lf_request(const char* warning, const std::function<simc::Result()>& call);
// Sent at once, not through the queue (results only; the callers log as they need).
bool gf_transmitClientEventNow(uint32_t objectId, uint32_t eventId, uint32_t data);
bool gf_setControlsOnObject(uint32_t objectId, const ControlsData& controls);
bool gf_setAiFlightPlan(uint32_t objectId, const std::string& planPath);

// The link's thread side (exposed for tests).
void lf_flushCommandQueues();
void lf_createAiInSim(const AiCreateRequest& request);
void lf_removeAiInSim(uint32_t objectId);
void lf_releaseAndFreezeAi(uint32_t objectId);
// Index of the first pending creation with exactly this callsign.
std::optional<std::size_t> lf_findPendingByCallsign(const std::string& callsign);
// Takes the entry out: the last one moves into its place.
PendingCreation lf_takePending(std::size_t index);
