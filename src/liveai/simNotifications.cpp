/*
 * Applies what the simulator reports to the live and static aircraft records.
 * gf_processSimNotifications drains the shared queue under its mutex and hands each notification
 * to a handler by kind. A created object is matched to its record by hexid and then waits in
 * g_newSimObjects, counted on by one step per call, before its record becomes ready. Objects
 * without a waiting record are queued for removal, and records go when their object is reported
 * removed or their creation fails.
 */
#include "liveai/simNotifications.h"

#include <algorithm>
#include <exception>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/exceptions.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/timeText.h"
#include "liveai/flightPlans.h"
#include "simlink/commandQueues.h"
#include "simlink/ids.h"
#include "simlink/simClient.h"

// Created objects still being counted towards ready. A counter below 0 marks an entry as finished,
// to be erased at the end of the pass.
std::vector<SimNotification> g_newSimObjects;

namespace {
// The counter value at which a new object's record may become ready; it rises by one per
// gf_processSimNotifications call.
constexpr int32_t s_readyCount = 200;
constexpr double s_minStaticCgFt = 1.0;
constexpr double s_maxStaticCgFt = 35.0;
constexpr double s_minStaticPitch = -0.017453292519943295;  // -1 degree
constexpr double s_maxStaticPitch = 0.04363323129985824;    // 2.5 degrees
constexpr double s_defaultStaticPitch = 0.012217304763960306;  // 0.7 degrees

// Ids up to and including the user's own are not ours. This also rules out 0, the id of a record
// without an object.
bool lf_isAiObject(uint32_t objectId) { return objectId > g_userObjectId.load(); }

// An object we have no use for (its record is gone, or it was removed while being created) leaves.
void lf_removeUnwantedObject(uint32_t objectId, const char* why) {
    if (!lf_isAiObject(objectId)) return;
    gf_logWarning(qel::format("object {} {}: removed", objectId, why));
    // Only queued here; gf_sendQueuedRemovals passes it on to the simulator link.
    g_pendingRemovals.push_back(objectId);
}

// The pointer is good only until the static list is changed or sorted; null means no such record.
AiAircraft* lf_findStatic(uint32_t hexid) {
    for (AiAircraft& parked : g_staticParkedAircraft)
        if (parked.hexid == hexid) return &parked;
    return nullptr;
}

void lf_liveCreated(const SimNotification& notification) {
    LiveAircraft* live = gf_findLive(notification.code);
    if (live == nullptr) {
        lf_removeUnwantedObject(notification.objectId, "created without a live record");
        return;
    }
    if (!lf_isAiObject(notification.objectId)) {
        // No object of ours will ever come for it: the record goes too, or it would wait for good and
        // count against the live limit.
        gf_logWarning(qel::format("{} objectId in liveAIAdded {}", live->callsign, notification.objectId));
        // The index is worked out from the pointer into the vector. The erase leaves that pointer
        // unusable, so nothing may read the record afterwards.
        gf_eraseLiveAt(static_cast<std::size_t>(live - g_liveAircraft.data()));
        return;
    }
    // Keeping the id lets lf_objectRemoved find and erase this record later, and
    // gf_creationsInFlight stops counting it. An id already stored is not overwritten.
    if (live->simState != g_simQueued) {
        // Removed while its creation was already with the simulator: the object goes at once.
        if (live->simState == g_simRemoving && live->objectId == 0) live->objectId = notification.objectId;
        lf_removeUnwantedObject(notification.objectId, "created for a live aircraft no longer waiting for it");
        return;
    }
    // The record now has its id but stays queued until the count ends; gf_removeAllLiveAircraft
    // relies on that pair to recognise an object it can remove at once.
    liveAIAdded(*live, notification);
    g_newSimObjects.push_back(notification);
}

void lf_staticCreated(const SimNotification& notification) {
    AiAircraft* parked = lf_findStatic(notification.code);
    if (parked == nullptr) {
        lf_removeUnwantedObject(notification.objectId, "created without a static record");
        return;
    }
    if (!lf_isAiObject(notification.objectId)) {
        gf_logWarning(qel::format("{} objectId in staticAIAdded {}", parked->callsign, notification.objectId));
        gf_eraseStaticAt(static_cast<std::size_t>(parked - g_staticParkedAircraft.data()));
        return;
    }
    if (parked->simState != g_simQueued) {
        if (parked->simState == g_simRemoving && parked->objectId == 0) parked->objectId = notification.objectId;
        lf_removeUnwantedObject(notification.objectId, "created for a static aircraft no longer waiting for it");
        return;
    }
    // Unlike a live record, the static one gets its object id only when the count ends, so it
    // still counts as a creation in flight until then.
    g_newSimObjects.push_back(notification);
}

void lf_groundData(const SimNotification& notification) {
    if (!lf_isAiObject(notification.objectId)) return;
    LiveAircraft* live = gf_findLiveByObjectId(notification.objectId);
    if (live == nullptr) return;
    // The landing is handled first, so an aircraft set on the ground by it already takes its
    // altitude from the ground below. A climbCounter of 2 or more means rotation still lies ahead,
    // and contact with the ground is then no landing.
    if (notification.code == 1 && !live->onGround && live->climbCounter <= 1) lf_landed(*live);
    live->agl = notification.second;
    // On the ground or before lift-off the altitude follows the terrain: 433 ft of ground and a 9
    // ft static height give 442 ft.
    if (live->onGround || live->climbCounter >= 2) live->position.altitude = live->staticCgHeightFt + notification.first;
}

void lf_staticCg(const SimNotification& notification) {
    if (!lf_isAiObject(notification.objectId)) return;
    LiveAircraft* live = gf_findLiveByObjectId(notification.objectId);
    if (live == nullptr) return;
    // A height outside 1 to 35 ft is logged and the previous one kept, whereas an implausible
    // pitch below is replaced by the default: -0.02 rad, about -1.15 degrees, becomes 0.7 degrees.
    if (notification.first < s_minStaticCgFt || notification.first > s_maxStaticCgFt)
        gf_logWarning(qel::format("{}: static CG {:.1F}ft wrong?", live->text(), notification.first));
    else
        live->staticCgHeightFt = notification.first;
    live->staticPitch = notification.second;
    if (notification.second <= s_minStaticPitch || notification.second > s_maxStaticPitch)
        live->staticPitch = s_defaultStaticPitch;
}

// The record goes before the failure is recorded, so a raised error 81 leaves no record behind.
void lf_creationFailed(const SimNotification& notification) {
    // The hexid range tells the two lists apart: above the limit it belongs to a live aircraft,
    // otherwise to a static one.
    if (notification.code > g_staticHexidLimit) {
        for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
            if (g_liveAircraft[i].hexid != notification.code) continue;
            // A copy is needed because the erase destroys the record that recordCreationFailure
            // still has to describe.
            const AiAircraft failed = g_liveAircraft[i];
            gf_eraseLiveAt(i);
            failed.recordCreationFailure();
            return;
        }
        return;
    }
    for (std::size_t i = 0; i < g_staticParkedAircraft.size(); ++i) {
        if (g_staticParkedAircraft[i].hexid != notification.code) continue;
        const AiAircraft failed = g_staticParkedAircraft[i];
        gf_eraseStaticAt(i);
        failed.recordCreationFailure();
        return;
    }
}

