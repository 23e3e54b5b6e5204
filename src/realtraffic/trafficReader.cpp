#include "realtraffic/trafficReader.h"

#include <charconv>
#include <initializer_list>

#include <emmintrin.h>
#include <cmath>
#include <numbers>

#include "airportdata/parkAirport.h"
#include "core/errors.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/textFileStrings.h"
#include "core/timeText.h"
#include "realtraffic/display.h"
#include "realtraffic/reportQueue.h"

TrafficReader g_trafficReader;

namespace {

// A timestamp above this is in milliseconds (a date in seconds that far ahead is not plausible).
constexpr double g_millisecondsAbove = 171644617100.79;
constexpr std::size_t g_minimumFields = 29;
constexpr std::size_t g_longestRegistration = 12;
constexpr double g_groundFilterNm = 5.0;
constexpr double g_heightFilterFt = 3000.0;
constexpr double g_groundRulesBelowFt = 14000.0;
constexpr double g_unknownElevationFt = -1000.0;

enum Field : std::size_t {
    F_HEXID = 1, F_LAT = 2, F_LON = 3, F_ALT = 4, F_VS = 5, F_TRACK = 7, F_GS = 8, F_CALLSIGN = 9,
    F_TYPE = 10, F_REG = 11, F_ORIGIN = 12, F_DEST = 13, F_TIMESTAMP = 14, F_FLAG = 15, F_SOURCE = 17,
    F_TAS = 20, F_BANK = 23, F_TRUE_HEADING = 25, F_CATEGORY = 28,
};

// A field error ends the rules as a value: the verdict with the entry's code. Nobody reads a message for a
// dropped datagram, so none is built.
constexpr TrafficOutcome lf_fieldError(const ErrorEntry& entry) { return {TrafficVerdict::FieldError, entry.code}; }

// A field equal to a short literal, compared byte by byte: the library's comparison calls memcmp for each,
// which costs more than these few bytes.
template <std::size_t N>
constexpr bool lf_is(std::string_view field, const char (&literal)[N]) {
    if (field.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (field[i] != literal[i]) return false;
    return true;
}

// A string of the record, empty since the reset, takes a field: appending skips the checks of a general
// assignment.
void lf_setText(std::string& text, std::string_view field) { text.append(field.data(), field.size()); }

void lf_setTextOrNone(std::string& text, std::string_view field) {
    if (!lf_is(field, "null")) lf_setText(text, field);
}

// True airspeed from the altitude band when the datagram has none; a band's upper limit belongs to it.
double lf_tasForAltitude(double altitude) {
    if (altitude <= 2000) return 180;
    if (altitude <= 5000) return 220;
    if (altitude <= 10000) return 250;
    if (altitude <= 20000) return 350;
    return 430;
}

// The four-letter types of things that are no aircraft, compared as one 32-bit word each.
constexpr uint32_t lf_word(std::string_view four) {
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

// A record refilled for the next datagram: as a default FlightRecord, but the strings keep their
// capacity, and nothing is built or destroyed.
void lf_resetRecord(FlightRecord& rec) {
    static_assert(sizeof(FlightRecord) == 376, "a field added to FlightRecord is reset here too");
    for (std::string* s : {&rec.airline, &rec.type, &rec.origin, &rec.destination, &rec.callsign,
                           &rec.coupledCallsign1, &rec.coupledCallsign2, &rec.registration})
        s->clear();
    rec.coupledSearched = false;
    static constexpr TrackPoint freshPoint{};
    rec.point = freshPoint;
    rec.timestamp = 0.0;
    rec.hexid = 0;
    rec.checksum = 0;
}

// A callsign is a few bytes: a loop beats the call of a library search.
bool lf_hasAt(std::string_view text) {
    for (char c : text)
        if (c == '@') return true;
    return false;
}

bool lf_isNotAircraftType(std::string_view type) {
    static constexpr uint32_t notAircraft[] = {lf_word("GRND"), lf_word("GLID"), lf_word("SERV"),
                                               lf_word("BALL"), lf_word("PARA"), lf_word("SHIP")};
    const uint32_t word = lf_word(type);
    for (uint32_t t : notAircraft)
        if (word == t) return true;
    return false;
}

}  // namespace

bool DatagramFields::split(std::string_view text) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    // Room for a bound at every byte and the end.
    if (m_bounds.size() < size + 2) m_bounds.resize(size + 2);
    m_text = begin;
    m_bounds[0] = -1;
    int32_t* out = m_bounds.data() + 1;
    uint32_t blanks = 0;
    std::size_t i = 0;
    // Sixteen bytes at a time: masks of the commas and blanks among them, the commas taken lowest first.
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
        blanks |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
        auto commas = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
        for (; commas != 0; commas &= commas - 1) *out++ = static_cast<int32_t>(i) + __builtin_ctz(commas);
    }
    // The rest of a long text: the last sixteen bytes once more, without the ones already taken.
    if (i < size && size >= 16) {
        const std::size_t at = size - 16;
        const uint32_t fresh = 0xFFFFu << (i - at);
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
        blanks |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')))) & fresh;
        auto commas = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')))) & fresh;
        for (; commas != 0; commas &= commas - 1) *out++ = static_cast<int32_t>(at) + __builtin_ctz(commas);
        i = size;
    }
    for (; i < size; ++i) {
        if (begin[i] == ',') *out++ = static_cast<int32_t>(i);
        blanks |= begin[i] == ' ';
    }
    const int32_t* const first = m_bounds.data() + 1;
    const int32_t lastStart = out == first ? 0 : out[-1] + 1;
    if (static_cast<std::size_t>(lastStart) < size || out == first) *out++ = static_cast<int32_t>(size);
    m_count = static_cast<std::size_t>(out - first);
    return blanks != 0;
}

