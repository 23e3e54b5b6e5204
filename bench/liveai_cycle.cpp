// One AI step of a busy traffic run: 1000 live aircraft moving in the simulator, 500 statically parked
// aircraft standing at the park airport, two reports taken in
// and the positions handed over, without a simulator (requests are off). Goal: under 100 us per step,
// 1 % of the 10 ms step (Release), at the program's cadence: BM_AiCycleTickCold evicts the caches
// before every step, as the 10 ms between two steps of the program do; BM_AiCycleTick runs the steps
// back to back on warm caches. On a shared machine the mean swings with the neighbours' load, so each
// run also gives the median and the 90th percentile of its steps (median_us, p90_us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "coldCaches.h"
#include "core/flightRecord.h"
#include "liveai/aiCycle.h"
#include "liveai/liveAircraft.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/udpReader.h"
#include "simlink/commandQueues.h"
#include "simlink/simClient.h"

namespace {

constexpr int kAircraft = 1000;
constexpr double kLonPerReport = 0.0108;  // 300 kt east for 5 s at 50 degrees north
constexpr int kReportEvery = 500;         // AI steps between two reports of one aircraft

TrackPoint lf_point(int aircraft, int report, int32_t due) {
    TrackPoint p;
    p.lat = 50.0 + aircraft * 0.01;
    p.lon = 8.0 + report * kLonPerReport;
    p.altitude = 10000.0;
    p.airborne = true;
    p.gs = p.tas = 300.0;
    p.track = 90.0;
    p.dueTick = due;
    return p;
}

void lf_fillTraffic() {
    g_liveAircraft.clear();
    g_liveAircraft.reserve(kAircraft);
    for (int i = 0; i < kAircraft; ++i) {
        FlightIdent ident;
        ident.callsign = "KLM" + std::to_string(1000 + i);
        ident.type = "B738";
        AircraftInfo info(ident);
        info.category = 2;
        info.hexid = 20000u + static_cast<uint32_t>(i);
        info.maxClimbStepFt = 0.6;
        LiveAircraft& live = g_liveAircraft.emplace_back(lf_point(i, 0, 0), std::move(info), 0.0);
        for (int r = 1; r <= 6; ++r) live.track.push_back(lf_point(i, r, r * kReportEvery));
        live.simState = g_simReady;
        live.phase = g_phaseAirborne;
        live.objectId = 100u + static_cast<uint32_t>(i);
        live.position.latitude = live.track.front().lat;
        live.position.longitude = live.track.front().lon;
        live.position.altitude = 10000.0;
        live.lastReportTime = 0.0;
    }
}

constexpr int kStatics = 500;

void lf_fillStatics() {
    g_staticParkedAircraft.clear();
    g_staticParkedAircraft.reserve(kStatics);
    for (int i = 0; i < kStatics; ++i) {
        FlightIdent ident;
        ident.callsign = "S" + std::to_string(i);
        ident.type = "B738";
        AircraftInfo info(ident);
        info.hexid = 1u + static_cast<uint32_t>(i);
        AiAircraft& parked =
            g_staticParkedAircraft.emplace_back(std::move(info), i + 1, 52.3 + i * 1e-4, 4.75, 0.0, false);
        parked.simState = g_simReady;
        parked.objectId = 5000u + static_cast<uint32_t>(i);
    }
}

void lf_runSteps(benchmark::State& state, bool coldCaches) {
    g_simRequestError = true;  // no simulator: no requests
    g_rtLocal = false;
    g_userObjectId = 1;
    gf_reserveCommandQueues();
    g_aiTick = 0;
    lf_fillTraffic();
    lf_fillStatics();
    gf_setAcceptReports(true);
    std::vector<int> reports(kAircraft, 6);
    FlightRecord report;
    report.type = "B738";
    int next = 0;
    std::vector<double> stepUs;
    stepUs.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        if (coldCaches) {
            state.PauseTiming();
            gf_evictCaches();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        // Two reports a step, each aircraft's next one every 500 steps.
        for (int k = 0; k < 2; ++k) {
            const int i = next;
            next = (next + 1) % kAircraft;
            const int r = ++reports[i];
            report.hexid = 20000u + static_cast<uint32_t>(i);
            report.callsign = g_liveAircraft[static_cast<std::size_t>(i)].callsign;
            report.point = lf_point(i, r, 0);
            report.timestamp = r * 5.0;
            gf_handOverReport(report);
        }
        gf_aiCycleTick();
        stepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(stepUs.begin(), stepUs.end());
    if (!stepUs.empty()) {
        state.counters["median_us"] = stepUs[stepUs.size() / 2];
        state.counters["p90_us"] = stepUs[stepUs.size() * 9 / 10];
    }
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    state.counters["goal_us"] = 100;
    g_liveAircraft.clear();
    g_staticParkedAircraft.clear();
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_flightReports.clear();
    }
    gf_resetCommandQueues();
}
void BM_AiCycleTick(benchmark::State& state) { lf_runSteps(state, false); }
void BM_AiCycleTickCold(benchmark::State& state) { lf_runSteps(state, true); }
BENCHMARK(BM_AiCycleTick)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_AiCycleTickCold)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
