/*
 * Records at which half-hours of the week an aircraft uses a stand, as real or soft options. Both
 * kinds pass through lf_learnOption, which adds an option or marks a half-hour on an existing one
 * and, when tracking, fills the short gap since the last record. The last record is kept per stand
 * and hexid in realSlots or softSlots. gf_learnSoftOption first continues a stand the aircraft
 * already has in softSlots, and otherwise asks lf_standCandidates for one. g_learnedHalfHours
 * holds back repeated soft learning of the same aircraft, and gf_countApfUpdate counts each
 * successful call once.
 */
#include "parking/standLearning.h"

#include <exception>
#include <optional>
#include <vector>

#include "airportdata/parkAirport.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "parking/standChoice.h"

std::atomic<int32_t> g_apfUpdates{0};
std::atomic<bool> g_softLearningAllowed{false};

namespace {

constexpr double SOFT_LEARNING_RANGE_NM = 5.0;
constexpr int32_t MAX_FILLED_GAP = 5;  // half-hours

uint32_t lf_nextDay(uint32_t day) { return day >= 7 ? 1 : day + 1; }

// The week wraps backwards too: half-hour 0 of day 1 is preceded by half-hour 47 of day 7.
WeekSlot lf_previousSlot(WeekSlot slot)
{
    const uint32_t halfHour = gf_slotHalfHour(slot);
    const uint32_t day = gf_slotDay(slot);
    if (halfHour > 0)
        return gf_makeWeekSlot(day, halfHour - 1);
    return gf_makeWeekSlot(day <= 1 ? 7 : day - 1, 47);
}

// The half-hours before now that a gap of `gap` leaves open, oldest first.
std::vector<WeekSlot> lf_gapSlots(WeekSlot now, int32_t gap)
{
    std::vector<WeekSlot> slots;
    slots.reserve(24);
    WeekSlot slot = now;
    // Neither end of the gap is included: from half-hour 20 a gap of 3 gives 18 and 19, with 17
    // being the recorded one. A gap of 1 gives an empty list.
    for (int32_t i = 1; i < gap; ++i) {
        slot = lf_previousSlot(slot);
        // Inserting at the front turns the backward walk into oldest-first order, which the switch
        // at midnight depends on.
        slots.insert(slots.begin(), slot);
    }
    return slots;
}

// The index of the aircraft's option of the slot's day and kind on the stand.
std::optional<size_t> lf_optionOf(const Stand& stand, const std::string& registration, WeekSlot slot, bool soft)
{
    const int32_t day = static_cast<int32_t>(gf_slotDay(slot));
    for (size_t i = 0; i < stand.options.size(); ++i) {
        const StandOption& option = stand.options[i];
        if (option.ordinal != 0 && option.day == day && option.registration == registration && option.soft == soft)
            return i;
    }
    return std::nullopt;
}

enum class GapKind { None, SameDay, OverMidnight };

// The first gap of 1 to 5 half-hours from the recorded slot to now: on the same day or across
// midnight into the next day.
GapKind lf_findGap(WeekSlot recorded, WeekSlot now, int32_t& gap)
{
    const int32_t recordedHalfHour = static_cast<int32_t>(gf_slotHalfHour(recorded));
    const int32_t nowHalfHour = static_cast<int32_t>(gf_slotHalfHour(now));
    for (gap = 1; gap <= MAX_FILLED_GAP; ++gap) {
        if (gf_slotDay(recorded) == gf_slotDay(now) && (recordedHalfHour + gap) % 48 == nowHalfHour)
            return GapKind::SameDay;
        // Recorded at 46 and now at 1 of the next day is 1 - 46 + 48 = 3. Day 7 is followed by day
        // 1 here as well.
        if (gf_slotDay(now) == lf_nextDay(gf_slotDay(recorded)) && nowHalfHour - recordedHalfHour + 48 == gap)
            return GapKind::OverMidnight;
    }
    return GapKind::None;
}

// The shared steps of real and soft learning on one stand.
bool lf_learnOption(Stand& stand, const StandAircraft& aircraft, bool track, WeekSlot slot, bool leaving, bool soft)
{
    auto& slots = soft ? stand.softSlots : stand.realSlots;
    const auto hexid = static_cast<int32_t>(aircraft.hexid);
    const uint32_t halfHour = gf_slotHalfHour(slot);
    const std::optional<size_t> found = lf_optionOf(stand, aircraft.registration, slot, soft);
    if (!found) {
        const int32_t ordinal =
            stand.addOption(aircraft.airline, aircraft.type, soft, slot, aircraft.callsign, aircraft.registration);
        // An existing entry is kept, not overwritten. After midnight the first call adds the new
        // day's option here while the entry still points to the day before, so a later call can
        // see the gap across midnight.
        slots.try_emplace(hexid, StandSlot{slot, ordinal});
        gf_countApfUpdate();
        return true;
    }
    StandOption& option = stand.options[*found];
    // A half-hour already marked is nothing new, but a departure must still end the tracking.
    if (option.halfHours.test(halfHour)) {
        if (leaving)
            slots.erase(hexid);
        return false;
    }
    // Options without the learned flag are left as they are.
    if (!option.learned)
        return false;
    stand.setOptionHalfHour(*found, halfHour);
    const int32_t ordinal = option.ordinal;  // the option may move when one is appended below
    // Without tracking just this half-hour is marked: no gap is filled and no entry is started or
    // moved.
    if (!track) {
        if (leaving)
            slots.erase(hexid);
        gf_countApfUpdate();
        return true;
    }
    auto entry = slots.find(hexid);
    if (entry == slots.end()) {
        if (!leaving)
            slots.emplace(hexid, StandSlot{slot, ordinal});
    } else if (entry->second.slot != slot) {
        int32_t gap = 0;
        switch (lf_findGap(entry->second.slot, slot, gap)) {
        case GapKind::SameDay:
            lf_extendOptionBack(slot, aircraft, gap, stand.number, ordinal);
            entry->second.slot = slot;
            break;
        case GapKind::OverMidnight: {
            const int32_t today =
                stand.addOption(aircraft.airline, aircraft.type, soft, slot, aircraft.callsign, aircraft.registration);
            // The entry still holds the ordinal of the day before, so it must be read here before
            // the next line replaces it with today's.
            lf_extendOptionBackOverMidnight(slot, aircraft, true, today, gap, stand.number, entry->second.ordinal);
            entry->second = {slot, today};
            break;
        }
        case GapKind::None:
            break;
        }
        // Erased only after the gap is filled, because the filling needs the recorded slot and
        // ordinal.
        if (leaving)
            slots.erase(entry);
    }
    gf_countApfUpdate();
    return true;
}

}  // namespace

