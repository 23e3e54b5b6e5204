// The simulator link's thread, the dispatch of every message and the connection's end.
#include "simlink/simClient.h"
#include "platform/threadName.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <optional>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "platform/timer.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"
#include "simlink/ids.h"
#include "simlink/notifications.h"
#include "simlink/userAircraft.h"

simc::Handle g_hSimConnect;
std::atomic<bool> g_simRunning{false};
std::atomic<float> g_simFrameRate{0.0f};
// A plain int is enough because lf_onFrame, on the link's thread, is where it is counted.
int g_simFrameCount = 0;
std::atomic<int> g_simRequestFailures{0};
std::atomic<bool> g_simRequestError{false};
std::atomic<uint32_t> g_userObjectId{INITIAL_USER_OBJECT_ID};
std::vector<uint32_t> g_justAddedIds;
std::jthread g_simClientThread;
SimClientTimes g_simClientTimes;
std::atomic<std::atomic<uint64_t>*> g_simDispatchWakeups{nullptr};

namespace {

constexpr int FRAMES_PER_RATE_SAMPLE = 30;
constexpr auto DISPATCH_PERIOD = std::chrono::milliseconds(1);
constexpr int FLIGHT_LOADED_RESTART_SECONDS = 45;
constexpr uint32_t OBJECT_TYPE_AIRCRAFT = static_cast<uint32_t>(simc::ObjectType::Aircraft);

// The first exception raised inside the dispatch callback, raised again after dispatch returned
// (link's thread only).
std::exception_ptr g_dispatchError;

void lf_setSimConnected(bool connected) {
    // The flag is stored before the panel is invalidated, so a repaint that follows reads the new
    // state.
    MainWindow::simConnected.store(connected);
    gf_invalidatePanel(g_headerPanel);
}

void lf_rememberUserStand() {
    if (!g_userPositionKnown.load()) return;
    const UserAircraftData user = gf_userAircraft();
    // A stand is kept only for an aircraft that is practically at rest: at 1.5 knots it is looked
    // up, at 3 knots the function leaves the earlier reservation as it is.
    if (user.groundSpeed > 2) return;
    const std::string stand = lf_userStand(user.latitude, user.longitude);
    if (!stand.empty()) lf_keepReservedStand(stand);
}

void lf_onFlightLoaded(const char* logText) {
    gf_logWarning(logText);
    // The stand is saved before the exit is requested, while the user's last position is still
    // held. gf_resetUserAircraft clears that data later.
    lf_rememberUserStand();
    gf_requestExit(ExitReason::RESTART, FLIGHT_LOADED_RESTART_SECONDS);
}

// Checks that the connected simulator agrees with the MSFS_2020 setting and shows its name. A
// mismatch is thrown as a user error, which lf_dispatchProc stores and lf_dispatchLoop raises
// again, so SimClient closes the connection without ending the run.
void lf_onOpen(const simc::RecvOpen& open) {
    // The length is bounded by the array, since a name that fills it would have no NUL to stop at.
    const std::string name(open.applicationName, strnlen(open.applicationName, sizeof open.applicationName));
    if (name.empty()) {
        gf_log("! Simulator name empty?");
        return;
    }
    // Set before the name is judged. If one of the checks below throws, lf_closeSimConnect clears
    // the flag again.
    lf_setSimConnected(true);
    // Punctuation is dropped before the comparison, so "Kitty-Hawk" would match as "KittyHawk".
    // Spaces are kept, so "Kitty Hawk" would not.
    const std::string filtered = lf_filterSimulatorName(name);
    const bool msfs2020 = MSFS_2020.current.load();
    std::string label;
    if (filtered == "KittyHawk") {
        if (!msfs2020)
            throw qel::UserErrorException(
                71, qel::format("MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of {}",
                                SIM_APPLICATION_NAME));
        label = "MSFS 2020";
    } else if (filtered == "SunRise") {
        if (msfs2020)
            throw qel::UserErrorException(
                71, qel::format("MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of {}",
                                SIM_APPLICATION_NAME));
        label = "MSFS 2024";
    } else {
        throw qel::UserErrorException(77, qel::format("\"{}\" not being MSFS 2020 or MSFS 2024 connects ... ? ", filtered));
    }
    const std::string text = msfs2020 ? qel::format("{} ({}.{}.{}.{})", label, open.applicationVersionMajor,
                                                    open.applicationVersionMinor, open.applicationBuildMajor,
                                                    open.applicationBuildMinor)
                                      : label;
    gf_log(text + " connected ");
    gf_setDisplayText(MainWindow::simulatorText, text, g_headerPanel);
    gf_clearStatus();
}

// SimConnect reports a failed request later, as a message of its own. Most cases here are logged
// or shown and the link carries on; a version mismatch throws and so ends the connection.
void lf_onException(const simc::RecvException& e) {
    switch (e.exception) {
    case simc::EXCEPTION_UNRECOGNIZED_ID: {
        const UserAircraftData user = gf_userAircraft();
        // The warning is left out while the last known user position lies in the null box.
        if (!gf_inNullBox(user.latitude, user.longitude)) gf_logWarning("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
        break;
    }
    case simc::EXCEPTION_VERSION_MISMATCH:
        throw qel::UserErrorException(95, qel::format("Simconnect Version Mismatch, dwindex: {} ", e.index));
    case simc::EXCEPTION_TOO_MANY_OBJECTS: gf_setStatus("SimConnect: too many objects (max 1000)", true); break;
    case 19: gf_log("SIMCON EXCEP 19"); break;
    case simc::EXCEPTION_CREATE_OBJECT_FAILED:
        for (std::size_t i = 0; i < g_pendingCreations.size(); ++i) {
            // The exception names the failed request only by its packet id, so the pending entry
            // is found by comparing that id with the one noted at creation. Without a match
            // nothing is logged or posted.
            if (g_pendingCreations[i].packetId != e.sendId) continue;
            const PendingCreation failed = lf_takePending(i);
            gf_log(qel::format("! SimConnect: creation of {} (hexid {}) failed", failed.callsign, failed.hexid));
            // A creation with hexid 0 is logged but not posted, because CreationFailed identifies
            // its aircraft by hexid alone.
            if (failed.hexid != 0)
                gf_postSimNotification({.code = failed.hexid, .kind = SimNotificationKind::CreationFailed});
            break;
        }
        break;
    case simc::EXCEPTION_LOAD_FLIGHTPLAN_FAILED: gf_logWarning("Simconnect Exception: load flight plan failed"); break;
    case simc::EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE: gf_log("SIMCON EXCEP 24"); break;
    default: gf_logWarning(qel::format("SIMCON EXCEP {}", e.exception)); break;
    }
}

void lf_onEvent(const simc::RecvEvent& e) {
    if (e.eventId == EVT_SIM) {
        const bool running = e.data == 1;
        g_simRunning.store(running);
        MainWindow::flightRunning.store(running);
        gf_invalidatePanel(g_headerPanel);
    } else if (e.eventId == EVT_FLIGHT_LOADED) {
        lf_onFlightLoaded("Flight loaded");
    }
}

void lf_onAddRemove(const simc::RecvEventObjectAddRemove& e) {
    // Filters both additions and removals, so other object types never enter the list or cause a
    // notification.
    if (e.objectType != OBJECT_TYPE_AIRCRAFT) return;
    const uint32_t objectId = e.event.data;
    if (e.event.eventId == EVT_OBJECT_ADDED) {
        // With the user aircraft at id 2, object 2 is skipped and object 3 is listed.
        if (objectId > g_userObjectId.load()) g_justAddedIds.push_back(objectId);
    } else if (e.event.eventId == EVT_OBJECT_REMOVED) {
        // An object that goes before it was recognised must not stay in the list for good.
        std::erase(g_justAddedIds, objectId);
        // Posted whether or not the id was still in the list, since an aircraft that was already
        // recognised has left it.
        gf_postSimNotification({.objectId = objectId, .kind = SimNotificationKind::Removed});
    }
}

void lf_onFrame(const simc::RecvEventFrame& e) {
    // Queued commands go out once per frame, at the simulator's own pace.
    lf_flushCommandQueues();
    if (++g_simFrameCount >= FRAMES_PER_RATE_SAMPLE) {
        g_simFrameCount = 0;
        // The rate is the value reported with the 30th frame, not an average over the 30.
        g_simFrameRate.store(e.frameRate);
    }
}

// Runs the handler on the message as the given record type; a message too short for that type is
// logged and skipped.
template <typename T, typename Handler>
void lf_handle(const simc::RecvHeader* message, uint32_t size, Handler&& handler) {
    // The check must come before the cast: reading a T from a shorter message would run past its
    // end.
    if (size < sizeof(T)) {
        gf_log(qel::format("! SimConnect message {} too short: {} bytes", message->id, size));
        return;
    }
    handler(*reinterpret_cast<const T*>(message));
}

void lf_handleMessage(const simc::RecvHeader* message, uint32_t size) {
    using simc::RecvSimObjectData;
    switch (message->id) {
    case simc::RECV_EXCEPTION: lf_handle<simc::RecvException>(message, size, lf_onException); break;
    case simc::RECV_OPEN: lf_handle<simc::RecvOpen>(message, size, lf_onOpen); break;
    // Quitting only clears the running flag. The connection is ended by lf_dispatchLoop, once
    // dispatch has kept failing long enough.
    case simc::RECV_QUIT: g_simRunning.store(false); break;
    case simc::RECV_EVENT: lf_handle<simc::RecvEvent>(message, size, lf_onEvent); break;
    case simc::RECV_EVENT_OBJECT_ADDREMOVE:
        lf_handle<simc::RecvEventObjectAddRemove>(message, size, lf_onAddRemove);
        break;
    // Needs no size check, because nothing beyond the message id is read.
    case simc::RECV_EVENT_FILENAME: lf_onFlightLoaded("New file loaded"); break;
    case simc::RECV_EVENT_FRAME: lf_handle<simc::RecvEventFrame>(message, size, lf_onFrame); break;
    case simc::RECV_SIMOBJECT_DATA:
        // The full size is passed on because the record data follows the fixed part of the
        // message, and only the size tells how much of it arrived.
        lf_handle<RecvSimObjectData>(message, size, [&](const RecvSimObjectData& m) { lf_onObjectData(&m, size); });
        break;
    case simc::RECV_SIMOBJECT_DATA_BYTYPE:
        lf_handle<RecvSimObjectData>(message, size,
                                     [&](const RecvSimObjectData& m) { lf_onObjectDataByType(&m, size); });
        break;
    // Listed so that these ids are ignored quietly and do not reach the unknown-message log.
    case simc::RECV_ASSIGNED_OBJECT_ID:
    case 16:
    case 27: break;
    default: gf_log(qel::format("! Unknown Dispatch dwID {}", message->id)); break;
    }
}

// Ends the connection: definitions cleared, events unsubscribed, closed. With requestExit the
// program ends with SIM WAS CLOSED unless an exit already runs.
void lf_closeSimConnect(bool requestExit) {
    lf_setSimConnected(false);
    {
        // Held for the whole teardown, so a thread that takes the mutex finds either a working
        // connection or an empty handle, never a half-closed one.
        std::lock_guard lock(g_simConnectMutex);
        const simc::Handle handle = g_hSimConnect;
        for (uint32_t id : {DEF_TITLE, DEF_ATC_MODEL, DEF_ON_GROUND, DEF_AI_POSITION, DEF_USER_AIRCRAFT, DEF_CONTROLS,
                            DEF_AI_GROUND, DEF_STATIC_CG})
            simc::clearDataDefinition(handle, id);
        for (uint32_t id : {EVT_SIM, EVT_OBJECT_ADDED, EVT_OBJECT_REMOVED, EVT_FRAME, EVT_FLIGHT_LOADED})
            simc::unsubscribeFromSystemEvent(handle, id);
        if (!simc::succeeded(simc::close(handle))) gf_logWarning("SimConnect close failed!");
        // The handle is dropped even when close failed, so no other thread goes on using it.
        g_hSimConnect.reset();
    }
    // An exit already under way keeps its own reason. The request is made after the mutex has been
    // released.
    if (!requestExit || g_exiting.load()) return;
    gf_log(qel::format("{} Flight Simulator no longer connected, {} will stop ...", gf_utcClockText(),
                       SIM_APPLICATION_NAME));
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
}

// A stop request while connected: the removals still queued go out, then the connection closes.
void lf_endOnStop() {
    {
        // The removals need an open connection, so they go out first. The inner scope then
        // releases the mutex, which lf_closeSimConnect takes again.
        std::lock_guard lock(g_simConnectMutex);
        for (uint32_t objectId : g_removeQueue) lf_removeAiInSim(objectId);
        g_removeQueue.clear();
    }
    lf_closeSimConnect(false);
}

// Stopped leads to lf_endOnStop and a quiet close. Ended means the simulator has gone, and the
// close then also requests the program's exit.
enum class Connected { Stopped, Ended };

// The system timer at 1 ms while connected, restored on every way out of the dispatch loop.
struct FineTimerPeriod {
    FineTimerPeriod() { platform::gf_beginTimerPeriod(1); }
    ~FineTimerPeriod() { platform::gf_endTimerPeriod(1); }
    // A copy would end the timer period a second time for a single begin.
    FineTimerPeriod(const FineTimerPeriod&) = delete;
    FineTimerPeriod& operator=(const FineTimerPeriod&) = delete;
};

// Dispatches each message as it arrives (the connection's signal wakes the thread, so a message
// waits far less than the millisecond of a polling loop, and an idle thread sleeps) until a stop
// request or a dead connection: dispatch failing without a break for g_simClientTimes.deadDispatch
// (measured on the steady clock, so a loaded machine whose sleeps overrun does not stretch it). A
// failing connection stays signalled, so between two failed dispatches the thread sleeps 1 ms.
Connected lf_dispatchLoop(const std::stop_token& stop, const simc::Handle& handle) {
    const FineTimerPeriod fineTimer;
    const auto deadAfter = g_simClientTimes.deadDispatch;
    // Empty while the last dispatch succeeded, otherwise the time of the first failure in the
    // current unbroken series.
    std::optional<std::chrono::steady_clock::time_point> failingSince;
    std::mutex sleepMutex;
    std::condition_variable_any failedSleep;
    for (;;) {
        // The stop is checked again after a successful wait, since a message and a stop request
        // can arrive together. A wait that does not succeed also counts as Stopped.
        if (!simc::succeeded(simc::waitForMessage(handle, stop)) || stop.stop_requested()) return Connected::Stopped;
        if (std::atomic<uint64_t>* wakeups = g_simDispatchWakeups) wakeups->fetch_add(1, std::memory_order_relaxed);
        const simc::Result r = simc::callDispatch(handle, lf_dispatchProc, nullptr);
        // Comes before the result is looked at, so an error from a handler leaves the loop even
        // when dispatch itself succeeded.
        lf_rethrowDispatchError();
        if (simc::succeeded(r)) {
            failingSince.reset();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!failingSince) {
            // With the default limit, a first failure at 0 ms only notes the time. Failures up to
            // 999 ms sleep and try again, and one at 1000 ms or later ends the loop. A single
            // success in between starts the count anew.
            failingSince = now;
        } else if (now - *failingSince >= deadAfter) {
            gf_logWarning("SimConnect dispatch keeps failing, the simulator has gone");
            return Connected::Ended;
        }
        std::unique_lock lock(sleepMutex);
        // Nothing notifies this condition. The predicate stays false, so only the deadline or a
        // stop request ends the sleep, and a stop is then noticed at the top of the loop.
        failedSleep.wait_until(lock, stop, now + DISPATCH_PERIOD, [] { return false; });
    }
}

}  // namespace

std::string lf_filterSimulatorName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        // Bytes from 128 up, such as the parts of a UTF-8 character, fall outside each range below
        // and are dropped.
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                          (c >= '\t' && c <= '\r');
        if (keep) out.push_back(ch);
    }
    return out;
}

