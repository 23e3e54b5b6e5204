#pragma once
// What the simulator reported about AI objects, taken over once per step on the run thread: new
// objects get their id, ground set-up, flight plan and static CG request, count 200 steps and are
// made ready; ground data detects landings; removals end records; refused creations end them too.
#include <cstdint>
#include <vector>

#include "liveai/liveAircraft.h"
#include "simlink/notifications.h"

// New objects counting their 200 steps (guarded by g_simNotificationMutex).
extern std::vector<SimNotification> g_newSimObjects;

// Everything posted since the last step, under g_simNotificationMutex. A user error raised by a
// creation failure leaves only after the step's notifications are finished and the lock released.
void gf_processSimNotifications();
void lf_handleSimNotification(const SimNotification& notification);
// One step of a new object's count; sets done when the entry finished.
void gf_allLightsToggle(SimNotification& entry, bool& done);
void liveAIAdded(LiveAircraft& live, const SimNotification& notification);
void lf_makeAiReady(LiveAircraft& live);
void lf_landed(LiveAircraft& live);
void lf_setFlightPlan(LiveAircraft& live);
void lf_objectRemoved(uint32_t objectId);
