#pragma once
// The stands of the park airport and their schedule options, as an airport file lists them:
//   <parkpos id="A12" latitude="51.470600" longitude="-0.451900" heading="90.0" radius="20.0"
//            cargo="false" ramp="false">
//       <opt reg="G-EUUA" day="1" hh="14,15,16" cs="BAW123:BAW124" />
//   </parkpos>
// A stand is addressed by its `number` (1-based position in g_stands) and in files by its `id`.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/weekSlot.h"

// Per aircraft (hexid): the week slot last recorded on a stand and the option holding it.
struct StandSlot {
    WeekSlot slot{};
    int32_t ordinal{};
};

struct StandOption {
    // Provided, so that an option made in place (emplace_back) is not zeroed as a whole before its
    // members are initialised: files of thousands of options make one each.
    StandOption() noexcept {}

    std::string airline;
    std::string type;
    std::string registration;
    std::string csPrefix;    // the callsign learned on the stand, without a trailing "_"
    std::string csSuffix;    // the coupled callsign; empty when none
    HalfHourSet halfHours;   // bit n: half-hour n of the UTC day
    int32_t ordinal{};       // 1-based within its stand; 0: switched off for the current plan
    int32_t day{};           // 1..7, Monday = 1
    bool learned{};          // made by learning or read from the learned file
    bool soft{};             // seen approaching the stand rather than parked on it

    // Equal airline and equal type. Options and aircraft records both lead with those two fields,
    // so either side may be an option or an aircraft.
    template <class A, class B>
    static bool sameAirlineAndType(const A& a, const B& b)
    {
        return a.airline == b.airline && a.type == b.type;
    }
};

// What a search tests of one option besides its ordinal, in 8 bytes: a stand keeps one per option, in
// the options' order, so that a search over all stands reads a few cache lines per stand instead of
// one line per option (a StandOption is 184 bytes).
struct OptionSchedule {
    uint64_t halfHours : 48;  // at least the option's half-hours
    uint64_t day : 4;
    uint64_t soft : 1;

    static OptionSchedule of(const StandOption& option);
    // The option may hold the half-hour on that day (any day when anyDay), of that kind.
    bool mayHold(bool isSoft, bool anyDay, int32_t onDay, uint32_t halfHour) const
    {
        return soft == isSoft && (anyDay || static_cast<int32_t>(day) == onDay) && ((halfHours >> halfHour) & 1u) != 0;
    }
};

struct StandPosition {
    double latitude{};   // degrees
    double longitude{};  // degrees
    double heading{};    // radians
};

inline constexpr double g_degreesToRadians = 0.017453292519943295;
inline constexpr double g_radiansToDegrees = 57.29577951308232;
inline constexpr double g_metresToNm = 0.0005399568034557236;
inline constexpr double g_nmToMetres = 1852.0;

struct Stand {
    // The options move in; the radius is given in metres and kept in nautical miles.
    Stand(std::string id, std::vector<StandOption> options, const StandPosition& position, double radiusMetres,
          bool cargo, bool ramp, bool heli);

    std::vector<StandOption> options;
    std::unordered_map<int32_t, StandSlot> realSlots;
    std::unordered_map<int32_t, StandSlot> softSlots;
    std::string id;
    std::vector<int32_t> neighbours;  // numbers of the overlapping stands, ascending
    double latitude{};
    double longitude{};
    double heading{};  // radians, not normalised (370 degrees stay 370)
    double radius{};   // nm: the largest half wingspan the stand takes
    int32_t number{};  // 1..n once the file is read, 0 before
    bool manual{};
    bool radiusChange{};
    bool cargoChange{};
    bool duplicateId{};
    bool taken{};
    bool occupied{};
    bool blocked{};
    bool neighbourBlocked{};
    bool cargo{};
    bool ramp{};
    bool heli{};

    // Appends a learned option for the slot and returns its ordinal. Airline and type come from
    // the data base record of the registration when one is known (its operator code wins over
    // its airline), else from the arguments. Switched-off options stay in the list: the new
    // option takes the number that the next renumbering gives it (its position), so the
    // ordinals kept in realSlots and softSlots keep naming the same options. A half-hour outside
    // 0..47 throws std::out_of_range.
    int32_t addOption(const std::string& airline, const std::string& type, bool soft, WeekSlot slot,
                      const std::string& callsign, const std::string& registration);

    // Sets the slot's half-hour in the first option with that ordinal (0 never matches) and
    // records the callsign (one trailing "_" dropped) as first or coupled callsign; false when
    // no option has the ordinal. A half-hour outside 0..47 is logged as a warning and gives
    // false, the option unchanged.
    bool markOptionSlot(WeekSlot slot, int32_t ordinal, const std::string& callsign);
    // Sets a half-hour (0..47) of the option at that index.
    void setOptionHalfHour(size_t index, uint32_t halfHour);
    // Switches the option at that index off for the current plan (ordinal 0).
    void switchOffOption(size_t index);
    // To be called after options were added, removed or replaced, or their days, kinds, half-hours or
    // ordinals set, other than through the members above: the schedules and the position mark follow
    // them (numbering trusts the mark, a search the schedules).
    void optionsChanged();

