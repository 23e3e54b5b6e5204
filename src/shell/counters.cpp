#include "shell/counters.h"

#include <algorithm>

#include "airportdata/standUse.h"
#include "core/mainWindow.h"
#include "liveai/liveAircraft.h"
#include "liveai/parkedLimits.h"
#include "parking/plan.h"

namespace {

// g_reservedStand belongs to the run thread; the GUI thread paints this copy.
std::string g_reservedStandShown;

// Stores a counter; true when it changed.
bool lf_store(std::atomic<int32_t>& counter, int32_t value)
{
    return counter.exchange(value) != value;
}

} // namespace

void lf_storeCounters(int32_t parkedLive, int32_t live, int32_t parkedStatic)
{
    if (lf_store(MainWindow::liveCount, live)) gf_invalidatePanel(g_headerPanel);
    const bool parkedStaticChanged = lf_store(MainWindow::parkedStaticCount, parkedStatic);
    const bool parkedLiveChanged = lf_store(MainWindow::parkedLiveCount, parkedLive);
    if (parkedStaticChanged || parkedLiveChanged) gf_invalidatePanel(g_parkingPanel);
}

void lf_storeReservedStand(const std::string& stand)
{
    if (gf_displayText(g_reservedStandShown) != stand) gf_setDisplayText(g_reservedStandShown, stand, g_parkingPanel);
}

std::string gf_reservedStandShown()
{
    return gf_displayText(g_reservedStandShown);
}

void gf_updateCounters()
{
    // Live traffic counts its parked aircraft and refreshes their average parked time.
    const int32_t parkedLive = gf_showLiveParkedAverage(true);
    // Moving: ready in the simulator and not parked.
    const auto live = std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(), [](const LiveAircraft& aircraft) {
        return aircraft.simState == g_simReady && aircraft.phase != g_phaseParked;
    });
    lf_storeCounters(parkedLive, static_cast<int32_t>(live), gf_countStaticParked(true));
    lf_storeReservedStand(g_reservedStand);
}
