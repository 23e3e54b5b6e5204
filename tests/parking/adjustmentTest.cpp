// The parking adjustment: which static parked aircraft stay, which go, which are created again under
// their departure callsign, and the plan for the stands that became free.
#include "parking/adjustment.h"

#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "parking/plan.h"
#include "planFixture.h"
#include "refdata/wingspans.h"

namespace {

// A slot is a day, 1 for Monday to 7 for Sunday, and a half-hour from 0 to 47, so 24 is 12:00 and
// slot (7, 47) is Sunday 23:30.
constexpr WeekSlot g_wednesdayNoon = gf_makeWeekSlot(3, 24);

class AdjustmentTest : public PlanFixture {
protected:
    // The lists of stayers and removals are global and the verdicts are read from them, so they
    // must be empty before a test and are emptied again after it.
    void SetUp() override
    {
        PlanFixture::SetUp();
        g_staticStayers.clear();
        g_staticRemovals.clear();
        // The review looks back two half-hours with this value. At Wednesday noon an option at
        // half-hour 22 still counts, and one at 20 does not.
        g_realFitReached = 2;
        // Below any real window, even 0, so the soft window plays no part until a test sets it.
        g_softFitReached = -1;
    }
    void TearDown() override
    {
        g_staticStayers.clear();
        g_staticRemovals.clear();
        PlanFixture::TearDown();
    }

    // S1 and S2 overlap (20 m apart, 30 m radii); S3 stands alone.
    void threeStands(std::vector<StandOption> s1Options)
    {
        // Only S1 gets options. Stands are numbered from 1 in the order they are added, so the
        // reviewed aircraft is on stand 1 and its overlapping neighbour is stand 2.
        g_stands.push_back(gf_parkingStand("S1", 51.47, -0.46, 30, std::move(s1Options)));
        g_stands.push_back(gf_parkingStand("S2", 51.47, -0.4597, 30));
        // 0.01 degrees of longitude are about 690 m at this latitude, far more than the two radii
        // together.
        g_stands.push_back(gf_parkingStand("S3", 51.47, -0.45, 30));
        gf_finishTestStands();
    }

    // Builds a plan entry from "arrival:departure". "BAW1:BAW2" gives prefix BAW1 and suffix BAW2;
    // without a colon the whole text becomes the prefix and the suffix stays empty. The airline is
    // BAW even for a callsign such as EZY1.
    static StaticParkedEntry entry(int32_t stand, int32_t fitOffset, const std::string& cs, const std::string& type = "A320")
    {
        StaticParkedEntry e;
        e.standNumber = stand;
        e.fitOffset = fitOffset;
        e.airline = "BAW";
        e.type = type;
        const size_t colon = cs.find(':');
        e.csPrefix = cs.substr(0, colon);
        if (colon != std::string::npos)
            e.csSuffix = cs.substr(colon + 1);
        return e;
    }

    // "stays", "removed" or "untouched".
    static std::string verdict()
    {
        // Reads the outcome of one review from the two global lists, so both must be cleared
        // before the call. If both are still empty, the review passed the aircraft over.
        if (!g_staticStayers.empty())
            return "stays";
        return g_staticRemovals.empty() ? "untouched" : "removed";
    }
};

}  // namespace

