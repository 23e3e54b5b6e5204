// The user aircraft: position records, the one-second packet, title and model.
#include <gtest/gtest.h>

#include <map>

#include "simlink/ids.h"
#include "simlink/records.h"
#include "simLinkFixture.h"

namespace {

// Values are given by position, so a changed field order in UserAircraftData would shift them
// without a compile error. The time stays fixed at 3600 seconds into day 22 of 2025, so
// consecutive records differ only in place and altitude.
UserAircraftData at(double latitude, double longitude, double altitude = 300) {
    return UserAircraftData{latitude, longitude, 0, 0, 0, altitude, 0, 0, 3600, 22, 2025, 0};
}

// The second tick and the user's position arrive by separate requests. The test first asks for the
// packet alone, so the tick must appear while the position is still unknown, and then adds the
// position request.
TEST_F(SimLinkTest, OnceASecondPacketTicksAndKnowsThePosition) {
    connect();
    m_sim->startFlight();
    gf_requestUserOnGroundEverySecond();
    frames(31);  // one simulated second at 30 frames
    // exchange reads the flag and clears it in one step; without the clearing, the later checks
    // would see this same tick again.
    EXPECT_TRUE(g_secondTick.exchange(false));
    EXPECT_FALSE(g_userPositionKnown.load());  // no position record yet
    gf_requestUserPosition();
    frames(30);
    EXPECT_TRUE(g_secondTick.exchange(false));
    EXPECT_TRUE(g_userPositionKnown.load());
    EXPECT_TRUE(g_userOnGround.load());
    frames(15);
    EXPECT_FALSE(g_secondTick.load());  // half a second later: no new tick
    const UserAircraftData user = gf_userAircraft();
    EXPECT_NEAR(user.latitude, 50.0333, 1e-9);
    EXPECT_NEAR(user.heading, 1.0, 1e-9);
    EXPECT_EQ(user.year, 2025);
    EXPECT_EQ(g_userObjectId.load(), 1u);
    // 1737507600 is 01:00:00 UTC on 22 January 2025, the fixture's start time of day 22 and 3600
    // seconds.
    EXPECT_EQ(g_simUtcSeconds.load(), 1737507600 + 1);  // zulu time moved on by the first second
}

// A title and a model travel from the simulated aircraft through the link to the window text, the
// stored wing span and the log. The flight must be running before the aircraft information is
// requested, and one more frame brings the answers.
TEST_F(SimLinkTest, TitleAndModelAnswersSetTypeAndWingspan) {
    // The hook answers in nautical miles while the log shows metres: 9.6 * 1.85 is 17.76 metres,
    // divided by 1852 for the hook and logged as 17.8.
    g_simLinkHooks.halfWingspan = [](const std::string& type) { return type == "A20N" ? 9.6 / 1852 * 1.85 : 0.0; };
    g_simLinkHooks.maxHalfWingspan = [] { return 0.05; };
    g_simLinkHooks.typeCategory = [](const std::string&) { return 2; };
    g_simLinkHooks.categoryName = [](int c) { return c == 2 ? std::string("Large") : std::string("?"); };
    m_sim->setUserAircraft("Airbus A320neo Lufthansa", "ATCCOM.AC_MODEL_A20N.0.text");
    connect();
    flightRunning();
    gf_requestUserAircraftInfo();
    frames(1);
    EXPECT_EQ(gf_userTitle(), "Airbus A320neo Lufthansa");
    EXPECT_EQ(gf_displayText(MainWindow::userAircraftText), "Airbus A320neo Lufthansa");
    EXPECT_TRUE(MainWindow::userAircraftKnown.load());
    ASSERT_TRUE(gf_userHalfWingspan().has_value());
    const std::string text = log();
    EXPECT_NE(text.find("SimConnect: User aircraft title: Airbus A320neo Lufthansa"), std::string::npos);
    EXPECT_NE(text.find("SimConnect: User aircraft model: A20N, half wing span: 17.8 meter, category: Large"),
              std::string::npos)
        << text;
}

// Records are handed straight to the handler on the test's own thread, with no connection open, so
// each effect can be checked at once without waiting.
TEST_F(SimLinkTest, PositionRecordsStoreClampAndDetectTeleports) {
    lf_onUserPosition(at(0, 0), 1);  // before a flight: in the null box
    // The jump from 0, 0 to here is thousands of miles, yet it must not restart the run, because
    // the earlier record was not a real position. The altitude of -12 must be stored as 0.
    lf_onUserPosition(at(50.0, 8.5, -12), 1);
    EXPECT_TRUE(exits().empty());  // the first real record never counts as a teleport
    EXPECT_EQ(gf_userAircraft().altitude, 0.0);
    lf_onUserPosition(at(50.1, 8.5), 1);  // 6 nm
    EXPECT_TRUE(exits().empty());
    // One minute of latitude is one nautical mile, so adding 11/60 degree moves the aircraft 11
    // miles, against 6 in the accepted step before. The new object id 7 must be stored although
    // this record asks for a restart.
    lf_onUserPosition(at(50.1 + 11.0 / 60, 8.5), 7);  // 11 nm north
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 45);
    EXPECT_NE(log().find("Teleport\r\n"), std::string::npos);
    EXPECT_EQ(g_userObjectId.load(), 7u);
}

