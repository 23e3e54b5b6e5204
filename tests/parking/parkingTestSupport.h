#pragma once
// Shared set-up of the static parking tests: each test runs in a fresh temporary folder that is the
// current folder (the airport folders are relative to it), with its own Log.txt, no stands, an empty
// plan, the parking settings at their defaults with RANDOM off, and no user stand.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/stands.h"
#include "support/tempDir.h"

class ParkingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What was logged since the last call, with plain "\n" line ends.
    std::string newLog();
    // The user's stand as the stand lookup answers it (empty: none).
    void setUserStand(const std::string& id);

    TempDir dir;

private:
    std::filesystem::path m_previousFolder;
    size_t m_logSeen = 0;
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
