/*
 * Builds the list of static aircraft for the park airport from the stands' learned options.
 * lf_calculateStaticParking clears the old plan and marks, blocks stands, works out the wanted
 * number and calls lf_selectStaticCandidates, which runs a real pass and, if still short, a soft
 * pass. A pass searches the current half-hour first and then steps back. The searches share the
 * marks in g_stands: a stand taken in one is skipped by the next, and the count of taken stands
 * ends a pass. Marks must therefore be cleared before blocking, and blocking done before
 * searching.
 */
#include "parking/plan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <optional>
#include <random>

#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFileStrings.h"
#include "core/timeText.h"
#include "liveai/parkedRules.h"
#include "parking/adjustment.h"
#include "parking/liveTrafficCalls.h"
#include "realtraffic/trafficReader.h"
#include "refdata/wingspans.h"
#include "simlink/hooks.h"
#include "simlink/userAircraft.h"

std::set<std::string> g_liveCallsigns;
int32_t g_realFitReached = 0;
int32_t g_softFitReached = -1;

namespace {

// Both capacities are reserve sizes that spare reallocations, not limits; a vector grows past
// them.
constexpr size_t g_candidateCapacity = 512;
constexpr size_t g_planCapacity = 256;

// A half-hour index is shown by its end: 0 gives 0.5 and 47 gives 24. Fit offsets use the same
// shift, so an offset of 0 is logged as 0.5.
std::string lf_hoursText(uint32_t halfHour)
{
    return gf_floatText(static_cast<float>(halfHour) * 0.5f + 0.5f);
}

// Counts from the marks, so stands taken by an earlier pass are included, while blocked and
// neighbourBlocked stands are not.
int32_t lf_countTaken()
{
    int32_t count = 0;
    for (const Stand& stand : g_stands)
        count += stand.taken ? 1 : 0;
    return count;
}

// The callsign, or the callsign with "_" appended, belongs to live traffic now.
bool lf_isLiveCallsign(const std::string& callsign)
{
    if (callsign.empty())
        return false;
    if (g_liveCallsigns.count(callsign) != 0)
        return true;
    return g_liveCallsigns.count(callsign + "_") != 0;
}

// The option would touch the first static aircraft in the simulator on a neighbour stand.
bool lf_neighbourTooClose(const Stand& stand, const StandOption& option, const PlanOccupancy& occupancy)
{
    if (stand.neighbours.empty())
        return false;
    const double optionHalfWingspan = gf_halfWingspan(option.type);
    for (const int32_t neighbour : stand.neighbours) {
        const OccupantAircraft* aircraft = occupancy.firstReadyOn(neighbour);
        if (aircraft == nullptr)
            continue;
        // The option's aircraft does not exist yet, so the stand's position is used for it,
        // against the actual position of the neighbour. With half wingspans of 0.02 and 0.01 nm, a
        // distance of 0.025 is too close, while exactly 0.03 would pass.
        const double distance = gf_distanceNm({aircraft->latitude, aircraft->longitude},
                                              {stand.latitude, stand.longitude});
        if (distance < occupancy.firstReadyHalfWingspan[static_cast<size_t>(neighbour)] + optionHalfWingspan)
            return true;
    }
    return false;
}

// With RANDOM on, the aircraft already standing here keeps its place when its option is among the
// collected ones; otherwise the collected ordinals are shuffled. An option that does not fit now (or
// is switched off) is never fronted, so an aircraft is not kept beyond its schedule.
void lf_orderCollected(const Stand& stand, std::vector<int32_t>& collected, const PlanOccupancy& occupancy)
{
    // With RANDOM off the stored order stays, so the first fitting option of the stand is chosen.
    // With fewer than two ordinals there is nothing to reorder, and no random number is drawn.
    if (!gf_randomIsOn() || collected.size() < 2)
        return;
    int32_t kept = 0;
    // The entries for stand n are byStand[standBegin[n]] up to, but not including,
    // byStand[standBegin[n + 1]], so both indexes must exist before they are read.
    if (stand.number > 0 && static_cast<size_t>(stand.number) + 1 < occupancy.standBegin.size()) {
        const int32_t begin = occupancy.standBegin[static_cast<size_t>(stand.number)];
        const int32_t end = occupancy.standBegin[static_cast<size_t>(stand.number) + 1];
        for (int32_t k = begin; k < end && kept == 0; ++k) {
            const OccupantAircraft& aircraft = occupancy.statics[static_cast<size_t>(occupancy.byStand[static_cast<size_t>(k)])];
            for (const StandOption& option : stand.options) {
                if (option.airline != aircraft.airline || option.type != aircraft.type)
                    continue;
                // Airline and type alone could fit several options, so the callsign must also
                // match the option's prefix or suffix. The first match ends both loops, the outer
                // one through its kept == 0 condition.
                if (gf_equalsStarred(option.csPrefix, aircraft.callsign) ||
                    gf_equalsStarred(option.csSuffix, aircraft.callsign)) {
                    kept = option.ordinal;
                    break;
                }
            }
        }
    }
    // The kept ordinal counts only if this search collected it. A swap to the front is enough,
    // because the caller reads only the first element.
    const auto found = kept > 0 ? std::find(collected.begin(), collected.end(), kept) : collected.end();
    if (found != collected.end())
        std::iter_swap(collected.begin(), found);
    else
        lf_shuffle(collected);
}

// An option is refused when its aircraft would appear twice: its registration is already chosen in
// this pass, or its callsign belongs to live traffic or to a live parked aircraft. Empty
// registrations and callsigns are skipped, so options without them do not exclude one another.
bool lf_ruledOut(const StandOption& option, const ChosenRegistrations& chosen, const PlanOccupancy& occupancy)
{
    if (!option.registration.empty() && chosen.count(option.registration) != 0)
        return true;
    if (lf_isLiveCallsign(option.csPrefix))
        return true;
    if (lf_isLiveCallsign(option.csSuffix))
        return true;
    return (!option.csPrefix.empty() && occupancy.isLiveParkedCallsign(option.csPrefix)) ||
           (!option.csSuffix.empty() && occupancy.isLiveParkedCallsign(option.csSuffix));
}

// The index of the first option in use with that ordinal. While the ordinals are in position that is
// the ordinal's own place, so the options before it are not read.
std::optional<size_t> lf_optionWithOrdinal(const Stand& stand, int32_t ordinal)
{
    // Ordinal 0 marks an option out of use; searching for it could return a switched-off option.
    if (ordinal <= 0)
        return std::nullopt;
    // Ordinals start at 1, so ordinal 3 is expected at index 2. The stored ordinal is still
    // compared, and a mismatch falls through to the linear search.
    const auto atPosition = static_cast<size_t>(ordinal) - 1;
    if (stand.ordinalsInPosition() && atPosition < stand.options.size() && stand.options[atPosition].ordinal == ordinal)
        return atPosition;
    for (size_t i = 0; i < stand.options.size(); ++i)
        if (stand.options[i].ordinal == ordinal)
            return i;
    return std::nullopt;
}

// An option without a csSuffix counts as staying without any look at the schedule; for the others
// the next half-hour decides.
bool lf_staysNext(const Stand& stand, const StandOption& chosen, WeekSlot now)
{
    return chosen.csSuffix.empty() || lf_continuesNext(stand, chosen, now);
}

// One stand of a search: at most one candidate, and the stand taken when it gets one.
void lf_searchOneStand(Stand& stand, WeekSlot now, WeekSlot searched, bool soft, int32_t fitOffset,
                       std::vector<OccupantCandidate>& out, ChosenRegistrations& chosenRegistrations,
                       const PlanOccupancy& occupancy, std::vector<int32_t>& collected)
{
    collected.clear();
    if ((stand.heli && !HELICOPTERS.current.load()) || stand.neighbourBlocked)
        return;
    const bool anyDay = WEEK.current.load();
    const int32_t searchedDay = static_cast<int32_t>(gf_slotDay(searched));
    const uint32_t searchedHalfHour = gf_slotHalfHour(searched);
    assert(stand.schedulesCoverOptions());
    // One test against the union of the stand's schedules can dismiss the whole stand before its
    // options are read. It only says that an option may fit, so the loop below still checks each
    // one.
    if (!stand.anyScheduleMayHold(soft, anyDay, searchedDay, searchedHalfHour))
        return;
    const std::vector<OptionSchedule>& schedules = stand.schedules();
    for (size_t i = 0; i < stand.scheduledOptions(); ++i) {
        // Most options are ruled out by their schedule, without reading the option.
        if (!schedules[i].mayHold(soft, anyDay, searchedDay, searchedHalfHour))
            continue;
        const StandOption& option = stand.options[i];
        // The schedule test is only a coarse filter. Ordinal, kind, day and half-hour are checked
        // again on the option itself, and these checks decide.
        if (option.ordinal == 0 || option.soft != soft)
            continue;
        // With WEEK on the day is ignored, so an option learned for another day fits if its
        // half-hour does.
        if (!anyDay && option.day != searchedDay)
            continue;
        if (!option.halfHours.test(searchedHalfHour))
            continue;
        if (lf_neighbourTooClose(stand, option, occupancy))
            continue;
        // Ordinals are collected instead of indexes, since lf_orderCollected compares them with
        // the ordinal of the option already in place. They are turned back into an index below.
        collected.push_back(option.ordinal);
    }
    if (collected.empty())
        return;
    lf_orderCollected(stand, collected, occupancy);
    // Only the front ordinal is tried. If it is ruled out, the stand gets no candidate in this
    // search, even when other options were collected.
    const std::optional<size_t> chosenIndex = lf_optionWithOrdinal(stand, collected.front());
    if (!chosenIndex)
        return;
    StandOption* chosen = &stand.options[*chosenIndex];
    if (lf_ruledOut(*chosen, chosenRegistrations, occupancy)) {
        // Ignored by every later search until the options are numbered again, so a later fit
        // offset can choose another option of this stand.
        stand.switchOffOption(*chosenIndex);
        return;
    }
    OccupantCandidate candidate;
    candidate.airline = chosen->airline;
    candidate.type = chosen->type;
    candidate.standNumber = stand.number;
    candidate.fitOffset = fitOffset;
    candidate.registration = chosen->registration;
    candidate.csPrefix = chosen->csPrefix;
    candidate.csSuffix = chosen->csSuffix;
    // This is judged from the present slot, not the searched one: an option found three half-hours
    // back must still hold the half-hour after now to count as staying.
    candidate.staysNext = lf_staysNext(stand, *chosen, now);
    candidate.soft = soft;
    // Inserting at once lets the stands that follow in this same search see the registration as
    // used.
    if (!candidate.registration.empty())
        chosenRegistrations.insert(candidate.registration);
    out.push_back(std::move(candidate));
    // Marking the stand at once matters for the rest of the loop: its neighbours are passed over
    // from here on, and the caller's count of taken stands grows.
    lf_takeStand(stand);
}

// Writes nothing when the pass took no stand. The day is left out of the text while WEEK is on,
// because the search did not use it.
void lf_logFound(bool soft, int32_t found, int32_t fitOffset, WeekSlot now)
{
    if (found <= 0)
        return;
    const std::string dayText = WEEK.current ? std::string(", week") : qel::format(", day {}", gf_slotDay(now));
    const std::string hourText = qel::format(", hh:{} or {} hrs", gf_slotHalfHour(now), lf_hoursText(gf_slotHalfHour(now))) +
                                 qel::format(" fit: {} hour", lf_hoursText(static_cast<uint32_t>(fitOffset)));
    gf_log(qel::format("{} {} position{} found, Max fit={} hours{}{}", found, soft ? "soft" : "real",
                       found > 1 ? "s" : "", lf_hoursText(static_cast<uint32_t>(MAX_FIT.current.load())), dayText,
                       hourText));
}

// Cuts from the end, where the candidates added last stand. With 30 accumulated, 5 existing and 32
// wanted the surplus is 3, so 27 remain. The surplus is limited to the list's size, since existing
// alone may exceed wanted and the unsigned subtraction would wrap.
void lf_cutAccumulated(std::vector<OccupantCandidate>& accumulated, int32_t existing, int32_t wanted)
{
    const int64_t surplus = static_cast<int64_t>(accumulated.size()) + existing - wanted;
    if (surplus > 0)
        accumulated.resize(accumulated.size() - static_cast<size_t>(std::min<int64_t>(surplus, static_cast<int64_t>(accumulated.size()))));
}

}  // namespace

