// Choosing the park airport on the ground and in the air, keeping and leaving it, loading its stands.
#include "parking/parkAirportChoice.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "airportdata/apfData.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "parking/parkAirports.h"
#include "parking/parkingHooks.h"
#include "parking/plan.h"
#include "parking/standLearning.h"
#include "loopbackServer.h"
#include "planFixture.h"
#include "realtraffic/trafficReader.h"
#include "refdata/airportList.h"
#include "refdata/download.h"
#include "simlink/userAircraft.h"

namespace {

// Relative, as is the list file's path below, so both resolve against the working directory the
// test runs in.
const std::string g_egllFile = "airports/my_thirdparty/EGLL.xml";
const std::filesystem::path g_listFile = "airports/my_park_airports.txt";

// An archived airport file with `count` stands in a row 100 m apart (id "A1", "A2", ...), each with one
// BAW option on Wednesday at noon.
std::string lf_airportFile(int32_t count, const std::string& extraParameters = "", bool withAltitude = true,
                           const std::string& duplicateId = "")
{
    // The whole file is built as text, so a test can leave out or add one element and check how
    // the loader takes it.
    std::string text =
        "<?xml version=\"1.0\"?>\n<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" "
        "value=\"10.4.3\"/><info name=\"date\" value=\"Dec 21,2026\"/></meta>\n<parameters>"
        "<parameter name=\"airport_name\" value=\"London Heathrow\"/><parameter name=\"publisher\" value=\"Fixture\"/>";
    // Without this parameter the load fails; AFailedLoadShowsItsErrorAndEndsStaticParking relies
    // on that.
    if (withAltitude)
        text += "<parameter name=\"altitude\" value=\"83\"/>";
    // The extra text lands inside the parameters element, so it has to consist of complete
    // parameter elements.
    text += extraParameters + "</parameters>\n<parkpositions>\n";
    for (int32_t i = 1; i <= count; ++i) {
        // Only the last stand takes the duplicate id: count 3 with "A1" gives A1, A2, A1, so two
        // good stands are read before the clash shows.
        const std::string id = !duplicateId.empty() && i == count ? duplicateId : qel::format("A{}", i);
        // 0.0009 degrees of latitude is 0.054 nm, about 100 m, and the longitude stays the same,
        // so the row runs due north. The first stand lies one step north of the test latitude, not
        // on it. Day 3 and hh 24 are the same pair SetUp passes to gf_makeWeekSlot, so the options
        // match the week slot of the tests.
        text += qel::format("<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"-0.461900\" heading=\"0\" radius=\"30\">"
                            "<opt reg=\"G-AB{:02}\" airl=\"BAW\" type=\"A320\" day=\"3\" hh=\"24\" cs=\"BAW{}\"/></parkpos>\n",
                            id, g_testLatitude + 0.0009 * i, i, i);
    }
    return text + "</parkpositions>\n";
}

// A point the given nautical miles north of EGLL.
LatLon lf_northOfEgll(double nm)
{
    // One minute of latitude is one nautical mile, so 10 nm adds 10 / 60 = 0.1667 degrees. The
    // longitude is unchanged, which keeps the distance equal to nm.
    return {g_testLatitude + nm / 60.0, g_testLongitude};
}

// Drives the choice of the park airport through gf_updateStaticParking. A test places the user
// with userAt, fills the list with listAirports and then calls the update: one call chooses the
// airport, the next one loads its stands and plans. The state lies in globals that outlive a test,
// so SetUp and TearDown both reset it.
class ParkAirportChoiceTest : public PlanFixture {
protected:
    // The base fixture is set up first; the resets and values below are then laid over what it
    // prepared.
    void SetUp() override
    {
        PlanFixture::SetUp();
        gf_resetParkAirportChoice();
        gf_resetUserAircraft();
        // The plan only finds the BAW options of lf_airportFile if the week slot agrees with their
        // day and hh.
        g_weekSlot = gf_makeWeekSlot(3, 24);
        // Leaving an airport puts MAX_LIVE back to this value, so it starts out equal to the
        // current setting and a leave changes nothing unless a test sets the two apart.
        g_userMaxLive = MAX_LIVE.current.load();
        // The hooks only write down what they are asked, in call order, as "show NAME", "enable
        // NAME" or "disable NAME". Tests then search the controls list for such a text.
        gf_setApfControlHooks({.showInControl = [this](Parameter& setting) { controls.push_back("show " + setting.name); },
                               .enableControl = [this](Parameter& control, bool enabled) {
                                   controls.push_back((enabled ? "enable " : "disable ") + control.name);
                               }});
    }
    // Clears the globals of this fixture before the base fixture takes down its own, the reverse
    // of SetUp.
    void TearDown() override
    {
        gf_resetParkAirportChoice();
        gf_resetUserAircraft();
        g_parkAirports.clear();
        PlanFixture::TearDown();
    }

