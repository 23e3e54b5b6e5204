#pragma once
// The quadratic ground curve of a live aircraft, in local metres (east, north) around its start point.
#include "core/geodesy.h"

struct GroundCurve {
    double originLat = 0.0;  // degrees: the curve's start and the origin of the local frame
    double originLon = 0.0;
    double tStart = 0.0;     // parameter range [tStart, tEnd] of the curve
    double endNorth = 0.0;   // metres
    double endEast = 0.0;
    double tEnd = 0.0;
    double controlEast = 0.0;   // NaN: no curve
    double controlNorth = 0.0;
};

// The position and heading (radians, [0, 2π)) at parameter x. False, outputs untouched, when there is no
// curve, x lies outside [tStart, tEnd] (or is NaN), or the range is empty (tEnd <= tStart).
bool gf_bezierPoint(const GroundCurve& curve, double x, LatLon& position, double& heading);
