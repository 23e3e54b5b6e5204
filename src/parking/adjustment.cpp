/*
 * Matches the static parked aircraft in the simulator against a freshly selected plan and ends
 * with two results: aircraft to remove and plan entries to create. gf_adjustStaticParking has
 * g_staticParkedList filled, then the review puts aircraft into g_staticStayers or
 * g_staticRemovals and drops plan entries that an aircraft already fills or wins against. Stayers
 * about to depart become a removal plus a new plan entry, and the total is cut to the wanted count
 * before the removals are carried out. The steps share these global lists, so their order matters:
 * stayers must be sorted, and the leaving ones erased, before the cut.
 */
#include "parking/adjustment.h"

#include <algorithm>
#include <utility>

#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFileStrings.h"
#include "liveai/parkedRules.h"
#include "parking/liveTrafficCalls.h"
#include "parking/plan.h"
#include "refdata/wingspans.h"

// Both lists are emptied at the start of each adjustment; the steps called on their own append to
// whatever is there.
std::vector<StaticStayer> g_staticStayers;
std::vector<StaticRemoval> g_staticRemovals;

namespace {

constexpr size_t g_stayerCapacity = 256;
// Half-hours of a day run from 0 to 47; the same number caps fit windows and parked offsets.
constexpr int32_t g_lastHalfHour = 47;

void lf_addRemoval(const OccupantAircraft& aircraft)
{
    // Callsign and stand number together are what lf_removeStaticOnStand later matches on.
    g_staticRemovals.push_back({aircraft.callsign, aircraft.standNumber});
}

void lf_addStayer(const OccupantAircraft& aircraft)
{
    // The first coupled callsign becomes csPrefix and the second csSuffix. Leaving starts as false
    // and is decided only after the whole review, in lf_markLeavingStayers.
    g_staticStayers.emplace_back(aircraft.callsign, aircraft.coupledCallsign1, aircraft.coupledCallsign2,
                                 aircraft.registration, aircraft, aircraft.parkedSlot, aircraft.standNumber, false);
}

// The plan's entries by stand number, for the review of every static parked aircraft: each stand
// leads to its first entry and on through the others in plan order. An entry the review drops is only
// marked; the plan is compacted once when the review is done, keeping the order of the others.
struct PlanByStand {
    std::vector<int32_t> first;  // by stand number; -1 when none
    std::vector<int32_t> next;   // by entry; -1 at the end
    std::vector<bool> dropped;   // by entry
};

void lf_indexPlan(PlanByStand& index)
{
    // Starting at 0 gives the index at least one slot, even for an empty plan.
    int32_t highest = 0;
    for (const StaticParkedEntry& entry : g_staticParkedList)
        highest = std::max(highest, entry.standNumber);
    index.first.assign(static_cast<size_t>(highest) + 1, -1);
    index.next.assign(g_staticParkedList.size(), -1);
    index.dropped.assign(g_staticParkedList.size(), false);
    // Walking backwards and putting each entry at the head of its chain leaves the chains in plan
    // order. With entries 0, 1, 2 on stands 5, 3, 5, first[5] is 2, then becomes 0 with next[0] =
    // 2.
    for (auto i = static_cast<int32_t>(g_staticParkedList.size()) - 1; i >= 0; --i) {
        const int32_t stand = g_staticParkedList[static_cast<size_t>(i)].standNumber;
        // An entry with a negative stand number is in no chain: the review cannot find it, and it
        // stays in the plan.
        if (stand < 0)
            continue;
        int32_t& first = index.first[static_cast<size_t>(stand)];
        index.next[static_cast<size_t>(i)] = first;
        first = i;
    }
}

// The first entry on the stand still in the plan for which the test holds; -1 when none.
template <typename Test>
int32_t lf_findOnStand(const PlanByStand& index, int32_t standNumber, Test test)
{
    // The index reaches only to the highest stand in the plan, so an aircraft's stand may lie
    // beyond it; that simply means no entry.
    if (standNumber < 0 || static_cast<size_t>(standNumber) >= index.first.size())
        return -1;
    for (int32_t i = index.first[static_cast<size_t>(standNumber)]; i >= 0; i = index.next[static_cast<size_t>(i)])
        if (!index.dropped[static_cast<size_t>(i)] && test(g_staticParkedList[static_cast<size_t>(i)]))
            return i;
    return -1;
}

void lf_compactPlan(const PlanByStand& index)
{
    size_t kept = 0;
    for (size_t i = 0; i < g_staticParkedList.size(); ++i) {
        // The index holds positions in the plan, so it is stale after this and must be rebuilt
        // before another lookup.
        if (index.dropped[i])
            continue;
        // Skips moving an entry onto itself while nothing has been dropped yet.
        if (kept != i)
            g_staticParkedList[kept] = std::move(g_staticParkedList[i]);
        ++kept;
    }
    g_staticParkedList.resize(kept);
}

// The earlier parked of the aircraft and the plan entry gives way.
void lf_settleWithEntry(WeekSlot slot, const OccupantAircraft& aircraft, PlanByStand& index, int32_t entry)
{
    // Parked before the slot, seen from now over the week (a Monday slot is later than a Sunday one).
    const int32_t fitOffset = g_staticParkedList[static_cast<size_t>(entry)].fitOffset;
    // The entry's fit offset is turned into the slot it would have been parked since, so that both
    // sides compare as week slots. Exactly one of the two survives: either the aircraft becomes a
    // removal, or it stays and the entry is dropped.
    if (gf_parkedEarlier(aircraft.parkedSlot, lf_searchedSlot(slot, fitOffset), slot)) {
        lf_addRemoval(aircraft);
        return;
    }
    lf_addStayer(aircraft);
    index.dropped[static_cast<size_t>(entry)] = true;
}

bool lf_isSameAircraft(const StaticParkedEntry& entry, const OccupantAircraft& aircraft)
{
    // Airline and type must both match, but one of the two callsigns is enough. The registration
    // is not compared.
    return entry.airline == aircraft.airline && entry.type == aircraft.type &&
           (gf_equalsStarred(entry.csPrefix, aircraft.callsign) || gf_equalsStarred(entry.csSuffix, aircraft.callsign));
}

bool lf_optionOfKind(const StandOption& option, const std::string& airline, const std::string& type)
{
    // An option with ordinal 0 never matches, so the options must be numbered before the review.
    return option.ordinal != 0 && option.airline == airline && option.type == type;
}

bool lf_anyBitFromDown(const HalfHourSet& halfHours, int32_t from, int32_t down)
{
    // Both ends are included: from 10 down to 8 tests 10, 9 and 8. When from is below down,
    // nothing is tested and the result is false.
    for (int32_t h = from; h >= down; --h) {
        if (halfHours.test(static_cast<size_t>(h)))
            return true;
    }
    return false;
}

// Latest parked first, by half-hours back from now over the week's end; equal ages keep their order.
// The sort orders (age, index) pairs, and each stayer is moved once into its place.
void lf_sortStayersByAge(WeekSlot slot)
{
    // The buffers are static to keep their memory between runs, which makes the function unfit for
    // concurrent calls.
    static std::vector<std::pair<int32_t, size_t>> s_order;
    static std::vector<StaticStayer> s_sorted;
    s_order.clear();
    for (size_t i = 0; i < g_staticStayers.size(); ++i)
        s_order.emplace_back(gf_weekSlotAge(g_staticStayers[i].parkedSlot, slot), i);
    // The index is unique within the pairs, so ties in age fall back to the earlier position and
    // std::sort needs no stable variant.
    std::sort(s_order.begin(), s_order.end());
    s_sorted.clear();
    s_sorted.reserve(g_staticStayers.size());
    for (const auto& [age, i] : s_order)
        s_sorted.push_back(std::move(g_staticStayers[i]));
    // After the swap s_sorted holds the moved-from stayers; they are cleared on the next call.
    g_staticStayers.swap(s_sorted);
}

void lf_markLeavingStayers(WeekSlot slot)
{
    for (StaticStayer& stayer : g_staticStayers) {
        // Without a csSuffix there is no flight to leave as, so such a stayer is never marked.
        if (stayer.csSuffix.empty() || !gf_contains(stayer.callsign, stayer.csPrefix))
            continue;
        const Stand* stand = lf_standByNumber(stayer.standNumber);
        if (stand == nullptr)
            continue;
        // One trailing star is taken off because the option's csPrefix is compared exactly:
        // "AB12*" is looked up as "AB12".
        std::string stripped = stayer.callsign;
        if (!stripped.empty() && stripped.back() == '*')
            stripped.pop_back();
        const auto day = static_cast<int32_t>(gf_slotDay(slot));
        const std::vector<OptionSchedule>& schedules = stand->schedules();
        // schedules[i] describes options[i], so the loop is bounded by the number of scheduled
        // options. The first option that proves to be the arrival ends the search, even if the
        // stayer is not leaving.
        for (size_t i = 0; i < stand->scheduledOptions(); ++i) {
            // Only options of the slot's day can be the stayer's arrival.
            if (static_cast<int32_t>(schedules[i].day) == day &&
                lf_markLeavingStayer(stayer, slot, stripped, stand->options[i], *stand))
                break;
        }
    }
}

}  // namespace

