/*
 * Checks where an airport's parking file is looked for, which server branch it is downloaded from
 * and where its learned counterpart belongs. Tests set MSFS_2020.current to choose the folder set,
 * write local files into the working folder and enter server answers in the served map under their
 * full address. An address without an entry acts as a failed download, and requested records what
 * was asked for. Several tests build on state step by step, so the order of their statements
 * matters.
 */
#include "airportdata/apfLocation.h"

#include <algorithm>

#include "apfTestSupport.h"
#include "core/settings.h"

namespace {

class ApfLocationTest : public ApfTest {};

// The address has the MSFS branch, not MSFS2024, although the first test reads it with
// MSFS_2020.current false: stock files come from the same branch for both simulators.
const std::string g_stockUrl = "http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml";

}  // namespace

// Sources are added from the weakest to the strongest, so each new one has to beat those already
// present: server stock file, my_simaddon2024, my_thirdparty2024, and last the link file in
// my_thirdparty2024.
TEST_F(ApfLocationTest, SearchOrderOfTheAirportFile)
{
    MSFS_2020.current = false;
    EXPECT_EQ(gf_findApfPath("EGLL"), "") << "no file anywhere";
    EXPECT_FALSE(gf_apfAvailable("EGLL"));

    served[g_stockUrl] = "<x/>";
    EXPECT_EQ(gf_findApfPath("EGLL"), "archive/stock/EGLL.xml");
    EXPECT_FALSE(std::filesystem::exists("EGLL.probe.xml")) << "the probe's download is removed";

    writeFile("airports/my_simaddon2024/EGLL.xml", "");
    EXPECT_EQ(gf_findApfPath("EGLL"), "airports/my_simaddon2024/EGLL.xml");
    writeFile("airports/my_thirdparty2024/EGLL.xml", "");
    EXPECT_EQ(gf_findApfPath("EGLL"), "airports/my_thirdparty2024/EGLL.xml");
    // Only the first line of a link file counts. Its backslashes become slashes and the trailing
    // blanks and CR are cut, which leaves airports/my_simaddon2024/EGLL.xml.
    writeFile("airports/my_thirdparty2024/EGLL.txt", "airports\\my_simaddon2024\\EGLL.xml  \r\nsecond line\r\n");
    EXPECT_EQ(gf_findApfPath("EGLL"), "airports/my_simaddon2024/EGLL.xml") << "the link file wins";
    EXPECT_TRUE(gf_apfAvailable("EGLL"));

    // The files written so far are all in folders ending in 2024. With the other simulator none of
    // them is looked at, and the search falls through to the stock file on the server.
    MSFS_2020.current = true;
    EXPECT_EQ(gf_findApfPath("EGLL"), "archive/stock/EGLL.xml") << "the 2020 folders are others";
}

// Link files come from outside: what they name must stay a plain server path or a file below the
// airports folder; a link that fails is passed over and the search goes on.
TEST_F(ApfLocationTest, LinkFilesThatFailArePassedOver)
{
    struct Row {
        const char* name;
        std::string line;
        std::string found;  // empty: refused
    };
    // Accepted lines come back as written apart from trimmed blanks. Refused ones climb with "..",
    // carry a scheme, query, fragment or drive, start at the root, or merely begin with the
    // letters of the airports folder.
    const Row rows[] = {
        {"server path", "archive/thirdparty/Some%20Name/EGLL.xml", "archive/thirdparty/Some%20Name/EGLL.xml"},
        {"local path with blanks and CR", "airports/my_simaddon/EGLL.xml \t\r", "airports/my_simaddon/EGLL.xml"},
        {"empty line", "", ""},
        {"blanks only", "   \t", ""},
        {"no l at all", "abc", ""},
        {"server path up the tree", "archive/../../secret.xml", ""},
        {"server URL", "https://elsewhere.example/EGLL.xml", ""},
        {"server query", "archive/stock/EGLL.xml?x=1.xml", ""},
        {"server fragment", "archive/stock/EGLL.xml#.xml", ""},
        {"server absolute", "/etc/EGLL.xml", ""},
        {"local path up the tree", "airports\\..\\..\\EGLL.xml", ""},
        {"local drive", "airports/C:/EGLL.xml", ""},
        {"local look-alike folder", "airportsX/EGLL.xml", ""},
    };
    // This file is what the search falls back on when a link is refused. The folder has no 2024
    // suffix, so the test relies on the fixture leaving MSFS_2020.current true.
    writeFile("airports/my_thirdparty/EGLL.xml", "");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile("airports/my_thirdparty/EGLL.txt", row.line + "\n");
        std::string path;
        EXPECT_EQ(lf_readLinkFile("airports/my_thirdparty/EGLL.txt", path), !row.found.empty());
        if (!row.found.empty()) {
            EXPECT_EQ(path, row.found);
        }
        // None of the link targets is created here, so an accepted link is returned without a
        // check that its file exists.
        EXPECT_EQ(gf_findApfPath("EGLL"), row.found.empty() ? "airports/my_thirdparty/EGLL.xml" : row.found);
    }
    // The rows above always end in a newline, so their "empty line" is still one line. Here the
    // file has no line to read, and that must fail as well.
    writeFile("airports/my_thirdparty/EGLL.txt", "");
    std::string path;
    EXPECT_FALSE(lf_readLinkFile("airports/my_thirdparty/EGLL.txt", path)) << "a file without lines";
}

