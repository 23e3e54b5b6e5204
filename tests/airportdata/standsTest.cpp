/*
 * Checks the rules stands keep about their neighbours, their options and the numbers that tie
 * these together. Neighbour lists hold stand numbers, so stands are numbered before the lists are
 * built. Options are named by ordinals counted from 1, with 0 for one that is switched off, and
 * slot bookkeeping refers to these ordinals, so adding, switching off and renumbering have to
 * agree. The remaining tests follow what an option takes over from a flight and from the aircraft
 * data base.
 */
#include "airportdata/stands.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/geodesy.h"
#include "refdata/dbase.h"

namespace {

// A stand `metresNorth` metres north of 51N 0E with the given radius in metres.
Stand standAt(const std::string& id, double metresNorth, double radiusMetres)
{
    // 1852 m are a nautical mile, and a nautical mile is taken as one minute of latitude, so 100 m
    // become 100 / 1852 / 60, about 0.0009 degrees.
    const double latitude = 51.0 + metresNorth / 1852.0 / 60.0;
    return Stand(id, {}, {latitude, 0.0, 0.0}, radiusMetres, false, false, false);
}

// Leaves airline, type, callsigns and half-hours at their defaults, so whatever a test later finds
// in them was put there by the call it checks.
StandOption optionOf(const std::string& registration, int32_t ordinal)
{
    StandOption option;
    option.registration = registration;
    option.ordinal = ordinal;
    option.day = 1;
    return option;
}

}  // namespace

