/*
 * Holds the state that live traffic and static parking share, and the forwarding functions between
 * them. Each gf_hook function tests its entry in g_standUseHooks before the call, because calling
 * an empty std::function throws, so live traffic can run before any hook is installed.
 */
#include "airportdata/standUse.h"

std::vector<StaticParkedEntry> g_staticParkedList;
std::string g_reservedStand;
std::vector<std::pair<uint32_t, int32_t>> g_learnedHalfHours;
StandUseHooks g_standUseHooks;

void gf_setLearnedHalfHour(uint32_t hexid, int32_t halfHour)
{
    // Updating in place keeps one pair per hexid; the search is linear over the list.
    for (auto& [id, hh] : g_learnedHalfHours) {
        if (id == hexid) {
            hh = halfHour;
            return;
        }
    }
    g_learnedHalfHours.emplace_back(hexid, halfHour);
}

bool gf_addParkedDuration(int64_t& sumHalfHours, WeekSlot now, bool addToSum, int32_t simState,
                          WeekSlot parkedSlot)
{
    // The result reports only the simulator state: it is true even when addToSum is off or the
    // parked slot adds nothing.
    if (simState != 2 && simState != 4)
        return false;
    if (addToSum) {
        const int64_t nowDay = gf_slotDay(now);
        const int64_t parkedDay = gf_slotDay(parkedSlot);
        int64_t nowIndex = nowDay * 48 + gf_slotHalfHour(now);
        const int64_t parkedIndex = parkedDay * 48 + gf_slotHalfHour(parkedSlot);
        // Parked on day 7 at half-hour 46 is index 382; day 1 at half-hour 2 is 50, carried to
        // 386, so 4 half-hours are added. Without the carry the difference would be negative and
        // nothing would be added.
        if (nowDay == 1 && parkedDay == 7)
            nowIndex += 7 * 48;
        if (nowIndex > parkedIndex)
            sumHalfHours += nowIndex - parkedIndex;
    }
    return true;
}

int32_t gf_hookNearestFreeStand(double latitude, double longitude, const StandAircraft& aircraft,
                                double radiusNm, bool allowMatch)
{
    return g_standUseHooks.nearestFreeStand
               ? g_standUseHooks.nearestFreeStand(latitude, longitude, aircraft, radiusNm, allowMatch)
               : 0;
}

bool gf_hookAddRealOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot,
                          bool leaving)
{
    // The short circuit makes an empty hook answer false, the same as an option that was neither
    // added nor changed.
    return g_standUseHooks.addRealOption && g_standUseHooks.addRealOption(standNumber, aircraft, track, slot, leaving);
}

void gf_hookLearnSoftOption(const StandAircraft& aircraft)
{
    if (g_standUseHooks.learnSoftOption)
        g_standUseHooks.learnSoftOption(aircraft);
}

void gf_hookSearchForCoupledCs(WeekSlot slot, StandAircraft& aircraft)
{
    if (g_standUseHooks.searchForCoupledCs)
        g_standUseHooks.searchForCoupledCs(slot, aircraft);
}

void gf_hookResetStaticParking()
{
    if (g_standUseHooks.resetStaticParking)
        g_standUseHooks.resetStaticParking();
}

void gf_hookCountLearnedUpdate()
{
    if (g_standUseHooks.countLearnedUpdate)
        g_standUseHooks.countLearnedUpdate();
}
