// The calls of static parking into live traffic.
#include "parking/liveTrafficCalls.h"

#include "airportdata/standUse.h"
#include "liveai/aiAircraft.h"
#include "liveai/collisions.h"
#include "liveai/creation.h"
#include "liveai/liveAircraft.h"
#include "liveai/parkedLimits.h"
#include "liveai/staticParked.h"

namespace {

// Only an initial reservation; the list may grow beyond it.
constexpr size_t g_liveParkedCapacity = 64;

}  // namespace

PlanOccupancy lf_planOccupancy()
{
    // The position copied is that of the aircraft's stand, which the neighbour check measures
    // from. The strings are copies too, so removing an aircraft later does not disturb an
    // occupancy in use.
    PlanOccupancy occupancy;
    occupancy.statics.reserve(g_staticParkedAircraft.size());
    for (const AiAircraft& aircraft : g_staticParkedAircraft) {
        OccupantAircraft occupant;
        occupant.callsign = aircraft.callsign;
        occupant.airline = aircraft.airline;
        occupant.type = aircraft.type;
        occupant.latitude = aircraft.standLatitude;
        occupant.longitude = aircraft.standLongitude;
        occupant.standNumber = aircraft.standId;
        occupant.simState = aircraft.simState;
        occupant.coupledCallsign1 = aircraft.coupledCallsign1;
        occupant.coupledCallsign2 = aircraft.coupledCallsign2;
        occupant.registration = aircraft.registration;
        occupant.parkedSlot = aircraft.parkedSlot;
        occupant.standsInForLive = aircraft.standsInForLive;
        occupancy.statics.push_back(std::move(occupant));
    }
    occupancy.liveParkedCallsigns.reserve(g_liveParkedList.size());
    for (const LiveParkedEntry& entry : g_liveParkedList)
        occupancy.liveParkedCallsigns.push_back(entry.callsign);
    return occupancy;
}

void lf_setParkingControlsBusy(bool busy)
{
    if (busy)
        gf_disableParkingControls();
    else
        gf_enableParkingControls();
}

bool lf_parkingControlsBusy()
{
    return g_staticParkingBusy;
}

int32_t lf_countStaticInSimulator(int64_t& sumHalfHours, WeekSlot now, bool addToSum)
{
    int32_t count = 0;
    for (const AiAircraft& aircraft : g_staticParkedAircraft) {
        // One call both decides whether the aircraft counts and adds its time. The sum is not
        // reset here, so the caller must set its starting value.
        if (gf_addParkedDuration(sumHalfHours, now, addToSum, aircraft.simState, aircraft.parkedSlot))
            ++count;
    }
    return count;
}

void lf_showLiveParkedAverage()
{
    gf_showLiveParkedAverage(true);
}

void lf_removeParkedAtAirport()
{
    gf_removeStaticParked();
    // A cancellation erases its record from g_liveAircraft: the callsigns are collected first.
    std::vector<std::string> queued;
    for (LiveAircraft& live : g_liveAircraft) {
        if (live.phase != g_phaseParked)
            continue;
        // Only aircraft that are ready can be removed at once; queued ones are noted, and parked
        // aircraft in other states are left alone.
        if (live.simState == g_simReady)
            gf_removeAiAircraft(live);
        else if (live.simState == g_simQueued)
            queued.push_back(live.callsign);
    }
    for (const std::string& callsign : queued) {
        // A successful cancellation is finished, as the record is gone. Otherwise the record is
        // looked up again by callsign, because references into the list may not outlive an
        // erasure.
        if (gf_cancelLiveCreation(callsign))
            continue;
        // Already with the simulator: removed as soon as it is created.
        for (LiveAircraft& live : g_liveAircraft) {
            if (live.callsign == callsign && live.phase == g_phaseParked && live.simState == g_simQueued) {
                live.removeWhenCreated = true;
                break;
            }
        }
    }
    // The phase is not tested here, so an aircraft that has left its stand but still carries the
    // number loses it as well. Queued aircraft keep their stand data.
    for (LiveAircraft& live : g_liveAircraft) {
        if (live.simState != g_simReady)
            continue;
        live.standLatitude = 0.0;
        live.standLongitude = 0.0;
        live.standHeading = 0.0;
        live.standId = 0;
        live.cargoStand = false;
    }
}

void lf_enforceMaxLive()
{
    gf_enforceMaxLive();
}

std::vector<LiveParkedView> lf_reviewLiveParked()
{
    // Must run before the copy, which takes the list in the order the review leaves it. The copies
    // remain usable after lf_clearLiveParkedList.
    gf_reviewLiveParked();
    std::vector<LiveParkedView> list;
    list.reserve(g_liveParkedList.size());
    for (const LiveParkedEntry& entry : g_liveParkedList)
        list.push_back({entry.callsign, entry.standNumber, entry.parkedMinutes});
    return list;
}

void lf_removeLongestParkedLive(int32_t count)
{
    gf_removeLongestParkedLive(count);
}

void lf_removeLiveOnStand(int32_t standNumber)
{
    for (LiveAircraft& live : g_liveAircraft) {
        // The stand number alone is not enough, since it can outlast the parking; phase and state
        // must match too.
        if (live.standId == standNumber && live.phase == g_phaseParked && live.simState == g_simReady) {
            gf_removeAiAircraft(live);
            // Stops at the first match, so one call removes at most one aircraft; without a match
            // nothing happens.
            return;
        }
    }
}

bool lf_removeStaticOnStand(int32_t standNumber, const std::string& callsign)
{
    for (AiAircraft& aircraft : g_staticParkedAircraft) {
        // Stand and callsign must both match, so another aircraft on the same stand is not taken
        // by mistake.
        if (aircraft.standId == standNumber && aircraft.callsign == callsign && aircraft.simState == g_simReady) {
            gf_removeAiAircraft(aircraft);
            return true;
        }
    }
    return false;
}

void lf_clearLiveParkedList()
{
    g_liveParkedList.clear();
    // Clearing keeps the memory, so this allocates only while the capacity is still below the
    // reservation.
    g_liveParkedList.reserve(g_liveParkedCapacity);
}
