// The link's thread against the simulated simulator: connection, registration, the OPEN rules,
// the end of the connection and the dispatch table.
#include <gtest/gtest.h>

#include "simlink/ids.h"
#include "simLinkFixture.h"

namespace {

// Runs the link's client thread from start to end, and its dispatch callback by itself. Connection
// tests start the thread, wait until a display text, a flag or an exit request shows the outcome,
// then compare logs and flags. DispatchTest builds messages and passes them to lf_dispatchProc on
// the test's own thread, so their effect is there when the call returns. Both ways change the same
// globals, such as g_simRunning and the MainWindow flags. Where the thread ends by itself, the
// test joins it before reading its final state.
struct OpenCase {
    const char* name;
    simc::SimulatorKind kind;
    const char* applicationName;  // empty: the kind's own
    bool msfs2020;
    const char* simulatorText;    // empty: refused
    const char* error;            // the error shown when refused
};

// Each row pairs the name the simulator reports with the msfs2020 setting. "Kitty-Hawk!" loses its
// punctuation and is accepted as MSFS 2020, while "KittyHawk 2" keeps its digit and is refused
// with error 77. A known simulator that contradicts the setting is refused with error 71.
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

// Does not use connect(), since each row needs its own simulator configuration before the thread
// starts and some rows must not connect at all.
class OpenTest : public SimLinkTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, IdentifiesTheSimulatorOrRefusesIt) {
    const OpenCase& row = GetParam();
    simc::SimulatorConfig config;
    config.kind = row.kind;
    config.applicationName = row.applicationName;
    // Simulator and setting have to be in place before the thread starts, because it opens the
    // connection on its own.
    prepare(config, row.msfs2020);
    gf_startSimClient();
    if (*row.simulatorText) {
        // Waits for both texts, the simulator's name shown and the status cleared. Waiting for one
        // alone could let the checks run between the two updates.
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
        // Joined before the flags are read, so that the closing steps of the thread are finished.
        g_simClientThread.join();
        EXPECT_TRUE(exits().empty());
        EXPECT_FALSE(g_simRunning.load());
        EXPECT_FALSE(MainWindow::simConnected.load());
    }
}

// GoogleTest builds the test names from this text, so each row's name must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Names, OpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimLinkTest, WaitsForTheSimulatorAndRetriesTheOpen) {
    // With no simulator installed the open fails, and the thread has to show the waiting text and
    // keep trying.
    simc::Simulator::uninstall();
    gf_startSimClient();
    ASSERT_TRUE(waitFor([] { return gf_displayText(MainWindow::statusText) == "Waiting for MSFS 2024 ..."; }));
    simc::Simulator::install(m_sim);
    ASSERT_TRUE(waitFor([&] { return m_sim->openConnections() == 1; }));
    ASSERT_TRUE(m_sim->waitIdle());
    EXPECT_EQ(gf_displayText(MainWindow::statusText), "");  // the OPEN message removed the waiting text
    const std::vector<std::string> calls = m_sim->callLog();
    // Attempts made before the install never reached this simulator, so its log holds the
    // successful open alone.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open Corvane"), 1);
}

