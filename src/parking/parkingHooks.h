#pragma once
// Static parking sits above live traffic and the simulator link; it enters them by filling their
// hook tables once at start-up (and in tests) before their threads run.

// Fills g_standUseHooks (stand choice, learning, coupled callsigns, reset) and simlink's
// g_simLinkHooks.userStand and .keepReservedStand.
void gf_installParkingHooks();

// Static parking's half of the live-traffic reset: the park airport list, the plan and
// g_learnedHalfHours emptied, soft learning not allowed, no learned updates, g_parkApfInfo "", "", -1,
// no park airport chosen.
void gf_resetStaticParking();
