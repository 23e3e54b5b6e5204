// The main loop's schedules on a fake tick, the parking adjustment's two phases, the automatic range.
#include <gtest/gtest.h>

#include <string>

#include "airportdata/parkAirport.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "realtraffic/trafficReader.h"
#include "liveai/aiCycle.h"
#include "shell/autoRange.h"
#include "shell/guiRequests.h"
#include "shell/mainLoop.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

namespace {

// Which steps tick n runs, as letters: f 15 s, t 30 s, m 60 s, w 20 min, d day, p 16 s (static
// parking), l 59 s (lamps), x 61 s (twins), c 62 s (object ids).
std::string stepsOf(int32_t n)
{
    // Asks only for the schedule, without running any step, so the cases need neither a simulator
    // nor a clean run state.
    const SecondWork due = gf_secondWorkDue(n);
    std::string steps;
    // The letters follow the order of this list, not the order of the periods, so the expected
    // strings must be written the same way: 976 is 16 x 61 and gives "px", 3599 is 59 x 61 and
    // gives "lx".
    for (auto [on, letter] : {std::pair{due.fifteen, 'f'}, {due.thirty, 't'}, {due.sixty, 'm'},
                              {due.twentyMinutes, 'w'}, {due.day, 'd'}, {due.staticParkingUpdate, 'p'},
                              {due.readerLamps, 'l'}, {due.twinCheck, 'x'}, {due.callsignObjectIds, 'c'}})
        if (on) steps.push_back(letter);
    return steps;
}

TEST(MainLoopSchedule, EachTickRunsTheStepsDueAtIt)
{
    struct Case {
        int32_t n;
        const char* steps;
    } cases[] = {
        {1, ""},      {15, "f"},   {16, "p"},        {30, "ft"},   {32, "p"},     {45, "f"},
        {59, "l"},    {60, "ftm"}, {61, "x"},        {62, "c"},    {240, "ftm"},  {976, "px"},
        {1200, "ftmw"}, {1215, "f"}, {1230, "ft"},   {3599, "lx"},   {86400, "ftmwd"},
    };
    // The table also holds an exception: 240, 1200 and 86400 are multiples of 16 as well, but no p
    // is expected there, where the 15, 30 and 60 second steps are due. At 976 the twin check does
    // not displace it.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(stepsOf(row.n), row.steps);
    }
}

TEST(MainLoopSchedule, MinutesToTheNextAdjustment)
{
    // 60 s is one minute into a 20 minute cycle, so 19 are left. On the cycle's end at 1200 s the
    // answer is a full 20, not 0, and 1260 s starts again at 19.
    EXPECT_EQ(gf_minutesToNextAdjustment(60), 19);
    EXPECT_EQ(gf_minutesToNextAdjustment(1140), 1);
    EXPECT_EQ(gf_minutesToNextAdjustment(1200), 20);
    EXPECT_EQ(gf_minutesToNextAdjustment(1260), 19);
}

// The main loop's ticks run the AI cycle, which asks the (absent) simulator for its objects: every
// test starts and ends with a clean run state.
class MainLoopTicks : public ::testing::Test {
protected:
    // Cleaning at both ends protects these tests from state left by others, and others from
    // theirs, even after a failed assertion.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        g_simRunning = false;
        gf_resetMainLoopState();
        gf_resetLiveTraffic();
        g_simRequestFailures = 0;
        g_simRequestError = false;
        g_exitReason = ExitReason::NOT_YET_SET;
    }
};

// One tick of a running flight through the real step.
void tick()
{
    // Stands in for the timer: the step does its work only if this flag is set, and clears it, so
    // each call of tick() advances the counter by one.
    g_secondTick = true;
    lf_mainLoopTick();
}

TEST_F(MainLoopTicks, AnAdjustmentRequestedAt1200IsAnnouncedAt1215AndCarriedOutAt1230)
{
    gf_resetMainLoopState();
    g_simRunning = true;
    // The step counts up before it works, so starting at 1199 makes the next tick number 1200.
    g_secondCounter = 1199;
    tick();
    EXPECT_EQ(g_secondCounter.load(), 1200);
    g_parkingAdjustRequest = true;  // as the 20-minute step asks while static parking is active
    while (g_secondCounter.load() < 1214) tick();
    // At 1214 the request has been pending for 14 ticks but the 30 second schedule's first half
    // has not come round; the very next tick announces it.
    EXPECT_FALSE(g_parkingAdjustAnnounced);
    tick();
    EXPECT_TRUE(g_parkingAdjustAnnounced) << "announced at 1215";
    EXPECT_TRUE(g_trafficReader.collectCallsigns.load()) << "the callsign collection runs";
    while (g_secondCounter.load() < 1229) tick();
    // Announcing does not consume the request. It stays set for the 15 seconds in which callsigns
    // are collected, and the tick at 1230 clears both flags.
    EXPECT_TRUE(g_parkingAdjustRequest.load());
    tick();
    EXPECT_FALSE(g_parkingAdjustAnnounced);
    EXPECT_FALSE(g_parkingAdjustRequest.load()) << "carried out at 1230";
    g_trafficReader.takeSeenCallsigns();
    g_simRunning = false;
    gf_resetMainLoopState();
}

