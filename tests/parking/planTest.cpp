/*
 * Checks how the static parking plan is made: how many aircraft are wanted, which half-hours are
 * searched, what rules a stand or option out, and the order of the result. Tests of the search
 * fill g_stands, set a few globals and call lf_plan, while the two FirstCalculation tests run
 * lf_calculateStaticParking as a whole. Results are read from g_staticParkedList and from the fit
 * and display globals. Stands stay in g_stands between plans, so the tables that build stands
 * clear them before each row.
 */
#include "parking/plan.h"

#include <algorithm>
#include <functional>

#include "airportdata/standUse.h"
#include "core/mainWindow.h"
#include "core/random.h"
#include "core/settings.h"
#include "parking/standLearning.h"
#include "planFixture.h"
#include "realtraffic/trafficReader.h"
#include "refdata/wingspans.h"

namespace {

// Days run from 1 to 7 and half-hours from 0 to 47, so half-hour 24 starts at 12:00.
constexpr WeekSlot g_wednesdayNoon = gf_makeWeekSlot(3, 24);

using PlanTest = PlanFixture;

// A plan entry in one line, for exact comparisons that print readably.
std::string lf_entryText(const StaticParkedEntry& entry)
{
    // An entry whose number matches no stand prints "?", so the comparison fails with a readable
    // text instead of a null access.
    const Stand* stand = gf_findStandByNumber(g_stands, entry.standNumber);
    // An entry without callsigns keeps the lone colon, as in "S1 G-EUUA BAW A320 fit=0 : stays".
    return qel::format("{} {} {} {} fit={} {}:{} {}{}", stand != nullptr ? stand->id : "?", entry.registration,
                       entry.airline, entry.type, entry.fitOffset, entry.csPrefix, entry.csSuffix,
                       entry.staysNext ? "stays" : "leaves", entry.soft ? " soft" : "");
}

// Keeps the order of the plan, so a comparison with this text checks the order as well as the
// entries.
std::vector<std::string> lf_planText()
{
    std::vector<std::string> lines;
    for (const StaticParkedEntry& entry : g_staticParkedList)
        lines.push_back(lf_entryText(entry));
    return lines;
}

// Stands in a row 300 m apart (no neighbours), each with the given options.
void lf_standsInRow(const std::vector<std::vector<StandOption>>& options)
{
    // Stands are appended while the ids start again at S1, so a caller that builds a second row
    // clears g_stands first. The step in longitude is far more than 60 m, the sum of two radii,
    // which keeps the neighbour lists empty.
    for (size_t i = 0; i < options.size(); ++i)
        g_stands.push_back(gf_parkingStand(qel::format("S{}", i + 1), 51.47, -0.46 + 0.005 * static_cast<double>(i), 30,
                                           options[i]));
    gf_finishTestStands();
}

// The calculation's search part with a given view of the aircraft already there.
void lf_plan(WeekSlot slot, int32_t wanted, PlanOccupancy occupancy = {})
{
    // The old plan and its stand marks go first, because tests call this several times on the same
    // stands and a mark left from one plan would rule stands out of the next.
    g_staticParkedList.clear();
    lf_clearStandMarks();
    lf_markBlockedStands();
    // Indexed here, once the test has filled the lists and before the search uses them. The
    // parameter is a copy, so a test can alter its own occupancy and plan again.
    occupancy.index(static_cast<int32_t>(g_stands.size()));
    lf_selectStaticCandidates(slot, wanted, 0, occupancy);
    lf_sortPlan(true);
}

std::vector<std::string> lf_plannedStands()
{
    std::vector<std::string> ids;
    // Expects each entry to name an existing stand; lf_entryText is the one that copes with an
    // unknown number.
    for (const StaticParkedEntry& entry : g_staticParkedList)
        ids.push_back(gf_findStandByNumber(g_stands, entry.standNumber)->id);
    return ids;
}

}  // namespace

