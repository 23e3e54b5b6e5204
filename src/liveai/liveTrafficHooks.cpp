#include "liveai/liveTrafficHooks.h"

#include <string>
#include <vector>

#include "liveai/aiAircraft.h"
#include "liveai/aircraftInfo.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/liveAircraft.h"
#include "liveries/matching.h"
#include "realtraffic/realTrafficLink.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"

void gf_removeAllLiveAircraft() {
    // A cancellation erases records of the list walked: the queued callsigns are gathered first.
    std::vector<std::string> queued;
    for (LiveAircraft& live : g_liveAircraft) {
        if (live.simState == g_simReady)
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

void gf_installLiveTrafficHooks() {
    g_liveryMatchHooks.titleIsUncreatable = gf_titleIsUncreatable;
    g_liveryMatchHooks.creationFailureList = gf_creationFailureList;
    gf_setRealTrafficHooks(RealTrafficHooks{gf_removeAllLiveAircraft, gf_sendQueuedRemovals});
    g_simLinkHooks.categoryName = [](int category) { return std::string(gf_categoryName(category)); };
}
