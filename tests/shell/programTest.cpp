// The built program, started as a user would: in a folder of its own, without a display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "datagen.h"
#include "shellFixture.h"
#include "loopbackServer.h"
#include "replayPeer.h"
#include "simTrace.h"
#include "support/tempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One started program. The folder is its current folder; the environment points its
// application data, its lock and its home into the folder and leaves no display.
class Program {
public:
    // The child gets an environment built from nothing: the test's own variables reach it only
    // through the list of kept names. With withAppData false, APPDATA, LOCALAPPDATA and HOME are
    // absent rather than empty, which is how a test plays a missing application data folder.
    Program(const fs::path& folder, std::vector<std::string> extraEnvironment = {}, bool withAppData = true)
    {
        std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + (folder / "run").string()};
        if (withAppData) {
            environment.push_back("APPDATA=" + (folder / "appdata").string());
            environment.push_back("LOCALAPPDATA=" + (folder / "localappdata").string());
            environment.push_back("HOME=" + folder.string());
        }
        // A variable that is unset in the test process is left out instead of being passed on
        // empty. The sanitizer options go along so that an instrumented build behaves in the child
        // as it does in the test.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"})
            if (const char* value = std::getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
        for (auto& extra : extraEnvironment) environment.push_back(std::move(extra));
        std::vector<char*> envp;
        // envp holds pointers into the strings of environment, so nothing may be added to that
        // vector from here until the spawn: growing it could move the strings and leave the
        // pointers dangling. The closing null marks the end of the list.
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = programPath().string();
        char* argv[] = {path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The change of folder takes place in the child before the program is loaded, so the test
        // process keeps its own current folder and two programs can be started side by side.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // posix_spawn reports failure through its return value, an error number, with 0 meaning
        // success. m_pid is meaningful only when m_started is true.
        m_started = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // A stored exit code means the child has been reaped and its process number may belong to
    // another process by now, so neither the kill nor the wait may run then. Otherwise a test that
    // failed half way leaves a running child, which is killed and reaped here before the folder
    // goes.
    ~Program()
    {
        if (m_started && !m_exitCode) {
            ::kill(m_pid, SIGKILL);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool started() const { return m_started; }

    // The exit code once the program has ended within the time; nullopt when it still runs
    // (or was killed by a signal: then -1000 - signal).
    std::optional<int> waitForExit(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Once the code is stored, later calls return it without another waitpid, which would fail
        // for a child already reaped. The child is asked before the clock is looked at, so a limit
        // of 0ms still polls once and serves as the question "is it still running?".
        while (!m_exitCode) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                // An exit keeps only the low eight bits: a program returning -1 shows as 255.
                // Death by signal goes below -1000, so SIGKILL, number 9, gives -1009 and cannot
                // be mistaken for an exit code.
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(10ms);
        }
        return m_exitCode;
    }
    // Needs a program that has started and has not been reaped. With m_pid still at -1, kill would
    // address every process the user may signal, so the tests assert started() first.
    void signal(int number) { ::kill(m_pid, number); }

private:
    pid_t m_pid = -1;
    bool m_started = false;
    // Empty until waitpid has collected the child; the destructor relies on this to know whether
    // there is still a process to end.
    std::optional<int> m_exitCode;
};

// A log that does not exist yet reads as empty, so polling can begin before the program has
// created it.
std::string readIfThere(const fs::path& path)
{
    return fs::exists(path) ? readFile(path) : std::string();
}

// Waits until the log holds `text` and has stopped growing (the start-up thread is done).
bool waitForQuietLog(const fs::path& log, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::string last;
    // Counts readings in a row that hold the text and equal the one before. If the text first
    // appears in reading n, that reading differs from its predecessor and counts 0; reading n+15
    // brings the count to 15 and ends the wait. One more log line in between starts the count
    // again.
    int stable = 0;
    while (std::chrono::steady_clock::now() < end) {
        const std::string now = readIfThere(log);
        if (now.find(text) != std::string::npos && now == last) {
            if (++stable >= 15) return true;   // 150 ms without a new line
        } else {
            stable = 0;
        }
        last = now;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The download server's packages, generated once per test program.
const fs::path& serverRoot()
{
    // Declared before the flag below because the flag's initializer writes into this folder. Both
    // are function statics, so the folder outlives every fixture that serves from it.
    static TempDir root;
    // The initializer of a static runs once, on the first call, so the costly generation is shared
    // by all tests of the process. The value itself carries no information.
    static const bool written = [] {
        datagen::PackageOptions options;
        // The same version as PROGRAM_VERSION in the parameters.xml files of these tests and as
        // the banner that startsWithBanner looks for; they have to change together.
        options.programVersion = Version{10, 4, 3};
        datagen::writeServerFolder(datagen::loadSource(datagen::defaultSourceFolder()), root.path(), options);
        // The archived airport file of EHAM with the demo recording's stands, each used by KLM at
        // every half-hour of Monday to Sunday.
        std::string hours;
        // Builds "0,1,2,...,47": 48 half-hours cover one day, and the comma is left out before the
        // first number only.
        for (int h = 0; h < 48; ++h) hours += (h == 0 ? "" : ",") + std::to_string(h);
        std::string stands;
        for (const char* stand : {R"(id="D4" latitude="52.3093" longitude="4.7625" heading="300")",
                                  R"(id="E7" latitude="52.3080" longitude="4.7685" heading="30")",
                                  R"(id="G3" latitude="52.3060" longitude="4.7730" heading="120")",
                                  R"(id="F5" latitude="52.3115" longitude="4.7660" heading="200")",
                                  R"(id="H2" latitude="52.3045" longitude="4.7690" heading="210")"}) {
            // Each stand gets seven opt lines, one per day, all with the full list of half-hours.
            // The five stands thus give 35 lines, and no hour or weekday at which the test happens
            // to run finds a stand without a use.
            stands += std::string("<parkpos ") + stand + R"( radius="30.0" cargo="false" ramp="false">)" "\n";
            for (int day = 1; day <= 7; ++day)
                stands += R"(  <opt reg="" airl="KLM" type="B738" day=")" + std::to_string(day) + R"(" hh=")" + hours +
                          "\"/>\n";
            stands += "</parkpos>\n";
        }
        writeFile(root.path() / "MSFS" / "archive" / "stock" / "EHAM.xml",
                  "<?xml version=\"1.0\"?>\n<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" "
                  "value=\"10.4.3\"/><info name=\"date\" value=\"Dec 21,2026\"/></meta>\n<parameters>\n"
                  "<parameter name=\"publisher\" value=\"Asobo\"/>\n<parameter name=\"altitude\" value=\"-11\"/>\n"
                  "</parameters>\n<parkpositions>\n" + stands + "</parkpositions>\n");
        return true;
    }();
    (void)written;
    return root.path();
}

// A program folder as the installation leaves it (docs, fixes.xml, the airport list), a simulator
// packages folder named in parameters.xml, and the download server on loopback.
class ProgramRun : public ::testing::Test {
protected:
    // Everything the program reads at its start is on disk before a test body runs, and tests then
    // remove or overwrite single pieces to make their case. A failed assertion here makes the test
    // body be skipped.
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(programPath())) << programPath();
        // Without this folder the program reports error 41, so even the runs that are not about
        // docs need it. It stays empty, which lets a test take it away with a plain remove.
        fs::create_directories(m_dir / "docs");
        fs::create_directories(m_dir / "run");
        writeFile(m_dir / "input" / "fixes.xml",
                  datagen::fixesXml(datagen::loadSource(datagen::defaultSourceFolder())));
        writeFile(m_dir / "input" / "airports_msfs.xml",
                  "<?xml version=\"1.0\"?>\n<airports>\n"
                  "<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.308601\" lon=\"4.76389\" alt=\"-11\"/>\n"
                  "</airports>\n");
        // One AI package with two liveries: the automatic livery scan finds them.
        writeFile(m_dir / "sim" / "Community" / "fsltl-traffic-base" / "SimObjects" / "KLME" / "aircraft.cfg",
                  "[fltsim.0]\r\ntitle=FSLTL E190 KLM\r\nicao_airline=KLM\r\natc_id=PH-EXA\r\n\r\n"
                  "[GENERAL]\r\nicao_type_designator = \"E190\"\r\n");
        writeFile(m_dir / "sim" / "Community" / "fsltl-traffic-base" / "SimObjects" / "KLM" / "aircraft.cfg",
                  "[fltsim.0]\r\ntitle=FSLTL B738 KLM\r\nicao_airline=KLM\r\natc_id=PH-BXA\r\n\r\n"
                  "[GENERAL]\r\nicao_type_designator = \"B738\"\r\n");
        fs::create_directories(m_dir / "sim" / "Official");
        // Points the program at the packages folder written above, so the livery scan reads these
        // two aircraft.cfg files and not an installed simulator.
        writeFile(m_dir / "appdata" / "Corvane" / "parameters.xml",
                  "<?xml version=\"1.0\"?>\n<parameters>\n"
                  "<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\"/>\n"
                  "<parameter name=\"MSFS_INSTALL_PATH\" value=\"" + (m_dir / "sim").string() + "\"/>\n"
                  "</parameters>\n");
        ASSERT_TRUE(m_server.start()) << m_server.error();
    }
    void TearDown() override { m_server.stop(); }
    fs::path log(const char* name = "Log.txt") const { return m_dir / name; }
    // What every started program gets: the server, free reader ports.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) const
    {
        extra.push_back("CORVANE_DOWNLOAD_BASE=" + m_server.baseUrl());
        extra.push_back("CORVANE_TRAFFIC_PORT=0");
        extra.push_back("CORVANE_WEATHER_PORT=0");
        return extra;
    }

    // Starts the program, lets its start-up finish, closes it as SIGTERM does, and checks
    // the orderly end with code 0.
    void runOnce(std::vector<std::string> extra = {})
    {
        // A failed ASSERT leaves only this helper, not the test that called it, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE. The log is printed with each failure because
        // the folder is gone after the test.
        Program program(m_dir.path(), environment(std::move(extra)));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitForQuietLog(log(), "RealTraffic not detected at this PC")) << readIfThere(log());
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(20s), std::optional<int>(0)) << readIfThere(log());
    }

