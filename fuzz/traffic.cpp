// Fuzz target: one RealTraffic traffic datagram, through the reader's own intake step (copy into
// the receive buffer, cut at the first NUL, the " VEH" test, the field split and the rules).
// Invariants: the verdict is one of the rules' own (never the "unexpected exception" one); the
// intake queue grows by exactly one report for an accepted datagram and not at all otherwise;
// an accepted report has latitude in [-90, 90], longitude in [-180, 180], a hexid above 10000,
// finite numbers, an altitude >= 0 that is 0 exactly on the ground, a heading in (0, 2 pi], an
// identity (registration of at most 12 characters or callsign), no "@" or "TOW " callsign, and
// lies inside the traffic radius.
#include <cmath>
#include <cstring>
#include <mutex>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/runState.h"
#include "core/settings.h"
#include "fuzzSupport.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"

namespace {

constexpr double g_centreLat = 52.3086;  // EHAM, also the park airport
constexpr double g_centreLon = 4.7639;
constexpr double g_radiusNm = 100.0;

void lf_setUp()
{
    fuzz::scratchFolder();
    g_trafficReader.setRadiusCentre(g_centreLat, g_centreLon);
    g_trafficRadiusNm = g_radiusNm;
    gf_setParkAirport("EHAM", "AMS", g_centreLat, g_centreLon, -11.0);
    gf_setParkElevation(-11.0);
    g_trafficReader.collectCallsigns = true;
    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = true;
}

bool lf_finite(double v) { return std::isfinite(v); }

void lf_checkReport(const FlightRecord& r)
{
    const TrackPoint& p = r.point;
    const std::string where = qel::format("hexid {} lat {} lon {} alt {}", r.hexid, p.lat, p.lon, p.altitude);
    FUZZ_CHECK_MSG(p.lat >= -90 && p.lat <= 90, where);
    FUZZ_CHECK_MSG(p.lon >= -180 && p.lon <= 180, where);
    FUZZ_CHECK_MSG(r.hexid > 10000, where);
    FUZZ_CHECK_MSG(lf_finite(p.altitude) && p.altitude >= 0, where);
    FUZZ_CHECK_MSG(p.airborne == (p.altitude != 0), where);
    FUZZ_CHECK_MSG(lf_finite(p.gs) && lf_finite(p.track) && lf_finite(p.vs) && lf_finite(p.tas), where);
    FUZZ_CHECK_MSG(lf_finite(r.timestamp), where);
    if (p.heading) FUZZ_CHECK_MSG(*p.heading > 0 && *p.heading <= g_twoPi, where);
    if (p.roll) {
        FUZZ_CHECK_MSG(lf_finite(*p.roll), where);
        FUZZ_CHECK_MSG(p.airborne, where);
    }
    FUZZ_CHECK_MSG(!p.stationary, where);
    FUZZ_CHECK_MSG(r.registration.size() <= 12, r.registration);
    FUZZ_CHECK_MSG(!r.registration.empty() || !r.callsign.empty(), where);
    FUZZ_CHECK_MSG(r.callsign.find('@') == std::string::npos, r.callsign);
    FUZZ_CHECK_MSG(!r.callsign.starts_with("TOW "), r.callsign);
    FUZZ_CHECK_MSG(r.callsign != "ERARMTR0", r.callsign);
    FUZZ_CHECK_MSG(gf_distanceNm({g_centreLat, g_centreLon}, {p.lat, p.lon}) <= g_radiusNm, where);
}

void lf_runOnce(const uint8_t* data, size_t size)
{
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_flightReports.clear();
    }
    TrafficReader& reader = g_trafficReader;
    const uint32_t processedBefore = reader.processedCount.load();
    if (size >= reader.buffer.size()) return;  // the reader drops an overrun itself
    std::memcpy(reader.buffer.data(), data, size);
    lf_takeDatagram(reader, static_cast<int64_t>(size), true);
    if (size == 0) return;
    FUZZ_CHECK(reader.processedCount.load() == processedBefore + 1);

    const auto verdict = static_cast<TrafficVerdict>(reader.lastVerdict.load());
    FUZZ_CHECK_MSG(verdict != TrafficVerdict::Failed, "an unexpected exception left the rules");
    if (verdict == TrafficVerdict::FieldError) {
        const int32_t code = reader.lastCode.load();
        FUZZ_CHECK_MSG((code >= 640 && code <= 750), qel::format("field error code {}", code));
    }

    fuzz::note(qel::format("verdict {} code {}", static_cast<int>(verdict), reader.lastCode.load()));
    std::lock_guard lock(g_reportQueueMutex);
    if (verdict == TrafficVerdict::Accepted) {
        FUZZ_CHECK(g_flightReports.size() == 1);
        lf_checkReport(g_flightReports.front());
    } else {
        FUZZ_CHECK(g_flightReports.empty());
    }
    // Every callsign collected is a plain one.
    std::lock_guard seen(reader.seenCallsignsMutex);
    for (const std::string& cs : reader.seenCallsigns) {
        FUZZ_CHECK(!cs.empty() && cs != "null" && cs.find('@') == std::string::npos);
    }
    reader.seenCallsigns.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (lf_setUp(), true);
    (void)ready;
    // Once with the plain rules, once with the height filter of the 10 nm range near the park airport.
    for (bool nearPark : {false, true}) {
        g_autoRangeTen = nearPark;
        g_staticParkingActive = nearPark;
        lf_runOnce(data, size);
    }
    return 0;
}
