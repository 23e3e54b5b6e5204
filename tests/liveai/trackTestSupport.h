#pragma once
// Track points for the track-following tests and benchmarks: a point at a place, height, speed and
// due step (airborne when above 0 ft), with its true airspeed equal to the ground speed.
#include <cstdint>

#include "core/flightRecord.h"

inline TrackPoint gf_trackPoint(double lat, double lon, double altitude, double gs, int32_t due, double vs = 0.0,
                                bool stationary = false) {
    TrackPoint p;
    p.lat = lat;
    p.lon = lon;
    p.altitude = altitude;
    p.airborne = altitude > 0;
    p.gs = gs;
    p.tas = gs;
    p.vs = vs;
    p.dueTick = due;
    p.stationary = stationary;
    return p;
}