TEST_F(SimLinkTest, RegistersEventsDefinitionsAndClientEventsInOrder) {
    connect();
    // The whole registration, written out from the program's tables of ids, datums, units and
    // types, so that a wrong order, name, unit or type shows as one differing line.
    std::vector<std::string> expected = {"open Corvane",
                                         "subscribe 201 Sim",
                                         "subscribe 202 ObjectAdded",
                                         "subscribe 203 ObjectRemoved",
                                         "subscribe 205 FlightLoaded",
                                         "subscribe 204 Frame",
                                         "define 407 TITLE |  | StringV",
                                         "define 408 ATC MODEL |  | String32",
                                         "define 409 SIM ON GROUND | Bool | Int64"};
    // These six datums begin both definition 402 and definition 403. Their order is part of the
    // contract: SimConnect delivers the values in the order they were defined, so a swap would put
    // a value into the wrong field.
    const char* position[] = {"Plane Latitude | degree",  "Plane Longitude | degree",
                              "Plane Pitch degrees | radians", "Plane Bank degrees | radians",
                              "Plane Heading degrees true | radians", "Plane Altitude | feet"};
    for (const char* datum : position) expected.push_back(std::string("define 402 ") + datum + " | Float64");
    expected.push_back("define 402 Vertical Speed | feet per second | Float64");
    expected.push_back("define 402 Airspeed True | knots | Float64");
    for (const char* datum : position) expected.push_back(std::string("define 403 ") + datum + " | Float64");
    // Definition 403 continues after the shared position block, then come 405 and 404. The ids do
    // not rise in order, and the comparison below expects exactly this sequence.
    for (const char* line : {"define 403 Plane Alt Above Ground | feet | Float64", "define 403 Ground Velocity | knots | Float64",
                             "define 403 ZULU TIME | Seconds | Int64", "define 403 ZULU DAY OF YEAR | Number | Int64",
                             "define 403 ZULU YEAR | Number | Int64", "define 403 LIGHT STATES | Mask | Int64",
                             "define 405 Static CG to Ground | feet | Float64", "define 405 Static Pitch | radians | Float64",
                             "define 404 Plane Alt Above Ground | feet | Float64", "define 404 Ground Altitude | feet | Float64",
                             "define 404 SIM ON GROUND | Bool | Int64", "define 404 ATC ID |  | String32"})
        expected.push_back(line);
    // The mappings run in the program's own order, not by id: 219 comes first and 217 fifth.
    // Definition 401 follows after the last mapping.
    for (const char* line :
         {"map 219 GEAR_SET", "map 220 ENGINE_AUTO_START", "map 221 ENGINE_AUTO_SHUTDOWN", "map 222 THROTTLE_SET",
          "map 217 FLAPS_SET", "map 218 SPOILERS_SET", "map 207 NAV_LIGHTS_SET", "map 206 BEACON_LIGHTS_SET",
          "map 210 LANDING_LIGHTS_SET", "map 208 TAXI_LIGHTS_SET", "map 209 STROBES_SET", "map 212 LOGO_LIGHTS_SET",
          "map 211 CABIN_LIGHTS_SET", "map 213 ALL_LIGHTS_TOGGLE", "map 214 FREEZE_LATITUDE_LONGITUDE_SET",
          "map 215 FREEZE_ALTITUDE_SET", "map 216 FREEZE_ATTITUDE_SET",
          "define 401 SPOILERS HANDLE POSITION | percent | Float64",
          "define 401 GENERAL ENG THROTTLE LEVER POSITION:1 | percent | Float64",
          "define 401 GENERAL ENG THROTTLE LEVER POSITION:2 | percent | Float64"})
        expected.push_back(line);
    // ENGINE_AUTO_START (220) is mapped but not a member of the group.
    for (int event : {207, 206, 210, 208, 209, 212, 211, 213, 217, 218, 219, 221, 222, 214, 215, 216})
        expected.push_back(qel::format("group 301 {} maskable", event));
    expected.push_back("priority 301 1");
    // Compares the whole log, so an additional call fails the test just as a missing one does.
    EXPECT_EQ(m_sim->callLog(), expected);
}

