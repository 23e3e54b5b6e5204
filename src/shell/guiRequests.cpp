#include "shell/guiRequests.h"

std::atomic<bool> g_blockCallsignRequest{false};
std::atomic<bool> g_objectIdRequest{false};
std::atomic<bool> g_flushStaticRequest{false};
std::atomic<bool> g_rereadParkAirportsRequest{false};
std::atomic<bool> g_clearUnmatchedRequest{false};
std::atomic<bool> g_parkingAdjustRequest{false};
std::atomic<bool> g_lightsEventRequest{false};
std::atomic<bool> g_liveLimitRequest{false};
std::atomic<bool> g_autoRangeRequest{false};
