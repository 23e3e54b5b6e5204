// The small operations on a stand's options that stand learning and live traffic share.
#include <gtest/gtest.h>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/log.h"
#include "support/tempDir.h"

namespace {

// Builds a learned BAW A320 option. The defaults (day 3, G-AAAA, ordinal 1, not soft) fit the
// slots and the registration asked for in the tables below, so a row spells out just what makes
// its option differ. An empty list leaves every half-hour clear.
StandOption optionWith(std::initializer_list<int> halfHours, int32_t day = 3, const std::string& registration = "G-AAAA",
                       int32_t ordinal = 1, bool soft = false)
{
    StandOption option;
    option.airline = "BAW";
    option.type = "A320";
    option.registration = registration;
    option.ordinal = ordinal;
    option.day = day;
    option.soft = soft;
    option.learned = true;
    for (int h : halfHours)
        option.halfHours.set(static_cast<size_t>(h));
    return option;
}

// Sets airline and type alone and leaves the rest of the aircraft at its defaults, so a match can
// come from these two or from the callsign key passed beside it.
StandAircraft aircraftOf(const std::string& airline, const std::string& type)
{
    StandAircraft aircraft;
    aircraft.airline = airline;
    aircraft.type = type;
    return aircraft;
}

}  // namespace

// The range runs backwards from start to start - offset with both ends included: 20 over 5 tests
// 20 down to 15. When it passes midnight, remaining gets the half-hours still to be tested on the
// day before, so 3 over 5 leaves 2. A find, or a range that ends at 0 or later, gives -1. The
// third row shows the limit: 100 - 47 would be 53, but 46 is returned.
TEST(StandOptions, TestRangeLooksBackAndTellsWhatFallsOnThePreviousDay)
{
    struct Row {
        const char* name;
        std::initializer_list<int> halfHours;
        int32_t start;
        int32_t offset;
        bool found;
        int32_t remaining;
    };
    const Row rows[] = {
        {"3 over 5: 3..0 tested, 2 left for yesterday", {}, 3, 5, false, 2},
        {"40 over 50: 10 left for yesterday", {}, 40, 50, false, 10},
        {"47 over 100: at most 46 left, not 53", {}, 47, 100, false, 46},
        {"the range ends inside today", {}, 20, 5, false, -1},
        {"the range ends exactly at 0", {}, 5, 5, false, -1},
        {"a bit at the start", {20}, 20, 5, true, -1},
        {"a bit at the range's last half-hour", {15}, 20, 5, true, -1},
        {"a bit just before the range", {14}, 20, 5, false, -1},
        {"a bit after the start is not looked at", {21}, 20, 5, false, -1},
        {"0 is tested when the range crosses midnight", {0}, 3, 5, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 99 is a result no row expects, so a row passes only if testRange writes the output
        // itself, on a find as well as on a miss.
        int32_t remaining = 99;
        EXPECT_EQ(testRange(optionWith(row.halfHours), row.start, row.offset, remaining), row.found);
        EXPECT_EQ(remaining, row.remaining);
    }
}

// The range 50 down to 45 contains the set bit 47, yet the answer is false: half-hour 50 is tried
// first, its exception is caught and logged inside testRange, and the search ends there. The
// caller sees an ordinary miss.
TEST(StandOptions, TestRangeLogsAHalfHourBeyondTheDay)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    int32_t remaining = 0;
    EXPECT_FALSE(testRange(optionWith({47}), 50, 5, remaining));
    // The log is closed before it is read back, so the check does not depend on text still waiting
    // to be written.
    gf_closeLog();
    const std::string log = readFile(dir / "Log.txt");
    EXPECT_NE(log.find("===> exception "), std::string::npos) << log;
    EXPECT_NE(log.find(" in testRange, start: 50, offset: 5\r\n"), std::string::npos) << log;
}

// An option fits when its registration and day are equal and one of its half-hours is the slot's
// or a direct neighbour. The neighbours wrap within the same day: half-hour 0 looks at 47 of day
// 3, not of day 2. List order decides between several that fit, so in the last row the option at
// 21 wins over the later one at exactly 20.
TEST(StandOptions, FindOptionNearSlotWrapsAtMidnightAndSkipsSoftAndSwitchedOff)
{
    struct Row {
        const char* name;
        std::vector<StandOption> options;
        WeekSlot slot;
        int expectedIndex;  // -1: none
    };
    const Row rows[] = {
        {"the half-hour itself", {optionWith({20})}, gf_makeWeekSlot(3, 20), 0},
        {"the one before", {optionWith({19})}, gf_makeWeekSlot(3, 20), 0},
        {"the one after", {optionWith({21})}, gf_makeWeekSlot(3, 20), 0},
        {"two away", {optionWith({22})}, gf_makeWeekSlot(3, 20), -1},
        {"0 finds 47 of the same day", {optionWith({47})}, gf_makeWeekSlot(3, 0), 0},
        {"47 finds 0 of the same day", {optionWith({0})}, gf_makeWeekSlot(3, 47), 0},
        {"another day", {optionWith({20}, 4)}, gf_makeWeekSlot(3, 20), -1},
        {"another registration", {optionWith({20}, 3, "G-BBBB")}, gf_makeWeekSlot(3, 20), -1},
        {"a soft option never", {optionWith({20}, 3, "G-AAAA", 1, true)}, gf_makeWeekSlot(3, 20), -1},
        {"a switched-off option never", {optionWith({20}, 3, "G-AAAA", 0)}, gf_makeWeekSlot(3, 20), -1},
        {"the first that fits",
         {optionWith({20}, 3, "G-AAAA", 0), optionWith({21}, 3, "G-AAAA", 2), optionWith({20}, 3, "G-AAAA", 3)},
         gf_makeWeekSlot(3, 20),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The result points into the vector passed in, so comparing addresses shows which option
        // was chosen, and the pointer is good only while that vector stays unchanged.
        const StandOption* found = gf_findOptionNearSlot(row.options, row.slot, "G-AAAA");
        if (row.expectedIndex < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, &row.options[static_cast<size_t>(row.expectedIndex)]);
        }
    }
    // Day and registration fit here, so the search gets as far as the half-hours. Unlike
    // testRange, this function lets the exception for half-hour 48 reach its caller.
    EXPECT_THROW(gf_findOptionNearSlot({optionWith({})}, gf_makeWeekSlot(3, 48), "G-AAAA"), std::out_of_range);
}