    // One schedule per option, in the options' order.
    const std::vector<OptionSchedule>& schedules() const { return m_schedules; }
    // Whether the schedule of any option may hold the half-hour on that day (any day when anyDay), of
    // that kind: a search passes a stand that cannot by without reading its schedules.
    bool anyScheduleMayHold(bool isSoft, bool anyDay, int32_t onDay, uint32_t halfHour) const
    {
        return ((m_halfHoursByKindAndDay[summarySlot(isSoft, anyDay ? 0 : onDay)] >> halfHour) & 1u) != 0;
    }
    // How many options, from the first, have a schedule: all of them, unless the options were changed
    // without optionsChanged() (a debug build's search stops at that); a walk over the schedules
    // stays within it.
    size_t scheduledOptions() const { return std::min(m_schedules.size(), options.size()); }
    // Every option's ordinal is its position, so numbering the options would change nothing.
    bool ordinalsInPosition() const { return m_ordinalsInPosition; }
    // The schedules are one per option, each holds its option's day, kind and half-hours, and their
    // union by kind and day holds them (a check for the debug builds and the tests: a search trusts
    // them).
    bool schedulesCoverOptions() const;

private:
    // The place in the union of a kind and day: a day outside 1..7 goes with every day (0).
    static size_t summarySlot(bool soft, int64_t day)
    {
        return (soft ? 8 : 0) + static_cast<size_t>(day >= 1 && day <= 7 ? day : 0);
    }
    void addToSummary(const OptionSchedule& schedule);

    std::vector<OptionSchedule> m_schedules;
    // The union of the schedules' half-hours by kind (real 0..7, soft 8..15) and day (1..7; 0 every
    // day, options of a day outside 1..7 included).
    std::array<uint64_t, 16> m_halfHoursByKindAndDay{};
    bool m_ordinalsInPosition{};
};

// The park airport's stands. Every change of membership (filling, clearing) holds
// g_standsMutex, which also guards the user-stand lookup of the SimConnect thread; marks and
// options are changed on the start-up thread only.
extern std::vector<Stand> g_stands;
extern std::mutex g_standsMutex;

// Numbers the stands 1..n in vector order.
void gf_numberStands(std::vector<Stand>& stands);
// Stand b is a neighbour of a when a.radius + b.radius > 1.1 x their distance (nm).
void gf_buildNeighbours(std::vector<Stand>& stands);
// Numbers a stand's options 1..n in vector order (switched-off ones come back on). Ordinals
// held in the slot maps follow their options, and the stand's schedules are made again. A stand
// whose mark says its ordinals are in position is left as it is (nothing would change): an option
// changed in place must be followed by optionsChanged(), as everywhere else.
void gf_numberOptions(Stand& stand);

// gf_numberOptions for every stand, on cold caches: the options of the next stand to be numbered are
// asked for while one stand's are numbered, so that their cache misses overlap.
void gf_numberAllOptions(std::vector<Stand>& stands);

// The stand with that number: at once at its number's place once the stands are numbered, else
// the first match of a linear search; nullptr when none.
Stand* gf_findStandByNumber(std::vector<Stand>& stands, int32_t number);
// Linear searches, first match; nullptr when none.
Stand* gf_findStandById(std::vector<Stand>& stands, const std::string& id);
// The park airport's stand with that id (g_stands; the caller owns the stand list's thread).
Stand* gf_findStand(const std::string& id);

// Tests the option's half-hours backwards from `start` over `offset` more (start, start - 1,
// ... down to max(0, start - offset)); true at the first set one. Otherwise `remaining` tells how
// many half-hours of the range fall on the previous day (at most 46), for the caller to test
// there; -1 when none do. A half-hour above 47 is logged and gives false.
bool testRange(const StandOption& option, int32_t start, int32_t offset, int32_t& remaining);

// The first real option in use (ordinal not 0) of the slot's day for that registration whose
// half-hours hold the slot's half-hour or one beside it (0 and 47 are neighbours across
// midnight); nullptr when none. A half-hour above 47 throws std::out_of_range.
const StandOption* gf_findOptionNearSlot(const std::vector<StandOption>& options, WeekSlot slot,
                                         const std::string& registration);

// An option in use and real matches a flight when the key is one of its two callsigns (an empty
// key equals an empty callsign) or its airline and type are the flight's. Exact comparisons.
template <class Aircraft>
bool gf_optionMatchesFlight(const StandOption& option, const std::string& key, const Aircraft& aircraft)
{
    if (option.ordinal == 0 || option.soft)
        return false;
    return key == option.csPrefix || key == option.csSuffix || StandOption::sameAirlineAndType(option, aircraft);
}

// Any option of the stand matches the flight; never for an empty key.
template <class Aircraft>
bool gf_anyOptionMatches(const std::vector<StandOption>& options, const std::string& key, const Aircraft& aircraft)
{
    if (key.empty())
        return false;
    for (const StandOption& option : options)
        if (gf_optionMatchesFlight(option, key, aircraft))
            return true;
    return false;
}

// The callsign without one trailing "_".
std::string gf_callsignWithoutUnderscore(const std::string& callsign);
