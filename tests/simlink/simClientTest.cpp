// The link's thread against the simulated simulator: connection, registration, the OPEN rules,
// the end of the connection and the dispatch table.
#include <gtest/gtest.h>

#include "simlink/ids.h"
#include "simLinkFixture.h"

namespace {

struct OpenCase {
    const char* name;
    simc::SimulatorKind kind;
    const char* applicationName;  // empty: the kind's own
    bool msfs2020;
    const char* simulatorText;    // empty: refused
    const char* error;            // the error shown when refused
};

const OpenCase kOpenCases[] = {
    {"msfs2020", simc::SimulatorKind::Msfs2020, "", true, "MSFS 2020 (11.0.282174.999)", ""},
    {"msfs2024", simc::SimulatorKind::Msfs2024, "", false, "MSFS 2024", ""},
    {"filteredName", simc::SimulatorKind::Msfs2020, "Kitty-Hawk!", true, "MSFS 2020 (11.0.282174.999)", ""},
    {"nameWithDigit", simc::SimulatorKind::Msfs2020, "KittyHawk 2", true, "",
     "77: \"KittyHawk 2\" not being MSFS 2020 or MSFS 2024 connects ... ? "},
    {"2020RunsSettingSays2024", simc::SimulatorKind::Msfs2020, "", false, "",
     "71: MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of Corvane"},
    {"2024RunsSettingSays2020", simc::SimulatorKind::Msfs2024, "", true, "",
     "71: MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of Corvane"},
};

class OpenTest : public SimLinkTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, IdentifiesTheSimulatorOrRefusesIt) {
    const OpenCase& row = GetParam();
    simc::SimulatorConfig config;
    config.kind = row.kind;
    config.applicationName = row.applicationName;
    prepare(config, row.msfs2020);
    gf_startSimClient();
    if (*row.simulatorText) {
        ASSERT_TRUE(waitFor([] {
            return !gf_displayText(MainWindow::simulatorText).empty() && gf_displayText(MainWindow::statusText).empty();
        }));
        EXPECT_EQ(gf_displayText(MainWindow::simulatorText), row.simulatorText);
        EXPECT_NE(log().find(std::string(row.simulatorText) + " connected \r\n"), std::string::npos) << log();
        EXPECT_TRUE(MainWindow::simConnected.load());
        EXPECT_EQ(m_sim->openConnections(), 1u);
    } else {
        // The user error ends the thread: shown, connection closed, no exit requested.
        ASSERT_TRUE(waitFor([&] { return !errorText().empty() && m_sim->openConnections() == 0; }));
        EXPECT_EQ(errorText(), row.error);
        g_simClientThread.join();
        EXPECT_TRUE(exits().empty());
        EXPECT_FALSE(g_simRunning.load());
        EXPECT_FALSE(MainWindow::simConnected.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, OpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimLinkTest, WaitsForTheSimulatorAndRetriesEverySecond) {
    simc::Simulator::uninstall();
    gf_startSimClient();
    ASSERT_TRUE(waitFor([] { return gf_displayText(MainWindow::statusText) == "Waiting for MSFS 2024 ..."; }));
    simc::Simulator::install(m_sim);
    ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }, std::chrono::milliseconds(3000)));
}

TEST_F(SimLinkTest, RegistersEventsDefinitionsAndClientEventsInOrder) {
    connect();
    std::vector<std::string> calls = m_sim->callLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "open Corvane");
    const std::vector<std::string> head = {"subscribe 201 Sim", "subscribe 202 ObjectAdded", "subscribe 203 ObjectRemoved",
                                           "subscribe 205 FlightLoaded", "subscribe 204 Frame",
                                           "define 407 TITLE |  | StringV", "define 408 ATC MODEL |  | String32",
                                           "define 409 SIM ON GROUND | Bool | Int64",
                                           "define 402 Plane Latitude | degree | Float64"};
    ASSERT_GT(calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 1 + head.size()), head);

    auto countPrefix = [&](const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(countPrefix("define 402 "), 8);
    EXPECT_EQ(countPrefix("define 403 "), 12);
    EXPECT_EQ(countPrefix("define 404 "), 4);
    EXPECT_EQ(countPrefix("define 405 "), 2);
    EXPECT_EQ(countPrefix("define 401 "), 3);
    EXPECT_EQ(countPrefix("map "), 17);
    EXPECT_EQ(countPrefix("group 301 "), 16);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "group 301 220 maskable"), 0);  // mapped, not in the group
    EXPECT_EQ(calls.back(), "priority 301 1");
    // The client events are mapped before definition 401, and 401 before the group.
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    EXPECT_EQ(at("map 219 GEAR_SET") + 16, at("map 216 FREEZE_ATTITUDE_SET"));
    EXPECT_LT(at("map 216 FREEZE_ATTITUDE_SET"), at("define 401 SPOILERS HANDLE POSITION | percent | Float64"));
    EXPECT_EQ(at("group 301 207 maskable") + 15, at("group 301 216 maskable"));
}

