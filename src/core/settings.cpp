/*
 * Holds the program's settings as global objects that other code reads and changes in place.
 * gf_parameterLists points at many of them, and start-up fills those from parameters.xml; the rest
 * start with the values given here. Settings with a control also carry its id and row, from which
 * the control's rectangle is built. gf_setTrafficRadius keeps LATERAL_RANGE and its copies in
 * nautical miles and metres in step; a change to LATERAL_RANGE alone leaves the copies behind.
 */
#include "core/settings.h"

#include <algorithm>

// One definition per setting: key, default, range, control id and row side by side, once.
// The objects are constructed in this order during static initialisation; the key copies and
// the traffic radius copies at the end are taken after the objects they copy.

CheckBoxParameter MSFS_2020{"MSFS_2020", true, 0x8016, 119};
TextParameter ALL_INSTALL_PATH{"ALL_INSTALL_PATH", "", 0x8014, 119};
// An update from a version below 10.0.0 turns this and SCAN_AIRPORTS back on, whatever the file
// held.
CheckBoxParameter SCAN_LIVERIES{"SCAN_LIVERIES", true, 0x801d, 147};
CheckBoxParameter LIG_AUTOMATIC{"LIG_AUTOMATIC", true, 0x801e, 147};
CheckBoxParameter LIG_PRIORITIZE{"LIG_PRIORITIZE", false, 0x801f, 147};
CheckBoxParameter SUPPRESS_STUB{"SUPPRESS_STUB", true, 0x8020, 147};
CheckBoxParameter LOG{"LOG", true, 0x800b, 147};
CheckBoxParameter ALWAYS_ON_TOP{"ALWAYS_ON_TOP", false, 0x8003, 147};
CheckBoxParameter SCAN_AIRPORTS{"SCAN_AIRPORTS", true, 0x8022, 175};
CheckBoxParameter NAV_LIGHTS_WHILE_PARKED{"NAV_LIGHTS_WHILE_PARKED", true, 0x800a, 175};
CheckBoxParameter LEARN_SOFT{"LEARN_SOFT", true, 0x8009, 175};
IntEditParameter MATCHING_DEPTH{"MATCHING_DEPTH", 4, 1, 4, 0x8028, 203};
CheckBoxParameter LIGHT_AIRCRAFT{"LIGHT_AIRCRAFT", true, 0x8029, 203};
CheckBoxParameter HELICOPTERS{"HELICOPTERS", true, 0x802a, 203};
CheckBoxParameter HIGH_PERF_AIRCRAFT{"HIGH_PERF_AIRCRAFT", true, 0x802b, 203};
CheckBoxParameter AEROWINX{"AEROWINX", false, 0x8007, 203};
CheckBoxParameter GUID_CHANGES{"GUID_CHANGES", true, 0x8005, 203};
IntEditParameter LATERAL_RANGE{"LATERAL_RANGE", 40, 2, 100, 0x8032, 231};  // nm
CheckBoxParameter AUTO_RANGE{"AUTO_RANGE", true, 0x8033, 231};
// In hundreds of feet: the default 400 is 40000 ft and the lower limit 180 is 18000 ft.
IntEditParameter AUTO_RANGE_ABOVE_HEIGHT{"AUTO_RANGE_ABOVE_HEIGHT", 400, 180, 400, 0x8034, 231};  // 100 ft
CheckBoxParameter CALLSIGN_OBJECTIDS{"CALLSIGN_OBJECTIDS", false, 0x8036, 231};
TextParameter BLOCK_CALLSIGN{"BLOCK_CALLSIGN", "", 0x803c, 259};
// Two units above its row's edit control, because a button is 20 high and an edit 16: 257 to 277
// and 259 to 275 share the centre 267.
PushButton UNBLOCK_BUTTON{"Unblock", 0x803d, 257};
TextParameter CALLSIGN_2_OBJECTID{"CALLSIGN_2_OBJECTID", "", 0x8006, 259};
CheckBoxParameter COLLISION_USER_GND{"COLLISION_USER_GND", true, 0x8042, 287};
CheckBoxParameter COLLISION_USER_AIR{"COLLISION_USER_AIR", true, 0x8041, 287};
CheckBoxParameter COLLISION_LIVE_PARKED_GND{"COLLISION_LIVE_PARKED_GND", false, 0x8043, 287};
IntEditParameter CUSTOM_MAX_PARK{"CUSTOM_MAX_PARK", -1, -1, 500, 0x8061, 315};
// 300 is still in range, but lf_migrateParameters replaces a stored 300 with -1 on a version
// update.
IntEditParameter MAX_LIVE{"MAX_LIVE", -1, -1, 300, 0x8035, 315};
TextParameter DESTINATION{"DESTINATION", "", 0x8048, 343};
IntEditParameter AIRPORT_RANGE{"AIRPORT_RANGE", 20, 8, 30, 0x8049, 343};        // nm
IntEditParameter AIRPORT_HEIGHT{"AIRPORT_HEIGHT", 18000, 2000, 45000, 0x804a, 343};  // ft
PushButton REREAD_BUTTON{"Re-read", 0x8046, 341};
CheckBoxParameter PARK_FAKE{"PARK_FAKE", false, 0x8054, 371};
CheckBoxParameter WEEK{"WEEK", false, 0x8056, 371};
CheckBoxParameter PARK_SOFT{"PARK_SOFT", true, 0x8053, 371};
// Not in gf_parameterLists, so start-up does not read it from the file; CUSTOM_PARKING_PERCENTAGE
// is the listed one.
IntEditParameter parking_percentage{"parking_percentage", 30, 0, 100, 0x8050, 371};  // %
CheckBoxParameter INITIAL_LOAD_ONLY{"INITIAL_LOAD_ONLY", false, 0x8052, 371};
FloatEditParameter MAX_FIT_FL{"MAX_FIT_FL", 24.0f, 0.5f, 24.0f, 0x8057, 371};  // hours
IntEditParameter MAX_FIT{"MAX_FIT", 47, 0, 47, 0x8055, 371};                    // half hours
PushButton FLUSH_STATIC_BUTTON{"Flush static", 0x8059, 369};

