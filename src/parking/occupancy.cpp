/*
 * Turns the flat list of parked aircraft into per-stand tables with a counting sort, so a query is
 * an array access instead of a walk. The tables hold positions in statics, not copies, so index()
 * must run again after statics changes and before anything is looked up.
 */
#include "parking/occupancy.h"

#include <algorithm>

#include "refdata/wingspans.h"

void PlanOccupancy::index(int32_t standCount)
{
    const auto slots = static_cast<size_t>(std::max(standCount, 0)) + 1;
    firstReady.assign(slots, -1);
    firstReadyHalfWingspan.assign(slots, 0.0);
    standBegin.assign(slots + 1, 0);
    byStand.clear();
    const auto onStand = [standCount](const OccupantAircraft& aircraft) {
        return aircraft.standNumber >= 1 && aircraft.standNumber <= standCount;
    };
    for (const OccupantAircraft& aircraft : statics) {
        if (onStand(aircraft))
            ++standBegin[static_cast<size_t>(aircraft.standNumber) + 1];
    }
    // The counts become start offsets. With standCount 2 and statics on stands 2, 1, 2, standBegin
    // goes from 0,0,1,2 to 0,0,1,3: stand 1 owns byStand[0], stand 2 owns byStand[1] and
    // byStand[2], and byStand ends as 1,0,2.
    for (size_t number = 1; number < standBegin.size(); ++number)
        standBegin[number] += standBegin[number - 1];
    byStand.assign(static_cast<size_t>(standBegin.back()), -1);
    std::vector<int32_t> next(standBegin.begin(), standBegin.end() - 1);
    std::sort(liveParkedCallsigns.begin(), liveParkedCallsigns.end());
    for (size_t k = 0; k < statics.size(); ++k) {
        const OccupantAircraft& aircraft = statics[k];
        if (!onStand(aircraft))
            continue;
        const auto number = static_cast<size_t>(aircraft.standNumber);
        byStand[static_cast<size_t>(next[number]++)] = static_cast<int32_t>(k);
        if (aircraft.simState == 2 && firstReady[number] < 0) {
            firstReady[number] = static_cast<int32_t>(k);
            firstReadyHalfWingspan[number] = gf_halfWingspan(aircraft.type);
        }
    }
}

const OccupantAircraft* PlanOccupancy::firstReadyOn(int32_t number) const
{
    if (number < 1 || static_cast<size_t>(number) >= firstReady.size())
        return nullptr;
    const int32_t k = firstReady[static_cast<size_t>(number)];
    return k < 0 ? nullptr : &statics[static_cast<size_t>(k)];
}

bool PlanOccupancy::isLiveParkedCallsign(const std::string& callsign) const
{
    return std::binary_search(liveParkedCallsigns.begin(), liveParkedCallsigns.end(), callsign);
}
