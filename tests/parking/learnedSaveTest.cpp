// Saving what was learned at the park airport into its learned file: the messages, what is
// written, the round trip through the reader, and a save that dies half-way.
#include "parking/learnedSave.h"

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "airportdata/apfData.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/timeText.h"
#include "parking/standChoice.h"
#include "parking/standLearning.h"
#include "parkingFixture.h"

namespace {

namespace fs = std::filesystem;

// Wednesday 23 December 2026, 10:05:00 UTC.
int64_t lf_wednesdayMorning() { return 1798020300; }

// Corvane, 10.4.3 and the date are fixed text in the airport file's header, so the archived input
// is the same for each test.
const std::string g_meta =
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n";

// The stands differ on purpose: A1 carries one archived option, while A2 and A3 have none. A save
// can then be checked for what it takes from a stand with both archived and learned options, from
// one with learned options alone, and from one where nothing was learned. The publisher is pasted
// into the XML as it stands, so it must not contain quotes or markup characters.
std::string lf_airportFile(const std::string& publisher)
{
    return "<?xml version=\"1.0\"?>\n" + g_meta +
           "<parameters>\n<parameter name=\"airport_name\" value=\"London Heathrow\"/>\n"
           "<parameter name=\"publisher\" value=\"" + publisher + "\"/>\n<parameter name=\"altitude\" value=\"83\"/>\n"
           "</parameters>\n<parkpositions>\n"
           "<parkpos id=\"A1\" latitude=\"51.470600\" longitude=\"-0.461900\" heading=\"90.0\" radius=\"30.0\" cargo=\"false\" ramp=\"false\">\n"
           "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"14,15\" cs=\"BAW1\"/>\n"
           "</parkpos>\n"
           "<parkpos id=\"A2\" latitude=\"51.471000\" longitude=\"-0.461900\" heading=\"0.0\" radius=\"20.0\" cargo=\"false\" ramp=\"false\"/>\n"
           "<parkpos id=\"A3\" latitude=\"51.472000\" longitude=\"-0.461900\" heading=\"0.0\" radius=\"20.0\" cargo=\"false\" ramp=\"false\"/>\n"
           "</parkpositions>\n";
}

// The two paths belong together: loading the first is expected to set learnedPath to the second,
// with the year staying on the top folder and "simaddon" becoming a folder of its own.
const std::string g_simaddonFile = "airports/my_simaddon2024/EGLL.xml";
const fs::path g_learnedFile = "airports/learned2024/simaddon/EGLL.xml";

// Turns the options in memory into text, one line per stand, so that the state before a save and
// after a reload can be compared with one string comparison. Stand A1 after learn() begins
// "A1(r31):", and its learned option ends "/G-EUUA/BAW/d3/20,21/BAW12:BAW13/L". The aircraft type
// is not part of the text.
std::string lf_optionsText()
{
    std::string text;
    for (const Stand& stand : g_stands) {
        // The radius is held in nautical miles; times 1852 gives metres, rounded so that small
        // floating-point differences after a reload do not show. It is printed just for stands
        // whose radius was changed, which keeps the others' lines short.
        text += stand.id + (stand.radiusChange ? "(r" + std::to_string(static_cast<int>(std::lround(stand.radius * 1852))) + ")" : "") + ":";
        for (const StandOption& option : stand.options)
            text += " " + std::to_string(option.ordinal) + "/" + option.registration + "/" + option.airline + "/d" +
                    std::to_string(option.day) + "/" + gf_bitset2hours(option.halfHours) + "/" + option.csPrefix + ":" +
                    option.csSuffix + (option.soft ? "/soft" : "") + (option.learned ? "/L" : "");
        text += "\n";
    }
    return text;
}

class LearnedSaveTest : public ParkingTest {
protected:
    // The base fixture comes first, then the fixed clock, which is why the expected messages can
    // start with the literal "10:05:00". The archived airport file is written anew for each test.
    void SetUp() override
    {
        ParkingTest::SetUp();
        gf_setSystemClock(lf_wednesdayMorning);
        gf_setParkAirport("EGLL", "LHR", g_testLatitude, g_testLongitude, 83);
        writeFile(g_simaddonFile, lf_airportFile("simaddon"));
    }
    void TearDown() override
    {
        // The clock is a global function pointer, so it is put back before the base fixture is
        // torn down; otherwise the fixed time would carry over into later tests.
        gf_setSystemClock(nullptr);
        ParkingTest::TearDown();
    }

    // Starts from empty stands and a fresh ApfInfo, so what is found afterwards came from the
    // files and not from earlier learning. An empty string from gf_readApf means success. The lock
    // is held just for the clearing and is released before the reader runs. A failed ASSERT here
    // leaves this helper, not the calling test.
    void load(const std::string& path = g_simaddonFile)
    {
        {
            std::lock_guard lock(g_standsMutex);
            g_stands.clear();
        }
        g_parkApfInfo = ApfInfo{};
        ASSERT_EQ(gf_readApf(path, g_parkApfInfo, g_parkQualityFactors), "");
    }

