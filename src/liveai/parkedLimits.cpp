/*
 * Counts the live aircraft standing ready at stands, works out how long each has stood, and queues
 * removals when they stand too long or the stands' wanted total is exceeded. The functions walk
 * the shared lists g_liveAircraft and g_staticParkedAircraft and ask for removals through
 * gf_removeAiAircraft. Averages and the age order of statics use week slots, while the review and
 * the longest-parked choice use standTime on the system clock.
 */
#include "liveai/parkedLimits.h"

#include <algorithm>
#include <unordered_set>

#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/parkedRules.h"

namespace {

// An aircraft whose creation is still queued, or which is already being removed, does not count
// even if its phase is parked.
bool lf_isLiveParked(const LiveAircraft& live) {
    return live.phase == g_phaseParked && live.simState == g_simReady;
}

// Caps the value before narrowing, so a huge duration becomes INT32_MAX instead of wrapping to a
// negative one.
int32_t lf_toMinutes(int64_t minutes) { return static_cast<int32_t>(std::min<int64_t>(minutes, INT32_MAX)); }

}  // namespace

// The result tells whether the aircraft counted, whether or not a sum was wanted; a null sum makes
// it a plain count.
bool lf_addLiveParkedDuration(const LiveAircraft& live, int64_t* sumHalfHours, WeekSlot now) {
    if (!lf_isLiveParked(live)) return false;
    if (sumHalfHours != nullptr) *sumHalfHours += gf_slotDistance(live.parkedSlot, now);
    return true;
}

int32_t gf_showLiveParkedAverage(bool update) {
    const WeekSlot now = g_weekSlot.load();
    int64_t sum = 0;
    int32_t count = 0;
    for (const LiveAircraft& live : g_liveAircraft)
        count += lf_addLiveParkedDuration(live, update ? &sum : nullptr, now) ? 1 : 0;
    if (update) {
        const float value = gf_liveParkedAverageHours(sum, count);
        // The exchange hands back the old value, so the panel is redrawn only when the average
        // really changed.
        if (MainWindow::liveAverageFit.exchange(value) != value) gf_invalidatePanel(g_parkingPanel);
    }
    return count;
}

void gf_reviewLiveParked() {
    const int64_t now = gf_standClockNow();
    for (LiveAircraft& live : g_liveAircraft) {
        if (!lf_isLiveParked(live)) continue;
        // Such an aircraft is listed with 0 minutes and skips the age test, so it cannot be
        // removed here.
        if (live.reportAtStand) {
            g_liveParkedList.push_back({live.callsign, live.standId, 0});
            continue;
        }
        const int64_t minutes = gf_parkedMinutes(now, live.standTime);
        if (!INITIAL_LOAD_ONLY.current && gf_parkedTooLong(minutes, live.category)) gf_removeAiAircraft(live);
        else g_liveParkedList.push_back({live.callsign, live.standId, lf_toMinutes(minutes)});
    }
    // Sorts the whole list, including entries it held before this call; equal minutes keep their
    // order.
    std::stable_sort(g_liveParkedList.begin(), g_liveParkedList.end(),
                     [](const LiveParkedEntry& a, const LiveParkedEntry& b) { return a.parkedMinutes < b.parkedMinutes; });
}

// Appends to the list and then sorts all of it, so callers pass an empty one. A standTime later
// than now gives a negative age and sorts last.
void lf_liveParkedBySeconds(std::vector<LiveParkedSeconds>& list) {
    const int64_t now = gf_standClockNow();
    for (const LiveAircraft& live : g_liveAircraft)
        if (lf_isLiveParked(live)) list.push_back({live.hexid, (now - live.standTime) / g_clockTicksPerSecond});
    std::stable_sort(list.begin(), list.end(), [](const LiveParkedSeconds& a, const LiveParkedSeconds& b) {
        return a.parkedSeconds > b.parkedSeconds;
    });
}

void gf_enforceParkedLimit(int32_t extra) {
    const int32_t wanted = MainWindow::maxParkCount.load();
    const int32_t live = gf_showLiveParkedAverage(false);  // counts only
    // With 10 wanted, 10 live and extra 1, the sum 11 exceeds the limit and the longest parked
    // live aircraft goes. A limit of 0 or less skips this step.
    if (!INITIAL_LOAD_ONLY.current && wanted > 0 && live + extra > wanted) {
        std::vector<LiveParkedSeconds> list;
        lf_liveParkedBySeconds(list);
        if (!list.empty())
            for (LiveAircraft& aircraft : g_liveAircraft)
                if (aircraft.hexid == list.front().hexid && aircraft.simState == g_simReady) {
                    gf_log(qel::format("{:}: {:8} max park exceeded, removed", gf_standIdText(aircraft.standId),
                                       aircraft.callsign));
                    gf_removeAiAircraft(aircraft);
                    break;
                }
    }
    const WeekSlot now = g_weekSlot.load();
    int32_t statics = 0;
    for (const AiAircraft& parked : g_staticParkedAircraft) {
        int64_t unused = 0;
        statics += gf_addParkedDuration(unused, now, false, parked.simState, parked.parkedSlot) ? 1 : 0;
    }
    // With 10 wanted, 8 live, 3 static and extra 0, the sum 11 goes on to the removal. Leaving at
    // zero statics also guarantees that back() below has an element.
    if (statics == 0 || statics + live + extra <= wanted) return;
    // Strictly by age seen from now, the week's end joined: the youngest is last.
    std::stable_sort(g_staticParkedAircraft.begin(), g_staticParkedAircraft.end(),
                     [now](const AiAircraft& a, const AiAircraft& b) {
                         // This reorders the shared list itself, so pointers or indexes into it
                         // taken before the sort may mean another aircraft afterwards.
                         return gf_parkedEarlier(a.parkedSlot, b.parkedSlot, now);
                     });
    AiAircraft& youngest = g_staticParkedAircraft.back();
    // If the youngest is not ready, no older aircraft is taken in its place.
    if (youngest.simState == g_simReady) gf_removeAiAircraft(youngest);
}

void gf_removeLongestParkedLive(int32_t n) {
    std::vector<LiveParkedSeconds> list;
    lf_liveParkedBySeconds(list);
    if (list.empty() || n <= 0) return;
    std::unordered_set<uint64_t> longest;
    // An n beyond the number parked simply selects them all.
    for (std::size_t i = 0; i < std::min<std::size_t>(static_cast<std::size_t>(n), list.size()); ++i)
        longest.insert(list[i].hexid);
    for (LiveAircraft& live : g_liveAircraft)
        if (longest.count(live.hexid) != 0) {
            gf_log(qel::format("live parked {} at {} removed", live.text(), gf_standIdText(live.standId)));
            gf_removeAiAircraft(live);
        }
}
