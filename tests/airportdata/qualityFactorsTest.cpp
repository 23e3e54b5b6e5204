/*
 * Scores how well the options of a set of stands fill the week, with hard and soft options counted
 * apart. The helpers build stands that differ only in their options, gf_qualityFactorsOf turns
 * them into one packed value, and the tests take it apart again and check its short text.
 */
#include "airportdata/qualityFactors.h"

#include <gtest/gtest.h>

namespace {

// An ordinal of 0 makes the option switched off.
StandOption option(int32_t day, std::initializer_list<int> halfHours, bool soft = false, int32_t ordinal = 1)
{
    StandOption result;
    result.day = day;
    result.soft = soft;
    result.ordinal = ordinal;
    for (int h : halfHours)
        result.halfHours.set(static_cast<size_t>(h));
    return result;
}

Stand stand(std::vector<StandOption> options)
{
    return Stand("S", std::move(options), {51, 0, 0}, 20, false, false, false);
}

}  // namespace

TEST(QualityFactorsTest, Values)
{
    std::vector<StandOption> busy;
    for (int i = 0; i < 250; ++i) {
        StandOption o = option(i % 7 + 1, {});
        // Three half-hours per option, wrapping at 48: option 16 starts at 48 % 48 = 0 again.
        for (int h = 0; h < 3; ++h)
            o.halfHours.set(static_cast<size_t>((i * 3 + h) % 48));
        busy.push_back(o);
    }
    struct Row {
        const char* name;
        std::vector<Stand> stands;
        int32_t qfReal;
        int32_t qfSoft;
    };
    // An empty stand still counts in the average: 63 over two stands is 31.5, rounded to 32.
    // Without any option the result is -1, but switched-off options give 0.
    const Row rows[] = {
        {"one option on Monday, three half-hours", {stand({option(1, {16, 17, 18})})}, 63, 0},
        {"the same over two stands", {stand({option(1, {16, 17, 18})}), stand({})}, 32, 0},
        {"seven days, 250 options, 750 half-hours", {stand(busy)}, 99, 0},
        {"soft options count apart", {stand({option(1, {16}, true)})}, 0, 63},
        {"only switched-off options score 0", {stand({option(1, {16}, false, 0)})}, 0, 0},
        {"day 0 adds no weekday", {stand({option(0, {1})})}, 63, 0},
        {"no options at all", {stand({}), stand({})}, -1, -1},
        {"no stands", {}, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const uint64_t factors = gf_qualityFactorsOf(row.stands);
        EXPECT_EQ(gf_qfReal(factors), row.qfReal);
        EXPECT_EQ(gf_qfSoft(factors), row.qfSoft);
    }
}

TEST(QualityFactorsTest, PackedFormAndTexts)
{
    // The soft factor sits in the upper 32 bits, the real one in the lower.
    EXPECT_EQ(gf_packQualityFactors(63, 12), (uint64_t{12} << 32) | 63);
    EXPECT_EQ(gf_packQualityFactors(-1, -1), g_noQualityFactors);
    EXPECT_EQ(lf_qualityFactorText(-1, -1), "  ");
    EXPECT_EQ(lf_qualityFactorText(7, 3), " 7/ 3");
    // Up to 44 both factors are shown; from 45 the real one stands alone.
    EXPECT_EQ(lf_qualityFactorText(44, -1), "44/-1");
    EXPECT_EQ(lf_qualityFactorText(45, 10), "45");
    EXPECT_EQ(lf_qualityFactorText(99, -1), "99");
}
