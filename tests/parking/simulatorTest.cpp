// Static parking on the simulated simulator: the user's stand through the link's position
// records, the stand kept when a flight is loaded, and user-stand lookups on the link's thread
// while the run thread reloads the stands.
#include <atomic>
#include <thread>

#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "parking/parkAirports.h"
#include "parking/parkingHooks.h"
#include "parking/standChoice.h"
#include "parkingFixture.h"
#include "simlink/simLinkFixture.h"

namespace {

// Runs the parking code against a simulated simulator, with the two-stand airport file and the
// airport list written into the fixture's own folder. The fixture makes that folder current,
// resets the parking state, installs the hooks and loads the stands before it puts the user on one
// of them. The first test connects and follows the user's stand from the link to the window text
// and on into the list file. The second does not connect and lets two threads work on the shared
// stand list.
const std::string g_airportFile =
    "<?xml version=\"1.0\"?>\n"
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n"
    "<parameters>\n<parameter name=\"airport_name\" value=\"London Heathrow\"/>\n"
    "<parameter name=\"publisher\" value=\"simaddon\"/>\n<parameter name=\"altitude\" value=\"83\"/>\n</parameters>\n"
    "<parkpositions>\n"
    "<parkpos id=\"512\" latitude=\"51.470600\" longitude=\"-0.461900\" heading=\"90.0\" radius=\"30.0\" cargo=\"false\" ramp=\"false\"/>\n"
    "<parkpos id=\"514\" latitude=\"51.471000\" longitude=\"-0.461900\" heading=\"0.0\" radius=\"20.0\" cargo=\"false\" ramp=\"false\"/>\n"
    "</parkpositions>\n";
const std::string g_airportPath = "airports/my_simaddon2024/EGLL.xml";

class ParkingOnSimulatorTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        gf_prepareParkingState();
        g_userOnGround = false;
        g_userPositionKnown = false;
        gf_installParkingHooks();
        writeFile(g_airportPath, g_airportFile);
        writeFile("airports/my_park_airports.txt", "EGLL\r\nLFPG\r\n");
        ASSERT_TRUE(gf_readParkAirports());
        gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
        loadStands();
        m_sim->placeUserOnStand(51.4706, -0.4619, 1.5);
    }
    void TearDown() override
    {
        SimLinkTest::TearDown();
        gf_clearParkingState();
        g_standUseHooks = StandUseHooks{};
        std::filesystem::current_path(m_previousFolder);
    }

    // Empties the list before the file is read, so no stand of an earlier load is left. The lock
    // covers only the clearing, which means that another thread may find no stands until the read
    // has put them back.
    static void loadStands()
    {
        {
            std::lock_guard lock(g_standsMutex);
            g_stands.clear();
        }
        ApfInfo info;
        uint64_t factors = 0;
        ASSERT_EQ(gf_readApf(g_airportPath, info, factors), "");
    }

private:
    std::filesystem::path m_previousFolder;
};

}  // namespace

TEST_F(ParkingOnSimulatorTest, TheUsersStandShowsAndIsKeptWhenAFlightIsLoaded)
{
    connect();
    flightRunning();
    // SetUp set this flag to false, so true here shows that the link has delivered the user's
    // state.
    ASSERT_TRUE(waitFor([] { return g_userOnGround.load(); }));
    gf_requestUserPosition();
    frames(2);
    EXPECT_TRUE(waitFor([] { return gf_displayText(MainWindow::userStandText) == "512"; }))
        << gf_displayText(MainWindow::userStandText);

    m_sim->loadFlight("C:\\flights\\EGLL.FLT");
    ASSERT_TRUE(m_sim->waitIdle());
    EXPECT_EQ(readFile("airports/my_park_airports.txt"), "EGLL,512\r\nLFPG\r\n");
    EXPECT_EQ(g_parkAirports.front().reservedStand, "512");
    EXPECT_NE(log().find("my_park_airports.txt:EGLL,512 updated stand"), std::string::npos);
}

TEST_F(ParkingOnSimulatorTest, LookupsFromTheLinksThreadDuringStandReloadsAreSafe)
{
    // Set by hand because this test does not connect; an airborne user gets no stand.
    g_userOnGround = true;
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread link([&] {
        for (int i = 0; !stop.load(); ++i) {
            // A new position every time, so every call scans the stands.
            const double north = (i % 2 == 0 ? 0.0 : 44.0) + 1e-9 * (i % 1000);
            if (!gf_userStand({gf_testLatitudeAt(north), g_testLongitude}).empty())
                ++found;
        }
    });
    for (int reload = 0; reload < 200; ++reload)
        loadStands();
    stop = true;
    // The thread uses stop and found by reference, so it has to end before they go out of scope.
    link.join();
    // A lookup that meets the emptied list counts nothing, so the total depends on timing and only
    // a value above zero can be expected.
    EXPECT_GT(found.load(), 0);
    // Stand 514 lies 0.0004 degrees of latitude, about 44.4 m, north of 512.
    EXPECT_EQ(gf_userStand({gf_testLatitudeAt(44.5), g_testLongitude}), "514");
}
