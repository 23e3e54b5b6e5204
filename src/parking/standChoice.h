#pragma once
// Where an aircraft stands or would stand at the park airport: the user's stand, the free stand an
// arriving live aircraft takes, the stand an aircraft near the airport would most likely use
// (soft learning), and the coupled callsigns of a flight from the options learned around now.
// Distances are great-circle nautical miles; metres are converted at 1852 m to the nm.
#include <cstdint>
#include <string>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/geodesy.h"
#include "core/weekSlot.h"

inline constexpr double g_userStandRadiusNm = 55.0 / 1852.0;      // 0.029697624190064796
inline constexpr double g_nearStandRadiusNm = 20.0 / 1852.0;      // 0.010799136069114472
inline constexpr double g_matchRadiusNm = 85.0 / 1852.0;          // 0.0458963282937365
inline constexpr double g_fitToleranceNm = 1.8 / 1852.0;          // 0.0009719222462203025
inline constexpr double g_smallAircraftHalfSpanNm = 17.8 / 1852.0;  // 0.009611230689557531
inline constexpr double g_smallSizeStepNm = 14.0 / 1852.0;        // 0.00755939524838013
inline constexpr double g_otherSizeStepNm = 21.0 / 1852.0;        // 0.011339092872570195
inline constexpr double g_radiusMarginNm = 1.0 / 1852.0;          // 0.0005399568034557236
inline constexpr double g_searchStartNm = 900.0;

// The id of the stand nearest to the position within 55 m while the user is on the ground and
// stands are loaded; empty otherwise. The SimConnect thread calls it on every position record: the
// last position and its answer are kept, and only ids and positions are read, under
// g_standsMutex.
std::string gf_userStand(const LatLon& position);
// Forgets the kept position and answer (tests, a new run).
void gf_resetUserStandCache();

// The number of the nearest free stand within radiusNm that fits the aircraft (or a nearer one
// within 20 m that is then widened to the aircraft, counting an update); with allowMatch and none
// in the radius, the nearest fitting stand within 85 m with an option matching the flight. A
// helipad is only for a rotorcraft and a rotorcraft only takes a helipad. 0 for none. Run thread.
int32_t gf_nearestFreeStand(const LatLon& position, const StandAircraft& aircraft, double radiusNm, bool allowMatch);

// The stand the aircraft would most likely use at the slot, by kind, size and learned options;
// nullptr for none. With retry, an airport of at most 10 stands is searched again at the next
// half-hour. Run thread.
Stand* lf_standCandidates(WeekSlot slot, const StandAircraft& aircraft, bool retry);

// Fills the flight's coupled callsigns from the first option of the slot's day within 10
// half-hours (14 for a Heavy) that carries its callsign and a coupled one. Run thread.
void lf_searchForCoupledCsAroundThisTime(WeekSlot now, StandAircraft& flight);

// The aircraft fits the stand: its half wingspan exceeds the stand's radius by at most 1.8 m.
bool gf_aircraftFitsStand(const StandAircraft& aircraft, const Stand& stand);
// No option in use, real or soft, of the slot's day holds the slot's half-hour.
bool gf_standIsFreeAt(const Stand& stand, WeekSlot slot);
