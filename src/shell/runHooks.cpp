/*
 * Connects lookups of the higher subsystems to the hooks that the lower ones call, so those need
 * not include them.
 */
#include "shell/runHooks.h"

#include <string>

#include "airportdata/apfLocation.h"
#include "liveai/liveTrafficHooks.h"
#include "parking/parkingHooks.h"
#include "refdata/airportList.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"
#include "simlink/hooks.h"

void gf_installRunHooks()
{
    gf_setClosestStandLookup(gf_readDestApfForClosestStand);
    g_simLinkHooks.halfWingspan = [](const std::string& type) { return gf_halfWingspan(type); };
    g_simLinkHooks.typeCategory = [](const std::string& type) { return gf_typeCategory(type); };
    // Reads the variable at the time of the call, so a later change is seen.
    g_simLinkHooks.maxHalfWingspan = [] { return g_maxHalfWingspan; };
    gf_installLiveTrafficHooks();
    gf_installParkingHooks();
}
