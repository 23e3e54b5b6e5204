#pragma once
// Half wingspans in nautical miles per ICAO type, from the reference data base, with an
// average per category for types without a wingspan of their own. Filled while the data base
// is read; afterwards only read (start-up and SimConnect threads).
#include <array>
#include <map>
#include <string>

extern std::map<std::string, double> g_halfWingspans;  // plain type -> metres x 0.5 / 1852
extern double g_maxHalfWingspan;                       // the largest of them; 0 when none
extern std::array<double, 6> g_categoryHalfWingspans;  // average per category; 0 when none

// Computes g_categoryHalfWingspans from g_halfWingspans; a category without entries stays 0.
void lf_averageWingspans();
// The type's own half wingspan, else its category's average (0 taken as no value by callers).
double gf_halfWingspan(const std::string& type);
