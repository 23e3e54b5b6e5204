#include "airportdata/stands.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "airportdata/registrations.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"

std::vector<Stand> g_stands;
std::mutex g_standsMutex;

Stand::Stand(std::string standId, std::vector<StandOption> standOptions, const StandPosition& position,
             double radiusMetres, bool isCargo, bool isRamp, bool isHeli)
    : options(std::move(standOptions)),
      id(std::move(standId)),
      latitude(position.latitude),
      longitude(position.longitude),
      heading(position.heading),
      radius(radiusMetres * g_metresToNm),
      cargo(isCargo),
      ramp(isRamp),
      heli(isHeli)
{
    neighbours.reserve(8);
    optionsChanged();
}

OptionSchedule OptionSchedule::of(const StandOption& option)
{
    OptionSchedule schedule{};
    schedule.halfHours = option.halfHours.to_ullong();
    schedule.day = static_cast<uint64_t>(option.day) & 0xF;
    schedule.soft = option.soft ? 1 : 0;
    return schedule;
}

void Stand::addToSummary(const OptionSchedule& schedule)
{
    m_halfHoursByKindAndDay[summarySlot(schedule.soft != 0, 0)] |= schedule.halfHours;
    m_halfHoursByKindAndDay[summarySlot(schedule.soft != 0, schedule.day)] |= schedule.halfHours;
}

void Stand::optionsChanged()
{
    m_schedules.clear();
    m_schedules.reserve(options.size());
    m_halfHoursByKindAndDay.fill(0);
    m_ordinalsInPosition = true;
    for (size_t i = 0; i < options.size(); ++i) {
        m_schedules.push_back(OptionSchedule::of(options[i]));
        addToSummary(m_schedules.back());
        m_ordinalsInPosition = m_ordinalsInPosition && options[i].ordinal == static_cast<int32_t>(i) + 1;
    }
}

bool Stand::schedulesCoverOptions() const
{
    if (m_schedules.size() != options.size())
        return false;
    for (size_t i = 0; i < options.size(); ++i) {
        const OptionSchedule schedule = OptionSchedule::of(options[i]);
        if (schedule.day != m_schedules[i].day || schedule.soft != m_schedules[i].soft ||
            (schedule.halfHours & ~m_schedules[i].halfHours) != 0)
            return false;
        if ((schedule.halfHours & ~m_halfHoursByKindAndDay[summarySlot(schedule.soft != 0, 0)]) != 0 ||
            (schedule.halfHours & ~m_halfHoursByKindAndDay[summarySlot(schedule.soft != 0, schedule.day)]) != 0)
            return false;
    }
    return true;
}

void Stand::setOptionHalfHour(size_t index, uint32_t halfHour)
{
    options.at(index).halfHours.set(halfHour);
    m_schedules.at(index).halfHours |= uint64_t{1} << halfHour;
    addToSummary(m_schedules[index]);
}

void Stand::switchOffOption(size_t index)
{
    options.at(index).ordinal = 0;
    m_ordinalsInPosition = false;
}

std::string gf_callsignWithoutUnderscore(const std::string& callsign)
{
    if (!callsign.empty() && callsign.back() == '_')
        return callsign.substr(0, callsign.size() - 1);
    return callsign;
}

int32_t Stand::addOption(const std::string& aircraftAirline, const std::string& aircraftType, bool isSoft,
                         WeekSlot slot, const std::string& callsign, const std::string& reg)
{
    const uint32_t halfHour = gf_slotHalfHour(slot);
    if (halfHour > 47)
        throw std::out_of_range("half-hour of a stand option out of range");
    StandOption option;
    if (!gf_airlineAndTypeOfRegistration(reg, option.airline, option.type)) {
        option.airline = aircraftAirline;
        option.type = aircraftType;
    }
    option.registration = reg;
    option.csPrefix = gf_callsignWithoutUnderscore(callsign);
    option.halfHours.set(halfHour);
    option.day = static_cast<int32_t>(gf_slotDay(slot));
    option.learned = true;
    option.soft = isSoft;
    // Options are numbered by position; switched-off ones (0) keep theirs for the renumbering.
    option.ordinal = static_cast<int32_t>(options.size()) + 1;
    m_schedules.push_back(OptionSchedule::of(option));
    addToSummary(m_schedules.back());
    options.push_back(std::move(option));
    return options.back().ordinal;
}

