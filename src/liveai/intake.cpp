/*
 * Sorts each flight report into an update of a known live aircraft, a new aircraft, or nothing.
 * The hexid is looked up first; a match goes through the time, speed, steadiness and altitude
 * filters, then updateIdentity settles callsign and route and decides whether the point joins the
 * track. Without a match, type, category and altitude decide on creation. Reports that pass leave
 * their time and speed in the aircraft, and the next report is measured against those. A changed
 * callsign or route can also remove a ghost or send the simulator object into re-creation.
 */
#include "liveai/intake.h"

#include <algorithm>
#include <cmath>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "refdata/dbase.h"

std::vector<std::string> g_removedGhosts;

namespace {
constexpr double s_steadyAirNm = 0.2429805615550756;   // 450 m
constexpr double s_steadyGroundNm = 0.010799136069114472;  // 20 m
// With no park airport set, each altitude between 0 and 10000 ft is more than 1000 ft from this
// value, so the 120 ft rule refuses nothing.
constexpr double s_noParkElevationFt = -1000.0;

double lf_trackDiffDeg(double fromDeg, double toDeg) {
    return std::fabs(gf_angleDiff(fromDeg * g_degToRad, toDeg * g_degToRad)) * g_radToDeg;
}

// Above 5 kt a factor of ten counts as a jump: 6 to 60 kt is one, 6 to 59 is not. At or below 5 kt
// a ratio would trip on an ordinary start from 0.5 to 5 kt, so there the other speed must reach 80
// kt.
bool lf_speedJump(double before, double now) {
    return (before > 5.0 && now >= 10.0 * before) || (now > 5.0 && before >= 10.0 * now) ||
           (before <= 5.0 && now >= 80.0) || (now <= 5.0 && before >= 80.0);
}

// A report that adds nothing to a straight, steady track.
bool lf_addsNothing(const TrackPoint& last, const TrackPoint& point, double dt) {
    const double diff = lf_trackDiffDeg(last.track, point.track);
    // The time allowed is what the aircraft needs for 450 m: about 1.9 s at 450 kt, 5.8 s at 150
    // kt. The speed test comes first and also keeps the divisor above zero.
    if (point.airborne) return point.gs > 120.0 && diff <= 1.0 && dt <= s_steadyAirNm / (point.gs / 3600.0);
    if (point.gs > 30.0 || diff > 2.0) return false;
    // At 10 kt 20 m take about 3.9 s; at 2 kt they would take 19 s, so the cap of 15 s applies. A
    // standing aircraft gets the cap directly, which avoids dividing by zero.
    const double limit = point.gs > 0.0 ? std::min(15.0, s_steadyGroundNm / (point.gs / 3600.0)) : 15.0;
    return dt <= limit;
}

bool lf_categoryAllowed(int32_t category) {
    switch (category) {
    case g_catBuzjets:
    case g_catLarge:
    case g_catHeavy: return true;
    case g_catLight: return LIGHT_AIRCRAFT.current;
    case g_catHighPerf: return HIGH_PERF_AIRCRAFT.current;
    case g_catRotorcraft: return HELICOPTERS.current;
    default: return false;
    }
}

bool lf_endsWithUnderscore(const std::string& text) { return !text.empty() && text.back() == '_'; }

// Time and speed are stored together with handing over the point, so dt and the jump test refer to
// the last report taken in, not to one that was filtered out.
void lf_takeIn(LiveAircraft& live, const FlightRecord& report) {
    live.lastReportTime = report.timestamp;
    live.lastReportGs = report.point.gs;
    live.addTrackPoint(report.point);
}
}  // namespace

void gf_matchFlightRecord(FlightRecord& report) {
    if (const std::size_t index = gf_liveIndexOf(report.hexid); index != g_noLiveIndex) {
        lf_updateLiveFromRecord(report, g_liveAircraft[index]);
        return;
    }
    // The same callsign and type under another hexid is taken as a flight already present, and the
    // report is dropped. Empty callsigns skip this test, as they would match each other.
    if (!report.callsign.empty())
        for (const LiveAircraft& live : g_liveAircraft)
            if (live.callsign == report.callsign && live.type == report.type) return;
    lf_newLiveFromRecord(report);
}

