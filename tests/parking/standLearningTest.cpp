// Learning stand use from live aircraft: real options with their gap filling, soft options with
// their throttle, and what is never learned.
#include "parking/standLearning.h"

#include <gtest/gtest.h>

#include "airportdata/parkAirport.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "parking/standChoice.h"
#include "parkingFixture.h"

namespace {

// Drives the learning of stand use with one aircraft and inspects the options and slot records it
// leaves on the stand. An option holds the half-hours of one weekday, while a record, kept under
// the aircraft's hex id, remembers the last slot and the ordinal of the option it belongs to. The
// real and soft functions are first called directly with a slot of the test's choice; the last
// tests go through the entry point that takes its time from the system clock, which the fixture
// therefore fixes. A successful update raises a shared counter, so tables set it to zero before
// each row.
constexpr uint32_t HEXID = 0x400001;
const StandAircraft g_aircraft = gf_testAircraft("G-EUUA", "BAW12", HEXID);

// Wednesday 23 December 2026, 10:05 UTC: day 3, half-hour 20.
int64_t lf_wednesdayMorning() { return 1798020300; }

std::string lf_hours(const StandOption& option) { return gf_bitset2hours(option.halfHours); }

class StandLearningTest : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        gf_setSystemClock(lf_wednesdayMorning);
    }
    // The replaced clock is shared by the whole process, so it is taken out again here; otherwise
    // later tests would run at this fixed time.
    void TearDown() override
    {
        gf_setSystemClock(nullptr);
        ParkingTest::TearDown();
    }

    // Fetches the stand anew at each use, because setStands replaces the list and a reference kept
    // across that call could dangle. With an empty list at() throws instead of reading out of
    // bounds.
    Stand& stand() { return g_stands.at(0); }
};

}  // namespace

TEST_F(StandLearningTest, TrackedUpdatesFillGapsOfUpToFiveHalfHours)
{
    struct Row {
        const char* name;
        WeekSlot recorded;
        WeekSlot now;
        bool leaving;
        std::string expectedHours;
    };
    // The gap is the current half-hour minus the recorded one: 23 - 20 = 3 adds 21, 22 and 23,
    // whereas 27 - 20 = 7 is too long and adds 27 alone.
    const Row rows[] = {
        {"a gap of 3 fills 21 and 22", gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 23), true, "20,21,22,23"},
        {"a gap of 5 is the longest filled", gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 25), true, "20,21,22,23,24,25"},
        {"a gap of 7 fills nothing", gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 27), true, "20,27"},
        {"the next half-hour", gf_makeWeekSlot(3, 20), gf_makeWeekSlot(3, 21), false, "20,21"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setStands({gf_standNorth("A1", 0, 30, {gf_learnedOption("G-EUUA", 3, {20})})});
        // The record holds the last slot seen and the ordinal of its option, counted from 1, so 1
        // means options[0].
        stand().realSlots[HEXID] = {row.recorded, 1};
        g_apfUpdates = 0;
        EXPECT_TRUE(gf_addRealOption(1, g_aircraft, true, row.now, row.leaving));
        EXPECT_EQ(lf_hours(stand().options[0]), row.expectedHours);
        EXPECT_EQ(g_apfUpdates.load(), 1);
        // The callsign goes into the option when the stay is continuous. After the gap of 7 the
        // half-hour is added but the prefix stays empty.
        EXPECT_EQ(stand().options[0].csPrefix, row.expectedHours == "20,27" ? "" : "BAW12");
        if (row.leaving) {
            EXPECT_FALSE(stand().realSlots.contains(HEXID));
        } else {
            EXPECT_EQ(stand().realSlots.at(HEXID).slot, row.now) << "the record follows the aircraft";
        }
    }
    // The counter was set to zero for each row, so the shown figure is that of the last row and
    // not a total of four.
    EXPECT_EQ(MainWindow::learnedUpdates.load(), 1) << "the shown count follows";
}

