#pragma once
// The simulator the program connects to on this platform: the embedded simulated one, set up from
// a scenario file and run in real time. The scenario (JSON) named by CORVANE_SCENARIO:
//   {
//     "kind": 2024,                                   2020 or 2024
//     "user": {"title": "Asobo A320 Neo", "model": "A320",
//              "stand": {"latitude": 52.3068, "longitude": 4.7590, "heading": 0}},   degrees
//     -- or, airborne: "path": [{"latitude": 52.1, "longitude": 4.3, "altitude": 3000}, ...],
//                      "knots": 250
//     "titles": ["FSLTL B738 KLM", ...]                the installed aircraft titles
//     "groundElevation": -11                          feet, flat ground everywhere
//   }
// Without "groundElevation" the ground lies everywhere at the elevation of the airport of the
// program's airport list (input/) closest to the user's starting place; sea level without a list.
// Without the variable the default scenario runs: the simulator of the selected kind (MSFS_2020 in
// parameters.xml), the user on a stand at Amsterdam Schiphol, no titles installed. A scenario that
// cannot be read is logged and the default runs instead.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/simulator.h"

struct SimScenario {
    simc::SimulatorKind kind = simc::SimulatorKind::Msfs2020;
    std::string userTitle = "Corvane demo aircraft";
    std::string userModel = "A320";
    double latitude = 52.3068;   // a stand at Amsterdam Schiphol, the demo airport
    double longitude = 4.7590;
    double headingDegrees = 0;
    std::vector<simc::PathPoint> path;  // airborne along these points when not empty
    double knots = 250;
    std::vector<std::string> titles;
    std::optional<double> groundElevationFt;
};

struct Airport;
// The flat ground of the scenario (feet): its own, else that of the airport closest to where the user
// starts, else sea level.
double gf_scenarioGroundFt(const SimScenario& scenario, const std::vector<Airport>& airports);

// The default scenario for a simulator of this kind.
SimScenario gf_defaultScenario(bool msfs2020);
// The scenario of a file; raises std::runtime_error naming what is wrong.
SimScenario gf_readScenario(const std::filesystem::path& path, bool defaultMsfs2020);
// Starts the program's simulator (CORVANE_SCENARIO or the default), installed and in real time.
std::shared_ptr<simc::Simulator> gf_startProgramSimulator();
// At the end: the simulator closed, and with it the trace that went, as JSON lines, into the file
// CORVANE_SIM_TRACE names while the program ran (without the variable nothing is traced).
void gf_stopProgramSimulator();
