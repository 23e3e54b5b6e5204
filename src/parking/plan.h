#pragma once
// The static parking plan: how many aircraft are wanted at the park airport, which stands may not be
// used, and for each free stand which learned use of it (a StandOption) fits the current half-hour of
// the week, looking back half an hour at a time up to MAX_FIT half-hours when too few fit. The plan
// is g_staticParkedList (airportdata/standUse.h); live traffic creates its entries from the end, so
// the entries found nearest to now come last. Everything here runs on the run thread.
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "airportdata/stands.h"
#include "core/random.h"
#include "core/weekSlot.h"
#include "parking/occupancy.h"

// One stand with the option chosen for it during a search.
struct OccupantCandidate {
    std::string airline;
    std::string type;
    int32_t standNumber = 0;
    int32_t fitOffset = 0;  // half-hours back from now at which the option was found (0..MAX_FIT)
    std::string registration;
    std::string csPrefix;
    std::string csSuffix;
    bool staysNext = false;  // the aircraft still stands here in the next half-hour
    bool soft = false;       // found by the soft pass
};

// The callsigns of the live traffic received since the collection started (taken over from the
// traffic reader by lf_takeLiveCallsigns).
extern std::set<std::string> g_liveCallsigns;
// The fit offset at which the last real and soft search ended (-1: no soft pass); the adjustment
// keeps an aircraft whose option is still due within that window.
extern int32_t g_realFitReached;
extern int32_t g_softFitReached;

// Entry points for the shell: the first calculation at a newly loaded park airport.
void lf_calculateStaticParking();

// Steps of the calculation, exposed for the adjustment and the tests.
// The wanted number of static parked aircraft; sets the main window's wanted count and percentage.
int32_t lf_wantedStaticCount();
// Every stand's taken, blocked and neighbourBlocked marks cleared (occupied is left alone).
void lf_clearStandMarks();
// Marks the reserved stand and the user's stand blocked.
void lf_markBlockedStands();
// The half-hour searched at a fit offset: back from the slot, over midnight into the day before.
WeekSlot lf_searchedSlot(WeekSlot now, int32_t fitOffset);
// The registrations of the candidates chosen so far in a pass (those of earlier offsets and of this
// one): an aircraft stands on one stand only.
using ChosenRegistrations = std::unordered_set<std::string>;
// One search over all stands for one pass (soft or real options) and one fit offset; the candidates
// found go to `out`, and their registrations join those chosen before.
void lf_searchStands(WeekSlot slot, bool soft, int32_t fitOffset, std::vector<OccupantCandidate>& out,
                     ChosenRegistrations& chosenRegistrations, const PlanOccupancy& occupancy);
// Searches with fit offsets 0, 1, ... until `wanted` stands are taken (true) or MAX_FIT is passed.
bool lf_findStandOccupants(WeekSlot slot, bool soft, int32_t wanted, std::vector<OccupantCandidate>& current,
                           std::vector<OccupantCandidate>& accumulated, const PlanOccupancy& occupancy);
// The real pass, then the soft pass when still short and allowed; appends the entries to the plan.
void lf_selectStaticCandidates(WeekSlot slot, int32_t wanted, int32_t existing, const PlanOccupancy& occupancy);
// Shuffles the list (RANDOM) and removes up to `count` candidates from its end.
void lf_dropSurplusCandidates(int32_t count, std::vector<OccupantCandidate>& list);
// The stand is taken and its neighbours become neighbourBlocked.
void lf_takeStand(Stand& stand);
// Logs the week slot of now (read once) and returns it.
WeekSlot lf_logWeekSlot();
// Moves the traffic reader's collected callsigns into g_liveCallsigns and stops the collection.
void lf_takeLiveCallsigns();

// The stand with this number (stands are numbered 1..n in order; a linear search when they are not).
Stand* lf_standByNumber(int32_t number);
// The option of the stand, in use at `now`, goes on into the next half-hour: its own, or after the
// day's last one an option in use of the same airline and type holding the next day's first.
bool lf_continuesNext(const Stand& stand, const StandOption& option, WeekSlot now);
// The plan by fit offset, ascending or descending; equal offsets keep their order.
void lf_sortPlan(bool ascending);
// Uniform shuffle with the run thread's generator (drawn from only while RANDOM is on), the same draws
// on every standard library (std::shuffle's are its own).
template <class T>
void lf_shuffle(std::vector<T>& list)
{
    for (size_t i = list.size(); i > 1; --i) {
        std::uniform_int_distribution<size_t> draw(0, i - 1);
        std::swap(list[i - 1], list[draw(g_random)]);
    }
}

// The static parked aircraft in the simulator (simState 2 or 4); with showAverage (and WEEK off) the
// main window's average parked hours of them are refreshed.
int32_t gf_countStaticParked(bool showAverage);
