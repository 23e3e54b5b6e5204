/*
 * Tests which aircraft types can lend liveries to a type that has none, either for all airlines or
 * for a single one. Each test sets the global type groups first and then calls build, which fills
 * g_liveries and derives the lookup tables from both. The lookups then read these tables and, when
 * they give nothing, the list of types in the small category. The groups have to be in place
 * before build, while the category list is read at each lookup and can be changed afterwards.
 */
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/settings.h"
#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"
#include "liveries/liveryTables.h"
#include "liveries/similarTypes.h"
#include "refdata/dbase.h"

class SimilarTypes : public LiveryFixture {
protected:
    // Tables from these (airline, type) liveries, one title each.
    void build(const std::vector<std::pair<std::string, std::string>>& liveries)
    {
        // The title joins airline and type, as in "KLM A321", so different pairs get different
        // titles.
        for (const auto& [airline, type] : liveries) g_liveries.emplace_back(0, airline, type, false, airline + " " + type, "", false);
        g_liveries.sort();
        lf_buildAirlineTable();
        lf_buildMatchTables();
        lf_buildModelTables();
        gf_buildSimilarModels();
    }
    using Types = std::vector<std::string>;
};

TEST_F(SimilarTypes, ATypeIsAKeyWhenAnotherMemberOfItsGroupHasLiveries)
{
    g_similarTypeGroups = {{"A320", "A321", "B738"}};
    build({{"KLM", "A321"}});
    // A320 and B738 become keys because A321 can lend to them. A321 does not, as neither of the
    // other two has liveries.
    EXPECT_EQ(g_similarTypes.size(), 2u);
    EXPECT_EQ(gf_similarTypes("A320"), Types{"A321"});
    EXPECT_EQ(gf_similarTypes("B738"), Types{"A321"});
    EXPECT_EQ(g_similarTypes.count("A321"), 0u);
    EXPECT_NE(logText().find("2 similar model definitions"), std::string::npos);
}

TEST_F(SimilarTypes, ListsKeepGroupOrderAndTheSmallestTextWinsForATypeInTwoGroups)
{
    g_similarTypeGroups = {{"A319", "A320", "A321"}, {"A320", "B738"}};
    build({{"KLM", "A319"}, {"KLM", "A321"}, {"TRA", "B738"}});
    EXPECT_EQ(gf_similarTypes("A320"), (Types{"A319", "A321"}));  // "A320,A319,A321" < "A320,B738"
    EXPECT_EQ(gf_similarTypes("A320"), (Types{"A319", "A321"}));  // RANDOM off: the same every time
    // A320 is in this group as well but has no liveries, so only A321 is left.
    EXPECT_EQ(gf_similarTypes("A319"), Types{"A321"});
}

TEST_F(SimilarTypes, AnAirlineGetsTheSimilarTypesItHasLiveriesOf)
{
    g_similarTypeGroups = {{"B737", "B738", "B739"}};
    build({{"KLM", "B738"}, {"KLM", "B737"}, {"TRA", "B738"}, {"ALL", "B737"}, {"ALL", "B738"}, {"ALL", "B739"}});
    // B737 comes first as in the group, although KLM's B738 is given first above.
    EXPECT_EQ(gf_similarTypesOfAirline("KLM", "B739"), (Types{"B737", "B738"}));
    EXPECT_EQ(gf_similarTypesOfAirline("TRA", "B737"), Types{"B738"});
    EXPECT_TRUE(gf_similarTypesOfAirline("KLM", "B738").empty());  // it has liveries of the type itself
    EXPECT_EQ(g_airlineSimilarTypes.count("ALL"), 0u);             // liveries of every key type
    EXPECT_TRUE(gf_similarTypesOfAirline("ALL", "B739").empty());
    EXPECT_TRUE(gf_similarTypesOfAirline("XXX", "B739").empty());
}

TEST_F(SimilarTypes, WithoutSimilarTypesASmallCategoryLendsOneOfItsTypes)
{
    g_similarTypeGroups = {};
    build({{"PVT", "PA28"}, {"PVT", "C172"}, {"UAE", "B77W"}});
    g_categoryTypes[0] = {"C172", "PA28"};  // as the category report fills it
    // With RANDOM off the first type of the category list is taken.
    EXPECT_EQ(gf_similarTypes("C152"), Types{"C172"});
    EXPECT_TRUE(gf_similarTypes("B744").empty());  // Heavy: nothing, though B77W has liveries
    g_categoryTypes[0].clear();
    EXPECT_TRUE(gf_similarTypes("C152").empty());  // never the pick of an earlier call

    g_categoryTypes[0] = {"C172", "PA28"};
    RANDOM.current = true;
    // The fixed seed makes the 50 picks the same in each run, and they are enough to meet both
    // types.
    gf_seedRandom(7);
    std::set<std::string> picks;
    for (int i = 0; i < 50; ++i) {
        const Types pick = gf_similarTypes("C152");
        ASSERT_EQ(pick.size(), 1u);
        picks.insert(pick[0]);
    }
    EXPECT_EQ(picks, (std::set<std::string>{"C172", "PA28"}));
}
