// What live traffic and the simulator link reach through the hooks static parking installs.
#include "parking/parkingHooks.h"

#include <gtest/gtest.h>

#include "airportdata/apfData.h"
#include "parking/parkAirports.h"
#include "parking/standLearning.h"
#include "parkingFixture.h"
#include "simlink/hooks.h"

namespace {

// Puts both hook tables back to their defaults after each test. They are global, so without this a
// later test would still reach static parking through them.
class ParkingHooksTest : public ParkingTest {
protected:
    void TearDown() override
    {
        g_standUseHooks = StandUseHooks{};
        g_simLinkHooks = SimLinkHooks{};
        ParkingTest::TearDown();
    }
};

}  // namespace

TEST_F(ParkingHooksTest, LiveTrafficAndTheLinkReachStaticParking)
{
    gf_installParkingHooks();
    setStands({gf_standNorth("A1", 0, 30), gf_standNorth("A2", 100, 30)});
    StandAircraft aircraft = gf_testAircraft("G-EUUA", "BAW12", 0x400001);
    // The point is 99 m north, so A2 is 1 m away and A1 is 99 m away, outside the 55 m limit. The
    // answer is a stand number counted from 1, not an index.
    EXPECT_EQ(gf_hookNearestFreeStand(gf_testLatitudeAt(99), g_testLongitude, aircraft, 55.0 / 1852.0, false), 2);
    EXPECT_TRUE(gf_hookAddRealOption(2, aircraft, false, gf_makeWeekSlot(3, 20), false));
    ASSERT_EQ(g_learnedHalfHours.size(), 1u) << "a learned option sets the aircraft's half-hour";
    EXPECT_EQ(g_learnedHalfHours[0], (std::pair<uint32_t, int32_t>{0x400001, 20}));
    EXPECT_TRUE(gf_hookAddRealOption(2, aircraft, false, gf_makeWeekSlot(3, 21), false));
    EXPECT_EQ(g_learnedHalfHours[0].second, 21);
    // No slot in this test has half-hour 5, so a write by the refused call below would show.
    g_learnedHalfHours[0].second = 5;
    EXPECT_FALSE(gf_hookAddRealOption(2, aircraft, false, gf_makeWeekSlot(3, 21), false)) << "already held";
    EXPECT_EQ(g_learnedHalfHours[0].second, 5) << "nothing learned, nothing set";

    StandOption coupled = gf_learnedOption("G-EUUA", 3, {20});
    coupled.csPrefix = "BAW12";
    coupled.csSuffix = "BAW13";
    setStands({gf_standNorth("A1", 0, 30, {coupled})});
    StandAircraft flight = aircraft;
    // The flight is BAW12, the option's csPrefix, so the search hands back its csSuffix. It is
    // made at half-hour 22 although the option holds only 20.
    gf_hookSearchForCoupledCs(gf_makeWeekSlot(3, 22), flight);
    EXPECT_EQ(flight.coupledCallsign2, "BAW13");

    EXPECT_EQ(lf_userStand(g_testLatitude, g_testLongitude), "A1");

    g_apfUpdates = 2;
    gf_hookCountLearnedUpdate();
    EXPECT_EQ(g_apfUpdates.load(), 3) << "a stand made a cargo stand by live traffic counts as an update";

    // Everything is first moved away from its reset value, so the checks below prove that the
    // reset itself did the work.
    g_parkAirports = {{"EGLL", "A1"}};
    g_staticParkedList.resize(3);
    g_softLearningAllowed = true;
    g_apfUpdates = 4;
    g_parkApfInfo = ApfInfo{"London Heathrow", "simaddon", 83, "airports/learned2024/simaddon/EGLL.xml"};
    gf_hookResetStaticParking();
    EXPECT_TRUE(g_parkAirports.empty());
    EXPECT_TRUE(g_staticParkedList.empty());
    EXPECT_TRUE(g_learnedHalfHours.empty());
    EXPECT_FALSE(g_softLearningAllowed.load());
    EXPECT_EQ(g_apfUpdates.load(), 0);
    EXPECT_EQ(g_parkApfInfo.name + "|" + g_parkApfInfo.publisher, "|");
    EXPECT_EQ(g_parkApfInfo.altitude, -1);
    EXPECT_TRUE(g_parkApfInfo.learnedPath.empty());
}
