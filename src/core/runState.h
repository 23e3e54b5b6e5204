#pragma once
// Run-control state that every thread of a traffic run reads: the exit in progress, the count of
// running program threads, and the request of an exit. The exit path itself belongs to the shell,
// which installs it with gf_setExitHandler; the lower subsystems only call gf_requestExit.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

enum class ExitReason : int32_t {
    NOT_YET_SET = 0,
    SIM_WAS_CLOSED = 1,
    RESTART = 2,
    RESTART_IPP = 3,
    USER_CLOSED_SIM = 4,
    SYSTEM_ERROR = 5,
};

// The logged name of a reason ("SIM WAS CLOSED", ...); empty for a value without a name.
std::string_view gf_exitReasonName(ExitReason reason);

extern std::atomic<ExitReason> g_exitReason;  // NOT_YET_SET while no exit runs
extern std::atomic<bool> g_exiting;           // an exit thread runs; loops and waits end on it
extern std::atomic<bool> g_closing;           // the user closed the window; never cleared by a quit
extern std::atomic<bool> g_restarting;        // the exit in progress (and the next start-up) is a restart
extern std::atomic<int32_t> g_activeThreads;  // running program threads (start-up, SimConnect, readers, exit)
extern std::atomic<bool> g_autoRangeTen;      // AUTO_RANGE is on and the automatic range chose 10 nm
extern std::atomic<int32_t> g_userMaxLive;   // MAX_LIVE as the user set it; static parking restores it

// True when neither g_exiting nor g_closing is set.
inline bool gf_runGoesOn() { return !g_exiting.load() && !g_closing.load(); }

// Requests the end or restart of the run; callable from any thread, returns at once. Dropped while an
// exit already runs or has been requested (g_exitReason is not NOT_YET_SET; the exit path sets it back
// when it restarts). Sets g_exitReason, then hands over to the installed exit handler.
void gf_requestExit(ExitReason reason, int countdownSeconds);

// The shell installs the exit path here (the thread that stops everything and quits or restarts).
using ExitHandler = std::function<void(ExitReason reason, int countdownSeconds)>;
void gf_setExitHandler(ExitHandler handler);

// Counts a program thread in g_activeThreads for its lifetime.
class ActiveThreadCount {
public:
    ActiveThreadCount() { g_activeThreads.fetch_add(1); }
    ~ActiveThreadCount() { g_activeThreads.fetch_sub(1); }
    ActiveThreadCount(const ActiveThreadCount&) = delete;
    ActiveThreadCount& operator=(const ActiveThreadCount&) = delete;
};
