/*
 * Checks week slots, which join a day from 1 to 7 with one of its 48 half hours, and the sets of
 * half hours read from comma lists. Slots are made from a moment, from the program's present time
 * or by hand, and are compared by distance or as text. Tests that expect log lines open a log in a
 * temporary folder and close it before reading.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/timeText.h"
#include "core/weekSlot.h"
#include "support/tempDir.h"

namespace {

constexpr uint32_t MON = 1, TUE = 2, SUN = 7;

TEST(WeekSlot, DistancesAroundTheEndOfTheWeek)
{
    struct Row {
        const char* name;
        WeekSlot a, b;
        uint32_t expected;
    };
    // A day has 48 slots and the distance has no sign. Sunday 46 to Monday 1 is 2 + 1 = 3 over the
    // week's end, while Tuesday 0 to Sunday 0 is 5 * 48 = 240, although the other way round would
    // be 96: these rows wrap just between Sunday and Monday.
    const Row rows[] = {
        {"same slot", gf_makeWeekSlot(TUE, 10), gf_makeWeekSlot(TUE, 10), 0},
        {"same day later", gf_makeWeekSlot(TUE, 10), gf_makeWeekSlot(TUE, 12), 2},
        {"same day earlier", gf_makeWeekSlot(TUE, 12), gf_makeWeekSlot(TUE, 10), 2},
        {"over Monday midnight", gf_makeWeekSlot(MON, 47), gf_makeWeekSlot(TUE, 0), 1},
        {"Sunday to Monday", gf_makeWeekSlot(SUN, 46), gf_makeWeekSlot(MON, 1), 3},
        {"Monday from Sunday", gf_makeWeekSlot(MON, 1), gf_makeWeekSlot(SUN, 46), 3},
        {"Sunday midnight to Monday", gf_makeWeekSlot(SUN, 47), gf_makeWeekSlot(MON, 0), 1},
        {"within the week, no wrap", gf_makeWeekSlot(TUE, 0), gf_makeWeekSlot(SUN, 0), 240},
        {"over the week's end", gf_makeWeekSlot(MON, 0), gf_makeWeekSlot(SUN, 0), 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_slotDistance(row.a, row.b), row.expected);
    }
}

TEST(WeekSlot, SlotOfAMoment)
{
    // Sunday 20 December 2026.
    constexpr std::time_t sunday2026 = 1797724800;  // 00:00:00 UTC
    struct Row {
        const char* name;
        std::time_t at;
        WeekSlot expected;
    };
    // The slot is the number of full half hours since midnight: 08:45 gives 17, and 23:29:59 is
    // still 46, one second before 47 begins.
    const Row rows[] = {
        {"midnight", sunday2026, gf_makeWeekSlot(SUN, 0)},
        {"23:29:59", sunday2026 + 23 * 3600 + 29 * 60 + 59, gf_makeWeekSlot(SUN, 46)},
        {"23:30:00", sunday2026 + 23 * 3600 + 30 * 60, gf_makeWeekSlot(SUN, 47)},
        {"next midnight is Monday", sunday2026 + 24 * 3600, gf_makeWeekSlot(MON, 0)},
        {"Tuesday 08:45", sunday2026 + 2 * 86400 + 8 * 3600 + 45 * 60, gf_makeWeekSlot(TUE, 17)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compared as text, so a failure prints day and half hour.
        EXPECT_EQ(gf_weekSlotText(gf_weekSlotAt(row.at)), gf_weekSlotText(row.expected));
        EXPECT_EQ(gf_halfHourSlotAt(row.at), gf_slotHalfHour(row.expected));
    }
}

TEST(WeekSlot, ProgramNowFollowsTheTrafficTimeOfTheProfessionalEdition)
{
    constexpr std::time_t monday0900 = 1797724800 + 86400 + 9 * 3600;
    gf_setSystemClock([] { return int64_t{1797724800}; });  // Sunday 00:00
    g_rtProfessional = true;
    g_lastTrafficTime = 0.0;  // no report yet: the system clock
    EXPECT_EQ(gf_dayAndSlot(), gf_makeWeekSlot(SUN, 0));
    // The clock still says Sunday, so a Monday result can come from the traffic time alone. 09:00
    // is slot 18, and the fraction does not change it.
    g_lastTrafficTime = static_cast<double>(monday0900) + 0.7;
    EXPECT_EQ(gf_dayAndSlot(), gf_makeWeekSlot(MON, 18));
    EXPECT_EQ(gf_halfHourSlot(), 18u);
    g_rtProfessional = false;
    // The traffic time is still set but no longer counts once the flag is off.
    EXPECT_EQ(gf_dayAndSlot(), gf_makeWeekSlot(SUN, 0));
    // There is no fixture here, so the globals are put back by hand for later tests.
    g_lastTrafficTime = 0.0;
    gf_setSystemClock(nullptr);
}

TEST(WeekSlot, DayNamesAndTexts)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    EXPECT_EQ(lf_decodeDay("Mon"), 1u);
    EXPECT_EQ(lf_decodeDay("Sun"), 7u);
    // Names are case-sensitive; an unknown one gives 0 and leaves a line in the log, which is why
    // a log is open here.
    EXPECT_EQ(lf_decodeDay("mon"), 0u);
    gf_closeLog();
    EXPECT_NE(readFile(dir / "Log.txt").find("lf_decodeDay ?  mon\r\n"), std::string::npos);

    EXPECT_EQ(gf_dayName(1), "Monday");
    EXPECT_EQ(gf_dayName(7), "Sunday");
    // 0 is what lf_decodeDay returns for an unknown name, so that result can be passed on and
    // still gives a text.
    EXPECT_EQ(gf_dayName(0), "wrong day");
    EXPECT_EQ(gf_dayName(8), "wrong day");
    EXPECT_EQ(gf_weekSlotText(gf_makeWeekSlot(7, 0)), "day=7 hh=0");
    EXPECT_EQ(gf_weekSlotText(gf_makeWeekSlot(3, 17)), "day=3 hh=17");
}

TEST(HalfHourSet, ParseAndText)
{
    struct Row {
        const char* name;
        const char* text;
        std::string expected;  // gf_bitset2hours of the result
        const char* warning;   // nullptr: none
    };
    // Items are read as std::stoi does: leading blanks and a sign are accepted, and "5h" counts as
    // 5. The first bad item ends the parsing, but those before it stay: "2,-1,4" gives 2. An empty
    // item is an error unless it is the last. Duplicates fall together, and the text comes out in
    // ascending order, so "47,0" becomes "0,47".
    const Row rows[] = {
        {"blanks before an item", "3,17, 40", "3,17,40", nullptr},
        {"not a number stops", "3,x,5", "3", "invalid stoi argument"},
        {"out of the day", "48", "", "invalid bitset position"},
        {"negative", "2,-1,4", "2", "invalid bitset position"},
        {"beyond int", "1,99999999999", "1", "stoi argument out of range"},
        {"trailing comma", "3,", "3", nullptr},
        {"trailing text of an item", "5h,6", "5,6", nullptr},
        {"empty", "", "", nullptr},
        {"both ends", "47,0", "0,47", nullptr},
        {"leading zeros", "07,007,0047", "7,47", nullptr},
        {"a leading zero", "07,08", "7,8", nullptr},
        {"an empty item between", "1,,2", "1", "invalid stoi argument"},
        {"a leading comma", ",5", "", "invalid stoi argument"},
        {"a sign", "+4,6", "4,6", nullptr},
        {"just past the day after valid ones", "12,13,49", "12,13", "invalid bitset position"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        gf_openLogAt(dir / "Log.txt");
        const HalfHourSet set = lf_hours2bitset(row.text);
        // Closed before the file is read, so the warning is in it by then.
        gf_closeLog();
        EXPECT_EQ(gf_bitset2hours(set), row.expected);
        const std::string log = readFile(dir / "Log.txt");
        // A row without a warning must not leave even the function's name in the log.
        if (row.warning)
            EXPECT_NE(log.find(std::string("===> exception ") + row.warning + " in lf_hours2bitset\r\n"), std::string::npos)
                << log;
        else
            EXPECT_EQ(log.find("lf_hours2bitset"), std::string::npos) << log;
    }
    HalfHourSet all;
    all.set();
    // The text written for a full set must be accepted again, which covers all 48 positions in
    // both directions.
    EXPECT_EQ(lf_hours2bitset(gf_bitset2hours(all)), all);
    EXPECT_EQ(gf_bitset2hours(HalfHourSet{}), "");
}

}  // namespace
