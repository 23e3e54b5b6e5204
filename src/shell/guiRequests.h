#pragma once
// Requests of the main window to the run thread. The GUI thread never walks the run's aircraft lists or
// the livery tables: it sets one of these flags (atomic exchange to true) and the run thread carries the
// request out in its once-a-second work (and the idle step's), then clears the flag (exchange to false).
#include <atomic>

extern std::atomic<bool> g_blockCallsignRequest;      // remove the live aircraft flying as BLOCK_CALLSIGN
extern std::atomic<bool> g_objectIdRequest;           // show the object id of CALLSIGN_2_OBJECTID
extern std::atomic<bool> g_flushStaticRequest;        // "Flush static": remove every static parked aircraft
extern std::atomic<bool> g_rereadParkAirportsRequest; // "Re-read": read my_park_airports.txt again
extern std::atomic<bool> g_clearUnmatchedRequest;     // MATCHING_DEPTH raised: forget the unmatched aircraft
extern std::atomic<bool> g_parkingAdjustRequest;      // a parking adjustment is pending
extern std::atomic<bool> g_lightsEventRequest;        // a lights option changed: send the lights to the objects
extern std::atomic<bool> g_liveLimitRequest;          // MAX_LIVE changed: enforce the live limit
extern std::atomic<bool> g_autoRangeRequest;          // AUTO_RANGE switched on: compute the automatic range

// Carries out the pending requests; run thread only.
void lf_handleGuiRequests();
