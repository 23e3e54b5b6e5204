// The main window's picture, off screen: a known state of a run drawn into a PNG, checked by
// pixel samples of the lamps and bands and by the draw records of its texts (place, colour;
// no golden image, fonts differ), the lamp states, and the counters that repaint on a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "airportdata/airportScan.h"
#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "liveai/aiAircraft.h"
#include "liveai/liveAircraft.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/status.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "shell/counters.h"
#include "support/tempDir.h"
#include "testWindow.h"

using namespace platform;
namespace fs = std::filesystem;
using Record = offscreen::DrawRecord;

namespace {

// These shades are written out here and compared exactly with pixels and draw records, so a
// changed shade in the window's drawing fails the tests below.
constexpr Colour black = rgb(0, 0, 0);
constexpr Colour green = rgb(50, 205, 50);
constexpr Colour yellow = rgb(255, 255, 0);
constexpr Colour red = rgb(255, 0, 0);
constexpr Colour lightBlue = rgb(153, 204, 255);
constexpr Colour grey = rgb(160, 160, 160);

// The suite shares one main window, made once before its first test, and the state it draws lives
// in statics and globals. Each test therefore starts from lf_resetState, sets what it needs and
// calls paint() before it looks at pixels or records.
class PaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gf_testMainWindow(); }
    void SetUp() override { lf_resetState(); }
    // Resetting again afterwards keeps a test's lamps, texts and options from reaching suites that
    // run later in the same process.
    void TearDown() override { lf_resetState(); }

    // Puts back the shared state that several tests change. The busy flag, the offline learning
    // count, MSFS_2020, the live aircraft list, g_reservedStand and the invalidate hook are not
    // named here; the tests that change them put them back at their own end. A new test that
    // touches another global must do one or the other.
    static void lf_resetState()
    {
        MainWindow::resetDisplayState();
        // Minus one stands for a count not known yet; the header then shows "# liveries: ..." in
        // red, just as it does for 0.
        MainWindow::liveryCount = -1;
        MainWindow::simaddonAirportCount = 0;
        MainWindow::thirdPartyAirportCount = 0;
        MainWindow::maxParkPercent = 0;
        MainWindow::nextAdjustmentMinutes = 0;
        MainWindow::reservedStandFound = false;
        gf_resetParkAirport();
        g_staticParkingActive = false;
        g_rtTrafficWeek = 0;
        // This is the copy the panel shows. gf_updateCounters fills it from g_reservedStand, which
        // is a separate variable.
        lf_storeReservedStand("");
        WEEK.current = WEEK.defaultValue;
        INITIAL_LOAD_ONLY.current = INITIAL_LOAD_ONLY.defaultValue;
        gf_clearError();
        gf_clearStatus();
    }

    // The state of a run at EHAM with every panel filled.
    static void lf_knownState()
    {
        // The simulator lamp needs three things to turn green: the connection, a running flight
        // and a non-empty aircraft text, so all three are set here.
        MainWindow::simConnected = true;
        MainWindow::flightRunning = true;
        gf_setDisplayText(MainWindow::simulatorText, "MSFS 2020", g_headerPanel);
        gf_setDisplayText(MainWindow::userAircraftText, "Airbus A320neo KLM PH-EXA", g_headerPanel);
        gf_setDisplayText(MainWindow::userStandText, "D7", g_headerPanel);
        MainWindow::liveryCount = 1234;
        MainWindow::simaddonAirportCount = 5;
        // Zero is deliberate: it covers the yellow "# thirdp: ..." next to the green "# simaddon:
        // 5".
        MainWindow::thirdPartyAirportCount = 0;
        MainWindow::rtIdle = false;
        MainWindow::rtLampOn = true;
        gf_setDisplayText(MainWindow::rtEditionText, "RT professional", g_headerPanel);
        // The two lamp values differ so that the picture tells them apart: 1 draws "Traffic" in
        // green, 2 draws "Weather" in yellow.
        MainWindow::trafficLamp = 1;
        MainWindow::weatherLamp = 2;
        MainWindow::qnhValue = 1013;
        MainWindow::liveCount = 7;

        gf_setParkAirport("EHAM", "AMS", 52.3086, 4.76389, -11.0);
        g_staticParkingActive = true;
        MainWindow::airportFileLoaded = true;
        gf_setDisplayText(MainWindow::airportNameText, "Schiphol", g_parkingPanel);
        gf_setDisplayText(MainWindow::publisherText, "Corvane", g_parkingPanel);
        gf_setDisplayText(MainWindow::qualityText, "83/61", g_parkingPanel);
        g_rtTrafficWeek = 44;
        MainWindow::handmadeAirport = true;
        MainWindow::softPassFound = true;
        lf_storeReservedStand("D7");
        MainWindow::reservedStandFound = true;
        MainWindow::learnedUpdates = 12;
        MainWindow::standCount = 450;
        MainWindow::parkedLiveCount = 3;
        MainWindow::liveAverageFit = 1.5f;
        MainWindow::maxParkCount = 120;
        // The percentage is stored, not worked out by the panel. 27 fits the other numbers here,
        // as 120 of 450 stands is 26.7 %, but a test that changes only maxParkCount still sees the
        // old percentage.
        MainWindow::maxParkPercent = 27;
        MainWindow::parkedStaticCount = 118;
        MainWindow::staticAverageFit = 2.0f;
        // With WEEK on, the average fit of the static aircraft is not drawn, and the second fit
        // text of the known picture would be missing.
        WEEK.current = false;
        // The text "(next in 7 min)" also needs static parking active, not busy, and
        // INITIAL_LOAD_ONLY off.
        MainWindow::nextAdjustmentMinutes = 7;
        gf_setStatus("Calculating static parked aircraft ...", false);
    }

    static Hwnd window() { return MainWindow::mainHwnd.load(); }

    // A full repaint; what it drew.
    static std::vector<Record> paint()
    {
        // Records pile up over paints, so they are cleared first; otherwise a text of an earlier
        // state could still be found after it has gone from the window.
        offscreen::clearDrawRecords(window());
        // The null rectangle marks the whole client area. Nothing is drawn yet at this point: the
        // paint happens while pumpMessages handles the waiting messages.
        invalidateRect(window(), nullptr, true);
        EXPECT_TRUE(pumpMessages());
        return offscreen::drawRecords(window());
    }
    // Finds the first record with exactly this text, so "RT" does not match "RT professional". The
    // record is returned as a copy and stays valid after the vector has gone.
    static std::optional<Record> textRecord(const std::vector<Record>& records, const std::string& text)
    {
        for (const Record& record : records)
            if (record.kind == Record::Kind::text && record.text == text) return record;
        return std::nullopt;
    }
    static bool drawnStartingWith(const std::vector<Record>& records, const std::string& start)
    {
        // rfind with position 0 can match only at the very start, which makes it a prefix test. It
        // serves texts whose tail is a number, and checks that a text is absent whatever its
        // value.
        for (const Record& record : records)
            if (record.kind == Record::Kind::text && record.text.rfind(start, 0) == 0) return true;
        return false;
    }
    // Reads what the last paint left in the window, so a changed state shows up only after another
    // paint().
    static Colour pixel(int32_t x, int32_t y) { return offscreen::pixelAt(window(), x, y); }
};

