/*
 * Checks how problems met during a scan are collected, written and cleared. The lf_report
 * functions add lines to global lists, a few lists are filled directly, and lf_writeScanReports()
 * turns them into files and a summary in the log. lf_removePreviousReports() deals with files of
 * an earlier run and lf_clearScanReports() with the lists in memory, so the two are tested apart.
 */
#include <gtest/gtest.h>

#include "core/folders.h"
#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"

class ScanReports : public LiveryFixture {};

TEST_F(ScanReports, AScanWithoutProblemsWritesNoErrorFiles)
{
    lf_writeScanReports();
    const std::string log = logText();
    EXPECT_NE(log.find("\n\nNo errors\n"), std::string::npos);
    EXPECT_NE(log.find("\n\nInformation:\n"), std::string::npos);
    // is_empty() throws when the folder does not exist, so the folder must be there and hold
    // nothing.
    EXPECT_TRUE(std::filesystem::is_empty(g_errorsFolder));
}

TEST_F(ScanReports, ListsAreSortedWrittenAndSummarisedWithTheirCount)
{
    // The entries are added out of order on purpose: B7X8 before A3X0 and section b before a, so
    // that the sorting shows in the files.
    lf_reportInvalidAirlineCode("XYZ", "b/aircraft.cfg", "[fltsim.1]");
    lf_reportInvalidAircraftCode("B7X8", "a/aircraft.cfg");
    lf_reportInvalidAircraftCode("A3X0", "c/aircraft.cfg");
    lf_reportFix("Fix: GOV found in z changed into PVT");
    lf_reportFix("Fix: ABC found in a changed into PVT");
    lf_reportIncompleteSection("b [fltsim.2] misses title");
    lf_reportIncompleteSection("a [fltsim.0] misses title");
    g_reportSkippedOnPriority = {"KLM B738 \"two\"", "KLM B738 \"one\""};
    lf_writeScanReports();

    EXPECT_EQ(readFile(g_errorsFolder / "InvalidAirlineCodes.txt"), "XYZ          in b/aircraft.cfg [fltsim.1]\r\n");
    EXPECT_EQ(readFile(g_errorsFolder / "InvalidAircraftCodes.txt"),
              "A3X0             in c/aircraft.cfg\r\nB7X8             in a/aircraft.cfg\r\n");
    // GOV stays before ABC here; this list is the one that is not sorted.
    EXPECT_EQ(readFile(g_errorsFolder / "Fixes.txt"),
              "Fix: GOV found in z changed into PVT\r\nFix: ABC found in a changed into PVT\r\n");  // order added
    EXPECT_EQ(readFile(g_errorsFolder / "IncompleFltsimSections.txt"),
              "a [fltsim.0] misses title\r\nb [fltsim.2] misses title\r\n");
    // Skipped liveries are information and no error, so their list goes to the info folder.
    EXPECT_EQ(readFile(g_infoFolder / "LiveriesSkippedOnPriority.txt"), "KLM B738 \"one\"\r\nKLM B738 \"two\"\r\n");

    const std::string log = logText();
    // A count of 1 takes the singular "code", a count of 2 the plural further down.
    EXPECT_NE(log.find("\nErrors:\n1 invalid airline code, see output/errors/InvalidAirlineCodes.txt\n"),
              std::string::npos);
    EXPECT_NE(log.find("\n2 invalid model codes, see output/errors/InvalidAircraftCodes.txt\n"), std::string::npos);
    EXPECT_NE(log.find("\n2 code fixes, see output/errors/Fixes.txt\n"), std::string::npos);
    EXPECT_NE(log.find("\n2 incomplete [fltsim.x] sections, see output/errors/IncompleFltsimSections.txt\n"),
              std::string::npos);
    EXPECT_NE(log.find("\n2 liveries skipped on priority, see output/info/LiveriesSkippedOnPriority.txt\n"),
              std::string::npos);
}

TEST_F(ScanReports, AReportThatCannotBeWrittenIsLoggedAndNotPointedTo)
{
    // A folder with the report's name keeps the file from being created.
    std::filesystem::create_directories(g_errorsFolder / "InvalidAirlineCodes.txt");  // a folder in its place
    lf_reportInvalidAirlineCode("XYZ", "b/aircraft.cfg", "[fltsim.1]");
    lf_reportInvalidAirlineCode("XYW", "b/aircraft.cfg", "[fltsim.2]");
    lf_writeScanReports();
    const std::string log = logText();
    // The count is still logged, but without "see ...", which would point to a file that does not
    // exist. The failure gets a line of its own.
    EXPECT_NE(log.find("\n2 invalid airline codes\n"), std::string::npos);
    EXPECT_EQ(log.find("see output/errors/InvalidAirlineCodes.txt"), std::string::npos);
    EXPECT_NE(log.find("===> report file output/errors/InvalidAirlineCodes.txt could not be written"),
              std::string::npos);
}

TEST_F(ScanReports, PreviousFilesAndTheEmptyErrorsFolderAreRemoved)
{
    // The errors folder can only go once its reports are gone, so all three files must be known to
    // the clean-up.
    for (const char* name : {"InvalidAirlineCodes.txt", "Fixes.txt", "InlineRegcodes.txt"}) writeFile(g_errorsFolder / name, "x");
    writeFile(g_infoFolder / "AircraftCfgWithNoFltsimSection.txt", "x");
    // Not a report of the scan, so it has to survive although it lies in the same folder as one
    // that is removed.
    writeFile(g_infoFolder / "AirlineModelConversions.txt", "kept");
    writeFile(g_liveriesScannedPath, "x");
    lf_removePreviousReports();
    EXPECT_FALSE(std::filesystem::exists(g_errorsFolder));
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
    EXPECT_FALSE(std::filesystem::exists(g_infoFolder / "AircraftCfgWithNoFltsimSection.txt"));
    EXPECT_TRUE(std::filesystem::exists(g_infoFolder / "AirlineModelConversions.txt"));
}

TEST_F(ScanReports, AUserFileKeepsTheErrorsFolderAndTheNewReportsGoIntoIt)
{
    writeFile(g_errorsFolder / "my notes.txt", "mine");
    lf_removePreviousReports();
    // The user's file keeps the folder from being removed. That is logged and not treated as
    // fatal, and the new reports are written beside the file.
    EXPECT_NE(logText().find("problems with removing previous files: "), std::string::npos);
    lf_reportInvalidCfgFile("x/aircraft.cfg contains a [fltsim.] section without a number");
    lf_writeScanReports();
    EXPECT_EQ(readFile(g_errorsFolder / "my notes.txt"), "mine");
    EXPECT_TRUE(std::filesystem::exists(g_errorsFolder / "InvalidAircraftCfgFiles.txt"));
}

TEST_F(ScanReports, ClearingEmptiesTheListsTheTitleSetAndTheDontUseTitles)
{
    LiveryData claimed(1, "KLM", "B738", false, "claimed", "", true);
    // The lists get an entry first, so that the checks below show the clearing and not just an
    // unused list.
    g_dontUseTitles = {"a title"};
    lf_reportFix("fix");
    lf_reportNoFltsimSection("x/aircraft.cfg");
    g_reportDbaseUpdates = {"update"};
    lf_clearScanReports();
    EXPECT_TRUE(g_liveryTitleSet.empty());
    EXPECT_TRUE(g_dontUseTitles.empty());
    EXPECT_TRUE(g_reportFixes.empty());
    EXPECT_EQ(g_reportNoFltsimSection.size(), 0u);
    EXPECT_TRUE(g_reportDbaseUpdates.empty());
}
