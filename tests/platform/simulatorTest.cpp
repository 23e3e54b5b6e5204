// The simulated simulator through the client calls, without the simulator link.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <string>
#include <vector>

#include "platform/simconnect.h"
#include "platform/simulator.h"
#include "support/tempDir.h"

namespace {

// Collects the messages of one dispatch.
struct Inbox {
    std::vector<std::vector<std::byte>> messages;

    // The context is the Inbox that was given to callDispatch. The `size` bytes from the header on
    // are copied, so the messages can be read after the dispatch whatever happens to the
    // originals.
    static void collect(const simc::RecvHeader* m, uint32_t size, void* context) {
        auto* self = static_cast<Inbox*>(context);
        auto bytes = reinterpret_cast<const std::byte*>(m);
        self->messages.emplace_back(bytes, bytes + size);
    }

    // Every message starts with a RecvHeader, so its id can be read before the full type is known.
    // The ids come in the order of arrival.
    std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const auto& m : messages) out.push_back(reinterpret_cast<const simc::RecvHeader*>(m.data())->id);
        return out;
    }

    // Views the bytes of message i as a T without checking that they are one, so callers compare
    // ids() or the message count first. A bad index throws from messages.at. The reference points
    // into this Inbox and ends with it.
    template <typename T>
    const T& at(std::size_t i) const {
        return *reinterpret_cast<const T*>(messages.at(i).data());
    }
};

// One simulator installed for the process and one client connected to it. The OPEN message of that
// connection waits until the first dispatch, so a test either drains it at the start or finds it
// at index 0 of its inbox.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = std::make_shared<simc::Simulator>();
        m_sim->setInstalledTitles({"Cessna 172"});
        m_sim->placeUserOnStand(47.0, 8.0, 0);
        // The simulator has to be installed before the client opens, since open fails while none
        // is.
        simc::Simulator::install(m_sim);
        ASSERT_EQ(simc::open(m_handle, "Test"), simc::OK);
    }
    void TearDown() override {
        simc::close(m_handle);
        simc::Simulator::uninstall();
    }

    // Takes all messages waiting for the client. The result of callDispatch is dropped, so a
    // failed dispatch looks like an empty inbox here; a test that needs the difference calls
    // callDispatch itself.
    Inbox dispatch() {
        Inbox inbox;
        simc::callDispatch(m_handle, &Inbox::collect, &inbox);
        return inbox;
    }

    // Aircraft created at 47.001 / 8.001, one per tail number, for positions: event 5 freezes an
    // object's latitude and longitude, definition 3 sets them.
    std::vector<uint32_t> createForPositions(std::initializer_list<const char*> tails) {
        simc::mapClientEventToSimEvent(m_handle, 5, "FREEZE_LATITUDE_LONGITUDE_SET");
        simc::addToDataDefinition(m_handle, 3, "Plane Latitude", "degree");
        simc::addToDataDefinition(m_handle, 3, "Plane Longitude", "degree");
        const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
        for (const char* tail : tails) simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", tail, init, 4);
        // This also drains the OPEN message, so callers go on with an empty inbox.
        Inbox inbox = dispatch();
        std::vector<uint32_t> ids;
        for (std::size_t i = 0; i < inbox.messages.size(); ++i)
            if (inbox.ids()[i] == simc::RECV_ASSIGNED_OBJECT_ID)
                ids.push_back(inbox.at<simc::RecvAssignedObjectId>(i).objectId);
        // Ids of the creations that succeeded, in the order of their messages. A refused creation
        // leaves the list shorter than `tails`, which is why a caller checks the size or uses
        // at().
        return ids;
    }

    std::shared_ptr<simc::Simulator> m_sim;
    simc::Handle m_handle;
};

TEST(SimulatorOpen, FailsWhileNoSimulatorRuns) {
    // Makes the result independent of whatever ran before in the same process.
    simc::Simulator::uninstall();
    simc::Handle handle;
    EXPECT_EQ(simc::open(handle, "Test"), simc::FAIL);
    EXPECT_FALSE(handle);
    // A handle that was never opened makes later calls fail instead of being taken for a
    // connection.
    EXPECT_EQ(simc::subscribeToSystemEvent(handle, 1, "Sim"), simc::FAIL);
}

TEST_F(SimulatorTest, OpenMessageNamesTheSimulatorAndMessagesKeepTheirOrder) {
    // Subscribing to "Sim" answers at once with the present state, while "Frame" sends nothing
    // until a frame runs. That gives four messages: OPEN, the state 0 at subscription, the state 1
    // from startFlight, and one frame.
    simc::subscribeToSystemEvent(m_handle, 7, "Sim");
    simc::subscribeToSystemEvent(m_handle, 8, "Frame");
    m_sim->startFlight();
    m_sim->runFrames(1);
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.ids(), (std::vector<uint32_t>{simc::RECV_OPEN, simc::RECV_EVENT, simc::RECV_EVENT,
                                                  simc::RECV_EVENT_FRAME}));
    EXPECT_STREQ(inbox.at<simc::RecvOpen>(0).applicationName, "SunRise");
    EXPECT_EQ(inbox.at<simc::RecvEvent>(1).eventId, 7u);
    EXPECT_EQ(inbox.at<simc::RecvEvent>(1).data, 0u);  // the state at subscription: no flight yet
    EXPECT_EQ(inbox.at<simc::RecvEvent>(2).eventId, 7u);
    EXPECT_EQ(inbox.at<simc::RecvEvent>(2).data, 1u);
    // Thirty frames are one simulated second at this default rate; the frame counts in the tests
    // below build on it.
    EXPECT_FLOAT_EQ(inbox.at<simc::RecvEventFrame>(3).frameRate, 30.0f);
}