TEST_F(PaintTest, KnownStateOfARunInThePicture)
{
    lf_knownState();
    const std::vector<Record> records = paint();
    TempDir folder;
    ASSERT_TRUE(offscreen::writePng(window(), folder / "knownState.png"));
    // The variable holds the full path of the target file, not a folder, and an existing file
    // there is replaced. It gives a way to look at the picture after the test.
    if (const char* keep = std::getenv("CORVANE_KEEP_PNG")) fs::copy_file(folder / "knownState.png", keep, fs::copy_options::overwrite_existing);
    // Only a rough check that a real picture was written; the colours are judged from the window's
    // own pixels, not from the PNG.
    EXPECT_GT(fs::file_size(folder / "knownState.png"), 1000u);

    // The points must lie on plain background or inside a lamp, clear of text, because glyph
    // shapes change with the font.
    struct Pixel {
        const char* name;
        int32_t x, y;
        Colour colour;
    } pixels[] = {
        {"title band", 300, 3, black},
        {"header panel", 380, 50, black},
        {"simulator lamp green: connected, flight and aircraft", 410, 40, green},
        {"RealTraffic lamp green: traffic arrives", 440, 40, green},
        {"lamp divider", 425, 100, black},
        {"white border above the header", 300, 28, rgb(255, 255, 255)},
        {"option panel", 600, 300, lightBlue},
        {"white border of the parking panel", 300, 392, rgb(255, 255, 255)},
        {"parking panel", 870, 420, black},
        {"status line", 870, 470, green},
    };
    for (const Pixel& row : pixels) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixel(row.x, row.y), row.colour);
    }

    // Text rows are 28 pixels apart, as in 7, 35, 63, 91 in the header. Small counts are padded on
    // the left: 7 is drawn as "live:   7" with a width of three, 12 as "# updates:   12" with a
    // width of four. The spaces are part of the match.
    struct Text {
        const char* text;
        int32_t x, y;
        Colour colour;
    } texts[] = {
        {"Version 10.4.3", 3, 7, green},
        {"Corvane", 390, 7, green},
        {"MSFS 2020, user stand D7", 5, 35, green},
        {"Airbus A320neo KLM PH-EXA", 5, 63, green},
        {"# liveries: 1234", 5, 91, green},
        {"# simaddon: 5", 141, 91, green},
        {"# thirdp: ...", 278, 91, yellow},
        {"Sim", 398, 63, black},
        {"RT", 430, 63, black},
        {"RT professional", 458, 35, green},
        {"Weather", 458, 63, yellow},
        {"Traffic", 458, 91, green},
        {"qnh: 1013", 642, 63, green},
        {"live:   7", 642, 91, green},
        {"Airport parking", 5, 315, black},
        {"(next in 7 min)", 5, 343, black},
        {"EHAM (AMS)", 5, 399, green},
        {" Schiphol, Corvane (h), wk=44", 85, 399, green},
        {"*S*", 370, 399, green},
        {"qf: 83/61", 430, 399, green},
        {"reserved stand: D7", 571, 399, green},
        {"# updates:   12", 748, 399, green},
        {"# stands: 450", 5, 427, green},
        {"parked live:   3", 111, 427, green},
        {"average fit: 1.5", 249, 427, green},
        {"parked static: 118", 430, 427, green},
        {"average fit: 2", 571, 427, green},
        {"max park: 120 (=27 %)", 708, 427, green},
        {"Calculating static parked aircraft ...", 3, 455, yellow},
    };
    for (const Text& row : texts) {
        SCOPED_TRACE(row.text);
        const std::optional<Record> record = textRecord(records, row.text);
        // A missing text ends the test here, since the next lines read the record; a wrong place
        // or colour lets the remaining rows run.
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->at, (Point{row.x, row.y}));
        EXPECT_EQ(record->colour, row.colour);
    }
    // This text takes the place of the static counts when maxParkCount is 0; with 120 it must not
    // appear.
    EXPECT_FALSE(drawnStartingWith(records, "no max park live"));
}

