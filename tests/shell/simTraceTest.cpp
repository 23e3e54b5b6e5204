// The run summary of corvane-simtrace from a simulator trace.
#include <gtest/gtest.h>

#include <sstream>

#include "simTrace.h"

namespace {

// The tail number is what follows the last separator, so "A | B | EZY45KP" counts for EZY45KP.
// Later lines find their tail through the object number: 100 leads to KLM1234 with two moves. Two
// created less one removed leaves one object. The move of the unknown object 999 adds no tail and
// is not counted as skipped; only the line that is not JSON is.
TEST(SimTraceSummary, CountsPerTailNumberAndTheObjectsLeft)
{
    std::istringstream trace(
        R"({"frame":0,"kind":"flightStarted","object":0,"time":0.0})" "\n"
        R"({"frame":3,"kind":"created","object":100,"text":"FSLTL B738 KLM | KLM1234","latitude":52.3})" "\n"
        R"({"frame":4,"kind":"moved","object":100})" "\n"
        R"({"frame":5,"kind":"moved","object":100})" "\n"
        R"({"frame":6,"kind":"created","object":101,"text":"A | B | EZY45KP"})" "\n"
        R"({"frame":7,"kind":"moved","object":999})" "\n"
        "not json\n"
        R"({"frame":8,"kind":"removed","object":100,"text":"KLM1234"})" "\n");
    const simtrace::Summary summary = simtrace::summarize(trace);
    ASSERT_EQ(summary.tails.size(), 2u);
    EXPECT_EQ(summary.tails.at("KLM1234").created, 1);
    EXPECT_EQ(summary.tails.at("KLM1234").moves, 2);
    EXPECT_EQ(summary.tails.at("KLM1234").removed, 1);
    EXPECT_EQ(summary.tails.at("EZY45KP").removed, 0) << "the tail number follows the last separator";
    EXPECT_EQ(summary.objectsLeft, 1);
    EXPECT_EQ(summary.skipped, 1);
    const std::string text = simtrace::summaryText(summary);
    EXPECT_NE(text.find("objects left: 1"), std::string::npos);
    EXPECT_NE(text.find("KLM1234"), std::string::npos);
}

// Without lines the text must say so in words.
TEST(SimTraceSummary, AnEmptyTraceSaysNothingWasCreated)
{
    std::istringstream trace("");
    EXPECT_NE(simtrace::summaryText(simtrace::summarize(trace)).find("no AI object was created"), std::string::npos);
}

} // namespace