BoolParameter RANDOM{"RANDOM", true};
IntParameter CUSTOM_PARKING_PERCENTAGE{"CUSTOM_PARKING_PERCENTAGE", -1, -1, 100};
// Negative positions are in range because Windows gives them to monitors left of or above the
// primary one.
IntParameter MAIN_WINDOW_X{"MAIN_WINDOW_X", 400, -30000, 30000};
IntParameter MAIN_WINDOW_Y{"MAIN_WINDOW_Y", 20, -30000, 30000};
IntParameter LAST_EPOCH_TIME{"LAST_EPOCH_TIME", 0, 0, 2147483647};
// The empty default marks a first start: lf_migrateParameters then stores the running version and
// skips the update steps.
StringParameter PROGRAM_VERSION{"PROGRAM_VERSION", ""};
StringParameter MSFS_INSTALL_PATH{"MSFS_INSTALL_PATH", ""};
StringParameter MSFS_2024_INSTALL_PATH{"MSFS_2024_INSTALL_PATH", ""};
StringParameter PORT_NUMBER{"PORT_NUMBER", "10747"};
// The key must contain "lfolder": lf_isLiveryFolderKey goes by that text, and a folder left empty
// gets no element in parameters.xml.
StringParameter lfolder0{"lfolder0", ""};
StringParameter lfolder1{"lfolder1", ""};
StringParameter lfolder2{"lfolder2", ""};
StringParameter lfolder3{"lfolder3", ""};
StringParameter lfolder4{"lfolder4", ""};
StringParameter lfolder5{"lfolder5", ""};
StringParameter lfolder6{"lfolder6", ""};
StringParameter lfolder7{"lfolder7", ""};
StringParameter lfolder8{"lfolder8", ""};
StringParameter lfolder9{"lfolder9", ""};
StringParameter PROGRAM_INSTALL_PATH{"PROGRAM_INSTALL_PATH", ""};
StringParameter MYSIMADDON24_VERSION{"MYSIMADDON24_VERSION", ""};

const std::array<StringParameter*, 10> g_liveryFolders{&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
                                                       &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9};

// These five are not in gf_parameterLists, so the start-up read of parameters.xml passes them by.
StringParameter META_AUTHOR{"author", "Corvane"};
StringParameter META_DATE{"date", ""};
StringParameter META_VERSION{"version", ""};
StringParameter META_COPYRIGHT{"copyright", "Copyright (c) 2026 the Corvane developers"};
StringParameter META_MSFS{"MSFS", ""};

// Initialisation runs from top to bottom within one source file, so these copies must stay below
// the settings they read; above them they would copy a name not yet constructed.
const std::string g_lateralRangeKey = LATERAL_RANGE.name;
const std::string g_autoRangeKey = AUTO_RANGE.name;
const std::string g_initialLoadOnlyKey = INITIAL_LOAD_ONLY.name;
const std::string g_parkSoftKey = PARK_SOFT.name;
const std::string g_parkFakeKey = PARK_FAKE.name;
const std::string g_parkingPercentageKey = parking_percentage.name;
const std::string g_maxFitKey = MAX_FIT.name;
const std::string g_weekKey = WEEK.name;
const std::string g_learnSoftKey = LEARN_SOFT.name;
const std::string g_maxLiveKey = MAX_LIVE.name;

constexpr int32_t metresPerNm = 1852;

// Both copies start from the default, 40 nm and 74080 m, and hold it until gf_initParameters
// passes in the loaded range.
std::atomic<double> g_trafficRadiusNm{static_cast<double>(LATERAL_RANGE.defaultValue)};
std::atomic<int32_t> g_trafficRadiusMetres{LATERAL_RANGE.defaultValue * metresPerNm};

// Sets only the values in memory: nothing is saved or shown in the edit control here. A radius of
// 60 gives 60.0 nm and 111120 m.
void gf_setTrafficRadius(int32_t radiusNm)
{
    // Limited before it is stored, so the setting and both copies derive from the same value; the
    // upper limit of 100 nm makes 185200 m, far inside int32_t.
    const int32_t radius = LATERAL_RANGE.clamp(radiusNm);
    LATERAL_RANGE.current = radius;
    g_trafficRadiusNm = static_cast<double>(radius);
    g_trafficRadiusMetres = radius * metresPerNm;
}