// The record says half-hour 46 of day 3; the update comes at half-hour 1 of day 4 (gap 3).
TEST_F(StandLearningTest, AGapAcrossMidnightFillsYesterdayAndANewOptionForToday)
{
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "leaving" : "staying");
        // Today's option already exists with half-hour 10. It is there to show that the stretch
        // after midnight does not get merged into it.
        setStands({gf_standNorth("A1", 0, 30, {gf_learnedOption("G-EUUA", 3, {46}), gf_learnedOption("G-EUUA", 4, {10})})});
        stand().realSlots[HEXID] = {gf_makeWeekSlot(3, 46), 1};
        EXPECT_TRUE(gf_addRealOption(1, g_aircraft, true, gf_makeWeekSlot(4, 1), leaving));
        ASSERT_EQ(stand().options.size(), 3u);
        // From 46 to 1 the steps are 47, 0 and 1, a gap of 3 and so short enough to fill. The part
        // up to 47 goes to the option the record names, and the part from 0 on goes to a new
        // option.
        EXPECT_EQ(lf_hours(stand().options[0]), "46,47") << "yesterday's option ends at midnight";
        EXPECT_EQ(lf_hours(stand().options[1]), "1,10") << "today's option gets the half-hour";
        EXPECT_EQ(lf_hours(stand().options[2]), "0,1") << "a new option for today";
        EXPECT_EQ(stand().options[2].day, 4);
        EXPECT_EQ(stand().options[2].csPrefix, "BAW12");
        if (leaving) {
            EXPECT_FALSE(stand().realSlots.contains(HEXID));
        } else {
            ASSERT_TRUE(stand().realSlots.contains(HEXID));
            EXPECT_EQ(stand().realSlots.at(HEXID).slot, gf_makeWeekSlot(4, 1));
            // The record moves on to the new option, the third in the list, so the next tracked
            // update extends that one and not yesterday's.
            EXPECT_EQ(stand().realSlots.at(HEXID).ordinal, 3);
        }
    }
}

