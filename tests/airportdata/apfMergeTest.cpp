/*
 * Checks how an airport file and the learned file belonging to it are merged into g_stands, the
 * settings and the info record. The fixture writes the archived file, load() reads both, a test
 * changes g_stands as a program run would, and save() writes the learned part so that the next
 * load() can merge it again. Stands, settings and the handmade flag are global, so tests start
 * from a fresh load and set the settings whose old value would matter. Broken and handmade learned
 * files are covered at the end.
 */
#include "airportdata/apfReader.h"

#include "airportdata/apfWriter.h"
#include "airportdata/qualityFactors.h"
#include "apfTestSupport.h"
#include "core/runState.h"
#include "core/settings.h"

namespace {

// The two paths belong together: with MSFS_2020.current true, a file in my_simaddon has its
// learned counterpart in learned/simaddon. Changing one without the other leaves the learned files
// in these tests unread.
const std::string g_archivePath = "airports/my_simaddon/EGLL.xml";
const std::filesystem::path g_learnedPath = "airports/learned/simaddon/EGLL.xml";

// A1 has one archived option, day 1 with half hours 14 and 15, and A2 has none. The option numbers
// and half hours expected below all build on this.
const std::string g_archivedStands =
    "<parkpos id=\"A1\" latitude=\"51.470000\" longitude=\"-0.460000\" heading=\"90.0\" radius=\"30.0\" cargo=\"false\" ramp=\"false\">\n"
    "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"14,15\" cs=\"BAW1\"/>\n"
    "</parkpos>\n"
    "<parkpos id=\"A2\" latitude=\"51.471000\" longitude=\"-0.460000\" heading=\"0.0\" radius=\"20.0\" cargo=\"false\" ramp=\"false\"/>\n";

// Gives the learned file the same airport name and empty publisher as the archived one; the
// caller's parameters follow them.
std::string learnedFile(const std::vector<std::pair<std::string, std::string>>& parameters, const std::string& stands)
{
    std::vector<std::pair<std::string, std::string>> all{{"airport_name", "London Heathrow"}, {"publisher", ""}};
    all.insert(all.end(), parameters.begin(), parameters.end());
    return gf_testApf(all, stands);
}

class ApfMergeTest : public ApfTest {
protected:
    void SetUp() override
    {
        ApfTest::SetUp();
        writeFile(g_archivePath,
                  gf_testApf({{"airport_name", "London Heathrow"}, {"publisher", ""}, {"altitude", "83"}}, g_archivedStands));
    }

    // Clears the stands and the info first, so whatever a test sees afterwards was read from the
    // files and not left from before. References into g_stands end here.
    std::string load()
    {
        g_stands.clear();
        info = ApfInfo{};
        return gf_readApf(g_archivePath, info, factors);
    }

    // Writes what the loaded airport learned the way saving learned stand use does: the stands
    // with something learned, numbered anew, in the learned form, to the path of the load.
    void save()
    {
        ApfData data;
        data.icao = "EGLL";
        data.airportName = info.name;
        data.publisher = info.publisher;
        data.altitude = info.altitude;
        for (Stand& stand : g_stands) {
            // Numbering comes before the copy and the erase, so the numbers count archived options
            // too and the loaded stand and its saved copy agree on them.
            gf_numberOptions(stand);
            // The erase works on a copy, because the loaded stand has to keep its archived options
            // after the save.
            Stand kept = stand;
            std::erase_if(kept.options, [](const StandOption& option) { return !option.learned; });
            // A stand without learned options is still written if it was added by hand or its
            // radius or cargo flag was changed. For a handmade airport every stand is written,
            // since the learned file then replaces the archived stands.
            if (!kept.options.empty() || kept.manual || kept.radiusChange || kept.cargoChange || g_apfHandmade)
                data.stands.push_back(kept);
        }
        // A fatal assertion leaves only save(), not the test that called it, but it does keep the
        // file from being written to an empty path.
        ASSERT_FALSE(info.learnedPath.empty());
        std::filesystem::create_directories(info.learnedPath.parent_path());
        ASSERT_TRUE(gf_writeApf(data, info.learnedPath, true));
    }