TEST_F(SimLinkTest, StopFlushesRemovalsAndClosesTheConnection) {
    connect();
    flightRunning();
    const simc::ObjectId other = m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", "DLH1", 50.03, 8.57, 0, true);
    ASSERT_TRUE(m_sim->waitIdle());
    // Drops the registration calls, leaving the log with what the stop itself does.
    m_sim->clearCallLog();
    // No frame is run after this, so the removal can only go out as part of the stop.
    gf_queueRemoveAi(other);
    gf_stopSimClient();
    EXPECT_FALSE(m_sim->object(other).has_value());
    EXPECT_EQ(m_sim->openConnections(), 0u);
    // Definitions are cleared first, then the subscriptions, and the close comes last because the
    // other calls need the open connection.
    EXPECT_EQ(m_sim->callLog(),
              (std::vector<std::string>{"clear 407", "clear 408", "clear 409", "clear 402", "clear 403", "clear 401",
                                        "clear 404", "clear 405", "unsubscribe 201", "unsubscribe 202",
                                        "unsubscribe 203", "unsubscribe 204", "unsubscribe 205", "close"}));
    EXPECT_TRUE(exits().empty());
    // A new run connects again, with one connection only.
    connect();
    EXPECT_EQ(m_sim->openConnections(), 1u);
}

TEST_F(SimLinkTest, SimulatorClosedEndsTheRunWithSimWasClosed) {
    connect();
    flightRunning();
    m_sim->close();
    // QUIT alone keeps the link; only dispatch failing for the whole dead period ends it.
    ASSERT_TRUE(waitFor([&] { return !exits().empty(); }));
    // The exit request is seen while the thread may still be finishing; the join makes the flags
    // below final.
    g_simClientThread.join();
    EXPECT_EQ(exits()[0].reason, ExitReason::SIM_WAS_CLOSED);
    // No countdown here, unlike the restarts in the tests below, which wait 10 or 45.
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
    // The flight runs again before the QUIT message, so the flag is set once more and the check
    // after it can show that QUIT cleared it.
    m_sim->startFlight();
    ASSERT_TRUE(m_sim->waitIdle());
    simc::RecvQuit quit{{sizeof(simc::RecvQuit), 1, simc::RECV_QUIT}};
    // Called directly instead of closing the simulator, which would also make dispatch fail and
    // end the link.
    lf_dispatchProc(&quit.header, sizeof quit, nullptr);
    EXPECT_FALSE(g_simRunning.load());
    frames(2);  // the connection and the dispatch stay
    EXPECT_EQ(m_sim->openConnections(), 1u);
    EXPECT_TRUE(exits().empty());
}

// The link's thread connected while a flight runs, its wake-ups counted.
class WakeupTest : public SimLinkTest {
protected:
    void SetUp() override {
        SimLinkTest::SetUp();
        // Set before connect() starts the thread, so the counter is in place from its first wait.
        g_simDispatchWakeups = &wakeups;
        connect();
        flightRunning();
    }
    // Atomic because the link's thread counts while the test reads.
    std::atomic<uint64_t> wakeups{0};
};

TEST_F(WakeupTest, DispatchWakesForMessagesAndSleepsWhileNoneArrives) {
    // No frame runs and nothing is posted: the thread does not wake (polling would, every millisecond).
    const uint64_t idleFrom = wakeups.load();
    // A thread polling every millisecond would add about 50 to the counter in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(wakeups.load(), idleFrom);
    // A message posted wakes it and is dispatched.
    m_sim->stopFlight();
    ASSERT_TRUE(waitFor([] { return !g_simRunning.load(); }));
    // At least one, not exactly one: the exact count per frame is checked in
    // AFrameOfManyAnswersWakesTheThreadOnce.
    EXPECT_GE(wakeups.load(), idleFrom + 1);
    // The stop ends the wait of an idle thread (the join would hang otherwise).
    ASSERT_TRUE(m_sim->waitIdle());
    // The thread has nothing left to dispatch at this point, so the stop has to wake it out of its
    // wait.
    gf_stopSimClient();
    EXPECT_EQ(m_sim->openConnections(), 0u);
}

