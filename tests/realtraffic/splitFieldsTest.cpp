// The datagram split: each "," ends a field; the text after the last comma is a field only when not
// empty; an empty text is one empty field. The split reads sixteen bytes at a time, so commas around
// the block edges matter.
#include "realtraffic/trafficReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lf_split(const std::string& text) {
    std::vector<std::string_view> fields;
    lf_splitFields(text, fields);
    return {fields.begin(), fields.end()};
}

// The rule, one byte at a time.
std::vector<std::string> lf_reference(const std::string& text) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : text) {
        if (c == ',') {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty() || fields.empty()) fields.push_back(current);
    return fields;
}

}  // namespace

TEST(SplitFields, EdgeCases) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> fields;
    } rows[] = {
        {"empty text", "", {""}},
        {"one field", "RTTFC", {"RTTFC"}},
        {"a lone comma", ",", {""}},
        {"leading comma", ",a", {"", "a"}},
        {"trailing comma", "a,b,", {"a", "b"}},
        {"doubled commas", "a,,b", {"a", "", "b"}},
        {"only commas", ",,,", {"", "", ""}},
        {"comma at byte 15", std::string(15, 'x') + ",y", {std::string(15, 'x'), "y"}},
        {"comma at byte 16", std::string(16, 'x') + ",y", {std::string(16, 'x'), "y"}},
        {"comma at byte 17", std::string(17, 'x') + ",y", {std::string(17, 'x'), "y"}},
        {"16 bytes ending in a comma", std::string(15, 'x') + ",", {std::string(15, 'x')}},
        {"32 commas", std::string(32, ','), std::vector<std::string>(32, "")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lf_split(row.text), row.fields);
    }
}

TEST(SplitFields, EveryCommaPlaceAroundTheBlockEdges) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t a = 0; a < length; ++a) {
            for (std::size_t b = a; b < length; b += 3) {
                std::string text(length, 'x');
                text[a] = ',';
                text[b] = ',';
                SCOPED_TRACE(text);
                ASSERT_EQ(lf_split(text), lf_reference(text));
            }
        }
    }
}

// The split also tells whether the text holds a blank (only then is the vehicle text looked for), also
// for a blank in the bytes after the last whole block of sixteen.
TEST(SplitFields, FindsABlankAnywhere) {
    std::vector<std::string_view> fields;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string text(length, 'x');
        if (length > 2) text[length / 2] = ',';
        SCOPED_TRACE(text);
        EXPECT_FALSE(lf_splitFields(text, fields));
        for (std::size_t at = 0; at < length; ++at) {
            std::string blank = text;
            blank[at] = ' ';
            ASSERT_TRUE(lf_splitFields(blank, fields)) << at;
        }
    }
}
