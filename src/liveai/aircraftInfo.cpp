/*
 * Holds the per-category flight values and fills an aircraft's record from them. The constructor
 * looks up the category of the type once and reads every timing and pitch table with it, so one
 * aircraft's values belong together. Turn rate, climb step and push speed sit behind functions and
 * are not set here.
 */
#include "liveai/aircraftInfo.h"

#include "core/geodesy.h"
#include "core/random.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"

const std::unordered_map<int32_t, int32_t> g_catFlareTicks{{0, 250}, {1, 300}, {2, 400}, {3, 450}, {4, 150}, {5, 100}};
const std::unordered_map<int32_t, int32_t> g_catOnGroundSlots{{0, 250}, {1, 300}, {2, 350}, {3, 450}, {4, 150}, {5, 100}};
const std::unordered_map<int32_t, int32_t> g_catRotationTicks{{0, 100}, {1, 200}, {2, 200}, {3, 250}, {4, 100}, {5, 100}};
const std::unordered_map<int32_t, int32_t> g_catClimbTicks{{0, 200}, {1, 250}, {2, 300}, {3, 400}, {4, 200}, {5, 100}};
const std::unordered_map<int32_t, double> g_catRotationPitch{{0, -9.0}, {1, -8.0}, {2, -6.0}, {3, -5.0}, {4, -6.0}, {5, -20.0}};
const std::unordered_map<int32_t, double> g_catClimbPitch{{0, -15.0}, {1, -18.0}, {2, -16.5}, {3, -12.5}, {4, -20.0}, {5, -30.0}};

// Degrees are turned into radians on the first call, inside the function, so the table does not
// depend on the order in which globals are initialised.
const std::unordered_map<int32_t, double>& gf_catTurnRate() {
    static const std::unordered_map<int32_t, double> table{
        {0, 0.15 * g_degToRad}, {1, 0.1 * g_degToRad}, {2, 0.07 * g_degToRad},
        {3, 0.05 * g_degToRad}, {4, 0.1 * g_degToRad}, {5, 0.2 * g_degToRad}};
    return table;
}

const std::unordered_map<int32_t, double>& gf_catMaxClimbStep() {
    static const std::unordered_map<int32_t, double> table{{0, 0.5}, {1, 0.75}, {2, 0.6}, {3, 0.5}, {4, 1.0}, {5, 0.75}};
    return table;
}

const std::unordered_map<int32_t, double>& gf_catPushSpeed() {
    static const std::unordered_map<int32_t, double> table{{0, 5.0}, {1, 4.5}, {2, 4.0}, {3, 3.0}, {4, 4.5}, {5, 5.0}};
    return table;
}

AircraftInfo::AircraftInfo(const FlightIdent& ident) : FlightIdent(ident) {
    halfWingspanNm = gf_halfWingspan(type);
    // The type's category gives the timing; the creator stores the category itself.
    const int32_t c = gf_typeCategory(type);
    flareTicks = g_catFlareTicks.at(c);
    onGroundSlots = g_catOnGroundSlots.at(c);
    rotationTicks = g_catRotationTicks.at(c);
    climbTicks = g_catClimbTicks.at(c);
    // The spread is applied in degrees, before the conversion: category 2 rotates at -6.0 within
    // 2.5 %, so between -6.15 and -5.85 degrees.
    rotationPitch = gf_plusMinusPercent(g_catRotationPitch.at(c), 2.5) * g_degToRad;
    climbPitch = gf_plusMinusPercent(g_catClimbPitch.at(c), 5.0) * g_degToRad;
}

// The category comes from the member, not from the type, so a request made before the creator has
// stored it carries the default 2.
LiveryAircraft AircraftInfo::liveryRequest(std::string_view text, std::string_view shortText) const {
    LiveryAircraft request;
    request.airline = airline;
    request.type = type;
    request.registration = registration;
    request.category = category;
    request.cargo = cargo;
    request.text = text;
    request.shortText = shortText;
    return request;
}