TEST_F(WakeupTest, AFrameOfManyAnswersWakesTheThreadOnce) {
    // The radius is a global that outlives the test, so it is saved here and put back at the end.
    const int32_t radius = g_trafficRadiusMetres.load();
    g_trafficRadiusMetres.store(20000);
    // The aircraft stand 0.0001 degrees apart. The last one is at 50.0333 + 0.0099 = 50.0432,
    // roughly 1.1 km north of the first and well inside the 20000 m radius.
    for (int i = 0; i < 100; ++i)
        m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", "F" + std::to_string(i), 50.0333 + i * 1e-4, 8.5706,
                                0, true);
    // The added events wake the thread too; they must be dispatched before wake-ups are counted.
    ASSERT_TRUE(m_sim->waitIdle());
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(gf_requestAiInRange());  // answered by the next frame: one message per aircraft
        // Read after the request and just before the frame, so that the difference belongs to the
        // frame's answers.
        const uint64_t from = wakeups.load();
        frames(1);
        // One wake-up has to take every waiting message. A thread that slept again after each one
        // could count up to a hundred.
        EXPECT_EQ(wakeups.load() - from, 1u);
    }
    g_trafficRadiusMetres.store(radius);
}

TEST_F(SimLinkTest, ConnectingWhileAFlightRunsSetsTheRunningFlag) {
    m_sim->startFlight();  // as the embedded simulator starts: the flight runs before the link connects
    // The flight started before the link subscribed to anything, so the flag has to come from what
    // the link learns while connecting.
    connect();
    EXPECT_TRUE(g_simRunning.load());
    EXPECT_TRUE(MainWindow::flightRunning.load());
}

TEST_F(SimLinkTest, FlightLoadedSavesTheStandAndRestarts) {
    std::vector<std::string> kept;
    // The hooks are set before connect() so that the thread finds them in place. The first names
    // the stand for a position, the second records the stands that are kept.
    g_simLinkHooks.userStand = [](double, double) { return std::string("A12"); };
    g_simLinkHooks.keepReservedStand = [&](const std::string& stand) { kept.push_back(stand); };
    connect();
    flightRunning();
    m_sim->loadFlight("C:\\flights\\EDDF.FLT");
    ASSERT_TRUE(m_sim->waitIdle());
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 45);
    // The name returned by userStand is passed on to keepReservedStand once for the loaded flight.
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
    // The counter wraps after 30 frames, so a full round brings it back to its start wherever it
    // stood, and the sample falls somewhere within that round.
    EXPECT_EQ(g_simFrameCount, before);  // counted through a full sample
    EXPECT_FLOAT_EQ(g_simFrameRate.load(), 45.0f);
}

TEST_F(SimLinkTest, ThirdFailedRequestRestartsAndStopsSending) {
    connect();
    // One more failure than the three requests below use up, so none of them can succeed.
    m_sim->failNextCalls("requestDataOnSimObject", 4);
    gf_requestUserPosition();
    gf_requestUserPosition();
    // Two failures are only counted; the third one asks for the restart.
    EXPECT_TRUE(exits().empty());
    gf_requestUserPosition();
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 10);
    // This flag stops further sending: in the command queue tests a set flag makes the frame
    // discard what is queued.
    EXPECT_TRUE(g_simRequestError.load());
    EXPECT_NE(log().find("SimConnect request error 3, see Log.txt"), std::string::npos);
    // Reported directly, a further failure is still counted and logged as number 4.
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
    // Ignored ids lie among the logged ones: 12 is ignored between 11 and 13, and 27 is ignored
    // while 28 is logged. A simple range check could not replace the table.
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
    // Builds an exception message with the given number and passes it to the callback. The index
    // matters for number 5 alone, where it appears in the error text.
    auto exception = [](uint32_t number, uint32_t index = 0) {
        simc::RecvException e{{sizeof(simc::RecvException), 1, simc::RECV_EXCEPTION}, number, 0, index};
        lf_dispatchProc(&e.header, sizeof e, nullptr);
    };
    exception(3);  // before the user position is known: silent
    EXPECT_EQ(log().find("UNRECOGNIZED_ID"), std::string::npos);
    // From this call on the user position is known, and the same exception 3 that was silent above
    // is logged.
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
        // The error is thrown here and not inside lf_dispatchProc, so it does not have to pass
        // through the code that calls the callback.
        lf_rethrowDispatchError();
        // Reached only when the call above threw nothing, which means that exception 5 was lost.
        FAIL() << "no error kept";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "95: Simconnect Version Mismatch, dwindex: 7 ");
    }
}

