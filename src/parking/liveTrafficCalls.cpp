// The calls of static parking into live traffic. Until live traffic's aircraft lists exist, the park
// airport has no aircraft of its own: nothing stands, nothing is removed, the controls stay as they are.
#include "parking/liveTrafficCalls.h"

PlanOccupancy lf_planOccupancy()
{
    return {};
}

void lf_setParkingControlsBusy(bool /*busy*/) {}

bool lf_parkingControlsBusy()
{
    return false;
}

int32_t lf_countStaticInSimulator(int64_t& /*sumHalfHours*/, WeekSlot /*now*/, bool /*addToSum*/)
{
    return 0;
}

void lf_showLiveParkedAverage() {}

void lf_removeParkedAtAirport() {}

void lf_enforceMaxLive() {}

std::vector<LiveParkedView> lf_reviewLiveParked()
{
    return {};
}

void lf_removeLongestParkedLive(int32_t /*count*/) {}

void lf_removeLiveOnStand(int32_t /*standNumber*/) {}

bool lf_removeStaticOnStand(int32_t /*standNumber*/, const std::string& /*callsign*/)
{
    return false;
}

void lf_clearLiveParkedList() {}
