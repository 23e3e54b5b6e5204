// The program's embedded simulator: its ground (the scenario's own, else that of the airport of the
// program's list closest to where the user starts), and what it records of a run, and where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/simconnect.h"
#include "refdata/airportList.h"
#include "shell/embeddedSim.h"
#include "support/tempDir.h"

namespace {

// The last number is the elevation in feet, which the ground tests expect back unchanged: -11 for
// EHAM, 1416 for LSZH.
const std::vector<Airport> kAirports{{"EHAM", "AMS", 52.308601, 4.76389, -11.0f},
                                     {"LSZH", "ZRH", 47.464699, 8.54917, 1416.0f},
                                     {"EHRD", "RTM", 51.956902, 4.43722, -15.0f}};

TEST(EmbeddedSimGround, ScenarioOrClosestAirportOrSeaLevel) {
    const struct {
        const char* name;
        double latitude, longitude;
        // Empty means that the scenario names no ground of its own, which differs from a ground of
        // 0 ft.
        std::optional<double> scenarioFt;
        bool withList;
        double groundFt;
    } rows[] = {
        {"on an EHAM stand", 52.3078, 4.7605, std::nullopt, true, -11},
        {"at Zurich", 47.46, 8.55, std::nullopt, true, 1416},
        {"far from every airport: still the closest one", 60.0, 20.0, std::nullopt, true, -11},
        {"the scenario's own flat ground", 52.3078, 4.7605, 250.0, true, 250},
        {"no airport list", 52.3078, 4.7605, std::nullopt, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimScenario scenario;
        scenario.latitude = row.latitude;
        scenario.longitude = row.longitude;
        scenario.groundElevationFt = row.scenarioFt;
        // The scenario's value goes first, so 250 wins over EHAM's -11 although the list is given.
        // Next comes the closest airport at whatever distance: from 60 N 20 E that is EHAM, not
        // EHRD. With an empty list and no scenario value the result is 0.
        EXPECT_DOUBLE_EQ(gf_scenarioGroundFt(scenario, row.withList ? kAirports : std::vector<Airport>{}),
                         row.groundFt);
    }
}

TEST(EmbeddedSimGround, ScenarioKey) {
    TempDir dir;
    writeFile(dir / "ground.json", R"({"user": {"stand": {"latitude": 47.46, "longitude": 8.55}},
                                       "groundElevation": 1400})");
    const SimScenario scenario = gf_readScenario(dir / "ground.json", true);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(scenario.groundElevationFt);
    EXPECT_DOUBLE_EQ(*scenario.groundElevationFt, 1400);
    writeFile(dir / "none.json", R"({"kind": 2024})");
    // A missing key leaves the optional empty instead of filling in 0; otherwise each scenario
    // without the key would sit at sea level and the airport list would not be used.
    EXPECT_FALSE(gf_readScenario(dir / "none.json", true).groundElevationFt);
    // A value of the wrong type is an error for the caller, not treated like a missing key.
    writeFile(dir / "bad.json", R"({"groundElevation": "high"})");
    EXPECT_THROW(gf_readScenario(dir / "bad.json", true), std::runtime_error);
}

// Without CORVANE_SIM_TRACE nothing is recorded; with it every entry goes to the file and none is
// held in memory (a run of hours at a thousand objects would otherwise grow without end).
TEST(ProgramSimulator, TracesOnlyWhenAskedAndThenIntoTheFile)
{
    ::unsetenv("CORVANE_SCENARIO");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "CORVANE_SIM_TRACE set" : "no CORVANE_SIM_TRACE");
        TempDir dir;
        const std::filesystem::path trace = dir / "trace.jsonl";
        // The environment is settled before the simulator starts. Both branches set it explicitly,
        // so a variable inherited from the shell cannot change the untraced pass.
        if (asked) ::setenv("CORVANE_SIM_TRACE", trace.c_str(), 1);
        else ::unsetenv("CORVANE_SIM_TRACE");
        const auto simulator = gf_startProgramSimulator();
        simc::Handle client;
        ASSERT_EQ(simc::open(client, "Test"), simc::OK);
        const simc::InitPosition init{52.3, 4.76, 0, 0, 0, 0, 1, 0};
        // The unknown title is there to provoke the createFailed entry that the file is searched
        // for below.
        simc::aiCreateNonAtcAircraft(client, "A title nobody installed", "PHABC", init, 1);
        // Holds in both passes: untraced there is nothing to record, and traced the entries go to
        // the file instead of memory.
        EXPECT_TRUE(simulator->trace().empty());
        EXPECT_EQ(simulator->tracingToFile(), asked);
        simc::close(client);
        // The simulator is stopped before the file is checked or read, so the text compared is
        // that of a finished run.
        gf_stopProgramSimulator();
        if (!asked) {
            EXPECT_FALSE(std::filesystem::exists(trace));
            // Without tracing there is no file to read, so the search for entries applies to the
            // second pass only.
            continue;
        }
        const std::string text = readFile(trace);
        for (const char* kind : {"flightStarted", "createFailed", "closed"})
            EXPECT_NE(text.find(std::string("\"kind\":\"") + kind + "\""), std::string::npos) << kind << "\n" << text;
    }
    ::unsetenv("CORVANE_SIM_TRACE");
}

} // namespace
