/*
 * Picks stands from the shared list g_stands by distance, size and learned options. gf_userStand
 * takes g_standsMutex itself and keeps its last answer, while the other searches take no lock here
 * and rely on being called from the run thread. lf_standCandidates turns the aircraft into an
 * ordered list of passes, gathers scored candidates from the first pass that yields one, then
 * settles on a single stand. gf_nearestFreeStand shares its fit test but reads the occupied flag
 * instead of the learned half-hours, and may widen the stand it returns.
 * lf_searchForCoupledCsAroundThisTime reads the same options to fill in callsigns.
 */
#include "parking/standChoice.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <random>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/log.h"
#include "core/random.h"
#include "parking/standLearning.h"
#include "simlink/userAircraft.h"

namespace {

// The user-stand lookup's kept answer (under g_standsMutex).
struct UserStandCache {
    // Tells "nothing looked up yet" from a kept answer of no stand, which is an empty standId with
    // valid set.
    bool valid = false;
    LatLon position{};
    std::string standId;
};
UserStandCache s_userStandCache;

struct StandCandidate {
    std::string standId;
    int32_t score{};
    bool matched{};
};

// Which stands a pass of the candidate search looks at and how it scores them.
enum class Kind { Heli, Ramp, CargoNotHeli, AnyNotHeli, RampOnly, Gate };

// needsFit and needsFree switch the size and learned-occupancy tests on. stepScore scores by spare
// radius in size steps instead of by the plain difference in nautical miles.
struct Pass {
    Kind kind;
    bool needsFit;
    bool needsFree;
    bool stepScore;
    bool keepsMatchedFalse;  // the last two rotorcraft passes take every fitting stand that ties
};

bool lf_passTakes(Kind kind, const Stand& stand)
{
    switch (kind) {
    case Kind::Heli: return stand.heli;
    case Kind::Ramp: return stand.ramp;
    case Kind::CargoNotHeli: return stand.cargo && !stand.heli;
    case Kind::AnyNotHeli: return !stand.heli;
    case Kind::RampOnly: return stand.ramp && !stand.cargo && !stand.heli;
    // A gate has no flag of its own: it is a stand that is neither ramp, cargo nor helipad.
    case Kind::Gate: return !stand.ramp && !stand.cargo && !stand.heli;
    }
    return false;
}

// Rounded to the nearest whole number, halves away from zero.
int32_t lf_roundScore(double value) { return static_cast<int32_t>(std::lround(value)); }

// The week wraps round: half-hour 47 of day 7 is followed by half-hour 0 of day 1.
WeekSlot lf_nextSlot(WeekSlot slot)
{
    const uint32_t halfHour = gf_slotHalfHour(slot);
    const uint32_t day = gf_slotDay(slot);
    if (halfHour < 47)
        return gf_makeWeekSlot(day, halfHour + 1);
    return gf_makeWeekSlot(day >= 7 ? 1 : day + 1, 0);
}

bool lf_gatesFirst()
{
    const std::string icao = gf_parkAirportView().icao;
    // Airports whose code starts with K skip the draw, so for them the order of passes is the same
    // on each call.
    if (!icao.empty() && icao.front() == 'K')
        return true;
    // Drawn whatever the RANDOM setting: nine airports in ten put their gates first.
    return g_random() % 100 >= 10;
}

// The order is the priority, since the search stops at the first pass with a candidate. Strict
// passes come first, and later ones give up the size test or, for rotorcraft, the free test.
// Category 5 is tested before cargo, so a cargo rotorcraft still gets the rotorcraft passes.
std::vector<Pass> lf_passesOf(const StandAircraft& aircraft)
{
    if (aircraft.category == 5)
        return {{Kind::Heli, true, true, true, false},
                {Kind::Ramp, true, true, true, false},
                {Kind::Heli, true, false, false, true},
                {Kind::Ramp, true, false, false, true}};
    if (aircraft.cargo)
        return {{Kind::CargoNotHeli, true, true, true, false},
                {Kind::CargoNotHeli, false, true, false, false},
                {Kind::AnyNotHeli, true, true, true, false},
                {Kind::AnyNotHeli, false, true, false, false}};
    if (aircraft.category == 0 || aircraft.category == 1 || aircraft.airline == "PVT")
        return {{Kind::RampOnly, true, true, true, false}, {Kind::RampOnly, false, true, false, false}};
    const bool gatesFirst = lf_gatesFirst();
    const Kind first = gatesFirst ? Kind::Gate : Kind::RampOnly;
    const Kind other = gatesFirst ? Kind::RampOnly : Kind::Gate;
    return {{first, true, true, true, false},
            {first, false, true, false, false},
            {other, true, true, true, false},
            {other, false, true, false, false}};
}

}  // namespace

