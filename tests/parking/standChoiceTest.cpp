// Where an aircraft stands or would stand: the user's stand, the free stand of an arriving
// aircraft, the likely stand of an aircraft that did not park, and the coupled-callsign search.
#include "parking/standChoice.h"

#include <gtest/gtest.h>

#include "airportdata/parkAirport.h"
#include "core/random.h"
#include "core/settings.h"
#include "parking/standLearning.h"
#include "parkingFixture.h"
#include "simlink/userAircraft.h"

namespace {

// Checks the stand searches on small hand-made stand lists laid out in metres north of one point.
// Most tests are tables: each row fills the global stand list, runs one search and compares the id
// of the stand found, with "none" for no result. The searches share state beyond their arguments,
// namely the on-ground flag, the park airport, the random seed and the update counter, so a test
// sets what its search depends on before the call. The airport matters most for the likely stand,
// because its code decides whether gates or ramps first is drawn by lot.
class StandChoiceTest : public ParkingTest {};

const LatLon g_here{g_testLatitude, g_testLongitude};

// Works on its own copy and sets all three flags, so a row's stand kind does not depend on what
// the fixture gives by default.
Stand lf_kindOf(Stand stand, bool cargo, bool ramp, bool heli)
{
    stand.cargo = cargo;
    stand.ramp = ramp;
    stand.heli = heli;
    return stand;
}

// An option of day 3 holding the half-hours, taken by another aircraft (the stand is in use then).
StandOption lf_inUse(std::initializer_list<int> halfHours)
{
    StandOption option = gf_learnedOption("G-USED", 3, halfHours);
    // Airline and type differ from those of the aircraft under test, so the option makes the stand
    // busy without also counting as a match for that aircraft.
    option.airline = "DLH";
    option.type = "B738";
    return option;
}

StandAircraft lf_aircraft(int32_t category, double halfSpanMetres, bool cargo = false)
{
    StandAircraft aircraft = gf_testAircraft("G-EUUA", "BAW12");
    aircraft.category = category;
    // Spans are kept in nautical miles of 1852 m: a half span of 17 m becomes about 0.0092.
    aircraft.halfWingspanNm = halfSpanMetres / 1852.0;
    aircraft.cargo = cargo;
    return aircraft;
}

std::string lf_idOf(const Stand* stand) { return stand ? stand->id : "none"; }

// The free-stand search answers with a stand number, not a pointer, so the number is looked up in
// the current list first; one without a stand gives "none".
std::string lf_idOfNumber(int32_t number)
{
    const Stand* stand = gf_findStandByNumber(g_stands, number);
    return stand ? stand->id : "none";
}

}  // namespace

TEST_F(StandChoiceTest, UserStandIsTheNearestWithin55Metres)
{
    // The farther stand is listed first, so taking the first stand in range would give the wrong
    // answer.
    setStands({gf_standNorth("FAR", 40, 20), gf_standNorth("NEAR", 30, 20)});
    EXPECT_EQ(gf_userStand(g_here), "NEAR");
    setStands({gf_standNorth("OUT", 56, 20)});
    // The list now holds only OUT, 56 m away, yet the answer is still NEAR: the position equals
    // that of the last call, and the stands are not scanned again.
    EXPECT_EQ(gf_userStand(g_here), "NEAR") << "an unchanged position keeps its answer after a reload";
    // Moving by 0.1 m is enough for a new scan. OUT is then 55.9 m away, still beyond the limit of
    // 55 m.
    EXPECT_EQ(gf_userStand({gf_testLatitudeAt(0.1), g_testLongitude}), "");
    EXPECT_EQ(gf_userStand({gf_testLatitudeAt(6), g_testLongitude}), "OUT") << "50 m away";
    g_userOnGround = false;
    EXPECT_EQ(gf_userStand({gf_testLatitudeAt(6), g_testLongitude}), "") << "airborne";
    g_userOnGround = true;
    setStands({});
    EXPECT_EQ(gf_userStand({gf_testLatitudeAt(6), g_testLongitude}), "") << "no stands";
}