    TempDir m_dir;
    // The test framework builds a new fixture object for each test, so every test has its own
    // folder and its own server, while the generated packages behind the server are shared.
    httpserver::LoopbackServer m_server{serverRoot()};
};

// Only the text before the first line break is searched, and the banner may stand anywhere in it
// because a time comes first. A log without any complete line does not count.
bool startsWithBanner(const std::string& text)
{
    const auto end = text.find("\r\n");
    if (end == std::string::npos) return false;
    const std::string first = text.substr(0, end);
    return first.find(" (utc) Corvane version 10.4.3 for ") != std::string::npos;
}

TEST_F(ProgramRun, ThreeRunsRotateTheLogsEachWithTheBannerFirst)
{
    std::vector<std::string> logs;
    for (int run = 0; run < 3; ++run) {
        ASSERT_NO_FATAL_FAILURE(runOnce());
        // Taken right after each run, while the text is still in Log.txt; the next run moves it
        // on.
        logs.push_back(readFile(log()));
    }
    // The first run's text has been moved twice, from Log.txt to Log0.txt and then to Log00.txt,
    // and the second run's once. Comparing whole texts also shows that rotating changes no byte.
    EXPECT_EQ(readFile(log("Log00.txt")), logs[0]);
    EXPECT_EQ(readFile(log("Log0.txt")), logs[1]);
    EXPECT_EQ(readFile(log("Log.txt")), logs[2]);
    for (const auto& text : logs) {
        EXPECT_TRUE(startsWithBanner(text)) << text.substr(0, 120);
        EXPECT_NE(text.find("No display available: the main window is drawn off screen"), std::string::npos);
        // The close: the exit request, the position saved, the closing time line.
        EXPECT_NE(text.find("Exiting: USER CLOSED SIM\r\n"), std::string::npos);
        EXPECT_NE(text.find("MAIN_WINDOW_X=400\r\nMAIN_WINDOW_Y=20\r\n"), std::string::npos);
    }
    const std::string parameters = readFile(m_dir / "appdata" / "Corvane" / "parameters.xml");
    EXPECT_NE(parameters.find("name=\"MAIN_WINDOW_X\" value=\"400\""), std::string::npos);
}

