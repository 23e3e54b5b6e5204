// Creation, recognition, removal, client events and positions, sent on the simulator's frames.
#include <gtest/gtest.h>

#include "simlink/ids.h"
#include "simLinkFixture.h"

namespace {

// Drives the link's command queues and checks the notifications that come back. A test queues a
// command, runs frames on the simulated simulator, then compares the object held there, the call
// log, the program's log and the posted notifications. Several tests first get an object from
// createAndRecognise, which relies on the connection and running flight set up by CommandsTest.
// Queues, notifications and id lists are globals shared with the link, so a test clears the
// entries that would disturb its counts.
AiCreateRequest request(std::string title, std::string callsign, int hexid) {
    AiCreateRequest r;
    r.initPosition = simc::InitPosition{50.031, 8.571, 364, 0, 0, 90, 1, 0};
    r.callsign = std::move(callsign);
    r.liveryTitle = std::move(title);
    r.hexid = hexid;
    return r;
}

class CommandsTest : public SimLinkTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it is called by hand, and first: the
        // connection comes next and the running flight last.
        SimLinkTest::SetUp();
        connect();
        flightRunning();
    }

    // Creates one object through the link and lets the range list recognise it.
    uint32_t createAndRecognise(const std::string& callsign, int hexid) {
        // The title has to be one the simulator knows. UnknownTitleFailsWithTheCreationsPacketId
        // shows that another title creates no object.
        gf_queueCreateAi(request("Airbus A320 Lufthansa", callsign, hexid));
        frames(1);
        std::vector<simc::SimObject> objects = m_sim->aiObjects();
        auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.atcId == callsign; });
        // 0 stands for "not created". Callers stop on it with ASSERT_NE, because they go on to
        // dereference the object looked up by this id.
        if (it == objects.end()) return 0;
        gf_requestAiInRange();
        frames(2);  // the answer, then the queued freeze events
        return it->id;
    }

    // Renders the object's client events as name=data in the order they are stored, for example
    // "FLAPS_SET=3072". An unknown id gives an empty list.
    std::vector<std::string> eventNames(uint32_t objectId) {
        std::vector<std::string> names;
        const std::optional<simc::SimObject> object = m_sim->object(objectId);
        if (!object) return names;
        for (const auto& e : object->events) names.push_back(e.name + "=" + std::to_string(e.data));
        return names;
    }
};

TEST_F(CommandsTest, CreatedObjectIsRecognisedReleasedAndFrozen) {
    const uint32_t id = createAndRecognise("DLH123", 0x3C6444);
    ASSERT_NE(id, 0u);
    const simc::SimObject object = *m_sim->object(id);
    EXPECT_GT(id, g_userObjectId.load());
    EXPECT_TRUE(object.aiReleased);
    EXPECT_TRUE(object.frozenLatLon && object.frozenAltitude && object.frozenAttitude);
    EXPECT_EQ(eventNames(id), (std::vector<std::string>{"FREEZE_LATITUDE_LONGITUDE_SET=1", "FREEZE_ALTITUDE_SET=1",
                                                        "FREEZE_ATTITUDE_SET=1"}));
    std::vector<SimNotification> posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, SimNotificationKind::LiveCreated);
    EXPECT_EQ(posted[0].objectId, id);
    // The hexid passed with the request comes back as the code, which ties the notification to the
    // creation that caused it.
    EXPECT_EQ(posted[0].code, 0x3C6444u);
    // Recognition has to take the object out of both lists, the pending creations and the newly
    // added ids.
    EXPECT_TRUE(g_pendingCreations.empty());
    EXPECT_TRUE(g_justAddedIds.empty());
}

TEST_F(CommandsTest, StaticCgAnswerIsPostedForTheObject) {
    const uint32_t id = createAndRecognise("DLH8", 0x3C0008);
    ASSERT_NE(id, 0u);
    {
        // The creation has already posted its own notification. It is removed so that the single
        // entry counted below is the answer to the request, and under the mutex because the link's
        // thread posts to the same list.
        std::lock_guard lock(g_simNotificationMutex);
        g_simNotifications.clear();
    }
    ASSERT_TRUE(gf_requestStaticCg(id));
    frames(1);
    const simc::SimObject object = *m_sim->object(id);
    std::vector<SimNotification> posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, SimNotificationKind::StaticCg);
    EXPECT_EQ(posted[0].objectId, id);
    EXPECT_EQ(posted[0].code, 0u);
    // For this kind, first carries the height of the centre of gravity and second the pitch.
    EXPECT_DOUBLE_EQ(posted[0].first, object.staticCgToGround);
    EXPECT_DOUBLE_EQ(posted[0].second, object.staticPitch);
}