// The simulator selects learned or learned2024, and the rest follows from the source path. The
// publisher matters only for the my_thirdparty folders, where it becomes a folder name; the stock
// row passes Orbx and the result does not contain it.
TEST_F(ApfLocationTest, LearnedPathOfEverySourceFolder)
{
    struct Row {
        const char* name;
        bool msfs2020;
        std::string path;
        std::string publisher;
        std::string learned;  // empty: no learned file
    };
    // Example: archive/thirdparty/Some%20Name/EGLL.xml loses archive, has %20 decoded to a blank
    // and lands below airports/learned2024. A my_thirdparty2024 file with publisher "Some Name"
    // gets the same path, so both sources share one learned file. A publisher that could not be a
    // single plain folder name gives no path at all.
    const Row rows[] = {
        {"stock archive 2024", false, "archive/stock/EGLL.xml", "Orbx", "airports/learned2024/stock/EGLL.xml"},
        {"third party archive", false, "archive/thirdparty/Some%20Name/EGLL.xml", "x",
         "airports/learned2024/thirdparty/Some Name/EGLL.xml"},
        {"simaddon archive", true, "archive/simaddon/EGLL.xml", "", "airports/learned/simaddon/EGLL.xml"},
        {"my_thirdparty2024", false, "airports/my_thirdparty2024/EGLL.xml", "Some Name",
         "airports/learned2024/thirdparty/Some Name/EGLL.xml"},
        {"my_thirdparty unknown", true, "airports/my_thirdparty/EGLL.xml", "unknown",
         "airports/learned/thirdparty/unknown/EGLL.xml"},
        {"my_simaddon", true, "airports\\my_simaddon\\EGLL.xml", "", "airports/learned/simaddon/EGLL.xml"},
        {"my_simaddon2024", false, "airports/my_simaddon2024/EGLL.xml", "", "airports/learned2024/simaddon/EGLL.xml"},
        {"other airports folder", true, "airports/mine/EGLL.xml", "", "airports/learned/mine/EGLL.xml"},
        {"neither archive nor airports", true, "stock/EGLL.xml", "", ""},
        {"a program file named by a link", true, "input/fixes.xml", "", ""},
        {"an airport file elsewhere", true, "other/EGLL.xml", "", ""},
        {"publisher up the tree", true, "airports/my_thirdparty/EGLL.xml", "..\\..\\x", ""},
        {"publisher dot dot", true, "airports/my_thirdparty/EGLL.xml", "..", ""},
        {"publisher with separator", true, "airports/my_thirdparty/EGLL.xml", "a/b", ""},
        {"publisher with drive", true, "airports/my_thirdparty/EGLL.xml", "C:", ""},
        {"publisher with control character", true, "airports/my_thirdparty/EGLL.xml", "a\nb", ""},
        {"empty publisher", true, "airports/my_thirdparty/EGLL.xml", "", ""},
        {"archive path up the tree", true, "archive/stock/../../../x.xml", "", ""},
        {"archive inside another path", true, "x/archive/stock/EGLL.xml", "", ""},
        {"absolute path", true, "/tmp/archive.xml", "", ""},
        {"airports folder alone", true, "airports", "", ""},
        {"airports look-alike folder", true, "airportsX/EGLL.xml", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MSFS_2020.current = row.msfs2020;
        // An empty string makes an empty path, which is how lf_learnedApfPath reports that nothing
        // may be learned for this source.
        EXPECT_EQ(lf_learnedApfPath(row.path, row.publisher), std::filesystem::path(row.learned));
    }
}

TEST_F(ApfLocationTest, FoldersFollowTheSimulator)
{
    MSFS_2020.current = false;
    EXPECT_EQ(gf_thirdpartyFolder(), std::filesystem::path("airports/my_thirdparty2024"));
    EXPECT_EQ(gf_simaddonFolder(), std::filesystem::path("airports/my_simaddon2024"));
    EXPECT_EQ(gf_tbloFolder(), std::filesystem::path("airports/TBLO2024"));
    gf_createLearnedFolders();
    for (const char* folder : {"stock", "simaddon", "thirdparty"})
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path("airports/learned2024") / folder)) << folder;
    // The folder functions read the setting at each call, so a switch takes effect at once and no
    // folder may be remembered across it.
    MSFS_2020.current = true;
    EXPECT_EQ(gf_learnedFolder(), std::filesystem::path("airports/learned"));
}