    ApfInfo info;
    uint64_t factors = 0;
};

// Example: option 2 with two half hours reads "2:G-AAAA/BAW/A320/d1/16,17/L ", where L marks it as
// learned and soft would come before it. Each option ends in a blank, the last one too. Call signs
// are left out and need their own check.
std::string optionsText(const Stand& stand)
{
    std::string text;
    for (const StandOption& option : stand.options)
        text += std::to_string(option.ordinal) + ":" + option.registration + "/" + option.airline + "/" + option.type +
                "/d" + std::to_string(option.day) + "/" + gf_bitset2hours(option.halfHours) +
                (option.soft ? "/soft" : "") + (option.learned ? "/L" : "") + " ";
    return text;
}

}  // namespace

TEST_F(ApfMergeTest, LearnedRoundTripKeepsEveryOptionAndHalfHour)
{
    ASSERT_EQ(load(), "");
    EXPECT_EQ(info.learnedPath, g_learnedPath);
    Stand& a1 = g_stands.at(0);
    a1.addOption("BAW", "A320", false, gf_makeWeekSlot(1, 16), "BAW7", "G-AAAA");
    // Index 1 is the option just added, as the archived one has index 0. It now covers 16 and 17.
    a1.setOptionHalfHour(1, 17);
    // Being switched off must not cost the archived option anything: it is not learned, so save()
    // leaves it out, and the next load takes it from the archived file with 14 and 15 intact.
    a1.switchOffOption(0);  // by the plan when the save comes
    g_stands.at(1).addOption("EZY", "A319", true, gf_makeWeekSlot(3, 40), "EZY1", "");
    g_stands.at(1).setOptionHalfHour(0, 41);
    save();

    ASSERT_EQ(load(), "");
    EXPECT_EQ(optionsText(g_stands.at(0)), "1:/BAW/A320/d1/14,15 2:G-AAAA/BAW/A320/d1/16,17/L ");
    EXPECT_EQ(optionsText(g_stands.at(1)), "1:/EZY/A319/d3/40,41/soft/L ");

    // A second visit that learns more is saved to the same file and read back whole.
    g_stands.at(0).markOptionSlot(gf_makeWeekSlot(1, 18), 2, "BAW8");
    // Same aircraft and airline as option 2 but on day 2, so it becomes an option of its own
    // instead of another half hour.
    g_stands.at(0).addOption("BAW", "A320", false, gf_makeWeekSlot(2, 1), "BAW7", "G-AAAA");
    save();
    ASSERT_EQ(load(), "");
    EXPECT_EQ(optionsText(g_stands.at(0)),
              "1:/BAW/A320/d1/14,15 2:G-AAAA/BAW/A320/d1/16,17,18/L 3:G-AAAA/BAW/A320/d2/1/L ");
    // Marking slot 18 with BAW8 replaced the BAW7 given when the option was added, and the new
    // value survived the file.
    EXPECT_EQ(g_stands.at(0).options[1].csSuffix, "BAW8");
}

// The learned file's options join the archive's in place: the stands' schedules follow them, read
// and saved twice.
TEST_F(ApfMergeTest, MergedOptionsKeepTheSchedulesInStep)
{
    ASSERT_EQ(load(), "");
    g_stands.at(0).addOption("BAW", "A320", false, gf_makeWeekSlot(1, 16), "BAW7", "G-AAAA");
    g_stands.at(1).addOption("EZY", "A319", true, gf_makeWeekSlot(3, 40), "EZY1", "");
    // The second pass saves what the first one merged. The text staying the same shows that
    // learned options are not added again on each visit.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        save();
        ASSERT_EQ(load(), "");
        ASSERT_EQ(optionsText(g_stands.at(0)), "1:/BAW/A320/d1/14,15 2:G-AAAA/BAW/A320/d1/16/L ");
        for (const Stand& stand : g_stands)
            EXPECT_TRUE(stand.schedulesCoverOptions()) << stand.id;
    }
}

