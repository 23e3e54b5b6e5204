/*
 * Checks how registration codes are tied to livery titles and what is reported on the way. Codes
 * come from the liveries themselves (in-line), then from the AIG data, then from the user's files
 * in input/my_regcodes, and a later source replaces an earlier one. The same sources supply
 * special titles, which the random choice avoids, and don't-use titles. Results are read from the
 * global tables, from the two report files and from the log, so most tests run a whole build
 * first.
 */
#include <gtest/gtest.h>

#include "core/folders.h"
#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"

class Regcodes : public LiveryFixture {};

TEST_F(Regcodes, EachSourceOverridesTheOneBefore)
{
    loadCatalogue();
    struct Row {
        const char* code;
        const char* title;  // "" when the code must not be stored
    };
    // PH-HSI shows the order: in-line it belongs to the Transavia livery, but the user file is
    // read last and gives it to "Lufthansa A320 D-AIBL". Codes are compared as written, so
    // "ph-bxl" and "PH-BXL" are two entries.
    const Row rows[] = {
        {"PH-BXA", "KLM B738 PH-BXA"},          // in-line: the first livery in list order keeps it
        {"D-AIBL", "Lufthansa A320 D-AIBL"},    // in-line
        {"N123AB", "Piper PA28 N123AB"},        // in-line
        {"PH-BXS", "KLM B738 Skyteam"},         // AIG over in-line
        {"PH-BXK", "KLM B738 Skyteam"},         // AIG
        {"PH-HSI", "Lufthansa A320 D-AIBL"},    // user file over AIG over in-line
        {"D-AIBM", "Lufthansa A320 D-AIBL"},    // user file
        {"PH-BXO", "KLM B738 Orange Pride"},    // user file
        {"PH-BXT", "KLM B738 Skyteam"},         // user file, its too long neighbour left out
        {"ph-bxl", "KLM B738 PH-BXA new colours"},  // stored as written
        {"PH-BXL", "KLM B738 PH-BXA new colours"},
        {"ph-bxo", ""},                         // no change of case
        {"ABCDEFGHIJKLM", ""},                  // 13 characters
        {"PH-XXX", ""},                         // title not installed
        {"PH-ZZZ", ""},
        {"PH-BXB", ""},                         // three fields without "#"
        {"b", ""},                              // four fields
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        auto found = g_regcodeTitles.find(row.code);
        if (*row.title == '\0') {
            EXPECT_EQ(found, g_regcodeTitles.end());
        } else {
            // Ends the test on a missing code, as found->second may not be read from the end
            // iterator.
            ASSERT_NE(found, g_regcodeTitles.end());
            EXPECT_EQ(found->second, row.title);
        }
    }
    // The number of rows above with a title, so no code beyond these was stored.
    EXPECT_EQ(g_regcodeTitles.size(), 11u);
}