TEST_F(CommandsTest, FlightPlanIsSetAndAMissingPlanIsReported) {
    const uint32_t id = createAndRecognise("DLH11", 0x3C000B);
    ASSERT_NE(id, 0u);
    writeFile(m_dir / "DLH11.pln", "<SimBase.Document/>");
    // True means that the request was sent, not that the plan was accepted: the missing file and
    // the unknown object below return true as well.
    ASSERT_TRUE(gf_setAiFlightPlan(id, (m_dir / "DLH11.pln").string()));
    EXPECT_EQ(m_sim->object(id)->flightPlan, (m_dir / "DLH11.pln").string());
    ASSERT_TRUE(gf_setAiFlightPlan(id, (m_dir / "missing.pln").string()));  // refused later, as an exception
    frames(1);
    EXPECT_NE(log().find("===> Simconnect Exception: load flight plan failed"), std::string::npos);
    ASSERT_TRUE(gf_setAiFlightPlan(0xFFFF, (m_dir / "DLH11.pln").string()));  // no such object
    // No frame is run here. The exception for the unknown id arrives once the link is idle, while
    // the missing plan above is given a frame.
    ASSERT_TRUE(m_sim->waitIdle());
    EXPECT_NE(log().find("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), std::string::npos);
}

TEST_F(CommandsTest, StaticAircraftIsReportedAsStatic) {
    // Unlike the live creations, this callsign ends in an asterisk and the code is a small number.
    // The kind becomes StaticCreated, and 17 still comes back as the code.
    const uint32_t id = createAndRecognise("EWG7*", 17);
    ASSERT_NE(id, 0u);
    std::vector<SimNotification> posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, SimNotificationKind::StaticCreated);
    EXPECT_EQ(posted[0].code, 17u);
    EXPECT_EQ(posted[0].second, 0.0);
}

TEST_F(CommandsTest, UnknownTitleFailsWithTheCreationsPacketId) {
    gf_queueCreateAi(request("Concorde Air France", "AFR001", 0x391234));
    frames(1);
    EXPECT_TRUE(m_sim->aiObjects().empty());
    std::vector<SimNotification> posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, SimNotificationKind::CreationFailed);
    // No object exists, so the object id is 0 and the hexid alone tells which creation failed.
    EXPECT_EQ(posted[0].code, 0x391234u);
    EXPECT_EQ(posted[0].objectId, 0u);
    // The failed entry must go too, or a later search by callsign could find it.
    EXPECT_TRUE(g_pendingCreations.empty());
}

TEST_F(CommandsTest, ForeignObjectIsLoggedAndLeftAlone) {
    const simc::ObjectId other = m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", "", 50.032, 8.571, 0, true);
    ASSERT_TRUE(m_sim->waitIdle());
    gf_requestAiInRange();
    // As many frames as createAndRecognise uses, so a wrong release would have had time to happen.
    frames(2);
    EXPECT_NE(log().find(qel::format("just created, but not by Corvane, oid: {}, callsign \"\" unknown", other)),
              std::string::npos);
    EXPECT_FALSE(m_sim->object(other)->aiReleased);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(CommandsTest, RemovalFinishesWithObjectRemovedAndForgetsTheNewId) {
    const simc::ObjectId other = m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", "BAW1", 50.032, 8.571, 0, true);
    ASSERT_TRUE(m_sim->waitIdle());
    // The added event alone records the id; no range list has been requested yet.
    EXPECT_EQ(g_justAddedIds, std::vector<uint32_t>{other});
    gf_queueRemoveAi(other);
    gf_queueRemoveAi(0);  // refused, nothing sent
    frames(1);
    EXPECT_FALSE(m_sim->object(other).has_value());
    EXPECT_TRUE(g_justAddedIds.empty());
    std::vector<SimNotification> posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, SimNotificationKind::Removed);
    EXPECT_EQ(posted[0].objectId, other);
    EXPECT_NE(log().find("!Simconnect call to remove AI ac with objectId 0\r\n"), std::string::npos);
}

TEST_F(CommandsTest, NonAircraftAndUserIdsAreNotRecordedAsNew) {
    // The boat is placed close to the other tests' aircraft, so its type is what keeps it off the
    // list.
    m_sim->addForeignObject(simc::ObjectType::Boat, "ferry", "", 50.03, 8.57, 0, true);
    ASSERT_TRUE(m_sim->waitIdle());
    EXPECT_TRUE(g_justAddedIds.empty());
}

