// The park airport chosen, loaded, planned and left as the simulated simulator reports the user
// aircraft: on a stand at EGLL, then flown 25 nm north.
#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/settings.h"
#include "parking/parkAirportChoice.h"
#include "parking/parkAirports.h"
#include "parking/parkingHooks.h"
#include "parking/plan.h"
#include "parking/standLearning.h"
#include "parkingFixture.h"
#include "simlink/simLinkFixture.h"
#include "simlink/userAircraft.h"

namespace {

// A relative path, which works only after the set-up has made the test folder the current one.
const std::string g_airportPath = "airports/my_simaddon2024/EGLL.xml";

// An airport file with stands 510, 512, 514 and 516, each with one option for Wednesday 12:00.
// They lie 0.0009 degrees of latitude apart, about 100 m, so their 30 m radii do not overlap.
std::string lf_airportFile()
{
    std::string text =
        "<?xml version=\"1.0\"?>\n<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" "
        "value=\"10.4.3\"/><info name=\"date\" value=\"Dec 21,2026\"/></meta>\n<parameters>"
        "<parameter name=\"airport_name\" value=\"London Heathrow\"/><parameter name=\"publisher\" value=\"simaddon\"/>"
        "<parameter name=\"altitude\" value=\"83\"/></parameters>\n<parkpositions>\n";
    for (int i = 0; i < 4; ++i)
        text += qel::format("<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"-0.461900\" heading=\"0\" radius=\"30\">"
                            "<opt reg=\"G-AB{:02}\" airl=\"BAW\" type=\"A320\" day=\"3\" hh=\"24\" cs=\"BAW{}\"/></parkpos>\n",
                            510 + 2 * i, 51.4706 + 0.0009 * i, i, i);
    return text + "</parkpositions>\n";
}

class ChoiceOnSimulatorTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        m_previousFolder = std::filesystem::current_path();
        // Must come before the airport file is written and anything is loaded, since those paths
        // are relative. The previous folder is kept for the tear-down.
        std::filesystem::current_path(m_dir.path());
        gf_prepareParkingState();
        g_userOnGround = false;
        g_userPositionKnown = false;
        gf_installParkingHooks();
        gf_resetParkAirportChoice();
        g_staticParkedList.clear();
        // The day and half-hour of the options in the airport file; in another slot they would not
        // be current.
        g_weekSlot = gf_makeWeekSlot(3, 24);
        writeFile(g_airportPath, lf_airportFile());
        // The position of the first stand, which is why 510 is expected as the reserved one.
        m_sim->placeUserOnStand(51.4706, -0.4619, 1.5);
    }
    void TearDown() override
    {
        SimLinkTest::TearDown();
        gf_resetParkAirportChoice();
        g_staticParkedList.clear();
        gf_clearParkingState();
        g_standUseHooks = StandUseHooks{};
        // The working folder belongs to the whole process, so later tests need it back.
        std::filesystem::current_path(m_previousFolder);
    }

    // The user flown to a point that many nm north of EGLL (in hops the link does not take for a
    // teleport), with its position reported.
    void flyNorth(double nm)
    {
        // One minute of latitude is one nautical mile: 25 nm add 0.4167 degrees and give 51.8873.
        // The second point, a degree further on, keeps the aircraft heading north.
        const double latitude = 51.4706 + nm / 60.0;
        m_sim->flyUserAlong({{latitude, -0.4619, 3000}, {latitude + 1.0, -0.4619, 3000}}, 1.0);
        gf_requestUserPosition();
        frames(3);
        // The report arrives later than the request. The tolerance of 0.01 degrees is 0.6 nm.
        ASSERT_TRUE(waitFor([&] { return std::abs(gf_userAircraft().latitude - latitude) < 0.01; }));
    }

private:
    std::filesystem::path m_previousFolder;
};

}  // namespace

TEST_F(ChoiceOnSimulatorTest, OnTheGroundAtEgllThenOutOfSight)
{
    connect();
    flightRunning();
    // Ground state and position arrive separately, and both must be known before the airport can
    // be chosen.
    ASSERT_TRUE(waitFor([] { return g_userOnGround.load(); }));
    gf_requestUserPosition();
    frames(2);
    ASSERT_TRUE(waitFor([] { return g_userPositionKnown.load(); }));

    // This call chooses the airport; the stands and the plan are checked after the next one.
    gf_updateStaticParking(true);
    EXPECT_NE(log().find("User aircraft on the ground at EGLL"), std::string::npos);
    ASSERT_TRUE(g_parkAirportChosen);
    gf_updateStaticParking(false);
    EXPECT_EQ(g_stands.size(), 4u);
    EXPECT_EQ(g_reservedStand, "510") << "the user's stand";
    EXPECT_EQ(readFile("airports/my_park_airports.txt"), "EGLL,510\r\n");
    ASSERT_EQ(g_staticParkedList.size(), 1u) << "4 stands at 30 % (no learned file)" << log();
    // Copied now because leaving the airport resets its data, while the file is looked for
    // afterwards.
    const std::filesystem::path learned = g_parkApfInfo.learnedPath;
    // Stands for one learned change, so that leaving has something to save; the last check looks
    // for this count.
    g_apfUpdates = 1;

    for (const double nm : {8.0, 16.0, 25.0}) {
        flyNorth(nm);
        for (int i = 0; i < 50 && g_userOnGround; ++i)
            frames(10);  // the once-a-second ground data
        ASSERT_FALSE(g_userOnGround) << "at " << nm;
        gf_updateStaticParking(false);
    }
    // The distance in the message shows that the airport was given up on the last hop.
    EXPECT_NE(log().find(" EGLL (LHR) is out of sight (25.0 nm), parked aircraft will be removed"), std::string::npos)
        << log();
    EXPECT_TRUE(g_staticParkedList.empty());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_FALSE(gf_parkAirportView().isSet());
    EXPECT_TRUE(std::filesystem::exists(learned));
    EXPECT_NE(log().find(" saved with 1 update "), std::string::npos) << log();
}