TEST_F(ProgramRun, SecondInstanceReturnsAtOnceAndTouchesNoFile)
{
    // Two finished runs plus the first instance make three starts, enough for Log.txt, Log0.txt
    // and Log00.txt all to exist. A second instance that rotated the logs before noticing the
    // first would then change their contents.
    ASSERT_NO_FATAL_FAILURE(runOnce());
    ASSERT_NO_FATAL_FAILURE(runOnce());
    Program first(m_dir.path(), environment());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForQuietLog(log(), "RealTraffic not detected at this PC"));

    const char* names[] = {"Log.txt", "Log0.txt", "Log00.txt", "appdata/Corvane/parameters.xml"};
    // Read only after the first instance's log has gone quiet, so that a later difference can come
    // only from the second instance.
    std::vector<std::string> before;
    for (const char* name : names) before.push_back(readFile(m_dir / name));

    Program second(m_dir.path(), environment());
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(5s), std::optional<int>(255)) << "a second instance returns -1";
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(readFile(m_dir / names[i]), before[i]);
    }
    EXPECT_FALSE(first.waitForExit(0ms)) << "the first instance keeps running";
    // Also covers the other signal: SIGINT has to lead to the same orderly end with code 0 as
    // SIGTERM in the other tests.
    first.signal(SIGINT);
    EXPECT_EQ(first.waitForExit(20s), std::optional<int>(0));
}

