#pragma once
// One AI object in the simulator: the aircraft's description, its object id, the stand it stands on
// or is bound for, its life-cycle state and the last flaps and throttle sent to it. A statically
// parked aircraft is an AiAircraft in g_staticParkedAircraft; a live one begins with one.
//
// simState: 0 waiting, 1 creation decided and queued, 2 in the simulator and ready, 3 removed to be
// created again, 4 removal queued (the record ends when the simulator reports the object removed).
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/weekSlot.h"
#include "liveai/aircraftInfo.h"
#include "simlink/commandQueues.h"

inline constexpr int32_t g_simWaiting = 0;
inline constexpr int32_t g_simQueued = 1;
inline constexpr int32_t g_simReady = 2;
inline constexpr int32_t g_simRecreate = 3;
inline constexpr int32_t g_simRemoving = 4;

inline constexpr int32_t g_noThrottle = 5;  // throttle index: nothing sent yet
inline constexpr uint32_t g_staticHexidLimit = 10000;  // hexids up to it are statically parked aircraft

struct AiAircraft : AircraftInfo {
    double standLatitude = 0.0;   // degrees
    double standLongitude = 0.0;  // degrees
    double standHeading = 0.0;    // radians
    WeekSlot parkedSlot = 0;
    int32_t standId = 0;          // stand number at the park airport; 0 none
    int32_t throttleIndex = g_noThrottle;  // 0..4 THROTTLE_SET table, 5 none sent
    int32_t flapsIndex = 4;                // 0..3 FLAPS_SET table; 4 at construction
    bool cargoStand = false;
    bool removeWhenCreated = false;  // remove as soon as the object becomes ready
    // Statically parked aircraft only: the live flight it stands in for (0 none) and whether it does.
    uint32_t liveHexid = 0;
    bool standsInForLive = false;
    // Last, from the start of a cache line: the fields the AI step reads of every live aircraft every
    // 10 ms begin here and go on in the live aircraft's first fields (see LiveAircraft).
    alignas(64) uint32_t objectId = 0;  // 0 while the object is not (yet) known
    int32_t simState = g_simWaiting;
    bool removePending = false;      // removed while waiting: the AI cycle drops the record (a
                                     // statically parked one only through gf_removeAiAircraft)

    AiAircraft() = default;
    explicit AiAircraft(AircraftInfo info) : AircraftInfo(std::move(info)) {}
    // A statically parked aircraft on a stand.
    AiAircraft(AircraftInfo info, int32_t standNumber, double latitude, double longitude, double heading,
               bool cargoStand);

    // Client events for this object (queued); flaps and throttle only on change, nothing for a
    // rotorcraft but the throttle.
    void setSpoilers(bool deployed) const;
    void setFlaps(int32_t index);
    void setGear(bool down) const;
    void setThrottle(int32_t index);
    // A light set, engine start and shutdown for this object (queued).
    void setLights(const AiLights& lights) const;
    void startEngines() const;
    void stopEngines() const;
    // Throttle idle, flaps up, engines off, parked light set.
    void shutDownAtStand();
    // The simulator refused to create this livery: status text, the title never offered again, the
    // type and airline kept for the summary; from the 20th such title on, user error 81 is raised.
    void recordCreationFailure() const;
};

// The statically parked aircraft of the park airport; erasing moves the last element into the place.
extern std::vector<AiAircraft> g_staticParkedAircraft;
// gf_removeAiAircraft marked a waiting record to be dropped since the AI cycle last looked: only then
// does the cycle walk the statically parked aircraft for withdrawn ones (the walk is a cache miss on
// every one of them, each step).
extern bool g_waitingRemovalMarked;
// Object ids to remove, one handed to the simulator link every 10 AI steps.
extern std::deque<uint32_t> g_pendingRemovals;
// Static creations, sent one per 50 AI steps while no live creation waits.
extern std::deque<AiCreateRequest> g_staticCreateQueue;
// The object selected in the main window by its callsign (CALLSIGN_2_OBJECTID); 0 none.
extern std::atomic<uint32_t> g_selectedObjectId;
// Static parking calculates or adjusts; the parking controls are disabled meanwhile.
extern std::atomic<bool> g_staticParkingBusy;

// The one removal of an AI object (live or static): waiting records are only marked, a stand held
// is freed (unless another live aircraft holds it), a request still queued is withdrawn, and a known
// object id goes to g_pendingRemovals.
void gf_removeAiAircraft(AiAircraft& aircraft);
// Drops every queued static creation with this callsign and its parked aircraft; true when any.
bool gf_cancelStaticCreation(const std::string& callsign);
void gf_disableParkingControls();
void gf_enableParkingControls();
// Clears the occupied flag of the stand with this number unless a live aircraft other than `except`
// (by hexid; 0 for none) still holds it.
void gf_freeStand(int32_t standNumber, uint32_t exceptHexid);
