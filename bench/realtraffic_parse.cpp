// Datagrams parsed per second by the traffic reader's parse path (split and field rules, up to the
// hand-over into the intake queue), without the socket.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/settings.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"

namespace {

const std::vector<std::string> g_datagrams = {
    // airborne on approach, accepted
    "RTTFC,4840257,52.36140,4.71140,3500,-700,1,183.0,160.0,KLM1234,B738,PH-BXA,EGLL,EHAM,1767225600.50,,,adsb_icao,,,-1,,,-1,,183.0,,,A3,12345",
    // on the ground at the park airport, accepted
    "RTTFC,4005713,52.30930,4.76250,0,0,0,300.0,12.0,EZY45KP,A320,G-EZWA,EGKK,EHAM,1767225602.00,,,adsb_icao,,,-1,,,-1,,300.0,,,A3,998877",
    // outside the radius
    "RTTFC,3950001,48.35380,11.78610,36000,0,1,45.0,480.0,DLH400,A346,D-AIHA,EDDM,KJFK,1767225604.00,,,adsb_icao,,,-1,,,-1,,45.0,,,A5,4242",
    // a field error
    "RTTFC,4840300,52.3,x4.7,3000,0,1,90.0,250.0,KLM1571,E190,PH-EXA,EHAM,LFPG,1767225606.00,,,adsb_icao,,,-1,,,-1,,90.0,,,A3,1",
};

void BM_ParseTrafficDatagram(benchmark::State& state) {
    gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
    gf_setParkElevation(-11);
    g_trafficRadiusNm = 40;
    g_trafficReader.setRadiusCentre(52.308601, 4.76389);
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = true;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& d = g_datagrams[i++ % g_datagrams.size()];
        g_trafficReader.datagram = d;
        g_trafficReader.processDatagram();
        if (i % 4096 == 0) {
            // The AI cycle would take them; keep the queue from filling.
            state.PauseTiming();
            std::lock_guard lock(g_reportQueueMutex);
            g_flightReports.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ParseTrafficDatagram);

}  // namespace
