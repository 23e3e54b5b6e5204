#pragma once
// Clock texts and the program's notion of now.
#include <atomic>
#include <cstdint>
#include <string>

// The asctime text in UTC without its line end: "Tue Dec 15 09:08:24 2026" (day below 10 padded by a blank).
std::string gf_utcTimeText(int64_t secondsSince1970);
// Now (system clock) in UTC as hh:mm:ss.
std::string gf_utcClockText();
// Today (system clock) in UTC as "Dec 15, 2026" ("Dec  5, 2026" for a day below 10).
std::string gf_utcDateText();
// hh:mm:ss (UTC) of the program's now: see gf_programNowSeconds.
std::string gf_currentTime();

// The latest traffic report's time (seconds since 1970, 0 until the first report) and whether RealTraffic
// reported its professional edition. Written by the RealTraffic link; kept here because the clock rule
// of the log lines and week slots needs them.
extern std::atomic<double> g_lastTrafficTime;
extern std::atomic<bool> g_rtProfessional;

// The program's now: the latest traffic time (whole seconds) when the professional edition is connected
// and that time is not 0, else the system clock.
int64_t gf_programNowSeconds();
// The system clock in seconds since 1970 (through the test clock when one is set).
int64_t gf_systemNowSeconds();
// Tests: replaces the system clock; nullptr restores it.
void gf_setSystemClock(int64_t (*clock)());