bool lf_continuesNext(const Stand& stand, const StandOption& option, WeekSlot now)
{
    // Half-hours run from 0 to 47. Up to 47 the option's own bits answer; past that its bits
    // cannot, because they cover a single day.
    const uint32_t next = gf_slotHalfHour(now) + 1;
    if (next <= 47)
        return option.halfHours.test(next);
    // Days run from 1 to 7: day 3 gives 4, and day 7 gives 7 % 7 + 1 = 1. Options with ordinal 0
    // are out of use and cannot carry the aircraft over midnight.
    const uint32_t nextDay = gf_slotDay(now) % 7 + 1;
    return std::any_of(stand.options.begin(), stand.options.end(), [&](const StandOption& other) {
        return other.ordinal >= 1 && other.day == static_cast<int32_t>(nextDay) && other.airline == option.airline &&
               other.type == option.type && other.halfHours.test(0);
    });
}

Stand* lf_standByNumber(int32_t number)
{
    return gf_findStandByNumber(g_stands, number);
}

// The custom percentage wins unless it is negative, which selects the general setting. Forty
// stands at 30 percent give 12; three stands at 40 percent give 1 through the small-airport rule,
// while at 60 percent they give 1.8, rounded to 2.
int32_t lf_wantedStaticCount()
{
    const int32_t percentage =
        CUSTOM_PARKING_PERCENTAGE.current >= 0 ? CUSTOM_PARKING_PERCENTAGE.current.load() : parking_percentage.current.load();
    const auto standCount = static_cast<int64_t>(g_stands.size());
    int64_t wanted = 0;
    if (standCount == 0)
        wanted = percentage >= 50 ? 0 : 1;
    else if (standCount == 1 || (standCount <= 3 && percentage < 50))
        wanted = 1;  // a small airport still shows one parked aircraft
    else
        wanted = std::lround(static_cast<double>(standCount) * percentage / 100.0);
    int32_t shownPercentage = percentage;
    // The custom maximum acts only when it differs from its default, and it can lower the number
    // but not raise it. The shown percentage is then worked out from the result: 5 of 40 stands is
    // 12.5, shown as 13.
    if (CUSTOM_MAX_PARK.current != CUSTOM_MAX_PARK.defaultValue) {
        wanted = std::min<int64_t>(wanted, CUSTOM_MAX_PARK.current.load());
        shownPercentage = standCount == 0
                              ? 0
                              : static_cast<int32_t>(std::lround(static_cast<double>(wanted) * 100.0 / static_cast<double>(standCount)));
    }
    MainWindow::maxParkCount = static_cast<int32_t>(wanted);
    MainWindow::maxParkPercent = shownPercentage;
    gf_invalidatePanel(g_optionPanel);
    return static_cast<int32_t>(wanted);
}