// The same rule is checked through the whole link. flightRunning must come first so that a real
// position is already stored; the jump then covers more than 100 nautical miles, as 1.68 degrees
// of latitude alone are about 101.
TEST_F(SimLinkTest, TeleportInTheSimulatorRestartsTheRun) {
    connect();
    flightRunning();
    m_sim->teleportUser(48.35, 11.78);
    gf_requestUserPosition();
    frames(1);
    ASSERT_EQ(exits().size(), 1u);
    EXPECT_EQ(exits()[0].reason, ExitReason::RESTART);
    EXPECT_EQ(exits()[0].countdown, 45);
}

TEST_F(SimLinkTest, StandUnderTheUserIsShown) {
    std::string stand = "V106";
    // The lambda holds a reference to stand, so clearing the string below changes what the next
    // position record gets as its answer.
    g_simLinkHooks.userStand = [&](double, double) { return stand; };
    lf_onUserPosition(at(50.0, 8.5), 1);
    EXPECT_EQ(gf_displayText(MainWindow::userStandText), "V106");
    stand.clear();
    lf_onUserPosition(at(50.0, 8.5), 1);
    EXPECT_EQ(gf_displayText(MainWindow::userStandText), "");
}

// Days of the year count from 1: day 1 of 1970 at second 0 gives 0, and day 60 of 2024 is 31 days
// of January plus 29 of February.
TEST(SimUtcSeconds, CountsDaysByTheGregorianCalendar) {
    EXPECT_EQ(gf_simUtcSeconds(2025, 22, 3600), 1737507600);
    EXPECT_EQ(gf_simUtcSeconds(2024, 60, 0), 1709164800);  // 29 February
    EXPECT_EQ(gf_simUtcSeconds(1970, 1, 0), 0);
}

// The limit counts bytes, not characters. When it falls inside a sequence the whole character
// goes: 45 letters and a four-byte character are 49 bytes, so a limit of 48 leaves the 45 letters.
TEST(CutUtf8, NeverSplitsACodePoint) {
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string sixty(60, 'x');
    // The final b is a literal of its own because a hex escape takes in every hex digit that
    // follows, and b is one.
    const std::string umlauts = std::string(47, 'a') + "\xC3\xBC" + "b";  // the 48th byte starts a 2-byte ü
    const Row rows[] = {
        {"short", "abc", "abc"},
        {"ascii60", sixty, std::string(48, 'x')},
        {"splitSequence", umlauts, std::string(47, 'a')},
        {"exactly48", std::string(46, 'a') + "\xC3\xBC", std::string(46, 'a') + "\xC3\xBC"},
        {"fourByteSequence", std::string(45, 'a') + "\xF0\x9F\x9B\xAB" + "b", std::string(45, 'a')},
        // No UTF-8 at all: a run of continuation bytes is not cut back to nothing.
        {"continuationRun", std::string(60, '\x80'), std::string(48, '\x80')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_cutUtf8(row.text, 48), row.expected);
    }
}

// An empty title is logged but must not overwrite the stored one, so the 48 letters from the first
// call remain.
TEST_F(SimLinkTest, TitleIsCutTo48BytesAndEmptyOnesIgnored) {
    lf_onUserTitle(std::string(60, 'T'));
    EXPECT_EQ(gf_userTitle(), std::string(48, 'T'));
    EXPECT_EQ(gf_displayText(MainWindow::userAircraftText), std::string(48, 'T'));
    lf_onUserTitle("");
    EXPECT_EQ(gf_userTitle(), std::string(48, 'T'));
    EXPECT_NE(log().find("! title of your ac is empty?"), std::string::npos);
}

// One row feeds a title and then a model to the handlers and states what the log and the window
// must show afterwards.
struct ModelCase {
    // Becomes the last part of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* title;
    const char* model;
    const char* line;  // the logged model line; empty: none
    // Stands for two results that must agree: the window's known flag, and the absence of a "wing
    // span unknown" message in the log.
    bool known;
};

// The rows cover the ways to a type: the text after the AC_MODEL_ marker, a bare 737 refined to
// B739 by a title with 737-900, and a type found in the title when the model gives none. The plain
// 737 has no entry in the wing span table and stays unknown, while the camera pod counts as known
// without a model line.
const ModelCase kModelCases[] = {
    {"textMarker", "", "TT:ATCCOM.AC_MODEL_B738.0.text", "SimConnect: User aircraft model: B738, half wing span: "
                                                         "17.9 meter, category: 2", true},
    {"threeLetterType", "", "ATCCOM.AC_MODEL_DH8.0.text", "SimConnect: User aircraft model: DH8, half wing span: "
                                                          "13.0 meter, category: 2", true},
    {"dg737900", "PMDG DG 737-900 KLM", "737", "SimConnect: User aircraft model: B739, half wing span: 17.9 meter, "
                                               "category: 2", true},
    {"plain737", "some 737", "737", "SimConnect: User aircraft model: 737, category: 2", false},
    {"aerosoftTitle", "Aerosoft A320 Lufthansa", "LONGMODEL",
     "SimConnect: User aircraft model deduced from title: A320, half wing span: 17.0 meter, category: 2", true},
    {"shortModelBeforeMarker", "", "B7.0.text", "SimConnect: User aircraft model: B7.0.text, category: 2", false},
    {"cameraPod", "", "camerapod", "", true},
};