TEST_F(ProgramRun, OffScreenWindowPictureShowsTheBandsAndControls)
{
    const fs::path png = m_dir / "window.png";
    ASSERT_NO_FATAL_FAILURE(runOnce({"CORVANE_WINDOW_PNG=" + png.string()}));
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    // On a missing or broken picture cairo returns a surface in an error state, not a null
    // pointer, so the status has to be checked before size or pixels are read.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 880);
    EXPECT_EQ(cairo_image_surface_get_height(image), 516);
    // Rows are found by the stride, which may be larger than width times 4. The mask drops the top
    // byte, which is alpha or unused: 0xFF99CCFF becomes 0x99CCFF. Coordinates are not checked, so
    // a new case must stay inside 880 by 516.
    auto pixel = [&](int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        uint32_t value;
        std::memcpy(&value, row + x * 4, 4);
        return value & 0xFFFFFF;   // 0xRRGGBB
    };
    struct Case {
        const char* name;
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {"class background below the status line", 440, 500, 0x000000},
        {"title band", 200, 20, 0x000000},
        {"option panel", 300, 300, 0x99CCFF},
        {"white line at 113", 300, 113, 0xFFFFFF},
        {"status line", 870, 470, 0x32CD32},
        {"parking panel", 440, 420, 0x000000},
        {"MSFS_2020 check box inside", 8, 130, 0xFFFFFF},
        {"Flush static button", 762, 372, 0xE1E1E1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixel(row.x, row.y), row.rgb);
    }
    cairo_surface_destroy(image);
}

TEST_F(ProgramRun, WithoutDocsFolderTheErrorShowsAndTheProgramStaysUp)
{
    fs::remove(m_dir / "docs");
    Program program(m_dir.path(), environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForQuietLog(log(), "Error 41: Corvane must be run from the Corvane folder!"))
        << readIfThere(log());
    // The error is shown to the user and does not end the program: it must still be running here
    // and still obey the signal below with code 0.
    EXPECT_FALSE(program.waitForExit(0ms));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), std::optional<int>(0));
}

