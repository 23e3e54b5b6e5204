/*
 * Runs gf_scanLiveries from end to end: small trees of aircraft.cfg files are laid out in the test
 * folder, scanned, and judged by the resulting cache, report files and log. Its arguments are, in
 * order, whether to scan, automatic mode, prioritizing and the folder list. A finished scan leaves
 * g_liveries empty, so cacheRecords reads the records back from the cache and expectRecords
 * compares them. Other tests stop or break a scan and check that no running worker, claimed title
 * or report entry outlives it. The hook g_beforeLiveryTask lets a test observe or act as a file's
 * task is about to start.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/exceptions.h"
#include "core/folders.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/workers.h"
#include "liveries/liveryScan.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"
#include "liveries/scanFixture.h"
#include "liveries/scanReports.h"

namespace {

// Holds no priority, because the cache does not keep it.
struct Expected {
    const char* airline;
    const char* model;
    const char* title;
    const char* atcId;
    bool cargo;
};

// The records of the written cache, in its order.
std::vector<LiveryData> cacheRecords()
{
    // Raises if there is no usable cache, so this belongs after a scan that returned true. Reading
    // fills the global list, which is emptied again once the copy is taken.
    lf_readLiveriesScanned();
    std::vector<LiveryData> records(g_liveries.begin(), g_liveries.end());
    g_liveries.clear();
    return records;
}

void expectRecords(const std::vector<LiveryData>& actual, std::initializer_list<Expected> expected)
{
    // Returns from this helper only, the calling test goes on. It keeps actual[i] below within
    // range.
    ASSERT_EQ(actual.size(), expected.size());
    size_t i = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.title);
        EXPECT_EQ(actual[i].airline, e.airline);
        EXPECT_EQ(actual[i].model, e.model);
        EXPECT_EQ(actual[i].title, e.title);
        EXPECT_EQ(actual[i].atcId, e.atcId);
        EXPECT_EQ(actual[i].cargo, e.cargo);
        ++i;
    }
}

// Looks at the reports in memory only. Their text files stay on disk after a scan, which is why
// tests can still read them when this gives true.
bool reportsEmpty()
{
    return g_reportInvalidAirlineCodes.size() == 0 && g_reportInvalidAircraftCodes.size() == 0 &&
           g_reportInvalidAircraftCfgFiles.size() == 0 && g_reportIncompleteSections.size() == 0 &&
           g_reportNoFltsimSection.size() == 0 && g_reportFixes.empty() && g_reportDbaseUpdates.empty() &&
           g_reportSkippedOnPriority.empty();
}

}  // namespace

class LiveryScan : public ScanFixture {
protected:
    // Two user folders: "first" and "second", each with a KLM B738 and a title both claim.
    void twoFolders()
    {
        put("first/a/aircraft.cfg",
            aircraftCfg("B738", {fltsim(0, {"title=KLM one", "icao_airline=KLM", "atc_id=PH-BXA"}),
                                 fltsim(1, {"title=Shared title", "icao_airline=TRA"})}));
        put("second/b/aircraft.cfg",
            aircraftCfg("B738", {fltsim(0, {"title=KLM two", "icao_airline=KLM"}),
                                 fltsim(1, {"title=Shared title", "icao_airline=DLH"}),
                                 fltsim(2, {"title=BAW only here", "icao_airline=BAW", "atc_parking_types=CARGO"})}));
    }
};

TEST_F(LiveryScan, FoldersGivePrioritiesAndTitleClaimsInTheirOrder)
{
    twoFolders();
    const std::string missing = (m_dir / "missing").string();
    // The missing folder comes first to show that it is logged and passed over without ending the
    // scan.
    EXPECT_TRUE(gf_scanLiveries(true, false, false, {missing, (m_dir / "first").string(), (m_dir / "second").string()}));

    // Each folder adds two records: second has three sections, but its Shared title was already
    // claimed by first, so the record stays with TRA and DLH does not appear. KLM two precedes KLM
    // one because an empty registration sorts before PH-BXA, whatever the order of the folders.
    expectRecords(cacheRecords(), {{"BAW", "B738", "BAW only here", "", true},
                                   {"KLM", "B738", "KLM two", "", false},
                                   {"KLM", "B738", "KLM one", "PH-BXA", false},
                                   {"TRA", "B738", "Shared title", "", false}});
    const std::vector<std::string> incomplete = fileLines(g_errorsFolder / "IncompleFltsimSections.txt");
    EXPECT_TRUE(hasLine(incomplete, (m_dir / "second/b").string() + " [fltsim.1] title \"Shared title\" already exists"));
    EXPECT_EQ(MainWindow::liveryCount, 4);
    EXPECT_TRUE(g_liveriesProcessed);
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_TRUE(reportsEmpty());
    EXPECT_TRUE(g_liveryTitleSet.empty());

    const std::string log = logText();
    EXPECT_NE(log.find(missing + " does not exist, skipped!"), std::string::npos);
    EXPECT_NE(log.find("2 liveries found in " + (m_dir / "first").string()), std::string::npos);
    EXPECT_NE(log.find("2 liveries found in " + (m_dir / "second").string()), std::string::npos);
    EXPECT_NE(log.find("\n4 in total\n"), std::string::npos);
}

TEST_F(LiveryScan, PrioritizeKeepsOnlyTheFirstFoldersLiveriesOfAnAirlineAndType)
{
    twoFolders();
    // KLM two is dropped because first already has a livery for KLM and B738. BAW stays, since
    // first has none for that airline. The second Shared title fails on its claimed title instead,
    // so the report of skipped liveries holds a single line.
    EXPECT_TRUE(gf_scanLiveries(true, false, true, {(m_dir / "first").string(), (m_dir / "second").string()}));
    expectRecords(cacheRecords(), {{"BAW", "B738", "BAW only here", "", true},
                                   {"KLM", "B738", "KLM one", "PH-BXA", false},
                                   {"TRA", "B738", "Shared title", "", false}});
    EXPECT_EQ(fileLines(g_infoFolder / "LiveriesSkippedOnPriority.txt"),
              std::vector<std::string>{"KLM B738 \"KLM two\""});
}

TEST_F(LiveryScan, ACallWithoutScanReadsTheCache)
{
    twoFolders();
    ASSERT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "first").string()}));
    const std::vector<LiveryData> scanned = cacheRecords();
    resetLiveryState();
    // With the source folder gone, the two liveries can only come from the cache.
    std::filesystem::remove_all(m_dir / "first");

    EXPECT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_EQ(MainWindow::liveryCount, static_cast<int64_t>(scanned.size()));
    EXPECT_NE(logText().find("No scan done, 2 liveries read from"), std::string::npos);
}

TEST_F(LiveryScan, AScanThatFindsNothingRaises53AndLeavesNoCache)
{
    // An old cache must not survive a scan without result, or a later call without scan would read
    // outdated liveries.
    writeFile(g_liveriesScannedPath, "an old cache");
    put("empty/readme.txt", "no aircraft here");
    // Holds a valid livery, so only the file name keeps it from being found.
    put("empty/x/aircraft.cfg.bak", aircraftCfg("B738", {fltsim(0, {"title=old", "icao_airline=KLM"})}));
    try {
        gf_scanLiveries(true, false, false, {(m_dir / "empty").string()});
        FAIL() << "no exception";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "53: no liveries found");
    }
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
    EXPECT_EQ(MainWindow::liveryCount, 0);
    EXPECT_TRUE(reportsEmpty());
    EXPECT_TRUE(g_dontUseTitles.empty());
}

TEST_F(LiveryScan, BadFilesBeforeAGoodOneWithOneWorkerLeaveNoWorkerCounted)
{
    // With a single worker the tasks follow one another, so a task that failed without counting
    // itself out would show up when the next one starts.
    g_maxWorkers = 1;
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The literal is split before A, as \xD8A would be read as one hex escape. After
    // the byte order mark FF FE, the bytes 00 D8 form the UTF-16 unit 0xD800, which is not valid
    // without a partner.
    put("f/1/aircraft.cfg", std::string("\xFF\xFE\x00\xD8" "A\x00", 6));  // a lone surrogate: undecodable
    put("f/2/aircraft.cfg", "[fltsim.0]\r\ntitle=short\r\nicao_airline=KLM\r\nbase_container=..\r\n");
    // The sections start at 1 instead of 0, and no record comes of it.
    put("f/3/aircraft.cfg", aircraftCfg("B738", {fltsim(1, {"title=gap", "icao_airline=KLM"})}));
    put("f/4/aircraft.cfg", aircraftCfg("", {fltsim(0, {"title=typeless", "icao_airline=KLM"})}));
    put("f/5/aircraft.cfg", aircraftCfg("XYZW", {fltsim(0, {"title=unknown type", "icao_airline=KLM"})}));
    // The number exceeds the largest 32-bit integer, 2147483647, so it has to be reported as
    // incorrect instead of being converted.
    put("f/6/aircraft.cfg", "[fltsim.99999999999]\r\n");
    put("f/7/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=the good one", "icao_airline=KLM"})}));
    int started = 0;
    g_beforeLiveryTask = [&](const std::filesystem::path&) {
        EXPECT_LE(g_runningWorkers.load(), 0);  // the previous task counted itself out
        ++started;
    };

    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "f").string()}));
    // Each file gets its task, the six bad ones included, and the good one at the end is still
    // read.
    EXPECT_EQ(started, 7);
    EXPECT_EQ(g_runningWorkers.load(), 0);
    expectRecords(cacheRecords(), {{"KLM", "B738", "the good one", "", false}});
    const std::string log = logText();
    EXPECT_NE(log.find("exception in lf_searchLiveriesinFile " + (m_dir / "f/2/aircraft.cfg").string()),
              std::string::npos);
    EXPECT_NE(log.find("liveries search aborted, futs "), std::string::npos);
    EXPECT_NE(log.find("fltsim num [fltsim.99999999999] incorrect"), std::string::npos);
}

TEST_F(LiveryScan, AnExitMidWalkGivesFalseAndLeavesNothingBehind)
{
    for (int i = 0; i < 6; ++i) {
        // The second section has an airline code that is not accepted, so the reports have
        // something to lose when the scan is broken off.
        put("f/" + std::to_string(i) + "/aircraft.cfg",
            aircraftCfg("B738", {fltsim(0, {"title=T" + std::to_string(i), "icao_airline=ZZZ,KLM", "atc_id=PH-BX1"}),
                                 fltsim(1, {"title=bad " + std::to_string(i), "icao_airline=QQQ"})}));
    }
    put("g/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=later folder", "icao_airline=KLM"})}));
    // Filled by hand, so that the check for emptiness below does not pass merely because nothing
    // was ever loaded.
    g_dontUseTitles = {"a don't use title"};
    int started = 0;
    g_beforeLiveryTask = [&](const std::filesystem::path&) {
        // The third task asks for the exit. The walk must then start no further file of f and must
        // not enter g at all, so the count stays at 3.
        if (++started == 3) g_exiting = true;
    };

    EXPECT_FALSE(gf_scanLiveries(true, false, false, {(m_dir / "f").string(), (m_dir / "g").string()}));
    EXPECT_EQ(started, 3);
    EXPECT_EQ(g_runningWorkers.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_TRUE(reportsEmpty());
    EXPECT_TRUE(g_liveryTitleSet.empty());
    EXPECT_TRUE(g_dontUseTitles.empty());
    EXPECT_FALSE(g_liveriesProcessed);
    EXPECT_EQ(logText().find("later folder"), std::string::npos);
}

TEST_F(LiveryScan, TheWalkSkipsExcludedFoldersAndReadsAnyCaseOfTheName)
{
    // The one file that should be read: the name is matched whatever its case, but as a whole, so
    // the .bak and livery.cfg beside it do not count.
    put("c/pkg/Aircraft.CFG", aircraftCfg("B738", {fltsim(0, {"title=upper case name", "icao_airline=KLM"})}));
    put("c/pkg/aircraft.cfg.bak", aircraftCfg("B738", {fltsim(0, {"title=backup", "icao_airline=KLM"})}));
    put("c/pkg/livery.cfg", aircraftCfg("B738", {fltsim(0, {"title=livery cfg", "icao_airline=KLM"})}));
    put("c/my-airport-eham/x/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=scenery", "icao_airline=KLM"})}));
    put("c/twin_CVT_/x/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=converted", "icao_airline=KLM"})}));
    // A folder name of 240 characters is still one that common file systems accept, while it makes
    // the whole path too long for the walk.
    put("c/" + std::string(240, 'd') + "/x/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=too deep", "icao_airline=KLM"})}));

    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "c").string()}));
    expectRecords(cacheRecords(), {{"KLM", "B738", "upper case name", "", false}});
}

TEST_F(LiveryScan, AScanFolderWhoseOwnPathHoldsAnExcludedWordIsStillScanned)
{
    // The user's liveries live below a folder named after airports; a scenery package below it is still
    // passed over.
    put("airport-liveries/pkg/x/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=kept", "icao_airline=KLM"})}));
    put("airport-liveries/eham-airport/x/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=scenery", "icao_airline=KLM"})}));

    // Excluded words are looked for in the part of the path below the scan folder, not in the path
    // that leads to it.
    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "airport-liveries").string()}));
    expectRecords(cacheRecords(), {{"KLM", "B738", "kept", "", false}});
}

TEST_F(LiveryScan, AutomaticModeTakesThePackagesElseCommunityItself)
{
    MSFS_2020.current = true;
    // Automatic mode gets no folder list; it looks into Community below this path.
    MSFS_INSTALL_PATH.current = (m_dir / "sim").string();
    const std::string community = (m_dir / "sim/Community").string();
    put("sim/Community/justflight-aircraft-traffic-fleet/a/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=JF", "icao_airline=KLM"})}));
    put("sim/Community/aig-aitraffic-oci-beta/a/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=AIG", "icao_airline=KLM"})}));
    put("sim/Community/aig-aitraffic-oci-beta_CVT_/a/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=CVT", "icao_airline=KLM"})}));
    put("sim/Community/other-package/a/aircraft.cfg",
        aircraftCfg("B738", {fltsim(0, {"title=other", "icao_airline=KLM"})}));

    EXPECT_TRUE(gf_scanLiveries(true, true, false, {}));
    const std::vector<LiveryData> records = cacheRecords();
    // Only the two known packages are taken, neither the _CVT_ twin nor other-package. Both
    // records are KLM B738 without registration, so the title decides their order.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].title, "AIG");
    EXPECT_EQ(records[1].title, "JF");
    std::string log = logText();
    EXPECT_LT(log.find("Automatic scan found: \"" + community + "/aig-aitraffic-oci-beta\""),
              log.find("Automatic scan found: \"" + community + "/justflight-aircraft-traffic-fleet\""));
    EXPECT_EQ(log.find("_CVT_\""), std::string::npos);

    // Without the two packages the scan falls back to Community as a whole. The log is not reset
    // here, so the last check looks for a wording that the first scan does not write.
    resetLiveryState();
    std::filesystem::remove_all(m_dir / "sim/Community/justflight-aircraft-traffic-fleet");
    std::filesystem::remove_all(m_dir / "sim/Community/aig-aitraffic-oci-beta");
    EXPECT_TRUE(gf_scanLiveries(true, true, false, {}));
    expectRecords(cacheRecords(), {{"KLM", "B738", "other", "", false}});  // the _CVT_ twin is not entered
    EXPECT_NE(logText().find("Automatic scan found folder: \"" + community + "\""), std::string::npos);
}

TEST_F(LiveryScan, TheDataBaseCorrectsRecordsByRegistration)
{
    // The fixture's data base: PH-BXZ is a KLM B738 operated by KLC, no freighter.
    put("f/a/aircraft.cfg",
        aircraftCfg("A320", {fltsim(0, {"title=Corrected", "icao_airline=KLM", "atc_id=PHBXZ",
                                        "atc_parking_types=CARGO"}),
                             fltsim(1, {"title=Unknown reg", "icao_airline=KLM", "atc_id=PH-QQQ"})}));
    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "f").string()}));
    // PHBXZ finds the data base entry PH-BXZ although the hyphen is missing, and the record keeps
    // the spelling of its file. Airline, model and cargo flag are all replaced, while the
    // registration unknown to the data base changes nothing.
    expectRecords(cacheRecords(), {{"KLC", "B738", "Corrected", "PHBXZ", false},
                                   {"KLM", "A320", "Unknown reg", "PH-QQQ", false}});
    // The title is padded to 80 characters: Corrected has 9, which leaves 71 blanks.
    const std::string pad(80 - 9, ' ');
    EXPECT_EQ(fileLines(g_infoFolder / "AirlineModelConversions.txt"),
              (std::vector<std::string>{"Corrected" + pad + " PHBXZ cargo true => false",
                                        "Corrected" + pad + " PHBXZ airl KLM => KLC",
                                        "Corrected" + pad + " PHBXZ model A320 => B738"}));
}

TEST_F(LiveryScan, DontUseTitlesOfBothSourcesAreSkippedAndEmptiedAfterwards)
{
    serveAigFixture();  // "Old KLM MD11" has no registration: don't use
    // The second source is a line in a user file; the upper case extension shows that its case
    // does not matter.
    put("input/my_regcodes/mine.TXT", "My own unwanted title\r\n");
    put("f/a/aircraft.cfg", aircraftCfg("A320", {fltsim(0, {"title=Old KLM MD11", "icao_airline=BAW"}),
                                                 fltsim(1, {"title=My own unwanted title", "icao_airline=BAW"}),
                                                 fltsim(2, {"title=Wanted", "icao_airline=BAW"})}));
    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "f").string()}));
    expectRecords(cacheRecords(), {{"BAW", "A320", "Wanted", "", false}});
    EXPECT_TRUE(g_dontUseTitles.empty());
    // The temporary file of the download must be gone after the scan.
    EXPECT_FALSE(std::filesystem::exists(g_inputFolder / "temp.xml"));
}

TEST_F(LiveryScan, AScanThatRaisesLeavesNoClaimedTitleForTheNext)
{
    // The first section claims its title and the second fills a report, so there is state to clean
    // up when the next folder raises.
    put("f/a/aircraft.cfg", aircraftCfg("B738", {fltsim(0, {"title=Claimed once", "icao_airline=KLM"}),
                                                 fltsim(1, {"title=Reported", "icao_airline=QQQ"})}));
    put("notAFolder", "a file");
    const std::string tooLong(5000, 'x');  // its status cannot be asked: the scan raises after the first folder
    EXPECT_THROW(gf_scanLiveries(true, false, false, {(m_dir / "f").string(), tooLong}),
                 std::filesystem::filesystem_error);
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_TRUE(reportsEmpty());
    EXPECT_TRUE(g_liveryTitleSet.empty());

    // The same title must be accepted again. A claim left from the failed scan would refuse it as
    // already existing, and the scan would end without any livery. The plain file in front is
    // logged and passed over.
    EXPECT_TRUE(gf_scanLiveries(true, false, false, {(m_dir / "notAFolder").string(), (m_dir / "f").string()}));
    expectRecords(cacheRecords(), {{"KLM", "B738", "Claimed once", "", false}});
    EXPECT_NE(logText().find((m_dir / "notAFolder").string() + " is not a folder name, skipped!"), std::string::npos);
}

TEST_F(LiveryScan, TheStatusLineCountsTheFilesReadWithoutLoggingThem)
{
    g_maxWorkers = 1;
    for (int i = 0; i < 3; ++i) {
        put("f/" + std::to_string(i) + "/aircraft.cfg",
            aircraftCfg("B738", {fltsim(0, {"title=T" + std::to_string(i), "icao_airline=KLM"})}));
    }
    std::vector<std::string> shown;
    g_beforeLiveryTask = [&](const std::filesystem::path&) {
        // The status text is shared with the scan, so it is read under its mutex.
        std::lock_guard lock(g_statusMutex);
        shown.push_back(MainWindow::statusText);
    };
    // Text from an earlier test must not be recorded as if this scan had shown it.
    MainWindow::statusText.clear();
    EXPECT_TRUE(gf_scanLiveries(true, false, true, {(m_dir / "f").string()}));
    ASSERT_EQ(shown.size(), 3u);
    // rfind from position 0 can only match at the start, so this tests for the prefix. The word
    // prioritized comes from the third argument being true.
    EXPECT_EQ(shown[2].rfind("Scanning prioritized for liveries ... ", 0), 0u) << shown[2];
    EXPECT_NE(shown[2].find(" aircraft.cfg files read"), std::string::npos);
    EXPECT_EQ(logText().find("aircraft.cfg files read"), std::string::npos);
    EXPECT_EQ(gf_aircraftCfgFilesRead(), 3u);
}