// Airline and type are copied from the aircraft, while slot and stand are passed separately.
// Inside the initialisers the names in parentheses mean the parameters, not the members.
StaticStayer::StaticStayer(std::string callsign, std::string csPrefix, std::string csSuffix, std::string registration,
                           const OccupantAircraft& aircraft, WeekSlot parkedSlot, int32_t standNumber, bool leaving)
    : callsign(std::move(callsign)),
      csPrefix(std::move(csPrefix)),
      csSuffix(std::move(csSuffix)),
      registration(std::move(registration)),
      airline(aircraft.airline),
      type(aircraft.type),
      parkedSlot(parkedSlot),
      standNumber(standNumber),
      leaving(leaving)
{
}

bool lf_markLeavingStayer(StaticStayer& stayer, WeekSlot slot, const std::string& strippedCallsign,
                          const StandOption& option, const Stand& stand)
{
    // Day, airline and type are tested on the option itself, so the function also holds when
    // called without the schedule filter of lf_markLeavingStayers.
    if (option.ordinal <= 0 || option.day != static_cast<int32_t>(gf_slotDay(slot)) ||
        option.csPrefix != strippedCallsign || option.airline != stayer.airline || option.type != stayer.type)
        return false;
    // The option's airline and type are the stayer's (tested above).
    stayer.leaving = !lf_continuesNext(stand, option, slot);
    // True means the option was recognised, not that the stayer leaves; the answer to that is in
    // stayer.leaving.
    return true;
}