// Deriving from the fixture gives every row its own SetUp, with fresh link state and an empty exit
// list.
class ModelTest : public SimLinkTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelTest, DeducesTheUserType) {
    const ModelCase& row = GetParam();
    // Static storage lets the lambda below use the map without capturing it. The values are metres
    // divided by 1852, so 17.9 / 1852 is logged as 17.9 meter.
    static const std::map<std::string, double> halves = {
        {"B738", 17.9 / 1852}, {"B739", 17.9 / 1852}, {"DH8", 13.0 / 1852}, {"A320", 17.0 / 1852}, {"E190", 14.3 / 1852}};
    // A half wing span of 0.0 tells the link that the type is not known.
    g_simLinkHooks.halfWingspan = [](const std::string& type) {
        auto it = halves.find(type);
        return it == halves.end() ? 0.0 : it->second;
    };
    g_simLinkHooks.maxHalfWingspan = [] { return 40.0 / 1852; };
    g_simLinkHooks.typeCategory = [](const std::string&) { return 2; };
    // The title goes in before the model because some rows can get their type only from the stored
    // title.
    lf_onUserTitle(row.title);
    lf_onUserModel(row.model);
    const std::string text = log();
    // The appended line end makes the match reach the end of the logged line, so extra text after
    // the category would fail the row.
    if (*row.line) EXPECT_NE(text.find(std::string(row.line) + "\r\n"), std::string::npos) << text;
    else EXPECT_EQ(text.find("User aircraft model"), std::string::npos);
    EXPECT_EQ(MainWindow::userAircraftKnown.load(), row.known);
    EXPECT_EQ(text.find("wing span unknown") == std::string::npos, row.known);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelTest, ::testing::ValuesIn(kModelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two unusable models take different fallbacks: "B.0.text" raises error 73 and takes the largest
// half wing span, 0.02, while an empty model takes that of CRJ7, 0.006.
TEST_F(SimLinkTest, ModelWithoutUsableTextShowsErrorAndGoesOn) {
    g_simLinkHooks.maxHalfWingspan = [] { return 0.02; };
    EXPECT_NO_THROW(lf_onUserModel("B.0.text"));
    EXPECT_EQ(errorText(), "73: It looks like you have not selected an aircraft as user vehicle");
    EXPECT_FALSE(MainWindow::userAircraftKnown.load());
    EXPECT_DOUBLE_EQ(*gf_userHalfWingspan(), 0.02);
    gf_clearError();  // a passing text does not show over an error
    g_simLinkHooks.halfWingspan = [](const std::string& type) { return type == "CRJ7" ? 0.006 : 0.0; };
    lf_onUserModel("");
    EXPECT_EQ(gf_displayText(MainWindow::userAircraftText), "Unknown (encrypted?) aircraft");
    EXPECT_DOUBLE_EQ(*gf_userHalfWingspan(), 0.006);
    EXPECT_NE(log().find("171: No model info from your user aircraft received in SimConnect, CRJ7 is taken instead"),
              std::string::npos);
}

// Sizes are tested at the boundary, 95 against 96 bytes and a full ground record against one a
// byte shorter. The ATC ID has no terminator, so its reader must stop at the field's 32 bytes.
TEST(Records, ShortRecordsAreRefusedAndTextsBounded) {
    std::vector<std::byte> bytes(95);
    EXPECT_FALSE(gf_readUserAircraft(bytes).has_value());
    bytes.resize(96);
    EXPECT_TRUE(gf_readUserAircraft(bytes).has_value());
    std::vector<std::byte> ground(AI_GROUND_WIRE_SIZE, std::byte{'A'});  // an ATC ID without NUL
    auto data = gf_readAiGround(ground);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->atcId, std::string(32, 'A'));
    ground.pop_back();
    EXPECT_FALSE(gf_readAiGround(ground).has_value());
    const char model[] = "B738";
    EXPECT_EQ(gf_readFixedText(std::as_bytes(std::span(model)), 32), "B738");
    // The span of 4 leaves out the array's NUL, so the end of the record has to end the text.
    EXPECT_EQ(gf_readVariableText(std::as_bytes(std::span(model, 4))), "B738");  // no NUL within the record
}

// The counts tie the requested data to the record layouts. ATC ID must stay last, and an id
// without a definition yields an empty list.
TEST(Records, DefinitionsMatchTheirRecords) {
    EXPECT_EQ(gf_datumsOf(DEF_USER_AIRCRAFT).size(), 12u);
    EXPECT_EQ(gf_datumsOf(DEF_AI_POSITION).size(), 8u);
    EXPECT_EQ(gf_datumsOf(DEF_AI_GROUND).back().name, "ATC ID");
    EXPECT_TRUE(gf_datumsOf(406).empty());
}

}  // namespace
