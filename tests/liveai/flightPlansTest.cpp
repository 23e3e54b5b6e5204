/*
 * Checks what the flight plan code writes to disk and to the log. Plans are compared byte for byte
 * in the test's temporary folder, with line ends and escaped characters included. The other tests
 * cover the list of failed creations, the log entry for unmatched types and the removal of the
 * plan folder.
 */
#include <gtest/gtest.h>

#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/liveTestSupport.h"
#include "core/folders.h"
#include "core/log.h"
#include "support/tempDir.h"

namespace {
using FlightPlansTest = LiveTest;

// The category picks the plan type: 5 gives VFR, while 2 and 3 give IFR. Every row writes the same
// file name, so a write must replace the earlier content and not add to it.
TEST_F(FlightPlansTest, PlanFileBytes) {
    const struct {
        const char* name;
        int32_t category;
        const char* origin;
        const char* destination;
        const char* type;
        const char* from;
        const char* to;
    } rows[] = {
        {"heavy", 3, "EDDF", "KJFK", "IFR", "EDDF", "KJFK"},
        {"rotorcraft", 5, "EHAM", "EHRD", "VFR", "EHAM", "EHRD"},
        {"markup in a reported code", 2, "A<B", "C&\"D'", "IFR", "A&lt;B", "C&amp;&quot;D&apos;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
        live.category = row.category;
        live.origin = row.origin;
        live.destination = row.destination;
        const auto path = temp / gf_flightPlanFileName(4096);
        EXPECT_EQ(path.filename(), "4096.pln");
        ASSERT_TRUE(gf_writeFlightPlan(path, live));
        EXPECT_EQ(readFile(path), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                              "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
                                              "<FlightPlan.FlightPlan>\r\n<FPType>") +
                                      row.type + "</FPType>\r\n<DepartureID>" + row.from +
                                      "</DepartureID>\r\n<DestinationID>" + row.to +
                                      "</DestinationID>\r\n</FlightPlan.FlightPlan>\r\n</SimBase.Document>\r\n");
        g_liveAircraft.clear();
    }
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    // The writer does not create a missing folder; it answers false.
    EXPECT_FALSE(gf_writeFlightPlan(temp / "missing" / "1.pln", live));
}

// Each entry is indented by two blanks, and the repeated one appears once.
TEST_F(FlightPlansTest, FailureListSortedAndUnique) {
    g_creationFailures = {"B738 KLM", "A320 DLH", "B738 KLM"};
    EXPECT_EQ(gf_creationFailureList(), (std::vector<std::string>{"  A320 DLH", "  B738 KLM"}));
}

TEST_F(FlightPlansTest, UnmatchedTypesLogged) {
    gf_logUnmatchedTypes();
    g_unmatchedAircraft = {"A", "B"};
    gf_logUnmatchedTypes();
    // The log has to be flushed before its file is read, or the entry might not be there yet.
    gf_flushLog();
    EXPECT_NE(readFile(temp / "Log.txt").find("\r\nNo match found for: \r\nA\r\nB\r\n\r\n"), std::string::npos);
}

TEST_F(FlightPlansTest, FolderRemovedWithItsFiles) {
    g_flightPlanFolder = temp / "orig_dest";
    std::filesystem::create_directories(g_flightPlanFolder);
    writeFile(g_flightPlanFolder / "5.pln", "x");
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder));
    // A folder that is already gone counts as removed.
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    // The path is a global and points into this test's temporary folder, so it must not outlive
    // the test.
    g_flightPlanFolder.clear();
}
}  // namespace
