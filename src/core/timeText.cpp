/*
 * Turns seconds since 1970 into UTC texts and decides which clock counts as now. gf_utcTimeText
 * builds the one full layout, and the shorter texts are cut from it by position. The shared values
 * are atomics, each loaded once per use.
 */
#include "core/timeText.h"

#include <cmath>
#include <ctime>

#include "core/format.h"

std::atomic<double> g_lastTrafficTime{0.0};
std::atomic<bool> g_rtProfessional{false};

namespace {

std::atomic<int64_t (*)()> g_testClock{nullptr};

std::tm lf_utc(int64_t secondsSince1970)
{
    const auto time = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    gmtime_r(&time, &tm);
    return tm;
}

constexpr const char* g_dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* g_monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string gf_utcTimeText(int64_t secondsSince1970)
{
    // The asctime layout, built here because asctime is neither reentrant nor locale-free everywhere.
    const std::tm tm = lf_utc(secondsSince1970);
    // The widths are fixed because callers cut by column: in "Tue Dec 15 09:08:24 2026" the month
    // and day start at 4, the time at 11 and the year at 20.
    return qel::format("{} {}{:3} {:02}:{:02}:{:02} {}", g_dayNames[tm.tm_wday % 7], g_monthNames[tm.tm_mon % 12],
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900LL + tm.tm_year);
}

std::string gf_utcClockText() { return gf_utcTimeText(gf_systemNowSeconds()).substr(11, 8); }

std::string gf_utcDateText()
{
    // Both parts come from one text, so they belong to the same instant.
    const std::string text = gf_utcTimeText(gf_systemNowSeconds());
    return text.substr(4, 6) + ", " + text.substr(20);
}

int64_t gf_systemNowSeconds()
{
    // Loaded once, so a reset to nullptr cannot fall between the test and the call.
    if (auto clock = g_testClock.load()) return clock();
    return static_cast<int64_t>(std::time(nullptr));
}

void gf_setSystemClock(int64_t (*clock)()) { g_testClock.store(clock); }

int64_t gf_programNowSeconds()
{
    if (g_rtProfessional.load()) {
        // Only a time that converts to whole seconds counts; anything else keeps the system clock.
        const double traffic = g_lastTrafficTime.load();
        // The upper bound stays below the int64_t maximum of about 9.22e18, which keeps the cast
        // defined.
        if (std::isfinite(traffic) && traffic >= 1.0 && traffic < 9.0e18) return static_cast<int64_t>(traffic);
    }
    return gf_systemNowSeconds();
}

std::string gf_currentTime() { return gf_utcTimeText(gf_programNowSeconds()).substr(11, 8); }
