#pragma once
// A large airport for the static parking benchmarks: stands with a full learned week (every day four
// aircraft per stand, six half-hours each), in rows of 20. Stands may overlap in pairs (15 m apart
// with 30 m radii, pairs 200 m apart), so that the wanted count is out of reach and every fit offset
// is searched; or stand 60 m apart, each on its own.
#include <cstdint>
#include <vector>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/weekSlot.h"
#include "liveai/aiAircraft.h"
#include "parking/plan.h"

inline std::vector<Stand> gf_benchLargeAirport(int32_t standCount, bool overlappingPairs)
{
    std::vector<Stand> stands;
    stands.reserve(static_cast<size_t>(standCount));
    for (int32_t i = 0; i < standCount; ++i) {
        std::vector<StandOption> options;
        for (int32_t day = 1; day <= 7; ++day) {
            for (int32_t aircraft = 0; aircraft < 4; ++aircraft) {
                StandOption option;
                option.registration = qel::format("R{}-{}-{}", i, day, aircraft);
                option.airline = aircraft % 2 == 0 ? "BAW" : "EZY";
                option.type = aircraft % 2 == 0 ? "A320" : "A319";
                option.csPrefix = qel::format("{}{}", option.airline, i * 10 + aircraft);
                option.csSuffix = qel::format("{}{}", option.airline, i * 10 + aircraft + 5);
                option.day = day;
                option.learned = true;
                const int32_t first = (aircraft * 12 + i) % 48;
                for (int32_t h = 0; h < 6; ++h)
                    option.halfHours.set(static_cast<size_t>((first + h) % 48));
                options.push_back(std::move(option));
            }
        }
        const double latitude = 51.4 + 0.002 * (i / 20);
        const double longitude = overlappingPairs
                                     ? -0.5 + 0.003 * ((i % 20) / 2) + ((i % 2) != 0 ? 0.0002 : 0.0)
                                     : -0.5 + 0.0009 * (i % 20);
        stands.emplace_back(qel::format("S{}", i + 1), std::move(options), StandPosition{latitude, longitude, 0}, 30.0,
                            false, false, false);
    }
    gf_numberStands(stands);
    gf_buildNeighbours(stands);
    for (Stand& stand : stands)
        gf_numberOptions(stand);
    return stands;
}

// The first `count` entries of the plan as static parked aircraft in the simulator, parked since the
// half-hour their option was found for.
inline std::vector<AiAircraft> gf_benchStaticsFromPlan(size_t count)
{
    std::vector<AiAircraft> statics;
    for (const StaticParkedEntry& entry : g_staticParkedList) {
        if (statics.size() == count)
            break;
        AiAircraft aircraft;
        aircraft.callsign = (entry.staysNext ? entry.csPrefix : entry.csSuffix) + "*";
        aircraft.coupledCallsign1 = entry.csPrefix;
        aircraft.coupledCallsign2 = entry.csSuffix;
        aircraft.airline = entry.airline;
        aircraft.type = entry.type;
        aircraft.registration = entry.registration;
        aircraft.standId = entry.standNumber;
        const Stand& stand = g_stands[static_cast<size_t>(entry.standNumber) - 1];
        aircraft.standLatitude = stand.latitude;
        aircraft.standLongitude = stand.longitude;
        aircraft.parkedSlot = lf_searchedSlot(g_weekSlot, entry.fitOffset);
        aircraft.simState = 2;
        aircraft.objectId = 100 + static_cast<uint32_t>(statics.size());
        statics.push_back(std::move(aircraft));
    }
    return statics;
}