    // The user aircraft at a position, height above ground in feet.
    void userAt(const LatLon& position, double heightAboveGround, bool onGround)
    {
        gf_resetUserAircraft();  // no teleport between the tests' jumps
        UserAircraftData record{};
        record.latitude = position.latitude;
        record.longitude = position.longitude;
        record.heightAboveGround = heightAboveGround;
        // 83 ft is the elevation lf_airportFile gives EGLL, so a height of 3000 ft above ground is
        // passed with an altitude of 3083 ft.
        record.altitude = heightAboveGround + 83;
        lf_onUserPosition(record, 1);
        // Both flags are written after the record has been handled, so the values given here hold
        // whatever the handler made of the record.
        g_userOnGround = onGround;
        g_userPositionKnown = true;
    }

    // Replaces the whole list in memory and leaves the list file alone, so a test can tell from
    // the file whether the program saved an entry.
    void listAirports(const std::vector<ParkAirport>& airports)
    {
        g_parkAirports.assign(airports.begin(), airports.end());
    }

    // Gives the list in order as "EGLL:A1 EDDF:"; an entry without a reserved stand ends in its
    // colon.
    std::string listText() const
    {
        std::string text;
        for (const ParkAirport& entry : g_parkAirports)
            text += (text.empty() ? "" : " ") + entry.icao + ":" + entry.reservedStand;
        return text;
    }

    // The worker's answer about the server taken, as the main loop takes it at a later step.
    static void takeServerAnswer()
    {
        // Waits in steps of 1 ms, at most 5000 of them, and stops as soon as the worker has
        // answered or when no fetch is pending at all. Callers can therefore use it whether or not
        // a load went to the server.
        for (int i = 0; i < 5000 && gf_parkAirportFetchPending() && !gf_parkAirportFetchAnswered(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A fatal assertion leaves only this helper, not the test that called it; the answer is
        // then not taken and the caller's own checks fail in turn.
        ASSERT_TRUE(!gf_parkAirportFetchPending() || gf_parkAirportFetchAnswered()) << "the worker answers";
        // Taking the answer is what finishes the load, on the calling thread: the stands, the
        // status text or the error appear in this step.
        gf_takeParkAirportFetch();
    }

    // The calls recorded by the hooks of SetUp, oldest first. It keeps growing during a test, so a
    // test with several rows has to clear it itself.
    std::vector<std::string> controls;
};

}  // namespace

// Walks through the two updates on the ground: the first only chooses the airport and starts
// collecting callsigns, the second loads the file, saves the list entry and plans.
TEST_F(ParkAirportChoiceTest, OnTheGroundAtAnAirportWithAFileLoadsAndPlansAtTheNextUpdate)
{
    writeFile(g_egllFile, lf_airportFile(3));
    userAt({gf_testLatitudeAt(100), g_testLongitude}, 0, true);
    setUserStand("A1");
    gf_updateStaticParking(true);
    // newLog hands out the text logged since its last call, so each call also marks where the next
    // check begins.
    const std::string chosen = newLog();
    EXPECT_NE(chosen.find("\nUser aircraft on the ground at EGLL\n"), std::string::npos) << chosen;
    EXPECT_NE(chosen.find("\nThe park airport is EGLL (LHR)\n"), std::string::npos) << chosen;
    EXPECT_TRUE(g_parkAirportChosen);
    EXPECT_TRUE(g_trafficReader.collectCallsigns) << "the live callsigns are collected until the calculation";
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "Calculating static parked aircraft ...");
    EXPECT_TRUE(g_stands.empty()) << "nothing is loaded in the choosing update";