bool lf_optionStillDue(WeekSlot slot, int32_t standNumber, const OccupantAircraft& aircraft)
{
    const Stand* stand = lf_standByNumber(standNumber);
    if (stand == nullptr)
        return false;
    // The wider of the two fits reached counts, held within 0 to 47 half-hours.
    const int32_t window = std::clamp(std::max(g_realFitReached, g_softFitReached), 0, g_lastHalfHour);
    const auto day = static_cast<int32_t>(gf_slotDay(slot));
    const auto halfHour = static_cast<int32_t>(gf_slotHalfHour(slot));
    // The schedules tell the options of a day without reading them.
    const std::vector<OptionSchedule>& schedules = stand->schedules();
    bool sameDayKind = false;
    for (size_t i = 0; i < stand->scheduledOptions(); ++i) {
        if (static_cast<int32_t>(schedules[i].day) != day)
            continue;
        const StandOption& option = stand->options[i];
        if (!lf_optionOfKind(option, aircraft.airline, aircraft.type) || option.day != day)
            continue;
        // Remembered even if no half-hour fits, because the previous day is consulted only when
        // the stand has an option of this airline and type today.
        sameDayKind = true;
        // With half-hour 20 and window 3 this tests 20 down to 17; the lower end stops at 0 and
        // does not wrap into the day before.
        if (lf_anyBitFromDown(option.halfHours, halfHour, std::max(0, halfHour - window)))
            return true;
    }
    // A window that does not reach back past midnight has been fully covered by today's
    // half-hours.
    if (!sameDayKind || window <= halfHour)
        return false;
    // Days run from 1 to 7, so the day before 1 is 7.
    const int32_t previousDay = day == 1 ? 7 : day - 1;
    const int32_t down = g_lastHalfHour - std::min(window - halfHour, g_lastHalfHour - 1);
    for (size_t i = 0; i < stand->scheduledOptions(); ++i) {
        const StandOption& option = stand->options[i];
        if (static_cast<int32_t>(schedules[i].day) == previousDay &&
            lf_optionOfKind(option, aircraft.airline, aircraft.type) && option.day == previousDay &&
            lf_anyBitFromDown(option.halfHours, g_lastHalfHour, down))
            return true;
    }
    return false;
}

