#pragma once
// For a type, the similar types (groups of the reference data base) that have liveries; for an
// airline and a type it has no livery of, the similar types of which that airline has liveries.
#include <string>
#include <string_view>
#include <vector>

#include "liveries/liveryTables.h"

extern TextMap<std::vector<std::string>> g_similarTypes;
extern TextMap<TextMap<std::vector<std::string>>> g_airlineSimilarTypes;

// Built once the livery tables are complete.
void gf_buildSimilarModels();
void lf_clearSimilarModels();

// The similar types of a type, shuffled (RANDOM); without any, one random type of its category
// for Light, Buzjets and Rotorcraft. A fresh list on every call.
std::vector<std::string> gf_similarTypes(std::string_view type);
// The similar types of which the airline has liveries, for a type it has none of; shuffled.
std::vector<std::string> gf_similarTypesOfAirline(std::string_view airline, std::string_view type);
