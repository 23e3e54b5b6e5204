// Static parking over live traffic's own records: leaving the park airport, removals of the
// adjustment, the count of static parked aircraft, the standing aircraft the search looks at.
#include "parking/liveTrafficCalls.h"

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveai/aiAircraft.h"
#include "liveai/creation.h"
#include "liveai/liveAircraft.h"
#include "parking/adjustment.h"
#include "parking/parkAirportChoice.h"
#include "parking/plan.h"
#include "planFixture.h"
#include "realtraffic/trafficReader.h"
#include "refdata/wingspans.h"

namespace {

class LiveTrafficCallsTest : public PlanFixture {
protected:
    // The slot is Wednesday, half-hour 24, which is 12:00; the options built in these tests are
    // for that same half-hour.
    void SetUp() override
    {
        PlanFixture::SetUp();
        clearLiveTraffic();
        g_weekSlot = gf_makeWeekSlot(3, 24);
    }
    void TearDown() override
    {
        clearLiveTraffic();
        g_staticStayers.clear();
        g_staticRemovals.clear();
        PlanFixture::TearDown();
    }
    // Empties the records, the creation queues and the pending removals together, since they refer
    // to one another by callsign, hexid or object id. A leftover entry in one would change what
    // the next test sees in another.
    static void clearLiveTraffic()
    {
        g_staticParkedAircraft.clear();
        g_liveAircraft.clear();
        g_pendingRemovals.clear();
        g_staticCreateQueue.clear();
        g_liveCreateQueue.clear();
        g_createIds.clear();
        g_liveParkedList.clear();
        g_staticParkingBusy = false;
    }

    // The hexid is the list size plus one, so ids differ as long as nothing is erased between
    // calls. The stand's position is copied where the stand exists; otherwise the record keeps its
    // defaults. Callers use the returned reference before they add the next aircraft.
    static AiAircraft& addStatic(const std::string& callsign, int32_t stand, int32_t simState, uint32_t objectId,
                                 WeekSlot parkedSlot = 0, const std::string& coupled1 = "")
    {
        AiAircraft aircraft;
        aircraft.callsign = callsign;
        aircraft.coupledCallsign1 = coupled1;
        aircraft.airline = "BAW";
        aircraft.type = "A320";
        aircraft.hexid = static_cast<uint32_t>(g_staticParkedAircraft.size() + 1);
        aircraft.standId = stand;
        aircraft.simState = simState;
        aircraft.objectId = objectId;
        aircraft.parkedSlot = parkedSlot;
        if (const Stand* s = gf_findStandByNumber(g_stands, stand)) {
            aircraft.standLatitude = s->latitude;
            aircraft.standLongitude = s->longitude;
        }
        g_staticParkedAircraft.push_back(aircraft);
        return g_staticParkedAircraft.back();
    }

    // Hexids start at 0x400000, well apart from the small ones of addStatic. The position is the
    // same for each stand, and cargoStand is set for any stand but 0, so that a test can see both
    // being cleared.
    static LiveAircraft& addLive(const std::string& callsign, int32_t phase, int32_t simState, uint32_t objectId,
                                 int32_t stand)
    {
        LiveAircraft live;
        live.callsign = callsign;
        live.hexid = 0x400000u + static_cast<uint32_t>(g_liveAircraft.size());
        live.phase = phase;
        live.simState = simState;
        live.objectId = objectId;
        live.standId = stand;
        live.standLatitude = 51.47;
        live.standLongitude = -0.46;
        live.cargoStand = stand != 0;
        g_liveAircraft.push_back(live);
        return g_liveAircraft.back();
    }

    // Callsign and hexid must be those of the aircraft's record, since they are what ties a
    // waiting request to it.
    static void queueCreation(std::deque<AiCreateRequest>& queue, const std::string& callsign, int hexid)
    {
        AiCreateRequest request{};
        request.callsign = callsign;
        request.hexid = hexid;
        queue.push_back(request);
    }