TEST_F(StandChoiceTest, NearestFreeStand)
{
    struct Row {
        const char* name;
        std::vector<Stand> stands;
        StandAircraft aircraft;
        double radiusMetres;
        bool allowMatch;
        std::string expected;
    };
    // At 5 m this stand is the nearest and large enough, so only its occupied flag can make the
    // search pass on to A.
    Stand occupied = gf_standNorth("OCC", 5, 30);
    occupied.occupied = true;
    // The option names both callsigns of a coupled pair. The test aircraft flies as BAW12, the
    // second of them, which is what lets it match a stand beyond the search radius.
    StandOption coupled = lf_inUse({30});
    coupled.csPrefix = "BAW11";
    coupled.csSuffix = "BAW12";
    // The radius is 55 m except in the last row. With allowMatch a matching stand is still found
    // at 80 m but not at 86 m, and only when no stand inside the radius fits: N at 50 m wins over
    // the matching M at 70 m. In the ghost row the airline is EZY and the callsign ends in an
    // underscore, so the match there rests on the callsign without that ending.
    const Row rows[] = {
        {"the nearest fitting one", {gf_standNorth("B", 40, 20), gf_standNorth("A", 30, 20)}, lf_aircraft(2, 17), 55,
         false, "A"},
        {"an occupied stand is skipped", {occupied, gf_standNorth("A", 30, 20)}, lf_aircraft(2, 17), 55, false, "A"},
        {"a Heavy 25 m from a 29 m stand", {gf_standNorth("S", 25, 29)}, lf_aircraft(3, 32), 55, false, "none"},
        {"a helicopter takes the nearer helipad",
         {lf_kindOf(gf_standNorth("G", 30, 20), false, false, false), lf_kindOf(gf_standNorth("H", 10, 10), false, false, true)},
         lf_aircraft(5, 6), 55, false, "H"},
        {"a helicopter nearer a gate gets none",
         {lf_kindOf(gf_standNorth("G", 10, 20), false, false, false), lf_kindOf(gf_standNorth("H", 30, 10), false, false, true)},
         lf_aircraft(5, 6), 55, false, "none"},
        {"an aeroplane nearest a helipad gets none", {lf_kindOf(gf_standNorth("H", 10, 30), false, false, true)},
         lf_aircraft(2, 17), 55, false, "none"},
        {"a match at 80 m", {gf_standNorth("M", 80, 20, {coupled})}, lf_aircraft(2, 17), 55, true, "M"},
        {"a ghost's callsign matches too", {gf_standNorth("M", 80, 20, {coupled})},
         [] { StandAircraft a = lf_aircraft(2, 17); a.callsign = "BAW12_"; a.airline = "EZY"; return a; }(), 55, true,
         "M"},
        {"no match at 86 m", {gf_standNorth("M", 86, 20, {coupled})}, lf_aircraft(2, 17), 55, true, "none"},
        {"no match without allowMatch", {gf_standNorth("M", 80, 20, {coupled})}, lf_aircraft(2, 17), 55, false, "none"},
        {"a stand in the radius ends the match search", {gf_standNorth("M", 70, 20, {coupled}), gf_standNorth("N", 50, 20)},
         lf_aircraft(2, 17), 55, true, "N"},
        {"a 20 m search", {gf_standNorth("A", 25, 20)}, lf_aircraft(2, 17), 20, false, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setStands(row.stands);
        EXPECT_EQ(lf_idOfNumber(gf_nearestFreeStand(g_here, row.aircraft, row.radiusMetres / 1852.0, row.allowMatch)),
                  row.expected);
    }
    // No row may widen a stand. The Heavy row comes closest, with a stand that is too small but 25
    // m away, outside the 20 m within which widening happens.
    EXPECT_EQ(g_apfUpdates.load(), 0);
}

TEST_F(StandChoiceTest, AStandTooSmallWithin20MetresIsWidenedAndCounted)
{
    setStands({gf_standNorth("S", 15, 29)});
    EXPECT_EQ(lf_idOfNumber(gf_nearestFreeStand(g_here, lf_aircraft(3, 32), g_userStandRadiusNm, false)), "S");
    // The size is the same as in the Heavy row of the table above, only the distance is 15 m
    // instead of 25 m. The radius grows from 29 m to 31 m, which is still under the half span of
    // 32 m, and the stand is taken all the same.
    EXPECT_NEAR(g_stands[0].radius * 1852.0, 31.0, 1e-9);
    EXPECT_TRUE(g_stands[0].radiusChange);
    EXPECT_EQ(g_apfUpdates.load(), 1);
}

TEST_F(StandChoiceTest, CandidatesByGroupAndPass)
{
    gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);  // gates first, no draw
    const WeekSlot slot = gf_makeWeekSlot(3, 20);
    struct Row {
        const char* name;
        std::vector<Stand> stands;
        StandAircraft aircraft;
        std::string expected;
    };
    // The pass 3 row has eleven stands because an airport of up to ten is searched again at the
    // next half-hour, and C, in use at 20 only, would be free at 21. For the same reason the
    // helipad in use holds both 20 and 21. In the last row A and B are each 3 m from the half span
    // of 17 m and BIG is 43 m from it, so the choice is between A and B, and the later one wins.
    const Row rows[] = {
        {"cargo stands first",
         {lf_kindOf(gf_standNorth("G", 0, 20), false, false, false), lf_kindOf(gf_standNorth("C", 100, 20), true, false, false)},
         lf_aircraft(2, 17, true), "C"},
        {"cargo stands all in use: any fitting free stand but a helipad (pass 3)",
         {lf_kindOf(gf_standNorth("C", 0, 20, {lf_inUse({20})}), true, false, false),
          lf_kindOf(gf_standNorth("H", 100, 20), false, false, true), lf_kindOf(gf_standNorth("G", 200, 20), false, false, false),
          gf_standNorth("X1", 300, 20, {lf_inUse({20})}), gf_standNorth("X2", 400, 20, {lf_inUse({20})}),
          gf_standNorth("X3", 500, 20, {lf_inUse({20})}), gf_standNorth("X4", 600, 20, {lf_inUse({20})}),
          gf_standNorth("X5", 700, 20, {lf_inUse({20})}), gf_standNorth("X6", 800, 20, {lf_inUse({20})}),
          gf_standNorth("X7", 900, 20, {lf_inUse({20})}), gf_standNorth("X8", 1000, 20, {lf_inUse({20})})},
         lf_aircraft(2, 17, true), "G"},
        {"a cargo stand too small but free comes before other kinds (pass 2)",
         {lf_kindOf(gf_standNorth("C", 0, 10), true, false, false), lf_kindOf(gf_standNorth("G", 100, 20), false, false, false)},
         lf_aircraft(2, 17, true), "C"},
        {"PVT of category 2 looks at ramps only",
         {lf_kindOf(gf_standNorth("G", 0, 20), false, false, false), lf_kindOf(gf_standNorth("R", 100, 40), false, true, false)},
         [] { StandAircraft a = lf_aircraft(2, 17); a.airline = "PVT"; return a; }(), "R"},
        {"a light aircraft looks at ramps only", {lf_kindOf(gf_standNorth("G", 0, 20), false, false, false)},
         lf_aircraft(0, 5), "none"},
        {"gates first at a K airport",
         {lf_kindOf(gf_standNorth("R", 0, 20), false, true, false), lf_kindOf(gf_standNorth("G", 100, 20), false, false, false)},
         lf_aircraft(2, 17), "G"},
        {"a ramp when no gate is free",
         {lf_kindOf(gf_standNorth("R", 0, 20), false, true, false), lf_kindOf(gf_standNorth("G", 100, 20, {lf_inUse({20})}), false, false, false)},
         lf_aircraft(2, 17), "R"},
        {"a helicopter takes a free helipad",
         {lf_kindOf(gf_standNorth("R", 0, 20), false, true, false), lf_kindOf(gf_standNorth("H", 100, 10), false, false, true)},
         lf_aircraft(5, 6), "H"},
        {"a cargo helicopter is searched as a helicopter",
         {lf_kindOf(gf_standNorth("C", 0, 20), true, false, false), lf_kindOf(gf_standNorth("H", 100, 10), false, false, true)},
         lf_aircraft(5, 6, true), "H"},
        {"a helicopter takes a helipad in use when nothing is free",
         {lf_kindOf(gf_standNorth("H", 100, 10, {lf_inUse({20, 21})}), false, false, true)}, lf_aircraft(5, 6), "H"},
        {"the closest size: of equal ones the later",
         {gf_standNorth("BIG", 0, 60), gf_standNorth("A", 100, 20), gf_standNorth("B", 200, 20)}, lf_aircraft(2, 17), "B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setStands(row.stands);
        EXPECT_EQ(lf_idOf(lf_standCandidates(slot, row.aircraft, true)), row.expected);
    }
}

// A candidate is appended only while its score does not exceed the best so far, and an unmatched
// one not after a matched one: scanned in the order {A: 2, unmatched}, {B: 3, matched}, B is skipped.
TEST_F(StandChoiceTest, CandidateOrderDecidesWhatIsAppended)
{
    gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);
    const WeekSlot slot = gf_makeWeekSlot(3, 20);
    StandOption match = gf_learnedOption("G-OTHR", 5, {10});  // BAW A320 on another day: matches, not in use
    // Half span 17 m: size steps of 14 m; 17 + 28 m scores 2, 17 + 42 m scores 3.
    setStands({gf_standNorth("A", 0, 45), gf_standNorth("B", 100, 59, {match})});
    EXPECT_EQ(lf_idOf(lf_standCandidates(slot, lf_aircraft(2, 17), false)), "A");
    // Both stands now score 2, since 45 - 17 = 28 m is two steps of 14 m. B does not exceed the
    // best score, so it is appended, and its match puts it ahead of A.
    setStands({gf_standNorth("A", 0, 45), gf_standNorth("B", 100, 45, {match})});
    EXPECT_EQ(lf_idOf(lf_standCandidates(slot, lf_aircraft(2, 17), false)), "B") << "matched before unmatched";
    // B is scanned first and scores 3. A would score a better 2, but it has no match and is
    // dropped because a matched stand is already in the list.
    setStands({gf_standNorth("B", 0, 59, {match}), gf_standNorth("A", 100, 45)});
    EXPECT_EQ(lf_idOf(lf_standCandidates(slot, lf_aircraft(2, 17), false)), "B") << "an unmatched one never follows";
}