TEST_F(ProgramRun, MissingApplicationDataFolderIsAnErrorNotAFolderHere)
{
    // The empty list also leaves out the server and port settings, as the program has to end
    // before it would need them.
    Program program(m_dir.path(), {}, false);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(10s), std::optional<int>(2));
    EXPECT_NE(readFile(log()).find("Error The user's application data folder cannot be found"), std::string::npos);
    // With no data folder known, a path built from an empty string would be relative and would
    // land in the current folder; this checks that none was made.
    EXPECT_FALSE(fs::exists(m_dir / "Corvane"));
}

TEST_F(ProgramRun, DataFolderThatCannotBeCreatedStopsBeforeTheStartUpWithCode2)
{
    fs::remove_all(m_dir / "appdata");
    // A plain file where a folder is needed makes creation fail for every user, root included,
    // which taking away write permission would not do.
    writeFile(m_dir / "appdata", "a file where the folder above the data folder should be");
    Program program(m_dir.path());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(10s), std::optional<int>(2));
    const std::string text = readFile(log());
    EXPECT_NE(text.find("Error The data folder "), std::string::npos) << text;
    EXPECT_NE(text.find(" cannot be created: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Start-up thread started"), std::string::npos) << text;
}

TEST_F(ProgramRun, FailedLogRotationEndsWithNonZeroCode)
{
    // There has to be an older log, or the rotation would have nothing to copy onto the blocked
    // name.
    writeFile(log("Log0.txt"), "previous run\r\n");
    fs::create_directories(log("Log00.txt"));   // the copy over it cannot succeed
    // SetUp has already made the data folder. Removing it makes its presence afterwards proof that
    // the program went on past the log. The expected code 1 also sets this failure apart from the
    // data folder errors, which end with 2.
    fs::remove_all(m_dir / "appdata");
    Program program(m_dir.path());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(10s), std::optional<int>(1));
    EXPECT_FALSE(fs::exists(m_dir / "appdata" / "Corvane")) << "nothing after the log is started";
}

