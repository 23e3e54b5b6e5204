#pragma once
// The description of one AI aircraft apart from the simulator object that shows it: who it is, what
// kind of aircraft (category, freighter, wingspan), how it moves (per-category attitude, timing and
// speed values) and which livery it wears. Head of every live and statically parked aircraft.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/flightRecord.h"
#include "liveries/liveryTables.h"  // gf_categoryName
#include "liveries/matching.h"

// Aircraft categories; the number indexes every per-category table.
inline constexpr int32_t g_catLight = 0;
inline constexpr int32_t g_catBuzjets = 1;
inline constexpr int32_t g_catLarge = 2;
inline constexpr int32_t g_catHeavy = 3;
inline constexpr int32_t g_catHighPerf = 4;
inline constexpr int32_t g_catRotorcraft = 5;

// Per-category values, read with at(): a category without an entry raises std::out_of_range.
extern const std::unordered_map<int32_t, int32_t> g_catFlareTicks;      // AI steps
extern const std::unordered_map<int32_t, int32_t> g_catOnGroundSlots;   // AI steps
extern const std::unordered_map<int32_t, int32_t> g_catRotationTicks;   // AI steps
extern const std::unordered_map<int32_t, int32_t> g_catClimbTicks;      // AI steps
extern const std::unordered_map<int32_t, double> g_catRotationPitch;    // degrees, negative nose up
extern const std::unordered_map<int32_t, double> g_catClimbPitch;       // degrees, negative nose up
// Built on first use by the live creator.
const std::unordered_map<int32_t, double>& gf_catTurnRate();     // radians per AI step
const std::unordered_map<int32_t, double>& gf_catMaxClimbStep(); // feet per AI step
const std::unordered_map<int32_t, double>& gf_catPushSpeed();    // knots

struct AircraftInfo : FlightIdent {
    int32_t category = 2;           // 0..5; the creator stores the type's category after construction
    bool cargo = false;             // a freighter (reference data record of the registration)
    bool reverseOnTouchdown = false;  // an FSLTL livery: reverse thrust at touchdown
    double halfWingspanNm = 0.0;
    double staticCgHeightFt = 0.0;  // CG above ground when parked, as the simulator reports it
    double staticPitch = 0.0;       // radians, as the simulator reports it
    double rotationPitch = 0.0;     // radians, negative nose up
    double climbPitch = 0.0;        // radians, negative nose up
    double turnRate = 0.0;          // radians per AI step on the ground
    double turnRateWork = 0.0;      // radians per AI step of the current ground segment
    double maxClimbStepFt = 0.0;    // feet per AI step
    double pushSpeedKt = 0.0;
    uint32_t hexid = 0;             // the report's; 10000 or less for a statically parked aircraft
    int32_t flareTicks = 0;
    int32_t onGroundSlots = 0;
    int32_t rotationTicks = 0;
    int32_t climbTicks = 0;
    std::string_view liveryTitle;   // a view into the livery catalogue's pool (lives for the program)

    AircraftInfo() = default;
    // Wingspan, timing and attitude of the type; the pitches spread by +-2.5 % and +-5 %.
    explicit AircraftInfo(const FlightIdent& ident);

    // What the livery matcher reads of the aircraft, with its log texts (read only with LOG on); the
    // views point into this aircraft and the texts.
    LiveryAircraft liveryRequest(std::string_view text, std::string_view shortText) const;
};
