// Parked time rules: week ages over the week's end, the age order of the parked limit, the review's
// minutes and the shown average.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "liveai/parkedRules.h"

namespace {

constexpr WeekSlot lf_slot(uint32_t day, uint32_t hour, uint32_t minute = 0) {
    return gf_makeWeekSlot(day, hour * 2 + (minute >= 30 ? 1 : 0));
}

TEST(WeekSlotAge, HalfHoursBackOverTheWeeksEnd) {
    const WeekSlot mondayTwo = lf_slot(1, 2);
    struct Row {
        const char* name;
        WeekSlot slot;
        int32_t age;
    } rows[] = {
        {"now", mondayTwo, 0},
        {"Monday 01:30", lf_slot(1, 1, 30), 1},
        {"Monday 00:00", lf_slot(1, 0), 4},
        {"Sunday 23:30", lf_slot(7, 23, 30), 5},
        {"Saturday 12:00", lf_slot(6, 12), 4 + 48 + 24},
        {"Monday 02:30: almost a week ago", lf_slot(1, 2, 30), 335},
        {"Tuesday: six days ago", lf_slot(2, 2), 6 * 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_weekSlotAge(row.slot, mondayTwo), row.age);
    }
    EXPECT_EQ(gf_weekSlotAge(gf_makeWeekSlot(0, 3), lf_slot(1, 2)), 1);  // no day counts as Monday
}

TEST(ParkedEarlier, SortsStaticsFromSaturdayToMondayWithMondaysLast) {
    const WeekSlot now = lf_slot(1, 2);
    std::vector<WeekSlot> parked = {lf_slot(1, 1), lf_slot(6, 10), lf_slot(7, 22), lf_slot(6, 23), lf_slot(1, 0),
                                    lf_slot(7, 3)};
    std::sort(parked.begin(), parked.end(), [&](WeekSlot a, WeekSlot b) { return gf_parkedEarlier(a, b, now); });
    const std::vector<WeekSlot> expected = {lf_slot(6, 10), lf_slot(6, 23), lf_slot(7, 3), lf_slot(7, 22),
                                            lf_slot(1, 0), lf_slot(1, 1)};
    EXPECT_EQ(parked, expected);  // the limit removes the back one: Monday's
    // A strict weak order whatever now is: no slot is earlier than itself, and the order is asymmetric.
    for (uint32_t day = 1; day <= 7; ++day)
        for (WeekSlot a : parked) {
            const WeekSlot someNow = lf_slot(day, 12);
            EXPECT_FALSE(gf_parkedEarlier(a, a, someNow));
            for (WeekSlot b : parked)
                EXPECT_FALSE(gf_parkedEarlier(a, b, someNow) && gf_parkedEarlier(b, a, someNow));
        }
}

TEST(ParkedTime, ReviewLimitsAtNinetyAndOneHundredEightyMinutes) {
    const int64_t parkedAt = 5'000'000'000;
    const auto after = [&](int64_t minutes, int64_t seconds = 0) {
        return parkedAt + minutes * g_clockTicksPerMinute + seconds * g_clockTicksPerSecond;
    };
    EXPECT_EQ(gf_parkedMinutes(after(90, 59), parkedAt), 90);
    EXPECT_FALSE(gf_parkedTooLong(gf_parkedMinutes(after(90, 59), parkedAt), 2));
    EXPECT_TRUE(gf_parkedTooLong(gf_parkedMinutes(after(91), parkedAt), 2));
    EXPECT_FALSE(gf_parkedTooLong(gf_parkedMinutes(after(180), parkedAt), 3));
    EXPECT_TRUE(gf_parkedTooLong(gf_parkedMinutes(after(181), parkedAt), 3));
    EXPECT_TRUE(gf_parkedTooLong(91, 0));
    EXPECT_EQ(gf_parkedMinutes(parkedAt - 1, parkedAt), 0);  // a clock set back: not negative
}

TEST(ParkedAverage, HalfHoursHalvedPlusHalfAnHour) {
    EXPECT_FLOAT_EQ(gf_liveParkedAverageHours(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(gf_liveParkedAverageHours(6, 2), 2.0f);
    EXPECT_FLOAT_EQ(gf_liveParkedAverageHours(0, 3), 0.5f);
}

}  // namespace
