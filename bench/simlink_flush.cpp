// The frame flush with 300 and 1000 moving AI objects: one position batch filled, handed over and sent,
// as on every simulator frame of a busy traffic run. The program's own part is timed against a simulator
// that only counts the SetData calls (goal: under 50 us for 1000 objects): the calls as the link thread
// makes them, without the simulator's side, which takes them in untimed after each flush. The whole
// frame also lets the simulated simulator apply them and run its frame (goal: under 1 ms for 1000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/simulator.h"
#include "simlink/commandQueues.h"
#include "simlink/ids.h"
#include "simlink/records.h"
#include "simlink/simClient.h"

namespace {

void lf_ignore(const simc::RecvHeader*, uint32_t, void*) {}

void lf_frameFlush(benchmark::State& state, bool wholeFrame) {
    const int objects = static_cast<int>(state.range(0));
    auto sim = std::make_shared<simc::Simulator>();
    sim->setInstalledTitles({"Airbus A320 Lufthansa"});
    sim->setTraceMoves(false);
    sim->setCountSetDataOnly(!wholeFrame);
    simc::Simulator::install(sim);
    simc::Handle handle;
    if (simc::open(handle, SIM_APPLICATION_NAME) != simc::OK) {
        state.SkipWithError("no simulator");
        return;
    }
    lf_registerDefinitions(handle);
    g_hSimConnect = handle;
    g_userObjectId.store(1);
    std::vector<uint32_t> ids;
    for (int i = 0; i < objects; ++i) {
        simc::InitPosition init{50.0 + i * 0.001, 8.5, 400, 0, 0, 90, 1, 0};
        simc::aiCreateNonAtcAircraft(handle, "Airbus A320 Lufthansa", "DLH", init, REQ_CREATE_AI);
    }
    for (const simc::SimObject& o : sim->aiObjects()) {
        ids.push_back(o.id);
        for (uint32_t e : {EVT_FREEZE_LATITUDE_LONGITUDE_SET, EVT_FREEZE_ALTITUDE_SET, EVT_FREEZE_ATTITUDE_SET})
            simc::transmitClientEvent(handle, o.id, e, 1, GROUP_AI, 0);
    }
    simc::callDispatch(handle, lf_ignore, nullptr);
    gf_reserveCommandQueues();
    double step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step += 1e-6;
        for (uint32_t id : ids)
            g_positionFill->push_back(AiPositionUpdate{{50.0 + step, 8.5 + step, -0.02, 0, 1.57, 420, 0, 140}, id});
        gf_handOverPositions();
        lf_flushCommandQueues();
        if (wholeFrame) sim->runFrames(1);
        const auto end = std::chrono::steady_clock::now();
        if (!wholeFrame) sim->setDataCalls();  // the simulator's side: counts the queued calls
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (sim->setDataCalls() < uint64_t(state.iterations()) * ids.size()) state.SkipWithError("positions not sent");
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["goal_us"] = wholeFrame ? 1000 : 50;
    gf_resetSimLinkState();
    simc::Simulator::uninstall();
}

}  // namespace

void BM_FrameFlushProgramPart(benchmark::State& state) { lf_frameFlush(state, false); }
void BM_FrameFlushWithSimulator(benchmark::State& state) { lf_frameFlush(state, true); }
BENCHMARK(BM_FrameFlushProgramPart)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFlushWithSimulator)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