// Saves to the path that the load reported and loads again. If the path for writing and the one
// for reading differed for some source, the saved option would be missing.
TEST_F(ApfMergeTest, LearnedPathEqualsTheSavedPathForEverySourceFolder)
{
    struct Row {
        bool msfs2020;
        std::string archivePath;
        std::string serverUrl;  // empty: local
    };
    const Row rows[] = {
        {true, "airports/my_simaddon/EGLL.xml", ""},
        {false, "airports/my_simaddon2024/EGLL.xml", ""},
        {true, "airports/my_thirdparty/EGLL.xml", ""},
        {false, "airports/my_thirdparty2024/EGLL.xml", ""},
        {false, "archive/stock/EGLL.xml", "http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"},
        {true, "archive/thirdparty/Some%20Name/EGLL.xml", "http://127.0.0.1:1/corv/MSFS/archive/thirdparty/Some%20Name/EGLL.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archivePath);
        MSFS_2020.current = row.msfs2020;
        const std::string file = gf_testApf({{"airport_name", "London Heathrow"}, {"publisher", "Some Name"}, {"altitude", "83"}},
                                            g_archivedStands);
        // Server rows go into the served map and never onto the disk, so only their learned file
        // is local.
        if (row.serverUrl.empty())
            writeFile(row.archivePath, file);
        else
            served[row.serverUrl] = file;
        g_stands.clear();
        ASSERT_EQ(gf_readApf(row.archivePath, info, factors), "");
        g_stands.at(0).addOption("BAW", "A320", false, gf_makeWeekSlot(5, 5), "BAW5", "G-BBBB");
        save();
        g_stands.clear();
        ASSERT_EQ(gf_readApf(row.archivePath, info, factors), "");
        // One archived option plus the one learned in this row.
        EXPECT_EQ(g_stands.at(0).options.size(), 2u) << "the saved option is read back";
    }
}

TEST_F(ApfMergeTest, MergeTable)
{
    // Each entry stands for one merge rule. The second A1 tries to add a manual stand under a used
    // id, M2 lies next to latitude and longitude zero, M3 has no radius, and ZZ is neither
    // archived nor manual; all four have to be dropped.
    writeFile(g_learnedPath,
              learnedFile({}, "<parkpos id=\"A1\" radius_change=\"true\" radius=\"36.5\">\n"
                              "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"15,16\"/>\n"   // shares 15: dropped
                              "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"20\"/>\n"      // appended
                              "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" soft=\"1\" day=\"1\" hh=\"14\"/>\n"  // other kind
                              "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"2\" hh=\"14\"/>\n"      // other day
                              "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"9\" cs=\"TOW X\"/>\n"  // kept here
                              "</parkpos>\n"
                              "<parkpos id=\"A2\" radius=\"99\" cargo_change=\"true\" cargo=\"true\"/>\n"
                              "<parkpos id=\"ZZ\"/>\n"
                              "<parkpos id=\"M1\" manual=\"true\" latitude=\"51.48\" longitude=\"-0.47\" radius=\"25\" heading=\"45\">\n"
                              "  <opt reg=\"\" airl=\"EZY\" type=\"A319\" day=\"4\" hh=\"2\"/></parkpos>\n"
                              "<parkpos id=\"A1\" manual=\"true\" latitude=\"51.48\" longitude=\"-0.47\" radius=\"25\"/>\n"
                              "<parkpos id=\"M2\" manual=\"true\" latitude=\"0.0005\" longitude=\"0.01\" radius=\"25\"/>\n"
                              "<parkpos id=\"M3\" manual=\"true\" latitude=\"51.48\" longitude=\"-0.47\"/>\n"));
    ASSERT_EQ(load(), "");
    ASSERT_EQ(g_stands.size(), 3u) << "A1, A2 and the one good manual stand";
    const Stand& a1 = g_stands[0];
    // The learned option with 15 and 16 overlaps the archived 14 and 15 and is dropped whole, so
    // 16 is not added either. The soft option at 14 stays, because overlap counts only within the
    // same kind and day.
    EXPECT_EQ(optionsText(a1), "1:/BAW/A320/d1/14,15 2:/BAW/A320/d1/20/L 3:/BAW/A320/d1/14/soft/L "
                               "4:/BAW/A320/d2/14/L 5:/BAW/A320/d1/9/L ");
    EXPECT_TRUE(a1.radiusChange);
    // Files give the radius in metres, while stands hold nautical miles, 1852 metres each: 36.5
    // becomes about 0.0197.
    EXPECT_DOUBLE_EQ(a1.radius, 36.5 / 1852.0);
    const Stand& a2 = g_stands[1];
    EXPECT_DOUBLE_EQ(a2.radius, 20.0 / 1852.0) << "a radius without radius_change is ignored";
    EXPECT_TRUE(a2.cargo && a2.cargoChange && !a2.radiusChange);
    const Stand& m1 = g_stands[2];
    EXPECT_EQ(m1.id, "M1");
    EXPECT_TRUE(m1.manual);
    // Manual stands are numbered on after the archived ones, here after A1 and A2.
    EXPECT_EQ(m1.number, 3);
    // The heading is held in radians, so the 45 degrees of the file are converted back for the
    // comparison.
    EXPECT_DOUBLE_EQ(m1.heading * g_radiansToDegrees, 45.0);
    EXPECT_EQ(optionsText(m1), "1:/EZY/A319/d4/2/L ");
    EXPECT_NE(gf_qfReal(factors), 0) << "computed from the merged stands";
}

TEST_F(ApfMergeTest, LearnedSettings)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
        int32_t maxLive;
        int32_t lateralRange;
        int32_t parkingPercentage;
        int32_t maxFit;
    };
    // Limits shown by the rows: MAX_LIVE -1 to 300, LATERAL_RANGE 2 to 100, MAX_FIT 0 to 47. A
    // missing MAX_LIVE gives -1, but a missing LATERAL_RANGE keeps the current 40. The third row
    // expects 30 for parking_percentage right after a row that set 150, so a load must reset it
    // when the file has none.
    const Row rows[] = {
        {"nothing given", {}, -1, 40, 30, 47},
        {"values within range", {{"MAX_LIVE", "12"}, {"LATERAL_RANGE", "25"}, {"parking_percentage", "150"}, {"MAX_FIT", "8"}},
         12, 25, 150, 8},
        {"values out of range are clamped", {{"MAX_LIVE", "5000"}, {"LATERAL_RANGE", "1000"}, {"MAX_FIT", "99"}}, 300, 100, 30, 47},
        {"negative values are clamped", {{"MAX_LIVE", "-7"}, {"LATERAL_RANGE", "-3"}, {"MAX_FIT", "-1"}}, -1, 2, 30, 0},
        {"the older MAX_FIT key", {{"MAX_FIT_WEEK", "6"}}, -1, 40, 30, 6},
        {"MAX_FIT wins over the older key", {{"MAX_FIT_WEEK", "6"}, {"MAX_FIT", "10"}}, -1, 40, 30, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 77 is a value no row expects, so a load that left MAX_LIVE untouched would fail.
        MAX_LIVE.current = 77;
        LATERAL_RANGE.current = 40;
        MAX_FIT.current = 47;
        gf_setTrafficRadius(40);
        auto parameters = row.parameters;
        // With the automatic range off, the lateral range also has to become the traffic radius,
        // which is compared below.
        parameters.push_back({"AUTO_RANGE", "false"});
        writeFile(g_learnedPath, learnedFile(parameters, ""));
        gf_setApfControlHooks({.manualLateralRange = [] { return LATERAL_RANGE.current.load(); }});
        ASSERT_EQ(load(), "");
        EXPECT_EQ(MAX_LIVE.current, row.maxLive);
        EXPECT_EQ(LATERAL_RANGE.current, row.lateralRange);
        EXPECT_EQ(g_trafficRadiusNm, static_cast<double>(row.lateralRange));
        EXPECT_EQ(parking_percentage.current, row.parkingPercentage);
        EXPECT_EQ(MAX_FIT.current, row.maxFit);
        // MAX_FIT_FL has to follow MAX_FIT at every load: 8 gives 4.5 and 47 gives 24.
        EXPECT_FLOAT_EQ(MAX_FIT_FL.current, row.maxFit * 0.5f + 0.5f);
    }
}

