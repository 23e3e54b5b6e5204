// The main window off screen: from the start to the window shown (class, window, its 40
// controls, the first paint), a full repaint with every panel filled, and the repaint of the
// status line that follows each status text.
#include <benchmark/benchmark.h>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/mainWindow.h"
#include "core/status.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "shell/counters.h"
#include "shell/entry.h"
#include "shell/mainWindowProc.h"

using namespace platform;

namespace {

// The window layer from scratch, then the window as the program's start makes it.
bool lf_startWindow()
{
    // The reset comes before the backend choice and the class registration, so each call starts
    // from the bottom, even when an earlier benchmark or iteration has already made a window.
    resetWindowLayer();
    gf_selectWindowBackend(WindowBackend::offscreen);
    if (!registerClass({g_productName, lf_wndProc, MainWindow::blackBrush})) return false;
    if (!initInstance(g_productName)) return false;
    // The records of the drawing done during the start are dropped, so a caller begins with none.
    // On failure the function has returned false before this point, and the benchmarks then skip
    // with an error.
    offscreen::clearDrawRecords(MainWindow::mainHwnd.load());
    return true;
}

// A run at its busiest on screen: every panel has its texts.
void lf_fillEveryPanel()
{
    MainWindow::simConnected = true;
    MainWindow::flightRunning = true;
    gf_setDisplayText(MainWindow::simulatorText, "MSFS 2020", g_headerPanel);
    gf_setDisplayText(MainWindow::userAircraftText, "Airbus A320neo KLM PH-EXA", g_headerPanel);
    gf_setDisplayText(MainWindow::userStandText, "D7", g_headerPanel);
    MainWindow::liveryCount = 1234;
    MainWindow::simaddonAirportCount = 5;
    MainWindow::rtIdle = false;
    MainWindow::rtLampOn = true;
    MainWindow::trafficLamp = 1;
    MainWindow::weatherLamp = 1;
    MainWindow::qnhValue = 1013;
    MainWindow::liveCount = 7;
    gf_setParkAirport("EHAM", "AMS", 52.3086, 4.76389, -11.0);
    g_staticParkingActive = true;
    MainWindow::airportFileLoaded = true;
    gf_setDisplayText(MainWindow::airportNameText, "Schiphol", g_parkingPanel);
    gf_setDisplayText(MainWindow::qualityText, "83/61", g_parkingPanel);
    lf_storeReservedStand("D7");
    MainWindow::standCount = 450;
    MainWindow::parkedLiveCount = 3;
    MainWindow::liveAverageFit = 1.5f;
    MainWindow::maxParkCount = 120;
    MainWindow::parkedStaticCount = 118;
    MainWindow::staticAverageFit = 2.0f;
    MainWindow::nextAdjustmentMinutes = 7;
    gf_setStatus("Calculating static parked aircraft ...", false);
}

// Has the signature of the invalidate hook: it passes the rectangle on to the main window, with
// the background to be erased too.
void lf_invalidate(const Rect& rect) { invalidateRect(MainWindow::mainHwnd.load(), &rect, true); }

// The whole start is timed, including the reset of the layer, since every iteration calls
// lf_startWindow again.
void BM_StartToWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        if (!lf_startWindow()) {
            state.SkipWithError("no window");
            return;
        }
    }
}
BENCHMARK(BM_StartToWindowShown)->Unit(benchmark::kMillisecond);

void BM_FullRepaintEveryPanelFilled(benchmark::State& state)
{
    if (!lf_startWindow()) {
        state.SkipWithError("no window");
        return;
    }
    lf_fillEveryPanel();
    const Hwnd window = MainWindow::mainHwnd.load();
    for (auto _ : state) {
        // A null rectangle marks the whole client area. The paint happens only when the messages
        // are pumped, so without the pump the invalidations would merge into one pending repaint.
        invalidateRect(window, nullptr, true);
        pumpMessages();
        // Cleared in every pass, so that the records don't pile up with the iteration count; the
        // clearing is part of the measured time.
        offscreen::clearDrawRecords(window);
    }
}
BENCHMARK(BM_FullRepaintEveryPanelFilled)->Unit(benchmark::kMicrosecond);

void BM_StatusLineRepaint(benchmark::State& state)
{
    if (!lf_startWindow()) {
        state.SkipWithError("no window");
        return;
    }
    lf_fillEveryPanel();
    gf_setInvalidateHook(lf_invalidate);
    const Hwnd window = MainWindow::mainHwnd.load();
    // Handles what the start and the filling left pending, so that the first timed pass doesn't
    // pay for it.
    pumpMessages();
    int64_t n = 0;
    for (auto _ : state) {
        // The counter is raised before the test: 1 gives the calculating text, 2 the destination,
        // 3 the calculating text again. From the second pass on, each text differs from the one
        // before.
        gf_setStatus((++n & 1) != 0 ? "Calculating static parked aircraft ..." : "New destination: EHAM", false);
        pumpMessages();
        offscreen::clearDrawRecords(window);
    }
    // The hook is global and would outlive this benchmark, so it is taken out again. The early
    // return above comes before it is set.
    gf_setInvalidateHook(nullptr);
}
BENCHMARK(BM_StatusLineRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
