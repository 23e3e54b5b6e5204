#pragma once
// Learning which aircraft uses which stand of the park airport at which half-hour of the week,
// from live aircraft: real options from aircraft standing on a stand (arrival, creation on a
// stand, departure), soft options from aircraft near the airport that did not park (take-off,
// end of track). Everything runs on the run thread, inside the AI cycle.
#include <atomic>
#include <cstdint>

#include "airportdata/standUse.h"
#include "core/weekSlot.h"

// Learned updates of the park airport since its stands were loaded; the main window shows it and
// the learned file is saved when it is above 0.
extern std::atomic<int32_t> g_apfUpdates;
// Soft learning is allowed at the loaded park airport (set when its stands are loaded).
extern std::atomic<bool> g_softLearningAllowed;

// Counts one learned update and shows the new count in the main window's counter band.
void gf_countApfUpdate();

// Records the slot's half-hour as a real option of the aircraft on the stand with that number,
// filling a gap of up to 5 half-hours since its last record when tracking. True when something
// was learned (one update counted); the caller then sets the aircraft's g_learnedHalfHours entry.
bool gf_addRealOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot, bool leaving);

// Decides whether and where a soft option is learned for the aircraft, and learns it.
void gf_learnSoftOption(const StandAircraft& aircraft);

// Steps of the learning, for the tests.
bool lf_addSoftOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot);
bool lf_softLearningDue(WeekSlot now, uint32_t hexid, bool force);
void lf_extendOptionBack(WeekSlot now, const StandAircraft& aircraft, int32_t gap, int32_t standNumber,
                         int32_t ordinal);
void lf_extendOptionBackOverMidnight(WeekSlot now, const StandAircraft& aircraft, bool switchAtMidnight,
                                     int32_t newOrdinal, int32_t gap, int32_t standNumber, int32_t ordinal);