void gf_countApfUpdate()
{
    const int32_t updates = ++g_apfUpdates;
    // exchange stores the new count and returns the one shown before, so the panel is redrawn only
    // when the number differs.
    if (MainWindow::learnedUpdates.exchange(updates) != updates)
        gf_invalidatePanel(g_parkingPanel);
}

void lf_extendOptionBack(WeekSlot now, const StandAircraft& aircraft, int32_t gap, int32_t standNumber,
                         int32_t ordinal)
{
    Stand* stand = gf_findStandByNumber(g_stands, standNumber);
    if (!stand)
        return;
    // Marks the open half-hours from the oldest on. The first one refused ends the work, and then
    // the current slot is not marked here either.
    for (WeekSlot slot : lf_gapSlots(now, gap))
        if (!stand->markOptionSlot(slot, ordinal, aircraft.callsign))
            return;
    stand->markOptionSlot(now, ordinal, aircraft.callsign);
}

// Unlike lf_extendOptionBack this does not mark the current slot; lf_learnOption has already set
// it.
void lf_extendOptionBackOverMidnight(WeekSlot now, const StandAircraft& aircraft, bool switchAtMidnight,
                                     int32_t newOrdinal, int32_t gap, int32_t standNumber, int32_t ordinal)
{
    Stand* stand = gf_findStandByNumber(g_stands, standNumber);
    if (!stand)
        return;
    int32_t number = ordinal;
    std::string callsign;
    // With now at half-hour 1 and a gap of 3 the slots are 47 and 0: 47 is marked on the old
    // ordinal with an empty callsign, then the switch sends 0 to newOrdinal with the aircraft's
    // callsign.
    for (WeekSlot slot : lf_gapSlots(now, gap)) {
        if (!stand->markOptionSlot(slot, number, callsign))
            return;
        if (switchAtMidnight && gf_slotHalfHour(slot) == 47) {
            number = newOrdinal;
            callsign = aircraft.callsign;
        }
    }
}

