#pragma once
// The weekly timetable of stand learning: a week slot is a weekday and a UTC half-hour, a
// half-hour set the half-hours of one day at which something happened ("hh" values of the
// airport files).
#include <atomic>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Low 32 bits: the day of the week 1..7, Monday = 1 (0 for a day text that was not recognised).
// High 32 bits: the half-hour of the UTC day 0..47.
using WeekSlot = uint64_t;

constexpr WeekSlot gf_makeWeekSlot(uint32_t day, uint32_t halfHour)
{
    return (static_cast<uint64_t>(halfHour) << 32) | day;
}
constexpr uint32_t gf_slotDay(WeekSlot slot) { return static_cast<uint32_t>(slot & 0xffffffffu); }
constexpr uint32_t gf_slotHalfHour(WeekSlot slot) { return static_cast<uint32_t>(slot >> 32); }

// The current week slot, stored by the main loop and the start of a traffic run.
extern std::atomic<WeekSlot> g_weekSlot;

// Bit i is half-hour i of the UTC day.
using HalfHourSet = std::bitset<48>;

// The week slot and the half-hour of the program's now (the clock rule of gf_currentTime).
WeekSlot gf_dayAndSlot();
uint32_t gf_halfHourSlot();
// The same for a given moment in seconds since 1970 (the clock read once by the callers above).
WeekSlot gf_weekSlotAt(std::time_t utcSeconds);
uint32_t gf_halfHourSlotAt(std::time_t utcSeconds);

// "Mon".."Sun" (exact, case-sensitive) give 1..7; any other text logs a line and gives 0.
uint32_t lf_decodeDay(std::string_view dayText);
// "Monday".."Sunday" for 1..7, "wrong day" for any other number.
const std::string& gf_dayName(uint32_t day);

// Half-hours between two week slots, never negative, symmetric; a Sunday and a Monday are
// counted forward over the end of the week.
uint32_t gf_slotDistance(WeekSlot a, WeekSlot b);

// "day={} hh={}", as in "day=3 hh=17".
std::string gf_weekSlotText(WeekSlot slot);

// "3,17,40" to a set; the first item that is no number in 0..47 stops the reading with a
// logged warning, keeping the items before it.
HalfHourSet lf_hours2bitset(std::string_view text);
// The set bits ascending, joined by "," ("0,1,2,46"); empty for the empty set.
std::string gf_bitset2hours(const HalfHourSet& set);
