// End-to-end scenarios of track following, motion, arrival and parking on the harness: generated
// traffic through the traffic reader, the AI cycle, the link and the simulated simulator (flat ground at
// the airport's elevation), checked on the simulator's trace and on the records along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/settings.h"
#include "liveai/groundRules.h"
#include "liveai/harness.h"
#include "liveai/liveTestSupport.h"
#include "realtraffic/reportQueue.h"
#include "simlink/hooks.h"

namespace {

// Shared scenario head: the flights a test appends name runways and stands from these lines, so a
// new stand has to be added both here and in lf_eham.
constexpr const char* kEham =
    "start 1767225600\n"
    "airport EHAM 52.308601 4.76389 -11\n"
    "runway 27 52.3040 4.8000 270 2500\n"   // lands westward, rolls out beside the stands
    "runway 27D 52.3020 4.7700 270 2500\n"  // departures: a short taxi from G5
    "stand G3 52.3060 4.7730 120\n"
    "stand G5 52.3040 4.7760 120\n";
constexpr double kElevationFt = -11;
const std::vector<HarnessLivery> kLiveries{{"KLM", "B738", "Boeing 737-800 KLM"}};
// Distances come back in nautical miles, so tolerances are written as metres times this factor: 2
// * kOneMetreNm is two metres, about 0.00108 nm.
constexpr double kOneMetreNm = 1.0 / 1852;

// What the fakes of static parking saw.
struct Learning {
    // Stand number and week slot of each real option learned on arrival; calls for a leaving
    // aircraft are filtered out by the fake in lf_eham.
    std::vector<std::pair<int32_t, WeekSlot>> realOptions;
    // Only the number of calls counts; Departure reads it at the moment the take-off run starts.
    int softOptions = 0;
};

// The park airport with the generator's stands (a close second one beside G3), flat ground at its
// elevation, and static parking's stand choice and learning faked.
void lf_eham(simc::Simulator& sim, Learning& learning) {
    // The position repeats the airport line of kEham. The two have to agree, or the traffic would
    // be generated around another point than the one the AI treats as the field.
    gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, kElevationFt);
    sim.setGroundElevation(kElevationFt);
    // The order of the stands is part of the tests: Arrival expects G3 to have number 1 and
    // Departure takes G5 as g_stands[2]. G3A, about 22 m from G3, is not in kEham, so no generated
    // flight asks for it; it is there as the alternative when G3 is taken.
    gf_addTestStand("G3", 52.3060, 4.7730, 120);
    gf_addTestStand("G3A", 52.30615, 4.77320, 120);
    gf_addTestStand("G5", 52.3040, 4.7760, 120);
    g_standUseHooks.nearestFreeStand = gf_nearestFreeTestStand;
    // The hook keeps a reference to the test's local Learning, which therefore has to outlive the
    // run; the tests declare it ahead of the scenario.
    g_standUseHooks.addRealOption = [&learning](int32_t stand, const StandAircraft&, bool, WeekSlot slot, bool leaving) {
        // A leaving aircraft is still answered with true, as if learned, but leaves no entry, so
        // the list holds arrivals alone.
        if (!leaving) learning.realOptions.emplace_back(stand, slot);
        return true;
    };
    g_standUseHooks.learnSoftOption = [&learning](const StandAircraft&) { ++learning.softOptions; };
    // Pinned so that the slot does not depend on when the test runs; Arrival compares both the
    // parked slot and the learned slot with this same value.
    g_weekSlot = gf_makeWeekSlot(4, 20);
    COLLISION_USER_GND.current = false;
    COLLISION_LIVE_PARKED_GND.current = false;
}

// A scenario at the park airport: the flights after the airport's lines, the user beside the runways.
HarnessScenario lf_ehamScenario(const char* name, const std::string& flights, int steps) {
    HarnessScenario s;
    s.name = name;
    s.flights = std::string(kEham) + flights;
    s.liveries = kLiveries;
    // Less than one nautical mile from the point given for runway 27D, so the traffic of these
    // scenarios stays near the user throughout.
    s.userLatitude = 52.2950;
    s.userLongitude = 4.7500;
    s.steps = steps;
    return s;
}

