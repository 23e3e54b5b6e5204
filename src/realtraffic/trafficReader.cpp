#include "realtraffic/trafficReader.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "airportdata/parkAirport.h"
#include "core/errors.h"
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

// The field error of an entry of the error table. A message without a place for the field has the
// field appended to it ("hexid incorrect" followed by the field).
template <typename... Args>
FieldError lf_fieldError(const ErrorEntry& entry, std::string_view field, const Args&... more) {
    if (entry.message.find("{}") == std::string_view::npos)
        return FieldError(entry.code, std::string(entry.message) + std::string(field));
    return FieldError(entry.code, gf_errorMessage(entry, field, more...));
}

double lf_number(std::string_view field, const ErrorEntry& entry) {
    double v;
    if (!lf_leadingDouble(field, v)) throw lf_fieldError(entry, field);
    return v;
}

std::string lf_textOrNone(std::string_view field) {
    return field == "null" ? std::string() : std::string(field);
}

// True airspeed from the altitude band when the datagram has none; a band's upper limit belongs to it.
double lf_tasForAltitude(double altitude) {
    if (altitude <= 2000) return 180;
    if (altitude <= 5000) return 220;
    if (altitude <= 10000) return 250;
    if (altitude <= 20000) return 350;
    return 430;
}

}  // namespace

bool lf_leadingDouble(std::string_view field, double& value) {
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    return ec == std::errc() && std::isfinite(value);
}

bool lf_leadingU32(std::string_view field, uint32_t& value) {
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value, 10);
    return ec == std::errc();
}

void lf_splitFields(std::string_view text, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) break;
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size() || fields.empty()) fields.push_back(text.substr(start));
}

TrafficReader::TrafficReader() : UdpReader("Traffic Reader", true) { fields.reserve(64); }

TrafficReader::~TrafficReader() { gf_stopReader(*this); }

void TrafficReader::setRadiusCentre(double lat, double lon) {
    std::lock_guard lock(m_centreMutex);
    m_radiusCentre = {lat, lon};
}

LatLon TrafficReader::radiusCentre() const {
    std::lock_guard lock(m_centreMutex);
    return m_radiusCentre;
}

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
    if (datagram.find(" VEH") != std::string_view::npos) {
        outcome.verdict = TrafficVerdict::Vehicle;
    } else {
        lf_splitFields(datagram, fields);
        outcome = processLine();
    }
    lastVerdict.store(static_cast<int32_t>(outcome.verdict));
    lastCode.store(outcome.code);
    processedCount.fetch_add(1);
}

void TrafficReader::onStopped() {
    gf_setReaderLamp(true, g_lampStopped);
    gf_log("Traffic Reader has stopped");
}