bool Stand::markOptionSlot(WeekSlot slot, int32_t ordinal, const std::string& callsign)
{
    if (ordinal == 0)
        return false;
    for (size_t i = 0; i < options.size(); ++i) {
        StandOption& option = options[i];
        if (option.ordinal != ordinal)
            continue;
        try {
            setOptionHalfHour(i, gf_slotHalfHour(slot));
        } catch (const std::out_of_range& error) {
            gf_logWarning(qel::format("Update Option exception {} {}", gf_weekSlotText(slot), error.what()));
            return false;
        }
        const std::string cs = gf_callsignWithoutUnderscore(callsign);
        if (!cs.empty()) {
            if (option.csPrefix.empty())
                option.csPrefix = cs;
            else if (cs != option.csPrefix && cs != option.csSuffix)
                option.csSuffix = cs;
        }
        return true;
    }
    return false;
}

bool testRange(const StandOption& option, int32_t start, int32_t offset, int32_t& remaining)
{
    remaining = -1;
    // 64 bits: start - offset of any two 32-bit values stays exact.
    const int64_t first = start;
    const int64_t last = std::max<int64_t>(0, first - offset);
    for (int64_t i = first; i >= last; --i) {
        try {
            if (option.halfHours.test(static_cast<size_t>(i)))
                return true;
        } catch (const std::out_of_range& error) {
            gf_log(qel::format("{}exception {} in testRange, start: {}, offset: {}", g_warningPrefix, error.what(),
                               start, offset));
            return false;
        }
    }
    if (first - offset < 0)
        remaining = static_cast<int32_t>(std::min<int64_t>(int64_t{offset} - first, 46));
    return false;
}

const StandOption* gf_findOptionNearSlot(const std::vector<StandOption>& options, WeekSlot slot,
                                         const std::string& registration)
{
    const uint32_t day = gf_slotDay(slot);
    const uint32_t halfHour = gf_slotHalfHour(slot);
    const uint32_t before = halfHour == 0 ? 47 : halfHour - 1;
    const uint32_t after = halfHour == 47 ? 0 : halfHour + 1;
    for (const StandOption& option : options) {
        if (option.ordinal == 0 || option.day != static_cast<int32_t>(day) || option.soft ||
            option.registration != registration)
            continue;
        // test() refuses a half-hour above 47 with std::out_of_range, which the caller handles.
        if (option.halfHours.test(halfHour) || option.halfHours.test(before) || option.halfHours.test(after))
            return &option;
    }
    return nullptr;
}

void gf_numberStands(std::vector<Stand>& stands)
{
    int32_t number = 0;
    for (Stand& stand : stands)
        stand.number = ++number;
}

void gf_buildNeighbours(std::vector<Stand>& stands)
{
    for (Stand& a : stands)
        a.neighbours.clear();
    // What the test reads of each stand, side by side. The cosines of the latitudes are the
    // distance's own, for the bound below.
    struct Place {
        double latitude, longitude, radius, cosLatitude;
        int32_t number;
    };
    std::vector<Place> places;
    places.reserve(stands.size());
    bool allFinite = true;
    double largestRadius = 0.0;
    for (const Stand& a : stands) {
        places.push_back({a.latitude, a.longitude, a.radius, std::cos(a.latitude * g_degToRad), a.number});
        allFinite = allFinite && std::isfinite(a.latitude) && std::isfinite(a.longitude) && std::isfinite(a.radius);
        largestRadius = std::max(largestRadius, a.radius);
    }
    const auto areNeighbours = [&places](std::size_t i, std::size_t j) {
        const Place& a = places[i];
        const Place& b = places[j];
        if (a.number == b.number)
            return false;
        // One degree of latitude is 60 nm on this sphere and no great circle between the two is
        // shorter, so most pairs are ruled out without the haversine (with a margin for rounding).
        const double radii = a.radius + b.radius;
        if (radii < 1.1 * 60.0 * std::abs(a.latitude - b.latitude) * (1.0 - 1e-9))
            return false;
        // Likewise across: the haversine's h is at least cos(latA) cos(latB) sin²(dLon / 2), with
        // sin x >= x (1 - x² / 6) for x >= 0, and asin y >= y. Only for pairs less than a quarter of
        // the way round apart, where the bound is close.
        const double longitudeApart = std::abs(a.longitude - b.longitude);
        if (longitudeApart <= 90.0) {
            const double x = longitudeApart * g_degToRad / 2.0;
            const double sinAtLeast = x * (1.0 - x * x / 6.0);
            const double closest = g_earthDiameterNm * sinAtLeast * std::sqrt(a.cosLatitude * b.cosLatitude);
            if (radii < 1.1 * closest * (1.0 - 1e-9))
                return false;
        }
        return radii > 1.1 * gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude});
    };

    // The neighbour pairs (earlier stand first). With every position a number, the stands are walked
    // in order of latitude and each one's walk ends where the latitude alone rules out the rest, so
    // a large airport's stands are not all measured against each other.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (allFinite) {
        std::vector<std::size_t> byLatitude(places.size());
        for (std::size_t i = 0; i < byLatitude.size(); ++i)
            byLatitude[i] = i;
        std::sort(byLatitude.begin(), byLatitude.end(),
                  [&places](std::size_t a, std::size_t b) { return places[a].latitude < places[b].latitude; });
        for (std::size_t k = 0; k < byLatitude.size(); ++k) {
            const std::size_t i = byLatitude[k];
            const double reach = places[i].radius + largestRadius;
            for (std::size_t m = k + 1; m < byLatitude.size(); ++m) {
                const std::size_t j = byLatitude[m];
                // Farther in latitude than any two radii reach: so is every stand after it.
                if (1.1 * 60.0 * (places[j].latitude - places[i].latitude) * (1.0 - 1e-9) > reach)
                    break;
                if (areNeighbours(std::min(i, j), std::max(i, j)))
                    pairs.emplace_back(std::min(i, j), std::max(i, j));
            }
        }
        std::sort(pairs.begin(), pairs.end());
    } else {
        for (std::size_t i = 0; i < places.size(); ++i)
            for (std::size_t j = i + 1; j < places.size(); ++j)
                if (areNeighbours(i, j))
                    pairs.emplace_back(i, j);
    }
    // Entered in the order of the pairs, so every list grows in the stands' order: earlier stands
    // first (entered while they are walked), later ones after.
    for (const auto& [i, j] : pairs) {
        stands[i].neighbours.push_back(places[j].number);
        stands[j].neighbours.push_back(places[i].number);
    }
    for (Stand& a : stands)
        a.neighbours.shrink_to_fit();
}