TEST_F(PaintTest, LampsFollowTheLinksAndAnErrorTurnsTheLineRed)
{
    // The RealTraffic lamp is decided in order: idle gives black whatever the rest says, then
    // rtLampOn false gives red, then trafficLamp 1 gives green and 2 or 3 yellow. The fourth row
    // shows that idle wins, with lamp on and traffic 1 still black.
    struct Case {
        const char* name;
        bool connected, flight;
        const char* aircraft;
        bool rtIdle, rtLampOn;
        int32_t trafficLamp;
        Colour simLamp, rtLamp;
    } cases[] = {
        {"not connected", false, false, "", true, false, 3, red, black},
        {"connected, no flight", true, false, "A320", true, false, 3, yellow, black},
        {"flight, no aircraft yet", true, true, "", true, false, 3, yellow, black},
        {"RT idle whatever the readers say", true, true, "A320", true, true, 1, green, black},
        {"RT traffic arrives", true, true, "A320", false, true, 1, green, green},
        {"RT traffic lamp 2", true, true, "A320", false, true, 2, green, yellow},
        {"RT reader stopped", true, true, "A320", false, true, 3, green, yellow},
        {"RT not in use", true, true, "A320", false, false, 1, green, red},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Nothing is reset between rows, so each row sets every value its expectations depend on.
        MainWindow::simConnected = row.connected;
        MainWindow::flightRunning = row.flight;
        gf_setDisplayText(MainWindow::userAircraftText, row.aircraft, g_headerPanel);
        MainWindow::rtIdle = row.rtIdle;
        MainWindow::rtLampOn = row.rtLampOn;
        MainWindow::trafficLamp = row.trafficLamp;
        MainWindow::weatherLamp = 1;
        MainWindow::qnhValue = 1013;
        const std::vector<Record> records = paint();
        EXPECT_EQ(pixel(410, 40), row.simLamp);
        EXPECT_EQ(pixel(440, 40), row.rtLamp);
        // The aircraft text needs the connection but no flight: the second row draws "A320" while
        // the lamp is still yellow.
        EXPECT_EQ(textRecord(records, "A320").has_value(), row.connected && *row.aircraft != '\0');
        // These texts follow rtLampOn and not rtIdle, so the idle row still draws them beside a
        // black lamp. The live count also disappears when trafficLamp is 3.
        EXPECT_EQ(drawnStartingWith(records, "qnh:"), row.rtLampOn);
        EXPECT_EQ(drawnStartingWith(records, "live:"), row.rtLampOn && row.trafficLamp != 3);
        EXPECT_EQ(textRecord(records, "Weather").has_value(), row.rtLampOn);
    }

    // The status comes first so that the error has something to displace: the line turns red and
    // only the error text remains.
    gf_setStatus("a passing text", false);
    gf_showError("150: No install path detected");
    const std::vector<Record> records = paint();
    EXPECT_EQ(pixel(870, 470), red);
    const std::optional<Record> error = textRecord(records, "150: No install path detected");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->colour, yellow);
    EXPECT_FALSE(textRecord(records, "a passing text").has_value());
}

