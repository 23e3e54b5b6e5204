// End-to-end scenarios of the live traffic on the harness: generated traffic through the traffic
// reader, the AI cycle, the simulator link and the simulated simulator, checked on the simulator's
// trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/creation.h"
#include "liveai/flightPlans.h"
#include "liveai/harness.h"
#include "liveai/liveTestSupport.h"
#include "liveai/simNotifications.h"
#include "realtraffic/reportQueue.h"
#include "simlink/ids.h"
#include "realtraffic/trafficReader.h"
#include <cstdio>

namespace {

constexpr const char* kAirport = "start 1767225600\nairport EHAM 52.308601 4.76389 -11\n";
const std::vector<HarnessLivery> kLiveries{{"KLM", "B738", "Boeing 737-800 KLM"},
                                          {"DLH", "A320", "Airbus A320 Lufthansa"},
                                          {"BAW", "B77W", "Boeing 777-300ER BA"}};

std::optional<simc::TraceEntry> firstOf(const std::vector<simc::TraceEntry>& entries, const std::string& kind,
                                        const std::string& text = {}) {
    for (const simc::TraceEntry& entry : entries)
        if (entry.kind == kind && (text.empty() || entry.text == text)) return entry;
    return std::nullopt;
}

using Scenarios = LiveHarness;

TEST_F(Scenarios, Airborne) {
    HarnessScenario s;
    s.name = "airborne";
    s.flights = std::string(kAirport) +
                "overflight KLM1571 B738 PH-BXA 4840257 at=0 lat=52.40 lon=4.60 heading=90 alt=12000 gs=300 "
                "duration=20 from=EHAM to=LFPG\n";
    s.liveries = kLiveries;
    s.steps = 5600;
    uint32_t objectId = 0;
    int readyStep = -1;
    uint64_t appliedBefore = 0;
    bool everyFrame = true;
    std::optional<int> planGoneAt;
    std::filesystem::path planPath;
    s.msfs2020 = true;
    s.atStep = [&](int step) {
        if (objectId == 0) {
            for (const simc::SimObject& o : m_sim->aiObjects())
                if (o.atcId == "KLM1571") objectId = o.id;
        }
        if (objectId == 0) return;
        const auto object = m_sim->object(objectId);
        if (const LiveAircraft* live = gf_findLive(4840257); live != nullptr && live->simState == g_simReady && readyStep < 0)
            readyStep = step;
        if (object) {
            // Positions only once the object is ready, then on every frame.
            if (readyStep < 0) EXPECT_EQ(object->positionsApplied, 0u) << "step " << step;
            else if (step > readyStep + 1 && object->positionsApplied != appliedBefore + 1) everyFrame = false;
            appliedBefore = object->positionsApplied;
            if (planPath.empty() && !object->flightPlan.empty()) planPath = object->flightPlan;
        } else if (!planGoneAt && !planPath.empty() && !std::filesystem::exists(planPath)) {
            planGoneAt = step;
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(s));

    const auto trace = this->trace();
    const auto created = firstOf(trace, "created", "Boeing 737-800 KLM | KLM1571");
    ASSERT_TRUE(created);
    EXPECT_EQ(traceOf("created").size(), 1u);
    const int createdStep = stepOfFrame(created->frame);
    EXPECT_GE(createdStep, 3000 - 100);  // the first point falls due at step 3000
    EXPECT_LE(createdStep, 3000 - 50 + 1);
    EXPECT_NEAR(created->latitude, 52.40, 1e-5);
    EXPECT_NEAR(created->longitude, 4.60, 1e-5);
    EXPECT_NEAR(created->altitude, 12000, 1);
    ASSERT_NE(objectId, 0u);
    EXPECT_TRUE(firstOf(trace, "released"));
    // Two light toggles 50 steps apart, then the ready set 100 steps later.
    std::vector<int> toggles;
    std::optional<int> engines;
    for (const simc::TraceEntry& e : trace) {
        if (e.kind != "event" || e.object != objectId) continue;
        if (e.text == "ALL_LIGHTS_TOGGLE") toggles.push_back(stepOfFrame(e.frame));
        if (e.text == "ENGINE_AUTO_START" && !engines) engines = stepOfFrame(e.frame);
    }
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[1] - toggles[0], 50);
    ASSERT_TRUE(engines);
    // The toggles go out at once (traced in the frame before their step's), the ready set with the frame
    // flush after the 200th count: 150 counts and that one frame apart.
    EXPECT_EQ(*engines - toggles[0], 151);
    EXPECT_GE(readyStep, 0);
    EXPECT_TRUE(everyFrame);
    // The MSFS 2020 plan: the file, the call, and no file after the object went.
    const auto plan = firstOf(trace, "flightPlan");
    ASSERT_TRUE(plan);
    EXPECT_EQ(std::filesystem::path(plan->text).filename(), qel::format("{}.pln", objectId));
    const auto removed = firstOf(trace, "removed");
    ASSERT_TRUE(removed) << "the spent track removes the aircraft";
    EXPECT_TRUE(planGoneAt);
    EXPECT_TRUE(g_liveAircraft.empty());
}

}  // namespace