namespace {

// Every option's ordinal is its position (a debug build's check of the stand's mark).
bool lf_ordinalsAtTheirPositions(const Stand& stand)
{
    for (size_t i = 0; i < stand.options.size(); ++i)
        if (stand.options[i].ordinal != static_cast<int32_t>(i) + 1)
            return false;
    return true;
}

void lf_prefetchForNumbering(const Stand& stand)
{
    for (const StandOption& option : stand.options)
        __builtin_prefetch(&option.ordinal, 1);
    constexpr size_t perLine = 64 / sizeof(OptionSchedule);
    for (size_t i = 0; i < stand.schedules().size(); i += perLine)
        __builtin_prefetch(&stand.schedules()[i], 1);
}

}  // namespace

void gf_numberOptions(Stand& stand)
{
    // Most stands come to each adjustment as numbered at the last one (the plan switches an option off
    // only when its aircraft is ruled out), and numbering reads every option: those are left as they are.
    if (stand.ordinalsInPosition()) {
        assert(lf_ordinalsAtTheirPositions(stand) && stand.schedulesCoverOptions());
        return;
    }
    // Switched-off options keep their place, so an ordinal k that is not 0 already sits at
    // position k - 1; an ordinal that is not at its position is mapped to where it moved.
    std::unordered_map<int32_t, int32_t> renumbered;
    int32_t next = 0;
    for (StandOption& option : stand.options) {
        ++next;
        if (option.ordinal != next) {
            if (option.ordinal != 0)
                renumbered.emplace(option.ordinal, next);
            option.ordinal = next;
        }
    }
    stand.optionsChanged();
    if (renumbered.empty())
        return;
    for (auto* slots : {&stand.realSlots, &stand.softSlots})
        for (auto& [hexid, entry] : *slots)
            if (auto moved = renumbered.find(entry.ordinal); moved != renumbered.end())
                entry.ordinal = moved->second;
}

void gf_numberAllOptions(std::vector<Stand>& stands)
{
    for (size_t k = 0; k < stands.size(); ++k) {
        if (k + 1 < stands.size() && !stands[k + 1].ordinalsInPosition())
            lf_prefetchForNumbering(stands[k + 1]);
        gf_numberOptions(stands[k]);
    }
}

Stand* gf_findStandByNumber(std::vector<Stand>& stands, int32_t number)
{
    // Numbered stands stand at their number's place.
    if (number >= 1 && static_cast<size_t>(number) <= stands.size() &&
        stands[static_cast<size_t>(number) - 1].number == number)
        return &stands[static_cast<size_t>(number) - 1];
    for (Stand& stand : stands)
        if (stand.number == number)
            return &stand;
    return nullptr;
}

Stand* gf_findStandById(std::vector<Stand>& stands, const std::string& id)
{
    for (Stand& stand : stands)
        if (stand.id == id)
            return &stand;
    return nullptr;
}

Stand* gf_findStand(const std::string& id)
{
    return gf_findStandById(g_stands, id);
}