TEST_F(AdjustmentTest, ReviewRulesInOrder)
{
    // An A320 on stand 1 since Wednesday 11:00, two half-hours before the review. It arrived as
    // BAW1 and will leave as BAW2.
    const OccupantAircraft parked =
        gf_occupant("BAW1*", "BAW", "A320", 51.47, -0.46, 1, 2, "BAW1:BAW2", gf_makeWeekSlot(3, 22), "G-AAAA");
    struct Row {
        const char* name;
        OccupantAircraft aircraft;
        std::vector<StaticParkedEntry> plan;
        std::vector<StandOption> options;  // of S1
        std::string live;
        std::string verdict;
        size_t planLeft;
    };
    // An option on S1 for exactly this aircraft, with the same registration, type and callsigns,
    // so that only the half-hours decide whether it is due.
    const auto due = [](std::initializer_list<int> hh, int32_t day = 3) {
        return std::vector<StandOption>{gf_parkingOption("G-AAAA", "BAW", "A320", day, hh, "BAW1:BAW2")};
    };
    // Each variant is a copy that differs from the parked aircraft in one field, so a different
    // verdict can only come from that field.
    OccupantAircraft standsIn = parked;
    standsIn.standsInForLive = true;
    OccupantAircraft queued = parked;
    queued.simState = 1;
    OccupantAircraft overWeekEnd = parked;
    overWeekEnd.parkedSlot = gf_makeWeekSlot(7, 47);
    // The rows follow the order of the rules. A live callsign removes the aircraft although its
    // option is due. A plan entry for the same aircraft is dropped, as the aircraft is already
    // there. For another aircraft the later arrival wins: offset 0 means noon, after 11:00, so the
    // parked one goes and the entry stays; offset 5 means 09:30, so the entry goes instead.
    // Without a conflict the option decides.
    const std::vector<Row> rows = {
        {"its arrival callsign is live", parked, {}, due({24}), "BAW1", "removed", 0},
        {"its departure callsign is live", parked, {}, due({24}), "BAW2", "removed", 0},
        {"a live callsign with \"_\" is not its own", parked, {}, due({24}), "BAW1_", "stays", 0},
        {"it stands in for a live flight", standsIn, {}, {}, "BAW1", "untouched", 0},
        {"not yet in the simulator", queued, {}, {}, "BAW1", "untouched", 0},
        {"the plan's entry on its stand is the same aircraft", parked, {entry(1, 0, "BAW1:BAW2")}, {}, "", "stays", 0},
        {"the plan's entry by its departure callsign", parked, {entry(1, 0, "BAW9:BAW1")}, {}, "", "stays", 0},
        {"another aircraft planned, this one parked earlier", parked, {entry(1, 0, "EZY1")}, {}, "", "removed", 1},
        {"another aircraft planned, found further back than it parked", parked, {entry(1, 5, "EZY1")}, {}, "",
         "stays", 0},
        {"Sunday 23:30 is earlier than Monday's plan", overWeekEnd, {entry(1, 0, "EZY1")}, {}, "", "removed", 1},
        {"a touching entry on the neighbour, parked earlier", parked, {entry(2, 0, "EZY1", "B744")}, due({24}), "",
         "removed", 1},
        {"a touching entry on the neighbour found further back", parked, {entry(2, 6, "EZY1", "B744")}, due({24}), "",
         "stays", 0},
        {"a small neighbour clears it and its option is due", parked, {entry(2, 0, "EZY1", "C172")}, due({24}), "",
         "stays", 1},
        {"its option covers a half-hour within the fit window", parked, {}, due({22}), "", "stays", 0},
        {"its option ended before the fit window", parked, {}, due({20}), "", "removed", 0},
        {"another type's option does not keep it", parked, {},
         {gf_parkingOption("G-AAAA", "BAW", "A319", 3, {24}, "BAW1:BAW2")}, "", "removed", 0},
    };
    // The sums decide the rows about the neighbour: A320 and B744 make 0.03 and touch across the
    // two stands, while A320 and C172 make 0.0105 and clear each other.
    g_halfWingspans["A320"] = 0.01;
    g_halfWingspans["B744"] = 0.02;
    g_halfWingspans["C172"] = 0.0005;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All state is global and the review changes it, even the plan, so each row sets up
        // stands, lists and live callsigns again.
        g_stands.clear();
        threeStands(row.options);
        g_staticStayers.clear();
        g_staticRemovals.clear();
        g_staticParkedList = row.plan;
        g_liveCallsigns.clear();
        if (!row.live.empty())
            g_liveCallsigns.insert(row.live);
        // For the aircraft parked on Sunday 23:30 the review runs on Monday 00:30. Its slot is
        // then the larger number although it is an hour older, so a plain comparison of slots
        // would let it stay.
        const WeekSlot now = row.aircraft.parkedSlot == gf_makeWeekSlot(7, 47) ? gf_makeWeekSlot(1, 1) : g_wednesdayNoon;
        lf_reviewStaticAircraft(now, row.aircraft);
        EXPECT_EQ(verdict(), row.verdict);
        EXPECT_EQ(g_staticParkedList.size(), row.planLeft);
        if (row.verdict == "removed") {
            // Stops the row before the index below when the list is empty.
            ASSERT_EQ(g_staticRemovals.size(), 1u);
            EXPECT_EQ(g_staticRemovals[0].callsign, "BAW1*");
            EXPECT_EQ(g_staticRemovals[0].standNumber, 1);
        }
    }
}

