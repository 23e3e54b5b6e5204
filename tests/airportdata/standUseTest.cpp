/*
 * Checks how parked time is summed in half-hours, what the stand hooks answer while nothing is
 * installed, and how learned half-hours are stored per aircraft id. The sum works on values passed
 * in. The other two work on global state that outlives a test, so each test resets it before it
 * starts and after it ends.
 */
#include <gtest/gtest.h>

#include "airportdata/standUse.h"

TEST(ParkedDuration, CountsParkedAircraftAndTheirHalfHours)
{
    struct Case {
        int32_t simState;
        WeekSlot now, parked;
        bool counted;
        int64_t added;
    };
    // States 2 and 4 count, 1 and 3 do not. Day 3 half-hour 1 minus day 2 half-hour 47 is 49 - 47
    // = 2. Over the week's end, 0 - 334 is -334, and the week's 336 half-hours bring it to 2. A
    // parking time 10 after now still counts the aircraft but adds 0.
    const Case cases[] = {
        {2, gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 10), true, 10},
        {4, gf_makeWeekSlot(3, 1), gf_makeWeekSlot(2, 47), true, 2},
        {2, gf_makeWeekSlot(1, 0), gf_makeWeekSlot(7, 46), true, 2},  // over the week's end
        {2, gf_makeWeekSlot(3, 10), gf_makeWeekSlot(3, 20), true, 0},  // parked after now
        {1, gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 10), false, 0},
        {3, gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 10), false, 0},
    };
    for (const Case& c : cases) {
        // Starting at 5 tells adding to the sum from overwriting it.
        int64_t sum = 5;
        EXPECT_EQ(gf_addParkedDuration(sum, c.now, true, c.simState, c.parked), c.counted);
        EXPECT_EQ(sum, 5 + c.added) << gf_weekSlotText(c.now) << " " << gf_weekSlotText(c.parked);
        int64_t untouched = 0;
        gf_addParkedDuration(untouched, c.now, false, c.simState, c.parked);
        EXPECT_EQ(untouched, 0);
    }
}

TEST(StandUseHooks, EmptyMembersAnswerNone)
{
    g_standUseHooks = {};
    StandAircraft aircraft;
    EXPECT_EQ(gf_hookNearestFreeStand(52.3, 4.7, aircraft, 0.03, true), 0);
    EXPECT_FALSE(gf_hookAddRealOption(3, aircraft, true, gf_makeWeekSlot(1, 0), false));
    // These three return nothing; they pass by coming back normally with no hook installed.
    gf_hookLearnSoftOption(aircraft);
    gf_hookSearchForCoupledCs(gf_makeWeekSlot(1, 0), aircraft);
    gf_hookResetStaticParking();

    g_standUseHooks.nearestFreeStand = [](double, double, const StandAircraft&, double, bool) { return 7; };
    EXPECT_EQ(gf_hookNearestFreeStand(52.3, 4.7, aircraft, 0.03, true), 7);
    g_standUseHooks = {};
}

TEST(LearnedHalfHours, OnePairPerHexid)
{
    g_learnedHalfHours.clear();
    gf_setLearnedHalfHour(0x4840D6, 12);
    gf_setLearnedHalfHour(0x3C6444, 3);
    // Setting an id again replaces its value in place: the first pair becomes 13 and keeps its
    // position.
    gf_setLearnedHalfHour(0x4840D6, 13);
    EXPECT_EQ(g_learnedHalfHours, (std::vector<std::pair<uint32_t, int32_t>>{{0x4840D6, 13}, {0x3C6444, 3}}));
    g_learnedHalfHours.clear();
}