// With MSFS_2020.current false a third party path is fetched from the MSFS2024 branch, but a
// simaddon path still from MSFS. The two served entries differ in content, so a wrong branch would
// show.
TEST_F(ApfLocationTest, DownloadPicksTheSimulatorBranch)
{
    MSFS_2020.current = false;
    served["http://127.0.0.1:1/corv/MSFS2024/archive/thirdparty/X/EGLL.xml"] = "third";
    served["http://127.0.0.1:1/corv/MSFS/archive/simaddon/EGLL.xml"] = "simaddon";
    EXPECT_EQ(lf_downloadApf("archive/thirdparty/X/EGLL.xml", "a.xml"), "");
    EXPECT_EQ(readFile("a.xml"), "third");
    EXPECT_EQ(lf_downloadApf("archive/simaddon/EGLL.xml", "b.xml"), "");
    EXPECT_EQ(readFile("b.xml"), "simaddon");
    EXPECT_EQ(lf_downloadApf("archive/none.xml", "c.xml"), "error downloading from on line");
    EXPECT_EQ(lf_downloadApf("archive/../x.xml", "d.xml"), "error downloading from on line");
    // The three requests are the two hits and none.xml, which was asked for and not found. The
    // path with ".." returns the same error text, so only this count shows that it was refused
    // before any request.
    EXPECT_EQ(requested.size(), 3u) << "a refused path is never asked for";
}

// The result is a distance in nautical miles and the id is an output that changes only when a
// stand is found within the limit. Callers therefore have to look at the distance, since 100
// stands for no stand, no file and an unreadable file alike.
TEST_F(ApfLocationTest, ClosestStandOfTheDestination)
{
    writeFile("airports/my_thirdparty/EGLL.xml",
              gf_testApf({}, "<parkpos id=\"FAR\" latitude=\"52.0\" longitude=\"-0.46\"/>"
                             "<parkpos id=\"NEAR\" latitude=\"51.4706\" longitude=\"-0.4610\"/>"
                             "<parkpos id=\"NEXT\" latitude=\"51.4706\" longitude=\"-0.4500\"/>"));
    std::string id = "before";
    const double distance = gf_readDestApfForClosestStand("EGLL", {51.4706, -0.4619}, id);
    EXPECT_EQ(id, "NEAR");
    // NEAR is 0.0009 degrees of longitude away: 0.0009 * 60 * cos(51.47) is about 0.0336 nm. NEXT,
    // at 0.0119 degrees, is about 0.44 nm away, and FAR more than 30 nm.
    EXPECT_NEAR(distance, 0.0337, 0.001);

    writeFile("airports/my_thirdparty/KJFK.xml", gf_testApf({}, "<parkpos id=\"X\" latitude=\"10\" longitude=\"10\"/>"));
    id = "before";
    EXPECT_EQ(gf_readDestApfForClosestStand("KJFK", {51.4706, -0.4619}, id), 100);
    EXPECT_EQ(id, "before") << "no stand within 100 nm leaves the id";
    EXPECT_EQ(gf_readDestApfForClosestStand("LFPG", {51.4706, -0.4619}, id), 100) << "no file, server unreachable";

    // The download succeeds but does not parse, so the cleanup has to run on the failing path too,
    // or airport.xml would stay behind.
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EDDF.xml"] = "not xml <";
    EXPECT_EQ(gf_readDestApfForClosestStand("EDDF", {50.0, 8.5}, id), 100);
    EXPECT_FALSE(std::filesystem::exists("airport.xml")) << "an unreadable download is removed";

    // Here the unreadable file is a local one. The cleanup of airport.xml must be tied to a
    // download having taken place, otherwise it would delete this unrelated file.
    writeFile("airport.xml", "a file of the user's");
    writeFile("airports/my_thirdparty/LEMD.xml", "not xml <");
    EXPECT_EQ(gf_readDestApfForClosestStand("LEMD", {40.5, -3.6}, id), 100);
    EXPECT_EQ(readFile("airport.xml"), "a file of the user's") << "an unreadable local file removes nothing else";
}

