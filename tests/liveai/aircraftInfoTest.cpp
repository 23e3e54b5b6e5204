/*
 * Checks the values an AircraftInfo takes from its type: the durations and pitches of its
 * category, with a random spread on the pitches, and the half wingspan. The type tables must be
 * loaded with gf_loadTestTypes before an AircraftInfo is built. It also checks the category names
 * and the tables for movement, including their range checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

#include "core/random.h"
#include "liveai/aircraftInfo.h"
#include "liveai/liveTestSupport.h"

namespace {
// Degrees to radians; the pitches and the turn rate are kept in radians.
constexpr double kRad = 0.017453292519943295;

FlightIdent identOf(const std::string& type) {
    FlightIdent ident;
    ident.type = type;
    return ident;
}

// The expected values of one category. Pitches are in degrees and without the spread.
struct CategoryRow {
    const char* name;
    const char* type;
    int32_t flare, onGround, rotation, climb;
    double rotationPitchDeg, climbPitchDeg;
};

TEST(AircraftInfo, CategoryValuesAndTheirSpread) {
    gf_loadTestTypes();
    const CategoryRow rows[] = {
        {"light", "C172", 250, 250, 100, 200, -9, -15},    {"buzjet", "E190", 300, 300, 200, 250, -8, -18},
        {"large", "B738", 400, 350, 200, 300, -6, -16.5},  {"heavy", "B77W", 450, 450, 250, 400, -5, -12.5},
        {"highperf", "F16", 150, 150, 100, 200, -6, -20},  {"rotorcraft", "EC35", 100, 100, 100, 100, -20, -30},
        {"unlisted type is light", "ZZZZ", 250, 250, 100, 200, -9, -15},
    };
    // A fixed seed makes the draws repeatable, so that both signs of the spread turn up in each
    // run.
    gf_seedRandom(7);
    for (const CategoryRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets merge equal draws, so their size shows how many different values came up.
        std::set<double> rotations, climbs;
        for (int i = 0; i < 40; ++i) {
            const AircraftInfo info(identOf(row.type));
            EXPECT_EQ(info.category, 2);  // the creator stores the category
            EXPECT_EQ(info.flareTicks, row.flare);
            EXPECT_EQ(info.onGroundSlots, row.onGround);
            EXPECT_EQ(info.rotationTicks, row.rotation);
            EXPECT_EQ(info.climbTicks, row.climb);
            rotations.insert(info.rotationPitch);
            climbs.insert(info.climbPitch);
        }
        // Exactly the value plus or minus the percentage, never in between.
        const std::set<double> rotationExpected{row.rotationPitchDeg * 1.025 * kRad, row.rotationPitchDeg * 0.975 * kRad};
        const std::set<double> climbExpected{row.climbPitchDeg * 1.05 * kRad, row.climbPitchDeg * 0.95 * kRad};
        ASSERT_EQ(rotations.size(), 2u);
        ASSERT_EQ(climbs.size(), 2u);
        auto r = rotationExpected.begin();
        // Both sets are sorted upwards, so the drawn and expected values can be compared pair by
        // pair.
        for (double v : rotations) EXPECT_NEAR(v, *r++, 1e-12);
        auto c = climbExpected.begin();
        for (double v : climbs) EXPECT_NEAR(v, *c++, 1e-12);
    }
}

TEST(AircraftInfo, HalfWingspanOfTheType) {
    gf_loadTestTypes();
    // Half the span in metres, divided by the 1852 metres of a nautical mile.
    EXPECT_DOUBLE_EQ(AircraftInfo(identOf("B77W")).halfWingspanNm, 32.4 / 1852);
}

TEST(AircraftInfo, CategoryNames) {
    EXPECT_EQ(gf_categoryName(0), "Light");
    EXPECT_EQ(gf_categoryName(1), "Buzjets");
    EXPECT_EQ(gf_categoryName(5), "Rotorcraft");
    // An index outside 0 to 5 throws and gives no default name.
    EXPECT_THROW(gf_categoryName(6), std::out_of_range);
    EXPECT_THROW(gf_categoryName(-1), std::out_of_range);
}

TEST(AircraftInfo, MotionTablesInTheirUnits) {
    // The tables use different units: turn rates are converted to radians, while push speeds stay
    // as plain numbers.
    EXPECT_NEAR(gf_catTurnRate().at(0), 0.15 * kRad, 1e-15);
    EXPECT_DOUBLE_EQ(gf_catMaxClimbStep().at(4), 1.0);
    EXPECT_DOUBLE_EQ(gf_catPushSpeed().at(3), 3.0);
    EXPECT_THROW(gf_catPushSpeed().at(6), std::out_of_range);
}
}  // namespace
