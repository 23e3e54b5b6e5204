#pragma once
// The simulator link's thread: owns the one connection of a run, opens it (retrying every second),
// registers the definitions, dispatches each message as the connection signals it and handles it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/simconnect.h"

// The connection of the current run; empty before the first successful open and after close.
// Replaced and closed on the link's thread under g_simConnectMutex; other threads use it only
// while holding that mutex.
extern simc::Handle g_hSimConnect;
extern std::atomic<bool> g_simRunning;         // a flight runs
extern std::atomic<float> g_simFrameRate;      // sampled every 30th frame
extern int g_simFrameCount;                    // frames since the last sample (never reset)
extern std::atomic<int> g_simRequestFailures;  // failed requests since the last restart
extern std::atomic<bool> g_simRequestError;    // set from the third failure; cleared by a new run
// Object id of the user aircraft (2 until the first position record); ids at or below it are
// never AI objects.
inline constexpr uint32_t INITIAL_USER_OBJECT_ID = 2;
extern std::atomic<uint32_t> g_userObjectId;
// Aircraft announced by ObjectAdded and not yet recognised (link's thread only).
extern std::vector<uint32_t> g_justAddedIds;
extern std::jthread g_simClientThread;

inline constexpr const char* SIM_APPLICATION_NAME = "Corvane";

// The link's waits: between two open attempts, and how long dispatch may keep failing before the
// simulator counts as gone. Tests shorten them; set before the link's thread starts.
struct SimClientTimes {
    std::chrono::milliseconds openRetry{1000};
    std::chrono::milliseconds deadDispatch{1000};
};
extern SimClientTimes g_simClientTimes;
// Counts the passes of the dispatch loop, each one a wake-up of the link's thread (none installed:
// not counted). Tests install one to see that the thread sleeps while no message arrives.
extern std::atomic<std::atomic<uint64_t>*> g_simDispatchWakeups;

// The thread body.
void SimClient(std::stop_token stop);
// Starts the link's thread for a run; the previous one is stopped and joined first.
void gf_startSimClient();
// Stops and joins the link's thread: the remove queue is flushed once more and the connection
// closed. Safe to call when none runs.
void gf_stopSimClient();
// Exit path, after gf_stopSimClient: the run's link state back to its initial values (connection
// dropped, user object id 2, failures 0, flags cleared, queues, pending and just-added lists and
// the user aircraft data emptied). g_simFrameCount is kept.
void gf_resetSimLinkState();

// Counts one failed request; from the third: status text, request-error flag, restart in 10 s.
void gf_simRequestFailed();

// Handles one message (the dispatch callback; exposed for tests). An exception raised while
// handling is kept and raised again by lf_rethrowDispatchError after dispatch returned.
void lf_dispatchProc(const simc::RecvHeader* message, uint32_t size, void* context);
void lf_rethrowDispatchError();
// Filters an application name to its alphabetic, digit and white-space ASCII characters.
std::string lf_filterSimulatorName(std::string_view name);