TEST_F(StandChoiceTest, ASmallAirportIsSearchedAgainAtTheNextHalfHour)
{
    const WeekSlot slot = gf_makeWeekSlot(3, 20);
    // The counts lie on either side of the limit of ten stands.
    for (const size_t count : {8, 11}) {
        SCOPED_TRACE(count);
        std::vector<Stand> stands;
        // At half-hour 20 all stands are in use. At 21 only S3 is free, so finding S3 proves that
        // the second search took place and looked one half-hour later.
        for (size_t i = 0; i < count; ++i)
            stands.push_back(gf_standNorth("S" + std::to_string(i), 100.0 * static_cast<double>(i), 20,
                                           {lf_inUse(i == 3 ? std::initializer_list<int>{20} : std::initializer_list<int>{20, 21})}));
        setStands(stands);
        gf_setParkAirport("KJFK", "JFK", g_testLatitude, g_testLongitude, 13);
        EXPECT_EQ(lf_idOf(lf_standCandidates(slot, lf_aircraft(2, 17), true)), count <= 10 ? "S3" : "none");
        // With false as the last argument there is no second search, even at the small airport.
        EXPECT_EQ(lf_idOf(lf_standCandidates(slot, lf_aircraft(2, 17), false)), "none");
    }
    // Half-hour 47 steps to half-hour 0 of the next day (day 7 to day 1).
    setStands({gf_standNorth("S", 0, 20, {gf_learnedOption("G-USED", 7, {47}), gf_learnedOption("G-USED", 1, {1})})});
    // The stand is taken at half-hour 47 of day 7 and at 1 of day 1. Only half-hour 0 between them
    // is free, so the step must change the day as well as the half-hour.
    EXPECT_EQ(lf_idOf(lf_standCandidates(gf_makeWeekSlot(7, 47), lf_aircraft(2, 17), true)), "S");
}