    // The choosing flag makes this update load instead of choosing again, and it is used up by
    // doing so.
    gf_updateStaticParking(false);
    EXPECT_FALSE(g_parkAirportChosen);
    EXPECT_EQ(g_stands.size(), 3u);
    EXPECT_TRUE(MainWindow::airportFileLoaded);
    EXPECT_EQ(gf_displayText(MainWindow::airportNameText), "London Heathrow");
    EXPECT_FALSE(g_trafficReader.collectCallsigns);
    EXPECT_EQ(listText(), "EGLL:A1") << "an airport without list entry is put first with the user's stand";
    // The list file did not exist before; the load creates it because the user's stand gave the
    // new entry something to keep.
    EXPECT_EQ(readFile(g_listFile), "EGLL,A1\r\n");
    EXPECT_EQ(g_reservedStand, "A1");
    EXPECT_TRUE(MainWindow::reservedStandFound);
    // Wanted: 3 stands at 30 % park one; the user's stand A1 is kept free.
    ASSERT_EQ(g_staticParkedList.size(), 1u);
    EXPECT_EQ(g_staticParkedList[0].standNumber, 2);
    EXPECT_NE(newLog().find("\n1 positions (33% vs wanted 30%, with Max fit=24 hours)\n"), std::string::npos);
}

// Two ways to end without a park airport on the ground: no airport near the position, and an
// airport near it for which no file can be found.
TEST_F(ParkAirportChoiceTest, OnTheGroundWithoutAirportOrFile)
{
    userAt({10.0, 10.0}, 0, true);
    gf_updateStaticParking(false);
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "User aircraft on the ground, no airport in sight");
    EXPECT_NE(newLog().find("\nUser aircraft on the ground, no airport in sight\n"), std::string::npos);

    userAt({gf_testLatitudeAt(100), g_testLongitude}, 0, true);
    gf_updateStaticParking(false);
    // With no local file the question goes to the worker, so the final status text can be checked
    // only after its answer has been taken.
    takeServerAnswer();
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "User aircraft on the ground at EGLL, no airport file found");
    EXPECT_FALSE(g_parkAirportChosen);
    EXPECT_FALSE(gf_parkAirportView().isSet());
}

