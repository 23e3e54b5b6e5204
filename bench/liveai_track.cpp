// Track following of one live aircraft: the set-up of an air segment and of a ground segment with a
// curve (done when a point falls due), and the per-step integration on a straight and on a curved
// segment (done for every aircraft on every 10 ms step).
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "core/geodesy.h"
#include "liveai/liveAircraft.h"
#include "liveai/track.h"
#include "liveai/trackTestSupport.h"
#include "realtraffic/reportQueue.h"
#include "simlink/commandQueues.h"

namespace {


LiveAircraft lf_aircraft(bool onGround) {
    LiveAircraft live;
    live.category = 2;
    live.simState = 2;
    live.objectId = 100;
    live.phase = live.previousPhase = onGround ? 2 : 4;
    live.onGround = onGround;
    live.agl = onGround ? 0 : 12000;
    live.highLightsSet = true;
    live.turnRate = live.turnRateWork = 0.05 * g_degToRad;
    live.maxClimbStepFt = 0.5;
    live.pushSpeedKt = 5;
    live.position.latitude = 47.0;
    live.position.longitude = 8.0;
    live.position.altitude = onGround ? 0 : 12000;
    return live;
}

const std::deque<TrackPoint> AIR_TRACK = {gf_trackPoint(47.0, 8.0, 12000, 300, 1000), gf_trackPoint(47.02, 8.01, 12500, 300, 1300),
                                          gf_trackPoint(47.04, 8.03, 13000, 300, 1600)};
// A 90 degree corner at the second point: the set-up makes a curve.
const std::deque<TrackPoint> TAXI_TRACK = {gf_trackPoint(47.0, 8.0, 0, 15, 1000), gf_trackPoint(47.001, 8.0, 0, 15, 1300),
                                           gf_trackPoint(47.001, 8.0015, 0, 15, 1600), gf_trackPoint(47.001, 8.003, 0, 15, 1900)};

void lf_dropQueuedEvents() {
    std::lock_guard lock(g_simConnectMutex);
    g_clientEventQueue.clear();
}

void BM_AirSegmentSetUp(benchmark::State& state) {
    g_aiTick = 1000;
    LiveAircraft live = lf_aircraft(false);
    int64_t n = 0;
    for (auto _ : state) {
        live.track = AIR_TRACK;  // the reached point is dropped by every set-up
        lf_nextTrackSegment(live);
        benchmark::DoNotOptimize(live.latStep);
        if (++n % 1024 == 0) lf_dropQueuedEvents();
    }
    lf_dropQueuedEvents();
}
BENCHMARK(BM_AirSegmentSetUp);

void BM_GroundCurveSetUp(benchmark::State& state) {
    g_aiTick = 1000;
    LiveAircraft live = lf_aircraft(true);
    int64_t n = 0;
    for (auto _ : state) {
        live.track = TAXI_TRACK;
        lf_nextTrackSegment(live);
        benchmark::DoNotOptimize(live.curveTStep);
        if (++n % 1024 == 0) lf_dropQueuedEvents();
    }
    if (!live.curveActive()) state.SkipWithError("no curve was set up");
    lf_dropQueuedEvents();
}
BENCHMARK(BM_GroundCurveSetUp);

// One aircraft after the set-up of its segment, moved step by step; on the curve the same corner is
// rounded again and again.
void lf_moveOneFrame(benchmark::State& state, bool curve) {
    g_aiTick = 1000;
    LiveAircraft live = lf_aircraft(curve);
    live.track = curve ? TAXI_TRACK : AIR_TRACK;
    lf_nextTrackSegment(live);
    if (live.curveActive() != curve) state.SkipWithError("the segment is not of the kind measured");
    for (auto _ : state) {
        live.moveOneFrame();
        if (live.curveT >= 0.999) live.curveT = 0.0;
        benchmark::DoNotOptimize(live.position);
    }
    lf_dropQueuedEvents();
}

void BM_MoveOneFrameStraight(benchmark::State& state) { lf_moveOneFrame(state, false); }
BENCHMARK(BM_MoveOneFrameStraight);

void BM_MoveOneFrameCurve(benchmark::State& state) { lf_moveOneFrame(state, true); }
BENCHMARK(BM_MoveOneFrameCurve);

}  // namespace
