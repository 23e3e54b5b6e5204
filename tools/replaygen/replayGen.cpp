/*
 * Simulates flights at one airport and turns them into timed traffic datagrams. parseDescription
 * fills a Description; gf_generate then sends each flight through gf_flyFlight, which cuts it into
 * legs and samples them at the report interval, and each resulting Report through gf_datagram,
 * which makes it a line of text. The lines of all flights are merged by time and printed by
 * gf_writeRecording. No state is kept between calls, so the same description gives the same
 * recording.
 */
#include "replayGen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/format.h"

namespace replaygen {

namespace {

constexpr double g_feetPerMetre = 3.280839895;
constexpr double g_feetPerNm = 6076.11549;
constexpr double g_metresPerSecondPerKt = 0.514444;
constexpr double g_glideFeetPerNm = 318.0;  // a 3 degree glide path

// One straight piece of a flight: constant acceleration from v0 to v1 over its length, altitude
// changing linearly with the distance flown; a hold stands still for holdS.
struct Leg {
    LatLon from, to;
    double alt0 = 0, alt1 = 0;  // feet; both 0 on the ground
    double v0 = 0, v1 = 0;      // knots
    bool reverse = false;       // moving tail first (push back)
    double holdS = 0;
    bool onGround = true;
};

double lf_lengthFt(const Leg& leg) { return gf_distanceNm(leg.from, leg.to) * g_feetPerNm; }

// Under constant acceleration the mean speed is half of v0 plus v1, and the time is length over
// mean: an 1800 m take-off run from 0 to 150 kt averages 38.6 m/s and takes about 47 s. A leg
// without hold or speed lasts 0 s, which avoids a division by zero.
double lf_durationS(const Leg& leg) {
    if (leg.holdS > 0) return leg.holdS;
    double d = lf_lengthFt(leg) / g_feetPerMetre;
    double v = (leg.v0 + leg.v1) * 0.5 * g_metresPerSecondPerKt;
    return v > 0 ? d / v : 0.0;
}

double lf_deg(double rad) { return std::fmod(rad * g_radToDeg + 360.0, 360.0); }

Report lf_at(const Leg& leg, double tau, double headingBefore) {
    Report r;
    r.onGround = leg.onGround;
    // A hold has no direction of its own, so the nose stays where the previous leg left it.
    if (leg.holdS > 0) {
        r.position = leg.from;
        r.altitudeFt = leg.alt0;
        r.headingDeg = r.trackDeg = headingBefore;
        return r;
    }
    double T = lf_durationS(leg);
    double v0 = leg.v0 * g_metresPerSecondPerKt, v1 = leg.v1 * g_metresPerSecondPerKt;
    double a = T > 0 ? (v1 - v0) / T : 0.0;
    // Distance under constant acceleration: halfway through the time of a run from 0 to 150 kt, a
    // quarter of the length is covered and the speed is 75 kt.
    double sM = v0 * tau + 0.5 * a * tau * tau;
    double lengthFt = lf_lengthFt(leg);
    double f = lengthFt > 0 ? std::clamp(sM * g_feetPerMetre / lengthFt, 0.0, 1.0) : 1.0;
    double bearing = gf_initialBearing(leg.from, leg.to);
    r.position = gf_destinationPoint(leg.from, bearing, f * lengthFt);
    r.altitudeFt = leg.alt0 + (leg.alt1 - leg.alt0) * f;
    r.groundSpeedKt = (v0 + a * tau) / g_metresPerSecondPerKt;
    r.trackDeg = lf_deg(bearing);
    r.headingDeg = leg.reverse ? std::fmod(r.trackDeg + 180.0, 360.0) : r.trackDeg;
    // The leg's mean rate, not the momentary one: from 3180 ft down to 50 ft in about 232 s is
    // roughly -809 fpm throughout.
    r.verticalSpeedFpm = T > 0 ? (leg.alt1 - leg.alt0) / T * 60.0 : 0.0;
    return r;
}

const Runway& lf_runway(const Airport& a, const std::string& name) {
    for (const auto& r : a.runways)
        if (r.name == name) return r;
    throw std::runtime_error("unknown runway " + name);
}

const Stand& lf_stand(const Airport& a, const std::string& id) {
    for (const auto& s : a.stands)
        if (s.id == id) return s;
    throw std::runtime_error("unknown stand " + id);
}

// Callers pass heading + 180 for a point behind; the remainder brings it back into the circle, so
// 270 + 180 becomes 90.
LatLon lf_ahead(const LatLon& p, double headingDeg, double metres) {
    return gf_destinationPoint(p, std::fmod(headingDeg + 360.0, 360.0) * g_degToRad, metres * g_feetPerMetre);
}

// Each leg starts where the one before ends, which gf_flyFlight relies on to keep the position
// continuous. Ground legs carry altitude 0, not the airport's elevation.
std::vector<Leg> lf_legs(const Description& d, const Flight& fl) {
    const Airport& ap = d.airport;
    std::vector<Leg> legs;
    if (fl.kind == Kind::Overflight) {
        // Knots times seconds over 3600 gives nautical miles: 450 kt for 300 s is 37.5 nm.
        LatLon end = gf_destinationPoint(fl.from, fl.headingDeg * g_degToRad,
                                         fl.groundSpeedKt * fl.durationS / 3600.0 * g_feetPerNm);
        legs.push_back({fl.from, end, fl.altitudeFt, fl.altitudeFt, fl.groundSpeedKt, fl.groundSpeedKt, false, 0, false});
        return legs;
    }
    const Runway& rw = lf_runway(ap, fl.runway);
    const Stand& st = lf_stand(ap, fl.stand);
    const double elev = ap.elevationFt;
    if (fl.kind == Kind::Arrival) {
        LatLon start = lf_ahead(rw.threshold, rw.headingDeg + 180.0, 10 * 1852.0);
        LatLon touchdown = lf_ahead(rw.threshold, rw.headingDeg, 400);
        // At most 1900 m past the threshold and at least 300 m before the runway's end: a length
        // of 3800 m gives 1900, 1500 m gives 1200.
        LatLon rollEnd = lf_ahead(rw.threshold, rw.headingDeg, std::min(rw.lengthM - 300, 1900.0));
        // Lies 60 m behind the stand on its axis, so the last leg, and the hold after it, point
        // along the stand's heading.
        LatLon standEntry = lf_ahead(st.position, st.headingDeg + 180.0, 60);
        legs.push_back({start, rw.threshold, elev + 10 * g_glideFeetPerNm, elev + 50, 170, 140, false, 0, false});
        legs.push_back({rw.threshold, touchdown, elev + 50, elev + 20, 140, 136, false, 0, false});
        legs.push_back({touchdown, rollEnd, 0, 0, 134, 20});
        legs.push_back({rollEnd, standEntry, 0, 0, 20, 15});
        legs.push_back({standEntry, st.position, 0, 0, 12, 2});
        legs.push_back({st.position, st.position, 0, 0, 0, 0, false, 30});
    } else {
        LatLon pushed = lf_ahead(st.position, st.headingDeg + 180.0, 50);
        LatLon liftOff = lf_ahead(rw.threshold, rw.headingDeg, fl.takeoffRunM);
        LatLon climbEnd = lf_ahead(rw.threshold, rw.headingDeg, fl.takeoffRunM + 15 * 1852.0);
        legs.push_back({st.position, st.position, 0, 0, 0, 0, false, 20});
        // The only reversed leg: it tracks away from the stand tail first, so the nose keeps the
        // stand's heading, and the hold after it inherits that.
        legs.push_back({st.position, pushed, 0, 0, 3, 3, true});
        legs.push_back({pushed, pushed, 0, 0, 0, 0, false, 10});
        legs.push_back({pushed, rw.threshold, 0, 0, 8, 15});
        legs.push_back({rw.threshold, rw.threshold, 0, 0, 0, 0, false, 10});
        legs.push_back({rw.threshold, liftOff, 0, 0, 0, 150});
        legs.push_back({liftOff, climbEnd, elev + 50, elev + 8000, 150, 250, false, 0, false});
    }
    return legs;
}

// The ADS-B emitter category of a type: light, large or heavy.
const char* lf_emitterCategory(const std::string& type) {
    for (const char* light : {"C1", "C2", "P28", "SR2", "DA4"})
        if (type.starts_with(light)) return "A1";
    for (const char* heavy : {"A33", "A34", "A35", "A38", "B74", "B76", "B77", "B78", "MD11"})
        if (type.starts_with(heavy)) return "A5";
    return "A3";
}

// std::stod stops at the first character it cannot use, so the count of characters read is
// compared with the length: "12ft" is refused instead of read as 12.
double lf_number(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    if (used != text.size()) throw std::invalid_argument(what);
    return v;
}

// A transponder address as the datagrams carry it: a decimal that fits in 32 bits (a double
// converted to uint32_t would be undefined beyond that range).
uint32_t lf_hexid(const std::string& text) {
    uint32_t v = 0;
    // from_chars takes no sign or leading blank and reports overflow: 4294967295 passes,
    // 4294967296 does not. The end pointer catches trailing characters such as hexadecimal
    // letters.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw std::invalid_argument("hexid is no 32-bit decimal: " + text);
    return v;
}

}  // namespace

// Samples the flight every intervalS seconds, counted from its own start, until the last leg is
// over. The interval must be positive or t never advances; parseDescription sees to that.
std::vector<Report> gf_flyFlight(const Description& d, const Flight& fl) {
    std::vector<Leg> legs = lf_legs(d, fl);
    std::vector<Report> out;
    double legStart = 0;
    double heading = legs.empty() ? 0.0 : lf_deg(gf_initialBearing(legs[0].from, legs[0].to));
    // A departure opens with a hold, whose two equal points give no usable bearing, so the stand
    // supplies the heading.
    if (fl.kind == Kind::Departure) heading = lf_stand(d.airport, fl.stand).headingDeg;
    std::size_t i = 0;
    for (double t = 0;; t += d.intervalS) {
        // Several legs may end between two samples, so all finished ones are passed at once, each
        // handing its final heading on. A sample exactly on a boundary still belongs to the
        // earlier leg: after a first hold of 20 s, t = 20 is in the hold and t = 22 is 2 s into
        // the next leg.
        while (i < legs.size() && t > legStart + lf_durationS(legs[i])) {
            Report end = lf_at(legs[i], lf_durationS(legs[i]), heading);
            heading = end.headingDeg;
            legStart += lf_durationS(legs[i]);
            ++i;
        }
        if (i == legs.size()) break;
        // A flight that began before the recording (a negative start) is seen from second 0 on.
        if (fl.startS + t < 0) continue;
        Report r = lf_at(legs[i], t - legStart, heading);
        // With at=-60 the first report kept is the one at t = 60, and it gets time 0.
        r.t = fl.startS + t;
        out.push_back(r);
    }
    return out;
}

// An explicit from= or to= wins; otherwise the airport fills the end that an arrival or departure
// implies, and an end still unknown is written as null.
std::string gf_datagram(const Description& d, const Flight& fl, const Report& r) {
    std::string route0 = fl.origin.empty() ? "null" : fl.origin;
    std::string route1 = fl.destination.empty() ? "null" : fl.destination;
    if (fl.kind == Kind::Arrival && route1 == "null") route1 = d.airport.icao;
    if (fl.kind == Kind::Departure && route0 == "null") route0 = d.airport.icao;
    // Fields are found by position, so the empty ones must stay. Counted from 0, the timestamp is
    // field 14, the one the replay peer can restamp. A heading of 0 is written as 360.0.
    std::string line = qel::format(
        "RTTFC,{},{:.5f},{:.5f},{:.0f},{:.0f},{},{:.1f},{:.1f},{},{},{},{},{},{:.2f},,,adsb_icao,,,-1,,,-1,,{:.1f},,,{}",
        fl.hexid, r.position.latitude, r.position.longitude, r.altitudeFt, r.verticalSpeedFpm, r.onGround ? 0 : 1,
        r.trackDeg, r.groundSpeedKt, fl.callsign, fl.type, fl.registration.empty() ? "null" : fl.registration,
        route0, route1, d.startEpoch + r.t, r.headingDeg <= 0 ? 360.0 : r.headingDeg,
        lf_emitterCategory(fl.type));
    // A rolling sum over the line so far, wrapping at 32 bits; unsigned char keeps bytes above 127
    // from counting as negative.
    uint32_t sum = 0;
    for (unsigned char c : line) sum = sum * 31 + c;
    return line + qel::format(",{}", sum);
}

std::vector<std::pair<double, std::string>> gf_generate(const Description& d) {
    std::vector<std::pair<double, std::string>> lines;
    for (const Flight& fl : d.flights)
        for (const Report& r : gf_flyFlight(d, fl)) lines.emplace_back(r.t, gf_datagram(d, fl, r));
    // Only times are compared and the sort is stable, so reports with equal times keep the order
    // of the flights in the description.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return lines;
}

void gf_writeRecording(std::ostream& out, const std::vector<std::pair<double, std::string>>& lines) {
    out << "# Corvane replay recording: send time in seconds, a blank, the traffic datagram\n";
    for (const auto& [t, text] : lines) out << qel::format("{:.1f} {}\n", t, text);
}

// A malformed line or unknown name arrives as an exception and leaves as false with a line number;
// `out` then holds what was read before it.
bool parseDescription(std::istream& in, Description& out, std::string& error) {
    out = Description{};
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string s; words >> s;) w.push_back(s);
            if (w.empty()) continue;
            auto need = [&](std::size_t n) {
                if (w.size() < n) throw std::invalid_argument(w[0] + " needs " + std::to_string(n - 1) + " values");
            };
            if (w[0] == "start") {
                need(2);
                out.startEpoch = lf_number(w[1], "start");
            } else if (w[0] == "interval") {
                need(2);
                out.intervalS = lf_number(w[1], "interval");
                if (out.intervalS <= 0) throw std::invalid_argument("interval must be positive");
            } else if (w[0] == "airport") {
                need(5);
                out.airport.icao = w[1];
                out.airport.position = {lf_number(w[2], "latitude"), lf_number(w[3], "longitude")};
                out.airport.elevationFt = lf_number(w[4], "elevation");
            } else if (w[0] == "runway") {
                need(6);
                out.airport.runways.push_back({w[1], {lf_number(w[2], "latitude"), lf_number(w[3], "longitude")},
                                               lf_number(w[4], "heading"), lf_number(w[5], "length")});
            } else if (w[0] == "stand") {
                need(5);
                out.airport.stands.push_back(
                    {w[1], {lf_number(w[2], "latitude"), lf_number(w[3], "longitude")}, lf_number(w[4], "heading")});
            } else if (w[0] == "arrival" || w[0] == "departure" || w[0] == "overflight") {
                need(5);
                Flight f;
                f.kind = w[0] == "arrival" ? Kind::Arrival : w[0] == "departure" ? Kind::Departure : Kind::Overflight;
                f.callsign = w[1];
                f.type = w[2];
                f.registration = w[3];
                f.hexid = lf_hexid(w[4]);
                std::map<std::string, std::string> kv;
                for (std::size_t i = 5; i < w.size(); ++i) {
                    auto eq = w[i].find('=');
                    if (eq == std::string::npos) throw std::invalid_argument("expected key=value: " + w[i]);
                    kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
                }
                auto num = [&](const char* key, double fallback) {
                    auto it = kv.find(key);
                    return it == kv.end() ? fallback : lf_number(it->second, key);
                };
                f.startS = num("at", 0);
                // operator[] yields an empty string for a key not given, which the check below and
                // gf_datagram read as absent.
                f.runway = kv["runway"];
                f.stand = kv["stand"];
                f.origin = kv["from"];
                f.destination = kv["to"];
                f.from = {num("lat", 0), num("lon", 0)};
                f.headingDeg = num("heading", 0);
                f.altitudeFt = num("alt", 35000);
                f.groundSpeedKt = num("gs", 450);
                f.durationS = num("duration", 300);
                f.takeoffRunM = num("roll", f.takeoffRunM);
                if (f.takeoffRunM <= 0) throw std::invalid_argument("roll must be positive");
                if (f.kind != Kind::Overflight && (f.runway.empty() || f.stand.empty()))
                    throw std::invalid_argument(w[0] + " needs runway= and stand=");
                out.flights.push_back(f);
            } else {
                throw std::invalid_argument("unknown item " + w[0]);
            }
        }
        // Checked only after the last line, so a flight may stand above the runway and stand it
        // names. The results are dropped: only the throw for an unknown name counts, and it spares
        // gf_generate from meeting one.
        for (const Flight& f : out.flights)
            if (f.kind != Kind::Overflight) {
                lf_runway(out.airport, f.runway);
                lf_stand(out.airport, f.stand);
            }
    } catch (const std::exception& e) {
        error = "line " + std::to_string(number) + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace replaygen
