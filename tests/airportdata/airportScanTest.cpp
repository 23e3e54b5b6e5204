/*
 * Tests the search for addon airports, from single decisions up to whole folder walks. Scenery
 * files are generated into a test folder, run through the scan, and judged by what it leaves
 * behind: airport files, link files, the learning folder, the scan log and the program log. Much
 * of the scan's input and output is global state, such as the publisher lists, install paths,
 * worker counters and log lines, so the fixture sets a known start and each test adds what it
 * needs before calling the scan. The filter rules for folders and extensions are checked
 * separately, without the fixture.
 */
#include "airportdata/airportScan.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "airportdata/archiveLinks.h"
#include "airportdata/bglReader.h"
#include "apfTestSupport.h"
#include "bglGen.h"
#include "core/files.h"
#include "core/log.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/workers.h"
#include "refdata/airportList.h"
#include "refdata/dbase.h"
#include "refdata/scanLog.h"

namespace fs = std::filesystem;

namespace {

class AirportScanTest : public ApfTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the log path below already uses its folder.
        ApfTest::SetUp();
        gf_openLogAt(dir / "Log.txt");
        g_scanLog.clear();
        g_scanProducedApf = false;
        // Pairs of a publisher's name and the tag found in folder names: "Community/some-pub-egll"
        // belongs to "Some Pub".
        g_publisherGroups = {{"Some Pub", "some-pub"}, {"Orbx", "orbx"}, {"TropicalSim", "tropicalsim"}};
        g_airportNames = {{"EGLL", "London Heathrow"}};
        g_runningWorkers = 0;
        g_maxWorkers = 4;
        // With both install paths empty a scan has no folder of its own to walk; a test that wants
        // one sets the path itself.
        MSFS_INSTALL_PATH.current = "";
        MSFS_2024_INSTALL_PATH.current = "";
    }
    // Clears the globals this fixture filled that could reach another test, and closes the log
    // before the base class finishes.
    void TearDown() override
    {
        g_scanLog.clear();
        g_airportNames.clear();
        MSFS_INSTALL_PATH.current = "";
        MSFS_2024_INSTALL_PATH.current = "";
        gf_closeLog();
        ApfTest::TearDown();
    }

    std::string logText() const
    {
        // Buffered lines must reach the file before it is read back.
        gf_flushLog();
        return readFile(dir / "Log.txt");
    }
    std::string scanLogText() const
    {
        std::string text;
        for (const std::string& line : g_scanLog) text += line + "\n";
        return text;
    }
    // The stands of an airport file as the program reads them.
    std::vector<Stand> readBack(const fs::path& path)
    {
        // The stands come back through the global g_stands, so it is emptied before the read and
        // again after the copy; otherwise stands of one file could show up in the next. An empty
        // string from gf_readApf means success.
        g_stands.clear();
        ApfInfo info;
        uint64_t factors = 0;
        EXPECT_EQ(gf_readApf(path.string(), info, factors), "");
        std::vector<Stand> stands = g_stands;
        g_stands.clear();
        return stands;
    }
};

// One helipad and three parkings of 20, 30 and 25 metres, four stands in all. The parkings differ
// in place, radius and type but not in name, so the reader has to tell them apart by a suffix.
bglgen::Airport lf_heathrow()
{
    bglgen::Airport airport;
    airport.icao = "EGLL";
    airport.altitudeMm = 25298;
    airport.helipads.push_back({51.4710, -0.4600, 30.0f, {}, {}});
    double lon = -0.4543;
    for (float r : {20.0f, 30.0f, 25.0f}) {
        bglgen::Parking p;
        p.radius = r;
        // The longitude moves on before it is used, so the parkings lie at -0.4533, -0.4523 and
        // -0.4513.
        p.longitude = lon += 0.001;
        // The 25 metre parking alone gets type 5, which the first test expects to be read as
        // cargo.
        p.type = r == 25.0f ? 5 : 1;
        airport.parkings.push_back(p);
    }
    return airport;
}

}  // namespace