// True when the entry finished in this step.
bool lf_staticObjectReady(SimNotification& entry, AiAircraft& parked) {
    // False means this record is not the entry's, and the caller tries the next one. Once the
    // hexid matches the entry is finished, even if the record no longer waits for it.
    if (parked.hexid != entry.code) return false;
    entry.counter = -1;
    if (parked.simState != g_simQueued) return true;  // removed while counting; its removal is queued
    parked.simState = g_simReady;
    parked.objectId = entry.objectId;
    parked.shutDownAtStand();
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} parked {}", gf_standIdText(parked.standId), parked.callsign, gf_currentTime()));
    if (parked.removeWhenCreated) gf_removeAiAircraft(parked);
    return true;
}

void lf_toggleLights(uint32_t objectId) {
    if (!lf_isAiObject(objectId)) return;
    if (!gf_transmitClientEventNow(objectId, EVT_ALL_LIGHTS_TOGGLE, 0))
        gf_logWarning("SimConnect gf_allLightsToggle fails");
}
}  // namespace

// Counts one entry on by a step and completes it at s_readyCount. It sets done but never clears
// it, so one flag can serve a whole pass over the list.
void gf_allLightsToggle(SimNotification& entry, bool& done) {
    if (entry.counter < 0) return;
    if (entry.kind == SimNotificationKind::StaticCreated) {
        // A static entry that reaches 200 here returns and is completed in the next call; a live
        // one is completed in the call that reaches 200.
        if (entry.counter < s_readyCount) {
            ++entry.counter;
            return;
        }
        for (AiAircraft& parked : g_staticParkedAircraft)
            if (lf_staticObjectReady(entry, parked)) {
                done = true;
                return;
            }
        lf_removeUnwantedObject(entry.objectId, "ready without a static record");
        entry.counter = -1;
        done = true;
        return;
    }
    if (entry.counter < s_readyCount) {
        ++entry.counter;
        // Two toggles cancel out, so the lights end in the state they started in.
        if (entry.counter == 50 || entry.counter == 100) lf_toggleLights(entry.objectId);
        if (entry.counter < s_readyCount) return;
    }
    // Marked finished before the lookup, so the entry leaves the list on each of the paths below.
    entry.counter = -1;
    done = true;
    // Looked up again by hexid, since the record may have gone or moved within the list during the
    // count.
    LiveAircraft* live = gf_findLive(entry.code);
    if (live == nullptr) {
        lf_removeUnwantedObject(entry.objectId, "ready without a live record");
        return;
    }
    if (live->simState != g_simQueued) return;  // removed while counting; its removal is queued
    lf_makeAiReady(*live);
    // The creation was withdrawn too late to be cancelled, so the removal is made now that the
    // object is ready.
    if (live->removeWhenCreated) gf_removeAiAircraft(*live);
}