void lf_clearStandMarks()
{
    for (Stand& stand : g_stands) {
        stand.taken = false;
        stand.blocked = false;
        stand.neighbourBlocked = false;
    }
}

// Must run after lf_clearStandMarks, which would wipe these marks. A blocked stand is skipped by
// the searches but is not counted as taken, and its neighbours stay usable.
void lf_markBlockedStands()
{
    if (!g_reservedStand.empty()) {
        if (Stand* stand = gf_findStandById(g_stands, g_reservedStand))
            stand->blocked = true;
    }
    const UserAircraftData user = gf_userAircraft();
    const std::string userStand = lf_userStand(user.latitude, user.longitude);
    // The user often may stand on the reserved stand itself; it is then marked already and needs
    // no second lookup.
    if (!userStand.empty() && userStand != g_reservedStand) {
        if (Stand* stand = gf_findStandById(g_stands, userStand))
            stand->blocked = true;
    }
}

// At day 1, half-hour 1, an offset of 3 gives -2, which becomes half-hour 46 of day 7. Only one
// midnight is crossed, so the offset must not exceed 48; lf_findStandOccupants keeps it within 47.
WeekSlot lf_searchedSlot(WeekSlot now, int32_t fitOffset)
{
    int32_t day = static_cast<int32_t>(gf_slotDay(now));
    int32_t halfHour = static_cast<int32_t>(gf_slotHalfHour(now)) - fitOffset;
    if (halfHour < 0) {
        halfHour += 48;
        day = day - 1 == 0 ? 7 : day - 1;
    }
    return gf_makeWeekSlot(static_cast<uint32_t>(day), static_cast<uint32_t>(halfHour));
}

