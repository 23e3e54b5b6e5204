#pragma once
// corvane-bglgen: writes scenery .BGL files the way the airports scan reads them, and scenery
// trees of packages that hold them. No real scenery file is needed (nor kept): tests, fuzz seeds
// and benchmarks generate theirs.
//
// File layout written: a 56-byte header (word 1 = 0x38, word 5 = number of sections), one 20-byte
// header per section (+0 type, +4 flags, +8 subsection count, +12 subsection table offset, +16
// table size), one 16-byte subsection entry per section (+8 offset of its first record), then the
// records. Airport records (0x0056): +20 altitude mm, +40 packed ICAO, sub-records from +68: a name
// (0x0019) and a runway (0x00CE), passed over by the reader, helipads (0x0026) and one parking
// sub-record (0x00E7). All offsets and sizes are multiples of 4. Other sections hold one record
// of another kind.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace bglgen {

struct Parking {
    uint32_t nameCode = 12;  // 12 = "A"
    uint32_t type = 1;       // ramp
    uint32_t number = 1;
    float radius = 20.0f;    // metres
    float heading = 90.0f;   // degrees
    double latitude = 51.4700;
    double longitude = -0.4543;
    std::optional<uint32_t> rawLatitude;   // written as is in place of the packed latitude
    std::optional<uint32_t> rawLongitude;
    uint32_t airlineCodes = 0;  // k: words at the end of the entry
};

struct Helipad {
    double latitude = 51.4710;
    double longitude = -0.4600;
    float diameter = 30.0f;  // the file holds twice the radius
    std::optional<uint32_t> rawLatitude;
    std::optional<uint32_t> rawLongitude;
};

struct Airport {
    std::string icao = "EGLL";
    std::optional<uint32_t> rawIcao;  // written as is in place of the packed code
    int32_t altitudeMm = 25000;
    std::vector<Helipad> helipads;                // before the parking sub-record
    std::vector<Parking> parkings;
    std::vector<Helipad> helipadsAfterParkings;   // after it (never read)
    bool nameRecord = true;
    bool runwayRecord = true;
    bool parkingRecord = true;                    // also when there is no parking
    // Hostile values: the record's size field, the parking sub-record's entry count and size field.
    std::optional<int32_t> recordSize;
    std::optional<uint16_t> parkingCount;
    std::optional<int32_t> parkingRecordSize;
};

struct File {
    std::vector<Airport> airports;
    uint32_t headerWord = 0x38;
    std::optional<uint32_t> sectionCount;   // written in place of the real number
    uint32_t airportSectionFlags = 0;       // bit 0x10000: entries of 20 bytes (not read)
    bool airportSection = true;             // false: the airports are in a section of another type
    bool otherSections = true;              // a section of another kind before and after
    bool twoAirportSections = false;        // the airports split over two airport sections
    std::optional<uint32_t> subsectionTableOffset;  // of the (first) airport section
    std::optional<uint32_t> firstRecordOffset;      // of the (first) airport section's entry
    std::optional<size_t> truncateTo;               // bytes kept
};

// The packed identifier: base 38 (blank 0, "0".."9" 2..11, "A".."Z" 12..37) shifted left by 5.
uint32_t packIcao(const std::string& icao);
// Packed coordinates, rounded to the nearest step and kept within 32 bits.
uint32_t packLatitude(double latitude);
uint32_t packLongitude(double longitude);

// The file's bytes.
std::string writeBgl(const File& file);
// Writes the bytes (folders created); throws std::runtime_error when it cannot.
void writeBglFile(const std::filesystem::path& path, const File& file);

// A realistic airport: `parkings` stands on a grid around the position, some of each kind, with
// ids A1.., B1.., and (every seventh airport) a helipad.
Airport sampleAirport(const std::string& icao, double latitude, double longitude, int parkings, unsigned seed);

// What a generated tree holds.
struct TreeFile {
    std::filesystem::path path;
    std::string icao;       // empty for a file without an airport section
    std::string publisher;  // the package's publisher text ("simaddon" for the official packages)
    bool scanned = false;   // the scan reads it (not excluded, right extension, airport section)
};

struct TreeOptions {
    int files = 100;          // scenery files in all (excluded and unreadable ones included)
    int parkings = 30;        // per airport
    int withoutAirportEvery = 5;  // every n-th file holds no airport section (0: none)
    bool official = true;     // an Official folder with asobo-airport packages (MSFS 2020)
    bool excluded = true;     // the excluded packages and folders, and a ".Bgl" file
    unsigned seed = 1;
    std::vector<std::string> leaveOut;  // airports not to write (a demo's own airport)
};

// Writes Community (and Official) below packagesRoot and returns every scenery file written.
// Community packages carry a manifest.json whose creator names their publisher.
std::vector<TreeFile> writeSceneryTree(const std::filesystem::path& packagesRoot, const TreeOptions& options);

// A manifest.json with the two members; a member given as std::nullopt is written as null.
std::string manifestJson(const std::optional<std::string>& manufacturer, const std::optional<std::string>& creator);

// Seeds for the fuzz target: one file per shape (happy path, value cases, hostile knobs).
void writeFuzzSeeds(const std::filesystem::path& folder);

// The command line of corvane-bglgen without the program name: 0 after writing (a summary line for a
// tree) or after --help (the usage on out); 2 with the usage on err for a wrong call; 1 when writing
// failed (the reason on err).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bglgen