void gf_processSimNotifications() {
    // The first user error is held back so that the remaining notifications are still handled and
    // the queue is cleared; later ones in the same call are dropped.
    std::exception_ptr userError;
    {
        std::lock_guard lock(g_simNotificationMutex);
        for (const SimNotification& notification : g_simNotifications) {
            try {
                lf_handleSimNotification(notification);
            } catch (const qel::UserErrorException&) {
                if (!userError) userError = std::current_exception();
            }
        }
        g_simNotifications.clear();
        bool done = false;
        // Objects added by the loop above already get their first step in this call.
        for (SimNotification& entry : g_newSimObjects) gf_allLightsToggle(entry, done);
        // Erasing waits until the loop is over, because removing entries inside it would break the
        // iteration.
        if (done) std::erase_if(g_newSimObjects, [](const SimNotification& e) { return e.counter < 0; });
    }
    // Raised only after the block has released the mutex.
    if (userError) std::rethrow_exception(userError);
}

// The kind also decides what the fields mean: code is a hexid for creations and failures, but the
// on-ground flag for ground data.
void lf_handleSimNotification(const SimNotification& notification) {
    switch (notification.kind) {
    case SimNotificationKind::LiveCreated: lf_liveCreated(notification); break;
    case SimNotificationKind::StaticCreated: lf_staticCreated(notification); break;
    case SimNotificationKind::Removed: lf_objectRemoved(notification.objectId); break;
    case SimNotificationKind::GroundData: lf_groundData(notification); break;
    case SimNotificationKind::StaticCg: lf_staticCg(notification); break;
    case SimNotificationKind::CreationFailed: lf_creationFailed(notification); break;
    }
}

// Stores the id first, as the flight plan's file name and the static height request both use it.
// An aircraft whose track starts airborne skips the ground setup and keeps its flight values.
void liveAIAdded(LiveAircraft& live, const SimNotification& notification) {
    live.objectId = notification.objectId;
    live.agl = notification.second;
    if (!live.track.empty() && !live.track.front().airborne) {
        live.onGround = true;
        live.setGear(true);
        live.altitudeStep = 0.0;
        if (live.phase == g_phaseParked) {
            live.parkedSlot = g_weekSlot.load();
            if (LOG.current && !live.recreate)
                gf_log(qel::format("{:8}: {:8} parks {}", gf_standIdText(live.standId), live.callsign, gf_currentTime()));
            // The live aircraft now holds this stand, so static entries listed for it are dropped.
            std::erase_if(g_staticParkedList,
                          [&](const StaticParkedEntry& entry) { return entry.standNumber == live.standId; });
        }
        // Cleared only after the log test above, which keeps a recreated aircraft from being
        // reported as parking a second time.
        live.recreate = false;
        live.climbCounter = 1;
    }
    lf_setFlightPlan(live);
    gf_requestStaticCg(live.objectId);
}

void lf_setFlightPlan(LiveAircraft& live) {
    if (live.origin.empty() || live.destination.empty()) return;
    std::filesystem::path path = g_flightPlanFolder / gf_flightPlanFileName(live.objectId);
    // An empty path stands for a failed write and leads to the status message below.
    if (!gf_writeFlightPlan(path, live)) path.clear();
    // Without MSFS_2020 a written file is enough; with it the simulator must accept the plan as
    // well. hasFlightPlan later tells lf_objectRemoved to delete the file.
    if (!path.empty() && (!MSFS_2020.current || gf_setAiFlightPlan(live.objectId, path.string()))) {
        live.hasFlightPlan = true;
        return;
    }
    gf_setStatus(live.shortText() + " creating a flight plan failed !", true);
    live.hasFlightPlan = false;
}