// Neighbours are marked neighbourBlocked, not taken, so they get no aircraft yet do not count
// towards the wanted number. A neighbour number without a stand is ignored.
void lf_takeStand(Stand& stand)
{
    stand.taken = true;
    for (const int32_t neighbour : stand.neighbours) {
        if (Stand* other = lf_standByNumber(neighbour))
            other->neighbourBlocked = true;
    }
}

namespace {

// A search reads of each stand its marks, the union of its schedules and, where that may hold the
// searched half-hour, its schedules. On cold caches (an adjustment comes every 20 minutes) each is a
// miss, so they are asked for ahead: the stand's own lines some stands on, its schedules (their place
// is read from those lines) half as far on, so that the misses of several stands overlap.
constexpr size_t s_standLinesAhead = 12;
// This must stay below s_standLinesAhead: finding the schedules reads the stand's own lines, which
// should have arrived by then.
constexpr size_t s_schedulesAhead = 6;

// Starts at the taken member and runs to the end of the object in steps of 64 bytes, so members
// placed before taken are not fetched. The order of Stand's members therefore affects what this
// helps.
void lf_prefetchStandLines(const Stand& stand)
{
    const char* const first = reinterpret_cast<const char*>(&stand.taken);
    const char* const last = reinterpret_cast<const char*>(&stand + 1);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
}

// Repeats the cheap tests of the search so that no schedules are fetched for a stand that would be
// skipped. It is only a hint: a stand whose marks change before its turn is still handled
// correctly by the search.
void lf_prefetchSchedules(const Stand& stand, bool soft, bool anyDay, int32_t day, uint32_t halfHour)
{
    if (stand.blocked || stand.taken || !stand.anyScheduleMayHold(soft, anyDay, day, halfHour))
        return;
    const std::vector<OptionSchedule>& schedules = stand.schedules();
    // Touches one schedule per 64 bytes. An OptionSchedule must not be larger than that, or the
    // step would become 0 and the loop would not end.
    for (size_t i = 0; i < schedules.size(); i += 64 / sizeof(OptionSchedule))
        __builtin_prefetch(&schedules[i]);
}

}  // namespace