void lf_dispatchProc(const simc::RecvHeader* message, uint32_t size, void*) {
    // After one error the remaining messages of the same dispatch are skipped, so nothing is
    // handled on top of a half-finished step.
    if (!message || size < sizeof(simc::RecvHeader) || g_dispatchError) return;
    try {
        lf_handleMessage(message, size);
    } catch (...) {
        // The exception is stored because it must not travel through the SimConnect library code
        // that called this function.
        g_dispatchError = std::current_exception();
    }
}

void lf_rethrowDispatchError() {
    if (!g_dispatchError) return;
    std::exception_ptr error = g_dispatchError;
    // Cleared before throwing. If it stayed set, lf_dispatchProc would ignore each later message.
    g_dispatchError = nullptr;
    std::rethrow_exception(error);
}

void gf_simRequestFailed() {
    // fetch_add returns the old value, so 1 is added to get this caller's own number. Failures 1
    // and 2 return quietly; the third shows the status and asks for a restart.
    const int count = g_simRequestFailures.fetch_add(1) + 1;
    if (count < 3) return;
    gf_setStatus(qel::format("SimConnect request error {}, see Log.txt", count), true);
    g_simRequestError.store(true);
    gf_requestExit(ExitReason::RESTART, 10);
}

// Retries the open until it succeeds, then serves that one connection. Each path after a
// successful open leaves the loop, so a lost connection is not reopened here; a new run needs
// gf_startSimClient.
void SimClient(std::stop_token stop) {
    ActiveThreadCount counted;
    std::mutex waitMutex;
    std::condition_variable_any waitForRetry;
    bool first = true;
    while (!g_exiting.load() && !g_closing.load() && !stop.stop_requested()) {
        try {
            // The waiting message is shown and flushed once, not again at each retry.
            if (first) {
                first = false;
                gf_setStatus(qel::format("Waiting for MSFS {} ...", MSFS_2020.current.load() ? "2020" : "2024"), true);
                gf_flushLog();
            }
            simc::Handle handle;
            if (!simc::succeeded(simc::open(handle, SIM_APPLICATION_NAME))) {
                std::unique_lock lock(waitMutex);
                // A stop request cuts the wait short, and continue brings the loop condition round
                // to see it.
                waitForRetry.wait_for(lock, stop, g_simClientTimes.openRetry, [] { return false; });
                continue;
            }
            {
                std::lock_guard lock(g_simConnectMutex);
                // Published under the mutex for other threads. This thread goes on with its local
                // handle and needs no lock to read it.
                g_hSimConnect = handle;
            }
            lf_registerDefinitions(handle);
            if (lf_dispatchLoop(stop, handle) == Connected::Stopped) {
                lf_endOnStop();
            } else {
                g_simRunning.store(false);
                lf_closeSimConnect(true);
            }
            break;
        } catch (const qel::UserErrorException& e) {
            // The user must act (switch the simulator, pick an aircraft): the error stays shown
            // and the run is not ended, but the connection is not left open.
            gf_showError(e.what());
            g_simRunning.store(false);
            // The error can also come before a connection was published, in which case there is
            // nothing to close.
            if (g_hSimConnect) lf_closeSimConnect(false);
            break;
        } catch (const std::exception& e) {
            gf_showError(e.what());
            g_simRunning.store(false);
            lf_closeSimConnect(true);
            break;
        } catch (...) {
            gf_showError(qel::format("Exception in {}", "SimClient"));
            g_simRunning.store(false);
            lf_closeSimConnect(true);
            break;
        }
    }
    // Reached on each way out of the loop. The last user position is still held after the
    // connection has closed, so a parked aircraft's stand can be kept for the next run.
    lf_rememberUserStand();
}