namespace {

// The rules of processLine in their order; a drop verdict or a FieldError ends them.
TrafficVerdict lf_applyRules(TrafficReader& r) {
    const auto& f = r.fields;
    FlightRecord& rec = r.record;
    TrackPoint& pt = rec.point;

    // 1. A fresh record. The last traffic time is kept apart and survives a rejected datagram.
    rec = FlightRecord{};

    // 2. Timestamp, seconds or milliseconds.
    double ts = lf_number(f[F_TIMESTAMP], sysErrors::timestampField);
    if (ts > g_millisecondsAbove) ts /= 1000.0;
    rec.timestamp = ts;
    g_lastTrafficTime.store(ts);

    // 3. Registration; without one, the flag "F" drops the report.
    std::string_view reg = f[F_REG];
    if (reg != "null" && reg.size() <= g_longestRegistration) rec.registration = reg;
    if (rec.registration.empty() && f[F_FLAG] == "F") return TrafficVerdict::Flagged;

    // 4. Position.
    pt.lat = lf_number(f[F_LAT], sysErrors::latitudeField);
    pt.lon = lf_number(f[F_LON], sysErrors::longitudeField);
    if (!(pt.lat >= -90 && pt.lat <= 90 && pt.lon >= -180 && pt.lon <= 180) || !gf_positionIsSet(pt.lat, pt.lon))
        throw lf_fieldError(sysErrors::latLonField, gf_latLonText({pt.lat, pt.lon}));

    // 5. Area: a report exactly at the radius passes.
    LatLon centre = r.radiusCentre();
    if (gf_distanceNm(centre, {pt.lat, pt.lon}) > g_trafficRadiusNm.load())
        return TrafficVerdict::OutsideRadius;

    // 6. Callsigns seen around the park airport, also of reports dropped below.
    std::string_view cs = f[F_CALLSIGN];
    if (r.collectCallsigns.load() && !cs.empty() && cs != "null" && cs.find('@') == std::string_view::npos) {
        std::lock_guard lock(r.seenCallsignsMutex);
        r.seenCallsigns.emplace(cs);
    }

    // 7. Type.
    std::string_view type = f[F_TYPE];
    if (type != "null" && type != "0" && type != "ZZZZ") rec.type = type;

    // 8. Kind of aircraft: ground vehicles, gliders, balloons and the like stay out.
    std::string_view category = f[F_CATEGORY];
    if (!category.empty()) {
        if (category == "B1" || category == "B2" || category == "B4" || category == "C1" || category == "C2")
            return TrafficVerdict::KindOfAircraft;
        if (!rec.type.empty()) {
            if (rec.type.size() > 4) return TrafficVerdict::KindOfAircraft;
            static constexpr std::string_view notAircraft[] = {"GRND", "GLID", "SERV", "BALL", "PARA", "SHIP"};
            for (auto t : notAircraft)
                if (rec.type == t) return TrafficVerdict::KindOfAircraft;
        }
    }

    // 9. True heading, only from ADS-B.
    if (f[F_SOURCE] == "adsb_icao") {
        double h = lf_number(f[F_TRUE_HEADING], sysErrors::trueHeadingField);
        if (h > 360) throw FieldError(sysErrors::trueHeadingValue.code, gf_errorMessage(sysErrors::trueHeadingValue, h));
        if (h == 0) pt.heading = g_twoPi;
        else if (h > 0) pt.heading = h * g_degToRad;
        pt.trueHeadingFromAdsb = pt.heading.has_value();
    }

    // 10. Hexid; the low numbers belong to the statically parked aircraft.
    if (!lf_leadingU32(f[F_HEXID], rec.hexid)) throw lf_fieldError(sysErrors::hexidIncorrect, f[F_HEXID]);
    if (rec.hexid <= 10000) return TrafficVerdict::LowHexid;

    // 11. Ground speed.
    pt.gs = lf_number(f[F_GS], sysErrors::groundSpeedField);

    // 12. Altitude and the ground rules.
    double alt;
    if (!lf_leadingDouble(f[F_ALT], alt))
        throw lf_fieldError(sysErrors::altitudeIncorrect, f[F_ALT], r.datagram);
    const ParkAirportView park = gf_parkAirportView();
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
        return TrafficVerdict::TooHigh;

    // 14. Callsign.
    if (cs != "null") rec.callsign = cs;
    if (rec.callsign.starts_with("TOW ")) return TrafficVerdict::TowCallsign;
    if (rec.callsign.find('@') != std::string::npos) rec.callsign.clear();
    if (rec.callsign == "ERARMTR0") return TrafficVerdict::BlockedCallsign;

    // 15.
    if (rec.registration.empty() && rec.callsign.empty()) return TrafficVerdict::NoIdentity;

    // 16. On the ground only at the park airport.
    if (!pt.airborne &&
        !(park.isSet() && gf_distanceNm({park.latitude, park.longitude}, {pt.lat, pt.lon}) <= g_groundFilterNm))
        return TrafficVerdict::GroundAway;

    // 17. Track; empty is 0, and 0 with a heading is the heading.
    if (!f[F_TRACK].empty()) pt.track = lf_number(f[F_TRACK], sysErrors::trackIncorrect);
    if (pt.track == 0 && pt.heading) pt.track = *pt.heading * g_radToDeg;

    // 18. Vertical speed.
    pt.vs = lf_number(f[F_VS], sysErrors::verticalSpeedField);

    // 19. Route.
    rec.origin = lf_textOrNone(f[F_ORIGIN]);
    rec.destination = lf_textOrNone(f[F_DEST]);

    // 20. Checksum.
    if (!lf_leadingU32(f.back(), rec.checksum)) throw lf_fieldError(sysErrors::checksumField, f.back());

    // 21. Bank, in the air only; the simulator's sign is the reverse.
    if (pt.airborne) {
        double bank = lf_number(f[F_BANK], sysErrors::rollField);
        if (bank != -1 && bank != 0) pt.roll = -bank * g_degToRad;
    }

    // 22. True airspeed.
    pt.tas = lf_number(f[F_TAS], sysErrors::tasIncorrect);
    if (pt.tas == -1) pt.tas = lf_tasForAltitude(pt.altitude);

    // 23.
    pt.stationary = false;

    // 24. Hand-over.
    return gf_handOverReport(rec) ? TrafficVerdict::Accepted : TrafficVerdict::NotAccepted;
}

}  // namespace

TrafficOutcome TrafficReader::processLine() {
    if (fields.size() < g_minimumFields) return {TrafficVerdict::TooFewFields, 0};
    try {
        return {lf_applyRules(*this), 0};
    } catch (const FieldError& e) {
        return {TrafficVerdict::FieldError, e.code};
    } catch (const qel::SysErrorException&) {
        // Every system error of the rules is a field error: dropped without a word.
        return {TrafficVerdict::FieldError, 0};
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in processLine: {}", e.what()));
        return {TrafficVerdict::Failed, 0};
    }
}