TEST_F(PaintTest, ParkingPanelShowsWhatIsKnownOfTheParkAirport)
{
    EXPECT_FALSE(drawnStartingWith(paint(), "# stands")) << "no park airport: the panel stays black";

    gf_setParkAirport("EDDF", "", 50.0333, 8.5706, 364.0);
    std::vector<Record> records = paint();
    ASSERT_TRUE(textRecord(records, "EDDF").has_value());
    // Without a second code the text is just "EDDF", with no brackets as in "EHAM (AMS)".
    EXPECT_EQ(textRecord(records, "EDDF")->colour, yellow) << "the airport file is not loaded yet";
    EXPECT_FALSE(drawnStartingWith(records, "# stands"));

    MainWindow::airportFileLoaded = true;
    lf_storeReservedStand("V12");
    MainWindow::reservedStandFound = false;
    // A static fit is set on purpose, so its absence below comes from the panel's rules: first
    // because maxParkCount is 0, later because WEEK is on.
    MainWindow::staticAverageFit = 2.0f;
    WEEK.current = true;
    records = paint();
    EXPECT_EQ(textRecord(records, "EDDF")->colour, green);
    ASSERT_TRUE(textRecord(records, "reserved stand: V12").has_value());
    EXPECT_EQ(textRecord(records, "reserved stand: V12")->colour, red) << "not one of the airport's stands";
    EXPECT_TRUE(textRecord(records, "no max park live").has_value());
    EXPECT_FALSE(drawnStartingWith(records, "parked static"));
    EXPECT_FALSE(drawnStartingWith(records, "average fit")) << "no fits known";
    EXPECT_FALSE(textRecord(records, "*S*").has_value());
    // Empty name and publisher leave their separators standing, and the week is 0 after the reset.
    EXPECT_TRUE(textRecord(records, " , , wk=0").has_value());

    MainWindow::maxParkCount = 5;
    records = paint();
    EXPECT_TRUE(textRecord(records, "parked static:   0").has_value());
    EXPECT_FALSE(drawnStartingWith(records, "average fit")) << "WEEK on: no static fit";
    EXPECT_TRUE(textRecord(records, "max park:   5 (=0 %)").has_value());
}

