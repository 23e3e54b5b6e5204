#pragma once
#include <functional>

// Installs what the layers below need from the live traffic: the livery matching's view of the
// failed titles, the RealTraffic link's loss handling and the simulator link's category names.
void gf_installLiveTrafficHooks();
// The RealTraffic link went away: its live aircraft are removed (or their creation withdrawn).
void gf_removeAllLiveAircraft();
// Every queued removal to the simulator link's remove queue now.
void gf_sendQueuedRemovals();
// A creation of ours has not been reported as an object yet (its request queued, or with the
// simulator).
bool gf_creationsInFlight();
// The end of a run: every AI object of ours leaves the simulator. Objects already reported go at
// once by their id; creations still in flight go as soon as the simulator reports them. Between
// passes `waitStep` lets the simulator link run for a while; it returns false when the wait is over.
void gf_removeEveryAiObject(const std::function<bool()>& waitStep);