TEST_F(ApfMergeTest, LearnedFlagsAndTheAutomaticRange)
{
    // The flags are spelled in different ways on purpose: Y, t, 1 and true must read as on, 0 and
    // false as off.
    writeFile(g_learnedPath, learnedFile({{"LEARN_SOFT", "false"}, {"WEEK", "Y"}, {"PARK_FAKE", "t"}, {"PARK_SOFT", "0"},
                                          {"INITIAL_LOAD_ONLY", "1"}, {"LATERAL_RANGE", "30"}, {"AUTO_RANGE", "true"}},
                                         ""));
    int32_t manualRange = 0;
    std::vector<std::string> shown;
    // With AUTO_RANGE on, the 30 of the file goes to setManualLateralRange, while the radius comes
    // from the autoRange hook, which sets 10 here.
    gf_setApfControlHooks({.showInControl = [&](Parameter& setting) { shown.push_back(setting.name); },
                           .autoRange = [] { gf_setTrafficRadius(10); },
                           .setManualLateralRange = [&](int32_t range) { manualRange = range; }});
    ASSERT_EQ(load(), "");
    EXPECT_FALSE(LEARN_SOFT.current);
    EXPECT_TRUE(WEEK.current && PARK_FAKE.current && INITIAL_LOAD_ONLY.current && AUTO_RANGE.current);
    EXPECT_FALSE(PARK_SOFT.current);
    EXPECT_EQ(manualRange, 30) << "the range of the file is remembered as the manual one";
    EXPECT_TRUE(g_autoRangeTen);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "WEEK"), shown.end());
}

