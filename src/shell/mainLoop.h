#pragma once
// The main loop of a traffic run: 10 ms steps against a steady-clock deadline on the run thread,
// one AI cycle a step while a flight runs, the once-a-second work at each SIM ON GROUND tick and
// the 15-, 16-, 30-, 59-, 60-, 61-, 62-second, 20-minute and daily steps counted by those ticks.
#include <atomic>
#include <cstdint>

// Ticks of the run: 0 when the loop starts, +1 at every consumed tick, 0 again once a day.
extern std::atomic<int32_t> g_secondCounter;
extern bool g_flightStopped;            // the first idle step after the flight stopped was handled
extern int32_t g_idleCountdown;         // steps to the next once-a-second idle work (100 = 1 s)
extern bool g_parkingAdjustAnnounced;   // the first phase of a pending adjustment has run

// What tick n brings beyond the every-second work: one function from n to the work due.
struct SecondWork {
    bool fifteen = false;             // radius centre, simulator time, reserved stand, GUI requests,
                                      // the adjustment phases, quiet reader lamps
    bool thirty = false;              // automatic range, reader health, log flush
    bool sixty = false;               // minutes to the next adjustment shown
    bool twentyMinutes = false;       // unmatched types logged, an adjustment requested
    bool day = false;                 // counter back to 0, matching summary, hexid liveries forgotten
    bool staticParkingUpdate = false; // every 16 s, not in a 15-second second
    bool readerLamps = false;         // every 59 s, not in a 15-second second
    bool twinCheck = false;           // every 61 s, not in a 15-second second
    bool callsignObjectIds = false;   // every 62 s, not in a 15-second second
};
SecondWork gf_secondWorkDue(int32_t n);
// The minutes shown at a 60-second step: 20 - ((n / 60) mod 20).
int32_t gf_minutesToNextAdjustment(int32_t n);

// The loop; returns when it ended (an exit, or an error in a step).
void mainLoop();
// One step.
void lf_mainLoopTick();
// The step while no flight runs.
void lf_flightNotRunningTick();
// The every-second work while a flight runs (it counts g_secondCounter).
void lf_perSecondWork();
// The work of a tick n that is a multiple of 15 / of 30.
void lf_fifteenSecondWork(int32_t n);
void lf_thirtySecondWork(int32_t n);

// A restart's reset of the loop's state.
void gf_resetMainLoopState();
