#pragma once
// Shared set-up of the airport file tests: each test runs in a fresh temporary folder that is the
// current folder (the airport folders are relative to it), with a park airport set, no stands,
// the parking settings at their defaults, an empty data base and a download fake.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/apfData.h"
#include "support/tempDir.h"

// A meta block that gf_checkMetaInfo accepts.
inline const std::string g_testMeta =
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n";

// An airport file: the meta block, the parameters given as name/value pairs, and the park
// positions text.
std::string gf_testApf(const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::string& parkPositions);

class ApfTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Files served by the download fake, by URL; the URLs asked for, in order.
    std::map<std::string, std::string> served;
    std::vector<std::string> requested;

    TempDir dir;

private:
    std::filesystem::path m_previousFolder;
};

// A stand built as the reader builds it, with its options numbered from 1.
Stand gf_testStand(const std::string& id, double latitude, double longitude, double radiusMetres,
                   std::vector<StandOption> options = {});
StandOption gf_testOption(const std::string& registration, const std::string& airline, const std::string& type,
                          int32_t day, std::initializer_list<int> halfHours, bool soft = false);
