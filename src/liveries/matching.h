#pragma once
// The choice of an installed livery for an AI aircraft: by registration, airline and type,
// airline and similar type, generic livery, type alone and similar type alone, as deep as
// MATCHING_DEPTH allows.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What matching reads of an aircraft and what it gives back. Live traffic fills it from its
// aircraft record and copies liveryTitle and reverseOnTouchdown (for a parked aircraft also
// cargo) back. The texts must outlive the call.
struct LiveryAircraft {
    std::string_view airline;       // may be empty; "PVT" private
    std::string_view type;          // ICAO type designator
    std::string_view registration;  // may be empty
    int32_t category = 0;           // 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft
    bool cargo = false;             // a parked aircraft takes its stand's flag
    std::string_view text;          // the aircraft's log description; read only with LOG on
    std::string_view shortText;     // callsign, registration, airline and type; LOG only

    std::string_view liveryTitle;   // the chosen title (a view into the title pool); empty: none
    bool reverseOnTouchdown = false;  // the title is an FSLTL one ("FSLTL_")
};

// Live matches per step 1..6 since the program started.
extern std::array<std::atomic<int32_t>, 6> g_matchesAtStep;

// Chooses a title for a live aircraft whose title is empty (a title already set stays, uncounted).
void gf_matchLivery(LiveryAircraft& aircraft);
// The same for a statically parked aircraft on a stand (id for the log, cargo flag); keeps a
// title already set. True when the aircraft has a title afterwards.
bool gf_matchParkedLivery(LiveryAircraft& aircraft, std::string_view standId, bool standCargo);
// Matches per step and the titles the simulator could not create, to the log.
void gf_logMatchingSummary();

// The single lookups; each sets the aircraft's title itself and tells whether it is set.
bool lf_matchByRegcode(LiveryAircraft& aircraft);
bool lf_matchAirlineModel(LiveryAircraft& aircraft, std::string_view airline, std::string_view type);
bool lf_matchModel(LiveryAircraft& aircraft, std::string_view type);
// A title from a non-empty candidate list, avoiding special titles; empty when all are special.
void lf_pickLivery(LiveryAircraft& aircraft, const std::vector<std::string_view>& candidates);

// What live traffic tells matching; installed by live traffic at start-up.
struct LiveryMatchHooks {
    // The simulator failed to create this title before (never returned again).
    std::function<bool(std::string_view title)> titleIsUncreatable;
    // Sorted, unique lines of the failed creations, each starting with two blanks.
    std::function<std::vector<std::string>()> creationFailureList;
};
extern LiveryMatchHooks g_liveryMatchHooks;
