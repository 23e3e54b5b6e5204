#include "shell/guiRequests.h"

#include "core/settings.h"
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
    // Cleared only after it was carried out: a click meanwhile is taken by the same run.
    if (g_autoRangeRequest.load()) {
        if (AUTO_RANGE.current.load()) gf_autoRange();
        g_autoRangeRequest.exchange(false);
    }
}
