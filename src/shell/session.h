#pragma once
// The start of a traffic run on the start-up thread: queues and containers, the park airports,
// the SimConnect client, the wait for a flight, RealTraffic, the readers, the wait for the first
// traffic, the first static-parking pass, then the main loop.
#include <chrono>
#include <functional>

// Runs the steps and then the main loop; returns when the loop ended or an exit cut the start short.
void lf_startSession();
// The run's first step: the main window on top of all windows while ALWAYS_ON_TOP is on, else in the
// normal order; neither moved nor resized.
void lf_placeWindowInOrder();
// True once a flight runs and the user position is known; false when an exit was asked for meanwhile.
bool lf_waitForFlight();
// Waits in 100 ms steps, at most 150, until the traffic reader has processed a report; returns the
// sleeps made. Logs "No traffic in this region?" when none came.
int lf_waitForTraffic();

// The sleeps of the start of a run (waits in 100, 200 and 500 ms steps, the 2 s before the traffic
// reader). Tests replace it with one that counts and drives the simulated simulator; empty: a
// steady-clock sleep.
extern std::function<void(std::chrono::milliseconds)> g_sessionSleep;