// The events one object received, in order, with the step of each.
struct ObjectEvent {
    int step;
    std::string name;
    double value;
};

// Adds to the harness a view of the trace as the events of one object, with simulator frames
// turned into AI steps so that they can be compared with the steps noted in atStep.
class MotionScenarios : public LiveHarness {
protected:
    // Call it after the run, when the trace is complete. The order of the trace is kept, and
    // lf_lastValue depends on that.
    std::vector<ObjectEvent> eventsOf(uint32_t object) const {
        std::vector<ObjectEvent> out;
        for (const simc::TraceEntry& e : trace())
            if (e.kind == "event" && e.object == object) out.push_back({stepOfFrame(e.frame), e.text, e.value});
        return out;
    }
};

// The value of the last such event up to a step; nullopt when none was sent.
std::optional<double> lf_lastValue(const std::vector<ObjectEvent>& events, const std::string& name, int upTo) {
    std::optional<double> value;
    // No early exit: a later match overwrites an earlier one, so the result is the last value in
    // trace order. Events after upTo are ignored, which gives the state as it stood at that step.
    for (const ObjectEvent& e : events)
        if (e.name == name && e.step <= upTo) value = e.value;
    return value;
}

// Both ends of the step window are included, and the default upper end of 1 << 30 lies far beyond
// the length of a run. Values are compared exactly, which works because the expected ones are
// whole numbers.
bool lf_has(const std::vector<ObjectEvent>& events, const std::string& name, double value, int from = 0,
            int to = 1 << 30) {
    return std::any_of(events.begin(), events.end(), [&](const ObjectEvent& e) {
        return e.name == name && e.value == value && e.step >= from && e.step <= to;
    });
}

