/*
 * Queues simulator notifications about AI objects, runs the processing step that consumes them,
 * and checks what becomes of the live and static records. A creation notification is matched to
 * its record through the hexid in its code. The outcome shows in shared globals: the record lists,
 * g_newSimObjects for objects still counting their steps, and g_pendingRemovals for objects to be
 * taken out of the simulator. Each processing step also advances that counting, so the number of
 * steps a test runs matters.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/log.h"
#include "liveai/flightPlans.h"
#include "liveai/creation.h"
#include "liveai/liveTestSupport.h"
#include "liveai/simNotifications.h"
#include "simlink/ids.h"
#include "simlink/simClient.h"
#include "support/tempDir.h"

namespace {
using NotificationsTest = LiveTest;

// Runs exactly one processing step per notification, so a creation posted here has already used
// the first of its counted steps when the call returns.
void post(const SimNotification& n) {
    gf_postSimNotification(n);
    gf_processSimNotifications();
}

// The hexid travels in code and is what links the simulator's new object id to the record that
// asked for it.
SimNotification created(uint32_t objectId, uint32_t hexid) {
    return {.objectId = objectId, .code = hexid, .kind = SimNotificationKind::LiveCreated, .second = 3000};
}

// Height and pitch are judged separately: the last row keeps its 35.0 ft although its pitch is
// refused. A refused pitch becomes 0.7 degrees (0.0122 rad) and does not stay at the earlier
// value, as row two shows after row one stored 0.01.
TEST_F(NotificationsTest, StaticCgWithinItsLimits) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
    // Differs from every expected height, so the first row proves that the reported value is
    // really stored.
    live.staticCgHeightFt = 9.0;
    const struct {
        double cg, pitchRad, cgAfter, pitchAfter;
    } rows[] = {
        {12.0, 0.01, 12.0, 0.01},
        {0.5, -0.0349, 12.0, 0.012217304763960306},   // 0.5 ft is wrong; -2 degrees gives 0.7
        {36.0, 0.05, 12.0, 0.012217304763960306},     // above 2.5 degrees
        {35.0, -0.017453292519943295, 35.0, 0.012217304763960306},  // exactly -1 degree is refused too
    };
    // The rows share one aircraft, so their order matters: the 12.0 ft expected in rows two and
    // three is also the height row one left behind.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cg);
        post({.objectId = live.objectId, .kind = SimNotificationKind::StaticCg, .first = row.cg, .second = row.pitchRad});
        EXPECT_DOUBLE_EQ(live.staticCgHeightFt, row.cgAfter);
        EXPECT_DOUBLE_EQ(live.staticPitch, row.pitchAfter);
    }
}

TEST_F(NotificationsTest, ObjectAtOrBelowTheUsersIdIsNeverOursAndItsRecordGoes) {
    // The two notifications below cover both sides of the rule: 5 equals the user's id and 4 lies
    // below it.
    g_userObjectId = 5;
    gf_addTestLive(30001, "KLM1", g_simQueued);
    AiAircraft parked(AircraftInfo(FlightIdent{}), 0, 52.0, 4.0, 0.0, false);
    // Set before push_back, which stores a copy; the StaticCreated notification finds the record
    // by this 7.
    parked.hexid = 7;
    parked.simState = g_simQueued;
    g_staticParkedAircraft.push_back(parked);
    post(created(5, 30001));
    post({.objectId = 4, .code = 7, .kind = SimNotificationKind::StaticCreated});
    EXPECT_TRUE(g_newSimObjects.empty());
    EXPECT_TRUE(g_pendingRemovals.empty());  // and the user's aircraft is never removed
    // Neither waits on for an object that will never come (the live one would count against the limit).
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_TRUE(g_staticParkedAircraft.empty());
}

// No record carries 39999 or 7, yet both objects exist in the simulator, so they are queued for
// removal in the order they were reported.
TEST_F(NotificationsTest, RecognisedObjectWithoutARecordIsRemoved) {
    post(created(150, 39999));
    post({.objectId = 151, .code = 7, .kind = SimNotificationKind::StaticCreated});
    EXPECT_TRUE(g_newSimObjects.empty());
    EXPECT_EQ(g_pendingRemovals, (std::deque<uint32_t>{150, 151}));
}

TEST_F(NotificationsTest, RemovedWhileItsCreationWasWithTheSimulator) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simQueued);
    // The record has no object id yet, so it has to stay in g_simRemoving until the creation is
    // reported; only then is there an object to remove.
    gf_removeAiAircraft(live);  // nothing queued any more: the request was sent
    EXPECT_EQ(live.simState, g_simRemoving);
    post(created(150, 30001));
    EXPECT_TRUE(g_newSimObjects.empty());  // never counted, never made ready
    EXPECT_EQ(g_pendingRemovals, (std::deque<uint32_t>{150}));
    // A Removed notification names the aircraft by object id alone; code is left at its default.
    post({.objectId = 150, .kind = SimNotificationKind::Removed});
    EXPECT_TRUE(g_liveAircraft.empty());
}

TEST_F(NotificationsTest, NewObjectCountsTwoHundredStepsWithTwoToggles) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simQueued, 52.0, 4.0, 12000.0);
    post(created(150, 30001));
    EXPECT_EQ(live.objectId, 150u);
    // The post above was step 1 and this loop adds 199, which makes the 200 after which the
    // aircraft is ready.
    for (int i = 1; i < 200; ++i) gf_processSimNotifications();
    EXPECT_EQ(live.simState, g_simReady);
    EXPECT_TRUE(g_newSimObjects.empty());
    // In the air above 10000 ft: engines, strobes, no landing lights.
    EXPECT_EQ(gf_queuedEvents(EVT_ENGINE_AUTO_START).size(), 1u);
    ASSERT_EQ(gf_queuedEvents(EVT_LANDING_LIGHTS_SET).size(), 1u);
    EXPECT_EQ(gf_queuedEvents(EVT_LANDING_LIGHTS_SET)[0].data, 0u);
    EXPECT_TRUE(gf_queuedEvents(EVT_FLAPS_SET).empty());
}

// Normally a Removed notification erases the record. In g_simRecreate the record survives and goes
// back to waiting without an object id, so that the aircraft can be created again.
TEST_F(NotificationsTest, RemovedObjectOfARecreationWaitsAgain) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simRecreate);
    live.objectId = 150;
    // Both indexes start away from the 5 and 4 expected below, so the reset is visible.
    live.throttleIndex = 2;
    live.flapsIndex = 1;
    post({.objectId = 150, .kind = SimNotificationKind::Removed});
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(live.simState, g_simWaiting);
    EXPECT_TRUE(live.recreate);
    EXPECT_EQ(live.objectId, 0u);
    EXPECT_EQ(live.throttleIndex, 5);
    EXPECT_EQ(live.flapsIndex, 4);
}

TEST_F(NotificationsTest, GroundDataLandsAndKeepsAircraftOnTheGround) {
    LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady, 52.0, 4.0, 300.0);
    live.onGround = false;
    live.approaching = true;
    live.staticCgHeightFt = 8.0;
    // The aircraft's altitude becomes the ground height plus its own static height: 100 + 8 = 108
    // ft.
    post({.objectId = live.objectId, .code = 1, .kind = SimNotificationKind::GroundData, .first = 100, .second = 0});
    EXPECT_TRUE(live.landed && live.onGround && live.landedHere);
    EXPECT_DOUBLE_EQ(live.position.altitude, 108.0);
    EXPECT_EQ(g_coupledSearchQueue.size(), 1u);
    // In the climb-out a ground report is no landing; the altitude still follows the ground.
    LiveAircraft& climbing = gf_addTestLive(30002, "KLM2", g_simReady, 52.0, 4.0, 300.0);
    climbing.onGround = false;
    climbing.climbCounter = 2;
    // No static height was set for this aircraft, so its altitude equals the reported 50 ft.
    post({.objectId = climbing.objectId, .code = 1, .kind = SimNotificationKind::GroundData, .first = 50, .second = 0});
    EXPECT_FALSE(climbing.landed);
    EXPECT_DOUBLE_EQ(climbing.position.altitude, 50.0);
}

TEST_F(NotificationsTest, TwentiethFailureRaisesAfterTheStepIsFinished) {
    // Entries are counted even when their titles are equal: 18 here, then one failure makes 19 and
    // the next reaches the limit of 20.
    for (int i = 0; i < 18; ++i) g_uncreatableTitles.push_back("old title");
    LiveAircraft& first = gf_addTestLive(30001, "KLM1", g_simQueued);
    first.liveryTitle = "Title 19";
    gf_addTestLive(30002, "KLM2", g_simQueued).liveryTitle = "Title 20";
    gf_postSimNotification({.code = 30001, .kind = SimNotificationKind::CreationFailed});
    gf_processSimNotifications();  // the 19th: only the status text
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    gf_postSimNotification({.code = 30002, .kind = SimNotificationKind::CreationFailed});
    // Queued behind the failure that raises the error, to prove that the step empties the queue
    // before it throws.
    gf_postSimNotification({.objectId = 160, .kind = SimNotificationKind::Removed});
    // Caught by hand because the message text is checked too, and the state after the throw is
    // examined below.
    try {
        gf_processSimNotifications();
        FAIL() << "error 81 expected";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "81: there are too many liveries that could not be created by MSFS!, see Log.txt");
    }
    EXPECT_TRUE(g_liveAircraft.empty());        // erased before the error left
    EXPECT_TRUE(g_simNotifications.empty());    // the rest of the step was done
    EXPECT_TRUE(g_simNotificationMutex.try_lock());  // and no lock is held
    // Gives back the lock that the successful try_lock above took.
    g_simNotificationMutex.unlock();
    EXPECT_EQ(g_uncreatableTitles.size(), 20u);
    // The log has to be flushed before the file is read, or the lines looked for might not be in
    // it yet.
    gf_flushLog();
    const std::string log = readFile(temp / "Log.txt");
    // An empty line, the warning line and another empty line.
    EXPECT_NE(log.find("\r\n\r\n===> Error 81, there are too many liveries that could not be created by MSFS!\r\n\r\n"),
              std::string::npos)
        << log;
}
}  // namespace
