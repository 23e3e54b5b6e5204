/*
 * Wires static parking into the live-traffic and simulator-link hook tables and clears its own
 * state on a reset. The reset is stored as a hook too, so it is reached through the table like the
 * rest. Small lambdas join separate latitude and longitude arguments into the position that the
 * parking functions take.
 */
#include "parking/parkingHooks.h"

#include "airportdata/apfData.h"
#include "airportdata/standUse.h"
#include "parking/parkAirportChoice.h"
#include "parking/parkAirports.h"
#include "parking/standChoice.h"
#include "parking/standLearning.h"
#include "simlink/hooks.h"

void gf_resetStaticParking()
{
    {
        // The inner block ends the lock here, so the mutex guards only the list and is not held
        // during the resets that follow.
        std::lock_guard lock(g_parkAirportsMutex);
        g_parkAirports.clear();
    }
    g_staticParkedList.clear();
    g_learnedHalfHours.clear();
    g_softLearningAllowed = false;
    g_apfUpdates = 0;
    g_parkApfInfo = ApfInfo{"", "", -1, {}};
    // A restart must not load the stands of an airport chosen in the run before.
    gf_resetParkAirportChoice();
}

void gf_installParkingHooks()
{
    g_standUseHooks.nearestFreeStand = [](double latitude, double longitude, const StandAircraft& aircraft,
                                          double radiusNm, bool allowMatch) {
        return gf_nearestFreeStand({latitude, longitude}, aircraft, radiusNm, allowMatch);
    };
    g_standUseHooks.addRealOption = [](int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot,
                                       bool leaving) {
        const bool learned = gf_addRealOption(standNumber, aircraft, track, slot, leaving);
        // The half-hour is recorded under the hexid only when gf_addRealOption returns true; the
        // caller gets that same result back.
        if (learned)
            gf_setLearnedHalfHour(aircraft.hexid, static_cast<int32_t>(gf_slotHalfHour(slot)));
        return learned;
    };
    g_standUseHooks.learnSoftOption = gf_learnSoftOption;
    g_standUseHooks.searchForCoupledCs = lf_searchForCoupledCsAroundThisTime;
    g_standUseHooks.resetStaticParking = gf_resetStaticParking;
    // A live aircraft that turns a stand into a cargo stand changes the learned file like learning does.
    g_standUseHooks.countLearnedUpdate = gf_countApfUpdate;
    g_simLinkHooks.userStand = [](double latitude, double longitude) { return gf_userStand({latitude, longitude}); };
    g_simLinkHooks.keepReservedStand = gf_keepUserStandReserved;
}