namespace {

bool lf_checkNeighbourCollision(WeekSlot slot, const OccupantAircraft& aircraft, double halfWingspanNm,
                                int32_t neighbour, PlanByStand& index)
{
    const Stand* stand = lf_standByNumber(neighbour);
    if (stand == nullptr)
        return false;
    // The distance runs from the aircraft to the neighbour stand's own position, since the planned
    // aircraft does not exist yet.
    const double distance = gf_distanceNm({aircraft.latitude, aircraft.longitude}, {stand->latitude, stand->longitude});
    const int32_t entry = lf_findOnStand(index, neighbour, [&](const StaticParkedEntry& e) {
        // Two aircraft touch when the distance is less than the sum of their half wingspans, all
        // in nautical miles. Half wingspans of 0.010 and 0.012 touch below 0.022; at exactly that
        // distance they do not.
        return distance < gf_halfWingspan(e.type) + halfWingspanNm;
    });
    if (entry < 0)
        return false;
    // This already records the aircraft as stayer or removal, so a caller that gets true must not
    // record it again.
    lf_settleWithEntry(slot, aircraft, index, entry);
    return true;
}

void lf_reviewStaticAircraft(WeekSlot slot, const OccupantAircraft& aircraft, PlanByStand& index)
{
    // Such aircraft land in neither list: this adjustment does not count them, replan them or
    // remove them. The remaining tests run from strongest to weakest reason, and each one that
    // decides ends the review, so an aircraft is recorded at most once.
    if (aircraft.standsInForLive || aircraft.simState != 2)
        return;
    const auto isLive = [](const std::string& callsign) {
        // An aircraft without a coupled callsign must not match, hence the test for empty.
        return !callsign.empty() && g_liveCallsigns.count(callsign) != 0;
    };
    // Its flight is live now: the live aircraft will stand for it.
    if (isLive(aircraft.coupledCallsign1) || isLive(aircraft.coupledCallsign2)) {
        lf_addRemoval(aircraft);
        return;
    }
    // Takes the first entry on the aircraft's own stand that no earlier aircraft in this review
    // has displaced.
    const int32_t onStand = lf_findOnStand(index, aircraft.standNumber, [](const StaticParkedEntry&) { return true; });
    if (onStand >= 0) {
        if (lf_isSameAircraft(g_staticParkedList[static_cast<size_t>(onStand)], aircraft)) {
            lf_addStayer(aircraft);
            // The plan wanted the very aircraft that already stands there; keeping the entry would
            // create it a second time.
            index.dropped[static_cast<size_t>(onStand)] = true;
        } else {
            lf_settleWithEntry(slot, aircraft, index, onStand);
        }
        return;
    }
    // An unknown stand has no neighbours to test, and lf_optionStillDue answers false for it, so
    // the aircraft ends as a removal.
    if (const Stand* stand = lf_standByNumber(aircraft.standNumber)) {
        const double halfWingspan = gf_halfWingspan(aircraft.type);
        for (const int32_t neighbour : stand->neighbours) {
            if (lf_checkNeighbourCollision(slot, aircraft, halfWingspan, neighbour, index))
                return;
        }
    }
    // Nothing in the plan competes for the place, so the stand's schedule alone decides whether
    // the aircraft stays.
    if (lf_optionStillDue(slot, aircraft.standNumber, aircraft))
        lf_addStayer(aircraft);
    else
        lf_addRemoval(aircraft);
}

}  // namespace