bool gf_aircraftFitsStand(const StandAircraft& aircraft, const Stand& stand)
{
    return aircraft.halfWingspanNm - stand.radius <= g_fitToleranceNm;
}

bool gf_standIsFreeAt(const Stand& stand, WeekSlot slot)
{
    const uint32_t halfHour = gf_slotHalfHour(slot);
    const int32_t day = static_cast<int32_t>(gf_slotDay(slot));
    // A half-hour outside 0 to 47 counts as free and never reaches the bit test below.
    if (halfHour > 47)
        return true;
    return std::none_of(stand.options.begin(), stand.options.end(), [&](const StandOption& option) {
        return option.ordinal != 0 && option.day == day && option.halfHours.test(halfHour);
    });
}

std::string gf_userStand(const LatLon& position)
{
    std::lock_guard lock(g_standsMutex);
    if (g_stands.empty() || !g_userOnGround.load())
        return {};
    // The comparison is exact on purpose of reuse: an unmoved aircraft repeats the same doubles,
    // and the slightest change leads to a new search. The kept answer depends on the position
    // alone.
    if (s_userStandCache.valid && s_userStandCache.position.latitude == position.latitude &&
        s_userStandCache.position.longitude == position.longitude)
        return s_userStandCache.standId;
    double best = g_searchStartNm;
    const Stand* nearest = nullptr;
    for (const Stand& stand : g_stands) {
        const double distance = gf_distanceNm(position, {stand.latitude, stand.longitude});
        if (distance <= g_userStandRadiusNm && distance < best) {
            best = distance;
            nearest = &stand;
        }
    }
    // A miss is kept as well, so an aircraft parked away from the stands does not search the list
    // on each record.
    s_userStandCache = {true, position, nearest ? nearest->id : std::string()};
    return s_userStandCache.standId;
}

void gf_resetUserStandCache()
{
    std::lock_guard lock(g_standsMutex);
    s_userStandCache = {};
}

int32_t gf_nearestFreeStand(const LatLon& position, const StandAircraft& aircraft, double radiusNm, bool allowMatch)
{
    Stand* best = nullptr;
    double bestDistance = g_searchStartNm;
    Stand* tooSmall = nullptr;
    Stand* matched = nullptr;
    double matchedDistance = g_searchStartNm;
    const std::string key = gf_callsignWithoutUnderscore(aircraft.callsign);
    for (Stand& stand : g_stands) {
        if (stand.occupied)
            continue;
        const double distance = gf_distanceNm(position, {stand.latitude, stand.longitude});
        const bool fits = gf_aircraftFitsStand(aircraft, stand);
        if (distance <= radiusNm && distance < bestDistance) {
            // A stand that is too small counts only within 20 m. Skipping it here leaves
            // bestDistance alone, so a fitting stand farther out can still win.
            if (!fits && distance > g_nearStandRadiusNm)
                continue;
            if (!fits)
                tooSmall = &stand;
            best = &stand;
            bestDistance = distance;
            // One stand inside the radius ends the matching for the rest of the loop, and best
            // also outranks a match found earlier.
            allowMatch = false;
        } else if (allowMatch && distance <= g_matchRadiusNm && distance < matchedDistance && fits && !key.empty() &&
                   gf_anyOptionMatches(stand.options, key, aircraft)) {
            matched = &stand;
            matchedDistance = distance;
        }
    }
    Stand* result = best ? best : matched;
    if (!result)
        return 0;
    // Checked after the choice and before the widening: a nearest stand of the wrong kind gives 0
    // without trying the next one, and its radius stays untouched.
    if (result->heli != (aircraft.category == 5))
        return 0;
    // True only if the chosen stand did not fit, because a nearer fitting stand would have
    // replaced it as best.
    if (result == tooSmall) {
        result->radiusChange = true;
        // One metre below the half wingspan is inside the 1.8 m tolerance, so the aircraft fits
        // from now on: a half wingspan of 30 m gives a radius of 29 m.
        result->radius = aircraft.halfWingspanNm - g_radiusMarginNm;
        gf_countApfUpdate();
    }
    return result->number;
}