TEST_F(DispatchTest, AddedObjectsCountOnlyAboveTheUserAndFlightLoadedAsEventRestarts) {
    // Builds the add or remove message by hand. The struct is zeroed first, so the fields not set
    // here have a defined value.
    auto addRemove = [](uint32_t eventId, uint32_t objectId, simc::ObjectType type) {
        simc::RecvEventObjectAddRemove m{};
        m.event = {{sizeof m, 1, simc::RECV_EVENT_OBJECT_ADDREMOVE}, simc::UNUSED, eventId, objectId};
        m.objectType = static_cast<uint32_t>(type);
        lf_dispatchProc(&m.event.header, sizeof m, nullptr);
    };
    addRemove(EVT_OBJECT_ADDED, INITIAL_USER_OBJECT_ID, simc::ObjectType::Aircraft);  // the user's id: not AI
    addRemove(EVT_OBJECT_ADDED, 300, simc::ObjectType::Helicopter);
    addRemove(EVT_OBJECT_ADDED, 301, simc::ObjectType::Aircraft);
    // Of the three added ids just 301 stays: the first is the user's own and 300 is a helicopter.
    EXPECT_EQ(g_justAddedIds, std::vector<uint32_t>{301});
    addRemove(EVT_OBJECT_REMOVED, 302, simc::ObjectType::Boat);  // not an aircraft: no notification
    EXPECT_TRUE(notifications().empty());

    // The same event as a plain message leads to the same restart with countdown 45 as loading a
    // flight in the simulator does.
    simc::RecvEvent loaded{{sizeof loaded, 1, simc::RECV_EVENT}, simc::UNUSED, EVT_FLIGHT_LOADED, 0};
    lf_dispatchProc(&loaded.header, sizeof loaded, nullptr);
    EXPECT_NE(log().find("===> Flight loaded\r\n"), std::string::npos);
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 45);
}

TEST_F(DispatchTest, ShortMessagesAreSkipped) {
    // The id says OPEN, but the length covers the bare header of 12 bytes. Reading the OPEN fields
    // from it would run past the message.
    simc::RecvHeader header{sizeof(simc::RecvHeader), 1, simc::RECV_OPEN};
    lf_dispatchProc(&header, sizeof header, nullptr);  // an OPEN without its body
    lf_dispatchProc(nullptr, 0, nullptr);
    EXPECT_FALSE(MainWindow::simConnected.load());
    // With no error kept this must return quietly; an exception here would fail the test.
    lf_rethrowDispatchError();
    // Bad input is logged, not dropped unseen.
    EXPECT_NE(log().find("! SimConnect message 2 too short: 12 bytes\r\n"), std::string::npos) << log();
}

TEST(SimulatorNameFilter, KeepsLettersDigitsAndBlanksOnly) {
    EXPECT_EQ(lf_filterSimulatorName("Kitty-Hawk!"), "KittyHawk");
    // The accented letter is two bytes in UTF-8, and both are dropped without a replacement. The
    // second escape ends before the R, which is no hex digit.
    EXPECT_EQ(lf_filterSimulatorName("Sun\xC3\xA9Rise"), "SunRise");  // bytes above 127 dropped
    // Digit and blank survive, which is why the nameWithDigit row above is not taken for
    // "KittyHawk".
    EXPECT_EQ(lf_filterSimulatorName("KittyHawk 2"), "KittyHawk 2");
}

}  // namespace
