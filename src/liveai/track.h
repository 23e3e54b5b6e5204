#pragma once
// Track following: when the front point falls due, the segment toward the next point is set up and
// the reached point dropped; a spent track removes the aircraft.
#include "liveai/liveAircraft.h"

void lf_advanceTrack(LiveAircraft& live);
void lf_nextTrackSegment(LiveAircraft& live);
