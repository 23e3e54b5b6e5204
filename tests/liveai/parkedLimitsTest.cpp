// Live parked aircraft on the record: the review by parked minutes, the parked limit with live and
// statically parked aircraft, the longest parked removed on request and the shown average.
#include <gtest/gtest.h>

#include "airportdata/standUse.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/liveTestSupport.h"
#include "liveai/parkedLimits.h"
#include "liveai/parkedRules.h"

namespace {

// The time the stand clock reports. It stands still during a test, so parked minutes come out
// exact however long the test runs.
int64_t s_now = 0;
int64_t lf_testClock() { return s_now; }

class ParkedLimitsTest : public LiveTest {
protected:
    // The base fixture is set up first. The fake time starts a million minutes in, so an aircraft
    // parked 500 minutes ago still has a positive stand time. Week slots count half hours, which
    // makes slot 4 02:00.
    void SetUp() override {
        LiveTest::SetUp();
        s_now = 1'000'000 * g_clockTicksPerMinute;
        gf_setStandClock(&lf_testClock);
        g_weekSlot = gf_makeWeekSlot(1, 4);  // Monday 02:00
    }
    // Puts back the globals these tests change. The test with a wanted count of zero sets no count
    // itself and relies on maxParkCount being 0.
    void TearDown() override {
        gf_setStandClock(nullptr);
        INITIAL_LOAD_ONLY.current = INITIAL_LOAD_ONLY.defaultValue;
        MainWindow::maxParkCount = 0;
        LiveTest::TearDown();
    }

    // Adds a ready live aircraft whose stand time lies minutesAgo before the fake now. The stand
    // comes from the last two digits of the hexid, so 20001 stands on 1.
    LiveAircraft& parked(uint32_t hexid, const std::string& callsign, int64_t minutesAgo, int32_t category = 2) {
        LiveAircraft& live = gf_addTestLive(hexid, callsign, g_simReady);
        live.phase = g_phaseParked;
        live.category = category;
        live.standId = static_cast<int32_t>(hexid % 100);
        live.standTime = s_now - minutesAgo * g_clockTicksPerMinute;
        return live;
    }