TEST_F(AdjustmentTest, OptionStillDueWithinTheWindowAndIntoTheDayBefore)
{
    struct Row {
        const char* name;
        WeekSlot now;
        int32_t realFit;
        int32_t softFit;
        std::vector<StandOption> options;
        bool due;
    };
    const auto option = [](int32_t day, std::initializer_list<int> hh) {
        return gf_parkingOption("G-AAAA", "BAW", "A320", day, hh);
    };
    // A window of n covers the current half-hour and the n before it: 3 at half-hour 24 reaches
    // back to 21. Past midnight it goes on in the day before: 4 at half-hour 1 leaves 45 to 47 of
    // Tuesday, which holds 46. That step is taken only if the current day has an option for this
    // aircraft too. The limit of 47 lets the window at 23:30 reach exactly to 00:00.
    const Row rows[] = {
        {"now", gf_makeWeekSlot(3, 24), 0, -1, {option(3, {24})}, true},
        {"window 0 sees only now", gf_makeWeekSlot(3, 24), 0, -1, {option(3, {23})}, false},
        {"the soft window counts when wider", gf_makeWeekSlot(3, 24), 0, 3, {option(3, {21})}, true},
        {"later half-hours do not count", gf_makeWeekSlot(3, 24), 5, -1, {option(3, {25})}, false},
        {"into the day before when the day has an option of the kind", gf_makeWeekSlot(3, 1), 4, -1,
         {option(3, {10}), option(2, {46})}, true},
        {"no option that day: the day before is not looked at", gf_makeWeekSlot(3, 1), 4, -1, {option(2, {46})}, false},
        {"Monday's day before is Sunday", gf_makeWeekSlot(1, 0), 3, -1, {option(1, {30}), option(7, {46})}, true},
        {"a window beyond 47 is clamped", gf_makeWeekSlot(3, 47), 60, -1, {option(3, {0})}, true},
        {"a switched-off option is not due", gf_makeWeekSlot(3, 24), 0, -1, {option(3, {24})}, false},
    };
    const OccupantAircraft aircraft = gf_occupant("BAW1*", "BAW", "A320", 51.47, -0.46, 1, 2, "BAW1");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        threeStands(row.options);
        // The row is recognised by its name, so the words "switched-off" are part of the set-up
        // and must stay in it. The option itself would be due, as in the first row.
        if (std::string(row.name).find("switched-off") != std::string::npos)
            g_stands[0].switchOffOption(0);
        g_realFitReached = row.realFit;
        g_softFitReached = row.softFit;
        EXPECT_EQ(lf_optionStillDue(row.now, 1, aircraft), row.due);
    }
    // Stand 9 does not exist; the answer must be false and not an access beyond the list.
    EXPECT_FALSE(lf_optionStillDue(g_wednesdayNoon, 9, aircraft)) << "no such stand";
}

