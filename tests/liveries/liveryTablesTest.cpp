/*
 * Checks the lookup tables built from the scanned livery list: titles by airline and type with pax
 * and cargo apart, type lists per category and registration codes. The usual path is a filled
 * g_liveries, then a build by lf_processScannedLiveries(), then assertions on the global tables
 * and the log text; loadCatalogue() leaves the tables ready for use. The tables and the flag
 * g_liveriesProcessed are global. Once a build has succeeded, a further call leaves the tables
 * alone until gf_requestLiveryReset() has been called.
 */
#include <gtest/gtest.h>

#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"
#include "liveries/liveryTables.h"
#include "liveries/matching.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"

class LiveryTables : public LiveryFixture {};

TEST_F(LiveryTables, PassengerAndCargoLiveriesAreKeptApart)
{
    loadCatalogue();
    // at("KLM") throws when the airline has no pax entry, so this line also proves that KLM is
    // present. Only the type B744 is missing there, because that KLM livery is a cargo one.
    EXPECT_EQ(g_paxTable.at("KLM").count("B744"), 0u);
    ASSERT_EQ(g_cargoTable.at("KLM").at("B744").size(), 1u);
    EXPECT_EQ(g_cargoTable.at("KLM").at("B744")[0], "KLM Cargo B744");
    EXPECT_EQ(g_paxTable.at("MPH").at("B744").size(), 1u);
    EXPECT_EQ(g_cargoTable.count("MPH"), 0u);
    // A size of 1 in both tables shows that the two B744 titles, one pax and one cargo, are not
    // pooled; a shared list would hold 2.
    EXPECT_EQ(g_modelTables[1].at("B744").size(), 1u);
    EXPECT_EQ(g_modelTables[0].at("B744").size(), 1u);
    EXPECT_TRUE(gf_modelHasLiveries("B744"));
    EXPECT_FALSE(gf_modelHasLiveries("A388"));
    EXPECT_TRUE(gf_airlineHasModel("KLM", "B744"));
    EXPECT_FALSE(gf_airlineHasModel("KLM", "A320"));
    // List order, which decides the pick with RANDOM off.
    const TitleList& klm = g_paxTable.at("KLM").at("B738");
    // ASSERT ends the test on a list of another length, so index 4 below stays in range.
    ASSERT_EQ(klm.size(), 5u);
    EXPECT_EQ(klm[0], "KLM B738 Orange Pride");
    EXPECT_EQ(klm[4], "Skyteam B738 PH-BXS");
    // The sum of the category counts in the next test: 3 Light + 1 Buzjets + 11 Large + 2 pax and
    // 1 cargo Heavy = 18.
    EXPECT_EQ(MainWindow::liveryCount.load(), 18);
}