// Two stands are neighbours when their radii together exceed 1.1 times the distance between them.
// At 100 m the limit is 110 m: 50 + 45 stays below, 60 + 55 passes. The comparison is strict,
// which is why two zero radii on one spot (0 against 0) do not count.
TEST(StandsTest, NeighbourRuleAtItsEdges)
{
    struct Row {
        const char* name;
        double distanceMetres;
        double radiusA;
        double radiusB;
        bool neighbours;
    };
    const Row rows[] = {
        {"95 m of radii is not more than 110 m", 100, 50, 45, false},
        {"115 m of radii is more than 110 m", 100, 60, 55, true},
        {"a zero radius inside a large stand", 10, 0, 50, true},
        {"both radii zero on one spot are no neighbours", 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Stand> stands{standAt("A", 0, row.radiusA), standAt("B", row.distanceMetres, row.radiusB)};
        // A new stand has number 0. The lists store numbers and not indexes, so without this step
        // there would be nothing useful to put in them.
        gf_numberStands(stands);
        gf_buildNeighbours(stands);
        EXPECT_EQ(stands[0].neighbours, row.neighbours ? std::vector<int32_t>{2} : std::vector<int32_t>{});
        EXPECT_EQ(stands[1].neighbours, row.neighbours ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
}

// A, B and C lie within 100 m of each other with 200 m of radii per pair, far above the limit of
// 110 m. D is at least 4900 m away with 110 m of radii, so its list stays empty.
TEST(StandsTest, NeighbourListsAreAscendingAndNeverHoldTheStandItself)
{
    std::vector<Stand> stands{standAt("A", 0, 100), standAt("B", 50, 100), standAt("C", 100, 100),
                              standAt("D", 5000, 10)};
    gf_numberStands(stands);
    gf_buildNeighbours(stands);
    EXPECT_EQ(stands[0].neighbours, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(stands[1].neighbours, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(stands[2].neighbours, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(stands[3].neighbours.empty());
}

TEST(StandsTest, NeighbourListsFollowTheRuleForEveryPair)
{
    // Stands east-west and north-south of each other at the equator, high up north, across the date
    // line and at a pole, many of them close to the overlap edge: the lists are those of the rule
    // applied to every pair, whatever the search leaves out.
    struct Place {
        double latitude;
        double longitude;
    };
    const Place centres[] = {{0.0, 0.0}, {51.0, 0.0}, {78.2, 15.5}, {-33.9, 151.2}, {0.0, 179.999}, {89.9995, 0.0}};
    std::vector<Stand> stands;
    int index = 0;
    for (const Place& centre : centres)
        for (int step = 0; step < 24; ++step) {
            // Each place gets four rows of six stands. Even steps go west and odd ones east, so
            // the order in the vector is not the order on the ground.
            const double across = (step % 6) * 0.00035 * (step % 2 ? 1.0 : -1.0);
            const double along = (step / 6) * 0.0004;
            // Radii run from 18 to 46 m, no two alike within a place, so that pairs fall on both
            // sides of the overlap limit.
            const double radius = 18.0 + (step * 7) % 29;
            // Keeps longitudes within 180 degrees: 179.999 + 0.00105 becomes -179.99995. Such a
            // stand is still close to those just west of the date line, and a search comparing
            // plain longitudes would miss it.
            const double longitude = centre.longitude + across > 180.0 ? centre.longitude + across - 360.0
                                                                      : centre.longitude + across;
            stands.emplace_back("S" + std::to_string(index++), std::vector<StandOption>{},
                                StandPosition{centre.latitude + along, longitude, 0.0}, radius, false, false, false);
        }
    gf_numberStands(stands);
    gf_buildNeighbours(stands);
    std::size_t pairs = 0;
    for (const Stand& a : stands) {
        std::vector<int32_t> expected;
        // The plain comparison of every pair is the reference. Radii are stored in nautical miles
        // like the distance, so no conversion is needed, and walking the stands in number order
        // gives the ascending list that is expected.
        for (const Stand& b : stands)
            if (a.number != b.number &&
                a.radius + b.radius > 1.1 * gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude}))
                expected.push_back(b.number);
        EXPECT_EQ(a.neighbours, expected) << a.id;
        pairs += expected.size();
    }
    EXPECT_GT(pairs, stands.size());  // the places do overlap
}

// The radius comes in metres and is kept in nautical miles; the factor is 1 / 1852. The heading
// stays as given in radians, so code that needs it below a full turn has to reduce it itself.
TEST(StandsTest, ConstructionConvertsRadiusAndKeepsHeadingUnnormalised)
{
    const Stand stand("A1", {}, {51.4706, -0.4619, 370 * g_degreesToRadians}, 20.0, true, false, false);
    EXPECT_DOUBLE_EQ(stand.radius, 20.0 * 0.0005399568034557236);
    EXPECT_DOUBLE_EQ(stand.heading * g_radiansToDegrees, 370.0);
    EXPECT_EQ(stand.number, 0);
    EXPECT_TRUE(stand.cargo);
    EXPECT_FALSE(stand.manual || stand.taken || stand.occupied || stand.blocked);
}

// The plan switches options off for the time of one plan; learning that appends meanwhile must
// neither drop them nor give the new option an ordinal that another option will take when the
// save numbers the options again.
TEST(StandsTest, LearningAfterSwitchedOffOptionsKeepsThemAndTheirSlotBookkeeping)
{
    Stand stand("A1", {optionOf("G-AAAA", 1), optionOf("G-BBBB", 2), optionOf("G-CCCC", 3)}, {51, 0, 0}, 30, false,
                false, false);
    stand.realSlots[0x4001] = {gf_makeWeekSlot(1, 10), 3};  // names G-CCCC
    // Switching off takes an index from 0, while realSlots and markOptionSlot use ordinals from 1.
    // This takes out G-BBBB and G-CCCC, and until the options are numbered again the 3 stored
    // above names no active option.
    stand.switchOffOption(1);  // by the plan
    stand.switchOffOption(2);

    // The new ordinal has to be 4, its position in the list. Counting on from the highest ordinal
    // still active would give 2, which numbering later hands to G-BBBB, and the slot stored next
    // would then name the wrong aircraft.
    const int32_t added = stand.addOption("BAW", "A320", false, gf_makeWeekSlot(2, 20), "BAW12_", "G-DDDD");
    stand.realSlots[0x4002] = {gf_makeWeekSlot(2, 20), added};

    ASSERT_EQ(stand.options.size(), 4u);
    EXPECT_EQ(added, 4);
    EXPECT_FALSE(stand.markOptionSlot(gf_makeWeekSlot(1, 11), 3, "BAW1"));  // off: no match meanwhile

    gf_numberOptions(stand);
    for (size_t i = 0; i < stand.options.size(); ++i)
        EXPECT_EQ(stand.options[i].ordinal, static_cast<int32_t>(i) + 1);
    // Numbering gives the switched-off options their positions back as ordinals, so both stored
    // slots lead to the aircraft they were recorded for.
    EXPECT_EQ(stand.options[stand.realSlots[0x4001].ordinal - 1].registration, "G-CCCC");
    EXPECT_EQ(stand.options[stand.realSlots[0x4002].ordinal - 1].registration, "G-DDDD");
    // The trailing underscore of the callsign is dropped before it is stored.
    EXPECT_EQ(stand.options[3].csPrefix, "BAW12");
    EXPECT_TRUE(stand.options[3].learned);
    EXPECT_TRUE(stand.options[3].halfHours.test(20));
}

// Numbering leaves a stand alone when its mark says every ordinal is at its position, so each way
// ordinals change must keep the mark true; numbering then gives 1..n whatever came before.
TEST(StandsTest, PositionMarkFollowsEveryWayOrdinalsChange)
{
    struct Row {
        const char* name;
        std::vector<int32_t> ordinals;  // of the options the stand is made with
        std::function<void(Stand&)> change;
        bool inPosition;  // afterwards
    };
    const WeekSlot slot = gf_makeWeekSlot(2, 20);
    const Row rows[] = {
        {"made numbered", {1, 2, 3}, [](Stand&) {}, true},
        {"made from a file with a gap", {1, 3, 4}, [](Stand&) {}, false},
        {"made with one switched off", {1, 0, 3}, [](Stand&) {}, false},
        {"an option learned", {1, 2}, [&](Stand& s) { s.addOption("BAW", "A320", false, slot, "BAW1", "G-D"); }, true},
        {"an option learned beside a switched-off one", {1, 2},
         [&](Stand& s) {
             s.switchOffOption(0);
             s.addOption("BAW", "A320", false, slot, "BAW1", "G-D");
         },
         false},
        {"switched off by a plan", {1, 2, 3}, [](Stand& s) { s.switchOffOption(2); }, false},
        {"a slot marked", {1, 2}, [&](Stand& s) { s.markOptionSlot(slot, 2, "BAW1"); }, true},
        {"an ordinal written in place, then optionsChanged",
         {1, 2},
         [](Stand& s) {
             // A direct write to an ordinal goes past the stand's own methods, so the mark knows
             // nothing of it. optionsChanged has to follow, or numbering would trust the old mark
             // and leave the 0 in place.
             s.options[0].ordinal = 0;
             s.optionsChanged();
         },
         false},
        {"numbered", {1, 0, 7}, [](Stand& s) { gf_numberOptions(s); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<StandOption> options;
        for (size_t i = 0; i < row.ordinals.size(); ++i)
            options.push_back(optionOf("G-" + std::to_string(i), row.ordinals[i]));
        Stand stand("A1", std::move(options), {51, 0, 0}, 30, false, false, false);
        row.change(stand);
        // Has to be checked before numbering, which makes the mark true in every row.
        EXPECT_EQ(stand.ordinalsInPosition(), row.inPosition);
        gf_numberOptions(stand);
        for (size_t i = 0; i < stand.options.size(); ++i)
            EXPECT_EQ(stand.options[i].ordinal, static_cast<int32_t>(i) + 1) << i;
        EXPECT_TRUE(stand.ordinalsInPosition());
        EXPECT_TRUE(stand.schedulesCoverOptions());
    }
}

// The exception must leave no half-made option behind, so the list is still empty after it.
TEST(StandsTest, AddOptionRefusesAHalfHourOutOfRange)
{
    Stand stand("A1", {}, {51, 0, 0}, 30, false, false, false);
    EXPECT_THROW(stand.addOption("BAW", "A320", false, gf_makeWeekSlot(1, 48), "BAW1", ""), std::out_of_range);
    EXPECT_TRUE(stand.options.empty());
}

// The first callsign fills csPrefix without its underscore. The same callsign again changes
// nothing there, and a different one goes to csSuffix as the coupled flight. The half-hours 5, 6
// and 7 all gather in the one option.
TEST(StandsTest, MarkOptionSlotRecordsTheCoupledCallsign)
{
    Stand stand("A1", {optionOf("G-AAAA", 1)}, {51, 0, 0}, 30, false, false, false);
    EXPECT_TRUE(stand.markOptionSlot(gf_makeWeekSlot(1, 5), 1, "BAW1_"));
    EXPECT_EQ(stand.options[0].csPrefix, "BAW1");
    EXPECT_TRUE(stand.markOptionSlot(gf_makeWeekSlot(1, 6), 1, "BAW1"));
    EXPECT_EQ(stand.options[0].csSuffix, "");
    EXPECT_TRUE(stand.markOptionSlot(gf_makeWeekSlot(1, 7), 1, "BAW2"));
    EXPECT_EQ(stand.options[0].csSuffix, "BAW2");
    EXPECT_EQ(stand.options[0].halfHours.count(), 3u);
    // Ordinal 0 means switched off and can never name an option to mark; ordinal 2 lies beyond the
    // only one there is.
    EXPECT_FALSE(stand.markOptionSlot(gf_makeWeekSlot(1, 7), 0, "BAW2"));
    EXPECT_FALSE(stand.markOptionSlot(gf_makeWeekSlot(1, 7), 2, "BAW2"));
}

// Learning and reading share one rule: a registration known to the data base gives airline and
// type from its record, its operator code winning over its airline.
TEST(StandsTest, AddOptionTakesAirlineAndTypeFromTheDataBase)
{
    gf_clearDbase();
    g_dbRecords["D-AIBL"] = DbRecord{"DLH", "A319", "CLH", false};
    g_dbRecords["G-EUUA"] = DbRecord{"BAW", "A319", "", false};
    Stand stand("A1", {}, {51, 0, 0}, 30, false, false, false);
    // XXX and B744 are in neither record, so they could show up in the option only if the data
    // base had been passed over.
    stand.addOption("XXX", "B744", false, gf_makeWeekSlot(1, 5), "CLH1", "D-AIBL");
    stand.addOption("XXX", "B744", true, gf_makeWeekSlot(1, 5), "BAW1", "G-EUUA");
    stand.addOption("UAL", "B763", false, gf_makeWeekSlot(1, 5), "UAL1", "N12345");
    stand.addOption("EZY", "A320", false, gf_makeWeekSlot(1, 5), "EZY1", "");
    // The data base is global, and a failing ASSERT leaves the test at once, so it is cleared
    // first. The options keep the airline and type they were given.
    gf_clearDbase();
    ASSERT_EQ(stand.options.size(), 4u);
    EXPECT_EQ(stand.options[0].airline + " " + stand.options[0].type, "CLH A319") << "the operator wins";
    EXPECT_EQ(stand.options[1].airline + " " + stand.options[1].type, "BAW A319");
    EXPECT_EQ(stand.options[2].airline + " " + stand.options[2].type, "UAL B763") << "unknown registration";
    EXPECT_EQ(stand.options[3].airline + " " + stand.options[3].type, "EZY A320") << "no registration";
}