bool lf_splitFields(std::string_view text, std::vector<std::string_view>& fields) {
    DatagramFields split;
    const bool blank = split.split(text);
    fields.clear();
    for (std::size_t i = 0; i < split.size(); ++i) fields.push_back(split[i]);
    return blank;
}

TrafficReader::TrafficReader() : UdpReader("Traffic Reader", true) {}

TrafficReader::~TrafficReader() { gf_stopReader(*this); }

void TrafficReader::setRadiusCentre(double lat, double lon) {
    std::lock_guard lock(m_centreMutex);
    m_radiusCentre = {lat, lon};
    m_centreVersion.fetch_add(1, std::memory_order_release);
}

LatLon TrafficReader::radiusCentre() const {
    std::lock_guard lock(m_centreMutex);
    return m_radiusCentre;
}

const RadiusBound& TrafficReader::trafficRadius() {
    const uint64_t version = m_centreVersion.load(std::memory_order_acquire);
    const double radiusNm = g_trafficRadiusNm.load();
    if (version != m_trafficRadiusVersion || !(radiusNm == m_trafficRadius.radiusNm())) {
        LatLon centre;
        {
            std::lock_guard lock(m_centreMutex);
            centre = m_radiusCentre;
            m_trafficRadiusVersion = m_centreVersion.load(std::memory_order_relaxed);
        }
        m_trafficRadius.set(centre, radiusNm);
    }
    return m_trafficRadius;
}

const ParkAirportView& TrafficReader::parkAirport() {
    if (gf_parkAirportVersion() != m_parkAirportVersion) {
        m_parkAirport = gf_parkAirportView(m_parkAirportVersion);
        m_groundCircle.set({m_parkAirport.latitude, m_parkAirport.longitude}, g_groundFilterNm);
    }
    return m_parkAirport;
}

const RadiusBound& TrafficReader::groundCircle() { return m_groundCircle; }

void TrafficReader::startCollectingCallsigns() {
    {
        std::lock_guard lock(seenCallsignsMutex);
        seenCallsigns.clear();
    }
    collectCallsigns.exchange(true);
}

std::set<std::string> TrafficReader::takeSeenCallsigns() {
    collectCallsigns.exchange(false);
    std::lock_guard lock(seenCallsignsMutex);
    std::set<std::string> taken = std::move(seenCallsigns);
    seenCallsigns.clear();
    return taken;
}

