/*
 * Runs tables of inputs through the text helpers, which split and trim lists, cut out quoted text,
 * format numbers and compare strings. The helpers keep no state between calls that these tests
 * depend on, so rows can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include "core/textFileStrings.h"

using Items = std::vector<std::string>;

TEST(TextStrings, Splits)
{
    struct Row { const char* name; std::string text; Items comma; };
    // What follows the last separator is an item if it has at least one character, even a blank:
    // "c," ends with c, but "a, " ends with an empty item. Trimming therefore comes after the
    // split.
    const Row rows[] = {
        {"empty and trimmed items", " a , b,,c,", {"a", "b", "", "c"}},
        {"empty text", "", {}},
        {"blank last item stays", "a, ", {"a", ""}},
        {"single", "x", {"x"}},
        {"only a separator", ",", {""}},
        {"tabs and line ends trimmed", "\ta\r\n,b", {"a", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_splitCommaList(row.text), row.comma);
        std::string semicolons = row.text;
        // The same rows with the separator swapped, so both splitters must follow the same rules.
        for (char& c : semicolons) if (c == ',') c = ';';
        EXPECT_EQ(gf_splitSemicolonList(semicolons), row.comma);
    }
}

TEST(TextStrings, TrimsAndQuotes)
{
    struct Row { const char* name; std::string actual, expected; };
    // gf_trimCommaList changes its argument in place; the lambda works on a copy and returns it
    // for the table.
    auto trimmedList = [](std::string text) { gf_trimCommaList(text); return text; };
    // The helpers run while this table is built, and the loop just compares. Quoted text lies
    // between the first two quotes; with no quote the whole text comes back, with a single one
    // nothing does.
    const Row rows[] = {
        {"trim", gf_trim(" \t x y \r\n"), "x y"},
        {"trim of blanks only", gf_trim(" \r\n\t"), ""},
        {"comma list with blanks", trimmedList("a, b ,c"), "a,b,c"},
        {"comma list without blanks", trimmedList("a,b"), "a,b"},
        {"blank without comma stays", trimmedList("a b"), "a b"},
        {"quoted", gf_quotedText("title=\"Airbus A320\""), "Airbus A320"},
        {"no quote", gf_quotedText("Airbus"), "Airbus"},
        {"no second quote", gf_quotedText("\"ab"), ""},
        {"quote last", gf_quotedText("ab\""), ""},
        {"adjacent quotes", gf_quotedText("a\"\"b"), ""},
        {"float whole", gf_floatText(24.0f), "24"},
        {"float half", gf_floatText(0.5f), "0.5"},
        {"float negative whole", gf_floatText(-1.0f), "-1"},
        {"float rounded", gf_floatText(2.34f), "2.3"},
        {"lat lon", gf_latLonText({52.3, 4.76}), "52.300000,4.760000"},
        {"lat lon negative", gf_latLonText({-33.9461, 151.1772}), "-33.946100,151.177200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(TextStrings, ColonsAndMatches)
{
    struct Row { const char* text; const char* before; const char* after; };
    // A second colon voids the part after the first: "a:b:c" gives "a" and an empty rest, not
    // "b:c".
    const Row rows[] = {{"DLH:1234", "DLH", "1234"}, {"DLH", "DLH", ""}, {"a:b:c", "a", ""}, {":x", "", "x"}, {"", "", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Filled beforehand to prove that the output is overwritten even when there is no colon.
        std::string after = "stale";
        EXPECT_EQ(gf_splitAtColon(row.text, after), row.before);
        EXPECT_EQ(after, row.after);
    }
    EXPECT_TRUE(gf_equalsStarred("DLH12", "DLH12*"));
    EXPECT_FALSE(gf_equalsStarred("DLH12", "DLH12"));
    // The star is no wildcard: the second text must be the first one plus a star.
    EXPECT_FALSE(gf_equalsStarred("DLH12", "DLH1*"));
    EXPECT_TRUE(gf_matchesUpperCase("A320-200", "a320-200"));
    EXPECT_FALSE(gf_matchesUpperCase("A320", "a321"));
    EXPECT_FALSE(gf_matchesUpperCase("ZÜRICH", "zürich"));  // only ASCII letters change
    EXPECT_TRUE(gf_contains("KLM1234", "M12"));
    EXPECT_FALSE(gf_contains("KLM", "KLM1"));
}