    // A visit: a new real option with a coupled callsign, a further half-hour of it, a soft
    // option, and a stand widened for a larger aircraft.
    void learn()
    {
        StandAircraft aircraft = gf_testAircraft("G-EUUA", "BAW12", 0x400001);
        ASSERT_TRUE(gf_addRealOption(1, aircraft, false, gf_makeWeekSlot(3, 20), false));
        // The second report has the next half-hour and another callsign. It extends the option
        // made above instead of adding one: half-hour 20 becomes "20,21", and BAW13 is stored as
        // the suffix beside the prefix BAW12.
        aircraft.callsign = "BAW13";
        ASSERT_TRUE(gf_addRealOption(1, aircraft, true, gf_makeWeekSlot(3, 21), true));
        ASSERT_TRUE(lf_addSoftOption(2, gf_testAircraft("", "EZY1", 0x400002), false, gf_makeWeekSlot(5, 40)));
        StandAircraft heavy = gf_testAircraft("G-VIIA", "BAW1", 0x400003);
        // Half a wingspan of 32 m, converted to nautical miles, is more than A1's filed radius of
        // 30 m. Looking for a stand at A1's own position therefore has the side effect wanted
        // here: A1 is widened, and later shows as r31.
        heavy.halfWingspanNm = 32.0 / 1852.0;
        heavy.category = 3;
        ASSERT_EQ(gf_nearestFreeStand({51.4706, -0.4619}, heavy, g_userStandRadiusNm, false), 1);
    }

    std::string statusText() { return gf_displayText(MainWindow::statusText); }
};

}  // namespace

