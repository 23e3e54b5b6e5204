// The park airport list: reading my_park_airports.txt and the my_thirdparty folder, writing the
// head entry back, putting an airport first, and the Re-read button.
#include "parking/parkAirports.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/mainWindow.h"
#include "liveai/aiAircraft.h"
#include "parkingFixture.h"
#include "refdata/airportList.h"

namespace {

// The list file that the tests write, remove and compare; relative to the working directory.
const std::filesystem::path g_listFile = "airports/my_park_airports.txt";

// "EGLL:A12 EDDF:" for the list.
std::string lf_listText()
{
    std::string text;
    for (const ParkAirport& entry : g_parkAirports)
        text += (text.empty() ? "" : " ") + entry.icao + ":" + entry.reservedStand;
    return text;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ParkAirportsTest : public ParkingTest {};

}  // namespace

// Each bad line is skipped with its own log text while the lines around it are still read. For a
// double the first entry wins, so "EGLL,A1" followed by "EGLL,A2" leaves A1.
TEST_F(ParkAirportsTest, ReadingChecksEveryLine)
{
    struct Row {
        const char* name;
        std::string file;  // nullptr-like: "-" for no file
        std::string expected;
        // False only when a code is unknown, even though the other lines were read. A syntax
        // error, a double or a missing file still gives true.
        bool result;
        // Matched together with the line break, so the text has to end its log line; the notLogged
        // texts may not appear anywhere in the row's log.
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    const Row rows[] = {
        {"a blank after the comma", "EGLL, A12\n", "EGLL:A12", true, {"1 park airport read from \"my_park_airports.txt\""}, {}},
        {"an empty stand after the comma", "EGLL,\r\nEDDF\r\n", "EGLL: EDDF:", true,
         {"2 park airports read from \"my_park_airports.txt\""}, {}},
        {"three items", "EGLL,A1,B2\nEDDF\n", "EDDF:", true,
         {"===> my_park_airports.txt:EGLL,A1,B2 wrong syntax, skipped"}, {}},
        {"a double", "EGLL,A1\nEGLL,A2\n", "EGLL:A1", true, {"===> my_park_airports.txt:EGLL double, skipped"}, {}},
        {"an unknown code", "XXXX\nEDDF\n", "EDDF:", false, {"airport XXXX is unknown"}, {}},
        {"codes are case-sensitive", "egll\n", "", false, {"airport egll is unknown"}, {"park airport read"}},
        {"empty lines", "EGLL\n\n  \nEDDF\n", "EGLL: EDDF:", true, {}, {"unknown", "skipped"}},
        {"no file", "-", "", true, {"my_park_airports.txt not found"}, {"read from"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(g_listFile);
        if (row.file != "-")
            writeFile(g_listFile, row.file);
        // The log keeps growing over the rows, so each row looks only at what was added after this
        // point.
        const size_t logStart = logText().size();
        EXPECT_EQ(gf_readParkAirports(), row.result);
        EXPECT_EQ(lf_listText(), row.expected);
        const std::string log = logText().substr(logStart);
        for (const std::string& line : row.logged)
            EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
        for (const std::string& text : row.notLogged)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

// Reads the list at the limit and one above it: 3000 airports give no warning, 3001 do, in the log
// and in the status text.
TEST_F(ParkAirportsTest, MoreThan3000AirportsWarnOfTheCpuTime)
{
    std::vector<Airport> airports;
    std::string file;
    for (int i = 0; i < 3001; ++i) {
        // Builds distinct codes of four characters: 0 gives A000, 999 gives A999, 1000 gives B000
        // and 3000 gives D000.
        const std::string code = qel::format("{}{:03}", static_cast<char>('A' + i / 1000), i % 1000);
        airports.push_back({code, "", 50.0, 8.0, 0});
        file += code + "\n";
    }
    // Makes the invented codes known, as unknown ones would be skipped and not counted.
    gf_takeAirports(airports);
    const std::string warning = "Warning: There are a lot of airports (3001) in my_park_airports.txt, that will cost "
                                "CORV much cpu time, and may give stutters";
    // A code and its line break take 5 characters, so cutting 5 leaves exactly 3000 lines.
    writeFile(g_listFile, file.substr(0, file.size() - 5));  // the last code left out
    gf_readParkAirports();
    EXPECT_EQ(g_parkAirports.size(), 3000u);
    // Has to be checked before the second read, which puts the warning into the same log.
    EXPECT_EQ(logText().find("Warning: There are a lot"), std::string::npos);
    writeFile(g_listFile, file);
    gf_readParkAirports();
    EXPECT_EQ(g_parkAirports.size(), 3001u);
    EXPECT_NE(logText().find(warning + "\r\n"), std::string::npos);
    EXPECT_EQ(gf_displayText(MainWindow::statusText), warning);
}

// EGLL is in the list already and keeps its stand, XXXX is no known airport, and EDDF is only a
// folder here, so two airports are added. KJFK counts although its file ends in .txt. Unlike an
// unknown code in the list file, XXXX does not make the result false.
TEST_F(ParkAirportsTest, ThirdpartyFilesAddTheirAirportsOnce)
{
    writeFile(g_listFile, "EGLL,A1\n");
    for (const char* name : {"EGLL.xml", "LFPG.xml", "XXXX.xml", "KJFK.txt"})
        writeFile(std::filesystem::path("airports/my_thirdparty2024") / name, "<x/>");
    std::filesystem::create_directories("airports/my_thirdparty2024/EDDF");  // a folder is no file
    writeFile("airports/my_thirdparty/EDDF.xml", "<x/>");                    // the other simulator's
    EXPECT_TRUE(gf_readParkAirports());
    std::vector<std::string> codes;
    for (const ParkAirport& entry : g_parkAirports)
        codes.push_back(entry.icao + ":" + entry.reservedStand);
    // Sorting starts at the second entry because the listed EGLL has to stay at the head.
    std::sort(codes.begin() + 1, codes.end());  // the folder's order is the system's
    EXPECT_EQ(codes, (std::vector<std::string>{"EGLL:A1", "KJFK:", "LFPG:"}));
    EXPECT_NE(logText().find("2 park airports added from my_thirdparty folder(-s) \r\n"), std::string::npos);

    std::filesystem::remove_all("airports/my_thirdparty2024");
    // The list is built anew by each read, so the airports of the removed folder are gone again.
    EXPECT_TRUE(gf_readParkAirports());
    EXPECT_EQ(lf_listText(), "EGLL:A1") << "a missing folder adds nothing";
}

// Saving changes the line of the head entry and keeps the other lines, written back with \r\n. A
// known line with no stand becomes "EGLL,", while a new one is plain "EGLL". Adding a line sorts
// the file: LFPG, EDDF and the new KJFK,B7 come out as EDDF, KJFK,B7, LFPG.
TEST_F(ParkAirportsTest, SavingTheHeadEntry)
{
    struct Row {
        const char* name;
        std::string file;  // "-": no file
        ParkAirport head;
        std::string expected;
        std::string logged;
    };
    const Row rows[] = {
        {"an empty stand leaves the trailing comma", "EDDF\nEGLL,A1\n", {"EGLL", ""}, "EDDF\r\nEGLL,\r\n",
         "my_park_airports.txt:EGLL, updated stand"},
        {"the stand replaces the line", "EGLL\r\nKJFK,4\r\n", {"KJFK", "B7"}, "EGLL\r\nKJFK,B7\r\n",
         "my_park_airports.txt:KJFK,B7 updated stand"},
        {"a new line is sorted in", "LFPG\nEDDF\n", {"KJFK", "B7"}, "EDDF\r\nKJFK,B7\r\nLFPG\r\n",
         "my_park_airports.txt:KJFK,B7 new entry"},
        {"lines skipped when read stay", "EDDF,1,2\nXXXX\n", {"EGLL", ""}, "EDDF,1,2\r\nEGLL\r\nXXXX\r\n",
         "my_park_airports.txt:EGLL new entry"},
        {"a missing file is created", "-", {"EGLL", "A1"}, "EGLL,A1\r\n", "my_park_airports.txt created with EGLL,A1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(g_listFile);
        if (row.file != "-")
            writeFile(g_listFile, row.file);
        // The list holds the head alone and the file was not read into it, so the other lines in
        // the result can only come from the file itself.
        g_parkAirports = {row.head};
        gf_saveParkAirportEntry();
        EXPECT_EQ(readFile(g_listFile), row.expected);
        EXPECT_NE(logText().find(row.logged + "\r\n"), std::string::npos) << logText();
    }
}

// A stand id with a comma would read back as three items, and one with a line break as two lines:
// the next read would skip the airport. Such an id is not written.
TEST_F(ParkAirportsTest, AReservedStandTheLineCannotHoldIsNotWritten)
{
    for (const char* id : {"A,1", "A\n1", "A\r1"}) {
        SCOPED_TRACE(id);
        writeFile(g_listFile, "EGLL,A2\n");
        g_parkAirports = {{"EGLL", id}};
        gf_saveParkAirportEntry();
        // The file still ends in \n alone; any rewrite would have turned that into \r\n, so this
        // also shows that it was not written again with the old content.
        EXPECT_EQ(readFile(g_listFile), "EGLL,A2\n");
        EXPECT_EQ(logText().find("updated stand"), std::string::npos);
    }
    EXPECT_NE(logText().find("holds a comma or a line break, not written"), std::string::npos);
    // The old line stays readable, so the airport keeps its earlier stand.
    EXPECT_TRUE(gf_readParkAirports());
    EXPECT_EQ(lf_listText(), "EGLL:A2");
}

TEST_F(ParkAirportsTest, AFailedWriteKeepsWhatIsThereAndClaimsNoChange)
{
    // A folder in the file's place: it opens but reads no line, and nothing can be renamed over it.
    std::filesystem::create_directories(g_listFile / "kept");
    g_parkAirports = {{"EGLL", "A1"}};
    // Has to fail without a log line that claims a new entry or a created file.
    gf_saveParkAirportEntry();
    EXPECT_TRUE(std::filesystem::is_directory(g_listFile / "kept"));
    const std::string log = logText();
    EXPECT_NE(log.find("my_park_airports.txt could not be written, it stays as it was"), std::string::npos) << log;
    EXPECT_EQ(log.find("new entry"), std::string::npos) << log;
    EXPECT_EQ(log.find("created with"), std::string::npos) << log;
    // The folder itself is the one entry expected here; a half-written file beside it would show
    // up as a second name.
    for (const auto& entry : std::filesystem::directory_iterator("airports"))
        EXPECT_EQ(entry.path().filename(), "my_park_airports.txt") << "no temporary file left behind";
}

// A listed airport is only moved, with its stand and position, and nothing is saved. An unknown
// entry is created from the given position and written to the file.
TEST_F(ParkAirportsTest, PuttingFirst)
{
    writeFile(g_listFile, "EDDF\nEGLL,A1\n");
    ASSERT_TRUE(gf_readParkAirports());
    // Removed after reading, so the file exists later only if a call wrote it.
    std::filesystem::remove(g_listFile);
    // The position 1.0, 2.0 is deliberately wrong: it must be ignored for an airport that is
    // already listed.
    gf_putParkAirportFirst("EGLL", 1.0, 2.0);
    EXPECT_EQ(lf_listText(), "EGLL:A1 EDDF:");
    EXPECT_DOUBLE_EQ(g_parkAirports.front().latitude, g_testLatitude) << "moved unchanged";
    EXPECT_FALSE(std::filesystem::exists(g_listFile)) << "a listed airport writes no file";

    gf_putParkAirportFirst("KJFK", 40.5, -73.5);
    EXPECT_EQ(lf_listText(), "KJFK: EGLL:A1 EDDF:");
    EXPECT_DOUBLE_EQ(g_parkAirports.front().latitude, 40.5);
    // Only the head entry is saved; EGLL and EDDF are in the list but not in the newly created
    // file.
    EXPECT_EQ(readFile(g_listFile), "KJFK\r\n");
    // The head can be empty, so it is checked before the next line reads through it.
    ASSERT_TRUE(gf_parkAirportHead());
    EXPECT_EQ(gf_parkAirportHead()->icao, "KJFK");
}

// The re-read moves the reservation from A1 to A2: the old stand is unblocked, the new one
// blocked, and an aircraft parked there is sent away. The rows at the end list the cases in which
// the reservation has to stay as it is.
TEST_F(ParkAirportsTest, RereadTakesOverAChangedReservedStand)
{
    gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
    setStands({gf_standNorth("A1", 0, 30), gf_standNorth("A2", 100, 30)});
    g_reservedStand = "A1";
    // Sets the state by hand that a loaded airport with the reserved stand A1 would have.
    g_stands[0].blocked = true;
    writeFile(g_listFile, "EGLL,A2\nEDDF\n");
    // A static aircraft stands on the stand that becomes the reserved one.
    AiAircraft parked;
    parked.objectId = 77;
    // Stand ids count from 1, so id 2 is A2, which is g_stands[1].
    parked.standId = 2;
    parked.simState = g_simReady;
    g_staticParkedAircraft = {parked};

    std::string message;
    // While this is set the re-read still succeeds and reports that all is okay, but it does not
    // touch the reserved stand.
    g_staticParkingBusy = true;
    EXPECT_TRUE(gf_rereadParkAirports(true, message));
    EXPECT_EQ(message, "park airports and stands are okay") << "not while static parking is busy";
    EXPECT_EQ(g_reservedStand, "A1");
    g_staticParkingBusy = false;

    EXPECT_TRUE(gf_rereadParkAirports(true, message));
    EXPECT_EQ(message, "reserved stand changed from \"A1\" to \"A2\"");
    EXPECT_EQ(g_staticParkedAircraft[0].simState, g_simRemoving) << "the aircraft on the new reserved stand goes";
    // The removed aircraft and its pending removal are cleared so that they play no part in the
    // re-reads below.
    g_staticParkedAircraft.clear();
    g_pendingRemovals.clear();
    EXPECT_EQ(g_reservedStand, "A2");
    EXPECT_FALSE(g_stands[0].blocked);
    EXPECT_TRUE(g_stands[1].blocked);

    // The same file again: the stand is already A2, so no change is reported.
    EXPECT_TRUE(gf_rereadParkAirports(true, message));
    EXPECT_EQ(message, "park airports and stands are okay");

    struct Row {
        const char* name;
        std::string file;
        std::string userStand;
        bool apply;
        bool result;
    };
    // The files name A1 or no stand for EGLL while A2 is reserved, so a re-read that wrongly
    // applied them would show in g_reservedStand and in the blocked flag.
    const Row unchanged[] = {
        {"an unknown airport stops the re-read", "EGLL,A1\nXXXX\n", "", true, false},
        {"the user stands on a stand", "EGLL,A1\n", "B5", true, true},
        {"not asked to apply", "EGLL,A1\n", "", false, true},
        {"the head is not the park airport", "EDDF\nEGLL,A1\n", "", true, true},
        {"the head has no reserved stand", "EGLL\n", "", true, true},
    };
    for (const Row& row : unchanged) {
        SCOPED_TRACE(row.name);
        writeFile(g_listFile, row.file);
        gf_setDisplayText(MainWindow::userStandText, row.userStand, g_headerPanel);
        // A marker that the re-read has to overwrite; without it the text of the row before could
        // pass for a new answer.
        message = "?";
        EXPECT_EQ(gf_rereadParkAirports(row.apply, message), row.result);
        EXPECT_EQ(g_reservedStand, "A2");
        if (row.result) {
            EXPECT_EQ(message, "park airports and stands are okay");
        }
        EXPECT_TRUE(g_stands[1].blocked);
    }
}

// The user's stand is taken over only if the head of the list is also the current park airport.
// The first call finds none set and leaves the file as it is; the second changes both the file and
// the entry in memory.
TEST_F(ParkAirportsTest, TheUsersStandBecomesTheHeadsReservedStand)
{
    writeFile(g_listFile, "EGLL,A1\n");
    ASSERT_TRUE(gf_readParkAirports());
    gf_keepUserStandReserved("B2");
    EXPECT_EQ(readFile(g_listFile), "EGLL,A1\n") << "the head is not the park airport yet";
    gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
    gf_keepUserStandReserved("B2");
    EXPECT_EQ(readFile(g_listFile), "EGLL,B2\r\n");
    EXPECT_EQ(g_parkAirports.front().reservedStand, "B2");
}