TEST_F(SimulatorTest, SubscribingToSimReportsAFlightThatAlreadyRuns) {
    // Removes the OPEN message. The flight then starts before the subscription, so the single
    // event can only be the state reported on subscribing.
    dispatch();
    m_sim->startFlight();
    simc::subscribeToSystemEvent(m_handle, 9, "sim");  // names are not case-sensitive
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.ids(), std::vector<uint32_t>{simc::RECV_EVENT});
    EXPECT_EQ(inbox.at<simc::RecvEvent>(0).eventId, 9u);
    EXPECT_EQ(inbox.at<simc::RecvEvent>(0).data, 1u);
}

TEST_F(SimulatorTest, AnswersOnceAndEverySecondRequests) {
    dispatch();
    simc::addToDataDefinition(m_handle, 1, "PLANE LATITUDE", "degree");
    simc::addToDataDefinition(m_handle, 1, "ATC ID", "", simc::DataType::String32);
    simc::requestDataOnSimObject(m_handle, 10, 1, simc::USER_OBJECT, simc::Period::Once);
    simc::requestDataOnSimObject(m_handle, 11, 1, simc::USER_OBJECT, simc::Period::Second);
    // Nothing was added to definition 99, and a data request is refused by the call itself.
    // setDataOnSimObject differs: it answers OK and the same mistake comes back later as an
    // exception.
    EXPECT_EQ(simc::requestDataOnSimObject(m_handle, 12, 99, simc::USER_OBJECT, simc::Period::Once), simc::FAIL);
    m_sim->runSeconds(3);
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.messages.size(), 4u);  // once, and three seconds
    const auto& first = inbox.at<simc::RecvSimObjectData>(0);
    EXPECT_EQ(first.requestId, 10u);
    EXPECT_EQ(first.objectId, 1u);
    // One double of 8 bytes and a String32 of 32 bytes make 40.
    ASSERT_EQ(simc::recordSize(&first, inbox.messages[0].size()), 40u);
    double latitude;
    // Copied instead of cast, because the record lies in a plain byte buffer and need not be
    // aligned for a double.
    std::memcpy(&latitude, simc::recordOf(&first), 8);
    EXPECT_DOUBLE_EQ(latitude, 47.0);
    EXPECT_EQ(inbox.at<simc::RecvSimObjectData>(3).requestId, 11u);
}

TEST_F(SimulatorTest, CreatedObjectsTakePositionsOnlyWhenFrozen) {
    // With this subscription a successful creation gives two messages, the assigned id and then
    // the added event. The refused one gives an exception and neither of those.
    simc::subscribeToSystemEvent(m_handle, 2, "ObjectAdded");
    simc::mapClientEventToSimEvent(m_handle, 5, "FREEZE_LATITUDE_LONGITUDE_SET");
    simc::addToDataDefinition(m_handle, 3, "Plane Latitude", "degree");
    simc::addToDataDefinition(m_handle, 3, "Plane Longitude", "degree");
    simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    ASSERT_EQ(simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBABC", init, 4), simc::OK);
    uint32_t createPacket = 0;
    simc::getLastSentPacketId(m_handle, createPacket);
    simc::aiCreateNonAtcAircraft(m_handle, "Unknown", "HBXYZ", init, 4);
    uint32_t failedPacket = 0;
    simc::getLastSentPacketId(m_handle, failedPacket);
    EXPECT_EQ(failedPacket, createPacket + 1);  // reading the packet id sends nothing
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.ids(), (std::vector<uint32_t>{simc::RECV_OPEN, simc::RECV_ASSIGNED_OBJECT_ID,
                                                  simc::RECV_EVENT_OBJECT_ADDREMOVE, simc::RECV_EXCEPTION}));
    const uint32_t id = inbox.at<simc::RecvAssignedObjectId>(1).objectId;
    EXPECT_GT(id, 1u);
    EXPECT_EQ(inbox.at<simc::RecvException>(3).exception, simc::EXCEPTION_CREATE_OBJECT_FAILED);
    // The packet id read right after a call is what ties a later exception to it, so it has to be
    // fetched before the next call is sent.
    EXPECT_EQ(inbox.at<simc::RecvException>(3).sendId, failedPacket);

    // The values follow the order in which definition 3 was filled, latitude then longitude, 16
    // bytes together.
    const double position[2] = {47.01, 8.01};
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof position, position);
    EXPECT_DOUBLE_EQ(m_sim->object(id)->latitude, 47.001);  // not frozen: the simulator keeps its own
    // The event value 1 turns the freeze on; a value of 0 lifts it again.
    simc::transmitClientEvent(m_handle, id, 5, 1, 301, 0);
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof position, position);
    EXPECT_DOUBLE_EQ(m_sim->object(id)->latitude, 47.01);
    EXPECT_EQ(m_sim->object(id)->atcId, "HBABC");
}