// In the air the head of the list is chosen only if it is both near and low enough. The height
// limit is inclusive: 18000 ft is accepted and 18001 ft refused.
TEST_F(ParkAirportChoiceTest, InTheAirTheListHeadWithinRangeAndHeight)
{
    writeFile(g_egllFile, lf_airportFile(2));
    struct Row {
        const char* name;
        double nm;
        double height;
        bool chosen;
    };
    const Row rows[] = {
        {"25 nm is out of reach", 25.0, 3000, false},
        {"19.9 nm and low enough", 19.9, 3000, true},
        {"19.9 nm but above AIRPORT_HEIGHT", 19.9, 18001, false},
        {"exactly AIRPORT_HEIGHT", 10.0, 18000, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An airport chosen by the row before would still be set and count as the park airport, so
        // each row starts from none.
        gf_resetParkAirportChoice();
        gf_resetParkAirport();
        gf_clearStatus();
        listAirports({{"EGLL", "", g_testLatitude, g_testLongitude, 0}});
        userAt(lf_northOfEgll(row.nm), row.height, false);
        gf_updateStaticParking(false);
        EXPECT_EQ(g_parkAirportChosen, row.chosen);
        // The park airport is set in the choosing update already, before any stand is loaded; a
        // refused head leaves the code empty.
        EXPECT_EQ(gf_parkAirportView().icao, row.chosen ? "EGLL" : "");
        if (row.chosen) {
            EXPECT_EQ(gf_displayText(MainWindow::statusText), qel::format("EGLL in sight at {:.1f} nm", row.nm));
        }
        // The distance is measured in every row, the refused ones included. The tolerance covers
        // the small difference between nm / 60 degrees and the program's own distance calculation.
        EXPECT_NEAR(g_parkAirports.front().distance, row.nm, 0.01);
    }
}

// Without a destination the list is sorted by distance before its head is tested. With one, the
// order stays as it is, and only the head counts: EGLL at 5 nm is passed over because the far EDDF
// comes first.
TEST_F(ParkAirportChoiceTest, ListOrderFollowsTheAircraftUnlessADestinationIsSet)
{
    userAt(lf_northOfEgll(5), 3000, false);
    listAirports({{"EDDF", "", 50.033333, 8.570556, 0}, {"EGLL", "", g_testLatitude, g_testLongitude, 0}});
    DESTINATION.current = "EDDF";
    gf_updateStaticParking(false);
    EXPECT_EQ(listText(), "EDDF: EGLL:") << "the destination stays the head";
    EXPECT_FALSE(g_parkAirportChosen) << "EDDF is far";

    // With the destination gone, a single update both sorts EGLL to the front and chooses it.
    DESTINATION.current = "";
    userAt(lf_northOfEgll(6), 3000, false);
    gf_updateStaticParking(false);
    EXPECT_EQ(listText(), "EGLL: EDDF:");
    EXPECT_TRUE(g_parkAirportChosen);
}

// A position this close to latitude 0 and longitude 0 ends the update before the list is measured,
// so the distance keeps the 0 it was listed with and no status is shown.
TEST_F(ParkAirportChoiceTest, TheNullBoxDoesNothing)
{
    listAirports({{"EGLL", "", g_testLatitude, g_testLongitude, 0}});
    userAt({0.0005, 0.04}, 0, false);
    gf_updateStaticParking(true);
    EXPECT_FALSE(g_parkAirportChosen);
    EXPECT_EQ(g_parkAirports.front().distance, 0.0) << "not even measured";
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "");
}

// Goes through a full stay: choose, load, move within reach, fly out of reach. A single update
// past the limit has to undo everything the load set up, and save the learned data on the way.
TEST_F(ParkAirportChoiceTest, FlyingAwayLeavesTheAirportAndSavesWhatWasLearned)
{
    writeFile(g_egllFile, lf_airportFile(4));
    listAirports({{"EGLL", "", g_testLatitude, g_testLongitude, 0}});
    userAt(lf_northOfEgll(10), 3000, false);
    gf_updateStaticParking(false);
    // The second update loads the stands; the first one only chose the airport.
    gf_updateStaticParking(false);
    ASSERT_EQ(g_stands.size(), 4u);
    ASSERT_FALSE(g_staticParkedList.empty());
    // A copy of the path, taken while the airport is loaded, so the saved file can still be found
    // after the airport has been left.
    const std::filesystem::path learned = g_parkApfInfo.learnedPath;
    ASSERT_FALSE(learned.empty());
    // Sets the count of learned changes directly, so there is something to save. The log line has
    // to name these 2 updates, and the count has to be 0 afterwards.
    g_apfUpdates = 2;
    newLog();

    // 19.9 nm was near enough for choosing and is also near enough for staying.
    userAt(lf_northOfEgll(19.9), 3000, false);
    gf_updateStaticParking(false);
    EXPECT_TRUE(gf_parkAirportView().isSet()) << "still in reach";

    userAt(lf_northOfEgll(25), 3000, false);
    gf_updateStaticParking(false);
    const std::string log = newLog();
    EXPECT_NE(log.find(" EGLL (LHR) is out of sight (25.0 nm), parked aircraft will be removed\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(qel::format(" \"{}\" saved with 2 updates \n", learned.string())), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(learned));
    EXPECT_FALSE(gf_parkAirportView().isSet());
    EXPECT_FALSE(gf_parkAirportView().parkElevationFt.has_value());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_TRUE(g_staticParkedList.empty());
    EXPECT_FALSE(g_staticParkingActive);
    EXPECT_FALSE(MainWindow::airportFileLoaded);
    EXPECT_EQ(gf_displayText(MainWindow::airportNameText), "");
    EXPECT_EQ(g_apfUpdates, 0);
    // The button for the parked aircraft is switched off along with them, seen through the hook of
    // SetUp.
    EXPECT_NE(std::find(controls.begin(), controls.end(), "disable " + FLUSH_STATIC_BUTTON.name), controls.end());
}