TEST_F(SimLinkTest, StopFlushesRemovalsAndClosesTheConnection) {
    connect();
    flightRunning();
    const simc::ObjectId other = m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", "DLH1", 50.03, 8.57, 0, true);
    ASSERT_TRUE(m_sim->waitIdle());
    m_sim->clearCallLog();
    gf_queueRemoveAi(other);
    gf_stopSimClient();
    EXPECT_FALSE(m_sim->object(other).has_value());
    EXPECT_EQ(m_sim->openConnections(), 0u);
    const std::vector<std::string> calls = m_sim->callLog();
    ASSERT_EQ(calls.size(), 14u);
    EXPECT_EQ(calls[0], "clear 407");
    EXPECT_EQ(calls[7], "clear 405");
    EXPECT_EQ(calls[8], "unsubscribe 201");
    EXPECT_EQ(calls[12], "unsubscribe 205");
    EXPECT_EQ(calls[13], "close");
    EXPECT_TRUE(exits().empty());
    // A new run connects again, with one connection only.
    connect();
    EXPECT_EQ(m_sim->openConnections(), 1u);
}

TEST_F(SimLinkTest, SimulatorClosedEndsTheRunWithSimWasClosed) {
    connect();
    flightRunning();
    m_sim->close();
    ASSERT_TRUE(waitFor([&] { return !exits().empty(); }, std::chrono::milliseconds(4000)));
    g_simClientThread.join();
    EXPECT_EQ(exits()[0].reason, ExitReason::SIM_WAS_CLOSED);
    EXPECT_EQ(exits()[0].countdown, 0);
    EXPECT_FALSE(g_simRunning.load());
    EXPECT_FALSE(MainWindow::simConnected.load());
    EXPECT_NE(log().find("Flight Simulator no longer connected, Corvane will stop ..."), std::string::npos);
}

TEST_F(SimLinkTest, SimEventAndQuitClearTheRunningFlagOnly) {
    connect();
    flightRunning();
    EXPECT_TRUE(g_simRunning.load());
    EXPECT_TRUE(MainWindow::flightRunning.load());
    m_sim->stopFlight();
    ASSERT_TRUE(m_sim->waitIdle());
    EXPECT_FALSE(g_simRunning.load());
    EXPECT_FALSE(MainWindow::flightRunning.load());
    EXPECT_EQ(m_sim->openConnections(), 1u);
    m_sim->startFlight();
    ASSERT_TRUE(m_sim->waitIdle());
    simc::RecvQuit quit{{sizeof(simc::RecvQuit), 1, simc::RECV_QUIT}};
    lf_dispatchProc(&quit.header, sizeof quit, nullptr);
    EXPECT_FALSE(g_simRunning.load());
    frames(2);  // the connection and the dispatch stay
    EXPECT_EQ(m_sim->openConnections(), 1u);
    EXPECT_TRUE(exits().empty());
}

TEST_F(SimLinkTest, FlightLoadedSavesTheStandAndRestarts) {
    std::vector<std::string> kept;
    g_simLinkHooks.userStand = [](double, double) { return std::string("A12"); };
    g_simLinkHooks.keepReservedStand = [&](const std::string& stand) { kept.push_back(stand); };
    connect();
    flightRunning();
    m_sim->loadFlight("C:\\flights\\EDDF.FLT");
    ASSERT_TRUE(m_sim->waitIdle());
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 45);
    EXPECT_EQ(kept, std::vector<std::string>{"A12"});
    EXPECT_NE(log().find("===> New file loaded"), std::string::npos);
    gf_stopSimClient();  // the end of the thread keeps the stand once more
    EXPECT_EQ(kept, (std::vector<std::string>{"A12", "A12"}));
}

