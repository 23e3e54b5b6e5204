/*
 * Keeps the window's shared display state and carries a change of it to the screen. A writer
 * replaces a text under g_statusMutex, releases the lock and then calls the installed hook with
 * the panel to repaint.
 */
#include "core/mainWindow.h"

#include <utility>

std::mutex g_statusMutex;

namespace {

std::atomic<InvalidateHook> g_invalidateHook{nullptr};

} // namespace

MainWindow::MainWindow()
{
    // Every member has its initial value from its definition; the object is complete now.
    ready.exchange(true);
}

MainWindow::~MainWindow()
{
    mainHwnd = nullptr;
    paintDc = nullptr;
}

void MainWindow::resetDisplayState()
{
    {
        std::lock_guard lock(g_statusMutex);
        statusText.clear();
        errorText.clear();
        userAircraftText.clear();
        airportNameText.clear();
        publisherText.clear();
        qualityText.clear();
        simulatorText.clear();
        rtEditionText.clear();
        userStandText.clear();
        statusSeconds = 0;
        statusShownAt = 0;
    }
    // These are separate atomics set outside the lock, so a reader on another thread can briefly
    // see old and new values together.
    staticAverageFit = -1.0f;
    liveAverageFit = -1.0f;
    parkingPanelY = 399;
    learnedUpdates = 0;
    liveCount = 0;
    maxParkCount = 0;
    parkedLiveCount = 0;
    parkedStaticCount = 0;
    qnhValue = 0;
    standCount = 0;
    handmadeAirport = false;
    rtIdle = true;
    rtLampOn = false;
    airportFileLoaded = false;
    simConnected = false;
    flightRunning = false;
    userAircraftKnown = true;
    softPassFound = false;
    trafficLamp = 3;
    weatherLamp = 3;
}

MainWindow g_mainWindow;

void gf_setInvalidateHook(InvalidateHook hook)
{
    g_invalidateHook = hook;
}

void gf_invalidatePanel(const platform::Rect& panel)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // hook meanwhile.
    if (InvalidateHook hook = g_invalidateHook.load()) hook(panel);
}

void gf_setDisplayText(std::string& text, std::string value, const platform::Rect& panel)
{
    {
        std::lock_guard lock(g_statusMutex);
        text = std::move(value);
    }
    // Called after the lock is released, so a hook may itself read display texts.
    gf_invalidatePanel(panel);
}

std::string gf_displayText(const std::string& text)
{
    std::lock_guard lock(g_statusMutex);
    return text;
}