TEST_F(PlanTest, WantedCountFollowsStandsAndPercentages)
{
    struct Row {
        const char* name;
        int32_t stands;
        int32_t percentage;
        int32_t customPercentage;
        int32_t customMaxPark;
        int32_t wanted;
        int32_t shownPercentage;
    };
    // -1 in the custom columns leaves that setting out of play, while 0 is a real value. With ten
    // stands at 50 % and a cap of 3, the 5 wanted are cut to 3, shown as 3 of 10, or 30 %. A cap
    // of 9 leaves the 5 alone and shows 50 %.
    const Row rows[] = {
        {"one stand at 10 % still parks one", 1, 10, -1, -1, 1, 10},
        {"three stands at 0 % park one (the small-airport minimum)", 3, 0, -1, -1, 1, 0},
        {"three stands at 40 % park one", 3, 40, -1, -1, 1, 40},
        {"three stands at 50 %: 1.5 rounds up", 3, 50, -1, -1, 2, 50},
        {"four stands at 30 %: 1.2 rounds down", 4, 30, -1, -1, 1, 30},
        {"ten stands at 25 %: 2.5 rounds away from zero", 10, 25, -1, -1, 3, 25},
        {"no stands below 50 %", 0, 30, -1, -1, 1, 30},
        {"no stands at 50 %", 0, 50, -1, -1, 0, 50},
        {"CUSTOM_MAX_PARK 0 parks none, even on a small airport", 3, 30, -1, 0, 0, 0},
        {"CUSTOM_MAX_PARK caps and shows its own share", 10, 50, -1, 3, 3, 30},
        {"CUSTOM_MAX_PARK above the wanted count changes nothing but the share", 10, 50, -1, 9, 5, 50},
        {"CUSTOM_MAX_PARK without stands shows 0 %", 0, 30, -1, 5, 1, 0},
        {"CUSTOM_PARKING_PERCENTAGE 80 replaces parking_percentage", 10, 30, 80, -1, 8, 80},
        {"CUSTOM_PARKING_PERCENTAGE 0 replaces it too", 10, 30, 0, -1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        // Empty option lists are enough, because the wanted count depends on the number of stands
        // and not on what fits them.
        std::vector<std::vector<StandOption>> options(static_cast<size_t>(row.stands));
        lf_standsInRow(options);
        parking_percentage.current = row.percentage;
        CUSTOM_PARKING_PERCENTAGE.current = row.customPercentage;
        CUSTOM_MAX_PARK.current = row.customMaxPark;
        EXPECT_EQ(lf_wantedStaticCount(), row.wanted);
        // The call above also stores the count and the percentage for display, so these two checks
        // must come after it.
        EXPECT_EQ(MainWindow::maxParkCount, row.wanted);
        EXPECT_EQ(MainWindow::maxParkPercent, row.shownPercentage);
    }
}

TEST_F(PlanTest, SearchedHalfHourGoesBackOverMidnight)
{
    struct Row {
        const char* name;
        WeekSlot now;
        int32_t offset;
        WeekSlot searched;
    };
    // Going back past half-hour 0 adds 48 and moves to the day before: day 3, half-hour 2, five
    // back is 2 - 5 + 48 = 45 of day 2. The day before day 1 is day 7.
    const Row rows[] = {
        {"offset 0 is now", gf_makeWeekSlot(3, 24), 0, gf_makeWeekSlot(3, 24)},
        {"back within the day", gf_makeWeekSlot(3, 24), 5, gf_makeWeekSlot(3, 19)},
        {"Monday 00:10, one back, is Sunday 23:30", gf_makeWeekSlot(1, 0), 1, gf_makeWeekSlot(7, 47)},
        {"into the day before", gf_makeWeekSlot(3, 2), 5, gf_makeWeekSlot(2, 45)},
        {"the whole fit window from 23:30", gf_makeWeekSlot(1, 47), 47, gf_makeWeekSlot(1, 0)},
        {"the whole fit window from 00:00", gf_makeWeekSlot(4, 0), 47, gf_makeWeekSlot(3, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compared as text so that a failure prints a readable day and time.
        EXPECT_EQ(gf_weekSlotText(lf_searchedSlot(row.now, row.offset)), gf_weekSlotText(row.searched));
    }
}

TEST_F(PlanTest, FitLooksBackIntoSundayAndStopsAtMaxFit)
{
    lf_standsInRow({{gf_parkingOption("G-AAAA", "BAW", "A320", 7, {47}, "BAW1:BAW2")}});
    lf_plan(gf_makeWeekSlot(1, 0), 1);
    EXPECT_EQ(lf_planText(), (std::vector<std::string>{"S1 G-AAAA BAW A320 fit=1 BAW1:BAW2 leaves"}))
        << "Monday 00:10 finds the day-7 half-hour-47 option one half-hour back";
    EXPECT_EQ(g_realFitReached, 1);

    // The stands are the same as before, so only the shorter look-back can make the option
    // disappear.
    MAX_FIT.current = 0;
    lf_plan(gf_makeWeekSlot(1, 0), 1);
    EXPECT_TRUE(g_staticParkedList.empty()) << "MAX_FIT 0 searches now only";
    EXPECT_EQ(g_realFitReached, 0);
    EXPECT_EQ(g_softFitReached, 0) << "the soft pass ran and ended at offset 0 too";
}

TEST_F(PlanTest, StandsAndOptionsThatAreRuledOut)
{
    // Holds the searched half-hour itself, so in a row where it is not planned, the rule under
    // test must be the reason.
    const StandOption baw = gf_parkingOption("G-AAAA", "BAW", "A320", 3, {24}, "BAW12:BAW13");
    struct Row {
        const char* name;
        std::vector<std::vector<StandOption>> options;
        std::vector<std::string> expected;       // planned stands, in plan order
        std::vector<int32_t> switchedOff{};      // numbers of the stands whose first option went off
        std::string liveCallsign{};
        std::string liveParked{};
        std::string reserved{};
        std::string userStand{};
        bool helicopters = true;
        bool heliStand = false;
    };
    // In the first row S1 takes G-AAAA at half-hour 24, S2 loses its first option, and its second
    // one is reached one half-hour back, at 23. Columns a row leaves out keep the defaults above:
    // no live traffic, no reserved or user stand, helicopters allowed.
    const std::vector<Row> rows = {
        {"a registration chosen once; the other stand's option goes off and a later one fits",
         {{baw}, {gf_parkingOption("G-AAAA", "BAW", "A320", 3, {24}), gf_parkingOption("G-BBBB", "EZY", "A319", 3, {23})}},
         {"S1", "S2"},
         {2}},
        {"a live callsign with \"_\" takes the option's flight", {{baw}}, {}, {1}, "BAW12_"},
        {"a live callsign equal to the coupled callsign", {{baw}}, {}, {1}, "BAW13"},
        {"a live parked aircraft with that callsign", {{baw}}, {}, {1}, "", "BAW13"},
        {"a live callsign of another flight changes nothing", {{baw}}, {"S1"}, {}, "BAW1"},
        {"the reserved stand is never planned", {{baw}, {gf_parkingOption("G-CCCC", "BAW", "A320", 3, {24})}},
         {"S2"}, {}, "", "", "S1"},
        {"the user's stand is never planned", {{baw}, {gf_parkingOption("G-CCCC", "BAW", "A320", 3, {24})}},
         {"S2"}, {}, "", "", "", "S1"},
        {"a helipad with HELICOPTERS off", {{baw}}, {}, {}, "", "", "", "", false, true},
        {"a helipad with HELICOPTERS on", {{baw}}, {"S1"}, {}, "", "", "", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        lf_standsInRow(row.options);
        // lf_standsInRow builds ordinary stands, so the helipad mark is added afterwards and
        // before the plan is made.
        g_stands[0].heli = row.heliStand;
        HELICOPTERS.current = row.helicopters;
        g_liveCallsigns.clear();
        // An empty text means that the row has no live flight; inserting it would put an empty
        // callsign into the set.
        if (!row.liveCallsign.empty())
            g_liveCallsigns.insert(row.liveCallsign);
        PlanOccupancy occupancy;
        if (!row.liveParked.empty())
            occupancy.liveParkedCallsigns.push_back(row.liveParked);
        g_reservedStand = row.reserved;
        setUserStand(row.userStand);
        // No row has more than two stands, so with two wanted a stand missing from the plan was
        // ruled out and not merely surplus.
        lf_plan(g_wednesdayNoon, 2, occupancy);
        EXPECT_EQ(lf_plannedStands(), row.expected);
        // Ordinal 0 is how a switched-off option is recognised; the option itself stays in the
        // stand's list.
        for (const int32_t number : row.switchedOff)
            EXPECT_EQ(gf_findStandByNumber(g_stands, number)->options[0].ordinal, 0) << "stand " << number;
    }
}

TEST_F(PlanTest, NeighboursOfTakenStandsAndOfParkedAircraft)
{
    // A1 and A2 overlap (20 m apart, 30 m radii); A3 stands alone.
    const auto options = [] { return std::vector<StandOption>{gf_parkingOption("", "BAW", "A320", 3, {24})}; };
    // The 0.0003 degrees between A1 and A2 are about 20.8 m at this latitude, the distance the
    // wingspans below are measured against.
    g_stands.push_back(gf_parkingStand("A1", 51.47, -0.46, 30, options()));
    g_stands.push_back(gf_parkingStand("A2", 51.47, -0.4597, 30, options()));
    g_stands.push_back(gf_parkingStand("A3", 51.47, -0.45, 30, options()));
    gf_finishTestStands();
    ASSERT_EQ(g_stands[0].neighbours, std::vector<int32_t>{2});

    lf_plan(g_wednesdayNoon, 3);
    EXPECT_EQ(lf_plannedStands(), (std::vector<std::string>{"A1", "A3"})) << "A2 is a neighbour of the taken A1";
    EXPECT_TRUE(g_stands[1].neighbourBlocked);

    // A static aircraft in the simulator on A2 whose wings reach A1: A1's option is dropped, and A2
    // itself may be planned (the review of the adjustment settles who stays).
    g_halfWingspans["A320"] = 0.01;  // 18.5 m: 2 x 18.5 m > 20.8 m
    PlanOccupancy occupancy;
    // The last two arguments are stand number 2, which is A2, and simState 2, an aircraft present
    // in the simulator.
    occupancy.statics.push_back(gf_occupant("BAW9*", "BAW", "A320", 51.47, -0.4597, 2, 2));
    lf_plan(g_wednesdayNoon, 3, occupancy);
    EXPECT_EQ(lf_plannedStands(), (std::vector<std::string>{"A2", "A3"}));

    // Two half spans are now 18.5 m, less than the 20.8 m between the stands. A1 can be planned
    // again, and as a taken stand it rules out A2.
    g_halfWingspans["A320"] = 0.005;  // 9.3 m: clear of each other
    lf_plan(g_wednesdayNoon, 3, occupancy);
    EXPECT_EQ(lf_plannedStands(), (std::vector<std::string>{"A1", "A3"}));

    // The wide span is back, so simState is the only difference from the case that dropped A1.
    g_halfWingspans["A320"] = 0.01;
    occupancy.statics[0].simState = 1;  // not yet in the simulator
    lf_plan(g_wednesdayNoon, 3, occupancy);
    EXPECT_EQ(lf_plannedStands(), (std::vector<std::string>{"A1", "A3"}));

    // Only the first aircraft in the simulator on a neighbour is looked at.
    occupancy.statics[0].simState = 2;
    occupancy.statics[0].latitude = 51.48;  // far off: a stale record on A2
    // This second aircraft would reach A1 with its wings. A1 is planned all the same, because the
    // far-off first record has already answered for stand 2.
    occupancy.statics.push_back(gf_occupant("BAW8*", "BAW", "A320", 51.47, -0.4597, 2, 2));
    lf_plan(g_wednesdayNoon, 3, occupancy);
    EXPECT_EQ(lf_plannedStands(), (std::vector<std::string>{"A1", "A3"}));
}

TEST_F(PlanTest, StaysNextLooksAtTheNextHalfHourOfNow)
{
    struct Row {
        const char* name;
        WeekSlot now;
        std::vector<StandOption> options;
        bool staysNext;
    };
    const auto option = [](int32_t day, std::initializer_list<int> hh, const std::string& cs,
                           const std::string& type = "A320") {
        return gf_parkingOption("G-AAAA", "BAW", type, day, hh, cs);
    };
    // In the fourth row now is 26 and the option is found one back, at 25. Half-hour 26 is clear,
    // but 27, the one after now, is set, so the aircraft stays. At 47 the next half-hour belongs
    // to another day and thus to another option, which must match in type and lie on the following
    // day, day 1 after day 7.
    const Row rows[] = {
        {"no coupled callsign: it stays", gf_makeWeekSlot(3, 24), {option(3, {24}, "BAW1")}, true},
        {"the next half-hour is set", gf_makeWeekSlot(3, 24), {option(3, {24, 25}, "BAW1:BAW2")}, true},
        {"the next half-hour is clear", gf_makeWeekSlot(3, 24), {option(3, {24}, "BAW1:BAW2")}, false},
        {"found back in time, the next half-hour of now decides", gf_makeWeekSlot(3, 26),
         {option(3, {24, 25, 27}, "BAW1:BAW2")}, true},
        {"at 47 the next day's option of the same kind at 0", gf_makeWeekSlot(3, 47),
         {option(3, {47}, "BAW1:BAW2"), option(4, {0}, "BAW1:BAW2")}, true},
        {"at 47 another type the next day does not count", gf_makeWeekSlot(3, 47),
         {option(3, {47}, "BAW1:BAW2"), option(4, {0}, "BAW1:BAW2", "A319")}, false},
        {"at 47 on day 7 the next day is day 1", gf_makeWeekSlot(7, 47),
         {option(7, {47}, "BAW1:BAW2"), option(1, {0}, "BAW1:BAW2")}, true},
        {"at 47 on day 7 an option of day 6 does not count", gf_makeWeekSlot(7, 47),
         {option(7, {47}, "BAW1:BAW2"), option(6, {0}, "BAW1:BAW2")}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        lf_standsInRow({row.options});
        lf_plan(row.now, 1);
        // A fatal check, because the next line reads entry 0 and an empty plan has none.
        ASSERT_EQ(g_staticParkedList.size(), 1u);
        EXPECT_EQ(g_staticParkedList[0].staysNext, row.staysNext);
    }
}

TEST_F(PlanTest, SoftPassOnlyWhenShortAndAllowed)
{
    struct Row {
        const char* name;
        bool parkSoft;
        bool parkFake;
        int32_t wanted;
        std::vector<std::string> expected;
        bool softFound;
    };
    const Row rows[] = {
        {"enough real positions: no soft pass", true, false, 1, {"S1"}, false},
        {"short with PARK_SOFT", true, false, 2, {"S1", "S2"}, true},
        {"short with PARK_FAKE alone", false, true, 2, {"S1", "S2"}, true},
        {"short with neither", false, false, 2, {"S1"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        // S1 has a real option and S2 only a soft one, so one wanted aircraft is met without the
        // soft pass and two are not.
        lf_standsInRow({{gf_parkingOption("G-AAAA", "BAW", "A320", 3, {24}, "BAW1")},
                        {gf_parkingOption("G-BBBB", "EZY", "A319", 3, {24}, "EZY1", true)}});
        PARK_SOFT.current = row.parkSoft;
        PARK_FAKE.current = row.parkFake;
        lf_plan(g_wednesdayNoon, row.wanted);
        EXPECT_EQ(lf_plannedStands(), row.expected);
        EXPECT_EQ(MainWindow::softPassFound, row.softFound);
        // The last row follows two rows with a soft pass and expects a value below 0 again, so
        // each plan has to reset it and not keep the former result.
        EXPECT_EQ(g_softFitReached >= 0, row.wanted == 2 && (row.parkSoft || row.parkFake));
    }
}

TEST_F(PlanTest, FirstCalculationCutsToWantedAndCreatesNearestFirst)
{
    // Options found 0, 1, 2 and 3 half-hours back; two wanted.
    lf_standsInRow({{gf_parkingOption("G-AAA3", "BAW", "A320", 3, {21})},
                    {gf_parkingOption("G-AAA1", "BAW", "A320", 3, {23})},
                    {gf_parkingOption("G-AAA0", "BAW", "A320", 3, {24})},
                    {gf_parkingOption("G-AAA2", "BAW", "A320", 3, {22})}});
    // The calculation takes its time from this global, unlike lf_plan, which is given the slot.
    g_weekSlot = g_wednesdayNoon;
    // Half of the four stands makes two wanted, so the options at offsets 0 and 1 stay and those
    // at 2 and 3 are cut.
    parking_percentage.current = 50;
    lf_calculateStaticParking();
    EXPECT_EQ(lf_planText(), (std::vector<std::string>{"S2 G-AAA1 BAW A320 fit=1 : stays",
                                                       "S3 G-AAA0 BAW A320 fit=0 : stays"}))
        << "exactly the wanted count, the smallest fit offset last (created first)";
    // Reading the log also moves the fixture's read position, so the checks after the next
    // calculation see only its own lines.
    const std::string log = newLog();
    EXPECT_NE(log.find("\n2 real positions found, Max fit=24 hours, day 3, hh:24 or 12.5 hrs fit: 1 hour\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\n2 positions (50% vs wanted 50%, with Max fit=24 hours)\n"), std::string::npos) << log;

    // CUSTOM_PARKING_PERCENTAGE decides the count; the line still reports parking_percentage.
    CUSTOM_PARKING_PERCENTAGE.current = 80;
    // 80 % of four stands is 3.2, rounded to 3, which is reported as 75 %. The 30 set here appears
    // only in the wording of the log line.
    parking_percentage.current = 30;
    lf_calculateStaticParking();
    EXPECT_EQ(g_staticParkedList.size(), 3u);
    EXPECT_NE(newLog().find("\n3 positions (75% vs wanted 30%, with Max fit=24 hours)\n"), std::string::npos);

    // Without looking back, only S3's option at half-hour 24 could fit, and its half-hours are
    // cleared below. With the custom percentage off, 30 % of four stands still wants one, so the
    // plan is empty for lack of a fit and not of demand.
    MAX_FIT.current = 0;
    CUSTOM_PARKING_PERCENTAGE.current = -1;
    g_stands[2].options[0].halfHours.reset();
    lf_calculateStaticParking();
    EXPECT_TRUE(g_staticParkedList.empty());
    EXPECT_NE(newLog().find("\nno parking positions found\n"), std::string::npos);
}

TEST_F(PlanTest, FirstCalculationTakesTheCollectedLiveCallsigns)
{
    lf_standsInRow({{gf_parkingOption("G-AAAA", "BAW", "A320", 3, {24}, "BAW12:BAW13")},
                    {gf_parkingOption("G-BBBB", "EZY", "A319", 3, {24}, "EZY5")}});
    g_weekSlot = g_wednesdayNoon;
    parking_percentage.current = 100;
    g_trafficReader.startCollectingCallsigns();
    {
        // Plays the part of the traffic reader and adds a callsign under the mutex that guards the
        // set.
        std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
        g_trafficReader.seenCallsigns.insert("BAW13");
    }
    lf_calculateStaticParking();
    // BAW13 is the second callsign of S1's only option, so S1 stays empty although 100 % asks for
    // both stands.
    EXPECT_EQ(lf_plannedStands(), std::vector<std::string>{"S2"});
    EXPECT_EQ(g_liveCallsigns, std::set<std::string>{"BAW13"});
    EXPECT_FALSE(g_trafficReader.collectCallsigns) << "the collection is stopped";
    std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
    EXPECT_TRUE(g_trafficReader.seenCallsigns.empty());
}

TEST_F(PlanTest, RandomKeepsAnAircraftInPlaceOnlyWhileItsOptionFits)
{
    RANDOM.current = true;
    // The first three options hold the searched half-hour. The fourth holds only half-hour 10,
    // fourteen back, so it loses to them on the single stand.
    const std::vector<StandOption> options{gf_parkingOption("G-AAA1", "BAW", "A320", 3, {24}, "BAW1:BAW2"),
                                           gf_parkingOption("G-AAA2", "EZY", "A319", 3, {24}, "EZY1:EZY2"),
                                           gf_parkingOption("G-AAA3", "KLM", "B738", 3, {24}, "KLM1:KLM2"),
                                           gf_parkingOption("G-AAA4", "DLH", "A321", 3, {10}, "DLH1:DLH2")};
    PlanOccupancy kept;
    // EZY2 is the second callsign of G-AAA2's option, which fits now, so this aircraft can keep
    // its place on stand 1. The DLH aircraft below matches only the option that does not fit.
    kept.statics.push_back(gf_occupant("EZY2*", "EZY", "A319", 51.47, -0.46, 1, 2));
    PlanOccupancy unfitting;
    unfitting.statics.push_back(gf_occupant("DLH1*", "DLH", "A321", 51.47, -0.46, 1, 2));
    std::set<std::string> chosenWhenUnfitting;
    // Fixed seeds make the choices repeat from run to run, and twenty of them give each of the
    // three fitting options a chance to come up.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        gf_seedRandom(seed);
        g_stands.clear();
        lf_standsInRow({options});
        lf_plan(g_wednesdayNoon, 1, kept);
        ASSERT_EQ(g_staticParkedList.size(), 1u);
        EXPECT_EQ(g_staticParkedList[0].registration, "G-AAA2") << "the EZY aircraft keeps its place";

        lf_plan(g_wednesdayNoon, 1, unfitting);
        ASSERT_EQ(g_staticParkedList.size(), 1u);
        EXPECT_NE(g_staticParkedList[0].registration, "G-AAA4") << "an option that does not fit now is never chosen";
        chosenWhenUnfitting.insert(g_staticParkedList[0].registration);
    }
    EXPECT_EQ(chosenWhenUnfitting.size(), 3u) << "without a kept aircraft the fitting options are shuffled";

    // A switched-off option of the kept aircraft is not fronted either.
    g_stands.clear();
    lf_standsInRow({options});
    // The argument is an index from 0, so this switches off G-AAA2, the very option the parked EZY
    // aircraft would keep.
    g_stands[0].switchOffOption(1);
    lf_plan(g_wednesdayNoon, 1, kept);
    ASSERT_EQ(g_staticParkedList.size(), 1u);
    EXPECT_NE(g_staticParkedList[0].registration, "G-AAA2");
}

// The search reads a stand's schedules before its options: each way an option is made or gains a
// half-hour keeps them in step, or the search would pass the option by.
TEST_F(PlanTest, SchedulesFollowEveryWayOptionsChange)
{
    struct Row {
        const char* name;
        std::function<void(Stand&)> change;  // gives the stand an option of Wednesday noon
        bool found;                          // the plan at Wednesday noon, without looking back, has it
    };
    const Row rows[] = {
        {"unchanged: only half-hour 10 is known", [](Stand&) {}, false},
        {"an option learned (addOption)",
         [](Stand& stand) { stand.addOption("BAW", "A320", false, g_wednesdayNoon, "", "G-EUUA"); },
         true},
        {"a slot marked (markOptionSlot)", [](Stand& stand) { stand.markOptionSlot(g_wednesdayNoon, 1, ""); }, true},
        {"a half-hour set (setOptionHalfHour)", [](Stand& stand) { stand.setOptionHalfHour(0, 24); }, true},
        {"a half-hour learned for the aircraft's option",
         [](Stand&) {
             // This change reaches the stand by its number in g_stands and not through the
             // lambda's argument. A failed assertion leaves only the lambda, and the row goes on
             // to its plan check.
             ASSERT_TRUE(gf_addRealOption(1, gf_testAircraft("G-EUUA", "BAW12"), false, g_wednesdayNoon, false));
         },
         true},
        {"the option edited in place, then optionsChanged",
         [](Stand& stand) {
             // Writing to the option directly bypasses the stand's own methods, so optionsChanged
             // has to be called to bring the schedules into step.
             stand.options[0].halfHours.set(24);
             stand.optionsChanged();
         },
         true},
        {"a half-hour set, the option switched off by a plan, then numbered again",
         [](Stand& stand) {
             stand.setOptionHalfHour(0, 24);
             // Switching off takes away the ordinal and gf_numberOptions gives it back; the
             // schedules must then hold the option again, with the half-hour set before.
             stand.switchOffOption(0);
             gf_numberOptions(stand);
         },
         true},
        {"an option added in place, then optionsChanged",
         [](Stand& stand) {
             stand.options.push_back(gf_learnedOption("G-EUUA", 3, {24}));
             // gf_learnedOption gives ordinal 1, which the stand's first option already has, so
             // the second one gets 2 by hand.
             stand.options.back().ordinal = 2;
             stand.optionsChanged();
         },
         true},
    };
    // With the default look-back, the option at half-hour 10 would be found fourteen back from 24,
    // and the unchanged row would find it too.
    MAX_FIT.current = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        lf_standsInRow({{gf_learnedOption("G-EUUA", 3, {10})}});
        // Applied after the stand is complete and has its schedules, so a change that fails to
        // refresh them shows up in the check below and in the plan.
        row.change(g_stands[0]);
        EXPECT_TRUE(g_stands[0].schedulesCoverOptions());
        lf_plan(g_wednesdayNoon, 1);
        const std::vector<std::string> plan = lf_planText();
        EXPECT_EQ(plan, row.found ? std::vector<std::string>{"S1 G-EUUA BAW A320 fit=0 : stays"} : std::vector<std::string>{});
    }
}

TEST_F(PlanTest, RandomOffGivesOnePlan)
{
    // Same input twice, a generator in different states: the same plan.
    const auto build = [] {
        g_stands.clear();
        std::vector<std::vector<StandOption>> options;
        // The pairs of half-hours vary from stand to stand: i = 0 gives 24 and 24, i = 5 gives 22
        // and 23. S1 thus has two options that fit equally well, a tie a random choice could
        // settle either way.
        for (int i = 0; i < 6; ++i)
            options.push_back({gf_parkingOption(qel::format("G-AA{}A", i), "BAW", "A320", 3, {24 - i % 3}),
                               gf_parkingOption(qel::format("G-AA{}B", i), "EZY", "A319", 3, {24 - i % 2})});
        lf_standsInRow(options);
    };
    build();
    gf_seedRandom(1);
    lf_plan(g_wednesdayNoon, 4);
    const std::vector<std::string> first = lf_planText();
    // The stands are built anew so that nothing the first plan did to them, such as switching
    // options off, can influence the second.
    build();
    gf_seedRandom(99);
    lf_plan(g_wednesdayNoon, 4);
    EXPECT_EQ(lf_planText(), first);
    // Makes sure that the two plans are not equal merely because both are empty or short.
    EXPECT_EQ(first.size(), 4u);
}