TEST_F(Regcodes, ClashesAndOverridesAreReported)
{
    loadCatalogue();
    // In a clash between in-line codes the first holder keeps the code and the report names the
    // later livery. Report files end their lines with \r\n, the log with \n.
    EXPECT_EQ(readFile(g_errorsFolder / "InlineRegcodes.txt"),
              "[KLM B738] PH-BXA \"KLM B738 PH-BXA new colours\" => in use by \"KLM B738 PH-BXA\"\r\n");
    // The 5 new codes of mine.txt are D-AIBM, PH-BXO, PH-BXT, ph-bxl and PH-BXL; the replaced one
    // is PH-HSI. Wrong lines are reported and skipped, and the rest of the file still counts.
    EXPECT_EQ(readFile(g_infoFolder / "OfflineRegcodes.txt"),
              "2 new regcodes added from on-line AIG-regcodes data, 1 regcode replaced, 1 regcode defined as special\r\n"
              "Processing files in input/my_regcodes\r\n"
              "   regcode PH-HSI for \"Lufthansa A320 D-AIBL\", instead of the same for \"Transavia B738 PH-HSI\"\r\n"
              "===> wrong regcode length \"ABCDEFGHIJKLM\" in input/my_regcodes/mine.txt\r\n"
              "===> input/my_regcodes/mine.txt wrong format: a;b;c;d\r\n"
              "input/my_regcodes/mine.txt: 5 new regcodes added, 1 regcode replaced, 3 regcodes defined as special\r\n");
    const std::string log = logText();
    EXPECT_NE(log.find("===> 1 in-line regcode clashes, see \"output/errors/InlineRegcodes.txt\"\n"), std::string::npos);
    EXPECT_NE(log.find("===> input/my_regcodes/mine.txt wrong format: a;b;c;d\n"), std::string::npos);
    EXPECT_NE(log.find("Offline regcode files processed, results can be found in \"output/info/OfflineRegcodes.txt\"\n"
                       "4 special liveries\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(g_inputFolder / "temp.xml"));  // removed after reading
}

TEST_F(Regcodes, SpecialTitlesComeFromTheAigFlagOneCodeLinesAndHashLines)
{
    loadCatalogue();
    // The order is that of reading, AIG before the user file. A repeated title is kept twice,
    // which makes up the 4 special liveries in the log: 1 from AIG and 3 from mine.txt.
    const std::vector<std::string_view> expected{"Transavia B738 PH-HSI", "KLM B738 Orange Pride",
                                                 "KLM B738 PH-BXA new colours", "KLM B738 PH-BXA new colours"};
    EXPECT_EQ(g_specialTitles, expected);
    EXPECT_TRUE(gf_isSpecialTitle("KLM B738 Orange Pride"));
    EXPECT_FALSE(gf_isSpecialTitle("KLM B738 Skyteam"));  // a two-code line without "#"
    EXPECT_FALSE(gf_isSpecialTitle("Lufthansa A320 D-AIBL"));
}

TEST_F(Regcodes, DontUseTitlesComeFromAigEntriesWithoutCodesAndLongOneFieldLines)
{
    serveAigFixture();
    installUserFiles();
    const std::filesystem::path aig = g_inputFolder / "temp.xml";
    // Fetches the file by hand, since the two readers are called here without the build around
    // them. Without the file the rest of the test has no meaning, hence ASSERT.
    ASSERT_TRUE(g_aigRegcodesDownload(aig));
    lf_readAigDontUseTitles(aig);
    lf_readDontUseTitleFiles();
    // Each title is listed once although the sources repeat it; the repeat only gives the "not
    // unique" line in the log.
    EXPECT_EQ(g_dontUseTitles, (std::vector<std::string>{"Old KLM MD11", "Old Fokker 100 KLM"}));
    const std::string log = logText();
    EXPECT_NE(log.find("===> don't use title \"Old KLM MD11\" not unique in AIG-regcodes\n1 don't use title read\n"),
              std::string::npos);
    EXPECT_NE(log.find("===> don't use title \"Old Fokker 100 KLM\" not unique in file input/my_regcodes/mine.txt\n"),
              std::string::npos);
    EXPECT_NE(log.find("1 don't use title read from files in input/my_regcodes\n"), std::string::npos);
}

TEST_F(Regcodes, WithoutReportLinesTheOldReportIsGone)
{
    installCache();
    // A folder among the user's files must be passed over, not opened as a file.
    std::filesystem::create_directories(g_regcodesFolder / "only a folder");
    // An old report has to disappear when a run has nothing to write, or it would pass for the
    // result of this run.
    writeFile(g_infoFolder / "OfflineRegcodes.txt", "from an earlier start");
    lf_readLiveriesScanned();
    lf_processScannedLiveries();
    EXPECT_FALSE(std::filesystem::exists(g_infoFolder / "OfflineRegcodes.txt"));
    const std::string log = logText();
    EXPECT_NE(log.find("===> reading AIG-regcodes failed?\n"), std::string::npos);
    EXPECT_EQ(log.find("special liveries"), std::string::npos);
    // These are PH-BXA, D-AIBL, N123AB, PH-BXS and PH-HSI.
    EXPECT_EQ(g_regcodeTitles.size(), 5u);  // the in-line codes alone
}

TEST_F(Regcodes, AnUnreadableAigFileIsReported)
{
    installCache();
    // The download reports success but delivers XML that is cut off, so the failure shows only
    // when the file is parsed.
    g_aigRegcodesDownload = [](const std::filesystem::path& target) {
        writeFile(target, "<AIG-regcodes><livery");
        return true;
    };
    lf_readLiveriesScanned();
    lf_processScannedLiveries();
    EXPECT_EQ(readFile(g_infoFolder / "OfflineRegcodes.txt"), "===>  Failed to load AIG-regcodes file\r\n");
}