// Outside the K airports nine draws in ten put the gates first, whatever the RANDOM setting.
TEST_F(StandChoiceTest, GatesOrRampsFirstIsDrawn)
{
    gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
    setStands({lf_kindOf(gf_standNorth("R", 0, 20), false, true, false),
               lf_kindOf(gf_standNorth("G", 100, 20), false, false, false)});
    int gates = 0;
    // Nine in ten of 200 draws is 180. More than 160 leaves room for chance, and fewer than 200
    // demands that ramps came first at least once. Seeding before each call makes the count
    // repeatable.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        gf_seedRandom(seed);
        gates += lf_idOf(lf_standCandidates(gf_makeWeekSlot(3, 20), lf_aircraft(2, 17), false)) == "G";
    }
    EXPECT_GT(gates, 160);
    EXPECT_LT(gates, 200);
}

TEST_F(StandChoiceTest, CoupledCallsignWindow)
{
    struct Row {
        const char* name;
        int32_t category;
        int optionHalfHour;
        int32_t optionDay;
        std::string airline;
        bool found;
    };
    // The search starts from half-hour 5 of day 3. A Heavy looks 14 half-hours ahead (5 + 14 =
    // 19), the other flights 10 (5 + 10 = 15). Backwards it reaches half-hour 0 but stops at
    // midnight, so 47 of day 2 is left out although it is only six half-hours earlier.
    const Row rows[] = {
        {"a Heavy at 5 reaches 19", 3, 19, 3, "BAW", true},
        {"a Heavy at 5 not 20", 3, 20, 3, "BAW", false},
        {"another flight at 5 reaches 15", 2, 15, 3, "BAW", true},
        {"another flight at 5 not 16", 2, 16, 3, "BAW", false},
        {"the window starts at 0", 2, 0, 3, "BAW", true},
        {"not into the day before", 2, 47, 2, "BAW", false},
        {"another airline", 2, 5, 3, "EZY", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandOption option = gf_learnedOption("G-EUUA", row.optionDay, {row.optionHalfHour});
        // The callsigns stay the same in all rows, so the EZY row shows that a fitting callsign is
        // not enough when the airline differs.
        option.airline = row.airline;
        option.csPrefix = "BAW11";
        option.csSuffix = "BAW12";
        setStands({gf_standNorth("A", 0, 20, {option})});
        StandAircraft flight = lf_aircraft(row.category, 17);
        flight.callsign = "BAW11_";
        // The result is written into the flight itself. Its callsign BAW11_ finds the option
        // despite the underscore, and both callsigns of the pair are filled in, including the
        // flight's own.
        lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, 5), flight);
        EXPECT_EQ(flight.coupledCallsign1, row.found ? "BAW11" : "");
        EXPECT_EQ(flight.coupledCallsign2, row.found ? "BAW12" : "");
    }
    // Only the prefix is set here. The callsign, day and half-hour would fit, but without a second
    // callsign there is no pair to report.
    StandOption single = gf_learnedOption("G-EUUA", 3, {5});
    single.csPrefix = "BAW11";
    setStands({gf_standNorth("A", 0, 20, {single})});
    StandAircraft flight = lf_aircraft(2, 17);
    flight.callsign = "BAW11";
    lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, 5), flight);
    EXPECT_EQ(flight.coupledCallsign1, "") << "an option without a coupled callsign";
}
