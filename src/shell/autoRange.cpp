/*
 * Chooses the traffic radius from the user aircraft's state and puts it in force. gf_autoRange
 * gathers the snapshot, the settings and the first park airport into one input; gf_autoRangeNm
 * decides from that input alone and touches no shared state. Its tests run in order of priority,
 * so distance counts only for an airborne aircraft at or below both heights.
 */
#include "shell/autoRange.h"

#include <cmath>

#include "core/runState.h"
#include "core/settings.h"
#include "liveai/aiCycle.h"
#include "parking/parkAirports.h"
#include "simlink/userAircraft.h"

namespace {

constexpr int32_t g_groundRange = 10;
constexpr int32_t g_highRange = 100;
constexpr int32_t g_airportRange = 40;
constexpr double g_nearAirportNm = 7;
constexpr double g_farAirportNm = 37;
// No park airport: as far as any airport can be.
constexpr double g_noAirportNm = 10000;

std::optional<LatLon> lf_parkAirportHead()
{
    const std::optional<ParkAirport> head = gf_parkAirportHead();
    if (!head) return std::nullopt;
    return LatLon{head->latitude, head->longitude};
}

} // namespace

int32_t gf_autoRangeNm(const AutoRangeInput& input)
{
    if (input.onGround) return g_groundRange;
    if (input.altitudeFt > input.aboveHeightHundredsFt * 100.0) return g_highRange;
    if (input.altitudeFt > input.airportHeightFt) return g_airportRange;
    const double d = input.parkAirport ? gf_distanceNm(input.user, *input.parkAirport) : g_noAirportNm;
    // The steps meet without a jump: 7 nm gives 10, 7.4 nm gives 7 + 3 = 10, 20.6 nm gives 21 + 3
    // = 24 and 36.9 nm gives 37 + 3 = 40.
    if (d <= g_nearAirportNm) return g_groundRange;
    if (d < g_farAirportNm) return static_cast<int32_t>(std::lround(d)) + 3;
    return g_airportRange;
}

void gf_autoRange()
{
    const UserAircraftData& user = g_userSnapshot;
    AutoRangeInput input;
    input.onGround = g_userOnGround.load();
    input.altitudeFt = user.altitude;
    input.aboveHeightHundredsFt = AUTO_RANGE_ABOVE_HEIGHT.current.load();
    input.airportHeightFt = AIRPORT_HEIGHT.current.load();
    input.user = {user.latitude, user.longitude};
    input.parkAirport = lf_parkAirportHead();
    const int32_t radius = gf_autoRangeNm(input);
    // Read first, because gf_setTrafficRadius overwrites the setting.
    const int32_t before = LATERAL_RANGE.current.load();
    // N lies inside LATERAL_RANGE's bounds: the setting and both radius copies become N.
    gf_setTrafficRadius(radius);
    if (LATERAL_RANGE.current.load() != before) LATERAL_RANGE.showInControl();
    g_autoRangeTen = AUTO_RANGE.current.load() && radius == g_groundRange;
}