// A SetData only hands its data over, as a message into the simulator's pipe does; the simulator
// carries the calls out in the order they were made, before its next frame, call or read.
TEST_F(SimulatorTest, SetDataIsCarriedOutInCallOrderBeforeTheSimulatorsNextStep) {
    const uint32_t id = createForPositions({"HBABC"}).at(0);

    const double first[2] = {47.01, 8.01};
    const double second[2] = {47.02, 8.02};
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof first, first);  // before the freeze: not taken
    simc::transmitClientEvent(m_handle, id, 5, 1, 301, 0);
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof first, first);
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof second, second);
    // Three calls were made, but the freeze event after the first one carried that one out, so two
    // are left waiting.
    EXPECT_EQ(m_sim->queuedSetData(), 2u);  // nothing of the simulator's work ran in the calls
    // Reading an object carries out what is queued, so the queue length has to be checked before
    // this line and not after it.
    const simc::SimObject read = *m_sim->object(id);
    EXPECT_EQ(m_sim->queuedSetData(), 0u);
    EXPECT_DOUBLE_EQ(read.latitude, 47.02);
    EXPECT_EQ(read.positionsApplied, 2u);  // the first call came before the freeze

    // The data as it was at the call, applied before the frame that answers a request for it.
    simc::addToDataDefinition(m_handle, 4, "Plane Latitude", "degree");
    simc::requestDataOnSimObject(m_handle, 9, 4, id, simc::Period::Frame);
    double changing[2] = {47.03, 8.03};
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof changing, changing);
    // Overwrites the caller's buffer while the call is still queued. If the queue held a pointer
    // instead of the data, the request would report latitude 0 and not 47.03.
    changing[0] = 0;
    EXPECT_EQ(m_sim->queuedSetData(), 1u);
    m_sim->runFrames(1);
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.ids(), std::vector<uint32_t>{simc::RECV_SIMOBJECT_DATA});
    double latitude = 0;
    std::memcpy(&latitude, simc::recordOf(&inbox.at<simc::RecvSimObjectData>(0)), 8);
    EXPECT_DOUBLE_EQ(latitude, 47.03);
    const auto trace = m_sim->trace();
    // 47.01, 47.02 and 47.03 were all applied, but within one simulated second, so a single
    // "moved" entry is recorded.
    ASSERT_EQ(std::count_if(trace.begin(), trace.end(), [](const auto& e) { return e.kind == "moved"; }), 1);
    EXPECT_EQ(trace.back().kind, "moved");  // once a second: the first position applied
    EXPECT_DOUBLE_EQ(trace.back().latitude, 47.01);
    // The count takes in the call made before the freeze: it was carried out although it moved
    // nothing. That makes four calls against three applied positions.
    EXPECT_EQ(m_sim->setDataCalls(), 4u);
}

// A creation or an event that has nothing to do with how a SetData moves an object leaves the queue
// to the simulator's own time, so a client's lights or engine events do not carry out on its thread
// the positions it sent just before; a freeze carries out the SetData sent before it first.
TEST_F(SimulatorTest, OnlyCallsASetDataDependsOnCarryTheQueueOut) {
    const uint32_t id = createForPositions({"HBABC"}).at(0);
    simc::mapClientEventToSimEvent(m_handle, 6, "TOGGLE_NAV_LIGHTS");
    // Freezes the object and runs a frame, so the part below starts with a movable object, an
    // empty queue and an empty inbox.
    simc::transmitClientEvent(m_handle, id, 5, 1, 301, 0);
    m_sim->runFrames(1);
    dispatch();

    const double first[2] = {47.01, 8.01};
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof first, first);
    simc::transmitClientEvent(m_handle, id, 6, 0, 301, 0);
    const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBDEF", init, 4);
    EXPECT_EQ(m_sim->queuedSetData(), 1u);

    // Unfrozen after the next SetData: that one still moves the object, the one after does not.
    const double second[2] = {47.02, 8.02};
    const double third[2] = {47.03, 8.03};
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof second, second);
    // Two SetData calls are waiting here, `first` and `second`. Lifting the freeze carries both
    // out while the object still accepts positions, and only then unfreezes it, which leaves
    // 47.02.
    simc::transmitClientEvent(m_handle, id, 5, 0, 301, 0);
    EXPECT_EQ(m_sim->queuedSetData(), 0u);
    simc::setDataOnSimObject(m_handle, 3, id, 0, 0, sizeof third, third);
    const simc::SimObject read = *m_sim->object(id);
    EXPECT_DOUBLE_EQ(read.latitude, 47.02);
    // `third` was carried out by the read above, after the freeze had gone, so it does not count
    // as an applied position.
    EXPECT_EQ(read.positionsApplied, 2u);
    EXPECT_EQ(m_sim->aiObjects().size(), 2u);
}