TEST_F(StandLearningTest, RealOptionCases)
{
    struct Row {
        const char* name;
        std::vector<StandOption> options;
        bool hasEntry;  // realSlots holds {day 3 half-hour 19, ordinal 1} for the aircraft
        bool track;
        WeekSlot slot;
        bool leaving;
        bool result;
        std::vector<std::string> expectedHours;
        bool entryAfter;
    };
    StandOption archived = gf_learnedOption("G-EUUA", 3, {19});
    // Clearing this flag makes the option an archived one: it still covers its half-hours but does
    // not take new ones.
    archived.learned = false;
    StandOption other = gf_learnedOption("G-OTHR", 3, {19});
    StandOption softOne = gf_learnedOption("G-EUUA", 3, {19}, true);
    // Two rules decide whether a record exists afterwards. A new option leaves one even when the
    // call is untracked or the aircraft is leaving, as the soft and departure rows show. Adding to
    // an existing option makes one only when the call is tracked. A record that was there before
    // goes away only in the first row, where the aircraft leaves.
    const Row rows[] = {
        {"the half-hour is already held: nothing, but the entry goes when leaving",
         {gf_learnedOption("G-EUUA", 3, {20})}, true, true, gf_makeWeekSlot(3, 20), true, false, {"20"}, false},
        {"the half-hour is already held, staying", {gf_learnedOption("G-EUUA", 3, {20})}, true, true,
         gf_makeWeekSlot(3, 20), false, false, {"20"}, true},
        {"an archived option is never extended", {archived}, true, true, gf_makeWeekSlot(3, 20), false, false, {"19"},
         true},
        {"no option today: a new one with the half-hour alone, no gap filled, the old entry kept", {other}, true, true,
         gf_makeWeekSlot(3, 21), false, true, {"19", "21"}, true},
        {"a soft option is not the real one", {softOne}, false, false, gf_makeWeekSlot(3, 20), false, true,
         {"19", "20"}, true},
        {"a departure without an option leaves an entry", {}, false, true, gf_makeWeekSlot(3, 20), true, true, {"20"},
         true},
        {"untracked arrival adds the half-hour", {gf_learnedOption("G-EUUA", 3, {19})}, false, false,
         gf_makeWeekSlot(3, 22), false, true, {"19,22"}, false},
        {"a tracked update without an entry makes one", {gf_learnedOption("G-EUUA", 3, {19})}, false, true,
         gf_makeWeekSlot(3, 22), false, true, {"19,22"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setStands({gf_standNorth("A1", 0, 30, row.options)});
        if (row.hasEntry)
            stand().realSlots[HEXID] = {gf_makeWeekSlot(3, 19), 1};
        g_apfUpdates = 0;
        EXPECT_EQ(gf_addRealOption(1, g_aircraft, row.track, row.slot, row.leaving), row.result);
        // The return value and the counter must agree: true means exactly one more update to save,
        // false means none.
        EXPECT_EQ(g_apfUpdates.load(), row.result ? 1 : 0);
        std::vector<std::string> hours;
        for (const StandOption& option : stand().options)
            hours.push_back(lf_hours(option));
        EXPECT_EQ(hours, row.expectedHours);
        EXPECT_EQ(stand().realSlots.contains(HEXID), row.entryAfter);
        // In these rows the learning did not follow the record, so it still says half-hour 19
        // although the call was for 20 or 21.
        if (row.hasEntry && row.entryAfter) {
            EXPECT_EQ(stand().realSlots.at(HEXID).slot, gf_makeWeekSlot(3, 19)) << "an old entry stays unchanged";
        }
    }
}

TEST_F(StandLearningTest, NothingIsLearnedWithoutStandRegistrationOrCallsign)
{
    setStands({gf_standNorth("A1", 0, 30)});
    StandAircraft noRegistration = g_aircraft;
    noRegistration.registration.clear();
    StandAircraft noCallsign = g_aircraft;
    noCallsign.callsign.clear();
    EXPECT_FALSE(gf_addRealOption(1, noRegistration, false, gf_makeWeekSlot(3, 20), false));
    EXPECT_FALSE(gf_addRealOption(1, noCallsign, false, gf_makeWeekSlot(3, 20), false));
    // The list has one stand, so number 2 finds nothing. The empty list below checks the same for
    // number 1.
    EXPECT_FALSE(gf_addRealOption(2, g_aircraft, false, gf_makeWeekSlot(3, 20), false));
    setStands({});
    EXPECT_FALSE(gf_addRealOption(1, g_aircraft, false, gf_makeWeekSlot(3, 20), false));
    EXPECT_EQ(g_apfUpdates.load(), 0);
}

TEST_F(StandLearningTest, AHalfHourBeyondTheDayIsLoggedAndLearnsNothing)
{
    setStands({gf_standNorth("A1", 0, 30)});
    // Half-hours run from 0 to 47, so 48 is the first one outside the day. The error is caught and
    // logged inside the call, and the caller just sees false.
    EXPECT_FALSE(gf_addRealOption(1, g_aircraft, false, gf_makeWeekSlot(3, 48), false));
    EXPECT_FALSE(lf_addSoftOption(1, g_aircraft, false, gf_makeWeekSlot(3, 60)));
    // The failure must not leave a half-made option behind, neither from the real nor from the
    // soft attempt.
    EXPECT_TRUE(stand().options.empty());
    EXPECT_NE(logText().find("===> Add real option exception, hh_now: 48, "), std::string::npos) << logText();
    EXPECT_NE(logText().find("===> Add soft option exception, hh_now: 60, "), std::string::npos) << logText();
}

// The plan switches options off (ordinal 0) for the time of one plan; learning meanwhile appends a
// new option and keeps the switched-off one, which the save numbers again.
TEST_F(StandLearningTest, LearningAfterThePlanSwitchedOffTheLastOptionKeepsIt)
{
    setStands({gf_standNorth("A1", 0, 30, {gf_learnedOption("G-OTHR", 3, {5}), gf_learnedOption("G-EUUA", 3, {19})})});
    // The argument is a position counted from 0, unlike the ordinals, so this switches off the
    // G-EUUA option.
    stand().switchOffOption(1);
    // Had the option been on, half-hour 20 would have joined it as "19,20". Switched off it is
    // passed over, and the new option must be added behind it without replacing it.
    EXPECT_TRUE(gf_addRealOption(1, g_aircraft, false, gf_makeWeekSlot(3, 20), false));
    ASSERT_EQ(stand().options.size(), 3u);
    EXPECT_EQ(stand().options[1].registration, "G-EUUA");
    EXPECT_EQ(lf_hours(stand().options[1]), "19");
    EXPECT_EQ(lf_hours(stand().options[2]), "20");
    // Numbering goes by position, so the switched-off option gets ordinal 2 back and the new one
    // becomes 3.
    gf_numberOptions(stand());
    EXPECT_EQ(stand().options[1].ordinal, 2);
    EXPECT_EQ(stand().options[2].ordinal, 3);
}

TEST_F(StandLearningTest, SoftOptionsFollowTheirOwnSlotsAndNeverErase)
{
    setStands({gf_standNorth("A1", 0, 30)});
    EXPECT_TRUE(lf_addSoftOption(1, g_aircraft, false, gf_makeWeekSlot(3, 20)));
    ASSERT_EQ(stand().options.size(), 1u);
    EXPECT_TRUE(stand().options[0].soft);
    // The call was untracked, but a new option leaves a record here too. It goes into softSlots,
    // and realSlots stays empty, so the two kinds of learning do not disturb each other.
    EXPECT_EQ(stand().softSlots.at(HEXID).slot, gf_makeWeekSlot(3, 20));
    EXPECT_TRUE(stand().realSlots.empty());
    // Tracked now, the update finds the record at 20 and fills the gap of 3 with 21 and 22. The
    // same call again finds 23 already held and returns false, which is why the counter stops at
    // 2.
    EXPECT_TRUE(lf_addSoftOption(1, g_aircraft, true, gf_makeWeekSlot(3, 23)));
    EXPECT_EQ(lf_hours(stand().options[0]), "20,21,22,23");
    EXPECT_FALSE(lf_addSoftOption(1, g_aircraft, true, gf_makeWeekSlot(3, 23)));
    EXPECT_TRUE(stand().softSlots.contains(HEXID));
    EXPECT_EQ(g_apfUpdates.load(), 2);
    StandOption archived = gf_learnedOption("G-EUUA", 3, {10}, true);
    archived.learned = false;
    setStands({gf_standNorth("A1", 0, 30, {archived})});
    EXPECT_FALSE(lf_addSoftOption(1, g_aircraft, false, gf_makeWeekSlot(3, 11))) << "archived: never extended";
    EXPECT_EQ(lf_hours(stand().options[0]), "10");
}

TEST_F(StandLearningTest, SoftLearningThrottle)
{
    struct Row {
        const char* name;
        int recorded;  // -1: no entry
        int now;
        bool force;
        bool due;
    };
    // An aircraft is due again three half-hours after its last entry. The entry holds no day, so a
    // difference over midnight has to wrap: from 47 to 1 is 1 + 48 - 47 = 2 and too soon, from 47
    // to 2 is 3 and due.
    const Row rows[] = {
        {"no entry", -1, 20, false, true},
        {"the same half-hour", 20, 20, false, false},
        {"two later", 20, 22, false, false},
        {"three later", 20, 23, false, true},
        {"47 of yesterday is recent at 0", 47, 0, false, false},
        {"and at 1", 47, 1, false, false},
        {"not at 2", 47, 2, false, true},
        {"forced", 20, 20, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_learnedHalfHours.clear();
        if (row.recorded >= 0)
            g_learnedHalfHours.emplace_back(HEXID, row.recorded);
        // The question also has an effect: when the answer is yes, the current half-hour is stored
        // for the aircraft, and when it is no, the old value stays.
        EXPECT_EQ(lf_softLearningDue(gf_makeWeekSlot(4, static_cast<uint32_t>(row.now)), HEXID, row.force), row.due);
        // An existing entry is changed in place; a second one for the same aircraft would show up
        // here.
        ASSERT_EQ(g_learnedHalfHours.size(), 1u);
        EXPECT_EQ(g_learnedHalfHours[0].second, row.due ? row.now : row.recorded);
    }
}

TEST_F(StandLearningTest, SoftLearningNearTheParkAirport)
{
    gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);  // gates first without a draw
    g_softLearningAllowed = true;
    // Each variant changes one field of a copy. One sixtieth of a degree of latitude is one
    // nautical mile, so 5.1 / 60 and 4.9 / 60 lie just outside and just inside a limit of 5 nm.
    const auto withStand = [] { StandAircraft a = g_aircraft; a.standId = 1; return a; }();
    const auto far = [] { StandAircraft a = g_aircraft; a.latitude = g_testLatitude + 5.1 / 60.0; return a; }();
    const auto near = [] { StandAircraft a = g_aircraft; a.latitude = g_testLatitude + 4.9 / 60.0; return a; }();
    struct Row {
        const char* name;
        StandAircraft aircraft;
        std::vector<StandOption> options;
        bool learns;
    };
    // The clock stands at half-hour 20 of day 3. A real option of that day at 20 or 19 means that
    // the aircraft's stand is already known, while one at 18 or on day 2 does not prevent soft
    // learning.
    const Row rows[] = {
        {"at 4.9 nm", near, {}, true},
        {"at 5.1 nm", far, {}, false},
        {"an aircraft with a stand", withStand, {}, false},
        {"a real option of today at this half-hour", g_aircraft, {gf_learnedOption("G-EUUA", 3, {20})}, false},
        {"or the one before", g_aircraft, {gf_learnedOption("G-EUUA", 3, {19})}, false},
        {"not two before", g_aircraft, {gf_learnedOption("G-EUUA", 3, {18})}, true},
        {"a real option of another day", g_aircraft, {gf_learnedOption("G-EUUA", 2, {20})}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setStands({gf_standNorth("OPT", 200, 30, row.options), gf_standNorth("FREE", 100, 30)});
        // The rows share one hex id and one fixed time, so without this the entry left by the
        // first row would make the throttle refuse the later ones.
        g_learnedHalfHours.clear();
        gf_learnSoftOption(row.aircraft);
        // Soft options are gathered from both stands, because the row is about whether something
        // is learned and not about which stand is chosen.
        std::vector<const StandOption*> learned;
        for (const Stand& stand : g_stands)
            for (const StandOption& option : stand.options)
                if (option.soft)
                    learned.push_back(&option);
        ASSERT_EQ(learned.size(), row.learns ? 1u : 0u);
        if (row.learns) {
            EXPECT_EQ(lf_hours(*learned[0]), "20");
            EXPECT_EQ(learned[0]->day, 3);
        }
    }
}

TEST_F(StandLearningTest, SoftLearningNeedsTheSettingThePermissionAndAParkAirport)
{
    setStands({gf_standNorth("FREE", 100, 30)});
    g_softLearningAllowed = true;
    // Each of the three calls lacks exactly one condition, first the setting, then the permission,
    // then the park airport, with the other two in place.
    LEARN_SOFT.current = false;
    gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);
    gf_learnSoftOption(g_aircraft);
    LEARN_SOFT.current = true;
    g_softLearningAllowed = false;
    gf_learnSoftOption(g_aircraft);
    g_softLearningAllowed = true;
    gf_resetParkAirport();
    gf_learnSoftOption(g_aircraft);
    EXPECT_TRUE(g_stands[0].options.empty());
    // No throttle entry was made either, so a refused call does not delay learning once the
    // conditions are met.
    EXPECT_TRUE(g_learnedHalfHours.empty());
}

// Once an aircraft has a soft stand, a later half-hour extends it there at once; within the same
// half-hour it waits for the throttle, which then refuses.
TEST_F(StandLearningTest, ASoftStandIsExtendedBeforeTheThrottleIsAsked)
{
    gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);
    g_softLearningAllowed = true;
    setStands({gf_standNorth("FREE", 100, 30)});
    gf_learnSoftOption(g_aircraft);
    ASSERT_EQ(g_stands[0].options.size(), 1u);
    ASSERT_EQ(g_learnedHalfHours.size(), 1u);
    // The clock has not moved, so the half-hour is already held and the throttle refuses a new
    // option.
    gf_learnSoftOption(g_aircraft);
    EXPECT_EQ(g_stands[0].options.size(), 1u) << "the same half-hour";
    // The clock is fixed at half-hour 20, so the passing of time is imitated by moving the learned
    // state back to 19. The record and the option's half-hours must change together, or they would
    // contradict each other.
    g_stands[0].softSlots.at(HEXID).slot = gf_makeWeekSlot(3, 19);
    g_stands[0].options[0].halfHours.reset(20);
    g_stands[0].options[0].halfHours.set(19);
    gf_learnSoftOption(g_aircraft);
    // The throttle entry still says 20 and would refuse, so half-hour 20 can only have been added
    // by the extension that comes before it.
    EXPECT_EQ(lf_hours(g_stands[0].options[0]), "19,20");
    EXPECT_EQ(g_learnedHalfHours[0].second, 20);
}
