/*
 * Swaps the process-wide surroundings of the shell for private ones around a test and puts them
 * back. SetUp notes the current folder, data folder, download address and environment before it
 * changes them, then builds the files and sets the run state of a first start. TearDown goes the
 * other way: run state and hooks first, then log and server, then the noted values. The files
 * served are generated once and shared by the tests of a process, while the server and the program
 * folder belong to one test. DemoTraffic stands apart from this and owns its player thread.
 */
#include "shellFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/folders.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "datagen.h"
#include "refdata/dbase.h"
#include "refdata/download.h"
#include "liveai/aiCycle.h"
#include "shell/exitPath.h"
#include "simlink/simClient.h"
#include "shell/mainLoop.h"
#include "shell/session.h"
#include "shell/startUp.h"

namespace fs = std::filesystem;

namespace {

// Generates the download folder on the first call and reuses it afterwards. Order matters: root is
// declared before written, whose initializer fills it.
const fs::path& lf_serverRoot()
{
    static TempDir root;
    static const bool written = [] {
        datagen::PackageOptions options;
        // The same version that SetUp writes as PROGRAM_VERSION, so the server offers nothing
        // newer.
        options.programVersion = Version{10, 4, 3};
        datagen::writeServerFolder(datagen::loadSource(datagen::defaultSourceFolder()), root.path(), options);
        return true;
    }();
    (void)written;
    return root.path();
}

} // namespace

// Counts without overlap, as the search goes on behind each hit: "aa" in "aaaa" gives 2. part must
// not be empty, or the search would stay at one place.
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

fs::path programPath()
{
    // The named build folder counts only if the program is really there; otherwise the program is
    // looked for beside the running test executable.
    if (const char* dir = std::getenv("CORVANE_BINARY_DIR")) {
        const fs::path path = fs::path(dir) / "src" / "shell" / "corvane";
        if (fs::exists(path)) return path;
    }
    return fs::read_symlink("/proc/self/exe").parent_path() / "corvane";
}

fs::path demoRecording()
{
    if (const char* dir = std::getenv("CORVANE_BINARY_DIR")) return fs::path(dir) / "recordings" / "demo.rec";
    // Three steps up from the program lead to the build folder: /b/src/shell/corvane gives
    // /b/recordings/demo.rec.
    return programPath().parent_path().parent_path().parent_path() / "recordings" / "demo.rec";
}