TEST_F(ApfLocationTest, OfflineLearningAndPublisherNotes)
{
    // EGLL qualifies with Qf_real 0, so zero is a valid value. EHAM has only Qf_soft and WEEK 1,
    // EDDF has a negative Qf_real despite WEEK 4, and LFPG cannot be downloaded.
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"] = gf_testApf({{"Qf_real", "0"}, {"WEEK", "2"}}, "");
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EHAM.xml"] = gf_testApf({{"Qf_soft", "5"}, {"WEEK", "1"}}, "");
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EDDF.xml"] = gf_testApf({{"Qf_real", "-1"}, {"WEEK", "4"}}, "");
    EXPECT_TRUE(lf_suitableForOfflineLearning("EGLL"));
    EXPECT_FALSE(lf_suitableForOfflineLearning("EHAM"));
    EXPECT_FALSE(lf_suitableForOfflineLearning("EDDF"));
    EXPECT_FALSE(lf_suitableForOfflineLearning("LFPG"));
    for (const char* local : {"EGLL.probe.xml", "EHAM.probe.xml", "EDDF.probe.xml", "LFPG.probe.xml"})
        EXPECT_FALSE(std::filesystem::exists(local)) << local;

    writeFile("a.xml", gf_testApf({{"publisher", "unknown"}, {"manufacturer", "abc"}}, ""));
    writeFile("b.xml", gf_testApf({{"publisher", "unknown"}, {"creator", "Somebody"}}, ""));
    writeFile("c.xml", gf_testApf({{"publisher", "Orbx"}}, ""));
    // The note is for files whose publisher is "unknown" and which name no creator; b.xml has a
    // creator and c.xml a real publisher, so both give an empty text.
    EXPECT_EQ(gf_apfUnknownPublisherNote("a.xml"), "manufacturer=abc, creator=");
    EXPECT_EQ(gf_apfUnknownPublisherNote("b.xml"), "");
    EXPECT_EQ(gf_apfUnknownPublisherNote("c.xml"), "");
    EXPECT_EQ(gf_apfUnknownPublisherNote("d.xml"), "\"d.xml\" not found");
    EXPECT_EQ(gf_apfPublisher("c.xml"), "Orbx");
    // A missing file looks like an empty publisher here, whereas the note function above reports
    // it in words.
    EXPECT_EQ(gf_apfPublisher("d.xml"), "");
}

// The server probes download whole files into the program folder; a user's own file of the
// airport's name there must survive every probe, whether it finds the file, finds it unreadable or
// finds nothing, and the probe leaves no file of its own behind.
TEST_F(ApfLocationTest, ServerProbesLeaveAUserFileOfTheAirportsNameAlone)
{
    // The CR LF ending is deliberate data: the comparison at the end is on the exact content, so a
    // rewrite that changed line endings would be noticed.
    const std::string mine = "<my own notes on EGLL/>\r\n";
    writeFile("EGLL.xml", mine);
    writeFile("EHAM.xml", mine);
    served[g_stockUrl] = gf_testApf({{"Qf_real", "50"}, {"WEEK", "3"}}, "");
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EHAM.xml"] = "not xml <";

    EXPECT_TRUE(gf_apfAvailable("EGLL"));
    EXPECT_EQ(gf_findApfPath("EGLL"), "archive/stock/EGLL.xml");
    EXPECT_TRUE(lf_suitableForOfflineLearning("EGLL"));
    EXPECT_FALSE(lf_suitableForOfflineLearning("EHAM")) << "downloaded, but does not load";
    // Emptying the map turns the same airport from found into not found, which covers the probe
    // whose download fails.
    served.clear();
    EXPECT_FALSE(gf_apfAvailable("EGLL"));
    EXPECT_FALSE(lf_suitableForOfflineLearning("EGLL")) << "nothing downloaded";

    EXPECT_EQ(readFile("EGLL.xml"), mine);
    EXPECT_EQ(readFile("EHAM.xml"), mine);
    // Listing the whole folder also catches leftovers under names the test does not know. The
    // names are sorted because directory_iterator gives no fixed order.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"EGLL.xml", "EHAM.xml"}));
}
