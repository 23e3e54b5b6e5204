#include "liveai/aiCycle.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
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
constexpr std::size_t s_reportsPerStep = 2;
// A backlog (more than two reports a step arriving, 1000 aircraft every 2 s bring five) is taken in
// within 1000 steps, 10 s, well inside the 30 s that a report waits for its due step: a report taken
// in after its due step can no longer be flown, and a new aircraft whose reports all come late is never
// created.
constexpr std::size_t s_backlogDrainSteps = 1000;
// Reports beyond the two of a step are taken in only while the step has run less than 2 ms of its 10.
constexpr int64_t s_intakeBudgetNs = 2'000'000;

int64_t lf_steadyClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t (*s_stepClock)() = lf_steadyClockNs;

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

// Two reports a step while the queue is short; a longer queue is taken in faster, as far as the step's
// time budget allows.
void lf_takeReports(int64_t stepStartNs) {
    std::lock_guard lock(g_reportQueueMutex);
    const std::size_t bound =
        std::max(s_reportsPerStep, (g_flightReports.size() + s_backlogDrainSteps - 1) / s_backlogDrainSteps);
    for (std::size_t i = 0; i < bound && !g_flightReports.empty(); ++i) {
        if (i >= s_reportsPerStep && s_stepClock() - stepStartNs >= s_intakeBudgetNs) break;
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
    const LiveAircraft* live = gf_findLive(hexid);
    if (live != nullptr && live->simState == g_simQueued && !live->removePending)
        g_liveCreateQueue.push_back(gf_liveCreateRequest(*live));
}

// The walk over the live aircraft runs ahead of itself: the lines that the step reads and writes of the
// record a few places on are asked for now, so that their cache and page misses (the step finds cold
// caches every 10 ms) overlap with the work on this one.
constexpr std::ptrdiff_t s_prefetchAhead = 12;
constexpr std::size_t s_cacheLine = 64;
constexpr std::size_t s_stepLines = 3;

// The step's fields of a record, from objectId to the end of the track's front view, fit the three
// lines that are asked for ahead.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(LiveAircraft, objectId) % s_cacheLine == 0 && alignof(LiveAircraft) >= s_cacheLine);
static_assert(offsetof(LiveAircraft, track) + sizeof(TrackPoints::FrontView) + sizeof(bool) -
                  offsetof(LiveAircraft, objectId) <=
              s_stepLines * s_cacheLine);
#pragma GCC diagnostic pop

void lf_prefetchStepLines(const LiveAircraft& live) {
    const char* const first = reinterpret_cast<const char*>(&live.objectId);
    const char* const last = reinterpret_cast<const char*>(&live.track) + sizeof(TrackPoints::FrontView);
    for (const char* line = first; line < last; line += s_cacheLine) __builtin_prefetch(line, 1);
}

// Statically parked aircraft withdrawn before their creation reached the simulator.
void lf_dropWithdrawnStatics() {
    if (!g_waitingRemovalMarked) return;
    g_waitingRemovalMarked = false;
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
    LiveAircraft* const end = g_liveAircraft.data() + g_liveAircraft.size();
    for (LiveAircraft* at = g_liveAircraft.data(); at != end; ++at) {
        if (end - at > s_prefetchAhead) lf_prefetchStepLines(at[s_prefetchAhead]);
        LiveAircraft& live = *at;
        if (live.simState == g_simReady) {
            // The front's view, not the deque: the step stays within the record's first lines.
            if (const auto& front = live.track.frontView(); !front.empty && g_aiTick.load() >= front.dueTick)
                lf_advanceTrack(live);
            const auto& front = live.track.frontView();
            const bool stationary = !front.empty && front.stationary;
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

void gf_setAiStepClock(int64_t (*clock)()) { s_stepClock = clock != nullptr ? clock : lf_steadyClockNs; }

void gf_aiCycleTick() {
    const int32_t n = g_aiTick.load();
    const int64_t startNs = s_stepClock();
    gf_processSimNotifications();
    lf_updateAiAircraft();
    lf_dropWithdrawnStatics();
    lf_paceSimulatorCommands(n);
    lf_takeReports(startNs);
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
