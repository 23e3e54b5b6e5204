#pragma once
// The automatic traffic radius: small on the ground and near the park airport, wide when high.
#include <cstdint>
#include <optional>

#include "core/geodesy.h"

struct AutoRangeInput {
    bool onGround = true;
    double altitudeFt = 0;
    int32_t aboveHeightHundredsFt = 0;   // AUTO_RANGE_ABOVE_HEIGHT
    int32_t airportHeightFt = 0;         // AIRPORT_HEIGHT
    LatLon user;
    std::optional<LatLon> parkAirport;   // the head of the park airport list, when there is one
};

// The radius N in nautical miles: 10 on the ground; 100 above AUTO_RANGE_ABOVE_HEIGHT x 100 ft;
// 40 above AIRPORT_HEIGHT; else by the distance d to the park airport: 10 up to 7 nm, round(d) + 3
// below 37 nm, 40 beyond (and without a park airport).
int32_t gf_autoRangeNm(const AutoRangeInput& input);

// Applies the automatic radius to LATERAL_RANGE (not saved) and the traffic radius, shows a changed
// value in its field and sets g_autoRangeTen. Run thread (start of a run, main loop, GUI requests,
// a learned airport file).
void gf_autoRange();
