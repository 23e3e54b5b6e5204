/*
 * Checks which livery title an aircraft gets and at which of six search steps it is found. SetUp()
 * loads the catalogue, after which a test sets MATCHING_DEPTH, RANDOM, LOG or a hook, and calls
 * gf_matchLivery() or gf_matchParkedLivery() on an aircraft made by lf_aircraft(). The result is
 * written into that aircraft, so a reused one carries its title and flags into the next call. The
 * counters in g_matchesAtStep are shared by successive calls, which is why several tests compare
 * them with a snapshot taken before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/random.h"
#include "core/settings.h"
#include "liveries/liveryFixture.h"
#include "liveries/matching.h"
#include "liveries/regcodes.h"

namespace {

// Fills the fields the search reads and leaves the title empty, as a title already set would be
// kept. The log checks look for text in the line of a match and for shortText in the line for a
// parked aircraft without one.
LiveryAircraft lf_aircraft(std::string_view airline, std::string_view type, std::string_view registration,
                           int32_t category, bool cargo = false)
{
    LiveryAircraft aircraft;
    aircraft.airline = airline;
    aircraft.type = type;
    aircraft.registration = registration;
    aircraft.category = category;
    aircraft.cargo = cargo;
    aircraft.text = "TEST123 ";
    aircraft.shortText = "TEST123 reg airline type";
    return aircraft;
}

// Copies the counters into a plain array that can be compared with == in one go. Step n is at
// index n - 1.
std::array<int32_t, 6> lf_counts()
{
    std::array<int32_t, 6> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = g_matchesAtStep[i];
    return counts;
}

}  // namespace

class Matching : public LiveryFixture {
protected:
    // The override hides the base version from gtest, so it has to call LiveryFixture::SetUp()
    // itself, and before the catalogue is loaded.
    void SetUp() override
    {
        LiveryFixture::SetUp();
        loadCatalogue();
    }
};

TEST_F(Matching, EachStepAndDepth)
{
    // The same numbering as the index of g_categoryTypes.
    constexpr int32_t light = 0, buzjet = 1, large = 2, heavy = 3;
    struct Row {
        const char* name;
        const char* airline;
        const char* type;
        const char* registration;
        int32_t category;
        bool cargo;
        int32_t level;
        const char* title;  // "" for no match
        // Counted from 1; 0 means that no counter may change.
        int32_t step;
    };
    // The level limits how far the search goes: KLM B739 finds nothing at level 2, but at level 3
    // the similar B738 gives a title at step 3. For a generic livery, step 4, the level needed
    // depends on the aircraft: PVT gets one at 2 and Light at 3, while Large and Heavy need 4.
    const Row rows[] = {
        {"registration", "KLM", "B738", "PH-BXA", large, false, 4, "KLM B738 PH-BXA", 1},
        {"registration at level 1", "KLM", "B738", "PH-BXA", large, false, 1, "KLM B738 PH-BXA", 1},
        {"registration without hyphen", "", "A320", "DAIBL", large, false, 4, "Lufthansa A320 D-AIBL", 1},
        {"registration beats cargo", "KLM", "B738", "PH-BXO", large, true, 4, "KLM B738 Orange Pride", 1},
        {"level 1 without registration", "KLM", "B738", "", large, false, 1, "", 0},
        {"airline and type, special avoided", "KLM", "B738", "", large, false, 2, "KLM B738 Skyteam", 2},
        {"airline of the registration", "XXX", "B738", "PH-BXZ", large, false, 2, "KLM B738 Skyteam", 2},
        {"FSLTL livery", "DLH", "A320", "", large, false, 2, "FSLTL_A320_DLH", 2},
        {"similar type needs level 3", "KLM", "B739", "", large, false, 2, "", 0},
        {"similar type of the airline", "KLM", "B739", "", large, false, 3, "KLM B738 Skyteam", 3},
        {"generic Large needs level 4", "EZY", "A320", "", large, false, 3, "", 0},
        {"generic Large", "EZY", "A320", "", large, false, 4, "Generic A320", 4},
        {"private takes generic first", "PVT", "C172", "", light, false, 2, "Generic C172", 4},
        {"private without generic", "PVT", "PA28", "", light, false, 2, "Piper PA28 N123AB", 2},
        {"generic Light at level 3", "ABC", "C172", "", light, false, 3, "Generic C172", 4},
        {"type alone", "ABC", "PA28", "", light, false, 3, "Piper PA28 N123AB", 5},
        {"type alone needs level 3", "ABC", "PA28", "", light, false, 2, "", 0},
        {"similar type alone", "XYZ", "C56X", "", buzjet, false, 3, "NetJets CL60", 6},
        {"a category type stands in", "ABC", "C152", "", light, false, 4, "Cessna 172 private", 6},
        {"Heavy gets no type-alone livery", "UAE", "B744", "", heavy, false, 4, "", 0},
        {"generic Heavy needs level 4", "UAE", "B77W", "", heavy, false, 3, "", 0},
        {"generic Heavy", "UAE", "B77W", "", heavy, false, 4, "Generic B77W", 4},
        {"freighter takes the cargo livery", "KLM", "B744", "", heavy, true, 4, "KLM Cargo B744", 2},
        {"freighter falls back to its airline's passenger livery", "MPH", "B744", "", heavy, true, 4,
         "Martinair B744", 2},
        {"passenger aircraft never gets a cargo livery", "KLM", "B744", "", heavy, false, 4, "", 0},
        {"freighter never takes a passenger livery by type", "ABC", "PA28", "", light, true, 4, "", 0},
        {"no match", "UAE", "A388", "", heavy, false, 4, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MATCHING_DEPTH.current = row.level;
        LiveryAircraft aircraft = lf_aircraft(row.airline, row.type, row.registration, row.category, row.cargo);
        // The rows share the counters, so each row is measured against its own starting point.
        const auto before = lf_counts();
        gf_matchLivery(aircraft);
        EXPECT_EQ(aircraft.liveryTitle, row.title);
        auto expected = before;
        // A row with step 4 raises expected[3] by one. Comparing all six counters also catches a
        // match that is counted twice or at a second step.
        if (row.step > 0) ++expected[row.step - 1];
        EXPECT_EQ(lf_counts(), expected);
        // The flag has to follow the title: true for a title that starts with "FSLTL_", false for
        // other titles and for no match.
        EXPECT_EQ(aircraft.reverseOnTouchdown, std::string_view(row.title).starts_with("FSLTL_"));
    }
}

TEST_F(Matching, AMatchIsLoggedWithItsStep)
{
    LiveryAircraft aircraft = lf_aircraft("KLM", "B738", "", 2);
    gf_matchLivery(aircraft);
    EXPECT_NE(logText().find("\n          TEST123  =2= KLM B738 Skyteam\n"), std::string::npos);
    // The log still holds the line of the first match, so an aircraft with another title is used
    // to show that nothing is written with LOG off.
    LOG.current = false;
    LiveryAircraft quiet = lf_aircraft("EZY", "A320", "", 2);
    gf_matchLivery(quiet);
    EXPECT_EQ(logText().find("=4= Generic A320"), std::string::npos);
}

TEST_F(Matching, AnUncreatableTitleIsNeverReturned)
{
    // Rejects the very title that the search picks for a KLM B738 without registration.
    g_liveryMatchHooks.titleIsUncreatable = [](std::string_view title) { return title == "KLM B738 Skyteam"; };
    LiveryAircraft aircraft = lf_aircraft("KLM", "B738", "", 2);
    // Set beforehand to show that a rejected title leaves the flag as it was, just as it leaves
    // the counters.
    aircraft.reverseOnTouchdown = true;
    const auto before = lf_counts();
    gf_matchLivery(aircraft);
    EXPECT_TRUE(aircraft.liveryTitle.empty());  // no other candidate is tried in this call
    EXPECT_EQ(lf_counts(), before);
    EXPECT_TRUE(aircraft.reverseOnTouchdown);

    LiveryAircraft parked = lf_aircraft("KLM", "B738", "", 2);
    EXPECT_FALSE(gf_matchParkedLivery(parked, "A12", false));
    EXPECT_TRUE(parked.liveryTitle.empty());
}

TEST_F(Matching, ATitleAlreadySetStaysAndIsNotCounted)
{
    for (int32_t level : {1, 4}) {
        SCOPED_TRACE(level);
        MATCHING_DEPTH.current = level;
        LiveryAircraft aircraft = lf_aircraft("KLM", "B738", "", 2);
        // The search itself passes over this title and would pick "KLM B738 Skyteam", so a
        // replaced title would be noticed.
        aircraft.liveryTitle = "KLM B738 Orange Pride";
        const auto before = lf_counts();
        gf_matchLivery(aircraft);
        EXPECT_EQ(aircraft.liveryTitle, "KLM B738 Orange Pride");
        EXPECT_EQ(lf_counts(), before);
    }
}

TEST_F(Matching, TheFsltlMarkStaysWhenALaterCallFindsNothing)
{
    LiveryAircraft aircraft = lf_aircraft("DLH", "A320", "", 2);
    gf_matchLivery(aircraft);
    ASSERT_TRUE(aircraft.reverseOnTouchdown);
    // Without clearing the title the second call would keep it and not search at all. For the A388
    // there is no livery, and a search without result does not take the flag back.
    aircraft.liveryTitle = {};
    aircraft.type = "A388";
    aircraft.category = 3;
    gf_matchLivery(aircraft);
    EXPECT_TRUE(aircraft.liveryTitle.empty());
    EXPECT_TRUE(aircraft.reverseOnTouchdown);
}

TEST_F(Matching, AParkedAircraftTakesItsStandsCargoFlagAndIsNotCounted)
{
    const auto before = lf_counts();
    LiveryAircraft aircraft = lf_aircraft("KLM", "B744", "", 3);
    // The aircraft starts as a passenger one, for which KLM has no B744 livery. The stand's flag
    // has to be taken over before the search by airline and type, or no title would be found.
    EXPECT_TRUE(gf_matchParkedLivery(aircraft, "E17", true));
    EXPECT_EQ(aircraft.liveryTitle, "KLM Cargo B744");
    EXPECT_TRUE(aircraft.cargo);
    EXPECT_FALSE(aircraft.reverseOnTouchdown);

    LiveryAircraft byRegistration = lf_aircraft("KLM", "B738", "PH-BXA", 2);
    EXPECT_TRUE(gf_matchParkedLivery(byRegistration, "D4", true));
    EXPECT_FALSE(byRegistration.cargo);  // the registration decided before the stand was asked

    // A title set earlier counts as success and is logged with "s" in place of a step number.
    LiveryAircraft kept = lf_aircraft("KLM", "B738", "", 2);
    kept.liveryTitle = "KLM B738 Orange Pride";
    EXPECT_TRUE(gf_matchParkedLivery(kept, "D5", false));
    EXPECT_EQ(kept.liveryTitle, "KLM B738 Orange Pride");

    LiveryAircraft none = lf_aircraft("UAE", "A388", "", 3);
    EXPECT_FALSE(gf_matchParkedLivery(none, "F1", false));
    // Covers all four parked calls above, with and without a match: the counters are for live
    // traffic only.
    EXPECT_EQ(lf_counts(), before);

    const std::string log = logText();
    EXPECT_NE(log.find("\n          TEST123  =2= KLM Cargo B744\n"), std::string::npos);
    EXPECT_NE(log.find("\n          TEST123  =1= KLM B738 PH-BXA\n"), std::string::npos);
    EXPECT_NE(log.find("\n          TEST123  =s= KLM B738 Orange Pride\n"), std::string::npos);
    EXPECT_NE(log.find("\nF1      : TEST123 reg airline type no livery match ...\n"), std::string::npos);
}

TEST_F(Matching, SpecialTitlesAreNotPickedAtRandom)
{
    const std::vector<std::string_view> mixed{"KLM B738 Orange Pride", "KLM B738 Skyteam"};
    const std::vector<std::string_view> allSpecial{"KLM B738 Orange Pride", "KLM B738 PH-BXA new colours"};
    LiveryAircraft aircraft = lf_aircraft("KLM", "B738", "", 2);
    // Calls the picking step directly. It passes over special titles, and with nothing else to
    // choose it leaves the title empty.
    lf_pickLivery(aircraft, mixed);
    EXPECT_EQ(aircraft.liveryTitle, "KLM B738 Skyteam");
    lf_pickLivery(aircraft, allSpecial);
    EXPECT_TRUE(aircraft.liveryTitle.empty());
    // Unlike gf_matchLivery(), this step does not keep an earlier title: an empty candidate list
    // clears it.
    aircraft.liveryTitle = "KLM B738 Skyteam";
    lf_pickLivery(aircraft, {});
    EXPECT_TRUE(aircraft.liveryTitle.empty());

    // With RANDOM on the redraws and the final choice among the others never land on a special one.
    RANDOM.current = true;
    // A fixed seed makes the 300 draws the same on each run.
    gf_seedRandom(11);
    // Three of the five are special, including the Transavia one, so only the last two may be
    // picked.
    const std::vector<std::string_view> many{"KLM B738 Orange Pride", "KLM B738 PH-BXA new colours",
                                             "Transavia B738 PH-HSI", "KLM B738 Skyteam", "KLM B738 PH-BXA"};
    std::set<std::string_view> picked;
    // The set must equal both ordinary titles. The many draws are there to let each of them turn
    // up, and to give a special one ample chance to slip through.
    for (int i = 0; i < 300; ++i) {
        lf_pickLivery(aircraft, many);
        picked.insert(aircraft.liveryTitle);
    }
    EXPECT_EQ(picked, (std::set<std::string_view>{"KLM B738 Skyteam", "KLM B738 PH-BXA"}));
}

TEST_F(Matching, TheSummaryListsEveryStepAndTheFailedCreations)
{
    LiveryAircraft aircraft = lf_aircraft("KLM", "B738", "PH-BXA", 2);
    gf_matchLivery(aircraft);
    // One match by registration was made, so the summary must show 1 at step 1 and list the other
    // steps with 0.
    gf_logMatchingSummary();
    std::string log = logText();
    const std::string stars(100, '*');
    // 31 + 38 + 31 = 100, the width of the closing line of stars.
    const std::string side(31, '*');  // 100 characters wide with the title and its two blanks
    EXPECT_NE(log.find("\n\n" + side + " live traffic livery matching summary " + side + "\nMatches at step: \n"),
              std::string::npos);
    EXPECT_NE(log.find("\nMatches at step: \n  1: 1\n  2: 0\n  3: 0\n  4: 0\n  5: 0\n  6: 0\n" + stars + "\n\n"),
              std::string::npos);
    // Without failed creations the heading is left out too.
    EXPECT_EQ(log.find("Could not be created"), std::string::npos);

    g_liveryMatchHooks.creationFailureList = [] {
        return std::vector<std::string>{"  A388 UAE", "  B744 KLM"};
    };
    gf_logMatchingSummary();
    log = logText();
    // In the first summary the stars follow "6: 0" directly, so this text can only come from the
    // second one.
    EXPECT_NE(log.find("  6: 0\n\nCould not be created by MSFS:\n  A388 UAE\n  B744 KLM\n" + stars + "\n"),
              std::string::npos);
}