// What the simulator cannot carry out of a SetData reaches the client as an exception with the call's
// packet id and the parameter at fault; the call itself went out and answered OK.
TEST_F(SimulatorTest, SetDataTheSimulatorCannotCarryOutComesBackAsAnException) {
    const std::vector<uint32_t> created = createForPositions({"HBABC", "HBDEF"});
    ASSERT_EQ(created.size(), 2u);
    const uint32_t id = created[0];
    const uint32_t removed = created[1];
    // Only the first aircraft is frozen. It would accept a position, so its unchanged latitude in
    // the rows below shows that the faulty call itself was dropped.
    simc::transmitClientEvent(m_handle, id, 5, 1, 301, 0);
    ASSERT_TRUE(m_sim->removeAiObject(removed));  // by the simulator: the client has not heard yet
    const simc::SimObject user = m_sim->user();

    // The index counts the parameters of setDataOnSimObject from 1, starting after the handle: the
    // definition is 1, the object is 2 and the size is 5. Definition 3 holds two doubles, so 16 is
    // its right size and 8 is a mismatch.
    struct Row {
        const char* name;
        uint32_t defineId;
        simc::ObjectId objectId;
        uint32_t size;
        uint32_t exception;
        uint32_t index;
    } rows[] = {
        {"unknown definition", 99, id, 16, simc::EXCEPTION_UNRECOGNIZED_ID, 1},
        {"size of another definition", 3, id, 8, simc::EXCEPTION_SIZE_MISMATCH, 5},
        {"unknown object", 3, id + 100, 16, simc::EXCEPTION_UNRECOGNIZED_ID, 2},
        {"object the simulator removed", 3, removed, 16, simc::EXCEPTION_UNRECOGNIZED_ID, 2},
        {"user aircraft", 3, simc::USER_OBJECT, 16, simc::EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, 2},
        {"user aircraft by its id", 3, user.id, 16, simc::EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, 2},
    };
    // Far from both the aircraft at 47.001 and the user at 47.0, so a position applied by mistake
    // would show in the checks.
    const double position[2] = {47.5, 8.5};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what is left from before, so the one message expected below belongs to this row.
        dispatch();
        EXPECT_EQ(simc::setDataOnSimObject(m_handle, row.defineId, row.objectId, 0, 0, row.size, position), simc::OK);
        uint32_t packet = 0;
        simc::getLastSentPacketId(m_handle, packet);
        // The frame carries out the queued call; until then there is no exception to dispatch.
        m_sim->runFrames(1);
        Inbox inbox = dispatch();
        ASSERT_EQ(inbox.ids(), std::vector<uint32_t>{simc::RECV_EXCEPTION});
        const auto& e = inbox.at<simc::RecvException>(0);
        EXPECT_EQ(e.exception, row.exception);
        EXPECT_EQ(e.sendId, packet);
        EXPECT_EQ(e.index, row.index);
        EXPECT_DOUBLE_EQ(m_sim->object(id)->latitude, 47.001);
        EXPECT_EQ(m_sim->object(id)->positionsApplied, 0u);
        EXPECT_DOUBLE_EQ(m_sim->user().latitude, user.latitude);
    }
    // Calls that end in an exception are not counted, in contrast to one that is carried out on an
    // unfrozen object.
    EXPECT_EQ(m_sim->setDataCalls(), 0u);
    // A null pointer is refused in the call itself, as there is no data to queue.
    EXPECT_EQ(simc::setDataOnSimObject(m_handle, 3, id, 0, 0, 16, nullptr), simc::FAIL);  // nothing to send
}

TEST_F(SimulatorTest, RangeRequestListsAircraftWithinTheRadius) {
    simc::addToDataDefinition(m_handle, 1, "ATC ID", "", simc::DataType::String32);
    m_sim->addForeignObject(simc::ObjectType::Aircraft, "a", "NEAR", 47.01, 8.0, 0, true);    // 0.6 nm
    m_sim->addForeignObject(simc::ObjectType::Aircraft, "b", "FAR", 48.0, 8.0, 0, true);      // 60 nm
    // The boat stands exactly where the user does, so its absence from the answer comes from the
    // type filter and not from the distance.
    m_sim->addForeignObject(simc::ObjectType::Boat, "c", "BOAT", 47.0, 8.0, 0, true);
    dispatch();
    // The radius is in metres. 0.01 degree of latitude is about 1,100 m and lies inside 2,000 m; a
    // whole degree is about 111 km and lies outside.
    simc::requestDataOnSimObjectType(m_handle, 5, 1, 2000, simc::ObjectType::Aircraft);
    m_sim->runFrames(1);
    Inbox inbox = dispatch();
    std::vector<std::string> ids;
    // The answer is one message per aircraft, and the record begins with the ATC ID as
    // zero-terminated text, so the start of the record can be read as a C string.
    for (std::size_t i = 0; i < inbox.messages.size(); ++i)
        ids.emplace_back(reinterpret_cast<const char*>(simc::recordOf(&inbox.at<simc::RecvSimObjectData>(i))));
    EXPECT_EQ(ids, (std::vector<std::string>{"ASXGS", "NEAR"}));  // the user, then the near aircraft
}