// Stands are visited in list order, so of two free neighbours that both fit, the earlier one gets
// the aircraft and blocks the later. The marks and the registrations are changed along the way and
// carry over to the next offset.
void lf_searchStands(WeekSlot slot, bool soft, int32_t fitOffset, std::vector<OccupantCandidate>& out,
                     ChosenRegistrations& chosenRegistrations, const PlanOccupancy& occupancy)
{
    const WeekSlot searched = lf_searchedSlot(slot, fitOffset);
    const bool anyDay = WEEK.current.load();
    const auto searchedDay = static_cast<int32_t>(gf_slotDay(searched));
    const uint32_t searchedHalfHour = gf_slotHalfHour(searched);
    // One buffer serves all stands and is cleared for each, which avoids an allocation per stand.
    std::vector<int32_t> collected;
    collected.reserve(16);
    // An exception ends this search but not the calculation. Candidates already in out stay there,
    // and the remaining stands are not visited at this offset.
    try {
        for (size_t k = 0; k < g_stands.size(); ++k) {
            if (k + s_standLinesAhead < g_stands.size())
                lf_prefetchStandLines(g_stands[k + s_standLinesAhead]);
            if (k + s_schedulesAhead < g_stands.size())
                lf_prefetchSchedules(g_stands[k + s_schedulesAhead], soft, anyDay, searchedDay, searchedHalfHour);
            Stand& stand = g_stands[k];
            if (stand.blocked || stand.taken)
                continue;
            lf_searchOneStand(stand, slot, searched, soft, fitOffset, out, chosenRegistrations, occupancy, collected);
        }
    } catch (const std::exception& error) {
        gf_logWarning(qel::format("exception in lf_searchStands, day: {}, offset {}: {}", gf_weekSlotText(searched),
                                  fitOffset, error.what()));
    }
}

