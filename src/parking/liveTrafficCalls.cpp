// The calls of static parking into live traffic, which sits below it.
#include "parking/occupancy.h"
#include "parking/plan.h"

PlanOccupancy lf_planOccupancy()
{
    return {};
}

void lf_setParkingControlsBusy(bool /*busy*/) {}
