/*
 * Checks that version texts and JSON objects are parsed into three numbers and that versions are
 * ordered by them. Unusable text gives 0.0.0 and no exception, so callers see the failure just in
 * the value.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/version.h"

namespace {

TEST(Version, ParseTextAndJson)
{
    struct Row {
        const char* name;
        std::string text;
        Version expected;
    };
    // Plain text needs three runs of digits with a single non-digit between them and nothing
    // after. Numbers are taken in order up to the first unusable one: "1.2.99999999999" keeps
    // 1.2.0, and a JSON minor given as a string leaves 4.0.0 although patch is 3. Leading zeros do
    // not count towards the 32-bit limit.
    const Row rows[] = {
        {"program version", "10.4.3", {10, 4, 3}},
        {"two digits of patch", "2.0.11", {2, 0, 11}},
        {"any non-digit separator", "10-4-3", {10, 4, 3}},
        {"a run of digits is no version", "12345", {0, 0, 0}},
        {"digits cannot stand in for separators", "1234567", {0, 0, 0}},
        {"two parts", "10.4", {0, 0, 0}},
        {"trailing text", "10.4.3 beta", {0, 0, 0}},
        {"empty", "", {0, 0, 0}},
        {"first number beyond 32 bits", "99999999999.1.1", {0, 0, 0}},
        {"last number beyond 32 bits", "1.2.99999999999", {1, 2, 0}},
        {"long zero-padded numbers", std::string(200000, '0') + "10.4.3", {10, 4, 3}},
        {"long run of digits", std::string(200000, '1'), {0, 0, 0}},
        {"long text with separators", std::string(200000, '1') + ".1.1", {0, 0, 0}},
        {"separator at the end", "10.4.", {0, 0, 0}},
        {"two separators in a row", "10..4.3", {0, 0, 0}},
        {"json", R"({"major": 1, "minor": 2, "patch": 3})", {1, 2, 3}},
        {"json with only major", R"({"major": 1})", {1, 0, 0}},
        {"json member not a number", R"({"major": 4, "minor": "2", "patch": 3})", {4, 0, 0}},
        {"json number beyond 32 bits", R"({"major": 7, "minor": 99999999999, "patch": 3})", {7, 0, 0}},
        {"json array", "[1,2,3]", {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Version parsed = gf_parseVersion(row.text);
        EXPECT_EQ(parsed, row.expected) << parsed.text();
    }
}

TEST(Version, TextAndOrder)
{
    EXPECT_EQ(Version{}.text(), "0.0.0");
    // Names the current version, so raising g_programVersion means changing this test too.
    EXPECT_EQ(g_programVersion.text(), "10.4.3");
    EXPECT_LT((Version{10, 4, 2}), g_programVersion);
    EXPECT_LT(g_programVersion, (Version{10, 5, 0}));
    EXPECT_LT(g_programVersion, (Version{11, 0, 0}));
    // Major decides first and as a number; compared as text, "9" would come after "10".
    EXPECT_LT((Version{9, 99, 99}), (Version{10, 0, 0}));
}

}  // namespace
