#include "liveai/aiCycle.h"

#include <algorithm>
#include <mutex>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/files.h"
#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/textFile.h"
#include "liveai/creation.h"
#include "liveai/intake.h"
#include "liveai/simNotifications.h"
#include "liveai/staticParked.h"
#include "liveai/track.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/weatherReader.h"
#include "simlink/commandQueues.h"
#include "simlink/simClient.h"
#include "simlink/userAircraft.h"

UserAircraftData g_userSnapshot{};

namespace {
constexpr int32_t s_removalEvery = 10;
constexpr int32_t s_creationEvery = 50;
constexpr int32_t s_rangeRequestEvery = g_rangeRequestSteps;
constexpr int32_t s_userPositionEvery = 100;
constexpr int32_t s_reportsPerStep = 2;

// One removal every 10 steps, one creation every 50 (live first); the next static aircraft of the
// plan is prepared only while no live creation waits.
void lf_paceSimulatorCommands(int32_t n) {
    if (n % s_removalEvery != 0) return;
    if (!g_pendingRemovals.empty()) {
        gf_queueRemoveAi(g_pendingRemovals.front());
        g_pendingRemovals.pop_front();
    }
    if (n % s_creationEvery != 0) return;
    if (!g_liveCreateQueue.empty()) {
        gf_queueCreateAi(g_liveCreateQueue.front());
        g_liveCreateQueue.pop_front();
        return;
    }
    if (!g_staticCreateQueue.empty()) {
        gf_queueCreateAi(g_staticCreateQueue.front());
        g_staticCreateQueue.pop_front();
    }
    if (!g_staticParkedList.empty()) gf_createNextStaticParked();
}

void lf_takeReports() {
    std::lock_guard lock(g_reportQueueMutex);
    for (int32_t i = 0; i < s_reportsPerStep && !g_flightReports.empty(); ++i) {
        gf_matchFlightRecord(g_flightReports.front());
        g_flightReports.pop_front();
    }
}

// Last decided, first requested; a hexid whose aircraft went meanwhile, or no longer waits for its
// creation, is dropped.
void lf_requestOneCreation() {
    if (g_createIds.empty()) return;
    const uint32_t hexid = g_createIds.back();
    g_createIds.pop_back();
    for (const LiveAircraft& live : g_liveAircraft)
        if (live.hexid == hexid && live.simState == g_simQueued && !live.removePending) {
            g_liveCreateQueue.push_back(gf_liveCreateRequest(live));
            return;
        }
}

// Statically parked aircraft withdrawn before their creation reached the simulator.
void lf_dropWithdrawnStatics() {
    for (std::size_t i = 0; i < g_staticParkedAircraft.size();) {
        if (!g_staticParkedAircraft[i].removePending) {
            ++i;
            continue;
        }
        if (i + 1 != g_staticParkedAircraft.size()) g_staticParkedAircraft[i] = std::move(g_staticParkedAircraft.back());
        g_staticParkedAircraft.pop_back();
    }
}
}  // namespace

void lf_updateAiAircraft() {
    bool anyPending = false;
    for (LiveAircraft& live : g_liveAircraft) {
        if (live.simState == g_simReady) {
            if (!live.track.empty() && g_aiTick.load() >= live.track.front().dueTick) lf_advanceTrack(live);
            const bool stationary = !live.track.empty() && live.track.front().stationary;
            live.position.verticalSpeed = live.targetVs / 60.0;
            live.position.airspeed = stationary ? 0.0 : live.targetAirspeed;
            if (live.simState == g_simReady) {
                if (!stationary) live.moveOneFrame();
                if (live.objectId > g_userObjectId.load()) g_positionFill->push_back({live.position, live.objectId});
            }
        } else if (live.simState == g_simWaiting) {
            lf_creationStep(live);
        }
        anyPending = anyPending || live.removePending;
    }
    if (anyPending) {
        // Freed stands first, then a compaction that keeps the order of the others.
        for (const LiveAircraft& live : g_liveAircraft)
            if (live.removePending) gf_freeStand(live.standId, live.hexid);
        std::erase_if(g_liveAircraft, [](const LiveAircraft& live) { return live.removePending; });
    }
    gf_handOverPositions();
}

void gf_aiCycleTick() {
    const int32_t n = g_aiTick.load();
    gf_processSimNotifications();
    lf_updateAiAircraft();
    lf_dropWithdrawnStatics();
    lf_paceSimulatorCommands(n);
    lf_takeReports();
    lf_requestOneCreation();
    if (n % s_rangeRequestEvery == 0) gf_requestAiInRange();
    if (n % s_userPositionEvery == 0) {
        gf_sendUserPosition(gf_userAircraft());
        g_userSnapshot = gf_requestUserPosition();
    }
    g_aiTick.fetch_add(1);
}

void gf_reserveAiContainers() {
    g_liveAircraft.reserve(512);
    g_staticParkedAircraft.reserve(256);
    {
        std::lock_guard lock(g_standsMutex);
        g_stands.reserve(512);
    }
    {
        std::lock_guard lock(g_simNotificationMutex);
        g_simNotifications.reserve(256);
        g_newSimObjects.reserve(128);
    }
    g_createIds.reserve(64);
    g_staticParkedList.reserve(256);
    g_removedGhosts.reserve(64);
    gf_removeIfExists(g_callsignObjectIdsPath);
}

void gf_resetLiveTraffic() {
    gf_resetParkAirport();
    if (MainWindow::liveCount.exchange(0) != 0) gf_invalidatePanel(g_headerPanel);
    const bool parkedShown = MainWindow::parkedLiveCount.exchange(0) != 0;
    if ((MainWindow::parkedStaticCount.exchange(0) != 0) || parkedShown) gf_invalidatePanel(g_parkingPanel);
    {
        std::lock_guard lock(g_simNotificationMutex);
        g_simNotifications.clear();
        g_newSimObjects.clear();
    }
    g_removedGhosts.clear();
    g_staticParkedList.clear();
    g_hexidLiveries.clear();
    g_createIds.clear();
    g_pendingRemovals.clear();
    g_liveCreateQueue.clear();
    g_staticCreateQueue.clear();
    g_staticParkedAircraft.clear();
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_flightReports.clear();
    }
    gf_removeIfExists(g_callsignObjectIdsPath);
    g_staticParkingBusy.exchange(false);
    gf_invalidatePanel(g_optionPanel);
    g_learnedHalfHours.clear();
    // Static parking's own part: park airport list, removal list, chosen flag, soft learning.
    gf_hookResetStaticParking();
    g_liveAircraft.clear();
    {
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    g_qnhHpa.exchange(1013);
    g_parkApfInfo.name.clear();
    g_parkApfInfo.publisher.clear();
    g_parkApfInfo.altitude = -1;
    g_unmatchedAircraft.clear();
}