// Follows one flight from approach to stand. While it runs, atStep notes the first step of each
// milestone; afterwards the events in the trace are looked up around those steps.
TEST_F(MotionScenarios, Arrival) {
    Learning learning;
    HarnessScenario s = lf_ehamScenario("arrival", "arrival KLM1234 B738 PH-BXA 4840257 at=0 runway=27 stand=G3 from=EGLL\n", 36000);
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    uint32_t objectId = 0;
    // -1 means not seen yet. Each milestone is written once, so it keeps the first step at which
    // its condition held.
    int approachStep = -1, touchdownStep = -1, toStandStep = -1, parkedStep = -1;
    bool standHeld = true;
    int32_t standPathDue = 0;
    s.atStep = [&](int step) {
        const LiveAircraft* live = gf_findLive(4840257);
        // Until the simulator object is ready the record is skipped, so the milestones and the
        // object number belong to an aircraft that exists in the simulator.
        if (live == nullptr || live->simState != g_simReady) return;
        objectId = live->objectId;
        if (approachStep < 0 && live->approaching) approachStep = step;
        if (touchdownStep < 0 && live->landed) touchdownStep = step;
        if (live->phase == g_phaseToStand) {
            if (toStandStep < 0) {
                toStandStep = step;
                // Read at the first sight of the phase, while the front point is still the one set
                // up for the way onto the stand; the check on its duration below needs that due
                // tick.
                standPathDue = live->track.front().dueTick;
            }
            const Stand* stand = gf_findStandByNumber(g_stands, live->standId);
            // One step without an occupied stand turns this false for good, so the reservation has
            // to hold over the whole way in, not just at its start.
            standHeld = standHeld && stand != nullptr && stand->occupied;
        }
        if (parkedStep < 0 && live->phase == g_phaseParked) {
            parkedStep = step;
            const Stand* stand = gf_findStandByNumber(g_stands, live->standId);
            ASSERT_NE(stand, nullptr);
            EXPECT_EQ(stand->id, "G3");
            EXPECT_LE(gf_distanceNm({live->position.latitude, live->position.longitude},
                                    {stand->latitude, stand->longitude}),
                      2 * kOneMetreNm);
            // The stand's heading is reduced to one full turn before comparing, so a stored value
            // above two pi does no harm. The headings are in radians, the difference in degrees.
            EXPECT_LE(gf_headingDifferenceDeg(live->position.heading, std::fmod(stand->heading, g_twoPi)), 0.6);
            EXPECT_EQ(live->parkedSlot, gf_makeWeekSlot(4, 20));
        }
    };
    // The assertion inside atStep can only leave that lambda; this wrapper sees its fatal failure
    // and ends the test, before later checks work on half-filled results.
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_NE(objectId, 0u);
    double lowestFt = 1e9;
    for (const simc::TraceEntry& e : trace())
        if (e.object == objectId && e.kind == "moved") lowestFt = std::min(lowestFt, e.altitude);
    // The limit is the field at -11 ft, not zero, and has no tolerance: one traced move at -11.1
    // ft would fail.
    EXPECT_GE(lowestFt, kElevationFt) << "never traced below the ground";
    const auto events = eventsOf(objectId);
    ASSERT_GE(approachStep, 0);
    // Two steps of slack either way, because a change seen in atStep and the frame of its event
    // need not fall on the same step. With the approach seen at step 1000, events from 998 to 1002
    // count. On the simulator's scale of 0 to 16383, 4914 is about 30 percent throttle and 16383
    // is full flaps.
    EXPECT_TRUE(lf_has(events, "THROTTLE_SET", 4914, approachStep - 2, approachStep + 2));
    EXPECT_TRUE(lf_has(events, "FLAPS_SET", 16383, approachStep - 2, approachStep + 2));
    EXPECT_TRUE(lf_has(events, "GEAR_SET", 1, approachStep - 2, approachStep + 2));
    ASSERT_GE(touchdownStep, 0);
    EXPECT_GT(touchdownStep, approachStep);
    EXPECT_TRUE(lf_has(events, "SPOILERS_SET", 16383, touchdownStep - 2, touchdownStep + 2));
    // The runway turned off: taxi lights on, landing lights off.
    EXPECT_TRUE(lf_has(events, "TAXI_LIGHTS_SET", 1, touchdownStep));
    // No upper end here: the turn-off comes some time after touchdown, at a step the test does not
    // record.
    EXPECT_TRUE(lf_has(events, "LANDING_LIGHTS_SET", 0, touchdownStep));
    ASSERT_GE(toStandStep, 0);
    // Tells something only because toStandStep was asserted first; without that phase the flag
    // would still have its initial true.
    EXPECT_TRUE(standHeld);
    // Set up in the step before: at push speed, at least 100 steps onto the stand.
    EXPECT_GE(standPathDue - (firstTick() + toStandStep - 1), 100);
    ASSERT_GT(parkedStep, toStandStep);
    EXPECT_TRUE(lf_has(events, "ENGINE_AUTO_SHUTDOWN", 0, parkedStep - 2));
    // Idle and flaps up on the stand (sent only on change: after the turn-off already).
    EXPECT_EQ(lf_lastValue(events, "THROTTLE_SET", parkedStep + 2), 0.0);
    // An event that was never sent gives nullopt, which does not equal 0.0, so silence fails as
    // well as a wrong value.
    EXPECT_EQ(lf_lastValue(events, "FLAPS_SET", parkedStep + 2), 0.0);
    // Exactly one entry: parking may not be learned again while the aircraft stays on the stand
    // until the run ends.
    ASSERT_EQ(learning.realOptions.size(), 1u);
    EXPECT_EQ(learning.realOptions[0].first, 1);
    EXPECT_EQ(learning.realOptions[0].second, gf_makeWeekSlot(4, 20));
}