// Changing to a nearer airport takes two updates: one leaves the old airport and puts the nearer
// one at the head, the next one chooses that head. The old airport is left although it may still
// be in reach.
TEST_F(ParkAirportChoiceTest, ANearerListAirportInReachIsTakenOverFirst)
{
    // Gatwick 22 nm south of Heathrow; the user between them, a little nearer Gatwick.
    gf_takeAirports({{"EGLL", "LHR", g_testLatitude, g_testLongitude, 83}, {"EGKK", "LGW", 51.1481, -0.1903, 202}});
    writeFile(g_egllFile, lf_airportFile(2));
    writeFile("airports/my_thirdparty/EGKK.xml", lf_airportFile(2));
    listAirports({{"EGLL", "", g_testLatitude, g_testLongitude, 0}, {"EGKK", "", 51.1481, -0.1903, 0}});
    userAt(lf_northOfEgll(2), 3000, false);
    gf_updateStaticParking(false);
    gf_updateStaticParking(false);
    ASSERT_EQ(gf_parkAirportView().icao, "EGLL");
    newLog();

    // About 10.2 nm from Gatwick: 0.1519 degrees of latitude are 9.1 nm, and 0.1197 degrees of
    // longitude are 4.5 nm at this latitude.
    userAt({51.30, -0.31}, 3000, false);
    gf_updateStaticParking(false);
    EXPECT_NE(newLog().find(" EGKK is in sight ("), std::string::npos);
    EXPECT_FALSE(gf_parkAirportView().isSet());
    EXPECT_EQ(listText(), "EGKK: EGLL:");
    gf_updateStaticParking(false);
    EXPECT_EQ(gf_parkAirportView().icao, "EGKK") << "the next update chooses the head";
}