TEST_F(PaintTest, HeaderAndLabelsForMissingCounts)
{
    for (int64_t liveries : {int64_t{0}, int64_t{-1}}) {
        SCOPED_TRACE(liveries);
        MainWindow::liveryCount = liveries;
        const std::vector<Record> records = paint();
        ASSERT_TRUE(textRecord(records, "# liveries: ...").has_value());
        EXPECT_EQ(textRecord(records, "# liveries: ...")->colour, red);
        // An airport count of 0 is only yellow, while a livery count of 0 is red.
        EXPECT_EQ(textRecord(records, "# simaddon: ...")->colour, yellow);
    }

    // The next adjustment only while static parking runs with renewals and is not busy.
    struct Case {
        // The minutes are shown from above 0 to below 20: 19 appears, while 0 and 20 do not.
        const char* name;
        bool active;
        bool busy;
        bool initialLoadOnly;
        int32_t minutes;
        bool shown;
    } cases[] = {
        {"active", true, false, false, 19, true},
        {"a whole period away", true, false, false, 20, false},
        {"due now", true, false, false, 0, false},
        {"no static parking", false, false, false, 5, false},
        {"busy", true, true, false, 5, false},
        {"initial load only", true, false, true, 5, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        g_staticParkingActive = row.active;
        g_staticParkingBusy = row.busy;
        INITIAL_LOAD_ONLY.current = row.initialLoadOnly;
        MainWindow::nextAdjustmentMinutes = row.minutes;
        const std::vector<Record> records = paint();
        EXPECT_EQ(drawnStartingWith(records, "(next in"), row.shown);
        // The whole text is compared, so when not busy "Airport parking active" would not pass for
        // "Airport parking".
        const std::optional<Record> label = textRecord(records, row.busy ? "Airport parking active" : "Airport parking");
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(label->colour, row.busy ? yellow : black);
        EXPECT_EQ(label->at, (Point{5, CUSTOM_MAX_PARK.rowY}));
    }
    g_staticParkingBusy = false;
}

TEST_F(PaintTest, OfflineLearningLabelNamesTheFolderOfTheSimulator)
{
    struct Case {
        int32_t count;
        bool msfs2020;
        const char* label;   // null: no label
    } cases[] = {
        {0, true, nullptr},
        {1, true, "1 airport in TBLO folder"},
        {3, true, "3 airports in TBLO folder"},
        {3, false, "3 airports in TBLO2024 folder"},
    };
    // The simulator choice is a process-wide setting, so its value is kept here and put back after
    // the loop.
    const bool msfs2020 = MSFS_2020.current.load();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.count);
        g_offlineLearningCount = row.count;
        MSFS_2020.current = row.msfs2020;
        const std::vector<Record> records = paint();
        // The prefix "1 airport" would also accept "1 airports"; the exact search below settles
        // singular and plural. For 0 this is the only check.
        EXPECT_EQ(drawnStartingWith(records, qel::format("{} airport", row.count)), row.label != nullptr);
        if (row.label == nullptr) continue;
        const std::optional<Record> label = textRecord(records, row.label);
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(label->at, (Point{217, SCAN_AIRPORTS.rowY}));
        EXPECT_EQ(label->colour, yellow);
    }
    g_offlineLearningCount = 0;
    MSFS_2020.current = msfs2020;
}

