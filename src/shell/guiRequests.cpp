#include "shell/guiRequests.h"

#include <string>

#include "core/settings.h"
#include "core/status.h"
#include "liveai/aiAircraft.h"
#include "liveai/collisions.h"
#include "liveai/liveAircraft.h"
#include "parking/parkAirports.h"
#include "simlink/commandQueues.h"
#include "shell/autoRange.h"

std::atomic<bool> g_blockCallsignRequest{false};
std::atomic<bool> g_objectIdRequest{false};
std::atomic<bool> g_flushStaticRequest{false};
std::atomic<bool> g_rereadParkAirportsRequest{false};
std::atomic<bool> g_clearUnmatchedRequest{false};
std::atomic<bool> g_parkingAdjustRequest{false};
std::atomic<bool> g_lightsEventRequest{false};
std::atomic<bool> g_liveLimitRequest{false};
std::atomic<bool> g_autoRangeRequest{false};

namespace {

// NAV_LIGHTS_WHILE_PARKED changed: the parked aircraft in the simulator show it at once.
void lf_sendParkedNavLights()
{
    const uint32_t on = NAV_LIGHTS_WHILE_PARKED.current.load() ? 1 : 0;
    for (const AiAircraft& parked : g_staticParkedAircraft)
        if (parked.simState == g_simReady) gf_queueNavLights(parked.objectId, on);
    for (const LiveAircraft& live : g_liveAircraft)
        if (live.simState == g_simReady && live.phase == g_phaseParked) gf_queueNavLights(live.objectId, on);
}

} // namespace

void lf_handleGuiRequests()
{
    // While a static parking calculation runs the re-read waits for it.
    if (g_rereadParkAirportsRequest.load() && !g_staticParkingBusy.load()) {
        std::string message;
        if (gf_rereadParkAirports(true, message)) gf_setStatus(message, true);
        REREAD_BUTTON.enable(true);
        DESTINATION.enable(true);
        g_rereadParkAirportsRequest.exchange(false);
    }
    if (g_lightsEventRequest.load()) {
        lf_sendParkedNavLights();
        g_lightsEventRequest.exchange(false);
    }
    if (g_liveLimitRequest.load()) {
        gf_enforceMaxLive();
        g_liveLimitRequest.exchange(false);
    }
    // Cleared only after it was carried out: a click meanwhile is taken by the same run.
    if (g_autoRangeRequest.load()) {
        if (AUTO_RANGE.current.load()) gf_autoRange();
        g_autoRangeRequest.exchange(false);
    }
}
