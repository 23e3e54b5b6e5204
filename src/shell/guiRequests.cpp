#include "shell/guiRequests.h"

#include <string>

#include "core/settings.h"
#include "core/status.h"
#include "parking/parkAirports.h"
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

void lf_handleGuiRequests()
{
    if (g_rereadParkAirportsRequest.load()) {
        std::string message;
        if (gf_rereadParkAirports(true, message)) gf_setStatus(message, true);
        REREAD_BUTTON.enable(true);
        DESTINATION.enable(true);
        g_rereadParkAirportsRequest.exchange(false);
    }
    // Cleared only after it was carried out: a click meanwhile is taken by the same run.
    if (g_autoRangeRequest.load()) {
        if (AUTO_RANGE.current.load()) gf_autoRange();
        g_autoRangeRequest.exchange(false);
    }
}