TEST_F(CommandsTest, ClientEventsGoOutInQueueOrder) {
    const uint32_t id = createAndRecognise("DLH5", 0x3C0001);
    ASSERT_NE(id, 0u);
    m_sim->clearTrace();
    // One call becomes seven events, one for each value in order: the third value, 0, goes out as
    // LANDING_LIGHTS_SET=0. Lights that are off are sent too.
    gf_queueLights(id, AiLights{1, 1, 0, 1, 0, 1, 1});
    gf_queueEngineStart(id);
    frames(1);
    std::vector<std::string> names = eventNames(id);
    // Recognition sent exactly three events before these, so the erase relies on
    // createAndRecognise having succeeded.
    names.erase(names.begin(), names.begin() + 3);  // the freeze events
    EXPECT_EQ(names, (std::vector<std::string>{"NAV_LIGHTS_SET=1", "BEACON_LIGHTS_SET=1", "LANDING_LIGHTS_SET=0",
                                               "TAXI_LIGHTS_SET=1", "STROBES_SET=0", "LOGO_LIGHTS_SET=1",
                                               "CABIN_LIGHTS_SET=1", "ENGINE_AUTO_START=0"}));
}

TEST_F(CommandsTest, FlapsReleaseControlAroundTheEventUnlessItFails) {
    const uint32_t id = createAndRecognise("DLH6", 0x3C0002);
    ASSERT_NE(id, 0u);
    const std::string release = qel::format("release {}", id);
    // Fetches the call log anew each time, so the count covers the calls since the last
    // clearCallLog.
    auto releases = [&] {
        const std::vector<std::string> calls = m_sim->callLog();
        return std::count(calls.begin(), calls.end(), release);
    };
    // Recognising the object released it as well; that call must not be counted here.
    m_sim->clearCallLog();
    gf_queueClientEvent(id, EVT_FLAPS_SET, 3072);
    frames(1);
    EXPECT_EQ(eventNames(id).back(), "FLAPS_SET=3072");
    EXPECT_EQ(releases(), 2);  // before and after the event
    m_sim->clearCallLog();
    m_sim->failNextCalls("transmitClientEvent", 1);
    gf_queueClientEvent(id, EVT_FLAPS_SET, 16383);
    frames(1);
    // The last event is still the earlier 3072, so the failed 16383 never reached the object.
    EXPECT_EQ(eventNames(id).back(), "FLAPS_SET=3072");
    EXPECT_EQ(releases(), 1);  // only before the failed event
    EXPECT_NE(log().find("SimConnect TransmitClientEvent: 217 fails"), std::string::npos);
    gf_queueClientEvent(id, EVT_GEAR_SET, 1);  // other events release nothing
    frames(1);
    EXPECT_EQ(releases(), 1);
}

TEST_F(CommandsTest, PositionsAreSentOnFramesNewestBatchOnly) {
    const uint32_t id = createAndRecognise("DLH7", 0x3C0003);
    ASSERT_NE(id, 0u);
    for (double latitude : {50.040, 50.041, 50.042}) {  // three AI steps before the next frame
        // Each round hands over a full batch. A newer batch replaces the waiting one, so 50.040
        // and 50.041 are never sent and the frame applies 50.042 alone.
        g_positionFill->push_back(AiPositionUpdate{{latitude, 8.58, -0.05, 0, 1.5, 500, 10, 140}, id});
        g_positionFill->push_back(AiPositionUpdate{{1, 1, 0, 0, 0, 0, 0, 0}, 0});  // not created yet: skipped
        ASSERT_TRUE(gf_handOverPositions());
    }
    // Compared as a difference, so positions applied earlier do not matter.
    const uint64_t before = m_sim->object(id)->positionsApplied;
    frames(1);
    const simc::SimObject object = *m_sim->object(id);
    EXPECT_EQ(object.positionsApplied, before + 1);
    EXPECT_DOUBLE_EQ(object.latitude, 50.042);
    EXPECT_DOUBLE_EQ(object.altitude, 500);
    EXPECT_DOUBLE_EQ(object.pitch, -0.05);
    // The flush empties the send buffer; otherwise the next frame would send the same positions
    // again.
    EXPECT_TRUE(g_positionSend->empty());
}

