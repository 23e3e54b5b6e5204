/*
 * Builds the stands, options and aircraft that the static parking tests work on, and puts the
 * shared parking state into a known condition around each test. SetUp enters the temporary folder
 * before it opens the log and prepares the state, because the airports folder is created relative
 * to the current folder. TearDown closes the log, clears the shared state and only then returns to
 * the earlier folder.
 */
#include "parkingFixture.h"

#include <cmath>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/status.h"
#include "parking/parkAirports.h"
#include "parking/parkingHooks.h"
#include "parking/standChoice.h"
#include "refdata/airportList.h"
#include "refdata/dbase.h"
#include "simlink/userAircraft.h"

double gf_testLatitudeAt(double metresNorth) { return g_testLatitude + metresNorth / 1852.0 / 60.0; }

double gf_testLongitudeAt(double metresEast)
{
    // Meridians draw together away from the equator, so metres east need more degrees: the cosine
    // here is about 0.623, and 100 m become about 0.00144 degrees instead of 0.0009.
    return g_testLongitude + metresEast / 1852.0 / 60.0 / std::cos(g_testLatitude * g_degreesToRadians);
}

Stand gf_standNorth(const std::string& id, double metresNorth, double radiusMetres, std::vector<StandOption> options)
{
    int32_t ordinal = 0;
    // Ordinals start at 1 because an option with ordinal 0 counts as switched off.
    for (StandOption& option : options)
        option.ordinal = ++ordinal;
    return Stand(id, std::move(options), {gf_testLatitudeAt(metresNorth), g_testLongitude, 0}, radiusMetres, false,
                 false, false);
}

StandOption gf_learnedOption(const std::string& registration, int32_t day, std::initializer_list<int> halfHours,
                             bool soft)
{
    StandOption option;
    option.registration = registration;
    option.airline = "BAW";
    option.type = "A320";
    option.day = day;
    option.soft = soft;
    option.learned = true;
    option.ordinal = 1;
    for (int h : halfHours)
        option.halfHours.set(static_cast<size_t>(h));
    return option;
}

StandAircraft gf_testAircraft(const std::string& registration, const std::string& callsign, uint32_t hexid)
{
    StandAircraft aircraft;
    aircraft.airline = "BAW";
    aircraft.type = "A320";
    aircraft.callsign = callsign;
    aircraft.registration = registration;
    aircraft.hexid = hexid;
    aircraft.latitude = g_testLatitude;
    aircraft.longitude = g_testLongitude;
    aircraft.category = 2;
    // 17 m in nautical miles, about 0.0092.
    aircraft.halfWingspanNm = 17.0 / 1852.0;
    return aircraft;
}

void gf_prepareParkingState()
{
    std::filesystem::create_directories("airports");
    gf_takeAirports({{"EGLL", "LHR", g_testLatitude, g_testLongitude, 83},
                     {"EDDF", "FRA", 50.033333, 8.570556, 364},
                     {"KJFK", "JFK", 40.639751, -73.778925, 13},
                     {"LFPG", "CDG", 49.009722, 2.547778, 392}});
    gf_clearDbase();
    gf_resetParkAirport();
    {
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    g_parkAirports.clear();
    g_reservedStand.clear();
    gf_resetUserStandCache();
    gf_resetStaticParking();
    g_apfHandmade = false;
    g_apfParametersChanged = false;
    MainWindow::resetDisplayState();
    gf_clearError();
    g_userOnGround = true;
    g_userPositionKnown = true;
    MSFS_2020.current = false;
    RANDOM.current = false;
    LEARN_SOFT.current = true;
}

void gf_clearParkingState()
{
    {
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    g_parkAirports.clear();
    g_reservedStand.clear();
    gf_resetParkAirport();
    gf_resetStaticParking();
    gf_resetUserStandCache();
    g_userOnGround = false;
    g_userPositionKnown = false;
    // Settings outlive a test, so they go back to their defaults here and the next test does not
    // inherit them.
    RANDOM.current = RANDOM.defaultValue;
    MSFS_2020.current = MSFS_2020.defaultValue;
    LEARN_SOFT.current = LEARN_SOFT.defaultValue;
}

void ParkingTest::SetUp()
{
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    gf_openLogAt(dir.path() / "Log.txt");
    gf_prepareParkingState();
}

void ParkingTest::TearDown()
{
    gf_closeLog();
    gf_clearParkingState();
    std::filesystem::current_path(m_previousFolder);
}

std::string ParkingTest::logText() const
{
    // Lines the log still holds must be in the file before it is read.
    gf_flushLog();
    return readFile(dir.path() / "Log.txt");
}

void ParkingTest::setStands(std::vector<Stand> stands)
{
    // Neighbour lists hold stand numbers, so the numbering comes first. Both steps work on the
    // local copy, and the lock covers just the move.
    gf_numberStands(stands);
    gf_buildNeighbours(stands);
    std::lock_guard lock(g_standsMutex);
    g_stands = std::move(stands);
}
