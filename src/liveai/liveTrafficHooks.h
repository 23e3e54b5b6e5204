#pragma once
// Installs what the layers below need from the live traffic: the livery matching's view of the
// failed titles, the RealTraffic link's loss handling and the simulator link's category names.
void gf_installLiveTrafficHooks();
// The RealTraffic link went away: its live aircraft are removed (or their creation withdrawn).
void gf_removeAllLiveAircraft();
// Every queued removal to the simulator link's remove queue now.
void gf_sendQueuedRemovals();