// Both flights ask for G3, the second 20 s behind the first. The test demands two different stands
// but does not fix which flight gets G3.
TEST_F(MotionScenarios, TwoArrivalsForOneStand) {
    Learning learning;
    // The 2000 steps more than in Arrival match the 20 s by which the second flight starts later.
    HarnessScenario s = lf_ehamScenario("two-arrivals", std::string("arrival KLM1234 B738 PH-BXA 4840257 at=0 runway=27 stand=G3 from=EGLL\n") +
                "arrival KLM1236 B738 PH-BXB 4840258 at=20 runway=27 stand=G3 from=EGLL\n", 38000);
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    int32_t firstStand = 0, secondStand = 0;
    s.atStep = [&](int) {
        const LiveAircraft* first = gf_findLive(4840257);
        const LiveAircraft* second = gf_findLive(4840258);
        // Stand number 0 stands for none yet, so the first number seen on the way to the stand is
        // kept even if the aircraft is given another one later.
        if (first && first->phase == g_phaseToStand && firstStand == 0) firstStand = first->standId;
        if (second && second->phase == g_phaseToStand && secondStand == 0) secondStand = second->standId;
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    EXPECT_NE(firstStand, 0);
    EXPECT_NE(secondStand, 0);
    EXPECT_NE(firstStand, secondStand);
}

// Follows one flight from its stand through push back, waiting, take-off run and climb-out, noting
// the first step of each; the assertions below also require that order.
TEST_F(MotionScenarios, Departure) {
    Learning learning;
    HarnessScenario s = lf_ehamScenario("departure", "departure KLM1571 B738 PH-EXA 4840300 at=0 stand=G5 runway=27D to=LFPG\n", 36000);
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    uint32_t objectId = 0;
    int createdParked = -1, pushStep = -1, waitStep = -1, runStep = -1, climbStep = -1, airborneStep = -1;
    // Airspeed is negative while the aircraft moves backwards, so starting at zero, any value
    // below it proves a real push back.
    double minAirspeed = 0;
    bool noseOnStand = true;
    double behindNm = 0;
    int softAtRun = -1;
    s.atStep = [&](int step) {
        const LiveAircraft* live = gf_findLive(4840300);
        if (live == nullptr || live->simState != g_simReady) return;
        objectId = live->objectId;
        // G5 is the third stand added by lf_eham.
        const Stand& stand = g_stands[2];
        // Decided once, at the first sight of the ready aircraft: the step if it is parked,
        // otherwise 0. The 0 ends the search and later fails the check for a positive step.
        if (createdParked < 0) createdParked = live->phase == g_phaseParked ? step : 0;
        if (live->phase == g_phasePushBack) {
            if (pushStep < 0) pushStep = step;
            minAirspeed = std::min(minAirspeed, live->position.airspeed);
            // Only the straight part has to keep the stand's heading; on a curve the nose is meant
            // to swing, so those steps are left out.
            if (!live->curveActive())
                noseOnStand = noseOnStand &&
                              gf_headingDifferenceDeg(live->position.heading, std::fmod(stand.heading, g_twoPi)) < 1;
        }
        if (waitStep < 0 && live->phase == g_phaseWaitAfterPush) {
            waitStep = step;
            // Along the stand's axis, how far behind it the push back ended.
            const LatLon at{live->position.latitude, live->position.longitude};
            const double d = gf_distanceNm({stand.latitude, stand.longitude}, at);
            // Angle between the direction straight behind the stand and the bearing to the
            // aircraft. For a heading of 120 degrees, behind is 300.
            const double a = gf_angleDiff(std::fmod(stand.heading + std::numbers::pi, g_twoPi),
                                          gf_initialBearing({stand.latitude, stand.longitude}, at));
            // Projection on the axis, so sideways offset does not count as distance behind: 0.05
            // nm away at 30 degrees off the axis gives 0.0433 nm.
            behindNm = d * std::cos(a);
        }
        if (runStep < 0 && live->takeoffStarted) {
            runStep = step;
            // Taken at this step and not at the end, so that learning which came only later in the
            // climb would show as 0.
            softAtRun = learning.softOptions;
        }
        // The step after the one whose climb counter reached -300: the first full climb step.
        if (climbStep < 0 && live->phase == g_phaseTakeOff && live->climbCounter <= -300) climbStep = step;
        // The phase counts only once the climb-out was seen, so that airborneStep cannot precede
        // climbStep.
        if (airborneStep < 0 && live->phase == g_phaseAirborne && climbStep >= 0) {
            airborneStep = step;
            EXPECT_GE(live->agl, 800);
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_NE(objectId, 0u);
    EXPECT_GT(createdParked, 0);  // created at its stand, parked
    ASSERT_GT(pushStep, 0);
    EXPECT_LT(minAirspeed, 0);
    EXPECT_TRUE(noseOnStand);
    ASSERT_GT(waitStep, pushStep);
    // The push back ends two and a half stand radii behind the stand, measured along its axis,
    // give or take two metres.
    EXPECT_NEAR(behindNm, 2.5 * g_stands[2].radius, 2 * kOneMetreNm);
    const auto events = eventsOf(objectId);
    EXPECT_TRUE(lf_has(events, "ENGINE_AUTO_START", 0, waitStep - 2, waitStep + 2));
    EXPECT_TRUE(lf_has(events, "FLAPS_SET", 3072, waitStep - 2, waitStep + 2));
    ASSERT_GT(runStep, waitStep);
    EXPECT_TRUE(lf_has(events, "LANDING_LIGHTS_SET", 1, runStep - 2, runStep + 2));
    EXPECT_TRUE(lf_has(events, "STROBES_SET", 1, runStep - 2, runStep + 2));
    EXPECT_EQ(softAtRun, 1);  // soft learning at the run
    ASSERT_GT(climbStep, runStep);
    EXPECT_TRUE(lf_has(events, "GEAR_SET", 0, climbStep - 2, climbStep));
    // Together with the check above this leaves no gap: for a climb step of 9000 the gear goes up
    // in 8998 to 9000 and not from the start of the run to 8997.
    EXPECT_FALSE(lf_has(events, "GEAR_SET", 0, runStep, climbStep - 3));
    ASSERT_GT(airborneStep, climbStep);
    // About 70 percent throttle, set when the climb-out hands over to normal flight.
    EXPECT_TRUE(lf_has(events, "THROTTLE_SET", 11468, airborneStep - 2, airborneStep + 2));
}

// "overflight <callsign> B738 <reg> <hexid> ..." from a point on a heading for a while.
std::string lf_overflight(const std::string& callsign, uint32_t hexid, LatLon from, double headingDeg, double seconds) {
    // The registration takes the last three characters of the callsign, so KLM1571 becomes PH-571.
    // A callsign shorter than three characters would make substr throw.
    return qel::format("overflight {} B738 PH-{} {} at=0 lat={:.6f} lon={:.6f} heading={} alt=12000 gs=300 duration={}\n",
                       callsign, callsign.substr(callsign.size() - 3), hexid, from.latitude, from.longitude, headingDeg,
                       seconds);
}

// Follows one aircraft's track: every reported point it reaches, where and when, against the due step
// the report was stamped with; and when its synthetic points began.
struct TrackWatch {
    struct Reached {
        double missNm;
        int32_t late;  // reached step - reported due step
    };
    // Keyed by the exact coordinates, which identify a point as long as it is in the track.
    std::map<std::pair<double, double>, int32_t> reportedDue;
    // The front point at the previous look; a different one now means that this point was reached
    // in between.
    std::optional<std::pair<double, double>> front;
    std::vector<Reached> reached;
    // Once set, no more points are recorded as reached, which keeps extrapolated flight out of the
    // accuracy figures.
    int syntheticFrom = -1;

    // Call it once per step, in order: both the change of the front point and the tick of arrival
    // are derived from the step before.
    void look(const LiveAircraft& live, int step, int32_t tick) {
        if (live.syntheticPoints > 0 && syntheticFrom < 0) syntheticFrom = step - 1;
        // try_emplace keeps the first due tick of a point, so a later retiming of the track does
        // not hide how far the aircraft strayed from its original time.
        if (live.syntheticPoints <= 0)
            for (const TrackPoint& p : live.track) reportedDue.try_emplace({p.lat, p.lon}, p.dueTick);
        if (live.track.empty()) return;
        const std::pair<double, double> now{live.track.front().lat, live.track.front().lon};
        // The position is read one step after the point was passed; at 300 kt that is about 1.5 m,
        // small against the 10 m allowed. A point due at tick 5000 whose change is seen at 5013
        // counts as 12 late; a negative value means early.
        if (front && *front != now) {
            const auto due = reportedDue.find(*front);
            if (due != reportedDue.end() && syntheticFrom < 0)
                reached.push_back({gf_distanceNm({front->first, front->second},
                                                 {live.position.latitude, live.position.longitude}),
                                   tick - 1 - due->second});
        }
        front = now;
    }
};

// Compares two ways for an aircraft to disappear: reports that end inside the area lead to
// synthetic points first, while crossing the radius removes it at once.
TEST_F(MotionScenarios, Overflight) {
    Learning learning;
    HarnessScenario s;
    s.name = "overflight";
    const LatLon user{52.3086, 4.7639};
    // One crosses the area and its reports end well inside the radius; one flies out past the radius.
    s.flights = std::string(kEham) + lf_overflight("KLM1571", 4840257, {52.40, 4.60}, 90, 60) +
                lf_overflight("KLM1572", 4840258, gf_destinationPoint(user, 0, 39.2 * 6076.11549), 0, 60);
    s.liveries = kLiveries;
    // At 100 steps per second 6000 are the 60 s of reports, and 6240 are eight synthetic points of
    // 780 steps each; the rest is margin for start and removal.
    s.steps = 3000 + 6000 + 6240 + 400;
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    TrackWatch crossing;
    uint32_t crossingObject = 0, leavingObject = 0;
    int leavingLastPoint = -1;
    bool leavingSynthetic = false;
    s.atStep = [&](int step) {
        const int32_t tick = firstTick() + step;
        if (const LiveAircraft* live = gf_findLive(4840257); live && live->simState == g_simReady) {
            crossingObject = live->objectId;
            crossing.look(*live, step, tick);
        }
        // Asks only for an object number, not for the ready state, because the step of interest is
        // the one where this aircraft is already being removed.
        if (const LiveAircraft* live = gf_findLive(4840258); live && live->objectId != 0) {
            leavingObject = live->objectId;
            leavingSynthetic = leavingSynthetic || live->syntheticPoints != 0;
            if (live->simState == g_simRemoving && leavingLastPoint < 0) leavingLastPoint = step - 1;
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_NE(crossingObject, 0u);
    // Without a minimum number of points the loop below could pass on an almost empty list.
    ASSERT_GE(crossing.reached.size(), 10u);
    for (const TrackWatch::Reached& r : crossing.reached) {
        EXPECT_LE(r.missNm, 10 * kOneMetreNm);
        // Up to 10 s early or late against the due time first given to the point.
        EXPECT_LE(std::abs(r.late), 1000);
    }
    ASSERT_GE(crossing.syntheticFrom, 0);
    std::optional<int> crossingRemoved, leavingRemoved;
    for (const simc::TraceEntry& e : trace()) {
        if (e.kind != "removed") continue;
        if (e.object == crossingObject) crossingRemoved = stepOfFrame(e.frame);
        if (e.object == leavingObject) leavingRemoved = stepOfFrame(e.frame);
    }
    ASSERT_TRUE(crossingRemoved);
    EXPECT_NEAR(*crossingRemoved - crossing.syntheticFrom, 6240, 150);  // 8 synthetic points
    ASSERT_TRUE(leavingRemoved);
    ASSERT_GE(leavingLastPoint, 0);
    // At most 0.2 s from the last point to the removal, so no waiting time applies beyond the
    // radius.
    EXPECT_LE(*leavingRemoved - leavingLastPoint, 20);
    EXPECT_FALSE(leavingSynthetic);
}

// Cuts the reports in the middle of taxiing: the aircraft has to stop at its last point, stand
// still there and be removed after 30 s.
TEST_F(MotionScenarios, TaxiStop) {
    Learning learning;
    HarnessScenario s = lf_ehamScenario("taxi-stop", "departure KLM1571 B738 PH-EXA 4840300 at=0 stand=G5 runway=27D to=LFPG\n", 20000);
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    int taxiFrom = -1, lastPoint = -1;
    uint32_t objectId = 0;
    LatLon halted{};
    bool stood = true;
    s.atStep = [&](int step) {
        const LiveAircraft* live = gf_findLive(4840300);
        if (live == nullptr || live->simState != g_simReady) return;
        objectId = live->objectId;
        // The previous phase is checked too, so that only the taxi out following the push back
        // starts the clock.
        if (taxiFrom < 0 && live->phase == g_phaseTaxi && live->previousPhase == g_phaseWaitAfterPush) taxiFrom = step;
        if (taxiFrom >= 0 && step == taxiFrom + 1500) gf_setAcceptReports(false);  // its reports stop
        if (lastPoint < 0 && taxiFrom >= 0 && step > taxiFrom + 1500 && live->syntheticPoints > 0) {
            // Synthetic points show one step after the last reported point was reached, hence the
            // step before.
            lastPoint = step - 1;
            halted = {live->position.latitude, live->position.longitude};
        }
        // Compared exactly, without tolerance: even a tiny drift during the wait, or any airspeed,
        // fails the test.
        if (lastPoint >= 0)
            stood = stood && live->position.airspeed == 0 && live->position.latitude == halted.latitude &&
                    live->position.longitude == halted.longitude;
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_GE(taxiFrom, 0);
    ASSERT_GT(lastPoint, taxiFrom + 1500);
    EXPECT_TRUE(stood);
    std::optional<int> removed;
    for (const simc::TraceEntry& e : trace())
        if (e.kind == "removed" && e.object == objectId) removed = stepOfFrame(e.frame);
    ASSERT_TRUE(removed);
    EXPECT_GE(*removed - lastPoint, 3000);
    // The 15 steps above the 3000 leave room for the removal to reach the trace.
    EXPECT_LE(*removed - lastPoint, 3015);
}

// The counterpart to TaxiStop: an aircraft that loses its reports at the end of its push back is
// kept ten times longer, 300 s in place of 30 s.
TEST_F(MotionScenarios, TaxiStopAfterPushBack) {
    Learning learning;
    // Reports stop while it waits at the end of its push back (recording seconds 52 to 62).
    HarnessScenario s = lf_ehamScenario(
        "taxi-stop-push-back", "departure KLM1571 B738 PH-EXA 4840300 at=0 stand=G5 runway=27D to=LFPG\n", 40000);
    s.setUp = [&] { lf_eham(*m_sim, learning); };
    // 56 s at 100 steps per second, inside the waiting time named above. If the generator's push
    // back timing changes, this step has to move with it.
    constexpr int stopAt = 5600;
    int lastPoint = -1;
    bool synthetic = false;
    uint32_t objectId = 0;
    s.atStep = [&](int step) {
        // Ahead of the checks on the record, so the reports stop at this step whatever state the
        // aircraft is in.
        if (step == stopAt) gf_setAcceptReports(false);
        const LiveAircraft* live = gf_findLive(4840300);
        if (live == nullptr || live->simState != g_simReady) return;
        objectId = live->objectId;
        // The first synthetic point after the reports stopped: the track reached its last point.
        if (lastPoint < 0 && step > stopAt && live->syntheticPoints > 0 && !synthetic) {
            lastPoint = step - 1;
            EXPECT_TRUE(live->phase == g_phaseWaitAfterPush || live->phase == g_phasePushBack) << live->phase;
        }
        // Updated last: the check above needs the state of the previous step to recognise the
        // moment at which synthetic points begin.
        synthetic = live->syntheticPoints > 0;
    };
    ASSERT_NO_FATAL_FAILURE(run(s));
    ASSERT_GT(lastPoint, 0);
    std::optional<int> removed;
    for (const simc::TraceEntry& e : trace())
        if (e.kind == "removed" && e.object == objectId) removed = stepOfFrame(e.frame);
    ASSERT_TRUE(removed);
    // 300 s of waiting, after the push back's own 3 s stop when the track ended at its end point.
    EXPECT_GE(*removed - lastPoint, 30000);
    EXPECT_LE(*removed - lastPoint, 30000 + 300 + 15);
}

}  // namespace