TEST_F(SimLinkTest, FrameRateIsSampledEveryThirtiethFrame) {
    connect();
    m_sim->setFrameRate(45);
    const int before = g_simFrameCount;
    frames(30);
    EXPECT_EQ(g_simFrameCount, before);  // counted through a full sample
    EXPECT_FLOAT_EQ(g_simFrameRate.load(), 45.0f);
}

TEST_F(SimLinkTest, ThirdFailedRequestRestartsAndStopsSending) {
    connect();
    m_sim->failNextCalls("requestDataOnSimObject", 4);
    gf_requestUserPosition();
    gf_requestUserPosition();
    EXPECT_TRUE(exits().empty());
    gf_requestUserPosition();
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 10);
    EXPECT_TRUE(g_simRequestError.load());
    EXPECT_NE(log().find("SimConnect request error 3, see Log.txt"), std::string::npos);
    gf_simRequestFailed();
    EXPECT_NE(log().find("SimConnect request error 4, see Log.txt"), std::string::npos);
}

// Messages fed straight to the dispatch callback, without a thread.
class DispatchTest : public SimLinkTest {};

TEST_F(DispatchTest, UnknownMessageIdsAreLoggedOthersIgnored) {
    struct Row {
        uint32_t id;
        bool logged;
    };
    for (const Row& row : {Row{10, true}, Row{11, true}, Row{13, true}, Row{28, true}, Row{12, false}, Row{16, false},
                           Row{27, false}}) {
        SCOPED_TRACE(row.id);
        simc::RecvHeader header{sizeof(simc::RecvHeader), 1, row.id};
        lf_dispatchProc(&header, sizeof header, nullptr);
        const bool found = log().find(qel::format("! Unknown Dispatch dwID {}\r\n", row.id)) != std::string::npos;
        EXPECT_EQ(found, row.logged);
    }
}

TEST_F(DispatchTest, ExceptionsFollowTheirTable) {
    auto exception = [](uint32_t number, uint32_t index = 0) {
        simc::RecvException e{{sizeof(simc::RecvException), 1, simc::RECV_EXCEPTION}, number, 0, index};
        lf_dispatchProc(&e.header, sizeof e, nullptr);
    };
    exception(3);  // before the user position is known: silent
    EXPECT_EQ(log().find("UNRECOGNIZED_ID"), std::string::npos);
    lf_onUserPosition(UserAircraftData{50.0, 8.5, 0, 0, 0, 100, 0, 0, 0, 1, 2025, 0}, 1);
    exception(3);
    EXPECT_NE(log().find("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), std::string::npos);
    exception(11);
    EXPECT_NE(log().find("SimConnect: too many objects (max 1000)"), std::string::npos);
    exception(19);
    exception(24);
    exception(23);
    exception(42);
    const std::string text = log();
    EXPECT_NE(text.find("SIMCON EXCEP 19\r\n"), std::string::npos);
    EXPECT_NE(text.find("SIMCON EXCEP 24\r\n"), std::string::npos);
    EXPECT_NE(text.find("===> Simconnect Exception: load flight plan failed"), std::string::npos);
    EXPECT_NE(text.find("===> SIMCON EXCEP 42"), std::string::npos);
    exception(5, 7);  // kept and raised after dispatch returned
    try {
        lf_rethrowDispatchError();
        FAIL() << "no error kept";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "95: Simconnect Version Mismatch, dwindex: 7 ");
    }
}

TEST_F(DispatchTest, ShortMessagesAreSkipped) {
    simc::RecvHeader header{sizeof(simc::RecvHeader), 1, simc::RECV_OPEN};
    lf_dispatchProc(&header, sizeof header, nullptr);  // an OPEN without its body
    lf_dispatchProc(nullptr, 0, nullptr);
    EXPECT_FALSE(MainWindow::simConnected.load());
    lf_rethrowDispatchError();
}

TEST(SimulatorNameFilter, KeepsLettersDigitsAndBlanksOnly) {
    EXPECT_EQ(lf_filterSimulatorName("Kitty-Hawk!"), "KittyHawk");
    EXPECT_EQ(lf_filterSimulatorName("Sun\xC3\xA9Rise"), "SunRise");  // bytes above 127 dropped
    EXPECT_EQ(lf_filterSimulatorName("KittyHawk 2"), "KittyHawk 2");
}

}  // namespace
