#pragma once
// Track following: when the front point falls due, the segment toward the next point is set up and
// the reached point dropped; a spent track removes the aircraft.
#include "liveai/liveAircraft.h"

void lf_advanceTrack(LiveAircraft& live);
void lf_nextTrackSegment(LiveAircraft& live);
// Inserts the point halfway between the front and the next point.
void lf_insertMidpoint(LiveAircraft& live);
// Take-off decision: every point after the front is airborne / at the category's take-off speed.
bool lf_allFollowingAirborne(const LiveAircraft& live);
bool lf_allFollowingAtTakeOffSpeed(const LiveAircraft& live);
// The ground part of a segment set-up, after the position steps are set (n: the segment's steps).
void lf_groundSegment(LiveAircraft& live, int32_t n);
// Early and late limits relaxed by one step toward their plain 1000.
void lf_relaxLimits(LiveAircraft& live);