    // Looks the record up afresh, because removals may erase entries from the list; nullptr tells
    // that the aircraft is gone.
    static const LiveAircraft* findLive(const std::string& callsign)
    {
        for (const LiveAircraft& live : g_liveAircraft)
            if (live.callsign == callsign)
                return &live;
        return nullptr;
    }
};

}  // namespace

TEST_F(LiveTrafficCallsTest, LeavingRemovesEveryParkedAircraftOnce)
{
    g_stands.push_back(gf_parkingStand("A1", 51.47, -0.46, 30));
    gf_finishTestStands();
    gf_setParkAirport("EGLL", "LHR", 51.47, -0.46, 83);
    // The first static is in the simulator and has to be removed there by its object id. The
    // second is still waiting in the creation queue, so its request and its record can simply be
    // dropped.
    addStatic("BAW1*", 1, g_simReady, 101);
    AiAircraft& queuedStatic = addStatic("BAW2*", 1, g_simQueued, 0);
    queueCreation(g_staticCreateQueue, "BAW2*", static_cast<int>(queuedStatic.hexid));
    addLive("PARKED", g_phaseParked, g_simReady, 201, 1);
    // Two parked creations still queued and one already sent: cancelling erases records from the list
    // being walked, so each must be met exactly once.
    const LiveAircraft& first = addLive("QUEUED1", g_phaseParked, g_simQueued, 0, 1);
    queueCreation(g_liveCreateQueue, "QUEUED1", static_cast<int>(first.hexid));
    const LiveAircraft& second = addLive("QUEUED2", g_phaseParked, g_simQueued, 0, 1);
    queueCreation(g_liveCreateQueue, "QUEUED2", static_cast<int>(second.hexid));
    // In the queued state but with no request in the queue: its creation has gone out and cannot
    // be withdrawn, and there is no object id yet to remove it by. It is therefore marked to be
    // removed once created.
    addLive("SENT", g_phaseParked, g_simQueued, 0, 1);
    addLive("AIRBORNE", g_phaseAirborne, g_simReady, 202, 1);
    g_staticParkedList.push_back(StaticParkedEntry{});

    gf_leaveParkAirport();
    EXPECT_TRUE(g_staticParkedList.empty());
    ASSERT_EQ(g_staticParkedAircraft.size(), 1u) << "the queued static is withdrawn";
    EXPECT_EQ(g_staticParkedAircraft[0].simState, g_simRemoving);
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_EQ(findLive("PARKED")->simState, g_simRemoving);
    EXPECT_EQ(findLive("QUEUED1"), nullptr);
    EXPECT_EQ(findLive("QUEUED2"), nullptr);
    EXPECT_TRUE(g_liveCreateQueue.empty());
    ASSERT_NE(findLive("SENT"), nullptr);
    EXPECT_TRUE(findLive("SENT")->removeWhenCreated);
    const LiveAircraft* airborne = findLive("AIRBORNE");
    EXPECT_EQ(airborne->standId, 0) << "live aircraft in the simulator lose their stand";
    EXPECT_EQ(airborne->standLatitude, 0.0);
    EXPECT_FALSE(airborne->cargoStand);
    // Statics come before live aircraft. 202 is missing because the airborne aircraft stays in the
    // simulator and just loses its stand.
    EXPECT_EQ(std::vector<uint32_t>(g_pendingRemovals.begin(), g_pendingRemovals.end()),
              (std::vector<uint32_t>{101, 201}));
}

