#pragma once
// The package tree generator: a simulator packages folder (Community beside Official/OneStore or
// Official2024 with a stock aircraft) holding AI traffic packages with aircraft.cfg files, the
// same for the same seed. Codes come from tools/datagen/source, so the data base that
// corvane-datagen builds knows them. Community holds:
//   aig-aitraffic-oci-beta, fsltl-traffic-base, justflight-aircraft-traffic-fleet
//       SimObjects/Airplanes/<aircraft>/aircraft.cfg (an Aircraft.CFG among them), with livery.cfg
//       files below liveries/<x> and aircraft.cfg.bak files that are never read
//   aig-aitraffic-oci-beta_CVT_          a converted twin: never read
//   mycompany-airport-eham               a scenery package holding an aircraft.cfg: never read
//   IVAO_MTL/SimObjects/Airplanes/IVAO_<type>/aircraft.cfg with texture.<x> folders
// Files are ANSI (CR LF or LF), UTF-8 with byte-order mark, UTF-16 LE or BE; titles of the UTF
// files hold non-ASCII letters; types stand in icao_type_designator or come from base_container.
// With faults, justflight-aircraft-traffic-fleet (and IVAO_MTL) get one more aircraft per problem
// the scan reports. Beside the tree lie what the scan must give: expected-liveries.txt
// ("package|airline|model|cargo|atcId|title") and expected-reports.txt ("package|file|line").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packagetree {

struct Options {
    std::filesystem::path out;      // the packages folder
    int32_t sections = 100;         // fltsim sections of the clean part
    int32_t perFile = 4;            // sections per aircraft.cfg
    uint32_t seed = 1;
    int32_t simulator = 2020;       // 2020: Official/OneStore, 2024: Official2024
    bool faults = false;
    std::filesystem::path userCfg;  // when set, a UserCfg.opt naming the packages folder
};

// One livery the scan must find.
struct Record {
    std::string package;  // the Community package it lies in
    std::string airline;
    std::string model;
    std::string title;
    std::string atcId;
    bool cargo = false;
};

// One line a report file must hold.
struct ReportLine {
    std::string package;
    std::string file;  // "errors/InvalidAirlineCodes.txt", "info/AircraftCfgWithNoFltsimSection.txt", ...
    std::string line;
};

struct Tree {
    std::filesystem::path packages;
    std::filesystem::path community;
    std::vector<Record> records;        // in the order written
    std::vector<ReportLine> reports;
    std::vector<std::string> unreadTitles;  // titles of files the scan must not read
    int32_t files = 0;                  // aircraft.cfg files the scan reads
};

// The package names the automatic scan takes, in name order.
extern const std::vector<std::string> g_automaticPackages;
inline constexpr const char* g_ivaoPackage = "IVAO_MTL";

// Writes the tree (the folder is emptied first) and the two expected files. Throws
// std::runtime_error when a file cannot be written or the options make no tree.
Tree writeTree(const Options& options);

}  // namespace packagetree
