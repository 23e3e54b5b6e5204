// A click on "Nav lights" reaches the simulated simulator: the window sets the request, the run's
// once-a-second work carries it out, and the next frame sends NAV_LIGHTS_SET (in the simulator's
// trace) to every parked object in the simulator (static ones and live ones at their stands), to
// no other.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/liveAircraft.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "shell/guiRequests.h"
#include "simlink/simLinkFixture.h"
#include "testWindow.h"

namespace {

class LightsRequestTest : public SimLinkTest {
protected:
    static void SetUpTestSuite() { gf_testMainWindow(); }

    void SetUp() override
    {
        m_msfs2020 = MSFS_2020.current.load();   // the link's fixture chooses the simulator
        SimLinkTest::SetUp();
        connect();
        flightRunning();
    }
    void TearDown() override
    {
        g_staticParkedAircraft.clear();
        g_liveAircraft.clear();
        g_lightsEventRequest = false;
        NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
        NAV_LIGHTS_WHILE_PARKED.showCheck();
        SimLinkTest::TearDown();
        MSFS_2020.current = m_msfs2020;
    }

    uint32_t addObject(const std::string& callsign, double latitude)
    {
        return m_sim->addForeignObject(simc::ObjectType::Aircraft, "Airbus A320 Lufthansa", callsign, latitude,
                                       8.571, 0, true);
    }
    bool m_msfs2020 = true;

    // The NAV_LIGHTS_SET events of the trace (since it was last cleared) for one object.
    std::vector<std::string> lightEvents(uint32_t objectId)
    {
        std::vector<std::string> names;
        for (const simc::TraceEntry& entry : m_sim->trace())
            if (entry.kind == "event" && entry.object == objectId && entry.text == "NAV_LIGHTS_SET")
                names.push_back(qel::format("{}={}", entry.text, entry.value));
        return names;
    }
};

TEST_F(LightsRequestTest, NavLightsReachTheParkedObjectsOnly)
{
    const uint32_t staticParked = addObject("STATIC1", 50.031);
    const uint32_t liveParked = addObject("KLM1", 50.032);
    const uint32_t liveTaxiing = addObject("KLM2", 50.033);
    const uint32_t staticLeaving = addObject("STATIC2", 50.034);
    ASSERT_TRUE(m_sim->waitIdle());
    AiAircraft& parked = g_staticParkedAircraft.emplace_back();
    parked.objectId = staticParked;
    parked.simState = g_simReady;
    AiAircraft& removing = g_staticParkedAircraft.emplace_back();
    removing.objectId = staticLeaving;
    removing.simState = g_simRemoving;
    for (auto [objectId, phase] : {std::pair{liveParked, g_phaseParked}, std::pair{liveTaxiing, g_phaseTaxi}}) {
        LiveAircraft& live = g_liveAircraft.emplace_back();
        live.objectId = objectId;
        live.simState = g_simReady;
        live.phase = phase;
    }

    const bool before = NAV_LIGHTS_WHILE_PARKED.current.load();
    for (bool on : {!before, before}) {
        SCOPED_TRACE(on);
        m_sim->clearTrace();
        platform::offscreen::click(NAV_LIGHTS_WHILE_PARKED.hwnd);
        ASSERT_TRUE(platform::pumpMessages());
        EXPECT_TRUE(g_lightsEventRequest.load()) << "the window only asks";
        frames(1);
        EXPECT_TRUE(lightEvents(staticParked).empty()) << "nothing before the run carries it out";
        lf_handleGuiRequests();
        EXPECT_FALSE(g_lightsEventRequest.load());
        frames(1);
        const std::vector<std::string> sent{on ? "NAV_LIGHTS_SET=1" : "NAV_LIGHTS_SET=0"};
        EXPECT_EQ(lightEvents(staticParked), sent);
        EXPECT_EQ(lightEvents(liveParked), sent);
        EXPECT_TRUE(lightEvents(liveTaxiing).empty());
        EXPECT_TRUE(lightEvents(staticLeaving).empty());
    }
}

} // namespace
