// Painting of the main window: the bands, their lines, the title, the lamps and counts of
// the header, the option labels beside their controls, the parking panel on the static parking
// at the park airport and the status line.
#include "shell/paint.h"

#include <exception>
#include <mutex>

#include "airportdata/airportScan.h"
#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/textFileStrings.h"
#include "core/utf.h"
#include "core/version.h"
#include "liveai/aiAircraft.h"
#include "refdata/airportList.h"
#include "shell/counters.h"
#include "shell/mainWindowProc.h"

using namespace platform;

namespace {

constexpr Colour g_black = rgb(0, 0, 0);
constexpr Colour g_green = rgb(50, 205, 50);
constexpr Colour g_yellow = rgb(255, 255, 0);
constexpr Colour g_red = rgb(255, 0, 0);
constexpr Colour g_grey = rgb(160, 160, 160);

// The band ends at y 28, where paintWindow draws its first white line, and spans the same 880
// pixels as those lines. Change them together.
constexpr Rect g_titleBand{0, 0, 880, 28};
constexpr int32_t g_textY = 455;            // status and error text
constexpr const char* g_makersNotice = "Live traffic for MSFS";
constexpr int32_t g_parkingLineGap = 28;   // the parking panel's second line below its first
// The countdown to the next adjustment is shown for 1 to 19 minutes; 20 itself and 0 draw nothing.
constexpr int32_t g_adjustmentPeriodMinutes = 20;


// Converts the text once as a test before any drawing, so a text that fails is logged and skipped
// while the rest of the window is still painted. It draws through MainWindow::paintDc, which
// paintWindow must have set first.
void lf_drawText(int32_t x, int32_t y, const std::string& text, Colour colour)
{
    try {
        (void)gf_utf8ToUtf16(text);   // the system draws UTF-16: a text that cannot convert is not drawn
    } catch (const win32::Utf8ConversionException& error) {
        // The conversion exception carries an error code, which the general handler below could
        // not log.
        gf_log(qel::format("{} conversion exception {}, error code: {}", text, error.what(), error.errorCode));
        return;
    } catch (const std::exception& error) {
        gf_log(qel::format("{} {}", text, error.what()));
        return;
    }
    setTextColour(MainWindow::paintDc, colour);
    textOut(MainWindow::paintDc, x, y, text);
}

// The flag picks the colour and nothing else: the caller must pass the state that matches the
// control beside the label.
void lf_drawOptionText(int32_t x, int32_t y, const std::string& text, bool enabled)
{
    lf_drawText(x, y, text, enabled ? g_black : g_grey);
}

// Draws with whichever pen is selected in paintDc, so the caller has to select one beforehand.
void lf_line(Point from, Point to)
{
    const Point points[2] = {from, to};
    polyline(MainWindow::paintDc, points, 2);
}

// Paints the simulator lamp with its texts, the counts, then the RealTraffic lamp with its labels.
// Counts and lamp states are copied into locals first, so that the test and the drawn text agree
// even if the start-up thread changes a count during the painting.
void lf_paintHeader()
{
    const bool connected = MainWindow::simConnected;
    const std::string userAircraft = gf_displayText(MainWindow::userAircraftText);
    // Red without a connection, green with a running flight and a non-empty aircraft text, yellow
    // in between. A connected simulator still in its menu, with no flight running, therefore gives
    // yellow.
    const Colour simLamp = !connected ? g_red
                           : MainWindow::flightRunning && !userAircraft.empty() ? g_green
                                                                                : g_yellow;
    fillRect(MainWindow::paintDc, {397, 30, 425, 112}, createSolidBrush(simLamp));
    lf_drawText(398, 63, "Sim", g_black);
    if (connected) {
        const std::string stand = gf_displayText(MainWindow::userStandText);
        std::string simulator = gf_displayText(MainWindow::simulatorText);
        if (!stand.empty()) simulator += ", user stand " + stand;
        lf_drawText(5, 35, simulator, simLamp);
        // The aircraft text stays yellow until userAircraftKnown is set, even when the lamp beside
        // it is already green.
        lf_drawText(5, 63, userAircraft, MainWindow::userAircraftKnown ? simLamp : g_yellow);
    }
    const int64_t liveries = MainWindow::liveryCount;
    if (liveries > 0) lf_drawText(5, 91, qel::format("# liveries: {}", liveries), g_green);
    else lf_drawText(5, 91, "# liveries: ...", g_red);
    // Zero means not counted yet as well as none found. The start-up thread sets both airport
    // counts to 0 before an airport scan, so the header shows "..." until the folders are counted
    // again.
    const int32_t simaddon = MainWindow::simaddonAirportCount;
    if (simaddon > 0) lf_drawText(141, 91, qel::format("# {}: {}", "simaddon", simaddon), g_green);
    else lf_drawText(141, 91, std::string("# ") + "simaddon" + ": ...", g_yellow);
    const int32_t thirdParty = MainWindow::thirdPartyAirportCount;
    if (thirdParty > 0) lf_drawText(278, 91, qel::format("# thirdp: {}", thirdParty), g_green);
    else lf_drawText(278, 91, "# thirdp: ...", g_yellow);

    const bool lampOn = MainWindow::rtLampOn;
    const int32_t traffic = MainWindow::trafficLamp;
    const int32_t weather = MainWindow::weatherLamp;
    // The order of the tests matters: an idle link is black whatever the other states say, then a
    // lamp that is off gives red, and the traffic state decides between green and yellow last.
    const Colour rtLamp = MainWindow::rtIdle ? g_black : !lampOn ? g_red : traffic == 1 ? g_green : g_yellow;
    fillRect(MainWindow::paintDc, {425, 30, 453, 112}, createSolidBrush(rtLamp));
    lf_drawText(430, 63, "RT", g_black);
    if (lampOn) {
        lf_drawText(458, 35, gf_displayText(MainWindow::rtEditionText), g_green);
        // State 3 hides the label, 1 shows it green and other values show it yellow; the traffic
        // label follows the same rule.
        if (weather != 3) lf_drawText(458, 63, "Weather", weather == 1 ? g_green : g_yellow);
        if (traffic != 3) lf_drawText(458, 91, "Traffic", traffic == 1 ? g_green : g_yellow);
    }
    // Black line along x 425, where the simulator lamp ends and the RealTraffic lamp begins. It is
    // drawn after both fills, which would otherwise cover it.
    selectPen(MainWindow::paintDc, MainWindow::blackPen);
    lf_line({425, 29}, {425, 112});
}

// Takes the height of a label from the rowY of a control in its row, so labels move with their
// controls, while the x positions are fixed here. Black is the normal colour, yellow marks a
// setting worth noticing and grey one that does not apply at present.
void lf_paintOptionLabels()
{
    const bool msfs2020 = MSFS_2020.current;
    auto on = [](const BoolParameter& p) { return p.current.load(); };
    auto highlighted = [](bool condition) { return condition ? g_yellow : g_black; };
    // The handle is tested first, so a control whose window does not exist counts as disabled.
    auto enabled = [](const ParameterControl& p) { return p.hwnd != nullptr && isWindowEnabled(p.hwnd); };

    lf_drawText(672, AEROWINX.rowY, "Aerowinx", highlighted(on(AEROWINX)));
    lf_drawText(672, LOG.rowY, "Log", g_black);
    lf_drawText(768, ALWAYS_ON_TOP.rowY, "Stay on top", highlighted(on(ALWAYS_ON_TOP)));
    lf_drawText(768, LEARN_SOFT.rowY, "Learn Soft", g_black);
    lf_drawText(672, NAV_LIGHTS_WHILE_PARKED.rowY, "Nav lights", g_black);
    // Reversed against the other highlighted options: this one turns yellow when the setting is
    // off.
    lf_drawText(768, GUID_CHANGES.rowY, "GUID changes", highlighted(!on(GUID_CHANGES)));
    // Grey outside MSFS 2020, in step with the start-up code, which enables CALLSIGN_OBJECTIDS for
    // that simulator alone.
    lf_drawOptionText(768, CALLSIGN_OBJECTIDS.rowY, "objectids", msfs2020);
    lf_drawOptionText(25, ALL_INSTALL_PATH.rowY, "Install path:", msfs2020);
    lf_drawText(25, LIG_AUTOMATIC.rowY, "Scan for liveries", highlighted(on(SCAN_LIVERIES)));
    lf_drawText(237, LIG_AUTOMATIC.rowY, "Automatic", g_black);
    lf_drawText(343, LIG_AUTOMATIC.rowY, "Prioritize", g_black);
    lf_drawOptionText(450, SUPPRESS_STUB.rowY, "STUB", on(SUPPRESS_STUB));
    lf_drawText(25, SCAN_AIRPORTS.rowY, "Scan for addon airports", highlighted(on(SCAN_AIRPORTS)));
    // Nothing is drawn for 0. With MSFS 2020 selected, 1 gives "1 airport in TBLO folder" and 3
    // gives "3 airports in TBLO folder".
    if (const int32_t offline = g_offlineLearningCount.load(); offline > 0)
        lf_drawText(217, SCAN_AIRPORTS.rowY,
                    qel::format("{} airport{} in {} folder", offline, offline == 1 ? "" : "s",
                                msfs2020 ? "TBLO" : "TBLO2024"),
                    g_yellow);
    lf_drawText(5, MATCHING_DEPTH.rowY, "Max aircraft matching depth", g_black);
    lf_drawText(253, LIGHT_AIRCRAFT.rowY, "Optional:", g_black);
    // These three labels follow the real state of their check boxes, not a setting, so they turn
    // grey whenever the control is disabled.
    lf_drawOptionText(343, LIGHT_AIRCRAFT.rowY, "Light aircraft", enabled(LIGHT_AIRCRAFT));
    lf_drawOptionText(450, HELICOPTERS.rowY, "Helicopters", enabled(HELICOPTERS));
    lf_drawOptionText(556, HIGH_PERF_AIRCRAFT.rowY, "FighterJets", enabled(HIGH_PERF_AIRCRAFT));
    lf_drawText(5, LATERAL_RANGE.rowY, "Traffic injection", g_black);
    lf_drawText(167, LATERAL_RANGE.rowY, "radius:", g_black);
    lf_drawText(260, LATERAL_RANGE.rowY, "nm,  or", g_black);
    lf_drawText(343, AUTO_RANGE.rowY, "auto range", g_black);
    // The height belongs to the automatic range, so both of its labels are grey while AUTO_RANGE
    // is off, as the start-up code also disables the field then.
    lf_drawOptionText(430, AUTO_RANGE_ABOVE_HEIGHT.rowY, "ah:", on(AUTO_RANGE));
    lf_drawOptionText(495, AUTO_RANGE_ABOVE_HEIGHT.rowY, "* 100 ft", on(AUTO_RANGE));
    lf_drawText(5, BLOCK_CALLSIGN.rowY, "Callsigns", g_black);
    lf_drawText(172, BLOCK_CALLSIGN.rowY, "block:", g_black);
    lf_drawText(440, CALLSIGN_2_OBJECTID.rowY, "oid:", g_black);
    // The text is drawn only while a callsign is entered, so a result left from an earlier entry
    // disappears once the field is emptied.
    const std::string objectIdText = gf_displayText(MainWindow::callsignObjectIdText);
    if (!CALLSIGN_2_OBJECTID.current.empty() && !objectIdText.empty())
        lf_drawText(556, CALLSIGN_2_OBJECTID.rowY, objectIdText, g_black);
    lf_drawText(5, COLLISION_USER_GND.rowY, "Collision avoidance", g_black);
    lf_drawText(237, COLLISION_USER_GND.rowY, "User ground", g_black);
    lf_drawText(343, COLLISION_USER_AIR.rowY, "User air", g_black);
    lf_drawText(450, COLLISION_LIVE_PARKED_GND.rowY, "Live X parked", g_black);
    // Static parking is calculating or adjusting (its controls are disabled meanwhile).
    const bool busy = g_staticParkingBusy.load();
    lf_drawText(5, CUSTOM_MAX_PARK.rowY, qel::format("Airport parking{}", busy ? " active" : ""),
                busy ? g_yellow : g_black);
    // Grey here means the default value is in use, not that the field is disabled; a changed value
    // turns the label yellow. The same holds for "max live:" below.
    lf_drawText(217, CUSTOM_MAX_PARK.rowY, "generic max park:",
                CUSTOM_MAX_PARK.current != CUSTOM_MAX_PARK.defaultValue ? g_yellow : g_grey);
    lf_drawText(536, MAX_LIVE.rowY, "max live:", MAX_LIVE.current != MAX_LIVE.defaultValue ? g_yellow : g_grey);
    lf_drawText(139, DESTINATION.rowY, "destination:", g_black);
    lf_drawText(303, AIRPORT_RANGE.rowY, "range:", g_black);
    lf_drawText(393, AIRPORT_RANGE.rowY, "nm", g_black);
    lf_drawText(440, AIRPORT_HEIGHT.rowY, "height above gnd:", g_black);
    lf_drawText(621, AIRPORT_HEIGHT.rowY, "ft", g_black);
    // The countdown needs static parking active and not busy, and INITIAL_LOAD_ONLY off, since no
    // periodic adjustment is announced with that option on.
    const int32_t nextMinutes = MainWindow::nextAdjustmentMinutes;
    if (g_staticParkingActive.load() && !busy && !on(INITIAL_LOAD_ONLY) && nextMinutes >= 1 &&
        nextMinutes < g_adjustmentPeriodMinutes)
        lf_drawOptionText(5, AIRPORT_RANGE.rowY, qel::format("(next in {} min)", nextMinutes), true);
    lf_drawText(25, PARK_FAKE.rowY, "Fake", g_black);
    lf_drawText(91, WEEK.rowY, "Week", g_black);
    lf_drawText(171, PARK_SOFT.rowY, "Soft", g_black);
    lf_drawText(264, parking_percentage.rowY, "wanted: ", g_black);
    lf_drawText(363, parking_percentage.rowY, "%", g_black);
    lf_drawText(450, INITIAL_LOAD_ONLY.rowY, "ILO", highlighted(on(INITIAL_LOAD_ONLY)));
    lf_drawText(506, MAX_FIT_FL.rowY, "Max fit:", g_black);
}

// Works on one view of the park airport taken at the start. Without an airport the panel stays
// black; until its file is loaded just the airport text appears, in yellow, because the figures
// that follow would not belong to it yet.
void lf_paintParkingPanel()
{
    const ParkAirportView park = gf_parkAirportView();
    if (!park.isSet()) return;
    const int32_t y1 = MainWindow::parkingPanelY;
    const int32_t y2 = y1 + g_parkingLineGap;
    const bool loaded = MainWindow::airportFileLoaded;
    lf_drawText(5, y1, gf_airportText(Airport{park.icao, park.iata, park.latitude, park.longitude, 0.0f}),
                loaded ? g_green : g_yellow);
    if (!loaded) return;

    lf_drawText(85, y1,
                qel::format(" {}, {}{}, wk={}", gf_displayText(MainWindow::airportNameText),
                            gf_displayText(MainWindow::publisherText), MainWindow::handmadeAirport ? " (h)" : "",
                            g_rtTrafficWeek.load()),
                g_green);
    if (MainWindow::softPassFound) lf_drawText(370, y1, "*S*", g_green);
    lf_drawText(430, y1, qel::format("qf: {}", gf_displayText(MainWindow::qualityText)), g_green);
    // An empty text means no reserved stand to show. Otherwise the colour tells whether the stand
    // was found: green if so, red if not.
    const std::string reservedStand = gf_reservedStandShown();
    if (!reservedStand.empty())
        lf_drawText(571, y1, qel::format("reserved stand: {}", reservedStand),
                    MainWindow::reservedStandFound ? g_green : g_red);
    lf_drawText(748, y1, qel::format("# updates: {:4}", MainWindow::learnedUpdates.load()), g_green);

    lf_drawText(5, y2, qel::format("# stands: {:3}", MainWindow::standCount.load()), g_green);
    lf_drawText(111, y2, qel::format("parked live: {:3}", MainWindow::parkedLiveCount.load()), g_green);
    // An average of 0 is treated as no value and left out rather than shown as a bad fit.
    if (const float liveFit = MainWindow::liveAverageFit; liveFit > 0.0f)
        lf_drawText(249, y2, qel::format("average fit: {}", gf_floatText(liveFit)), g_green);
    // With 0 the static figures are left out and the last entry reads "no max park live". With 45
    // stands at 30 percent it ends in "45 (=30 %)".
    const int32_t maxPark = MainWindow::maxParkCount;
    if (maxPark > 0) {
        lf_drawText(430, y2, qel::format("parked static: {:3}", MainWindow::parkedStaticCount.load()), g_green);
        // The static average is also left out while WEEK is on, even if a value above 0 is
        // present.
        if (const float staticFit = MainWindow::staticAverageFit; !WEEK.current.load() && staticFit > 0.0f)
            lf_drawText(571, y2, qel::format("average fit: {}", gf_floatText(staticFit)), g_green);
    }
    lf_drawText(708, y2,
                maxPark == 0 ? std::string("no max park live")
                             : qel::format("max park: {:3} (={} %)", maxPark, MainWindow::maxParkPercent.load()),
                g_green);
}

} // namespace