// The result also tells where the candidates are. On true the last offset's finds are still in
// current, and the caller must append them; on false everything has moved to accumulated and
// current is empty.
bool lf_findStandOccupants(WeekSlot slot, bool soft, int32_t wanted, std::vector<OccupantCandidate>& current,
                           std::vector<OccupantCandidate>& accumulated, const PlanOccupancy& occupancy)
{
    ChosenRegistrations chosenRegistrations;
    chosenRegistrations.reserve(g_candidateCapacity);
    // The soft pass starts with the registrations of the real pass, so an aircraft already placed
    // by a real option is not placed again by a soft one.
    for (const OccupantCandidate& candidate : accumulated)
        if (!candidate.registration.empty())
            chosenRegistrations.insert(candidate.registration);
    const int32_t takenBefore = lf_countTaken();
    // At most 47 half-hours back are searched, so with offset 0 included a search covers one full
    // day and no half-hour comes up twice.
    const int32_t maxFit = std::clamp(MAX_FIT.current.load(), 0, 47);
    int32_t fitOffset = 0;
    bool enough = false;
    current.clear();
    for (;;) {
        lf_searchStands(slot, soft, fitOffset, current, chosenRegistrations, occupancy);
        // All taken stands count, not just those of this pass, so the soft pass only has to fill
        // what the real pass left open.
        if (lf_countTaken() >= wanted) {
            enough = true;
            break;
        }
        accumulated.insert(accumulated.end(), std::make_move_iterator(current.begin()),
                           std::make_move_iterator(current.end()));
        current.clear();
        if (fitOffset >= maxFit)
            break;
        ++fitOffset;
    }
    // The real pass also resets the soft value, so -1 remains when no soft pass follows.
    if (soft) {
        g_softFitReached = fitOffset;
    } else {
        g_realFitReached = fitOffset;
        g_softFitReached = -1;
    }
    // Taking the difference leaves out the stands of the earlier pass, so the log and
    // softPassFound speak of this pass alone.
    const int32_t found = lf_countTaken() - takenBefore;
    lf_logFound(soft, found, fitOffset, slot);
    MainWindow::softPassFound = soft && found > 0;
    gf_invalidatePanel(g_optionPanel);
    return enough;
}

// Without RANDOM the last candidates in the list are removed. A negative count removes none, and a
// count beyond the size empties the list.
void lf_dropSurplusCandidates(int32_t count, std::vector<OccupantCandidate>& list)
{
    if (gf_randomIsOn())
        lf_shuffle(list);
    const size_t removed = std::min(list.size(), static_cast<size_t>(std::max(count, 0)));
    list.resize(list.size() - removed);
}

void lf_selectStaticCandidates(WeekSlot slot, int32_t wanted, int32_t existing, const PlanOccupancy& occupancy)
{
    std::vector<OccupantCandidate> current;
    std::vector<OccupantCandidate> accumulated;
    current.reserve(g_candidateCapacity);
    accumulated.reserve(g_candidateCapacity);
    // Real options go first, so soft ones only fill the gap. The soft pass is skipped when the
    // number is reached or when both PARK_SOFT and PARK_FAKE are off.
    for (const bool soft : {false, true}) {
        if (soft && (static_cast<int64_t>(accumulated.size()) + existing >= wanted ||
                     (!PARK_SOFT.current && !PARK_FAKE.current)))
            break;
        if (lf_findStandOccupants(slot, soft, wanted, current, accumulated, occupancy)) {
            const int64_t surplus = static_cast<int64_t>(accumulated.size()) + existing - wanted;
            if (surplus > 0 && !current.empty())
                lf_dropSurplusCandidates(static_cast<int32_t>(surplus), current);
        }
        accumulated.insert(accumulated.end(), std::make_move_iterator(current.begin()),
                           std::make_move_iterator(current.end()));
        current.clear();
        // A search handles all stands before the count is tested, so one offset can overshoot the
        // wanted number. The cut brings the total back to it, which also makes the test above end
        // the loop before the soft pass.
        lf_cutAccumulated(accumulated, existing, wanted);
    }
    // The strings are moved out of the candidates, which are not read again. Entries are appended,
    // so those already in the plan stay ahead of the new ones until it is sorted.
    for (OccupantCandidate& candidate : accumulated) {
        StaticParkedEntry entry;
        entry.fitOffset = candidate.fitOffset;
        entry.airline = std::move(candidate.airline);
        entry.type = std::move(candidate.type);
        entry.standNumber = candidate.standNumber;
        entry.csPrefix = std::move(candidate.csPrefix);
        entry.csSuffix = std::move(candidate.csSuffix);
        entry.registration = std::move(candidate.registration);
        entry.soft = candidate.soft;
        entry.staysNext = candidate.staysNext;
        g_staticParkedList.push_back(std::move(entry));
    }
}

