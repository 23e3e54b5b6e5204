#pragma once
// The main loop played in virtual 10 ms steps for end-to-end scenarios of the live traffic: the
// flights of a corvane-replaygen description pass the traffic reader's datagram path at their send
// times, one AI cycle runs, the simulated simulator runs one frame (100 frames a second) and is
// waited idle, and every once-a-second tick the simulator sends runs the live traffic's part of the
// once-a-second work. A scenario is data: the flights, the user, the liveries, the settings and the
// events at given steps; the test then reads the simulator's trace.
//
// With CORVANE_TRACE_DIR set, each scenario's trace is written to <dir>/<scenario>.jsonl.
#include <functional>
#include <string>
#include <vector>

#include "platform/simulator.h"
#include "simlink/simLinkFixture.h"

struct HarnessLivery {
    std::string airline;  // "ZZZ" generic
    std::string type;
    std::string title;
    bool installed = true;  // the simulator has it
};

struct HarnessScenario {
    std::string name;
    std::string flights;  // corvane-replaygen description
    double userLatitude = 52.3086;
    double userLongitude = 4.7639;
    double userHeading = 0.0;
    bool userAirborne = false;
    double userAltitudeFt = 0.0;  // airborne: holds this altitude at the position
    bool msfs2020 = false;  // the simulator and MSFS_2020
    std::vector<HarnessLivery> liveries;
    int steps = 6000;
    // Settings, stands and hooks of the live traffic before the run (after the harness's defaults).
    std::function<void()> setUp;
    // Called before each step's datagrams, with the step (0 = the first AI step of the run).
    std::function<void(int step)> atStep;
};

class LiveHarness : public SimLinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the scenario to its last step (or until stopped by atStep returning through stop()).
    void run(const HarnessScenario& scenario);
    // The AI step the harness is at (the value of g_aiTick at its start).
    int step() const { return m_step; }
    int firstTick() const { return m_firstTick; }
    // The trace in order, and the trace entries of one kind.
    std::vector<simc::TraceEntry> trace() const { return m_sim->trace(); }
    std::vector<simc::TraceEntry> traceOf(const std::string& kind) const;
    // The simulator frame of an AI step of the run (frame n follows AI step n).
    uint64_t frameOfStep(int step) const { return m_firstFrame + static_cast<uint64_t>(step) + 1; }
    int stepOfFrame(uint64_t frame) const { return static_cast<int>(frame - m_firstFrame) - 1; }
    // The first step of the recording whose datagrams carry a time at or after t seconds.
    static int stepOfSecond(double seconds) { return static_cast<int>(seconds * 100.0 + 0.5); }

    std::string m_scenarioName;

private:
    void perSecondWork();
    int m_step = 0;
    int m_firstTick = 0;
    uint64_t m_firstFrame = 0;
};