TEST_F(ApfMergeTest, BrokenLearnedFileIsCopiedToItsZeroName)
{
    writeFile(g_learnedPath, "<parameters><parameter name=");
    // A copy from an earlier failure is already there, so the copying has to overwrite it instead
    // of failing.
    writeFile("airports/learned/simaddon/EGLL0.xml", "an older copy");
    ASSERT_EQ(load(), "");
    EXPECT_EQ(readFile("airports/learned/simaddon/EGLL0.xml"), "<parameters><parameter name=");
    EXPECT_EQ(readFile(g_learnedPath), "<parameters><parameter name=") << "the broken file itself stays";
    // A broken learned file does not fail the load: the error text is empty and the archived
    // stands are used alone.
    EXPECT_EQ(optionsText(g_stands.at(0)), "1:/BAW/A320/d1/14,15 ");
    // The zero goes before the extension of the file name; the dot in the folder b.c must not be
    // taken for it.
    EXPECT_EQ(lf_brokenLearnedCopyPath("a/b.c/EGLL.xml"), std::filesystem::path("a/b.c/EGLL0.xml"));
}

TEST_F(ApfMergeTest, HandmadeFileReplacesTheArchivedStands)
{
    writeFile(g_learnedPath,
              learnedFile({{"handmade", "false"}},  // present: handmade whatever its value
                          "<parkpos id=\"H1\" latitude=\"51.5\" longitude=\"-0.5\" radius=\"40\">"
                          "<opt reg=\"\" airl=\"VIR\" type=\"A333\" day=\"6\" hh=\"30\"/></parkpos>"));
    ASSERT_EQ(load(), "");
    EXPECT_TRUE(g_apfHandmade);
    // A1 and A2 are gone and numbering starts again at 1, unlike a merge, where learned stands are
    // added to the archived ones.
    ASSERT_EQ(g_stands.size(), 1u);
    EXPECT_EQ(g_stands[0].id, "H1");
    EXPECT_EQ(g_stands[0].number, 1);
}

// A handmade file that fails half way must not leave a partial stand list that the next save
// would write over it.
TEST_F(ApfMergeTest, BrokenHandmadeFileKeepsTheArchivedStands)
{
    // The first H1 is good and the second repeats its id, so reading fails only after a stand has
    // already been taken in.
    const std::string handmade =
        learnedFile({{"handmade", "true"}}, "<parkpos id=\"H1\" latitude=\"51.5\" longitude=\"-0.5\" radius=\"40\"/>"
                                            "<parkpos id=\"H1\" latitude=\"51.6\" longitude=\"-0.5\" radius=\"40\"/>");
    writeFile(g_learnedPath, handmade);
    ASSERT_EQ(load(), "");
    // The flag has to be withdrawn with the stands. If it stayed set, a save would treat every
    // archived stand as handmade and write them all over this file.
    EXPECT_FALSE(g_apfHandmade);
    ASSERT_EQ(g_stands.size(), 2u);
    EXPECT_EQ(g_stands[0].id, "A1");
    EXPECT_EQ(readFile("airports/learned/simaddon/EGLL0.xml"), handmade);
}
