#pragma once
// What the lower subsystems call in the higher ones (stand lookups, wingspans, category names, live
// traffic's and static parking's own hooks), installed once before the first SimConnect client.
void gf_installRunHooks();