    // Adds a ready static whose age is given by its week slot, not by a stand time. The returned
    // reference names a place in the list, and the limit reorders that list.
    AiAircraft& staticAt(uint32_t hexid, WeekSlot slot) {
        AiAircraft& s = g_staticParkedAircraft.emplace_back(AircraftInfo{}, 1, 47.0, 8.0, 0.0, false);
        s.hexid = hexid;
        s.simState = g_simReady;
        s.objectId = 500 + hexid;
        s.parkedSlot = slot;
        return s;
    }
};

// Category 2 may stay 90 minutes and category 3 may stay 180, and the limit itself is still
// allowed: 90 stays, 91 goes. Removal only changes simState, so the records keep their indexes.
TEST_F(ParkedLimitsTest, ReviewRemovesAfterNinetyOrOneHundredEightyMinutesAndListsTheRest) {
    parked(20001, "STAY90", 90);
    parked(20002, "GO91", 91);
    parked(20003, "HEAVY180", 180, 3);
    parked(20004, "HEAVY181", 181, 3);
    LiveAircraft& reporting = parked(20005, "REPORTS", 500);
    // Would be far over the limit with 500 minutes, but an aircraft reporting at its stand counts
    // as parked for 0.
    reporting.reportAtStand = true;
    gf_reviewLiveParked();
    EXPECT_EQ(g_liveAircraft[0].simState, g_simReady);
    EXPECT_EQ(g_liveAircraft[1].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[2].simState, g_simReady);
    EXPECT_EQ(g_liveAircraft[3].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[4].simState, g_simReady);
    // The list holds the three that stay, shortest parked first: 0, 90 and 180 minutes.
    ASSERT_EQ(g_liveParkedList.size(), 3u);
    EXPECT_EQ(g_liveParkedList[0].callsign, "REPORTS");  // reports at the stand: 0 minutes
    EXPECT_EQ(g_liveParkedList[0].parkedMinutes, 0);
    EXPECT_EQ(g_liveParkedList[1].callsign, "STAY90");
    EXPECT_EQ(g_liveParkedList[1].standNumber, 1);
    EXPECT_EQ(g_liveParkedList[2].parkedMinutes, 180);
}

TEST_F(ParkedLimitsTest, InitialLoadOnlyKeepsThemAll) {
    INITIAL_LOAD_ONLY.current = true;
    parked(20002, "GO91", 91);
    gf_reviewLiveParked();
    EXPECT_EQ(g_liveAircraft[0].simState, g_simReady);
    ASSERT_EQ(g_liveParkedList.size(), 1u);
    EXPECT_EQ(g_liveParkedList[0].parkedMinutes, 91);
}

// Ages are taken back from Monday 02:00: Monday 01:00 is 2 half hours old, Sunday 20:00 is 12 and
// Saturday 10:00 is 80. Comparing bare slots would wrongly make Monday the oldest.
TEST_F(ParkedLimitsTest, LimitRemovesTheLongestLiveAndTheYoungestStaticOverTheWeeksEnd) {
    MainWindow::maxParkCount = 2;
    parked(20001, "OLD", 60);
    parked(20002, "NEW", 5);
    staticAt(1, gf_makeWeekSlot(6, 20));  // Saturday
    staticAt(2, gf_makeWeekSlot(1, 2));   // Monday 01:00: the youngest
    staticAt(3, gf_makeWeekSlot(7, 40));  // Sunday
    gf_enforceParkedLimit(1);             // 2 live + 1 arriving > 2; with 3 statics too
    EXPECT_EQ(g_liveAircraft[0].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[1].simState, g_simReady);
    ASSERT_EQ(g_staticParkedAircraft.size(), 3u);
    // The statics are now sorted oldest first, as hexids 1, 3, 2, and only the one at the back is
    // given up.
    EXPECT_EQ(g_staticParkedAircraft.back().hexid, 2u);
    EXPECT_EQ(g_staticParkedAircraft.back().simState, g_simRemoving);
    EXPECT_EQ(g_staticParkedAircraft[0].hexid, 1u);
    EXPECT_EQ(g_staticParkedAircraft[1].simState, g_simReady);
}

TEST_F(ParkedLimitsTest, WantedCountZeroStillGivesUpOneStaticPerCall) {
    parked(20001, "LIVE", 60);
    staticAt(1, gf_makeWeekSlot(1, 1));
    staticAt(2, gf_makeWeekSlot(1, 3));
    gf_enforceParkedLimit(0);
    EXPECT_EQ(g_liveAircraft[0].simState, g_simReady);  // the live part needs a wanted count
    EXPECT_EQ(g_staticParkedAircraft.back().hexid, 2u);
    EXPECT_EQ(g_staticParkedAircraft.back().simState, g_simRemoving);
    EXPECT_EQ(g_staticParkedAircraft.front().simState, g_simReady);
}

// For the live aircraft, stand times and week slots agree on the order: LONGEST, MID, SHORT.
TEST_F(ParkedLimitsTest, LongestParkedGoFirstOnRequestAndTheAverageIsShown) {
    parked(20001, "MID", 60).parkedSlot = gf_makeWeekSlot(1, 2);
    parked(20002, "LONGEST", 120).parkedSlot = gf_makeWeekSlot(1, 0);
    parked(20003, "SHORT", 5).parkedSlot = gf_makeWeekSlot(1, 4);
    EXPECT_EQ(gf_showLiveParkedAverage(true), 3);
    // The slots are 2, 4 and 0 half hours old. Their sum of 6 over three aircraft and two half
    // hours per hour gives 1, and the added half hour makes 1.5.
    EXPECT_FLOAT_EQ(MainWindow::liveAverageFit.load(), (2 + 4 + 0) / 6.0f + 0.5f);
    gf_removeLongestParkedLive(2);
    EXPECT_EQ(g_liveAircraft[0].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[1].simState, g_simRemoving);
    EXPECT_EQ(g_liveAircraft[2].simState, g_simReady);
    // With nobody parked the average has to be 0, without the added half hour and without dividing
    // by a count of zero.
    for (LiveAircraft& live : g_liveAircraft) live.phase = g_phaseTaxi;
    EXPECT_EQ(gf_showLiveParkedAverage(true), 0);
    EXPECT_FLOAT_EQ(MainWindow::liveAverageFit.load(), 0.0f);
}

}  // namespace