TEST_F(SimulatorTest, SimulatorRemovesAnAiObjectByItself) {
    simc::subscribeToSystemEvent(m_handle, 3, "ObjectRemoved");
    simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    ASSERT_EQ(simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBABC", init, 4), simc::OK);
    // Index 0 is the OPEN message and index 1 the assigned id. The temporary Inbox lives until the
    // end of this statement, which is long enough to copy the id out.
    const uint32_t id = dispatch().at<simc::RecvAssignedObjectId>(1).objectId;
    EXPECT_FALSE(m_sim->removeAiObject(m_sim->user().id));  // never the user aircraft
    EXPECT_FALSE(m_sim->removeAiObject(id + 100));
    ASSERT_TRUE(m_sim->removeAiObject(id));
    EXPECT_FALSE(m_sim->object(id));
    Inbox inbox = dispatch();
    ASSERT_EQ(inbox.ids(), (std::vector<uint32_t>{simc::RECV_EVENT_OBJECT_ADDREMOVE}));
    // The add and remove message wraps an ordinary event, whose data field carries the id of the
    // object.
    EXPECT_EQ(inbox.at<simc::RecvEventObjectAddRemove>(0).event.data, id);
    EXPECT_EQ(m_sim->trace().back().kind, "removed");
}

TEST_F(SimulatorTest, CloseSendsQuitThenDispatchFails) {
    dispatch();
    m_sim->close();
    // The connection outlives the close by one dispatch, so that the client can still read QUIT.
    // After that, calls on the handle fail, and so does opening a new one.
    EXPECT_EQ(dispatch().ids(), std::vector<uint32_t>{simc::RECV_QUIT});
    Inbox inbox;
    EXPECT_EQ(simc::callDispatch(m_handle, &Inbox::collect, &inbox), simc::FAIL);
    EXPECT_EQ(simc::subscribeToSystemEvent(m_handle, 1, "Sim"), simc::FAIL);
    simc::Handle again;
    EXPECT_EQ(simc::open(again, "Test"), simc::FAIL);
}

TEST_F(SimulatorTest, WaitForMessageEndsWhenOneWaitsOnStopAndAtTheEnd) {
    using namespace std::chrono_literals;
    std::stop_source stop;
    EXPECT_EQ(simc::waitForMessage(m_handle, stop.get_token()), simc::OK);  // the OPEN message waits
    // Waiting does not take the message, so it is removed here; otherwise the next wait would
    // return at once and the stop would not be tested.
    dispatch();
    {
        // The jthread is joined at the closing brace, so it no longer uses `stop` after the block.
        // The short sleep gives the wait time to begin, but a stop requested earlier would give
        // the same result.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(20ms);
            stop.request_stop();
        });
        EXPECT_EQ(simc::waitForMessage(m_handle, stop.get_token()), simc::FAIL);
    }
    // A stop request cannot be taken back, so the waits that should end for other reasons need a
    // source of their own.
    std::stop_source running;
    {
        std::jthread simulator([&] {
            std::this_thread::sleep_for(20ms);
            m_sim->raiseException(simc::EXCEPTION_ERROR, 0, 0);
        });
        EXPECT_EQ(simc::waitForMessage(m_handle, running.get_token()), simc::OK);
    }
    EXPECT_EQ(dispatch().ids(), std::vector<uint32_t>{simc::RECV_EXCEPTION});
    m_sim->close();
    // QUIT is read here, so the next wait finds no message and still has to return; otherwise a
    // client loop would hang on a simulator that has gone.
    EXPECT_EQ(dispatch().ids(), std::vector<uint32_t>{simc::RECV_QUIT});
    EXPECT_EQ(simc::waitForMessage(m_handle, running.get_token()), simc::OK);  // ended: dispatch tells
    EXPECT_EQ(simc::waitForMessage(simc::Handle{}, running.get_token()), simc::FAIL);
}