TEST_F(CommandsTest, HandOverDropsTheBatchWhileTheFlushSendsAtLowFrameRate) {
    g_simFrameRate.store(30);
    g_positionFill->push_back(AiPositionUpdate{{1, 1, 0, 0, 0, 0, 0, 0}, 500});
    {
        std::lock_guard busy(g_simConnectMutex);
        // The hand over runs on a second thread so that it meets a lock held by another one. It
        // must return false instead of waiting, since the join below happens while the lock is
        // still held.
        std::thread producer([] { EXPECT_FALSE(gf_handOverPositions()); });
        producer.join();
    }
    // The refused batch is dropped, not kept, so the next step fills an empty buffer.
    EXPECT_TRUE(g_positionFill->empty());
    EXPECT_TRUE(g_positionSend->empty());
}

TEST_F(CommandsTest, RequestErrorDiscardsEverythingQueued) {
    // With this flag set, a frame empties the queue without creating anything or leaving a pending
    // entry.
    g_simRequestError.store(true);
    gf_queueCreateAi(request("Airbus A320 Lufthansa", "DLH9", 0x3C0009));
    frames(1);
    EXPECT_TRUE(m_sim->aiObjects().empty());
    EXPECT_TRUE(g_pendingCreations.empty());
    EXPECT_TRUE(g_createQueue.empty());
}

TEST_F(CommandsTest, FailedCreateIsLoggedAndCounted) {
    m_sim->failNextCalls("aiCreateNonAtcAircraft", 1);
    gf_queueCreateAi(request("Airbus A320 Lufthansa", "DLH10", 0x3C000A));
    frames(1);
    // The log shows the hexid in decimal: 0x3C000A is 60 * 65536 + 10 = 3932170.
    EXPECT_NE(log().find("! Simcon call to create ac in sim failed, hexid:3932170, liv: \"Airbus A320 Lufthansa\", "
                         "callsign: DLH10"),
              std::string::npos);
    EXPECT_EQ(g_simRequestFailures.load(), 1);
    EXPECT_TRUE(g_pendingCreations.empty());
}

TEST_F(CommandsTest, RangeListReportsGroundDataOfKnownObjects) {
    struct Row {
        const char* name;
        const char* atcId;
        double altitude;
        bool reported;
    };
    // The altitude limit lies between 2500, which is reported, and 2600, which is not. A callsign
    // ending in an asterisk and an empty one are left out even on the ground.
    const Row rows[] = {{"onGround", "DLH1", 0, true},
                        {"lowAir", "DLH2", 2500, true},
                        {"high", "DLH3", 2600, false},
                        {"staticParked", "EWG4*", 0, false},
                        {"noAtcId", "", 0, false}};
    std::vector<simc::ObjectId> ids;
    for (const Row& row : rows)
        ids.push_back(m_sim->addForeignObject(simc::ObjectType::Aircraft, "x", row.atcId, 50.032, 8.571, row.altitude,
                                              row.altitude == 0));
    ASSERT_TRUE(m_sim->waitIdle());
    // Without this the ids would still count as newly added, and the range list would not treat
    // them as known objects.
    g_justAddedIds.clear();  // seen before
    gf_requestAiInRange();
    frames(1);
    std::vector<SimNotification> posted = notifications();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        auto it = std::find_if(posted.begin(), posted.end(), [&](const auto& n) { return n.objectId == ids[i]; });
        EXPECT_EQ(it != posted.end(), rows[i].reported);
        if (it == posted.end()) continue;
        EXPECT_EQ(it->kind, SimNotificationKind::GroundData);
        // The code is the on-ground flag: 1 for the aircraft at altitude 0, 0 for the one at 2500.
        EXPECT_EQ(it->code, rows[i].altitude == 0 ? 1u : 0u);
        EXPECT_DOUBLE_EQ(it->second, rows[i].altitude);
    }
}

TEST_F(CommandsTest, PendingCreationsTakeTheFirstOfTwoWithOneCallsign) {
    // Filled by hand, because the two functions are called directly and need no simulator. Entries
    // 0 and 2 share a callsign.
    g_pendingCreations = {{5, 11, "AAL1"}, {6, 12, "AAL2"}, {7, 13, "AAL1"}};
    auto index = lf_findPendingByCallsign("AAL1");
    ASSERT_TRUE(index.has_value());
    // Taking index 0 moves the last entry there, leaving 13 and 12. The list does not keep its
    // order, so an index found earlier is stale after a take.
    EXPECT_EQ(lf_takePending(*index).hexid, 11u);
    ASSERT_EQ(g_pendingCreations.size(), 2u);
    EXPECT_EQ(g_pendingCreations[0].hexid, 13u);  // the last moved into its place
    g_pendingCreations.clear();
}

}  // namespace