// The whole job: the built program with RealTraffic on this PC played by the replay peer, the
// simulator from a scenario, the download server; closed by SIGTERM.
TEST_F(ProgramRun, EndToEndRecordedFlightsBecomeMovingObjectsAndAllAreRemovedAtTheEnd)
{
    const uint16_t rtPort = freePort(SOCK_STREAM);
    const uint16_t trafficPort = freePort(SOCK_DGRAM);
    const uint16_t weatherPort = freePort(SOCK_DGRAM);
    ASSERT_TRUE(rtPort != 0 && trafficPort != 0 && weatherPort != 0);
    writeFile(m_dir / "appdata" / "InsideSystems" / "RealTraffic.jar", "");
    // Replaces the whole file from SetUp, so the version and the simulator path are repeated next
    // to the added port, which is the one the replay client below uses.
    writeFile(m_dir / "appdata" / "Corvane" / "parameters.xml",
              "<?xml version=\"1.0\"?>\n<parameters>\n"
              "<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\"/>\n"
              "<parameter name=\"PORT_NUMBER\" value=\"" + std::to_string(rtPort) + "\"/>\n"
              "<parameter name=\"MSFS_INSTALL_PATH\" value=\"" + (m_dir / "sim").string() + "\"/>\n"
              "</parameters>\n");
    // The installed titles are the same two that SetUp wrote into the aircraft.cfg files, so a
    // livery found by the scan can also be created by the simulator.
    writeFile(m_dir / "scenario.json",
              R"({"kind": 2020, "user": {"title": "Test A320", "model": "A320",
                  "stand": {"latitude": 52.3078, "longitude": 4.7605, "heading": 300}},
                  "titles": ["FSLTL B738 KLM", "FSLTL E190 KLM"]})");
    DemoTraffic traffic(trafficPort, weatherPort);
    ASSERT_EQ(traffic.error(), "");
    replay::ClientOptions clientOptions;
    clientOptions.port = rtPort;
    clientOptions.reconnect = false;
    replay::RtClient realTraffic(clientOptions);
    realTraffic.start();

    const fs::path trace = m_dir / "trace.jsonl";
    {
        Program program(m_dir.path(), {"CORVANE_DOWNLOAD_BASE=" + m_server.baseUrl(),
                                       "CORVANE_TRAFFIC_PORT=" + std::to_string(trafficPort),
                                       "CORVANE_WEATHER_PORT=" + std::to_string(weatherPort),
                                       "CORVANE_SCENARIO=" + (m_dir / "scenario.json").string(),
                                       "CORVANE_SIM_TRACE=" + trace.string()});
        ASSERT_TRUE(program.started());
        // The handshake's simulator time, then one every 15 s of the main loop: a minute of the run,
        // in which the recording's departure from its stand falls due and is created.
        auto count = [&](const std::string& prefix) {
            std::size_t n = 0;
            for (const std::string& line : realTraffic.lines()) n += line.rfind(prefix, 0) == 0;
            return n;
        };
        // Six lines are the one from the handshake and five more at 15 s intervals, so a little
        // over a minute passes. The 120 s limit leaves room for a slow start-up, and the count
        // asserted after the loop tells a timeout from success.
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (count("Qs123=") < 6 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        ASSERT_GE(count("Qs123="), 6u) << readIfThere(log());
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(30s), std::optional<int>(0)) << readIfThere(log());
    }
    traffic.stop();
    EXPECT_TRUE(realTraffic.waitForLines(1, 5s));
    // Copied after the program has ended, so the last line is the program's farewell and not
    // whatever had arrived so far.
    const std::vector<std::string> lines = realTraffic.lines();
    realTraffic.stop();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Qs999=version");
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Qs121=", 0) == 0; }),
              lines.end());
    EXPECT_EQ(lines.back(), "exit");
    const std::string text = readFile(log());
    EXPECT_NE(text.find("Traffic Reader connected"), std::string::npos);
    EXPECT_EQ(text.find("No traffic in this region?"), std::string::npos) << "the recording's traffic arrived";
    EXPECT_NE(text.find("Exiting: USER CLOSED SIM"), std::string::npos);
    std::ifstream traceFile(trace);
    ASSERT_TRUE(traceFile.good()) << "the simulator's trace is written at the end";
    const simtrace::Summary summary = simtrace::summarize(traceFile);
    const std::string table = simtrace::summaryText(summary);
    // Checks the total, whereas the loop below checks each tail. Together they show that objects
    // were removed under the same tail they were created with.
    EXPECT_EQ(summary.objectsLeft, 0) << table;
    const std::set<std::string> recorded{"KLM1234", "EZY45KP", "KLM642", "KLM1571", "TRA6021", "DLH400", "RYR12AB"};
    int liveObjects = 0;
    for (const auto& [tail, counts] : summary.tails) {
        SCOPED_TRACE(tail);
        // Stands before the skip of the parked aircraft, so it holds for those as well; only the
        // callsign and movement checks are limited to live traffic.
        EXPECT_EQ(counts.removed, counts.created) << "every object removed after SIGTERM";
        if (tail.ends_with("*")) continue;  // statically parked: they stand still
        EXPECT_TRUE(recorded.count(tail)) << "live objects carry the recording's callsigns";
        EXPECT_GT(counts.moves, 0) << "and move";
        liveObjects += static_cast<int>(counts.created);
    }
    // Without this the loop above would pass on a trace with no live aircraft in it.
    EXPECT_GT(liveObjects, 0) << table << readIfThere(log());
}

} // namespace

