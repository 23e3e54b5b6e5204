#pragma once
// The one exit path of a traffic run: FinalExit stops the readers, removes the AI objects, closes
// the RealTraffic link, stops the SimConnect client, saves, waits for the other threads and then
// restarts (WM_APP+1) or quits (WM_APP+2). handleException is the central reporter of the
// start-up thread, the main loop and FinalExit.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/runState.h"

// Installs FinalExit as the exit path of gf_requestExit (once, before the first run).
void gf_installExitPath();
// The exit thread's body.
void FinalExit(int countdownSeconds);
// The countdown of a restart: "Restarting after {} seconds" logged, then one status text a second;
// a close of the window (g_closing) stops it.
void lf_restartCountdown(int seconds);
// Reports the exception in flight; call inside a catch-all handler. A user error or a format error
// only shows; every other standard exception shows "{}: {}" with the name and requests the exit
// with SYSTEM ERROR; anything else shows "Unknown exception".
void handleException(std::string_view function);
// The window's close button (and SIGINT, SIGTERM): the exit with USER CLOSED SIM, or, while an exit
// or a restart's countdown runs, g_closing, so that it ends in a quit.
void gf_requestClose();

// The run thread's part of the exit: only the run thread changes the live and static aircraft.
// mainLoop calls the first on entry (false: the exit is already past the point where it would
// wait for the loop, so the loop must not run) and the second however it ends: it waits (bounded)
// until the exit has stopped the readers, removes the run's aircraft and tells the exit.
bool gf_mainLoopStarts();
void gf_mainLoopEnds();

// What the exit path waits with and how it tells the window; tests replace them (sleeps that
// only count, a recorder of the posted message). Defaults: a steady-clock sleep; a post to the
// main window when its handle is known.
struct ExitPathHooks {
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void(uint32_t message)> post;
};
extern ExitPathHooks g_exitPathHooks;
// Back to the defaults.
void gf_resetExitPathHooks();
