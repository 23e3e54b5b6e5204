#pragma once
// input/fixes.xml: corrections for codes the livery scan finds in aircraft.cfg files. Read once
// per process right after the reference data base, whose type and airline sets it checks
// against; afterwards only read by the scan's worker threads.
//   <fixes><fix wrong="B38M" correct="B38M"/></fixes>   type designator -> known type
//   <PVT_fixes><fix wrong="XXX"/></PVT_fixes>           airline codes filed under "PVT"
//   <GOV_fixes><fix wrong="GOV"/></GOV_fixes>           the same
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>

extern std::unordered_map<std::string, std::string> g_modelFixes;
extern std::set<std::string> g_pvtFixes;
extern std::set<std::string> g_govFixes;

// input/fixes.xml
extern const std::filesystem::path g_fixesPath;

// Reads input/fixes.xml; UserErrorException 3 "<path> (or sections of it) not found?" when it
// cannot be loaded; every other problem is a logged warning.
void gf_readFixes();
void gf_readFixesFile(const std::filesystem::path& path);
