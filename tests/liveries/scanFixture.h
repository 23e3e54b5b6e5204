#pragma once
// A program folder with reference data for the livery scan: known types and airlines, a model fix,
// PVT and GOV fixes, the throttle of a machine with a few threads, no exit requested. Scan
// folders are written below m_dir with aircraft.cfg texts made by the helpers here.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"

class ScanFixture : public LiveryFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes as <m_dir>/<relative> (folders made) and returns the full path.
    std::filesystem::path put(const std::string& relative, const std::string& bytes);
};

// One section: "[fltsim.<n>]" and the key lines, each "key=value".
std::string fltsim(int number, std::initializer_list<std::string> lines);
// An aircraft.cfg: the [General] block with icao_type_designator (unless empty), then the sections.
std::string aircraftCfg(const std::string& type, std::initializer_list<std::string> sections);

// g_liveries as a sorted copy.
std::vector<LiveryData> liveriesCopy();
// A line of a report list.
bool hasLine(const std::vector<std::string>& lines, const std::string& line);
std::vector<std::string> fileLines(const std::filesystem::path& path);
