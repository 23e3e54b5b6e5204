#pragma once
// The program's complete list of settings, one object per setting, named by its key in
// parameters.xml (push buttons and the meta items, which have no key of that form, by their
// role). Read `current` directly; a user's change is written with the object's save.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/parameters.h"

// Settings with a control on the main window, row by row.
extern CheckBoxParameter MSFS_2020;                  // MSFS 2020 when set, else MSFS 2024
extern TextParameter ALL_INSTALL_PATH;               // install path of the selected simulator; not kept
extern CheckBoxParameter SCAN_LIVERIES;
extern CheckBoxParameter LIG_AUTOMATIC;
extern CheckBoxParameter LIG_PRIORITIZE;
extern CheckBoxParameter SUPPRESS_STUB;
extern CheckBoxParameter LOG;
extern CheckBoxParameter ALWAYS_ON_TOP;
extern CheckBoxParameter SCAN_AIRPORTS;
extern CheckBoxParameter NAV_LIGHTS_WHILE_PARKED;
extern CheckBoxParameter LEARN_SOFT;
extern IntEditParameter MATCHING_DEPTH;              // 1..4
extern CheckBoxParameter LIGHT_AIRCRAFT;
extern CheckBoxParameter HELICOPTERS;
extern CheckBoxParameter HIGH_PERF_AIRCRAFT;
extern CheckBoxParameter AEROWINX;
extern CheckBoxParameter GUID_CHANGES;
extern IntEditParameter LATERAL_RANGE;               // nm, 2..100; see g_trafficRadius*
extern CheckBoxParameter AUTO_RANGE;
extern IntEditParameter AUTO_RANGE_ABOVE_HEIGHT;     // hundreds of feet, 180..400
extern CheckBoxParameter CALLSIGN_OBJECTIDS;
extern TextParameter BLOCK_CALLSIGN;
extern PushButton UNBLOCK_BUTTON;                    // "Unblock"
extern TextParameter CALLSIGN_2_OBJECTID;            // not kept
extern CheckBoxParameter COLLISION_USER_GND;
extern CheckBoxParameter COLLISION_USER_AIR;
extern CheckBoxParameter COLLISION_LIVE_PARKED_GND;
extern IntEditParameter CUSTOM_MAX_PARK;             // -1..500, -1 for none
extern IntEditParameter MAX_LIVE;                    // -1..300, -1 for no limit
extern TextParameter DESTINATION;                    // kept as a plain string
extern IntEditParameter AIRPORT_RANGE;               // nm, 8..30
extern IntEditParameter AIRPORT_HEIGHT;              // feet, 2000..45000
extern PushButton REREAD_BUTTON;                     // "Re-read"
extern CheckBoxParameter PARK_FAKE;
extern CheckBoxParameter WEEK;
extern CheckBoxParameter PARK_SOFT;
extern IntEditParameter parking_percentage;          // 0..100; never kept
extern CheckBoxParameter INITIAL_LOAD_ONLY;
extern FloatEditParameter MAX_FIT_FL;                // hours, MAX_FIT * 0.5 + 0.5; not kept
extern IntEditParameter MAX_FIT;                     // half hours 0..47; no control of its own
extern PushButton FLUSH_STATIC_BUTTON;               // "Flush static"

// Settings without a control.
extern BoolParameter RANDOM;
extern IntParameter CUSTOM_PARKING_PERCENTAGE;       // -1..100
extern IntParameter MAIN_WINDOW_X;                   // screen pixels
extern IntParameter MAIN_WINDOW_Y;
extern IntParameter LAST_EPOCH_TIME;                 // read and logged only
extern StringParameter PROGRAM_VERSION;              // the version that last wrote parameters.xml
extern StringParameter MSFS_INSTALL_PATH;
extern StringParameter MSFS_2024_INSTALL_PATH;
extern StringParameter PORT_NUMBER;                  // TCP port of the RealTraffic link
extern StringParameter lfolder0;                     // the user's livery folders, in priority order
extern StringParameter lfolder1;
extern StringParameter lfolder2;
extern StringParameter lfolder3;
extern StringParameter lfolder4;
extern StringParameter lfolder5;
extern StringParameter lfolder6;
extern StringParameter lfolder7;
extern StringParameter lfolder8;
extern StringParameter lfolder9;
extern StringParameter PROGRAM_INSTALL_PATH;
extern StringParameter MYSIMADDON24_VERSION;

// lfolder0..lfolder9 in order.
extern const std::array<StringParameter*, 10> g_liveryFolders;

// The items of the meta block of the program's XML files; never kept in parameters.xml.
extern StringParameter META_AUTHOR;                  // "author", default "Corvane"
extern StringParameter META_DATE;                    // "date"
extern StringParameter META_VERSION;                 // "version"
extern StringParameter META_COPYRIGHT;               // "copyright", default the copyright line
extern StringParameter META_MSFS;                    // "MSFS"

// The keys of the ten parking settings that an airport file carries, copied from the objects:
// LATERAL_RANGE, AUTO_RANGE, INITIAL_LOAD_ONLY, PARK_SOFT, PARK_FAKE, parking_percentage,
// MAX_FIT, WEEK, LEARN_SOFT, MAX_LIVE.
extern const std::string g_lateralRangeKey;
extern const std::string g_autoRangeKey;
extern const std::string g_initialLoadOnlyKey;
extern const std::string g_parkSoftKey;
extern const std::string g_parkFakeKey;
extern const std::string g_parkingPercentageKey;
extern const std::string g_maxFitKey;
extern const std::string g_weekKey;
extern const std::string g_learnSoftKey;
extern const std::string g_maxLiveKey;

// The traffic radius in force, copied from LATERAL_RANGE by every writer of it.
extern std::atomic<double> g_trafficRadiusNm;
extern std::atomic<int32_t> g_trafficRadiusMetres;   // g_trafficRadiusNm * 1852

// LATERAL_RANGE becomes the radius clamped to [2, 100], and both copies follow that same
// value. Nothing is saved, logged or shown.
void gf_setTrafficRadius(int32_t radiusNm);
