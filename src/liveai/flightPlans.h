#pragma once
// AI flight plans (.pln per object in the orig_dest folder), the liveries the simulator failed to
// create, and the aircraft for which no livery was found.
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "liveai/liveAircraft.h"

// Titles the simulator failed to create, in order (views into the livery pool); never cleared.
extern std::vector<std::string_view> g_uncreatableTitles;
// "<type> <airline>" of the failed creations, newest first; never cleared.
extern std::list<std::string> g_creationFailures;

// Sets g_flightPlanFolder to <data folder>/orig_dest and creates it; true when it exists.
bool gf_createFlightPlanFolder();
// Removes the folder with its files; errors are logged, never raised.
bool gf_removeFlightPlanFolder();
// "<id>.pln".
std::filesystem::path gf_flightPlanFileName(uint32_t objectId);
// The eight lines of the plan; false when the file cannot be opened.
bool gf_writeFlightPlan(const std::filesystem::path& path, const LiveAircraft& live);
// The sorted, unique failures, each after two blanks.
std::vector<std::string> gf_creationFailureList();
bool gf_titleIsUncreatable(std::string_view title);
// "No match found for: " and every key of g_unmatchedAircraft.
void gf_logUnmatchedTypes();