// Binds to port 0 and reads back what the kernel chose; 0 is returned when that fails. The socket
// is closed before the return, so nothing reserves the port for the caller.
uint16_t freePort(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

namespace {

replay::PlayerOptions lf_demoPlayerOptions(uint16_t trafficPort, uint16_t weatherPort, double speed)
{
    return replay::PlayerOptions{
        .trafficPort = trafficPort, .weatherPort = weatherPort, .speed = speed, .loop = true, .stampNow = true};
}

} // namespace

DemoTraffic::DemoTraffic(uint16_t trafficPort, uint16_t weatherPort, double speed)
    : m_player(lf_demoPlayerOptions(trafficPort, weatherPort, speed))
{
    // The thread uses this object's player and recording, so it starts only in the constructor's
    // body, when all members exist. A failed load without a text gets one, so that error() is not
    // empty when nothing plays.
    if (replay::loadRecording(demoRecording(), m_recording, m_error)) m_playing = std::thread([this] { m_player.run(m_recording); });
    else if (m_error.empty()) m_error = "no recording";
}

void DemoTraffic::stop()
{
    // Nothing to do when the recording never played or was stopped before, which lets the
    // destructor call this again.
    if (!m_playing.joinable()) return;
    // Must come before the join: the recording loops, so the thread would not end by itself.
    m_player.stop();
    m_playing.join();
}

ShellFolder::ShellFolder() : m_server(lf_serverRoot()) {}

void ShellFolder::SetUp()
{
    m_previousFolder = fs::current_path();
    m_previousDataFolder = g_dataFolder;
    m_previousBase = g_downloadBase;
    for (const char* name : {"APPDATA", "LOCALAPPDATA"}) {
        const char* value = std::getenv(name);
        // An unset variable is noted as empty text, which TearDown turns back into unset.
        m_previousEnvironment.emplace_back(name, value != nullptr ? value : "");
    }
    ASSERT_TRUE(m_server.start()) << m_server.error();
    g_downloadBase = m_server.baseUrl();
    // From here on relative paths such as docs, input and sim lie in the test's own folder.
    fs::current_path(m_dir.path());
    // Without docs the start-up ends with error 41.
    fs::create_directories("docs");
    writeFile("input/fixes.xml", datagen::fixesXml(datagen::loadSource(datagen::defaultSourceFolder())));
    writeFile("input/airports_msfs.xml",
              "<?xml version=\"1.0\"?>\n<airports>\n"
              "<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.308601\" lon=\"4.76389\" alt=\"-11\"/>\n</airports>\n");
    writeFile("sim/Community/fsltl-traffic-base/SimObjects/KLM/aircraft.cfg",
              "[fltsim.0]\r\ntitle=FSLTL B738 KLM\r\nicao_airline=KLM\r\natc_id=PH-BXA\r\n\r\n"
                  "[GENERAL]\r\nicao_type_designator = \"B738\"\r\n");
    fs::create_directories("sim/Official");
    setenv("APPDATA", (m_dir.path() / "roaming").c_str(), 1);
    setenv("LOCALAPPDATA", (m_dir.path() / "local").c_str(), 1);
    gf_initDataFolder(m_dir.path() / "roaming");
    fs::create_directories(g_dataFolder);
    writeFile(g_parametersPath, "<?xml version=\"1.0\"?>\n<parameters>\n"
                                "<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\"/>\n"
                                "<parameter name=\"MSFS_INSTALL_PATH\" value=\"" +
                                    (m_dir.path() / "sim").string() + "\"/>\n</parameters>\n");
    gf_openLogAt(m_dir.path() / "Log.txt");
    // These globals outlive a test in the same process, so they are set here as well as in
    // TearDown.
    g_referenceDataRead = false;
    g_restarting = false;
    g_exiting = false;
    g_closing = false;
    g_exitReason = ExitReason::NOT_YET_SET;
    gf_resetMainLoopState();
    g_simRequestFailures = 0;
    g_simRequestError = false;
    gf_clearError();
    gf_clearStatus();
}

void ShellFolder::TearDown()
{
    // A main loop run by a test leaves its run state behind.
    gf_resetLiveTraffic();
    gf_resetMainLoopState();
    g_simRunning = false;
    g_simRequestFailures = 0;
    g_simRequestError = false;
    // Tests put lambdas here that refer to their local variables, which are gone by now.
    gf_resetExitPathHooks();
    g_sessionSleep = nullptr;
    gf_setExitHandler(nullptr);
    g_exiting = false;
    g_closing = false;
    g_restarting = false;
    g_exitReason = ExitReason::NOT_YET_SET;
    gf_clearError();
    gf_clearStatus();
    gf_closeLog();
    gf_clearDbase();
    m_server.stop();
    g_downloadBase = m_previousBase;
    fs::current_path(m_previousFolder);
    // gf_initDataFolder takes the folder above the data folder, as SetUp passes roaming, hence the
    // parent.
    if (!m_previousDataFolder.empty()) gf_initDataFolder(m_previousDataFolder.parent_path());
    for (const auto& [name, value] : m_previousEnvironment) {
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string ShellFolder::logText() const
{
    // Lines still held by the log would be missing from the file.
    gf_flushLog();
    return readFile(m_dir.path() / "Log.txt");
}

std::string ShellFolder::parametersText() const
{
    return fs::exists(g_parametersPath) ? readFile(g_parametersPath) : std::string();
}

bool ShellFolder::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // The condition is tested before the clock, so it is tried at least once even with a limit of
    // 0. A condition that blocks can exceed the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