bool lf_checkNeighbourCollision(WeekSlot slot, const OccupantAircraft& aircraft, double halfWingspanNm,
                                int32_t neighbour)
{
    // Builds an index for this single call and compacts the plan before returning, so the caller
    // sees the dropped entry gone. The call below picks the overload that takes the index.
    PlanByStand index;
    lf_indexPlan(index);
    const bool settled = lf_checkNeighbourCollision(slot, aircraft, halfWingspanNm, neighbour, index);
    lf_compactPlan(index);
    return settled;
}

void lf_reviewStaticAircraft(WeekSlot slot, const OccupantAircraft& aircraft)
{
    PlanByStand index;
    lf_indexPlan(index);
    lf_reviewStaticAircraft(slot, aircraft, index);
    lf_compactPlan(index);
}

void lf_collectStaticStayers(WeekSlot slot, const PlanOccupancy& occupancy)
{
    // One index serves all aircraft, so an entry dropped for one is no longer found for the next.
    // The plan must not be reordered or resized until lf_compactPlan has run.
    static PlanByStand s_index;
    lf_indexPlan(s_index);
    for (const OccupantAircraft& aircraft : occupancy.statics)
        lf_reviewStaticAircraft(slot, aircraft, s_index);
    lf_compactPlan(s_index);
    // Leaves the earliest parked stayer at the end, where lf_cutToWanted takes from.
    lf_sortStayersByAge(slot);
    lf_markLeavingStayers(slot);
}

void lf_replanLeavingStayers(WeekSlot slot)
{
    for (const StaticStayer& stayer : g_staticStayers) {
        if (!stayer.leaving)
            continue;
        // The age is capped, so 60 half-hours become an offset of 47 while 5 stay 5.
        StaticParkedEntry entry;
        // The re-created aircraft keeps its parked time; the creator accepts offsets up to 47.
        entry.fitOffset = std::min(gf_weekSlotAge(stayer.parkedSlot, slot), g_lastHalfHour);
        entry.airline = stayer.airline;
        entry.type = stayer.type;
        entry.standNumber = stayer.standNumber;
        entry.csPrefix = stayer.csPrefix;
        entry.csSuffix = stayer.csSuffix;
        entry.registration = stayer.registration;
        g_staticParkedList.push_back(std::move(entry));
        // The old aircraft goes under the callsign it has now. The stayer itself remains in the
        // list, and the caller must erase it or it would be counted beside its new entry.
        g_staticRemovals.push_back({stayer.callsign, stayer.standNumber});
    }
}

void lf_cutToWanted(int32_t wanted, std::vector<LiveParkedView>& liveParked)
{
    // The sum is made signed before wanted is subtracted, so a shortfall is negative and skips the
    // loop. With 4 live, 2 planned, 28 staying and 30 wanted the surplus is 4: both plan entries
    // go, then two stayers.
    int64_t surplus = static_cast<int64_t>(liveParked.size() + g_staticParkedList.size() + g_staticStayers.size()) - wanted;
    for (; surplus > 0; --surplus) {
        if (!g_staticParkedList.empty()) {
            g_staticParkedList.pop_back();
        } else if (!g_staticStayers.empty()) {
            g_staticRemovals.push_back({g_staticStayers.back().callsign, g_staticStayers.back().standNumber});
            g_staticStayers.pop_back();
        } else if (!INITIAL_LOAD_ONLY.current && !liveParked.empty()) {
            // The list is ordered by parked minutes, ascending, so the last one has stood longest.
            lf_removeLiveOnStand(liveParked.back().standNumber);
            liveParked.pop_back();
        } else {
            break;  // nothing left that may go (live parked aircraft stay with INITIAL_LOAD_ONLY)
        }
    }
}