TEST_F(AdjustmentTest, StayersLatestFirstOverTheWeekEndAndLeavingOnesCreatedAgain)
{
    // Three stands with one stayer each; now Monday 01:00.
    const WeekSlot now = gf_makeWeekSlot(1, 2);
    // The letters give offsets 0, 1 and 2, so the stands lie at the longitudes of the three
    // aircraft below. The options run through half-hour 3, so they are still due at 01:00.
    for (const char* id : {"A", "B", "C"})
        g_stands.push_back(gf_parkingStand(id, 51.47, -0.46 + 0.01 * (id[0] - 'A'), 30,
                                           {gf_parkingOption("", "BAW", "A320", 1, {0, 1, 2, 3})}));
    gf_finishTestStands();
    // The widest window, so that no aircraft drops out because its option lies too far back.
    g_realFitReached = 47;
    PlanOccupancy occupancy;
    // The slots are Sunday 20:00, Monday 00:30 and Monday 00:00. Seen from Monday 01:00 the
    // aircraft have stood for 10, 1 and 2 half-hours, which gives the order BAW8, BAW9, BAW7.
    // Sorting by the slot itself would put Sunday first.
    occupancy.statics.push_back(gf_occupant("BAW7*", "BAW", "A320", 51.47, -0.46, 1, 2, "", gf_makeWeekSlot(7, 40)));
    occupancy.statics.push_back(gf_occupant("BAW8*", "BAW", "A320", 51.47, -0.45, 2, 2, "", gf_makeWeekSlot(1, 1)));
    occupancy.statics.push_back(gf_occupant("BAW9*", "BAW", "A320", 51.47, -0.44, 3, 2, "", gf_makeWeekSlot(1, 0)));
    lf_collectStaticStayers(now, occupancy);
    ASSERT_EQ(g_staticStayers.size(), 3u);
    EXPECT_EQ(g_staticStayers[0].callsign, "BAW8*");
    EXPECT_EQ(g_staticStayers[1].callsign, "BAW9*");
    EXPECT_EQ(g_staticStayers[2].callsign, "BAW7*") << "Sunday evening was parked before Monday";

    // An aircraft still under its arrival callsign whose option ends now is created again under its
    // departure callsign on the same stand, keeping its parked time.
    struct Row {
        const char* name;
        WeekSlot now;
        WeekSlot parked;
        std::vector<StandOption> options;
        std::string callsign;
        bool leaving;
        // Read only for rows that leave; the others hold 0.
        int32_t fitOffset;
    };
    const auto option = [](int32_t day, std::initializer_list<int> hh) {
        return gf_parkingOption("G-AAAA", "BAW", "A320", day, hh, "BAW1:BAW2");
    };
    // An aircraft leaves when its option covers this half-hour but not the next one, and the next
    // one after Sunday 23:30 is Monday 00:00. The offset is the time it has been parked, so that
    // the new aircraft keeps it: 24 - 22 = 2 and 47 - 40 = 7. Two days would be 96 half-hours,
    // which is cut to 47.
    const Row rows[] = {
        {"its option ends with this half-hour", gf_makeWeekSlot(3, 24), gf_makeWeekSlot(3, 22), {option(3, {22, 23, 24})},
         "BAW1*", true, 2},
        {"its option goes on", gf_makeWeekSlot(3, 24), gf_makeWeekSlot(3, 22), {option(3, {22, 23, 24, 25})}, "BAW1*",
         false, 0},
        {"already under its departure callsign", gf_makeWeekSlot(3, 24), gf_makeWeekSlot(3, 22),
         {option(3, {22, 23, 24})}, "BAW2*", false, 0},
        {"at 23:30 on Sunday the next half-hour is Monday 00:00", gf_makeWeekSlot(7, 47), gf_makeWeekSlot(7, 40),
         {option(7, {40, 47}), option(1, {0})}, "BAW1*", false, 0},
        {"at 23:30 on Sunday with nothing on Monday", gf_makeWeekSlot(7, 47), gf_makeWeekSlot(7, 40),
         {option(7, {40, 47})}, "BAW1*", true, 7},
        {"parked days ago: the offset stops at 47", gf_makeWeekSlot(3, 24), gf_makeWeekSlot(1, 24),
         {option(3, {24})}, "BAW1*", true, 47},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_stands.clear();
        g_stands.push_back(gf_parkingStand("A", 51.47, -0.46, 30, row.options));
        gf_finishTestStands();
        g_staticStayers.clear();
        g_staticRemovals.clear();
        g_staticParkedList.clear();
        g_realFitReached = 47;
        PlanOccupancy one;
        one.statics.push_back(gf_occupant(row.callsign, "BAW", "A320", 51.47, -0.46, 1, 2, "BAW1:BAW2", row.parked, "G-AAAA"));
        lf_collectStaticStayers(row.now, one);
        ASSERT_EQ(g_staticStayers.size(), 1u);
        // Collecting only marks the aircraft and leaves it among the stayers. The call below turns
        // the mark into a removal and a new plan entry, so it has to come second.
        EXPECT_EQ(g_staticStayers[0].leaving, row.leaving);
        lf_replanLeavingStayers(row.now);
        if (!row.leaving) {
            // An aircraft that does not leave must not be planned again, or its stand would get a
            // second one.
            EXPECT_TRUE(g_staticParkedList.empty());
            continue;
        }
        ASSERT_EQ(g_staticParkedList.size(), 1u);
        const StaticParkedEntry& again = g_staticParkedList[0];
        EXPECT_EQ(again.fitOffset, row.fitOffset);
        // The entry keeps both callsigns, and staysNext being false is what selects the departure
        // one.
        EXPECT_EQ(again.csPrefix, "BAW1");
        EXPECT_EQ(again.csSuffix, "BAW2");
        EXPECT_FALSE(again.staysNext) << "named by its departure callsign";
        EXPECT_EQ(again.registration, "G-AAAA");
        EXPECT_EQ(again.standNumber, 1);
        ASSERT_EQ(g_staticRemovals.size(), 1u);
        // The removal names the old callsign, under which the aircraft is parked.
        EXPECT_EQ(g_staticRemovals[0].callsign, row.callsign);
    }
}

