#include "shell/entry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "platform/instance.h"
#include "platform/offscreen.h"
#include "platform/signals.h"
#include "platform/window.h"
#include "shell/controlHooks.h"
#include "shell/embeddedSim.h"
#include "shell/exitPath.h"
#include "shell/mainWindowProc.h"
#include "shell/runHooks.h"

using namespace platform;

namespace {

constexpr int g_exitSecondInstance = -1;
constexpr int g_exitNoLog = 1;
constexpr int g_exitNoDataFolder = 2;
constexpr int g_readyWaits = 18;
constexpr std::chrono::milliseconds g_readyWait{50};
constexpr int g_threadEndWaits = 61;
constexpr std::chrono::milliseconds g_threadEndWait{100};

void lf_invalidateMainWindow(const Rect& rect)
{
    invalidateRect(MainWindow::mainHwnd.load(), &rect, true);
}

// The window backend, chosen here once: a real window when there is a display.
void lf_selectBackend()
{
    const WindowBackend backend = gf_defaultWindowBackend();
    gf_selectWindowBackend(backend);
    if (backend == WindowBackend::offscreen)
        gf_log("No display available: the main window is drawn off screen");
}

std::atomic<bool> g_snapshotWritten{false};

} // namespace

void gf_writeWindowSnapshot()
{
    // Off screen, the window can be kept as a picture: the first one taken stays.
    const char* path = std::getenv("CORVANE_WINDOW_PNG");
    if (path == nullptr || *path == '\0' || gf_selectedWindowBackend() != WindowBackend::offscreen) return;
    if (g_snapshotWritten.exchange(true)) return;
    offscreen::writePng(MainWindow::mainHwnd.load(), path);
}

bool initInstance(const char* className)
{
    int waits = 0;
    while (!MainWindow::ready.load()) {
        if (++waits > g_readyWaits) return false;
        std::this_thread::sleep_for(g_readyWait);
    }
    lf_readWindowPosition();
    Hwnd window = createWindow(className, g_productName, MAIN_WINDOW_X.current, MAIN_WINDOW_Y.current,
                               g_mainWindowWidth, g_mainWindowHeight, nullptr);
    if (window == nullptr) return false;
    MainWindow::mainHwnd = window;
    showWindow(window);
    return updateWindow(window);
}

int gf_runMainWindow()
{
    registerClass({g_productName, lf_wndProc, MainWindow::blackBrush});
    gf_setInvalidateHook(lf_invalidateMainWindow);
    if (!initInstance(g_productName)) {
        gf_log("initInstance failed");
        return 0;
    }
    // The application data folder itself may be missing here (a fresh ~/.config), so the
    // folders above the data folder are made too. Without it no setting could ever be saved: the
    // program does not go on with defaults that it would silently lose.
    std::error_code error;
    std::filesystem::create_directories(g_dataFolder, error);
    if (error) {
        const std::string text =
            qel::format("The data folder {} cannot be created: {}", g_dataFolder.string(), error.message());
        gf_showError(text);  // logged as its error line
        std::fprintf(stderr, "%s: %s\n", g_productName, text.c_str());
        gf_closeLog();
        return g_exitNoDataFolder;
    }
    Hwnd window = MainWindow::mainHwnd.load();
    gf_installCloseSignals(window);
    gf_installExitPath();
    gf_installControlHooks();
    gf_installRunHooks();
    // The simulator of this platform, ready before the first run connects to it.
    gf_startProgramSimulator();
    if (window != nullptr) postMessage(window, WM_START_RUN, 0, 0);
    const int exitCode = runMessageLoop();
    // The window no longer runs; a start-up thread still at work must not meet the
    // process's teardown.
    for (int waits = 0; g_activeThreads.load() > 0 && waits < g_threadEndWaits; ++waits)
        std::this_thread::sleep_for(g_threadEndWait);
    gf_writeWindowSnapshot();
    gf_stopProgramSimulator();
    gf_removeCloseSignals();
    return exitCode;
}

int gf_corvaneMain()
{
    // Held until the process ends; a second instance leaves without a trace.
    static InstanceLock instanceLock;
    if (!instanceLock.acquired()) {
        // No lock file could be opened at all: not a second instance, so say why nothing runs.
        if (!instanceLock.heldByAnother())
            std::fprintf(stderr, "%s: the single-instance lock file %s cannot be opened\n", g_productName,
                         InstanceLock::tmpLockFile().c_str());
        return g_exitSecondInstance;
    }

    try {
        gf_openLog();
    } catch (const std::exception& error) {
        // Nothing can be logged: the error goes to the terminal.
        std::fprintf(stderr, "%s: the log cannot be opened: %s\n", g_productName, error.what());
        return g_exitNoLog;
    }
    lf_selectBackend();

    const std::filesystem::path appData = gf_specialFolderPath(CSIDL_APPDATA);
    if (!gf_initDataFolder(appData)) {
        // Never a "Corvane" folder below the current one: the settings would silently move.
        const std::string text = "The user's application data folder cannot be found (set APPDATA or HOME)";
        gf_log(qel::format("Error {}", text));
        std::fprintf(stderr, "%s: %s\n", g_productName, text.c_str());
        gf_closeLog();
        return g_exitNoDataFolder;
    }
    return gf_runMainWindow();
}
