#include "core/runState.h"

#include <mutex>

#include "core/log.h"

std::atomic<ExitReason> g_exitReason{ExitReason::NOT_YET_SET};
std::atomic<bool> g_exiting{false};
std::atomic<bool> g_closing{false};
std::atomic<bool> g_restarting{false};
std::atomic<int32_t> g_activeThreads{0};
std::atomic<bool> g_autoRangeTen{false};
std::atomic<int32_t> g_userMaxLive{0};

namespace {
std::mutex g_exitHandlerMutex;
ExitHandler g_exitHandler;
}  // namespace

std::string_view gf_exitReasonName(ExitReason reason)
{
    switch (reason) {
    case ExitReason::NOT_YET_SET: return "NOT_YET_SET";
    case ExitReason::SIM_WAS_CLOSED: return "SIM WAS CLOSED";
    case ExitReason::RESTART: return "RESTART";
    case ExitReason::RESTART_IPP: return "RESTART_IPP";
    case ExitReason::USER_CLOSED_SIM: return "USER CLOSED SIM";
    case ExitReason::SYSTEM_ERROR: return "SYSTEM ERROR";
    }
    return {};
}

void gf_setExitHandler(ExitHandler handler)
{
    std::lock_guard lock(g_exitHandlerMutex);
    g_exitHandler = std::move(handler);
}

void gf_requestExit(ExitReason reason, int countdownSeconds)
{
    if (g_exiting.load()) return;
    // Two threads may ask at once (the simulator closes while the user closes the window):
    // only the first request of an exit goes on; the restart reset sets NOT_YET_SET again.
    ExitReason idle = ExitReason::NOT_YET_SET;
    if (!g_exitReason.compare_exchange_strong(idle, reason)) return;
    ExitHandler handler;
    {
        std::lock_guard lock(g_exitHandlerMutex);
        handler = g_exitHandler;
    }
    if (handler) {
        handler(reason, countdownSeconds);
    } else {
        gf_logWarning("exit requested before an exit path was installed");
    }
}