void gf_startSimClient() {
    gf_stopSimClient();
    g_simClientThread = std::jthread([](std::stop_token stop) {
        platform::gf_setThreadName("sim-link");
        SimClient(stop);
    });
}

void gf_stopSimClient() {
    if (!g_simClientThread.joinable()) return;
    // A thread cannot join itself, so a call from the link's own thread returns without stopping
    // it.
    if (g_simClientThread.get_id() == std::this_thread::get_id()) return;
    g_simClientThread.request_stop();
    // The join ends soon because the message wait, the retry wait and the failure sleep each take
    // the stop token.
    g_simClientThread.join();
}

void gf_resetSimLinkState() {
    gf_stopSimClient();  // the thread's own state is reset only once it has ended
    simc::Handle leftOpen;
    {
        std::lock_guard lock(g_simConnectMutex);
        // Swapping under the mutex empties the shared handle at once, and the close can then run
        // without holding the lock. The handle is normally empty already, since the thread closes
        // its connection as it ends.
        leftOpen.swap(g_hSimConnect);
    }
    if (leftOpen) simc::close(leftOpen);
    g_userObjectId.store(INITIAL_USER_OBJECT_ID);
    g_simRequestFailures.store(0);
    g_simRunning.store(false);
    g_justAddedIds.clear();
    // An error left over from the old run would otherwise be raised in the next one.
    g_dispatchError = nullptr;
    gf_resetCommandQueues();
    gf_resetUserAircraft();
}