// Either callsign equal to the key is enough, and so are airline and type together. Being soft or
// having ordinal 0 overrules both ways.
TEST(StandOptions, MatchesFlightByCallsignOrAirlineAndType)
{
    StandOption coupled = optionWith({10});
    coupled.csPrefix = "BAW12";
    coupled.csSuffix = "BAW13";
    StandOption bare = optionWith({10});
    // The soft and the switched-off option are copied after the callsigns are set. They would
    // match by callsign and by airline and type, so only the flag or the ordinal can explain a
    // false.
    StandOption soft = coupled;
    soft.soft = true;
    StandOption off = coupled;
    off.ordinal = 0;
    struct Row {
        const char* name;
        const StandOption& option;
        std::string key;
        StandAircraft aircraft;
        bool matches;
    };
    const Row rows[] = {
        {"first callsign", coupled, "BAW12", aircraftOf("EZY", "A319"), true},
        {"coupled callsign", coupled, "BAW13", aircraftOf("EZY", "A319"), true},
        {"airline and type", coupled, "EZY1", aircraftOf("BAW", "A320"), true},
        {"airline alone is not enough", coupled, "EZY1", aircraftOf("BAW", "A319"), false},
        {"callsigns compare case-sensitively", coupled, "baw12", aircraftOf("EZY", "A319"), false},
        {"an empty key equals empty callsigns", bare, "", aircraftOf("EZY", "A319"), true},
        {"a soft option never", soft, "BAW12", aircraftOf("BAW", "A320"), false},
        {"a switched-off option never", off, "BAW12", aircraftOf("BAW", "A320"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_optionMatchesFlight(row.option, row.key, row.aircraft), row.matches);
    }
    // The option that fits stands last, so the search has to go on past one that is switched off
    // and one without callsigns.
    const std::vector<StandOption> options{off, bare, coupled};
    EXPECT_TRUE(gf_anyOptionMatches(options, "BAW13", aircraftOf("EZY", "A319")));
    // The bare option by itself does match an empty key, as the table shows. The refusal therefore
    // belongs to the search over a whole list, and a caller that tests single options does not get
    // it.
    EXPECT_FALSE(gf_anyOptionMatches(options, "", aircraftOf("EZY", "A319"))) << "an empty key matches no stand";
    EXPECT_FALSE(gf_anyOptionMatches(options, "KLM1", aircraftOf("KLM", "B738")));
    EXPECT_FALSE(gf_anyOptionMatches({}, "BAW13", aircraftOf("BAW", "A320")));
    EXPECT_TRUE(StandOption::sameAirlineAndType(coupled, aircraftOf("BAW", "A320")));
    EXPECT_FALSE(StandOption::sameAirlineAndType(coupled, aircraftOf("BAW", "")));
}

// Day 3 and ordinal 1 name an existing option, which leaves the half-hour as the only thing wrong.
// The callsign must still be empty afterwards: a failed mark may not leave the option half
// updated.
TEST(StandOptions, MarkOptionSlotLogsAHalfHourBeyondTheDayAndChangesNothing)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    Stand stand("A1", {optionWith({10})}, {51, 0, 0}, 30, false, false, false);
    EXPECT_FALSE(stand.markOptionSlot(gf_makeWeekSlot(3, 48), 1, "BAW9"));
    gf_closeLog();
    EXPECT_EQ(stand.options[0].halfHours, optionWith({10}).halfHours);
    EXPECT_EQ(stand.options[0].csPrefix, "");
    const std::string log = readFile(dir / "Log.txt");
    EXPECT_NE(log.find("===> Update Option exception day=3 hh=48 "), std::string::npos) << log;
}

TEST(StandOptions, FindStandLooksUpTheParkAirportsStandsById)
{
    // g_stands is shared by the whole test program, so it is emptied before use and again at the
    // end. The pointers compared below lead into this vector and would not survive its growing or
    // being cleared.
    g_stands.clear();
    g_stands.emplace_back("A1", std::vector<StandOption>{}, StandPosition{51, 0, 0}, 30, false, false, false);
    g_stands.emplace_back("B2", std::vector<StandOption>{}, StandPosition{51, 0.01, 0}, 30, false, false, false);
    EXPECT_EQ(gf_findStand("B2"), &g_stands[1]);
    EXPECT_EQ(gf_findStand("b2"), nullptr);
    EXPECT_EQ(gf_findStand(""), nullptr);
    g_stands.clear();
    EXPECT_EQ(gf_findStand("A1"), nullptr);
}