TEST_F(AdjustmentTest, AdjustmentPlansTheFreeStandsAndReports)
{
    std::vector<std::vector<StandOption>> options;
    // S1 to S4 get options at half-hours 24, 23, 22 and 21, which are 0 to 3 half-hours back from
    // noon. The registrations differ, so no two stands want the same aircraft.
    for (int i = 0; i < 4; ++i)
        g_stands.push_back(gf_parkingStand(qel::format("S{}", i + 1), 51.47, -0.46 + 0.01 * i, 30,
                                           {gf_parkingOption(qel::format("G-AAA{}", i), "BAW", "A320", 3, {24 - i})}));
    gf_finishTestStands();
    // The option regains ordinal 1 in the adjustment. If it stayed off, no entry with offset 0
    // could be planned.
    g_stands[0].switchOffOption(0);  // by the last search: numbered again
    // 75 % of 4 stands are 3 aircraft, so the offsets 0, 1 and 2 are used and S4 stays empty.
    parking_percentage.current = 75;
    g_weekSlot = g_wednesdayNoon;
    gf_adjustStaticParking();
    ASSERT_EQ(g_staticParkedList.size(), 3u);
    // The list runs from the furthest back to the most current, so the entry created first is at
    // its end.
    EXPECT_EQ(g_staticParkedList[0].fitOffset, 2);
    EXPECT_EQ(g_staticParkedList[2].fitOffset, 0) << "the most current is created first";
    EXPECT_EQ(g_stands[0].options[0].ordinal, 1);
    EXPECT_NE(newLog().find("\nParking adjustments: 0 to be removed, 3 to be added\n"), std::string::npos);
    EXPECT_FALSE(MainWindow::softPassFound);
}

TEST_F(AdjustmentTest, SurplusGoesPlanFirstThenStayersThenLiveAndStopsWhenNothingMayGo)
{
    struct Row {
        const char* name;
        int32_t wanted;
        bool initialLoadOnly;
        size_t planLeft;
        size_t stayersLeft;
        size_t liveLeft;
        // Static aircraft only, in the order they go; live ones that are dropped do not appear
        // here.
        std::vector<std::string> removals;
    };
    // Two plan entries, two stayers (the last parked earliest), three live parked aircraft.
    const Row rows[] = {
        {"nothing surplus", 7, false, 2, 2, 3, {}},
        {"the plan's last entries first", 5, false, 0, 2, 3, {}},
        {"then the earliest parked stayer", 4, false, 0, 1, 3, {"OLD*"}},
        {"then the longest parked live aircraft", 1, false, 0, 0, 1, {"OLD*", "NEW*"}},
        {"everything may go", 0, false, 0, 0, 0, {"OLD*", "NEW*"}},
        {"INITIAL_LOAD_ONLY keeps the live ones and stops", 0, true, 0, 0, 3, {"OLD*", "NEW*"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_staticParkedList = {entry(1, 0, "BAW1"), entry(2, 1, "BAW2")};
        g_staticStayers.clear();
        g_staticRemovals.clear();
        const OccupantAircraft newer = gf_occupant("NEW*", "BAW", "A320", 0, 0, 3, 2);
        const OccupantAircraft older = gf_occupant("OLD*", "BAW", "A320", 0, 0, 4, 2);
        // The stayers are given latest first, as the collection leaves them: NEW* parked at 10:00
        // and OLD* at 05:00. The cut takes from the end, so OLD* goes first.
        g_staticStayers.emplace_back(newer.callsign, "", "", "", newer, gf_makeWeekSlot(3, 20), 3, false);
        g_staticStayers.emplace_back(older.callsign, "", "", "", older, gf_makeWeekSlot(3, 10), 4, false);
        std::vector<LiveParkedView> live{{"LIVE1", 5, 10}, {"LIVE2", 6, 20}, {"LIVE3", 7, 30}};
        INITIAL_LOAD_ONLY.current = row.initialLoadOnly;
        // The live list is shortened in place, so its size afterwards shows how many were dropped.
        lf_cutToWanted(row.wanted, live);
        EXPECT_EQ(g_staticParkedList.size(), row.planLeft);
        EXPECT_EQ(g_staticStayers.size(), row.stayersLeft);
        EXPECT_EQ(live.size(), row.liveLeft);
        std::vector<std::string> removals;
        for (const StaticRemoval& removal : g_staticRemovals)
            removals.push_back(removal.callsign);
        EXPECT_EQ(removals, row.removals);
    }
}