void lf_makeAiReady(LiveAircraft& live) {
    live.simState = g_simReady;
    if (!live.track.empty() && live.track.front().airborne) {
        live.startEngines();
        live.setSpoilers(false);
        // At 9000 ft altitude and 1500 ft above ground, landing is 1 and the lights become 1, 1,
        // 1, 0, 1, 1, 0.
        const int landing = live.position.altitude <= 10000.0 ? 1 : 0;
        live.setLights(AiLights{1, 1, landing, 0, 1, landing, live.agl >= 2000.0 ? 1 : 0});
        return;
    }
    live.setSpoilers(false);
    const bool parked = live.phase == g_phaseParked;
    int nav = 1;
    if (parked) {
        live.stopEngines();
        nav = NAV_LIGHTS_WHILE_PARKED.current ? 1 : 0;
    } else {
        live.startEngines();
    }
    live.setLights(AiLights{nav, parked ? 0 : 1, 0, live.phase == g_phaseTaxi ? 1 : 0, 0, 1, 1});
    live.setThrottle(live.category == g_catRotorcraft ? 4 : 0);
    live.setFlaps(live.phase == g_phaseTaxi ? 1 : 0);
}

// Contact with the ground counts as a landing only after an approach or a started flare. Otherwise
// the aircraft is just put on the ground by the last three assignments, without log or nose
// lowering.
void lf_landed(LiveAircraft& live) {
    if (live.simState == g_simRemoving || live.phase == g_phaseTakeOff) return;
    if (live.flareStage != 0 || live.approaching) {
        live.landed = true;
        live.noseLowering = true;
        live.touchdownHeading = live.position.heading;
        live.approaching = false;
        live.landedHere = true;
        const std::string iata = gf_parkAirportView().iata;
        // The origin is named in the log only if the flight's destination is the park airport.
        const bool fromHere = !live.origin.empty() && !live.destination.empty() && live.destination == iata;
        gf_logIndented(qel::format("{:8} landed{} {}", live.callsign, fromHere ? " from " + live.origin : std::string(),
                                   gf_currentTime()));
        live.setSpoilers(true);
        if (live.category != g_catLight) {
            const double thrust = live.reverseOnTouchdown ? -100.0 : 100.0;
            gf_setControlsOnObject(live.objectId, ControlsData{100.0, thrust, thrust});
        }
        const int32_t slots = live.onGroundSlots;
        // Guards the divisions below against zero slots.
        if (slots <= 0) {
            gf_log(qel::format("{} ! onGround slots {:.1F}", live.callsign, static_cast<double>(slots)));
            live.pitchStep = live.staticPitch;
            live.bankStep = 0.0;
        } else {
            // From -0.088 to a resting 0.012 rad over 50 slots gives 0.002 per step; moveOneFrame
            // adds it until the resting pitch is passed.
            live.pitchStep = (live.staticPitch - live.position.pitch) / slots;
            live.bankStep = (0.0 - live.position.bank) / slots;
        }
        g_coupledSearchQueue.push_back(live.hexid);
    }
    live.onGround = true;
    live.altitudeStep = 0.0;
    live.climbCounter = 1;
}

void lf_objectRemoved(uint32_t objectId) {
    // Records without an object carry id 0, so a zero here would match one of them by mistake.
    if (objectId == 0) return;
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        LiveAircraft& live = g_liveAircraft[i];
        if (live.objectId != objectId) continue;
        // The object was removed to be made anew: the record survives without an id and waits for
        // its next creation. Its throttle and flaps indexes are reset, as they described the
        // object that has gone.
        if (live.simState == g_simRecreate) {
            live.simState = g_simWaiting;
            live.recreate = true;
            live.throttleIndex = g_noThrottle;
            live.flapsIndex = 4;
            live.objectId = 0;
            return;
        }
        // The file goes before the erase, because live refers into the vector and is no longer
        // valid after it.
        if (live.hasFlightPlan) gf_removeIfExists(g_flightPlanFolder / gf_flightPlanFileName(objectId));
        gf_eraseLiveAt(i);
        return;
    }
    for (std::size_t i = 0; i < g_staticParkedAircraft.size(); ++i)
        if (g_staticParkedAircraft[i].objectId == objectId) {
            gf_eraseStaticAt(i);
            return;
        }
}