bool lf_updateLiveFromRecord(FlightRecord& report, LiveAircraft& live) {
    if (live.hexid != report.hexid) return false;
    if (live.simState == g_simRecreate || live.simState == g_simRemoving) return true;
    if (!live.track.empty()) {
        const TrackPoint& last = live.track.back();
        const double dt = report.timestamp - live.lastReportTime;
        // Also catches repeated and late reports, whose dt is zero or negative.
        if (dt <= 1.0) return true;
        // Against what was reported: a synthetic point (a taxi stop at 0 kt after the track ran out) would
        // make the next real report look like a jump.
        if (lf_speedJump(live.lastReportGs, report.point.gs)) return true;
        // A dropped report leaves lastReportTime alone, so dt grows from one report to the next
        // until a point on a steady track is let through.
        if (live.syntheticPoints <= 0 && lf_addsNothing(last, report.point, dt)) return true;
    }
    // Applies only before creation; an aircraft already in the simulator must be able to descend
    // through this altitude band.
    if (live.simState == g_simWaiting && !lf_isCreatableAltitude(report)) return true;
    // False means that updateIdentity has either taken the report in itself or wants it dropped.
    if (live.updateIdentity(report)) lf_takeIn(live, report);
    return true;
}

// With the park airport at 400 ft, altitudes from 280 to 520 ft are refused. Zero and below pass
// as on the ground.
bool lf_isCreatableAltitude(const FlightRecord& report) {
    const double altitude = report.point.altitude;
    if (altitude >= 10000.0 || altitude <= 0.0) return true;
    const ParkAirportView park = gf_parkAirportView();
    const double elevation = park.isSet() ? park.elevationFt : s_noParkElevationFt;
    return std::fabs(altitude - elevation) > 120.0;
}

void lf_newLiveFromRecord(FlightRecord& report) {
    if (report.type.empty()) report.type = gf_typeOfReg(report.registration);
    if (gf_isKnownType(report.type)) {
        lf_createLiveAircraft(report);
        return;
    }
    // A reported type that is not known gives way to the one found by registration; if that is
    // empty too, no aircraft is made.
    const std::string typeOfReg = gf_typeOfReg(report.registration);
    if (typeOfReg.empty()) return;
    report.type = typeOfReg;
    lf_createLiveAircraft(report);
}

void lf_createLiveAircraft(FlightRecord& report) {
    const int32_t category = gf_typeCategory(report.type);
    if (!lf_categoryAllowed(category)) return;
    if (!lf_isCreatableAltitude(report)) return;
    report.coupledCallsign1 = report.callsign;
    report.coupledCallsign2.clear();
    report.coupledSearched = false;
    AircraftInfo info(static_cast<const FlightIdent&>(report));
    info.category = category;
    info.hexid = report.hexid;
    info.turnRate = info.turnRateWork = gf_catTurnRate().at(category);
    info.maxClimbStepFt = gf_catMaxClimbStep().at(category);
    info.pushSpeedKt = gf_catPushSpeed().at(category);
    // The constructor puts the point on the track and keeps its time and speed, so the filters
    // have something to compare the second report with. Growing the vector can move the records,
    // so no reference or pointer into g_liveAircraft may be kept across this call.
    g_liveAircraft.emplace_back(report.point, std::move(info), report.timestamp);
}

void LiveAircraft::fillRoute(const FlightRecord& report) {
    if (!report.destination.empty()) destination = report.destination;
    if (!report.origin.empty()) origin = report.origin;
}