bool gf_addRealOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot, bool leaving)
{
    try {
        // The registration is what lf_optionOf finds an option by, so an aircraft without one, or
        // without a callsign, is not recorded.
        if (g_stands.empty() || aircraft.registration.empty() || aircraft.callsign.empty())
            return false;
        Stand* stand = gf_findStandByNumber(g_stands, standNumber);
        if (!stand)
            return false;
        return lf_learnOption(*stand, aircraft, track, slot, leaving, false);
    } catch (const std::exception& error) {
        gf_logWarning(
            qel::format("Add real option exception, hh_now: {}, {}", gf_slotHalfHour(slot), error.what()));
        return false;
    }
}

bool lf_addSoftOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot)
{
    try {
        if (g_stands.empty())
            return false;
        Stand* stand = gf_findStandByNumber(g_stands, standNumber);
        if (!stand)
            return false;
        // Leaving is always false for soft options, so this path never erases a softSlots entry.
        return lf_learnOption(*stand, aircraft, track, slot, false, true);
    } catch (const std::exception& error) {
        gf_logWarning(
            qel::format("Add soft option exception, hh_now: {}, {}", gf_slotHalfHour(slot), error.what()));
        return false;
    }
}

// Not a plain question: a true answer also stores the current half-hour as the aircraft's mark, so
// a caller that then learns nothing has to take it back if it wants another try soon.
bool lf_softLearningDue(WeekSlot now, uint32_t hexid, bool force)
{
    const auto halfHour = static_cast<int32_t>(gf_slotHalfHour(now));
    for (auto& [id, learned] : g_learnedHalfHours) {
        if (id != hexid)
            continue;
        // The remainder can be negative in C++, hence the added 48. Learned at 47, half-hour 1
        // gives -46 + 48 = 2 and is too early, while half-hour 2 gives 3 and is due.
        if (!force && ((halfHour - learned) % 48 + 48) % 48 < 3)
            return false;
        learned = halfHour;
        return true;
    }
    g_learnedHalfHours.emplace_back(hexid, halfHour);
    return true;
}

void gf_learnSoftOption(const StandAircraft& aircraft)
{
    if (!LEARN_SOFT.current.load() || !g_softLearningAllowed.load())
        return;
    const ParkAirportView park = gf_parkAirportView();
    if (park.icao.empty())
        return;
    // An aircraft that has a stand, with standId other than 0, gets no soft option.
    if (gf_distanceNm({aircraft.latitude, aircraft.longitude}, {park.latitude, park.longitude}) >
            SOFT_LEARNING_RANGE_NM ||
        aircraft.standId != 0)
        return;
    const WeekSlot now = gf_dayAndSlot();
    const auto hexid = static_cast<int32_t>(aircraft.hexid);
    for (const Stand& stand : g_stands) {
        const auto entry = stand.softSlots.find(hexid);
        if (entry == stand.softSlots.end())
            continue;
        // Tracking goes on without asking lf_softLearningDue, so the mark is renewed by hand after
        // a success.
        if (entry->second.slot != now && lf_addSoftOption(stand.number, aircraft, true, now)) {
            gf_setLearnedHalfHour(aircraft.hexid, static_cast<int32_t>(gf_slotHalfHour(now)));
            return;
        }
        // Only the first stand holding the aircraft is tried. Leaving the loop also means the
        // entry is not used again after the learning may have changed the map.
        break;
    }
    if (!lf_softLearningDue(now, aircraft.hexid, false))
        return;
    // An option of this registration near the current slot, on whichever stand, makes a guess
    // needless. The mark set just above stays, which also puts off the next attempt.
    for (const Stand& stand : g_stands)
        if (gf_findOptionNearSlot(stand.options, now, aircraft.registration))
            return;
    const Stand* chosen = lf_standCandidates(now, aircraft, true);
    if (!chosen)
        return;
    // Not tracked, as the stand is only an estimate. If a new option is added, lf_learnOption also
    // starts a softSlots entry, and later calls take the tracked path above.
    if (!lf_addSoftOption(chosen->number, aircraft, false, now)) {
        for (size_t i = 0; i < g_learnedHalfHours.size(); ++i) {
            if (g_learnedHalfHours[i].first == aircraft.hexid) {
                // Nothing was learned, so the mark is removed and the next call may try again.
                // Overwriting it with the last element avoids shifting the rest, but the list does
                // not keep its order.
                g_learnedHalfHours[i] = g_learnedHalfHours.back();
                g_learnedHalfHours.pop_back();
                break;
            }
        }
    }
}