void TrafficReader::processDatagram() {
    TrafficOutcome outcome;
    // The split says whether there is a blank at all, so that the vehicle test needs no second walk
    // through every datagram.
    const bool blank = fields.split(datagram);
    if (blank && datagram.find(" VEH") != std::string_view::npos) {
        outcome.verdict = TrafficVerdict::Vehicle;
    } else {
        outcome = processLine();
    }
    // Only this thread writes them, so no locked instruction is needed: the count, stored last with
    // release, publishes the verdict to whoever sees it change.
    lastVerdict.store(static_cast<int32_t>(outcome.verdict), std::memory_order_relaxed);
    lastCode.store(outcome.code, std::memory_order_relaxed);
    processedCount.store(processedCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void TrafficReader::onStopped() {
    gf_setReaderLamp(true, g_lampStopped);
    gf_log("Traffic Reader has stopped");
}

namespace {

// The rules of processLine in their order; a drop verdict or a field error ends them.
TrafficOutcome lf_applyRules(TrafficReader& r) {
    const auto& f = r.fields;
    FlightRecord& rec = *r.report;
    TrackPoint& pt = rec.point;

    // 1. A fresh record. The last traffic time is kept apart and survives a rejected datagram.
    lf_resetRecord(rec);

    // 2. Timestamp, seconds or milliseconds.
    double ts;
    if (!lf_leadingDouble(f[F_TIMESTAMP], ts)) return lf_fieldError(sysErrors::timestampField);
    if (ts > g_millisecondsAbove) ts /= 1000.0;
    rec.timestamp = ts;
    // Atomic, but needs no order with anything else: a plain store, not a fence for every datagram.
    g_lastTrafficTime.store(ts, std::memory_order_relaxed);

    // 3. Registration; without one, the flag "F" drops the report.
    std::string_view reg = f[F_REG];
    if (!lf_is(reg, "null") && reg.size() <= g_longestRegistration) lf_setText(rec.registration, reg);
    if (rec.registration.empty() && lf_is(f[F_FLAG], "F")) return {TrafficVerdict::Flagged, 0};

    // 4. Position.
    if (!lf_leadingDouble(f[F_LAT], pt.lat)) return lf_fieldError(sysErrors::latitudeField);
    if (!lf_leadingDouble(f[F_LON], pt.lon)) return lf_fieldError(sysErrors::longitudeField);
    if (!(pt.lat >= -90 && pt.lat <= 90 && pt.lon >= -180 && pt.lon <= 180) || !gf_positionIsSet(pt.lat, pt.lon))
        return lf_fieldError(sysErrors::latLonField);

    // 5. Area: a report exactly at the radius passes.
    const LatLon position{pt.lat, pt.lon};
    if (!r.trafficRadius().contains(position)) return {TrafficVerdict::OutsideRadius, 0};

    // 6. Callsigns seen around the park airport, also of reports dropped below.
    std::string_view cs = f[F_CALLSIGN];
    if (r.collectCallsigns.load() && !cs.empty() && !lf_is(cs, "null") && cs.find('@') == std::string_view::npos) {
        std::lock_guard lock(r.seenCallsignsMutex);
        r.seenCallsigns.emplace(cs);
    }

    // 7. Type.
    std::string_view type = f[F_TYPE];
    if (!lf_is(type, "null") && !lf_is(type, "0") && !lf_is(type, "ZZZZ")) lf_setText(rec.type, type);

    // 8. Kind of aircraft: ground vehicles, gliders, balloons and the like stay out.
    std::string_view category = f[F_CATEGORY];
    if (!category.empty()) {
        if (lf_is(category, "B1") || lf_is(category, "B2") || lf_is(category, "B4") || lf_is(category, "C1") ||
            lf_is(category, "C2"))
            return {TrafficVerdict::KindOfAircraft, 0};
        if (!rec.type.empty()) {
            if (rec.type.size() > 4) return {TrafficVerdict::KindOfAircraft, 0};
            if (rec.type.size() == 4 && lf_isNotAircraftType(rec.type)) return {TrafficVerdict::KindOfAircraft, 0};
        }
    }

    // 9. True heading, only from ADS-B.
    if (lf_is(f[F_SOURCE], "adsb_icao")) {
        double h;
        if (!lf_leadingDouble(f[F_TRUE_HEADING], h)) return lf_fieldError(sysErrors::trueHeadingField);
        if (h > 360) return lf_fieldError(sysErrors::trueHeadingValue);
        if (h == 0) pt.heading = g_twoPi;
        else if (h > 0) pt.heading = h * g_degToRad;
        pt.trueHeadingFromAdsb = pt.heading.has_value();
    }

    // 10. Hexid; the low numbers belong to the statically parked aircraft.
    if (!lf_leadingU32(f[F_HEXID], rec.hexid)) return lf_fieldError(sysErrors::hexidIncorrect);
    if (rec.hexid <= 10000) return {TrafficVerdict::LowHexid, 0};

    // 11. Ground speed.
    if (!lf_leadingDouble(f[F_GS], pt.gs)) return lf_fieldError(sysErrors::groundSpeedField);

    // 12. Altitude and the ground rules.
    double alt;
    if (!lf_leadingDouble(f[F_ALT], alt))
        return lf_fieldError(sysErrors::altitudeIncorrect);
    const ParkAirportView& park = r.parkAirport();
    if (alt <= 0) {
        alt = 0;
    } else if (alt < g_groundRulesBelowFt) {
        double h = alt - park.parkElevationFt.value_or(g_unknownElevationFt);
        if (h <= 0 || (h <= 45 && pt.gs <= 120) || (h <= 90 && pt.gs <= 80) || (h <= 120 && pt.gs <= 43)) alt = 0;
    }
    if (alt != 0 && pt.gs <= 35) alt = 0;
    pt.altitude = alt;
    pt.airborne = alt != 0;

    // 13. Near the park airport at the 10 nm range only the traffic low enough to matter.
    if (pt.airborne && g_autoRangeTen.load() && g_staticParkingActive.load() &&
        alt - park.elevationFt > g_heightFilterFt)
        return {TrafficVerdict::TooHigh, 0};

    // 14. Callsign: "TOW " drops the report, one with an "@" is none, "ERARMTR0" drops it.
    if (!lf_is(cs, "null")) {
        if (cs.size() >= 4 && lf_word(cs) == lf_word("TOW ")) return {TrafficVerdict::TowCallsign, 0};
        if (!lf_hasAt(cs)) {
            if (lf_is(cs, "ERARMTR0")) return {TrafficVerdict::BlockedCallsign, 0};
            lf_setText(rec.callsign, cs);
        }
    }

    // 15.
    if (rec.registration.empty() && rec.callsign.empty()) return {TrafficVerdict::NoIdentity, 0};

    // 16. On the ground only at the park airport; a park position that is no number has nothing near it.
    if (!pt.airborne && !(park.isSet() && std::isfinite(park.latitude) && std::isfinite(park.longitude) &&
                          r.groundCircle().contains(position)))
        return {TrafficVerdict::GroundAway, 0};

    // 17. Track; empty is 0, and 0 with a heading is the heading.
    if (!f[F_TRACK].empty() && !lf_leadingDouble(f[F_TRACK], pt.track)) return lf_fieldError(sysErrors::trackIncorrect);
    if (pt.track == 0 && pt.heading) pt.track = *pt.heading * g_radToDeg;

    // 18. Vertical speed.
    if (!lf_leadingDouble(f[F_VS], pt.vs)) return lf_fieldError(sysErrors::verticalSpeedField);

    // 19. Route.
    lf_setTextOrNone(rec.origin, f[F_ORIGIN]);
    lf_setTextOrNone(rec.destination, f[F_DEST]);

    // 20. Checksum.
    if (!lf_leadingU32(f.back(), rec.checksum)) return lf_fieldError(sysErrors::checksumField);

    // 21. Bank, in the air only; the simulator's sign is the reverse.
    if (pt.airborne) {
        double bank;
        if (!lf_leadingDouble(f[F_BANK], bank)) return lf_fieldError(sysErrors::rollField);
        if (bank != -1 && bank != 0) pt.roll = -bank * g_degToRad;
    }

    // 22. True airspeed.
    if (!lf_leadingDouble(f[F_TAS], pt.tas)) return lf_fieldError(sysErrors::tasIncorrect);
    if (pt.tas == -1) pt.tas = lf_tasForAltitude(pt.altitude);

    // 23.
    pt.stationary = false;

    // 24. Hand-over.
    return {gf_handOverReport(r.report) ? TrafficVerdict::Accepted : TrafficVerdict::NotAccepted, 0};
}

}  // namespace

TrafficOutcome TrafficReader::processLine() {
    if (fields.size() < g_minimumFields) return {TrafficVerdict::TooFewFields, 0};
    try {
        return lf_applyRules(*this);
    } catch (const qel::SysErrorException&) {
        // Every system error of the rules is a field error: dropped without a word.
        return {TrafficVerdict::FieldError, 0};
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in processLine: {}", e.what()));
        return {TrafficVerdict::Failed, 0};
    }
}