void gf_adjustStaticParking()
{
    const WeekSlot slot = lf_logWeekSlot();
    lf_takeLiveCallsigns();
    lf_setParkingControlsBusy(true);
    MainWindow::softPassFound = false;
    gf_invalidatePanel(g_optionPanel);

    g_staticRemovals.clear();
    g_staticStayers.clear();
    g_staticStayers.reserve(g_stayerCapacity);
    lf_clearLiveParkedList();
    g_staticParkedList.clear();

    // Must come before the review, whose option tests reject ordinal 0.
    gf_numberAllOptions(g_stands);
    lf_clearStandMarks();
    lf_markBlockedStands();
    const int32_t wanted = lf_wantedStaticCount();

    std::vector<LiveParkedView> liveParked = lf_reviewLiveParked();
    // With 12 live and 10 wanted, the 2 longest parked go here, before stands are taken. A wanted
    // count of 0 skips this step and is left to lf_cutToWanted.
    if (wanted > 0 && static_cast<int64_t>(liveParked.size()) > wanted && !INITIAL_LOAD_ONLY.current) {
        const auto surplus = static_cast<int32_t>(liveParked.size()) - wanted;
        gf_setStatus(qel::format("Parking adjustments: {} more live ac than wanted", surplus), true);
        lf_removeLongestParkedLive(surplus);
        // The removal made the first review out of date, so the list is emptied and reviewed
        // again.
        lf_clearLiveParkedList();
        liveParked = lf_reviewLiveParked();
    }
    // Stands under live aircraft are taken before candidates are selected for the rest.
    for (const LiveParkedView& live : liveParked) {
        if (Stand* stand = lf_standByNumber(live.standNumber))
            lf_takeStand(*stand);
    }

    PlanOccupancy occupancy = lf_planOccupancy();
    // The callsigns are replaced by those of the reviewed list before the occupancy is indexed.
    occupancy.liveParkedCallsigns.clear();
    for (const LiveParkedView& live : liveParked)
        occupancy.liveParkedCallsigns.push_back(live.callsign);
    occupancy.index(static_cast<int32_t>(g_stands.size()));

    const auto existing = static_cast<int32_t>(liveParked.size());
    // If live aircraft already fill the wanted count, the plan stays empty, but the static
    // aircraft are still reviewed below.
    if (wanted > existing)
        lf_selectStaticCandidates(slot, wanted, existing, occupancy);
    lf_collectStaticStayers(slot, occupancy);
    lf_replanLeavingStayers(slot);
    std::erase_if(g_staticStayers, [](const StaticStayer& stayer) { return stayer.leaving; });
    // Replanned entries were appended at the end, so the plan is sorted again before the cut drops
    // entries from its back.
    lf_sortPlan(true);

    lf_cutToWanted(wanted, liveParked);

    // The creator takes entries from the end: the most current are created first.
    lf_sortPlan(false);
    gf_setStatus(qel::format("Parking adjustments: {} to be removed, {} to be added\n", g_staticRemovals.size(),
                             g_staticParkedList.size()),
                 true);
    // Walking backwards removes stayers given up in the cut first and those rejected by the review
    // last.
    for (auto removal = g_staticRemovals.rbegin(); removal != g_staticRemovals.rend(); ++removal)
        lf_removeStaticOnStand(removal->standNumber, removal->callsign);
    if (!g_staticParkedList.empty())
        lf_setParkingControlsBusy(true);
}
