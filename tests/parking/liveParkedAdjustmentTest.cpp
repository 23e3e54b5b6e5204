// The adjustment with live aircraft parked at the park airport's stands.
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/liveAircraft.h"
#include "liveai/parkedRules.h"
#include "parking/adjustment.h"
#include "planFixture.h"

namespace {

// A thousand minutes, so that stand times up to 55 minutes earlier stay positive.
constexpr int64_t g_now = 1000 * g_clockTicksPerMinute;

int64_t lf_testClock()
{
    return g_now;
}

class LiveParkedAdjustmentTest : public PlanFixture {
protected:
    // The live lists are globals, so they are emptied both before and after each test. The fixed
    // stand clock makes the parked times exact.
    void SetUp() override
    {
        PlanFixture::SetUp();
        clear();
        gf_setStandClock(&lf_testClock);
        g_weekSlot = gf_makeWeekSlot(3, 24);
        // 20 stands 300 m apart, each with an option of now: 30 % wants 6.
        for (int i = 0; i < 20; ++i)
            g_stands.push_back(gf_parkingStand(qel::format("S{}", i + 1), 51.47, -0.46 + 0.005 * i, 30,
                                               {gf_parkingOption(qel::format("G-AA{:02}", i), "BAW", "A320", 3, {24})}));
        gf_finishTestStands();
        // Ten live aircraft parked on S1..S10, 10, 15, ... 55 minutes.
        for (int i = 0; i < 10; ++i) {
            LiveAircraft live;
            live.callsign = qel::format("LIVE{}", i + 1);
            live.hexid = 0x400000u + static_cast<uint32_t>(i);
            live.objectId = 100 + static_cast<uint32_t>(i);
            live.phase = g_phaseParked;
            live.simState = g_simReady;
            // Stand numbers run from 1 in list order, so S1 to S10 are taken and S11 to S20 stay
            // free.
            live.standId = i + 1;
            live.category = 2;
            // The higher the index, the longer parked: index 0 for 10 minutes, index 9 for 10 + 45
            // = 55. Object ids rise the same way.
            live.standTime = g_now - (10 + 5 * i) * g_clockTicksPerMinute;
            g_liveAircraft.push_back(live);
        }
    }
    void TearDown() override
    {
        gf_setStandClock(nullptr);
        clear();
        PlanFixture::TearDown();
    }
    static void clear()
    {
        g_liveAircraft.clear();
        g_staticParkedAircraft.clear();
        g_pendingRemovals.clear();
        g_liveParkedList.clear();
        g_staticStayers.clear();
        g_staticRemovals.clear();
        g_staticParkingBusy = false;
    }
    static std::vector<uint32_t> removed()
    {
        return {g_pendingRemovals.begin(), g_pendingRemovals.end()};
    }
};

}  // namespace

TEST_F(LiveParkedAdjustmentTest, SurplusLiveParkedAircraftGoLongestParkedFirst)
{
    // Ten live aircraft against six wanted leaves four too many. Indexes 6 to 9, parked 40 to 55
    // minutes, have object ids 106 to 109.
    gf_adjustStaticParking();
    EXPECT_NE(newLog().find("\nParking adjustments: 4 more live ac than wanted\n"), std::string::npos);
    EXPECT_EQ(removed(), (std::vector<uint32_t>{106, 107, 108, 109})) << "the four parked longest";
    EXPECT_TRUE(g_staticParkedList.empty()) << "six live aircraft fill the wanted count";
}

TEST_F(LiveParkedAdjustmentTest, InitialLoadOnlyNeverRemovesLiveParkedAircraftAndEnds)
{
    // The surplus of four is the same as in the test before; the setting alone keeps them in
    // place.
    INITIAL_LOAD_ONLY.current = true;
    gf_adjustStaticParking();
    EXPECT_TRUE(removed().empty());
    EXPECT_EQ(newLog().find("more live ac than wanted"), std::string::npos);
    EXPECT_TRUE(g_staticParkedList.empty());
}

TEST_F(LiveParkedAdjustmentTest, LiveParkedStandsAndCallsignsAreNotPlanned)
{
    // 60 % of 20 stands is 12, and ten are filled by live aircraft. Index 10 is stand 11, the
    // first free one; with its option ruled out, the two places go to stands 12 and 13.
    parking_percentage.current = 60;  // 12 wanted: two more than the live ones
    // A free stand's option carries the callsign of a live parked aircraft: ruled out.
    g_stands[10].options[0].csPrefix = "LIVE3";
    gf_adjustStaticParking();
    EXPECT_TRUE(removed().empty());
    std::vector<int32_t> planned;
    for (const StaticParkedEntry& entry : g_staticParkedList)
        planned.push_back(entry.standNumber);
    EXPECT_EQ(planned, (std::vector<int32_t>{12, 13}));
}
