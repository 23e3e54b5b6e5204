#include "liveai/liveTrafficHooks.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "liveai/aiAircraft.h"
#include "liveai/aiCycle.h"
#include "liveai/aircraftInfo.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/liveAircraft.h"
#include "liveai/simNotifications.h"
#include "liveai/staticParked.h"
#include "liveries/matching.h"
#include "realtraffic/realTrafficLink.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"

void gf_removeAllLiveAircraft() {
    // A cancellation erases records of the list walked: the queued callsigns are gathered first.
    std::vector<std::string> queued;
    for (LiveAircraft& live : g_liveAircraft) {
        // Ready, or made and counting its steps (its id is known): the object goes now.
        if (live.simState == g_simReady || (live.simState == g_simQueued && live.objectId != 0))
            gf_removeAiAircraft(live);
        else if (live.simState == g_simQueued)
            queued.push_back(live.callsign);
    }
    // A creation already with the simulator is removed as soon as its object is ready.
    for (const std::string& callsign : queued) {
        if (gf_cancelLiveCreation(callsign)) continue;
        for (LiveAircraft& live : g_liveAircraft)
            if (live.callsign == callsign && live.simState == g_simQueued) live.removeWhenCreated = true;
    }
}

void gf_sendQueuedRemovals() {
    while (!g_pendingRemovals.empty()) {
        gf_queueRemoveAi(g_pendingRemovals.front());
        g_pendingRemovals.pop_front();
    }
}

namespace {
// A creation of ours that may still become an object in the simulator: its request is queued or with
// the simulator, and the object has not been reported yet (also one removed meanwhile).
bool lf_creationInFlight(const AiAircraft& aircraft) {
    return aircraft.objectId == 0 && (aircraft.simState == g_simQueued || aircraft.simState == g_simRemoving);
}
}  // namespace

bool gf_creationsInFlight() {
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), lf_creationInFlight) ||
           std::any_of(g_staticParkedAircraft.begin(), g_staticParkedAircraft.end(), lf_creationInFlight);
}

void gf_removeEveryAiObject(const std::function<bool()>& waitStep) {
    bool waitGoesOn = true;
    for (int32_t pass = 0;; ++pass) {
        gf_removeAllLiveAircraft();
        gf_removeStaticParked();
        gf_sendQueuedRemovals();
        if (!waitGoesOn || !gf_creationsInFlight()) return;
        // New objects are recognised in the list of the aircraft in range, which no AI step asks for now.
        if (pass % g_rangeRequestSteps == 0) gf_requestAiInRange();
        waitGoesOn = waitStep();
        // The objects reported meanwhile, also during the last step of the wait: a removed record's
        // object is queued for removal here, a withdrawn creation's object becomes known and goes in the
        // next pass.
        gf_processSimNotifications();
    }
}

void gf_installLiveTrafficHooks() {
    g_liveryMatchHooks.titleIsUncreatable = gf_titleIsUncreatable;
    g_liveryMatchHooks.creationFailureList = gf_creationFailureList;
    gf_setRealTrafficHooks(RealTrafficHooks{gf_removeAllLiveAircraft, gf_sendQueuedRemovals});
    g_simLinkHooks.categoryName = [](int category) { return std::string(gf_categoryName(category)); };
}
