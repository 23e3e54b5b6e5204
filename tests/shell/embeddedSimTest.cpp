// The program's simulator: what it records of a run, and where.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/simconnect.h"
#include "shell/embeddedSim.h"
#include "support/tempDir.h"

namespace {

// Without CORVANE_SIM_TRACE nothing is recorded; with it every entry goes to the file and none is
// held in memory (a run of hours at a thousand objects would otherwise grow without end).
TEST(ProgramSimulator, TracesOnlyWhenAskedAndThenIntoTheFile)
{
    ::unsetenv("CORVANE_SCENARIO");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "CORVANE_SIM_TRACE set" : "no CORVANE_SIM_TRACE");
        TempDir dir;
        const std::filesystem::path trace = dir / "trace.jsonl";
        if (asked) ::setenv("CORVANE_SIM_TRACE", trace.c_str(), 1);
        else ::unsetenv("CORVANE_SIM_TRACE");
        const auto simulator = gf_startProgramSimulator();
        simc::Handle client;
        ASSERT_EQ(simc::open(client, "Test"), simc::OK);
        const simc::InitPosition init{52.3, 4.76, 0, 0, 0, 0, 1, 0};
        simc::aiCreateNonAtcAircraft(client, "A title nobody installed", "PHABC", init, 1);
        EXPECT_TRUE(simulator->trace().empty());
        EXPECT_EQ(simulator->tracingToFile(), asked);
        simc::close(client);
        gf_stopProgramSimulator();
        if (!asked) {
            EXPECT_FALSE(std::filesystem::exists(trace));
            continue;
        }
        const std::string text = readFile(trace);
        for (const char* kind : {"flightStarted", "createFailed", "closed"})
            EXPECT_NE(text.find(std::string("\"kind\":\"") + kind + "\""), std::string::npos) << kind << "\n" << text;
    }
    ::unsetenv("CORVANE_SIM_TRACE");
}

} // namespace