TEST_F(LearnedSaveTest, MessagesTellUpdatesParameterChangesAndHandmade)
{
    // The counts are set by hand, so each row tests the wording alone. With no parameter change
    // the message ends in a space after "update" or "updates"; the expected strings keep that
    // space.
    struct Row {
        const char* name;
        int32_t updates;
        bool parametersChanged;
        bool handmade;
        std::string expected;
    };
    const std::string path = g_learnedFile.string();
    const Row rows[] = {
        {"one update", 1, false, false, "10:05:00 \"" + path + "\" saved with 1 update "},
        {"twelve updates", 12, false, false, "10:05:00 \"" + path + "\" saved with 12 updates "},
        {"a parameter change alone", 0, true, false,
         "10:05:00 \"" + path + "\" saved with 0 updates and one or more parameter changes"},
        {"handmade", 2, false, true, "10:05:00 handmade \"" + path + "\" saved with 2 updates "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load();
        g_apfUpdates = row.updates;
        g_apfParametersChanged = row.parametersChanged;
        g_apfHandmade = row.handmade;
        lf_saveParkAirportFile();
        EXPECT_EQ(statusText(), row.expected);
        EXPECT_NE(logText().find(row.expected + "\r\n"), std::string::npos);
        // A save uses up both the count and the parameter flag. The handmade flag is not among the
        // values checked as cleared, so the loop resets it itself and removes the file before the
        // next row.
        EXPECT_EQ(g_apfUpdates.load(), 0);
        EXPECT_FALSE(g_apfParametersChanged.load());
        g_apfHandmade = false;
        fs::remove(g_learnedFile);
    }
}

TEST_F(LearnedSaveTest, FailuresAreReportedAndTheCountsClearedAllTheSame)
{
    load();
    g_apfUpdates = 3;
    g_apfParametersChanged = true;
    // Without a learned path there is nowhere to write, and the message shows the empty path
    // between its quotes. The counts are cleared even so, which means a failed save is not
    // repeated on their account.
    g_parkApfInfo.learnedPath.clear();
    lf_saveParkAirportFile();
    EXPECT_EQ(statusText(), "10:05:00 saving \"\" did not succeed");
    EXPECT_EQ(g_apfUpdates.load(), 0);
    EXPECT_FALSE(g_apfParametersChanged.load());

    // The learned folder cannot be made: a file stands in its place.
    load();
    // load() has just set learnedPath again after the first half emptied it. The folder is then
    // replaced by a plain file of the same name, so creating the directories below it fails and
    // the exception ends up in the log.
    fs::remove_all("airports/learned2024");
    writeFile("airports/learned2024", "not a folder");
    g_apfUpdates = 2;
    lf_saveParkAirportFile();
    EXPECT_EQ(statusText(), "10:05:00 saving \"" + g_learnedFile.string() + "\" did not succeed");
    EXPECT_NE(logText().find("exception in lf_saveParkAirportFile: "), std::string::npos);
    EXPECT_EQ(g_apfUpdates.load(), 0);
}

TEST_F(LearnedSaveTest, WritesLearnedOptionsOfChangedStandsOnly)
{
    load();
    learn();
    // Planning can switch an option off in memory for the time being. The learned option must
    // still reach the file, or a plan made before the save would lose what was learned.
    g_stands[0].switchOffOption(1);  // by the plan: the learned option
    ASSERT_FALSE(fs::exists("airports/learned2024"));
    lf_saveParkAirportFile();
    ASSERT_TRUE(fs::exists(g_learnedFile)) << "the folder is made with its parents";
    const std::string file = readFile(g_learnedFile);
    EXPECT_NE(file.find("id=\"A1\""), std::string::npos);
    EXPECT_NE(file.find("id=\"A2\""), std::string::npos) << "a soft option";
    EXPECT_EQ(file.find("id=\"A3\""), std::string::npos) << "nothing learned, unchanged";
    // The closing quote is part of the search: without it "BAW1" would also match the learned
    // callsigns BAW12 and BAW13.
    EXPECT_EQ(file.find("BAW1\""), std::string::npos) << "the archived option is not written";
    EXPECT_NE(file.find("G-EUUA"), std::string::npos) << "the switched-off option, numbered again";
    EXPECT_EQ(g_stands[0].options.size(), 2u) << "the stands in memory keep their archived options";

    // For a handmade airport the same save writes the lot: archived options next to learned ones,
    // and A3 although nothing changed on it.
    g_apfHandmade = true;
    lf_saveParkAirportFile();
    const std::string handmade = readFile(g_learnedFile);
    for (const char* text : {"id=\"A1\"", "id=\"A2\"", "id=\"A3\"", "cs=\"BAW1\"", "G-EUUA"})
        EXPECT_NE(handmade.find(text), std::string::npos) << text;
}

TEST_F(LearnedSaveTest, APublishersFolderIsMadeOnTheFirstSave)
{
    // For the thirdparty folder the publisher named inside the file adds one more folder level,
    // space included.
    writeFile("airports/my_thirdparty2024/EGLL.xml", lf_airportFile("Some Name"));
    load("airports/my_thirdparty2024/EGLL.xml");
    learn();
    lf_saveParkAirportFile();
    EXPECT_TRUE(fs::exists("airports/learned2024/thirdparty/Some Name/EGLL.xml")) << g_parkApfInfo.learnedPath;
}

TEST_F(LearnedSaveTest, RoundTripReadsBackEverythingAndSavesTheSameBytes)
{
    load();
    learn();
    const std::string learned = lf_optionsText();
    lf_saveParkAirportFile();
    const std::string first = readFile(g_learnedFile);

    // The reload merges the archived file with the learned one just written, so equal text means
    // that nothing was lost, doubled or renumbered.
    load();
    EXPECT_EQ(lf_optionsText(), learned);
    g_apfUpdates = 1;
    lf_saveParkAirportFile();
    // Comparing bytes also covers whatever the file holds that lf_optionsText leaves out.
    EXPECT_EQ(readFile(g_learnedFile), first);
    // These three guard the comparison above: had learn() taught nothing, both texts would be
    // equal and the round trip would prove nothing.
    EXPECT_NE(learned.find("A1(r31):"), std::string::npos) << learned;
    EXPECT_NE(learned.find("/G-EUUA/BAW/d3/20,21/BAW12:BAW13/L"), std::string::npos) << learned;
    EXPECT_NE(learned.find("/EZY1:/soft/L"), std::string::npos) << learned;
}

// The save is killed by the file-size limit's signal while it writes: the old learned file stays
// as it was and loads, and the next save goes through.
TEST_F(LearnedSaveTest, ASaveKilledMidWriteKeepsTheOldFile)
{
    load();
    learn();
    lf_saveParkAirportFile();
    const std::string old = readFile(g_learnedFile);
    ASSERT_GT(old.size(), 400u);
    // Learned before the fork, so the child's save has one stand more to write than the old file.
    StandAircraft more = gf_testAircraft("G-EUUB", "BAW77", 0x400009);
    ASSERT_TRUE(gf_addRealOption(3, more, false, gf_makeWeekSlot(6, 30), false));

    // Log text still buffered at the fork would exist in both processes. The child's size limit
    // also applies to the other files it writes.
    gf_flushLog();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // With an old file of 800 bytes the limit would be 400, so the larger new file cannot be
        // completed. The default action of SIGXFSZ ends the process in the middle of the write.
        const rlimit limit{static_cast<rlim_t>(old.size() / 2), static_cast<rlim_t>(old.size() / 2)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        lf_saveParkAirportFile();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that survives its save reaches _exit(0) and fails here; _exit also keeps it from
    // running the rest of the tests or the exit handlers.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readFile(g_learnedFile), old);

    // The child worked on a copy of the memory, so the parent still holds G-EUUB. This text is
    // what the final reload must give, once the lost option has been taught again and saved.
    const std::string learned = lf_optionsText();
    load();
    EXPECT_NE(lf_optionsText().find("G-EUUA"), std::string::npos) << "the old file loads";
    EXPECT_EQ(lf_optionsText().find("G-EUUB"), std::string::npos);
    g_apfUpdates = 0;  // as the loading of the park airport sets it
    ASSERT_TRUE(gf_addRealOption(3, more, false, gf_makeWeekSlot(6, 30), false));
    lf_saveParkAirportFile();
    EXPECT_NE(statusText().find("saved with 1 update "), std::string::npos) << statusText();
    load();
    EXPECT_EQ(lf_optionsText(), learned);
}