// Takes one scenery file through reading, naming and writing, then reads the result back and
// compares it with a direct parse of the same bytes. This checks that nothing is lost between the
// parser and the file.
TEST_F(AirportScanTest, GeneratedFileOfAnUnknownPublisher)
{
    bglgen::File file;
    file.airports.push_back(lf_heathrow());
    // No folder name here matches a publisher tag, so the file goes to the third party folder
    // without a link.
    const fs::path bgl = "scenery/heathrow/EGLL.bgl";
    bglgen::writeBglFile(bgl, file);
    lf_toParkingPositions(bgl);
    const fs::path generated = "airports/my_thirdparty/EGLL.xml";
    // Stops the test here if the file is missing, as everything after it reads that file.
    ASSERT_TRUE(fs::exists(generated)) << scanLogText();
    const std::string text = scanLogText();
    EXPECT_NE(text.find("Generated EGLL.xml: 4 positions, of which 1 helipad\n"), std::string::npos) << text;
    // With no archived airport the count to compare with is 0, so four stands are reported as
    // more.
    EXPECT_NE(text.find("===> EGLL has 4 parkpos while archived one has 0"), std::string::npos) << text;
    EXPECT_TRUE(g_scanProducedApf);
    const std::string xml = readFile(generated);
    EXPECT_NE(xml.find("\"BGLpath\" value=\"scenery/heathrow/EGLL.bgl\""), std::string::npos) << xml;
    // The generated altitude of 25298 millimetres is 82.999 feet, written as 83.
    EXPECT_NE(xml.find("\"altitude\" value=\"83\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("\"airport_name\" value=\"London Heathrow\""), std::string::npos) << xml;

    const std::vector<Stand> stands = readBack(generated);
    const BglParse parse = gf_parseBgl(bglgen::writeBgl(file), bgl.string(), g_airportNames);
    std::vector<Stand> expected = parse.airports.at(0).data.stands;
    // The file is expected in order of stand id, while the parser's order may differ, so the
    // parsed stands are sorted before the two lists are compared by index.
    std::sort(expected.begin(), expected.end(), [](const Stand& a, const Stand& b) { return a.id < b.id; });
    ASSERT_EQ(stands.size(), expected.size());
    // Stands sharing a name are ranked by radius: 30 metres keeps A1, 25 becomes A1a and 20
    // becomes A1b.
    const std::vector<std::string> ids = {"A1", "A1a", "A1b", "helipad1"};
    for (size_t i = 0; i < stands.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(stands[i].id, ids[i]);
        EXPECT_EQ(expected[i].id, ids[i]);
        // A millionth of a degree of latitude is about 11 centimetres on the ground.
        EXPECT_NEAR(stands[i].latitude, expected[i].latitude, 1e-6);
        EXPECT_NEAR(stands[i].longitude, expected[i].longitude, 1e-6);
        // Radii are held in nautical miles; converting them first makes the tolerance 5
        // centimetres.
        EXPECT_NEAR(stands[i].radius * g_nmToMetres, expected[i].radius * g_nmToMetres, 0.05);
        EXPECT_EQ(stands[i].cargo, expected[i].cargo);
        EXPECT_EQ(stands[i].ramp, expected[i].ramp);
        EXPECT_EQ(stands[i].heli, expected[i].heli);
    }
    EXPECT_NEAR(stands[0].radius * g_nmToMetres, 30.0, 0.05) << "the largest of the A1 keeps the plain id";
    EXPECT_TRUE(stands[1].cargo) << "A1a is the 25 m cargo stand";
}