TEST_F(MainLoopTicks, TheDayStartsTheCounterAgain)
{
    gf_resetMainLoopState();
    g_simRunning = true;
    // The next tick is number 86400, the one at which the schedule's day step is due. The counter
    // then reads 0, so the following tick is 1 and the schedules repeat from the start.
    g_secondCounter = 86399;
    tick();
    EXPECT_EQ(g_secondCounter.load(), 0);
    tick();
    EXPECT_EQ(g_secondCounter.load(), 1);
    g_simRunning = false;
    gf_resetMainLoopState();
}

TEST_F(MainLoopTicks, ATickIsTakenOnceAndNoneWithoutIt)
{
    gf_resetMainLoopState();
    g_simRunning = true;
    tick();
    EXPECT_EQ(g_secondCounter.load(), 1) << "the first tick of the run has n = 1";
    EXPECT_FALSE(g_secondTick.load()) << "consumed";
    // Called directly, without setting the flag again: the counter must stay at 1, or a loop
    // spinning faster than the timer would run the schedules too fast.
    lf_mainLoopTick();
    EXPECT_EQ(g_secondCounter.load(), 1);
    g_simRunning = false;
    gf_resetMainLoopState();
}

TEST(AutoRange, RadiusByGroundHeightAndDistanceToTheParkAirport)
{
    const LatLon eham{52.308601, 4.76389};
    // A point d nm north of EHAM: one minute of latitude is one nautical mile.
    auto north = [&](double nm) { return LatLon{eham.latitude + nm / 60.0, eham.longitude}; };
    struct Case {
        const char* name;
        bool onGround;
        double altitude;
        std::optional<LatLon> airport;
        double nm;
        int32_t expected;
    } cases[] = {
        {"on the ground", true, 0, eham, 50, 10},
        {"3000 ft at 20.4 nm", false, 3000, eham, 20.4, 23},
        {"3000 ft at 6.9 nm", false, 3000, eham, 6.9, 10},
        {"3000 ft at 40 nm", false, 3000, eham, 40, 40},
        {"above AIRPORT_HEIGHT", false, 20000, eham, 5, 40},
        {"above AUTO_RANGE_ABOVE_HEIGHT", false, 41000, eham, 5, 100},
        {"no park airport", false, 3000, std::nullopt, 0, 40},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        AutoRangeInput input;
        input.onGround = row.onGround;
        input.altitudeFt = row.altitude;
        // In hundreds of feet, unlike the next field, which is in plain feet: 400 means 40000 ft,
        // so the row at 41000 ft lies above it and gets 100 nm.
        input.aboveHeightHundredsFt = 400;
        input.airportHeightFt = 18000;
        input.user = north(row.nm);
        input.parkAirport = row.airport;
        EXPECT_EQ(gf_autoRangeNm(input), row.expected);
    }
}

TEST(AutoRange, TenOnTheGroundIsTheTenFlagOnlyWithAutoRange)
{
    g_userOnGround = true;
    for (bool autoRange : {true, false}) {
        SCOPED_TRACE(autoRange);
        AUTO_RANGE.current = autoRange;
        LATERAL_RANGE.current = 40;
        gf_autoRange();
        EXPECT_EQ(LATERAL_RANGE.current.load(), 10);
        // The radius is kept in metres: 10 nm x 1852 = 18520.
        EXPECT_EQ(g_trafficRadiusMetres.load(), 18520);
        // The range becomes 10 on the ground in both passes; the flag alone records whether the
        // automatic range was switched on.
        EXPECT_EQ(g_autoRangeTen.load(), autoRange);
    }
    AUTO_RANGE.current = true;
    g_autoRangeRequest = true;
    LATERAL_RANGE.current = 40;
    lf_handleGuiRequests();
    EXPECT_EQ(LATERAL_RANGE.current.load(), 10) << "the check box's request is carried out";
    EXPECT_FALSE(g_autoRangeRequest.load());
    // Puts back the wider radius and the flag, which are global and outlive this test.
    gf_setTrafficRadius(40);
    g_autoRangeTen = false;
}

} // namespace

namespace {

TEST_F(MainLoopTicks, TheTwentyMinuteStepAsksForAnAdjustmentOnlyWhileStaticParkingRuns)
{
    struct Case {
        bool active;
        bool initialLoadOnly;
        bool asked;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.active);
        gf_resetMainLoopState();
        g_simRunning = true;
        g_staticParkingActive = row.active;
        INITIAL_LOAD_ONLY.current = row.initialLoadOnly;
        // One tick before the 20 minute step, so a single tick per row is enough to reach it.
        g_secondCounter = 1199;
        tick();
        EXPECT_EQ(g_parkingAdjustRequest.load(), row.asked);
        // Expected in all rows: the displayed minutes start again at 20 even when no adjustment
        // was asked for.
        EXPECT_EQ(MainWindow::nextAdjustmentMinutes.load(), 20);
    }
    // The fixture's clean() does not name these two settings, so the test resets them itself.
    g_staticParkingActive = false;
    INITIAL_LOAD_ONLY.current = false;
    g_simRunning = false;
    gf_resetMainLoopState();
}

} // namespace