Stand* lf_standCandidates(WeekSlot slot, const StandAircraft& aircraft, bool retry)
{
    const double step = aircraft.halfWingspanNm <= g_smallAircraftHalfSpanNm ? g_smallSizeStepNm : g_otherSizeStepNm;
    const std::string key = gf_callsignWithoutUnderscore(aircraft.callsign);
    std::vector<StandCandidate> candidates;
    candidates.reserve(256);
    for (const Pass& pass : lf_passesOf(aircraft)) {
        // The limits start afresh with each pass. A score above 100 is never taken.
        int32_t bestScore = 100;
        bool bestMatched = false;
        for (const Stand& stand : g_stands) {
            if (!lf_passTakes(pass.kind, stand))
                continue;
            if (pass.needsFit && !gf_aircraftFitsStand(aircraft, stand))
                continue;
            if (pass.needsFree && !gf_standIsFreeAt(stand, slot))
                continue;
            // With steps, a half wingspan of 30 m on a 50 m radius gives 20 / 21, rounded to 1.
            // Without steps the difference is in nautical miles, so anything below half a mile
            // rounds to 0 and the stands tie.
            const int32_t score = pass.stepScore ? lf_roundScore((stand.radius - aircraft.halfWingspanNm) / step)
                                                 : lf_roundScore(std::abs(aircraft.halfWingspanNm - stand.radius));
            const bool matched = gf_anyOptionMatches(stand.options, key, aircraft);
            // Equal scores stay in, so ties can be drawn later. A matched stand must still not
            // score worse than the best so far, and after a match the unmatched ones are dropped.
            if (score > bestScore || (!matched && bestMatched))
                continue;
            // Earlier, worse candidates are not removed when a better one arrives; the final loop
            // sorts them out.
            candidates.push_back({stand.id, score, matched});
            bestScore = score;
            if (!pass.keepsMatchedFalse)
                bestMatched = matched;
        }
        if (!candidates.empty())
            break;
    }
    if (candidates.empty()) {
        // The second call passes false, so the search moves on by one half-hour at most.
        if (retry && g_stands.size() <= 10)
            return lf_standCandidates(lf_nextSlot(slot), aircraft, false);
        return nullptr;
    }
    // The final loop takes the last of equal candidates, so shuffling makes the choice among ties
    // random. With RANDOM off, the later stand in g_stands wins.
    if (candidates.size() >= 2 && gf_randomIsOn())
        std::shuffle(candidates.begin(), candidates.end(), g_random);
    // Matched before unmatched, then the lower score; of equal ones the later in the list.
    const StandCandidate* chosen = &candidates.front();
    for (const StandCandidate& candidate : candidates) {
        if (candidate.matched != chosen->matched) {
            if (candidate.matched)
                chosen = &candidate;
            continue;
        }
        if (candidate.score <= chosen->score)
            chosen = &candidate;
    }
    return gf_findStandById(g_stands, chosen->standId);
}

void lf_searchForCoupledCsAroundThisTime(WeekSlot now, StandAircraft& flight)
{
    const int32_t width = flight.category == 3 ? 14 : 10;
    const int32_t halfHour = static_cast<int32_t>(gf_slotHalfHour(now));
    const int32_t day = static_cast<int32_t>(gf_slotDay(now));
    HalfHourSet window;
    try {
        // The window is cut at the ends of the day and does not reach into the neighbouring one:
        // half-hour 5 with a width of 10 gives 0 to 15, and half-hour 40 with 14 gives 26 to 47.
        for (int32_t h = std::max(0, halfHour - width); h <= std::min(halfHour + width, 47); ++h)
            window.set(static_cast<size_t>(h));
    } catch (const std::exception& error) {
        gf_logWarning(qel::format("lf_searchForCoupledCsAroundThisTime {}", error.what()));
    }
    const std::string key = gf_callsignWithoutUnderscore(flight.callsign);
    for (const Stand& stand : g_stands) {
        for (const StandOption& option : stand.options) {
            if (option.ordinal == 0 || option.day != day || (option.halfHours & window).none() ||
                option.airline != flight.airline || option.csSuffix.empty())
                continue;
            // The flight may be either half of the pair. Both callsigns are then copied in the
            // option's order, whichever one matched.
            if (key != option.csPrefix && key != option.csSuffix)
                continue;
            flight.coupledCallsign1 = option.csPrefix;
            flight.coupledCallsign2 = option.csSuffix;
            // The first hit in list order wins, not the one closest in time. Without a hit the
            // flight keeps the values it came with.
            return;
        }
    }
}