// Runs one airport of three stands through each kind of publisher and checks the link decision,
// the archived count, the files written and the scan log line.
TEST_F(AirportScanTest, LinksAndTheirDecisions)
{
    g_simaddonAirports = {"EGLL"};
    // An entry is the airport code followed by the number of archived stands, so "EGLL120" means
    // 120 stands. The EGLL99 of another publisher is there to show that the publisher of the path
    // decides, not the first EGLL found.
    g_thirdPartyAirports2020 = {{"Other Pub", {"EGLL99"}}, {"Some Pub", {"EHAM3", "EGLL120"}}};
    // The separate 2024 list has just 2 stands for the same airport, fewer than the three in the
    // test data.
    g_thirdPartyAirports2024 = {{"Some Pub", {"EGLL2"}}};
    struct Row {
        const char* name;
        // Chooses the simulator, and with it the publisher list and the output folder; the 2024
        // folders carry the year in their names.
        bool msfs2020;
        std::string bglPath;
        std::string icao;
        bool linked;
        int archivedCount;
        std::string linkFile;    // empty: none
        std::string linkText;
        std::string generated;   // the generated file, empty: none
        const char* line;
    };
    // The stand count is three in all rows. Against 120 archived stands the link is enough;
    // against 2 both a link and a generated file are expected. A listed simaddon airport gets just
    // its link although its archived count is 0.
    const Row rows[] = {
        {"third party with count", true, "Community/some-pub-egll/scenery/EGLL.bgl", "EGLL", true, 120,
         "airports/my_thirdparty/EGLL.txt", "archive/thirdparty/Some%20Pub/EGLL.xml\r\n", "",
         "thirdparty airport EGLL linked to archive/thirdparty/Some%20Pub/EGLL.xml"},
        {"third party not listed", true, "Community/some-pub-lowi/scenery/LOWI.bgl", "LOWI", false, 0, "", "",
         "airports/my_thirdparty/LOWI.xml", "thirdparty Some PubLOWI does not exist"},
        {"third party of 2024, more stands than archived", false, "Community/some-pub-egll/scenery/EGLL.bgl", "EGLL", true, 2,
         "airports/my_thirdparty2024/EGLL.txt", "archive/thirdparty/Some%20Pub/EGLL.xml\r\n",
         "airports/my_thirdparty2024/EGLL.xml", "thirdparty airport EGLL linked"},
        {"simaddon listed", true, "Official/OneStore/asobo-airport-egll/scenery/EGLL.bgl", "EGLL", true, 0,
         "airports/my_simaddon/EGLL.txt", "archive/simaddon/EGLL.xml\r\n", "",
         "simaddon airport EGLL linked to archive/simaddon/EGLL.xml"},
        {"simaddon not listed", true, "Official/OneStore/asobo-airport-lowi/scenery/LOWI.bgl", "LOWI", false, 0, "", "",
         "airports/my_simaddon/LOWI.xml", "LOWI does not exist as simaddon"},
        {"unknown publisher", true, "scenery/nobody/EGLL.bgl", "EGLL", false, 0, "", "", "airports/my_thirdparty/EGLL.xml",
         "===> No publisher found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Files from the row before would otherwise satisfy the checks of this one.
        fs::remove_all("airports");
        g_scanLog.clear();
        MSFS_2020.current = row.msfs2020;
        ApfData data;
        data.icao = row.icao;
        for (const char* id : {"A1", "A2", "A3"}) data.stands.push_back(gf_testStand(id, 51.47, -0.45, 20));
        // Starts at -1 so that an expected 0 proves the function has set the count.
        int archivedCount = -1;
        EXPECT_EQ(lf_archivedApfInfo(data, archivedCount, row.bglPath), row.linked);
        EXPECT_EQ(archivedCount, row.archivedCount);
        EXPECT_EQ(data.bglPath, row.bglPath);
        if (!row.linkFile.empty()) {
            EXPECT_EQ(readFile(row.linkFile), row.linkText);
        }
        // What the reader decides next: a generated file without a link, or with more stands than archived.
        BglAirport airport{data, 0, {}};
        const int stands = static_cast<int>(data.stands.size());
        // Repeats the reader's own condition, because lf_archivedApfInfo only answers and does not
        // write the airport file. For the 2024 row 3 > 2 holds, so the generated file appears
        // beside the link.
        if (!row.linked || (stands > archivedCount && data.publisher != "simaddon"))
            lf_writeGeneratedApf(airport.data, 0);
        EXPECT_EQ(row.generated.empty() ? false : fs::exists(row.generated), !row.generated.empty());
        EXPECT_NE(scanLogText().find(row.line), std::string::npos) << scanLogText();
    }
    // Each space is encoded by itself, so two in a row give %20 twice.
    EXPECT_EQ(gf_thirdpartyArchivePath("A  B", "EGLL"), "archive/thirdparty/A%20%20B/EGLL.xml");
}

// A link file that could not be written is no link: the answer is false, the scan log says so and
// the generated file is written in its place.
TEST_F(AirportScanTest, UnwrittenLinkFileIsNoLink)
{
    // Without the obstacle below, this entry would lead to a link.
    g_thirdPartyAirports2020 = {{"Some Pub", {"EGLL120"}}};
    // A plain file occupies the folder's path, so the link file cannot be created inside it.
    writeFile("airports/my_thirdparty", "a file where the folder should be");
    ApfData data;
    data.icao = "EGLL";
    int archivedCount = 0;
    EXPECT_FALSE(lf_archivedApfInfo(data, archivedCount, "Community/some-pub-egll/scenery/EGLL.bgl"));
    // A failed link must not count as something the scan has produced.
    EXPECT_FALSE(g_scanProducedApf);
    EXPECT_NE(scanLogText().find("===> link file airports/my_thirdparty/EGLL.txt could not be written"),
              std::string::npos)
        << scanLogText();
}

// Runs a full scan over a tree of 24 scenery files, some of which the filters must pass over, and
// compares the files written with what the generator says should be scanned. It also covers the
// copy for learning, the airport file lookup and both logs.
TEST_F(AirportScanTest, ScanOfAGeneratedTree)
{
    const fs::path packages = dir / "MSFS";
    bglgen::TreeOptions options;
    options.files = 24;
    options.parkings = 12;
    const std::vector<bglgen::TreeFile> files = bglgen::writeSceneryTree(packages, options);
    MSFS_INSTALL_PATH.current = packages.string();
    // The 40 archived stands exceed what the generated EHAM scenery has, so EHAM ends as a link
    // without a file of its own.
    g_thirdPartyAirports2020 = {{"Orbx", {"EHAM40"}}};
    // The stock file of EGLL has quality factors and WEEK 2: suitable for off-line learning.
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"] =
        gf_testApf({{"Qf_real", "10"}, {"WEEK", "2"}}, "");
    // Left in place to prove that the scan replaces the old log instead of adding to it.
    writeFile(gf_scanLogPath(), "an old scan log");
    // With no folders given, the scan takes them from the install path set above.
    EXPECT_TRUE(gf_scanAirports({}));
    EXPECT_EQ(g_runningWorkers.load(), 0);

    std::set<std::string> thirdparty;
    for (const std::string& icao : gf_listXmlFiles("airports/my_thirdparty")) thirdparty.insert(icao);
    std::set<std::string> simaddon;
    for (const std::string& icao : gf_listXmlFiles("airports/my_simaddon")) simaddon.insert(icao);
    for (const bglgen::TreeFile& f : files) {
        SCOPED_TRACE(f.path.string());
        // An airport counts as handled if it left a trace in any of four places: generated as
        // third party, generated as simaddon, copied for learning, or linked.
        const bool generated = thirdparty.contains(f.icao) || simaddon.contains(f.icao) ||
                               fs::exists(fs::path("airports/TBLO") / (f.icao + ".xml")) ||
                               fs::exists(fs::path("airports/my_thirdparty") / (f.icao + ".txt"));
        if (f.icao == "KMCI") {
            EXPECT_FALSE(generated) << "KMCI of TropicalSim is removed and never copied";
            EXPECT_TRUE(f.scanned);
            continue;
        }
        // A file without an airport code has no output file name to look for.
        if (f.icao.empty()) continue;
        // Checks both directions: each scanned file left something, and a file the filters passed
        // over left nothing.
        EXPECT_EQ(generated, f.scanned);
        if (f.scanned && f.publisher == "simaddon") {
            EXPECT_TRUE(simaddon.contains(f.icao));
        }
    }
    EXPECT_TRUE(fs::exists("airports/TBLO/EGLL.xml"));
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EGLL.xml")) << "copied without a link file: the source stays";
    EXPECT_EQ(g_offlineLearningCount.load(), 1);
    // The airport file location finds what the scan wrote: a generated file, or the link of an airport
    // whose archived file has more stands than the scenery.
    EXPECT_EQ(gf_findApfPath("LFPG"), "airports/my_thirdparty/LFPG.xml");
    EXPECT_EQ(gf_findApfPath("EHAM"), "archive/thirdparty/Orbx/EHAM.xml");
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
    const std::string log = logText();
    EXPECT_NE(log.find("EGLL copied to airports/TBLO/EGLL.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("Please zip the folder \"airports/TBLO\""), std::string::npos) << log;
    EXPECT_NE(log.find("Airports scan successful"), std::string::npos);
    EXPECT_NE(log.find("output/info/AirportsScanLog.txt written"), std::string::npos);

    const std::string scanLog = readFile(gf_scanLogPath());
    EXPECT_EQ(scanLog.find("an old scan log"), std::string::npos);
    EXPECT_NE(scanLog.find("Scanning for addon airports in " + (packages / "Official").string()), std::string::npos);
    EXPECT_NE(scanLog.find("Scanning for addon airports in " + (packages / "Community").string()), std::string::npos);
    // The codes of excluded files must be absent altogether, which shows that they were not even
    // opened for a publisher lookup.
    EXPECT_EQ(scanLog.find("EGKK"), std::string::npos) << "statics";
    EXPECT_EQ(scanLog.find("KNUW"), std::string::npos) << "aircraft-carrier-scenery";
    EXPECT_EQ(scanLog.find("EGLW"), std::string::npos) << "_heliports";
    EXPECT_EQ(scanLog.find("EGGW"), std::string::npos) << ".Bgl";
    // The collected lines are dropped once written, so the next scan starts with an empty list.
    EXPECT_TRUE(g_scanLog.empty());
    // Each task's lines stay together: a generated file's line follows the lookup of its own scenery
    // file, with no other task's lookup in between.
    std::istringstream lines(scanLog);
    std::string line;
    std::string lookup;
    int generatedLines = 0;
    while (std::getline(lines, line)) {
        // getline splits at the newline and would leave the carriage return of a Windows line end
        // in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("Try find publisher in: ")) lookup = line;
        if (line.starts_with("Generated ")) {
            ++generatedLines;
            // "Generated " has ten characters, so the four after it are the airport code, which
            // must occur in the latest lookup line.
            EXPECT_NE(lookup.find(line.substr(10, 4)), std::string::npos) << line << " after " << lookup;
        }
    }
    // Guards against the loop passing merely because it met no generated lines.
    EXPECT_GT(generatedLines, 10);
}

// Failing tasks reach the walk through their futures; every task is counted out, the airports read
// before a failure stay written and the good files around them are read.
TEST_F(AirportScanTest, HostileFilesInAWalk)
{
    g_maxWorkers = 2;  // more files than uncollected futures: the walk collects while it goes
    bglgen::File good;
    good.airports.push_back(lf_heathrow());
    bglgen::File truncated;
    for (const char* icao : {"EHAM", "LFPG"}) {
        bglgen::Airport a = lf_heathrow();
        a.icao = icao;
        truncated.airports.push_back(a);
    }
    // Without other sections the airport data ends the file, so cutting bytes off the end hits an
    // airport and not something behind it.
    truncated.otherSections = false;
    truncated.truncateTo = bglgen::writeBgl(truncated).size() - 40;  // inside LFPG's last parking
    bglgen::File counts = good;
    counts.airports[0].icao = "EDDF";
    // Claims 65535 parkings where the record holds three, so reading them fails.
    counts.airports[0].parkingCount = 0xFFFF;
    bglgen::File sections = good;
    sections.airports[0].icao = "KJFK";
    sections.sectionCount = 0xFFFFFFFFu;
    bglgen::File nested = good;
    nested.airports[0].icao = "LOWI";
    // An oversized record length by itself does not lose the airport: LOWI is among the files
    // expected below.
    nested.airports[0].recordSize = 0x7FFFFFFC;
    bglgen::File header = good;
    header.airports[0].icao = "NZQN";
    // A header word of 0 must lead to no output for NZQN, yet it is not among the failures counted
    // below.
    header.headerWord = 0;
    const fs::path root = "hostile";
    bglgen::writeBglFile(root / "a/good.bgl", good);
    bglgen::writeBglFile(root / "b/truncated.bgl", truncated);
    bglgen::writeBglFile(root / "c/counts.bgl", counts);
    bglgen::writeBglFile(root / "d/sections.bgl", sections);
    bglgen::writeBglFile(root / "e/nested.bgl", nested);
    bglgen::writeBglFile(root / "f/header.bgl", header);
    // An empty file is passed over without counting as a failed task.
    writeFile(root / "g/empty.bgl", "");
    lf_scanAirportFolder(root);
    // A task that throws must still be counted out, or a later scan would find fewer free workers.
    EXPECT_EQ(g_runningWorkers.load(), 0);
    // EHAM comes before LFPG in the truncated file, so it was complete and written when the
    // failure came.
    for (const char* icao : {"EGLL", "EHAM", "LOWI"})
        EXPECT_TRUE(fs::exists(fs::path("airports/my_thirdparty") / (std::string(icao) + ".xml"))) << icao;
    // LFPG was in hand when reading failed; KJFK's section headers would run past the end of its file, so
    // the file is not read at all.
    for (const char* icao : {"LFPG", "EDDF", "NZQN", "KJFK"})
        EXPECT_FALSE(fs::exists(fs::path("airports/my_thirdparty") / (std::string(icao) + ".xml"))) << icao;
    const std::string text = scanLogText();
    size_t futures = 0;
    for (size_t at = text.find("===>  airports search"); at != std::string::npos; at = text.find("===>  airports search", at + 1))
        ++futures;
    // Two of the seven files fail with an exception, the truncated one and the one with the false
    // parking count; the other bad ones are turned away quietly.
    EXPECT_EQ(futures, 2u) << text;
    const std::string log = logText();
    EXPECT_NE(log.find("Exception in lf_toParkingPositions: hostile/b/truncated.bgl"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception in lf_toParkingPositions: hostile/c/counts.bgl"), std::string::npos) << log;
}

// Covers which folders a scan visits and when it reports success. The parts build on each other: a
// scan that finds airports, one without folders, and one given folders while the program is
// exiting.
TEST_F(AirportScanTest, FoldersFlagsAndSuccess)
{
    const fs::path packages = dir / "MSFS";
    bglgen::TreeOptions options;
    options.files = 12;
    options.parkings = 4;
    options.excluded = false;
    const std::vector<bglgen::TreeFile> files = bglgen::writeSceneryTree(packages, options);
    // Present so that the search for "Official" in the scan log would also notice a visit to this
    // folder.
    fs::create_directories(packages / "Official2024");

    // MSFS 2024 scans only Community.
    MSFS_2020.current = false;
    MSFS_2024_INSTALL_PATH.current = packages.string();
    EXPECT_TRUE(gf_scanAirports({}));
    for (const bglgen::TreeFile& f : files) {
        if (f.publisher != "simaddon") continue;
        // The simaddon files lie outside Community, so none of them may appear in the output.
        EXPECT_FALSE(fs::exists(fs::path("airports/my_simaddon2024") / (f.icao + ".xml"))) << f.icao;
    }
    EXPECT_EQ(readFile(gf_scanLogPath()).find("Official"), std::string::npos);
    EXPECT_FALSE(fs::exists("airports/TBLO2024")) << "nothing suitable: the folder is removed";
    EXPECT_NE(logText().find("All your third party airports are done, no off line learning needed."), std::string::npos);
    EXPECT_EQ(g_offlineLearningCount.load(), 0);

    // A scan that writes nothing does not report an earlier one's success.
    MSFS_2024_INSTALL_PATH.current = "";
    EXPECT_FALSE(gf_scanAirports({}));

    // Folders of the caller: one missing, one a file; an exit in progress starts no task.
    fs::remove_all("airports");
    writeFile("plain.txt", "x");
    // Four cases in one list: an empty name, a missing folder, a plain file, and a folder with
    // real scenery that would give output if the exit were not in progress.
    std::vector<std::string> folders{"", "missing-folder", "plain.txt", (packages / "Community").string()};
    g_exiting = true;
    EXPECT_FALSE(gf_scanAirports(folders));
    // Cleared at once, because the flag is global and would stop the scans of later tests.
    g_exiting = false;
    // The airports folder was deleted before this scan, so anything in it would come from a task
    // started during the exit.
    EXPECT_FALSE(fs::exists("airports/my_thirdparty2024"));
    const std::string log = logText();
    EXPECT_NE(log.find("missing-folder does not exist, skipped!"), std::string::npos) << log;
    EXPECT_NE(log.find("plain.txt is not a folder name, skipped!"), std::string::npos) << log;
    EXPECT_EQ(g_runningWorkers.load(), 0);
}

// Calls the two filter functions directly, so it needs no folders and no fixture.
TEST(AirportScanFilters, FoldersAndExtensions)
{
    struct Row {
        std::string scanFolder;  // the walk's own folder: its words do not count
        std::string below;
        bool excluded;
    };
    // Case matters: "Aircraft-egll" passes where "aircraft-carrier-scenery" does not. The length
    // limit lies between 249 and 250 characters. In the last row the part below has 235
    // characters, but with the 16 of the scanned folder the path has 251 and is excluded.
    const Row rows[] = {
        {"", "Community/aircraft-carrier-scenery", true},
        {"", "Community/fs-base-genericairports", true},
        {"", "Community/orbx-egll", false},
        {"", "Community/Aircraft-egll", false},
        {"", "Community/fsltl-traffic-base", true},
        {"", std::string(249, 'x'), false},
        {"", std::string(250, 'x'), true},
        {"", "Official/OneStore/asobo-landingchallenge-x", true},
        {"/home/me/aircraft-sim/MSFS/Community", "/orbx-egll", false},
        {"/home/me/aircraft-sim/MSFS/Community", "/aircraft-carrier-scenery", true},
        {"/home/me/aircraft-sim/MSFS/Community", "", false},
        {"/data/simobjects", "/pkg/" + std::string(230, 'x'), true},  // the length counts the whole path
    };
    // The second argument is the length of the scanned folder's own path, the point from which
    // excluded words count.
    for (const Row& row : rows)
        EXPECT_EQ(lf_isExcludedFolder(row.scanFolder + row.below, row.scanFolder.size()), row.excluded)
            << row.scanFolder << " + " << row.below;
    EXPECT_TRUE(lf_isBglExtension(".BGL"));
    EXPECT_TRUE(lf_isBglExtension(".bgl"));
    // Just the all-lower and all-upper spellings are accepted, not a mixture.
    EXPECT_FALSE(lf_isBglExtension(".Bgl"));
    EXPECT_FALSE(lf_isBglExtension(".bglx"));
}

// The simulator's packages below a folder named after aircraft: its packages are read, an excluded
// package below it is still passed over.
TEST_F(AirportScanTest, ExcludedWordsCountOnlyBelowTheScannedFolder)
{
    bglgen::File file;
    file.airports.push_back(lf_heathrow());
    // The word "aircraft" stands above the scanned folders, where it must have no effect.
    const fs::path packages = dir / "aircraft-sim" / "MSFS";
    bglgen::writeBglFile(packages / "Community/some-scenery-egll/scenery/EGLL.bgl", file);
    // The same scenery under another code, so the package folder is the reason for KNUW being left
    // out.
    file.airports[0].icao = "KNUW";
    bglgen::writeBglFile(packages / "Community/aircraft-carrier-scenery/scenery/KNUW.bgl", file);
    MSFS_INSTALL_PATH.current = packages.string();
    EXPECT_TRUE(gf_scanAirports({}));
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EGLL.xml")) << readFile(gf_scanLogPath());
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/KNUW.xml"));
}

// Folder links are followed; one that leads back up the tree ends at the path length limit instead
// of walking for ever, and what it reaches is read under each of its names.
TEST_F(AirportScanTest, FolderLinkLoopEndsAtThePathLimit)
{
    bglgen::File file;
    file.airports.push_back(lf_heathrow());
    bglgen::writeBglFile("tree/pkg/EGLL.bgl", file);
    // The target is relative to the link's own folder, so "up" leads back to "tree" and the file
    // can also be reached as tree/pkg/up/pkg/EGLL.bgl. Each round adds seven characters, which
    // allows about 35 names below the 250 character limit.
    fs::create_directory_symlink("..", "tree/pkg/up");
    lf_scanAirportFolder("tree");
    EXPECT_EQ(g_runningWorkers.load(), 0);
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EGLL.xml"));
    size_t reads = 0;
    for (const std::string& line : g_scanLog)
        if (line.starts_with("\nTry find publisher in: ")) ++reads;
    // More than one read shows that the link was followed; the upper bound is loose and only has
    // to show that the walk ended early.
    EXPECT_GT(reads, 1u);
    EXPECT_LT(reads, 200u);
}

// A copied file whose airport also has a link keeps only the link; the learning folders of an earlier
// scan go, whichever simulator they were for.
TEST_F(AirportScanTest, OfflineLearningFolderOfOneAirport)
{
    // Three archived stands against the four of the scenery: the airport gets a link and a
    // generated file as well, the case this test needs.
    g_thirdPartyAirports2020 = {{"Some Pub", {"EGLL3"}}};
    bglgen::File file;
    file.airports.push_back(lf_heathrow());
    bglgen::writeBglFile("MSFS/Community/some-pub-egll/scenery/EGLL.bgl", file);
    writeFile("airports/TBLO/OLD1.xml", "x");
    writeFile("airports/TBLO2024/OLD2.xml", "x");
    // Here the quality factor is 0 and WEEK is 3, and the airport is still expected to be copied
    // for learning.
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"] = gf_testApf({{"Qf_soft", "0"}, {"WEEK", "3"}}, "");
    // The scenery was written under a relative path and is scanned through dir, so the test relies
    // on dir being the working directory.
    MSFS_INSTALL_PATH.current = (dir / "MSFS").string();
    EXPECT_TRUE(gf_scanAirports({}));
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EGLL.txt"));
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/EGLL.xml")) << "linked and copied: the source goes";
    EXPECT_TRUE(fs::exists("airports/TBLO/EGLL.xml"));
    EXPECT_FALSE(fs::exists("airports/TBLO/OLD1.xml"));
    // This folder goes altogether, since the scan was for the other simulator and puts nothing new
    // into it.
    EXPECT_FALSE(fs::exists("airports/TBLO2024"));
    EXPECT_EQ(g_offlineLearningCount.load(), 1);
    // The copy must hold the scenery's four stands, not the content of the stock file served
    // above.
    EXPECT_EQ(readBack("airports/TBLO/EGLL.xml").size(), 4u);
}
