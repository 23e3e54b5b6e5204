/*
 * Takes static parked aircraft through creation, refusal and removal on three test stands.
 * gf_createNextStaticParked takes one entry off g_staticParkedList and, if it can be placed, adds
 * a queued aircraft to g_staticParkedAircraft and a request to g_staticCreateQueue. The removal
 * functions then go by simState: an aircraft that is ready in the simulator turns to
 * g_simRemoving. These lists are globals, so a case that loops over rows must clear what an
 * earlier row can leave.
 */
#include <gtest/gtest.h>

#include "airportdata/standUse.h"
#include "liveai/liveTestSupport.h"
#include "liveai/staticParked.h"
#include "liveries/liveryTables.h"
#include "core/settings.h"

namespace {

class StaticParkedTest : public LiveTest {
protected:
    // KLM with B738 is the one livery present, so an entry for another airline finds none.
    void SetUp() override {
        LiveTest::SetUp();
        g_paxTable.clear();
        g_cargoTable.clear();
        g_paxTable["KLM"]["B738"] = {gf_keepTitle("Boeing 737-800 KLM")};
        MATCHING_DEPTH.current = 4;
        // Stands are numbered from 1 in the order added: A1 is 1, A2 is 2, B1 is 3. Entries and
        // standId hold these numbers.
        gf_addTestStand("A1", 52.0, 4.0, 90);
        // About 33 m north of A1. Neighbours are given by stand number, not by index.
        gf_addTestStand("A2", 52.0003, 4.0, 90).neighbours = {1};
        // The index is the number minus one, so this is A1; the link between the two stands is set
        // by hand in both directions.
        g_stands[0].neighbours = {2};
        gf_addTestStand("B1", 52.01, 4.0, 90);
    }
    void TearDown() override {
        g_paxTable.clear();
        LiveTest::TearDown();
    }
};

// Airline and type match the livery from SetUp, so what decides whether the entry can be placed is
// its stand. Fields not set here, such as fitOffset, keep their defaults.
StaticParkedEntry entry(int32_t stand, const std::string& prefix, const std::string& suffix, bool staysNext) {
    StaticParkedEntry e;
    e.airline = "KLM";
    e.type = "B738";
    e.standNumber = stand;
    e.csPrefix = prefix;
    e.csSuffix = suffix;
    e.staysNext = staysNext;
    return e;
}

// An entry that stays takes csPrefix; one that leaves takes csSuffix, or csPrefix when the suffix
// is empty. One trailing underscore is dropped, then a star is added unless there is one: KLM9__
// becomes KLM9_ and then KLM9_*.
TEST_F(StaticParkedTest, Callsigns) {
    const struct {
        const char* name;
        StaticParkedEntry e;
        const char* callsign;
    } rows[] = {
        {"stays: the flight it came as", entry(1, "KLM1234_", "KLM1235", true), "KLM1234*"},
        {"leaves: the flight it leaves as", entry(1, "KLM1234", "KLM1235_", false), "KLM1235*"},
        {"leaves without a known flight", entry(1, "KLM1234", "", false), "KLM1234*"},
        {"a star already there", entry(1, "KLM77*", "", true), "KLM77*"},
        {"only one underscore dropped", entry(1, "KLM9__", "", true), "KLM9_*"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lf_staticCallsign(row.e), row.callsign);
    }
}

// The plan is used up from its back, so the entry for stand 1 stays in the list. With prefix and
// suffix both empty, the callsign has to be built.
TEST_F(StaticParkedTest, CreatesTheLastEntryOfThePlan) {
    g_weekSlot = gf_makeWeekSlot(1, 1);  // Monday 00:30
    StaticParkedEntry late = entry(3, "", "", true);
    // Counts half-hour slots back from g_weekSlot: Monday 00:30, 00:00, Sunday 23:30, 23:00. The
    // result must wrap over the start of the week, not go below it.
    late.fitOffset = 3;
    g_staticParkedList = {entry(1, "KLM1", "", true), late};
    gf_createNextStaticParked();
    ASSERT_EQ(g_staticParkedAircraft.size(), 1u);
    const AiAircraft& parked = g_staticParkedAircraft[0];
    EXPECT_EQ(parked.callsign, "KLM1*");  // without coupled callsign: airline, hexid and a star
    EXPECT_EQ(parked.hexid, 1u);
    EXPECT_EQ(parked.simState, g_simQueued);
    EXPECT_EQ(parked.parkedSlot, gf_makeWeekSlot(7, 46));  // three half-hours back: Sunday 23:00
    // The entry left in the list would also give KLM1*, so it is the stand that tells which one
    // was used.
    EXPECT_EQ(parked.standId, 3);
    ASSERT_EQ(g_staticCreateQueue.size(), 1u);
    EXPECT_EQ(g_staticCreateQueue[0].callsign, "KLM1*");
    EXPECT_EQ(g_staticCreateQueue[0].initPosition.onGround, 1u);
    EXPECT_DOUBLE_EQ(g_staticCreateQueue[0].initPosition.heading, 90.0);
    EXPECT_EQ(g_staticParkedList.size(), 1u);
}

// B comes off the list first and gets 9999; A then gets 2. Both name stand 3, and the static
// aircraft already there does not keep the second from being created.
TEST_F(StaticParkedTest, HexidsWrapAndSkipThoseInUse) {
    g_staticHexidCounter = 9998;
    AircraftInfo info;
    info.hexid = 1;  // still parked from the previous round
    g_staticParkedAircraft.emplace_back(info, 2, 0, 0, 0, false);
    g_staticParkedList = {entry(3, "A", "", true), entry(3, "B", "", true)};
    gf_createNextStaticParked();
    gf_createNextStaticParked();
    ASSERT_EQ(g_staticParkedAircraft.size(), 3u);
    EXPECT_EQ(g_staticParkedAircraft[1].hexid, 9999u);
    // Never 0 (no object of ours to the link), and 1 is still in use.
    EXPECT_EQ(g_staticParkedAircraft[2].hexid, 2u);
}

// An entry that cannot be placed still leaves the list, with no aircraft and no request. Left at
// the back, it would be met again by the next call and hold up the entries before it.
TEST_F(StaticParkedTest, EntriesThatAreDropped) {
    const struct {
        const char* name;
        int32_t stand;
        // Stand number of a parked live aircraft, 0 for no live aircraft.
        int32_t liveStand;
        const char* airline;
    } rows[] = {
        {"a live aircraft parked on the stand", 1, 1, "KLM"},
        {"a live aircraft on the neighbour stand", 1, 2, "KLM"},
        {"no stand with the number", 9, 0, "KLM"},
        {"no livery", 3, 0, "XXX"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the whole loop; a live aircraft left from the row before could get a
        // later entry refused for the wrong reason.
        g_liveAircraft.clear();
        if (row.liveStand != 0) {
            LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
            live.phase = g_phaseParked;
            live.standId = row.liveStand;
        }
        StaticParkedEntry e = entry(row.stand, "X1", "", true);
        e.airline = row.airline;
        g_staticParkedList = {e};
        gf_createNextStaticParked();
        EXPECT_TRUE(g_staticParkedList.empty());
        EXPECT_TRUE(g_staticParkedAircraft.empty());
        EXPECT_TRUE(g_staticCreateQueue.empty());
    }
}

// A queued aircraft has no object in the simulator yet, so it is dropped together with its
// request. A ready one stays listed as g_simRemoving while its objectId waits in
// g_pendingRemovals.
TEST_F(StaticParkedTest, FlushWithdrawsQueuedAndRemovesTheOthers) {
    g_staticParkedList = {entry(1, "A", "", true), entry(2, "B", "", true), entry(3, "C", "", true)};
    for (int i = 0; i < 3; ++i) gf_createNextStaticParked();
    AircraftInfo info;
    info.hexid = 50;
    AiAircraft& ready = g_staticParkedAircraft.emplace_back(info, 1, 0, 0, 0, false);
    ready.simState = g_simReady;
    ready.objectId = 300;
    gf_removeStaticParked();
    EXPECT_TRUE(g_staticCreateQueue.empty());
    // The ready aircraft was added last and is now at index 0. It is read by index because erasing
    // the others can invalidate the earlier reference.
    ASSERT_EQ(g_staticParkedAircraft.size(), 1u);
    EXPECT_EQ(g_staticParkedAircraft[0].simState, g_simRemoving);
    EXPECT_EQ(g_pendingRemovals, (std::deque<uint32_t>{300}));
}

// Equal registrations are enough even when the callsigns differ, and KLM1234_ matches in spite of
// its underscore.
TEST_F(StaticParkedTest, ReplacedByTheSameLiveAircraft) {
    AircraftInfo info;
    info.hexid = 5;
    info.callsign = "KLM1234*";
    info.coupledCallsign1 = "KLM1234";
    info.registration = "PHBXA";
    AiAircraft& parked = g_staticParkedAircraft.emplace_back(info, 1, 0, 0, 0, false);
    parked.simState = g_simReady;
    LiveAircraft& other = gf_addTestLive(30001, "DLH5", g_simReady);
    EXPECT_FALSE(gf_parkedReplacedByLive(other, parked));
    other.registration = "PHBXA";
    EXPECT_TRUE(gf_parkedReplacedByLive(other, parked));
    LiveAircraft& ghost = gf_addTestLive(30002, "KLM1234_", g_simReady);
    EXPECT_TRUE(gf_parkedReplacedByLive(ghost, parked));
    // A parked aircraft that is still queued is not replaced, even by a live one that matched a
    // moment ago.
    parked.simState = g_simQueued;
    EXPECT_FALSE(gf_parkedReplacedByLive(ghost, parked));
}

TEST_F(StaticParkedTest, ReservedStandAndTwins) {
    AircraftInfo info;
    info.hexid = 5;
    info.callsign = "KLM1*";
    AiAircraft& onReserved = g_staticParkedAircraft.emplace_back(info, 1, 0, 0, 0, false);
    onReserved.simState = g_simReady;
    onReserved.objectId = 300;
    // The reservation is by stand name, while the aircraft holds the number: A1 is stand 1.
    g_reservedStand = "A1";
    gf_clearReservedStand();
    EXPECT_EQ(onReserved.simState, g_simRemoving);
    info.hexid = 6;
    info.callsign = "KLM2*";
    AiAircraft& twin = g_staticParkedAircraft.emplace_back(info, 3, 0, 0, 0, false);
    twin.simState = g_simReady;
    twin.objectId = 301;
    LiveAircraft& live = gf_addTestLive(30001, "KLM2", g_simReady);
    live.onGround = false;
    gf_removeParkedTwins();
    EXPECT_EQ(twin.simState, g_simReady);  // only a live aircraft on the ground
    live.onGround = true;
    gf_removeParkedTwins();
    EXPECT_EQ(twin.simState, g_simRemoving);
}

// Which statics one twin check removes: the first twin in list order of each live aircraft on the
// ground, by callsign with "*" or by registration, passing over twins not in the simulator.
TEST_F(StaticParkedTest, TwinCheckRemovesTheFirstTwinInTheSimulator) {
    struct Static {
        const char* callsign;
        const char* registration;
        int32_t simState;
    };
    struct Live {
        const char* callsign;
        const char* registration;
        bool onGround;
        int32_t simState;
    };
    struct Row {
        const char* name;
        std::vector<Static> statics;
        std::vector<Live> live;
        std::vector<int32_t> expected;  // simState of each static afterwards
    };
    const int32_t ready = g_simReady;
    const int32_t gone = g_simRemoving;
    // In the third row the live aircraft fits XYZ1* by registration and KLM2* by callsign; XYZ1*
    // goes because it is first in the list. With two live twins, the first turns static one to
    // g_simRemoving, so the second passes it over and takes static two.
    const Row rows[] = {
        {"callsign with a star", {{"KLM2*", "", ready}}, {{"KLM2", "", true, ready}}, {gone}},
        {"same registration", {{"BAW5*", "PHBXA", ready}}, {{"DLH1", "PHBXA", true, ready}}, {gone}},
        {"the first in list order, whichever key",
         {{"XYZ1*", "PHBXA", ready}, {"KLM2*", "", ready}},
         {{"KLM2", "PHBXA", true, ready}},
         {gone, ready}},
        {"a twin not in the simulator is passed over",
         {{"KLM2*", "", g_simQueued}, {"KLM2*", "", ready}},
         {{"KLM2", "", true, ready}},
         {g_simQueued, gone}},
        {"two live twins take one static each",
         {{"KLM2*", "", ready}, {"KLM2*", "", ready}, {"KLM2*", "", ready}},
         {{"KLM2", "", true, ready}, {"KLM2", "", true, ready}},
         {gone, gone, ready}},
        {"airborne or not in the simulator: no twin",
         {{"KLM2*", "", ready}},
         {{"KLM2", "", false, ready}, {"KLM2", "", true, g_simQueued}},
         {ready}},
        {"no registration matches no registration", {{"ABC1*", "", ready}}, {{"XYZ9", "", true, ready}}, {ready}},
        {"a callsign without the star is no twin", {{"KLM2", "", ready}}, {{"KLM2", "", true, ready}}, {ready}},
        {"a star alone is the twin of an empty callsign", {{"*", "", ready}}, {{"", "", true, ready}}, {gone}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_staticParkedAircraft.clear();
        g_liveAircraft.clear();
        g_pendingRemovals.clear();
        uint32_t hexid = 1;
        for (const Static& s : row.statics) {
            AircraftInfo info;
            info.hexid = hexid;
            info.callsign = s.callsign;
            info.registration = s.registration;
            AiAircraft& parked = g_staticParkedAircraft.emplace_back(info, 2, 0, 0, 0, false);
            parked.simState = s.simState;
            // The increment comes after both uses, so the first static has hexid 1 and objectId
            // 301.
            parked.objectId = 300 + hexid++;
        }
        uint32_t liveHexid = 30001;
        for (const Live& l : row.live) {
            LiveAircraft& live = gf_addTestLive(liveHexid++, l.callsign, l.simState);
            live.registration = l.registration;
            live.onGround = l.onGround;
        }
        gf_removeParkedTwins();
        // Removed statics stay in the list with a new simState, so the states can be compared in
        // list order.
        std::vector<int32_t> states;
        for (const AiAircraft& parked : g_staticParkedAircraft) states.push_back(parked.simState);
        EXPECT_EQ(states, row.expected);
    }
}
}  // namespace
