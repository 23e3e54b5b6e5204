/*
 * Puts the globals that the live traffic works on into a known state and fills them with test
 * data. LiveTest::SetUp loads the types, resets the state, then opens a log in its temporary
 * directory; a test adds reports, aircraft and stands through the builders and reads queued
 * commands back as copies. TearDown resets again, so that these globals carry nothing into the
 * next test. As they are shared, a further global that a test changes also needs a line in the
 * reset.
 */
#include "liveai/liveTestSupport.h"

#include <algorithm>
#include <mutex>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/weekSlot.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/intake.h"
#include "liveai/simNotifications.h"
#include "liveai/staticParked.h"
#include "liveries/matching.h"
#include "realtraffic/reportQueue.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"
#include "simlink/hooks.h"
#include "simlink/notifications.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

void gf_loadTestTypes() {
    gf_clearDbase();
    // C172 is the one known type that stands in none of the category lists below, which makes it
    // the light type of the tests.
    g_knownTypes = {"B738", "B77W", "C172", "E190", "EC35", "F16", "A320"};
    g_largeTypes = {"B738", "A320"};
    g_heavyTypes = {"B77W"};
    g_buzjetTypes = {"E190"};
    g_rotorcraftTypes = {"EC35"};
    g_highPerformanceTypes = {"F16"};
    // Half wingspans are written in metres and divided by 1852 to get nautical miles: 17.9 m
    // becomes about 0.0097 nm.
    g_halfWingspans = {{"B738", 17.9 / 1852}, {"A320", 17.9 / 1852}, {"B77W", 32.4 / 1852}, {"C172", 5.5 / 1852},
                       {"E190", 14.3 / 1852}, {"EC35", 5.1 / 1852},  {"F16", 4.7 / 1852}};
}

void gf_resetLiveTestState() {
    g_liveAircraft.clear();
    g_staticParkedAircraft.clear();
    // As the run start reserves them: tests keep references to the records they add.
    g_liveAircraft.reserve(64);
    // A record beyond the 64th may move the list and leave earlier references dangling.
    g_staticParkedAircraft.reserve(64);
    g_pendingRemovals.clear();
    g_staticCreateQueue.clear();
    g_liveCreateQueue.clear();
    g_createIds.clear();
    g_unmatchedAircraft.clear();
    g_hexidLiveries.clear();
    g_removedGhosts.clear();
    g_coupledSearchQueue.clear();
    g_liveParkedList.clear();
    g_staticParkedList.clear();
    g_learnedHalfHours.clear();
    g_reservedStand.clear();
    g_uncreatableTitles.clear();
    g_creationFailures.clear();
    g_selectedObjectId = 0;
    g_staticParkingBusy = false;
    g_staticHexidCounter = 0;
    g_standUseHooks = StandUseHooks{};
    g_simLinkHooks = SimLinkHooks{};
    g_liveryMatchHooks = LiveryMatchHooks{};
    g_userSnapshot = UserAircraftData{};
    g_userOnGround = false;
    g_userObjectId = 1;
    g_simRequestError = false;
    gf_resetParkAirport();
    {
        // The three locks are taken one after another in scopes of their own and not nested, so
        // the reset sets up no lock order between them.
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    {
        std::lock_guard lock(g_simNotificationMutex);
        g_simNotifications.clear();
        g_newSimObjects.clear();
    }
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_flightReports.clear();
        g_acceptReports = true;
    }
    gf_resetCommandQueues();
    CALLSIGN_2_OBJECTID.current = std::string();
    BLOCK_CALLSIGN.current = std::string();
    // The casts give the braced list a single element type, which the loop needs when the settings
    // have types of their own. A test that changes another switch has to add it here.
    for (BoolParameter* flag : {static_cast<BoolParameter*>(&LOG), static_cast<BoolParameter*>(&GUID_CHANGES),
                                static_cast<BoolParameter*>(&LIGHT_AIRCRAFT), static_cast<BoolParameter*>(&HELICOPTERS),
                                static_cast<BoolParameter*>(&HIGH_PERF_AIRCRAFT), static_cast<BoolParameter*>(&RANDOM),
                                static_cast<BoolParameter*>(&COLLISION_USER_AIR),
                                static_cast<BoolParameter*>(&COLLISION_USER_GND),
                                static_cast<BoolParameter*>(&NAV_LIGHTS_WHILE_PARKED),
                                static_cast<BoolParameter*>(&MSFS_2020)})
        flag->current = flag->defaultValue;
    MAX_LIVE.current = MAX_LIVE.defaultValue;
    // A fixed slot in place of the current time, so that results do not depend on when the tests
    // run.
    g_weekSlot = gf_makeWeekSlot(3, 20);
    g_aiTick = 0;
    gf_setAiStepClock(nullptr);
}