// Paints from back to front: the bands first, then lines, then texts, since a later fill would
// erase what lies under it. The device context is stored in MainWindow::paintDc because the
// helpers draw through it; a null one returns before anything is stored.
void paintWindow(Hdc hdc)
{
    if (hdc == nullptr) return;
    MainWindow::paintDc = hdc;
    fillRect(hdc, g_titleBand, MainWindow::blackBrush);
    fillRect(hdc, g_headerPanel, MainWindow::blackBrush);
    fillRect(hdc, g_optionPanel, MainWindow::panelBrush);
    fillRect(hdc, g_parkingPanel, MainWindow::blackBrush);
    fillRect(hdc, g_statusPanel, MainWindow::statusBrush);

    selectPen(hdc, MainWindow::whitePen);
    for (int32_t y : {28, 113, 449, 392}) lf_line({0, y}, {880, y});
    // Without this the system would fill a box in the background colour behind each text, across
    // the bands just painted.
    setBackgroundMode(hdc, BackgroundMode::transparent);

    lf_drawText(3, 7, qel::format("Version {}", g_programVersion.text()), g_green);
    lf_drawText(390, 7, g_productName, g_green);
    lf_drawText(632, 7, g_makersNotice, g_green);

    selectPen(hdc, MainWindow::blackPen);
    for (const LineSegment& line : MainWindow::separatorLines) lf_line(line.from, line.to);
    lf_line({642, 140}, {642, 308});

    lf_paintHeader();
    if (MainWindow::rtLampOn) {
        const int32_t weather = MainWindow::weatherLamp;
        const int32_t qnh = MainWindow::qnhValue;
        // The pressure needs a lit lamp, weather state 1 or 2 and a value above 0. The width of 4
        // keeps digits aligned: 998 is drawn with one more leading space than 1013.
        if ((weather == 1 || weather == 2) && qnh > 0) lf_drawText(642, 63, qel::format("qnh: {:4}", qnh), g_green);
        const int32_t traffic = MainWindow::trafficLamp;
        if (traffic == 1 || traffic == 2)
            lf_drawText(642, 91, qel::format("live: {:3}", MainWindow::liveCount.load()), g_green);
    }
    lf_paintOptionLabels();
    lf_paintParkingPanel();

    // Taken only now, so that threads which set the status text do not wait for the whole
    // painting.
    std::lock_guard lock(g_statusMutex);
    // An error hides the status text for as long as it is set; the status text itself is kept and
    // shows again once the error is cleared.
    if (!MainWindow::errorText.empty()) {
        fillRect(hdc, g_statusPanel, MainWindow::errorBrush);
        lf_drawText(3, g_textY, MainWindow::errorText, g_yellow);
    } else {
        fillRect(hdc, g_statusPanel, MainWindow::statusBrush);
        if (!MainWindow::statusText.empty()) lf_drawText(3, g_textY, MainWindow::statusText, g_yellow);
    }
}