// The slot is loaded once and handed on, so the whole calculation works on the same half-hour even
// if g_weekSlot changes meanwhile.
WeekSlot lf_logWeekSlot()
{
    const WeekSlot slot = g_weekSlot.load();
    gf_log(qel::format("\n{} (utc) It is day {} ({}), {} hours", gf_currentTime(), gf_slotDay(slot),
                       gf_dayName(gf_slotDay(slot)), lf_hoursText(gf_slotHalfHour(slot))));
    return slot;
}

void lf_takeLiveCallsigns()
{
    g_liveCallsigns.clear();
    g_liveCallsigns = g_trafficReader.takeSeenCallsigns();
}

// The sort must be stable: many entries share an offset, and their order decides which are cut and
// which are created first.
void lf_sortPlan(bool ascending)
{
    std::stable_sort(g_staticParkedList.begin(), g_staticParkedList.end(),
                     [ascending](const StaticParkedEntry& a, const StaticParkedEntry& b) {
                         return ascending ? a.fitOffset < b.fitOffset : a.fitOffset > b.fitOffset;
                     });
}

// The order of the steps matters: the live callsigns are taken before the search that excludes
// them, and the stands are cleared and then blocked before any is chosen.
void lf_calculateStaticParking()
{
    const WeekSlot slot = lf_logWeekSlot();
    gf_setStatus("Making changes to airport parking parameters is disabled while static parking takes place ...", false);
    g_staticParkedList.clear();
    g_staticParkedList.reserve(g_planCapacity);
    lf_clearLiveParkedList();
    g_staticStayers.clear();
    MainWindow::staticAverageFit = -1.0f;
    MainWindow::liveAverageFit = -1.0f;
    MainWindow::softPassFound = false;
    gf_invalidatePanel(g_optionPanel);
    lf_takeLiveCallsigns();
    lf_clearStandMarks();
    lf_markBlockedStands();
    const int32_t wanted = lf_wantedStaticCount();
    const auto existing = static_cast<int32_t>(g_staticParkedList.size());
    if (wanted - existing > 0) {
        PlanOccupancy occupancy = lf_planOccupancy();
        // The occupancy must be indexed for the present number of stands before the search, which
        // looks up aircraft by stand number.
        occupancy.index(static_cast<int32_t>(g_stands.size()));
        lf_selectStaticCandidates(slot, wanted, existing, occupancy);
    }
    // Ascending order puts the largest offsets last, so the cut below drops the entries that fit
    // the present least. A negative wanted number is treated as 0.
    lf_sortPlan(true);
    if (g_staticParkedList.size() > static_cast<size_t>(std::max(wanted, 0)))
        g_staticParkedList.resize(static_cast<size_t>(std::max(wanted, 0)));
    const auto planned = static_cast<int64_t>(g_staticParkedList.size());
    const int64_t shownPercentage =
        g_stands.empty() ? 0 : std::lround(static_cast<double>(planned) * 100.0 / static_cast<double>(g_stands.size()));
    // An empty plan releases the parking controls and returns, since there is nothing to create;
    // otherwise they are set busy at the end.
    if (planned <= 0) {
        gf_log("no parking positions found");
        lf_setParkingControlsBusy(false);
        return;
    }
    gf_log(qel::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", planned, shownPercentage,
                       parking_percentage.current.load(), lf_hoursText(static_cast<uint32_t>(MAX_FIT.current.load()))));
    // The creator takes entries from the end: those found nearest to now come first.
    lf_sortPlan(false);
    lf_setParkingControlsBusy(true);
}

// The count is returned in either case; the average is only worked out on request and while WEEK
// is off.
int32_t gf_countStaticParked(bool showAverage)
{
    int64_t sumHalfHours = 0;
    const bool average = showAverage && !WEEK.current;
    const int32_t count = lf_countStaticInSimulator(sumHalfHours, g_weekSlot.load(), average);
    if (average) {
        const float hours = gf_liveParkedAverageHours(sumHalfHours, count);
        // exchange stores the new average and returns the old one, so the panel is redrawn only
        // when the value has changed.
        if (MainWindow::staticAverageFit.exchange(hours) != hours)
            gf_invalidatePanel(g_optionPanel);
    }
    return count;
}
