#pragma once
// What an airport file carries besides its stands, and the state of the park airport's
// loaded file. The file's top level holds three elements, in this order and without a root:
//   <meta> ... </meta>
//   <parameters> <parameter name="airport_name" value="London Heathrow" /> ... </parameters>
//   <parkpositions> <parkpos id="A12" ... /> ... </parkpositions>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "airportdata/stands.h"

// The writer's input.
struct ApfData {
    std::string icao;
    std::string airportName;
    std::string bglPath;       // generated files: the scenery file the stands came from
    std::string publisher;     // "unknown" when none was found
    std::string manufacturer;  // generated files
    std::string creator;       // generated files
    int32_t rtTrafficWeek{};   // read from archived files, never written
    int32_t qfReal{-1};
    int32_t qfSoft{-1};
    int32_t altitude{};        // feet
    std::vector<Stand> stands;
};

// The loaded park airport file.
struct ApfInfo {
    std::string name;       // parameter airport_name
    std::string publisher;
    int32_t altitude{};     // feet
    // The learned file of this airport, computed once when the file is loaded; saving writes
    // exactly here. Empty: the airport has no learned file (its path or publisher would lead
    // outside the learned folder).
    std::filesystem::path learnedPath;
};

extern ApfInfo g_parkApfInfo;
// Qf_soft << 32 | Qf_real of the loaded file.
extern uint64_t g_parkQualityFactors;
// The loaded stands come from a handmade learned file.
extern std::atomic<bool> g_apfHandmade;
// RT_traffic_week of the loaded file, 0 when absent.
extern std::atomic<int32_t> g_rtTrafficWeek;
// A parking setting changed while the airport file is loaded: the learned file is then saved
// when static parking ends even without learned updates. Cleared when a file is loaded.
extern std::atomic<bool> g_apfParametersChanged;
