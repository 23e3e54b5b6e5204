/*
 * Adds to the static parking fixture the state that planning reads: the plan, live callsigns,
 * wingspans, settings and a user stand chosen by the test. SetUp runs the base part first and then
 * overrides some of it; TearDown undoes its own part before the base part runs. The user stand
 * travels through a string in this file, which the hook installed by SetUp returns for any
 * position. Tests that fill g_stands by hand call gf_finishTestStands afterwards, as the search
 * works with stand numbers and neighbours.
 */
#include "planFixture.h"

#include <algorithm>

#include "airportdata/apfData.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/random.h"
#include "core/runState.h"
#include "core/settings.h"
#include "parking/plan.h"
#include "realtraffic/trafficReader.h"
#include "refdata/wingspans.h"
#include "simlink/hooks.h"

namespace {

// Kept outside the fixture so that the hook's lambda needs no capture and never refers to a
// fixture object that is gone.
std::string s_userStand;

template <typename Setting>
void lf_resetSetting(Setting& setting)
{
    setting.current = setting.defaultValue;
}

}  // namespace

void PlanFixture::SetUp()
{
    // Has to come first: it sets MSFS_2020 to false, which would undo the value given further
    // down.
    ParkingTest::SetUp();
    m_logSeen = 0;
    g_staticParkedList.clear();
    g_reservedStand.clear();
    g_liveCallsigns.clear();
    (void)g_trafficReader.takeSeenCallsigns();
    g_realFitReached = 0;
    // -1 tells that no soft pass ran, since 0 is a real result of a pass that looked at the
    // present half-hour only.
    g_softFitReached = -1;
    g_apfHandmade = false;
    g_apfParametersChanged = false;
    g_staticParkingActive = false;
    gf_setApfControlHooks({});
    g_halfWingspans.clear();
    g_categoryHalfWingspans = {};
    s_userStand.clear();
    m_savedUserStand = g_simLinkHooks.userStand;
    g_simLinkHooks.userStand = [](double, double) { return s_userStand; };
    MSFS_2020.current = true;
    // The casts give the elements of the braced list one pointer type, which the loop needs to
    // deduce the list.
    for (BoolParameter* setting :
         {static_cast<BoolParameter*>(&WEEK), static_cast<BoolParameter*>(&PARK_SOFT),
          static_cast<BoolParameter*>(&PARK_FAKE), static_cast<BoolParameter*>(&INITIAL_LOAD_ONLY),
          static_cast<BoolParameter*>(&HELICOPTERS), static_cast<BoolParameter*>(&LEARN_SOFT),
          static_cast<BoolParameter*>(&LOG), static_cast<BoolParameter*>(&AUTO_RANGE)})
        lf_resetSetting(*setting);
    for (IntParameter* setting :
         {static_cast<IntParameter*>(&MAX_FIT), static_cast<IntParameter*>(&parking_percentage),
          static_cast<IntParameter*>(&CUSTOM_PARKING_PERCENTAGE), static_cast<IntParameter*>(&CUSTOM_MAX_PARK),
          static_cast<IntParameter*>(&MAX_LIVE), static_cast<IntParameter*>(&AIRPORT_RANGE),
          static_cast<IntParameter*>(&AIRPORT_HEIGHT), static_cast<IntParameter*>(&LATERAL_RANGE)})
        lf_resetSetting(*setting);
    DESTINATION.current = "";
    // Copied from MAX_LIVE, so it must follow the reset of that setting above.
    g_userMaxLive = MAX_LIVE.current.load();
    RANDOM.current = false;
    MainWindow::maxParkCount = 0;
    MainWindow::maxParkPercent = 0;
    MainWindow::softPassFound = false;
    MainWindow::staticAverageFit = -1.0f;
    MainWindow::liveAverageFit = -1.0f;
}

void PlanFixture::TearDown()
{
    g_simLinkHooks.userStand = m_savedUserStand;
    gf_setApfControlHooks({});
    g_staticParkedList.clear();
    g_liveCallsigns.clear();
    g_halfWingspans.clear();
    ParkingTest::TearDown();
}

std::string PlanFixture::newLog()
{
    gf_flushLog();
    const std::string all = readFile(dir / "Log.txt");
    // substr throws when its start lies past the end, so the start is capped and a shorter file
    // gives an empty text.
    std::string fresh = all.substr(std::min(m_logSeen, all.size()));
    // Counts the file's own length, with the carriage returns still in it, so the next call starts
    // at the right character.
    m_logSeen = all.size();
    // Lines end in CR LF in the file; the tests compare the texts as logged.
    fresh.erase(std::remove(fresh.begin(), fresh.end(), '\r'), fresh.end());
    return fresh;
}

void PlanFixture::setUserStand(const std::string& id)
{
    s_userStand = id;
}

Stand gf_parkingStand(const std::string& id, double latitude, double longitude, double radiusMetres,
                      std::vector<StandOption> options, bool heli, bool cargo, bool ramp)
{
    // The constructor is given cargo, ramp, heli, while this function takes heli, cargo, ramp. A
    // mix-up would still compile, as all three are bool.
    return Stand(id, std::move(options), {latitude, longitude, 0}, radiusMetres, cargo, ramp, heli);
}

void gf_finishTestStands()
{
    gf_numberStands(g_stands);
    gf_buildNeighbours(g_stands);
    // gf_parkingOption gives each option ordinal 1, so a stand with several options needs them
    // numbered here.
    for (Stand& stand : g_stands)
        gf_numberOptions(stand);
}

StandOption gf_parkingOption(const std::string& registration, const std::string& airline, const std::string& type,
                             int32_t day, std::initializer_list<int> halfHours, const std::string& callsigns, bool soft)
{
    StandOption option = gf_learnedOption(registration, day, halfHours, soft);
    option.airline = airline;
    option.type = type;
    const size_t colon = callsigns.find(':');
    // Without a colon, find gives npos and the whole text becomes csPrefix: "EZY5" sets csPrefix
    // alone, "BAW1:BAW2" sets both.
    option.csPrefix = callsigns.substr(0, colon);
    if (colon != std::string::npos)
        option.csSuffix = callsigns.substr(colon + 1);
    return option;
}

OccupantAircraft gf_occupant(const std::string& callsign, const std::string& airline, const std::string& type,
                             double latitude, double longitude, int32_t standNumber, int32_t simState,
                             const std::string& coupledCallsigns, WeekSlot parkedSlot, const std::string& registration)
{
    OccupantAircraft aircraft;
    aircraft.callsign = callsign;
    aircraft.airline = airline;
    aircraft.type = type;
    aircraft.latitude = latitude;
    aircraft.longitude = longitude;
    aircraft.standNumber = standNumber;
    aircraft.simState = simState;
    const size_t colon = coupledCallsigns.find(':');
    aircraft.coupledCallsign1 = coupledCallsigns.substr(0, colon);
    if (colon != std::string::npos)
        aircraft.coupledCallsign2 = coupledCallsigns.substr(colon + 1);
    aircraft.parkedSlot = parkedSlot;
    aircraft.registration = registration;
    return aircraft;
}
