#pragma once
// What live traffic and static parking share about the stands of the park airport. Live traffic sits
// below static parking: it fills a StandAircraft from its record, creates the static aircraft of the
// plan and calls static parking's stand choice and learning through g_standUseHooks, which static
// parking installs. An empty hook answers "none", false or nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/weekSlot.h"

// The narrow view of one aircraft that stand choice and stand learning read.
struct StandAircraft {
    std::string airline;
    std::string type;
    std::string callsign;
    std::string coupledCallsign1;
    std::string coupledCallsign2;
    std::string registration;
    uint32_t hexid = 0;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    int32_t standId = 0;     // number of the stand it stands on, 0 = none
    int32_t category = 0;    // 0 Light .. 5 Rotorcraft
    bool cargo = false;
    double halfWingspanNm = 0.0;
};

// One planned statically parked aircraft; the plan's last entry is created next.
struct StaticParkedEntry {
    int32_t liveHexid = 0;       // the live flight this aircraft stands in for; 0 when none
    int32_t fitOffset = 0;       // half-hours before now at which the chosen option applied (0..47)
    std::string airline;
    std::string type;
    int32_t standNumber = 0;     // the stand's number
    std::string csPrefix;        // the callsign under which the aircraft was seen on the stand
    std::string csSuffix;        // its coupled callsign (the flight it leaves as); may be empty
    std::string registration;
    bool soft = false;           // the option is a soft one
    bool staysNext = false;      // still here in the next half-hour: named by csPrefix, else by csSuffix
    bool standsInForLive = false;
};

extern std::vector<StaticParkedEntry> g_staticParkedList;

// The id of the park airport's reserved stand (the user's stand, kept free); empty when none.
// Written and read on the run thread.
extern std::string g_reservedStand;

// Per live aircraft (hexid) that taught a stand option: the half-hour (0..47) in which it last did so.
extern std::vector<std::pair<uint32_t, int32_t>> g_learnedHalfHours;
// Sets the hexid's half-hour, appending a pair when there is none.
void gf_setLearnedHalfHour(uint32_t hexid, int32_t halfHour);

// True for a parked aircraft in the simulator (simState 2 or 4). With addToSum it also adds its parked
// half-hours up to now to the sum: a day counts 48, a parked slot of day 7 seen from day 1 is carried
// over the week's end (+336), and a parked slot after now adds nothing.
bool gf_addParkedDuration(int64_t& sumHalfHours, WeekSlot now, bool addToSum, int32_t simState,
                          WeekSlot parkedSlot);

struct StandUseHooks {
    // The number of the free stand an aircraft at this position would take, 0 for none.
    std::function<int32_t(double latitude, double longitude, const StandAircraft& aircraft, double radiusNm,
                          bool allowMatch)>
        nearestFreeStand;
    // Records a real stand option; true when an option was added or changed.
    std::function<bool(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot,
                       bool leaving)>
        addRealOption;
    std::function<void(const StandAircraft& aircraft)> learnSoftOption;
    // Fills the coupled callsigns of the aircraft from the learned options around the slot.
    std::function<void(WeekSlot slot, StandAircraft& aircraft)> searchForCoupledCs;
    // Static parking's half of the live-traffic reset.
    std::function<void()> resetStaticParking;
    // A change of the loaded airport's learned data made outside stand learning (a stand became a
    // cargo stand): one more update to save, shown on the main window.
    std::function<void()> countLearnedUpdate;
};

extern StandUseHooks g_standUseHooks;

// The hooks called as the table says; empty members answer 0, false or nothing.
int32_t gf_hookNearestFreeStand(double latitude, double longitude, const StandAircraft& aircraft,
                                double radiusNm, bool allowMatch);
bool gf_hookAddRealOption(int32_t standNumber, const StandAircraft& aircraft, bool track, WeekSlot slot,
                          bool leaving);
void gf_hookLearnSoftOption(const StandAircraft& aircraft);
void gf_hookSearchForCoupledCs(WeekSlot slot, StandAircraft& aircraft);
void gf_hookResetStaticParking();
void gf_hookCountLearnedUpdate();
