/*
 * Checks the random helpers against the engine g_random: a copy of the engine foretells the next
 * draw, and comparing a copy with the engine shows whether a number was consumed. The fixture
 * switches RANDOM on and seeds with a fixed number before each test, so results repeat, and puts
 * the setting's default back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>

#include "core/random.h"
#include "core/settings.h"

namespace {

class Random : public ::testing::Test {
protected:
    void SetUp() override
    {
        RANDOM.current = true;
        gf_seedRandom(12345);
    }
    void TearDown() override { RANDOM.current = RANDOM.defaultValue; }

    // The draw the engine would make next, without disturbing it.
    static uint32_t nextDraw() { std::mt19937 copy = g_random; return copy(); }
};

}  // namespace

TEST_F(Random, IndexIsTheRawDrawModuloN)
{
    // Taken before the call, because gf_randomIndex moves the engine on.
    const uint32_t draw = nextDraw();
    EXPECT_EQ(gf_randomIndex(7), draw % 7);
    for (int i = 0; i < 200; ++i) EXPECT_LT(gf_randomIndex(3), 3u);
}

TEST_F(Random, NothingDrawnWhenThereIsNoChoice)
{
    struct Row { const char* name; bool setting; uint64_t n; };
    const Row rows[] = {{"zero", true, 0}, {"one", true, 1}, {"RANDOM off", false, 1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RANDOM.current = row.setting;
        // The engine must compare equal afterwards: a draw spent where there is no choice would
        // shift the later ones.
        const std::mt19937 before = g_random;
        EXPECT_EQ(gf_randomIndex(row.n), 0u);
        EXPECT_TRUE(before == g_random);
    }
    RANDOM.current = false;
    std::vector<std::string> items{"a", "b", "c", "d"};
    gf_shuffle(items);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(Random, ShuffleKeepsTheItems)
{
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i) items.push_back(std::to_string(i));
    std::vector<std::string> shuffled = items;
    gf_shuffle(shuffled);
    // Holds reliably because the seed is fixed; a random seed could, very rarely, give the old
    // order back.
    EXPECT_NE(shuffled, items);
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(shuffled, items);
}

TEST_F(Random, PlusMinusPercentAlwaysDraws)
{
    RANDOM.current = false;  // the spread does not depend on RANDOM
    std::set<double> seen;
    for (int i = 0; i < 64; ++i) {
        const uint32_t draw = nextDraw();
        const double value = gf_plusMinusPercent(100.0, 10.0);
        // The lowest bit of the draw picks the side: odd gives 100 - 10 = 90, even gives 110.
        EXPECT_EQ(value, (draw & 1u) ? 90.0 : 110.0);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 2u);
    std::mt19937 before = g_random;
    EXPECT_EQ(gf_plusMinusPercent(100.0, 0.0), 100.0);
    EXPECT_FALSE(before == g_random);  // the number is drawn anyway
    // One step of the old copy catches up with the engine, so exactly one number was used.
    before();
    EXPECT_TRUE(before == g_random);
}

TEST_F(Random, EngineIsPerThread)
{
    gf_seedRandom(1);
    const std::mt19937 mine = g_random;
    std::thread other([] {
        gf_seedRandom(2);
        for (int i = 0; i < 10; ++i) g_random();
    });
    other.join();
    // With an engine shared between threads, the other thread's seed and ten draws would show up
    // here.
    EXPECT_TRUE(mine == g_random);
}
