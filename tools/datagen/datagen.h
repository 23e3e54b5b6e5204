#pragma once
// The package generator: builds the download server's folder (version files, the installer
// package, dbase.zip, AIG-regcodes.zip, my_simaddon2024.zip) and input/fixes.xml from the
// readable source files in tools/datagen/source/. Codes are scrambled with the program's own
// code table (refdata/codeScramble.h), so what the program reads back is the source's text.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/version.h"

namespace datagen {

struct TypeRow {
    std::string icao;
    std::string category;  // light, buzjet, large, heavy, highperf, rotorcraft
    double wingspanMetres = 0.0;
    bool cargo = false;
};

struct RegistrationRow {
    std::string registration;
    std::string airline;
    std::string type;
    std::string operatorCode;
    bool cargo = false;
};

struct ThirdPartyRow {
    std::string simulator;  // "20" or "24"
    std::string publisher;
    std::vector<std::string> airports;
};

struct AigRow {
    std::string title;
    std::vector<std::string> registrations;
    bool special = false;
};

struct FixRow {
    std::string section;  // type, pvt, gov
    std::string wrong;
    std::string correct;
};

struct DataSource {
    std::vector<TypeRow> types;
    std::vector<std::vector<std::string>> similarGroups;
    std::vector<std::string> airlines;
    std::vector<std::string> cargoAirlines;
    std::vector<RegistrationRow> registrations;
    std::vector<std::string> publisherGroups;  // the names text of each group
    std::vector<std::string> simaddonAirports;
    std::vector<ThirdPartyRow> thirdParties;
    std::vector<std::string> mySimaddonAirports;
    std::vector<AigRow> aig;
    std::vector<FixRow> fixes;
};

// Reads every source file of the folder; a malformed line throws std::runtime_error naming the
// file and line.
DataSource loadSource(const std::filesystem::path& folder);

// The folder tools/datagen/source of this repository (compiled in).
std::filesystem::path defaultSourceFolder();

// ICAO codes of the source's airport lists that are not in an OurAirports airports.csv.
std::vector<std::string> unknownAirports(const DataSource& source, const std::filesystem::path& airportsCsv);

// The XML texts of the packages.
std::string dbaseXml(const DataSource& source);
std::string aigRegcodesXml(const DataSource& source);
std::string fixesXml(const DataSource& source);

struct ZipItem {
    std::string name;     // a name ending in "/" is a folder entry
    std::string content;
};
// Writes a zip with the items in order (names are taken as given, also unsafe ones, so tests
// can build hostile packages). False when libzip refuses.
bool writeZip(const std::filesystem::path& path, const std::vector<ZipItem>& items);

struct PackageOptions {
    Version programVersion;            // written to release/version.json (JSON form)
    bool installer = false;            // also release/setup_Corvane_v<programVersion>.zip
    Version mySimaddonVersion{1, 0, 0};  // written to mysimaddon24/version.json (text form)
};

// Writes the server folder: release/, mysimaddon24/, dbase/, aig/. Throws std::runtime_error
// when a file cannot be written.
void writeServerFolder(const DataSource& source, const std::filesystem::path& root, const PackageOptions& options);

}  // namespace datagen
