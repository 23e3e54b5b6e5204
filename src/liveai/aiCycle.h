#pragma once
// The AI cycle: one step every 10 ms while a flight runs, called by the main loop on the run
// thread. A step drains the simulator's notifications, moves every live aircraft and hands their
// positions over, paces removals (one per 10 steps) and creations (one per 50 steps, live first),
// takes in two reports (more, within a time budget, when a backlog builds), turns one decided creation into a request, asks for the AI aircraft
// in range every 20 steps and sends the user position to RealTraffic every 100.
#include <cstdint>

#include "simlink/records.h"

// AI steps between two requests of the AI aircraft in range (by which new objects are recognised).
constexpr int32_t g_rangeRequestSteps = 20;

// The user aircraft as the live traffic sees it, refreshed every 100 AI steps (run thread).
extern UserAircraftData g_userSnapshot;

// One AI step.
void gf_aiCycleTick();
// The steady clock (nanoseconds) by which a step keeps to its time budget; tests may replace it
// (nullptr: the steady clock again).
void gf_setAiStepClock(int64_t (*clock)());
// The per-aircraft part of the step and the position hand-over.
void lf_updateAiAircraft();
// Start of a run: room in every container of the live traffic; Callsign2ObjectId.txt removed.
void gf_reserveAiContainers();
// Restart: the whole live traffic back to its state at program start.
void gf_resetLiveTraffic();
