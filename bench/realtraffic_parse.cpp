// Datagrams parsed per second by the traffic reader's parse path (split and field rules, up to the
// hand-over into the intake queue), without the socket. The datagrams come from a generated recording of
// a few hundred aircraft around Amsterdam (airborne, on the ground at the park airport, outside the
// radius), with about one in a hundred broken. Goal: at least 2,000,000 datagrams per second on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/settings.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "replayGen.h"
#include "support/tempDir.h"

namespace {

std::vector<std::string> lf_makeDatagrams() {
    // The demo airport with its runways and stands, and generated flights.
    std::ifstream demo(sourceDir() / "tools/replay/recordings/demo.flights");
    std::stringstream text;
    for (std::string line; std::getline(demo, line);)
        if (!line.starts_with("arrival") && !line.starts_with("departure") && !line.starts_with("overflight"))
            text << line << '\n';
    const char* stands[] = {"D4", "E7", "G3", "F5"};
    for (int i = 0; i < 300; ++i) {
        const int hexid = 4000000 + i;
        const std::string cs = qel::format("TST{}", 100 + i);
        switch (i % 5) {
        case 0:
            text << qel::format("arrival {} B738 PH-T{:03} {} at={} runway=18R stand={} from=EGLL\n", cs, i, hexid,
                                i % 120, stands[i % 4]);
            break;
        case 1:
            text << qel::format("departure {} A320 PH-T{:03} {} at={} stand={} runway=24 to=LFPG\n", cs, i, hexid,
                                i % 120, stands[i % 4]);
            break;
        case 2:  // far outside the radius
            text << qel::format("overflight {} A346 D-T{:03} {} at={} lat={} lon={} heading=45 alt=36000 gs=480 "
                                "duration=300\n",
                                cs, i, hexid, i % 120, 48.0 + (i % 10) * 0.1, 11.0);
            break;
        default:
            text << qel::format("overflight {} B77W PH-T{:03} {} at={} lat={} lon={} heading={} alt={} gs=420 "
                                "duration=300\n",
                                cs, i, hexid, i % 120, 52.0 + (i % 9) * 0.08, 4.3 + (i % 7) * 0.1, (i * 37) % 360,
                                8000 + (i % 20) * 1000);
            break;
        }
    }
    replaygen::Description d;
    std::string error;
    if (!replaygen::parseDescription(text, d, error)) throw std::runtime_error(error);
    std::vector<std::string> datagrams;
    for (auto& [t, line] : replaygen::gf_generate(d)) datagrams.push_back(line);
    // About one in a hundred broken: a latitude that is no number.
    for (std::size_t i = 50; i < datagrams.size(); i += 100) {
        std::string& b = datagrams[i];
        const std::size_t second = b.find(',', b.find(',') + 1);
        b.insert(second + 1, "x");
    }
    return datagrams;
}

void BM_ParseTrafficDatagram(benchmark::State& state) {
    static const std::vector<std::string> datagrams = lf_makeDatagrams();
    gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
    gf_setParkElevation(-11);
    g_trafficRadiusNm = 40;
    g_trafficReader.setRadiusCentre(52.308601, 4.76389);
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = true;
        g_flightReports.clear();
    }
    std::size_t i = 0;
    for (auto _ : state) {
        g_trafficReader.datagram = datagrams[i];
        g_trafficReader.processDatagram();
        if (++i == datagrams.size()) i = 0;
        if ((i & 4095) == 0) {
            // The AI cycle would take them; keep the queue from filling.
            state.PauseTiming();
            std::lock_guard lock(g_reportQueueMutex);
            g_flightReports.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["datagrams"] = double(datagrams.size());
    state.counters["goal_per_s"] = 2000000;
}
BENCHMARK(BM_ParseTrafficDatagram);

}  // namespace
