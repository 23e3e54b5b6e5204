/*
 * Does the pure arithmetic on week slots and clock ticks behind the parked limits, without
 * touching shared state.
 */
#include "liveai/parkedRules.h"

#include <algorithm>

namespace {

int32_t lf_weekIndex(WeekSlot slot) {
    const uint32_t day = gf_slotDay(slot);
    const int32_t d = day >= 1 && day <= 7 ? static_cast<int32_t>(day) - 1 : 0;
    return d * 48 + static_cast<int32_t>(std::min<uint32_t>(gf_slotHalfHour(slot), 47));
}

}  // namespace

int32_t gf_weekSlotAge(WeekSlot slot, WeekSlot now) {
    // Adding a week before the second remainder lifts negative differences: Sunday's slot 47 is
    // index 335, Monday's slot 2 is index 2, and -333 becomes 3.
    return ((lf_weekIndex(now) - lf_weekIndex(slot)) % g_weekHalfHours + g_weekHalfHours) % g_weekHalfHours;
}

bool gf_parkedEarlier(WeekSlot a, WeekSlot b, WeekSlot now) {
    return gf_weekSlotAge(a, now) > gf_weekSlotAge(b, now);
}

int64_t gf_parkedMinutes(int64_t now, int64_t standTime) {
    return now > standTime ? (now - standTime) / g_clockTicksPerMinute : 0;
}

bool gf_parkedTooLong(int64_t minutes, int32_t category) {
    return minutes > (category == 3 ? 180 : 90);
}

float gf_liveParkedAverageHours(int64_t sumHalfHours, int64_t count) {
    if (count <= 0) return 0.0f;
    // Three aircraft with 12 half-hours in all show 12 / 6 + 0.5 = 2.5 hours.
    return static_cast<float>(sumHalfHours) / static_cast<float>(2 * count) + 0.5f;
}
