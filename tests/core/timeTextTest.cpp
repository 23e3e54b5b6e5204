/*
 * Checks the UTC time texts and the choice of the program's present time. The fixture installs a
 * fake clock, so a test sets the time by assigning g_fakeNow. The clock, the traffic time and the
 * edition flag are globals, so they are set before each test and put back after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/timeText.h"

namespace {

// Seconds since 1970 that the fake clock reports; it keeps its value from test to test, so a test
// that reads the clock sets it first.
int64_t g_fakeNow = 0;
int64_t lf_fakeClock() { return g_fakeNow; }

// Every test starts on the fake clock with no traffic time.
class TimeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        gf_setSystemClock(&lf_fakeClock);
        g_lastTrafficTime = 0.0;
        g_rtProfessional = false;
    }
    void TearDown() override
    {
        gf_setSystemClock(nullptr);
        g_lastTrafficTime = 0.0;
        g_rtProfessional = false;
    }
};

constexpr int64_t g_tue15Dec2026 = 1797325704;  // Tue Dec 15 09:08:24 2026 UTC
constexpr int64_t g_sat5Dec2026 = 1796430000;   // Sat Dec  5 00:20:00 2026 UTC

}  // namespace

TEST_F(TimeText, AsctimeForm)
{
    struct Row { const char* name; int64_t seconds; const char* expected; };
    const Row rows[] = {
        {"epoch", 0, "Thu Jan  1 00:00:00 1970"},
        {"banner example", g_tue15Dec2026, "Tue Dec 15 09:08:24 2026"},
        {"day below 10 padded by a blank", g_sat5Dec2026, "Sat Dec  5 00:20:00 2026"},
        {"leap day", 951782400, "Tue Feb 29 00:00:00 2000"},
        {"last second of a year", 1798761599, "Thu Dec 31 23:59:59 2026"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_utcTimeText(row.seconds), row.expected);
    }
}

TEST_F(TimeText, ClockAndDateOfNow)
{
    g_fakeNow = g_tue15Dec2026;
    EXPECT_EQ(gf_utcClockText(), "09:08:24");
    EXPECT_EQ(gf_utcDateText(), "Dec 15, 2026");
    g_fakeNow = g_sat5Dec2026;
    // The day keeps its width of two with a blank, as in the long form.
    EXPECT_EQ(gf_utcDateText(), "Dec  5, 2026");
}

TEST_F(TimeText, ProgramNowFollowsTheProfessionalTrafficTime)
{
    g_fakeNow = g_tue15Dec2026;
    struct Row { const char* name; bool professional; double traffic; const char* expected; };
    // 1797300000 is 7200 seconds after midnight, hence 02:00:00, and the .9 is cut, not rounded
    // up. The first row has the same traffic time but the flag off, so the clock's 09:08:24 wins.
    // Times below 1 and NaN also fall back to the clock.
    const Row rows[] = {
        {"standard edition: system clock", false, 1797300000.0, "09:08:24"},
        {"professional, no report yet: system clock", true, 0.0, "09:08:24"},
        {"professional, below one second counts as none", true, 0.75, "09:08:24"},
        {"professional: latest report, cut to whole seconds", true, 1797300000.9, "02:00:00"},
        {"professional, unusable time: system clock", true, std::nan(""), "09:08:24"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_rtProfessional = row.professional;
        g_lastTrafficTime = row.traffic;
        EXPECT_EQ(gf_currentTime(), row.expected);
    }
}