TEST_F(LiveTrafficCallsTest, ARemovalTakesTheAircraftOfThatCallsignOnThatStandOnce)
{
    g_stands.push_back(gf_parkingStand("A1", 51.47, -0.46, 30));
    g_stands.push_back(gf_parkingStand("A2", 51.47, -0.45, 30));
    gf_finishTestStands();
    addStatic("BAW1*", 1, g_simRemoving, 101);  // already being removed
    addStatic("BAW1*", 2, g_simReady, 102);     // same callsign, other stand
    addStatic("EZY5*", 1, g_simReady, 103);
    EXPECT_TRUE(lf_removeStaticOnStand(1, "EZY5*"));
    // Of the two BAW1* records, the one on stand 1 is already being removed and the one on stand 2
    // does not match the stand, so nothing is found. Object 101 is not pending below because its
    // state was set by hand.
    EXPECT_FALSE(lf_removeStaticOnStand(1, "BAW1*")) << "never one already being removed";
    EXPECT_EQ(std::vector<uint32_t>(g_pendingRemovals.begin(), g_pendingRemovals.end()), std::vector<uint32_t>{103});
    EXPECT_EQ(g_staticParkedAircraft[1].simState, g_simReady);
}

TEST_F(LiveTrafficCallsTest, ForAStandOnlyTheLiveAircraftParkedOnItIsRemoved)
{
    g_stands.push_back(gf_parkingStand("A1", 51.47, -0.46, 30));
    gf_finishTestStands();
    // All three records name stand 1, as an aircraft keeps its stand after leaving it. The phase
    // has to decide, or clearing the stand would take away aircraft that are taxiing or flying.
    addLive("KLM1", g_phaseTaxi, g_simReady, 101, 1);      // left the stand earlier, taxies out
    addLive("KLM2", g_phaseAirborne, g_simReady, 102, 1);  // an earlier departure from it, flying
    addLive("EZY5", g_phaseParked, g_simReady, 103, 1);
    lf_removeLiveOnStand(1);
    EXPECT_EQ(std::vector<uint32_t>(g_pendingRemovals.begin(), g_pendingRemovals.end()), std::vector<uint32_t>{103});
    EXPECT_EQ(findLive("KLM1")->simState, g_simReady);
    EXPECT_EQ(findLive("KLM2")->simState, g_simReady);
}

TEST_F(LiveTrafficCallsTest, AdjustmentRemovesReplacedAircraftAndPlansTheirStands)
{
    // The stands are 0.01 degrees of longitude apart, roughly 690 m at this latitude, so no
    // aircraft gets in the way of the next stand.
    for (int i = 0; i < 3; ++i)
        g_stands.push_back(gf_parkingStand(qel::format("S{}", i + 1), 51.47, -0.46 + 0.01 * i, 30,
                                           {gf_parkingOption(qel::format("G-AAA{}", i), "BAW", "A320", 3, {24},
                                                             qel::format("BAW{}", i + 1))}));
    gf_finishTestStands();
    parking_percentage.current = 100;
    // S1: the same aircraft as planned (stays); S2: its flight is live now (removed, and its option
    // ruled out); S3: an aircraft whose schedule ended long ago (removed, its stand planned anew).
    addStatic("BAW1*", 1, g_simReady, 101, gf_makeWeekSlot(3, 23), "BAW1");
    addStatic("BAW2*", 2, g_simReady, 102, gf_makeWeekSlot(3, 23), "BAW2");
    // Half-hour 2 is 01:00, eleven hours before the planned noon. addStatic makes each aircraft a
    // BAW one, so the airline is changed afterwards to match the callsign.
    addStatic("KLM9*", 3, g_simReady, 103, gf_makeWeekSlot(3, 2), "KLM9");
    g_staticParkedAircraft.back().airline = "KLM";
    g_trafficReader.startCollectingCallsigns();
    {
        std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
        // Live callsigns are seen without the star that the static ones end in; here BAW2 equals
        // the coupled callsign of the aircraft on S2 and the prefix of that stand's option.
        g_trafficReader.seenCallsigns.insert("BAW2");
    }
    gf_adjustStaticParking();
    EXPECT_EQ(std::vector<uint32_t>(g_pendingRemovals.begin(), g_pendingRemovals.end()),
              (std::vector<uint32_t>{103, 102}))
        << "removals from the last to the first";
    // S1 keeps its aircraft and S2's option is ruled out by the live flight, which leaves S3 as
    // the one stand to plan.
    ASSERT_EQ(g_staticParkedList.size(), 1u);
    EXPECT_EQ(g_staticParkedList[0].standNumber, 3);
    ASSERT_EQ(g_staticStayers.size(), 1u);
    EXPECT_EQ(g_staticStayers[0].callsign, "BAW1*");
    EXPECT_TRUE(g_staticParkingBusy) << "the controls stay locked while the plan is created";
    EXPECT_NE(newLog().find("\nParking adjustments: 2 to be removed, 1 to be added\n"), std::string::npos);
}