// Returns true when nothing changed. Unlike fillRoute, it first fills only the missing ends.
bool LiveAircraft::updateRoute(const FlightRecord& report) {
    bool unchanged = true;
    if (destination.empty() && !report.destination.empty()) {
        destination = report.destination;
        unchanged = false;
    }
    if (origin.empty() && !report.origin.empty()) {
        origin = report.origin;
        unchanged = false;
    }
    // A known route is replaced only when both ends are reported and both differ: with A to B
    // stored, B to C replaces it, A to C does not.
    if (report.destination.empty() || report.origin.empty() || report.destination == destination ||
        report.origin == origin)
        return unchanged;
    // A turnaround reported from the park airport before its new route is known keeps the old one.
    const std::string iata = gf_parkAirportView().iata;
    if (!iata.empty() && origin == iata && report.destination == origin) return unchanged;
    origin = report.origin;
    destination = report.destination;
    // On the ground a new route puts the aircraft back to taxiing along its present heading,
    // except when it is bound for its stand or parked.
    if (onGround && phase != g_phaseToStand && phase != g_phaseParked) {
        setPhase(g_phaseTaxi);
        segmentCourse = position.heading;
    }
    return false;
}

// True tells the caller to take the report in. During the take-off run and the approach the
// identity stays as it is while points keep flowing.
bool LiveAircraft::updateIdentity(const FlightRecord& report) {
    if (takeoffStarted || approaching) return true;
    // Nothing has to be created again yet, so gaps are simply filled; a callsign or registration
    // already present stays.
    if (simState == g_simWaiting) {
        fillRoute(report);
        if (registration.empty()) registration = report.registration;
        if (callsign.empty()) callsign = report.callsign;
        return true;
    }
    if (simState != g_simReady || phase < g_phaseTaxi) return true;
    const bool routeUnchanged = updateRoute(report);
    // A report that gives the registration as callsign does not displace the real callsign.
    if (!report.callsign.empty() && report.callsign != callsign && report.callsign != registration) {
        callsign = report.callsign;
        coupledCallsign1 = callsign;
        coupledCallsign2.clear();
        // A ghost callsign gives way to a live original, and this report is dropped; a normal
        // callsign removes its own ghost instead.
        if (lf_endsWithUnderscore(callsign)) {
            if (gf_hasOriginalOf(callsign)) return false;
        } else {
            gf_removeGhostOf(callsign);
        }
    } else if (routeUnchanged) {
        return true;
    }
    // With this setting off, the new callsign or route stays in the record but the object is not
    // created again.
    if (!GUID_CHANGES.current) return true;
    if (LOG.current) gf_log(qel::format("          {}", text()));
    prepareLiveryChange();
    savedHeading = position.heading;
    // The selected object is about to be removed, so its id is cleared and the callsign is put
    // into the setting and its control instead.
    if (objectId != 0 && g_selectedObjectId.load() == objectId) {
        g_selectedObjectId = 0;
        gf_setDisplayText(MainWindow::callsignObjectIdText, {}, g_optionPanel);
        CALLSIGN_2_OBJECTID.current = callsign;
        CALLSIGN_2_OBJECTID.showInControl();
    }
    if (objectId != 0) g_pendingRemovals.push_back(objectId);
    // The report that carried the change is still flown by the object that is created again.
    lf_takeIn(*this, report);
    // The point is already on the track; returning true would make the caller add it a second
    // time.
    return false;
}

void gf_removeGhostOf(const std::string& callsign) {
    const std::string ghostCallsign = callsign + "_";
    for (LiveAircraft& ghost : g_liveAircraft) {
        // Skipping one already being removed keeps its callsign from being recorded twice.
        if (ghost.callsign != ghostCallsign || ghost.simState == g_simRemoving) continue;
        if (LOG.current) {
            if (ghost.phase == g_phaseParked)
                gf_log(qel::format("{:8}: {:8} is a ghost and will be removed, continue with {}",
                                   gf_standIdText(ghost.standId), ghost.callsign, callsign));
            else
                gf_log(qel::format("          {:8} is a ghost and will be removed, continue with {}", ghost.callsign,
                                   callsign));
        }
        g_removedGhosts.push_back(ghostCallsign);
        gf_removeAiAircraft(ghost);
        // Leaving at once means the loop never goes on over the list after the removal.
        return;
    }
}

bool gf_hasOriginalOf(const std::string& callsign) {
    // Without this, an empty callsign would match any live aircraft that has none. The last
    // character is cut unchecked, so the caller must make sure that it is the underscore.
    if (callsign.empty()) return false;
    const std::string original = callsign.substr(0, callsign.size() - 1);
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& live) {
        return live.simState != g_simRemoving && live.callsign == original;
    });
}