TEST_F(SimulatorTest, TraceIsWrittenAsJsonLines) {
    simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBABC", init, 4);
    m_sim->loadFlight("x.FLT");
    TempDir dir;
    m_sim->writeTraceJsonLines(dir / "trace.jsonl");
    const std::string text = readFile(dir / "trace.jsonl");
    EXPECT_NE(text.find("\"kind\":\"created\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"text\":\"Cessna 172 | HBABC\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"kind\":\"flightLoaded\""), std::string::npos) << text;
    // One line for the creation and one for the flight. Placing the user and connecting the client
    // in SetUp add no entries.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(SimulatorTest, TraceWithBytesThatAreNoUtf8IsStillWritten) {
    // Tail numbers come from outside (callsigns of the traffic feed); one bad byte must not cost the trace.
    simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    // The literal is split because a hex escape takes every hex digit after it, and the C would be
    // read as part of the number.
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HB\xFF" "C", init, 4);
    m_sim->loadFlight("y.FLT");
    TempDir dir;
    ASSERT_NO_THROW(m_sim->writeTraceJsonLines(dir / "trace.jsonl"));
    const std::string text = readFile(dir / "trace.jsonl");
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. It takes the place of the
    // one bad byte, and the text around it is kept.
    EXPECT_NE(text.find("\"text\":\"Cessna 172 | HB\xEF\xBF\xBD" "C\""), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(SimulatorTest, UserFliesAlongItsPath) {
    m_sim->flyUserAlong({{47.0, 8.0, 3000}, {47.5, 8.0, 5000}}, 360);  // 30 nm at 6 nm a minute
    // The whole path takes 300 seconds, so 150 seconds are half of it: latitude 47.25, and 4000
    // feet between 3000 and 5000.
    m_sim->runSeconds(150);
    const simc::SimObject half = m_sim->user();
    EXPECT_NEAR(half.latitude, 47.25, 0.01);
    EXPECT_NEAR(half.altitude, 4000, 50);
    EXPECT_FALSE(half.onGround);
    // 350 seconds in all, 50 more than the path needs; the user stays at the last point instead of
    // flying on.
    m_sim->runSeconds(200);
    EXPECT_NEAR(m_sim->user().latitude, 47.5, 1e-9);
}

// What a ground data request reads of one object: height above ground, ground altitude, on ground.
struct GroundReading {
    double agl = 0;
    double ground = 0;
    // Starts at a value that is neither false nor true, so a field that was not filled in cannot
    // pass for an answer.
    int64_t onGround = -1;
};

// The offsets 0, 8 and 16 follow the order and types in which the ground test fills definition 4:
// two doubles and one Int64. A change to that definition has to be made here too. Message i must
// be an object data message.
GroundReading lf_readGround(const Inbox& inbox, std::size_t i) {
    const auto& m = inbox.at<simc::RecvSimObjectData>(i);
    GroundReading r;
    const std::byte* at = simc::recordOf(&m);
    std::memcpy(&r.agl, at, 8);
    std::memcpy(&r.ground, at + 8, 8);
    std::memcpy(&r.onGround, at + 16, 8);
    return r;
}

TEST_F(SimulatorTest, FlatGroundDecidesOnGroundFromEachAppliedAltitude) {
    constexpr double elevation = 1400;
    m_sim->setGroundElevation(elevation);
    simc::mapClientEventToSimEvent(m_handle, 5, "FREEZE_ALTITUDE_SET");
    // In this test definition 3 is the altitude alone, so a SetData for it is 8 bytes long, and
    // the freeze that has to be on is the one for altitude.
    simc::addToDataDefinition(m_handle, 3, "Plane Altitude", "feet");
    simc::addToDataDefinition(m_handle, 4, "Plane Alt Above Ground", "feet");
    simc::addToDataDefinition(m_handle, 4, "Ground Altitude", "feet");
    simc::addToDataDefinition(m_handle, 4, "SIM ON GROUND", "Bool", simc::DataType::Int64);
    // Created in the air, at 3000 feet and not on the ground, so that the first on-ground result
    // comes from an altitude set below.
    simc::InitPosition init{47.001, 8.001, 3000, 0, 0, 90, 0, 150};
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBABC", init, 4);
    const uint32_t id = dispatch().at<simc::RecvAssignedObjectId>(1).objectId;
    ASSERT_FALSE(m_sim->object(id)->onGround);
    simc::transmitClientEvent(m_handle, id, 5, 1, 301, 0);
    // An aircraft on its wheels has its altitude this far above the ground, so the limits in the
    // rows are built from it and not from a fixed number.
    const double cg = m_sim->object(id)->staticCgToGround;

    // Set at `altitude`, the object stands at `held` (NaN: where it was set).
    struct Row {
        const char* name;
        double altitude;
        bool onGround;
        double held;
    } rows[] = {
        {"well above", elevation + 500, false, NAN},
        {"half a foot above the margin", elevation + cg + 1.5, false, NAN},
        {"at the CG plus the margin", elevation + cg + 1, true, NAN},
        {"at the CG", elevation + cg, true, NAN},
        {"wheels in the ground", elevation + cg - 3, true, elevation + cg},
        {"below the ground", elevation - 100, true, elevation + cg},
        {"lifting off again", elevation + cg + 20, false, NAN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The trace is cleared first and then more than a second of frames is run, so this row's
        // position is recorded as "moved" and is the first such entry found.
        m_sim->clearTrace();
        m_sim->runFrames(31);  // one moved entry per object and second
        simc::setDataOnSimObject(m_handle, 3, id, 0, 0, 8, &row.altitude);
        // Asked after the SetData and answered in the next frame, which carries out the SetData
        // first, so the reading shows the new altitude.
        simc::requestDataOnSimObject(m_handle, 9, 4, id, simc::Period::Once);
        m_sim->runFrames(1);
        Inbox inbox = dispatch();
        ASSERT_EQ(inbox.messages.size(), 1u);
        const GroundReading r = lf_readGround(inbox, 0);
        // For "wheels in the ground" 1400 + cg - 3 is asked for and 1400 + cg is held, so the
        // height above ground reads cg.
        const double held = std::isnan(row.held) ? row.altitude : row.held;
        EXPECT_EQ(r.onGround, row.onGround ? 1 : 0);
        EXPECT_DOUBLE_EQ(r.ground, elevation);
        EXPECT_DOUBLE_EQ(r.agl, held - elevation);
        EXPECT_EQ(m_sim->object(id)->onGround, row.onGround);
        EXPECT_DOUBLE_EQ(m_sim->object(id)->altitude, held);
        const auto trace = m_sim->trace();
        const auto moved = std::find_if(trace.begin(), trace.end(), [](const auto& e) { return e.kind == "moved"; });
        ASSERT_NE(moved, trace.end());
        EXPECT_DOUBLE_EQ(moved->altitude, held) << "traced where it stands";
    }
}

TEST_F(SimulatorTest, FlatGroundCarriesTheUserAndObjectsPlacedOnIt) {
    const simc::InitPosition parked{47.001, 8.001, 0, 0, 0, 90, 1, 0};
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBABC", parked, 4);
    // The elevation changes between the two creations, so the loop below covers an aircraft that
    // was already standing and one placed on the new ground. Both ask for altitude 0 and on the
    // ground.
    m_sim->setGroundElevation(1400);
    const simc::InitPosition later{47.002, 8.002, 0, 0, 0, 90, 1, 0};
    simc::aiCreateNonAtcAircraft(m_handle, "Cessna 172", "HBDEF", later, 4);
    Inbox inbox = dispatch();
    // Index 0 is the OPEN message; without an ObjectAdded subscription the two assigned ids follow
    // directly.
    for (std::size_t i : {1u, 2u}) {
        const auto o = m_sim->object(inbox.at<simc::RecvAssignedObjectId>(i).objectId);
        ASSERT_TRUE(o);
        SCOPED_TRACE(o->atcId);
        EXPECT_TRUE(o->onGround);  // asked for on the ground
        EXPECT_DOUBLE_EQ(o->groundAltitude, 1400);
    }
    EXPECT_DOUBLE_EQ(m_sim->user().altitude, 1400);  // standing on the new ground
    EXPECT_TRUE(m_sim->user().onGround);

    m_sim->flyUserAlong({{47.0, 8.0, 3000}, {47.1, 8.0, 1400}}, 360);
    EXPECT_FALSE(m_sim->user().onGround);
    // 0.1 degree is 6 nm, flown in 60 seconds at 360 knots. After 120 seconds the user has been at
    // the last point, 1400 feet and so at ground level, for a while.
    m_sim->runSeconds(120);  // 6 nm flown: down at the ground
    EXPECT_TRUE(m_sim->user().onGround);
}

}  // namespace

namespace {

// A simulator of the given config, installed, with one client connected.
struct ConfiguredSimulator {
    explicit ConfiguredSimulator(simc::SimulatorConfig config) : sim(std::make_shared<simc::Simulator>(config)) {
        sim->setInstalledTitles({"Cessna 172"});
        sim->placeUserOnStand(47.0, 8.0, 0);
        simc::Simulator::install(sim);
        // A fatal ASSERT returns from the function it stands in and cannot be used in a
        // constructor, so a failed open is reported and the test goes on.
        EXPECT_EQ(simc::open(client, "Test"), simc::OK);
    }
    ~ConfiguredSimulator() {
        simc::close(client);
        simc::Simulator::uninstall();
    }
    std::shared_ptr<simc::Simulator> sim;
    simc::Handle client;
};

// Collects the kind of every entry in file order by searching the text, without parsing the JSON.
// It relies on the key and value being written with no space between them.
std::vector<std::string> lf_kindsOfLines(const std::string& text) {
    std::vector<std::string> kinds;
    for (std::size_t at = text.find("\"kind\":\""); at != std::string::npos; at = text.find("\"kind\":\"", at + 1)) {
        // The searched text is 8 characters long, so the value starts there and runs to the next
        // quote: "kind":"moved" gives moved.
        const std::size_t from = at + 8;
        kinds.push_back(text.substr(from, text.find('"', from) - from));
    }
    return kinds;
}

// `keep` asks for the trace in memory and `file` for the trace on disk; the two are independent,
// which gives the four cases below.
struct TraceCase {
    const char* name;
    bool keep;
    bool file;
};

class TraceModes : public ::testing::TestWithParam<TraceCase> {};

// The trace is held for trace(), written to its file as it happens, both, or not recorded at all;
// the call log and the events an object received are held with the trace only.
TEST_P(TraceModes, EntriesGoWhereTheConfigSends) {
    TempDir dir;
    simc::SimulatorConfig config;
    config.keepTrace = GetParam().keep;
    if (GetParam().file) config.traceFile = dir / "trace.jsonl";
    ConfiguredSimulator s(config);
    EXPECT_EQ(s.sim->tracingToFile(), GetParam().file);
    simc::mapClientEventToSimEvent(s.client, 5, "FREEZE_LATITUDE_LONGITUDE_SET");
    simc::addToDataDefinition(s.client, 3, "Plane Latitude", "degree");
    simc::addToDataDefinition(s.client, 3, "Plane Longitude", "degree");
    const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    simc::aiCreateNonAtcAircraft(s.client, "Cessna 172", "HBABC", init, 4);
    // The id is taken from the simulator directly, so the client's messages can stay undispatched
    // in this test.
    const simc::ObjectId id = s.sim->aiObjects().at(0).id;
    simc::transmitClientEvent(s.client, id, 5, 1, 301, 0);
    EXPECT_TRUE(s.sim->object(id)->frozenLatLon);  // carried out either way
    // The freeze is the one event the aircraft has received so far.
    EXPECT_EQ(s.sim->object(id)->events.size(), GetParam().keep ? 1u : 0u);
    EXPECT_EQ(s.sim->callLog().empty(), !GetParam().keep);
    for (int frame = 0; frame < 90; ++frame) {  // three simulated seconds: three "moved" entries
        const double position[2] = {47.001 + frame * 1e-5, 8.001};
        simc::setDataOnSimObject(s.client, 3, id, 0, 0, sizeof position, position);
        s.sim->runFrames(1);
    }
    s.sim->removeAiObject(id);
    // 90 positions are applied, but one "moved" entry is recorded per object and second, so 90
    // frames at 30 a second leave three. The "event" entry is the freeze.
    const std::vector<std::string> kinds{"created", "event", "moved", "moved", "moved", "removed"};
    std::vector<std::string> held;
    for (const simc::TraceEntry& e : s.sim->trace()) held.push_back(e.kind);
    EXPECT_EQ(held, GetParam().keep ? kinds : std::vector<std::string>{});
    // The held trace was compared before this call, so "closed" is missing from `kinds` and is
    // added to the expected list for the file alone.
    s.sim->close();
    if (!GetParam().file) return;
    std::vector<std::string> written = kinds;
    written.push_back("closed");
    EXPECT_EQ(lf_kindsOfLines(readFile(dir / "trace.jsonl")), written);
}

const TraceCase kTraceCases[] = {
    {"kept", true, false},
    {"streamed", false, true},
    {"keptAndStreamed", true, true},
    {"none", false, false},
};

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(Trace, TraceModes, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The SetData calls queued when the client or the simulator closes are carried out first.
TEST(SimulatorSetData, NothingQueuedIsLostAtClose) {
    for (const bool simulatorCloses : {false, true}) {
        SCOPED_TRACE(simulatorCloses ? "the simulator closes" : "the client closes");
        // Built anew in each pass, because a closed simulator takes no further clients. The
        // default config keeps the trace, which is read below.
        ConfiguredSimulator s({});
        simc::mapClientEventToSimEvent(s.client, 5, "FREEZE_LATITUDE_LONGITUDE_SET");
        simc::addToDataDefinition(s.client, 3, "Plane Latitude", "degree");
        const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
        simc::aiCreateNonAtcAircraft(s.client, "Cessna 172", "HBABC", init, 4);
        const simc::ObjectId id = s.sim->aiObjects().at(0).id;
        simc::transmitClientEvent(s.client, id, 5, 1, 301, 0);
        const double latitude = 47.2;
        simc::setDataOnSimObject(s.client, 3, id, 0, 0, sizeof latitude, &latitude);
        if (simulatorCloses) s.sim->close();
        else simc::close(s.client);
        // Has to come before the object is read, since that read would carry out the queue itself
        // and hide a call left behind by the close.
        EXPECT_EQ(s.sim->queuedSetData(), 0u);
        // The shared pointer in `s` keeps the simulator readable after either side has closed.
        EXPECT_DOUBLE_EQ(s.sim->object(id)->latitude, 47.2);
        const auto trace = s.sim->trace();
        const auto moved = std::find_if(trace.begin(), trace.end(), [](const auto& e) { return e.kind == "moved"; });
        ASSERT_NE(moved, trace.end());
        if (simulatorCloses) {
            // The move has to be traced before the closing entry, which shows that the queue was
            // carried out first.
            EXPECT_EQ(trace.back().kind, "closed");
        }
    }
}

// The link thread's SetData calls beside the simulator's own frame thread: every call is carried out
// once, whichever thread takes the queue.
TEST(SimulatorSetData, CallsBesideTheFrameThreadAreEachCarriedOutOnce) {
    simc::SimulatorConfig config;
    config.keepTrace = false;
    ConfiguredSimulator s(config);
    simc::mapClientEventToSimEvent(s.client, 5, "FREEZE_LATITUDE_LONGITUDE_SET");
    simc::addToDataDefinition(s.client, 3, "Plane Latitude", "degree");
    const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    for (const char* tail : {"HBABC", "HBDEF"}) simc::aiCreateNonAtcAircraft(s.client, "Cessna 172", tail, init, 4);
    std::vector<simc::ObjectId> ids;
    for (const simc::SimObject& o : s.sim->aiObjects()) {
        // Both aircraft are frozen before the frame thread starts; a SetData to an unfrozen one
        // would be carried out without counting as an applied position.
        ids.push_back(o.id);
        simc::transmitClientEvent(s.client, o.id, 5, 1, 301, 0);
    }
    // At this rate frames come often while the loop below is still sending, so the queue is taken
    // by one thread as the other adds to it.
    s.sim->setFrameRate(2000);
    s.sim->startRealTime();
    constexpr int calls = 20000;
    for (int i = 0; i < calls; ++i) {
        const double latitude = 47.0 + i * 1e-6;
        // Even numbers go to the first aircraft and odd ones to the second, 10,000 calls each.
        simc::setDataOnSimObject(s.client, 3, ids[i % 2], 0, 0, sizeof latitude, &latitude);
    }
    // Stopped before the counters are read, so no frame runs during the checks. Calls still queued
    // at this moment have to be in the counts as well.
    s.sim->stopRealTime();
    EXPECT_EQ(s.sim->setDataCalls(), uint64_t(calls));
    EXPECT_EQ(s.sim->object(ids[0])->positionsApplied, uint64_t(calls / 2));
    // The last call is number 19,999, which is odd and so belongs to the second aircraft:
    // 47.019999. A call carried out in the wrong order at the end would leave a different
    // latitude.
    EXPECT_DOUBLE_EQ(s.sim->object(ids[1])->latitude, 47.0 + (calls - 1) * 1e-6);
}

// Room for a thousand live aircraft beside a full airport of parked ones; the next is refused.
TEST(SimulatorLimits, TakesTwoThousandAiObjects) {
    simc::SimulatorConfig config;
    config.keepTrace = false;
    ConfiguredSimulator s(config);
    const simc::InitPosition init{47.001, 8.001, 1400, 0, 0, 90, 1, 0};
    // The bound is inclusive, which makes 2001 attempts: the numbers 0 to 1999 fill the limit and
    // number 2000 is the one refused.
    for (int i = 0; i <= 2000; ++i)
        simc::aiCreateNonAtcAircraft(s.client, "Cessna 172", ("HB" + std::to_string(i)).c_str(), init, 4);
    EXPECT_EQ(s.sim->aiObjects().size(), 2000u);
    Inbox inbox;
    simc::callDispatch(s.client, &Inbox::collect, &inbox);
    ASSERT_FALSE(inbox.messages.empty());
    // Messages keep the order of the calls, so the refusal of the last creation is the last
    // message, after OPEN and the assigned ids.
    ASSERT_EQ(inbox.ids().back(), simc::RECV_EXCEPTION);
    EXPECT_EQ(inbox.at<simc::RecvException>(inbox.messages.size() - 1).exception, simc::EXCEPTION_TOO_MANY_OBJECTS);
}

TEST(EmbeddedSimulator, RunsFramesInRealTimeForTheProgram) {
    // This one call installs the simulator, starts a flight and runs the frames on its own, so the
    // test makes none of the calls the fixtures above need.
    auto sim = simc::startEmbeddedSimulator({}, {"Cessna 172"}, 47.0, 8.0, 0);
    ASSERT_EQ(simc::Simulator::installed(), sim);
    EXPECT_TRUE(sim->flightRunning());
    const uint64_t start = sim->frameNumber();
    // Frames come from real time here, so the test polls. Three frames take about 0.1 seconds at
    // 30 a second; the two-second limit leaves room for a slow machine and turns a stopped frame
    // thread into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sim->frameNumber() < start + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(sim->frameNumber(), start + 3);
    // Closed before it is uninstalled; the local pointer keeps the simulator alive until the test
    // returns.
    sim->close();
    simc::Simulator::uninstall();
}

}  // namespace
