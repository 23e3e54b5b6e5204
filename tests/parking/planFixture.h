#pragma once
// Set-up of the plan, choice and adjustment tests, over the static parking fixture: besides its
// state, an empty plan, no live callsigns, no wingspans, the parking settings at their defaults
// (RANDOM off, MSFS 2020 folder names) and a user stand the test sets.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/stands.h"
#include "core/weekSlot.h"
#include "parking/occupancy.h"
#include "parkingFixture.h"

class PlanFixture : public ParkingTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // What was logged since the last call, with plain "\n" line ends.
    std::string newLog();
    // The user's stand as the stand lookup answers it (empty: none).
    void setUserStand(const std::string& id);

private:
    size_t m_logSeen = 0;
    std::function<std::string(double, double)> m_savedUserStand;
};

// A stand built as the reader builds it; numbered and given neighbours by gf_finishTestStands.
Stand gf_parkingStand(const std::string& id, double latitude, double longitude, double radiusMetres,
                      std::vector<StandOption> options = {}, bool heli = false, bool cargo = false, bool ramp = false);
// Numbers g_stands 1..n, builds the neighbour lists and numbers every stand's options.
void gf_finishTestStands();
// An option as learning leaves it; callsigns "BAW1:BAW2" give csPrefix and csSuffix.
StandOption gf_parkingOption(const std::string& registration, const std::string& airline, const std::string& type,
                             int32_t day, std::initializer_list<int> halfHours, const std::string& callsigns = "",
                             bool soft = false);
// A statically parked aircraft as live traffic hands it over.
OccupantAircraft gf_occupant(const std::string& callsign, const std::string& airline, const std::string& type,
                             double latitude, double longitude, int32_t standNumber, int32_t simState,
                             const std::string& coupledCallsigns = "", WeekSlot parkedSlot = 0,
                             const std::string& registration = "");