TEST_F(LiveTrafficCallsTest, CountAndAverageOfStaticParkedAircraft)
{
    g_weekSlot = gf_makeWeekSlot(1, 2);
    // From Sunday half-hour 46 to Monday half-hour 2 is 4 half-hours, as the week wraps round. An
    // aircraft being removed still counts, a queued one does not.
    addStatic("A*", 1, g_simReady, 1, gf_makeWeekSlot(7, 46));  // 4 half-hours over the week's end
    addStatic("B*", 1, g_simRemoving, 2, gf_makeWeekSlot(1, 0));  // 2
    addStatic("C*", 1, g_simQueued, 0, gf_makeWeekSlot(1, 0));    // not counted
    EXPECT_EQ(gf_countStaticParked(false), 2);
    EXPECT_EQ(MainWindow::staticAverageFit, -1.0f) << "without showAverage nothing is shown";
    EXPECT_EQ(gf_countStaticParked(true), 2);
    // 4 + 2 = 6 half-hours over two aircraft is 3 each, or 1.5 hours; with the added half hour the
    // average is 2.0.
    EXPECT_FLOAT_EQ(MainWindow::staticAverageFit, 6.0f / 4.0f + 0.5f);
    WEEK.current = true;
    g_staticParkedAircraft.pop_back();
    g_staticParkedAircraft.pop_back();
    EXPECT_EQ(gf_countStaticParked(true), 1);
    // Just the first aircraft is left, whose own average would be 4 / 2 + 0.5 = 2.5. Still reading
    // 2.0 shows that the value was not worked out again.
    EXPECT_FLOAT_EQ(MainWindow::staticAverageFit, 2.0f) << "with WEEK on the average is left alone";
}

TEST_F(LiveTrafficCallsTest, TheUpdateUnlocksTheControlsOnceThePlanIsUsedUp)
{
    gf_disableParkingControls();
    // An entry in the plan stands for an aircraft still to be created, so the update must keep the
    // controls locked. Emptying the list plays the part of the creation having used it up.
    g_staticParkedList.push_back(StaticParkedEntry{});
    gf_updateStaticParking(false);
    EXPECT_TRUE(g_staticParkingBusy);
    g_staticParkedList.clear();
    gf_updateStaticParking(false);
    EXPECT_FALSE(g_staticParkingBusy);
}

TEST_F(LiveTrafficCallsTest, TheSearchSeesStaticsOnNeighbourStands)
{
    g_stands.push_back(gf_parkingStand("A1", 51.47, -0.46, 30, {gf_parkingOption("G-AAAA", "BAW", "A320", 3, {24})}));
    g_stands.push_back(gf_parkingStand("A2", 51.47, -0.4597, 30));
    gf_finishTestStands();
    // Taken as nautical miles, 0.01 is about 18.5 m, so two A320s side by side need 37 m. The
    // stands are 0.0003 degrees of longitude apart, which is about 21 m.
    g_halfWingspans["A320"] = 0.01;
    addStatic("BAW9*", 2, g_simReady, 1);
    parking_percentage.current = 100;
    lf_calculateStaticParking();
    EXPECT_TRUE(g_staticParkedList.empty()) << "A1's aircraft would touch the one on A2";
    // While merely queued, the neighbour is not looked at by the search, and A1's option can be
    // planned.
    g_staticParkedAircraft[0].simState = g_simQueued;
    lf_calculateStaticParking();
    EXPECT_EQ(g_staticParkedList.size(), 1u);
}
