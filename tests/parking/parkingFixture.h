#pragma once
// Shared set-up of the static parking tests: a fresh temporary folder made the current folder (the
// airports folder and my_park_airports.txt are relative to it) with its own Log.txt, a small airport
// list, no park airport, no stands, an empty park airport list, the user on the ground, RANDOM off,
// soft learning on, the MSFS 2024 folder names.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "support/tempDir.h"

// The reference point of the stand fixtures (EGLL's position in the test airport list).
inline constexpr double g_testLatitude = 51.4706;
inline constexpr double g_testLongitude = -0.4619;

// A point the given metres north and east of the reference point.
double gf_testLatitudeAt(double metresNorth);
double gf_testLongitudeAt(double metresEast);

// A stand that many metres north of the reference point, radius in metres, options numbered 1..n.
Stand gf_standNorth(const std::string& id, double metresNorth, double radiusMetres,
                    std::vector<StandOption> options = {});

// A learned option (BAW A320) of that day holding the half-hours.
StandOption gf_learnedOption(const std::string& registration, int32_t day, std::initializer_list<int> halfHours,
                             bool soft = false);

// A BAW A320 (category 2, half span 17 m) at the reference point.
StandAircraft gf_testAircraft(const std::string& registration, const std::string& callsign,
                              uint32_t hexid = 0x400001);

// The state every static parking test starts from and leaves behind (no folder, no log).
void gf_prepareParkingState();
void gf_clearParkingState();

class ParkingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything logged so far.
    std::string logText() const;
    // Numbers the stands, builds their neighbours and makes them g_stands.
    void setStands(std::vector<Stand> stands);

    TempDir dir;

private:
    std::filesystem::path m_previousFolder;
};
