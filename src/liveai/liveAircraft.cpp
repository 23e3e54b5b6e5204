#include "liveai/liveAircraft.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>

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

// The hexid index: open addressing over a power-of-two table at least twice the list's length, so
// that a lookup reads one or two lines of the table and the one record it names. The list is changed
// in a few places and assigned whole by tests, so nothing keeps the index up to date: each answer is
// checked against the record, a list of another place or length is indexed again, and a miss walks
// the list (the answer) and indexes it again when the walk finds what the index did not.
struct HexidSlot {
    uint32_t hexid = 0;
    uint32_t index = 0;  // s_emptySlot: unused
};
constexpr uint32_t s_emptySlot = std::numeric_limits<uint32_t>::max();
std::vector<HexidSlot> s_hexidTable;
const LiveAircraft* s_indexedData = nullptr;
std::size_t s_indexedSize = 0;

int s_hexidShift = 32;

// Fibonacci hashing: the top bits of the product, as many as the table has index bits.
std::size_t lf_hexidHome(uint32_t hexid) { return static_cast<std::size_t>((hexid * 0x9E3779B1u) >> s_hexidShift); }

void lf_indexLiveAircraft() {
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(64, 2 * g_liveAircraft.size()));
    // The table only grows, so a list that shrinks and grows again allocates nothing.
    if (s_hexidTable.size() < slots) s_hexidTable.resize(slots);
    s_hexidShift = 32 - std::countr_zero(s_hexidTable.size());
    std::fill(s_hexidTable.begin(), s_hexidTable.end(), HexidSlot{0, s_emptySlot});
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        const uint32_t hexid = g_liveAircraft[i].hexid;
        std::size_t at = lf_hexidHome(hexid);
        while (s_hexidTable[at].index != s_emptySlot && s_hexidTable[at].hexid != hexid)
            at = (at + 1) & (s_hexidTable.size() - 1);
        // The first record of a hexid keeps the slot.
        if (s_hexidTable[at].index == s_emptySlot) s_hexidTable[at] = {hexid, static_cast<uint32_t>(i)};
    }
    s_indexedData = g_liveAircraft.data();
    s_indexedSize = g_liveAircraft.size();
}

std::size_t lf_walkForHexid(uint32_t hexid) {
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i)
        if (g_liveAircraft[i].hexid == hexid) return i;
    return g_noLiveIndex;
}
}  // namespace

std::size_t gf_liveIndexOf(uint32_t hexid) {
    if (g_liveAircraft.empty()) return g_noLiveIndex;
    if (s_indexedData != g_liveAircraft.data() || s_indexedSize != g_liveAircraft.size()) lf_indexLiveAircraft();
    for (std::size_t at = lf_hexidHome(hexid); s_hexidTable[at].index != s_emptySlot;
         at = (at + 1) & (s_hexidTable.size() - 1)) {
        if (s_hexidTable[at].hexid != hexid) continue;
        const std::size_t index = s_hexidTable[at].index;
        // A record is added only for a hexid no record has, so the one record with it is the first.
        if (index < g_liveAircraft.size() && g_liveAircraft[index].hexid == hexid) return index;
        break;
    }
    const std::size_t walked = lf_walkForHexid(hexid);
    if (walked != g_noLiveIndex) lf_indexLiveAircraft();
    return walked;
}

LiveAircraft::LiveAircraft(const TrackPoint& first, AircraftInfo info, double timestamp)
    : AiAircraft(std::move(info)), lastReportTime(timestamp), lastReportGs(first.gs) {
    track.push_back(first);
}

void LiveAircraft::setPhase(int32_t newPhase) {
    if (phase == newPhase) return;
    previousPhase = phase;
    phase = newPhase;
}

void LiveAircraft::setCurve(const GroundCurve& newCurve) {
    curve = newCurve;
    curveOn = !std::isnan(curve.controlEast) && !std::isnan(curve.controlNorth);
}

void LiveAircraft::clearCurve() {
    curve.tStart = curve.tEnd = std::numeric_limits<double>::quiet_NaN();
    curve.controlEast = curve.controlNorth = std::numeric_limits<double>::quiet_NaN();
    curveOn = false;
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
    const std::size_t index = gf_liveIndexOf(hexid);
    return index != g_noLiveIndex ? &g_liveAircraft[index] : nullptr;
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
