/*
 * Checks how stand ids come about: the prefix from a parking's name code, the handing out of
 * repeated ids by size, and the order for writing. lf_airport sets up stands as they are after
 * reading, and lf_ids lists the ids in stand order, so a test sees both names and places.
 */
#include "airportdata/standIds.h"

#include "apfTestSupport.h"

namespace {

// Stands as the reader makes them: the id, the radius, and whether the id took a suffix letter.
ApfData lf_airport(std::initializer_list<std::tuple<const char*, double, bool>> stands)
{
    ApfData data;
    for (const auto& [id, radius, duplicate] : stands) {
        Stand s = gf_testStand(id, 51.0, -1.0, radius);
        s.duplicateId = duplicate;
        data.stands.push_back(s);
    }
    return data;
}

std::vector<std::string> lf_ids(const ApfData& data)
{
    std::vector<std::string> ids;
    for (const Stand& s : data.stands) ids.push_back(s.id);
    return ids;
}

}  // namespace

TEST(StandIds, PrefixOfEveryCodeGroup)
{
    // Only the low six bits count, so 64 + 12 reads like 12. From 12 on the prefix is the
    // character code + 53: 12 gives 65, which is A, and 38 gives 91, the bracket behind Z.
    const std::pair<uint32_t, std::string> rows[] = {
        {0, ""},   {1, "r"},   {2, "p"},   {3, "np"},  {4, "ep"},  {5, "sep"}, {6, "sp"},
        {7, "swp"}, {8, "wp"}, {9, "nwp"}, {10, "g"},  {11, ""},   {12, "A"},  {37, "Z"},
        {38, "["}, {63, "t"}, {64 + 12, "A"},
    };
    for (const auto& [code, prefix] : rows) EXPECT_EQ(lf_parkingNamePrefix(code), prefix) << code;
}

TEST(StandIds, RenamingHandsIdsOutBySize)
{
    struct Row {
        const char* name;
        ApfData data;
        std::vector<std::string> ids;
    };
    // Each group is ranked by itself and no stand changes its place. Of the B2 stands 30 m takes
    // B2, 20 m takes B2a and 10 m takes B2b, even with A1 stands in between.
    const Row rows[] = {
        {"three A1 of 20, 30, 25 m", lf_airport({{"A1", 20, false}, {"A1a", 30, true}, {"A1b", 25, true}}),
         {"A1b", "A1", "A1a"}},
        {"equal radii keep their order", lf_airport({{"p3", 20, false}, {"p3a", 20, true}}), {"p3", "p3a"}},
        {"two groups one after the other",
         lf_airport({{"A1", 10, false}, {"B2", 10, false}, {"A1a", 20, true}, {"B2a", 30, true}, {"B2b", 20, true},
                     {"C7", 50, false}}),
         {"A1a", "B2b", "A1", "B2", "B2a", "C7"}},
        {"no repeated ids", lf_airport({{"A2", 10, false}, {"A1", 20, false}}), {"A2", "A1"}},
        {"a bare number", lf_airport({{"7", 10, false}, {"7a", 40, true}}), {"7a", "7"}},
    };
    // Copied on purpose, since the renaming changes the data in place and rows is const.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        lf_renameDuplicateIds(row.data);
        EXPECT_EQ(lf_ids(row.data), row.ids);
        for (const Stand& s : row.data.stands) EXPECT_FALSE(s.duplicateId);
    }
}

TEST(StandIds, WritingOrderIsByteOrder)
{
    ApfData data = lf_airport({{"helipad1", 10, false}, {"a1", 10, false}, {"A2", 10, false}, {"A10", 10, false},
                               {"7", 10, false}, {"B1", 10, false}, {"A1a", 10, false}, {"A1", 10, false}});
    gf_sortStandsById(data.stands);
    // Digits come before capitals and capitals before small letters. Numbers are not compared as
    // numbers, so A10 precedes A2.
    EXPECT_EQ(lf_ids(data), (std::vector<std::string>{"7", "A1", "A10", "A1a", "A2", "B1", "a1", "helipad1"}));
}