FlightRecord gf_testReport(uint32_t hexid, const std::string& callsign, const std::string& type, double lat, double lon,
                           double altitude, double gs, double track, double timestamp, int32_t dueTick) {
    FlightRecord report;
    report.hexid = hexid;
    report.callsign = callsign;
    report.type = type;
    report.point.lat = lat;
    report.point.lon = lon;
    report.point.altitude = altitude;
    // Only an altitude of exactly 0.0 counts as on the ground; another value, even 1 ft, gives an
    // airborne point.
    report.point.airborne = altitude != 0.0;
    report.point.gs = gs;
    report.point.tas = gs;
    report.point.track = track;
    report.point.dueTick = dueTick;
    report.timestamp = timestamp;
    return report;
}

LiveAircraft& gf_addTestLive(uint32_t hexid, const std::string& callsign, int32_t simState, double lat, double lon,
                             double altitude) {
    FlightIdent ident;
    ident.callsign = callsign;
    ident.type = "B738";
    ident.airline = callsign.substr(0, std::min<std::size_t>(3, callsign.size()));
    AircraftInfo info(ident);
    info.category = 2;
    info.hexid = hexid;
    TrackPoint first;
    first.lat = lat;
    first.lon = lon;
    first.altitude = altitude;
    first.airborne = altitude != 0.0;
    first.dueTick = 100;
    LiveAircraft& live = g_liveAircraft.emplace_back(first, std::move(info), 1000.0);
    TrackPoint second = first;
    // The second point lies 0.01 degree (0.6 nm) north of the first and is due 300 ticks later, so
    // the track has a leg to fly.
    second.lat += 0.01;
    second.dueTick = 400;
    live.track.push_back(second);
    live.simState = simState;
    live.position.latitude = lat;
    live.position.longitude = lon;
    live.position.altitude = altitude;
    live.onGround = altitude == 0.0;
    // The size already counts the new record, so the first aircraft gets 101 and the next 102.
    // States below g_simReady keep the default id.
    if (simState >= g_simReady) live.objectId = 100 + static_cast<uint32_t>(g_liveAircraft.size());
    return live;
}

int32_t gf_nearestFreeTestStand(double lat, double lon, const StandAircraft&, double radiusNm, bool) {
    int32_t best = 0;
    // Starting at the radius keeps out stands beyond it; one exactly on it still counts, and of
    // two equally near the later wins. Without a free stand in range the result stays 0.
    double bestNm = radiusNm;
    for (const Stand& stand : g_stands) {
        const double d = gf_distanceNm({lat, lon}, {stand.latitude, stand.longitude});
        if (!stand.occupied && d <= bestNm) best = stand.number, bestNm = d;
    }
    return best;
}

Stand& gf_addTestStand(const std::string& id, double lat, double lon, double headingDeg, double radiusM) {
    std::lock_guard lock(g_standsMutex);
    g_stands.emplace_back(id, std::vector<StandOption>{}, StandPosition{lat, lon, headingDeg * g_degreesToRadians},
                          radiusM, false, false, false);
    gf_numberStands(g_stands);
    return g_stands.back();
}

std::vector<ClientEventCommand> gf_queuedEvents() {
    std::lock_guard lock(g_simConnectMutex);
    // The copy is made before the lock is released.
    return g_clientEventQueue;
}

std::vector<ClientEventCommand> gf_queuedEvents(uint32_t eventId) {
    std::vector<ClientEventCommand> events;
    for (const ClientEventCommand& event : gf_queuedEvents())
        if (event.eventId == eventId) events.push_back(event);
    return events;
}

void LiveTest::SetUp() {
    gf_loadTestTypes();
    gf_resetLiveTestState();
    gf_openLogAt(temp / "Log.txt");
}

void LiveTest::TearDown() {
    // The log lies in temp, which is destroyed after TearDown, so it is closed here first.
    gf_closeLog();
    gf_resetLiveTestState();
}