TEST_F(LiveryTables, ProcessingLogsCountsGenericLiveriesAndCategories)
{
    loadCatalogue();
    const std::string log = logText();
    // The newlines around each text make it match whole log lines. The 7 pax models are C172,
    // PA28, CL60, A320, B738, B744 and B77W; B744 is also the one cargo model.
    for (const char* line : {
             "\nProcessing scanned liveries\n",
             "\n11 registration codes\n",
             "\n7 airlines, 7 pax aircraft models and 1 cargo aircraft models\n",
             "\n7 similar model definitions\n",
             "\n4 models have a generic livery\n  A320,B738,B77W,C172\n",
             "\nCategory Light: 3 pax liveries\n  C172,PA28\n",
             "\nCategory Buzjets: 1 pax liverie\n  CL60\n",
             "\nCategory Large: 11 pax liveries\n  A320,B738\n",
             "\nCategory Heavy: 2 pax liveries and 1 cargo liverie\n  B744,B77W\n",
             "\nCategory HighPerf: No livery found\n",
             "\nHIGH_PERF_AIRCRAFT temporary switched off because you do not have High Perf aircraft installed\n",
             "\nCategory Rotorcraft: No livery found\n",
             "\nHELICOPTERS temporary switched off because you do not have Helicopters installed\n",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(g_categoryTypes[0], (std::vector<std::string>{"C172", "PA28"}));
    EXPECT_EQ(g_categoryTypes[1], (std::vector<std::string>{"CL60"}));
    // Index 2 is Large. Its types A320 and B738 are logged above, yet its slot stays empty.
    EXPECT_TRUE(g_categoryTypes[2].empty());
    EXPECT_TRUE(g_liveriesProcessed);
}

TEST_F(LiveryTables, ACategoryWithoutLiveriesIsOffForThisRunOnly)
{
    loadCatalogue();
    EXPECT_TRUE(LIGHT_AIRCRAFT.current);
    EXPECT_FALSE(HIGH_PERF_AIRCRAFT.current);
    EXPECT_FALSE(HELICOPTERS.current);
    // The user's choice in parameters.xml stays, so the category is back once liveries exist.
    EXPECT_FALSE(std::filesystem::exists(g_parametersPath));
}

TEST_F(LiveryTables, AnEmptyListReportsEveryCategoryAndSwitchesAllThreeOff)
{
    // No catalogue is loaded first, so the build runs on an empty list: it must finish normally
    // and report zeros.
    lf_processScannedLiveries();
    const std::string log = logText();
    EXPECT_NE(log.find("\n0 airlines, 0 pax aircraft models and 0 cargo aircraft models\n"), std::string::npos);
    EXPECT_NE(log.find("\nNo generic liveries\n"), std::string::npos);
    for (const char* name : {"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"}) {
        EXPECT_NE(log.find(std::string("Category ") + name + ": No livery found"), std::string::npos) << name;
    }
    EXPECT_NE(log.find("LIGHT_AIRCRAFT temporary switched off"), std::string::npos);
    EXPECT_FALSE(LIGHT_AIRCRAFT.current);
    EXPECT_FALSE(HIGH_PERF_AIRCRAFT.current);
    EXPECT_FALSE(HELICOPTERS.current);
}

TEST_F(LiveryTables, ASwitchedOffCategoryIsNotAnnouncedAgain)
{
    // The switch is off before the report. The "temporary switched off" line belongs to a change
    // from on to off, while "No livery found" is logged either way.
    HELICOPTERS.current = false;
    lf_reportCategory(5);
    const std::string log = logText();
    EXPECT_NE(log.find("Category Rotorcraft: No livery found"), std::string::npos);
    EXPECT_EQ(log.find("temporary switched off"), std::string::npos);
}

TEST_F(LiveryTables, TypesAreListedTwentyToALine)
{
    std::vector<std::string> types;
    for (int i = 0; i < 21; ++i) types.push_back(qel::format("T{:02}", i));
    // Exactly 20 types must give one line and no blank one after it; 21 types give a full line and
    // a second line with T20 alone.
    lf_listCategoryTypes(std::vector<std::string>(types.begin(), types.begin() + 20), 3);
    lf_listCategoryTypes(types, 0);
    const std::string log = logText();
    const std::string twenty = "  T00,T01,T02,T03,T04,T05,T06,T07,T08,T09,T10,T11,T12,T13,T14,T15,T16,T17,T18,T19\n";
    EXPECT_NE(log.find(twenty + twenty + "  T20\n"), std::string::npos);
    EXPECT_EQ(g_categoryTypes[0].size(), 21u);
}

TEST_F(LiveryTables, AirlinesAreNamedByTheirFirstThreeCharacters)
{
    // "KLMX" has to end up under "KLM", while "TRA" already has three characters and stays as it
    // is.
    g_liveries = {LiveryData(0, "KLMX", "B738", false, "a", "", false), LiveryData(0, "TRA", "B738", false, "b", "", false)};
    lf_buildAirlineTable();
    std::vector<std::string> airlines = gf_liveryAirlines();
    // Sorted here so that the comparison does not depend on the order in which the table hands out
    // its airlines.
    std::sort(airlines.begin(), airlines.end());
    EXPECT_EQ(airlines, (std::vector<std::string>{"KLM", "TRA"}));
    EXPECT_EQ(lf_findCatalogueTitle("b"), "b");
    EXPECT_TRUE(lf_findCatalogueTitle("c").empty());
}

TEST_F(LiveryTables, ASecondStartUpKeepsTheTables)
{
    loadCatalogue();
    const std::size_t codes = g_regcodeTitles.size();
    // The changed list must have no effect: the second call sees that the tables are built and
    // returns, so "NEW" does not get in and the number of codes stays the same.
    g_liveries = {LiveryData(0, "NEW", "B738", false, "new", "", false)};
    lf_processScannedLiveries();
    EXPECT_NE(logText().find("Processing scanned liveries skipped; already done in previous start-up"),
              std::string::npos);
    EXPECT_EQ(g_regcodeTitles.size(), codes);
    EXPECT_FALSE(gf_airlineHasModel("NEW", "B738"));
}

TEST_F(LiveryTables, ASimulatorSwitchEmptiesTheTablesOnlyAtTheNextBuildAndKeepsHandedOutTitles)
{
    loadCatalogue();
    LiveryAircraft aircraft;
    aircraft.airline = "KLM";
    aircraft.type = "B738";
    aircraft.category = 2;
    gf_matchLivery(aircraft);
    ASSERT_EQ(aircraft.liveryTitle, "KLM B738 Skyteam");

    // This only records the request. The next lf_processScannedLiveries() empties the tables,
    // builds them from the new list and withdraws the request.
    gf_requestLiveryReset();
    // The run that holds the title may still go on: nothing is emptied yet.
    EXPECT_TRUE(gf_airlineHasModel("KLM", "B738"));
    EXPECT_FALSE(g_regcodeTitles.empty());

    g_liveries = {LiveryData(0, "EZY", "A320", false, "easyJet A320", "G-EZAA", false)};
    lf_processScannedLiveries();
    EXPECT_FALSE(gf_airlineHasModel("KLM", "B738"));
    EXPECT_TRUE(gf_airlineHasModel("EZY", "A320"));
    // The lookup no longer knows the title, but the aircraft still refers to its text. The storage
    // behind handed-out titles therefore has to outlive the tables.
    EXPECT_TRUE(lf_findCatalogueTitle("KLM B738 Skyteam").empty());
    EXPECT_EQ(g_regcodeTitles.size(), 1u);
    EXPECT_EQ(aircraft.liveryTitle, "KLM B738 Skyteam");  // the view still reads its title
    EXPECT_FALSE(gf_liveryResetRequested());
}

TEST_F(LiveryTables, AFailedBuildLeavesNoHalfTablesForTheNextStartUp)
{
    installCache();
    std::filesystem::remove_all(g_errorsFolder);
    writeFile(g_errorsFolder, "a file where the errors folder belongs");  // the in-line clash report cannot go there
    lf_readLiveriesScanned();
    // The exception comes halfway through the build. What was filled so far must be emptied and
    // the flag left false, or the next start-up would skip the build or add to leftovers.
    EXPECT_THROW(lf_processScannedLiveries(), std::filesystem::filesystem_error);
    EXPECT_FALSE(g_liveriesProcessed);
    EXPECT_TRUE(g_airlineTable.empty());
    EXPECT_TRUE(g_regcodeTitles.empty());

    std::filesystem::remove(g_errorsFolder);
    lf_processScannedLiveries();
    EXPECT_EQ(g_paxTable.at("KLM").at("B738").size(), 5u);  // built once, not on top of the first try
}
