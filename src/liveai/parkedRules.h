#pragma once
// The time rules of live and statically parked aircraft at the park airport: how long an aircraft has
// stood (in minutes of the system clock, in half-hours of the week), when a live one has stood too
// long, and the age order in which the parked limit gives statics up.
#include <cstdint>

#include "core/weekSlot.h"

// Half-hours in a week.
inline constexpr int32_t g_weekHalfHours = 7 * 48;
// The system clock counts 100 ns ticks.
inline constexpr int64_t g_clockTicksPerMinute = 600000000;
inline constexpr int64_t g_clockTicksPerSecond = 10000000;

// Half-hours from `slot` back to `now` over the week, the week's end joined: 0 for now itself, a
// Sunday slot seen from Monday is a few half-hours old, never negative, below 336. A slot whose day is
// not 1..7 counts as Monday.
int32_t gf_weekSlotAge(WeekSlot slot, WeekSlot now);

// Strict age order of parked slots seen from now: true when a parked earlier (is older) than b. A
// strict weak order for any now, so it can sort.
bool gf_parkedEarlier(WeekSlot a, WeekSlot b, WeekSlot now);

// Whole minutes between two system clock times (100 ns ticks), never negative.
int64_t gf_parkedMinutes(int64_t now, int64_t standTime);
// A live parked aircraft is removed after 180 minutes when Heavy (category 3), else after 90.
bool gf_parkedTooLong(int64_t minutes, int32_t category);

// The shown average parked time in hours of `count` aircraft parked sumHalfHours in all: the half-hours
// halved, plus half an hour (the current one); 0 for none.
float gf_liveParkedAverageHours(int64_t sumHalfHours, int64_t count);