namespace {

// A virtual X server for the real-window backend; skipped where Xvfb is not installed.
// Xvfb picks a free display itself and writes its number once it accepts clients.
class VirtualDisplay {
public:
    // Each failure on the way, from a missing binary to a server that never reports, leaves m_name
    // empty. ready() is then false and the test is skipped instead of failing.
    VirtualDisplay()
    {
        if (!fs::exists("/usr/bin/Xvfb")) return;
        int ready[2];
        if (::pipe(ready) != 0) return;
        // The number after -displayfd must match the descriptor that the dup2 action below sets up
        // in the child.
        std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24",
                                      "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        // The parent has closed its writing end by now, so a server that dies gives end of file
        // and ends the loop. The 10 s limit applies to each byte. The characters "99" and a line
        // break give the name ":99".
        while (m_pid > 0 && ::poll(&wait, 1, 10000) == 1) {
            char c;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(ready[0]);
        if (!number.empty()) m_name = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool ready() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }

private:
    // Stays at -1 when nothing was started; both the reading loop and the destructor test for a
    // positive number before they rely on a child.
    pid_t m_pid = -1;
    std::string m_name;
};

// The program's top-level window on the display: its position and its size hints.
struct ShownWindow {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0;
    // True only if minimum and maximum are both supplied, equal each other and equal the actual
    // size, for example 880 by 516 for all three.
    bool fixedSize = false;   // the size hints allow one size only
    std::string className;    // the class part of WM_CLASS
};

// Looks only at direct children of the root window. That is enough on a bare virtual server; a
// window manager could put the program's window inside a frame of its own, and it would not be
// found here.
ShownWindow findWindow(const std::string& displayName, const char* title)
{
    ShownWindow shown;
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return shown;
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !shown.found; ++i) {
            char* name = nullptr;
            // Windows without a name are passed over, and there is nothing to free for them. A
            // fetched name is freed before the loop moves on, whether or not it matched.
            if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
            shown.found = std::strcmp(name, title) == 0;
            XFree(name);
            if (!shown.found) continue;
            XWindowAttributes attributes;
            XGetWindowAttributes(display, children[i], &attributes);
            shown.x = attributes.x;
            shown.y = attributes.y;
            shown.width = attributes.width;
            shown.height = attributes.height;
            XClassHint classHint{};
            if (XGetClassHint(display, children[i], &classHint) != 0) {
                // Copied into the string before the two buffers from Xlib are freed below.
                if (classHint.res_class != nullptr) shown.className = classHint.res_class;
                XFree(classHint.res_name);
                XFree(classHint.res_class);
            }
            XSizeHints hints{};
            long supplied = 0;
            if (XGetWMNormalHints(display, children[i], &hints, &supplied) != 0)
                shown.fixedSize = (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
                                  hints.min_width == hints.max_width && hints.min_height == hints.max_height &&
                                  hints.min_width == attributes.width && hints.min_height == attributes.height;
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

TEST_F(ProgramRun, WithADisplayTheRealWindowRunsAndClosesOnSignal)
{
    // Declared outside the inner block so that the X server outlives the program: a display that
    // vanished first would end the program by a connection error instead of by the signal.
    VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "no Xvfb here";
    {
        Program program(m_dir.path(), environment({"DISPLAY=" + display.name()}));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitForQuietLog(log(), "RealTraffic not detected at this PC")) << readIfThere(log());
        // The window is looked up only after the start-up has settled and before the signal, the
        // span in which it has to be on the display.
        const ShownWindow shown = findWindow(display.name(), "Corvane");
        EXPECT_TRUE(shown.found);
        // FLTK keeps a window one pixel inside the screen: a wide screen leaves 400 as it is.
        EXPECT_EQ(shown.x, 400) << "the default position, without a window manager to move it";
        EXPECT_EQ(shown.y, 20);
        EXPECT_EQ(shown.width, 880);
        EXPECT_EQ(shown.height, 516);
        EXPECT_TRUE(shown.fixedSize) << "no sizing border";
        EXPECT_EQ(shown.className, "Corvane") << "class name and title are the product name";
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(20s), std::optional<int>(0)) << readIfThere(log());
    }
    // Read after the exit because the position is logged during the close. The phrase "off screen"
    // belongs to the line the program writes when it finds no display, so its absence shows which
    // kind of window was used.
    const std::string text = readFile(log());
    EXPECT_NE(text.find("MAIN_WINDOW_X=400\r\nMAIN_WINDOW_Y=20\r\n"), std::string::npos) << "the position kept";
    EXPECT_EQ(text.find("off screen"), std::string::npos) << "a real window was used";
    EXPECT_NE(text.find("Exiting: USER CLOSED SIM"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_dir / "appdata" / "Corvane" / "parameters.xml"));
}

} // namespace