// Soft learning is switched off only when a high Qf_real and a large number of stands come
// together. Rows two and three each take away one of the two conditions, and the last row has no
// quality value at all.
TEST_F(ParkAirportChoiceTest, SoftLearningFollowsQualityAndSize)
{
    struct Row {
        const char* name;
        int32_t stands;
        int32_t qfReal;
        bool allowed;
    };
    const Row rows[] = {
        {"Qf_real 50 with 30 stands: switched off", 30, 50, false},
        {"Qf_real 50 with 19 stands: allowed", 19, 50, true},
        {"Qf_real 44 with 30 stands: allowed", 30, 44, true},
        {"no Qf_real (-1) with 30 stands: allowed", 30, -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A refused row switches the setting off, so it is put back on for each row; otherwise the
        // rows after the first could not show that it stays on.
        LEARN_SOFT.current = true;
        g_apfParametersChanged = false;
        std::filesystem::remove_all("airports/learned");  // the last row's saved setting
        controls.clear();
        // -1 leaves the parameter out of the file instead of writing -1, which tests the case of a
        // file without a quality value.
        const std::string qf = row.qfReal >= 0 ? qel::format("<parameter name=\"Qf_real\" value=\"{}\"/>", row.qfReal) : "";
        writeFile(g_egllFile, lf_airportFile(row.stands, qf));
        gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
        // Loads directly, without a choosing update. The returned text is the error, so empty
        // means success.
        EXPECT_EQ(lf_loadParkAirportStands(), "");
        EXPECT_EQ(g_softLearningAllowed, row.allowed);
        EXPECT_EQ(LEARN_SOFT.current, row.allowed);
        EXPECT_EQ(g_apfParametersChanged, !row.allowed) << "the learned file records the changed setting";
        const bool disabled =
            std::find(controls.begin(), controls.end(), "disable " + LEARN_SOFT.name) != controls.end();
        EXPECT_EQ(disabled, !row.allowed);
        // Ends static parking so that the next row sets the same airport from a clean start.
        lf_endStaticParking();
    }
}

// The file has the stands A1 to A3. The user's stand wins over the listed one, and the airport
// ends up at the front exactly once. Z9 is not in the file: the entry keeps it, but no stand is
// reserved and nothing is saved.
TEST_F(ParkAirportChoiceTest, LoadingKeepsOneListEntryAndItsReservedStand)
{
    writeFile(g_egllFile, lf_airportFile(3));
    struct Row {
        const char* name;
        std::vector<ParkAirport> list;
        std::string userStand;
        std::string expectedList;
        std::string reserved;
        bool found;
        // True when the load writes the list file. Moving an entry to the front is not enough; a
        // new entry or a changed stand is. EGLL:A2 with the user on A1 becomes EGLL:A1 and is
        // saved.
        bool saved;
    };
    const Row rows[] = {
        {"head with its reserved stand, user on none", {{"EGLL", "A2", 0, 0, 0}}, "", "EGLL:A2", "A2", true, false},
        {"head's reserved stand no longer exists", {{"EGLL", "Z9", 0, 0, 0}}, "", "EGLL:Z9", "", false, false},
        {"the user's other stand becomes reserved", {{"EGLL", "A2", 0, 0, 0}}, "A3", "EGLL:A3", "A3", true, true},
        {"listed second: moved to the front, never twice", {{"EDDF", "", 0, 0, 0}, {"EGLL", "A2", 0, 0, 0}}, "",
         "EGLL:A2 EDDF:", "A2", true, false},
        {"listed second with the user on a stand", {{"EDDF", "", 0, 0, 0}, {"EGLL", "A2", 0, 0, 0}}, "A1",
         "EGLL:A1 EDDF:", "A1", true, true},
        {"not listed: added first with the user's stand", {{"EDDF", "", 0, 0, 0}}, "A3", "EGLL:A3 EDDF:", "A3", true, true},
        {"not listed, user on no stand: added without one", {{"EDDF", "", 0, 0, 0}}, "", "EGLL: EDDF:", "", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is removed before each row, so finding it afterwards proves that this row's
        // load wrote it.
        std::filesystem::remove(g_listFile);
        listAirports(row.list);
        setUserStand(row.userStand);
        userAt({gf_testLatitudeAt(100), g_testLongitude}, 0, true);
        // Cleared so that a true value has to come from this load and not from the row before.
        MainWindow::reservedStandFound = false;
        gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
        ASSERT_EQ(lf_loadParkAirportStands(), "");
        EXPECT_EQ(listText(), row.expectedList);
        EXPECT_EQ(g_reservedStand, row.reserved);
        EXPECT_EQ(MainWindow::reservedStandFound, row.found);
        EXPECT_EQ(std::filesystem::exists(g_listFile), row.saved);
        lf_endStaticParking();
    }
}

// Whatever stops a load, the outcome is the same: the error is shown and logged, stands already
// read are dropped, and the park airport is given up.
TEST_F(ParkAirportChoiceTest, AFailedLoadShowsItsErrorAndEndsStaticParking)
{
    struct Row {
        const char* name;
        std::string file;
        // Only a part of the status text, since the rest of the wording may vary; it must not be
        // empty, or the search would match anything.
        std::string error;
    };
    const Row rows[] = {
        {"no airport file", "", "EGLL not found"},
        {"no altitude", lf_airportFile(3, "", false), "65: "},
        {"a stand id twice", lf_airportFile(3, "", true, "A1"), "94: "},
        {"not XML", "<parkpositions", "could not be loaded"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the file of the row before, which the row without a file would otherwise load.
        std::filesystem::remove(g_egllFile);
        if (!row.file.empty())
            writeFile(g_egllFile, row.file);
        gf_clearError();
        gf_clearStatus();
        gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
        // Set directly so that the next update goes straight to loading, without a choosing update
        // that could refuse the airport first.
        g_parkAirportChosen = true;
        gf_updateStaticParking(false);
        // Needed by the row without a local file, which ends only once the worker has answered;
        // with no fetch pending the helper goes straight on.
        takeServerAnswer();
        const std::string status = gf_displayText(MainWindow::statusText);
        EXPECT_NE(status.find(row.error), std::string::npos) << status;
        EXPECT_NE(newLog().find(status), std::string::npos) << "logged";
        EXPECT_TRUE(g_stands.empty()) << "the stands read so far are dropped";
        EXPECT_FALSE(gf_parkAirportView().isSet()) << "static parking ended; the next update may retry";
        EXPECT_FALSE(MainWindow::airportFileLoaded);
        EXPECT_TRUE(g_staticParkedList.empty());
    }
}

// A learned file may change MAX_LIVE for its airport. Leaving has to bring back the user's own 25
// in place of the 40 and show it in the control.
TEST_F(ParkAirportChoiceTest, LeavingRestoresTheUsersMaxLive)
{
    g_userMaxLive = 25;
    MAX_LIVE.current = 40;  // as a learned file set it
    gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
    // One entry in the parked list, so the check below can see that leaving clears it.
    g_staticParkedList.push_back(StaticParkedEntry{});
    gf_leaveParkAirport();
    EXPECT_EQ(MAX_LIVE.current, 25);
    EXPECT_NE(std::find(controls.begin(), controls.end(), "show " + MAX_LIVE.name), controls.end());
    EXPECT_TRUE(g_staticParkedList.empty());
    EXPECT_FALSE(gf_parkAirportView().isSet());
    // The global outlives this test, so the changed value is not left behind.
    g_userMaxLive = MAX_LIVE.defaultValue;
}

// A reset between the choosing and the loading update has to drop the pending choice, or the next
// update would load stands for a run that has ended.
TEST_F(ParkAirportChoiceTest, TheLiveTrafficResetForgetsAChosenAirport)
{
    writeFile(g_egllFile, lf_airportFile(2));
    userAt({gf_testLatitudeAt(100), g_testLongitude}, 0, true);
    gf_updateStaticParking(false);
    ASSERT_TRUE(g_parkAirportChosen);
    gf_resetStaticParking();
    EXPECT_FALSE(g_parkAirportChosen) << "the next run does not load the stands of this one";
}

namespace {

// The archived stock file of EGLL on a real HTTP server on the loopback address, fetched by the
// program's own downloader.
class ParkAirportServerTest : public ParkAirportChoiceTest {
protected:
    void SetUp() override
    {
        ParkAirportChoiceTest::SetUp();
        ASSERT_TRUE(server.start()) << server.error();
        // The previous download settings are kept before they are overwritten, so TearDown can put
        // them back for other tests.
        m_previousBase = g_downloadBase;
        m_previousLimits = g_downloadLimits;
        // The base ends in "corv/", and g_stockPath starts with it, so a request for the stock
        // file has exactly the path under which it lies in the served folder.
        g_downloadBase = server.baseUrl() + "corv/";
        // A held transfer that the program waited for would end after this time, and the load with it.
        g_downloadLimits.lowSpeedSeconds = 2;
        writeFile(served.path() / g_stockPath, lf_airportFile(3));
        listAirports({{"EGLL", "", g_testLatitude, g_testLongitude, 0}});
        // In the air, 10 nm away, EGLL is chosen from the list alone; the server is first needed
        // when the stands are loaded.
        userAt(lf_northOfEgll(10), 3000, false);
    }
    // Undoes SetUp backwards: the choice is reset while the server still runs, then the server
    // stops, and only then do the download settings go back.
    void TearDown() override
    {
        gf_resetParkAirportChoice();
        server.stop();
        g_downloadBase = m_previousBase;
        g_downloadLimits = m_previousLimits;
        ParkAirportChoiceTest::TearDown();
    }

    // Chosen in the air (no server yet), then the loading update with the server holding the file.
    void chooseAndStartLoadingHeld()
    {
        // Set before the first update, so no request can be answered early.
        server.setBehaviour(g_stockPath, httpserver::Behaviour::Hold);
        gf_updateStaticParking(false);
        ASSERT_TRUE(g_parkAirportChosen);
        // Drops the choosing messages, so the tests see only what the loading update logs.
        newLog();
        gf_updateStaticParking(false);
    }

    static constexpr const char* g_stockPath = "corv/MSFS/archive/stock/EGLL.xml";
    // Declared before the server because the server is built from its path. Members are destroyed
    // in reverse order, so the folder also outlives the server.
    TempDir served;
    httpserver::LoopbackServer server{served.path()};

private:
    std::string m_previousBase;
    DownloadLimits m_previousLimits;
};

}  // namespace

// The update must return while the server holds the file, and a further update must not disturb
// the running fetch. Once the file is served, taking the answer loads the stands and plans, with
// no further update needed.
TEST_F(ParkAirportServerTest, AHeldDownloadDoesNotHoldTheUpdateAndTheStandsArriveAtALaterStep)
{
    chooseAndStartLoadingHeld();
    EXPECT_TRUE(gf_parkAirportView().isSet()) << "the update returned while the server held the file";
    EXPECT_TRUE(g_stands.empty());
    EXPECT_EQ(newLog().find("not found"), std::string::npos);
    gf_updateStaticParking(false);
    EXPECT_TRUE(g_stands.empty()) << "an update while the worker runs waits for it";

    // Releases the held request, so the worker can finish while the helper waits for it.
    server.setBehaviour(g_stockPath, httpserver::Behaviour::Serve);
    takeServerAnswer();
    EXPECT_EQ(g_stands.size(), 3u);
    EXPECT_TRUE(MainWindow::airportFileLoaded);
    const std::string log = newLog();
    EXPECT_NE(log.find("Airport file read from \"archive/stock/EGLL.xml\" for London Heathrow"), std::string::npos)
        << log;
    EXPECT_NE(log.find("\n1 positions (33% vs wanted 30%"), std::string::npos) << "planned as before" << log;
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{g_stockPath, g_stockPath}))
        << "the probe, then the download";
    EXPECT_FALSE(std::filesystem::exists("airports/park_airport.xml.download")) << "renamed when complete";
}

// Leaving during a fetch has to end the worker, so that a file served afterwards brings no stands
// for an airport that is no longer set.
TEST_F(ParkAirportServerTest, LeavingWhileTheWorkerWaitsEndsItAndNoStandsArrive)
{
    chooseAndStartLoadingHeld();
    ASSERT_TRUE(gf_parkAirportFetchPending());
    // As the exit path does: the worker is asked to give up and waited for, bounded.
    gf_leaveParkAirport();
    EXPECT_FALSE(gf_parkAirportFetchPending());
    EXPECT_FALSE(gf_parkAirportView().isSet());
    // The server could deliver from here on; the next call shows that no late answer is waiting to
    // be taken.
    server.setBehaviour(g_stockPath, httpserver::Behaviour::Serve);
    gf_takeParkAirportFetch();
    EXPECT_TRUE(g_stands.empty());
    EXPECT_FALSE(std::filesystem::exists("airports/park_airport.xml"));
}
