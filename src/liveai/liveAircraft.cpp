#include "liveai/liveAircraft.h"

#include <chrono>

#include "airportdata/stands.h"

std::vector<LiveAircraft> g_liveAircraft;
std::deque<uint32_t> g_coupledSearchQueue;
std::vector<LiveParkedEntry> g_liveParkedList;

namespace {
int64_t lf_systemClock100ns() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}
int64_t (*s_standClock)() = lf_systemClock100ns;
}  // namespace

LiveAircraft::LiveAircraft(const TrackPoint& first, AircraftInfo info, double timestamp)
    : AiAircraft(std::move(info)), lastReportTime(timestamp), lastReportGs(first.gs) {
    track.push_back(first);
}

void LiveAircraft::setPhase(int32_t newPhase) {
    if (phase == newPhase) return;
    previousPhase = phase;
    phase = newPhase;
}

void LiveAircraft::clearCurve() {
    curve.tStart = curve.tEnd = std::numeric_limits<double>::quiet_NaN();
    curve.controlEast = curve.controlNorth = std::numeric_limits<double>::quiet_NaN();
    curveT = 0.0;
}

StandAircraft LiveAircraft::standView() const {
    StandAircraft view;
    view.airline = airline;
    view.type = type;
    view.callsign = callsign;
    view.coupledCallsign1 = coupledCallsign1;
    view.coupledCallsign2 = coupledCallsign2;
    view.registration = registration;
    view.hexid = hexid;
    view.latitude = position.latitude;
    view.longitude = position.longitude;
    view.standId = standId;
    view.category = category;
    view.cargo = cargo;
    view.halfWingspanNm = halfWingspanNm;
    return view;
}

std::string gf_standIdText(int32_t standNumber) {
    if (standNumber == 0) return "sid==0?";
    const Stand* stand = gf_findStandByNumber(g_stands, standNumber);
    return stand != nullptr ? stand->id : std::string("unknown");
}

LiveAircraft* gf_findLive(uint32_t hexid) {
    for (LiveAircraft& live : g_liveAircraft)
        if (live.hexid == hexid) return &live;
    return nullptr;
}

LiveAircraft* gf_findLiveByObjectId(uint32_t objectId) {
    for (LiveAircraft& live : g_liveAircraft)
        if (live.objectId == objectId) return &live;
    return nullptr;
}

void gf_eraseLiveAt(std::size_t index) {
    gf_freeStand(g_liveAircraft[index].standId, g_liveAircraft[index].hexid);
    if (index + 1 != g_liveAircraft.size()) g_liveAircraft[index] = std::move(g_liveAircraft.back());
    g_liveAircraft.pop_back();
}

void gf_eraseStaticAt(std::size_t index) {
    gf_freeStand(g_staticParkedAircraft[index].standId, 0);
    if (index + 1 != g_staticParkedAircraft.size()) g_staticParkedAircraft[index] = std::move(g_staticParkedAircraft.back());
    g_staticParkedAircraft.pop_back();
}

int64_t gf_standClockNow() { return s_standClock(); }
void gf_setStandClock(int64_t (*clock)()) { s_standClock = clock != nullptr ? clock : lf_systemClock100ns; }