TEST_F(PaintTest, CountersRepaintOnlyThePanelThatChanged)
{
    // Static, because the hook's lambda captures nothing and can reach only variables of static
    // duration. It is cleared at once since it keeps its contents if the test runs again in the
    // same process.
    static std::vector<Rect> invalidated;
    invalidated.clear();
    gf_setInvalidateHook([](const Rect& rect) { invalidated.push_back(rect); });
    // Each row is compared with the counts the previous row stored, so their order matters: "live
    // only" is the step from 7 to 8.
    struct Case {
        const char* name;
        int32_t parkedLive, live, parkedStatic;
        std::vector<Rect> panels;
    } cases[] = {
        {"first counts", 3, 7, 118, {g_headerPanel, g_parkingPanel}},
        {"nothing changed", 3, 7, 118, {}},
        {"live only", 3, 8, 118, {g_headerPanel}},
        {"parked static only", 3, 8, 117, {g_parkingPanel}},
        {"parked live only", 4, 8, 117, {g_parkingPanel}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        invalidated.clear();
        lf_storeCounters(row.parkedLive, row.live, row.parkedStatic);
        // Comparing whole vectors checks number and order too: a panel invalidated twice, or
        // parking before header, fails.
        EXPECT_EQ(invalidated, row.panels);
        EXPECT_EQ(MainWindow::liveCount.load(), row.live);
        EXPECT_EQ(MainWindow::parkedLiveCount.load(), row.parkedLive);
        EXPECT_EQ(MainWindow::parkedStaticCount.load(), row.parkedStatic);
    }

    invalidated.clear();
    lf_storeReservedStand("E7");
    lf_storeReservedStand("E7");
    EXPECT_EQ(invalidated, std::vector<Rect>{g_parkingPanel}) << "the stand shown repaints once";
    EXPECT_EQ(gf_reservedStandShown(), "E7");

    // The run's once-a-second recount: the moving live aircraft, the static parked aircraft in the
    // simulator, the reserved stand of static parking copied for the panel.
    struct Live {
        int32_t simState;
        int32_t phase;
    } live[] = {{g_simReady, g_phaseAirborne}, {g_simReady, g_phaseTaxi}, {g_simReady, g_phaseParked},
                {g_simQueued, g_phaseAirborne}, {g_simRemoving, g_phaseTaxi}};
    // Of these five, airborne and taxiing count as live and one as parked; the queued and the
    // removing aircraft count in neither, whatever their phase.
    for (const Live& row : live) {
        LiveAircraft& aircraft = g_liveAircraft.emplace_back();
        aircraft.simState = row.simState;
        aircraft.phase = row.phase;
    }
    g_reservedStand = "F3";
    invalidated.clear();
    gf_updateCounters();
    EXPECT_EQ(MainWindow::liveCount.load(), 2) << "ready and not parked";
    EXPECT_EQ(MainWindow::parkedLiveCount.load(), 1) << "ready and parked";
    // The loop above left 117, so the recount must really replace the old number.
    EXPECT_EQ(MainWindow::parkedStaticCount.load(), 0) << "no static aircraft in the simulator";
    EXPECT_EQ(gf_reservedStandShown(), "F3");
    EXPECT_EQ(std::count(invalidated.begin(), invalidated.end(), g_headerPanel), 1) << "the live count changed";
    // The parking panel is invalidated once for the changed counts and again for the stand going
    // from E7 to F3; further repaints are allowed.
    EXPECT_GE(std::count(invalidated.begin(), invalidated.end(), g_parkingPanel), 2) << "the counts and the stand";
    g_liveAircraft.clear();
    g_reservedStand.clear();
    gf_setInvalidateHook(nullptr);
}

} // namespace
